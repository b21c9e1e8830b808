// The thing verbs on the sample level: the engine with the script system and
// the recording neighbours, a recorder cog on the player, what a verb left
// on the stack written out, and the messages the verbs send to the other
// machines recorded by name.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CogLevel.h"
#include "Engine/veskServices.h"
#include "Engine/veskThing.h"

// What the verbs sent: "create 30 at 3 reliable", "pathmove 10 kind 1 frame
// 2", ...
inline std::vector<std::string> g_sync;

inline std::string syncIndex(const tThing* t) {
    return t ? std::to_string(t->index) : "none";
}

class ThingVerbLevelTest : public CogLevelTest {
protected:
    void SetUp() override {
        CogLevelTest::SetUp();
        g_sync.clear();
        writeScript("recorder.cog", recorderScript(""));
        startScripts(true);
        fake::g_players.numSlots = 1;
        recordSync();
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        open({});
    }

    // Level1 with a recorder cog on the player (cog 0; it hears the
    // player's "damaged") and the cogs of the scripts given after it.
    void open(const std::vector<std::string>& scripts,
              const std::function<void(dg::VxlFile&)>& edit = nullptr) {
        if (veskWorld_pCurWorld) veskMain_CloseLevel();
        dg::VxlFile f = dg::sampleLevel1();
        if (edit) edit(f);
        f.cogScripts = {"recorder.cog"};
        f.cogs = {{"recorder.cog", {"0", "-1", "-1", "0", "0"}, ""}};
        for (const std::string& s : scripts) {
            f.cogScripts.push_back(s);
            f.cogs.push_back({s, {}, ""});
        }
        writeLevel("verbs.vxl", f);
        ASSERT_EQ(veskMain_OpenLevel("verbs.vxl"), 1) << testSinks().error;
        w = veskWorld_pCurWorld;
    }

    // The cell the run left on top, popped.
    tCogValue top() {
        tCogValue v{};
        v.type = -2;
        veskCogVM_PopRawValue(&runner, &v);
        return v;
    }

    static std::string text(const tCogValue& v) {
        char s[96];
        if (v.type == COGVALUE_INT)
            snprintf(s, sizeof s, "%d", v.i);
        else if (v.type == COGVALUE_FLEX)
            snprintf(s, sizeof s, "%gf", (double)v.f);
        else if (v.type == COGVALUE_VECTOR)
            snprintf(s, sizeof s, "(%g %g %g)", (double)v.v[0], (double)v.v[1], (double)v.v[2]);
        else
            snprintf(s, sizeof s, "type %d", v.type);
        return s;
    }

    // Runs the code and gives what it left on the stack, bottom first: ints
    // as "7", flexes as "7f", vectors as "(1 2 3)". A code that does not
    // compile gives "no code".
    std::vector<std::string> pushed(const std::string& code) {
        if (!run(code)) return {"no code"};
        std::vector<std::string> out;
        for (int32_t i = 0; i < runner.stackCount; ++i) out.push_back(text(runner.stack[i]));
        return out;
    }

    // The network game of a host, its messages recorded.
    static void playNetwork(bool host = true) {
        fake::g_players.multiplayer = 1;
        fake::g_players.netMode = 1;
        fake::g_players.isHost = host ? 1 : 0;
    }

    tWorld* w = nullptr;

private:
    static void note(const std::string& s) { g_sync.push_back(s); }
    static void recordSync() {
        tGameServices& g = veskServices_cur.game;
        g.syncSendCreateThing = [](tTemplate*, tThing* made, tThing* at, tSector*, const tVector3*,
                                   const tVector3*, uint32_t, int reliable) {
            note("create " + syncIndex(made) + " at " + syncIndex(at) +
                 (reliable ? " reliable" : " once"));
        };
        g.syncSendCreateThingAt = [](tTemplate*, tThing* made, tThing*, tSector*, const tVector3*,
                                     const tVector3*, uint32_t, int reliable) {
            note("createat " + syncIndex(made) + " parent " + syncIndex(made->parent) +
                 (reliable ? " reliable" : " once"));
        };
        g.syncSendDestroyThing = [](int id, int) {
            const tThing* t = veskThing_GetById(id);
            note("destroy " + std::to_string(id) +
                 (t && (t->flags & THINGF_REMOVE) ? " removed" : " live"));
        };
        g.syncSendAttachment = [](tThing* t, int, uint32_t, int reliable) {
            note("attach " + syncIndex(t) + (reliable ? " reliable" : " once"));
        };
        g.syncSendPathMove = [](tThing* t, int frame, float, int kind, int, uint32_t) {
            note("pathmove " + syncIndex(t) + " kind " + std::to_string(kind) + " frame " +
                 std::to_string(frame));
        };
        g.syncSendPlayKey = [](tThing* t, tKeyframe*, uint32_t, int, uint32_t id, int, uint32_t) {
            note("playkey " + syncIndex(t) + " id " + std::to_string(id));
        };
        g.syncSendStopKey = [](tThing* t, uint32_t id, float, int, uint32_t) {
            note("stopkey " + syncIndex(t) + " id " + std::to_string(id));
        };
        g.syncSendSetModel = [](tThing* t, int) { note("model " + syncIndex(t)); };
        g.syncSendDamage = [](tThing* t, tThing* by, float, uint32_t, int, uint32_t) {
            note("damage " + syncIndex(t) + " by " + syncIndex(by));
        };
        g.syncSendPuppetMode = [](tThing* t, int submode, uint32_t id, int, uint32_t) {
            note("mode " + syncIndex(t) + " " + std::to_string(submode) + " id " +
                 std::to_string(id));
        };
        g.syncSendThingPos = [](tThing* t, int, int) { note("pos " + syncIndex(t)); };
        g.syncSendThingState = [](tThing* t, int, uint32_t) { note("state " + syncIndex(t)); };
    }
};
