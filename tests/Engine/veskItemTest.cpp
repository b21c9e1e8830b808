/*
 * Follows pickup items from their templates through being touched, taken and brought back, and a
 * barrel through its burst. The first tests open small hand-made rooms, place a hero and an item
 * and call the item functions directly, reading the outcome from the item's flags and lifetime and
 * from the shared message log. The last two open a whole level and step the engine by its clock,
 * so that contact, respawn and debris come out of the normal tick. The message log, player data,
 * services and engine counters are globals, and the log is cleared just before the calls whose
 * messages are checked.
 */
#include "Engine/veskItem.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "Engine/veskMain.h"
#include "General/stdRand.h"

namespace {

using fake::g_messages;
using fake::templ;
using Strings = std::vector<std::string>;
using veskItemTest = fake::ActorTest;

// key and ammo name medkit as their base, so they start from its collide, respawn, respawnfactor
// and cog words and add typeflags. medkit itself has no typeflags, and it is the item that goes
// for good when taken.
std::vector<dg::VxlTemplate> items() {
    return {
        templ("hero", "none", "type=player health=100"),
        templ("medkit", "none", "type=item collide=1 respawn=30 respawnfactor=0.5 cog=med.cog"),
        templ("key", "medkit", "typeflags=0x2"),
        templ("ammo", "medkit", "typeflags=0x1"),
    };
}

// Player slots for a multiplayer game: slot flags by slot.
std::vector<uint32_t> g_slotFlags;
// Hands out the address of a flag word dressed as a player pointer. getSlotFlags casts it straight
// back, so nothing may read it as a real tPlayerInfo, and the pointer dies when useSlots replaces
// the vector. n must be below numSlots.
tPlayerInfo* slotOf(int n) {
    return reinterpret_cast<tPlayerInfo*>(&g_slotFlags[(size_t)n]);
}

class veskItemMultiTest : public fake::ActorTest {
protected:
    void useSlots(std::vector<uint32_t> flags) {
        g_slotFlags = std::move(flags);
        fake::g_players.numSlots = (int)g_slotFlags.size();
        veskServices_cur.players.getSlot = slotOf;
        veskServices_cur.players.getSlotFlags = [](const tPlayerInfo* p) {
            return *reinterpret_cast<const uint32_t*>(p);
        };
    }
};

TEST_F(veskItemTest, StartAndWords) {
    tWorld* w =
        openRooms(items(), {fake::thingLine(0, "medkit", 1, "respawnfactor=0.7", {5, 1, 1})});
    ASSERT_NE(w, nullptr) << testSinks().error;
    // A template's factor gives way to the start's; a line's own stays.
    const tItemInfo& level = w->things[0].typeInfo.item;
    EXPECT_FLOAT_EQ(level.respawnFactor, 0.7f);
    EXPECT_EQ(level.spawnSector, &w->sectors[1]);
    EXPECT_EQ(level.spawnPos.x, 5.0f);
    tThing* made = fake::ActorTest::make("key", &w->sectors[0], {2, 3, 1});
    // The key inherits a factor of 0.5 from medkit, yet the made thing has 0.9, while its respawn
    // time and type flags come through from the templates unchanged.
    EXPECT_FLOAT_EQ(made->typeInfo.item.respawnFactor, 0.9f);
    EXPECT_EQ(made->typeInfo.item.respawn, 30.0f);
    EXPECT_EQ(made->typeInfo.item.typeFlags, ITEM_RESPAWNS_SINGLE);
    fake::Args bad("respawn=soon");
    EXPECT_EQ(veskThing_ParseParam(&stdConffile_cur.args.args[0], made), 0);
}

TEST_F(veskItemTest, TakenGoesForGoodOrRespawnsAtItsPlace) {
    tWorld* w = openRooms(items());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* hero = fake::ActorTest::make("hero", &w->sectors[0]);
    fake::g_players.localThing = hero;
    tThing* kit = fake::ActorTest::make("medkit", &w->sectors[0]);
    g_messages.clear();
    veskItem_Take(kit, hero, 0);
    EXPECT_NE(kit->flags & THINGF_REMOVE, 0u);
    EXPECT_EQ(g_messages, (Strings{"thing 1 taken 0", "thing 1 removed none"}));

    tThing* key = fake::ActorTest::make("key", &w->sectors[0], {2, 2, 1});
    // The time is random around the template's 30 s: 30000 ms less or plus a quarter gives 22500
    // to 37500. Fifty draws make a value outside that range likely to show. Clearing the frozen
    // flag undoes the previous take before the next one.
    for (int i = 0; i < 50; ++i) {
        key->flags &= ~THINGF_FROZEN;
        veskItem_Take(key, hero, 0);
        EXPECT_GE(key->lifetime, 22500u);
        EXPECT_LE(key->lifetime, 37500u);
    }
    EXPECT_NE(key->flags & THINGF_FROZEN, 0u);
    // Moved away while taken, it comes back to where it started.
    veskThing_MoveToSector(key, &w->sectors[1], 1);
    key->pos = {6, 2, 1};
    g_messages.clear();
    // With 20 ms left, one tick of 20 ms runs the time out exactly, so the respawn happens within
    // this tick.
    key->lifetime = 20;
    veskThing_TickAll(0.02f, 20);
    EXPECT_EQ(key->flags & THINGF_FROZEN, 0u);
    EXPECT_EQ(key->pos.x, 2.0f);
    EXPECT_EQ(key->sector, &w->sectors[0]);
    EXPECT_EQ(key->lifetime, 0u);
    EXPECT_NE(std::find(g_messages.begin(), g_messages.end(), "thing 2 respawn 2"),
              g_messages.end());
}

TEST_F(veskItemTest, ATouchIsHeardAtMostEvery500ms) {
    tWorld* w = openRooms(items());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* hero = fake::ActorTest::make("hero", &w->sectors[0]);
    tThing* kit = fake::ActorTest::make("medkit", &w->sectors[0]);
    int heardTouches = 0;
    // A hundred touches, one each 20 ms over 2 s. With 500 ms between the heard ones, 2000 / 500
    // leaves 4.
    for (uint32_t ms = 20; ms <= 2000; ms += 20) {
        veskTime_gameMs = ms;
        g_messages.clear();
        EXPECT_EQ(veskItem_Touched(kit, hero, nullptr, 0), 0);
        heardTouches += (int)g_messages.size();
    }
    EXPECT_EQ(heardTouches, 4);
    // A held player touches nothing.
    hero->typeInfo.actor.typeFlags = ACTOR_FROZEN;
    // This is 3 s after the last touch, well past the 500 ms gap, so the silence comes from the
    // frozen actor flag and not from the interval.
    veskTime_gameMs = 5000;
    g_messages.clear();
    veskItem_Touched(kit, hero, nullptr, 0);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(veskItemTest, ARespawnTimeRunsOutInViewOrNot) {
    tWorld* w = openRooms(items());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* kit = fake::ActorTest::make("medkit", &w->sectors[0]);
    // Drawn in frame 9 when the count is 10, the kit counts as in view and its respawn is put off
    // by 3000 ms. Last drawn in frame 3 it is not put off, and this kit is then marked for
    // removal.
    veskMain_frameCount = 10;
    kit->drawFrame = 9;
    veskItem_Respawn(kit);
    EXPECT_EQ(kit->lifetime, 3000u);
    kit->drawFrame = 3;
    veskItem_Respawn(kit);
    EXPECT_NE(kit->flags & THINGF_REMOVE, 0u);
    // The frame counter is global, so it goes back to 0 for the tests that follow.
    veskMain_frameCount = 0;
}

TEST_F(veskItemMultiTest, MultiplayerRespawnsShrinkWithEveryOtherPlayer) {
    tWorld* w = openRooms(items());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* hero = fake::ActorTest::make("hero", &w->sectors[0]);
    tThing* ammo = fake::ActorTest::make("ammo", &w->sectors[0]);
    fake::g_players.isHost = 1;
    fake::g_players.multiplayer = 1;
    // The local slot 0, three others active, one not.
    useSlots({1, 1, 0, 1, 1});
    // A factor of 1 leaves the time alone.
    ammo->typeInfo.item.respawnFactor = 1.0f;
    // The same seed before both takes gives the same random time, so the ratio of the two
    // lifetimes shows the factor alone: three other active players at 0.9 give 0.9 * 0.9 * 0.9 =
    // 0.729. The local slot and the inactive slot 2 do not count.
    stdRand_Seed(7);
    veskItem_Take(ammo, hero, 1);
    const uint32_t alone = ammo->lifetime;
    EXPECT_GE(alone, 22500u);
    EXPECT_LE(alone, 37500u);
    ammo->typeInfo.item.respawnFactor = 0.9f;
    stdRand_Seed(7);
    veskItem_Take(ammo, hero, 1);
    EXPECT_NEAR((double)ammo->lifetime / (double)alone, 0.729, 0.001);
    // A local take only asks the host and takes the item out of reach.
    static Strings asked;
    // The lambda below captures nothing, so it can reach only static or global data. A static list
    // outlives the test body, hence the clear.
    asked.clear();
    veskServices_cur.game.syncSendTakeItem = [](tThing* i, tThing* t, uint32_t) {
        asked.push_back(fake::who(i) + " " + fake::who(t));
    };
    // The earlier takes left the item frozen with time running. Both are cleared because a take
    // that is merely asked for is expected to leave the frozen flag unset.
    ammo->flags &= ~THINGF_FROZEN;
    ammo->lifetime = 0;
    g_messages.clear();
    veskItem_Take(ammo, hero, 0);
    EXPECT_EQ(asked, (Strings{"1 0"}));
    EXPECT_EQ(ammo->collideType, 0);
    EXPECT_NE(ammo->flags & THINGF_HIDDEN, 0u);
    EXPECT_EQ(ammo->flags & THINGF_FROZEN, 0u);
    EXPECT_TRUE(g_messages.empty());
    // A client waits for the host to bring it back.
    fake::g_players.isHost = 0;
    ammo->lifetime = 20;
    veskItem_Respawn(ammo);
    EXPECT_EQ(ammo->lifetime, 0u);
}

} // namespace

namespace {

using veskItemSampleTest = fake::ThingTest;

// One engine tick of 20 ms on the test clock.
void tick() {
    // The clock has to move first: the tick takes its frame time from it, so these 20 ms become a
    // 20 ms frame.
    fake::g_clock += 20;
    veskMain_Tick();
}

TEST_F(veskItemSampleTest, ThePlayerTakesAMedkitThatComesBack) {
    veskMain_state.difficulty = 1;
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
    tWorld* w = veskWorld_pCurWorld;
    tThing* player = veskThing_GetByIndex(0);
    tThing* kit = veskThing_GetByIndex(1);
    ASSERT_EQ(kit->type, THING_ITEM);
    fake::g_players.localThing = player;
    // The medkit's script takes it when the player touches it.
    veskServices_cur.script.sendMessageToThing = [](tThing* t, tThing* source, int m) {
        fake::message("thing " + fake::who(t) + " " + fake::messageName(m) + " " +
                      fake::who(source));
        // The messages a take sends come back through this same hook. Testing for the touched
        // message keeps the taken message from taking the item again.
        if (m == COGMSG_TOUCHED && t->type == THING_ITEM) veskItem_Take(t, source, 0);
    };
    veskMain_BeginPlay();
    // The player walks into it along the corridor.
    const tVector3 start{kit->pos.x - 0.6f, kit->pos.y, kit->pos.z + 0.1f};
    veskThing_SetPosOrient(player, &start, &gfxMatrix_identity);
    veskThing_MoveToSector(player, kit->sector, 1);
    g_messages.clear();
    int ticks = 0;
    // At 1 unit a second a tick covers 0.02 units, so the 0.6 units to the item's centre need at
    // most about 30 ticks and 100 is ample. The velocity is set anew each tick so that the physics
    // cannot slow the walk.
    for (; ticks < 100 && !(kit->flags & THINGF_FROZEN); ++ticks) {
        player->moveInfo.physics.velocity.x = 1.0f;
        tick();
    }
    ASSERT_NE(kit->flags & THINGF_FROZEN, 0u) << "never touched";
    EXPECT_EQ(g_messages, (Strings{"thing 1 touched 0", "thing 1 taken 0"}));
    // The tick that takes the item may already have run 20 ms off its time.
    EXPECT_GE(kit->lifetime, 22500u - 20u);
    // Gone from the corridor, the player is moved away; it comes back after
    // 22.5..37.5 s where it was.
    const tVector3 away{2, 4, player->pos.z};
    veskThing_SetPosOrient(player, &away, &gfxMatrix_identity);
    veskThing_MoveToSector(player, &w->sectors[0], 1);
    g_messages.clear();
    // 2000 ticks are 40 s, more than the longest wait of 37.5 s. The shortest, 22.5 s, is 1125
    // ticks, so the check for 1100 leaves a little slack.
    for (ticks = 0; ticks < 2000 && (kit->flags & THINGF_FROZEN); ++ticks) tick();
    EXPECT_EQ(kit->flags & THINGF_FROZEN, 0u);
    EXPECT_GE(ticks, 1100);
    EXPECT_EQ(kit->pos.x, 11.0f);
    EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), "thing 1 respawn 1"), 1);
    veskMain_CloseLevel();
}

