// Every receive handler of the network sessions, on a host and a client that
// really joined each other over 127.0.0.1.
//
// Input: one selector byte, then a datagram.
//   bit 0  0: to the host, 1: to the client
//   bit 1  from a stranger's address instead of the counterpart's
//   bit 2  write the client's live member tag into the envelope, so that
//          session datagrams get past the tag check
//   bit 3  then let both sides read their sockets (relays, replies, notices)
//   bit 4  then move the clock on by 5 s (keep-alives, silence)
// When the input broke the session (a leave, an end, silence), the pair is
// built again. The decoder is also checked to give back what it took.
#include <cstring>
#include <string>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdString.h"
#include "Platform/stdComm.h"
#include "Platform/stdCommProto.h"
#include "dgComm.h"

namespace {

uint32_t g_now = 1000;
uint32_t fakeClock() {
    return g_now;
}

struct Pair {
    tCommState* host = nullptr;
    tCommState* client = nullptr;
    int hostPort = 0, clientPort = 0;
    uint32_t tag = 0;
    bool broken = false;
} g;

void tagTap(void*, int outgoing, uint32_t, uint16_t, const uint8_t* d, size_t n) {
    if (outgoing && n >= 12 && d[5] >= STDCOMMPROTO_KEEPALIVE)
        g.tag =
            (uint32_t)d[8] | (uint32_t)d[9] << 8 | (uint32_t)d[10] << 16 | (uint32_t)d[11] << 24;
}

void drain(tCommState* s) {
    tCommState* prev = stdComm_SetState(s);
    for (int i = 0; i < 1000; ++i) {
        uint32_t from = 0, size = 4096;
        static char buf[4096];
        int r = stdComm_Receive(&from, buf, &size);
        if (r == STDCOMM_RECV_NONE || r == STDCOMM_RECV_ERROR) break;
        if ((s == g.client && r == STDCOMM_RECV_SESSIONLOST) ||
            (s == g.host && r == STDCOMM_RECV_PLAYERDESTROYED))
            g.broken = true;
    }
    stdComm_SetState(prev);
}

void pumpHost(void*) {
    g_now += 20;
    drain(g.host);
}

void teardown() {
    stdComm_FreeState(g.client);
    stdComm_FreeState(g.host);
    g = Pair();
}

bool setup() {
    fuzzhost::install()->clockMs = fakeClock;
    g.host = stdComm_NewState();
    stdComm_SetState(g.host);
    tCommSession s{};
    stdString_WideCopy(s.name, 32, u"fuzz");
    strcpy(s.text1, "e1");
    strcpy(s.text2, "l1.vxl");
    stdString_WideCopy(s.password, 32, u"pw");
    s.maxPlayers = 8;
    if (!stdComm_Startup() || !stdComm_SetPort(0) || stdComm_InitConnection(0) ||
        stdComm_Host(&s) || stdComm_CreatePlayer(u"Host", nullptr) != 1)
        return false;
    g.hostPort = stdComm_GetLocalPort();

    g.client = stdComm_NewState();
    stdComm_SetState(g.client);
    if (!stdComm_Startup() || stdComm_InitConnection(0)) return false;
    stdComm_SetWaitHook(pumpHost, nullptr);
    stdComm_SetTap(tagTap, nullptr);
    std::string target = "127.0.0.1:" + std::to_string(g.hostPort);
    stdComm_SetEnumTargets(target.c_str(), 0);
    if (stdComm_EnumSessions(0, nullptr) || stdComm_pState->numSessions != 1 ||
        stdComm_Join(0, u"pw") || stdComm_CreatePlayer(u"Guest", nullptr) != 2)
        return false;
    g.clientPort = stdComm_GetLocalPort();
    drain(g.host);
    return true;
}

void checkRoundTrip(const std::string& d) {
    static tCommMessage m, again;
    static uint8_t out[STDCOMMPROTO_MAX_DATAGRAM], out2[STDCOMMPROTO_MAX_DATAGRAM];
    if (!stdCommProto_Decode(reinterpret_cast<const uint8_t*>(d.data()), d.size(), &m)) return;
    size_t n = stdCommProto_Encode(&m, out, sizeof out);
    if (!n || !stdCommProto_Decode(out, n, &again)) __builtin_trap();
    size_t n2 = stdCommProto_Encode(&again, out2, sizeof out2);
    if (n2 != n || memcmp(out, out2, n) != 0) __builtin_trap();
    // Only the padding of queries and join requests may differ from the input.
    if (m.kind != STDCOMMPROTO_QUERY && m.kind != STDCOMMPROTO_JOIN_REQUEST &&
        (n != d.size() || memcmp(out, d.data(), n) != 0))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (!g.host && !setup()) __builtin_trap();
    uint8_t sel = data[0];
    std::string d(reinterpret_cast<const char*>(data + 1), size - 1);
    checkRoundTrip(d);
    if ((sel & 4) && d.size() >= 12)
        for (int i = 0; i < 4; ++i) d[8 + i] = (char)(g.tag >> (8 * i));

    bool toClient = sel & 1;
    uint16_t port = (sel & 2) ? 9 : (uint16_t)(toClient ? g.hostPort : g.clientPort);
    tCommState* prev = stdComm_SetState(toClient ? g.client : g.host);
    uint32_t from = 0, bufSize = 64;
    static char buf[64]; // small: large messages take the too-small path
    stdComm_ProcessDatagram(0x7F000001, port, d.data(), d.size(), &from, buf, &bufSize);
    // Notices the datagram caused come out here.
    drain(toClient ? g.client : g.host);
    stdComm_SetState(prev);

    if (sel & 8) {
        drain(g.host);
        drain(g.client);
    }
    if (sel & 16) g_now += 5000;
    if (g.broken) {
        teardown();
        if (!setup()) __builtin_trap();
    }
    return 0;
}

std::vector<std::string> fuzzSeeds() {
    using namespace dg;
    const uint32_t t = 0; // replaced by the live tag (selector bit 2)
    std::string instance(16, 'i'), nonce(16, 'n'), secret(32, 's');
    CommDesc desc;
    desc.name = u"fuzz:e1:l1.vxl";
    desc.maxPlayers = 8;
    auto to = [](uint8_t sel, const std::string& datagram) {
        return std::string(1, (char)sel) + datagram;
    };
    return {
        // To the host, from the client's address.
        to(0x04, commKeepAlive(t, 1, 1)),
        to(0x0C, commCreatePlayer(t, 7, u"Third", u"A third")),
        to(0x0C, commDestroyPlayer(t, 2)),
        to(0x0C, commSyncRequest(t, 3)),
        to(0x0C, commData(t, 2, 1, "to the host")),
        to(0x0C, commData(t, 2, 0, std::string(2048, 'b'))),
        to(0x04, commLeave(t)),
        to(0x00, commQuery(commAppId(), 5)),
        to(0x02, commJoinRequest(instance, nonce)),
        to(0x02, commHandshake(0x05, instance, nonce, secret)),
        // To the client, from the host's address.
        to(0x0D, commKeepAlive(t, 9, 9)),
        to(0x0D,
           commRoster(t, 50, {{1, 0, u"Host", u""}, {2, 1, u"Guest", u""}, {3, 0, u"New", u"x"}})),
        to(0x0D, commDesc(t, 50, desc)),
        to(0x0D, commPlayerId(t, 1, 0, 2)),
        to(0x0D, commData(t, 1, 2, "to the client")),
        to(0x0D, commData(t, 1, 0, std::string(100, 'c'))),
        to(0x15, commSessionEnd(t)),
        to(0x01, commHandshake(0x04, instance, nonce, secret)),
        to(0x01, commJoinAccept(instance, nonce, 5)),
        to(0x01, commJoinRefuse(instance, nonce, 1)),
        to(0x01, commAnswer(3, desc)),
    };
}
