// The span buffer's scan conversion: taking polygons, bucketing their edges,
// the line walk with its depth stack, and the drawing of the span lists. The
// polygon kinds are in rastSpanBufferKinds.cpp.
#include "Raster/rastSpanBuffer.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "General/stdPlatform.h"
#include "Raster/Common/rastFixed.h"
#include "Raster/Common/rastTexel.h"
#include "Raster/rastTables.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxColormap.h"
#include "Render/gfxMaterial.h"

tSpanDrawState rastSpanBuffer_drawState;
tSpanBufferStats rastSpanBuffer_stats;

namespace {

// Buckets reach a guard band of lines above and below the clip rows, where
// edges of polygons that lie partly outside begin and end.
constexpr int32_t kGuardLines = 3;
constexpr int32_t kBuckets = RASTSPAN_MAX_SIDE + 2 * kGuardLines + 2;

tSpanPoly g_polys[RASTSPAN_MAX_POLYS];
int32_t g_polyCount = 0;
tSpanEdge g_edges[RASTSPAN_MAX_EDGES];
int32_t g_edgeCount = 0;
tSpan g_spans[RASTSPAN_MAX_SPANS];
int32_t g_spanCount = 0;
int32_t g_spanLimit = RASTSPAN_MAX_SPANS;

// Bucket i holds scan line g_lineBase + i. Every bucket a flush fills is
// emptied again as its line is walked.
tSpanEdge* g_startBuckets[kBuckets];
tSpanEdge* g_endBuckets[kBuckets];
int32_t g_lineBase = 0;
int32_t g_minBucket = 0, g_maxBucket = -1; // of the edges built

tSpanEdge g_head, g_tail;
int32_t g_curLine = 0;

// The flush's canvas: the clip rectangle held to the buffer, and in 16.16
// the columns spans are cut to.
struct Target {
    int32_t ok;
    int32_t x1, y1, x2, y2;
    int32_t left16, right16; // x1 and x2 + 1 as 16.16
    float minX, maxX, minY, maxY;
} g_target;

int g_warnedNo16 = 0;

void resetActiveList() {
    g_head.x = INT32_MIN;
    g_head.prev = nullptr;
    g_head.next = &g_tail;
    g_tail.x = INT32_MAX;
    g_tail.prev = &g_head;
    g_tail.next = nullptr;
}

// Colour-keyed polygons, farthest first: the order their spans are drawn
// over what lies behind them.
int32_t g_keyedOrder[RASTSPAN_MAX_POLYS];
int32_t g_keyedCount = 0;

// Polygons of the flush with their kept spans, by pool position.
struct KeptSpan {
    tSpan* span;
    tSpanPoly* owner;
};
KeptSpan g_kept[RASTSPAN_MAX_SPANS];

// Draws the opaque polygons' span lists in polygon order, then the keyed
// ones, and empties them. Drawn while a line is being resolved (midLine),
// keyed spans of that line are kept: polygons behind them may still emit
// spans there, which must be drawn first. They move to the start of the
// pool, unless they would fill it.
void drawSpanLists(bool midLine) {
    for (int32_t i = 0; i < g_polyCount; ++i) {
        tSpanPoly* p = &g_polys[i];
        if (!p->spanHead || p->keyed) continue;
        if (p->emit) p->emit(p);
        p->spanHead = p->spanTail = nullptr;
    }
    int32_t kept = 0;
    if (midLine)
        for (int32_t k = 0; k < g_keyedCount; ++k) {
            const tSpanPoly* p = &g_polys[g_keyedOrder[k]];
            if (!p->spanTail || p->spanTail->y != g_curLine) continue;
            for (tSpan* s = p->spanHead; s; s = s->next) kept += s->y == g_curLine;
        }
    if (kept >= g_spanLimit) kept = 0;
    int32_t n = 0;
    for (int32_t k = 0; k < g_keyedCount; ++k) {
        tSpanPoly* p = &g_polys[g_keyedOrder[k]];
        if (!p->spanHead) continue;
        // The line's spans are the list's tail.
        tSpan* before = nullptr;
        tSpan* tail = p->spanHead;
        if (kept)
            while (tail && tail->y != g_curLine) before = tail, tail = tail->next;
        else
            tail = nullptr;
        if (tail != p->spanHead) {
            if (before) before->next = nullptr;
            if (p->emit) p->emit(p);
        }
        for (tSpan* s = tail; s; s = s->next) g_kept[n++] = {s, p};
        p->spanHead = p->spanTail = nullptr;
    }
    // Each polygon's spans lie in pool order, and each moves down or stays.
    std::sort(g_kept, g_kept + n,
              [](const KeptSpan& a, const KeptSpan& b) { return a.span < b.span; });
    for (int32_t i = 0; i < n; ++i) {
        tSpan* s = &g_spans[i];
        if (s != g_kept[i].span) *s = *g_kept[i].span;
        s->next = nullptr;
        tSpanPoly* p = g_kept[i].owner;
        if (p->spanTail)
            p->spanTail->next = s;
        else
            p->spanHead = s;
        p->spanTail = s;
    }
    g_spanCount = n;
}

// P's span from s to e (whole pixels, 16.16), cut to the clip columns.
void emitSpan(tSpanPoly* p, int32_t s, int32_t e) {
    if (s < g_target.left16) s = g_target.left16;
    if (e > g_target.right16) e = g_target.right16;
    int32_t n = (e - s) >> 16;
    if (n <= 0) return;
    if (g_spanCount >= g_spanLimit) {
        drawSpanLists(true);
        ++rastSpanBuffer_stats.drains;
    }
    tSpan* span = &g_spans[g_spanCount++];
    ++rastSpanBuffer_stats.spans;
    span->x = s >> 16;
    span->count = n;
    span->y = g_curLine;
    span->next = nullptr;

    const tSpanEdge* L = p->leftEdge;
    const tSpanEdge* R = p->rightEdge;
    // The polygon's whole width on the line, for the affine and light steps.
    auto width = [L, R] {
        return rastTables_Index(rastFixed_Sub(rastFixed_Ceil16(R->x), rastFixed_Ceil16(L->x)) >>
                                16);
    };
    int32_t dx = rastFixed_Sub(s, L->x);
    float f = (float)dx * (1.0f / 65536.0f);
    span->invZ = p->invZDx * f + L->invZ;
    span->zStepFixed = p->invZDxFixed;
    if (p->kind == SPANKIND_PERSP) {
        span->uOverZ = p->uOverZDx * f + L->uOverZ;
        span->vOverZ = p->vOverZDx * f + L->vOverZ;
    } else if (p->kind == SPANKIND_AFFINE) {
        int32_t r16 = rastTables_aRecip16[width()];
        int32_t du = rastFixed_Mul16(rastFixed_Sub(R->u, L->u), r16);
        int32_t dv = rastFixed_Mul16(rastFixed_Sub(R->v, L->v), r16);
        int32_t m = p->mipLevel;
        span->uStep = du >> m;
        span->u = rastFixed_Add(L->u, rastFixed_Mul16(dx, du)) >> m;
        span->vStep = dv >> m;
        span->v = rastFixed_Add(L->v, rastFixed_Mul16(dx, dv)) >> m;
    }
    if (p->gouraud) {
        int32_t dl = rastFixed_LightStep(
            rastFixed_Mul16(rastFixed_Sub(R->light, L->light), rastTables_aRecip16[width()]));
        span->lightStep = dl;
        span->light = rastFixed_Add(L->light, rastFixed_Mul16(dx, dl));
    }

    if (p->spanTail)
        p->spanTail->next = span;
    else
        p->spanHead = span;
    p->spanTail = span;
}

// P's 1/z at x on the current line, from its opening edge.
inline float depthAt(const tSpanPoly* p, const tSpanEdge* l, int32_t x) {
    return l->invZ + ((float)rastFixed_Sub(x, l->x) * (1.0f / 65536.0f)) * p->depthDx;
}

// Whether P, opening at E, is in front of Q at E's x. Order keys of equal low
// halves and different high halves layer without depth; otherwise 1/z
// decides, then the faster growth of 1/z to the right; a full tie keeps Q.
// Depths are compared halfway along the run both cover: polygons that touch
// along an edge (a crate standing on the floor) meet at E with equal 1/z,
// where rounding alone would pick the one in front for the rest of the line.
bool inFront(const tSpanPoly* p, const tSpanEdge* e, const tSpanPoly* q) {
    uint32_t kp = p->orderKey, kq = q->orderKey;
    if ((kp & 0xFFFF) == (kq & 0xFFFF) && (kp >> 16) != (kq >> 16)) return (kp >> 16) > (kq >> 16);
    int32_t end = std::min(p->rightEdge->x, q->rightEdge->x);
    int32_t x = end > e->x ? (int32_t)(((int64_t)e->x + end) >> 1) : e->x;
    float zp = depthAt(p, e, x), zq = depthAt(q, q->leftEdge, x);
    if (zp > zq) return true;
    if (zp == zq) return p->depthDx > q->depthDx;
    return false;
}

// Whether P, on the stack, shows: nothing opaque lies in front of it.
inline bool shows(const tSpanPoly* p) {
    for (const tSpanPoly* q = p->nearer; q; q = q->nearer)
        if (!q->keyed) return false;
    return true;
}

// Resolves the current line: walks the active edges keeping the front
// polygon and, behind it, the others covering the current x, nearest first.
// A polygon emits a span while it shows; keyed polygons hide nothing, so
// what lies behind them down to the first opaque polygon shows too.
void scanLine() {
    tSpanPoly* front = nullptr;
    for (tSpanEdge* e = g_head.next; e != &g_tail; e = e->next) {
        tSpanPoly* p = e->owner;
        int32_t at = rastFixed_Ceil16(e->x);
        if (e->opening) {
            if (++p->crossings != 1) continue;
            const tSpanEdge* L = p->leftEdge;
            const tSpanEdge* R = p->rightEdge;
            if (!L || !R) {
                p->nearer = p->farther = nullptr; // not on the stack
                continue;
            }
            if (p->kind != SPANKIND_PERSP) {
                int32_t w = rastTables_Index(
                    rastFixed_Sub(rastFixed_Ceil16(R->x), rastFixed_Ceil16(L->x)) >> 16);
                p->invZDx = (R->invZ - L->invZ) * rastTables_aRecip[w];
                p->invZDxFixed = rastFixed_FromFloat(p->invZDx);
                // The drawn gradient spreads the change over the whole
                // pixels covered, which is far off on narrow lines.
                int64_t width = (int64_t)R->x - L->x;
                p->depthDx = width > 0 ? (R->invZ - L->invZ) * (65536.0f / (float)width) : 0.0f;
            } else {
                p->depthDx = p->invZDx;
            }
            if (!front) {
                front = p;
                p->nearer = p->farther = nullptr;
            } else if (inFront(p, e, front)) {
                p->farther = front;
                front->nearer = p;
                p->nearer = nullptr;
                front = p;
            } else {
                tSpanPoly* q = front;
                for (;;) {
                    tSpanPoly* next = q->farther;
                    if (!next) {
                        q->farther = p;
                        p->nearer = q;
                        p->farther = nullptr;
                        break;
                    }
                    if (inFront(p, e, next)) {
                        p->nearer = q;
                        p->farther = next;
                        q->farther = p;
                        next->nearer = p;
                        break;
                    }
                    q = next;
                }
            }
            if (shows(p)) {
                p->spanStartX = at;
                // What it hides now: down to the first opaque polygon.
                if (!p->keyed)
                    for (tSpanPoly* q = p->farther; q; q = q->farther) {
                        emitSpan(q, q->spanStartX, at);
                        if (!q->keyed) break;
                    }
            }
        } else {
            if (--p->crossings != 0) continue;
            if (shows(p)) {
                emitSpan(p, p->spanStartX, at);
                if (!p->keyed)
                    for (tSpanPoly* q = p->farther; q; q = q->farther) {
                        q->spanStartX = at;
                        if (!q->keyed) break;
                    }
            }
            if (p == front) {
                front = p->farther;
                if (front) front->nearer = nullptr;
            } else {
                if (p->farther) p->farther->nearer = p->nearer;
                if (p->nearer) p->nearer->farther = p->farther;
            }
        }
    }
}

// One line down: every kind's edges alike (the steps a kind does not carry
// are 0).
inline void stepEdge(tSpanEdge* e) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128((const __m128i*)&e->x);
    _mm_storeu_si128((__m128i*)&e->x, _mm_add_epi32(a, _mm_loadu_si128((const __m128i*)&e->xStep)));
    const __m128 f = _mm_loadu_ps(&e->invZ);
    _mm_storeu_ps(&e->invZ, _mm_add_ps(f, _mm_loadu_ps(&e->invZStep)));
#else
    e->x = rastFixed_Add(e->x, e->xStep);
    e->u = rastFixed_Add(e->u, e->uStep);
    e->v = rastFixed_Add(e->v, e->vStep);
    e->light = rastFixed_Add(e->light, e->lightStep);
    e->invZ += e->invZStep;
    e->uOverZ += e->uOverZStep;
    e->vOverZ += e->vOverZStep;
#endif
}

