/*
 * Draws whole frames over small levels built in code, then checks the polygons the renderer
 * emitted and the state it left in the world. A test describes rooms and doorways as a file, adds
 * the viewer, opens the level and calls frame(), which yields the recorded polygons in drawing
 * order. The sector list, the frustum of each sector and the walk counters are read after that
 * call, since they describe the frame just drawn. Several tests edit surfaces or flags of the
 * opened world between frames, so each case must set every value it depends on.
 */
#include "Engine/veskRender.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

#include "Engine/veskArchLighting.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Render/gfxClip.h"
#include "Render/gfxModel.h"
#include "Render/gfxSprite.h"
#include "Render/gfxThing.h"
#include "SceneFixture.h"

namespace {

using fake::box;
using fake::boxes;
using fake::thingLine;
using fake::withViewer;

// Adds sprites to the scene fixture and undoes the renderer settings that tests here change.
class veskRenderTest : public fake::SceneTest {
protected:
    void TearDown() override {
        // The walk cut and the render flags belong to the renderer, not to a level, so a value
        // left by one test would change the frames of the next.
        veskRender_SetWalkCut(1);
        veskRender_SetFlags(0);
        // The entries are released while the base fixture still stands; its own TearDown has to
        // come last.
        for (tSprite& s : sprites_) gfxSprite_FreeEntry(&s);
        SceneTest::TearDown();
    }
    // The thing shows a sprite of the flare material.
    void showSprite(tThing* t) {
        // The sprite is built inside the container, because the thing is given its address below
        // and a local would be gone when the helper returns.
        tSprite& s = sprites_.emplace_back();
        const tVector3 none = {0, 0, 0};
        // A failure here leaves only this helper. The calling test runs on, with the thing showing
        // whatever it showed before.
        ASSERT_EQ(gfxSprite_Init(&s, "flare", 0, "flare.mat", 0.3f, 0.3f, GEOMETRY_TEXTURE,
                                 LIGHTING_FULL, TEXTURE_AFFINE, 0.0f, &none),
                  1);
        gfxThing_SetSprite(&t->render, &s);
    }
    // A deque keeps its elements in place as it grows at the end. A vector could move them when a
    // second sprite is added and leave the first thing with a dangling pointer.
    std::deque<tSprite> sprites_; // the things point into it
};

// Two rooms side by side joined by a doorway in the shared wall at x = 4.
dg::VxlFile twoRooms(int doorMaterial, uint32_t adjoinFlags) {
    // The doorway joins boxes 0 and 1, from 0.5 to 3.5 along the wall and from the floor up to
    // 2.5, which leaves wall on both sides and above. Material and flags decide whether it is a
    // hole, a grate or a shut door.
    return boxes({box({0, 0, 0}, {4, 4, 3}), box({4, 0, 0}, {8, 4, 3})},
                 {{0, 1, 0.5f, 3.5f, 0.0f, 2.5f, doorMaterial, adjoinFlags}});
}

TEST_F(veskRenderTest, AClosedRoomDrawsOnlyItself) {
    ASSERT_NE(open(withViewer(boxes({box({0, 0, 0}, {4, 4, 3})}, {}), {2, 2, 1}, 0, 0)), nullptr);
    const auto& polys = frame();
    EXPECT_EQ(visible(), (std::vector<uint32_t>{0}));
    ASSERT_FALSE(polys.empty());
    for (const RecordedPoly& p : polys) {
        // Opaque architecture is recorded under set 2, while sprites and translucent panes come
        // under set 1; later tests split the frame by this number.
        EXPECT_EQ(p.set, 2); // the span buffer
        EXPECT_EQ(p.poly.orderKey, 0u);
    }
}

// The viewer stands in the west room at x = 2; yaw -90 faces the doorway at x = 4 and yaw 90 turns
// away from it. With back-face culling on, even a shut opaque door is walked through, so two
// sectors are listed. With it off, the shut brick door stops the walk at one.
TEST_F(veskRenderTest, TheWalkFollowsEveryAdjoinInViewWhileBackFacesAreCulled) {
    constexpr uint32_t kOpen = dg::VXL_ADJOIN_OPEN | dg::VXL_ADJOIN_BOUNDARY;
    struct Case {
        const char* name;
        int material;
        uint32_t adjoinFlags;
        uint32_t options; // the renderer's options word while drawing
        float yaw;
        // Counts the viewer's own sector too, so 1 means that the walk never left the first room.
        size_t listed;
    } cases[] = {
        {"open doorway", -1, kOpen, RENDER_OPT_BACKFACE, -90, 2},
        // The span buffer hides the room behind the opaque door.
        {"closed brick door", fake::kBricks, dg::VXL_ADJOIN_BOUNDARY, RENDER_OPT_BACKFACE, -90, 2},
        // A caller that draws back faces asks whether the door can be seen
        // through.
        {"closed door, back faces drawn", fake::kBricks, dg::VXL_ADJOIN_BOUNDARY, 0, -90, 1},
        {"open keyed grate, back faces drawn", fake::kGrate, kOpen, 0, -90, 2},
        {"doorway behind the viewer", -1, kOpen, RENDER_OPT_BACKFACE, 90, 1},
    };
    for (const Case& c : cases) {
        ASSERT_NE(open(withViewer(twoRooms(c.material, c.adjoinFlags), {2, 2, 1}, 0, c.yaw)),
                  nullptr)
            << c.name;
        gfxRender_SetOptions(c.options);
        frame();
        EXPECT_EQ(visible().size(), c.listed) << c.name;
        // Each case opens its own level, so this one is closed before the next is loaded.
        veskMain_CloseLevel();
    }
}

// The thing at (7.5, 7.5) is seen from (1, 1) along the diagonal, which passes x = 4 at y = 4,
// while the doorways end at 3.5. Neither doorway shows it, so it escapes clipping only if D is
// given more than the doorways' rectangles.
TEST_F(veskRenderTest, ASectorReachedThroughTwoPortalsIsListedOnceWithTheWholeView) {
    // A, B east of it, C north of it, D north of B and east of C; seen from
    // A's south-west corner D shows through B and through C.
    dg::VxlFile f = boxes({box({0, 0, 0}, {4, 4, 3}), box({4, 0, 0}, {8, 4, 3}),
                           box({0, 4, 0}, {4, 8, 3}), box({4, 4, 0}, {8, 8, 3})},
                          {{0, 1, 0.5f, 3.5f, 0, 2.5f},
                           {0, 2, 0.5f, 3.5f, 0, 2.5f},
                           {1, 3, 4.5f, 7.5f, 0, 2.5f},
                           {2, 3, 4.5f, 7.5f, 0, 2.5f}});
    // A thing in D at the far corner, outside both doorways' rectangles.
    ASSERT_NE(
        open(withViewer(f, {1, 1, 1}, 0, -45, 0, {thingLine(1, "prop", 3, "", {7.5f, 7.5f, 1})})),
        nullptr);
    frame();
    std::vector<uint32_t> seen = visible();
    // The count is checked apart from the size, so that a double entry for D could not hide a
    // sector that was left out.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 3u), 1);
    ASSERT_EQ(seen.size(), 4u);
    // The slopes are compared exactly: after the second way in, D carries the camera's own frustum
    // values and not those of a doorway.
    const tFrustum* whole = veskCamera_pCurCamera->render.frustum;
    const tFrustum* d = veskRender_GetSectorFrustum(&veskWorld_pCurWorld->sectors[3]);
    EXPECT_EQ(d->leftSlope, whole->leftSlope);
    EXPECT_EQ(d->rightSlope, whole->rightSlope);
    EXPECT_EQ(d->topSlope, whole->topSlope);
    EXPECT_EQ(d->bottomSlope, whole->bottomSlope);
    // Its things are clipped by the whole view.
    EXPECT_NE(veskWorld_pCurWorld->things[1].render.clipState, (uint32_t)CLIP_OUTSIDE);
}

// A corridor of boxes 2 long and 3 high, each doorway a translucent brick
// pane round the eye of a figure standing in it (1.85 high).
dg::VxlFile corridor(int rooms) {
    std::vector<dg::VxlBox> b;
    std::vector<dg::VxlDoor> d;
    for (int i = 0; i < rooms; ++i) {
        b.push_back(box({2.0f * i, 0, 0}, {2.0f * i + 2, 2, 3}));
        // The last room has no door onward, so n rooms make n - 1 panes. Each opening leaves a rim
        // of 0.2 all round in a wall 2 wide and 3 high.
        if (i + 1 < rooms) d.push_back({i, i + 1, 0.2f, 1.8f, 0.2f, 2.8f, fake::kBricks});
    }
    dg::VxlFile f = boxes(b, d);
    // A surface with an adjoin index is a doorway's pane; plain walls have a negative one. The
    // flag is what sends the pane to the later, sorted pass instead of the span buffer.
    for (dg::VxlSurface& s : f.surfaces)
        if (s.adjoin >= 0) s.faceFlags |= FACE_FLAG_TRANSLUCENT;
    return f;
}

// 36 rooms have 35 panes between them, more than the 32 that the second pass takes, so numSecond
// stops at 32 while all 36 sectors are still listed.
TEST_F(veskRenderTest, TranslucentAdjoinsComeAfterTheThingsDepthSortedAndAt32) {
    tWorld* w = open(withViewer(corridor(36), {0.5f, 1, 1}, 0, -90, 0,
                                {thingLine(1, "prop", 1, "", {3, 1, 1})}));
    ASSERT_NE(w, nullptr);
    // The sprite stands at x = 3, between the first pane at x = 2 and the next at x = 4. Panes
    // beyond it are nevertheless drawn after it: the order goes by pass first, and by depth only
    // among the panes.
    showSprite(&w->things[1]);
    const auto& polys = frame();
    EXPECT_EQ(veskRender_scene.numVisible, 36u);
    EXPECT_EQ(veskRender_scene.numSecond, 32u);
    // The world through the span buffer, then the sprite, then the panes.
    size_t i = 0;
    while (i < polys.size() && polys[i].set == 2) ++i;
    ASSERT_LT(i, polys.size());
    EXPECT_STREQ(polys[i].poly.material->name, "flare.mat");
    ++i;
    ASSERT_EQ(polys.size() - i, 32u);
    // Starting from infinity lets the first pane pass. From there minDepth may stay equal or fall,
    // which is far to near, as blending needs.
    float last = INFINITY;
    for (; i < polys.size(); ++i) {
        EXPECT_EQ(polys[i].set, 1);
        EXPECT_STREQ(polys[i].poly.material->name, "bricks.mat");
        EXPECT_LE(polys[i].poly.minDepth, last);
        last = polys[i].poly.minDepth;
    }
}

// The cut may only save work. The same view is walked without it and with it, and the sectors,
// their order and their frustums must come out the same.
TEST_F(veskRenderTest, TheLatticeCutKeepsWhatTheWalkLists) {
    tWorld* w = open(withViewer(sampleLattice(5), {0.3f, 0.3f, 1}, 0, -45));
    ASSERT_NE(w, nullptr);
    struct Walk {
        std::vector<uint32_t> listed;
        std::vector<float> slopes;
        uint32_t steps;
    } walks[2];
    // The round without the cut comes first and gives the reference. The second leaves the cut
    // switched on, which the repeated walk at the end relies on.
    for (int cut = 0; cut < 2; ++cut) {
        veskRender_SetWalkCut(cut);
        frame();
        Walk& r = walks[cut];
        r.listed = visible();
        // Four slopes are added per sector in the order listed, so comparing the flat vectors also
        // compares the frustums sector by sector.
        for (uint32_t i = 0; i < veskRender_scene.numVisible; ++i) {
            const tFrustum* f = veskRender_GetSectorFrustum(veskRender_scene.visible[i]);
            r.slopes.insert(r.slopes.end(),
                            {f->leftSlope, f->rightSlope, f->topSlope, f->bottomSlope});
        }
        r.steps = veskRender_scene.walkSteps;
    }
    EXPECT_EQ(walks[1].listed, walks[0].listed);
    EXPECT_EQ(walks[1].slopes, walks[0].slopes);
    EXPECT_EQ(walks[0].listed.size(), 25u);
    // A convex sector shows different pixels through each way in, so the
    // revisits of the lattice go on through what is new and die out as
    // their rectangles narrow: far from one walk a path.
    EXPECT_LT(walks[1].steps, 3u * 25u);
    // Walked again with the whole view from where it began, nothing new is
    // reached.
    const uint32_t cuts = veskRender_scene.walkCuts;
    tCamera* cam = &veskCamera_pCurCamera->render;
    // No new frame is begun, so the list and the stored frustums still stand. The start sector has
    // already been covered by the whole view, so the walk ends at its first step: one more cut,
    // and still 25 sectors.
    veskRender_DrawSectors(veskCamera_pCurCamera->sector, cam->frustum, 0.0f);
    EXPECT_EQ(veskRender_scene.walkCuts, cuts + 1);
    EXPECT_EQ(veskRender_scene.numVisible, 25u);
}

// An upright prism over a regular n-gon: floor, ceiling and n walls.
dg::VxlFile prism(int n, float radius, float height) {
    dg::VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
    f.colormaps = {"sample.cmp"};
    // The lower ring takes indices 0 to n - 1 and the upper ring n to 2n - 1, so corner i lies
    // directly below corner n + i. The surfaces below count on this layout.
    for (int z = 0; z < 2; ++z)
        for (int i = 0; i < n; ++i) {
            float a = 6.2831853f * (float)i / (float)n;
            f.vertices.push_back({radius * std::cos(a), radius * std::sin(a), z * height});
        }
    // One texture vertex serves every corner, since only the geometry and the light matter here.
    f.texVertices = {{0, 0}};
    auto surface = [&](std::vector<int> v, int material, dg::VxlVec3 normal) {
        dg::VxlSurface s;
        s.material = material;
        s.flags = dg::VXL_SURFACE_BOUNDARY;
        s.vertices = v;
        s.texVertices.assign(v.size(), 0);
        // Each corner has four light values, hence four times the number of vertices.
        s.lights.assign(4 * v.size(), 0.6f);
        s.normal = normal;
        f.surfaces.push_back(s);
    };
    std::vector<int> floor, ceiling;
    for (int i = 0; i < n; ++i) floor.push_back(i);
    // The upper ring is taken backwards, so that the ceiling is wound to face down into the room
    // as the floor faces up.
    for (int i = n - 1; i >= 0; --i) ceiling.push_back(n + i);
    surface(floor, fake::kPlates, {0, 0, 1});
    // This has to follow the floor's own call directly, while the floor is still the last surface.
    f.surfaces.back().flags |= dg::VXL_SURFACE_FLOOR;
    surface(ceiling, fake::kNoise, {0, 0, -1});
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        // The half step aims at the middle of the edge: with n = 6, wall 0 runs from 0 to 60
        // degrees and its normal lies on the 30 degree line. The minus signs below turn it inward.
        float a = 6.2831853f * ((float)i + 0.5f) / (float)n;
        surface({i, n + i, n + j, j}, fake::kBricks, {-std::cos(a), -std::sin(a), 0});
    }
    dg::VxlSector s;
    s.boundMin = {-radius, -radius, 0};
    s.boundMax = {radius, radius, height};
    s.center = {0, 0, height / 2};
    // A generous sphere rather than a tight one. For radius 1 and height 3 it is 4, while the
    // farthest corner is about 1.8 from the centre.
    s.radius = radius + height;
    for (int i = 0; i < 2 * n; ++i) s.vertices.push_back(i);
    s.numSurfaces = (int)f.surfaces.size();
    f.sectors = {s};
    return f;
}

