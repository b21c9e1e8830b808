/*
 * Clips polygons and lines in view space to a frustum, tests points and spheres against it, and
 * clips lines to the canvas rectangle in pixels. The public polygon functions only select a
 * template instance: which side planes apply and which attributes travel with the vertices. The
 * polygon then passes from plane to plane, alternating between the caller's arrays and one static
 * scratch polygon, so two clips cannot run at once. gfxClip_clipFlags describes the last polygon
 * only; lines and tests leave it alone. The point and sphere tests take the projection type from
 * the current camera.
 */
#include "Render/gfxClip.h"

#include <cmath>

#include "General/stdMath.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"

uint32_t gfxClip_clipFlags = 0;

namespace {

// Also the room the caller's arrays need, whatever count they start with: clipping can add
// vertices and writes up to this many back into them.
constexpr int kMax = (int)GFXCLIP_MAX_VERTICES;
constexpr int kX = 0, kY = 1, kZ = 2;

template <int kAxis> inline float get(const tVector3& v) {
    if constexpr (kAxis == kX)
        return v.x;
    else if constexpr (kAxis == kY)
        return v.y;
    else
        return v.z;
}

template <int kAxis> inline void set(tVector3* v, float value) {
    if constexpr (kAxis == kX)
        v->x = value;
    else if constexpr (kAxis == kY)
        v->y = value;
    else
        v->z = value;
}

inline float lerp(float p, float c, float t) {
    return p + t * (c - p);
}

// Where a point lies against one plane.
enum Side { kInside = -1, kOn = 0, kOutside = 1 };

// There is no tolerance: a point is on the plane only when the two values are equal. A NaN fails
// every compare and so counts as inside.
template <bool kUpper> inline Side sideOf(float value, float bound) {
    if (value == bound) return kOn;
    if (kUpper) return value > bound ? kOutside : kInside;
    return value < bound ? kOutside : kInside;
}

// A side plane of the perspective frustum through the eye: coordinate kAxis
// (x or z) = slope * depth. kUpper: inside is at or below it.
template <int kAxis, bool kUpper> struct SlopePlane {
    float slope;

    // At negative depth the bounds swap: with slopes -1 and 1 and depth -2, left asks for x >= 2
    // and right for x <= -2. No point behind the eye can satisfy both, which is why polygons may
    // meet the side planes before the near one.
    Side side(const tVector3& p) const { return sideOf<kUpper>(get<kAxis>(p), slope * p.y); }

    // The crossing's depth comes straight from the edge so that the new
    // vertex lies exactly on the plane; t runs along the longer component.
    float cut(const tVector3& P, const tVector3& C, tVector3* out) const {
        constexpr int kOther = kAxis == kX ? kZ : kX;
        float pa = get<kAxis>(P), ca = get<kAxis>(C);
        float da = ca - pa;
        float dy = C.y - P.y;
        // Solves pa + t * da = slope * (P.y + t * dy) for the depth. With slope 1, P at x 0, depth
        // 2 and C at x 6, depth 4, denom is -4 and y is -12 / -4 = 3; da is the longer component,
        // so t = 3 / 6 = 0.5.
        float denom = slope * dy - da;
        float y = P.y;
        // A zero denominator means an edge parallel to the plane; the depth then stays at P.y
        // instead of dividing by zero.
        if (denom != 0.0f) y = (pa * C.y - P.y * ca) / denom;
        float t = std::fabs(dy) > std::fabs(da) ? (y - P.y) / dy : (slope * y - pa) / da;
        out->y = y;
        set<kAxis>(out, slope * y);
        set<kOther>(out, lerp(get<kOther>(P), get<kOther>(C), t));
        return t;
    }
};

// A plane at a fixed coordinate: near, far, and the orthographic bounds.
template <int kAxis, bool kUpper> struct FixedPlane {
    float value;

    Side side(const tVector3& p) const { return sideOf<kUpper>(get<kAxis>(p), value); }

    float cut(const tVector3& P, const tVector3& C, tVector3* out) const {
        float pa = get<kAxis>(P);
        // The callers cut only edges with one end strictly outside and the other not, so the two
        // coordinates differ and the divisor is not zero.
        float t = (value - pa) / (get<kAxis>(C) - pa);
        out->x = lerp(P.x, C.x, t);
        out->y = lerp(P.y, C.y, t);
        out->z = lerp(P.z, C.z, t);
        // Overwrites the interpolated value, whose rounding could leave the new vertex slightly
        // off the plane and have it judged outside.
        set<kAxis>(out, value);
        return t;
    }
};

// The arrays of one polygon with the attributes a clipper carries: texture
// vertices when kTex, and kChannels light channels (0, 1, or 3 for RGB).
template <bool kTex, int kChannels> struct Poly {
    tVector3* pos;
    tVector2* tex;
    // Entries from kChannels upward are not read and may be null, as may tex when kTex is false.
    float* ch[3];

    void copy(int to, const Poly& src, int from) const {
        pos[to] = src.pos[from];
        if constexpr (kTex) tex[to] = src.tex[from];
        for (int c = 0; c < kChannels; ++c) ch[c][to] = src.ch[c][from];
    }

    // Takes the t that cut returned for the same edge. It is measured in view space, before any
    // perspective division, so texture and light values vary linearly along it.
    void mix(int to, const Poly& src, int p, int c, float t) const {
        if constexpr (kTex) {
            tex[to].x = lerp(src.tex[p].x, src.tex[c].x, t);
            tex[to].y = lerp(src.tex[p].y, src.tex[c].y, t);
        }
        for (int k = 0; k < kChannels; ++k) ch[k][to] = lerp(src.ch[k][p], src.ch[k][c], t);
    }
};

// One polygon's scratch storage; clipping alternates between it and the
// caller's arrays.
tVector3 g_scratchPos[kMax];
tVector2 g_scratchTex[kMax];
float g_scratchLight[3][kMax];

template <bool kTex, int kChannels> Poly<kTex, kChannels> scratchPoly() {
    return {g_scratchPos, g_scratchTex, {g_scratchLight[0], g_scratchLight[1], g_scratchLight[2]}};
}

// Cuts the polygon in src against one plane into dst. Returns the new count,
// or -1 when it would not fit: a non-convex polygon can gain more than one
// vertex per plane.
template <class Plane, class P>
int clipPlane(const Plane& plane, uint32_t bit, const P& src, int n, const P& dst) {
    int out = 0;
    // Starting from the last vertex makes the closing edge the first one examined. n must be at
    // least 1.
    int prev = n - 1;
    Side prevSide = plane.side(src.pos[prev]);
    for (int cur = 0; cur < n; ++cur) {
        Side curSide = plane.side(src.pos[cur]);
        // Only an edge between strictly opposite sides is cut. A vertex lying on the plane is
        // copied below, so outside, on, inside yields no extra vertex beside it. The flag follows
        // real cuts alone: a polygon dropped whole by a plane sets no bit for it.
        if ((prevSide == kOutside && curSide == kInside) ||
            (prevSide == kInside && curSide == kOutside)) {
            if (out >= kMax) return -1;
            float t = plane.cut(src.pos[prev], src.pos[cur], &dst.pos[out]);
            dst.mix(out, src, prev, cur, t);
            ++out;
            gfxClip_clipFlags |= bit;
        }
        // The crossing is stored before the vertex it leads to, which preserves the polygon's
        // winding.
        if (curSide != kOutside) {
            if (out >= kMax) return -1;
            dst.copy(out, src, cur);
            ++out;
        }
        prev = cur;
        prevSide = curSide;
    }
    return out;
}

// kExact uses the true left and top slopes, kWide the ones a pixel further out, and kOrtho the
// depth-independent bounds. Right and bottom are the same for the first two.
enum class Sides { kExact, kWide, kOrtho };

// The one polygon clipper: left, right, top, bottom, near, and far when the
// frustum has one.
template <Sides kSides, bool kTex, int kChannels>
uint32_t clipPoly(const tFrustum* f, const Poly<kTex, kChannels>& user, uint32_t count) {
    // Cleared before the count is checked, so a refused polygon does not leave the flags of the
    // one before.
    gfxClip_clipFlags = 0;
    if (count == 0 || count > GFXCLIP_MAX_VERTICES) return 0;

    // These hold pointers, not vertices. cur names the buffer with the latest polygon and flips
    // after each plane, so source and destination are never the same arrays.
    const Poly<kTex, kChannels> bufs[2] = {user, scratchPoly<kTex, kChannels>()};
    int cur = 0;
    int n = (int)count;
    auto run = [&](const auto& plane, uint32_t bit) {
        n = clipPlane(plane, bit, bufs[cur], n, bufs[cur ^ 1]);
        cur ^= 1;
        // Fewer than three vertices, or the -1 of an overflow, ends the && chains below, so later
        // planes do not see a degenerate polygon.
        return n >= 3;
    };

    bool ok;
    if constexpr (kSides == Sides::kOrtho) {
        ok = run(FixedPlane<kX, false>{f->orthoLeft}, CLIP_FLAG_LEFT) &&
             run(FixedPlane<kX, true>{f->orthoRight}, CLIP_FLAG_RIGHT) &&
             run(FixedPlane<kZ, true>{f->orthoTop}, CLIP_FLAG_TOP) &&
             run(FixedPlane<kZ, false>{f->orthoBottom}, CLIP_FLAG_BOTTOM);
    } else {
        float left = kSides == Sides::kWide ? f->leftSlopeWide : f->leftSlope;
        float top = kSides == Sides::kWide ? f->topSlopeWide : f->topSlope;
        ok = run(SlopePlane<kX, false>{left}, CLIP_FLAG_LEFT) &&
             run(SlopePlane<kX, true>{f->rightSlope}, CLIP_FLAG_RIGHT) &&
             run(SlopePlane<kZ, true>{top}, CLIP_FLAG_TOP) &&
             run(SlopePlane<kZ, false>{f->bottomSlope}, CLIP_FLAG_BOTTOM);
    }
    if (ok) {
        ok = run(FixedPlane<kY, false>{f->nearDist}, CLIP_FLAG_NEAR);
        // Set only when the polygon survived the side planes and the near plane then removed it.
        // One already rejected at a side does not get this bit, even if it lies behind the viewer.
        if (!ok && n >= 0) gfxClip_clipFlags |= CLIP_FLAG_BEHIND;
    }
    if (ok && f->farFlag) ok = run(FixedPlane<kY, true>{f->farDist}, CLIP_FLAG_FAR);

    if (n < 0) return 0;
    // Five planes leave the result in the scratch polygon and it has to be copied back; a sixth
    // pass for far ends in the caller's arrays and needs no copy.
    if (ok && cur == 1)
        for (int i = 0; i < n; ++i) user.copy(i, bufs[1], i);
    // Can be 1 or 2 after a rejection, with the caller's arrays possibly half processed, so
    // callers must treat anything below 3 as nothing to draw.
    return (uint32_t)n;
}

bool currentIsOrtho() {
    // Without a current camera the answer is false, and the tests use the perspective slopes.
    return gfxCamera_pCurCamera && gfxCamera_pCurCamera->projectType == PROJECT_ORTHO;
}

// Moves an end of a line that lies strictly outside one plane onto it.
template <class Plane>
bool clipLinePlane(const Plane& plane, tVector3* a, tVector3* b, int* ma, int* mb) {
    Side sa = plane.side(*a), sb = plane.side(*b);
    // An end exactly on the plane does not count as outside, so a line that touches the plane from
    // beyond it is kept, shrunk to about a point.
    if (sa == kOutside && sb == kOutside) return false;
    if (sa == kOutside) {
        tVector3 p;
        plane.cut(*a, *b, &p);
        *a = p;
        // Only ever set to 1, never cleared, so the caller zeroes the markers beforehand. Null
        // skips the report.
        if (ma) *ma = 1;
    } else if (sb == kOutside) {
        tVector3 p;
        plane.cut(*a, *b, &p);
        *b = p;
        if (mb) *mb = 1;
    }
    return true;
}

template <bool kOrtho> int clipLine(const tFrustum* f, tVector3* a, tVector3* b, int* ma, int* mb) {
    // Near comes first here, so the side planes work on depths already cut to nearDist. A return
    // of 0 may come after an end has been moved, which leaves a and b unusable as the original
    // line.
    if (!clipLinePlane(FixedPlane<kY, false>{f->nearDist}, a, b, ma, mb)) return 0;
    if (f->farFlag && !clipLinePlane(FixedPlane<kY, true>{f->farDist}, a, b, ma, mb)) return 0;
    if constexpr (kOrtho) {
        return clipLinePlane(FixedPlane<kX, false>{f->orthoLeft}, a, b, ma, mb) &&
               clipLinePlane(FixedPlane<kX, true>{f->orthoRight}, a, b, ma, mb) &&
               clipLinePlane(FixedPlane<kZ, true>{f->orthoTop}, a, b, ma, mb) &&
               clipLinePlane(FixedPlane<kZ, false>{f->orthoBottom}, a, b, ma, mb);
    } else {
        return clipLinePlane(SlopePlane<kX, false>{f->leftSlope}, a, b, ma, mb) &&
               clipLinePlane(SlopePlane<kX, true>{f->rightSlope}, a, b, ma, mb) &&
               clipLinePlane(SlopePlane<kZ, true>{f->topSlope}, a, b, ma, mb) &&
               clipLinePlane(SlopePlane<kZ, false>{f->bottomSlope}, a, b, ma, mb);
    }
}

} // namespace

