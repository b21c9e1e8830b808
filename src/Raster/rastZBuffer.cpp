// The z-buffered fillers: each a one-line instance of one template over
// geometry, lighting and variant, drawing through rastFillSpan's spans with
// a depth test and write.
#include "Raster/rastZBuffer.h"

#include "General/stdPlatform.h"
#include "Raster/Common/rastFillSpan.h"
#include "Raster/rastZBufferSpans.h"
#include "Render/gfxPrimitive.h"

// One state serves the whole module: fill hands it to rastFill_Polygon, and the set-up and walker
// routines below work on it directly. Fillers must therefore run one after another, not nested or
// on two threads at once. The span routines take the state as a parameter instead.
tFillState rastZBuffer_fillState;

// The span routines by name: name, target depth, geometry, lighting, variant.
#define RASTZBUFFER_SPANS(X)                                                                       \
    X(rastZBuffer_SpanAffine16, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)              \
    X(rastZBuffer_SpanAffine8, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)                \
    X(rastZBuffer_SpanAffineFlat16, 16, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_OPAQUE)           \
    X(rastZBuffer_SpanAffineFlat8, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_OPAQUE)             \
    X(rastZBuffer_SpanAffineFlatKey16, 16, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEY)           \
    X(rastZBuffer_SpanAffineFlatKey8, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEY)             \
    X(rastZBuffer_SpanAffineFlatKeyTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEYTRANS) \
    X(rastZBuffer_SpanAffineFlatKeyTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)   \
    X(rastZBuffer_SpanAffineFlatTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_TRANS)       \
    X(rastZBuffer_SpanAffineFlatTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_TRANS)         \
    X(rastZBuffer_SpanAffineGouraud16, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)     \
    X(rastZBuffer_SpanAffineGouraud8, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)       \
    X(rastZBuffer_SpanAffineGouraudKey16, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_KEY)     \
    X(rastZBuffer_SpanAffineGouraudKey8, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_KEY)       \
    X(rastZBuffer_SpanAffineGouraudKeyTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD,             \
      FILLVAR_KEYTRANS)                                                                            \
    X(rastZBuffer_SpanAffineGouraudKeyTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD,               \
      FILLVAR_KEYTRANS)                                                                            \
    X(rastZBuffer_SpanAffineGouraudTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_TRANS) \
    X(rastZBuffer_SpanAffineGouraudTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_TRANS)   \
    X(rastZBuffer_SpanAffineKey16, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEY)              \
    X(rastZBuffer_SpanAffineKey8, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEY)                \
    X(rastZBuffer_SpanAffineKeyTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)    \
    X(rastZBuffer_SpanAffineKeyTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)      \
    X(rastZBuffer_SpanAffineTrans16, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_TRANS)          \
    X(rastZBuffer_SpanAffineTrans8, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_TRANS)            \
    X(rastZBuffer_SpanPersp16, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)                \
    X(rastZBuffer_SpanPersp8, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)                  \
    X(rastZBuffer_SpanPerspFlat8, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_OPAQUE)               \
    X(rastZBuffer_SpanPerspFlatKey8, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEY)               \
    X(rastZBuffer_SpanPerspFlatKeyTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)     \
    X(rastZBuffer_SpanPerspFlatTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_TRANS)         \
    X(rastZBuffer_SpanPerspFlatTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_TRANS)           \
    X(rastZBuffer_SpanPerspGouraud16, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)       \
    X(rastZBuffer_SpanPerspGouraud8, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)         \
    X(rastZBuffer_SpanPerspGouraudKey16, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_KEY)       \
    X(rastZBuffer_SpanPerspGouraudKey8, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_KEY)         \
    X(rastZBuffer_SpanPerspGouraudKeyTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD,               \
      FILLVAR_KEYTRANS)                                                                            \
    X(rastZBuffer_SpanPerspGouraudKeyTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD,                 \
      FILLVAR_KEYTRANS)                                                                            \
    X(rastZBuffer_SpanPerspGouraudTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_TRANS)   \
    X(rastZBuffer_SpanPerspGouraudTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_TRANS)     \
    X(rastZBuffer_SpanPerspKey16, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEY)                \
    X(rastZBuffer_SpanPerspKey8, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEY)                  \
    X(rastZBuffer_SpanPerspKeyTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)      \
    X(rastZBuffer_SpanPerspKeyTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)        \
    X(rastZBuffer_SpanPerspTrans16, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_TRANS)            \
    X(rastZBuffer_SpanPerspTrans8, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_TRANS)              \
    X(rastZBuffer_SpanSolid16, 16, FILLGEOM_SOLID, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)                \
    X(rastZBuffer_SpanSolid8, 8, FILLGEOM_SOLID, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)                  \
    X(rastZBuffer_SpanSolidFlat16, 16, FILLGEOM_SOLID, RASTLIGHT_FLAT, FILLVAR_OPAQUE)             \
    X(rastZBuffer_SpanSolidFlat8, 8, FILLGEOM_SOLID, RASTLIGHT_FLAT, FILLVAR_OPAQUE)               \
    X(rastZBuffer_SpanSolidFlatTrans16, 16, FILLGEOM_SOLID, RASTLIGHT_FLAT, FILLVAR_TRANS)         \
    X(rastZBuffer_SpanSolidFlatTrans8, 8, FILLGEOM_SOLID, RASTLIGHT_FLAT, FILLVAR_TRANS)           \
    X(rastZBuffer_SpanSolidGouraud16, 16, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)       \
    X(rastZBuffer_SpanSolidGouraud8, 8, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)         \
    X(rastZBuffer_SpanSolidGouraudTrans16, 16, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_TRANS)   \
    X(rastZBuffer_SpanSolidGouraudTrans8, 8, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_TRANS)     \
    X(rastZBuffer_SpanSolidTrans16, 16, FILLGEOM_SOLID, RASTLIGHT_UNLIT, FILLVAR_TRANS)            \
    X(rastZBuffer_SpanSolidTrans8, 8, FILLGEOM_SOLID, RASTLIGHT_UNLIT, FILLVAR_TRANS)

