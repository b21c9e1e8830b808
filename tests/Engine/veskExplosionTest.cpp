/*
 * Makes explosions from templates in a small two-room world, steps them by ticks or sets their
 * times directly, and checks what comes out: light, cels, debris, noise and damage. An explosion's
 * remaining lifetime drives it: it blasts when that falls to its blast time, and its light rises
 * until then and fades afterwards. Times are written in seconds in the templates and held in
 * milliseconds. The later tests cover the parsing of the explosion words and how a blast's damage
 * reaches things by distance, doorway and parent.
 */
#include "Engine/veskExplosion.h"

#include <cmath>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTime.h"

namespace {

using fake::templ;
using Strings = std::vector<std::string>;
using veskExplosionTest = fake::ActorTest;

int count(const tWorld* w, int type) {
    int n = 0;
    for (uint32_t i = 0; i < w->sizeThings; ++i) n += w->things[i].type == type;
    return n;
}

TEST_F(veskExplosionTest, BlastsOnceWhenItsTimeComesAndItsLightPeaksThen) {
    tWorld* w = openRooms({
        templ("chip", "none", "type=debris timer=5"),
        templ("boom", "none",
              "type=explosion timer=2 blasttime=0.5 light=0.2 maxlight=1 range=2 damage=10 "
              "debris=chip debris=chip"),
    });
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* e = fake::ActorTest::make("boom", &w->sectors[0]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->typeInfo.explosion.totalLifetime, 2000u);
    float lastLight = 0.0f;
    int blastTick = -1;
    // The explosion lives 2000 ms, which is 100 ticks of 20 ms; stopping at 99 keeps it there for
    // the checks after the loop.
    for (int tick = 1; tick <= 99; ++tick) {
        veskThing_TickAll(0.02f, 20);
        if (blastTick < 0 && count(w, THING_DEBRIS) > 0) blastTick = tick;
        if (tick < 75) {
            EXPECT_GE(e->light, lastLight) << tick;
        }
        if (tick > 75) {
            EXPECT_LE(e->light, lastLight) << tick;
        }
        lastLight = e->light;
        if (tick == 75) {
            // The peak is the thing's own light of 0.2 plus maxlight 1 times a factor of 1.
            EXPECT_FLOAT_EQ(e->light, 1.2f);
        }
    }
    // 1.5 s in: 75 ticks of 20 ms; once only, with both debris.
    EXPECT_EQ(blastTick, 75);
    // The chips have a timer of 5 s, far beyond the 1.98 s the loop covers, so both are still
    // there to be counted.
    EXPECT_EQ(count(w, THING_DEBRIS), 2);
    EXPECT_EQ(fake::g_noises, (Strings{"noise 0 1 3 0"}));
    EXPECT_EQ(e->typeInfo.explosion.typeFlags & EXPLOSION_BLAST_PENDING, 0u);
}

TEST_F(veskExplosionTest, LightAndCelsWithoutTimeToShare) {
    tWorld* w = openRooms({templ("flash", "none", "type=explosion typeflags=0x11 maxlight=1")});
    ASSERT_NE(w, nullptr) << testSinks().error;
    struct Case {
        uint32_t total, blast, remaining;
        float factor;
    } cases[] = {
        {2000, 500, 2000, 0.0f}, {2000, 500, 1250, 0.5f}, {2000, 500, 500, 1.0f},
        {2000, 500, 250, 0.5f},  {2000, 0, 0, 0.0f}, // after a blast at the end: no 0/0
        {0, 0, 0, 0.0f},
    };
    tThing* e = fake::ActorTest::make("flash", &w->sectors[0]);
    for (const Case& c : cases) {
        e->typeInfo.explosion.totalLifetime = c.total;
        e->typeInfo.explosion.blastTime = c.blast;
        e->lifetime = c.remaining;
        // The factor climbs over the time before the blast and falls over the blast time. With
        // 2000 and 500, 1250 left means 750 of 1500 gone, 0.5; 500 left is the peak, 1; 250 left
        // is 250 of 500, 0.5 again.
        float f = veskExplosion_LightFactor(e);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_FLOAT_EQ(f, c.factor) << c.total << " " << c.blast << " " << c.remaining;
    }
    // Cels run once over the lifetime; none to run without a lifetime.
    EXPECT_FLOAT_EQ(veskExplosion_CelRate(8, 2000), 4.0f);
    // The rate is in cels a second, 8 over 2 s giving 4 above. A single cel has nothing to run
    // through, and a lifetime of 0 must not be divided by.
    EXPECT_EQ(veskExplosion_CelRate(1, 2000), 0.0f);
    EXPECT_EQ(veskExplosion_CelRate(8, 0), 0.0f);
    // Made without a lifetime or a sprite of cels: not animated.
    EXPECT_EQ(e->typeInfo.explosion.typeFlags & EXPLOSION_ANIMATED, 0u);
    // Without a lifetime it blasts on its first step.
    tThing* quick = fake::ActorTest::make("flash", &w->sectors[0]);
    // Set by hand, so that the step below has a blast to carry out and the cleared flag proves
    // that it did.
    quick->typeInfo.explosion.typeFlags |= EXPLOSION_BLAST_PENDING;
    veskExplosion_Tick(quick);
    EXPECT_EQ(quick->typeInfo.explosion.typeFlags & EXPLOSION_BLAST_PENDING, 0u);
    // Dark in spite of maxlight=1, because the light factor is 0 when the total lifetime is 0.
    EXPECT_EQ(quick->light, 0.0f);
}

TEST_F(veskExplosionTest, ASpriteRunsItsCelsOnceOverTheLifetime) {
    dg::VxlFile f = soundRooms(
        {}, {},
        {templ("burst", "none", "type=explosion typeflags=0x1 timer=0.4 sprite=flare.spr")});
    f.materials.push_back({"flare.mat"});
    f.sprites = {"flare.spr"};
    tWorld* w = open(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    veskTime_gameMs = 0;
    tThing* e = fake::ActorTest::make("burst", &w->sectors[0]);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->render.type, (uint32_t)RENDERTHING_SPRITE);
    EXPECT_NE(e->typeInfo.explosion.typeFlags & EXPLOSION_ANIMATED, 0u);
    // Four cels over 400 ms: one every 100 ms, ending on the last.
    const std::vector<std::pair<uint32_t, int>> frames = {
        {80, 0}, {100, 1}, {200, 2}, {300, 3}, {380, 3}};
    // Ends 20 ms before the lifetime does. The check at 380 shows that the last cel is held and
    // the run does not start over at cel 0.
    for (uint32_t ms = 20; ms <= 380; ms += 20) {
        veskTime_gameMs = ms;
        veskAnimate_Tick(0.02f);
        veskThing_TickAll(0.02f, 20);
        for (const auto& [at, cel] : frames) {
            if (at != ms) continue;
            EXPECT_EQ(e->render.cel, cel) << ms;
        }
    }
}

TEST_F(veskExplosionTest, ExplosionWords) {
    tWorld* w =
        openRooms({templ("chip", "none", "type=debris"), templ("bit", "none", "type=debris"),
                   templ("boom", "none",
                         "type=explosion debris=chip debris=nosuch debris=bit "
                         "debris=bit debris=chip debris=bit")});
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* e = fake::ActorTest::make("boom", &w->sectors[0]);
    tTemplate* chip = veskTemplate_Find("chip");
    tTemplate* bit = veskTemplate_Find("bit");
    const tExplosionInfo& x = e->typeInfo.explosion;
    // A name not found takes no slot; past the fourth they are ignored.
    EXPECT_EQ(x.debris[0], chip);
    // The list reads chip, nosuch, bit, bit, chip, bit: nosuch is passed over, so bit moves up to
    // slot 1, the second chip fills slot 3 and the last bit finds no slot left.
    EXPECT_EQ(x.debris[1], bit);
    EXPECT_EQ(x.debris[2], bit);
    EXPECT_EQ(x.debris[3], chip);
    struct Case {
        const char* line;
        int taken;
    } cases[] = {
        {"typeflags=40", 1},   {"damageclass=4", 1},  {"damage=12", 1},    {"force=3", 1},
        {"range=4", 1},        {"blasttime=0.25", 1}, {"maxlight=0.8", 1}, {"flashrgb=(1/2/3)", 1},
        {"flashrgb=(1/2)", 0}, {"range=far", 0},      {"health=3", 0},
    };
    // All lines go to the same thing, so their effects add up. The refused ones are a colour of
    // two parts, a range that is no number and a word that is not an explosion's.
    for (const Case& c : cases) {
        fake::Args args(c.line);
        EXPECT_EQ(veskThing_ParseParam(&stdConffile_cur.args.args[0], e), c.taken) << c.line;
    }
    // Compared as a whole, so a flag beyond these four would show up as well.
    EXPECT_EQ(x.typeFlags, EXPLOSION_SPARES_PARENT | EXPLOSION_BLAST_PENDING | EXPLOSION_DAMAGES |
                               EXPLOSION_LIGHT);
    EXPECT_EQ(x.damageClass, 4u);
    EXPECT_EQ(x.damage, 12.0f);
    // Still the 4 of the accepted line: the later range=far was refused without touching the
    // value.
    EXPECT_EQ(x.range, 4.0f);
    EXPECT_EQ(x.blastTime, 250u);
    EXPECT_EQ(x.flashRGB[2], 3);
}

} // namespace