void unlink(tSpanEdge* e) {
    e->prev->next = e->next;
    e->next->prev = e->prev;
}

// A start bucket in x order, the newer of equal edges first: as if each
// edge had been inserted when built, but sorted once. Without allocating:
// the pool's order gives the age.
tSpanEdge* g_sortScratch[RASTSPAN_MAX_EDGES];

tSpanEdge* sortBucket(tSpanEdge* list) {
    if (!list || !list->next) return list;
    int32_t n = 0;
    for (tSpanEdge* e = list; e; e = e->next) g_sortScratch[n++] = e;
    std::sort(g_sortScratch, g_sortScratch + n, [](const tSpanEdge* a, const tSpanEdge* b) {
        return a->x != b->x ? a->x < b->x : a > b;
    });
    for (int32_t i = 0; i + 1 < n; ++i) g_sortScratch[i]->next = g_sortScratch[i + 1];
    g_sortScratch[n - 1]->next = nullptr;
    return g_sortScratch[0];
}

// Puts the polygon's edges into the buckets; false when they do not fit the
// edge pool (nothing is kept then).
bool addEdges(tSpanPoly* p) {
    const tDrawPoly* dp = p->drawPoly;
    int32_t n = (int32_t)dp->numVertices;
    if (!p->edgeSetup) return true;
    if (g_edgeCount + n > RASTSPAN_MAX_EDGES) return false;
    for (int32_t i = 0; i < n; ++i) {
        int32_t j = i + 1 == n ? 0 : i + 1;
        tSpanEdge* e = &g_edges[g_edgeCount];
        int built = dp->winding ? p->edgeSetup(e, p, j, i) : p->edgeSetup(e, p, i, j);
        if (!built) continue;
        e->owner = p;
        int32_t first = e->firstLine - g_lineBase;
        int32_t last = first + e->lineCount - 1;
        // The guard band holds every line a vertex inside the refusal bounds
        // can reach; anything else is a fault of the edge setup.
        if (first < 0 || last >= kBuckets || e->lineCount < 1) continue;
        // Sorted when the line is reached (sortBucket).
        e->next = g_startBuckets[first];
        g_startBuckets[first] = e;
        e->nextEnding = g_endBuckets[last];
        g_endBuckets[last] = e;
        if (first < g_minBucket) g_minBucket = first;
        if (last > g_maxBucket) g_maxBucket = last;
        ++g_edgeCount;
    }
    return true;
}

