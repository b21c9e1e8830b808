/*
 * Gathers the rasterizers' start-up, span buffer and drawing functions into one constant record
 * and hands out its address.
 */
#include "Raster/rastEntries.h"

#include "Raster/rastDirect.h"
#include "Raster/rastSpanBuffer.h"
#include "Raster/rastTables.h"
#include "Raster/rastZBuffer.h"

namespace {

// The fillers of each family in the order of tFillerSlot.
#define RAST_DIRECT(name, geom, light, variant) rastDirect_##name,
// Only the name is used; the list's other arguments are dropped.
#define RAST_ZBUFFER(name, geom, light, variant) rastZBuffer_##name,

// Points and wire are placed by hand, so the listed fillers must follow them in slot order.
constexpr tRasterEntries kEntries = {
    .tablesStartup = rastTables_Startup,
    .spanBufferStartup = rastSpanBuffer_Startup,
    .spanBufferResetCount = rastSpanBuffer_ResetCount,
    .spanBufferBeginFlush = rastSpanBuffer_BeginFlush,
    .spanBufferFlush = rastSpanBuffer_Flush,
    .direct = {rastDirect_DrawPoints, rastDirect_DrawWire, RASTFILL_FILLERS(RAST_DIRECT)},
    .zbuffer = {rastZBuffer_DrawPoints, rastZBuffer_DrawWire, RASTFILL_FILLERS(RAST_ZBUFFER)},
};
#undef RAST_DIRECT
#undef RAST_ZBUFFER

} // namespace

// The record has static storage, so the pointer stays valid and is not freed.
const tRasterEntries* rastEntries_Get() {
    return &kEntries;
}
