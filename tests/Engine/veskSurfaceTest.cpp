/*
 * Alters single fields of a small two-room level description, loads it and checks the surfaces and
 * adjoins that come out: light arrays, drawing modes, flags and the refusal of lines with too few
 * tokens. The later tests call the surface functions on a loaded world or on arrays made in code.
 * The load flags and the network mode are global state, so a test that needs them sets them
 * between calls.
 */
#include "Engine/veskSurface.h"

#include <string>
#include <vector>

#include "WorldFixture.h"

namespace {

using fake::g_calls;
using Strings = std::vector<std::string>;

using veskSurfaceTest = fake::WorldTest;

// The first surface of the file that carries an adjoin: the west room's
// doorway.
int doorway(const dg::VxlFile& f) {
    for (size_t i = 0; i < f.surfaces.size(); ++i)
        if (f.surfaces[i].adjoin >= 0) return (int)i;
    // LookupsAndCentre uses the answer as an index without looking at it, so the file passed in
    // must hold an adjoin.
    return -1;
}

// The file lists four values per vertex, while the loaded array holds one block per value with all
// vertices side by side. In the coloured case the second vertex's first value, 0.5 at file index 1
// * 4 + 0 = 4, must land at 0 * 4 + 1 = 1. The values decide the colour flag: a flag set in the
// file is dropped when they are equal, and a differing fourth value does not count.
TEST_F(veskSurfaceTest, LightArraysByVertexValues) {
    struct Case {
        const char* name;
        std::vector<float> lights; // four values for each of the floor's four vertices
        uint32_t fileFlags;
        bool colored;
    } cases[] = {
        {"all equal", std::vector<float>(16, 0.7f), 0, false},
        {"flag in the file, values equal", std::vector<float>(16, 0.7f), 0x1000000, false},
        {"fourth value differs only",
         {0.5f, 0.5f, 0.5f, 0.9f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f,
          0.7f},
         0,
         false},
        {"one vertex coloured",
         {0.7f, 0.7f, 0.7f, 0.7f, 0.5f, 0.6f, 0.5f, 0.5f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f,
          0.7f},
         0,
         true},
    };
    for (const Case& c : cases) {
        dg::VxlFile f = fake::twoRooms();
        f.surfaces[0].lights = c.lights;
        f.surfaces[0].flags |= c.fileFlags;
        tWorld* w = load(f);
        ASSERT_NE(w, nullptr) << c.name << testSinks().error;
        const tSurface& s = w->surfaces[0];
        EXPECT_EQ((s.flags & SURFACE_COLORED_LIGHT) != 0, c.colored) << c.name;
        // Without colour only the first block is compared, which holds the first of each vertex's
        // four values.
        int blocks = c.colored ? 4 : 1;
        for (int b = 0; b < blocks; ++b)
            for (int v = 0; v < 4; ++v)
                EXPECT_EQ(s.lights[b * 4 + v], c.lights[v * 4 + b]) << c.name;
    }
}

TEST_F(veskSurfaceTest, TokensMustHoldEveryVertexAndLight) {
    dg::VxlFile f = fake::twoRooms();
    // A reference into f, so resizing the lights further down changes what the second load reads.
    dg::VxlSurface& s = f.surfaces[0];
    s.vertices.resize(3);
    s.texVertices.resize(3);
    s.lights.resize(12); // 10 + 6 + 12 tokens
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->surfaces[0].face.numVertices, 3u);
    // Three vertices need 3 * 4 = 12 light values; with 11 the line is one token short and the
    // whole load fails.
    s.lights.resize(11);
    EXPECT_EQ(load(f), nullptr);
}

