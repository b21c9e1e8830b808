// Moving with collision: the move, its responses, riders and turning.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CollisionFixture.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"

namespace {

using fake::g_messages;
using fake::g_sounds;
using Strings = std::vector<std::string>;

class veskCollisionMoveTest : public fake::CollisionTest {
protected:
    // The thing's class script hears what happens to it.
    void scripted(tThing* t, const char* name) {
        t->flags |= THINGF_CLASS_COG;
        t->classCog = fake::cog(name);
    }
    static tVector3 unit(tVector3 v) {
        gfxVector_Normalize3InPlace(&v);
        return v;
    }
    // Moves along its velocity for the frame.
    static float moveByVelocity(tThing* t, float secs) {
        tVector3 d = t->moveInfo.physics.velocity;
        float len = gfxVector_Normalize3InPlace(&d) * secs;
        return veskCollision_MoveThing(t, &d, len, 0);
    }
};

const tVector3 kDown = {0, 0, -1};

// A bouncing ball meeting the floor at 3 a second leaves at 2.7; a thing
// that does not bounce keeps only what runs along the floor.
TEST_F(veskCollisionMoveTest, BounceAndSlideOffTheFloor) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* name;
        const char* templ;
        float leaving;
    } cases[] = {{"bouncing", "ball", 2.7f}, {"not bouncing", "lump", 0.0003f}};
    for (const Case& c : cases) {
        tThing* t = make(c.templ, &w->sectors[0], {2, 2, 0.25f});
        tPhysicsInfo& p = t->moveInfo.physics;
        p.velocity = {1, 0, -3};
        g_sounds.clear();
        moveByVelocity(t, 0.05f);
        EXPECT_NEAR(p.velocity.z, c.leaving, 1e-5) << c.name;
        EXPECT_EQ(p.velocity.x, 1.0f) << c.name;
        EXPECT_GE(t->pos.z, 0.2f) << c.name;
        // Hurt for the 0.5 a second above 2.5 it met the floor with.
        EXPECT_EQ(g_sounds,
                  (Strings{"hitdamaged " + fake::who(t), "hithard " + fake::who(t) + " 1"}))
            << c.name;
        veskThing_Free(t);
    }
}

TEST_F(veskCollisionMoveTest, LandingDamage) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tSurface* floor = &w->sectors[0].surfaces[0];
    struct Case {
        float speed;
        Strings messages;
        Strings sounds;
    } cases[] = {
        {3.0f, {"thing N damaged N 11.25 64"}, {"hitdamaged N", "landhurt N", "landhard N"}},
        // 0.45 is no damage, though the landing hurts to hear.
        {2.6f, {}, {"landhurt N", "landhard N"}},
        {2.5f, {}, {"landhard N"}},
    };
    for (const Case& c : cases) {
        tThing* t = make("lump", &w->sectors[0], {2, 2, 0.2f});
        scripted(t, "lump");
        t->moveInfo.physics.velocity = {0, 0, -c.speed};
        g_messages.clear();
        g_sounds.clear();
        veskThing_AttachToSurface(t, floor, 0);
        auto named = [&](Strings list) {
            for (std::string& s : list)
                for (size_t at; (at = s.find('N')) != std::string::npos;)
                    s.replace(at, 1, fake::who(t));
            return list;
        };
        EXPECT_EQ(g_messages, named(c.messages)) << c.speed;
        EXPECT_EQ(g_sounds, named(c.sounds)) << c.speed;
        veskThing_Free(t);
    }
}

// A mover meeting a resting thing of equal mass at 4 a second, neither
// bouncing: the other leaves at 1, the mover keeps nothing towards it and
// takes 11.25 for the 3 a second it still had against the contact.
TEST_F(veskCollisionMoveTest, EqualMassesMeet) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tThing* mover = make("lump", &w->sectors[0], {1, 2, 1});
    tThing* other = make("lump", &w->sectors[0], {2, 2, 1});
    scripted(mover, "mover");
    mover->moveInfo.physics.velocity = {4, 0, 0};
    moveByVelocity(mover, 0.2f);
    EXPECT_NEAR(other->moveInfo.physics.velocity.x, 1.0f, 1e-6);
    EXPECT_NEAR(mover->moveInfo.physics.velocity.x, 0.0f, 1e-3);
    EXPECT_LE(mover->moveInfo.physics.velocity.x, 0.0f);
    EXPECT_NEAR(mover->pos.x, 1.6f, 1e-4);
    Strings expected = {"thing " + fake::who(mover) + " touched " + fake::who(other),
                        "thing " + fake::who(mover) + " damaged " + fake::who(mover) + " 11.25 64"};
    EXPECT_EQ(g_messages, expected);
}

