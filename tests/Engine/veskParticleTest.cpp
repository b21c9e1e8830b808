/*
 * Checks particle clouds from both their sources: files, which are loaded once into the world's
 * list and shared, and template words, which scatter a new cloud for a thing. A thing that shows a
 * loaded cloud gets a copy, because ticking changes cels, radius and particle count in place. The
 * tests make things from templates, tick them with fixed time steps and look at the cloud each one
 * holds. Random results are kept repeatable by seeding the generator before the things are made,
 * so the order of creation matters.
 */
#include "Engine/veskParticle.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Engine/veskThing.h"
#include "General/stdRand.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxParticle.h"
#include "ThingFixture.h"

namespace {

class veskParticleTest : public fake::ThingTest {
protected:
    // Two rooms with the templates and room for eight things.
    tWorld* level(std::vector<dg::VxlTemplate> templates, std::vector<dg::VxlThing> things = {}) {
        tWorld* w = load(rooms(std::move(templates), std::move(things), 8));
        // The ASSERT macros return without a value and can't be used in a function that returns
        // one. The failure is only recorded here, so callers have to test the pointer themselves
        // before using it.
        EXPECT_NE(w, nullptr) << testSinks().error;
        return w;
    }
    // Places the thing in the first room of the current world, so level has to be called first.
    // The result may be null; cloudOf accepts that.
    tThing* make(const char* templ) {
        tVector3 at = {2, 2, 1.5f};
        return veskThing_Create(veskTemplate_Find(templ), &at, &gfxMatrix_identity,
                                &veskWorld_pCurWorld->sectors[0], nullptr);
    }
    static tParticleCloud* cloudOf(tThing* t) {
        // The shown field can hold a model as well, so it is read as a cloud only once the render
        // type says so.
        return t && t->render.type == RENDERTHING_PARTICLES ? t->render.shown.cloud : nullptr;
    }
};

// The trailing space lets tests append more words. A later word overrides an earlier one: with
// "count=10" added, the cloud has 10 particles and not 256.
const char kEmbers[] = "type=particle material=flare.mat elementsize=0.05 count=256 ";

TEST_F(veskParticleTest, FindOrLoad) {
    tWorld* w = level({});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->particles, nullptr);
    tParticleCloud* c = veskParticle_Load("sample.par");
    ASSERT_EQ(c, &w->particles[0]);
    // The list is made by the first load and has a fixed size, unlike the models' list, which is
    // sized from the level.
    EXPECT_EQ(w->sizeParticles, VESKPARTICLE_LIST_SIZE);
    EXPECT_EQ(c->numParticles, 96u);
    EXPECT_EQ(veskParticle_Load("sample.par"), c);
    EXPECT_EQ(veskParticle_IsLoaded(c), 1);
    // No default for a cloud.
    EXPECT_EQ(veskParticle_Load("missing.par"), nullptr);
    EXPECT_EQ(veskParticle_Load("..\\par\\sample.par"), nullptr);
    // The text ends after its header, so the load fails part of the way through. It must leave no
    // record behind, which the count of 1 below confirms.
    ASSERT_EQ(dg::writeFile(tempPath("misc/par/broken.par"), "section: header\npar 1.0\n"), 1);
    EXPECT_EQ(veskParticle_Load("broken.par"), nullptr);
    EXPECT_EQ(w->numParticles, 1u);
    // A full list.
    w->sizeParticles = 1;
    ASSERT_EQ(dg::writeFile(tempPath("misc/par/other.par"), dg::parText(dg::sampleCloud())), 1);
    EXPECT_EQ(veskParticle_Load("other.par"), nullptr);
    // The real size is put back before the world is freed, since only the test had lowered it.
    w->sizeParticles = VESKPARTICLE_LIST_SIZE;
    // Freed with the world and out of the hash.
    veskWorld_Free(w);
    EXPECT_EQ(w->particles, nullptr);
    w = level({});
    c = veskParticle_Load("sample.par");
    EXPECT_EQ(c, &w->particles[0]);
}

