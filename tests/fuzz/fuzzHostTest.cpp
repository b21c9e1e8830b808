// The fuzz targets' host: files in memory, and an assert that is a finding.
#include "FuzzHost.h"

#include <gtest/gtest.h>

#include <string>

#include "General/stdPlatform.h"

namespace {

void useText(const std::string& s) {
    fuzzhost::use(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(fuzzHostTest, EveryNameReadsTheInputAndWrittenFilesLastOneRun) {
    useText("line one\nline two");
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t f = hs->fileOpen("no\\such\\folder\\a.txt", "rb");
    ASSERT_NE(f, 0);
    char line[32];
    ASSERT_NE(hs->fileReadLine(f, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "line one\n");
    ASSERT_EQ(hs->fileSeek(f, -3, SEEK_END), 0);
    EXPECT_EQ(hs->fileRead(f, line, 10), 3u);
    EXPECT_TRUE(hs->fileAtEnd(f));
    EXPECT_EQ(hs->fileSizeByName("x"), 17);
    EXPECT_EQ(hs->fileWrite(f, "z", 1), 0u); // the input is read only
    hs->fileClose(f);

    // A written file reads back under its name, seeks and patches included.
    stdFile_t w = hs->fileOpen("out.bin", "wb");
    ASSERT_NE(w, 0);
    EXPECT_EQ(hs->fileWrite(w, "abcdef", 6), 6u);
    ASSERT_EQ(hs->fileSeek(w, 1, SEEK_SET), 0);
    EXPECT_EQ(hs->fileWrite(w, "X", 1), 1u);
    hs->fileClose(w);
    ASSERT_NE(fuzzhost::file("out.bin"), nullptr);
    EXPECT_EQ(*fuzzhost::file("out.bin"), "aXcdef");
    stdFile_t r = hs->fileOpen("out.bin", "rb");
    EXPECT_EQ(hs->fileRead(r, line, 32), 6u);
    hs->fileClose(r);

    // The next run starts without it.
    useText("");
    EXPECT_EQ(fuzzhost::file("out.bin"), nullptr);
    r = hs->fileOpen("out.bin", "rb");
    EXPECT_EQ(hs->fileRead(r, line, 32), 0u);
    hs->fileClose(r);
}

TEST(fuzzHostTest, AnAssertIsAFinding) {
    useText("x");
    EXPECT_DEATH(STD_ASSERT(1 == 2), "assert from data: 1 == 2");
}

} // namespace
