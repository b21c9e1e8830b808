// Projectiles in small levels: firing with scale, offset, catch-up and auto
// aim, the ray steps and their trails, and what a projectile does at a thing
// or a wall. The neighbours (AI hearing, the view search, the network) are
// recording fakes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CollisionFixture.h"
#include "Engine/veskCamera.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSurface.h"
#include "Engine/veskWeapon.h"
#include "General/stdRand.h"
#include "TestPng.h"

namespace {

using fake::dist;
using fake::g_messages;
using Strings = std::vector<std::string>;

// What the neighbours were told.
Strings g_told;
// The view search's answer, and the cones it was given.
std::vector<tThing*> g_inView;
// The half-open question of the last search: the cone angles as they arrived, after any scaling by
// difficulty and camera.
float g_viewYaw, g_viewPitch;
int g_viewCalls;
// One projectile as it was announced to the network, with the time it should fly ahead. The
// projectile is looked up by its id when the message is sent.
struct Shot {
    tThing* projectile;
    float ahead;
    int thingId;
};
std::vector<Shot> g_shots;
Strings g_hooks;
// The answer given when an actor is asked about a hit; 1 lets it deflect the projectile.
int g_deflect;

// The projectile and its sample templates; the words are the level writer's.
std::vector<dg::VxlTemplate> weaponTemplates() {
    // The size of 0.05 goes into the expected distances below: a projectile stops with its centre
    // that far from a wall.
    auto shot = [](const char* name, const char* move, dg::VxlWeaponWords w) {
        return fake::templ(name, "none",
                           std::string("type=weapon collide=1 size=0.05 movesize=0.05 ") + move +
                               " " + dg::vxlWeaponWords(w));
    };
    // The simple shot does a flat 10 damage and names one template to leave when it explodes and
    // another for flesh.
    dg::VxlWeaponWords plain;
    plain.typeFlags = 0x1;
    plain.damage = 10;
    plain.damageClass = 0x2;
    plain.explode = "blast";
    plain.fleshHit = "splat";
    // The ray loses 2 damage per unit of distance from 30, not below 5, reaches 12 units and
    // leaves a spark every half unit.
    dg::VxlWeaponWords ray;
    ray.typeFlags = 0x1 | 0x2000 | 0x4000 | 0x8000;
    ray.damage = 30;
    ray.rate = 2;
    ray.minDamage = 5;
    ray.damageClass = 0x4;
    ray.trail = "spark";
    ray.elementSize = 0.5f;
    ray.range = 12;
    ray.force = 20;
    ray.explode = "blast";
    // Copied from the ray, so damage, range and force are the same. Its flags are replaced as a
    // whole: 0x2000 and 0x4000 go and 0x10000 comes in.
    dg::VxlWeaponWords wander = ray;
    wander.typeFlags = 0x1 | 0x8000 | 0x10000;
    wander.trailCylRadius = 0.3f;
    wander.trailRandAngle = 30;
    wander.elementSize = 0.4f;
    std::vector<dg::VxlTemplate> t = fake::movingTemplates();
    for (const dg::VxlTemplate& x : {
             fake::templ("blast", "none", "type=explosion move=none timer=0.5"),
             fake::templ("splat", "none", "type=debris move=none timer=0.5"),
             fake::templ("spark", "none", "type=debris move=none timer=0.3"),
             fake::templ("walker", "none",
                         "type=actor collide=1 move=physics size=0.18 movesize=0.18 mass=60 "
                         "physflags=0x1"),
             shot("shot", "move=physics mass=0.1 vel=(0/4/0)", plain),
             shot("lob", "move=physics mass=0.1 vel=(0/3/2)", plain),
             shot("ray", "move=none", ray),
             shot("wander", "move=none", wander),
         })
        t.push_back(x);
    return t;
}

// Loads two rooms with the templates above and replaces the neighbouring services by recorders.
// Tests either run whole frames or build a single contact by hand and pass it to the hit
// functions.
class veskWeaponTest : public fake::CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        g_told.clear();
        g_inView.clear();
        g_viewCalls = 0;
        g_shots.clear();
        g_hooks.clear();
        g_deflect = 0;
        // Starts from the fixture's usual services and replaces some of them, so moving and
        // colliding still work.
        tEngineServices s = fake::thingServices();
        s.ai.hearingAddNoise = [](tSector*, const tVector3*, int kind, float loudness,
                                  tThing* source) {
            g_told.push_back("noise " + std::to_string(kind) + " " + fake::num(loudness) + " " +
                             fake::who(source));
            return 1;
        };
        s.ai.sendEvent = [](tAIBlock*, uint32_t event, tThing* t) {
            g_told.push_back("event " + std::to_string(event) + " " + fake::who(t));
        };
        s.ai.moveFirstThingInView = [](tSector*, const tMatrix34*, float h, float v, int most,
                                       tThing** out, uint32_t mask, float walk) {
            ++g_viewCalls;
            g_viewYaw = h;
            g_viewPitch = v;
            // The search must ask for actors and players and nothing else, and within the walk
            // limit of 5.
            EXPECT_EQ(mask, (1u << THING_ACTOR) | (1u << THING_PLAYER));
            EXPECT_EQ(walk, 5.0f);
            int n = 0;
            // The candidates are handed over in the order the test lists them, which is what the
            // tie case depends on.
            for (tThing* t : g_inView)
                if (n < most) out[n++] = t;
            return n;
        };
        s.game.syncSendFireProjectile = [](tThing*, tTemplate*, const tVector3*, const tVector3*,
                                           tSound*, int, float, uint32_t, float ahead, int id,
                                           int target, uint32_t mode, int) {
            // Every shot announced in these tests has no target and goes out with the full mode
            // word.
            EXPECT_EQ(target, -1);
            EXPECT_EQ(mode, 0xFFu);
            g_shots.push_back({veskThing_GetById(id), ahead, id});
        };
        // The first two parameters are kept, which for a damage message are the amount and the
        // damage class.
        s.script.sendMessageToSurfaceEx = [](tSurface* surface, tThing* src, int m, float p0,
                                             float p1, float, float) {
            g_messages.push_back("surface " + std::to_string(surface->index) + " " +
                                 fake::messageName(m) + " " + fake::who(src) + " " + fake::num(p0) +
                                 " " + fake::num(p1));
            return 0.0f;
        };
        veskMain_SetServices(&s);
        tWeaponActorHooks hooks;
        hooks.weaponHitTest = [](tThing* actor, tThing* w, tCollisionHit*) {
            g_hooks.push_back("deflect " + fake::who(actor) + " " + fake::who(w));
            return g_deflect;
        };
        hooks.playSubmode = [](tThing* t, int submode) {
            g_hooks.push_back("submode " + fake::who(t) + " " + std::to_string(submode));
        };
        veskWeapon_SetActorHooks(&hooks);
        veskWeapon_ResetPrefs();
        veskWeapon_Open();
        // Difficulty 1 leaves the auto aim cones unscaled.
        veskMain_state.difficulty = 1;
        veskMain_state.submodeFlags = 0;
        veskTime_gameSecs = 20.0f;
        // The wandering ray draws random turns; a fixed seed makes its path the same in each run.
        stdRand_Seed(7);
    }
    // The hooks, the debug flags and the camera pointer are global and outlive the fixture, so
    // they are put back here before the base class takes the level down.
    void TearDown() override {
        veskWeapon_SetActorHooks(nullptr);
        veskMain_state.difficulty = 1;
        veskMain_state.debugModeFlags = 0;
        veskCamera_pCurCamera = nullptr;
        CollisionTest::TearDown();
    }
    tWorld* loadWeapons() {
        dg::VxlFile f = fake::twoRooms();
        f.templates = weaponTemplates();
        // Trails create one thing per spark and several tests fire many rays in one level, so the
        // level needs room for them.
        f.thingCapacity = 512;
        world = load(f);
        // A failed load is reported here with the loader's error; the null result then stops the
        // test at its own ASSERT.
        EXPECT_NE(world, nullptr) << testSinks().error;
        return world;
    }
    // The two rooms meet at x = 4: west lies below it and east above it, up to x = 8.
    tSector* west() { return &world->sectors[0]; }
    tSector* east() { return &world->sectors[1]; }
    // The wall of the sector whose inward normal is `n`.
    tSurface* wall(tSector* s, tVector3 n) {
        // Surfaces with an adjoin are openings to another sector and are skipped. The first solid
        // one facing the right way is returned, or null.
        for (uint32_t i = 0; i < s->numSurfaces; ++i) {
            tSurface* f = &s->surfaces[i];
            if (!f->adjoin && dot(f->face.normal, n) > 0.99f) return f;
        }
        return nullptr;
    }
    static float dot(tVector3 a, tVector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The things of the world made from the template.
    std::vector<tThing*> made(const char* templName) {
        // Things already marked for removal do not count, so a count before and after an event
        // shows what that event left behind.
        std::vector<tThing*> out;
        tTemplate* t = veskTemplate_Find(templName);
        for (int i = 0; i <= world->lastThing; ++i) {
            tThing* x = &world->things[i];
            if (x->type != THING_FREE && !(x->flags & THINGF_REMOVE) && x->templ == t)
                out.push_back(x);
        }
        return out;
    }
    // Aim and position are passed by value so that callers can write them in place. The shot is
    // local, without sound or submode.
    tThing* fire(const char* templ, tThing* shooter, tVector3 aim, tVector3 at, float scale = 1,
                 uint32_t scaleFlags = 0, float ahead = 0) {
        return veskWeapon_FireLocal(shooter, veskTemplate_Find(templ), &aim, &at, nullptr, -1,
                                    scale, scaleFlags, ahead, 0);
    }
    // A contact met while moving along the velocity for a frame.
    static tCollisionHit contact(tThing* p, tThing* other, tSurface* surface, tVector3 normal) {
        const tVector3 v = p->moveInfo.physics.velocity;
        // The displacement is what a frame of 0.02 s would cover: a velocity of 4 along x gives
        // 0.08.
        p->moveInfo.physics.moveDisplacement = {v.x * 0.02f, v.y * 0.02f, v.z * 0.02f};
        tCollisionHit hit{};
        // A contact is with a thing or with the face of a surface, decided by whether a thing is
        // given.
        hit.kind = other ? HIT_THING : HIT_SURFACE | HIT_FACE;
        hit.thing = other;
        hit.surface = surface;
        hit.normal = normal;
        hit.distance = 0.01f;
        return hit;
    }
    tWorld* world = nullptr;
};

