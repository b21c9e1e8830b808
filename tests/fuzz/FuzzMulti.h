// The multiplayer messages on the sample level, this machine the host or a
// client of another: a byte of the input chooses the role, whether the
// engine waits for a join and whether the message comes from the host, a
// player in slot 1 or a stranger. Nothing is sent: the message mode word
// keeps the network bit clear.
#pragma once

#include "FuzzSyncLevel.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNet.h"

namespace fuzzmulti {

constexpr uint32_t kHost = 0x1234, kPeer = 0x2345, kStranger = 0x3456;

inline void start() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzzsync::start();
    veskNet_Startup();
    veskMulti_state.levelSlots = veskPlayer_values.numSlots;
}

// The role byte: bit 0 this machine hosts, bit 1 the engine waits for a
// join, bits 2-3 the sender (the host, slot 1's player, a stranger).
inline int handle(uint16_t id, uint8_t role, const uint8_t* body, size_t size) {
    tNetMsg& m = veskNetMsg_msg;
    if (size > NETMSG_DATA_SIZE) size = NETMSG_DATA_SIZE;
    tPlayerValues& v = veskPlayer_values;
    const bool hosting = role & 1;
    v.multiplayer = veskMulti_state.multiplayer = 1;
    v.isHost = veskMulti_state.isHost = veskNet_state.hosting = hosting;
    veskNet_state.localId = hosting ? kHost : kPeer;
    veskNetMsg_hostId = veskMulti_state.hostId = kHost;
    veskPlayer_aSlots[0].netId = kHost;
    if (v.numSlots > 1) veskPlayer_aSlots[1].netId = kPeer;
    veskMain_state.submodeFlags = (role & 2) ? 0x8 : 0;
    const uint32_t senders[] = {kHost, kPeer, kStranger, 0};
    m.id = id;
    m.sequence = 0;
    m.sender = (int32_t)senders[(role >> 2) & 3];
    m.length = (uint32_t)size;
    if (size) memcpy(m.data, body, size);
    const int r = veskNetMsg_Dispatch(&m);
    v.multiplayer = v.isHost = 0;
    veskMulti_state.multiplayer = 0;
    veskNetMsg_hostId = 0;
    veskMain_state.submodeFlags = 0;
    if (v.numSlots > veskMulti_state.levelSlots) abort();
    for (int i = 0; i < v.numSlots; ++i)
        if ((veskPlayer_aSlots[i].flags & PLAYERSLOT_ACTIVE) && !veskPlayer_aSlots[i].thing)
            abort();
    return r;
}

// An input: the id's place in the table, the role byte, the body.
struct IdTable {
    const uint16_t* ids;
    int count;
    std::string input(uint16_t id, uint8_t role, const std::string& body) const {
        int place = 0;
        for (int i = 0; i < count; ++i)
            if (ids[i] == id) place = i;
        return std::string(1, (char)place) + std::string(1, (char)role) + body;
    }
    int run(const uint8_t* data, size_t size) const {
        start();
        fuzzsync::refresh(256);
        veskMulti_state.levelSlots = veskPlayer_values.numSlots;
        if (size < 2) return 0;
        handle(ids[data[0] % count], data[1], data + 2, size - 2);
        fuzzsync::checkSectors();
        return 0;
    }
};

} // namespace fuzzmulti
