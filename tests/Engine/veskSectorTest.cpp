/*
 * Checks how sectors are loaded, found by position or index, closed and reopened, queued for
 * network sync and made in code, and whether a sphere fits inside one. The tests load a two-room
 * file, often altered first, and compare the world's sectors with it. Calls made to the engine's
 * services are logged in g_calls, which is cleared before a step whose calls are to be counted.
 * The array test builds its world by hand and therefore releases it itself.
 */
#include "Engine/veskSector.h"

#include <string>
#include <vector>

#include "Engine/veskIntersect.h"
#include "Render/gfxColormap.h"
#include "WorldFixture.h"

namespace {

using fake::g_calls;
using Strings = std::vector<std::string>;

using veskSectorTest = fake::WorldTest;

// The west room gets the short forms and the east room the optional lines, so one load covers both
// ways of reading a sector.
TEST_F(veskSectorTest, SectorLines) {
    dg::VxlFile f = fake::twoRooms();
    f.sectors[0].ambient = {0.5f};
    // The first of the four values becomes ambientLight; with the single value of the other room
    // the result is the same 0.5.
    f.sectors[1].ambient = {0.5f, 0.1f, 0.2f, 0.3f};
    f.sectors[1].hasTint = true;
    f.sectors[1].tint = {0.25f, 0.5f, 0.75f};
    f.sectors[1].hasCollideBox = true;
    f.sectors[1].collideMin = {4.5f, 0.5f, 0.5f};
    f.sectors[1].collideMax = {7.5f, 3.5f, 2.5f};
    f.sectors[1].sound = "hum.wav";
    f.sectors[1].soundVolume = 0.4f;
    f.sectors[1].flags = 0x2;
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    const tSector& a = w->sectors[0];
    const tSector& b = w->sectors[1];
    EXPECT_EQ(a.ambientLight, 0.5f);
    EXPECT_EQ(b.ambientLight, 0.5f);
    // Without a tint line the next line is the bounding box.
    EXPECT_EQ(a.tint.x, 0.0f);
    EXPECT_EQ(a.boundBox.max.x, 4.0f);
    EXPECT_EQ(b.tint.z, 0.75f);
    // The file gives only 0x2. The second flag is added on loading because a collide box was
    // present.
    EXPECT_EQ(b.flags, 0x2u | SECTOR_HAS_COLLIDE_BOX);
    EXPECT_EQ(b.collideBox.min.x, 4.5f);
    EXPECT_EQ(b.ambientSoundVolume, 0.4f);
    EXPECT_EQ(b.center.x, 6.0f);
    EXPECT_EQ(a.colormap, &w->colormaps[0]);
    EXPECT_EQ(a.numSurfaces, 9u);
    // Sectors hold slices of one surface array: the west room owns 0 to 8, so the east room begins
    // at 9.
    EXPECT_EQ(a.surfaces, &w->surfaces[0]);
    EXPECT_EQ(b.surfaces, &w->surfaces[9]);
    EXPECT_EQ(w->surfaces[9].sector, &b);
    EXPECT_EQ(a.numVertices, (uint32_t)f.sectors[0].vertices.size());
    EXPECT_EQ(a.vertexIndices[2], f.sectors[0].vertices[2]);
    EXPECT_EQ(b.index, 1u);
}

// Bounds are inclusive, and a point that belongs to two rooms goes to the one earlier in the
// array. At x = 4 that is sector 0, while x = 8.01 lies just past the east wall and finds none.
TEST_F(veskSectorTest, FindAtPos) {
    tWorld* w = load(fake::twoRooms());
    ASSERT_NE(w, nullptr);
    struct Case {
        tVector3 point;
        int sector; // -1: none
    } cases[] = {
        {{2, 2, 1}, 0},      {{6, 2, 1}, 1},
        {{4, 2, 1}, 0},    // on the doorway both share: the first
        {{4, 3.5f, 1}, 0}, // on the wall beside it
        {{0, 0, 0}, 0},    // a corner, bounds included
        {{8.01f, 2, 1}, -1}, {{2, 2, -0.5f}, -1},
    };
    for (const Case& c : cases) {
        tSector* s = veskSector_FindAtPos(w, &c.point);
        EXPECT_EQ(s, c.sector < 0 ? nullptr : &w->sectors[c.sector])
            << c.point.x << " " << c.point.y << " " << c.point.z;
    }
    // Valid indices here are 0 and 1; both sides of that range give null.
    EXPECT_EQ(veskSector_GetByIndex(1), &w->sectors[1]);
    EXPECT_EQ(veskSector_GetByIndex(2), nullptr);
    EXPECT_EQ(veskSector_GetByIndex(-1), nullptr);
    EXPECT_EQ(veskSector_IsValid(&w->sectors[1]), 1);
    // Equal contents are not enough: a sector is valid by being an element of the world's array,
    // and this copy lies on the stack.
    tSector copy = w->sectors[1];
    EXPECT_EQ(veskSector_IsValid(&copy), 0);
}

TEST_F(veskSectorTest, ClosingAndOpeningASectorsAdjoins) {
    dg::VxlFile f = fake::twoRooms();
    // A second doorway from the west room, closed in the file.
    f.sectors.clear();
    dg::VxlBox west{{0, 0, 0}, {4, 4, 3}, fake::kBricks, fake::kPlates, fake::kNoise};
    dg::VxlBox east{{4, 0, 0}, {8, 4, 3}, fake::kBricks, fake::kPlates, fake::kNoise};
    dg::VxlBox north{{0, 4, 0}, {4, 8, 3}, fake::kBricks, fake::kPlates, fake::kNoise};
    // The first doorway keeps the default flags and is open. The second has the boundary flag
    // without the open one, so it starts closed.
    f = dg::vxlFromBoxes(f, {west, east, north},
                         {{0, 1, 1, 3, 0, 2}, {0, 2, 1, 3, 0, 2, -1, dg::VXL_ADJOIN_BOUNDARY}});
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    tSector& s = w->sectors[0];
    ASSERT_NE(s.adjoins, nullptr);
    ASSERT_NE(s.adjoins->next, nullptr);
    // The sector's list follows the order of the doorways above, which the two flag checks confirm
    // before anything is changed.
    tAdjoin* open = s.adjoins;
    tAdjoin* closed = s.adjoins->next;
    EXPECT_EQ(open->flags & 1, 1u);
    EXPECT_EQ(closed->flags & 1, 0u);
    veskSector_CloseAdjoins(&s);
    // Bit 0x1 means open and 0x20 marks an adjoin that closing has shut. Reopening swaps them back
    // for the first doorway, while the one closed in the file must stay closed and not be opened
    // along with it.
    EXPECT_EQ(open->flags & 0x21, 0x20u);
    EXPECT_NE(s.flags & SECTOR_ADJOINS_CLOSED, 0u);
    veskSector_OpenAdjoins(&s);
    EXPECT_EQ(open->flags & 0x21, 0x1u);
    EXPECT_EQ(closed->flags & 0x21, 0u);
    EXPECT_EQ(s.flags & SECTOR_ADJOINS_CLOSED, 0u);
}

TEST_F(veskSectorTest, ChangeQueue) {
    tWorld* w = load(fake::twoRooms());
    ASSERT_NE(w, nullptr);
    // Outside a network game only the flag.
    veskSector_MarkChanged(&w->sectors[0], 1);
    EXPECT_NE(w->sectors[0].flags & SECTOR_CHANGED, 0u);
    g_calls.clear();
    veskSector_FlushChanged();
    EXPECT_TRUE(g_calls.empty());

    fake::g_players.netMode = 1;
    // A mask of zero must leave the sector unmarked, even in a network game.
    veskSector_MarkChanged(&w->sectors[1], 0);
    EXPECT_EQ(w->sectors[1].flags & SECTOR_CHANGED, 0u);
    veskSector_MarkChanged(&w->sectors[0], 2);
    veskSector_MarkChanged(&w->sectors[1], 1); // or-ed into its entry
    veskSector_FlushChanged();
    EXPECT_EQ(g_calls, (Strings{"sync.sector -1", "sync.sectorflags -1"}));
    g_calls.clear();
    // The first flush emptied the queue, so a second one sends nothing.
    veskSector_FlushChanged();
    EXPECT_TRUE(g_calls.empty());
}

using veskIntersectTest = fake::WorldTest;

// A sphere may touch a surface but not cross it: at height 1.5 in a room 3 high, radius 1 fits and
// 1.6 does not. The collide box can only accept early. Radius 1.2 in the east room spans heights
// 0.3 to 2.7, outside the box's 1 to 2, yet it counts as inside because the room's surfaces still
// contain it.
TEST_F(veskIntersectTest, SphereInSector) {
    dg::VxlFile f = fake::twoRooms();
    f.sectors[1].hasCollideBox = true;
    f.sectors[1].collideMin = {5, 1, 1};
    f.sectors[1].collideMax = {7, 3, 2};
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr);
    const tSector* west = &w->sectors[0];
    const tSector* east = &w->sectors[1];
    struct Case {
        const tSector* sector;
        tVector3 c;
        float r;
        int inside;
    } cases[] = {
        {west, {2, 2, 1.5f}, 1.0f, 1},
        {west, {2, 2, 1.5f}, 1.6f, 0}, // reaches past floor and ceiling
        {west, {0.5f, 2, 1}, 0.5f, 1}, // touching the wall
        {west, {0.5f, 2, 1}, 0.6f, 0},
        {west, {0, 2, 1}, 0.0f, 1}, // a point on the wall
        {west, {-0.001f, 2, 1}, 0.0f, 0},
        {west, {3.5f, 2, 1}, 1.0f, 0}, // the doorway bounds the room too
        {east, {6, 2, 1.5f}, 0.4f, 1}, // strictly inside the collide box
        {east, {6, 2, 1.5f}, 1.2f, 1}, // not in the box, but in the room
        {east, {9, 2, 1.5f}, 0.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(veskIntersect_SphereInSector(&c.c, c.r, c.sector), c.inside)
            << c.c.x << " " << c.c.y << " " << c.c.z << " r " << c.r;
}

TEST_F(veskSectorTest, AnArrayMadeInCode) {
    tWorld* w = veskWorld_New();
    ASSERT_NE(w, nullptr);
    // An empty array is refused, and the same world can still be given a real one afterwards.
    EXPECT_EQ(veskSector_NewArray(w, 0), 0);
    ASSERT_EQ(veskSector_NewArray(w, 3), 1);
    ASSERT_EQ(w->numSectors, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(w->sectors[i].index, i);
        EXPECT_EQ(w->sectors[i].things, nullptr);
        EXPECT_EQ(w->sectors[i].numSurfaces, 0u);
    }
    // New sets the indices again and empties the lists.
    w->sectors[2].index = 9;
    w->sectors[2].numSurfaces = 4;
    // Any non-null pointer will do here. It does not point to surfaces, so it may only be
    // overwritten and never followed.
    w->sectors[2].surfaces = reinterpret_cast<tSurface*>(w);
    veskSector_New(w);
    EXPECT_EQ(w->sectors[2].index, 2u);
    EXPECT_EQ(w->sectors[2].numSurfaces, 0u);
    EXPECT_EQ(w->sectors[2].surfaces, nullptr);
    // This world was not made through load(), so the test has to free it.
    veskWorld_Release(w);
}

} // namespace
