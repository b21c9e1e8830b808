// The sample level with the script system and recording players and game
// groups: the verbs of the world, the screen, the game, surfaces, sectors
// and sounds run on it through the runner cog, or are called one by one
// with their arguments pushed. What the fakes were told lands in
// fake::g_calls.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "CogLevel.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskSurface.h"

// The multiplayer game's values the fakes keep, and the weapons: weapon 0
// is bin 20, weapon 1 bin 21, no other weapon.
struct WorldFakeState {
    uint32_t multiFlags;
    int teamScores[5];
    uint32_t timeLimit;
    int scoreLimit;
    int curBin;
};
inline WorldFakeState g_world;

inline std::string numbers(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) {
        char b[32];
        snprintf(b, sizeof b, " %g", v);
        s += b;
    }
    return s;
}

inline void amendWorldServices(tEngineServices* s) {
    using fake::note;
    tPlayerServices& p = s->players;
    p.getWeaponBin = [](int n) { return n == 0 || n == 1 ? 20 + n : -1; };
    p.getWeaponNum = [](int bin) { return bin == 20 || bin == 21 ? bin - 20 : -1; };
    p.getCurWeapon = [](tThing*) { return g_world.curBin; };
    p.getBinAmount = [](tThing*, int) { return 1.0f; };
    p.isAvailable = [](tThing*, int) { return 1; };
    p.setCurWeapon = [](tThing*, int bin) { note("curweapon" + numbers({(double)bin})); };
    p.setBinFlags = [](tThing*, int bin, uint32_t flags) {
        note("binflags" + numbers({(double)bin, (double)flags}));
    };
    p.addTint = [](float r, float g, float b) { note("tint" + numbers({r, g, b})); };
    p.addRGB = [](int r, int g, int b) {
        note("rgb" + numbers({(double)r, (double)g, (double)b}));
    };
    tGameServices& g = s->game;
    g.getMultiFlags = [] { return g_world.multiFlags; };
    g.setMultiFlags = [](uint32_t f) { g_world.multiFlags = f; };
    g.getTeamScore = [](int team) { return g_world.teamScores[team]; };
    g.setTeamScore = [](int team, int score) { g_world.teamScores[team] = score; };
    g.getTimeLimit = [] { return g_world.timeLimit; };
    g.setTimeLimit = [](uint32_t ms) { g_world.timeLimit = ms; };
    g.getScoreLimit = [] { return g_world.scoreLimit; };
    g.setScoreLimit = [](int limit) { g_world.scoreLimit = limit; };
    g.syncSendPlaySound = [](tThing* t, const tVector3*, tSound*, float a, float b, uint32_t flags,
                             int id, int, uint32_t) {
        note(std::string("sync.playsound") + (t ? " thing" : "") +
             numbers({a, b, (double)flags, (double)id}));
    };
    g.syncSendStopSound = [](tSoundChannel*, float secs, int, uint32_t) {
        note("sync.stopsound" + numbers({secs}));
    };
    // A stop names the slot's id with flags 0.
    g.syncSendAnimation = [](tAnimation* a, int, uint32_t) {
        note(std::string("sync.animation") + (a->id && !a->flags ? " stopped" : " running"));
    };
    g.syncSendPlaySoundMode = [](tThing*, int mode, int, float) {
        note("sync.playsoundmode" + numbers({(double)mode}));
    };
}

class WorldVerbTest : public CogLevelTest {
protected:
    void SetUp() override {
        CogLevelTest::SetUp();
        g_world = {};
        g_world.curBin = -1;
        writeScript("recorder.cog", recorderScript(""));
        beforeStart();
        startScripts(true, amendWorldServices);
        fake::g_players.numSlots = 1;
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        dg::VxlFile f = dg::sampleLevel1();
        f.cogs.clear();
        f.cogScripts.clear();
        writeLevel("verbs.vxl", f);
        ASSERT_EQ(veskMain_OpenLevel("verbs.vxl"), 1) << testSinks().error;
        w = veskWorld_pCurWorld;
        fake::g_players.localThing = &w->things[0];
        ASSERT_EQ(run("return;"), 1);
        fake::g_calls.clear();
    }

    void TearDown() override {
        veskSoundMixer_SetCameraFunc(nullptr);
        CogLevelTest::TearDown();
    }
    // Files the engine's start-up should find.
    virtual void beforeStart() {}
    // Sounds heard from the player start; the index of "hum.wav".
    int listenAtTheStart() {
        static tVector3 s_at;
        s_at = w->things[0].pos;
        veskSoundMixer_SetCameraFunc([](tSoundCamera* cam) {
            *cam = tSoundCamera{};
            cam->view.pos = s_at;
            return 1;
        });
        const tSound* hum = veskSound_Load("hum.wav", 0);
        return hum ? (int)hum->index : -1;
    }

    // The values "record" saw since the last call, then forgotten.
    std::vector<float> recorded() {
        std::vector<float> v;
        for (const CogRecord& r : g_records) v.push_back(r.value);
        g_records.clear();
        return v;
    }
    // What the fakes were told since the last call, then forgotten.
    std::vector<std::string> told() {
        std::vector<std::string> v = fake::g_calls;
        fake::g_calls.clear();
        return v;
    }
    // The verb called on the runner over the values pushed in order: the
    // cells it left.
    std::vector<tCogValue> call(const char* verb, const std::vector<tCogValue>& args) {
        const tCogSymbol* s = veskCogParse_FindSymbol(veskCog_pGlobals, verb);
        EXPECT_TRUE(s && s->value.type == COGVALUE_VERB) << verb;
        if (!s || s->value.type != COGVALUE_VERB) return {};
        runner.stackCount = 0;
        for (const tCogValue& v : args) veskCogVM_PushValue(&runner, &v);
        runner.runState = COGRUN_RUNNING;
        veskCog_GetVerb(s->value.i)(&runner);
        runner.runState = COGRUN_IDLE;
        return std::vector<tCogValue>(runner.stack, runner.stack + runner.stackCount);
    }
    // Cells as text for comparisons: "i 3", "f 0.5", "v 1 2 3".
    static std::string text(const std::vector<tCogValue>& cells) {
        std::string s;
        for (const tCogValue& c : cells) {
            if (!s.empty()) s += ", ";
            if (c.type == COGVALUE_VECTOR)
                s += "v" + numbers({c.v[0], c.v[1], c.v[2]});
            else if (c.type == COGVALUE_FLEX)
                s += "f" + numbers({c.f});
            else
                s += (c.type == COGVALUE_INT ? "i" : "?") + numbers({(double)c.i});
        }
        return s;
    }
    // A table of calls and the cells each leaves.
    struct Call {
        const char* verb;
        std::vector<tCogValue> args;
        std::vector<tCogValue> result;
    };
    void expectCalls(std::initializer_list<Call> calls) {
        for (const Call& c : calls)
            EXPECT_EQ(text(call(c.verb, c.args)), text(c.result))
                << c.verb << "(" << text(c.args) << ")";
    }
    static tCogValue i(int32_t v) { return veskCog_IntValue(v); }
    static tCogValue f(float v) { return veskCog_FlexValue(v); }
    static tCogValue vec(float x, float y, float z) { return veskCog_VectorValue(x, y, z); }

    // The first surface of the level that passes the test, or -1.
    template <typename Pred> int surfaceWhere(Pred pred) const {
        for (uint32_t k = 0; k < w->numSurfaces; ++k)
            if (pred(w->surfaces[k])) return (int)k;
        return -1;
    }

    tWorld* w = nullptr;
};