TEST_F(veskRenderTest, WithRenderFlag8ASixGonGoesAsFourTrianglesFromBothEnds) {
    tWorld* w = open(withViewer(prism(6, 1.0f, 3.0f), {0, 0, 2.9f}, 0, 0, -90));
    ASSERT_NE(w, nullptr);
    // Lit unevenly, so that the triangles keep their vertex light.
    tSurface& floor = w->surfaces[0];
    for (uint32_t i = 0; i < 6; ++i) floor.lights[i] = 0.1f * (float)(i + 1);
    veskRender_SetFlags(RENDERF_TRIANGLES);
    const auto& polys = frame();
    std::vector<std::vector<tVector3>> floorPolys;
    for (const RecordedPoly& p : polys)
        if (!strcmp(p.poly.material->name, "plates.mat")) floorPolys.push_back(p.vertices);
    // Entries are positions in the floor's vertex list, not world vertices. After the first
    // triangle 0 1 5 the low end moves to 2, then the high end to 4, then the low end to 3, giving
    // n - 2 = 4 triangles with no corner shared by all, as a fan would have.
    const int expected[4][3] = {{0, 1, 5}, {1, 2, 5}, {5, 2, 4}, {2, 3, 4}};
    ASSERT_EQ(floorPolys.size(), 4u);
    const tCamera* cam = &veskCamera_pCurCamera->render;
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(floorPolys[k].size(), 3u);
        for (int j = 0; j < 3; ++j) {
            tVector3 view, screen;
            // The expected corners go through the camera's own matrix and projection. They can
            // match only while the whole floor is in view, because clipping would replace corners.
            gfxMatrix_TransformPoint(&view, &w->vertices[floor.face.vertexIndices[expected[k][j]]],
                                     &cam->viewMatrix);
            cam->project(&screen, &view);
            EXPECT_FLOAT_EQ(floorPolys[k][j].x, screen.x) << k << " " << j;
            EXPECT_FLOAT_EQ(floorPolys[k][j].y, screen.y) << k << " " << j;
        }
    }
}