bool finite(float v) {
    return std::isfinite(v);
}

// Vertices the span buffer can walk: finite, in front of the eye, inside the
// guard band round the clip rectangle.
bool verticesUsable(const tDrawPoly* dp) {
    if (!dp->vertices || dp->numVertices < 1 || dp->numVertices > RASTSPAN_MAX_VERTICES ||
        dp->topVertex >= dp->numVertices || dp->bottomVertex >= dp->numVertices)
        return false;
    for (uint32_t i = 0; i < dp->numVertices; ++i) {
        const tVector3& v = dp->vertices[i];
        if (!finite(v.x) || !finite(v.y) || !finite(v.z) || !(v.z > 0.0f)) return false;
        if (v.x < g_target.minX || v.x > g_target.maxX || v.y < g_target.minY ||
            v.y > g_target.maxY)
            return false;
    }
    return true;
}

// The kinds by which a taken polygon is set up, in the order of the
// selection: untextured, then textured by mapping, lighting and key.
enum Kind {
    kNone = -1,
    kWire,
    kSolid,
    kSolidFlat,
    kSolidGouraud,
    kTextured, // + 6 * perspective + 2 * lighting (0 unlit, 1 flat, 2 gouraud) + key
    kKindCount = kTextured + 12,
};

typedef void (*tSetup)(tSpanPoly* p, tMaterialCel* cel, float light);

