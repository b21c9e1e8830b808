#include "Render/gfxPrimitive.h"

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxClip.h"
#include "RenderScene.h"
#include "TestCanvas.h"
#include "TestHost.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// A guarded colour buffer without depth.
struct Buffer : TestCanvas {
    Buffer(int width, int height, int bpp) : TestCanvas(width, height, bpp, -1) {}
};

Pixels drawn(TestCanvas& b, uint32_t background = 0) {
    Pixels p;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) != background) p.insert({x, y});
    return p;
}

// A canvas over the whole buffer.
tCanvas canvasOn(TestCanvas& b) {
    tCanvas c;
    gfxCanvas_Init(&c, 0, b.vbuffer(), nullptr, 0, 0, 0, 0, 6);
    return c;
}

using gfxPrimitiveTest = HostTest;

TEST_F(gfxPrimitiveTest, LinesStepOneAxisAtATimeWithTheirPattern) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        uint32_t pattern;
        Pixels expected;
    } cases[] = {
        {"shallow", 0, 0, 3, 1, 0xFFFFFFFF, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}}},
        {"no start pixel", 0, 0, 3, 1, 0x7FFFFFFF, {{1, 0}, {1, 1}, {2, 1}, {3, 1}}},
        {"backwards", 3, 1, 0, 0, 0xFFFFFFFF, {{3, 1}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {"vertical up", 5, 4, 5, 1, 0xFFFFFFFF, {{5, 4}, {5, 3}, {5, 2}, {5, 1}}},
        {"a point", 7, 7, 7, 7, 0xFFFFFFFF, {{7, 7}}},
        {"a point without bit 31", 7, 7, 7, 7, 0x7FFFFFFF, {}},
        {"every other", 0, 2, 5, 2, 0xAAAAAAAA, {{0, 2}, {2, 2}, {4, 2}}},
    };
    for (int bpp : {8, 16}) {
        for (const Case& c : cases) {
            Buffer b(16, 8, bpp);
            tCanvas canvas = canvasOn(b);
            gfxPrimitive_DrawLine(&canvas, c.x1, c.y1, c.x2, c.y2, 0x1234, c.pattern);
            EXPECT_EQ(drawn(b), c.expected) << c.what << " at " << bpp;
            for (auto [x, y] : c.expected)
                EXPECT_EQ(b.pixel(x, y), bpp == 8 ? 0x34u : 0x1234u) << c.what;
            EXPECT_TRUE(b.guardsIntact()) << c.what;
        }
    }

    // 16 on, 16 off, starting with bit 31's pixel; the mask wraps after bit 0.
    Buffer b(80, 2, 8);
    tCanvas canvas = canvasOn(b);
    gfxPrimitive_DrawLine(&canvas, 0, 0, 79, 0, 9, 0xFFFF0000);
    for (int x = 0; x < 80; ++x) EXPECT_EQ(b.pixel(x, 0), (x / 16) % 2 == 0 ? 9u : 0u) << x;
}

TEST_F(gfxPrimitiveTest, NothingIsWrittenOutsideTheBuffer) {
    struct Case {
        int x1, y1, x2, y2;
        int inside; // pixels expected inside the buffer
    } cases[] = {
        {-5, 3, 20, 3, 16},        // through both side edges
        {16, 0, 16, 7, 0},         // on the column past the right edge
        {3, -10, 3, 20, 8},        // through top and bottom
        {-100, -100, -50, -60, 0}, // wholly outside
        {15, 7, 40, 30, 1},        // leaving from the last pixel
        {-70000, 4, 70000, 4, 16}, // long ends far out
    };
    for (int bpp : {8, 16})
        for (const Case& c : cases) {
            Buffer b(16, 8, bpp);
            tCanvas canvas = canvasOn(b);
            gfxPrimitive_DrawLine(&canvas, c.x1, c.y1, c.x2, c.y2, 1, 0xFFFFFFFF);
            EXPECT_EQ((int)drawn(b).size(), c.inside) << c.x1 << "," << c.y1;
            EXPECT_TRUE(b.guardsIntact()) << c.x1 << "," << c.y1;
        }
}