// A minimum light of 1 overrides the vertex light, and even light collapses to one face value. In
// the 64th case 0.49 and 0.51 are 0.02 apart, more than 1/64 = 0.0156, but each is within it of
// 0.5, so the extremes are not compared with each other. Full light drops to mode 0 only under the
// world's colormap; another one needs mode 2.
TEST_F(veskRenderTest, LightingModeRules) {
    struct Case {
        const char* name;
        float sectorExtra;
        bool otherColormap;
        int faceLighting;
        float lights[4];
        int lighting;
        float faceLight; // checked when the mode is 1 or 2
    } cases[] = {
        {"minimum light 1, world colormap", 1.0f, false, 3, {0.2f, 0.8f, 0.2f, 0.8f}, 0, 0},
        {"minimum light 1, own colormap", 1.0f, true, 3, {0.2f, 0.8f, 0.2f, 0.8f}, 2, 1.0f},
        {"face light mode, no face light", 0.0f, false, 2, {0.5f, 0.5f, 0.5f, 0.5f}, 1, 0.0f},
        {"even vertex light", 0.0f, false, 3, {0.5f, 0.5f, 0.5f, 0.5f}, 2, 0.5f},
        {"within a 64th", 0.0f, false, 3, {0.5f, 0.51f, 0.5f, 0.49f}, 2, 0.5f},
        {"even and dark", 0.0f, false, 3, {0, 0, 0, 0}, 1, 0.0f},
        {"even and full, world colormap", 0.0f, false, 3, {1, 1, 1, 1}, 0, 0},
        {"even and full, own colormap", 0.0f, true, 3, {1, 1, 1, 1}, 2, 1.0f},
        {"uneven", 0.0f, false, 3, {0.2f, 0.8f, 0.2f, 0.8f}, 3, 0},
    };
    // The whole floor in view, from the eye over its middle at 2.9: the
    // viewer pitched down carries its eye offset (0.85 up its own axis)
    // along +y.
    dg::VxlFile f = boxes({box({0, 0, 0}, {4, 3, 3})}, {});
    // Both entries name the same file, so they differ only in being separate entries. The rule is
    // thus seen to turn on which colormap the sector points to, not on its contents.
    f.colormaps = {"sample.cmp", "sample.cmp"};
    tWorld* w = open(withViewer(f, {2, 0.65f, 2.9f}, 0, 0, -90));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->numColormaps, 2u);
    tSector& s = w->sectors[0];
    // Only the floor is drawn.
    for (uint32_t i = 1; i < s.numSurfaces; ++i) s.surfaces[i].face.geometryMode = 0;
    tSurface& floor = s.surfaces[0];
    ASSERT_EQ(floor.face.numVertices, 4u);
    for (const Case& c : cases) {
        s.extraLight = c.sectorExtra;
        s.colormap = &w->colormaps[c.otherColormap ? 1 : 0];
        floor.face.lightingMode = c.faceLighting;
        // All the inputs are written afresh for each case, so nothing carries over from the frame
        // before. The floor has four corners, one value for each.
        std::copy(c.lights, c.lights + 4, floor.lights);
        const auto& polys = frame();
        ASSERT_EQ(polys.size(), 1u) << c.name;
        EXPECT_EQ(polys[0].poly.lightingMode, c.lighting) << c.name;
        if (c.lighting == 1 || c.lighting == 2) {
            EXPECT_FLOAT_EQ(polys[0].poly.faceLight, c.faceLight) << c.name;
        }
    }
}

