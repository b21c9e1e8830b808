/*
 * Checks the clipping of polygons, spheres, points and lines against a frustum, and of 2D lines
 * against a canvas rectangle. The polygon clippers work in place: they take an array and a vertex
 * count, return the new count, with 0 for nothing left, and report what happened in the global
 * gfxClip_clipFlags. The sphere and point tests choose between slopes and orthographic bounds by
 * the current camera, so tests that depend on it set it first and clear it before their local
 * camera goes out of scope. Most expected values can be worked out by hand from the planes of
 * testFrustum.
 */
#include "Render/gfxClip.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A 90-degree view: x = +-y and z = +-y are the side planes, the wide top and
// left a tenth further out; orthographic bounds at +-10.
tFrustum testFrustum(uint32_t farFlag = 0) {
    tFrustum f = {};
    f.farFlag = farFlag;
    f.nearDist = 1.0f;
    f.farDist = 50.0f;
    f.leftSlope = -1.0f, f.rightSlope = 1.0f, f.topSlope = 1.0f, f.bottomSlope = -1.0f;
    f.leftSlopeWide = -1.1f, f.topSlopeWide = 1.1f;
    f.orthoLeft = -10.0f, f.orthoRight = 10.0f, f.orthoTop = 10.0f, f.orthoBottom = -10.0f;
    return f;
}

enum Clipper { kPersp, kFill, kOrtho };

// Runs one clipper on a vector. The array is enlarged to the full capacity first, because clipping
// in place can add vertices, and then cut to the returned count; n must be read before the resize.
uint32_t clip(Clipper c, const tFrustum& f, std::vector<tVector3>& poly) {
    size_t n = poly.size();
    poly.resize(GFXCLIP_MAX_VERTICES);
    uint32_t r = c == kPersp  ? gfxClip_PolyPersp(&f, poly.data(), (uint32_t)n)
                 : c == kFill ? gfxClip_PolyPerspFill(&f, poly.data(), (uint32_t)n)
                              : gfxClip_PolyOrtho(&f, poly.data(), (uint32_t)n);
    poly.resize(r);
    return r;
}

// One row of the polygon table. The flags are compared as a whole, so a row also states which
// flags must stay clear.
struct PolyCase {
    const char* name;
    Clipper clipper;
    uint32_t farFlag;
    std::vector<tVector3> in;
    uint32_t count; // vertices left
    uint32_t flags; // gfxClip_clipFlags afterwards
    bool unchanged; // the vertices come back as given
};