TEST_F(veskSurfaceTest, MaterialDecidesTheModes) {
    dg::VxlFile f = fake::twoRooms();
    // 0: no material; 1: an untextured material under a sky flag; 2: a
    // textured sky; 3: face flag 4, kept only with load flag 1.
    f.surfaces[0].material = -5;
    f.surfaces[1].material = fake::kDefault;
    f.surfaces[1].flags |= 0x400 | 0x200;
    f.surfaces[2].flags |= 0x400;
    f.surfaces[3].faceFlags = 0x4 | 0x1;
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    const tSurface* s = w->surfaces;
    EXPECT_EQ(s[0].face.material, nullptr);
    EXPECT_EQ(s[0].face.geometryMode, 0);
    EXPECT_EQ(s[0].face.texVertexIndices, nullptr);
    EXPECT_STREQ(s[1].face.material->name, "dflt.mat");
    EXPECT_EQ(s[1].face.geometryMode, 3);
    // Without a texture both sky bits are cleared, 0x200 as well as 0x400, and the surface keeps
    // no texture vertices.
    EXPECT_EQ(s[1].flags & 0x600, 0u);
    EXPECT_EQ(s[1].face.lightingMode, 3);
    EXPECT_EQ(s[1].face.texVertexIndices, nullptr);
    EXPECT_EQ(s[2].face.geometryMode, 4);
    EXPECT_EQ(s[2].face.lightingMode, 0);
    ASSERT_NE(s[2].face.texVertexIndices, nullptr);
    EXPECT_EQ(s[2].face.texVertexIndices[1], f.surfaces[2].texVertices[1]);
    EXPECT_EQ(s[3].face.flags, 0x1u);
    EXPECT_EQ(s[3].face.cel, -1);

    // The load flag lies outside the file, so the same f now keeps face flag 4: 0x4 | 0x1 loads as
    // 0x5 instead of 0x1.
    veskMain_state.loadFlags = 1;
    w = load(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->surfaces[3].face.flags, 0x5u);
    veskMain_state.loadFlags = 0;
}

// Two things must hold for an adjoin to be seen through: bit 0x1 is set in its flags, and its
// surface has no material, a keyed one or face flag 0x2. The closed case has no material and is
// still blocked, because 0x2 lacks that bit.
TEST_F(veskSurfaceTest, AdjoinSeenThroughOnlyWhenOpenAndClear) {
    struct Case {
        const char* name;
        int material;
        uint32_t adjoinFlags, faceFlags;
        bool blocked;
    } cases[] = {
        {"closed", -1, 0x2, 0, true},
        {"bricks", fake::kBricks, 0x3, 0, true},
        {"keyed grate", fake::kGrate, 0x3, 0, false},
        {"no material", -1, 0x3, 0, false},
        {"translucent bricks", fake::kBricks, 0x3, 0x2, false},
    };
    for (const Case& c : cases) {
        dg::VxlFile f = fake::twoRooms(c.material, c.adjoinFlags);
        for (dg::VxlSurface& s : f.surfaces)
            if (s.adjoin >= 0) s.faceFlags = c.faceFlags;
        tWorld* w = load(f);
        ASSERT_NE(w, nullptr) << c.name << testSinks().error;
        ASSERT_EQ(w->numAdjoins, 2u);
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ((w->adjoins[i].flags & ADJOIN_NOT_SEEN_THROUGH) != 0, c.blocked) << c.name;
    }
}

// Closing turns bit 0x1 into 0x20, and opening turns 0x20 back into 0x1. The second bit remembers
// that the adjoin was open before, so opening one that the file had closed does nothing.
TEST_F(veskSurfaceTest, ClosingAndOpeningAdjoins) {
    tWorld* w = load(fake::twoRooms(-1, 0x2));
    ASSERT_NE(w, nullptr);
    tAdjoin& a = w->adjoins[0];
    // Closed in the file: closing changes nothing, opening does not open it.
    veskSurface_CloseAdjoin(&a);
    EXPECT_EQ(a.flags & 0x21, 0u);
    veskSurface_OpenAdjoin(&a);
    EXPECT_EQ(a.flags & 0x21, 0u);
    a.flags |= ADJOIN_OPEN;
    veskSurface_CloseAdjoin(&a);
    EXPECT_EQ(a.flags & 0x21, 0x20u);
    veskSurface_OpenAdjoin(&a);
    EXPECT_EQ(a.flags & 0x21, 0x1u);
}