TEST_F(veskRenderTest, TheSeeThroughPassNeedsExactlyEvenLight) {
    tWorld* w = open(withViewer(corridor(2), {0.5f, 1, 1}, 0, -90));
    ASSERT_NE(w, nullptr);
    // Two rooms share one doorway, so the west room has a single surface with an adjoin and the
    // loop finds that pane.
    tSurface* pane = nullptr;
    for (uint32_t i = 0; i < w->sectors[0].numSurfaces; ++i)
        if (w->sectors[0].surfaces[i].adjoin) pane = &w->sectors[0].surfaces[i];
    ASSERT_NE(pane, nullptr);
    const float cases[][4] = {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.51f, 0.5f, 0.5f}};
    const int lighting[] = {2, 3};
    for (int k = 0; k < 2; ++k) {
        std::copy(cases[k], cases[k] + 4, pane->lights);
        const auto& polys = frame();
        ASSERT_FALSE(polys.empty());
        // Translucent panes are drawn last, so the end of the list is the pane being tested.
        EXPECT_EQ(polys.back().set, 1);
        EXPECT_EQ(polys.back().poly.lightingMode, lighting[k]) << k;
    }
}

// A step takes rate times seconds off the amount: 2.0 * 0.25 = 0.5, so 1.0 goes to 0.5 and then 0,
// and a negative flash climbs to 0 likewise. A rate of zero or less ends the flash at the first
// step. The third step shows that it rests at 0 and does not swing past.
TEST_F(veskRenderTest, TheFlashDecaysToNothing) {
    struct Case {
        float amount, rate;
        float after250, after500;
    } cases[] = {{1.0f, 2.0f, 0.5f, 0.0f},
                 {-1.0f, 2.0f, -0.5f, 0.0f},
                 {1.0f, 0.0f, 0.0f, 0.0f},
                 {0.0f, 2.0f, 0.0f, 0.0f},
                 {1.0f, -1.0f, 0.0f, 0.0f}};
    veskTime_ForceDelta(250);
    for (const Case& c : cases) {
        veskRender_SetFlash(c.amount, c.rate);
        veskRender_DecayFlash();
        EXPECT_FLOAT_EQ(veskRender_GetFlash(), c.after250) << c.amount << " " << c.rate;
        veskRender_DecayFlash();
        EXPECT_EQ(veskRender_GetFlash(), c.after500) << c.amount << " " << c.rate;
        veskRender_DecayFlash();
        EXPECT_EQ(veskRender_GetFlash(), 0.0f);
    }
}

