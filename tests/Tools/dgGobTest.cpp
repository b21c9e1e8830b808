// The archive writer against the format table, byte by byte, so that a
// mistake shared by the writer and the game's reader cannot hide.
#include "dgGob.h"

#include <gtest/gtest.h>

#include <string>

#include "dgUni.h"

namespace {

TEST(dgGobTest, LayoutFollowsTheFormatTable) {
    std::string got = dg::gobArchive({{"a\\b", "xy"}, {"c", ""}});
    std::string want("GOB \x14\0\0\0\x0E\0\0\0xy\x02\0\0\0", 18);
    std::string entry1("\x0C\0\0\0\x02\0\0\0a\\b", 11);
    entry1.append(128 - 3, '\0');
    std::string entry2("\x0E\0\0\0\0\0\0\0c", 9);
    entry2.append(128 - 1, '\0');
    want += entry1 + entry2;
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.size(), 12u + 2u + 4u + 2u * 136u);
}

TEST(dgUniTest, LinesFollowTheFormat) {
    dg::UniOptions opt;
    opt.declaredCount = 5;
    opt.crlf = true;
    EXPECT_EQ(dg::uniTable({{"K", -3, "t x"}}, opt), "MSGS 5\r\n\"K\"\t-3\t\"t x\"\r\nEND\r\n");
}

} // namespace