const tVector3 kEast = {1, 0, 0}, kNorth = {0, 1, 0};

TEST_F(veskWeaponTest, WeaponWordsFillTheBlock) {
    ASSERT_NE(loadWeapons(), nullptr);
    const tThing* ray = veskTemplate_Find("ray");
    ASSERT_NE(ray, nullptr);
    const tWeaponInfo& wi = ray->typeInfo.weapon;
    // The sum of the four flags the template was written with: 0x1 + 0x2000 + 0x4000 + 0x8000.
    EXPECT_EQ(wi.typeFlags, 0xe001u);
    EXPECT_EQ(wi.damageClass, 0x4u);
    EXPECT_EQ(wi.damage, 30.0f);
    EXPECT_EQ(wi.rate, 2.0f);
    EXPECT_EQ(wi.minDamage, 5.0f);
    // The template names in the words have become pointers to the templates themselves.
    EXPECT_EQ(wi.trail, veskTemplate_Find("spark"));
    EXPECT_EQ(wi.explode, veskTemplate_Find("blast"));
    EXPECT_EQ(wi.elementSize, 0.5f);
    EXPECT_EQ(wi.range, 12.0f);
    EXPECT_EQ(wi.force, 20.0f);
    EXPECT_EQ(veskTemplate_Find("wander")->typeInfo.weapon.trailRandAngle, 30.0f);
    EXPECT_EQ(veskTemplate_Find("wander")->typeInfo.weapon.trailCylRadius, 0.3f);
    EXPECT_EQ(veskTemplate_Find("shot")->typeInfo.weapon.fleshHit, veskTemplate_Find("splat"));
    // Items that stop projectiles say so in their type flags.
    tThing item{};
    item.type = THING_ITEM;
    fake::Args stops("typeflags=0x13");
    EXPECT_EQ(veskThing_ParseParam(&stdConffile_cur.args.args[0], &item), 1);
    EXPECT_EQ(item.typeInfo.item.typeFlags, 0x13u);
    // A flags value that does not scan is taken and leaves the field.
    tThing t{};
    t.type = THING_WEAPON;
    t.typeInfo.weapon.typeFlags = 0x4;
    fake::Args bad("typeflags=zz");
    EXPECT_EQ(veskThing_ParseParam(&stdConffile_cur.args.args[0], &t), 1);
    // The word counts as understood, since the parser returned 1, but the old flags survive the
    // bad value.
    EXPECT_EQ(t.typeInfo.weapon.typeFlags, 0x4u);
    // Not a weapon word.
    fake::Args other("health=3");
    EXPECT_EQ(veskWeapon_ParseParams(&stdConffile_cur.args.args[0], &t, 24), 0);
}

TEST_F(veskWeaponTest, FiringPlacesAimsAndScales) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {1, 2, 1});
    // The aim is 2 units long on purpose of the check below: the forward axis comes out with
    // length 1 and the speed stays at the template's 4.
    tThing* p = fire("shot", hero, {0, 2, 0}, {1.5f, 2, 1});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->parent, hero);
    EXPECT_NEAR(p->pos.x, 1.5f, 1e-5);
    EXPECT_NEAR(p->orient.forward.y, 1.0f, 1e-5);
    EXPECT_NEAR(p->moveInfo.physics.velocity.y, 4.0f, 1e-5);
    EXPECT_EQ(p->sector, west());

    // With scale 2, flag 0x2 turns damage 10 into 20 and 0x4 beside it doubles that to 40. Flag
    // 0x1 with scale 3 raises the speed from 4 to 12. Without flags, or with 0x8, a weapon keeps
    // its values.
    struct Case {
        float scale;
        uint32_t flags;
        float damage, speed, checkValue;
    } cases[] = {
        {2, 0x2 | 0x4, 40, 4, 0}, {2, 0x2, 20, 4, 0}, {3, 0x1, 10, 12, 0},
        {2, 0, 10, 4, 0},         {2, 0x8, 10, 4, 0},
    };
    for (const Case& c : cases) {
        tThing* s = fire("shot", hero, kNorth, hero->pos, c.scale, c.flags);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->typeInfo.weapon.damage, c.damage) << c.flags;
        EXPECT_NEAR(gfxVector_Len3(&s->moveInfo.physics.velocity), c.speed, 1e-4) << c.flags;
        EXPECT_EQ(s->typeInfo.weapon.checkValue, c.checkValue);
    }
    // An explosion's force and range are what the flags scale there.
    tThing* b = fire("blast", hero, kNorth, hero->pos, 3, 0x2 | 0x8);
    ASSERT_NE(b, nullptr);
    b->typeInfo.explosion.force = 0; // the words come with explosions
    EXPECT_EQ(b->type, THING_EXPLOSION);
}

