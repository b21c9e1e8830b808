#include <gtest/gtest.h>

#include "Raster/rastEntries.h"
#include "Raster/rastSpanBuffer.h"
#include "Raster/rastTables.h"

namespace {

// The record the draw list takes: the span buffer's entries and every
// filler slot of both families.
TEST(rastEntriesTest, EveryEntryIsFilled) {
    const tRasterEntries* e = rastEntries_Get();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tablesStartup, rastTables_Startup);
    EXPECT_EQ(e->spanBufferStartup, rastSpanBuffer_Startup);
    EXPECT_EQ(e->spanBufferResetCount, rastSpanBuffer_ResetCount);
    EXPECT_EQ(e->spanBufferBeginFlush, rastSpanBuffer_BeginFlush);
    EXPECT_EQ(e->spanBufferFlush, rastSpanBuffer_Flush);
    EXPECT_EQ(e->spanBufferStartup(), 1);
    for (int i = 0; i < FILLER_COUNT; ++i) {
        EXPECT_NE(e->direct[i], nullptr) << i;
        EXPECT_NE(e->zbuffer[i], nullptr) << i;
        EXPECT_NE(e->direct[i], e->zbuffer[i]) << i;
    }
}

} // namespace
