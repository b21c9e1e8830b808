#include "General/stdFont.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TestHost.h"
#include "TestPng.h"
#include "dgSft.h"

namespace {

const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class stdFontTest : public HostTest {
protected:
    void TearDown() override {
        for (tVBuffer* b : buffers) stdDisplay_FreeVBuffer(b);
        for (tFont* f : fonts) stdFont_Free(f);
        HostTest::TearDown();
    }
    tFont* load(const dg::SftFile& file, int wf = 1000, int hf = 1000) {
        writeFile("font.sft", dg::sftBytes(file));
        tFont* f = stdFont_LoadScaled(tempPath("font.sft").c_str(), 0, 0, wf, hf);
        if (f) fonts.push_back(f);
        return f;
    }
    tFont* tiny() {
        tFont* f = load(dg::sftTinyFont(255));
        EXPECT_NE(f, nullptr) << testSinks().error;
        return f;
    }
    tVBuffer* screen(int w = 320, int h = 200, uint8_t fill = 3) {
        tVBufferFormat vf{};
        vf.width = w;
        vf.height = h;
        vf.colorFormat = k8;
        tVBuffer* b = stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
        stdDisplay_FillVBuffer(b, fill, nullptr);
        buffers.push_back(b);
        return b;
    }
    std::vector<tVBuffer*> buffers;
    std::vector<tFont*> fonts;
};

// Columns of one row of the buffer that hold `ink`.
std::string inkRow(const tVBuffer* b, int y, uint8_t ink = 255) {
    std::string s;
    for (int x = 0; x < b->format.width; ++x)
        s.push_back(b->pixels[y * b->format.strideBytes + x] == ink ? '#' : '.');
    return s;
}

// The number of columns left of and including the last inked one.
int inkExtent(const tVBuffer* b, uint8_t ink = 255) {
    int last = -1;
    for (int y = 0; y < b->format.height; ++y)
        for (int x = 0; x < b->format.width; ++x)
            if (b->pixels[y * b->format.strideBytes + x] == ink && x > last) last = x;
    return last + 1;
}

TEST_F(stdFontTest, LoadsTheWritersFont) {
    tFont* f = tiny();
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "font.sft");
    EXPECT_STREQ(f->strip->name, "FONTSTRIP");
    EXPECT_EQ(f->spacing, 1);
    EXPECT_EQ(f->spaceWidth, 3);
    EXPECT_EQ(f->defaultChar, u'?');
    EXPECT_EQ(f->strip->frames[0]->format.height, 5);
    int32_t off, w;
    EXPECT_EQ(stdFont_GetGlyph(f, u'M', &off, &w), 1);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(stdFont_GetGlyph(f, u'm', &off, &w), 1); // the second range
    EXPECT_EQ(w, 5);
    EXPECT_EQ(stdFont_GetGlyph(f, u'~', &off, &w), 0);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(stdFont_HasChar(f, u' '), 1);
    EXPECT_EQ(stdFont_HasChar(f, u'~'), 0);
    EXPECT_EQ(stdFont_HasChar(f, u'I'), 1);

    // Widths: glyph + spacing, white space the space width, tabs too.
    EXPECT_EQ(stdFont_GetTextWidthAll(f, u"MI"), 6 + 2);
    EXPECT_EQ(stdFont_GetTextWidthAll(f, u"I I\tI"), 2 + 3 + 2 + 3 + 2);
    EXPECT_EQ(stdFont_GetTextWidth(f, u"MMMM", 2), 12);
    EXPECT_EQ(stdFont_GetTextWidthAll(f, u"~"), 4); // the default glyph '?'

    // Written again and read back, it is the same font.
    ASSERT_EQ(stdFont_Write(tempPath("again.sft").c_str(), f), 1);
    tFont* g = stdFont_Load(tempPath("again.sft").c_str(), 0, 0);
    ASSERT_NE(g, nullptr);
    fonts.push_back(g);
    EXPECT_EQ(stdFont_GetTextWidthAll(g, u"THE Quick, brown FOX!"),
              stdFont_GetTextWidthAll(f, u"THE Quick, brown FOX!"));
    EXPECT_EQ(g->firstRange.next->first, u'a');
}

