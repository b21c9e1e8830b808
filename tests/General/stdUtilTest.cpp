/*
 * Checks the rectangle, checksum, path-list and delay helpers against fixed expected results. The
 * file searches run on folders made in the test's scratch directory, and the delay is measured
 * with the host's clock.
 */
#include "General/stdUtil.h"

#include <filesystem>
#include <string>

#include "TestHost.h"

namespace {

using stdUtilTest = HostTest;

TEST_F(stdUtilTest, Rectangles) {
    struct Case {
        tRect a, b;
        int overlap, intersect;
        tRect unite;
    };
    // Overlap counts touching edges and intersect does not. The union also spans any gap: 0..10
    // and 11..16 give width 16.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, 1, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, 1, 0, {0, 0, 15, 10}}, // touching
        {{0, 0, 10, 10}, {11, 0, 5, 5}, 0, 0, {0, 0, 16, 10}},
        {{0, 0, 10, 10}, {0, -20, 5, 5}, 0, 0, {0, -20, 10, 30}},
        {{-5, -5, 2, 2}, {-100, -100, 200, 200}, 1, 1, {-100, -100, 200, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stdUtil_RectOverlap(&c.a, &c.b), c.overlap);
        EXPECT_EQ(stdUtil_RectOverlap(&c.b, &c.a), c.overlap);
        EXPECT_EQ(stdUtil_RectIntersect(&c.a, &c.b), c.intersect);
        // The union is written into its first argument, so a copy keeps the case intact.
        tRect u = c.a;
        EXPECT_EQ(stdUtil_RectUnion(&u, &c.b), &u);
        EXPECT_EQ(u.x, c.unite.x);
        EXPECT_EQ(u.y, c.unite.y);
        EXPECT_EQ(u.width, c.unite.width);
        EXPECT_EQ(u.height, c.unite.height);
    }
}

TEST_F(stdUtilTest, Checksum) {
    EXPECT_EQ(stdUtil_Checksum("", 0, 0x1234), 0x1234u);
    const unsigned char bytes[] = {0x01, 0x80};
    // 0x80000000 rotates to 1, xor 1 = 0; 0 rotates to 0, xor 0x80 = 0x80.
    EXPECT_EQ(stdUtil_Checksum(bytes, 2, 0x80000000u), 0x80u);
    // All ones rotate to themselves, and xor 1 clears the lowest bit.
    EXPECT_EQ(stdUtil_Checksum(bytes, 1, 0xFFFFFFFFu), 0xFFFFFFFEu);
}

TEST_F(stdUtilTest, FindInPathList) {
    std::filesystem::create_directories(tempPath("one"));
    std::filesystem::create_directories(tempPath("two"));
    writeFile("two/file.txt", "x");
    // The list holds an empty entry, a blank before a folder and a trailing backslash; none may
    // spoil the search or double the separator.
    std::string list = ";" + tempPath("one") + "; " + tempPath("two") + "\\";
    char buf[256];
    // The name matches whatever its case, and the result keeps the caller's spelling.
    ASSERT_EQ(stdUtil_FindInPathList(buf, sizeof buf, "FILE.TXT", list.c_str()), 1);
    EXPECT_EQ(std::string(buf), tempPath("two") + "\\FILE.TXT");
    EXPECT_EQ(stdUtil_FindInPathList(buf, sizeof buf, "none.txt", list.c_str()), 0);
    EXPECT_EQ(stdUtil_FileExists(tempPath("two/none.txt").c_str()), 0);
    EXPECT_EQ(stdUtil_FileExists(tempPath("two/file.txt").c_str()), 1);
    EXPECT_EQ(stdUtil_FileExists(tempPath("two").c_str()), 0); // a folder is no file
}

TEST_F(stdUtilTest, DelayWaits) {
    uint32_t start = hs->clockMs();
    stdUtil_Delay(5);
    EXPECT_GE(hs->clockMs() - start, 5u);
}

} // namespace
