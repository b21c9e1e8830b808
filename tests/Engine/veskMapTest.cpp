/*
 * Checks the overhead map through its return values, its global state and the pixels it leaves on
 * a canvas. The fixture opens the map with three band colours and a separate colour for each kind
 * of thing, so a test can draw, count one colour and know what drew it. Tests that draw first
 * build a small world, mark its sectors as sighted or not and toggle the map on. The edge tests
 * skip drawing and ask about one floor edge and the wall that shares it. Scale and mode flags are
 * globals, so teardown puts them back.
 */
#include "Engine/veskMap.h"

#include <cmath>
#include <string>

#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "SceneFixture.h"
#include "TestPng.h"

namespace {

using fake::box;
using fake::boxes;
using fake::thingLine;
using fake::withViewer;

// Both arrays need numBands entries. They are handed over by pointer and have static storage, so
// they outlive the local settings in SetUp.
constexpr float kLimits[3] = {0.5f, 1.0f, 2.0f};
constexpr uint32_t kBands[3] = {10, 11, 12};
enum : uint8_t { kPlayer = 20, kHeading = 21, kItem = 22, kOther = 23 };

class veskMapTest : public fake::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        veskMap_scale = 100.0f;
        tMapSettings s{};
        s.numBands = 3;
        s.bandLimits = kLimits;
        s.bandColors = kBands;
        s.playerColor = kPlayer;
        s.playerHeadingColor = kHeading;
        s.itemColor = kItem;
        s.otherColor = kOther;
        ASSERT_EQ(veskMap_Open(&s), 1);
        EXPECT_EQ(veskMap_Open(&s), 0); // already open
    }
    // One test closes the map itself, so Close has to work here on a map that is already closed.
    void TearDown() override {
        veskMap_Close();
        veskMain_state.mapModeFlags = 0;
        veskMap_scale = 100.0f;
        SceneTest::TearDown();
    }
    int count(uint8_t color) {
        int n = 0;
        for (int y = 0; y < canvas->height(); ++y)
            for (int x = 0; x < canvas->width(); ++x) n += canvas->pixel(x, y) == color;
        return n;
    }
    // Clearing to 0, which is none of the map's colours, keeps pixels of an earlier draw out of
    // the next count.
    void draw() {
        canvas->clear(0, 0);
        veskMap_Draw(canvas->canvas());
    }
};

// The expected values fit a step of 20 × (scale - 10) / 290, but at least 1, with the result held
// between 10 and 300. From 100 the step is 6.2069 either way. From 10 it is 1, so zooming in gives
// 11 and zooming out stays at 10. From 295 it is 19.655, which would pass 300 and stops there.
TEST_F(veskMapTest, ZoomStepsGrowWithTheScaleWithinItsLimits) {
    veskMap_ZoomIn(); // hidden: nothing
    EXPECT_EQ(veskMap_scale, 100.0f);
    veskMap_Toggle();
    struct Case {
        float from, in, out;
    } cases[] = {
        {100.0f, 106.206894f, 93.793106f}, {10.0f, 11.0f, 10.0f}, {295.0f, 300.0f, 275.344818f}};
    for (const Case& c : cases) {
        veskMap_scale = c.from;
        veskMap_ZoomIn();
        EXPECT_FLOAT_EQ(veskMap_scale, c.in) << c.from;
        // ZoomIn has moved the global, so it is set again to measure ZoomOut from the same start.
        veskMap_scale = c.from;
        veskMap_ZoomOut();
        EXPECT_FLOAT_EQ(veskMap_scale, c.out) << c.from;
    }
}

TEST_F(veskMapTest, TogglingWorksWhileClosedAndClosingHides) {
    veskMap_Close();
    veskMap_Toggle();
    EXPECT_EQ(veskMap_IsShown(), 1);
    veskMap_Close();
    EXPECT_EQ(veskMap_IsShown(), 0);
}