TEST_F(veskItemSampleTest, TheBarrelBurstsIntoABlastThatThrowsChips) {
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
    tWorld* w = veskWorld_pCurWorld;
    veskMain_BeginPlay();
    tThing* barrel = veskThing_GetByIndex(14);
    // The index depends on the order of things in the level, so the name check stops the test if
    // that order changes.
    ASSERT_STREQ(barrel->name, "barrel1");
    veskThing_Damage(barrel, nullptr, 20.0f, DAMAGE_IMPACT);
    EXPECT_NE(barrel->flags & THINGF_REMOVE, 0u);
    auto count = [&](int type) {
        int n = 0;
        for (uint32_t i = 0; i < w->sizeThings; ++i) n += w->things[i].type == type;
        return n;
    };
    EXPECT_EQ(count(THING_EXPLOSION), 1);
    int most = 0;
    // 60 ticks cover 1.2 s, past the chips at 0.2 s (tick 10) and the end of the blast at 1 s
    // (tick 50). The highest count is kept because chips may be gone again by the last tick.
    for (int i = 0; i < 60; ++i) {
        tick();
        most = std::max(most, count(THING_DEBRIS));
    }
    // Three chips at the blast, 0.2 s in; the blast is gone after its second.
    EXPECT_EQ(most, 3);
    EXPECT_EQ(count(THING_EXPLOSION), 0);
    veskMain_CloseLevel();
}

} // namespace
