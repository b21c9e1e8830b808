// The z-buffered fillers: each a one-line instance of one template over
// geometry, lighting and variant, drawing through rastFillSpan's spans with
// a depth test and write.
#include "Raster/rastZBuffer.h"

#include "General/stdPlatform.h"
#include "Raster/Common/rastFillSpan.h"
#include "Raster/rastZBufferSpans.h"
#if __has_include("Render/gfxPrimitive.h")
#include "Render/gfxPrimitive.h"
#define RASTZBUFFER_HAVE_LINES 1
#endif

tFillState rastZBuffer_fillState;

namespace {

constexpr std::array<tFillSpan, RASTFILL_SPANS> kSpans = rastFill_SpanTable<FILLDEPTH_PIXEL>();

int g_warnedNoDepth = 0;

// What each walker carries: every walker 1/z between its vertices but the
// perspective ones, whose left walker carries the planes and right one x
// alone; unlit and flat perspective edges divide for their x slope.
template <int kGeom, int kLight> constexpr int leftWalk() {
    constexpr int light = kLight == RASTLIGHT_GOURAUD ? WALK_LIGHT : 0;
    if (kGeom == FILLGEOM_SOLID) return light | WALK_INVZ;
    if (kGeom == FILLGEOM_AFFINE) return light | WALK_INVZ | WALK_TEX;
    return light | WALK_PLANES | (kLight == RASTLIGHT_GOURAUD ? 0 : WALK_DIVIDE);
}

template <int kGeom, int kLight> constexpr int rightWalk() {
    return leftWalk<kGeom, kLight>() & ~WALK_PLANES;
}

// The depth buffer, or nothing drawn (said once).
int depthTarget(tFillState* st) {
    if (rastFill_DepthTarget(st)) return 1;
    if (!g_warnedNoDepth && stdPlatform_pHS) {
        g_warnedNoDepth = 1;
        STD_WARNING("The canvas has no depth buffer that covers its clip rectangle: z-buffered "
                    "polygons are not filled.\n");
    }
    return 0;
}

template <int kGeom, int kLight, int kVariant>
void fill(tDrawPoly* poly, tMaterialCel* cel, float light) {
    constexpr bool kTextured = kGeom != FILLGEOM_SOLID;
    tFillState& st = rastZBuffer_fillState;
    if (!poly || !cel || !rastFill_Target(&st) || !depthTarget(&st)) return;
    if (!rastFill_TakePolygon<true>(&st, poly, kTextured, kLight == RASTLIGHT_GOURAUD)) return;
    const tMaterialTexture* tex = cel->texture;
    if (kTextured && !rastTexel_Drawable(tex)) return;
    if (!rastFill_Colours<kGeom, kLight, kVariant>(&st, poly, cel, light)) return;
    if constexpr (kTextured)
        rastFill_SetupTexture<kGeom == FILLGEOM_PERSP, false, true>(&st, poly, tex);
    else
        rastFill_InvZ(&st);
    if (kTextured && kVariant == FILLVAR_OPAQUE && st.depthShift == 6)
        st.span = rastZBufferSpans_Family(kGeom, st.bpp, kLight)[rastTexel_Member(st.levelWidth)];
    else
        st.span = kSpans[rastFill_SpanIndex(kGeom, st.bpp, kLight, kVariant)];
    rastFill_Walk<leftWalk<kGeom, kLight>(), rightWalk<kGeom, kLight>()>(st, st.span);
}

} // namespace

void rastZBuffer_DrawPoints(tDrawPoly* poly, tMaterialCel* cel, float) {
    rastFill_Points(&rastZBuffer_fillState, poly, cel);
}

void rastZBuffer_DrawWire(tDrawPoly* poly, tMaterialCel* cel, float) {
#ifdef RASTZBUFFER_HAVE_LINES
    rastFill_Wire(&rastZBuffer_fillState, poly, cel, gfxPrimitive_DrawLine);
#else
    (void)poly, (void)cel;
#endif
}

#define RAST_FILLER(name, geom, light, variant)                                                    \
    void name(tDrawPoly* poly, tMaterialCel* cel, float light_) {                                  \
        fill<geom, light, variant>(poly, cel, light_);                                             \
    }

RAST_FILLER(rastZBuffer_FillSolid, FILLGEOM_SOLID, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)
RAST_FILLER(rastZBuffer_FillSolidTrans, FILLGEOM_SOLID, RASTLIGHT_UNLIT, FILLVAR_TRANS)
RAST_FILLER(rastZBuffer_FillSolidFlat, FILLGEOM_SOLID, RASTLIGHT_FLAT, FILLVAR_OPAQUE)
RAST_FILLER(rastZBuffer_FillSolidFlatTrans, FILLGEOM_SOLID, RASTLIGHT_FLAT, FILLVAR_TRANS)
RAST_FILLER(rastZBuffer_FillSolidGouraud, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)
RAST_FILLER(rastZBuffer_FillSolidGouraudTrans, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_TRANS)

RAST_FILLER(rastZBuffer_FillAffine, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)
RAST_FILLER(rastZBuffer_FillAffineTrans, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_TRANS)
RAST_FILLER(rastZBuffer_FillAffineKey, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEY)
RAST_FILLER(rastZBuffer_FillAffineKeyTrans, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)
RAST_FILLER(rastZBuffer_FillAffineFlat, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_OPAQUE)
RAST_FILLER(rastZBuffer_FillAffineFlatTrans, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_TRANS)
RAST_FILLER(rastZBuffer_FillAffineFlatKey, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEY)
RAST_FILLER(rastZBuffer_FillAffineFlatKeyTrans, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)
RAST_FILLER(rastZBuffer_FillAffineGouraud, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)
RAST_FILLER(rastZBuffer_FillAffineGouraudTrans, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_TRANS)
RAST_FILLER(rastZBuffer_FillAffineGouraudKey, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_KEY)
RAST_FILLER(rastZBuffer_FillAffineGouraudKeyTrans, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD,
            FILLVAR_KEYTRANS)

RAST_FILLER(rastZBuffer_FillPersp, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)
RAST_FILLER(rastZBuffer_FillPerspTrans, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_TRANS)
RAST_FILLER(rastZBuffer_FillPerspKey, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEY)
RAST_FILLER(rastZBuffer_FillPerspKeyTrans, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)
RAST_FILLER(rastZBuffer_FillPerspFlat, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_OPAQUE)
RAST_FILLER(rastZBuffer_FillPerspFlatTrans, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_TRANS)
RAST_FILLER(rastZBuffer_FillPerspFlatKey, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEY)
RAST_FILLER(rastZBuffer_FillPerspFlatKeyTrans, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)
RAST_FILLER(rastZBuffer_FillPerspGouraud, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)
RAST_FILLER(rastZBuffer_FillPerspGouraudTrans, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_TRANS)
RAST_FILLER(rastZBuffer_FillPerspGouraudKey, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_KEY)
RAST_FILLER(rastZBuffer_FillPerspGouraudKeyTrans, FILLGEOM_PERSP, RASTLIGHT_GOURAUD,
            FILLVAR_KEYTRANS)
#undef RAST_FILLER

tFillSpan rastZBuffer_Span(int32_t geom, int32_t bpp, int32_t light, int32_t variant) {
    int32_t i = rastFill_SpanIndex(geom, bpp, light, variant);
    if (i < 0 || (geom == FILLGEOM_SOLID && (variant & FILLVAR_KEY))) return nullptr;
    return kSpans[i];
}
