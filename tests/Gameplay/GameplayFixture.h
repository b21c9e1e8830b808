// The players layer under test: the engine's host and sample files of the
// engine's tests, the players group filled by the layer itself, and
// recording stand-ins for the script system (named stand-in script
// records, scripted answers, a player-action script that refuses what the
// test says) and the network game. Keys reach the control layer as
// injected input events at times the test gives.
#pragma once

#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../Engine/EngineFake.h"
#include "Engine/veskTime.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSave.h"
#include "General/stdPalEffects.h"
#include "Platform/stdInput.h"

namespace play {

// Script messages as "<cog> <message> <sender kind>:<sender> <source kind>:<source>
// <link>", with " p0" for the messages that carry parameters.
inline std::vector<std::string> g_messages;
// Answers by "<cog> <message>"; none: no answer.
inline std::map<std::string, float> g_answers;
// Player actions put to the script, "<action> <state> <param>", and those it
// refuses (by action number).
inline std::vector<std::string> g_actions;
inline std::set<int> g_refused;
// What the network game was told.
inline std::vector<std::string> g_game;

inline std::map<const tCog*, std::string> g_cogNames;
inline tCog* cog(const std::string& name) {
    static std::map<std::string, tCog> storage;
    tCog* c = &storage[name];
    g_cogNames[c] = name;
    return c;
}

inline std::string num(float f) {
    char buf[32];
    snprintf(buf, sizeof buf, "%g", (double)f);
    return buf;
}

inline std::string messageText(tCog* c, int m, int senderKind, int sender, int sourceKind,
                               int source, int link) {
    return g_cogNames[c] + " " + std::to_string(m) + " " + std::to_string(senderKind) + ":" +
           std::to_string(sender) + " " + std::to_string(sourceKind) + ":" +
           std::to_string(source) + " " + std::to_string(link);
}

inline tEngineServices services() {
    tEngineServices s{};
    veskPlayer_FillServices(&s.players);
    s.script.sendMessage = [](tCog* c, int m, int sk, int sender, int ok, int source, int link) {
        g_messages.push_back(messageText(c, m, sk, sender, ok, source, link));
    };
    s.script.sendMessageEx = [](tCog* c, int m, int sk, int sender, int ok, int source, int link,
                                float p0, float, float, float) {
        g_messages.push_back(messageText(c, m, sk, sender, ok, source, link) + " " + num(p0));
        auto it = g_answers.find(g_cogNames[c] + " " + std::to_string(m));
        return it == g_answers.end() ? VESK_NO_ANSWER : it->second;
    };
    s.script.broadcastMessage = [](int m, int, int sender, int, int) {
        g_messages.push_back("all " + std::to_string(m) + " " + std::to_string(sender));
    };
    s.script.sendMessageToThing = [](tThing* t, tThing*, int m) {
        g_messages.push_back("thing " + std::to_string(t->index) + " " + std::to_string(m));
    };
    s.script.checkPlayerAction = [](int action, int state, float param) {
        g_actions.push_back(std::to_string(action) + " " + std::to_string(state) + " " +
                            num(param));
        return g_refused.count(action) ? 0 : 1;
    };
    s.game.syncSendDeath = [](tThing* v, tThing* k, int, int, uint32_t) {
        g_game.push_back("death " + std::to_string(v->index) + " " + std::to_string(k->index));
    };
    s.game.syncSendThingState = [](tThing* t, int, uint32_t) {
        g_game.push_back("state " + std::to_string(t->index));
    };
    s.game.multiReportKill = [](tPlayerInfo*, tThing* v, tThing* k) {
        g_game.push_back("kill " + std::to_string(v->index) + " " +
                         (k ? std::to_string(k->index) : std::string("none")));
    };
    s.game.multiRequestScoreSync = [] { g_game.push_back("scores"); };
    return s;
}

// Clears the layer's module state between tests.
inline void resetLayer() {
    memset(veskPlayer_aSlots, 0, sizeof veskPlayer_aSlots);
    veskPlayer_values = tPlayerValues{};
    veskPlayer_pLocal = nullptr;
    veskPlayer_SetCurrentName(u"Player");
    veskInventory_ClearDefinitions();
    veskInventory_fullReset = 1;
    veskControl_ClearHandlers();
    veskControl_ResetPlayerActions();
    veskSave_request = tSaveRequest{};
    veskSave_SetLastName("");
}

class PlayersTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_messages.clear(), g_answers.clear(), g_actions.clear(), g_refused.clear();
        g_game.clear();
        resetLayer();
        tEngineServices s = services();
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        ASSERT_EQ(veskControl_Startup(), 1);
        veskControl_Open();
        veskTime_gameSecs = 0.0f;
    }
    void TearDown() override {
        veskControl_Close();
        veskControl_Shutdown();
        if (veskConsole_IsStarted()) veskConsole_Shutdown();
        resetLayer();
        EngineTest::TearDown();
    }

    // A player thing of slot `slot` outside any world, the local one when
    // asked.
    tThing* makePlayer(int slot = 0, bool local = true) {
        tThing& t = things_[slot];
        t = tThing{};
        t.index = (uint32_t)slot;
        t.type = THING_PLAYER;
        t.moveType = MOVE_PHYSICS;
        t.player = &veskPlayer_aSlots[slot];
        t.typeInfo.actor.maxThrust = 2.0f;
        t.typeInfo.actor.maxRotThrust = 100.0f;
        t.typeInfo.actor.minHeadPitch = -80.0f;
        t.typeInfo.actor.maxHeadPitch = 80.0f;
        veskPlayer_aSlots[slot].thing = &t;
        if (veskPlayer_values.numSlots <= slot) veskPlayer_values.numSlots = slot + 1;
        if (local) veskPlayer_SetLocal(slot);
        return &t;
    }

    // Key events of the input layer's key number (a DirectInput number),
    // at host time `at`.
    static void key(int dik, bool down, uint32_t at) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = scancodeOf(dik);
        stdInput_HandleEvent(&e, at);
    }
    // The devices read at host time `at` (the clock goes there).
    static void read(uint32_t at) {
        fake::g_clock = at;
        stdInput_ReadDevices();
    }
    // One frame of `ms` with the key held throughout it, read at its end.
    static void hold(int dik, uint32_t ms = 20) {
        key(dik, true, fake::g_clock);
        read(fake::g_clock + ms);
    }
    static SDL_Scancode scancodeOf(int dik) {
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
            if (stdInput_KeyFromScancode(sc) == dik) return (SDL_Scancode)sc;
        return SDL_SCANCODE_UNKNOWN;
    }

    static std::vector<std::string> take(std::vector<std::string>* list) {
        std::vector<std::string> out;
        out.swap(*list);
        return out;
    }

    tThing things_[VESKPLAYER_MAX_SLOTS + 1];
};

} // namespace play