template <void (*f)(tSpanPoly*, tMaterialCel*)> void noLight(tSpanPoly* p, tMaterialCel* c, float) {
    f(p, c);
}

struct KindEntry {
    tSetup setup;
    int32_t light;  // tRastLight: which colormap tables the kind reads
    bool solidFlat; // the light table on every target
};

constexpr KindEntry kKinds[kKindCount] = {
    {noLight<rastSpanBuffer_SetupWire>, RASTLIGHT_UNLIT, false},
    {noLight<rastSpanBuffer_SetupSolid>, RASTLIGHT_UNLIT, false},
    {rastSpanBuffer_SetupFlatSolid, RASTLIGHT_FLAT, true},
    {noLight<rastSpanBuffer_SetupSolidGouraud>, RASTLIGHT_GOURAUD, false},
    {noLight<rastSpanBuffer_SetupAffineUnlit>, RASTLIGHT_UNLIT, false},
    {noLight<rastSpanBuffer_SetupAffineUnlitKey>, RASTLIGHT_UNLIT, false},
    {rastSpanBuffer_SetupAffineFlat, RASTLIGHT_FLAT, false},
    {rastSpanBuffer_SetupAffineFlatKey, RASTLIGHT_FLAT, false},
    {noLight<rastSpanBuffer_SetupAffineGouraud>, RASTLIGHT_GOURAUD, false},
    {noLight<rastSpanBuffer_SetupAffineGouraudKey>, RASTLIGHT_GOURAUD, false},
    {noLight<rastSpanBuffer_SetupPerspUnlit>, RASTLIGHT_UNLIT, false},
    {noLight<rastSpanBuffer_SetupPerspUnlitKey>, RASTLIGHT_UNLIT, false},
    {rastSpanBuffer_SetupPerspFlat, RASTLIGHT_FLAT, false},
    {rastSpanBuffer_SetupPerspFlatKey, RASTLIGHT_FLAT, false},
    {noLight<rastSpanBuffer_SetupPerspGouraud>, RASTLIGHT_GOURAUD, false},
    {noLight<rastSpanBuffer_SetupPerspGouraudKey>, RASTLIGHT_GOURAUD, false},
};