namespace {

// Every generic span, the named ones in their places.
constexpr std::array<tFillSpan, RASTFILL_SPANS> kSpans = [] {
    // The generic table comes first and the named routines then replace their entries. Perspective
    // flat at 16 bits has a name only for the translucent variant, so its opaque, key and
    // key-translucent entries stay as rastFill_SpanTable made them.
    std::array<tFillSpan, RASTFILL_SPANS> t = rastFill_SpanTable<FILLDEPTH_PIXEL>();
// A row gives the target depth before the geometry, while rastFill_SpanIndex takes the geometry
// first; the swap happens here. As the table is constexpr, a row whose index falls outside it
// stops the build.
#define RAST_SPAN(name, bpp, geom, light, variant)                                                 \
    t[rastFill_SpanIndex(geom, bpp, light, variant)] = name;
    // Only the prototypes are known at this point, as the bodies come from the same rows at the
    // end of the file. A new row therefore needs its declaration in rastZBuffer.h too.
    RASTZBUFFER_SPANS(RAST_SPAN)
#undef RAST_SPAN
    return t;
}();

// Stays set once the warning is out, however many polygons or canvases are refused later.
int g_warnedNoDepth = 0;

// The depth buffer, or nothing drawn (said once).
int depthTarget(tFillState* st) {
    // Checked anew on each call, so a refusal does not stick: once the canvas has a covering depth
    // buffer, polygons fill again.
    if (rastFill_DepthTarget(st)) return 1;
    // A refusal while stdPlatform_pHS is null is silent and leaves the flag clear, so a later one
    // can still be reported.
    if (!g_warnedNoDepth && stdPlatform_pHS) {
        g_warnedNoDepth = 1;
        STD_WARNING("The canvas has no depth buffer that covers its clip rectangle: z-buffered "
                    "polygons are not filled.\n");
    }
    return 0;
}

// The body shared by the polygon fillers, with geometry, lighting and variant fixed per instance.
// rastFill_Polygon gets two callbacks: depthTarget, which can refuse the polygon, and the lambda,
// which returns the span routine that draws its lines.
template <int kGeom, int kLight, int kVariant>
void fill(tDrawPoly* poly, tMaterialCel* cel, float light) {
    // The lambda reads the target depth, depth shift and level width from st, so these must be set
    // before it is called.
    rastFill_Polygon<true, kGeom, kLight, kVariant>(
        &rastZBuffer_fillState, poly, cel, light, depthTarget, [](const tFillState& st) {
            // The width-specialised routines serve shift 6 alone; another shift needs the generic
            // span, which reads it from the state. Mixing shifts would compare unlike values: at z
            // = 2, 1/z is 32768 in 16.16, which is 512 at shift 6 but 1024 at shift 5.
            if (kGeom != FILLGEOM_SOLID && kVariant == FILLVAR_OPAQUE && st.depthShift == 6)
                return rastZBufferSpans_Family(kGeom, st.bpp,
                                               kLight)[rastTexel_Member(st.levelWidth)];
            // Takes solid, translucent and colour-keyed fills at every shift, and opaque textured
            // ones at shifts other than 6. The index is not tested here as it is in
            // rastZBuffer_Span, so st.bpp must already be a depth that rastFill_SpanIndex accepts.
            return kSpans[rastFill_SpanIndex(kGeom, st.bpp, kLight, kVariant)];
        });
}

} // namespace

