#include "Engine/veskSky.h"

#include <cmath>
#include <cstring>

#include "Render/gfxCamera.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxFace.h"
#include "SampleLevel.h"
#include "SceneFixture.h"

namespace {

using fake::box;
using fake::boxes;
using fake::withViewer;

class veskSkyTest : public fake::SceneTest {};

TEST_F(veskSkyTest, TheHorizonScrollsWithTheYaw) {
    // 768 pixels a turn, as the level's header has it.
    ASSERT_NE(open(withViewer(boxes({box({0, 0, 0}, {8, 8, 4})}, {}), {4, 4, 1}, 0, 90)), nullptr);
    frame();
    EXPECT_EQ(veskSky_state.pixelsPerDegree, 768.0f / 360.0f);
    EXPECT_NEAR(veskSky_state.offsetU, -192.0f, 1e-3f);
    EXPECT_NEAR(veskSky_state.offsetV, 0.0f, 1e-3f);
    EXPECT_EQ(veskSky_state.rollCos, 1.0f);
}

TEST_F(veskSkyTest, ACeilingRayTakesTheCeilingsTexelsOrStandsAtTheReach) {
    // The viewer at z 1 looking along +y, its eye in its head above; the
    // ceiling sky at z 15.
    ASSERT_NE(open(withViewer(boxes({box({0, 0, 0}, {8, 8, 4})}, {}), {4, 4, 1}, 0, 0)), nullptr);
    frame();
    ASSERT_EQ(veskSky_state.ceilingPoint.z, 15.0f);
    const tVector3 eye = gfxCamera_camMatrix.pos;
    ASSERT_GT(eye.z, 1.0f);
    ASSERT_LT(eye.z, 4.0f);
    struct Case {
        const char* name;
        tVector3 view;  // a vertex in camera space (y ahead, z up)
        float distance; // along the ray to where it stands
    } cases[] = {
        {"upward", {0, 1, 1}, (15.0f - eye.z) * std::sqrt(2.0f)},
        {"downward", {0, 1, -1}, 1000.0f},
        {"level", {1, 1, 0}, 1000.0f},
    };
    tFace face{};
    for (const Case& c : cases) {
        tVector3 vertices[1];
        tVector2 tex[1];
        tDrawPoly poly{};
        poly.vertices = vertices;
        poly.texVertices = tex;
        veskSky_CeilingCoords(&poly, &face, &c.view, 1);
        tVector3 dir = c.view;
        gfxVector_Normalize3InPlace(&dir);
        const float x = eye.x + dir.x * c.distance, y = eye.y + dir.y * c.distance;
        EXPECT_NEAR(tex[0].x, VESKSKY_CEILING_TEXELS * x, 0.05f) << c.name;
        EXPECT_NEAR(tex[0].y, VESKSKY_CEILING_TEXELS * y, 0.05f) << c.name;
        EXPECT_NEAR(vertices[0].z, dir.y * c.distance, 1e-2f) << c.name;
    }
}

// The point of the view a drawn vertex shows, in world space: its screen
// position taken back through the projection at its depth.
tVector3 unproject(const tVector3& screen) {
    const tCamera* cam = gfxCamera_pCurCamera;
    const float k = screen.z / cam->focalLength;
    const tVector3 view = {(screen.x - cam->canvas->centerX) * k, screen.z,
                           -(screen.y - cam->canvas->centerY) * k / cam->aspect};
    tVector3 world;
    gfxMatrix_TransformPoint(&world, &view, &gfxCamera_camMatrix);
    return world;
}

TEST_F(veskSkyTest, TheSampleCourtsCeilingIsDrawnOnTheSkyPlane) {
    // Looking up at the court's ceiling (at z 5, a ceiling sky): every drawn
    // vertex of it stands on the sky plane at z 15 and takes that point's
    // texels. The store's ceiling (z 4, the same material, no sky), seen
    // through the grate, keeps its place and its own texels.
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
    tThing* player = sampleLevel_TakePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(sampleLevel_Place(player, {"up", {16.0f, 2.0f, 0.9f}, 30.0f, 0.0f}), 1);
    // Only the world is looked at: the court's actors, whose skins share the
    // ceiling's material, leave.
    tWorld* w = veskWorld_pCurWorld;
    for (int32_t i = 0; i <= w->lastThing; ++i)
        if (w->things[i].type == THING_ACTOR) veskThing_Destroy(&w->things[i]);
    const std::vector<RecordedPoly>& polys = frame();
    ASSERT_EQ(veskSky_state.ceilingPoint.z, 15.0f);
    int sky = 0, store = 0;
    for (const RecordedPoly& p : polys) {
        if (!p.poly.material || strcmp(p.poly.material->name, "noise.mat")) continue;
        if (unproject(p.vertices[0]).z < 14.0f) {
            for (const tVector3& v : p.vertices) {
                const tVector3 at = unproject(v);
                EXPECT_NEAR(at.z, 4.0f, 0.02f);
                EXPECT_GT(at.y, 8.0f); // in the store
                ++store;
            }
            continue;
        }
        EXPECT_LE(p.poly.lightingMode, LIGHTING_FULL);
        for (size_t i = 0; i < p.vertices.size(); ++i) {
            const tVector3 at = unproject(p.vertices[i]);
            EXPECT_NEAR(at.z, 15.0f, 0.02f);
            EXPECT_NEAR(p.texVertices[i].x, VESKSKY_CEILING_TEXELS * at.x, 0.3f);
            EXPECT_NEAR(p.texVertices[i].y, VESKSKY_CEILING_TEXELS * at.y, 0.3f);
            ++sky;
        }
    }
    EXPECT_GE(sky, 3);
    EXPECT_GE(store, 3);
}

TEST_F(veskSkyTest, HorizonSkyWallsScrollWithTheView) {
    // A room whose walls are horizon sky, seen at yaw 90 and at yaw 0: each
    // drawn vertex of a wall stands at the far distance, full bright and
    // affine, with coordinates from its offset from the screen's centre
    // scaled by horizon distance over focal length, shifted by 192 pixels a
    // quarter turn.
    dg::VxlFile f = boxes({box({0, 0, 0}, {8, 8, 4})}, {});
    for (dg::VxlSurface& s : f.surfaces)
        if (s.normal.z == 0.0f) s.flags |= 0x200;
    f.header.horizonSkyOffset = {5.0f, -3.0f};
    ASSERT_NE(open(withViewer(f, {4, 4, 1}, 0, 90)), nullptr);
    for (float yaw : {90.0f, 0.0f}) {
        ASSERT_EQ(sampleLevel_Place(viewer, {"yaw", {4, 4, 1}, 0.0f, yaw}), 1);
        const std::vector<RecordedPoly>& polys = frame();
        const tCamera* cam = gfxCamera_pCurCamera;
        const float scale = 200.0f / cam->focalLength;
        int walls = 0;
        for (const RecordedPoly& p : polys) {
            if (!p.poly.material || strcmp(p.poly.material->name, "bricks.mat")) continue;
            EXPECT_LE(p.poly.lightingMode, LIGHTING_FULL);
            EXPECT_LE(p.poly.textureMode, TEXTURE_AFFINE);
            for (size_t i = 0; i < p.vertices.size(); ++i) {
                const tVector3& v = p.vertices[i];
                EXPECT_EQ(v.z, cam->frustum->farDist);
                EXPECT_NEAR(p.texVertices[i].x,
                            (v.x - cam->canvas->centerX) * scale - yaw * 768.0f / 360.0f + 5.0f,
                            0.05f);
                EXPECT_NEAR(p.texVertices[i].y, (v.y - cam->canvas->centerY) * scale - 3.0f, 0.05f);
                ++walls;
            }
        }
        EXPECT_GE(walls, 4) << yaw;
    }
}

} // namespace
