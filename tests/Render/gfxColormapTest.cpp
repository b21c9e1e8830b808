/*
 * Checks the colormap code end to end: files written by the dg helpers are loaded, compared table
 * by table with the bytes that went in, and written out again. The table builders are also run
 * alone and compared with values worked out here. The display's current mode is part of the input,
 * since loading picks the 16-bit format from it, so tests set the mode before they load. The
 * current and palette colormap pointers are globals, which the fixture clears before a test
 * starts. Tables obtained by a load are released by the test itself.
 */
#include "Render/gfxColormap.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "MemoryDisplay.h"
#include "TestHost.h"
#include "dgBm.h"
#include "dgCmp.h"

namespace {

// After the 16 bits per pixel come the channel widths, then the left shifts, then the losses,
// which are the low bits dropped from an 8-bit value. Width and loss add up to 8 for a channel.
const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
const tColorFormat k555 = {STDCOLOR_RGB, 16, 5, 5, 5, 10, 5, 0, 3, 3, 3, 0, 0, 0};
const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

MemoryDisplay g_display;

// Puts a 640 x 480 mode of the format on the window device; null: none.
void screenIs(const tColorFormat* format) {
    // Closing first lets a test switch modes in a loop. With a null format the function returns
    // right after this, so the code under test runs with no display open.
    stdDisplay_CloseForFatal();
    if (!format) return;
    ASSERT_EQ(stdDisplay_Startup(), 1);
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    const tDisplayState* st = stdDisplay_GetState();
    for (int i = 0; i < st->numModes; ++i) {
        // The whole colour format is compared byte by byte, so the zeros at the end of the
        // constants above have to match too, not just the channel layout.
        const tVBufferFormat& f = st->modes[i].format;
        if (f.width == 640 && memcmp(&f.colorFormat, format, sizeof *format) == 0) {
            ASSERT_EQ(stdDisplay_SetMode(i, nullptr, 1), 1);
            return;
        }
    }
    FAIL() << "no such mode";
}

class gfxColormapTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_display = MemoryDisplay();
        memoryDisplay_Install(&g_display);
        // These globals outlive a test, and several tests point them at colormaps on their own
        // stack. Without the reset the next test would start with pointers to dead objects.
        gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
    }
    void TearDown() override {
        // The display must be closed while the memory display is still installed behind it.
        stdDisplay_CloseForFatal();
        memoryDisplay_Install(nullptr);
        HostTest::TearDown();
    }
};

// The bytes repeat after 253, not 256, so neighbouring 256-byte rows differ: with seed 1 the first
// row starts at 1 and the second at (3328 + 1) % 253 = 40. A table loaded from a wrong offset
// therefore shows up.
std::string pattern(size_t bytes, int seed) {
    std::string s;
    for (size_t i = 0; i < bytes; ++i) s.push_back((char)((i * 13 + seed) % 253));
    return s;
}

// Tables of made-up bytes, so that every table and half is told apart.
dg::CmpFile fileWithFlags(uint32_t flags) {
    // All tables are filled whatever the flags say; the writer puts out those the flags call for,
    // as the file sizes in the first test show. The index halves are constant, so a single byte
    // tells which half was loaded.
    dg::CmpFile c;
    c.flags = flags;
    c.tint[0] = 0.5f;
    c.tint[1] = 0.25f;
    c.tint[2] = 2.0f;
    c.palette = dg::samplePalette();
    c.light = pattern(16384, 1);
    c.translucency = pattern(65536, 2);
    c.index565 = std::string(65536, '\x11');
    c.index555 = std::string(65536, '\x22');
    return c;
}

std::string bytesOf(const void* p, size_t n) {
    return std::string(static_cast<const char*>(p), n);
}

// The low eight address bits must be zero, which makes the low address byte of an entry equal to
// its column in a 256-byte row.
bool aligned(const void* p) {
    return ((uintptr_t)p & 255) == 0;
}