TEST_F(veskWeaponTest, ShotsThatCannotBeAimedOrPlacedAreRefused) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {1, 2, 1});
    hero->puppetClass = reinterpret_cast<tPuppetClass*>(hero); // any class
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        tVector3 aim, at;
        float scale;
    } refused[] = {
        {{0, 0, 0}, {1, 2, 1}, 1},   {{nan, 1, 0}, {1, 2, 1}, 1}, {{0, inf, 0}, {1, 2, 1}, 1},
        {{0, 1, 0}, {nan, 2, 1}, 1}, {{0, 1, 0}, {1, 2, 1}, nan}, {{0, 1, 0}, {1, 2, 1}, inf},
    };
    // Refused shots must not take a thing slot even for a moment, so the highest used index is
    // compared afterwards.
    const int before = world->lastThing;
    for (const Case& c : refused) {
        // Speed scaling is switched on by 0x1, so a scale that is not finite would reach the
        // velocity if it were let through.
        EXPECT_EQ(veskWeapon_FireLocal(hero, veskTemplate_Find("shot"), &c.aim, &c.at, nullptr, 3,
                                       c.scale, 0x1, 0, 0),
                  nullptr);
    }
    EXPECT_EQ(world->lastThing, before);
    EXPECT_TRUE(g_hooks.empty()); // no submode either
    // No template: no projectile, but the submode plays.
    tVector3 aim = kNorth, at = hero->pos;
    EXPECT_EQ(veskWeapon_FireLocal(hero, nullptr, &aim, &at, nullptr, 3, 1, 0, 0, 0), nullptr);
    // A valid aim is enough for the submode; the missing template costs just the projectile.
    EXPECT_EQ(g_hooks, (Strings{"submode " + fake::who(hero) + " 3"}));
    // An ahead time beyond the longest frame flies 0.5 s; a negative one none.
    tThing* far = fire("shot", hero, kNorth, hero->pos, 1, 0, 30.0f);
    tThing* now = fire("shot", hero, kNorth, hero->pos, 1, 0, -4.0f);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(now, nullptr);
    // The 30 s are cut to 0.5 s, and at speed 4 that is 2 units.
    EXPECT_NEAR(far->pos.y - hero->pos.y, 2.0f, 0.05f);
    EXPECT_EQ(now->pos.y, hero->pos.y);
}

TEST_F(veskWeaponTest, ASteepLobLosesItsLift) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {1, 2, 1});
    // The lob climbs at 33.7 degrees: aimed 30 up it keeps its lift, aimed
    // 50 up it would leave at 83.7 and flies straight instead.
    const float up30 = 0.5f, up50 = 0.76604f;
    // The root completes the aim to a vector of length 1 whose upward part is the sine of the
    // angle.
    tThing* a = fire("lob", hero, {0, std::sqrt(1 - up30 * up30), up30}, hero->pos);
    tThing* b = fire("lob", hero, {0, std::sqrt(1 - up50 * up50), up50}, hero->pos);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(gfxVector_Len3(&a->moveInfo.physics.velocity), std::sqrt(13.0f), 1e-4);
    // The template's velocity is 3 forward and 2 up, a speed of the root of 13. Dropping the lift
    // leaves 3, all of it along the aim.
    EXPECT_NEAR(gfxVector_Len3(&b->moveInfo.physics.velocity), 3.0f, 1e-4);
    EXPECT_NEAR(b->moveInfo.physics.velocity.z, 3.0f * up50, 1e-4);
}

TEST_F(veskWeaponTest, FireSendsNoiseAndNetworkCopies) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {1, 2, 1});
    tSound sound{};
    tVector3 aim = kNorth, at = hero->pos;
    tThing* p = veskWeapon_Fire(hero, veskTemplate_Find("shot"), &aim, &at, &sound, -1, 1, 0, 0);
    ASSERT_NE(p, nullptr);
    // The shooter is the source of the noise, not the projectile, so listeners turn to where the
    // shot came from.
    EXPECT_EQ(g_told, (Strings{"noise 1 4 " + fake::who(hero)}));
    EXPECT_TRUE(g_shots.empty()); // no network game
    fake::g_players.netMode = 1;
    p = veskWeapon_Fire(hero, veskTemplate_Find("shot"), &aim, &at, nullptr, -1, 1, 0, 0);
    ASSERT_EQ(g_shots.size(), 1u);
    // The network copy refers to the same projectile that the call returned.
    EXPECT_EQ(g_shots[0].projectile, p);
    // The scripts' local fire clears the message mode word: nothing goes.
    fake::g_players.netMode = 0;
    tVector3 offset{};
    veskWeapon_FireEx(hero, veskTemplate_Find("shot"), nullptr, -1, &offset, nullptr, 1, 0, 0, 0,
                      0);
    EXPECT_EQ(g_shots.size(), 1u);
}

TEST_F(veskWeaponTest, CatchUpShotsFlyAhead) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {1, 0.5f, 1});
    // The network game is on because shots are recorded when they are announced; without it the
    // extras could not be counted.
    fake::g_players.netMode = 1;
    tWeaponSelectState& sel = veskWeapon_sel;
    struct Case {
        const char* what;
        float interval, since;
        // For 0.35 s at an interval of 0.1 two extra shots fly 0.15 and 0.05 s ahead and the main
        // one 0.05 s. After exactly one interval there is nothing to catch up.
        std::vector<float> aheads; // the extras, then the main shot
    } cases[] = {
        {"0.35 s at 0.1", 0.1f, 0.35f, {0.15f, 0.05f, 0.05f}},
        {"one interval", 0.1f, 0.1f, {0}},
        {"first shot", 0.1f, -1, {0}},
        // A stale last shot: the oldest owed shots are dropped, none flies
        // more than half a second ahead.
        {"stale", 0.1f, 500.0f, {0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.1f}},
        // A tiny interval: at most sixteen extras.
        {"tiny", 1e-6f, 0.5f, std::vector<float>(17, 0.0f)},
    };
    for (const Case& c : cases) {
        g_shots.clear();
        sel.fireInterval = c.interval;
        // A negative time since the last shot stands for none yet, which the selection state
        // writes as -1. Otherwise 0.35 s before 20 is 19.65.
        sel.lastShotTime = c.since < 0 ? -1.0f : veskTime_gameSecs - c.since;
        tVector3 offset{};
        tThing* main = veskWeapon_FireEx(hero, veskTemplate_Find("shot"), nullptr, -1, &offset,
                                         nullptr, 1, WEAPONFIRE_CATCH_UP, 0, 0, 0);
        ASSERT_NE(main, nullptr) << c.what;
        ASSERT_EQ(g_shots.size(), c.aheads.size()) << c.what;
        for (size_t i = 0; i < c.aheads.size(); ++i)
            EXPECT_NEAR(g_shots[i].ahead, c.aheads[i], 1e-4) << c.what << " " << i;
        // The main shot is announced after the extras and is the one returned.
        EXPECT_EQ(g_shots.back().projectile, main);
        // The next call has to count from now, or the same shots would be owed twice.
        EXPECT_EQ(sel.lastShotTime, veskTime_gameSecs);
    }
    // Without catch-up the last shot is forgotten.
    tVector3 offset{};
    veskWeapon_FireEx(hero, veskTemplate_Find("shot"), nullptr, -1, &offset, nullptr, 1, 0, 0, 0,
                      0);
    // With -1 the following catch-up shot is treated as a first one and owes nothing for the
    // pause.
    EXPECT_EQ(sel.lastShotTime, -1.0f);
    EXPECT_EQ(g_shots.back().ahead, 0.0f);
}