uint32_t gfxClip_PolyPersp(const tFrustum* f, tVector3* pos, uint32_t count) {
    return clipPoly<Sides::kExact>(f, Poly<false, 0>{pos, nullptr, {}}, count);
}

uint32_t gfxClip_PolyPerspFill(const tFrustum* f, tVector3* pos, uint32_t count) {
    // The filled, lit and textured perspective forms all use the wide edges; only
    // gfxClip_PolyPersp clips to the exact ones.
    return clipPoly<Sides::kWide>(f, Poly<false, 0>{pos, nullptr, {}}, count);
}

uint32_t gfxClip_PolyPerspLight(const tFrustum* f, tVector3* pos, float* light, uint32_t count) {
    return clipPoly<Sides::kWide>(f, Poly<false, 1>{pos, nullptr, {light}}, count);
}

uint32_t gfxClip_PolyPerspRGB(const tFrustum* f, tVector3* pos, float* red, float* green,
                              float* blue, uint32_t count) {
    return clipPoly<Sides::kWide>(f, Poly<false, 3>{pos, nullptr, {red, green, blue}}, count);
}

uint32_t gfxClip_PolyPerspTex(const tFrustum* f, tVector3* pos, tVector2* tex, uint32_t count) {
    return clipPoly<Sides::kWide>(f, Poly<true, 0>{pos, tex, {}}, count);
}

