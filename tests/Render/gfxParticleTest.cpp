/*
 * Tests particle clouds from file text to drawn squares. The first fixture loads, copies, writes
 * and refuses clouds through temporary files; the second places a cloud in a render scene and
 * checks the polygons that reach a recording rasterizer. A cloud keeps its positions and cels in
 * two arrays with the same index, and ownsArrays says whether they belong to it. A cloud names a
 * material, so both fixtures add theirs in SetUp before a cloud is made, and the tests free their
 * clouds before the materials go.
 */
#include "Render/gfxParticle.h"

#include <cstring>
#include <memory>
#include <string>

#include "TestHost.h"
#include "TestMaterials.h"
#include "dgPar.h"

namespace {

class gfxParticleTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The materials are placed in the temporary folder, so HostTest must be set up first.
        // TearDown goes the other way round and drops them before the host.
        materials = std::make_unique<TestMaterials>(tempDir());
        dg::MatFile sparks;
        // Four cels make 0 to 3 the valid cel numbers, besides -1; the cases with cels 4 and 9
        // rely on this.
        sparks.cels = {dg::matSolidCel(10), dg::matSolidCel(20), dg::matSolidCel(30),
                       dg::matSolidCel(40)};
        ASSERT_NE(sparks4 = materials->add("sparks.mat", sparks), nullptr);
    }
    void TearDown() override {
        materials.reset();
        HostTest::TearDown();
    }

    // Five particles on sparks.mat, cels -1 and 0..3.
    static dg::ParFile sampleFile() {
        dg::ParFile f;
        f.size = 0.25f;
        // The name is in capitals while the material was added in lower case, so a successful load
        // also shows that case does not matter.
        f.material = "SPARKS.MAT";
        f.lightingMode = 2;
        f.radius = 1.5f;
        f.insertOffset = {0.0f, 0.125f, -0.5f};
        // For i = 3 this gives the position (0.75, -3, 0.5) and cel 2.
        for (int i = 0; i < 5; ++i)
            f.particles.push_back({(float)i * 0.25f, -(float)i, 0.5f, i - 1});
        return f;
    }

    // The caller frees the cloud; the result is null when the file is refused.
    tParticleCloud* load(const dg::ParFile& f, const char* name = "cloud.par") {
        writeFile(name, dg::parText(f));
        return gfxParticle_Load(tempPath(name).c_str());
    }

    std::unique_ptr<TestMaterials> materials;
    tMaterial* sparks4 = nullptr;
};

TEST_F(gfxParticleTest, ReadsAFile) {
    for (bool crlf : {false, true}) {
        dg::ParFile f = sampleFile();
        f.crlf = crlf;
        tParticleCloud* cloud = load(f);
        ASSERT_NE(cloud, nullptr) << testSinks().error;
        EXPECT_STREQ(cloud->name, "cloud.par");
        EXPECT_EQ(cloud->size, 0.25f);
        // The file has no such field: it is worked out on loading as half the size, 0.25 / 2.
        EXPECT_EQ(cloud->halfSize, 0.125f);
        EXPECT_EQ(cloud->material, sparks4);
        EXPECT_EQ(cloud->lightingMode, 2);
        EXPECT_EQ(cloud->radius, 1.5f);
        EXPECT_EQ(cloud->insertOffset.y, 0.125f);
        EXPECT_EQ(cloud->insertOffset.z, -0.5f);
        EXPECT_EQ(cloud->ownsArrays, 1);
        ASSERT_EQ(cloud->numParticles, 5u);
        EXPECT_EQ(cloud->positions[3].x, 0.75f);
        EXPECT_EQ(cloud->positions[3].y, -3.0f);
        EXPECT_EQ(cloud->cels[0], -1);
        EXPECT_EQ(cloud->cels[4], 3);
        gfxParticle_Free(cloud);
    }
}