TEST_F(veskSurfaceTest, LookupsAndCentre) {
    dg::VxlFile f = fake::twoRooms();
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr);
    // No world is passed, yet the answer must point into the one just loaded.
    EXPECT_EQ(veskSurface_GetByIndex(0), &w->surfaces[0]);
    EXPECT_EQ(veskSurface_GetByIndex((int)w->numSurfaces), nullptr);
    EXPECT_EQ(veskSurface_GetByIndex(-1), nullptr);
    EXPECT_EQ(veskSurface_IsValid(&w->surfaces[3]), 1);
    EXPECT_EQ(veskSurface_CheckSectors(w), 1);

    // The west room's floor and its doorway: their centres lie on their
    // planes, inside the room.
    tVector3 c;
    EXPECT_EQ(veskSurface_GetCenter(&w->surfaces[0], &c), 1);
    EXPECT_FLOAT_EQ(c.x, 2.0f);
    EXPECT_FLOAT_EQ(c.y, 2.0f);
    EXPECT_FLOAT_EQ(c.z, 0.0f);
    EXPECT_EQ(veskSurface_GetCenter(&w->surfaces[doorway(f)], &c), 1);
    EXPECT_FLOAT_EQ(c.x, 4.0f);
    EXPECT_FLOAT_EQ(c.y, 2.0f);
    EXPECT_FLOAT_EQ(c.z, 1.0f);
}

TEST_F(veskSurfaceTest, ChangeQueue) {
    dg::VxlFile f = fake::twoRooms();
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(w->numSurfaces, 11u);
    // Outside a network game 33 marks flag all and queue 32; nothing is sent.
    for (int i = 0; i < 33; ++i) veskSurface_MarkChanged(&w->surfaces[i % 11]);
    // The 33 marks run over 11 surfaces, three for each. Repeats are queued again and not merged,
    // which is how so few surfaces fill a queue of 32.
    for (uint32_t i = 0; i < 11; ++i) EXPECT_NE(w->surfaces[i].flags & SURFACE_CHANGED, 0u);
    g_calls.clear();
    veskSurface_FlushChanged();
    EXPECT_TRUE(g_calls.empty());
    fake::g_players.netMode = 1;
    // The flush outside a network game left the queue as it was, so the 32 marks kept go out now
    // and the 33rd is lost.
    veskSurface_FlushChanged();
    EXPECT_EQ(g_calls, Strings(32, "sync.surface -1"));
    g_calls.clear();
    veskSurface_FlushChanged();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(veskSurfaceTest, ArraysMadeInCode) {
    tWorld* w = veskWorld_New();
    ASSERT_NE(w, nullptr);
    // A surface array of size 0 is a failure, unlike an adjoin array of size 0, which succeeds
    // below and leaves the pointer null.
    EXPECT_EQ(veskSurface_NewArray(w, 0), 0);
    ASSERT_EQ(veskSurface_NewArray(w, 2), 1);
    ASSERT_EQ(w->numSurfaces, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(w->surfaces[i].index, i);
        EXPECT_EQ(w->surfaces[i].face.index, i);
        EXPECT_EQ(w->surfaces[i].face.cel, -1);
        EXPECT_EQ(w->surfaces[i].face.vertexIndices, nullptr);
    }
    // Room for adjoins, none used yet; none at all for 0.
    ASSERT_EQ(veskSurface_NewAdjoins(w, 4), 1);
    EXPECT_NE(w->adjoins, nullptr);
    EXPECT_EQ(w->sizeAdjoins, 4u);
    EXPECT_EQ(w->numAdjoins, 0u);
    veskSurface_FreeAll(w);
    ASSERT_EQ(veskSurface_NewAdjoins(w, 0), 1);
    EXPECT_EQ(w->adjoins, nullptr);
    EXPECT_EQ(w->sizeAdjoins, 0u);
    // The world was made by veskWorld_New and not by load, so the test hands it back itself.
    veskWorld_Release(w);
}

} // namespace