uint32_t gfxClip_PolyPerspTexLight(const tFrustum* f, tVector3* pos, tVector2* tex, float* light,
                                   uint32_t count) {
    return clipPoly<Sides::kWide>(f, Poly<true, 1>{pos, tex, {light}}, count);
}

uint32_t gfxClip_PolyPerspTexRGB(const tFrustum* f, tVector3* pos, tVector2* tex, float* red,
                                 float* green, float* blue, uint32_t count) {
    return clipPoly<Sides::kWide>(f, Poly<true, 3>{pos, tex, {red, green, blue}}, count);
}

uint32_t gfxClip_PolyOrtho(const tFrustum* f, tVector3* pos, uint32_t count) {
    return clipPoly<Sides::kOrtho>(f, Poly<false, 0>{pos, nullptr, {}}, count);
}

uint32_t gfxClip_PolyOrthoFill(const tFrustum* f, tVector3* pos, uint32_t count) {
    // The frustum has no widened orthographic bounds, so filling uses the same ones as the plain
    // form.
    return gfxClip_PolyOrtho(f, pos, count);
}

uint32_t gfxClip_PolyOrthoLight(const tFrustum* f, tVector3* pos, float* light, uint32_t count) {
    return clipPoly<Sides::kOrtho>(f, Poly<false, 1>{pos, nullptr, {light}}, count);
}

