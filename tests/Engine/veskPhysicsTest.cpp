// Physics: the four states, drag, impulses, floors, the water surface and
// the physics words.
#include <cmath>
#include <string>
#include <vector>

#include "CollisionFixture.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"

namespace {

using Strings = std::vector<std::string>;

class veskPhysicsTest : public fake::CollisionTest {
protected:
    // A crate standing on the west room's floor.
    tThing* standingCrate(tWorld* w) {
        tThing* t = make("crate", &w->sectors[0], {2, 2, 0.25f});
        veskPhysics_FindFloor(t, 1);
        EXPECT_EQ(t->attachFlags, (uint32_t)ATTACH_SURFACE);
        return t;
    }
};

// The player integrates in steps of 0.02 s counted in single precision:
// 0.03 s gives one step and 0.01 s over, then 0.04 s gives two and nothing
// over (in double precision 0.04 would still be short of two steps).
TEST_F(veskPhysicsTest, PlayerStepsInSinglePrecision) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    // Out of its floor's reach (twice its height of 0.9).
    tThing* p = make("player", &w->sectors[0], {2, 2, 2.5f});
    ASSERT_EQ(p->attachFlags, 0u);
    tPhysicsInfo& ph = p->moveInfo.physics;
    ph.flags = 0;
    ph.airDrag = 0;
    ph.velocity = {1, 0, 0};
    veskPhysics_PlayerStep(p, 0.03f);
    EXPECT_EQ(ph.frameDisplacement.x, 0.02f);
    EXPECT_EQ(ph.stepRemainder, 0.03f - 0.02f);
    ph.frameDisplacement = {};
    veskPhysics_PlayerStep(p, 0.03f);
    EXPECT_EQ(ph.frameDisplacement.x, 0.02f + 0.02f);
    EXPECT_EQ(ph.stepRemainder, 0.0f);
    double t = (double)(0.03f - 0.02f) + (double)0.03f;
    EXPECT_EQ((int)(t * 50.0), 1);
    // Gravity acts once a step, and the frame gravity is a step's.
    ph.flags = PHYSICS_GRAVITY;
    ph.velocity = {};
    ph.stepRemainder = 0;
    veskPhysics_ThingStep(p, 0.05f);
    EXPECT_FLOAT_EQ(ph.velocity.z, -2 * w->gravity * 0.02f);
    EXPECT_FLOAT_EQ(ph.frameGravity.z, -w->gravity * 0.02f);
}

TEST_F(veskPhysicsTest, StaticDragStopsAWalkerButNotOnASlickFloor) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tThing* t = standingCrate(w);
    tPhysicsInfo& p = t->moveInfo.physics;
    ASSERT_EQ(p.staticDrag, 0.3f);
    p.velocity = {0.2f, 0, 0};
    veskPhysics_ThingStep(t, 0.02f);
    EXPECT_EQ(p.velocity.x, 0.0f);
    t->attachedTo.surface->flags |= SURFACE_SLICK;
    p.velocity = {0.2f, 0, 0};
    veskPhysics_ThingStep(t, 0.02f);
    EXPECT_FLOAT_EQ(p.velocity.x, 0.2f * (1 - 3 * 0.3f * 0.02f));
    EXPECT_FLOAT_EQ(p.frameDisplacement.x, p.velocity.x * 0.02f);
}

TEST_F(veskPhysicsTest, StrongCurrentLiftsAWalkerTheSameFrame) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tThing* t = standingCrate(w);
    tSector* s = t->sector;
    s->flags |= SECTOR_HAS_THRUST;
    // Weaker than gravity: it pushes along the floor and the crate stays.
    s->thrust = {1, 0, w->gravity * 40 - 1};
    veskPhysics_ThingStep(t, 0.02f);
    EXPECT_EQ(t->attachFlags, (uint32_t)ATTACH_SURFACE);
    EXPECT_EQ(t->moveInfo.physics.velocity.z, 0.0f);
    // Stronger: it lets go and flies, the current and gravity both acting.
    t->moveInfo.physics.velocity = {};
    s->thrust = {0, 0, w->gravity * 40 + 1};
    veskPhysics_ThingStep(t, 0.02f);
    EXPECT_EQ(t->attachFlags, 0u);
    EXPECT_FLOAT_EQ(t->moveInfo.physics.velocity.z,
                    (w->gravity * 40 + 1) * 0.02f - w->gravity * 0.02f);
    EXPECT_FLOAT_EQ(t->moveInfo.physics.frameGravity.z, -w->gravity * 0.02f);
}

TEST_F(veskPhysicsTest, WalkerKeepsItsHeightAboveTheFloor) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tThing* t = standingCrate(w);
    // 0.1 above where it belongs: it sinks at half a unit a second.
    t->pos.z = 0.255f + 0.1f;
    veskPhysics_ThingStep(t, 0.02f);
    EXPECT_FLOAT_EQ(t->moveInfo.physics.frameDisplacement.z, -0.01f);
    t->pos.z = 0.255f + 0.004f;
    veskPhysics_ThingStep(t, 0.02f);
    EXPECT_NEAR(t->moveInfo.physics.frameDisplacement.z, -0.004f, 1e-6);
}