namespace {

// Closes every door of the world to things (view still passes).
void closeDoors(tWorld* w, bool closed) {
    for (uint32_t i = 0; i < w->numSurfaces; ++i)
        if (tAdjoin* a = w->surfaces[i].adjoin) {
            if (closed)
                a->flags &= ~(uint32_t)ADJOIN_PASSABLE;
            else
                a->flags |= ADJOIN_PASSABLE;
        }
}

TEST_F(veskExplosionTest, ABlastsShareFallsWithDistanceAndStopsAtClosedDoors) {
    tWorld* w = openRooms({
        templ("guard", "none", "type=actor collide=1 size=0.01 health=1000"),
        templ("hero", "guard", "type=player"),
        templ("boom", "none", "type=explosion range=4 damage=100"),
        templ("spare", "boom", "typeflags=0x46"),
    });
    ASSERT_NE(w, nullptr) << testSinks().error;
    // A player's blast: actors take it whole.
    tThing* near = fake::ActorTest::make("hero", &w->sectors[0], {2.5f, 2, 1.5f});
    tThing* edge = fake::ActorTest::make("guard", &w->sectors[1], {4.4f, 2, 1.5f});
    // Reads the damage taken and refills the health, so that each case starts again from 1000, far
    // more than one blast of 100 can take.
    auto loss = [](tThing* t) {
        float l = 1000.0f - t->typeInfo.actor.health;
        t->typeInfo.actor.health = 1000.0f;
        return l;
    };
    struct Case {
        const char* name;
        bool closed;
        const char* templ;
        float nearLoss, edgeLoss;
    } cases[] = {
        {"open", false, "boom", 75.0f, 25.0f},
        {"closed door", true, "boom", 75.0f, 0.0f},
        {"spares its parent", false, "spare", 0.0f, 25.0f},
    };
    for (const Case& c : cases) {
        closeDoors(w, c.closed);
        // The player is passed as the parent, which makes the blast a player's and gives the
        // sparing template someone to spare.
        tThing* e = fake::ActorTest::make(c.templ, &w->sectors[0], {0.5f, 2, 1.5f}, near);
        // The templates set no timer, and an explosion without a lifetime blasts on its first
        // step, so one tick is enough.
        veskThing_TickAll(0.02f, 20);
        // The share does not fall in a straight line to 0 at the range's end: that would give 50
        // and 2.5, where 75 and 25 are expected.
        EXPECT_NEAR(loss(near), c.nearLoss, 0.5f) << c.name;
        EXPECT_NEAR(loss(edge), c.edgeLoss, 0.5f) << c.name;
        veskThing_Free(e);
    }
    closeDoors(w, false);
}

} // namespace