TEST_F(veskParticleTest, ScatteredClouds) {
    tWorld* w = level({
        fake::templ("all", "none", std::string(kEmbers) + "minsize=0.5 range=1.0"),
        fake::templ("point", "none", std::string(kEmbers) + "minsize=0.8 range=0.3"),
        fake::templ("cone", "none",
                    std::string(kEmbers) + "minsize=1 range=1 pitchrange=10 yawrange=10"),
        fake::templ("cels", "none", std::string(kEmbers) + "typeflags=0x14 range=1"),
    });
    ASSERT_NE(w, nullptr);
    // The seed fixes the scatter, so the checks on octants and cels below give the same result on
    // each run.
    stdRand_Seed(7);

    // Ranges 0 spread the particles all round, between the two radii.
    tParticleCloud* all = cloudOf(make("all"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(veskParticle_IsLoaded(all), 0);
    EXPECT_EQ(all->numParticles, 256u);
    EXPECT_EQ(all->radius, 1.0f);
    EXPECT_EQ(all->lightingMode, 2);
    std::set<int> octants;
    for (uint32_t i = 0; i < all->numParticles; ++i) {
        const tVector3& p = all->positions[i];
        float r = gfxVector_Len3(&p);
        // The small slack on both bounds allows for rounding when a direction is scaled to its
        // distance.
        EXPECT_GE(r, 0.5f - 1e-4f) << i;
        EXPECT_LE(r, 1.0f + 1e-4f) << i;
        // The signs of x, y and z become bits 0, 1 and 2, giving a number from 0 to 7. A particle
        // at (0.3, -0.2, 0.1) gives 1 + 0 + 4 = 5. Eight different numbers mean that particles lie
        // on all sides.
        octants.insert((p.x > 0) | (p.y > 0) << 1 | (p.z > 0) << 2);
        EXPECT_EQ(all->cels[i], -1) << i;
    }
    EXPECT_EQ(octants.size(), 8u);

    // A minimum above the maximum puts every particle at the minimum.
    tParticleCloud* point = cloudOf(make("point"));
    ASSERT_NE(point, nullptr);
    for (uint32_t i = 0; i < point->numParticles; ++i)
        EXPECT_NEAR(gfxVector_Len3(&point->positions[i]), 0.8f, 1e-3f) << i;

    // Ranges of 10 degrees keep them within 10 degrees of pitch and yaw
    // about straight ahead.
    tParticleCloud* cone = cloudOf(make("cone"));
    ASSERT_NE(cone, nullptr);
    // The radius is 1, so y is the cosine of the angle from straight ahead. With pitch and yaw
    // both at 10 degrees it is 0.985 × 0.985 = 0.970, about 14 degrees off, so the bound is the
    // cosine of 15 degrees, 0.966.
    for (uint32_t i = 0; i < cone->numParticles; ++i)
        EXPECT_GT(cone->positions[i].y, std::cos(15.0f * (float)M_PI / 180.0f)) << i;

    // Random starting cels over the material's four, drawn unlit.
    tParticleCloud* cels = cloudOf(make("cels"));
    ASSERT_NE(cels, nullptr);
    EXPECT_EQ(cels->lightingMode, 0);
    std::set<int32_t> seen(cels->cels, cels->cels + cels->numParticles);
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3}));
}