TEST_F(gfxPrimitiveTest, ClippedLinesStayInTheClipRectangle) {
    Buffer b(32, 32, 8);
    tCanvas canvas;
    gfxCanvas_Init(&canvas, CANVAS_FLAG_CLIPRECT, b.vbuffer(), nullptr, 8, 8, 23, 23, 6);
    EXPECT_EQ(gfxPrimitive_DrawClippedLine(&canvas, 0, 0, 5, 30, 1, 0xFFFFFFFF), 0);
    EXPECT_EQ(drawn(b).size(), 0u);
    EXPECT_EQ(gfxPrimitive_DrawClippedLine(&canvas, 0, 16, 31, 16, 1, 0xFFFFFFFF), 1);
    Pixels expected;
    for (int x = 8; x <= 23; ++x) expected.insert({x, 16});
    EXPECT_EQ(drawn(b), expected);

    // A clip rectangle larger than its buffer still cannot lead outside.
    Buffer small(10, 10, 16);
    gfxCanvas_Init(&canvas, CANVAS_FLAG_CLIPRECT, small.vbuffer(), nullptr, 0, 0, 99, 99, 6);
    EXPECT_EQ(gfxPrimitive_DrawRect(&canvas, 2, 2, 50, 50, 1, 0xFFFFFFFF), 1);
    EXPECT_TRUE(small.guardsIntact());
    EXPECT_EQ(small.pixel(2, 9), 1u);
    EXPECT_EQ(small.pixel(9, 2), 1u);
}

TEST_F(gfxPrimitiveTest, CirclesAreSegmentsBetweenRoundedPoints) {
    Buffer b(64, 64, 8), reference(64, 64, 8);
    tCanvas canvas = canvasOn(b), refCanvas = canvasOn(reference);
    gfxPrimitive_DrawCircle(&canvas, 30, 30, 10.0f, 90.0f, 1, 0xFFFFFFFF);
    // -10 + 0.5 truncates to -9.
    const int pts[5][2] = {{40, 30}, {30, 40}, {21, 30}, {30, 21}, {40, 30}};
    for (int i = 0; i < 4; ++i)
        gfxPrimitive_DrawLine(&refCanvas, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], 1,
                              0xFFFFFFFF);
    EXPECT_EQ(drawn(b), drawn(reference));

    // Steps that cannot draw a circle, and a circle outside the clip
    // rectangle, draw nothing (and end).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float step : {400.0f, 0.0f, -5.0f, nan, 1e-30f, 0.001f}) {
        b.clear(0, 0);
        gfxPrimitive_DrawCircle(&canvas, 30, 30, 10.0f, step, 1, 0xFFFFFFFF);
        EXPECT_EQ(drawn(b).size(), 0u) << step;
    }
    gfxPrimitive_DrawCircle(&canvas, 80, 30, 10.0f, 10.0f, 1, 0xFFFFFFFF);
    gfxPrimitive_DrawCircle(&canvas, 30, -11, 10.0f, 10.0f, 1, 0xFFFFFFFF);
    EXPECT_EQ(drawn(b).size(), 0u);

    // A circle crossing the edge is clipped; a fine step closes it.
    gfxPrimitive_DrawCircle(&canvas, 60, 30, 20.0f, 1.0f, 1, 0xFFFFFFFF);
    EXPECT_TRUE(b.guardsIntact());
    EXPECT_EQ(b.pixel(60, 11), 1u);
    EXPECT_EQ(b.pixel(60, 50), 1u);
    EXPECT_EQ(b.pixel(41, 30), 1u);
}

// The camera of the render scene: 90 degrees over 320 x 200, at the origin
// looking along +y.
using gfxPrimitiveProjectTest = RenderSceneTest;

