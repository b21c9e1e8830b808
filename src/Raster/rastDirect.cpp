// The direct fillers: each a one-line instance of one template over
// geometry, lighting and variant, drawing through rastFillSpan's spans
// without a depth policy.
#include "Raster/rastDirect.h"

#include "Raster/Common/rastFillSpan.h"
#include "Raster/rastDirectSpans.h"
#include "Render/gfxPrimitive.h"

tFillState rastDirect_fillState;

namespace {

constexpr std::array<tFillSpan, RASTFILL_SPANS> kSpans = rastFill_SpanTable<FILLDEPTH_NONE>();

template <int kGeom, int kLight, int kVariant>
void fill(tDrawPoly* poly, tMaterialCel* cel, float light) {
    rastFill_Polygon<false, kGeom, kLight, kVariant>(
        &rastDirect_fillState, poly, cel, light, nullptr, [](const tFillState& st) {
            if (kGeom != FILLGEOM_SOLID && kVariant == FILLVAR_OPAQUE && st.bpp == 8)
                return rastDirectSpans_Family(kGeom, kLight)[rastTexel_Member(st.levelWidth)];
            return kSpans[rastFill_SpanIndex(kGeom, st.bpp, kLight, kVariant)];
        });
}

} // namespace

void rastDirect_DrawPoints(tDrawPoly* poly, tMaterialCel* cel, float) {
    rastFill_Points(&rastDirect_fillState, poly, cel);
}

void rastDirect_DrawWire(tDrawPoly* poly, tMaterialCel* cel, float) {
    rastFill_Wire(&rastDirect_fillState, poly, cel, gfxPrimitive_DrawLine);
}

#define RAST_FILLER(name, geom, light, variant)                                                    \
    void rastDirect_##name(tDrawPoly* poly, tMaterialCel* cel, float light_) {                     \
        fill<geom, light, variant>(poly, cel, light_);                                             \
    }
RASTFILL_FILLERS(RAST_FILLER)
#undef RAST_FILLER

tFillSpan rastDirect_Span(int32_t geom, int32_t bpp, int32_t light, int32_t variant) {
    int32_t i = rastFill_SpanIndex(geom, bpp, light, variant);
    if (i < 0 || (geom == FILLGEOM_SOLID && (variant & FILLVAR_KEY))) return nullptr;
    if (geom != FILLGEOM_SOLID && variant == FILLVAR_OPAQUE && bpp == 8)
        return rastDirectSpans_Family(geom, light)[0];
    return kSpans[i];
}