// A cloud with the thinning flag and a positive rate loses some particles each time its life runs
// out and gets a short new life. Without the flag, or with a negative rate, the thing goes at the
// first expiry with all its particles.
TEST_F(veskParticleTest, ThinningAtTheEndOfLife) {
    tWorld* w = level({
        fake::templ("thin", "none",
                    std::string(kEmbers) + "count=10 typeflags=0x8 rate=25 timer=0.05"),
        fake::templ("negative", "none", std::string(kEmbers) + "typeflags=0x8 rate=-5 timer=0.05"),
        fake::templ("plain", "none", std::string(kEmbers) + "timer=0.05"),
    });
    ASSERT_NE(w, nullptr);
    stdRand_Seed(3);
    tThing* t = make("thin");
    ASSERT_NE(cloudOf(t), nullptr);
    std::vector<uint32_t> counts;
    for (int frame = 0; frame < 6 && !(t->flags & THINGF_REMOVE); ++frame) {
        // The tick of 200 ms is longer than both the first life of 50 ms and any renewed one, at
        // most 101 ms, so each pass is one expiry.
        veskThing_TickAll(0.2f, 200);
        // The cloud can still be read on the pass that marks the thing for removal, because
        // freeing is left to a later tick.
        counts.push_back(cloudOf(t)->numParticles);
        if (!(t->flags & THINGF_REMOVE)) {
            EXPECT_GE(t->lifetime, 1u);
            EXPECT_LE(t->lifetime, 101u);
        }
    }
    // 2 a time (25 × 0.1) until no more than 2 are left; then it goes.
    EXPECT_EQ(counts, (std::vector<uint32_t>{8, 6, 4, 2, 2}));
    EXPECT_TRUE(t->flags & THINGF_REMOVE);
    for (const char* name : {"negative", "plain"}) {
        tThing* other = make(name);
        veskThing_TickAll(0.2f, 200);
        EXPECT_TRUE(other->flags & THINGF_REMOVE) << name;
        EXPECT_EQ(cloudOf(other)->numParticles, 256u) << name;
    }
    veskThing_TickAll(0.2f, 200);
    EXPECT_EQ(t->type, THING_FREE);
}

// Both things start from the same cels and receive the same ticks, so a difference between them
// can only come from random steps taken for each thing separately.
TEST_F(veskParticleTest, ThingsOfOneCloudStepTheirCelsApart) {
    tWorld* w = level(
        {fake::templ("burst", "none", "type=particle particle=sample.par typeflags=0x20 timer=1")});
    ASSERT_NE(w, nullptr);
    const tParticleCloud* loaded = &w->particles[0];
    // The starting cels are copied out, both to measure the steps of the two things and to show at
    // the end that the shared cloud was not touched.
    const std::vector<int32_t> before(loaded->cels, loaded->cels + loaded->numParticles);
    stdRand_Seed(11);
    tThing* a = make("burst");
    tThing* b = make("burst");
    tParticleCloud* ca = cloudOf(a);
    tParticleCloud* cb = cloudOf(b);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    // Copies with arrays of their own and the loaded cloud's radius.
    EXPECT_NE(ca, loaded);
    EXPECT_NE(ca->cels, loaded->cels);
    EXPECT_EQ(ca->radius, loaded->radius);
    EXPECT_EQ(a->typeInfo.particle.count, 96);
    EXPECT_EQ(a->typeInfo.particle.material, loaded->material);
    // Twenty ticks of 0.05 make one second. The particle tick is called directly, so only cel
    // stepping is exercised and not the rest of the thing's tick.
    for (int frame = 0; frame < 20; ++frame) {
        veskParticle_Tick(a, 0.05f);
        veskParticle_Tick(b, 0.05f);
    }
    int differ = 0, stepped = 0;
    for (uint32_t i = 0; i < loaded->numParticles; ++i) {
        differ += ca->cels[i] != cb->cels[i];
        stepped += ca->cels[i] != before[i];
        // Only forwards, never past the last cel.
        EXPECT_GE(ca->cels[i], before[i]) << i;
        EXPECT_LE(ca->cels[i], 3) << i;
    }
    // The limits are far below the 96 particles, so the test asks for clear movement and
    // difference without fixing exact random results.
    EXPECT_GT(stepped, 10);
    EXPECT_GT(differ, 10);
    EXPECT_EQ(std::vector<int32_t>(loaded->cels, loaded->cels + loaded->numParticles), before);
}