TEST_F(veskWeaponTest, TheOffsetTurnsWithTheShooterAndItsHead) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {2, 2, 1});
    // Facing west (yaw 90), the head pitched 10 down.
    tVector3 yaw = {0, 90, 0};
    gfxMatrix_BuildAngles(&hero->orient, &yaw);
    hero->typeInfo.actor.headAngles = {-10, 0, 0};
    // The offset is in the shooter's frame: 0.1 to the right and 0.2 forward. Facing west, right
    // is north, so y grows by 0.1 while x falls by 0.2 times the cosine of the head's pitch.
    tVector3 offset = {0.1f, 0.2f, 0};
    tThing* p = veskWeapon_FireEx(hero, veskTemplate_Find("shot"), nullptr, -1, &offset, nullptr, 1,
                                  0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    // The offset variable is overwritten with the world position the shot left from, which is why
    // these lines compare it with the room's coordinates.
    EXPECT_NEAR(offset.x, 2 - 0.2f * std::cos(10 * 0.0174533f), 1e-3);
    EXPECT_NEAR(offset.y, 2 + 0.1f, 1e-3);
    EXPECT_NEAR(p->orient.forward.x, -std::cos(10 * 0.0174533f), 1e-3);
    EXPECT_NEAR(p->orient.forward.z, -std::sin(10 * 0.0174533f), 1e-3);
    // An extra turn turns the aim further.
    tVector3 turn = {0, -90, 0};
    // It still holds that world position and has to be cleared before it serves as an offset
    // again.
    offset = {};
    hero->typeInfo.actor.headAngles = {};
    p = veskWeapon_FireEx(hero, veskTemplate_Find("shot"), nullptr, -1, &offset, &turn, 1, 0, 0, 0,
                          0);
    // Yaw 90 turned by -90 is 0, which faces north along y.
    EXPECT_NEAR(p->orient.forward.y, 1.0f, 1e-4);
    EXPECT_EQ(offset.x, hero->pos.x);
}

TEST_F(veskWeaponTest, AutoAimPicksTheBestTarget) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.5f, 0.5f, 1});
    tVector3 yaw = {0, -45, 0}; // looking north-east
    gfxMatrix_BuildAngles(&hero->orient, &yaw);
    // The look starts at the shooter itself while the shot leaves from firePos, a little further
    // on; the two must not be confused.
    tMatrix34 look = hero->orient;
    look.pos = hero->pos;
    tThing* straight = make("walker", west(), {3, 3, 1});    // on the line of sight
    tThing* aside = make("walker", west(), {3.5f, 1.5f, 1}); // off it
    tThing* twin = make("walker", west(), {2, 2, 1});        // on it too, nearer
    tThing* hidden = make("walker", east(), {7, 0.3f, 1});   // behind the wall
    tThing* marked = make("walker", west(), {1.5f, 1.5f, 1});
    // Flag 0x100000 on an actor keeps auto aim away from it.
    marked->typeInfo.actor.typeFlags = 0x100000;
    struct Case {
        const char* what;
        std::vector<tThing*> inView;
        tThing* winner;
        // Targets nearer than this are passed over. In that row the twin is about 2.1 from the
        // shooter and drops out at a limit of 3, while the one aside is about 3.2 away and wins.
        float minDistance = 0.0f;
    } cases[] = {
        {"the best score", {aside, straight}, straight},
        {"the earlier on a tie", {twin, straight}, twin},
        {"the shooter is skipped", {hero, aside}, aside},
        {"not aimed at", {marked, aside}, aside},
        {"no line of sight", {hidden, aside}, aside},
        {"too near", {twin, aside}, aside, 3.0f},
        {"nobody", {}, nullptr},
    };
    const tVector3 firePos = {0.6f, 0.6f, 1};
    for (const Case& c : cases) {
        g_inView = c.inView;
        veskWeapon_aimMinDistance = c.minDistance;
        tMatrix34 out;
        veskWeapon_AutoAim(&out, hero, &look, &firePos, 10, 20);
        tVector3 want = look.forward, got = out.forward;
        gfxVector_Normalize3InPlace(&want);
        gfxVector_Normalize3InPlace(&got);
        // With a winner the aim runs from the firing position to the target. Without one the look
        // direction stays as it was.
        if (c.winner) {
            want = {c.winner->pos.x - firePos.x, c.winner->pos.y - firePos.y,
                    c.winner->pos.z - firePos.z};
            gfxVector_Normalize3InPlace(&want);
        }
        EXPECT_GT(dot(got, want), 0.9999f) << c.what;
        EXPECT_EQ(out.pos.x, firePos.x) << c.what;
    }
    // The limit is a global, so it goes back to 0 for whatever runs next.
    veskWeapon_aimMinDistance = 0.0f;
}

TEST_F(veskWeaponTest, AutoAimConesByDifficultyAndCamera) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.5f, 0.5f, 1});
    tMatrix34 look = hero->orient, out;
    const tVector3 firePos = hero->pos;
    // Difficulties 0, 1 and 2 scale the cones by 1.5, 1 and 0.5, and camera slot 1 doubles that.
    // So difficulty 0 through that camera gives 3: the pitch of 10 becomes 30 and the yaw of 20
    // becomes 60.
    struct Case {
        int difficulty;
        bool camera1;
        float factor;
    } cases[] = {
        {0, false, 1.5f}, {1, false, 1.0f}, {2, false, 0.5f}, {2, true, 1.0f}, {0, true, 3.0f}};
    for (const Case& c : cases) {
        veskMain_state.difficulty = c.difficulty;
        veskCamera_pCurCamera = c.camera1 ? &veskCamera_aSlots[1] : &veskCamera_aSlots[0];
        veskWeapon_AutoAim(&out, hero, &look, &firePos, 10, 20);
        EXPECT_FLOAT_EQ(g_viewPitch, 10 * c.factor) << c.difficulty;
        EXPECT_FLOAT_EQ(g_viewYaw, 20 * c.factor) << c.difficulty;
    }
    // Both cones 0: straight along the look, nothing searched.
    g_viewCalls = 0;
    // A position unlike the firing position shows that the look is handed back whole when no
    // search is made.
    look.pos = {9, 9, 9};
    veskWeapon_AutoAim(&out, hero, &look, &firePos, 0, 0);
    EXPECT_EQ(g_viewCalls, 0);
    EXPECT_EQ(out.forward.y, look.forward.y);
    EXPECT_EQ(out.pos.x, 9.0f);
    // A scripted shot aims only with auto aim on, its flag, and in single
    // player (or with 0x40).
    veskCamera_pCurCamera = nullptr;
    // The target stands 3 units ahead and 1 unit up, so an aimed shot rises with a forward z of
    // about 0.32 and one that is not aimed stays level.
    tThing* target = make("walker", west(), {0.5f, 3.5f, 2});
    g_inView = {target};
    // Flag 0x20 asks for auto aim and 0x40 allows it in multiplayer too, so 0x60 is aimed there
    // and 0x20 alone is not.
    struct Fire {
        int autoAim;
        uint32_t flags;
        bool multi;
        bool aimed;
    } fires[] = {{1, 0x20, false, true},
                 {0, 0x20, false, false},
                 {1, 0, false, false},
                 {1, 0x20, true, false},
                 {1, 0x60, true, true}};
    for (const Fire& f : fires) {
        veskWeapon_prefs.autoAim = f.autoAim;
        veskMain_state.submodeFlags = f.multi ? ENGINE_SUBMODE_MULTIPLAYER : 0;
        tVector3 offset{};
        tThing* p = veskWeapon_FireEx(hero, veskTemplate_Find("shot"), nullptr, -1, &offset,
                                      nullptr, 1, f.flags, 10, 10, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->orient.forward.z > 0.1f, f.aimed) << f.flags << " " << f.multi;
    }
}