// Cutting off one corner trades one vertex for two, so the quad with one corner beyond left ends
// with 4 - 1 + 2 = 5, while cutting off a whole edge keeps 4. A side flag appears when a plane
// creates a vertex: a polygon wholly beyond left vanishes with flags 0. The near plane differs, as
// a polygon dropped there sets CLIP_FLAG_BEHIND. In the edge rows x = -10.5 at depth 10 lies
// between the exact plane at -10 and the wide one at -11.
TEST(gfxClipTest, PolygonCases) {
    const PolyCase cases[] = {
        {"inside", kPersp, 0, {{-2, 10, -2}, {2, 10, -2}, {0, 10, 3}}, 3, 0, true},
        {"one corner beyond left",
         kPersp,
         0,
         {{-11, 10, 0}, {-5, 10, -6}, {1, 10, 0}, {-5, 10, 6}},
         5,
         CLIP_FLAG_LEFT,
         false},
        {"edge beyond left",
         kPersp,
         0,
         {{-12, 10, -4}, {-2, 10, -4}, {-2, 10, 4}, {-12, 10, 4}},
         4,
         CLIP_FLAG_LEFT,
         false},
        // The vertices on the plane serve as they are: no new vertex, no flag.
        {"vertices on the plane",
         kPersp,
         0,
         {{-10, 10, -2}, {-14, 10, 0}, {-10, 10, 2}, {0, 10, 0}},
         3,
         0,
         false},
        {"nearer than near",
         kPersp,
         0,
         {{-0.1f, 0.5f, 0}, {0.1f, 0.5f, 0}, {0, 0.5f, 0.1f}},
         0,
         CLIP_FLAG_BEHIND,
         false},
        {"wholly left", kPersp, 0, {{-30, 10, 0}, {-20, 10, 0}, {-25, 10, 5}}, 0, 0, false},
        {"beyond far, no far plane", kPersp, 0, {{-2, 90, 0}, {2, 90, 0}, {0, 90, 3}}, 3, 0, true},
        {"beyond far", kPersp, 1, {{-2, 90, 0}, {2, 90, 0}, {0, 90, 3}}, 0, 0, false},
        {"across far", kPersp, 1, {{-2, 40, 0}, {2, 40, 0}, {0, 60, 3}}, 4, CLIP_FLAG_FAR, false},
        // Between the exact and the wide left plane.
        {"exact edge",
         kPersp,
         0,
         {{-10.5f, 10, 0}, {0, 10, -2}, {0, 10, 2}},
         4,
         CLIP_FLAG_LEFT,
         false},
        {"wide edge", kFill, 0, {{-10.5f, 10, 0}, {0, 10, -2}, {0, 10, 2}}, 3, 0, true},
        {"ortho bounds",
         kOrtho,
         0,
         {{-2, 90, -8}, {0, 90, -12}, {2, 90, -8}},
         4,
         CLIP_FLAG_BOTTOM,
         false},
    };
    for (const PolyCase& c : cases) {
        tFrustum f = testFrustum(c.farFlag);
        std::vector<tVector3> poly = c.in;
        // Filled with ones so that a clipper which fails to reset the flags is noticed.
        gfxClip_clipFlags = 0xFFFF;
        uint32_t n = clip(c.clipper, f, poly);
        EXPECT_EQ(n, c.count) << c.name;
        EXPECT_EQ(gfxClip_clipFlags, c.flags) << c.name;
        // The count is checked again because a wrong one has only been reported by EXPECT, and
        // c.in[i] could then run past its end.
        if (c.unchanged && n == c.in.size()) {
            for (size_t i = 0; i < n; ++i) {
                EXPECT_EQ(poly[i].x, c.in[i].x) << c.name << " " << i;
                EXPECT_EQ(poly[i].y, c.in[i].y) << c.name << " " << i;
                EXPECT_EQ(poly[i].z, c.in[i].z) << c.name << " " << i;
            }
        }
    }
}

TEST(gfxClipTest, NewVerticesLieOnThePlane) {
    tFrustum f = testFrustum();
    std::vector<tVector3> poly = {{-11, 10, 0}, {-5, 10, -6}, {1, 10, 0}, {-5, 10, 6}};
    // The edge from (-5, 10, 6) to (-11, 10, 0) meets x = -10 at t = 5/6, where z = 1; the next
    // edge leaves the cut corner and meets it at z = -1. The plane coordinate is compared exactly,
    // the interpolated z with a tolerance for rounding.
    ASSERT_EQ(clip(kPersp, f, poly), 5u);
    // The walk starts at the edge from the last vertex to the first.
    EXPECT_EQ(poly[0].x, -10.0f);
    EXPECT_EQ(poly[0].y, 10.0f);
    EXPECT_FLOAT_EQ(poly[0].z, 1.0f);
    EXPECT_EQ(poly[1].x, -10.0f);
    EXPECT_FLOAT_EQ(poly[1].z, -1.0f);
    EXPECT_EQ(poly[2].x, -5.0f);

    // A slanted edge: the crossing's x is the slope times its depth exactly.
    poly = {{0, 2, 0}, {30, 20, 0}, {0, 20, 0}};
    // The edge from (0, 2) to (30, 20) in x and y meets x = y at t = 1/6, that is at (5, 5). It is
    // vertex 1, after the kept starting vertex.
    ASSERT_EQ(clip(kPersp, f, poly), 4u);
    EXPECT_EQ(poly[1].x, poly[1].y * f.rightSlope);
    EXPECT_EQ(gfxClip_clipFlags, (uint32_t)CLIP_FLAG_RIGHT);
}