TEST_F(veskPhysicsTest, UpwardImpulseLiftsOffTheFloor) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tThing* t = standingCrate(w);
    const float m = t->moveInfo.physics.mass;
    tVector3 small = {0, 0, 0.5f * m}, big = {0, 0, 0.51f * m};
    veskPhysics_ApplyImpulse(t, &small);
    EXPECT_EQ(t->attachFlags, (uint32_t)ATTACH_SURFACE);
    EXPECT_FLOAT_EQ(t->moveInfo.physics.velocity.z, 0.5f);
    EXPECT_TRUE(t->moveInfo.physics.flags & PHYSICS_IMPULSE);
    veskPhysics_ApplyImpulse(t, &big);
    EXPECT_EQ(t->attachFlags, 0u);
    // Without mass, nothing.
    t->moveInfo.physics.mass = 0;
    t->moveInfo.physics.velocity = {};
    veskPhysics_ApplyImpulse(t, &big);
    EXPECT_EQ(t->moveInfo.physics.velocity.z, 0.0f);
}

// Water below, air above, joined through the water's ceiling.
dg::VxlFile pool() {
    dg::VxlFile f = fake::twoRooms();
    dg::VxlBox water{{0, 0, 0}, {4, 4, 2}, fake::kBricks, fake::kPlates, fake::kNoise};
    dg::VxlBox air{{0, 0, 2}, {4, 4, 5}, fake::kBricks, fake::kPlates, fake::kNoise};
    water.sectorFlags = SECTOR_UNDERWATER;
    return dg::vxlFromBoxes(f, {water, air}, {{0, 1, 0.5f, 3.5f, 0.5f, 3.5f}});
}

TEST_F(veskPhysicsTest, SwimmerSettlesJustBelowTheSurface) {
    tWorld* w = loadRooms(pool());
    ASSERT_NE(w, nullptr);
    tThing* p = make("player", &w->sectors[0], {2, 2, 1.96f});
    ASSERT_TRUE(p->flags & THINGF_IN_WATER);
    veskPhysics_FindFloor(p, 0);
    ASSERT_TRUE(p->moveInfo.physics.flags & PHYSICS_AT_WATER_SURFACE);
    EXPECT_NEAR(p->moveInfo.physics.waterDistance, 0.04f, 1e-6);
    for (int i = 0; i < 20; ++i) frames(1);
    EXPECT_NEAR(p->pos.z, 1.99f, 1e-5);
    EXPECT_EQ(p->sector, &w->sectors[0]);
    // Deeper than the probe reaches: not at the surface.
    p->pos.z = 1.5f;
    veskPhysics_FindWaterSurface(p);
    EXPECT_FALSE(p->moveInfo.physics.flags & PHYSICS_AT_WATER_SURFACE);
}

// A homing projectile levels itself, turns towards its target at its turn
// rate and changes height at one unit a second at most.
TEST_F(veskPhysicsTest, HomingProjectile) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tSector* west = &w->sectors[0];
    tThing* target = make("post", west, {3.5f, 3.5f, 2.5f});
    tThing* shot = make("bolt", west, {0.5f, 0.5f, 1});
    shot->moveType = MOVE_PHYSICS;
    shot->moveInfo.physics = tPhysicsInfo{};
    shot->moveInfo.physics.velocity = {0, 2, 0};
    tWeaponInfo& wi = shot->typeInfo.weapon;
    wi.target = target;
    wi.targetSignature = target->signature;
    wi.turnRate = 90;
    veskPhysics_ThingStep(shot, 0.1f);
    EXPECT_EQ(shot->moveInfo.physics.velocity.z, 1.0f);
    EXPECT_FLOAT_EQ(shot->moveInfo.physics.frameDisplacement.z, 0.1f);
    // Turned by 9 degrees towards the target (yaw -45 from here).
    tVector3 a;
    gfxMatrix_ExtractAngles(&shot->orient, &a);
    EXPECT_NEAR(a.y, -9, 0.05);
    // Within 0.03 of its height it keeps it; below it, it sinks.
    shot->pos.z = 2.48f;
    veskPhysics_ThingStep(shot, 0.1f);
    EXPECT_EQ(shot->moveInfo.physics.velocity.z, 0.0f);
    shot->pos.z = 2.6f;
    veskPhysics_ThingStep(shot, 0.1f);
    EXPECT_EQ(shot->moveInfo.physics.velocity.z, -1.0f);
    // A target whose record was reused is no target.
    target->signature += 1000;
    shot->moveInfo.physics.velocity = {0, 0, 0};
    veskPhysics_ThingStep(shot, 0.1f);
    EXPECT_EQ(shot->moveInfo.physics.velocity.z, 0.0f);
}

