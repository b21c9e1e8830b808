#include <gtest/gtest.h>

#include "Raster/rastEntries.h"
#include "Raster/rastSpanBuffer.h"
#include "Raster/rastTables.h"

namespace {

// The record the draw list takes: the span buffer's entries are there; the
// filler slots wait for the direct and z-buffered fillers.
TEST(rastEntriesTest, SpanBufferEntries) {
    const tRasterEntries* e = rastEntries_Get();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tablesStartup, rastTables_Startup);
    EXPECT_EQ(e->spanBufferStartup, rastSpanBuffer_Startup);
    EXPECT_EQ(e->spanBufferResetCount, rastSpanBuffer_ResetCount);
    EXPECT_EQ(e->spanBufferBeginFlush, rastSpanBuffer_BeginFlush);
    EXPECT_EQ(e->spanBufferFlush, rastSpanBuffer_Flush);
    EXPECT_EQ(e->spanBufferStartup(), 1);
}

} // namespace