// Pressed into the corner of the floor and a wall, a thing slides along
// the crease instead of stopping.
TEST_F(veskCollisionMoveTest, CornerSlidesAlongTheCrease) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tThing* t = make("lump", &w->sectors[0], {0.2f, 2, 0.2f});
    tPhysicsInfo& p = t->moveInfo.physics;
    p.velocity = unit({-1, 1, -1});
    tVector3 dir = p.velocity;
    float covered = veskCollision_MoveThing(t, &dir, 0.3f, 0);
    const float along = 0.3f / std::sqrt(3.0f);
    EXPECT_NEAR(t->pos.y, 2 + along, 1e-4);
    EXPECT_NEAR(t->pos.x, 0.2f, 1e-4);
    EXPECT_NEAR(t->pos.z, 0.2f, 1e-4);
    EXPECT_NEAR(covered, along, 1e-4);
    // Only the motion along the crease is left.
    EXPECT_NEAR(p.velocity.x, 0, 1e-4);
    EXPECT_NEAR(p.velocity.z, 0, 1e-4);
    EXPECT_FLOAT_EQ(p.velocity.y, dir.y);
}

// A bouncing ball sent down a gap barely wider than itself is turned back
// at every wall: after four blocking responses the move ends where it is
// and the ball is stopped.
TEST_F(veskCollisionMoveTest, FourResponsesEndTheMove) {
    dg::VxlFile f = fake::twoRooms();
    dg::VxlBox gap{{0, 0, 0}, {4, 0.5f, 1}, fake::kBricks, fake::kPlates, fake::kNoise};
    f = dg::vxlFromBoxes(f, {gap}, {});
    tWorld* w = loadRooms(f);
    ASSERT_NE(w, nullptr);
    tThing* t = make("ball", &w->sectors[0], {0.5f, 0.25f, 0.5f});
    t->moveInfo.physics.velocity = {1, 1, 0};
    tVector3 dir = unit({1, 1, 0});
    float covered = veskCollision_MoveThing(t, &dir, 2, 0);
    EXPECT_GT(covered, 0.2f);
    EXPECT_LT(covered, 0.8f);
    EXPECT_EQ(t->moveInfo.physics.velocity.x, 0.0f);
    EXPECT_EQ(t->moveInfo.physics.velocity.y, 0.0f);
    EXPECT_TRUE(veskIntersect_SphereInSector(&t->pos, 0.2f - 0.001f, t->sector));
    EXPECT_EQ(g_sounds.size(), 4u); // one impact a response
}

// A door pushing a player into a wall crushes the player with 100 damage a
// unit the player could not give way, and stops there. The player (a sphere
// of 0.3) stands 0.12 off the wall, the door 0.22 off the player.
TEST_F(veskCollisionMoveTest, DoorCrushesWhatCannotGiveWay) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tThing* hero = make("player", &w->sectors[0], {0.42f, 2, 1});
    ASSERT_NEAR(hero->size, 0.3f, 1e-6);
    scripted(hero, "hero");
    const tVector3 west = {-1, 0, 0};
    for (bool crushes : {true, false}) {
        tThing* door = make("door", &w->sectors[0], {1.24f, 2, 1});
        if (!crushes) door->flags |= THINGF_NO_CRUSH;
        hero->pos = {0.42f, 2, 1};
        g_messages.clear();
        float covered = veskCollision_MoveThing(door, &west, 0.5f, 0x44);
        EXPECT_NEAR(covered, 0.22f, 1e-5);
        EXPECT_NEAR(hero->pos.x, 0.3f, 1e-4);
        Strings expected = {"thing " + fake::who(door) + " touched " + fake::who(hero),
                            "thing " + fake::who(hero) + " touched " + fake::who(door)};
        ASSERT_GE(g_messages.size(), 2u);
        EXPECT_EQ(Strings(g_messages.begin(), g_messages.begin() + 2), expected);
        bool damaged = false;
        for (const std::string& m : g_messages)
            if (m.rfind("thing " + fake::who(hero) + " damaged " + fake::who(door) + " 16.0", 0) ==
                0)
                damaged = true;
        EXPECT_EQ(damaged, crushes);
        veskThing_Free(door);
    }
}