TEST_F(stdFontTest, DefaultCharacterAndMissingGlyphs) {
    dg::SftFile file = dg::sftTinyFont(255);
    tFont* f = load(file);
    ASSERT_NE(f, nullptr);
    tVBuffer* b = screen(40, 5, 0);
    EXPECT_EQ(stdFont_Draw(b, f, 0, 0, 40, u"\u00e9", 1), 4);
    EXPECT_EQ(inkRow(b, 0).substr(0, 4), "##..");
    // Without a default glyph the character only advances by the spacing.
    file.defaultChar = u'~';
    f = load(file);
    ASSERT_NE(f, nullptr);
    b = screen(40, 5, 0);
    EXPECT_EQ(stdFont_Draw(b, f, 0, 0, 40, u"\u00e9I", 1), 1 + 2);
    EXPECT_EQ(inkRow(b, 0).substr(0, 3), ".#.");
}

TEST_F(stdFontTest, TabsAndLimits) {
    dg::SftFile file = dg::sftTinyFont(255);
    for (auto [space, tab] : {std::pair{1, 16}, {3, 24}, {0, 16}, {-5, 16}, {4, 32}}) {
        file.spaceWidth = space;
        tFont* f = load(file);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(stdFont_GetTabWidth(f), tab) << space;
    }
    file.spaceWidth = 1;
    tFont* f = load(file);
    tVBuffer* b = screen(100, 5, 0);
    // A tab moves to the next stop strictly right of the pen.
    EXPECT_EQ(stdFont_Draw(b, f, 10, 0, 100, u"\t", 1), 16);
    EXPECT_EQ(stdFont_Draw(b, f, 10, 0, 100, u"\tI\t", 1), 32);
    EXPECT_EQ(stdFont_Draw(b, f, 10, 0, 100, u"IIIIIIII\tI", 1), 32 + 2);
    EXPECT_EQ(inkRow(b, 0)[10 + 32], '#');

    // Drawing stops at the first glyph that would reach the limit, even when
    // a narrower one follows.
    b = screen(100, 5, 0);
    EXPECT_EQ(stdFont_Draw(b, f, 0, 0, 10, u"AAMI", 1), 8);
    EXPECT_EQ(inkExtent(b), 7);
    EXPECT_EQ(stdFont_Draw(b, f, 0, 0, 8, u"AA", 1), 8); // the second A ends at 7
    EXPECT_EQ(stdFont_Draw(b, f, 0, 0, 7, u"AA", 1), 4); // ... which reaches a limit of 7
    // The buffer's right edge is a limit as well.
    b = screen(12, 5, 0);
    EXPECT_EQ(stdFont_Draw(b, f, 5, 0, 1000, u"AAAA", 1), 4);
    // Far outside the buffer nothing is drawn and nothing breaks.
    EXPECT_EQ(stdFont_Draw(b, f, -50, -3, 1000, u"AAAA", 1), 16);
    EXPECT_EQ(stdFont_Draw(b, f, 5, 900, 7, u"A", 1), 4);
    EXPECT_EQ(stdFont_DrawChar(b, f, 30000, 30000, u'A', 1), 4);
    EXPECT_EQ(stdFont_DrawChar(b, f, 0, 0, u'\t', 1), 1);
}

TEST_F(stdFontTest, BreakingLines) {
    tFont* f = tiny(); // A-Z 3 wide (I 1, M and W 5), spacing 1, space 3
    struct {
        const char16_t* text;
        int width;  // of the room from x = 0
        int restAt; // -1: the whole text fits (null)
        int count;
    } cases[] = {
        {u"ABC DEF", 18, 4, 4},     // "ABC " fits, "DEF" does not
        {u"ABC DEF", 28, -1, 7},    // all of it fits
        {u"ABC DEF", 27, 4, 4},     // the end reaching the edge breaks too
        {u"ABCDEFGHIJ", 8, -1, 10}, // one word wider than the room
        {u"ABCDEFGH IJ", 8, 9, 9},  // ... makes a line of its own
        {u"", 10, -1, 0},
        {u"AB   CD", 10, 5, 5},      // the line keeps its trailing blanks
        {u"  AB", 3, 2, 2},          // leading blanks are a line when the word does not fit
        {u"AB\u2028CD", 9, 3, 3},    // a line separator breaks like a blank
        {u"AB\u2028CD", 100, -1, 5}, // ... but forces nothing
        {u"A\tB", 10, 2, 2},         // a tab counts to the next stop (24)
    };
    for (auto& c : cases) {
        tRect r{0, 0, c.width, 50};
        int count = -1;
        const char16_t* rest = stdFont_BreakLine(c.text, f, 0, &r, &count);
        EXPECT_EQ(rest ? (int)(rest - c.text) : -1, c.restAt) << c.width;
        EXPECT_EQ(count, c.count) << c.width;
    }
    // Starting further right leaves less room.
    tRect r{0, 0, 28, 50};
    int count = 0;
    EXPECT_NE(stdFont_BreakLine(u"ABC DEF", f, 10, &r, &count), nullptr);

    EXPECT_EQ(stdFont_IsBreakChar(u' '), 1);
    EXPECT_EQ(stdFont_IsBreakChar(u'\u3000'), 1);
    EXPECT_EQ(stdFont_IsBreakChar(u'\u2029'), 1);
    EXPECT_EQ(stdFont_IsBreakChar(u'\u00a0'), 0); // no-break space
    EXPECT_EQ(stdFont_IsBreakChar(u'\u2007'), 0); // figure space
    EXPECT_EQ(stdFont_IsWhite(u'\u2028'), 0);     // measured as a glyph

    tRect wide{0, 0, 18, 100};
    EXPECT_EQ(stdFont_GetWrappedWidth(f, u"ABC DEF GH", &wide), 15);
    EXPECT_EQ(stdFont_GetWrappedHeight(f, u"ABC DEF GH", &wide), 3 * 6);
    EXPECT_EQ(stdFont_GetWrappedWidth(f, nullptr, &wide), 0);
    EXPECT_EQ(stdFont_GetWrappedHeight(f, nullptr, &wide), 0);
}