// Lighting 1 and 2 are one light level, 3 a level per vertex.
int32_t lightIndex(int32_t lighting) {
    return lighting == LIGHTING_FULL ? 0 : lighting == LIGHTING_GOURAUD ? 2 : 1;
}

Kind selectKind(const tDrawModes& m, bool key) {
    switch (m.geometry) {
    case GEOMETRY_WIREFRAME:
        return m.lighting >= 0 && m.lighting <= 4 ? kWire : kNone;
    case GEOMETRY_SOLID:
        if (m.lighting < 0 || m.lighting > 3) return kNone;
        return (Kind)(kSolid + lightIndex(m.lighting));
    case GEOMETRY_TEXTURE:
        if (m.lighting < 0 || m.lighting > 3 || m.texture < 0 || m.texture > 2) return kNone;
        return (Kind)(kTextured + 6 * (m.texture != 0) + 2 * lightIndex(m.lighting) + key);
    default:
        return kNone;
    }
}

// Whether the polygon's colormap holds the tables its kind reads on this
// target; a 16-bit target without a 16-bit colour table is reported once.
bool tablesPresent(const KindEntry& k, const tColormap* cm) {
    int32_t bpp = rastSpanBuffer_drawState.bpp;
    bool needLight = k.solidFlat || (k.light != RASTLIGHT_UNLIT && bpp == 8);
    if (needLight && (!cm || !cm->lightTable)) return false;
    if (bpp == 16 && (!cm || !cm->colorTable16)) {
        if (!g_warnedNo16 && stdPlatform_pHS) {
            g_warnedNo16 = 1;
            STD_WARNING("Colormap '%s' has no 16-bit colour table: its polygons are not drawn on "
                        "this 16-bit canvas.\n",
                        cm ? cm->name : "(none)");
        }
        return false;
    }
    return true;
}

} // namespace

int rastSpanBuffer_Startup() {
    return 1;
}

void rastSpanBuffer_ResetCount() {
    rastSpanBuffer_stats.polysThisFrame = 0;
}

void rastSpanBuffer_SetSpanLimit(int32_t limit) {
    g_spanLimit = limit < 1 ? 1 : limit > RASTSPAN_MAX_SPANS ? RASTSPAN_MAX_SPANS : limit;
}