uint32_t gfxClip_PolyOrthoTex(const tFrustum* f, tVector3* pos, tVector2* tex, uint32_t count) {
    return clipPoly<Sides::kOrtho>(f, Poly<true, 0>{pos, tex, {}}, count);
}

uint32_t gfxClip_PolyOrthoTexLight(const tFrustum* f, tVector3* pos, tVector2* tex, float* light,
                                   uint32_t count) {
    return clipPoly<Sides::kOrtho>(f, Poly<true, 1>{pos, tex, {light}}, count);
}

int gfxClip_PointInFrustum(const tFrustum* f, const tVector3* p) {
    // Points exactly on a bound count as inside, in agreement with the clippers.
    if (p->y < f->nearDist) return 0;
    if (f->farFlag && p->y > f->farDist) return 0;
    if (currentIsOrtho()) {
        if (p->x < f->orthoLeft || p->x > f->orthoRight) return 0;
        if (p->z > f->orthoTop || p->z < f->orthoBottom) return 0;
        return 1;
    }
    if (p->x < f->leftSlope * p->y || p->x > f->rightSlope * p->y) return 0;
    if (p->z > f->topSlope * p->y || p->z < f->bottomSlope * p->y) return 0;
    return 1;
}

int gfxClip_SphereInFrustum(const tFrustum* f, const tVector3* center, float r) {
    float x = center->x, y = center->y, z = center->z;
    // Works on the sphere's extents rather than its distance to each slanted plane. This never
    // rejects a visible sphere but can report crossing for one just outside: with right slope 1,
    // depth 10 and radius 1, x = 11.7 gives crossing although the plane is about 1.2 away.
    float yn = y - r, yf = y + r;
    int result = CLIP_INSIDE;

    if (yf < f->nearDist) return CLIP_OUTSIDE;
    if (yn < f->nearDist) result = CLIP_CROSSING;
    if (f->farFlag) {
        if (yn > f->farDist) return CLIP_OUTSIDE;
        if (yf > f->farDist) result = CLIP_CROSSING;
    }

    // Each side plane at the sphere's nearest and farthest depth.
    float topN, topF, botN, botF, leftN, leftF, rightN, rightF;
    if (currentIsOrtho()) {
        topN = topF = f->orthoTop;
        botN = botF = f->orthoBottom;
        leftN = leftF = f->orthoLeft;
        rightN = rightF = f->orthoRight;
    } else {
        topN = f->topSlope * yn, topF = f->topSlope * yf;
        botN = f->bottomSlope * yn, botF = f->bottomSlope * yf;
        leftN = f->leftSlope * yn, leftF = f->leftSlope * yf;
        rightN = f->rightSlope * yn, rightF = f->rightSlope * yf;
    }

    // A side plane is straight, so lying beyond it at both depths means lying beyond it at all
    // depths between. A crossing is only noted, because a later plane may still reject the sphere.
    if (z - r > topN && z - r > topF) return CLIP_OUTSIDE;
    if (z + r > topN || z + r > topF) result = CLIP_CROSSING;
    if (z + r < botN && z + r < botF) return CLIP_OUTSIDE;
    if (z - r < botN || z - r < botF) result = CLIP_CROSSING;
    if (x + r < leftN && x + r < leftF) return CLIP_OUTSIDE;
    if (x - r < leftN || x - r < leftF) result = CLIP_CROSSING;
    if (x - r > rightN && x - r > rightF) return CLIP_OUTSIDE;
    if (x + r > rightN || x + r > rightF) result = CLIP_CROSSING;
    return result;
}