TEST_F(stdFontTest, PlacingText) {
    tFont* f = tiny();
    // A block taller than its rectangle starts above it when centred.
    tVBuffer* b = screen(40, 40, 0);
    tRect low{0, 20, 12, 6};
    EXPECT_EQ(stdFont_DrawInRect(b, f, 0, &low, STDFONT_CENTER_Y, u"AB CD EF", 1), 3);
    // 3 lines of 6 in 6 rows: (6 - 18) / 2 = -6, so the first line is at 14.
    EXPECT_EQ(inkRow(b, 14).substr(0, 8), ".#..##..");
    EXPECT_EQ(inkRow(b, 13).substr(0, 8), "........");
    // Glyphs are cut at the rectangle's bottom edge.
    EXPECT_EQ(inkRow(b, 26).substr(0, 8), "........");
    EXPECT_NE(inkRow(b, 24).substr(0, 8), "........");

    // Wider than its box: drawn from x.
    b = screen(40, 10, 0);
    stdFont_DrawAligned(b, f, 2, 0, 6, 10, STDFONT_CENTER_X | STDFONT_CENTER_Y, u"MMMM", 1);
    EXPECT_EQ(inkRow(b, 2).substr(0, 9), "..#...#.."); // one M: the second reaches the box
    b = screen(40, 10, 0);
    EXPECT_EQ(stdFont_DrawAligned(b, f, 0, 0, 20, 10, STDFONT_CENTER_X, u"AB", 1), 8);
    EXPECT_EQ(inkRow(b, 1).substr(5, 9), ".#.#.#.#."); // shifted by (20 - 8) / 2

    // Tab stops from a table, on text that is only read.
    b = screen(80, 5, 0);
    static const int32_t tabs[] = {10, 12, 30, 0};
    const char16_t* text = u"A\tB\tC\tD\tE";
    // A, stop 10, B, stop 30 (12 is passed over), C, no stops left: 34 + 24,
    // D, then 62 + 24 = 86 is past the buffer: E is not drawn.
    EXPECT_EQ(stdFont_DrawTabbed(b, f, 0, 0, 80, tabs, text, 1), 86);
    EXPECT_EQ(std::u16string(text), u"A\tB\tC\tD\tE");
    std::string row = inkRow(b, 0);
    EXPECT_EQ(row[10], '#'); // B's left column
    EXPECT_EQ(row[30], '.'); // C's top row is ".##"
    EXPECT_EQ(row[31], '#');
    EXPECT_EQ(row[58], '#'); // D
    EXPECT_EQ(stdFont_DrawTabbed(b, f, 0, 0, 80, nullptr, u"A\tB", 1), 28);
    EXPECT_EQ(stdFont_DrawTabbed(b, f, 100, 0, 80, tabs, u"A\tB", 1), 0);
}