TEST_F(gfxPrimitiveProjectTest, PointsProjectTruncatedAndOnlyInsideTheView) {
    tScreenPoint p;
    tVector3 ahead = {1.0f, 10.0f, -0.5f};
    ASSERT_EQ(gfxPrimitive_ProjectPoint(&ahead, &p), 1);
    EXPECT_EQ(p.x, 175); // 160 + 15.95
    EXPECT_EQ(p.y, 107); // 100 + 7.975
    EXPECT_EQ(p.depth, 10.0f);
    tVector3 behind = {0.0f, -1.0f, 0.0f};
    EXPECT_EQ(gfxPrimitive_ProjectPoint(&behind, &p), 0);
    EXPECT_EQ(gfxPrimitive_DrawProjectedPoint(&behind, nullptr, 7), 0);
    EXPECT_EQ(gfxPrimitive_DrawProjectedPoint(&ahead, nullptr, 7), 1);
    EXPECT_EQ(buffer->pixel(175, 107), 7u);

    // A view widened by a pixel (as a rectangle frustum's planes are) puts
    // a point on its right and bottom edges on the column and row just past
    // the buffer: it is inside, and not drawn.
    tFrustum* f = camera->frustum;
    f->rightSlope = 160.5f / camera->focalLength;
    f->bottomSlope = -100.5f / camera->focalLength;
    tVector3 corner = {f->rightSlope * 10.0f, 10.0f, f->bottomSlope * 10.0f};
    buffer->clear(0, 0);
    ASSERT_EQ(gfxPrimitive_DrawProjectedPoint(&corner, &p, 7), 1);
    EXPECT_EQ(p.x, 320);
    EXPECT_EQ(p.y, 200);
    EXPECT_EQ(drawn(*buffer).size(), 0u);
    EXPECT_TRUE(buffer->guardsIntact());
}

TEST_F(gfxPrimitiveProjectTest, LinesAreClippedToTheViewAndCirclesNeedTheirCentreAhead) {
    tVector3 a = {0.0f, -5.0f, 0.0f}, b = {0.0f, 10.0f, 0.0f};
    tScreenPoint pa, pb;
    int movedA = 0, movedB = 0;
    ASSERT_EQ(gfxPrimitive_DrawProjectedLine(&a, &b, &pa, &pb, &movedA, &movedB, 3, 0xFFFFFFFF), 1);
    EXPECT_EQ(movedA, 1);
    EXPECT_EQ(movedB, 0);
    EXPECT_EQ(pb.x, 160);
    EXPECT_TRUE(buffer->guardsIntact());
    tVector3 c = {-5.0f, -1.0f, 0.0f}, d = {5.0f, -2.0f, 0.0f};
    EXPECT_EQ(
        gfxPrimitive_DrawProjectedLine(&c, &d, nullptr, nullptr, nullptr, nullptr, 3, 0xFFFFFFFF),
        0);

    buffer->clear(0, 0);
    tVector3 back = {0.0f, -4.0f, 0.0f};
    gfxPrimitive_DrawProjectedCircle(&back, 1.0f, 10.0f, 5, 0xFFFFFFFF);
    EXPECT_EQ(drawn(*buffer).size(), 0u);

    // Radius 1 at depth 10 with a focal length of 159.5: 15.95 pixels.
    tVector3 centre = {0.0f, 10.0f, 0.0f};
    gfxPrimitive_DrawProjectedCircle(&centre, 1.0f, 90.0f, 5, 0xFFFFFFFF);
    Buffer reference(320, 200, 8);
    tCanvas refCanvas = canvasOn(reference);
    gfxPrimitive_DrawCircle(&refCanvas, 160, 100, 15.95f, 90.0f, 5, 0xFFFFFFFF);
    EXPECT_EQ(drawn(*buffer), drawn(reference));
    EXPECT_EQ(buffer->pixel(176, 100), 5u);
}

} // namespace