TEST_F(veskWeaponTest, TheRayStepLeavesItsTrailAndEndsAtTheFirstWall) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    tSurface* far = wall(east(), {-1, 0, 0});
    ASSERT_NE(far, nullptr);
    // The flag gives the wall a script to talk to; the damage message is checked further down.
    far->flags |= SURFACE_SCRIPT_LINKS;
    tThing* ray = fire("ray", hero, kEast, {0.5f, 2, 1});
    ASSERT_NE(ray, nullptr);
    g_messages.clear();
    // The ray covers its whole path in this one tick and is finished afterwards.
    veskWeapon_ProjectileTick(ray, 0.02f);
    EXPECT_TRUE(ray->flags & THINGF_REMOVE);
    // A spark every half unit up to the wall at 7.5 - 0.05 away, in the
    // sector each lies in.
    std::vector<tThing*> sparks = made("spark");
    // From x = 0.5 the ray can go 8 - 0.05 - 0.5 = 7.45 units. At one spark every 0.5 that makes
    // 14, the last of them at x = 7.5.
    ASSERT_EQ(sparks.size(), 14u);
    for (size_t i = 0; i < sparks.size(); ++i) {
        EXPECT_NEAR(sparks[i]->pos.x, 0.5f + 0.5f * (i + 1), 1e-4) << i;
        EXPECT_EQ(sparks[i]->sector, sparks[i]->pos.x < 4 ? west() : east()) << i;
        // The sparks belong to nobody, unlike the projectile, which has its shooter as parent.
        EXPECT_EQ(sparks[i]->parent, nullptr);
    }
    // The damage decays by 2 a unit of distance.
    const float d = 8 - 0.05f - 0.5f;
    ASSERT_EQ(g_messages.size(), 1u);
    // Over 7.45 units the damage falls from 30 to 15.1, and the 4 at the end is the damage class.
    EXPECT_EQ(g_messages[0], "surface " + std::to_string(far->index) + " damaged " +
                                 fake::who(ray) + " " + fake::num(30 - 2 * d) + " 4");
    std::vector<tThing*> blasts = made("blast");
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_NEAR(blasts[0]->pos.x, 0.5f + d, 1e-4);
    // The ray was fired in the west room, so the blast must take the sector where the ray ended
    // and not the one where it began.
    EXPECT_EQ(blasts[0]->sector, east());
}

TEST_F(veskWeaponTest, TheRayHitsAndPushesThings) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    // The push is force over mass: 20 on a block of 40 gives a speed of 0.5.
    struct Case {
        const char* templ;
        float pushed; // speed along x after the hit
    } cases[] = {{"block", 20.0f / 40}, {"gem", 0}};
    for (const Case& c : cases) {
        tThing* target = make(c.templ, east(), {6, 2, 1});
        // The flag and the script together make the thing hear the damage, and that message is
        // what the test reads.
        target->flags |= THINGF_CLASS_COG;
        target->classCog = fake::cog("target");
        // An item lets projectiles through unless it carries this flag.
        if (target->type == THING_ITEM) target->typeInfo.item.typeFlags = ITEMF_STOPS_SHOTS;
        tThing* ray = fire("ray", hero, kEast, {0.5f, 2, 1});
        g_messages.clear();
        veskWeapon_ProjectileStep(ray);
        // The flight ends where the two surfaces touch, so both the target's size and the ray's
        // own move size come off the distance.
        const float d = 6 - target->size - ray->moveSize - 0.5f;
        ASSERT_EQ(g_messages.size(), 1u) << c.templ;
        EXPECT_EQ(g_messages[0], "thing " + fake::who(target) + " damaged " + fake::who(ray) + " " +
                                     fake::num(30 - 2 * d) + " 4");
        if (target->moveType == MOVE_PHYSICS) {
            EXPECT_NEAR(target->moveInfo.physics.velocity.x, c.pushed, 1e-4) << c.templ;
        }
        // Both targets stand in the same spot; a leftover one would catch the next ray.
        veskThing_Free(target);
    }
}

TEST_F(veskWeaponTest, ARayWithoutHitsAndBrokenSpacings) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    tThing* ray = fire("ray", hero, kEast, {0.5f, 2, 1});
    // A range of 2.2 holds four steps of 0.5, and the rest of 0.2 is too short for a fifth spark.
    ray->typeInfo.weapon.range = 2.2f;
    veskWeapon_ProjectileStep(ray);
    EXPECT_EQ(made("spark").size(), 4u); // to the full range
    // Nothing was hit within the range, so the ray ends without its explosion.
    EXPECT_TRUE(made("blast").empty());
    EXPECT_TRUE(ray->flags & THINGF_REMOVE);
    // A spacing that is not above 0 or not a number leaves no trail and ends.
    for (float size : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        for (const char* templ : {"ray", "wander"}) {
            tThing* r = fire(templ, hero, kEast, {0.5f, 2, 1});
            r->typeInfo.weapon.elementSize = size;
            // Sparks of the rays before are still in the level, so the count is compared and not
            // expected to be 0.
            const size_t before = made("spark").size();
            veskWeapon_ProjectileTick(r, 0.02f);
            EXPECT_EQ(made("spark").size(), before) << templ << " " << size;
            // The ray must still come to its end; a step that does not advance would otherwise
            // keep it going for good.
            EXPECT_TRUE(r->flags & THINGF_REMOVE);
        }
    }
}

TEST_F(veskWeaponTest, TheWanderingRayKeepsNearItsLine) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    tThing* ray = fire("wander", hero, kEast, {0.5f, 2, 1});
    veskWeapon_ProjectileTick(ray, 0.02f);
    std::vector<tThing*> sparks = made("spark");
    const float length = 8 - 0.05f - 0.5f;
    // The bounds are loose because the path is random: at least 17 sparks, one fewer than a
    // straight ray would leave over 7.45 units at 0.4, and at most 90.
    EXPECT_GE(sparks.size(), (size_t)(length / 0.4f) - 1);
    EXPECT_LE(sparks.size(), (size_t)(4 * length / 0.4f + 16));
    for (tThing* s : sparks) {
        // The cylinder has a radius of 0.3, and one step of 0.4 may lead out of it before the path
        // is turned back.
        EXPECT_LT(std::hypot(s->pos.y - 2, s->pos.z - 1), 0.3f + 0.4f + 1e-3);
        EXPECT_LT(s->pos.x, 0.5f + length + 0.4f);
        EXPECT_EQ(s->sector, s->pos.x < 4 ? west() : east());
    }
    EXPECT_EQ(made("blast").size(), 1u);

    // Seen from above beside a straight ray, when pictures are asked for:
    // the rooms at 32 pixels a unit, straight sparks red, wandering green,
    // blasts yellow.
    if (getenv("ORVANE_SAVE_PICTURES")) {
        // Fired at y = 1.2 while the wandering ray keeps around y = 2, so the two trails can be
        // told apart in the picture.
        veskWeapon_ProjectileStep(fire("ray", hero, kEast, {0.5f, 1.2f, 1}));
        const int k = 32, width = 8 * k, height = 4 * k;
        std::vector<uint8_t> px(width * height, 0);
        // Row 64 of 128 is y = 2, the line the wandering ray keeps to. It is drawn first, so the
        // dots cover it.
        for (int x = 0; x < width; ++x) px[(height / 2) * width + x] = 4; // the ray's line
        auto dot = [&](const tVector3& p, uint8_t c) {
            // Picture rows run downwards and y runs up, hence the flip. The bounds check in the
            // loops keeps dots at the edge inside the buffer.
            int cx = (int)(p.x * k), cy = height - 1 - (int)(p.y * k);
            for (int y = cy - 1; y <= cy + 1; ++y)
                for (int x = cx - 1; x <= cx + 1; ++x)
                    if (x >= 0 && x < width && y >= 0 && y < height) px[y * width + x] = c;
        };
        // 1.6 lies halfway between the two firing lines.
        for (tThing* s : made("spark")) dot(s->pos, s->pos.y < 1.6f ? 1 : 2);
        for (tThing* b : made("blast")) dot(b->pos, 3);
        // Three bytes a colour, starting with the background. Entries 1 to 3 are the dots and 4 is
        // the line.
        const uint8_t palette[768] = {16, 16,  24,  230, 60, 50, 60, 220,
                                      90, 240, 220, 60,  70, 70, 90};
        testWritePng8(testPictureDir() + "/weapon-rays.png", px.data(), width, height, width,
                      palette, 2);
    }
}

