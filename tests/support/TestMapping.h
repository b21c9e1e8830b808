// The exact mapping of a textured polygon in doubles, for comparing what a
// rasterizer drew: 1/z, u/z and v/z are planes over the screen. Header-only.
#pragma once

#include <cmath>
#include <vector>

#include "TestCanvas.h"
#include "TestPolys.h"

struct TestPlane {
    double a, b, c; // value = a x + b y + c
    double at(double x, double y) const { return a * x + b * y + c; }
};

// The plane through the first three vertices of a quantity q(vertex).
template <class Q> TestPlane testPlaneOf(const std::vector<TestPolys::Vertex>& v, Q q) {
    double x1 = v[1].x - v[0].x, y1 = v[1].y - v[0].y, x2 = v[2].x - v[0].x, y2 = v[2].y - v[0].y;
    double q1 = q(v[1]) - q(v[0]), q2 = q(v[2]) - q(v[0]);
    double det = x1 * y2 - x2 * y1;
    double a = (q1 * y2 - q2 * y1) / det, b = (x1 * q2 - x2 * q1) / det;
    return {a, b, q(v[0]) - a * v[0].x - b * v[0].y};
}

// The texture coordinates a polygon maps the point (x, y) to.
struct TestMapping {
    TestPlane w, uz, vz;
    explicit TestMapping(const std::vector<TestPolys::Vertex>& v)
        : w(testPlaneOf(v, [](const TestPolys::Vertex& p) { return 1.0 / p.z; })),
          uz(testPlaneOf(v, [](const TestPolys::Vertex& p) { return (double)p.u / p.z; })),
          vz(testPlaneOf(v, [](const TestPolys::Vertex& p) { return (double)p.v / p.z; })) {}
    double u(double x, double y) const { return uz.at(x, y) / w.at(x, y); }
    double v(double x, double y) const { return vz.at(x, y) / w.at(x, y); }
};

// Whether (x, y) lies inside the convex polygon by more than `margin`.
inline bool testInside(const std::vector<TestPolys::Vertex>& v, double x, double y, double margin) {
    int sign = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const TestPolys::Vertex& p = v[i];
        const TestPolys::Vertex& q = v[(i + 1) % v.size()];
        double ex = q.x - p.x, ey = q.y - p.y;
        double d = (ex * (y - p.y) - ey * (x - p.x)) / std::sqrt(ex * ex + ey * ey);
        if (std::fabs(d) < margin) return false;
        int s = d > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
    }
    return true;
}

// The distance between two texel columns of a texture `width` wide, wrapping.
inline int testWrapDistance(int a, int b, int width = 64) {
    int d = ((a - b) % width + width) % width;
    return d > width / 2 ? width - d : d;
}

// The polygons a textured family is checked on in a 96 x 64 canvas, lit at
// `light`: a square turned in the screen at one depth (where affine and
// perspective mapping agree), under a texel a pixel so that an affine step
// from a line's pixel count stays within a texel; and a floor receding from
// the eye, a rectangle whose texture is an affine map of its plane
// (perspective only).
inline std::vector<TestPolys::Vertex> testTurnedSquare(float light) {
    return {{48, 4, 2, 0, 0, light},
            {14, 24, 2, 0, 30, light},
            {34, 58, 2, 25, 30, light},
            {68, 38, 2, 25, 0, light}};
}
inline std::vector<TestPolys::Vertex> testRecedingFloor(float light) {
    auto project = [light](double X, double Y, double Z, float u, float v) {
        return TestPolys::Vertex{
            (float)(48 + 60 * X / Z), (float)(10 + 60 * Y / Z), (float)Z, u, v, light};
    };
    return {project(-0.7, 1, 1.2, 0, 0), project(-0.7, 1, 3.8, 0, 120),
            project(0.7, 1, 3.8, 90, 120), project(0.7, 1, 1.2, 90, 0)};
}

// Of the pixels inside the polygon by more than a pixel, how many (`drawn`)
// and how many are not within a texel of its exact mapping at their
// centres: texel 1 + column of a 64-wide texture with `byColumn`, 1 + row
// without; 0 is never drawn.
inline int testMappingErrors(TestCanvas& canvas, const std::vector<TestPolys::Vertex>& verts,
                             bool byColumn, int* drawn) {
    TestMapping map(verts);
    int bad = 0;
    *drawn = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            if (!testInside(verts, x, y, 1.0)) continue;
            uint32_t got = canvas.pixel(x, y) & 0xFF;
            ++*drawn;
            double exact = byColumn ? map.u(x, y) : map.v(x, y);
            if (got == 0 || testWrapDistance((int)got - 1, (int)std::floor(exact)) > 1) ++bad;
        }
    return bad;
}
