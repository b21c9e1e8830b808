/*
 * Draws patterned lines one pixel wide straight into a canvas's pixel buffer, and builds
 * rectangles, triangles and circles from them. The pixels are set in walkLine, reached through
 * gfxPrimitive_DrawLine, which is bounded by the buffer; the outlines go through
 * gfxPrimitive_DrawClippedLine, which first cuts each line to the canvas. The projected variants
 * take world-space points through the current camera and draw on that camera's canvas, so they
 * need a camera to be set.
 */
#include "Render/gfxPrimitive.h"

#include <cstdlib>

#include "General/stdDisplay.h"
#include "General/stdMath.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxClip.h"

namespace {

// Patterns are read from this bit downwards; alone it serves as the pattern for a single pixel.
constexpr uint32_t kFirstBit = 0x80000000u;
// A finer circle step than this many segments is refused rather than walked
// for minutes.
constexpr float kMaxCircleSegments = 65536.0f;

// The walk moves one axis at a time towards the end, taking the step that
// keeps it nearer the true line; the error is kept in 64 bits so that no
// pair of 32-bit ends overflows it. Pixels outside the buffer are skipped,
// the pattern still advancing over them.
template <typename Pixel>
void walkLine(const tVBuffer* buffer, int32_t stride, int64_t x1, int64_t y1, int64_t x2,
              int64_t y2, Pixel color, uint32_t pattern) {
    const int64_t width = buffer->format.width, height = buffer->format.height;
    // A line whose bounding box misses the buffer draws nothing.
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= width && x2 >= width) ||
        (y1 >= height && y2 >= height))
        return;
    Pixel* pixels = reinterpret_cast<Pixel*>(buffer->pixels);
    auto plot = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[y * stride + x] = color;
    };
    const int64_t dx = x2 - x1, dy = y2 - y1;
    const int64_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    // The error e equals (x - x1) * dy - (y - y1) * dx, which is 0 on the true line; a is what a
    // step in x adds and b what a step in y adds. From (0,0) to (2,1) a is 1 and b is -2, so the
    // walk visits (1,0), (1,1) and (2,1) with e at 1, -1 and 0. A tie steps in y.
    const int64_t a = dx > 0 ? dy : -dy;
    const int64_t b = dy > 0 ? -dx : dx;
    if (pattern & kFirstBit) plot(x1, y1);
    int64_t e = 0, x = x1, y = y1;
    uint32_t mask = kFirstBit;
    while (x != x2 || y != y2) {
        // After the lowest bit the mask starts again at the top, so the pattern repeats every 32
        // pixels.
        mask = mask >> 1 ? mask >> 1 : kFirstBit;
        if (std::llabs(a + e) < std::llabs(b + e)) {
            x += sx;
            e += a;
        } else {
            y += sy;
            e += b;
        }
        if (pattern & mask) plot(x, y);
    }
}

int32_t roundHalfUp(float v) {
    return stdMath_TruncToInt(v + 0.5f);
}

} // namespace

void gfxPrimitive_DrawLine(const tCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           uint32_t color, uint32_t pattern) {
    const tVBuffer* buffer = canvas->vbuffer;
    if (!buffer || !buffer->pixels) return;
    switch (buffer->format.colorFormat.bpp) {
    case 8:
        walkLine<uint8_t>(buffer, buffer->format.strideBytes, x1, y1, x2, y2, (uint8_t)color,
                          pattern);
        break;
    case 16:
        // The stride counts pixels here, not bytes, since walkLine applies it to a 16-bit pointer.
        walkLine<uint16_t>(buffer, buffer->format.stridePixels, x1, y1, x2, y2, (uint16_t)color,
                           pattern);
        break;
    default: // no other depth is drawn into
        break;
    }
}

int gfxPrimitive_DrawClippedLine(const tCanvas* canvas, int32_t x1, int32_t y1, int32_t x2,
                                 int32_t y2, uint32_t color, uint32_t pattern) {
    // The ends are moved in place, so the pattern begins at the clipped start and not at the one
    // passed in.
    if (!gfxClip_Line2D(canvas, &x1, &y1, &x2, &y2)) return 0;
    gfxPrimitive_DrawLine(canvas, x1, y1, x2, y2, color, pattern);
    return 1;
}

void gfxPrimitive_DrawCircle(const tCanvas* canvas, int32_t cx, int32_t cy, float radius,
                             float step, uint32_t color, uint32_t pattern) {
    const int64_t r = stdMath_TruncToInt(radius + 0.5f);
    // Skips a circle whose bounding box misses the canvas; 64 bits keep the sums from overflowing.
    if ((int64_t)cx + r < canvas->x1 || (int64_t)cx - r > canvas->x2 ||
        (int64_t)cy + r < canvas->y1 || (int64_t)cy - r > canvas->y2)
        return;
    // The comparisons are written so that a NaN step fails them.
    if (!(step > 0.0f && step <= 360.0f && 360.0f / step <= kMaxCircleSegments)) return;
    int32_t prevX = cx + roundHalfUp(radius), prevY = cy;
    // Angles by index, so that every step advances however it rounds.
    for (int32_t i = 1;; ++i) {
        // Step 90 gives chords ending at 90, 180, 270 and 360, the last one back at the start, and
        // 450 ends the loop. The smallest step let through is 360 / 65536, about 0.0055.
        float theta = (float)i * step;
        if (!(theta <= 360.0f)) break;
        float s, c;
        stdMath_SinCos(theta, &s, &c);
        int32_t x = cx + roundHalfUp(radius * c), y = cy + roundHalfUp(radius * s);
        // Every chord starts the pattern afresh.
        gfxPrimitive_DrawClippedLine(canvas, prevX, prevY, x, y, color, pattern);
        prevX = x;
        prevY = y;
    }
}