// The answers are 1 for an edge that meets a wall, 0 for one not drawn and 2 for a step. One wall
// is altered in place to get all three from the same edge.
TEST_F(veskMapTest, FloorEdgesByWhatTheyMeet) {
    // Two rooms side by side; the doorway leaves floor edges on the shared
    // wall that meet the neighbour's floor.
    tWorld* w = open(withViewer(boxes({box({0, 0, 0}, {4, 4, 3}), box({4, 0, 0}, {8, 4, 3})},
                                      {{0, 1, 0.5f, 3.5f, 0.0f, 2.5f}}),
                                {2, 2, 1}, 0, 0));
    ASSERT_NE(w, nullptr);
    tSector& room = w->sectors[0];
    tSurface* floor = nullptr;
    for (uint32_t i = 0; i < room.numSurfaces; ++i)
        if (room.surfaces[i].flags & SURFACE_FLOOR) floor = &room.surfaces[i];
    ASSERT_NE(floor, nullptr);
    // Each floor edge: the wall it meets in the same sector (1).
    const tFace& f = floor->face;
    int walls = 0;
    // The modulo pairs the last vertex with the first, so the closing edge is tested too. Three
    // sides of the room are solid; the side with the doorway may answer differently, hence at
    // least three.
    for (uint32_t k = 0; k < f.numVertices; ++k)
        walls += veskMap_IsEdgeShown(floor, f.vertexIndices[k],
                                     f.vertexIndices[(k + 1) % f.numVertices]) == 1;
    EXPECT_GE(walls, 3);
    // Turned into a floor, the wall meeting the first edge hides it; with
    // nothing meeting it, it is a step.
    int32_t a = f.vertexIndices[0], b = f.vertexIndices[1];
    tSurface* wall = nullptr;
    for (uint32_t i = 0; i < room.numSurfaces; ++i) {
        tSurface& s = room.surfaces[i];
        // Two surfaces that share an edge list it in opposite directions: the floor runs a to b,
        // so its neighbour is the one running b to a. The test against floor sits in the loop
        // condition and skips the floor's own vertices.
        for (uint32_t k = 0; k < s.face.numVertices && &s != floor; ++k)
            if (s.face.vertexIndices[k] == b &&
                s.face.vertexIndices[(k + 1) % s.face.numVertices] == a)
                wall = &s;
    }
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(veskMap_IsEdgeShown(floor, a, b), 1);
    wall->flags |= SURFACE_FLOOR;
    EXPECT_EQ(veskMap_IsEdgeShown(floor, a, b), 0);
    wall->flags &= ~SURFACE_FLOOR;
    // On a face of four vertices, 0 1 2 3 becomes 1 0 3 2, which reverses each of its edges. The
    // wall still touches the same corners, but no edge of it runs b to a any longer, so the floor
    // edge finds no neighbour. The floor flag is cleared first so that it can't affect this
    // answer.
    std::swap(wall->face.vertexIndices[0], wall->face.vertexIndices[1]);
    std::swap(wall->face.vertexIndices[2], wall->face.vertexIndices[3]);
    EXPECT_EQ(veskMap_IsEdgeShown(floor, a, b), 2);
}

TEST_F(veskMapTest, AnUnseenSectorStopsTheWalkUnlessEveryOneIsAsked) {
    tWorld* w = open(withViewer(boxes({box({0, 0, 0}, {4, 4, 3}), box({4, 0, 0}, {8, 4, 3})},
                                      {{0, 1, 0.5f, 3.5f, 0.0f, 2.5f}}),
                                {2, 2, 1}, 0, 90)); // looking away from the doorway
    ASSERT_NE(w, nullptr);
    // Both sectors are cleared before one is marked, so the result does not depend on what opening
    // the world marked.
    for (uint32_t i = 0; i < 2; ++i) w->sectors[i].flags &= ~(uint32_t)SECTOR_SIGHTED;
    w->sectors[0].flags |= SECTOR_SIGHTED;
    veskMap_Toggle();
    draw();
    // A sector whose stamp equals the current visit stamp was reached by the last walk. Room 1
    // lies behind the doorway and is not sighted, so it keeps an older stamp.
    EXPECT_EQ(w->sectors[0].frameStamp, veskMain_visitStamp);
    EXPECT_NE(w->sectors[1].frameStamp, veskMain_visitStamp);
    veskMain_state.mapModeFlags = MAPF_ALL_SECTORS;
    draw();
    EXPECT_EQ(w->sectors[1].frameStamp, veskMain_visitStamp);
}

// The items flag does nothing alone and needs the players flag beside it, while the all-things
// flag is enough by itself. The sector is marked as sighted so that only the flags decide the
// outcome.
TEST_F(veskMapTest, ThingsShowOnlyWithThePlayerActorOrAllFlags) {
    tWorld* w = open(withViewer(boxes({box({0, 0, 0}, {4, 4, 3})}, {}), {2, 2, 0.2f}, 0, 0, 0,
                                {thingLine(1, "item", 0, "", {2.5f, 2.5f, 0.1f})}));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->things[1].type, THING_ITEM);
    w->sectors[0].flags |= SECTOR_SIGHTED;
    veskMap_Toggle();
    struct Case {
        uint32_t flags;
        bool item;
    } cases[] = {{0, false},
                 {MAPF_ITEMS, false},
                 {MAPF_ITEMS | MAPF_PLAYERS, true},
                 {MAPF_PLAYERS, false},
                 {MAPF_ALL_THINGS, true}};
    for (const Case& c : cases) {
        veskMain_state.mapModeFlags = c.flags;
        draw();
        EXPECT_EQ(count(kItem) > 0, c.item) << c.flags;
    }
}

