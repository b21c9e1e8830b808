// The direct fillers: each a one-line instance of one template over
// geometry, lighting and variant, drawing through rastFillSpan's spans
// without a depth policy.
#include "Raster/rastDirect.h"

#include "Raster/Common/rastFillSpan.h"
#include "Raster/rastDirectSpans.h"
#include "Render/gfxPrimitive.h"

// A polygon filler goes through fill, which hands rastFill_Polygon the fill state below and a
// callback that picks the span routine once the state is known. The callback takes opaque textured
// spans on 8-bit targets from the rastDirectSpans families, by level width, and all others from
// kSpans, a table built at compile time. The fillers, the point and wire routines, the texture
// set-ups and the walkers share this one state, so two polygons cannot be filled at the same time.
// The span routines get the state as an argument instead.
tFillState rastDirect_fillState;

// The span routines by name: name, target depth, geometry, lighting, variant.
#define RASTDIRECT_SPANS(X)                                                                        \
    X(rastDirect_SpanAffine16, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)               \
    X(rastDirect_SpanAffineFlat16, 16, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_OPAQUE)            \
    X(rastDirect_SpanAffineFlatKey16, 16, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEY)            \
    X(rastDirect_SpanAffineFlatKey8, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEY)              \
    X(rastDirect_SpanAffineFlatKeyTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)  \
    X(rastDirect_SpanAffineFlatKeyTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)    \
    X(rastDirect_SpanAffineFlatTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_TRANS)        \
    X(rastDirect_SpanAffineFlatTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_TRANS)          \
    X(rastDirect_SpanAffineGouraud16, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)      \
    X(rastDirect_SpanAffineGouraudKey16, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_KEY)      \
    X(rastDirect_SpanAffineGouraudKey8, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_KEY)        \
    X(rastDirect_SpanAffineGouraudKeyTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD,              \
      FILLVAR_KEYTRANS)                                                                            \
    X(rastDirect_SpanAffineGouraudKeyTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD,                \
      FILLVAR_KEYTRANS)                                                                            \
    X(rastDirect_SpanAffineGouraudTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_TRANS)  \
    X(rastDirect_SpanAffineGouraudTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_TRANS)    \
    X(rastDirect_SpanAffineKey16, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEY)               \
    X(rastDirect_SpanAffineKey8, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEY)                 \
    X(rastDirect_SpanAffineKeyTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)     \
    X(rastDirect_SpanAffineKeyTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)       \
    X(rastDirect_SpanAffineTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_TRANS)           \
    X(rastDirect_SpanAffineTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_TRANS)             \
    X(rastDirect_SpanPersp16, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)                 \
    X(rastDirect_SpanPerspFlat16, 16, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_OPAQUE)              \
    X(rastDirect_SpanPerspFlatKey16, 16, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEY)              \
    X(rastDirect_SpanPerspFlatKey8, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEY)                \
    X(rastDirect_SpanPerspFlatKeyTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)    \
    X(rastDirect_SpanPerspFlatKeyTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)      \
    X(rastDirect_SpanPerspFlatTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_TRANS)          \
    X(rastDirect_SpanPerspFlatTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_TRANS)            \
    X(rastDirect_SpanPerspGouraud16, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)        \
    X(rastDirect_SpanPerspGouraudKey16, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_KEY)        \
    X(rastDirect_SpanPerspGouraudKey8, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_KEY)          \
    X(rastDirect_SpanPerspGouraudKeyTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD,                \
      FILLVAR_KEYTRANS)                                                                            \
    X(rastDirect_SpanPerspGouraudKeyTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD,                  \
      FILLVAR_KEYTRANS)                                                                            \
    X(rastDirect_SpanPerspGouraudTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_TRANS)    \
    X(rastDirect_SpanPerspGouraudTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_TRANS)      \
    X(rastDirect_SpanPerspKey16, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEY)                 \
    X(rastDirect_SpanPerspKey8, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEY)                   \
    X(rastDirect_SpanPerspKeyTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)       \
    X(rastDirect_SpanPerspKeyTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)         \
    X(rastDirect_SpanPerspTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_TRANS)             \
    X(rastDirect_SpanPerspTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_TRANS)               \
    X(rastDirect_SpanSolidGouraud16, 16, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)        \
    X(rastDirect_SpanSolidGouraud8, 8, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)          \
    X(rastDirect_SpanSolidGouraudTrans16, 16, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_TRANS)    \
    X(rastDirect_SpanSolidGouraudTrans8, 8, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_TRANS)