int gfxPrimitive_DrawRect(const tCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          uint32_t color, uint32_t pattern) {
    // Opposite edges run the same way, so the pattern on unclipped edges lines up across the
    // rectangle. The result is that of the y2 edge alone.
    gfxPrimitive_DrawClippedLine(canvas, x1, y1, x2, y1, color, pattern);
    gfxPrimitive_DrawClippedLine(canvas, x2, y1, x2, y2, color, pattern);
    gfxPrimitive_DrawClippedLine(canvas, x1, y1, x1, y2, color, pattern);
    return gfxPrimitive_DrawClippedLine(canvas, x1, y2, x2, y2, color, pattern);
}

int gfxPrimitive_DrawTriangle(const tCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              int32_t x3, int32_t y3, uint32_t color, uint32_t pattern) {
    gfxPrimitive_DrawClippedLine(canvas, x1, y1, x2, y2, color, pattern);
    gfxPrimitive_DrawClippedLine(canvas, x2, y2, x3, y3, color, pattern);
    // Closes the outline; the result speaks for this side alone.
    return gfxPrimitive_DrawClippedLine(canvas, x3, y3, x1, y1, color, pattern);
}

int gfxPrimitive_ProjectPoint(const tVector3* point, tScreenPoint* out) {
    const tCamera* camera = gfxCamera_pCurCamera;
    if (!camera) return 0;
    tVector3 view, projected;
    gfxMatrix_TransformPoint(&view, point, &camera->viewMatrix);
    // Tested in view space before projecting, so a point outside gives 0 with out untouched.
    if (!gfxClip_PointInFrustum(camera->frustum, &view)) return 0;
    camera->project(&projected, &view);
    if (out) *out = {stdMath_TruncToInt(projected.x), stdMath_TruncToInt(projected.y), projected.z};
    return 1;
}

int gfxPrimitive_DrawProjectedPoint(const tVector3* point, tScreenPoint* out, uint32_t color) {
    tScreenPoint p;
    // Projects into a local, so out may be null. Success also means that a current camera is set,
    // which the canvas lookup below relies on.
    if (!gfxPrimitive_ProjectPoint(point, &p)) return 0;
    if (out) *out = p;
    const tCanvas* canvas = gfxCamera_pCurCamera->canvas;
    if (canvas) gfxPrimitive_DrawLine(canvas, p.x, p.y, p.x, p.y, color, kFirstBit);
    return 1;
}

int gfxPrimitive_DrawProjectedLine(const tVector3* a, const tVector3* b, tScreenPoint* outA,
                                   tScreenPoint* outB, int* movedA, int* movedB, uint32_t color,
                                   uint32_t pattern) {
    const tCamera* camera = gfxCamera_pCurCamera;
    if (!camera) return 0;
    tScreenPoint pa, pb;
    // This clips against the frustum and gives screen ends, so the plain line call is enough
    // afterwards. The ends are handed back even when the camera has no canvas.
    if (!gfxClip_LineWorld(camera->frustum, a, b, &pa, &pb, movedA, movedB)) return 0;
    if (outA) *outA = pa;
    if (outB) *outB = pb;
    if (camera->canvas)
        gfxPrimitive_DrawLine(camera->canvas, pa.x, pa.y, pb.x, pb.y, color, pattern);
    return 1;
}

void gfxPrimitive_DrawProjectedCircle(const tVector3* center, float radius, float step,
                                      uint32_t color, uint32_t pattern) {
    const tCamera* camera = gfxCamera_pCurCamera;
    if (!camera || !camera->canvas) return;
    tVector3 c;
    gfxMatrix_TransformPoint(&c, center, &camera->viewMatrix);
    // Only a centre in front of the camera is projected; a NaN depth stops here too.
    if (!(c.y > 0.0f)) return;
    // A second point, the radius away in x at the same depth, is projected to measure the radius
    // in pixels. With the centre at screen x 100 and the edge at 130, a flat circle of radius 30
    // is drawn.
    tVector3 edge = {c.x + radius, c.y, c.z}, pc, pe;
    camera->project(&pc, &c);
    camera->project(&pe, &edge);
    gfxPrimitive_DrawCircle(camera->canvas, roundHalfUp(pc.x), roundHalfUp(pc.y), pe.x - pc.x, step,
                            color, pattern);
}