// Truncates, with no rounding. In 5-6-5, (200, 100, 50) becomes 25 << 11 | 25 << 5 | 6 = 0xCB26.
uint16_t pixel(int r, int g, int b, const tColorFormat& f) {
    return (uint16_t)((r >> f.redLoss) << f.redShift | (g >> f.greenLoss) << f.greenShift |
                      (b >> f.blueLoss) << f.blueShift);
}

TEST_F(gfxColormapTest, ReadsTheWritersFilesOfEachSize) {
    struct {
        uint32_t flags;
        size_t size;
    } cases[] = {{0, 17216}, {1, 82752}, {5, 213824}};
    // The sizes add up from the tables: 768 palette and 16384 light bytes leave 64 for the header
    // in 17216. Flag 1 adds 65536 bytes of translucency, and flag 5 a further two index halves of
    // 65536.
    for (const auto& c : cases) {
        dg::CmpFile f = fileWithFlags(c.flags);
        std::string bytes = dg::cmpBytes(f);
        ASSERT_EQ(bytes.size(), c.size);
        writeFile("level.cmp", bytes);
        tColormap cm;
        ASSERT_EQ(gfxColormap_Load(tempPath("level.cmp").c_str(), &cm), 1);
        EXPECT_STREQ(cm.name, "level.cmp");
        EXPECT_EQ(cm.flags, c.flags);
        EXPECT_EQ(cm.tint.x, 0.5f);
        EXPECT_EQ(cm.tint.z, 2.0f);
        EXPECT_EQ(bytesOf(cm.palette, 768), f.palette);
        ASSERT_NE(cm.lightTable, nullptr);
        EXPECT_TRUE(aligned(cm.lightTable));
        EXPECT_EQ(bytesOf(cm.lightTable, 16384), f.light) << c.flags;
        if (c.flags & COLORMAP_TRANSLUCENT) {
            ASSERT_NE(cm.transTable, nullptr);
            EXPECT_TRUE(aligned(cm.transTable));
            EXPECT_EQ(bytesOf(cm.transTable, 65536), f.translucency);
        } else {
            EXPECT_EQ(cm.transTable, nullptr);
        }
        EXPECT_EQ(cm.colorTable16 != nullptr, (c.flags & COLORMAP_16BIT) != 0);
        EXPECT_EQ(cm.indexTable16 != nullptr, c.flags == 5);
        gfxColormap_FreeEntry(&cm);
        EXPECT_EQ(cm.lightTable, nullptr);
    }
    tColormap cm;
    // A file that cannot be opened is a failure to the caller, unlike a damaged one, which still
    // loads as the grey ramp.
    EXPECT_EQ(gfxColormap_Load(tempPath("missing.cmp").c_str(), &cm), 0);
    EXPECT_EQ(gfxColormap_New(tempPath("missing.cmp").c_str()), nullptr);
}

TEST_F(gfxColormapTest, TheScreensGreenPicksTheIndexHalf) {
    writeFile("level.cmp", dg::cmpBytes(fileWithFlags(5)));
    struct {
        const tColorFormat* screen;
        uint8_t expected;
        int is555;
    } cases[] = {{nullptr, 0x11, 0}, {&k8, 0x11, 0}, {&k565, 0x11, 0}, {&k555, 0x22, 1}};
    for (const auto& c : cases) {
        // The mode has to be in place before the load, because that is when one of the two halves
        // is chosen. With no mode or a palettized one, 5-6-5 is the fallback.
        screenIs(c.screen);
        tColormap* cm = gfxColormap_New(tempPath("level.cmp").c_str());
        ASSERT_NE(cm, nullptr);
        ASSERT_NE(cm->indexTable16, nullptr);
        EXPECT_EQ(cm->indexTable16[0], c.expected);
        EXPECT_EQ(cm->indexTable16[65535], c.expected);
        EXPECT_EQ(cm->index16Is555, c.is555);
        gfxColormap_Free(cm);
    }
}