// The second room's floor is 0.5 higher, so the doorway is a step. The colour counts come first
// because they say more about a failure than a checksum of the whole picture does.
TEST_F(veskMapTest, TheOverlayPicture) {
    tWorld* w = open(withViewer(boxes({box({0, 0, 0}, {4, 4, 3}), box({4, 0, 0.5f}, {8, 4, 3})},
                                      {{0, 1, 0.5f, 3.5f, 0.5f, 2.5f}}),
                                {2, 2, 0.9f}, 0, 30));
    ASSERT_NE(w, nullptr);
    for (uint32_t i = 0; i < 2; ++i) w->sectors[i].flags |= SECTOR_SIGHTED;
    // A frame has to run before the map is drawn, or the camera would not have the viewer's yaw of
    // 30.
    frame(); // the camera's yaw
    veskMap_Toggle();
    veskMap_scale = 20.0f;
    draw();
    EXPECT_GT(count(kPlayer), 0);
    EXPECT_GT(count(kHeading), 0);
    EXPECT_GT(count(kBands[0]), 0);
    EXPECT_TRUE(canvas->guardsIntact());
    std::vector<uint8_t> img = canvas->image8();
    const uint32_t crc = testCrc32(img.data(), img.size());
    const uint32_t kExpected = 0xB01EF80A;
    // The picture is written before the final comparison, so a mismatch leaves an image to look
    // at. Setting the environment variable writes it on a match as well.
    if (crc != kExpected || getenv("ORVANE_SAVE_PICTURES")) {
        // The palette has 256 entries of three bytes. Index 0 stays black and the others become
        // white, so dim map indices can be seen.
        std::vector<uint8_t> palette(768, 0);
        for (int i = 0; i < 256; ++i)
            palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = i ? 255 : 0;
        testWritePng8(testPictureDir() + "/veskMapOverlay.png", img.data(), canvas->width(),
                      canvas->height(), canvas->width(), palette.data(), 2);
    }
    EXPECT_EQ(crc, kExpected);
}

// The limit lies between 10 and 15 degrees. Only the stored normal is changed, the vertices stay,
// so the answer must come from the normals of the two surfaces.
TEST_F(veskMapTest, AScreenEdgeBetweenNearlyCoplanarSurfacesIsNoCorner) {
    tWorld* w = open(withViewer(boxes({box({0, 0, 0}, {4, 4, 3})}, {}), {2, 2, 1}, 0, 0));
    ASSERT_NE(w, nullptr);
    tSector& room = w->sectors[0];
    uint32_t first = 0;
    while (first < room.numSurfaces && !(room.surfaces[first].flags & SURFACE_FLOOR)) ++first;
    ASSERT_LT(first, room.numSurfaces);
    tSurface& floor = room.surfaces[first];
    const tFace& f = floor.face;
    int32_t a = f.vertexIndices[0], b = f.vertexIndices[1];
    tSurface* wall = nullptr;
    for (uint32_t i = 0; i < room.numSurfaces; ++i)
        for (uint32_t k = 0; k < room.surfaces[i].face.numVertices; ++k)
            if (room.surfaces[i].face.vertexIndices[k] == b &&
                room.surfaces[i].face.vertexIndices[(k + 1) % room.surfaces[i].face.numVertices] ==
                    a)
                wall = &room.surfaces[i];
    ASSERT_NE(wall, nullptr);
    const tVector3 saved = wall->face.normal;
    struct Case {
        float degrees;
        int shown;
    } cases[] = {{90.0f, 1}, {15.0f, 1}, {10.0f, 0}};
    for (const Case& c : cases) {
        // With a floor normal of (0, 0, 1) the dot product of the two normals is the cosine of the
        // angle: 0 at 90 degrees, 0.966 at 15, which still shows, and 0.985 at 10, which does not.
        const float r = c.degrees * 3.14159265f / 180.0f;
        // The floor's normal tilted by the angle.
        wall->face.normal = {std::sin(r), 0.0f, f.normal.z * std::cos(r)};
        EXPECT_EQ(veskMap_IsScreenEdgeShown(&floor, a, b), c.shown) << c.degrees;
    }
    wall->face.normal = saved;
}

} // namespace