TEST_F(gfxParticleTest, CountsAndCelsAreChecked) {
    dg::ParFile full = sampleFile();
    // 256 is the largest count allowed; the first case below tries 257.
    full.particles.assign(256, {0.5f, 0.5f, 0.5f, 1});
    tParticleCloud* cloud = load(full);
    ASSERT_NE(cloud, nullptr) << testSinks().error;
    EXPECT_EQ(cloud->numParticles, 256u);
    gfxParticle_Free(cloud);

    // A cloud without particles is valid and loads with a count of 0.
    dg::ParFile none = sampleFile();
    none.particles.clear();
    cloud = load(none);
    ASSERT_NE(cloud, nullptr) << testSinks().error;
    EXPECT_EQ(cloud->numParticles, 0u);
    gfxParticle_Free(cloud);

    // countOverride makes the file state a count that differs from its number of particle lines.
    // An override of 6 over five lines makes the reader run out of input, and 1LL << 31 is
    // 2147483648, one more than a signed 32-bit number can hold.
    struct Case {
        const char* what;
        void (*edit)(dg::ParFile&);
        size_t keep; // bytes of the text kept; 0 keeps all
    } cases[] = {
        {"257 particles", [](dg::ParFile& f) { f.particles.assign(257, {}); }, 0},
        {"a negative count", [](dg::ParFile& f) { f.countOverride = -1; }, 0},
        {"a huge count", [](dg::ParFile& f) { f.countOverride = 1LL << 31; }, 0},
        {"fewer lines than the count", [](dg::ParFile& f) { f.countOverride = 6; }, 0},
        {"a cel at the cel count", [](dg::ParFile& f) { f.particles[2].cel = 4; }, 0},
        {"a material that does not load", [](dg::ParFile& f) { f.material = "none.mat"; }, 0},
        {"cut in the header", [](dg::ParFile&) {}, 90},
        {"cut in a particle", [](dg::ParFile&) {}, 330},
    };
    for (const Case& c : cases) {
        dg::ParFile f = sampleFile();
        c.edit(f);
        std::string text = dg::parText(f);
        // Cuts the text in the middle of a line to imitate a file that ends too early.
        if (c.keep) text.resize(c.keep);
        writeFile("bad.par", text);
        testSinks().clear();
        EXPECT_EQ(gfxParticle_Load(tempPath("bad.par").c_str()), nullptr) << c.what;
        EXPECT_NE(testSinks().error, "") << c.what;
    }

    // Lines that do not match their pattern.
    const std::string good = dg::parText(sampleFile());
    // Each pair breaks one line: a wrong keyword, a missing value, too few numbers, a particle
    // number without its colon. The first pair gives the list its type, and the others are
    // converted to it.
    for (auto [from, to] : {std::pair{"SIZE ", "SIZES "},
                            {"LIGHTINGMODE 2", "LIGHTINGMODE"},
                            {"INSERT OFFSET 0.000000 0.125000", "INSERT OFFSET 0.0"},
                            {"   4: ", "   4 "}}) {
        std::string text = good;
        size_t at = text.find(from);
        // If the text were not found the edit would test nothing, and replace would throw on that
        // position.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, strlen(from), to);
        writeFile("edited.par", text);
        EXPECT_EQ(gfxParticle_Load(tempPath("edited.par").c_str()), nullptr) << from;
    }
}

TEST_F(gfxParticleTest, AFailedParseLeavesNoArrays) {
    dg::ParFile f = sampleFile();
    // The bad cel is on the last particle, so the parse fails only after four good ones have been
    // read.
    f.particles[4].cel = 9;
    writeFile("late.par", dg::parText(f));
    tParticleCloud cloud;
    // Fills every field with a value that is neither zero nor null. The zeros and nulls expected
    // below must then have been written by the failed parse itself.
    memset(&cloud, 0x5A, sizeof cloud);
    EXPECT_EQ(gfxParticle_Parse(tempPath("late.par").c_str(), &cloud), 0);
    EXPECT_EQ(cloud.positions, nullptr);
    EXPECT_EQ(cloud.cels, nullptr);
    EXPECT_EQ(cloud.numParticles, 0u);
    // After a failed parse both array pointers are null, and freeing the entry has to cope with
    // that.
    gfxParticle_FreeEntry(&cloud);
}

