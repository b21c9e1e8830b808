#include "Raster/rastEntries.h"

#include "Raster/rastSpanBuffer.h"
#include "Raster/rastTables.h"

namespace {

const tRasterEntries kEntries = {
    .tablesStartup = rastTables_Startup,
    .spanBufferStartup = rastSpanBuffer_Startup,
    .spanBufferResetCount = rastSpanBuffer_ResetCount,
    .spanBufferBeginFlush = rastSpanBuffer_BeginFlush,
    .spanBufferFlush = rastSpanBuffer_Flush,
    .direct = {},
    .zbuffer = {},
};

} // namespace

const tRasterEntries* rastEntries_Get() {
    return &kEntries;
}
