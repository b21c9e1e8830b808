/*
 * Calls the player's jump, activate and move-to-start functions directly on a hero made in a level
 * from openRooms, and checks what each did to the hero. A jump shows in its velocity, its
 * attachment and the sounds heard() returns; an activation shows in fake::g_messages or in the
 * puppet's last activity. Clock, player slots and multiplayer state are fakes, so a test sets them
 * before the call that reads them.
 */
#include "Engine/veskPlayerAction.h"

#include <cmath>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSurface.h"

namespace {

using fake::templ;
using Strings = std::vector<std::string>;
using veskPlayerActionTest = fake::ActorTest;

// The rises expected in the jump table come from jumpspeed=2: 2.0 for a full jump and 1.4, seven
// tenths of it, when crouching.
std::vector<dg::VxlTemplate> bodies() {
    return {
        templ("hero", "none",
              "type=player move=physics health=100 jumpspeed=2 soundclass=body.snd"),
        templ("crate", "none", "type=cog"),
    };
}

// The floor of a room: its surface whose normal points up.
tSurface* floorOf(tWorld* w, int sector) {
    // Surfaces with an adjoin are passed over, so that an opening to another sector is not taken
    // for ground. Null when nothing fits, which the caller has to check.
    for (uint32_t i = 0; i < w->numSurfaces; ++i) {
        tSurface* s = &w->surfaces[i];
        if (s->sector == &w->sectors[sector] && !s->adjoin && s->face.normal.z > 0.9f) return s;
    }
    return nullptr;
}

TEST_F(veskPlayerActionTest, JumpByGroundAndState) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* hero = fake::ActorTest::make("hero", &w->sectors[0]);
    tThing* crate = fake::ActorTest::make("crate", &w->sectors[0]);
    tSurface* ground = floorOf(w, 0);
    ASSERT_NE(ground, nullptr);
    // Each row adds its flags to these, not to what the row before left, and the floor gets them
    // back at the end.
    const uint32_t groundFlags = ground->flags;
    struct Case {
        const char* name;
        int on;         // 0 the air, 1 the floor, 2 the crate
        uint32_t flags; // of the floor or the crate
        uint32_t physics;
        uint32_t actor;
        float rise;
        Strings sound;
    } cases[] = {
        {"air", 0, 0, 0, 0, 0.0f, {}},
        {"hard", 1, 0, 0, 0, 2.0f, {"jump"}},
        {"metal", 1, SURFACE_METAL, 0, 0, 2.0f, {"jumpmetal"}},
        {"water", 1, SURFACE_WATER, 0, 0, 2.0f, {"jumpwater"}},
        {"puddle", 1, SURFACE_PUDDLE, 0, 0, 2.0f, {"jumpwater"}},
        {"earth", 1, 0x80000, 0, 0, 2.0f, {"jumpearth"}},
        {"other ground", 1, 0x100000, 0, 0, 2.0f, {"jump"}},
        {"crouching", 1, 0, PHYSICS_CROUCHING, 0, 1.4f, {"jump"}},
        {"held", 1, 0, 0, ACTOR_HELD, 0.0f, {}},
        {"frozen", 1, 0, 0, ACTOR_FROZEN, 0.0f, {}},
        {"metal thing", 2, THINGF_LANDS_METAL, 0, 0, 2.0f, {"jumpmetal"}},
        {"earth thing", 2, THINGF_LANDS_EARTH, 0, 0, 2.0f, {"jumpearth"}},
        {"plain thing", 2, 0, 0, 0, 2.0f, {"jump"}},
        {"swimming", 0, 0, PHYSICS_AT_WATER_SURFACE, 0, 2.0f, {}},
    };
    for (const Case& c : cases) {
        // Rows share one hero, and one that expects no jump can leave it attached, so each starts
        // from the air.
        veskThing_Detach(hero);
        ground->flags = groundFlags | (c.on == 1 ? c.flags : 0);
        crate->flags = c.on == 2 ? c.flags : 0;
        if (c.on == 1) veskThing_AttachToSurface(hero, ground, 1);
        if (c.on == 2) veskThing_AttachToThing(hero, crate);
        tPhysicsInfo& ph = hero->moveInfo.physics;
        ph.velocity = {};
        // Set after attaching, so that velocity and flags are exactly the row's when the jump
        // comes.
        ph.flags = c.physics;
        hero->typeInfo.actor.typeFlags = c.actor;
        // The result is dropped on purpose: sounds made before the jump must not count as the
        // jump's.
        heard();
        veskPlayerAction_Jump(hero, 1.0f);
        EXPECT_FLOAT_EQ(ph.velocity.z, c.rise) << c.name;
        EXPECT_EQ(heard(), c.sound) << c.name;
        // A jump lets go of the ground and of the water's surface.
        if (c.rise > 0.0f) {
            EXPECT_EQ(hero->attachFlags, 0u) << c.name;
        }
        // Of interest for "swimming", the one row that starts with this flag: it jumps without
        // being attached and without a sound, where "air" gets no rise at all.
        EXPECT_EQ(ph.flags & PHYSICS_AT_WATER_SURFACE, 0u) << c.name;
    }
    ground->flags = groundFlags;
}