TEST_F(gfxParticleTest, NewAndInitRefuseCountsOutsideTheBuffer) {
    // The last argument says whether the cloud gets arrays of its own. Counts outside 0 to 256 are
    // refused: New returns null and Init returns 0.
    EXPECT_EQ(gfxParticle_New(257, 0.1f, sparks4, 0, 1), nullptr);
    EXPECT_EQ(gfxParticle_New(-1, 0.1f, sparks4, 0, 1), nullptr);
    tParticleCloud cloud;
    memset(&cloud, 0, sizeof cloud);
    EXPECT_EQ(gfxParticle_Init(&cloud, 300, 0.1f, sparks4, 0, 1), 0);
    EXPECT_EQ(gfxParticle_Init(&cloud, -7, 0.1f, sparks4, 0, 1), 0);

    tParticleCloud* made = gfxParticle_New(256, 0.5f, sparks4, 3, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->halfSize, 0.25f);
    EXPECT_EQ(made->radius, 0.0f);
    // Entry 255 is the last, so these two checks show that the arrays are filled to their end,
    // with positions at zero and cels at -1.
    EXPECT_EQ(made->positions[255].z, 0.0f);
    EXPECT_EQ(made->cels[255], -1);
    gfxParticle_Free(made);

    // With 0 as the last argument the cloud has a count but null arrays. Whoever makes it must
    // supply them before the particles are read.
    tParticleCloud* borrowed = gfxParticle_New(8, 0.5f, sparks4, 3, 0);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->positions, nullptr);
    EXPECT_EQ(borrowed->cels, nullptr);
    gfxParticle_Free(borrowed);
}

TEST_F(gfxParticleTest, ACopyOwnsItsArraysAndKeepsTheRadius) {
    tParticleCloud* tmpl = load(sampleFile());
    ASSERT_NE(tmpl, nullptr);
    tParticleCloud* copy = gfxParticle_Copy(tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numParticles, 5u);
    EXPECT_EQ(copy->size, 0.25f);
    EXPECT_EQ(copy->material, sparks4);
    EXPECT_EQ(copy->lightingMode, 2);
    // gfxParticle_New starts the radius at 0, so a copy has to carry it over from its source.
    EXPECT_EQ(copy->radius, 1.5f);
    EXPECT_EQ(copy->ownsArrays, 1);
    EXPECT_NE(copy->positions, tmpl->positions);
    EXPECT_EQ(copy->positions[4].y, -4.0f);
    EXPECT_EQ(copy->cels[4], 3);
    // Changes to the copy must not show in the template, which would happen if the two shared an
    // array.
    copy->positions[4].y = 9.0f;
    copy->cels[4] = 0;
    EXPECT_EQ(tmpl->positions[4].y, -4.0f);
    EXPECT_EQ(tmpl->cels[4], 3);
    gfxParticle_Free(copy);
    // Read after the copy is gone: freeing it must leave the template's arrays alive.
    EXPECT_EQ(tmpl->positions[2].x, 0.5f);
    gfxParticle_Free(tmpl);
}

TEST_F(gfxParticleTest, WrittenCloudsReadBack) {
    tParticleCloud* cloud = load(sampleFile());
    ASSERT_NE(cloud, nullptr);
    // -1/3 has no finite decimal form, so positions are compared within 1e-6. The 2.0e-6 must
    // therefore come back as at least about 1e-6, which a writer that rounds small values to zero
    // would fail.
    cloud->positions[1] = {-1.0f / 3.0f, 100.5f, 2.0e-6f};
    const std::string path = tempPath("again.par");
    ASSERT_EQ(gfxParticle_Write(path.c_str(), cloud, "cloud.par"), 1);
    tParticleCloud* back = gfxParticle_Load(path.c_str());
    ASSERT_NE(back, nullptr) << testSinks().error;
    // These values, such as 0.25 and 1.5, are exact both in binary and in a short decimal, so they
    // can be compared for equality.
    EXPECT_EQ(back->size, cloud->size);
    EXPECT_EQ(back->material, cloud->material);
    EXPECT_EQ(back->lightingMode, cloud->lightingMode);
    EXPECT_EQ(back->radius, cloud->radius);
    EXPECT_EQ(back->insertOffset.z, cloud->insertOffset.z);
    ASSERT_EQ(back->numParticles, cloud->numParticles);
    for (uint32_t i = 0; i < cloud->numParticles; ++i) {
        EXPECT_NEAR(back->positions[i].x, cloud->positions[i].x, 1e-6f) << i;
        EXPECT_NEAR(back->positions[i].y, cloud->positions[i].y, 1e-6f) << i;
        EXPECT_NEAR(back->positions[i].z, cloud->positions[i].z, 1e-6f) << i;
        EXPECT_EQ(back->cels[i], cloud->cels[i]) << i;
    }
    gfxParticle_Free(back);

    // A cloud without its material or arrays is not written.
    tMaterial* material = cloud->material;
    cloud->material = nullptr;
    EXPECT_EQ(gfxParticle_Write(path.c_str(), cloud, "x"), 0);
    // Put back first, so that the missing folder is the only reason for the next failure.
    cloud->material = material;
    EXPECT_EQ(gfxParticle_Write((tempDir() + "/no/such/folder/a.par").c_str(), cloud, "x"), 0);
    gfxParticle_Free(cloud);
}

