// Timers added and delivered per second with 0, 64 and 511 others pending.
// Every timer adds itself again when it is delivered, with delays spread so
// that about one falls due each 1 ms tick; each re-add is inserted among the
// pending ones by its due time. Items are deliveries, each with its add.
#include "BenchMain.h"
#include "Engine/veskEvent.h"
#include "Engine/veskTime.h"

namespace {

uint32_t g_span; // delays run over 1..g_span, (pending + 1) ms on average
uint32_t g_step;
int64_t g_delivered;

uint32_t nextDelay() {
    // A fixed scatter of the delays, the same in every run.
    g_step = g_step * 1664525u + 1013904223u;
    return 1 + (g_step >> 8) % g_span;
}

int again(uint32_t, const uint32_t* payload) {
    ++g_delivered;
    veskEvent_AddTimer(1, payload, (int32_t)nextDelay());
    return 1;
}

void BM_TimerAddDeliver(benchmark::State& state) {
    const int pending = (int)state.range(0);
    veskEvent_Shutdown();
    veskEvent_Startup();
    veskTime_gameMs = 0;
    g_step = 1;
    g_span = 2 * (uint32_t)(pending + 1) - 1;
    veskEvent_SetTask(1, again, 0, EVENT_MODE_TIMERS);
    uint32_t payload[4] = {};
    for (int i = 0; i <= pending; ++i) veskEvent_AddTimer(1, payload, (int32_t)nextDelay());
    g_delivered = 0;
    for (auto _ : state) {
        ++veskTime_gameMs;
        veskEvent_Tick();
    }
    state.SetItemsProcessed(g_delivered);
    veskEvent_Shutdown();
}

BENCHMARK(BM_TimerAddDeliver)->Arg(0)->Arg(64)->Arg(511);

} // namespace