// Two activations are made "apart" milliseconds from each other and "acted" counts those that went
// through. In a multiplayer game 200 is too close and 300 is enough, so the limit lies between
// them; in a single player game even 100 passes.
TEST_F(veskPlayerActionTest, ActivationsInAMultiplayerGameAreSpaced) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* hero = fake::ActorTest::make("hero", &w->sectors[0]);
    // A class without keyframes: an activation that goes through still
    // plays its submode, which stamps the puppet's last activity.
    tPuppetClass cls{};
    hero->puppetClass = &cls;
    veskPuppet_Reset(hero);
    ASSERT_NE(hero->puppet, nullptr);
    // The clock runs from 10000 to 10300 at most, so no real stamp can equal this mark.
    constexpr uint32_t kUnplayed = 0xFFFFFFFFu;
    struct Case {
        int multiplayer;
        uint32_t apart;
        int acted;
    } cases[] = {{1, 200, 1}, {1, 300, 2}, {0, 100, 2}};
    for (const Case& c : cases) {
        fake::g_players.multiplayer = c.multiplayer;
        int played = 0;
        // The clock goes back to 10000 for each row, so an activation remembered from the row
        // before, at up to 10300, would lie in the future.
        veskPlayerAction_Reset();
        fake::g_clock = 10000;
        veskTime_Reset();
        hero->puppet->lastActivity = kUnplayed;
        veskPlayerAction_Activate(hero);
        played += hero->puppet->lastActivity != kUnplayed;
        fake::g_clock += c.apart;
        // Carries the moved clock into the game's time; without it both activations would fall on
        // the same moment.
        veskTime_Tick();
        hero->puppet->lastActivity = kUnplayed;
        veskPlayerAction_Activate(hero);
        played += hero->puppet->lastActivity != kUnplayed;
        EXPECT_EQ(played, c.acted) << c.multiplayer << " " << c.apart;
    }
    // cls lives on this test's stack, so the state is freed and the pointer dropped before it goes
    // out of scope.
    veskPuppet_Free(hero);
    hero->puppetClass = nullptr;
}

