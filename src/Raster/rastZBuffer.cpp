// The z-buffered fillers: each a one-line instance of one template over
// geometry, lighting and variant, drawing through rastFillSpan's spans with
// a depth test and write.
#include "Raster/rastZBuffer.h"

#include "General/stdPlatform.h"
#include "Raster/Common/rastFillSpan.h"
#include "Raster/rastZBufferSpans.h"
#include "Render/gfxPrimitive.h"

tFillState rastZBuffer_fillState;

namespace {

constexpr std::array<tFillSpan, RASTFILL_SPANS> kSpans = rastFill_SpanTable<FILLDEPTH_PIXEL>();

int g_warnedNoDepth = 0;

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
    rastFill_Polygon<true, kGeom, kLight, kVariant>(
        &rastZBuffer_fillState, poly, cel, light, depthTarget, [](const tFillState& st) {
            if (kGeom != FILLGEOM_SOLID && kVariant == FILLVAR_OPAQUE && st.depthShift == 6)
                return rastZBufferSpans_Family(kGeom, st.bpp,
                                               kLight)[rastTexel_Member(st.levelWidth)];
            return kSpans[rastFill_SpanIndex(kGeom, st.bpp, kLight, kVariant)];
        });
}

} // namespace

void rastZBuffer_DrawPoints(tDrawPoly* poly, tMaterialCel* cel, float) {
    rastFill_Points(&rastZBuffer_fillState, poly, cel);
}

void rastZBuffer_DrawWire(tDrawPoly* poly, tMaterialCel* cel, float) {
    rastFill_Wire(&rastZBuffer_fillState, poly, cel, gfxPrimitive_DrawLine);
}

#define RAST_FILLER(name, geom, light, variant)                                                    \
    void rastZBuffer_##name(tDrawPoly* poly, tMaterialCel* cel, float light_) {                    \
        fill<geom, light, variant>(poly, cel, light_);                                             \
    }
RASTFILL_FILLERS(RAST_FILLER)
#undef RAST_FILLER

tFillSpan rastZBuffer_Span(int32_t geom, int32_t bpp, int32_t light, int32_t variant) {
    int32_t i = rastFill_SpanIndex(geom, bpp, light, variant);
    if (i < 0 || (geom == FILLGEOM_SOLID && (variant & FILLVAR_KEY))) return nullptr;
    return kSpans[i];
}