// Growth acts on three things at once: the scale kept in the thing, the axes of its orientation
// and the radius of its own cloud.
TEST_F(veskParticleTest, GrowthScalesTheThingAndItsCloud) {
    tWorld* w = level({fake::templ("grow", "none",
                                   std::string(kEmbers) + "typeflags=0x1 maxthrust=2 range=0.5")});
    ASSERT_NE(w, nullptr);
    tThing* t = make("grow");
    tParticleCloud* c = cloudOf(t);
    ASSERT_NE(c, nullptr);
    veskParticle_Tick(t, 0.5f);
    EXPECT_EQ(t->typeInfo.particle.scale, 2.0f);
    EXPECT_EQ(t->typeInfo.particle.elapsed, 0.5f);
    // The identity axes have length 1, so after one doubling they have length 2. The orientation
    // carries the scale and is no longer a pure rotation.
    EXPECT_FLOAT_EQ(t->orient.right.x, 2.0f);
    EXPECT_FLOAT_EQ(t->orient.up.z, 2.0f);
    EXPECT_FLOAT_EQ(c->radius, 1.0f);
    // Below a hundredth the scale is brought back to one.
    t->typeInfo.particle.scale = 0.005f;
    veskParticle_Tick(t, 0.5f);
    EXPECT_EQ(t->typeInfo.particle.scale, 0.01f);
    // The radius starts at 0.5 from the range and doubles with each tick, to 1 and then 2.
    // Overwriting the scale field in between does not change that.
    EXPECT_FLOAT_EQ(c->radius, 2.0f);
}

TEST_F(veskParticleTest, WordsAndCloudsOfThingLines) {
    // A thing line's own "particle" word comes after the thing was set up:
    // it still gets a copy, and the loaded cloud is never freed with it.
    tWorld* w = level({fake::templ("spark", "none", std::string(kEmbers) + "count=4"),
                       fake::templ("burst", "none", "type=particle particle=sample.par")},
                      {fake::thingLine(0, "spark", 0, "particle=sample.par"),
                       fake::thingLine(1, "burst", 0), fake::thingLine(2, "spark", 0, "count=x")});
    ASSERT_NE(w, nullptr);
    for (int i : {0, 1}) {
        tParticleCloud* c = cloudOf(&w->things[i]);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(veskParticle_IsLoaded(c), 0) << i;
        EXPECT_EQ(c->numParticles, 96u) << i;
    }
    // The word with "x" is refused, so this thing keeps the template's count of 4.
    EXPECT_EQ(cloudOf(&w->things[2])->numParticles, 4u);
    // If the thing held the loaded cloud itself, freeing it would take the world's record with it
    // and the next line would read freed memory.
    veskThing_Free(&w->things[0]);
    EXPECT_EQ(w->particles[0].numParticles, 96u);

    struct Case {
        const char* word;
        int taken;
    } cases[] = {{"typeflags=2c", 1},       {"typeflags=zz", 0}, {"count=12", 1},
                 {"count=99999999999", 0},  {"rate=2.5", 1},     {"range=far", 0},
                 {"material=grate.mat", 1}, {"health=3", 0}};
    // The words are applied in turn to one thing, so a refused word also has to leave the value
    // set before it: "zz" must not disturb 0x2c, nor the oversized count the 12.
    tThing* t = &w->things[1];
    for (const Case& c : cases) {
        fake::Args args(c.word);
        EXPECT_EQ(veskThing_ParseParam(&stdConffile_cur.args.args[0], t), c.taken) << c.word;
    }
    const tParticleInfo& p = t->typeInfo.particle;
    // Type flags are read as hexadecimal with or without the 0x prefix: "2c" is 2 × 16 + 12 = 44.
    EXPECT_EQ(p.typeFlags, 0x2cu);
    EXPECT_EQ(p.count, 12);
    EXPECT_EQ(p.rate, 2.5f);
    EXPECT_STREQ(p.material->name, "grate.mat");
}

} // namespace