// A flagged wall bounces a 0x400 projectile six times; the seventh contact
// meets it as a wall without the flag.
TEST_F(veskWeaponTest, SixBouncesThenNone) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    tSurface* w = wall(west(), {-1, 0, 0});
    w->flags |= 0x4000;
    tThing* p = fire("shot", hero, kEast, {3.5f, 2, 1});
    tWeaponInfo& wi = p->typeInfo.weapon;
    // The explosion flag decides what the seventh contact does. The third flag is there to be seen
    // cleared by the first bounce.
    wi.typeFlags = WEAPONF_BOUNCES | WEAPONF_EXPLODES | WEAPONF_SPARES_FAMILY;
    for (int i = 1; i <= 7; ++i) {
        // Position and velocity are set back for each round, so all seven contacts are the same
        // and just the bounce counter differs.
        p->pos = {3.9f, 2, 1};
        p->moveInfo.physics.velocity = {4, 0, 0};
        tCollisionHit hit = contact(p, nullptr, w, {-1, 0, 0});
        // The answer is 1 for a bounce and for the explosion alike; the flags below tell which it
        // was.
        EXPECT_EQ(veskWeapon_HitSurface(p, w, &hit), 1);
        // The seventh contact is counted as well, although it no longer bounces.
        EXPECT_EQ(wi.bounces, (uint32_t)i);
        if (i <= 6) {
            EXPECT_FALSE(p->flags & THINGF_REMOVE) << i;
            EXPECT_LT(p->moveInfo.physics.velocity.x, 0.0f) << i;
            EXPECT_NEAR(p->orient.forward.x, -1.0f, 1e-4) << i;
            EXPECT_FALSE(wi.typeFlags & WEAPONF_SPARES_FAMILY);
        }
    }
    // The seventh exploded it.
    EXPECT_TRUE(p->flags & THINGF_REMOVE);
    EXPECT_EQ(made("blast").size(), 1u);
}

// 0x80000 bounces off any wall twice, then explodes by its other flags.
TEST_F(veskWeaponTest, BouncingTwiceOffAnything) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    tThing* p = fire("shot", hero, kEast, {1, 2, 1});
    p->typeInfo.weapon.typeFlags = WEAPONF_BOUNCES_TWICE | WEAPONF_EXPLODES;
    p->moveInfo.physics.velocity = {6, 0, 0};
    int frames = 0;
    // The cap ends the loop if the projectile never explodes; the checks after it then fail
    // instead of the test hanging.
    while (!(p->flags & THINGF_REMOVE) && frames < 400) {
        this->frames(1);
        ++frames;
    }
    EXPECT_EQ(p->typeInfo.weapon.bounces, 2u);
    EXPECT_EQ(made("blast").size(), 1u);
    // Off a script-controlled thing as well, and not a third time.
    tThing* post = make("post", west(), {2, 2, 1});
    tThing* q = fire("shot", hero, kEast, {1, 2, 1});
    // Without the explosion flag the third contact does not remove the projectile, so its velocity
    // can still be read.
    q->typeInfo.weapon.typeFlags = WEAPONF_BOUNCES_TWICE;
    for (uint32_t n = 0; n < 3; ++n) {
        q->pos = {1.6f, 2, 1};
        q->moveInfo.physics.velocity = {6, 0, 0};
        tCollisionHit hit = contact(q, post, nullptr, {-1, 0, 0});
        veskWeapon_HitThing(q, post, &hit, 0);
        // Contacts 0 and 1 throw it back from 6 along x to a clearly negative speed; at the third
        // it is no longer thrown back.
        EXPECT_EQ(q->moveInfo.physics.velocity.x < -1.0f, n < 2) << n;
    }
}

TEST_F(veskWeaponTest, AFuseExplodes550MsAfterItsFirstContact) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    tThing* p = fire("shot", hero, kEast, {3, 2, 1});
    p->typeInfo.weapon.typeFlags = WEAPONF_FUSE;
    int frames = 0;
    // The fuse flag going away is the sign of the first contact: it is exchanged for the one that
    // explodes at the end of the lifetime.
    while ((p->typeInfo.weapon.typeFlags & WEAPONF_FUSE) && frames < 100) {
        this->frames(1);
        ++frames;
    }
    ASSERT_LT(frames, 100);
    EXPECT_TRUE(p->typeInfo.weapon.typeFlags & WEAPONF_EXPLODES_AT_END);
    EXPECT_EQ(p->lifetime, 550u);
    // With no collision left a second contact cannot start the fuse again or hurt anybody.
    EXPECT_EQ(p->collideType, 0);
    EXPECT_TRUE(made("blast").empty());
    // It stays where physics put it, near the wall, until the fuse ends.
    this->frames(27);
    // 27 frames of 20 ms make 540 ms, just short of 550; the next frame reaches 560 and sets it
    // off.
    EXPECT_FALSE(p->flags & THINGF_REMOVE);
    EXPECT_GT(p->pos.x, 3.5f);
    this->frames(1);
    EXPECT_TRUE(p->flags & THINGF_REMOVE);
    ASSERT_EQ(made("blast").size(), 1u);
    // The blast is credited to the shooter and not to the projectile, which is gone.
    EXPECT_EQ(made("blast")[0]->parent, hero);
}

TEST_F(veskWeaponTest, HittingThingsAsATable) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    struct Case {
        const char* what;
        const char* victim;
        uint32_t weaponFlags;
        float damage;
        // Item flags for an item and actor flags for an actor; other victims ignore the value.
        uint32_t victimFlags; // per-type
        int deflect;
        // What veskWeapon_HitThing answers: 1 when the contact was dealt with as a hit, 0 when the
        // projectile just passes or arms its fuse.
        int result;
        const char* left; // template left behind, or ""
        bool ends;
    } cases[] = {
        {"an item passes", "gem", WEAPONF_EXPLODES, 10, 0, 0, 0, "", false},
        {"an item that stops shots", "gem", WEAPONF_EXPLODES, 10, ITEMF_STOPS_SHOTS, 0, 1, "blast",
         true},
        {"flesh", "walker", WEAPONF_FLESH_HIT, 10, 0, 0, 1, "splat", true},
        {"flesh that explodes", "walker", WEAPONF_FLESH_HIT, 10, 0x100, 0, 1, "blast", true},
        {"no damage passes an actor", "walker", 0, 0, 0, 0, 0, "", false},
        {"damage without an end", "walker", 0, 10, 0, 0, 1, "", false},
        {"deflected", "walker", WEAPONF_BOUNCES | WEAPONF_FLESH_HIT, 10, 0x2000, 1, 1, "", false},
        {"not deflected", "walker", WEAPONF_BOUNCES | WEAPONF_FLESH_HIT, 10, 0x2000, 0, 1, "splat",
         true},
        {"explodes at a cog", "post", WEAPONF_EXPLODES, 10, 0, 0, 1, "blast", true},
        {"a fuse is armed", "post", WEAPONF_FUSE, 10, 0, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        tThing* victim = make(c.victim, west(), {2, 2, 1});
        victim->flags |= THINGF_CLASS_COG;
        victim->classCog = fake::cog("victim");
        // The type information differs per type, so the flags have to go into the part that
        // matches the victim.
        if (victim->type == THING_ITEM)
            victim->typeInfo.item.typeFlags = c.victimFlags;
        else if (victim->type == THING_ACTOR)
            victim->typeInfo.actor.typeFlags = c.victimFlags;
        tThing* p = fire("shot", hero, kEast, {1.5f, 2, 1});
        // The template's own flags are replaced, so each row tests its flags alone.
        p->typeInfo.weapon.typeFlags = c.weaponFlags;
        p->typeInfo.weapon.damage = c.damage;
        g_deflect = c.deflect;
        g_messages.clear();
        g_hooks.clear();
        // Blasts and splats of earlier rows are still there, so each row counts what it adds.
        const size_t blasts = made("blast").size(), splats = made("splat").size();
        tCollisionHit hit = contact(p, victim, nullptr, {-1, 0, 0});
        EXPECT_EQ(veskWeapon_HitThing(p, victim, &hit, 0), c.result) << c.what;
        const bool damaged = !g_messages.empty();
        // The script hears of damage when the contact counts as a hit, the damage is above 0 and
        // the actor did not deflect it. An armed fuse does not hurt at the touch.
        EXPECT_EQ(damaged, c.result && !c.deflect && c.damage > 0 && c.weaponFlags != WEAPONF_FUSE)
            << c.what;
        EXPECT_EQ(made("blast").size() - blasts, std::string(c.left) == "blast" ? 1u : 0u)
            << c.what;
        EXPECT_EQ(made("splat").size() - splats, std::string(c.left) == "splat" ? 1u : 0u)
            << c.what;
        EXPECT_EQ((p->flags & THINGF_REMOVE) != 0, c.ends) << c.what;
        // An actor is asked whether it deflects just when it has flag 0x2000; for the other rows
        // the hook must stay silent.
        EXPECT_EQ(g_hooks.size(), (c.victimFlags & 0x2000) ? 1u : 0u) << c.what;
        // Both go, or the next victim would stand inside this one and the next projectile would
        // start beside an old one.
        veskThing_Free(victim);
        veskThing_Free(p);
    }
}