int gfxClip_Line3D(const tFrustum* f, tVector3* a, tVector3* b, int* movedA, int* movedB) {
    return clipLine<false>(f, a, b, movedA, movedB);
}

int gfxClip_Line3DOrtho(const tFrustum* f, tVector3* a, tVector3* b, int* movedA, int* movedB) {
    return clipLine<true>(f, a, b, movedA, movedB);
}

int gfxClip_LineWorld(const tFrustum* f, const tVector3* a, const tVector3* b, tScreenPoint* outA,
                      tScreenPoint* outB, int* movedA, int* movedB) {
    const tCamera* camera = gfxCamera_pCurCamera;
    if (!camera) return 0;
    tVector3 va, vb;
    // The frustum is in view space, so both ends are transformed before clipping, and they are
    // projected only afterwards, once their depth is at least nearDist.
    gfxMatrix_TransformPoint(&va, a, &camera->viewMatrix);
    gfxMatrix_TransformPoint(&vb, b, &camera->viewMatrix);
    int inside = camera->projectType == PROJECT_ORTHO
                     ? gfxClip_Line3DOrtho(f, &va, &vb, movedA, movedB)
                     : gfxClip_Line3D(f, &va, &vb, movedA, movedB);
    if (!inside) return 0;
    tVector3 pa, pb;
    camera->project(&pa, &va);
    camera->project(&pb, &vb);
    // Written only for a line that survives; pixel positions are truncated and the third value is
    // the view depth. Either output may be null.
    if (outA) *outA = {stdMath_TruncToInt(pa.x), stdMath_TruncToInt(pa.y), pa.z};
    if (outB) *outB = {stdMath_TruncToInt(pb.x), stdMath_TruncToInt(pb.y), pb.z};
    return 1;
}