// Every variant carries its attributes to the crossing with the same t as z.
// The triangle crosses the right edge (x = y at depth 10, or the bound x = 10)
// at t = 0.5 on both cut edges.
TEST(gfxClipTest, AttributesAtTheCrossing) {
    const tVector3 pos[3] = {{0, 10, 0}, {20, 10, 10}, {0, 10, 8}};
    const tVector2 tex[3] = {{0, 0}, {1, 2}, {0.5f, 4}};
    const float light[3] = {0.2f, 0.6f, 1.0f};
    const float green[3] = {0.0f, 1.0f, 0.5f};
    const float blue[3] = {1.0f, 0.0f, 0.25f};
    enum { kNone = 0, kTex = 1, kLight = 2, kRGB = 4 };
    // The lambdas bring the differing signatures to one function type; having no captures, they
    // convert to plain pointers. attrs tells which arrays the variant clips and so which checks
    // apply.
    struct Variant {
        const char* name;
        int attrs;
        uint32_t (*run)(const tFrustum*, tVector3*, tVector2*, float*, float*, float*, uint32_t);
    } variants[] = {
        {"Persp", kNone,
         [](const tFrustum* f, tVector3* p, tVector2*, float*, float*, float*, uint32_t n) {
             return gfxClip_PolyPersp(f, p, n);
         }},
        {"PerspFill", kNone,
         [](const tFrustum* f, tVector3* p, tVector2*, float*, float*, float*, uint32_t n) {
             return gfxClip_PolyPerspFill(f, p, n);
         }},
        {"PerspLight", kLight,
         [](const tFrustum* f, tVector3* p, tVector2*, float* l, float*, float*, uint32_t n) {
             return gfxClip_PolyPerspLight(f, p, l, n);
         }},
        {"PerspRGB", kRGB,
         [](const tFrustum* f, tVector3* p, tVector2*, float* r, float* g, float* b, uint32_t n) {
             return gfxClip_PolyPerspRGB(f, p, r, g, b, n);
         }},
        {"PerspTex", kTex,
         [](const tFrustum* f, tVector3* p, tVector2* t, float*, float*, float*, uint32_t n) {
             return gfxClip_PolyPerspTex(f, p, t, n);
         }},
        {"PerspTexLight", kTex | kLight,
         [](const tFrustum* f, tVector3* p, tVector2* t, float* l, float*, float*, uint32_t n) {
             return gfxClip_PolyPerspTexLight(f, p, t, l, n);
         }},
        {"PerspTexRGB", kTex | kRGB,
         [](const tFrustum* f, tVector3* p, tVector2* t, float* r, float* g, float* b, uint32_t n) {
             return gfxClip_PolyPerspTexRGB(f, p, t, r, g, b, n);
         }},
        {"Ortho", kNone,
         [](const tFrustum* f, tVector3* p, tVector2*, float*, float*, float*, uint32_t n) {
             return gfxClip_PolyOrtho(f, p, n);
         }},
        {"OrthoFill", kNone,
         [](const tFrustum* f, tVector3* p, tVector2*, float*, float*, float*, uint32_t n) {
             return gfxClip_PolyOrthoFill(f, p, n);
         }},
        {"OrthoLight", kLight,
         [](const tFrustum* f, tVector3* p, tVector2*, float* l, float*, float*, uint32_t n) {
             return gfxClip_PolyOrthoLight(f, p, l, n);
         }},
        {"OrthoTex", kTex,
         [](const tFrustum* f, tVector3* p, tVector2* t, float*, float*, float*, uint32_t n) {
             return gfxClip_PolyOrthoTex(f, p, t, n);
         }},
        {"OrthoTexLight", kTex | kLight,
         [](const tFrustum* f, tVector3* p, tVector2* t, float* l, float*, float*, uint32_t n) {
             return gfxClip_PolyOrthoTexLight(f, p, t, l, n);
         }},
    };
    const tFrustum f = testFrustum();
    for (const Variant& v : variants) {
        // Clipping happens in place, so the arrays have room for the full 32 vertices and are
        // filled anew for each variant.
        tVector3 p[32];
        tVector2 t[32];
        float l[32], g[32], b[32];
        for (int i = 0; i < 3; ++i) p[i] = pos[i], t[i] = tex[i], l[i] = light[i];
        for (int i = 0; i < 3; ++i) g[i] = green[i], b[i] = blue[i];
        // l stands for the single light value or for red, depending on the variant.
        ASSERT_EQ(v.run(&f, p, t, l, g, b, 3), 4u) << v.name;
        EXPECT_EQ(gfxClip_clipFlags, (uint32_t)CLIP_FLAG_RIGHT) << v.name;
        // Kept: 0, new (0 -> 1), new (1 -> 2), kept: 2.
        EXPECT_EQ(p[1].x, 10.0f) << v.name;
        EXPECT_EQ(p[1].y, 10.0f) << v.name;
        EXPECT_EQ(p[1].z, 5.0f) << v.name;
        EXPECT_EQ(p[2].x, 10.0f) << v.name;
        EXPECT_EQ(p[2].z, 9.0f) << v.name;
        // The kept vertex moves from index 2 to 3, and its attributes have to move along with it.
        EXPECT_EQ(p[3].z, 8.0f) << v.name;
        if (v.attrs & kTex) {
            // Halfway between (0, 0) and (1, 2) is (0.5, 1); halfway between (1, 2) and (0.5, 4)
            // is (0.75, 3).
            EXPECT_EQ(t[1].x, 0.5f) << v.name;
            EXPECT_EQ(t[1].y, 1.0f) << v.name;
            EXPECT_EQ(t[2].x, 0.75f) << v.name;
            EXPECT_EQ(t[2].y, 3.0f) << v.name;
            EXPECT_EQ(t[3].y, 4.0f) << v.name;
        }
        if (v.attrs & (kLight | kRGB)) {
            // 0.2 and 0.6 have no exact float form, so the midpoints get a tolerance. The green
            // and blue values are sums of powers of two and compare exactly.
            EXPECT_FLOAT_EQ(l[1], 0.4f) << v.name;
            EXPECT_FLOAT_EQ(l[2], 0.8f) << v.name;
            EXPECT_EQ(l[3], 1.0f) << v.name;
        }
        if (v.attrs & kRGB) {
            EXPECT_EQ(g[1], 0.5f) << v.name;
            EXPECT_EQ(g[2], 0.75f) << v.name;
            EXPECT_EQ(b[1], 0.5f) << v.name;
            EXPECT_EQ(b[2], 0.125f) << v.name;
        }
    }
}

