/*
 * Pins down the string helpers with small fixed cases, and checks the number readers and the quick
 * scan against the C library as the reference. The early tests hand over buffers too small for the
 * result and check the cut text, its terminator and the returned count or pointer. The format
 * tests cover the wide formatter's output and the matchers that accept or refuse a format for a
 * list of arguments. The later tests give the same text to a helper and to its library
 * counterpart, then compare values, end pointers, errno or filled fields.
 */
#include "General/stdString.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestHost.h"

namespace {

using stdStringTest = HostTest;

TEST_F(stdStringTest, ConversionsAlwaysTerminate) {
    char16_t wide[4];
    // The size counts elements including the terminator, so 4 leaves room for "abc", and the
    // return is the 3 characters stored.
    EXPECT_EQ(stdString_CharToWide(wide, "abcdef", 4), 3);
    EXPECT_EQ(std::u16string(wide), u"abc");
    EXPECT_EQ(stdString_CharToWide(wide, "\xE9", 4), 1);
    EXPECT_EQ(wide[0], 0xE9);

    char narrow[4];
    // A wide character above 0xFF has no byte to go to and becomes '?', while 0x00FF keeps its
    // value. The 'y' is dropped because the fourth place is the terminator's.
    const char16_t text[] = {u'x', 0x0101, 0x00FF, u'y', 0};
    EXPECT_EQ(stdString_WideToChar(narrow, text, 4), 3);
    EXPECT_STREQ(narrow, "x?\xFF");

    // Bytes map to the code point of the same number: 0x80 becomes U+0080 and not the euro sign of
    // the Windows code page. That is also why U+20AC turns into '?' on the way back.
    char16_t* w = stdString_NewWideFromChar("hi\x80");
    EXPECT_EQ(std::u16string(w), u"hi\u0080");
    char* n = stdString_NewCharFromWide(u"\u20ACok");
    EXPECT_STREQ(n, "?ok");
    // The New and Duplicate helpers hand ownership to the caller, who frees through the host's
    // memFree.
    hs->memFree(w);
    hs->memFree(n);

    char buf[6];
    // The return is the length the whole text would have had, 2 + 1 + 6 = 9, although only five
    // characters and the terminator fit. A return of 6 or more therefore tells that this buffer
    // cut the text.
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
    // Leading delimiters are skipped and the result points at the delimiter that ended the token:
    // two blanks and "alpha" give offset 7. Null means that the text ran out, which can come
    // together with a good token, as in the second case.
    const Case cases[] = {
        {"  alpha beta", " ", 16, "alpha", 7},
        {"alpha", " ", 16, "alpha", -1},
        {" ,, ", " ,", 16, "", -1},
        {"", " ", 16, "", -1},
        {"longtoken;x", ";", 5, "long", 9}, // cut, but the result is past the whole token
    };
    for (const Case& c : cases) {
        // The old content shows that a text without a token still writes an empty string.
        char buf[16] = "junk";
        const char* rest = stdString_GetToken(c.text, buf, c.size, c.delimiters);
        EXPECT_STREQ(buf, c.token) << c.text;
        EXPECT_EQ(rest ? (int)(rest - c.text) : -1, c.rest) << c.text;
    }
    const char* text = "a b,c";
    std::string all;
    char tok[8];
    // The last token arrives together with the null result, so the loop uses the token before it
    // tests the pointer. Stopping on null first would lose "c".
    for (const char* p = text; p;) {
        p = stdString_GetToken(p, tok, sizeof tok, " ,");
        all += std::string(tok) + "|";
    }
    EXPECT_EQ(all, "a|b|c|");
    const char* xy = "x y";
    // With a null buffer of size 0 the token is only stepped over.
    EXPECT_EQ(stdString_GetToken(xy, nullptr, 0, " "), xy + 1);

    char q[8] = "junk";
    const char* line = "key \"quoted text\" 5 \"t\"";
    // The opening quote is at offset 4 and the closing one at 16, so the result is 17, just past
    // it. The copy is cut to seven characters without moving that result.
    const char* after = stdString_GetQuoted(line, q, sizeof q);
    EXPECT_STREQ(q, "quoted ");
    EXPECT_EQ(after, line + 17);
    strcpy(q, "junk");
    // A quote that is never closed gives null and empties the buffer.
    EXPECT_EQ(stdString_GetQuoted("only \"one", q, sizeof q), nullptr);
    EXPECT_STREQ(q, "");
}

TEST_F(stdStringTest, WideDeleteAndInsert) {
    struct Del {
        int position, count;
        const char16_t* expected;
    };
    // A count running past the end removes just the tail, as {4, 10} does. A position at or beyond
    // the length, or a negative one, leaves the text alone; -1 with count 2 does not take the 'a'.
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
    // The size is the whole buffer with its terminator, and a position past the end appends. When
    // space is short the old tail goes first: size 6 holds five characters, so "XY" at 1 pushes
    // out 'd'. At position 3 only two places remain, so "WXYZ" itself is cut to "WX".
    const Ins inss[] = {
        {16, 1, u"XY", u"aXYbcd"}, {16, 4, u"XY", u"abcdXY"}, {16, 99, u"Z", u"abcdZ"},
        {6, 1, u"XY", u"aXYbc"},   {6, 3, u"WXYZ", u"abcWX"}, {5, 0, u"", u"abcd"},
        {3, 0, u"Q", u"Qa"},
    };
    for (const Ins& i : inss) {
        char16_t buf[20] = {};
        char16_t init[] = u"abcd";
        // With size 3 only "abc" is copied, so there is no terminator within the size; the insert
        // must still stay inside it and end the text there, giving "Qa".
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
    // In a wide format %s takes a wide string and %S a narrow one, the reverse of reading %s as
    // char text.
    stdString_WideFormat(out, 128, u"%s:%S:%S", u"Name", "map", "x:y");
    EXPECT_EQ(std::u16string(out), u"Name:map:x:y");
    stdString_WideFormat(out, 128, u"[%5s|%-4S|%.2s]", u"ab", "c", u"wxyz");
    EXPECT_EQ(std::u16string(out), u"[   ab|c   |wx]");
    // An h or l prefix fixes the string width whatever the letter's default: %hs is narrow and %ls
    // wide. %05.1f pads 3.1 with zeros to five places.
    stdString_WideFormat(out, 128, u"%d %05.1f %x %c%C %hs %ls %%", -42, 3.14159, 255,
                         (int)u'\u00e9', 'Z', "n", u"w");
    EXPECT_EQ(std::u16string(out), u"-42 003.1 ff \u00e9Z n w %");
    stdString_WideFormat(out, 128, u"%I64d %lld %u", (long long)1 << 40, -5LL, 7u);
    EXPECT_EQ(std::u16string(out), u"1099511627776 -5 7");

    // Cut to size - 1, always terminated; %n writes nothing.
    int n = stdString_WideFormat(out, 5, u"%s%n", u"abcdefgh", (int*)nullptr);
    // The return counts the characters kept, 4 of 8, unlike stdString_Format above, which reports
    // the uncut length.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::u16string(out), u"abcd");
}

TEST_F(stdStringTest, FormatMatchesOnlyTheExpectedConversions) {
    // The conversions string has one letter for each argument, in order. Too few or too many
    // conversions both fail, %% takes no argument, and '*' is refused because it would read an
    // extra int. %n is refused even when it is listed.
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
        // Lengths that would read a wider argument than the int or double.
        {"%hd", "d", 1},
        {"%ld", "d", 0},
        {"%lld", "d", 0},
        {"%I64d", "d", 0},
        {"%zu", "u", 0},
        {"%lf", "f", 1},
        {"%Lf", "f", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stdString_FormatMatches(c.format, c.conversions), c.match) << c.format;
        // The formats are plain ASCII, so widening each char gives the same text for the wide
        // matcher.
        std::u16string wide(c.format, c.format + strlen(c.format));
        EXPECT_EQ(stdString_WideFormatMatches(wide.c_str(), c.conversions), c.match) << c.format;
    }
}

// The number readers give exactly what the C library gives: value (bit for
// bit), end and errno, on tricky texts and on many generated decimals,
// including ones a single rounding to float puts at a halfway point.
TEST_F(stdStringTest, NumberReadersMatchTheLibrary) {
    // Chosen for their edges: 16777217 is 2^24 + 1, halfway between two floats, and
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. "1e+" and "0x" must end before the
    // incomplete part, and 9223372036854775808 is one past the largest long long.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+0.0",
                                      "  12",
                                      "\t-7.5x",
                                      "1.",
                                      ".5",
                                      ".",
                                      "-",
                                      "+.",
                                      "e5",
                                      "1e",
                                      "1e+",
                                      "1.5e-3",
                                      "2E10",
                                      "1e-45",
                                      "3.4028235e38",
                                      "1e39",
                                      "-1e-50",
                                      "0x1p3",
                                      "0X10",
                                      "inf",
                                      "-nan",
                                      "nan(1)",
                                      "123456789012345678901234",
                                      "0.000000000000000000000001",
                                      "16777217",
                                      "16777216.5",
                                      "0.1",
                                      "0.3",
                                      "9007199254740993",
                                      "4.371139e-08",
                                      "1e-22",
                                      "1e22",
                                      "7.0000005",
                                      "1,5",
                                      "00000000000000000000001.5",
                                      "99999999999999999",
                                      "0x",
                                      "0xg",
                                      "-0x1a",
                                      "ff",
                                      "FFFFFFFF",
                                      "100000000",
                                      "9223372036854775807",
                                      "9223372036854775808",
                                      "-9223372036854775809",
                                      "12abc",
                                      "  ",
                                      ""};
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string t = rng() % 4 ? "" : "-";
        int digits = 1 + (int)(rng() % 12);
        // The point may land on digits or digits + 1, which the loop below never reaches, giving a
        // whole number. With 3 digits, 0 gives ".ddd" and 3 or 4 give "ddd".
        int point = (int)(rng() % (digits + 2));
        for (int d = 0; d < digits; ++d) {
            if (d == point) t += '.';
            t += (char)('0' + rng() % 10);
        }
        if (rng() % 3 == 0) t += "e" + std::to_string((int)(rng() % 61) - 30);
        texts.push_back(t);
    }
    // Halfway between two floats, written out exactly, and to 15 and 16
    // digits: a double next to such a half rounds onto it, where only the
    // decimal's own side of it decides.
    for (int i = 0; i < 3000; ++i) {
        float f =
            std::ldexp(1.0f + (float)(rng() % (1u << 23)) / (1u << 23), (int)(rng() % 40) - 20);
        // Two neighbouring floats add up exactly in a double, so this is the true midpoint; for f
        // = 1 it is 1 + 2^-24.
        double half = ((double)f + (double)std::nextafter(f, 1e30f)) / 2;
        for (const char* format : {"%.40g", "%.16g", "%.15g"}) {
            char text[64];
            snprintf(text, sizeof text, format, half);
            texts.push_back(text);
        }
    }
    for (const std::string& t : texts) {
        const char* s = t.c_str();
        char *endA, *endB;
        // The library sets errno on failure but does not clear it on success, so it is reset
        // before each call, and the first result is saved before the second call can change it.
        errno = 0;
        float a = stdString_ToFloat(s, &endA);
        int errA = errno;
        errno = 0;
        float b = strtof(s, &endB);
        // Comparing bytes tells -0 from 0 and lets equal NaNs match, neither of which == would do.
        ASSERT_EQ(memcmp(&a, &b, 4), 0) << t;
        ASSERT_EQ(endA, endB) << t;
        ASSERT_EQ(errA, errno) << t;
        errno = 0;
        long long i = stdString_ToInt(s, &endA);
        errA = errno;
        errno = 0;
        ASSERT_EQ(i, strtoll(s, &endB, 10)) << t;
        ASSERT_EQ(endA, endB) << t;
        ASSERT_EQ(errA, errno) << t;
        errno = 0;
        unsigned long long h = stdString_ToHex(s, &endA);
        errA = errno;
        errno = 0;
        ASSERT_EQ(h, strtoull(s, &endB, 16)) << t;
        ASSERT_EQ(endA, endB) << t;
        ASSERT_EQ(errA, errno) << t;
    }
}