TEST_F(gfxParticleTest, ALoadHookAnswersLoad) {
    // The hook captures nothing and so needs a static object to point to. That object must not be
    // passed to gfxParticle_Free.
    static tParticleCloud answer;
    auto hook = [](const char*) { return &answer; };
    // The setter returns the previous hook, which is null by default. Setting null again at the
    // end restores normal loading; the plus sign there turns the lambda into a function pointer
    // for the comparison.
    EXPECT_EQ(gfxParticle_SetLoadHook(hook), nullptr);
    EXPECT_EQ(gfxParticle_Load("anything.par"), &answer);
    EXPECT_EQ(gfxParticle_SetLoadHook(nullptr), +hook);
}

} // namespace

#include "Render/gfxClip.h"
#include "Render/gfxThing.h"
#include "RenderScene.h"

namespace {

// Draws one cloud of three particles, each with another position and cel, through a thing that
// only refers to it. The fixture keeps ownership and frees the cloud before the scene's materials
// go.
class gfxParticleDrawTest : public RenderSceneTest {
protected:
    void SetUp() override {
        RenderSceneTest::SetUp();
        dg::MatFile sparks;
        sparks.cels = {dg::matSolidCel(10), dg::matSolidCel(20), dg::matSolidCel(30)};
        ASSERT_NE(material = materials->add("sparks.mat", sparks), nullptr);
        cloud = gfxParticle_New(3, 0.5f, material, 2, 1);
        ASSERT_NE(cloud, nullptr);
        cloud->positions[0] = {-1.0f, 0.0f, 0.0f};
        cloud->positions[1] = {0.0f, 0.0f, 0.0f};
        cloud->positions[2] = {1.0f, 0.0f, 1.0f};
        cloud->cels[0] = -1, cloud->cels[1] = 2, cloud->cels[2] = 0;
        // The radius has to be set by hand because New leaves it at 0. The farthest particle is
        // sqrt(2) from the centre and half a square's diagonal adds about 0.354, so 1.768 fits
        // within 2.
        cloud->radius = 2.0f;
        gfxThing_Init(&thing, nullptr);
        gfxThing_SetParticles(&thing, cloud);
    }
    void TearDown() override {
        gfxParticle_Free(cloud);
        RenderSceneTest::TearDown();
    }
    // gfxParticle_Draw only queues polygons; nothing reaches the rasterizer until the flush. The
    // recorded calls are returned as a copy, so a later draw, which clears them, leaves earlier
    // results intact.
    std::vector<RecordedPoly> draw(const tMatrix34& placement, int expected = 1) {
        raster->calls.clear();
        EXPECT_EQ(gfxParticle_Draw(&thing, &placement), expected);
        gfxDrawList_Flush();
        return raster->calls;
    }