TEST_F(veskRenderTest, UnderwaterTheViewWarpsFromTheSlotsAndIsPutBackOutside) {
    dg::VxlBox pool = box({0, 0, 0}, {4, 4, 3});
    pool.sectorFlags = SECTOR_UNDERWATER;
    tWorld* w = open(withViewer(boxes({pool}, {}), {2, 2, 1}, 0, 0));
    ASSERT_NE(w, nullptr);
    // The slot holds the settings and its render camera holds what is drawn with. The warp alters
    // only the latter, so the slot remains the measure to compare with.
    const tCameraSlot* slot = veskCamera_pCurCamera;
    const tCamera& cam = slot->render;
    // At time 0 the warp leaves fov and aspect as they are, so the first comparison holds only if
    // the clock has not moved.
    ASSERT_EQ(veskTime_gameMs, 0u);
    frame();
    EXPECT_EQ(cam.fov, slot->fov);
    EXPECT_EQ(cam.aspect, slot->aspect);
    veskTime_SetTotal(1300);
    frame();
    EXPECT_NE(cam.fov, slot->fov);
    EXPECT_NE(cam.aspect, slot->aspect);
    // Only the sector's flag changes and the clock stays at 1300, so the return to the slot's
    // values comes from leaving the water and not from the phase of the warp.
    w->sectors[0].flags &= ~(uint32_t)SECTOR_UNDERWATER;
    frame();
    EXPECT_EQ(cam.fov, slot->fov);
    EXPECT_EQ(cam.aspect, slot->aspect);
}