// Wrapped, tabbed and aligned text in a 320x200 screen, pinned by the CRC
// of a picture that was looked at. A changed picture is written as PNG.
TEST_F(stdFontTest, DrawsAScreenOfText) {
    tFont* f = tiny();
    tVBuffer* b = screen();
    auto frame = [&](tRect r) {
        tRect e{r.x - 1, r.y - 1, r.width + 2, r.height + 2};
        stdDisplay_FillVBuffer(b, 4, &e);
        stdDisplay_FillVBuffer(b, 2, &r);
    };
    stdFont_Draw(b, f, 4, 4, 312, u"HELLO, WORLD! 0123456789 (TINY FONT)", 1);
    static const int32_t tabs[] = {70, 130, 0};
    stdFont_DrawTabbed(b, f, 4, 14, 312, tabs, u"NAME\tSCORE\tPING", 1);
    stdFont_DrawTabbed(b, f, 4, 21, 312, tabs, u"Player one\t12\t80", 1);
    stdFont_DrawTabbed(b, f, 4, 28, 312, tabs, u"Player two\t7\t104\tlate", 1);

    const char16_t* story = u"The quick brown fox jumps over the lazy dog. Pack my box with "
                            u"five dozen liquor jugs!\tTabbed.";
    tRect left{4, 40, 96, 40};
    frame(left);
    EXPECT_EQ(stdFont_DrawWrapped(b, f, left.x, left.y, &left, story, 1), 5);
    tRect mid{110, 40, 96, 60};
    frame(mid);
    EXPECT_EQ(stdFont_DrawInRect(b, f, mid.y, &mid, STDFONT_CENTER_X, story, 1), 5);
    tRect right{216, 40, 96, 60};
    frame(right);
    stdFont_DrawInRect(b, f, 0, &right, STDFONT_CENTER_X | STDFONT_CENTER_Y,
                       u"Centred both ways in the box.", 1);
    tRect box{4, 110, 150, 20};
    frame(box);
    stdFont_DrawAligned(b, f, box.x, box.y, box.width, box.height,
                        STDFONT_CENTER_X | STDFONT_CENTER_Y, u"ALIGNED IN A BOX", 1);
    stdFont_DrawChar8(b, f, 4, 140, 312, "eight-bit text, then \xe9 unknown", 1);
    stdFont_Draw(b, f, 4, 150, 312, u"Unkeyed: glyph cells show", 0);
    stdFont_Draw(b, f, 250, 150, 312, u"CLIPPED AT THE RIGHT EDGE", 1);
    stdFont_Draw(b, f, 4, 197, 312, u"CUT AT THE BOTTOM", 1);

    uint32_t crc = testCrc32(b->pixels, (size_t)b->format.size);
    const uint32_t kPinned = 0x67e50d07;
    if (crc != kPinned) {
        std::string png = std::string(::testing::UnitTest::GetInstance()->original_working_dir()) +
                          "/stdFontTest-screen.png";
        std::string pal = dg::samplePalette();
        testWritePng8(png, b->pixels, 320, 200, b->format.strideBytes,
                      reinterpret_cast<const uint8_t*>(pal.data()), 3);
        ADD_FAILURE() << "text picture changed: crc 0x" << std::hex << crc << ", written to "
                      << png;
    }
}

TEST_F(stdFontTest, ScaledLoad) {
    dg::SftFile file = dg::sftTinyFont(255);
    file.spacing = 3;
    file.spaceWidth = 5;
    tFont* full = load(file);
    tFont* half = load(file, 500, 1000);
    ASSERT_NE(half, nullptr) << testSinks().error;
    EXPECT_EQ(half->spacing, 2); // (3 * 500 + 500) / 1000
    EXPECT_EQ(half->spaceWidth, 3);
    EXPECT_EQ(half->strip->frames[0]->format.width, full->strip->frames[0]->format.width / 2);
    EXPECT_EQ(half->strip->frames[0]->format.height, 5);
    int32_t off, w, hoff, hw;
    stdFont_GetGlyph(full, u'M', &off, &w);
    stdFont_GetGlyph(half, u'M', &hoff, &hw);
    EXPECT_EQ(hoff, (off * 500 + 500) / 1000);
    EXPECT_EQ(hw, 3);
    // Every glyph of the scaled font lies inside its strip.
    for (tFontRange* r = &half->firstRange; r; r = r->next)
        for (int i = 0; i <= r->last - r->first; ++i)
            EXPECT_LE(r->glyphs[i].offset + r->glyphs[i].width,
                      half->strip->frames[0]->format.width);
}