    tMaterial* material = nullptr;
    tParticleCloud* cloud = nullptr;
    tRenderThing thing;
};

TEST_F(gfxParticleDrawTest, OneSolidSquarePerParticle) {
    // Stale light in the slots the squares will take.
    for (int i = 0; i < 3; ++i) {
        tDrawPoly* p = gfxDrawList_NewPoly();
        p->faceLight = p->extraLight = 0.8f;
        p->vertices[0] = {0, 0, 1}, p->vertices[1] = {5, 0, 1}, p->vertices[2] = {0, 5, 1};
        p->geometryMode = 0;
        gfxDrawList_AddPoly(0, 3, 1);
    }
    gfxDrawList_Flush();
    // The reset lets the cloud's squares take the slots just used. Any light field that the
    // particle code leaves unset would then show up as 0.8.
    gfxDrawList_ResetCounters();

    std::vector<RecordedPoly> calls = draw(at(0.0f, 10.0f, 0.0f));
    ASSERT_EQ(calls.size(), 3u);
    // At distance 10 a length s covers s * f / 10 pixels, which is where the expected sizes below
    // come from.
    const float f = camera->focalLength;
    for (size_t i = 0; i < 3; ++i) {
        const RecordedPoly& r = calls[i];
        EXPECT_EQ(r.slot, FILLER_SOLID_FLAT) << i; // lighting 2 capped to 1 without ambient
        EXPECT_EQ(r.poly.lightingMode, 1);
        EXPECT_EQ(r.light, 0.0f) << i; // no light of its own
        EXPECT_EQ(r.poly.extraLight, 0.0f);
        EXPECT_EQ(r.poly.faceFlags, 0u);
        ASSERT_EQ(r.vertices.size(), 4u);
        // A square of 0.5 about the particle, facing the viewer.
        EXPECT_NEAR(r.vertices[1].x - r.vertices[0].x, 0.5f * f / 10.0f, 1e-4f);
        EXPECT_NEAR(r.vertices[0].y - r.vertices[3].y, 0.5f * f / 10.0f, 1e-4f);
    }
    // Particle 0 has cel -1, which is drawn with the first cel.
    EXPECT_EQ(calls[0].cel, material->cels[0]);
    EXPECT_EQ(calls[1].cel, material->cels[2]);
    // Particle 2 is at x = 1 and its left edge at 1 - 0.25 = 0.75, measured from the screen centre
    // at 160.
    EXPECT_FLOAT_EQ(calls[2].vertices[0].x, 160.0f + 0.75f * f / 10.0f);

    // Ambient 0.3 with the minimum-light option keeps the cloud's lighting.
    gfxCamera_SetAmbientLight(camera, 0.3f);
    gfxRender_SetOptions(RENDER_OPT_MINLIGHT);
    calls = draw(at(0.0f, 10.0f, 0.0f));
    EXPECT_EQ(calls[0].poly.lightingMode, 2);
    EXPECT_FLOAT_EQ(calls[0].light, 0.3f * 63.0f);
    gfxRender_SetOptions(0);
    // Ambient is still 0.3 here; clearing the option alone brings the cap of 1 back.
    EXPECT_EQ(draw(at(0.0f, 10.0f, 0.0f))[0].poly.lightingMode, 1);
    // Full ambient light leaves nothing for lighting to add, so the mode drops to 0.
    gfxCamera_SetAmbientLight(camera, 1.0f);
    gfxRender_SetOptions(RENDER_OPT_MINLIGHT);
    EXPECT_EQ(draw(at(0.0f, 10.0f, 0.0f))[0].poly.lightingMode, 0);
}

TEST_F(gfxParticleDrawTest, WhatLiesOutsideTheViewIsNotQueued) {
    // The sphere behind the camera: nothing, and 0.
    EXPECT_EQ(draw(at(0.0f, -10.0f, 0.0f), 0).size(), 0u);
    // Without the sphere test the owner's clip state decides.
    gfxRender_SetModelOptions(0);
    // The cloud is in front of the camera in the next draw, so the clip state alone can cause the
    // 0.
    thing.clipState = CLIP_OUTSIDE;
    EXPECT_EQ(draw(at(0.0f, 10.0f, 0.0f), 0).size(), 0u);
    // Squares wholly behind the near plane queue nothing but give 1.
    thing.clipState = CLIP_CROSSING;
    // A result of 1 means that the cloud was not rejected as a whole, not that anything was
    // queued.
    EXPECT_EQ(draw(at(0.0f, -10.0f, 0.0f), 1).size(), 0u);
    EXPECT_EQ(gfxDrawList_GetDrawnCount(), 0u);
}

TEST_F(gfxParticleDrawTest, AFullCloudIsQueuedWhole) {
    tParticleCloud* full = gfxParticle_New(256, 0.1f, material, 0, 1);
    ASSERT_NE(full, nullptr);
    for (int i = 0; i < 256; ++i)
        full->positions[i] = {(float)(i % 16) * 0.2f - 1.5f, 0.0f, (float)(i / 16) * 0.2f - 1.5f};
    // The grid runs from -1.5 to 1.5 on both axes. Its corners are about 2.12 from the centre, so
    // a radius of 3 covers every square.
    full->radius = 3.0f;
    gfxThing_SetParticles(&thing, full);
    EXPECT_EQ(draw(at(0.0f, 10.0f, 0.0f)).size(), 256u);
    // The thing still points to this cloud, so nothing may draw it after this line. The fixture's
    // own cloud is freed in TearDown.
    gfxParticle_Free(full);
}

} // namespace