void rastSpanBuffer_BeginFlush() {
    // Buckets a flush left behind (one that was begun but never walked).
    for (int32_t i = g_minBucket; i <= g_maxBucket; ++i)
        g_startBuckets[i] = g_endBuckets[i] = nullptr;
    g_minBucket = kBuckets;
    g_maxBucket = -1;
    resetActiveList();
    g_spanCount = g_edgeCount = g_polyCount = g_keyedCount = 0;
    rastSpanBuffer_stats.polys = rastSpanBuffer_stats.edges = 0;
    rastSpanBuffer_stats.spans = rastSpanBuffer_stats.drains = 0;

    g_target.ok = 0;
    tSpanDrawState& st = rastSpanBuffer_drawState;
    st.pixels = nullptr;
    st.depth = nullptr;
    const tCamera* cam = gfxCamera_pCurCamera;
    const tCanvas* cv = cam ? cam->canvas : nullptr;
    const tVBuffer* vb = cv ? cv->vbuffer : nullptr;
    if (!vb || !vb->pixels) return;
    const tVBufferFormat& f = vb->format;
    if (f.width > RASTSPAN_MAX_SIDE || f.height > RASTSPAN_MAX_SIDE) return;
    int32_t x1 = cv->x1 < 0 ? 0 : cv->x1, y1 = cv->y1 < 0 ? 0 : cv->y1;
    int32_t x2 = cv->x2 >= f.width ? f.width - 1 : cv->x2;
    int32_t y2 = cv->y2 >= f.height ? f.height - 1 : cv->y2;
    int32_t bytes = (f.colorFormat.bpp + 7) / 8;
    if (x1 > x2 || y1 > y2 || bytes < 1 || f.strideBytes < (x2 + 1) * bytes) return;

    g_target = {1,
                x1,
                y1,
                x2,
                y2,
                x1 * 65536,
                (x2 + 1) * 65536,
                (float)x1 - RASTSPAN_GUARD,
                (float)(x2 + 1) + RASTSPAN_GUARD,
                (float)y1 - RASTSPAN_GUARD,
                (float)(y2 + 1) + RASTSPAN_GUARD};
    g_lineBase = y1 - kGuardLines;
    st.pixels = vb->pixels;
    st.stride = f.strideBytes;
    st.bpp = f.colorFormat.bpp;
    const tVBuffer* zb = cv->zbuffer;
    if (zb && zb->pixels && zb->format.width > x2 && zb->format.height > y2 &&
        zb->format.strideBytes >= (x2 + 1) * 2 && cv->depthShift >= 0 && cv->depthShift <= 16) {
        st.depth = zb->pixels;
        st.depthStride = zb->format.strideBytes;
        st.depthShift = cv->depthShift;
    }
}

int rastSpanBuffer_SetupPolygon(tDrawPoly* dp) {
    if (g_polyCount >= RASTSPAN_MAX_POLYS) return 0;
    tDrawModes modes = gfxDrawList_CapModes(dp);
    if (modes.geometry == GEOMETRY_NONE) return 0;
    if (!verticesUsable(dp)) return 0;

    tSpanPoly* p = &g_polys[g_polyCount];
    p->drawPoly = dp;
    p->spanHead = p->spanTail = nullptr;
    p->leftEdge = p->rightEdge = nullptr;
    p->nearer = p->farther = nullptr;
    p->crossings = 0;
    p->emit = nullptr;
    p->edgeSetup = nullptr;
    p->kind = SPANKIND_UNTEXTURED;
    p->gouraud = 0;
    p->keyed = 0;
    p->orderKey = dp->orderKey;
    ++g_polyCount;
    ++rastSpanBuffer_stats.polys;
    ++rastSpanBuffer_stats.polysThisFrame;

    tMaterialCel* cel = gfxDrawList_GetCel(dp, &modes);
    if (!cel) return 1;
    // A texture that cannot be sampled safely is drawn in the cel's colour.
    if (modes.geometry == GEOMETRY_TEXTURE &&
        (!rastTexel_Drawable(cel->texture) || !dp->texVertices))
        modes.geometry = GEOMETRY_SOLID;
    bool key =
        modes.geometry == GEOMETRY_TEXTURE && (cel->texture->flags & MATERIAL_TEXTURE_COLORKEY);
    Kind kind = selectKind(modes, key);
    if (kind == kNone) return 1;
    const KindEntry& k = kKinds[kind];
    bool lit = modes.geometry != GEOMETRY_WIREFRAME;
    if (lit && modes.lighting == LIGHTING_GOURAUD && !dp->intensities) return 1;
    float light = lit ? gfxDrawList_PrepareLight(dp, modes.lighting) : 0.0f;
    if (dp->flags & DRAWPOLY_OWN_DRAW) {
        if (dp->spanFunc) dp->spanFunc(p, cel, light);
        return 1;
    }
    if (gfxRender_options.zMode != RENDER_ZMODE_WRITE) return 1;
    if (!tablesPresent(k, dp->colormap)) return 1;
    k.setup(p, cel, light);
    p->keyed = key;
    return 1;
}