TEST_F(gfxColormapTest, SixteenBitColourTableComesFromThePalette) {
    // Flags 4 without 1: the colour table is built, nothing else 16-bit.
    dg::CmpFile f = fileWithFlags(4);
    // Uneven colours replace the sample palette so that swapped channels or entries cannot give
    // the same pixel.
    f.palette = pattern(768, 5);
    writeFile("level.cmp", dg::cmpBytes(f));
    const auto* pal = reinterpret_cast<const uint8_t*>(f.palette.data());
    for (const tColorFormat* screen : {(const tColorFormat*)nullptr, &k555}) {
        screenIs(screen);
        const tColorFormat& fmt = screen ? *screen : k565;
        tColormap cm;
        ASSERT_EQ(gfxColormap_Load(tempPath("level.cmp").c_str(), &cm), 1);
        EXPECT_EQ(cm.transTable, nullptr);
        EXPECT_EQ(cm.indexTable16, nullptr);
        ASSERT_NE(cm.colorTable16, nullptr);
        for (int i = 0; i < 256; ++i) {
            const uint8_t* c = pal + i * 3;
            for (int row = 0; row < 64; ++row) {
                // Towards black, row r holds the colour scaled by r / 64
                // (row 63 is one step down already); the first 32 entries
                // never fade.
                auto at = [&](int k) {
                    // The fade goes to black although the file's tint is (0.5, 0.25, 2), so the
                    // tint plays no part in this table. A channel of 200 gives 100 in row 32 and
                    // 196.875, rounded to 197, in row 63.
                    return i < 32 ? c[k] : (int)std::floor(c[k] * row / 64.0 + 0.5);
                };
                ASSERT_EQ(cm.colorTable16[row * 256 + i], pixel(at(0), at(1), at(2), fmt))
                    << "entry " << i << " row " << row;
            }
        }
        gfxColormap_FreeEntry(&cm);
    }
}

// Towards any tint, in any 16-bit format: each entry from 32 up steps from
// its colour by (tint - colour) / 64 a row in single precision, from row 63
// down, and converts rounded half up and held to 0..255 (NaN gives 0); a
// channel's moves outside 0..31 give it nothing, and the pixel keeps its low
// 16 bits.
TEST_F(gfxColormapTest, ColourTableStepsTowardsAnyTint) {
    // Made to overflow: red is shifted by 16 and so falls outside the 16 bits kept, while green,
    // shifted by 4, overlaps the upper bits of blue and is combined with them by OR.
    const tColorFormat wide = {STDCOLOR_RGB, 16, 8, 8, 8, 16, 4, 0, 0, 0, 0, 0, 0, 0};
    const tColorFormat broken = {STDCOLOR_RGB, 16, 5, 6, 5, 40, 5, 0, 3, 2, 3, 0, 0, 0};
    const float tints[][3] = {{0, 0, 0}, {255, 128, 7}, {300, -40, NAN}, {12.5f, 200.25f, 99}};
    std::string pal = pattern(768, 11);
    const auto* palette = reinterpret_cast<const uint8_t*>(pal.data());
    auto toByte = [](float x) {
        // The order of the comparison matters: x > 0 is false for NaN, which therefore becomes 0.
        // Holding to 255 before adding 0.5 keeps the largest result at 255.
        x = x > 0.0f ? x : 0.0f;
        x = x < 255.0f ? x : 255.0f;
        return (uint32_t)(int32_t)(x + 0.5f);
    };
    auto move = [](uint32_t v, int32_t loss, int32_t shift) {
        // Shifting a 32-bit value by 32 or more is undefined in C++, so the range is tested before
        // the shift is made. The red shift of 40 in the broken format ends here as 0.
        bool ok = loss >= 0 && loss <= 31 && shift >= 0 && shift <= 31;
        return ok ? (v >> loss) << shift : 0u;
    };
    std::vector<uint16_t> table(64 * 256);
    for (const tColorFormat* f : {&k565, &k555, &wide, &broken})
        for (const auto& t : tints) {
            gfxColormap_Build16BitColorTable(table.data(), palette, t[0], t[1], t[2], f);
            for (int i = 0; i < 256; ++i) {
                float c[3], step[3];
                for (int k = 0; k < 3; ++k) {
                    c[k] = palette[i * 3 + k];
                    step[k] = (t[k] - c[k]) / 64.0f;
                }
                // The colour is accumulated row by row, because repeated float additions may round
                // differently from one multiplication and the comparison is exact. The step comes
                // before the conversion: from 191 towards 255 it is 1, so row 63 holds 192 and row
                // 0 holds 255.
                for (int row = 63; row >= 0; --row) {
                    uint32_t ch[3];
                    for (int k = 0; k < 3; ++k) {
                        if (i >= 32) c[k] += step[k];
                        ch[k] = i >= 32 ? toByte(c[k]) : palette[i * 3 + k];
                    }
                    uint16_t expected = (uint16_t)(move(ch[0], f->redLoss, f->redShift) |
                                                   move(ch[1], f->greenLoss, f->greenShift) |
                                                   move(ch[2], f->blueLoss, f->blueShift));
                    ASSERT_EQ(table[row * 256 + i], expected)
                        << "entry " << i << " row " << row << " tint " << t[0];
                }
            }
        }
}

