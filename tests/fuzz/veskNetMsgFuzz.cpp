// The message layer's side of the wire over arbitrary datagrams: each input
// is a run of datagrams (a 16-bit size before each); every one is decoded
// and handled as a peer's, acknowledgements against copies this machine
// queued. No datagram under 4 bytes or over 2052 decodes, a decoded one
// keeps its length, and the queues keep their counts.
#include <cstdlib>
#include <cstring>

#include "FuzzSyncLevel.h"
#include "FuzzTarget.h"
#include "dgBytes.h"
#include "dgNetMsg.h"

namespace {

std::string run(const std::vector<std::string>& datagrams) {
    dg::Bytes b;
    for (const std::string& d : datagrams) b.u16((uint16_t)d.size()).raw(d);
    return b.take();
}

} // namespace

std::vector<std::string> fuzzSeeds() {
    return {run({dg::netDatagram(NETMSG_ACK, 0, std::string("\x01\x00", 2)),
                 dg::netDatagram(NETMSG_ACK, 0, std::string("\x02\x00", 2))}),
            run({dg::netDatagram(NETMSG_THINGSTATE, 7, "abcd"), std::string("\x0b\x00", 2),
                 dg::netDatagram(NETMSG_SECTORFLAGS, 0, dg::netSectorFlags(1, 0x80))}),
            run({dg::netDatagram(NETMSG_TIMER, 9, dg::netTimer(5, {1, 2, 3, 4}, 4))})};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsync::start();
    fuzzsync::refresh(512);
    tPlayerValues& v = veskPlayer_values;
    // A peer in slot 1 owes acknowledgements for a few copies.
    v.numSlots = 2;
    veskPlayer_aSlots[1].flags = PLAYERSLOT_ACTIVE;
    veskPlayer_aSlots[1].netId = 0;
    v.netMode = NETMSG_MODE_NET;
    veskNetMsg_ResetQueues();
    for (uint32_t n : {4u, 200u, 8u}) {
        tNetWriter w;
        veskNetMsg_Begin(&w, &veskNetMsg_msg);
        for (uint32_t i = 0; i < n; ++i) veskNetMsg_PutU8(&w, (uint8_t)i);
        veskNetMsg_End(&w, NETMSG_THINGSTATE);
        veskNetMsg_Send(&veskNetMsg_msg, -1, NETMSG_MODE_ALL, 1);
    }
    veskPlayer_aSlots[1].netId = 0x4242;
    v.netMode = 0;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t n = data[at] | (size_t)data[at + 1] << 8;
        at += 2;
        if (n > size - at) break;
        tNetMsg& m = veskNetMsg_msg;
        const int ok = veskNetMsg_Decode(&m, data + at, (uint32_t)n);
        if (ok != (n >= 4 && n <= 4 + NETMSG_DATA_SIZE) || (ok && m.length != n - 4)) abort();
        at += n;
        if (!ok) continue;
        if (m.id == NETMSG_ACK) {
            m.sender = 0x4242;
            veskNetMsg_HandleAck(&m);
        } else {
            fuzzsync::handle(m.id, true, m.data, m.length);
            fuzzsync::checkSectors();
        }
    }
    for (int q : {0, 1}) {
        int used = 0;
        for (int i = 0; veskNetMsg_QueueEntry(q, i); ++i)
            used += veskNetMsg_QueueEntry(q, i)->sequence != 0;
        if (used != veskNetMsg_QueueCount(q)) abort();
    }
    veskPlayer_aSlots[1] = tPlayerInfo{};
    v.numSlots = 1;
    return 0;
}
