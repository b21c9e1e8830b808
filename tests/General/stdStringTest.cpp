#include "General/stdString.h"

#include <string>

#include "TestHost.h"

namespace {

using stdStringTest = HostTest;

TEST_F(stdStringTest, ConversionsAlwaysTerminate) {
    char16_t wide[4];
    EXPECT_EQ(stdString_CharToWide(wide, "abcdef", 4), 3);
    EXPECT_EQ(std::u16string(wide), u"abc");
    EXPECT_EQ(stdString_CharToWide(wide, "\xE9", 4), 1);
    EXPECT_EQ(wide[0], 0xE9);

    char narrow[4];
    const char16_t text[] = {u'x', 0x0101, 0x00FF, u'y', 0};
    EXPECT_EQ(stdString_WideToChar(narrow, text, 4), 3);
    EXPECT_STREQ(narrow, "x?\xFF");

    char16_t* w = stdString_NewWideFromChar("hi\x80");
    EXPECT_EQ(std::u16string(w), u"hi\u0080");
    char* n = stdString_NewCharFromWide(u"\u20ACok");
    EXPECT_STREQ(n, "?ok");
    hs->memFree(w);
    hs->memFree(n);

    char buf[6];
    EXPECT_EQ(stdString_Format(buf, sizeof buf, "%d-%s", 12, "abcdef"), 9);
    EXPECT_STREQ(buf, "12-ab");
    char* d = stdString_Duplicate("Dup");
    stdString_ToLower(d);
    EXPECT_STREQ(d, "dup");
    hs->memFree(d);
}

TEST_F(stdStringTest, WideFormatUsesWindowsMeanings) {
    char16_t out[128];
    stdString_WideFormat(out, 128, u"%s:%S:%S", u"Name", "map", "x:y");
    EXPECT_EQ(std::u16string(out), u"Name:map:x:y");
    stdString_WideFormat(out, 128, u"[%5s|%-4S|%.2s]", u"ab", "c", u"wxyz");
    EXPECT_EQ(std::u16string(out), u"[   ab|c   |wx]");
    stdString_WideFormat(out, 128, u"%d %05.1f %x %c%C %hs %ls %%", -42, 3.14159, 255,
                         (int)u'\u00e9', 'Z', "n", u"w");
    EXPECT_EQ(std::u16string(out), u"-42 003.1 ff \u00e9Z n w %");
    stdString_WideFormat(out, 128, u"%I64d %lld %u", (long long)1 << 40, -5LL, 7u);
    EXPECT_EQ(std::u16string(out), u"1099511627776 -5 7");

    // Cut to size - 1, always terminated; %n writes nothing.
    int n = stdString_WideFormat(out, 5, u"%s%n", u"abcdefgh", (int*)nullptr);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::u16string(out), u"abcd");
}

TEST_F(stdStringTest, FormatMatchesOnlyTheExpectedConversions) {
    struct Case {
        const char* format;
        const char* conversions;
        int match;
    } cases[] = {
        {"Rank %d of %s", "ds", 1},
        {"100%% done", "", 1},
        {"%s", "d", 0},
        {"%s %s", "s", 0},
        {"%s", "ss", 0},
        {"%*d", "d", 0},
        {"%n", "n", 0},
        {"%-5.2f", "f", 1},
        {"tail %", "", 0},
        {"%ls", "s", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stdString_FormatMatches(c.format, c.conversions), c.match) << c.format;
        std::u16string wide(c.format, c.format + strlen(c.format));
        EXPECT_EQ(stdString_WideFormatMatches(wide.c_str(), c.conversions), c.match) << c.format;
    }
}

} // namespace
