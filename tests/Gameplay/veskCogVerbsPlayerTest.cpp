#include "Gameplay/veskCogVerbsPlayer.h"

#include <climits>
#include <cmath>

#include "../Cog/VerbNames.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskWeapon.h"
#include "GameplayFixture.h"

namespace {

// A value pushed before a verb: an int, or a flex when `flex` is set.
struct Arg {
    float v;
    bool flex = false;
};

// The verbs on the sample level with the players layer, called on a cog's
// stack with the arguments given.
class veskCogVerbsPlayerTest : public play::PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        veskCog_SetVerbTables(veskCogVerbsPlayer_Tables());
        ASSERT_EQ(veskCog_Startup(), 1);
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
        ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
        player = veskPlayer_GetLocalThing();
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(player->index, 0u);
    }
    void TearDown() override {
        veskMain_CloseLevel();
        veskCog_Shutdown();
        veskCog_SetVerbTables(nullptr);
        PlayersTest::TearDown();
    }
    // What the verb left on a stack that held only the arguments.
    std::vector<tCogValue> call(const char* name, std::vector<Arg> args) {
        tCogSymbol* s = veskCogParse_FindSymbol(veskCog_pGlobals, name);
        EXPECT_NE(s, nullptr) << name;
        tCogVerbFunc verb = s ? veskCog_GetVerb(s->value.i) : nullptr;
        if (!verb) return {};
        tCog cog{};
        for (const Arg& a : args)
            if (a.flex)
                veskCogVM_PushFlex(&cog, a.v);
            else
                veskCogVM_PushInt(&cog, (int32_t)a.v);
        verb(&cog);
        return std::vector<tCogValue>(cog.stack, cog.stack + cog.stackCount);
    }
    // The one value a getter pushed, as a float.
    float get(const char* name, std::vector<Arg> args) {
        std::vector<tCogValue> out = call(name, std::move(args));
        EXPECT_EQ(out.size(), 1u) << name;
        if (out.empty()) return NAN;
        return out[0].type == COGVALUE_FLEX ? out[0].f : (float)out[0].i;
    }
    tPlayerInfo& slot() { return veskPlayer_aSlots[0]; }
    tThing* player = nullptr;
};

const int kNotAPlayer = 1; // the medkit

TEST_F(veskCogVerbsPlayerTest, PlayersAndSlots) {
    EXPECT_EQ(get("getabsolutemaxplayers", {}), 32.0f);
    EXPECT_EQ(get("getmaxplayers", {}), 1.0f);
    EXPECT_EQ(get("getnumplayers", {}), 0.0f);
    EXPECT_EQ(get("getlocalplayerthing", {}), 0.0f);
    for (auto [slot, thing] : {std::pair{0, 0}, {-1, -1}, {1, -1}, {INT_MIN, -1}})
        EXPECT_EQ(get("getplayerthing", {{(float)slot}}), (float)thing) << slot;
    EXPECT_EQ(get("getplayernum", {{0}}), 0.0f);
    EXPECT_EQ(get("getplayernum", {{kNotAPlayer}}), -1.0f);
    // Things that are no players: getters answer -1, these push nothing.
    EXPECT_EQ(get("getplayerscore", {{kNotAPlayer}}), -1.0f);
    EXPECT_TRUE(call("isinvactivated", {{kNotAPlayer}, {3}}).empty());
    EXPECT_TRUE(call("isinvavailable", {{0}, {200}}).empty());
    EXPECT_TRUE(call("numbackpackitems", {{0}}).empty());
    EXPECT_TRUE(call("createbackpack", {{kNotAPlayer}}).empty());
    EXPECT_EQ(get("deactivatebin", {{kNotAPlayer}, {3}}), -1.0f);

    call("setrespawnmask", {{0}, {6}});
    EXPECT_EQ(get("getrespawnmask", {{0}}), 6.0f);
    slot().flags |= PLAYERSLOT_ACTIVE;
    slot().team = 2;
    EXPECT_EQ(get("getnumplayers", {}), 1.0f);
    EXPECT_EQ(get("getnumplayersinteam", {{2}}), 1.0f);
    call("addscoretoteammembers", {{2}, {5}});
    call("addscoretoteammembers", {{3}, {5}});
    EXPECT_EQ(slot().score, 5);

    call("killplayerquietly", {});
    EXPECT_TRUE(player->flags & THINGF_DEAD);
}