// A non-convex polygon can gain more than one vertex per plane. Whatever
// would exceed the 32-entry arrays is dropped, and nothing past them is
// written.
TEST(gfxClipTest, OverflowDropsThePolygon) {
    tFrustum f = testFrustum();
    constexpr int kGuard = 8;
    const tVector3 sentinel = {123, 456, 789};
    // Clips a copy that is followed by kGuard marker vertices, then checks that the markers past
    // the capacity are intact.
    auto check = [&](std::vector<tVector3> in, uint32_t expected, const char* what) {
        std::vector<tVector3> buf(GFXCLIP_MAX_VERTICES + kGuard, sentinel);
        std::copy(in.begin(), in.end(), buf.begin());
        EXPECT_EQ(gfxClip_PolyPersp(&f, buf.data(), (uint32_t)in.size()), expected) << what;
        for (size_t i = GFXCLIP_MAX_VERTICES; i < buf.size(); ++i)
            EXPECT_EQ(buf[i].x, sentinel.x) << what << " " << i;
    };

    // A comb of 2m vertices whose m teeth reach across the left plane, each
    // trading one vertex for two: 3m after the cut.
    auto comb = [](int m) {
        // Odd i gives a tooth beyond x = -10 and even i a vertex inside. m must be even for teeth
        // and inside vertices to alternate all the way round, which the count of 3m relies on.
        std::vector<tVector3> v;
        for (int i = 0; i < m; ++i) v.push_back({i % 2 ? -12.0f : -8.0f, 10, -8 + i * 0.9f});
        for (int i = 0; i < m; ++i) v.push_back({i % 2 ? -13.0f : 5.0f, 10, 7 - i * 0.9f});
        return v;
    };
    // 10 kept vertices and 20 new ones make 30, which fits; a comb of 12 would need 36.
    check(comb(10), 30, "comb of 10");
    check(comb(12), 0, "comb of 12");
    check(comb(16), 0, "comb of 16");

    // A convex 32-gon fits as long as no plane adds a vertex ...
    std::vector<tVector3> round;
    // A circle of radius 5 at depth 10, where the side planes stand at +-10, so nothing is cut.
    for (int i = 0; i < 32; ++i) {
        double a = 2 * 3.14159265358979 * i / 32;
        round.push_back({(float)(5 * std::cos(a)), 10, (float)(5 * std::sin(a))});
    }
    check(round, 32, "32-gon inside");
    // ... and one vertex cut off would make it 33.
    round[0].x = -10.5f;
    check(round, 0, "32-gon cut");

    // An input beyond 32 is refused as it stands.
    std::vector<tVector3> big(33, {0, 10, 0});
    // The count alone decides: these points lie inside the frustum, yet the polygon is refused.
    EXPECT_EQ(gfxClip_PolyPersp(&f, big.data(), 33), 0u);
    EXPECT_EQ(gfxClip_PolyPersp(&f, big.data(), 0), 0u);
}

