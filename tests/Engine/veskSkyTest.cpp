#include "Engine/veskSky.h"

#include <cmath>

#include "Render/gfxDrawList.h"
#include "Render/gfxFace.h"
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
    // The eye at z 1 looking along +y; the ceiling sky at z 15.
    ASSERT_NE(open(withViewer(boxes({box({0, 0, 0}, {8, 8, 4})}, {}), {4, 4, 1}, 0, 0)), nullptr);
    frame();
    ASSERT_EQ(veskSky_state.ceilingPoint.z, 15.0f);
    struct Case {
        const char* name;
        tVector3 view;  // a vertex in camera space (y ahead, z up)
        float distance; // along the ray to where it stands
    } cases[] = {
        {"upward", {0, 1, 1}, 14.0f * std::sqrt(2.0f)},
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
        const float x = 4.0f + dir.x * c.distance, y = 4.0f + dir.y * c.distance;
        EXPECT_NEAR(tex[0].x, VESKSKY_CEILING_TEXELS * x, 0.05f) << c.name;
        EXPECT_NEAR(tex[0].y, VESKSKY_CEILING_TEXELS * y, 0.05f) << c.name;
        EXPECT_NEAR(vertices[0].z, dir.y * c.distance, 1e-2f) << c.name;
    }
}

} // namespace