// Goals are bins from 100 on whose value holds flags.
TEST_F(veskCogVerbsPlayerTest, GoalFlags) {
    veskInventory_DefineBin(103, nullptr, "goal3", 0.0f, 1000.0f, 0);
    veskInventory_SetBinAmount(player, 103, 1.0f);
    call("setgoalflags", {{0}, {3}, {4}});
    EXPECT_EQ(veskInventory_GetBinAmount(player, 103), 5.0f);
    call("cleargoalflags", {{0}, {3}, {1}});
    EXPECT_EQ(veskInventory_GetBinAmount(player, 103), 4.0f);
    call("setgoalflags", {{0}, {100}, {4}});
    call("setgoalflags", {{0}, {-1}, {4}});
    EXPECT_EQ(veskInventory_GetBinAmount(player, 103), 4.0f);
}

// Scores change on the host (or in single player) and are sent on; a
// client keeps only its own suicides; a team outside 0..4 changes nothing.
TEST_F(veskCogVerbsPlayerTest, ScoresAndTheHost) {
    struct Case {
        int multiplayer, host;
        int score;
        std::vector<std::string> told;
    } cases[] = {
        {0, 0, 7, {}},
        {1, 1, 7, {"scores"}},
        {1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        slot().score = 0;
        veskPlayer_values.multiplayer = c.multiplayer;
        veskPlayer_values.isHost = c.host;
        play::g_game.clear();
        call("setplayerscore", {{0}, {7}});
        EXPECT_EQ(slot().score, c.score) << c.multiplayer << c.host;
        EXPECT_EQ(play::g_game, c.told) << c.multiplayer << c.host;
    }
    play::g_game.clear();
    call("setplayersuicides", {{0}, {3}});
    EXPECT_EQ(slot().suicides, 3);
    EXPECT_EQ(play::g_game, std::vector<std::string>{"scores"});
    veskPlayer_values.multiplayer = veskPlayer_values.isHost = 0;
    for (auto [team, kept] : {std::pair{4, 4}, {5, 4}, {-1, 4}, {0, 0}}) {
        call("setplayerteam", {{0}, {(float)team}});
        EXPECT_EQ(slot().team, kept) << team;
    }
}

// The weapon preferences of the kind of game running.
TEST_F(veskCogVerbsPlayerTest, WeaponPreferences) {
    const tWeaponPrefs before = veskWeapon_prefs;
    call("setautopickup", {{0}});
    EXPECT_EQ(veskWeapon_prefs.autoPickup, 0);
    EXPECT_EQ(veskWeapon_prefs.multiAutoPickup, before.multiAutoPickup);
    EXPECT_EQ(get("getautoswitch", {}), (float)before.autoSwitch);
    veskPlayer_values.multiplayer = 1;
    call("setautoreload", {{9}});
    EXPECT_EQ(veskWeapon_prefs.multiAutoReload, 9);
    EXPECT_EQ(veskWeapon_prefs.autoReload, before.autoReload);
    EXPECT_EQ(get("getautoreload", {}), 9.0f);
    veskPlayer_values.multiplayer = 0;
    veskWeapon_prefs = before;
}

// Every verb takes exactly its arguments and leaves at most one value,
// whatever they are.
TEST_F(veskCogVerbsPlayerTest, EveryVerbPopsItsArgumentsAndPushesAtMostOne) {
    ASSERT_EQ(std::size(kPlayerVerbs), 42u);
    const tWeaponPrefs before = veskWeapon_prefs;
    const Arg values[] = {{0}, {-1}, {45}, {(float)(0x8000 | 1)}, {(float)INT_MIN}, {NAN, true}};
    for (const Arg& v : values)
        for (auto [name, argc] : kPlayerVerbs) {
            std::vector<Arg> args = {{12345}};
            for (int i = 0; i < argc; ++i) args.push_back(v);
            std::vector<tCogValue> out = call(name, args);
            ASSERT_GE(out.size(), 1u) << name;
            EXPECT_LE(out.size(), 2u) << name;
            EXPECT_EQ(out[0].type, COGVALUE_INT) << name;
            EXPECT_EQ(out[0].i, 12345) << name;
        }
    veskWeapon_prefs = before;
}

} // namespace