// The bounds are inclusive: a sphere that only touches the near plane from behind still counts as
// crossing, and one touching it from in front as inside. The side test is conservative. The centre
// (-12, 10) is 1.41 from the left plane, more than the radius 1, but x + r = -11 is compared with
// the plane at the far depth y + r = 11, so the result is crossing. With radius 0.9, -11.1 lies
// beyond -10.9 and the sphere is outside.
TEST(gfxClipTest, SphereCases) {
    const struct {
        const char* name;
        tVector3 c;
        float r;
        uint32_t farFlag;
        int expected;
    } cases[] = {
        {"inside", {0, 20, 0}, 1, 0, CLIP_INSIDE},
        {"touching near from behind", {0, 0.5f, 0}, 0.5f, 0, CLIP_CROSSING},
        {"behind near", {0, 0.4f, 0}, 0.5f, 0, CLIP_OUTSIDE},
        {"touching near from in front", {0, 2, 0}, 1, 0, CLIP_INSIDE},
        {"beyond far, no far plane", {0, 60, 0}, 1, 0, CLIP_INSIDE},
        {"beyond far", {0, 60, 0}, 1, 1, CLIP_OUTSIDE},
        {"touching far from in front", {0, 49, 0}, 1, 1, CLIP_INSIDE},
        {"across far", {0, 49.5f, 0}, 1, 1, CLIP_CROSSING},
        // x + r on the left plane at the far depth: not outside.
        {"left, touching", {-12, 10, 0}, 1, 0, CLIP_CROSSING},
        {"left, outside", {-12, 10, 0}, 0.9f, 0, CLIP_OUTSIDE},
        {"right, crossing", {9.5f, 10, 0}, 1, 0, CLIP_CROSSING},
        {"right, outside", {13, 10, 0}, 1, 0, CLIP_OUTSIDE},
        {"above", {0, 10, 13}, 1, 0, CLIP_OUTSIDE},
        {"below, crossing", {0, 10, -9.5f}, 1, 0, CLIP_CROSSING},
    };
    // Without a current camera the sphere test uses the slopes, as these cases expect.
    gfxCamera_SetCurrent(nullptr);
    for (const auto& c : cases) {
        tFrustum f = testFrustum(c.farFlag);
        EXPECT_EQ(gfxClip_SphereInFrustum(&f, &c.c, c.r), c.expected) << c.name;
    }
}

