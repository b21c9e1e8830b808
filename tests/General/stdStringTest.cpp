#include "General/stdString.h"

#include <cstring>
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

TEST_F(stdStringTest, TokensAndQuotes) {
    struct Case {
        const char* text;
        const char* delimiters;
        int size;
        const char* token;
        int rest; // offset of the result in the text, -1 for null
    };
    const Case cases[] = {
        {"  alpha beta", " ", 16, "alpha", 7},
        {"alpha", " ", 16, "alpha", -1},
        {" ,, ", " ,", 16, "", -1},
        {"", " ", 16, "", -1},
        {"longtoken;x", ";", 5, "long", 9}, // cut, but the result is past the whole token
    };
    for (const Case& c : cases) {
        char buf[16] = "junk";
        const char* rest = stdString_GetToken(c.text, buf, c.size, c.delimiters);
        EXPECT_STREQ(buf, c.token) << c.text;
        EXPECT_EQ(rest ? (int)(rest - c.text) : -1, c.rest) << c.text;
    }
    const char* text = "a b,c";
    std::string all;
    char tok[8];
    for (const char* p = text; p;) {
        p = stdString_GetToken(p, tok, sizeof tok, " ,");
        all += std::string(tok) + "|";
    }
    EXPECT_EQ(all, "a|b|c|");
    const char* xy = "x y";
    EXPECT_EQ(stdString_GetToken(xy, nullptr, 0, " "), xy + 1);

    char q[8] = "junk";
    const char* line = "key \"quoted text\" 5 \"t\"";
    const char* after = stdString_GetQuoted(line, q, sizeof q);
    EXPECT_STREQ(q, "quoted ");
    EXPECT_EQ(after, line + 17);
    strcpy(q, "junk");
    EXPECT_EQ(stdString_GetQuoted("only \"one", q, sizeof q), nullptr);
    EXPECT_STREQ(q, "");
}

TEST_F(stdStringTest, WideDeleteAndInsert) {
    struct Del {
        int position, count;
        const char16_t* expected;
    };
    const Del dels[] = {{1, 2, u"adef"},   {4, 10, u"abcd"},  {6, 1, u"abcdef"},
                        {9, 1, u"abcdef"}, {0, 0, u"abcdef"}, {-1, 2, u"abcdef"}};
    for (const Del& d : dels) {
        char16_t text[8] = u"abcdef";
        stdString_WideDelete(text, d.position, d.count);
        EXPECT_EQ(std::u16string(text), d.expected) << d.position << "," << d.count;
    }
    struct Ins {
        int size, position;
        const char16_t* text;
        const char16_t* expected;
    };
    const Ins inss[] = {
        {16, 1, u"XY", u"aXYbcd"}, {16, 4, u"XY", u"abcdXY"}, {16, 99, u"Z", u"abcdZ"},
        {6, 1, u"XY", u"aXYbc"},   {6, 3, u"WXYZ", u"abcWX"}, {5, 0, u"", u"abcd"},
        {3, 0, u"Q", u"Qa"},
    };
    for (const Ins& i : inss) {
        char16_t buf[20] = {};
        char16_t init[] = u"abcd";
        for (int k = 0; k < i.size && k < 5; ++k) buf[k] = init[k];
        buf[19] = u'!'; // beyond every size used
        stdString_WideInsert(buf, i.size, i.position, i.text);
        EXPECT_EQ(std::u16string(buf), i.expected) << i.size << "," << i.position;
        EXPECT_LT(std::u16string(buf).size(), (size_t)i.size);
        EXPECT_EQ(buf[19], u'!');
    }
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
