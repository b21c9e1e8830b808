/*
 * Tests the host services table, whose function pointers give the engine its files, clock, heap
 * and assertion output. Most tests call through the fixture's table and work on files in a
 * temporary folder. The later ones concentrate on path lookup, where names typed with backslashes
 * and any letter case are matched against the real folder entries through a cache of listings that
 * must follow changes on disk.
 */
#include "General/stdHost.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "TestHost.h"

namespace {

using stdHostTest = HostTest;

// A path resolved from a static constructor, as a benchmark's set-up does
// when it starts the engine: the listing cache must already be there.
const int g_earlyResolve = [] {
    char out[256];
    return stdHost_ResolvePath("No\\Such\\File.txt", out, sizeof out);
}();

// The lookup ran while static objects were being built; its 0 says that the folder in the path was
// not found.
TEST_F(stdHostTest, APathResolvesBeforeMain) {
    EXPECT_EQ(g_earlyResolve, 0);
}

TEST_F(stdHostTest, InitializeFillsEveryEntry) {
    tHostServices rec;
    // A non-zero fill makes an entry that Initialize leaves unset show up; in zeroed memory the
    // null checks below could pass by accident.
    memset(&rec, 0xAB, sizeof rec);
    EXPECT_EQ(stdHost_Initialize(&rec), &rec);
    EXPECT_EQ(rec.ticksPerSecond, 1000.0f);
    EXPECT_EQ(rec.printDebug, nullptr);
    EXPECT_EQ(rec.reserved, nullptr);
    EXPECT_EQ(rec.printError, stdHost_DebugPrintf);
    EXPECT_EQ(rec.fileReadWideLine, stdHost_FileGetws);
    EXPECT_EQ(rec.fileFlush, stdHost_FileFlush);
    EXPECT_EQ(rec.blockUnlock, stdHost_UnlockBlock);
    int x;
    EXPECT_EQ(rec.blockLock(&x), &x);
}

TEST_F(stdHostTest, ClockIsMonotonic) {
    uint32_t a = hs->clockMs();
    uint32_t b = hs->clockMs();
    // Equality is allowed because both reads can fall within the same millisecond.
    EXPECT_LE(a, b);
}

TEST_F(stdHostTest, LineReadsKeepLineEndsAndStopAtEnd) {
    writeFile("t.txt", "one\ntwo\r\nthree");
    stdFile_t f = hs->fileOpen(tempPath("t.txt").c_str(), "rt");
    ASSERT_NE(f, 0);
    char buf[16];
    EXPECT_STREQ(hs->fileReadLine(f, buf, sizeof buf), "one\n");
    EXPECT_STREQ(hs->fileReadLine(f, buf, 4), "two"); // size - 1 characters
    // The short read before this stopped ahead of the line end, so the rest of that line comes
    // back as a line of its own.
    EXPECT_STREQ(hs->fileReadLine(f, buf, sizeof buf), "\r\n");
    EXPECT_EQ(hs->fileAtEnd(f), 0);
    EXPECT_STREQ(hs->fileReadLine(f, buf, sizeof buf), "three");
    // The last line has no line end, so reading it runs into the end of the file and sets the end
    // state.
    EXPECT_NE(hs->fileAtEnd(f), 0);
    EXPECT_EQ(hs->fileReadLine(f, buf, sizeof buf), nullptr);
    // Offset 4 is the start of "two", just after the four bytes of "one\n".
    EXPECT_EQ(hs->fileSeek(f, 4, 0), 0);
    EXPECT_EQ(hs->fileTell(f), 4);
    // 7 is no valid seek origin, so the call fails.
    EXPECT_EQ(hs->fileSeek(f, 0, 7), -1);
    EXPECT_EQ(hs->fileClose(f), 0);
    EXPECT_EQ(hs->fileOpen(tempPath("none").c_str(), "rb"), 0);
}

TEST_F(stdHostTest, WideLinesAreLittleEndianUnits) {
    // "Hé\n" "x" then a dangling byte.
    const unsigned char bytes[] = {'H', 0, 0xE9, 0, '\n', 0, 'x', 0, 0x41};
    // The length is passed explicitly because the bytes contain zeros, which would end a plain C
    // string.
    writeFile("w.txt", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    stdFile_t f = hs->fileOpen(tempPath("w.txt").c_str(), "rb");
    char16_t buf[8];
    ASSERT_NE(hs->fileReadWideLine(f, buf, 8), nullptr);
    EXPECT_EQ(std::u16string(buf), u"H\u00e9\n");
    ASSERT_NE(hs->fileReadWideLine(f, buf, 8), nullptr);
    // Nine bytes hold four whole units and one spare byte. The spare 0x41 must not be turned into
    // a character, so the line is just "x".
    EXPECT_EQ(std::u16string(buf), u"x");
    EXPECT_EQ(hs->fileReadWideLine(f, buf, 8), nullptr);
    hs->fileClose(f);
}

TEST_F(stdHostTest, FilePrintfCutsAt2047) {
    stdFile_t f = hs->fileOpen(tempPath("p.txt").c_str(), "wt");
    std::string big(3000, 'q');
    // "42:" and 3000 letters make 3003 characters, of which 2047 reach the file; the call still
    // returns 0.
    EXPECT_EQ(hs->filePrintf(f, "%d:%s", 42, big.c_str()), 0);
    hs->fileClose(f);
    EXPECT_EQ(hs->fileSizeByName(tempPath("p.txt").c_str()), 2047);
}

TEST_F(stdHostTest, GuardedHeapFillsAndKeepsContent) {
    auto* p = static_cast<unsigned char*>(stdHost_DebugAlloc(5));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p[i], 0xDD);
    memcpy(p, "abcde", 5);
    // Growing from 5 to 9 bytes keeps the first five and fills the added ones with 0xDD, seen here
    // in the last byte. The returned pointer replaces the old one.
    p = static_cast<unsigned char*>(stdHost_DebugRealloc(p, 9));
    EXPECT_EQ(memcmp(p, "abcde", 5), 0);
    EXPECT_EQ(p[8], 0xDD);
    stdHost_DebugFree(p);
}

namespace fs = std::filesystem;

std::string slurp(tHostServices* hs, const std::string& name) {
    stdFile_t f = hs->fileOpen(name.c_str(), "rb");
    if (!f) return "<none>";
    char buf[64];
    size_t n = hs->fileRead(f, buf, sizeof buf);
    hs->fileClose(f);
    return std::string(buf, n);
}

TEST_F(stdHostTest, GamePathsMatchWithoutRegardToCase) {
    fs::create_directories(tempPath("Data/Sub"));
    writeFile("Data/Sub/File.txt", "inner");
    const std::string root = tempDir();
    EXPECT_EQ(slurp(hs, root + "\\DATA\\sub\\FILE.TXT"), "inner");
    EXPECT_EQ(slurp(hs, root + "/data/SUB/file.txt"), "inner");
    EXPECT_EQ(slurp(hs, root + "\\data\\missing\\file.txt"), "<none>");
    EXPECT_EQ(hs->fileSizeByName((root + "\\data\\sub\\file.txt").c_str()), 5);
    EXPECT_EQ(hs->fileOpen((root + "\\DATA").c_str(), "r"), 0); // folders do not open

    char real[512];
    // The last name need not exist: folders take their spelling from disk, while "new.txt" stays
    // as typed. A missing folder earlier in the path, as in the next case, makes the lookup fail.
    ASSERT_EQ(stdHost_ResolvePath((root + "\\data\\SUB\\new.txt").c_str(), real, sizeof real), 1);
    EXPECT_EQ(std::string(real), root + "/Data/Sub/new.txt");
    EXPECT_EQ(stdHost_ResolvePath((root + "\\nope\\x").c_str(), real, sizeof real), 0);
    EXPECT_EQ(stdHost_ResolvePath((root + "\\data").c_str(), real, 8), 0); // does not fit

    // Relative paths resolve from the working folder.
    char cwd[1024];
    // The working folder belongs to the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    EXPECT_EQ(slurp(hs, "DATA\\Sub\\file.TXT"), "inner");
    EXPECT_EQ(slurp(hs, ".\\data\\..\\Data\\sub\\file.txt"), "inner");
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(stdHostTest, NewFilesLandInTheExistingFolder) {
    fs::create_directories(tempPath("Player/Kestrel"));
    const std::string root = tempDir();
    stdFile_t f = hs->fileOpen((root + "\\PLAYER\\kestrel\\Save.vxs").c_str(), "wb");
    ASSERT_NE(f, 0);
    hs->fileWrite(f, "one", 3);
    hs->fileClose(f);
    EXPECT_TRUE(fs::exists(tempPath("Player/Kestrel/Save.vxs")));
    // A folder spelled as the caller typed it would mean that the existing one had not been
    // matched.
    EXPECT_FALSE(fs::exists(tempPath("PLAYER")));
    // Writing again under another case replaces that file, not a second one.
    f = hs->fileOpen((root + "\\player\\KESTREL\\SAVE.VXS").c_str(), "wb");
    hs->fileWrite(f, "two!", 4);
    hs->fileClose(f);
    EXPECT_EQ(slurp(hs, tempPath("Player/Kestrel/Save.vxs")), "two!");
    // Counting the files proves that the second write reused the first one's name; a second
    // spelling would make this 2.
    int files = 0;
    for (auto& e : fs::directory_iterator(tempPath("Player/Kestrel"))) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    // No folder is made on the way.
    EXPECT_EQ(hs->fileOpen((root + "\\player\\nobody\\x.plr").c_str(), "wb"), 0);
}

TEST_F(stdHostTest, ListingCacheSeesNewFiles) {
    fs::create_directories(tempPath("Dir"));
    writeFile("Dir/One.txt", "1");
    const std::string dir = tempDir() + "\\DIR\\";
    EXPECT_EQ(slurp(hs, dir + "ONE.TXT"), "1"); // the listing is cached now
    // Made by someone else within the same instant: still found.
    writeFile("Dir/Two.txt", "2");
    EXPECT_EQ(slurp(hs, dir + "two.TXT"), "2");
    // Made by the program itself.
    stdFile_t f = hs->fileOpen((dir + "Three.txt").c_str(), "wt");
    hs->fileWrite(f, "3", 1);
    hs->fileClose(f);
    EXPECT_EQ(slurp(hs, dir + "THREE.TXT"), "3");
    // Gone and made again under another case.
    fs::remove(tempPath("Dir/One.txt"));
    writeFile("Dir/ONE.txt", "1b");
    // The cached spelling "One.txt" no longer exists, so the lookup has to notice the change and
    // find "ONE.txt".
    EXPECT_EQ(slurp(hs, dir + "one.txt"), "1b");
    stdHost_ForgetPaths();
    // With the cached listings dropped, the lookup must build them again and reach the same file.
    EXPECT_EQ(slurp(hs, dir + "one.txt"), "1b");
}

TEST_F(stdHostTest, ExactNameWinsOverOtherCases) {
    writeFile("Same.txt", "upper");
    writeFile("same.txt", "lower");
    writeFile("SAME.txt", "caps");
    const std::string root = tempDir() + "\\";
    EXPECT_EQ(slurp(hs, root + "same.txt"), "lower");
    EXPECT_EQ(slurp(hs, root + "Same.txt"), "upper");
    // No entry has this exact spelling, so byte order decides: capitals sort before small letters,
    // giving SAME, Same, same.
    EXPECT_EQ(slurp(hs, root + "sAME.TXT"), "caps"); // the lowest in byte order
}

TEST(stdHostDeathTest, AssertPrintsAndExitsWithOne) {
    testHostInstall();
    auto* hs = stdPlatform_pHS;
    // The death test matches its pattern against the child's standard error, so the message is
    // sent through the plain printer and not the test sink.
    hs->printError = stdHost_DebugPrintf;
    // The pattern expects the file name right after "ASSERT: ", so the folders in front of it must
    // have been cut off.
    EXPECT_EXIT(hs->assertFailed("count < 10", "src\\World\\veskThing.cpp", 77),
                ::testing::ExitedWithCode(1), "ASSERT: veskThing\\.cpp\\(77\\):  count < 10");
}

} // namespace