void rastSpanBuffer_AddPolygons(tDrawPoly* polys, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) rastSpanBuffer_SetupPolygon(&polys[i]);
    g_keyedCount = 0;
    for (int32_t i = 0; i < g_polyCount; ++i)
        if (g_polys[i].keyed) g_keyedOrder[g_keyedCount++] = i;
    std::stable_sort(g_keyedOrder, g_keyedOrder + g_keyedCount, [](int32_t a, int32_t b) {
        return g_polys[a].drawPoly->minDepth > g_polys[b].drawPoly->minDepth;
    });
    for (int32_t i = 0; i < g_polyCount; ++i)
        if (!addEdges(&g_polys[i])) g_polys[i].emit = nullptr;
    rastSpanBuffer_stats.edges = (uint32_t)g_edgeCount;
}

void rastSpanBuffer_ScanLine() {
    scanLine();
}

void rastSpanBuffer_Flush(tDrawPoly* polys, uint32_t count) {
    if (!g_target.ok) return;
    rastSpanBuffer_AddPolygons(polys, count);

    for (int32_t b = g_minBucket; b <= g_maxBucket; ++b) {
        g_curLine = g_lineBase + b;
        // Merge the line's new edges, in x order, before active edges of
        // equal x.
        tSpanEdge* pos = g_head.next;
        for (tSpanEdge* e = sortBucket(g_startBuckets[b]); e;) {
            tSpanEdge* next = e->next;
            while (pos->x < e->x) pos = pos->next;
            e->prev = pos->prev;
            e->next = pos;
            pos->prev->next = e;
            pos->prev = e;
            if (e->opening)
                e->owner->leftEdge = e;
            else
                e->owner->rightEdge = e;
            e = next;
        }
        g_startBuckets[b] = nullptr;

        if (g_curLine >= g_target.y1 && g_curLine <= g_target.y2) scanLine();

        for (tSpanEdge* e = g_endBuckets[b]; e; e = e->nextEnding) unlink(e);
        g_endBuckets[b] = nullptr;

        // Step every edge and move the ones that fell behind their
        // predecessor back into x order.
        for (tSpanEdge* e = g_head.next; e != &g_tail;) {
            tSpanEdge* next = e->next;
            stepEdge(e);
            tSpanEdge* before = e->prev;
            if (e->x < before->x) {
                unlink(e);
                while (before->x > e->x) before = before->prev;
                e->prev = before;
                e->next = before->next;
                before->next->prev = e;
                before->next = e;
            }
            e = next;
        }
    }
    g_minBucket = kBuckets;
    g_maxBucket = -1;
    drawSpanLists(false);
    g_polyCount = g_keyedCount = 0;
}

// Every kind's edges step alike (the steps a kind does not carry are 0); the
// line walk steps them inline.
#define RAST_STEP(kind)                                                                            \
    void rastSpanBuffer_StepEdge##kind##Left(tSpanEdge* e) {                                       \
        stepEdge(e);                                                                               \
    }                                                                                              \
    void rastSpanBuffer_StepEdge##kind##Right(tSpanEdge* e) {                                      \
        stepEdge(e);                                                                               \
    }
RAST_STEP(Wire)
RAST_STEP(Solid)
RAST_STEP(SolidFlat)
RAST_STEP(SolidGouraud)
RAST_STEP(AffineUnlit)
RAST_STEP(AffineFlat)
RAST_STEP(AffineGouraud)
RAST_STEP(PerspUnlit)
RAST_STEP(PerspFlat)
RAST_STEP(PerspGouraud)
#undef RAST_STEP
