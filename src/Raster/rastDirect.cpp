// The direct fillers: each a one-line instance of one template over
// geometry, lighting and variant, drawing through rastFillSpan's spans
// without a depth policy.
#include "Raster/rastDirect.h"

#include "Raster/Common/rastFillSpan.h"
#include "Raster/rastDirectSpans.h"
#if __has_include("Render/gfxPrimitive.h")
#include "Render/gfxPrimitive.h"
#define RASTDIRECT_HAVE_LINES 1
#endif

tFillState rastDirect_fillState;

namespace {

constexpr std::array<tFillSpan, RASTFILL_SPANS> kSpans = rastFill_SpanTable<FILLDEPTH_NONE>();

// What each walker carries: unlit and flat untextured and perspective edges
// divide for their x slope, the others multiply by the height's reciprocal;
// perspective left walkers carry the planes, right ones x alone.
template <int kGeom, int kLight> constexpr int leftWalk() {
    constexpr int light = kLight == RASTLIGHT_GOURAUD ? WALK_LIGHT : 0;
    constexpr int divide = kLight == RASTLIGHT_GOURAUD ? 0 : WALK_DIVIDE;
    if (kGeom == FILLGEOM_SOLID) return light | divide;
    if (kGeom == FILLGEOM_AFFINE) return light | WALK_TEX;
    return light | divide | WALK_PLANES;
}

template <int kGeom, int kLight> constexpr int rightWalk() {
    return kGeom == FILLGEOM_PERSP ? leftWalk<kGeom, kLight>() & ~WALK_PLANES
                                   : leftWalk<kGeom, kLight>();
}

template <int kGeom, int kLight, int kVariant>
void fill(tDrawPoly* poly, tMaterialCel* cel, float light) {
    constexpr bool kTextured = kGeom != FILLGEOM_SOLID;
    tFillState& st = rastDirect_fillState;
    if (!poly || !cel || !rastFill_Target(&st)) return;
    if (!rastFill_TakePolygon<kGeom == FILLGEOM_PERSP>(&st, poly, kTextured,
                                                       kLight == RASTLIGHT_GOURAUD))
        return;
    const tMaterialTexture* tex = cel->texture;
    if (kTextured && !rastTexel_Drawable(tex)) return;
    if (!rastFill_Colours<kGeom, kLight, kVariant>(&st, poly, cel, light)) return;
    if constexpr (kTextured)
        rastFill_SetupTexture<kGeom == FILLGEOM_PERSP, true, false>(&st, poly, tex);
    if (kTextured && kVariant == FILLVAR_OPAQUE && st.bpp == 8)
        st.span = rastDirectSpans_Family(kGeom, kLight)[rastTexel_Member(st.levelWidth)];
    else
        st.span = kSpans[rastFill_SpanIndex(kGeom, st.bpp, kLight, kVariant)];
    rastFill_Walk<leftWalk<kGeom, kLight>(), rightWalk<kGeom, kLight>()>(st, st.span);
}

} // namespace

void rastDirect_DrawPoints(tDrawPoly* poly, tMaterialCel* cel, float) {
    rastFill_Points(&rastDirect_fillState, poly, cel);
}

void rastDirect_DrawWire(tDrawPoly* poly, tMaterialCel* cel, float) {
#ifdef RASTDIRECT_HAVE_LINES
    rastFill_Wire(&rastDirect_fillState, poly, cel, gfxPrimitive_DrawLine);
#else
    (void)poly, (void)cel;
#endif
}

#define RAST_FILLER(name, geom, light, variant)                                                    \
    void name(tDrawPoly* poly, tMaterialCel* cel, float light_) {                                  \
        fill<geom, light, variant>(poly, cel, light_);                                             \
    }

RAST_FILLER(rastDirect_FillSolid, FILLGEOM_SOLID, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)
RAST_FILLER(rastDirect_FillSolidTrans, FILLGEOM_SOLID, RASTLIGHT_UNLIT, FILLVAR_TRANS)
RAST_FILLER(rastDirect_FillSolidFlat, FILLGEOM_SOLID, RASTLIGHT_FLAT, FILLVAR_OPAQUE)
RAST_FILLER(rastDirect_FillSolidFlatTrans, FILLGEOM_SOLID, RASTLIGHT_FLAT, FILLVAR_TRANS)
RAST_FILLER(rastDirect_FillSolidGouraud, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)
RAST_FILLER(rastDirect_FillSolidGouraudTrans, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_TRANS)

RAST_FILLER(rastDirect_FillAffine, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)
RAST_FILLER(rastDirect_FillAffineTrans, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_TRANS)
RAST_FILLER(rastDirect_FillAffineKey, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEY)
RAST_FILLER(rastDirect_FillAffineKeyTrans, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)
RAST_FILLER(rastDirect_FillAffineFlat, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_OPAQUE)
RAST_FILLER(rastDirect_FillAffineFlatTrans, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_TRANS)
RAST_FILLER(rastDirect_FillAffineFlatKey, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEY)
RAST_FILLER(rastDirect_FillAffineFlatKeyTrans, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)
RAST_FILLER(rastDirect_FillAffineGouraud, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)
RAST_FILLER(rastDirect_FillAffineGouraudTrans, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_TRANS)
RAST_FILLER(rastDirect_FillAffineGouraudKey, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_KEY)
RAST_FILLER(rastDirect_FillAffineGouraudKeyTrans, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD,
            FILLVAR_KEYTRANS)

RAST_FILLER(rastDirect_FillPersp, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)
RAST_FILLER(rastDirect_FillPerspTrans, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_TRANS)
RAST_FILLER(rastDirect_FillPerspKey, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEY)
RAST_FILLER(rastDirect_FillPerspKeyTrans, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)
RAST_FILLER(rastDirect_FillPerspFlat, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_OPAQUE)
RAST_FILLER(rastDirect_FillPerspFlatTrans, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_TRANS)
RAST_FILLER(rastDirect_FillPerspFlatKey, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEY)
RAST_FILLER(rastDirect_FillPerspFlatKeyTrans, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)
RAST_FILLER(rastDirect_FillPerspGouraud, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)
RAST_FILLER(rastDirect_FillPerspGouraudTrans, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_TRANS)
RAST_FILLER(rastDirect_FillPerspGouraudKey, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_KEY)
RAST_FILLER(rastDirect_FillPerspGouraudKeyTrans, FILLGEOM_PERSP, RASTLIGHT_GOURAUD,
            FILLVAR_KEYTRANS)
#undef RAST_FILLER

tFillSpan rastDirect_Span(int32_t geom, int32_t bpp, int32_t light, int32_t variant) {
    int32_t i = rastFill_SpanIndex(geom, bpp, light, variant);
    if (i < 0 || (geom == FILLGEOM_SOLID && (variant & FILLVAR_KEY))) return nullptr;
    if (geom != FILLGEOM_SOLID && variant == FILLVAR_OPAQUE && bpp == 8)
        return rastDirectSpans_Family(geom, light)[0];
    return kSpans[i];
}