TEST_F(veskWeaponTest, StickingAndAttaching) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    // Sticks to the wall it meets, facing out of it.
    tThing* p = fire("shot", hero, kEast, {3, 3.5f, 1}); // clear of the doorway
    p->typeInfo.weapon.typeFlags = WEAPONF_STICKS;
    // 20 frames are 0.4 s, or 1.6 units at speed 4, enough for the 1 unit to the wall.
    frames(20);
    EXPECT_EQ(p->attachFlags & ATTACH_SURFACE, (uint32_t)ATTACH_SURFACE);
    // A stuck projectile has no size for moving any more and is kept out of currents, so it stays
    // where it hit.
    EXPECT_EQ(p->moveSize, 0.0f);
    EXPECT_TRUE(p->moveInfo.physics.flags & PHYSICS_NO_CURRENTS);
    // Attaches itself to an actor it hits.
    tThing* walker = make("walker", west(), {2, 2, 1});
    tThing* q = fire("shot", hero, kEast, {1.5f, 2, 1});
    q->typeInfo.weapon.typeFlags = WEAPONF_ATTACHES;
    tCollisionHit hit = contact(q, walker, nullptr, {-1, 0, 0});
    EXPECT_EQ(veskWeapon_HitThing(q, walker, &hit, 0), 1);
    // Held as well as attached, so that it follows the actor it hit.
    EXPECT_EQ(q->attachFlags & (ATTACH_THING | ATTACH_HELD),
              (uint32_t)(ATTACH_THING | ATTACH_HELD));
    EXPECT_EQ(q->attachedTo.thing, walker);
}

TEST_F(veskWeaponTest, LifetimeEndsAndShootableShots) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    tThing* p = fire("shot", hero, kNorth, {1, 1, 1});
    p->typeInfo.weapon.typeFlags = WEAPONF_EXPLODES_AT_END | WEAPONF_SHOOTABLE;
    p->lifetime = 2000;
    // Damage must be above 1 to matter to a shootable projectile, so exactly 1 leaves its lifetime
    // alone.
    veskThing_Damage(p, hero, 1.0f, 0);
    EXPECT_EQ(p->lifetime, 2000u); // not above 1
    veskThing_Damage(p, hero, 5.0f, 0);
    // The hit does not explode it on the spot; it shortens the 2000 ms that were left to 250.
    EXPECT_EQ(p->lifetime, 250u);
    // The explosion comes from the end of the lifetime, by the flag set above.
    veskThing_Expire(p);
    EXPECT_TRUE(p->flags & THINGF_REMOVE);
    EXPECT_EQ(made("blast").size(), 1u);
    // Without the flag it just ends.
    tThing* q = fire("shot", hero, kNorth, {1, 1, 1});
    veskThing_Expire(q);
    EXPECT_TRUE(q->flags & THINGF_REMOVE);
    EXPECT_EQ(made("blast").size(), 1u);
}

TEST_F(veskWeaponTest, NoisyShotsAndDecayInFlight) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    tThing* p = fire("shot", hero, kNorth, {1, 1, 1});
    tWeaponInfo& wi = p->typeInfo.weapon;
    wi.typeFlags = WEAPONF_NOISY | WEAPONF_DECAYS;
    wi.damage = 10;
    wi.rate = 4;
    wi.minDamage = 9;
    g_told.clear();
    for (int i = 0; i < 16; ++i) {
        // The frame number is set by hand because the noise depends on it: in frames 0 to 15 it is
        // made twice.
        veskMain_frameCount = (uint32_t)i;
        veskWeapon_ProjectileTick(p, 0.1f);
    }
    EXPECT_EQ(g_told.size(), 2u);
    // At 4 a second each tick of 0.1 s takes 0.4: 9.6, 9.2, and then the minimum of 9 holds
    // although 8.8 would follow.
    EXPECT_EQ(wi.damage, 9.0f);
}

TEST_F(veskWeaponTest, TrackShotsPrintsTheWall) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    tThing* p = fire("shot", hero, kEast, {3, 2, 1});
    // Debug flag 0x40 turns on the line about each wall that is hit.
    veskMain_state.debugModeFlags = 0x40;
    fake::g_console.clear();
    tSurface* w = wall(west(), {-1, 0, 0});
    tCollisionHit hit = contact(p, nullptr, w, {-1, 0, 0});
    veskWeapon_HitSurface(p, w, &hit);
    ASSERT_EQ(fake::g_console.size(), 1u);
    EXPECT_EQ(fake::g_console[0],
              "Weapon hit surface " + std::to_string(w->index) + ", sector 0, material '" +
                  std::string(w->face.material ? w->face.material->name : "none") + "'.\n");
    // A sky swallows it.
    w->flags |= SURFACE_CEILING_SKY;
    tThing* q = fire("shot", hero, kEast, {3, 2, 1});
    // The hit is used again for the second projectile. The sky takes the shot as dealt with, and
    // the projectile goes without a blast.
    EXPECT_EQ(veskWeapon_HitSurface(q, w, &hit), 1);
    EXPECT_TRUE(q->flags & THINGF_REMOVE);
    EXPECT_EQ(made("blast").size(), 0u);
}

TEST_F(veskWeaponTest, ThePlayersShotWarnsTheActorInItsPath) {
    ASSERT_NE(loadWeapons(), nullptr);
    tThing* hero = make("player", west(), {0.3f, 2, 1});
    tThing* walker = make("walker", west(), {2.5f, 2, 1});
    // Not a real block: it just has to be non-null, since the recording service does not look into
    // it. It is cleared at the end, before the level is taken down.
    walker->aiBlock = reinterpret_cast<tAIBlock*>(walker); // any block
    fake::g_players.localThing = hero;
    // The flag is set on the template so that the projectile has it from the start; the warning
    // goes out during the firing call itself.
    veskTemplate_Find("shot")->typeInfo.weapon.typeFlags |= WEAPONF_WARNS;
    g_told.clear();
    tThing* p = fire("shot", hero, kEast, {1, 2, 1});
    EXPECT_EQ(g_told, (Strings{"event 4096 " + fake::who(p)}));
    // At difficulty 0 the actor gets no warning from the same shot.
    veskMain_state.difficulty = 0;
    g_told.clear();
    fire("shot", hero, kEast, {1, 2, 1});
    EXPECT_TRUE(g_told.empty());
    walker->aiBlock = nullptr;
    fake::g_players.localThing = nullptr;
}

} // namespace