// The bodies stand in line at y 2.1, 2.15, 2.22 and 2.26, with the hero at 2. The item is passed
// over although it has a script, the post because it has none, and the second lever because the
// first has answered.
TEST_F(veskPlayerActionTest, TheFirstScriptedThingOrSurfaceInFrontIsActivated) {
    tWorld* w = openRooms({
        templ("hero", "none", "type=player move=physics size=0.2 movesize=0.2"),
        templ("kit", "none", "type=item collide=1 size=0.02 movesize=0.02 cog=kit.cog"),
        templ("post", "none", "type=cog collide=1 size=0.02 movesize=0.02"),
        templ("lever", "post", "cog=lever.cog"),
    });
    ASSERT_NE(w, nullptr) << testSinks().error;
    tSector* west = &w->sectors[0];
    // Facing +y: an item, a post without scripts, two levers.
    tThing* hero = fake::ActorTest::make("hero", west, {1, 2, 1.5f});
    fake::ActorTest::make("kit", west, {1, 2.1f, 1.5f});
    fake::ActorTest::make("post", west, {1, 2.15f, 1.5f});
    tThing* lever = fake::ActorTest::make("lever", west, {1, 2.22f, 1.5f});
    fake::ActorTest::make("lever", west, {1, 2.26f, 1.5f});
    fake::g_messages.clear();
    veskPlayerAction_Activate(hero);
    EXPECT_EQ(fake::g_messages, (Strings{"thing " + std::to_string(lever->index) + " activate 0"}));
    // Out of reach: nothing.
    const tVector3 away{1, 1.5f, 1.5f};
    // From here the nearer lever is 0.72 away instead of 0.22.
    veskThing_SetPosOrient(hero, &away, &gfxMatrix_identity);
    fake::g_messages.clear();
    veskPlayerAction_Activate(hero);
    EXPECT_TRUE(fake::g_messages.empty());
    // A wall hears it only with script links.
    const tVector3 byWall{3, 3.75f, 1.5f};
    veskThing_SetPosOrient(hero, &byWall, &gfxMatrix_identity);
    tSurface* wall = nullptr;
    // The hero looks along +y, so the wall before it has a normal towards -y.
    for (uint32_t i = 0; i < w->numSurfaces; ++i)
        if (w->surfaces[i].sector == west && w->surfaces[i].face.normal.y < -0.9f)
            wall = &w->surfaces[i];
    ASSERT_NE(wall, nullptr);
    veskPlayerAction_Activate(hero);
    EXPECT_TRUE(fake::g_messages.empty());
    wall->flags |= SURFACE_SCRIPT_LINKS;
    veskPlayerAction_Activate(hero);
    EXPECT_EQ(fake::g_messages,
              (Strings{"surface " + std::to_string(wall->index) + " activate 0"}));
    wall->flags &= ~(uint32_t)SURFACE_SCRIPT_LINKS;
}

TEST_F(veskPlayerActionTest, MoveToStart) {
    // The hooks below are lambdas without captures, so what they read has to be static. Slot 0
    // differs from slot 1 in bit 0x2, and only slot 0 is treated as having a start.
    static uint32_t slotFlags[2] = {0x3, 0x1};
    static tSector* start;
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    start = &w->sectors[1];
    fake::g_players.numSlots = 2;
    // The pointer handed out is really the address of the slot's flag word, and getSlotFlags casts
    // it back; no tPlayerInfo exists behind it.
    veskServices_cur.players.getSlot = [](int n) {
        return reinterpret_cast<tPlayerInfo*>(&slotFlags[n]);
    };
    veskServices_cur.players.getSlotFlags = [](const tPlayerInfo* p) {
        return *reinterpret_cast<const uint32_t*>(p);
    };
    veskServices_cur.players.getStartPlace = [](const tPlayerInfo*, tMatrix34* place,
                                                tSector** sector) {
        const tVector3 angles{0, 90, 0};
        gfxMatrix_BuildAngles(place, &angles);
        place->pos = {6, 2, 1};
        *sector = start;
    };
    tThing* hero = fake::ActorTest::make("hero", &w->sectors[0], {1, 1, 1});
    // -1 from the console's "jump" alone, and slots past the count: nothing.
    for (int n : {-1, 2}) {
        hero->moveInfo.physics.velocity = {3, 0, 0};
        veskPlayerAction_MoveToStart(hero, n);
        EXPECT_EQ(hero->moveInfo.physics.velocity.x, 3.0f) << n;
    }
    // A slot without a start: stopped where it stands.
    veskPlayerAction_MoveToStart(hero, 1);
    EXPECT_EQ(hero->moveInfo.physics.velocity.x, 0.0f);
    EXPECT_EQ(hero->pos.x, 1.0f);
    EXPECT_EQ(hero->sector, &w->sectors[0]);
    veskPlayerAction_MoveToStart(hero, 0);
    EXPECT_EQ(hero->pos.x, 6.0f);
    EXPECT_EQ(hero->sector, start);
    // A yaw of 90 lays the forward axis along x; either direction is accepted.
    EXPECT_NEAR(std::fabs(hero->orient.forward.x), 1.0f, 1e-5);
    // The place carries its position in the matrix. It has to go to the thing's pos and not stay
    // behind in its orient as well.
    EXPECT_EQ(hero->orient.pos.x, 0.0f);
}

} // namespace
