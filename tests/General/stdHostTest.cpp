#include "General/stdHost.h"

#include <cstring>

#include "TestHost.h"

namespace {

using stdHostTest = HostTest;

TEST_F(stdHostTest, InitializeFillsEveryEntry) {
    tHostServices rec;
    memset(&rec, 0xAB, sizeof rec);
    EXPECT_EQ(stdHost_Initialize(&rec), &rec);
    EXPECT_EQ(rec.ticksPerSecond, 1000.0f);
    EXPECT_EQ(rec.printDebug, nullptr);
    EXPECT_EQ(rec.reserved, nullptr);
    EXPECT_EQ(rec.printError, stdHost_DebugPrintf);
    EXPECT_EQ(rec.fileReadWideLine, stdHost_FileGetws);
    EXPECT_EQ(rec.blockUnlock, stdHost_UnlockBlock);
    int x;
    EXPECT_EQ(rec.blockLock(&x), &x);
}

TEST_F(stdHostTest, ClockIsMonotonic) {
    uint32_t a = hs->clockMs();
    uint32_t b = hs->clockMs();
    EXPECT_LE(a, b);
}

TEST_F(stdHostTest, LineReadsKeepLineEndsAndStopAtEnd) {
    writeFile("t.txt", "one\ntwo\r\nthree");
    stdFile_t f = hs->fileOpen(tempPath("t.txt").c_str(), "rt");
    ASSERT_NE(f, 0);
    char buf[16];
    EXPECT_STREQ(hs->fileReadLine(f, buf, sizeof buf), "one\n");
    EXPECT_STREQ(hs->fileReadLine(f, buf, 4), "two"); // size - 1 characters
    EXPECT_STREQ(hs->fileReadLine(f, buf, sizeof buf), "\r\n");
    EXPECT_EQ(hs->fileAtEnd(f), 0);
    EXPECT_STREQ(hs->fileReadLine(f, buf, sizeof buf), "three");
    EXPECT_NE(hs->fileAtEnd(f), 0);
    EXPECT_EQ(hs->fileReadLine(f, buf, sizeof buf), nullptr);
    EXPECT_EQ(hs->fileSeek(f, 4, 0), 0);
    EXPECT_EQ(hs->fileTell(f), 4);
    EXPECT_EQ(hs->fileSeek(f, 0, 7), -1);
    EXPECT_EQ(hs->fileClose(f), 0);
    EXPECT_EQ(hs->fileOpen(tempPath("none").c_str(), "rb"), 0);
}

TEST_F(stdHostTest, WideLinesAreLittleEndianUnits) {
    // "Hé\n" "x" then a dangling byte.
    const unsigned char bytes[] = {'H', 0, 0xE9, 0, '\n', 0, 'x', 0, 0x41};
    writeFile("w.txt", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    stdFile_t f = hs->fileOpen(tempPath("w.txt").c_str(), "rb");
    char16_t buf[8];
    ASSERT_NE(hs->fileReadWideLine(f, buf, 8), nullptr);
    EXPECT_EQ(std::u16string(buf), u"H\u00e9\n");
    ASSERT_NE(hs->fileReadWideLine(f, buf, 8), nullptr);
    EXPECT_EQ(std::u16string(buf), u"x");
    EXPECT_EQ(hs->fileReadWideLine(f, buf, 8), nullptr);
    hs->fileClose(f);
}

TEST_F(stdHostTest, FilePrintfCutsAt2047) {
    stdFile_t f = hs->fileOpen(tempPath("p.txt").c_str(), "wt");
    std::string big(3000, 'q');
    EXPECT_EQ(hs->filePrintf(f, "%d:%s", 42, big.c_str()), 0);
    hs->fileClose(f);
    EXPECT_EQ(hs->fileSizeByName(tempPath("p.txt").c_str()), 2047);
}

TEST_F(stdHostTest, GuardedHeapFillsAndKeepsContent) {
    auto* p = static_cast<unsigned char*>(stdHost_DebugAlloc(5));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p[i], 0xDD);
    memcpy(p, "abcde", 5);
    p = static_cast<unsigned char*>(stdHost_DebugRealloc(p, 9));
    EXPECT_EQ(memcmp(p, "abcde", 5), 0);
    EXPECT_EQ(p[8], 0xDD);
    stdHost_DebugFree(p);
}

TEST(stdHostDeathTest, AssertPrintsAndExitsWithOne) {
    testHostInstall();
    auto* hs = stdPlatform_pHS;
    hs->printError = stdHost_DebugPrintf;
    EXPECT_EXIT(hs->assertFailed("count < 10", "src\\World\\veskThing.cpp", 77),
                ::testing::ExitedWithCode(1), "ASSERT: veskThing\\.cpp\\(77\\):  count < 10");
}

} // namespace
