#include "Engine/veskEvent.h"

#include <cstring>

#include "Engine/veskTime.h"

tPeriodicTask veskEvent_aTasks[VESKEVENT_NUM_TASKS];
tTimer* veskEvent_pTimers;

namespace {

tTimer g_timers[VESKEVENT_MAX_TIMERS];
// Free record indices; the top is taken first.
int32_t g_free[VESKEVENT_MAX_TIMERS];
int g_numFree;
int g_started;
int g_open;

void clearTimers() {
    memset(g_timers, 0, sizeof g_timers);
    // Record 0 on top, so it is taken first.
    for (int i = 0; i < VESKEVENT_MAX_TIMERS; ++i) g_free[i] = VESKEVENT_MAX_TIMERS - 1 - i;
    g_numFree = VESKEVENT_MAX_TIMERS;
    veskEvent_pTimers = nullptr;
}

void release(tTimer* timer) {
    memset(timer, 0, sizeof *timer);
    g_free[g_numFree++] = (int32_t)(timer - g_timers);
}

bool validSlot(int slot) {
    return slot >= 0 && slot < VESKEVENT_NUM_TASKS;
}

} // namespace

int veskEvent_Startup() {
    if (g_started) return 0;
    memset(veskEvent_aTasks, 0, sizeof veskEvent_aTasks);
    clearTimers();
    g_started = 1;
    return 1;
}

void veskEvent_Shutdown() {
    g_started = 0;
}

void veskEvent_Open() {
    g_open = 1;
}

void veskEvent_Close() {
    if (!g_open) return;
    clearTimers();
    g_open = 0;
}

void veskEvent_Reset() {
    clearTimers();
}

int veskEvent_SetTask(int slot, tEventTaskFunc callback, uint32_t rate, int mode) {
    // Saved and received timers carry their slot: never index past the table.
    if (!validSlot(slot)) return 0;
    tPeriodicTask& t = veskEvent_aTasks[slot];
    t.callback = callback;
    t.rate = rate;
    t.mode = mode;
    t.lastRun = veskTime_gameMs;
    return 1;
}

int veskEvent_AddTimer(int slot, const uint32_t payload[4], int32_t delayMs) {
    if (!validSlot(slot) || g_numFree == 0) return 0;
    // A negative delay would wrap to a due time before now, and a callback
    // adding such a timer again would keep the tick from ending.
    uint32_t delay = delayMs > 0 ? (uint32_t)delayMs : 0;
    tTimer* timer = &g_timers[g_free[--g_numFree]];
    timer->due = veskTime_gameMs + delay;
    timer->task = slot;
    if (payload) memcpy(timer->payload, payload, sizeof timer->payload);
    tTimer** link = &veskEvent_pTimers;
    while (*link && (*link)->due <= timer->due) link = &(*link)->next;
    timer->next = *link;
    *link = timer;
    return 1;
}

void veskEvent_KillTimer(tTimer* timer) {
    // Only a record of the table, and never more than the stack holds.
    if (timer < g_timers || timer >= g_timers + VESKEVENT_MAX_TIMERS) return;
    if (g_numFree >= VESKEVENT_MAX_TIMERS) return;
    release(timer);
}

void veskEvent_Tick() {
    uint32_t now = veskTime_gameMs;
    for (int slot = 1; slot < VESKEVENT_NUM_TASKS; ++slot) {
        tPeriodicTask& t = veskEvent_aTasks[slot];
        if (t.mode != EVENT_MODE_PERIODIC || !t.callback) continue;
        uint32_t elapsed = now - t.lastRun;
        if (elapsed > t.rate && t.callback(elapsed, nullptr)) t.lastRun = now;
    }
    // A callback may add timers: the head is read again after each one.
    while (veskEvent_pTimers && veskEvent_pTimers->due < now) {
        tTimer* timer = veskEvent_pTimers;
        veskEvent_pTimers = timer->next;
        uint32_t payload[4];
        memcpy(payload, timer->payload, sizeof payload);
        tEventTaskFunc callback = veskEvent_aTasks[timer->task].callback;
        // Released before the call, so that a callback that resets the
        // timers cannot see the record freed twice.
        release(timer);
        // A slot without a callback has nobody to take the timer.
        if (callback) callback(0, payload);
    }
}