TEST_F(stdFontTest, BrokenFilesAreRefused) {
    dg::SftFile good = dg::sftTinyFont(255);
    std::string goodBytes = dg::sftBytes(good);
    auto variant = [&](auto change) {
        dg::SftFile f = good;
        change(f);
        return dg::sftBytes(f);
    };
    struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"magic", "SFNX" + goodBytes.substr(4)},
        {"version", variant([](dg::SftFile& f) { f.version = 11; })},
        {"reversed range",
         variant([](dg::SftFile& f) { std::swap(f.ranges[1].first, f.ranges[1].last); })},
        {"glyph past the strip", variant([](dg::SftFile& f) {
             f.ranges[0].glyphs[3].offset = (int32_t)f.strip.width - 2;
         })},
        {"negative offset", variant([](dg::SftFile& f) { f.ranges[1].glyphs[0].offset = -5; })},
        {"negative width", variant([](dg::SftFile& f) { f.ranges[1].glyphs[0].width = -3; })},
        {"huge width", variant([](dg::SftFile& f) { f.ranges[0].glyphs[0].width = 0x7FFFFFFF; })},
        {"more ranges than stored", variant([](dg::SftFile& f) { f.rangeCountOverride = 3; })},
        {"range count", variant([](dg::SftFile& f) { f.rangeCountOverride = 0x7FFFFFFF; })},
        {"strip without frames", variant([](dg::SftFile& f) { f.strip.frames.clear(); })},
        {"strip is no bitmap",
         goodBytes.substr(0, goodBytes.size() - dg::bmBytes(good.strip).size()) + "XXXX"},
    };
    for (auto& c : cases) {
        testSinks().clear();
        writeFile("bad.sft", c.bytes);
        tFont* f = stdFont_Load(tempPath("bad.sft").c_str(), 0, 0);
        EXPECT_EQ(f, nullptr) << c.what;
        if (f) stdFont_Free(f);
        EXPECT_NE(testSinks().error, "") << c.what;
    }
    for (size_t n = 0; n < goodBytes.size(); n += 3) {
        writeFile("cut.sft", goodBytes.substr(0, n));
        ASSERT_EQ(stdFont_Load(tempPath("cut.sft").c_str(), 0, 0), nullptr) << n;
    }
    // A count of 0 (or 1) still has the first range.
    dg::SftFile one = good;
    one.ranges.resize(1);
    for (int count : {0, 1, -7}) {
        one.rangeCountOverride = count < 0 ? 0xFFFFFFF9u : count;
        tFont* f = load(one);
        ASSERT_NE(f, nullptr) << count;
        EXPECT_EQ(f->firstRange.next, nullptr);
        EXPECT_EQ(stdFont_HasChar(f, u'Q'), 1);
    }
    EXPECT_EQ(stdFont_Load(tempPath("missing.sft").c_str(), 0, 0), nullptr);
    EXPECT_EQ(stdFont_New(0, 0, 0, 10, 9), nullptr);
    tFont* n = stdFont_New(1, 2, 0, 10, 10);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(stdFont_AddRange(n, 5, 4), nullptr);
    EXPECT_NE(stdFont_AddRange(n, 0, 0xFFFF), nullptr);
    EXPECT_EQ(stdFont_Write(tempPath("nostrip.sft").c_str(), n), 0); // no strip to write
    stdFont_Free(n);
}

// The sample font drawn through FreeType from DejaVu Sans loads and draws.
TEST_F(stdFontTest, FontFromTrueTypeDraws) {
    dg::SftFile file;
    std::string error;
    ASSERT_EQ(dg::sftFromTrueType(dg::dejavuSansPath(), 14, 32, 126, &file, &error), 1) << error;
    tFont* f = load(file);
    ASSERT_NE(f, nullptr) << testSinks().error;
    EXPECT_GE(f->strip->frames[0]->format.height, 14);
    tVBuffer* b = screen(200, 20, 0);
    int advance = stdFont_Draw(b, f, 0, 0, 200, u"Orvane 0.1", 1);
    EXPECT_GT(advance, 40);
    int inked = 0;
    for (int i = 0; i < b->format.size; ++i) inked += b->pixels[i] != 0;
    EXPECT_GT(inked, 50);
    EXPECT_EQ(stdFont_GetTextWidthAll(f, u"Orvane 0.1"), advance);

    dg::SftFile missing;
    EXPECT_EQ(dg::sftFromTrueType("/nonexistent/font.ttf", 14, 32, 126, &missing, &error), 0);
    EXPECT_NE(error.find("missing"), std::string::npos);
}

} // namespace
