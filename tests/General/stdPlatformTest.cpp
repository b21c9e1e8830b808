/*
 * Checks the platform layer: message reporting, small conversions, rounding control words, file
 * reading, the wait and the record of which thread started the platform. The tests work through
 * the host services record hs, whose output sinks gather printed text in memory and whose entries
 * a test may replace, as the wait test does with the clock. Some tests shut the platform down in
 * their body to see what the queries answer afterwards.
 */
#include "General/stdPlatform.h"

#include <regex>
#include <thread>

#include "TestHost.h"

namespace {

using stdPlatformTest = HostTest;

TEST_F(stdPlatformTest, ReportPrefixesSourceNameAndLine) {
    // Folders are dropped at either kind of slash, and the name and line number go in front of the
    // formatted text.
    stdHost_Report(hs->printError, "C:\\src\\engine\\veskThing.c", 120, "bad thing %d\n", 7);
    EXPECT_EQ(testSinks().error, "veskThing.c(120): bad thing 7\n");
    testSinks().clear();
    stdHost_Report(hs->printError, "plain.c", 5, "x");
    EXPECT_EQ(testSinks().error, "plain.c(5): x");
    testSinks().clear();
    stdHost_Report(hs->printError, "/home/dev/src/General/stdGob.cpp", 9, "y");
    EXPECT_EQ(testSinks().error, "stdGob.cpp(9): y");
    testSinks().clear();

    // A '%' in the composed message reaches the sink as it stands.
    stdHost_Report(hs->printError, "a.c", 1, "%s", "100% sure %d %n");
    EXPECT_EQ(testSinks().error, "a.c(1): 100% sure %d %n");

    // Without a sink nothing is printed and the result is 0.
    EXPECT_EQ(stdHost_Report(nullptr, "a.c", 1, "nothing"), 0);

    // Longer text is cut to the buffer, never overrun.
    testSinks().clear();
    std::string huge(5000, 'x');
    stdHost_Report(hs->printError, "a.c", 1, "%s", huge.c_str());
    // 2047 characters and the terminator make a 2048-byte buffer; the prefix a.c(1): takes its
    // share of that room.
    EXPECT_EQ(testSinks().error.size(), 2047u);
}

TEST_F(stdPlatformTest, SmallHelpers) {
    struct {
        int32_t n;
        int log;
    } logs[] = {{0, 0}, {1, 0}, {2, 1}, {255, 7}, {256, 8}, {-5, 0}, {INT32_MAX, 30}};
    // The result is the position of the highest set bit, rounding down: 255 gives 7 and 256 gives
    // 8. Zero and negative numbers have no logarithm and give 0.
    for (auto& c : logs) EXPECT_EQ(stdPlatform_Log2(c.n), c.log) << c.n;

    tCodeName table[] = {{1, "one"}, {-2, "minus two"}};
    EXPECT_STREQ(stdPlatform_GetCodeName(-2, table, 2), "minus two");
    EXPECT_STREQ(stdPlatform_GetCodeName(3, table, 2), "Unknown Error");

    EXPECT_STREQ(stdPlatform_GetFileName("ui\\bm\\menu.bm"), "menu.bm");
    EXPECT_STREQ(stdPlatform_GetFileName("menu.bm"), "menu.bm");

    char date[64];
    stdPlatform_GetDateText(date, sizeof date);
    // The time is on a 12-hour clock, so the hour runs from 1 to 12 without a leading zero, while
    // minutes keep two digits.
    EXPECT_TRUE(std::regex_match(
        date, std::regex("[0-9]{1,2}/[0-9]{1,2}/[0-9]{4} ([1-9]|1[0-2]):[0-5][0-9](am|pm)")))
        << date;
    char tiny[5];
    stdPlatform_GetDateText(tiny, sizeof tiny);
    EXPECT_EQ(strlen(tiny), 4u);
}

TEST_F(stdPlatformTest, RoundingWordsDeriveFromTheDefault) {
    EXPECT_EQ(stdPlatform_IsStarted(), 1);
    uint16_t def = stdPlatform_aFpuWords[STD_FPU_DEFAULT];
    // The low byte, with the exception masks, comes from the default and only the high byte is
    // replaced. Bits 10 and 11 of an x87 control word choose the rounding: 07 holds 01 there for
    // down, 0B holds 10 for up and 0C holds 11 for truncation.
    EXPECT_EQ(stdPlatform_aFpuWords[STD_FPU_ROUND_DOWN], (def & 0xFF) | 0x0700);
    EXPECT_EQ(stdPlatform_aFpuWords[STD_FPU_TRUNCATE], (def & 0xFF) | 0x0C00);
    EXPECT_EQ(stdPlatform_aFpuWords[STD_FPU_ROUND_UP], (def & 0xFF) | 0x0B00);
    stdPlatform_Shutdown();
    EXPECT_EQ(stdPlatform_IsStarted(), 0);
}

TEST_F(stdPlatformTest, WholeFileAndConfigLines) {
    writeFile("four", "abcd");
    writeFile("empty", "");
    char buf[8] = {};
    // The buffer starts zeroed and only four bytes are read, so the fifth ends the string for the
    // comparison below.
    EXPECT_EQ(stdPlatform_ReadWholeFile(tempPath("four").c_str(), buf, 4), 1);
    EXPECT_STREQ(buf, "abcd");
    // A short read is a failure, not a half-filled success.
    EXPECT_EQ(stdPlatform_ReadWholeFile(tempPath("four").c_str(), buf, 8), 0);
    EXPECT_EQ(stdPlatform_ReadWholeFile(tempPath("missing").c_str(), buf, 1), 0);

    EXPECT_EQ(hs->fileSizeByName(tempPath("four").c_str()), 4);
    // An empty file and a missing one both give 0, so the size alone cannot tell them apart.
    EXPECT_EQ(hs->fileSizeByName(tempPath("empty").c_str()), 0);
    EXPECT_EQ(hs->fileSizeByName(tempPath("missing").c_str()), 0);

    // Blank lines and indented comments are skipped, the line ending is dropped and the text is
    // put in upper case. The last line has no newline and must still be returned before the reader
    // reports the end.
    writeFile("cfg", "\n  # comment\n\t\nmode = Fast\r\n  \t#x\nlast");
    stdFile_t f = hs->fileOpen(tempPath("cfg").c_str(), "rt");
    ASSERT_NE(f, 0);
    char line[64];
    EXPECT_EQ(stdPlatform_ReadConfigLine(f, line, sizeof line), 1);
    EXPECT_STREQ(line, "MODE = FAST");
    EXPECT_EQ(stdPlatform_ReadConfigLine(f, line, sizeof line), 1);
    EXPECT_STREQ(line, "LAST");
    EXPECT_EQ(stdPlatform_ReadConfigLine(f, line, sizeof line), 0);
    hs->fileClose(f);

    f = hs->fileOpen(tempPath("bytes").c_str(), "wb");
    EXPECT_EQ(stdPlatform_WriteByte(0xE5, f), 1u);
    hs->fileClose(f);
    f = hs->fileOpen(tempPath("bytes").c_str(), "rb");
    // The byte comes back as 229, not as a negative number from a signed char.
    EXPECT_EQ(stdPlatform_ReadByte(f), 0xE5);
    hs->fileClose(f);
}

TEST_F(stdPlatformTest, WaitRunsOnTheRecordsClock) {
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer.
    static uint32_t fakeNow;
    fakeNow = 0xFFFFFFF0u; // wraps during the wait
    hs->clockMs = [] { return fakeNow++; };
    uint32_t end = stdPlatform_Wait(0.0204f); // 20.4 ticks round to 20
    // The sum wraps to 4. A wait that merely compared the clock with this end value would stop at
    // once, since the start is far larger; elapsed time must be taken by unsigned subtraction.
    EXPECT_EQ(end, 0xFFFFFFF0u + 20u);
}

// The host services serve the thread that started the platform; in debug
// builds an allocation on any other thread is an assert that ends the
// program.
TEST_F(stdPlatformTest, OnlyTheStartingThreadIsTheMainThread) {
    EXPECT_EQ(stdPlatform_IsMainThread(), 1);
    // Starting at -1 makes the 0 below proof that the thread ran; join ends it before the value is
    // read.
    int other = -1;
    std::thread([&] { other = stdPlatform_IsMainThread(); }).join();
    EXPECT_EQ(other, 0);
#ifndef NDEBUG
    hs->printError = stdHost_DebugPrintf; // the message to stderr, where the check looks
    EXPECT_DEATH(std::thread([] { stdPlatform_pHS->memFree(stdPlatform_pHS->memAlloc(8)); }).join(),
                 "IsMainThread");
#endif
    stdPlatform_Shutdown();
    std::thread([&] { other = stdPlatform_IsMainThread(); }).join();
    EXPECT_EQ(other, 1); // no platform, no owner
}

} // namespace