TEST_F(veskRenderTest, FirstSightingsAndTheExplosionFlashHappenOnce) {
    std::vector<std::string> flashes;
    static std::vector<std::string>* s_flashes;
    // The callback captures nothing, so it reaches this test's vector through a static pointer,
    // set again on every run.
    s_flashes = &flashes;
    tEngineServices s = fake::thingServices();
    s.players.addRGB = [](int r, int g, int b) {
        s_flashes->push_back(std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
    };
    veskMain_SetServices(&s);
    tWorld* w = open(withViewer(
        boxes({box({0, 0, 0}, {4, 4, 3})}, {}), {2, 0.5f, 1}, 0, 0, 0,
        {thingLine(1, "prop", 0, "", {2, 2, 1}), thingLine(2, "prop", 0, "", {2, 3, 1})}));
    ASSERT_NE(w, nullptr);
    w->sectors[0].flags |= SECTOR_SCRIPT_LINKS;
    // The sector must count as not yet seen, or its message would not be sent in the first frame.
    w->sectors[0].flags &= ~(uint32_t)SECTOR_SIGHTED;
    w->things[1].classCog = fake::cog("watcher");
    tThing& blast = w->things[2];
    blast.type = THING_EXPLOSION;
    // Bit 0x100 asks for the flash. Drawing clears it, which is why the second frame adds no
    // other.
    blast.typeInfo.explosion.typeFlags = 0x100;
    // The channels add up to 255 + 128 + 0 = 383, the figure in the sum further down. The blast at
    // y = 3 is 2.5 from the viewer at y = 0.5.
    blast.typeInfo.explosion.flashRGB[0] = 255;
    blast.typeInfo.explosion.flashRGB[1] = 128;
    blast.typeInfo.explosion.flashRGB[2] = 0;
    // Drops whatever opening the level has logged, so that only messages from the two frames are
    // compared.
    fake::g_messages.clear();
    frame();
    frame();
    EXPECT_EQ(fake::g_messages, (std::vector<std::string>{"sector 0 9 none", "thing 1 9 none"}));
    EXPECT_TRUE(w->things[1].flags & THINGF_SEEN);
    // (383 / 76.8 - 0.4 * D) * 0.1 of each channel, D about 2.5.
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(blast.typeInfo.explosion.typeFlags & 0x100, 0u);
}

TEST_F(veskRenderTest, EveryThingDrawnLastIsDrawnAfterTheOthersInTheOrderMet) {
    tWorld* w = open(withViewer(boxes({box({0, 0, 0}, {6, 6, 3})}, {}), {3, 0.5f, 1}, 0, 0, 0,
                                {thingLine(1, "prop", 0, "", {1.5f, 4, 1}),
                                 thingLine(2, "prop", 0, "", {3, 4, 1}),
                                 thingLine(3, "prop", 0, "", {4.5f, 4, 1})}));
    ASSERT_NE(w, nullptr);
    for (int i = 1; i <= 3; ++i) showSprite(&w->things[i]);
    w->things[1].flags |= THINGF_DRAWN_LAST;
    w->things[3].flags |= THINGF_DRAWN_LAST;
    // The order met is the sector's list.
    std::vector<tThing*> last;
    // The expected order is read from the list itself, so the test does not depend on how things
    // are linked into a sector.
    for (tThing* t = w->sectors[0].things; t; t = t->nextInSector)
        if (t->flags & THINGF_DRAWN_LAST) last.push_back(t);
    ASSERT_EQ(last.size(), 2u);
    const auto& polys = frame();
    std::vector<float> sprites; // screen x of each sprite drawn, in order
    // Corners 0 and 2 lie opposite each other, so their mean is the middle of the sprite.
    for (const RecordedPoly& p : polys)
        if (p.set == 1) sprites.push_back((p.vertices[0].x + p.vertices[2].x) / 2);
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ(veskRender_scene.numThingsDrawn, 3u);
    const float middle = canvas->canvas()->centerX;
    EXPECT_NEAR(sprites[0], middle, 2.0f); // thing 2 first
    // Looking along +y, thing 1 at x = 1.5 falls left of the middle and thing 3 at x = 4.5 right
    // of it, so the side tells which of the two was drawn.
    for (int k = 0; k < 2; ++k) EXPECT_EQ(sprites[1 + k] < middle, last[k] == &w->things[1]) << k;
}

// A crate drawn with the architecture takes the light baked for it when its
// arch-lighting object has the shape of the model's geoset 0, and has its
// own light back after the draw; an object of another shape, or none, leaves
// the model's own light.
TEST_F(veskRenderTest, ModelsDrawnWithTheArchitectureTakeTheirBakedLight) {
    const size_t crateVertices = dg::sampleCrate().geosets[0][0].vertices.size();
    struct Case {
        const char* what;
        size_t bakedVertices; // 0: no object
        bool baked;
    } cases[] = {
        {"of the crate's shape", crateVertices, true},
        {"a vertex short", crateVertices - 1, false},
        {"none", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dg::VxlThing crate = thingLine(1, "prop", 0, "model3d=crate.3do thingflags=0x8", {3, 3, 1});
        dg::VxlFile f =
            withViewer(boxes({box({0, 0, 0}, {6, 6, 3})}, {}), {3, 0.5f, 1}, 0, 0, 0, {crate});
        f.models = {"crate.3do"};
        if (c.bakedVertices) {
            dg::VxlArchMesh mesh;
            // 0.75 serves as a marker: any crate vertex recorded with it was lit by the baked
            // object.
            mesh.vertices.assign(c.bakedVertices, {0.75f, 0.75f, 0.75f, 0.75f});
            dg::VxlArchObject object;
            object.meshes = {mesh};
            f.archLights = {object};
            // The crate is the last thing in the file, and 0 is the index of the only object in
            // archLights.
            f.things.back().archLight = 0;
        }
        tWorld* w = open(f);
        ASSERT_NE(w, nullptr);
        tThing& t = w->things[1];
        ASSERT_EQ(t.render.type, (uint32_t)RENDERTHING_MODEL);
        tModelMesh& mesh = t.render.shown.model->geosets[0].meshes[0];
        ASSERT_EQ(mesh.numVertices, crateVertices);
        const float* own = mesh.vertexIntensities;
        // If the model's own light were also 0.75, the two sources could not be told apart below.
        ASSERT_NE(own[0], 0.75f);
        std::vector<float> light; // every vertex of the crate's polygons
        // The crate's polygons are picked by their order key; the room's own carry other light
        // that must not enter the comparison.
        for (const RecordedPoly& p : frame())
            if (p.poly.orderKey == 0x10000u)
                light.insert(light.end(), p.intensities.begin(), p.intensities.end());
        ASSERT_FALSE(light.empty());
        for (float v : light) EXPECT_EQ(v == 0.75f, c.baked) << v;
        // The pointer is compared, not the values: the mesh must have its own array back, since
        // models can be drawn again after the level's light is gone.
        EXPECT_EQ(mesh.vertexIntensities, own);
        // The case without an object may find none here; where there is one, its loan must have
        // ended with the draw.
        if (tArchLighting* o = veskArchLighting_Get(w, t.archLight)) {
            EXPECT_EQ(o->lent, 0);
        }
        veskMain_CloseLevel();
    }
}

} // namespace