TEST(gfxClipTest, PointsAndTheCameraProjection) {
    tFrustum f = testFrustum();
    const tVector3 onLeft = {-10, 10, 0}, pastLeft = {-10.001f, 10, 0}, near = {0, 0.99f, 0};
    const tVector3 wide = {15, 20, 0};
    gfxCamera_SetCurrent(nullptr);
    // A point exactly on a plane is inside.
    EXPECT_EQ(gfxClip_PointInFrustum(&f, &onLeft), 1);
    EXPECT_EQ(gfxClip_PointInFrustum(&f, &pastLeft), 0);
    EXPECT_EQ(gfxClip_PointInFrustum(&f, &near), 0);
    EXPECT_EQ(gfxClip_PointInFrustum(&f, &wide), 1);

    // An orthographic current camera switches the tests to the bounds.
    tCamera ortho = {};
    ortho.projectType = PROJECT_ORTHO;
    gfxCamera_SetCurrent(&ortho);
    // x = 15 is within the slope limit of 20 at that depth but beyond the orthographic bound of
    // 10.
    EXPECT_EQ(gfxClip_PointInFrustum(&f, &wide), 0);
    const tVector3 c = {0, 30, 9.5f};
    // The top of the sphere is at 10.5, past the bound 10, while the slopes leave room up to about
    // 29 at this depth.
    EXPECT_EQ(gfxClip_SphereInFrustum(&f, &c, 1), CLIP_CROSSING);
    gfxCamera_SetCurrent(nullptr);
    EXPECT_EQ(gfxClip_SphereInFrustum(&f, &c, 1), CLIP_INSIDE);
}

TEST(gfxClipTest, Lines3D) {
    tFrustum f = testFrustum();
    // 7 is a marker value: a rejected line must leave both markers as they were.
    int ma = 7, mb = 7;
    tVector3 a = {0, 0.5f, 0}, b = {0, 0.8f, 0};
    EXPECT_EQ(gfxClip_Line3D(&f, &a, &b, &ma, &mb), 0);
    EXPECT_EQ(ma, 7);
    EXPECT_EQ(mb, 7);

    // Cleared first, so that a 1 afterwards means the clipper moved that end.
    ma = mb = 0;
    a = {-20, 10, 0}, b = {0, 10, 0};
    EXPECT_EQ(gfxClip_Line3D(&f, &a, &b, &ma, &mb), 1);
    EXPECT_EQ(a.x, -10.0f);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(ma, 1);
    EXPECT_EQ(mb, 0);

    // Through the near plane and out the top.
    a = {0, 0.5f, 0}, b = {0, 20, 30};
    // The near plane is met at t = 0.5 / 19.5 = 1/39, hence z = 30/39. The other end is cut on the
    // top plane z = y. A null marker pointer is accepted.
    EXPECT_EQ(gfxClip_Line3D(&f, &a, &b, nullptr, &mb), 1);
    EXPECT_EQ(a.y, 1.0f);
    EXPECT_FLOAT_EQ(a.z, 30.0f / 39.0f);
    EXPECT_EQ(b.z, b.y);
    EXPECT_EQ(mb, 1);

    a = {-20, 10, 0}, b = {20, 10, 0};
    EXPECT_EQ(gfxClip_Line3DOrtho(&f, &a, &b, nullptr, nullptr), 1);
    EXPECT_EQ(a.x, -10.0f);
    EXPECT_EQ(b.x, 10.0f);
    // Both ends lie beyond the same bound, so nothing is left.
    a = {-20, 10, 0}, b = {-15, 10, 0};
    EXPECT_EQ(gfxClip_Line3DOrtho(&f, &a, &b, nullptr, nullptr), 0);
}