TEST_F(gfxColormapTest, DamagedFilesBecomeTheGreyRamp) {
    std::string full = dg::cmpBytes(fileWithFlags(5));
    dg::CmpFile badMagic = fileWithFlags(0);
    badMagic.magic = "CMPX";
    // Each cut falls inside a different part of the 213824-byte file. The last case keeps a
    // complete small file but sets flag 1 in byte 8, so the translucency table it announces is
    // absent.
    struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"magic", dg::cmpBytes(badMagic)},
        {"empty", ""},
        {"in the header", full.substr(0, 10)},
        {"in the palette", full.substr(0, 100)},
        {"in the light table", full.substr(0, 5000)},
        {"in the translucency table", full.substr(0, 17216 + 100)},
        {"in the 5-6-5 half", full.substr(0, 82752 + 10)},
        {"in the 5-5-5 half", full.substr(0, full.size() - 1)},
        {"flags promise more", dg::cmpBytes(fileWithFlags(0)).replace(8, 1, "\x01")},
    };
    // Both screens are tried so that a short index half is refused even when it is the half this
    // screen would not use.
    for (const tColorFormat* screen : {&k565, &k555}) {
        screenIs(screen);
        for (const auto& c : cases) {
            writeFile("bad.cmp", c.bytes);
            testSinks().clear();
            tColormap cm;
            // Filling the record with junk shows that the loader sets the fields checked below
            // itself; a table pointer left alone would not come out null.
            memset(&cm, 0x5A, sizeof cm);
            ASSERT_EQ(gfxColormap_Load(tempPath("bad.cmp").c_str(), &cm), 1) << c.what;
            EXPECT_STREQ(cm.name, "GREYRAMP.CMP") << c.what;
            EXPECT_NE(testSinks().error, "") << c.what;
            EXPECT_EQ(cm.flags, 0u);
            EXPECT_EQ(cm.tint.y, 1.0f);
            EXPECT_EQ(cm.transTable, nullptr);
            EXPECT_EQ(cm.colorTable16, nullptr);
            EXPECT_EQ(cm.indexTable16, nullptr);
            ASSERT_NE(cm.lightTable, nullptr);
            EXPECT_TRUE(aligned(cm.lightTable));
            EXPECT_EQ(cm.palette[200 * 3 + 1], 200);
            // A ramp entry is index * row / 64 rounded down: 64 * 63 / 64 = 63, 64 * 32 / 64 = 32,
            // and row 0 is black even for entry 255.
            EXPECT_EQ(cm.lightTable[63 * 256 + 64], 63) << c.what;
            EXPECT_EQ(cm.lightTable[32 * 256 + 64], 32);
            EXPECT_EQ(cm.lightTable[0 * 256 + 255], 0);
            gfxColormap_FreeEntry(&cm);
        }
    }
}