namespace {

// Each sample projectile fired in the sample level at a scripted crate.
TEST_F(veskWeaponTest, TheSampleProjectilesInTheSampleLevel) {
    // The level comes from a file and not from the fixture's rooms, so the world is made, set as
    // current and then loaded.
    world = veskWorld_New();
    veskWorld_SetCurrent(world);
    ASSERT_EQ(veskWorld_Load(world, "level1.vxl"), 1) << testSinks().error;
    tThing* hero = veskThing_GetByIndex(0);
    ASSERT_NE(hero, nullptr);
    tSector* hall = &world->sectors[0];
    // The shots end in a harmless flash; the thermal in the level's blast.
    struct Case {
        const char* templ;
        int frames;
        bool trail, damage, bounced;
        const char* left;
    } cases[] = {
        {"bolt", 50, false, true, false, "flash"},
        {"grenade", 100, false, false, false, "blast"},
        {"bouncer", 200, false, true, true, "flash"},
        {"beam", 1, true, true, false, "flash"},
        {"zigzag", 1, true, true, false, "flash"},
    };
    for (const Case& c : cases) {
        // The crate stands 2.5 units ahead on the line of fire, at the same height as the shot.
        tThing* crate = make("crate", hall, {5, 6, 0.25f});
        crate->flags |= THINGF_CLASS_COG;
        crate->classCog = fake::cog("crate");
        const size_t blasts = made(c.left).size(), sparks = made("spark").size();
        g_messages.clear();
        tVector3 aim = kEast, at = {2.5f, 6, 0.25f};
        tThing* p =
            veskWeapon_Fire(hero, veskTemplate_Find(c.templ), &aim, &at, nullptr, -1, 1, 0, 0);
        ASSERT_NE(p, nullptr) << c.templ;
        uint32_t bounces = 0;
        for (int i = 0; i < c.frames && !(p->flags & THINGF_REMOVE); ++i) {
            // Read before the frame runs, because the projectile may be gone after it and its slot
            // no longer hold the count.
            bounces = p->typeInfo.weapon.bounces;
            frames(1);
        }
        // Past a fuse or a lifetime.
        for (int i = 0; i < 150 && p->type != THING_FREE && !(p->flags & THINGF_REMOVE); ++i) {
            bounces = p->typeInfo.weapon.bounces;
            frames(1);
        }
        EXPECT_TRUE(p->type == THING_FREE || (p->flags & THINGF_REMOVE)) << c.templ;
        // Exactly one more than before: a projectile that exploded twice would show here.
        EXPECT_EQ(made(c.left).size(), blasts + 1) << c.templ;
        EXPECT_EQ(made("spark").size() > sparks, c.trail) << c.templ;
        bool damaged = false;
        for (const std::string& m : g_messages)
            damaged |= m.rfind("thing " + fake::who(crate) + " damaged", 0) == 0;
        EXPECT_EQ(damaged, c.damage) << c.templ;
        if (c.bounced) {
            EXPECT_EQ(bounces, 2u) << c.templ;
        }
        veskThing_Free(crate);
        // Flashes and blasts are removed between rows so that a blast cannot reach the next crate.
        for (tThing* b : made(c.left)) veskThing_Free(b);
    }
}

// A gunner's bolt meets the player standing against the hall's west wall:
// it hurts once, by its own damage, and ends there. Glancing off, it lay
// between the player and the wall and hurt again at every touch; and the
// blast it left, the barrel's of the same name, burnt the player too.
TEST_F(veskWeaponTest, TheSampleBoltHurtsThePlayerAtAWallOnce) {
    world = veskWorld_New();
    veskWorld_SetCurrent(world);
    ASSERT_EQ(veskWorld_Load(world, "level1.vxl"), 1) << testSinks().error;
    tThing* player = veskThing_GetByIndex(0);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->type, THING_PLAYER);
    tThing* gunner = nullptr;
    // The gunner is found by its name in the level, so its index may change when the level is
    // edited.
    for (int32_t i = 0; i <= world->lastThing; ++i)
        if (!strcmp(world->things[i].name, "gunner1")) gunner = &world->things[i];
    ASSERT_NE(gunner, nullptr);
    tSector* hall = &world->sectors[0];
    const tVector3 atWall = {0.19f, 5.5f, 0.2f};
    veskThing_SetPosOrient(player, &atWall, &player->orient);
    // Setting the position alone does not have to change the sector, so the player is moved into
    // the hall if it started elsewhere.
    if (player->sector != hall) veskThing_MoveToSector(player, hall, 1);
    const float health = player->typeInfo.actor.health;
    tVector3 aim = {-1, 0, 0}, at = {1.5f, 5.5f, 0.25f};
    tThing* bolt =
        veskWeapon_Fire(gunner, veskTemplate_Find("bolt"), &aim, &at, nullptr, -1, 1, 0, 0);
    ASSERT_NE(bolt, nullptr);
    // The slot of a removed bolt can be taken by a new thing. The signature tells the two apart,
    // so a reused slot also counts as the bolt being gone.
    const uint32_t signature = bolt->signature;
    frames(25);
    EXPECT_TRUE(bolt->type == THING_FREE || (bolt->flags & THINGF_REMOVE) ||
                bolt->signature != signature);
    // One hit of the bolt's own 10 damage, with nothing added by what it leaves behind.
    EXPECT_EQ(player->typeInfo.actor.health, health - 10.0f);
    // The player goes on pressing into the wall, past where the bolt hit.
    for (int i = 0; i < 100; ++i) {
        // Set again each frame, since the wall stops the player and one push would not last the
        // 100 frames.
        player->moveInfo.physics.velocity = {-1.0f, 0.0f, 0.0f};
        frames(1);
    }
    EXPECT_EQ(player->typeInfo.actor.health, health - 10.0f);
}

} // namespace

namespace {

// A thermal thrown across the empty hall meets only the floor: it flies,
// bounces along it and blows up where it comes to lie, well within 4 s.
TEST_F(veskWeaponTest, TheSampleThermalBlowsUpWhereItLands) {
    world = veskWorld_New();
    veskWorld_SetCurrent(world);
    ASSERT_EQ(veskWorld_Load(world, "level1.vxl"), 1) << testSinks().error;
    tThing* hero = veskThing_GetByIndex(0);
    ASSERT_NE(hero, nullptr);
    // The level may hold blasts already, so the one of the thermal is found by the count going up
    // by one.
    const size_t blasts = made("blast").size();
    const tVector3 at = {2.5f, 6, 0.25f};
    tThing* p = fire("grenade", hero, kEast, at);
    ASSERT_NE(p, nullptr);
    // Seen in flight.
    EXPECT_EQ(p->render.type, (uint32_t)RENDERTHING_SPRITE);
    float lowest = at.z, furthest = 0;
    bool rose = false;
    int frame = 0;
    for (; frame < 200 && p->type != THING_FREE && !(p->flags & THINGF_REMOVE); ++frame) {
        // Taken before the frame, so a fall faster than 0.5 that has turned into a climb
        // afterwards can be recognised as a bounce.
        const float vz = p->moveInfo.physics.velocity.z;
        frames(1);
        // The position must not be read once the projectile is gone, as the slot may be free by
        // then.
        if (p->type == THING_FREE || (p->flags & THINGF_REMOVE)) break;
        // A fall turned upwards by the floor is a bounce.
        rose |= vz < -0.5f && p->moveInfo.physics.velocity.z > 0;
        lowest = std::min(lowest, p->pos.z);
        furthest = std::max(furthest, p->pos.x - at.x);
    }
    // 200 frames of 0.02 s are the 4 s allowed; reaching the count means that it was still lying
    // there.
    EXPECT_LT(frame, 200) << "no blast within 4 s";
    EXPECT_TRUE(rose) << "it never bounced";
    EXPECT_GT(furthest, 1.0f) << "it never flew";
    const std::vector<tThing*> now = made("blast");
    ASSERT_EQ(now.size(), blasts + 1);
    // The blast has to be where the thermal came to rest, which is near the furthest point it
    // reached, and not back where it was thrown.
    EXPECT_NEAR(now.back()->pos.x - at.x, furthest, 0.3f);
    EXPECT_LT(now.back()->pos.z, at.z);
}

} // namespace