// A turning thing's axes are made orthonormal again on one frame in eight,
// chosen by its index.
TEST_F(veskPhysicsTest, OrthonormalisedOneFrameInEight) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    for (int k = 0; k < 2; ++k) {
        tThing* t = make("lump", &w->sectors[0], {2, 2, 1.5f});
        tPhysicsInfo& p = t->moveInfo.physics;
        p.flags = PHYSICS_ANGULAR;
        p.maxRotVelocity = 100;
        std::vector<int> normalised;
        for (uint32_t frame = 0; frame < 16; ++frame) {
            veskMain_frameCount = frame;
            t->orient = gfxMatrix_identity;
            gfxVector_Scale3InPlace(&t->orient.right, 1.1f);
            gfxVector_Scale3InPlace(&t->orient.forward, 1.1f);
            gfxVector_Scale3InPlace(&t->orient.up, 1.1f);
            p.angularVelocity = {0, 90, 0};
            veskPhysics_FlyStep(t, 0.02f);
            if (std::fabs(gfxVector_Len3(&t->orient.right) - 1) < 1e-5) normalised.push_back(frame);
        }
        int first = (8 - (int)(t->index % 8)) % 8;
        EXPECT_EQ(normalised, (std::vector<int>{first, first + 8})) << t->index;
    }
}

TEST_F(veskPhysicsTest, FloorsAreFoundAndLeft) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tSector* west = &w->sectors[0];
    // Made over the floor once the level is loaded: a prober finds it at
    // once, silently.
    tThing* p = make("player", west, {2, 2, 1.0f});
    EXPECT_EQ(p->attachFlags, (uint32_t)ATTACH_SURFACE);
    EXPECT_EQ(p->attachedTo.surface, &west->surfaces[0]);
    EXPECT_EQ(veskPhysics_GetProbeHeight(p), 0.9f);
    EXPECT_TRUE(fake::g_sounds.empty());
    // Lifted out of reach, it lets go.
    p->pos.z = 2.5f;
    veskPhysics_FindFloor(p, 0);
    EXPECT_EQ(p->attachFlags, 0u);
    // Over a thing met as a sphere, it keeps what it stood on.
    tThing* post = make("post", west, {2, 2, 2.1f});
    post->flags |= THINGF_FLOOR;
    veskThing_AttachToSurface(p, &west->surfaces[0], 1);
    veskPhysics_FindFloor(p, 1);
    EXPECT_EQ(p->attachFlags, (uint32_t)ATTACH_SURFACE);
    post->flags &= ~THINGF_FLOOR;
    veskPhysics_FindFloor(p, 1);
    EXPECT_EQ(p->attachFlags, 0u);
    // Probe height: the move size and a little at least.
    p->moveInfo.physics.height = 0;
    EXPECT_FLOAT_EQ(veskPhysics_GetProbeHeight(p), p->moveSize + 0.005f);
}

TEST_F(veskPhysicsTest, BlendPosition) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tThing* t = make("lump", &w->sectors[0], {2, 2, 1});
    tVector3 near = {2.2f, 2, 1};
    veskPhysics_BlendPosition(t, &near, &w->sectors[0]);
    EXPECT_FLOAT_EQ(t->moveInfo.physics.velocity.x, 0.8f);
    EXPECT_EQ(t->pos.x, 2.0f);
    tVector3 far = {6, 2, 1};
    veskPhysics_BlendPosition(t, &far, &w->sectors[1]);
    EXPECT_EQ(t->pos.x, 6.0f);
    EXPECT_EQ(t->sector, &w->sectors[1]);
}

TEST_F(veskPhysicsTest, PhysicsWords) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tThing* t = make("lump", &w->sectors[0], {2, 2, 1});
    tThing* still = make("post", &w->sectors[0], {1, 1, 1});
    struct Case {
        const char* word;
        int taken;
    } cases[] = {
        {"mass=2.5", 1},        {"mass=-1", 0},        {"mass=nan", 0},
        {"mass=inf", 0},        {"airdrag=x", 0},      {"surfdrag=0", 1},
        {"height=0.3", 1},      {"staticdrag=0.1", 1}, {"physflags=0x41", 1},
        {"physflags=zz", 0},    {"maxvel=2", 1},       {"maxrotvel=-2", 0},
        {"orientspeed=1", 1},   {"buoyancy=-0.5", 1},  {"buoyancy=nan", 0},
        {"vel=(1/2/3)", 1},     {"vel=(1/2)", 0},      {"angvel=(0/nan/0)", 0},
        {"angvel=(0/90/0)", 1}, {"numframes=3", 0},
    };
    for (const Case& c : cases) {
        fake::Args a(c.word);
        EXPECT_EQ(veskThing_ParseParam(&stdConffile_cur.args.args[0], t), c.taken) << c.word;
    }
    const tPhysicsInfo& p = t->moveInfo.physics;
    EXPECT_EQ(p.mass, 2.5f);
    EXPECT_EQ(p.flags, 0x41u);
    EXPECT_EQ(p.buoyancy, -0.5f);
    EXPECT_EQ(p.velocity.z, 3.0f);
    EXPECT_EQ(p.angularVelocity.y, 90.0f);
    // A thing that does not move by physics takes none of them.
    fake::Args a("mass=2");
    EXPECT_EQ(veskThing_ParseParam(&stdConffile_cur.args.args[0], still), 0);
    EXPECT_EQ(veskPhysics_ParseParams(&stdConffile_cur.args.args[0], still, PHYSICSWORD_MAXVEL), 0);
}

} // namespace