TEST_F(gfxColormapTest, WritingAndReadingBack) {
    // Every table but the index half the record does not hold comes back as
    // it was read; that half is built for its own format.
    dg::CmpFile f = fileWithFlags(5);
    std::string in = dg::cmpBytes(f);
    writeFile("in.cmp", in);
    for (const tColorFormat* screen : {&k565, &k555}) {
        screenIs(screen);
        tColormap cm;
        ASSERT_EQ(gfxColormap_Load(tempPath("in.cmp").c_str(), &cm), 1);
        ASSERT_EQ(gfxColormap_Write(tempPath("out.cmp").c_str(), &cm), 1);
        std::string out = testReadFile(tempPath("out.cmp"));
        ASSERT_EQ(out.size(), in.size());
        EXPECT_TRUE(out.compare(0, 82752, in, 0, 82752) == 0);
        // The 5-6-5 half starts at 82752 and the 5-5-5 half 65536 bytes later, at 148288. The
        // record holds the half of the current screen, so the two offsets swap roles with the
        // mode.
        size_t held = screen == &k555 ? 148288 : 82752, built = screen == &k555 ? 82752 : 148288;
        EXPECT_TRUE(out.compare(held, 65536, in, held, 65536) == 0);
        std::string expected(65536, '\0');
        gfxColormap_Build16BitIndexTable(reinterpret_cast<uint8_t*>(expected.data()), cm.palette,
                                         screen == &k555 ? &k565 : &k555);
        EXPECT_TRUE(out.compare(built, 65536, expected) == 0);
        gfxColormap_FreeEntry(&cm);
    }
    // The smaller kinds come back byte for byte, and so does the grey ramp.
    for (uint32_t flags : {0u, 1u, 4u}) {
        std::string bytes = dg::cmpBytes(fileWithFlags(flags));
        writeFile("in.cmp", bytes);
        tColormap cm;
        ASSERT_EQ(gfxColormap_Load(tempPath("in.cmp").c_str(), &cm), 1);
        ASSERT_EQ(gfxColormap_Write(tempPath("out.cmp").c_str(), &cm), 1);
        EXPECT_TRUE(testReadFile(tempPath("out.cmp")) == bytes) << flags;
        gfxColormap_FreeEntry(&cm);
    }
    tColormap grey;
    ASSERT_EQ(gfxColormap_BuildDefault(&grey), 1);
    ASSERT_EQ(gfxColormap_Write(tempPath("grey.cmp").c_str(), &grey), 1);
    tColormap back;
    ASSERT_EQ(gfxColormap_Load(tempPath("grey.cmp").c_str(), &back), 1);
    // The name now comes from the path, not from the ramp that was written.
    EXPECT_STREQ(back.name, "grey.cmp");
    EXPECT_EQ(memcmp(back.lightTable, grey.lightTable, 16384), 0);
    gfxColormap_FreeEntry(&back);

    // A record without the table its flags promise is not written.
    grey.flags = COLORMAP_TRANSLUCENT;
    EXPECT_EQ(gfxColormap_Write(tempPath("bad.cmp").c_str(), &grey), 0);
    gfxColormap_FreeEntry(&grey);
}