TEST_F(veskCollisionMoveTest, MovesThroughAdjoinsIntoTheNextSector) {
    dg::VxlFile f = fake::twoRooms();
    f.surfaces[0].flags |= 0x2; // the west floor has script links
    tWorld* w = loadRooms(f);
    ASSERT_NE(w, nullptr);
    // The doorway of the west room tells its scripts who crosses it.
    tSurface* doorway = nullptr;
    for (uint32_t i = 0; i < w->sectors[0].numSurfaces; ++i)
        if (w->sectors[0].surfaces[i].adjoin) doorway = &w->sectors[0].surfaces[i];
    ASSERT_NE(doorway, nullptr);
    doorway->flags |= SURFACE_SCRIPT_LINKS;
    tThing* t = make("lump", &w->sectors[0], {3, 2, 1});
    const tVector3 east = {1, 0, 0};
    EXPECT_FLOAT_EQ(veskCollision_MoveThing(t, &east, 2, 0), 2);
    EXPECT_EQ(t->sector, &w->sectors[1]);
    EXPECT_FLOAT_EQ(t->pos.x, 5);
    EXPECT_EQ(g_messages,
              (Strings{"surface " + std::to_string(doorway->index) + " crossed " + fake::who(t)}));
    // Touching a linked surface: "touched", at most every half second.
    g_messages.clear();
    tThing* b = make("ball", &w->sectors[0], {2, 2, 0.25f});
    for (int i = 0; i < 3; ++i) {
        b->pos.z = 0.25f;
        b->moveInfo.physics.velocity = {0, 0, -1};
        fake::g_clock += 300;
        veskTime_Tick();
        moveByVelocity(b, 0.1f);
    }
    EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), "surface 0 touched " + fake::who(b)),
              2);
}

TEST_F(veskCollisionMoveTest, NonFiniteMovesCoverNothing) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tThing* t = make("lump", &w->sectors[0], {2, 2, 1});
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        tVector3 dir;
        float distance;
    } cases[] = {
        {{nan, 0, 0}, 1}, {{1, 0, 0}, nan}, {{1, 0, 0}, inf},
        {{0, inf, 0}, 1}, {{1, 0, 0}, -1},  {{1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(veskCollision_MoveThing(t, &c.dir, c.distance, 0), 0.0f);
        EXPECT_EQ(t->pos.x, 2.0f);
        EXPECT_EQ(t->pos.y, 2.0f);
    }
}

// A physics thing that ends outside its sector is put back; one with a
// lifetime is destroyed.
TEST_F(veskCollisionMoveTest, EscapedThingIsPutBack) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    for (uint32_t lifetime : {0u, 1000u}) {
        tThing* t = make("lump", &w->sectors[0], {-0.5f, 2, 1});
        t->lifetime = lifetime;
        const tVector3 up = {0, 0, 1};
        veskCollision_MoveThing(t, &up, 0.5f, 0);
        EXPECT_EQ(t->pos.z, 1.0f);
        EXPECT_EQ((t->flags & THINGF_REMOVE) != 0, lifetime != 0);
    }
}

// Riders are pushed with their carrier, the rigidly carried placed by it,
// and a turn carries them around.
TEST_F(veskCollisionMoveTest, RidersGoWithTheirCarrier) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tSector* west = &w->sectors[0];
    tThing* door = make("door", west, {1, 2, 1});
    tThing* rider = make("lump", west, {1, 2, 1.5f});
    tThing* held = make("post", west, {1.5f, 2, 1});
    veskThing_AttachToThing(rider, door);
    veskThing_AttachToThing(held, door);
    held->attachFlags |= ATTACH_HELD;
    const tVector3 north = {0, 1, 0};
    EXPECT_FLOAT_EQ(veskCollision_MoveThing(door, &north, 1, 0x44), 1);
    EXPECT_FLOAT_EQ(rider->pos.y, 3);
    EXPECT_FLOAT_EQ(held->pos.y, 3);
    EXPECT_FLOAT_EQ(held->pos.x, 1.5f);
    // A rider that cannot give way holds the carrier back and is crushed.
    scripted(rider, "rider");
    g_messages.clear();
    EXPECT_NEAR(veskCollision_MoveThing(door, &north, 1, 0x44), 0.8f, 1e-4);
    EXPECT_NEAR(rider->pos.y, 3.8f, 1e-4);
    ASSERT_FALSE(g_messages.empty());
    const std::string damaged = "thing " + fake::who(rider) + " damaged " + fake::who(door) + " ";
    ASSERT_EQ(g_messages.back().rfind(damaged, 0), 0u);
    EXPECT_NEAR(std::stof(g_messages.back().substr(damaged.size())), 20, 0.01);
    // A quarter turn of the carrier carries the rider around it.
    tMatrix34 turn;
    tVector3 yaw = {0, 90, 0};
    gfxMatrix_BuildAngles(&turn, &yaw);
    door->pos = {2, 2, 1};
    rider->pos = {2, 2.5f, 1};
    veskCollision_TurnThing(door, &turn);
    EXPECT_NEAR(rider->pos.x, 1.5f, 1e-3);
    EXPECT_NEAR(rider->pos.y, 2, 1e-3);
    tVector3 a;
    gfxMatrix_ExtractAngles(&rider->orient, &a);
    EXPECT_NEAR(a.y, 90, 0.05);
}

} // namespace
