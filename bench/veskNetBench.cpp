// The network game's receive path on the sample arena, this process the
// host and a second endpoint a joined player: THINGPOS datagrams of the
// player's own thing, sequenced, through the message layer's sender check,
// acknowledgement, duplicate ring and handler, against stdComm_Receive alone
// on the same datagrams. The sends are not timed.
#include <string>

#include "BenchEngine.h"
#include "Engine/veskSector.h"
#include "Engine/veskThing.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNet.h"
#include "Gameplay/veskNetDriver.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "Platform/stdComm.h"
#include "dgNetMsg.h"

namespace {

// Runs both ends of a network game in one process and times the host's reading. The stdComm calls
// act on whichever state is selected: null selects the host's, and the peer's is selected only
// while the peer joins, sends or drains. The first call of game() hosts, joins the peer and
// encodes one message body; each timed pass then has a batch sent with the clock stopped and reads
// it with the clock running.
constexpr int kBatch = 64;

struct Game {
    tCommState* peer = nullptr;
    uint32_t peerId = 0;
    std::string body;
    uint16_t sequence = 1;
    bool ok = false;
};

// Lets the host answer while the peer waits for it on the same thread. The peer's state is put
// back afterwards, because the interrupted call goes on with it.
void pumpHost(void*) {
    tCommState* prev = stdComm_SetState(nullptr);
    veskNet_Receive();
    stdComm_SetState(prev);
}

Game& game() {
    static Game g;
    static bool made = false;
    if (made) return g;
    // Set before the work, so a setup that fails is not tried again; later callers get the same
    // Game with ok still false.
    made = true;
    static tHostServices hs;
    static tEngineServices s{};
    veskPlayer_FillServices(&s.players);
    veskNetMsg_FillServices(&s.game);
    veskNet_FillServices(&s.game);
    veskMain_SetServices(&s);
    benchengine::start(&hs, "net");
    // Port 0 lets the system pick a free port, so the real one is asked for below to form the
    // target address.
    veskNetDriver_state.port = 0;
    if (!veskNetDriver_Host(u"bench", "arena.vxl")) return g;
    const std::string target = "127.0.0.1:" + std::to_string(stdComm_GetLocalPort());
    g.peer = stdComm_NewState();
    stdComm_SetState(g.peer);
    stdComm_SetPort(0);
    if (!stdComm_Startup() || stdComm_InitConnection(0)) return g;
    stdComm_SetWaitHook(pumpHost, &g);
    stdComm_SetEnumTargets(target.c_str(), 0);
    // Enumeration and join return nonzero on failure, and exactly one session must answer.
    if (stdComm_EnumSessions(0, nullptr) || stdComm_pState->numSessions != 1 ||
        stdComm_Join(0, nullptr))
        return g;
    g.peerId = stdComm_CreatePlayer(u"Peer", nullptr);
    stdComm_SetState(nullptr);
    // The peer plays slot 1.
    if (!g.peerId || !veskPlayer_JoinSlot(1, g.peerId)) return g;
    const tThing* t = veskPlayer_aSlots[1].thing;
    dg::NetThingPos m;
    m.thingId = t->thingId;
    m.sector = (int16_t)t->sector->index;
    // The message gives the place the thing already has, so applying it again and again does not
    // carry the thing away.
    m.pos = {t->pos.x, t->pos.y, t->pos.z};
    m.physics = t->moveType == MOVE_PHYSICS;
    m.player = true;
    g.body = dg::netThingPos(m);
    g.ok = true;
    return g;
}

// A batch from the peer, each datagram with a new sequence number.
void peerSends(Game& g) {
    stdComm_SetState(g.peer);
    for (int i = 0; i < kBatch; ++i) {
        // The number skips 0 when it wraps: 65535 is followed by 1. The first datagram carries 2.
        if (!++g.sequence) g.sequence = 1;
        const std::string d = dg::netDatagram(NETMSG_THINGPOS, g.sequence, g.body);
        stdComm_Send(g.peerId, veskNet_state.localId, d.data(), (uint32_t)d.size());
    }
    stdComm_SetState(nullptr);
}

// The peer's side drained of the acknowledgements.
void peerDrains(Game& g) {
    stdComm_SetState(g.peer);
    char buf[STDCOMM_MAX_MESSAGE];
    // size holds the buffer's room going in and may be changed by the call, so it is set again
    // before each receive.
    uint32_t from, size = sizeof buf;
    while (stdComm_Receive(&from, buf, &size) >= 0) size = sizeof buf;
    stdComm_SetState(nullptr);
}

void BM_NetReceive(benchmark::State& state) {
    Game& g = game();
    if (!g.ok) return state.SkipWithError("no game");
    int64_t lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        peerSends(g);
        state.ResumeTiming();
        int read = 0;
        // The spin limit ends the pass if datagrams go missing; 61 read of 64 adds 3 to lost.
        for (int spins = 0; read < kBatch && spins < 1000000; ++spins) read += veskNetMsg_Receive();
        lost += kBatch - read;
        state.PauseTiming();
        peerDrains(g);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["lost"] = (double)lost;
}

void BM_CommReceive(benchmark::State& state) {
    Game& g = game();
    if (!g.ok) return state.SkipWithError("no game");
    int64_t lost = 0;
    char buf[STDCOMM_MAX_MESSAGE];
    for (auto _ : state) {
        state.PauseTiming();
        peerSends(g);
        state.ResumeTiming();
        int read = 0;
        for (int spins = 0; read < kBatch && spins < 1000000; ++spins) {
            uint32_t from, size = sizeof buf;
            // Only a result of 0 counts as a datagram read; other results just use up a spin.
            if (stdComm_Receive(&from, buf, &size) == 0) ++read;
        }
        lost += kBatch - read;
    }
    // Counts whole batches, lost datagrams included, so the rate is exact only when lost is 0.
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["lost"] = (double)lost;
}

BENCHMARK(BM_NetReceive);
BENCHMARK(BM_CommReceive);

struct Setup {
    Setup() { benchRatio("BM_NetReceive", "BM_CommReceive"); }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