TEST(gfxClipTest, LineWorldProjectsBothEnds) {
    tCanvas canvas = {};
    canvas.x2 = 319, canvas.y2 = 199, canvas.centerX = 160, canvas.centerY = 100;
    tCamera* camera = nullptr;
    tCamera storage;
    tFrustum frustum;
    // The camera record is made by hand: only the fields a projection reads.
    storage = {};
    storage.frustum = &frustum;
    storage.canvas = &canvas;
    // With the identity as view matrix, world and camera coordinates are the same.
    storage.viewMatrix = gfxMatrix_identity;
    storage.focalLength = 159.5f;
    storage.aspect = 1.0f;
    storage.projectType = PROJECT_PERSPECTIVE;
    storage.project = gfxCamera_PerspProjectUnit;
    camera = &storage;
    frustum = testFrustum();
    gfxCamera_SetCurrent(camera);

    tVector3 a = {0, 10, 0}, b = {5, 10, 0};
    tScreenPoint pa, pb;
    EXPECT_EQ(gfxClip_LineWorld(&frustum, &a, &b, &pa, &pb, nullptr, nullptr), 1);
    EXPECT_EQ(pa.x, 160);
    EXPECT_EQ(pa.y, 100);
    EXPECT_EQ(pa.depth, 10.0f);
    // 160 + 5 * 159.5 / 10 = 239.75; the screen position is an integer, while the depth stays a
    // float.
    EXPECT_EQ(pb.x, 239); // 239.75 truncated
    a = {0, -5, 0}, b = {0, -1, 0};
    EXPECT_EQ(gfxClip_LineWorld(&frustum, &a, &b, &pa, &pb, nullptr, nullptr), 0);
    // The camera, its canvas and its frustum are locals, so the global pointer must not outlive
    // them.
    gfxCamera_SetCurrent(nullptr);
}

// The diagonal has slope 1 and reaches the bottom at y = 199 before the right edge, so it ends at
// (199, 199). The last case starts left of the canvas and ends above it: the ends share no side,
// so only cutting the line shows that it passes the corner, at y = -30 where x = 0.
TEST(gfxClipTest, Lines2D) {
    tCanvas canvas = {};
    canvas.x1 = 0, canvas.y1 = 0, canvas.x2 = 319, canvas.y2 = 199;
    const struct {
        const char* name;
        int32_t in[4];
        int result;
        int32_t out[4];
    } cases[] = {
        {"inside", {3, 4, 300, 150}, 1, {3, 4, 300, 150}},
        {"vertical", {5, -10, 5, 300}, 1, {5, 0, 5, 199}},
        {"horizontal", {-10, 50, 400, 50}, 1, {0, 50, 319, 50}},
        {"diagonal", {-10, -10, 330, 330}, 1, {0, 0, 199, 199}},
        {"both left", {-10, 0, -1, 150}, 0, {-10, 0, -1, 150}},
        {"misses the corner", {-50, 20, 20, -50}, 0, {}},
    };
    for (const auto& c : cases) {
        int32_t v[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        EXPECT_EQ(gfxClip_Line2D(&canvas, &v[0], &v[1], &v[2], &v[3]), c.result) << c.name;
        // A rejected line may have been partly cut already, so its coordinates go unchecked,
        // except for "both left", which is rejected before any cut. That row is picked by its
        // first letter, so another name starting with b would be checked too.
        if (c.result || c.name[0] == 'b') {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.out[i]) << c.name << " " << i;
        }
    }
    // Beyond two sides at once, a point gets the bits of both. The last column and row, 319 and
    // 199, still belong to the canvas.
    EXPECT_EQ(gfxClip_Outcode2D(&canvas, -1, -1), 0x1001u);
    EXPECT_EQ(gfxClip_Outcode2D(&canvas, 320, 200), 0x110u);
    EXPECT_EQ(gfxClip_Outcode2D(&canvas, 319, 199), 0u);
}

} // namespace