namespace {

// Every generic span, the named ones in their places.
constexpr std::array<tFillSpan, RASTFILL_SPANS> kSpans = [] {
    // Starting from the complete table keeps an entry for combinations that have no named routine,
    // such as untextured unlit fills.
    std::array<tFillSpan, RASTFILL_SPANS> t = rastFill_SpanTable<FILLDEPTH_NONE>();
#define RAST_SPAN(name, bpp, geom, light, variant)                                                 \
    t[rastFill_SpanIndex(geom, bpp, light, variant)] = name;
    // The slot is computed from the entry's own values, so the order of the list does not matter,
    // but two entries with the same values would leave only the later one. The table is a constant
    // expression, so an entry with a negative index stops the build. The same list is expanded
    // again at the end of the file to define the routines, so one new line there both defines a
    // span and places it here.
    RASTDIRECT_SPANS(RAST_SPAN)
#undef RAST_SPAN
    return t;
}();

// Geometry, lighting and variant are fixed at compile time; target depth and level width are only
// known per polygon, which is why the span is chosen in a callback.
template <int kGeom, int kLight, int kVariant>
void fill(tDrawPoly* poly, tMaterialCel* cel, float light) {
    rastFill_Polygon<false, kGeom, kLight, kVariant>(
        &rastDirect_fillState, poly, cel, light, nullptr, [](const tFillState& st) {
            // Untextured fills have no mip level to specialise on, so they stay with the table. A
            // levelWidth of 64 gives member 4 (8, 16, 32, 64), while 48 or 512 match no width
            // member and give the generic member 0.
            if (kGeom != FILLGEOM_SOLID && kVariant == FILLVAR_OPAQUE && st.bpp == 8)
                return rastDirectSpans_Family(kGeom, kLight)[rastTexel_Member(st.levelWidth)];
            // The index is not tested here, unlike in rastDirect_Span, so st.bpp has to be a depth
            // that rastFill_SpanIndex accepts by the time the callback runs.
            return kSpans[rastFill_SpanIndex(kGeom, st.bpp, kLight, kVariant)];
        });
}

} // namespace

// The light argument is unnamed because points ignore it; it is kept so that the signature matches
// the fillers.
void rastDirect_DrawPoints(tDrawPoly* poly, tMaterialCel* cel, float) {
    rastFill_Points(&rastDirect_fillState, poly, cel);
}

// The outline uses no span routine: the line primitive is passed in as the function that draws
// each edge.
void rastDirect_DrawWire(tDrawPoly* poly, tMaterialCel* cel, float) {
    rastFill_Wire(&rastDirect_fillState, poly, cel, gfxPrimitive_DrawLine);
}

// The function's parameter is light_ because light is a macro parameter: a plain light in the body
// would be replaced by the lighting constant, and the row would never reach fill.
#define RAST_FILLER(name, geom, light, variant)                                                    \
    void rastDirect_##name(tDrawPoly* poly, tMaterialCel* cel, float light_) {                     \
        fill<geom, light, variant>(poly, cel, light_);                                             \
    }
// This expands to definitions only, while the header's declarations are written by hand. A filler
// declared there without an entry in the list fails to link as soon as it is used.
RASTFILL_FILLERS(RAST_FILLER)
#undef RAST_FILLER

tFillSpan rastDirect_Span(int32_t geom, int32_t bpp, int32_t light, int32_t variant) {
    // The index is negative for a combination the table has no slot for, so it must be tested
    // before kSpans is read.
    int32_t i = rastFill_SpanIndex(geom, bpp, light, variant);
    // Colour keying leaves out texel 0, and an untextured fill has no texel to compare. Testing
    // the bit rather than equality also refuses the variant that joins the key with translucency.
    if (i < 0 || (geom == FILLGEOM_SOLID && (variant & FILLVAR_KEY))) return nullptr;
    // No polygon is at hand here, so there is no level width to choose by, and the generic member,
    // which reads its shift and masks from the level, serves for any. A fill of a 64-wide level
    // draws with another member, so the pointer returned here need not be the one a filler uses.
    if (geom != FILLGEOM_SOLID && variant == FILLVAR_OPAQUE && bpp == 8)
        return rastDirectSpans_Family(geom, light)[0];
    // For perspective, 16-bit, unlit and opaque this is rastDirect_SpanPersp16, placed in the
    // table by the list above.
    return kSpans[i];
}

// ---------------------------------------------------------------------------
// The routines of the fillers by name: the texture set-ups for a mip distance,
// the walkers that move onto a chain's next edge (0, or 1 at the bottom
// vertex) and the span routines, each over the polygon being filled.

void rastDirect_SetupAffine(float distance) {
    // Only the first template argument differs from rastDirect_SetupPersp, which passes true for
    // it.
    rastFill_SetupTexture<false, true, false>(&rastDirect_fillState, distance);
}
void rastDirect_SetupPersp(float distance) {
    rastFill_SetupTexture<true, true, false>(&rastDirect_fillState, distance);
}

// Each entry makes a pair that differs only in the last template argument, true for the left chain
// and false for the right; base Affine gives rastDirect_WalkAffineLeft and
// rastDirect_WalkAffineRight.
#define RAST_WALK(base, geom, light)                                                               \
    int rastDirect_Walk##base##Left(tEdgeWalker* w) {                                              \
        return rastFill_WalkNext<false, geom, light, true>(w, rastDirect_fillState);               \
    }                                                                                              \
    int rastDirect_Walk##base##Right(tEdgeWalker* w) {                                             \
        return rastFill_WalkNext<false, geom, light, false>(w, rastDirect_fillState);              \
    }
// The walkers do not match the spans one to one: the header declares Flat pairs for solid and
// affine but none for perspective, although there are PerspFlat spans.
RASTFILL_WALKERS(RAST_WALK)
#undef RAST_WALK

#define RAST_SPAN(name, bpp, geom, light, variant)                                                 \
    void name(const tFillState& st, const tEdgeWalker& left, const tEdgeWalker& right) {           \
        rastFill_Span<tFillKind<bpp, geom, light, variant, FILLDEPTH_NONE>>(st, left, right);      \
    }
RASTDIRECT_SPANS(RAST_SPAN)
#undef RAST_SPAN
