// Network sessions on 127.0.0.1: round trips and datagrams per second of
// 2048-byte bodies between a client and its host (both in this process),
// against two plain UDP sockets doing the same.
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Platform/stdComm.h"

namespace {

// Measures message traffic with one thread playing both ends. stdComm calls act on the state last
// set with stdComm_SetState, so the session benchmarks switch between host and client as they send
// and receive. session() joins the two once, with pumpHost answering for the host while the client
// waits, and both session benchmarks share the result. rawPair() likewise opens one pair of
// sockets for the raw benchmarks, and Setup pairs each session benchmark with its raw peer.
constexpr uint32_t kBody = 2048;
constexpr int kBatch = 64;

struct Session {
    tCommState* host = nullptr;
    tCommState* client = nullptr;
    uint32_t hostPlayer = 0, clientPlayer = 0;
    // Set only once both players exist; the session benchmarks skip themselves while it is false.
    bool ok = false;
};

// Runs as the client's wait hook, so that the host can answer although both share a thread. It
// puts back the state it found, since the waiting call belongs to the client.
void pumpHost(void* user) {
    tCommState* prev = stdComm_SetState(static_cast<Session*>(user)->host);
    uint32_t from, size = kBody;
    char buf[kBody];
    // size goes in as the room in buf and may come back changed, so it is reset after each
    // message; a negative result or 1000 calls end the loop.
    for (int i = 0; i < 1000 && stdComm_Receive(&from, buf, &size) >= 0; ++i) size = kBody;
    stdComm_SetState(prev);
}

Session& session() {
    static Session s;
    // A set host marks the set-up as tried, not as successful: after a failure, later calls return
    // the same session with ok still false.
    if (s.host) return s;
    static tHostServices hs;
    stdPlatform_Startup(stdHost_Initialize(&hs));
    s.host = stdComm_NewState();
    stdComm_SetState(s.host);
    tCommSession desc{};
    stdString_WideCopy(desc.name, 32, u"bench");
    desc.maxPlayers = 2;
    if (!stdComm_Startup() || !stdComm_SetPort(0) || stdComm_InitConnection(0) ||
        stdComm_Host(&desc))
        return s;
    s.hostPlayer = stdComm_CreatePlayer(u"Host", nullptr);
    // The port was given as 0, so the real one is asked for here, while the host's state is still
    // current.
    std::string target = "127.0.0.1:" + std::to_string(stdComm_GetLocalPort());
    s.client = stdComm_NewState();
    stdComm_SetState(s.client);
    if (!stdComm_Startup() || stdComm_InitConnection(0)) return s;
    stdComm_SetWaitHook(pumpHost, &s);
    stdComm_SetEnumTargets(target.c_str(), 0);
    if (stdComm_EnumSessions(0, nullptr) || stdComm_pState->numSessions != 1 ||
        stdComm_Join(0, nullptr))
        return s;
    s.clientPlayer = stdComm_CreatePlayer(u"Client", nullptr);
    s.ok = s.hostPlayer && s.clientPlayer;
    return s;
}

// Spins on one side's receive until a message comes (or a second passes).
bool receiveOne(tCommState* st, char* buf) {
    // st stays current on return, and the round trip relies on that for its reply.
    stdComm_SetState(st);
    for (int i = 0; i < 5000000; ++i) {
        uint32_t from, size = kBody;
        if (stdComm_Receive(&from, buf, &size) == 0) return true;
    }
    return false;
}

void BM_CommRoundTrip(benchmark::State& state) {
    Session& s = session();
    if (!s.ok) return state.SkipWithError("no session");
    char out[kBody], in[kBody];
    memset(out, 0x5A, sizeof out);
    for (auto _ : state) {
        stdComm_SetState(s.client);
        stdComm_Send(s.clientPlayer, s.hostPlayer, out, kBody);
        if (!receiveOne(s.host, in)) return state.SkipWithError("lost");
        // receiveOne left the host current, so this goes out from the host's side.
        stdComm_Send(s.hostPlayer, s.clientPlayer, in, kBody);
        if (!receiveOne(s.client, in)) return state.SkipWithError("lost");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 2 * kBody);
}

void BM_CommThroughput(benchmark::State& state) {
    Session& s = session();
    if (!s.ok) return state.SkipWithError("no session");
    char out[kBody], in[kBody];
    memset(out, 0x5A, sizeof out);
    int64_t lost = 0;
    for (auto _ : state) {
        stdComm_SetState(s.client);
        for (int i = 0; i < kBatch; ++i) stdComm_Send(s.clientPlayer, s.hostPlayer, out, kBody);
        // A missing message uses up the whole poll limit before it is counted, so losses also drag
        // the rate down.
        for (int i = 0; i < kBatch; ++i)
            if (!receiveOne(s.host, in)) ++lost;
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * kBody);
    state.counters["lost"] = (double)lost;
}

// The peer: the same traffic over two bare sockets, no session layer.
struct RawPair {
    int a = -1, b = -1;
    sockaddr_in addrA{}, addrB{};
};

RawPair& rawPair() {
    static RawPair p;
    if (p.a >= 0) return p;
    for (int* fd : {&p.a, &p.b}) {
        *fd = socket(AF_INET, SOCK_DGRAM, 0);
        // Room for a whole batch, which is sent before any of it is read: 64 x 2068 = 132352 bytes
        // against the 1048576 asked for.
        int size = 1 << 20;
        setsockopt(*fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        // The zeroed port lets the system choose one; getsockname below reads the choice back.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(*fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    socklen_t len = sizeof p.addrA;
    getsockname(p.a, reinterpret_cast<sockaddr*>(&p.addrA), &len);
    len = sizeof p.addrB;
    getsockname(p.b, reinterpret_cast<sockaddr*>(&p.addrB), &len);
    return p;
}

constexpr size_t kRawSize = kBody + 20; // the same bytes on the wire as ours

void BM_RawUdpRoundTrip(benchmark::State& state) {
    RawPair& p = rawPair();
    char buf[kRawSize];
    memset(buf, 0x5A, sizeof buf);
    for (auto _ : state) {
        sendto(p.a, buf, kRawSize, 0, reinterpret_cast<sockaddr*>(&p.addrB), sizeof p.addrB);
        recv(p.b, buf, sizeof buf, 0);
        sendto(p.b, buf, kRawSize, 0, reinterpret_cast<sockaddr*>(&p.addrA), sizeof p.addrA);
        recv(p.a, buf, sizeof buf, 0);
    }
    state.SetItemsProcessed(state.iterations());
    // Counts kBody and not the 2068 bytes sent, to compare with the session's rate.
    state.SetBytesProcessed(state.iterations() * 2 * kBody);
}

void BM_RawUdpThroughput(benchmark::State& state) {
    RawPair& p = rawPair();
    char buf[kRawSize];
    memset(buf, 0x5A, sizeof buf);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            sendto(p.a, buf, kRawSize, 0, reinterpret_cast<sockaddr*>(&p.addrB), sizeof p.addrB);
        for (int i = 0; i < kBatch; ++i) recv(p.b, buf, sizeof buf, 0);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * kBody);
}

BENCHMARK(BM_CommRoundTrip);
BENCHMARK(BM_RawUdpRoundTrip);
BENCHMARK(BM_CommThroughput);
BENCHMARK(BM_RawUdpThroughput);

struct Setup {
    Setup() {
        benchRatio("BM_CommRoundTrip", "BM_RawUdpRoundTrip");
        benchRatio("BM_CommThroughput", "BM_RawUdpThroughput");
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