// The quick scan gives what vsscanf gives, or hands the text over; the
// level files' own lines are read quickly.
int scanBoth(const char* text, const char* format, int* vsscanfGot, ...) {
    va_list args;
    va_start(args, vsscanfGot);
    int got = stdString_ScanQuick(text, format, args);
    va_end(args);
    return got;
}
TEST_F(stdStringTest, QuickScanMatchesVsscanf) {
    // The starting values show a field that only one of the two scans wrote. The text field holds
    // the seven characters of %7s and the terminator.
    struct Out {
        int d[2] = {-5, -5};
        long long ll = -5;
        unsigned x = 5;
        float f[3] = {-5, -5, -5};
        char s[8] = "?";
        bool operator==(const Out& o) const {
            return d[0] == o.d[0] && d[1] == o.d[1] && ll == o.ll && x == o.x &&
                   !memcmp(f, o.f, sizeof f) && !strcmp(s, o.s);
        }
    };
    const char* formats[] = {
        " %d: %f %f %f",        "%d: %f %f",    " sector %d", " flags %x",  " surfaces %d %d",
        " world vertices %lld", "sound %7s %f", " %d: %7s",   "version %d", " section: %7s"};
    const char* texts[] = {"  3: 1.5 -2 0.25",
                           "3:1.5 2 3",
                           "3 : 1 2 3",
                           "x",
                           "",
                           "   ",
                           "sector 12",
                           "  sector 0x1",
                           "flags 0x4a0",
                           "flags 4A0",
                           "flags -1",
                           "flags 0x",
                           "surfaces 4 6",
                           "surfaces 4",
                           "world vertices 99999999999",
                           "world vertices -3",
                           "sound door.wav 0.5",
                           "sound verylongname 1",
                           "12: abc",
                           "version 1",
                           "version",
                           "section: header",
                           "section:",
                           " 3: 1e5 1.5e 2",
                           " 3: inf 1 2",
                           "4: .5 5. -.5",
                           "5: 1e-30 1 1",
                           "6: 1 2 3 4",
                           "+7: 1 1 1",
                           "-8: - 1 1",
                           "9: 12345678901 1 1"};
    // Each format meets each text, so mismatched literals and early ends are compared too.
    for (const char* format : formats)
        for (const char* text : texts) {
            Out a, b;
            // Each format's conversions in order, into fields of their types.
            auto run = [&](Out& o, bool quickOnly) {
                auto call = [&](auto... p) {
                    return quickOnly ? scanBoth(text, format, nullptr, p...)
                                     : sscanf(text, format, p...);
                };
                // The pointers passed must have the types the format names, so each format picks
                // its own fields; the last return serves " section: %7s".
                std::string f = format;
                if (f == " %d: %f %f %f") return call(&o.d[0], &o.f[0], &o.f[1], &o.f[2]);
                if (f == "%d: %f %f") return call(&o.d[0], &o.f[0], &o.f[1]);
                if (f == " sector %d" || f == "version %d") return call(&o.d[0]);
                if (f == " flags %x") return call(&o.x);
                if (f == " surfaces %d %d") return call(&o.d[0], &o.d[1]);
                if (f == " world vertices %lld") return call(&o.ll);
                if (f == "sound %7s %f") return call(o.s, &o.f[0]);
                if (f == " %d: %7s") return call(&o.d[0], o.s);
                return call(o.s);
            };
            int q = run(a, true);
            int v = run(b, false);
            // -2 is the quick scan handing the text over, so there is no result to compare.
            if (q == -2) continue;
            EXPECT_EQ(q, v) << format << " on '" << text << "'";
            EXPECT_TRUE(a == b) << format << " on '" << text << "'";
        }
    // Lines as the level files write them are read quickly.
    int d = 0;
    float f[3];
    // The loop above would also pass if the quick scan handed over every text; these counts prove
    // that it reads the usual lines itself.
    EXPECT_EQ(scanBoth("  3: 1.5 -2 0.25", " %d: %f %f %f", nullptr, &d, &f[0], &f[1], &f[2]), 4);
    EXPECT_EQ(scanBoth("surfaces 4 6", " surfaces %d %d", nullptr, &d, &d), 2);
    EXPECT_EQ(stdString_Scan("  7: 1 2.5 -3", " %d: %f %f %f", &d, &f[0], &f[1], &f[2]), 4);
    EXPECT_EQ(f[1], 2.5f);
    // The full scan must read "inf" as sscanf does, whichever path handles it.
    EXPECT_EQ(stdString_Scan(" 7: inf 2 3", " %d: %f %f %f", &d, &f[0], &f[1], &f[2]), 4);
    EXPECT_TRUE(std::isinf(f[0]));
}

} // namespace