uint32_t gfxClip_Outcode2D(const tCanvas* canvas, int32_t x, int32_t y) {
    // One bit per side, and a corner region has two: above and to the left is 0x1001. Both canvas
    // corners are inclusive.
    uint32_t code = 0;
    if (x < canvas->x1) code |= 0x1;
    if (x > canvas->x2) code |= 0x10;
    if (y < canvas->y1) code |= 0x1000;
    if (y > canvas->y2) code |= 0x100;
    return code;
}

int gfxClip_Line2D(const tCanvas* canvas, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    uint32_t codeP = gfxClip_Outcode2D(canvas, *x0, *y0);
    uint32_t codeQ = gfxClip_Outcode2D(canvas, *x1, *y1);
    if (codeP == 0 && codeQ == 0) return 1;

    float px = (float)*x0, py = (float)*y0, qx = (float)*x1, qy = (float)*y1;
    // A vertical line keeps its x and a horizontal one its y, with no rounding from interpolation.
    bool vertical = *x0 == *x1;
    bool horizontal = *y0 == *y1;
    float left = (float)canvas->x1, right = (float)canvas->x2;
    float top = (float)canvas->y1, bottom = (float)canvas->y2;

    // Each move puts an end on an edge; rounding can leave it a hair outside
    // another, so the moves are bounded rather than trusted to converge.
    for (int moves = 0; codeP != 0 || codeQ != 0; ++moves) {
        // A shared bit means both ends lie beyond the same edge, so nothing can be visible. Every
        // return of 0 leaves the caller's coordinates unchanged, since they are written only at
        // the end.
        if ((codeP & codeQ) != 0 || moves >= 8) return 0;
        bool moveP = codeP != 0;
        uint32_t code = moveP ? codeP : codeQ;
        float x, y;
        if (code & 0x1000) {
            y = top;
            x = vertical ? (moveP ? px : qx) : px + (qx - px) * (top - py) / (qy - py);
        } else if (code & 0x100) {
            y = bottom;
            x = vertical ? (moveP ? px : qx) : px + (qx - px) * (bottom - py) / (qy - py);
        } else if (code & 0x10) {
            x = right;
            y = horizontal ? (moveP ? py : qy) : py + (qy - py) * (right - px) / (qx - px);
        } else {
            // On a canvas starting at 0, a line from (-100, 0) to (100, 200) gets y = 0 + 200 *
            // 100 / 200 = 100, so that end moves to (0, 100).
            x = left;
            y = horizontal ? (moveP ? py : qy) : py + (qy - py) * (left - px) / (qx - px);
        }
        // Judged on the truncated position because that is what the caller receives; the unrounded
        // one is kept so that a second move still follows the line.
        uint32_t newCode = gfxClip_Outcode2D(canvas, stdMath_TruncToInt(x), stdMath_TruncToInt(y));
        if (moveP) {
            px = x, py = y, codeP = newCode;
        } else {
            qx = x, qy = y, codeQ = newCode;
        }
    }

    *x0 = stdMath_TruncToInt(px);
    *y0 = stdMath_TruncToInt(py);
    *x1 = stdMath_TruncToInt(qx);
    *y1 = stdMath_TruncToInt(qy);
    return 1;
}