TEST_F(gfxColormapTest, CurrentAndPaletteColormaps) {
    tColormap a, b;
    ASSERT_EQ(gfxColormap_BuildDefault(&a), 1);
    ASSERT_EQ(gfxColormap_BuildDefault(&b), 1);
    // Clearing the current colormap succeeds and leaves the palette one alone. The first real
    // colormap made current also fills an empty palette pointer; later ones do not replace it,
    // which takes a call of SetPalette.
    EXPECT_EQ(gfxColormap_SetCurrent(nullptr), 1);
    EXPECT_EQ(gfxColormap_pPalColormap, nullptr);
    gfxColormap_SetCurrent(&a);
    EXPECT_EQ(gfxColormap_pCurColormap, &a);
    EXPECT_EQ(gfxColormap_pPalColormap, &a);
    gfxColormap_SetCurrent(&b);
    EXPECT_EQ(gfxColormap_pCurColormap, &b);
    EXPECT_EQ(gfxColormap_pPalColormap, &a);
    EXPECT_EQ(gfxColormap_SetPalette(&a), 1);
    EXPECT_EQ(gfxColormap_pPalColormap, &a);
    gfxColormap_SetPalette(&b);
    EXPECT_EQ(gfxColormap_pPalColormap, &b);
    gfxColormap_FreeEntry(&a);
    gfxColormap_FreeEntry(&b);

    // Freeing a colormap that is in use leaves no dangling pointer behind.
    writeFile("level.cmp", dg::cmpBytes(fileWithFlags(0)));
    tColormap* cm = gfxColormap_New(tempPath("level.cmp").c_str());
    ASSERT_NE(cm, nullptr);
    gfxColormap_SetCurrent(cm);
    gfxColormap_SetPalette(cm);
    gfxColormap_Free(cm);
    EXPECT_EQ(gfxColormap_pCurColormap, nullptr);
    EXPECT_EQ(gfxColormap_pPalColormap, nullptr);
}

TEST_F(gfxColormapTest, TableBuildersOverAGreyPalette) {
    uint8_t grey[768];
    // Entry i is the grey of level i, so the index a builder picks can be read directly as the
    // brightness it matched.
    for (int i = 0; i < 256; ++i) grey[i * 3] = grey[i * 3 + 1] = grey[i * 3 + 2] = (uint8_t)i;
    // Entries 0 and 255 are not candidates for a match, so results at either end move to 1 or 254.
    auto held = [](int v) { return v < 1 ? 1 : v > 254 ? 254 : v; };

    static uint8_t light[16384];
    gfxColormap_BuildLightTable(light, grey, 0.0f, 0.0f, 0.0f);
    for (int row = 0; row < 64; ++row)
        for (int i = 0; i < 256; ++i) {
            // Entries below 32 do not fade, and row 63 is the identity, 255 included. Elsewhere
            // the scale is row / 63, not the 64ths of the 16-bit colour table: entry 100 in row 32
            // gives 50.8, so 51.
            int expected = i < 32 ? i : row == 63 ? i : held((int)std::lround(i * row / 63.0));
            ASSERT_EQ(light[row * 256 + i], expected) << "entry " << i << " row " << row;
        }
    gfxColormap_BuildLightTable(light, grey, 255.0f, 255.0f, 255.0f);
    EXPECT_EQ(light[0 * 256 + 100], 254); // entry 255 is never chosen
    EXPECT_EQ(light[0 * 256 + 20], 20);

    static uint8_t trans[65536];
    gfxColormap_BuildTranslucencyTable(trans, grey, 0.5f);
    // The row is the source and the column the destination. A mean halfway between two greys goes
    // to the lower one: 5 over 6 gives 5. The steps 5 and 3 sample the table instead of trying all
    // 65536 pairs.
    for (int s = 0; s < 256; s += 5)
        for (int d = 0; d < 256; d += 3)
            ASSERT_EQ(trans[s * 256 + d], held((s + d) / 2)) << s << " over " << d;

    static uint8_t index[65536];
    gfxColormap_Build16BitIndexTable(index, grey, &k565);
    EXPECT_EQ(index[0], 1);
    EXPECT_EQ(index[pixel(128, 128, 128, k565)], 128);
    EXPECT_EQ(index[pixel(64, 64, 64, k565)], 64);
    // Plain squared distance would prefer 249 (1 + 9 + 1 = 11) to 250 (4 + 4 + 4 = 12), so this
    // value also pins down that the match does not treat the channels alike.
    EXPECT_EQ(index[0xFFFF], 250); // 248, 252, 248
}

} // namespace
