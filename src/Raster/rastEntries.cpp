#include "Raster/rastEntries.h"

#include "Raster/rastDirect.h"
#include "Raster/rastSpanBuffer.h"
#include "Raster/rastTables.h"
#include "Raster/rastZBuffer.h"

namespace {

// The fillers of each family in the order of tFillerSlot.
#define RAST_FILLERS(family)                                                                       \
    {                                                                                              \
        family##_DrawPoints, family##_DrawWire, family##_FillSolid, family##_FillSolidTrans,       \
            family##_FillSolidFlat, family##_FillSolidFlatTrans, family##_FillSolidGouraud,        \
            family##_FillSolidGouraudTrans, family##_FillAffine, family##_FillAffineTrans,         \
            family##_FillAffineKey, family##_FillAffineKeyTrans, family##_FillAffineFlat,          \
            family##_FillAffineFlatTrans, family##_FillAffineFlatKey,                              \
            family##_FillAffineFlatKeyTrans, family##_FillAffineGouraud,                           \
            family##_FillAffineGouraudTrans, family##_FillAffineGouraudKey,                        \
            family##_FillAffineGouraudKeyTrans, family##_FillPersp, family##_FillPerspTrans,       \
            family##_FillPerspKey, family##_FillPerspKeyTrans, family##_FillPerspFlat,             \
            family##_FillPerspFlatTrans, family##_FillPerspFlatKey,                                \
            family##_FillPerspFlatKeyTrans, family##_FillPerspGouraud,                             \
            family##_FillPerspGouraudTrans, family##_FillPerspGouraudKey,                          \
            family##_FillPerspGouraudKeyTrans                                                      \
    }

constexpr tRasterEntries kEntries = {
    .tablesStartup = rastTables_Startup,
    .spanBufferStartup = rastSpanBuffer_Startup,
    .spanBufferResetCount = rastSpanBuffer_ResetCount,
    .spanBufferBeginFlush = rastSpanBuffer_BeginFlush,
    .spanBufferFlush = rastSpanBuffer_Flush,
    .direct = RAST_FILLERS(rastDirect),
    .zbuffer = RAST_FILLERS(rastZBuffer),
};
#undef RAST_FILLERS

} // namespace

const tRasterEntries* rastEntries_Get() {
    return &kEntries;
}
