#include "Raster/rastDirectSpans.h"

#include "Raster/Common/rastFillSpan.h"

#define RAST_FAMILY(name, geom, light)                                                             \
    const tFillSpanFamily name = {                                                                 \
        rastFill_Span<tFillKind<8, geom, light, FILLVAR_OPAQUE, FILLDEPTH_NONE, 0>>,               \
        rastFill_Span<tFillKind<8, geom, light, FILLVAR_OPAQUE, FILLDEPTH_NONE, 3>>,               \
        rastFill_Span<tFillKind<8, geom, light, FILLVAR_OPAQUE, FILLDEPTH_NONE, 4>>,               \
        rastFill_Span<tFillKind<8, geom, light, FILLVAR_OPAQUE, FILLDEPTH_NONE, 5>>,               \
        rastFill_Span<tFillKind<8, geom, light, FILLVAR_OPAQUE, FILLDEPTH_NONE, 6>>,               \
        rastFill_Span<tFillKind<8, geom, light, FILLVAR_OPAQUE, FILLDEPTH_NONE, 7>>,               \
        rastFill_Span<tFillKind<8, geom, light, FILLVAR_OPAQUE, FILLDEPTH_NONE, 8>>};

RAST_FAMILY(rastDirectSpans_aAffine8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT)
RAST_FAMILY(rastDirectSpans_aAffineFlat8, FILLGEOM_AFFINE, RASTLIGHT_FLAT)
RAST_FAMILY(rastDirectSpans_aAffineGouraud8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD)
RAST_FAMILY(rastDirectSpans_aPersp8, FILLGEOM_PERSP, RASTLIGHT_UNLIT)
RAST_FAMILY(rastDirectSpans_aPerspFlat8, FILLGEOM_PERSP, RASTLIGHT_FLAT)
RAST_FAMILY(rastDirectSpans_aPerspGouraud8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD)
#undef RAST_FAMILY

const tFillSpan* rastDirectSpans_Family(int32_t geom, int32_t light) {
    static const tFillSpan* const kTable[2][3] = {
        {rastDirectSpans_aAffine8, rastDirectSpans_aAffineFlat8, rastDirectSpans_aAffineGouraud8},
        {rastDirectSpans_aPersp8, rastDirectSpans_aPerspFlat8, rastDirectSpans_aPerspGouraud8}};
    if ((geom != FILLGEOM_AFFINE && geom != FILLGEOM_PERSP) || light < 0 || light > 2)
        return nullptr;
    return kTable[geom == FILLGEOM_PERSP][light];
}
