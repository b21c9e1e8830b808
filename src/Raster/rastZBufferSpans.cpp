#include "Raster/rastZBufferSpans.h"

#include "Raster/Common/rastFillSpan.h"

// 8-bit families settle depth in blocks and runs, 16-bit ones walk back.
#define RAST_FAMILY(name, bpp, geom, light)                                                        \
    const tFillSpanFamily name = {                                                                 \
        rastFill_Span<tFillKind<bpp, geom, light, FILLVAR_OPAQUE, kDepthOf<bpp>, 0>>,              \
        rastFill_Span<tFillKind<bpp, geom, light, FILLVAR_OPAQUE, kDepthOf<bpp>, 3>>,              \
        rastFill_Span<tFillKind<bpp, geom, light, FILLVAR_OPAQUE, kDepthOf<bpp>, 4>>,              \
        rastFill_Span<tFillKind<bpp, geom, light, FILLVAR_OPAQUE, kDepthOf<bpp>, 5>>,              \
        rastFill_Span<tFillKind<bpp, geom, light, FILLVAR_OPAQUE, kDepthOf<bpp>, 6>>,              \
        rastFill_Span<tFillKind<bpp, geom, light, FILLVAR_OPAQUE, kDepthOf<bpp>, 7>>,              \
        rastFill_Span<tFillKind<bpp, geom, light, FILLVAR_OPAQUE, kDepthOf<bpp>, 8>>};

namespace {
template <int kBpp> constexpr int kDepthOf = kBpp == 8 ? FILLDEPTH_MASK : FILLDEPTH_REVERSE;
} // namespace

RAST_FAMILY(rastZBufferSpans_aAffine8, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT)
RAST_FAMILY(rastZBufferSpans_aAffineFlat8, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT)
RAST_FAMILY(rastZBufferSpans_aAffineGouraud8, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD)
RAST_FAMILY(rastZBufferSpans_aPersp8, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT)
RAST_FAMILY(rastZBufferSpans_aPerspFlat8, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT)
RAST_FAMILY(rastZBufferSpans_aPerspGouraud8, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD)
RAST_FAMILY(rastZBufferSpans_aAffine16, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT)
RAST_FAMILY(rastZBufferSpans_aAffineGouraud16, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD)
RAST_FAMILY(rastZBufferSpans_aPersp16, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT)
RAST_FAMILY(rastZBufferSpans_aPerspGouraud16, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD)
#undef RAST_FAMILY

const tFillSpan* rastZBufferSpans_Family(int32_t geom, int32_t bpp, int32_t light) {
    // 16-bit unlit and flat spans are one routine: only their colour rows
    // differ.
    static const tFillSpan* const kTable[2][2][3] = {
        {{rastZBufferSpans_aAffine8, rastZBufferSpans_aAffineFlat8,
          rastZBufferSpans_aAffineGouraud8},
         {rastZBufferSpans_aAffine16, rastZBufferSpans_aAffine16,
          rastZBufferSpans_aAffineGouraud16}},
        {{rastZBufferSpans_aPersp8, rastZBufferSpans_aPerspFlat8, rastZBufferSpans_aPerspGouraud8},
         {rastZBufferSpans_aPersp16, rastZBufferSpans_aPersp16, rastZBufferSpans_aPerspGouraud16}}};
    if ((geom != FILLGEOM_AFFINE && geom != FILLGEOM_PERSP) || (bpp != 8 && bpp != 16) ||
        light < 0 || light > 2)
        return nullptr;
    return kTable[geom == FILLGEOM_PERSP][bpp == 16][light];
}