// The light is unnamed because points ignore it. depthTarget is not handed on, so its refusal and
// warning do not apply here.
void rastZBuffer_DrawPoints(tDrawPoly* poly, tMaterialCel* cel, float) {
    rastFill_Points(&rastZBuffer_fillState, poly, cel);
}

// gfxPrimitive_DrawLine goes in as the line routine, so the span table plays no part in outlines.
void rastZBuffer_DrawWire(tDrawPoly* poly, tMaterialCel* cel, float) {
    rastFill_Wire(&rastZBuffer_fillState, poly, cel, gfxPrimitive_DrawLine);
}

// The function's parameter is light_ because light is a parameter of the macro: without the
// underscore it would be replaced by the lighting constant of the row and would not compile. The
// constant goes to the template, the number to the call.
#define RAST_FILLER(name, geom, light, variant)                                                    \
    void rastZBuffer_##name(tDrawPoly* poly, tMaterialCel* cel, float light_) {                    \
        fill<geom, light, variant>(poly, cel, light_);                                             \
    }
// Each row pastes its name after rastZBuffer_. The prototypes in the header are written out
// separately, so rows and prototypes have to be kept in step.
RASTFILL_FILLERS(RAST_FILLER)
#undef RAST_FILLER

tFillSpan rastZBuffer_Span(int32_t geom, int32_t bpp, int32_t light, int32_t variant) {
    int32_t i = rastFill_SpanIndex(geom, bpp, light, variant);
    // A negative index has no entry and must be caught before kSpans is read. The key is tested as
    // a bit, so a variant that combines it with another is refused like the plain key.
    if (i < 0 || (geom == FILLGEOM_SOLID && (variant & FILLVAR_KEY))) return nullptr;
    // This is the generic routine even at depth shift 6, where fill takes a width-specialised one
    // for opaque textured polygons.
    return kSpans[i];
}

// ---------------------------------------------------------------------------
// The routines of the fillers by name: the texture set-ups for a mip distance,
// the walkers that move onto a chain's next edge (0, or 1 at the bottom
// vertex) and the span routines, each over the polygon being filled.

void rastZBuffer_SetupAffine(float distance) {
    // Differs from the perspective set-up in the first template argument only; both act on the
    // polygon held in the module's state.
    rastFill_SetupTexture<false, false, true>(&rastZBuffer_fillState, distance);
}
void rastZBuffer_SetupPersp(float distance) {
    rastFill_SetupTexture<true, false, true>(&rastZBuffer_fillState, distance);
}

// Left and right are two instances of one step, told apart by the last template argument. The
// polygon comes from the module's state, so w must belong to the polygon being filled now.
#define RAST_WALK(base, geom, light)                                                               \
    int rastZBuffer_##base##LeftEdge(tEdgeWalker* w) {                                             \
        return rastFill_WalkNext<true, geom, light, true>(w, rastZBuffer_fillState);               \
    }                                                                                              \
    int rastZBuffer_##base##RightEdge(tEdgeWalker* w) {                                            \
        return rastFill_WalkNext<true, geom, light, false>(w, rastZBuffer_fillState);              \
    }
RASTFILL_WALKERS(RAST_WALK)
#undef RAST_WALK

#define RAST_SPAN(name, bpp, geom, light, variant)                                                 \
    void name(const tFillState& st, const tEdgeWalker& left, const tEdgeWalker& right) {           \
        rastFill_Span<tFillKind<bpp, geom, light, variant, FILLDEPTH_PIXEL>>(st, left, right);     \
    }
RASTZBUFFER_SPANS(RAST_SPAN)
#undef RAST_SPAN
