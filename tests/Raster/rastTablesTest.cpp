#include <gtest/gtest.h>

#include <bit>

#include "Raster/rastTables.h"

namespace {

TEST(rastTablesTest, ReciprocalsAndTheirHugeEntryZero) {
    rastTables_Startup();
    EXPECT_EQ(rastTables_aRecip[1], 1.0f);
    EXPECT_EQ(rastTables_aRecip[2047], 1.0f / 2047.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(rastTables_aRecip[0]), 0x7F7FC99Eu); // 3.4e38, not infinity
    EXPECT_EQ(rastTables_aRecip16[0], 0x7FFFFFFF);
    EXPECT_EQ(rastTables_aRecip16[1], 65536);
    EXPECT_EQ(rastTables_aRecip16[2], 32768);
    EXPECT_EQ(rastTables_aRecip16[3], 21845);
    EXPECT_EQ(rastTables_aRecip16[2047], 32);
    // Every entry, the ones wider canvases reach included, is the quotient
    // and equals the truncated product of the float reciprocal.
    for (int i = 1; i < RASTTABLES_SIZE; ++i) {
        ASSERT_EQ(rastTables_aRecip16[i], (int32_t)((1.0 / i) * 65536.0)) << i;
        ASSERT_EQ(rastTables_aRecip[i], (float)(1.0 / i)) << i;
    }
    EXPECT_EQ(rastTables_Index(-3), 0);
    EXPECT_EQ(rastTables_Index(5000), RASTTABLES_SIZE - 1);
}

} // namespace
