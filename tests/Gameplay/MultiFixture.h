// A network game hosted in this process on the sample arena, through the
// session layer, the rules and the driver as the game fills them, and a
// peer: a second stdComm endpoint in the same process that joins the
// session and sends and reads raw datagrams, written by the project's own
// writers. The clock is the engine tests' fake one; pumping either side
// moves it on.
#pragma once

#include <string>
#include <vector>

#include "Engine/veskEvent.h"
#include "Engine/veskMain.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNet.h"
#include "Gameplay/veskNetDriver.h"
#include "Gameplay/veskNetMsg.h"
#include "GameplayFixture.h"
#include "General/stdString.h"
#include "NetPeer.h"
#include "Platform/stdComm.h"
#include "dgNetMsg.h"

namespace play {

inline std::vector<std::string> g_lines; // what the console printed

class veskMultiTest : public fake::EngineTest {
protected:
    tCommState* peer = nullptr;
    uint32_t peerId = 0;
    int port = 0;
    commledger::Ledger ledger; // the host's and the peers' datagrams, counted

    using Got = netpeer::Got;

    void SetUp() override {
        EngineTest::SetUp();
        g_messages.clear(), g_game.clear(), g_lines.clear();
        resetLayer();
        tEngineServices s = services();
        veskNetMsg_FillServices(&s.game);
        veskNet_FillServices(&s.game);
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        veskConsole_SetHooks([](const char* t) { g_lines.push_back(t); },
                             [](const char16_t* t) {
                                 char line[256];
                                 stdString_WideToChar(line, t, sizeof line);
                                 g_lines.push_back(line);
                             });
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        veskNetDriver_state.port = 0;
        ASSERT_EQ(veskNetDriver_Host(u"arena game", "arena.vxl"), 1) << testSinks().error;
        port = stdComm_GetLocalPort();
        ASSERT_NE(port, 0);
        ledger.watch();
        joinPeer();
    }

    void TearDown() override {
        if (peer) stdComm_FreeState(peer);
        stdComm_SetState(nullptr);
        veskNet_StopGame();
        veskConsole_SetHooks(nullptr, nullptr);
        veskNetDriver_state = tNetDriverState{STDCOMM_DEFAULT_PORT, VESKMULTI_DEFAULT_TICK};
        resetLayer();
        veskMain_CloseLevel();
        veskMain_FreeStatic();
        EngineTest::TearDown();
    }

    // The host's side of a member's wait: its receive loop until it has read
    // all that was sent to it, and the clock, which moves on only when
    // nothing owed to the waiting member (the state in use) is on its way.
    static void pumpHost(void* user) {
        auto* t = static_cast<veskMultiTest*>(user);
        tCommState* prev = stdComm_SetState(nullptr);
        veskNet_Receive();
        for (int steps = 0; steps < 100000 && t->ledger.awaitQueued(); ++steps) veskNet_Receive();
        stdComm_SetState(prev);
        if (!prev || !t->ledger.awaitQueued()) fake::g_clock += 20;
    }

    void joinPeer() {
        peer = stdComm_NewState();
        stdComm_SetState(peer);
        ASSERT_EQ(stdComm_Startup(), 1);
        ledger.watch();
        ASSERT_EQ(stdComm_SetPort(0), 1);
        ASSERT_EQ(stdComm_InitConnection(0), STDCOMM_OK);
        stdComm_SetWaitHook(pumpHost, this);
        const std::string target = "127.0.0.1:" + std::to_string(port);
        ASSERT_EQ(stdComm_SetEnumTargets(target.c_str(), 0), 1);
        ASSERT_EQ(stdComm_EnumSessions(0, nullptr), STDCOMM_OK);
        ASSERT_EQ(stdComm_pState->numSessions, 1);
        ASSERT_EQ(stdComm_Join(0, nullptr), STDCOMM_OK);
        peerId = stdComm_CreatePlayer(u"Peer", nullptr);
        ASSERT_NE(peerId, 0u);
        stdComm_SetState(nullptr);
        // The player-created notice and the list it brings.
        pumpHost(this);
        peerReads();
    }

    // The peer's session as it listed it.
    tCommSession peerSession() {
        tCommState* prev = stdComm_SetState(peer);
        tCommSession s = stdComm_pState->aSessions[0];
        stdComm_SetState(prev);
        return s;
    }

    void peerSends(uint16_t id, const std::string& body, uint16_t seq = 0) {
        const std::string d = dg::netDatagram(id, seq, body);
        stdComm_SetState(peer);
        ASSERT_EQ(stdComm_Send(peerId, veskNet_state.localId, d.data(), (uint32_t)d.size()), 1);
        stdComm_SetState(nullptr);
    }

    // The host's receive loop until it has read `n` datagrams, or all that
    // was sent to it.
    int receive(int n = 1) {
        int read = 0;
        for (int steps = 0; read < n && steps < 100000; ++steps) {
            if (steps && !ledger.awaitQueued()) break; // nothing more was sent
            const uint32_t before = veskNetMsg_stats.datagramsRead;
            veskNet_Receive();
            read += (int)(veskNetMsg_stats.datagramsRead - before);
        }
        return read;
    }

    // Everything that reached the peer by now.
    std::vector<Got> peerReads() { return netpeer::reads(ledger, peer, nullptr); }

    static std::vector<Got> only(const std::vector<Got>& got, uint16_t id) {
        std::vector<Got> out;
        for (const Got& g : got)
            if (g.id == id) out.push_back(g);
        return out;
    }

    static uint32_t u32(const std::string& s, size_t at) {
        return (uint8_t)s[at] | (uint8_t)s[at + 1] << 8 | (uint8_t)s[at + 2] << 16 |
               (uint32_t)(uint8_t)s[at + 3] << 24;
    }
    static float f32(const std::string& s, size_t at) {
        const uint32_t u = u32(s, at);
        float f;
        memcpy(&f, &u, 4);
        return f;
    }

    std::string request(const char* level = "arena.vxl", const char* name = "Peer") {
        return dg::netJoinRequest(level, name, "", veskNet_state.checksum);
    }

    // The body handled as a record of the id from `sender`.
    static int handle(uint16_t id, const std::string& body, uint32_t sender) {
        tNetMsg& m = veskNetMsg_msg;
        m.id = id;
        m.sequence = 0;
        m.sender = (int32_t)sender;
        m.length = (uint32_t)body.size();
        memcpy(m.data, body.data(), body.size());
        return veskNetMsg_Dispatch(&m);
    }

    static bool printed(const std::string& text) {
        for (const std::string& l : g_lines)
            if (l == text) return true;
        return false;
    }
};

} // namespace play
