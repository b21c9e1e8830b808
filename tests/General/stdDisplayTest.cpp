#include "General/stdDisplay.h"

#include <cstring>
#include <random>
#include <vector>

#include "General/stdColor.h"
#include "TestHost.h"

namespace {

const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
const tColorFormat k555 = {STDCOLOR_RGB, 16, 5, 5, 5, 10, 5, 0, 3, 3, 3, 0, 0, 0};
const tColorFormat k24 = {STDCOLOR_RGB, 24, 8, 8, 8, 0, 8, 16, 0, 0, 0, 0, 0, 0};
const tColorFormat k32 = {STDCOLOR_RGB, 32, 8, 8, 8, 16, 8, 0, 0, 0, 0, 0, 0, 0};

// A display back end that records what reaches the screen.
struct Recorder {
    int colorMode = -1;
    std::vector<std::vector<uint8_t>> palettes;
    int rangeFirst = -1, rangeCount = -1;
    int waits = 0;
};
Recorder g_rec;

const tDisplayDriver kDriver = {
    []() { return g_rec.colorMode; },
    [](const uint8_t* p) {
        g_rec.palettes.emplace_back(p, p + 768);
        return 1;
    },
    [](const uint8_t*, int first, int count) {
        g_rec.rangeFirst = first;
        g_rec.rangeCount = count;
        return 1;
    },
    []() {
        ++g_rec.waits;
        return 1;
    },
    [](tColorFormat* f) {
        if (g_rec.colorMode != STDCOLOR_RGB) return 0;
        *f = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
        return 1;
    },
};

class stdDisplayTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_rec = Recorder();
    }
    void TearDown() override {
        for (tVBuffer* b : made) stdDisplay_FreeVBuffer(b);
        stdDisplay_SetDriver(nullptr);
        stdDisplay_SetGammaTable(0, nullptr);
        HostTest::TearDown();
    }
    tVBuffer* make(int w, int h, const tColorFormat& f) {
        tVBufferFormat vf;
        memset(&vf, 0, sizeof vf);
        vf.width = w;
        vf.height = h;
        vf.colorFormat = f;
        tVBuffer* b = stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
        EXPECT_NE(b, nullptr);
        if (b) made.push_back(b);
        return b;
    }
    std::vector<tVBuffer*> made;
};

uint8_t at8(const tVBuffer* b, int x, int y) {
    return b->pixels[y * b->format.strideBytes + x];
}

TEST_F(stdDisplayTest, NewBufferRecomputesItsLayout) {
    tVBufferFormat vf;
    memset(&vf, 0, sizeof vf);
    vf.width = 3;
    vf.height = 5;
    vf.size = 12345;
    vf.strideBytes = 99;
    vf.stridePixels = 77;
    vf.colorFormat = k8;
    tVBuffer* b = stdDisplay_NewVBuffer(&vf, 1, 1, nullptr); // placement flags are ignored
    ASSERT_NE(b, nullptr);
    made.push_back(b);
    EXPECT_EQ(b->kind, STDVBUFFER_SYSTEM);
    EXPECT_EQ(b->format.strideBytes, 3);
    EXPECT_EQ(b->format.stridePixels, 3);
    EXPECT_EQ(b->format.size, 15);
    EXPECT_EQ(b->lockCount, 1);
    EXPECT_EQ(stdDisplay_LockVBuffer(b), 1);
    EXPECT_EQ(b->lockCount, 2);
    stdDisplay_UnlockVBuffer(b);
    stdDisplay_UnlockVBuffer(b);
    stdDisplay_UnlockVBuffer(b);
    EXPECT_EQ(b->lockCount, 0);

    EXPECT_EQ(make(4, 2, k24)->format.size, 24);
    EXPECT_EQ(make(0, 0, k565)->format.size, 0);

    // Depths the pixel code cannot handle and sizes past the limit.
    vf.colorFormat.bpp = 12;
    EXPECT_EQ(stdDisplay_NewVBuffer(&vf, 0, 0, nullptr), nullptr);
    vf.colorFormat = k32;
    vf.width = 65536;
    vf.height = 65536;
    EXPECT_EQ(stdDisplay_NewVBuffer(&vf, 0, 0, nullptr), nullptr);
    vf.width = -1;
    vf.height = 4;
    EXPECT_EQ(stdDisplay_NewVBuffer(&vf, 0, 0, nullptr), nullptr);
}

TEST_F(stdDisplayTest, FillsAreClippedToTheBuffer) {
    tVBuffer* b = make(8, 6, k8);
    stdDisplay_FillVBuffer(b, 0x107, nullptr);
    for (int i = 0; i < 48; ++i) ASSERT_EQ(b->pixels[i], 7);
    tRect r{-3, 4, 5, 10}; // sticks out left and below
    EXPECT_EQ(stdDisplay_FillVBuffer(b, 9, &r), 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(at8(b, x, y), (y >= 4 && x < 2) ? 9 : 7) << x << y;
    tRect outside{8, 0, 4, 4}, empty{1, 1, 0, 3}, huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    stdDisplay_FillVBuffer(b, 1, &outside);
    stdDisplay_FillVBuffer(b, 1, &empty);
    stdDisplay_FillVBuffer(b, 1, &huge);
    for (int i = 0; i < 48; ++i) ASSERT_NE(b->pixels[i], 1);

    // 16-bit fills of odd and even runs, 24- and 32-bit fills.
    tVBuffer* w = make(7, 3, k565);
    tRect odd{2, 1, 5, 1};
    stdDisplay_FillVBuffer(w, 0, nullptr);
    stdDisplay_FillVBuffer(w, 0xABCD1234, &odd);
    const uint16_t* px = reinterpret_cast<const uint16_t*>(w->pixels);
    for (int i = 0; i < 21; ++i) ASSERT_EQ(px[i], (i >= 9 && i < 14) ? 0x1234 : 0) << i;
    tVBuffer* rows = make(101, 3, k565); // whole rows: one long run
    stdDisplay_FillVBuffer(rows, 0x1234, nullptr);
    for (int i = 0; i < 303; ++i)
        ASSERT_EQ(reinterpret_cast<const uint16_t*>(rows->pixels)[i], 0x1234) << i;
    tRect inner{1, 1, 99, 2};
    stdDisplay_FillVBuffer(rows, 0xABBA, &inner);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(rows->pixels)[101], 0x1234);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(rows->pixels)[102], 0xABBA);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(rows->pixels)[303 - 1], 0x1234);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(rows->pixels)[303 - 2], 0xABBA);
    tVBuffer* t = make(3, 2, k24);
    stdDisplay_FillVBuffer(t, 0x00332211, nullptr);
    for (int i = 0; i < 18; i += 3)
        ASSERT_TRUE(t->pixels[i] == 0x11 && t->pixels[i + 1] == 0x22 && t->pixels[i + 2] == 0x33);
    tVBuffer* q = make(5, 1, k32);
    stdDisplay_FillVBuffer(q, 0xDEADBEEF, nullptr);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(reinterpret_cast<const uint32_t*>(q->pixels)[i], 0xDEADBEEFu);

    EXPECT_EQ(stdDisplay_FillVBufferWait(b, 0, nullptr), 1);
    stdDisplay_SetDriver(&kDriver);
    EXPECT_EQ(stdDisplay_FillVBufferWait(b, 0, nullptr), 1);
    EXPECT_EQ(g_rec.waits, 1);
}

// The blit against a pixel-by-pixel reference: a source pixel lands when it
// lies in the source and its target lies in the destination.
TEST_F(stdDisplayTest, BlitsClipAgainstBothBuffers) {
    std::mt19937 rng(7);
    for (int bpp : {8, 16, 32}) {
        tColorFormat f = bpp == 8 ? k8 : (bpp == 16 ? k565 : k32);
        int bytes = bpp / 8;
        tVBuffer* src = make(10, 10, f);
        tVBuffer* dst = make(13, 9, f);
        // Pixels that equal the key, and ones that differ from it in one
        // byte or one bit only.
        src->colorKey = 0x80FF0080u;
        const uint8_t keyBytes[4] = {0x80, 0x00, 0xFF, 0x80};
        const uint8_t near[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x81};
        for (int i = 0; i < src->format.size; i += bytes)
            for (int k = 0; k < bytes; ++k)
                src->pixels[i + k] = rng() % 3 == 0 ? keyBytes[k] : near[rng() % 6];
        for (int iter = 0; iter < 400; ++iter) {
            memset(dst->pixels, 0xEE, (size_t)dst->format.size);
            tRect r{(int)(rng() % 24) - 7, (int)(rng() % 24) - 7, (int)(rng() % 16) - 2,
                    (int)(rng() % 16) - 2};
            int x = (int)(rng() % 30) - 12, y = (int)(rng() % 30) - 12;
            int key = (int)(rng() % 2);
            bool whole = rng() % 8 == 0;
            ASSERT_EQ(stdDisplay_Blit(dst, src, x, y, whole ? nullptr : &r, key), 1);
            if (whole) r = {0, 0, 10, 10};
            std::vector<uint8_t> want(dst->format.size, 0xEE);
            for (int sy = r.y; sy < r.y + r.height; ++sy)
                for (int sx = r.x; sx < r.x + r.width; ++sx) {
                    int dx = x + sx - r.x, dy = y + sy - r.y;
                    if (sx < 0 || sy < 0 || sx >= 10 || sy >= 10) continue;
                    if (dx < 0 || dy < 0 || dx >= 13 || dy >= 9) continue;
                    const uint8_t* s = src->pixels + sy * src->format.strideBytes + sx * bytes;
                    bool isKey = memcmp(s, keyBytes, bytes) == 0;
                    if (key && isKey) continue;
                    memcpy(&want[dy * dst->format.strideBytes + dx * bytes], s, bytes);
                }
            ASSERT_EQ(memcmp(want.data(), dst->pixels, want.size()), 0)
                << bpp << " rect " << r.x << "," << r.y << " " << r.width << "x" << r.height
                << " at " << x << "," << y << " key " << key;
        }
    }
}

TEST_F(stdDisplayTest, BlitEdgeCases) {
    tVBuffer* src = make(10, 10, k8);
    tVBuffer* dst = make(20, 10, k8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) src->pixels[y * 10 + x] = (uint8_t)(x + 1);
    struct {
        int x, drawn, firstValue;
    } cases[] = {{-4, 6, 5}, {-10, 0, 0}, {-20, 0, 0}, {20, 0, 0}, {15, 5, 1}};
    for (auto& c : cases) {
        memset(dst->pixels, 0, 200);
        stdDisplay_Blit(dst, src, c.x, 0, nullptr, 0);
        int drawn = 0;
        for (int x = 0; x < 20; ++x) drawn += at8(dst, x, 3) != 0;
        EXPECT_EQ(drawn, c.drawn) << c.x;
        if (c.drawn) {
            EXPECT_EQ(at8(dst, c.x < 0 ? 0 : c.x, 3), c.firstValue) << c.x;
        }
    }

    // A keyed 16-bit blit leaves the key's pixels alone; 24 bits ignore the
    // key and copy everything.
    tVBuffer* s16 = make(4, 1, k565);
    tVBuffer* d16 = make(4, 1, k565);
    uint16_t sp[4] = {5, 0x1234, 5, 7}, dp[4] = {1, 1, 1, 1};
    memcpy(s16->pixels, sp, 8);
    memcpy(d16->pixels, dp, 8);
    stdDisplay_SetColorKey(s16, 0xFFFF0000 | 0x1234); // compared in 16 bits
    stdDisplay_Blit(d16, s16, 0, 0, nullptr, STDDISPLAY_BLIT_KEY);
    uint16_t got[4];
    memcpy(got, d16->pixels, 8);
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(got[1], 1);
    EXPECT_EQ(got[3], 7);
    tVBuffer* s24 = make(2, 1, k24);
    tVBuffer* d24 = make(2, 1, k24);
    memset(s24->pixels, 0, 6);
    memset(d24->pixels, 9, 6);
    stdDisplay_Blit(d24, s24, 0, 0, nullptr, STDDISPLAY_BLIT_KEY);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d24->pixels[i], 0);

    // Buffers of different depths are refused, untouched.
    EXPECT_EQ(stdDisplay_Blit(d16, src, 0, 0, nullptr, 0), 0);
    memcpy(got, d16->pixels, 8);
    EXPECT_EQ(got[1], 1);

    // Onto itself, overlapping downwards and upwards.
    tVBuffer* b = make(4, 6, k8);
    for (int i = 0; i < 24; ++i) b->pixels[i] = (uint8_t)(i / 4);
    tRect top{0, 0, 4, 4};
    stdDisplay_Blit(b, b, 0, 2, &top, 0);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(at8(b, 1, y), y < 2 ? y : y - 2) << y;
    tRect low{0, 2, 4, 4};
    stdDisplay_Blit(b, b, 0, 0, &low, 0);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(at8(b, 1, y), y) << y;
}

TEST_F(stdDisplayTest, ConvertBuffers) {
    // 5-5-5 to 5-6-5: the same buffer, pixels and key rewritten.
    tVBuffer* b = make(2, 1, k555);
    uint16_t px[2] = {(uint16_t)(31 << 10 | 1 << 5), 0x7FFF};
    memcpy(b->pixels, px, 4);
    b->colorKey = 0x001F;
    EXPECT_EQ(stdDisplay_ConvertVBuffer(&k565, b), b);
    memcpy(px, b->pixels, 4);
    EXPECT_EQ(px[0], 31 << 11 | 2 << 5);
    EXPECT_EQ(px[1], 0xFFDF);
    EXPECT_EQ(b->colorKey, 0x001Fu);
    EXPECT_EQ(memcmp(&b->format.colorFormat, &k565, sizeof k565), 0);

    // Equal formats, or two palettized ones, come back as they are.
    EXPECT_EQ(stdDisplay_ConvertVBuffer(&k565, b), b);
    tVBuffer* p = make(2, 2, k8);
    tColorFormat other8 = k8;
    other8.redBits = 3;
    EXPECT_EQ(stdDisplay_ConvertVBuffer(&other8, p), p);

    // Another depth: a new buffer, and the old one is freed.
    made.erase(made.begin());
    tVBuffer* wide = stdDisplay_ConvertVBuffer(&k32, b);
    ASSERT_NE(wide, nullptr);
    made.push_back(wide);
    EXPECT_NE(wide, b);
    EXPECT_EQ(wide->format.colorFormat.bpp, 32);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(wide->pixels)[0], 0xF80800u);
}

TEST_F(stdDisplayTest, ExpandEightToSixteen) {
    uint8_t pal[768];
    for (int i = 0; i < 256; ++i)
        pal[i * 3] = (uint8_t)i, pal[i * 3 + 1] = 0x84, pal[i * 3 + 2] = 8;
    tVBuffer* src = make(3, 2, k8);
    for (int i = 0; i < 6; ++i) src->pixels[i] = (uint8_t)(i * 50);
    for (const tColorFormat* f : {&k565, &k555}) {
        tVBuffer* dst = make(3, 2, *f);
        ASSERT_EQ(stdDisplay_Expand8To16(dst, src, pal), 1);
        for (int i = 0; i < 6; ++i) {
            uint16_t v;
            memcpy(&v, dst->pixels + i * 2, 2);
            ASSERT_EQ(v, stdColor_EncodeRGB(i * 50, pal, f)) << i;
        }
    }
    // A smaller destination is written only where it exists.
    tVBuffer* small = make(2, 1, k565);
    EXPECT_EQ(stdDisplay_Expand8To16(small, src, pal), 1);
    EXPECT_EQ(stdDisplay_Expand8To16(small, src, nullptr), 0);
}

TEST_F(stdDisplayTest, GammaLevelsAreHeldToTheTable) {
    uint8_t pal[768];
    for (int i = 0; i < 768; ++i) pal[i] = (uint8_t)(i / 3);
    stdDisplay_StorePalette(pal);
    EXPECT_EQ(memcmp(stdDisplay_GetPalette(), pal, 768), 0);

    // Without a table the level stays and the working palette is the master.
    EXPECT_EQ(stdDisplay_SetGammaLevel(3), 0);
    EXPECT_EQ(stdDisplay_GetGammaLevel(), 0);
    EXPECT_EQ(memcmp(stdDisplay_GetPalette(), pal, 768), 0);

    static const double table[2] = {1.0, 0.5};
    stdDisplay_SetGammaTable(2, table);
    EXPECT_EQ(stdDisplay_SetGammaLevel(2), 1);
    EXPECT_EQ(stdDisplay_GetPalette()[64 * 3], 127);
    EXPECT_EQ(g_rec.palettes.size(), 0u); // no screen, nothing sent
    EXPECT_EQ(stdDisplay_SetGammaLevel(99), 1);
    EXPECT_EQ(stdDisplay_GetGammaLevel(), 2);
    EXPECT_EQ(stdDisplay_SetGammaLevel(-4), 1);
    EXPECT_EQ(stdDisplay_GetGammaLevel(), 0);
    EXPECT_EQ(memcmp(stdDisplay_GetPalette(), pal, 768), 0);

    uint8_t out[768];
    EXPECT_EQ(stdDisplay_ApplyGamma(out, pal, 0, 7), 1); // level 7 of 2: the last
    EXPECT_EQ(out[64 * 3], 127);
    EXPECT_EQ(stdDisplay_ApplyGamma(out, pal, 0, 0), 1);
    EXPECT_EQ(out[64 * 3], 64);

    // A palettized screen gets the corrected palette.
    stdDisplay_SetDriver(&kDriver);
    g_rec.colorMode = STDCOLOR_PALETTIZED;
    stdDisplay_SetGammaLevel(2);
    ASSERT_EQ(g_rec.palettes.size(), 1u);
    EXPECT_EQ(g_rec.palettes[0][64 * 3], 127);
    EXPECT_EQ(memcmp(stdDisplay_GetMasterPalette(), pal, 768), 0);
}

TEST_F(stdDisplayTest, PalettesReachOnlyAPalettizedScreen) {
    uint8_t pal[768];
    memset(pal, 200, sizeof pal);
    EXPECT_EQ(stdDisplay_SetPalette(pal), 0); // no driver
    stdDisplay_SetDriver(&kDriver);
    g_rec.colorMode = STDCOLOR_RGB;
    EXPECT_EQ(stdDisplay_SetPalette(pal), 0);
    EXPECT_EQ(stdDisplay_SetBlackPalette(), 0);
    EXPECT_EQ(stdDisplay_SetSurfacePalette(pal), 1);
    EXPECT_EQ(stdDisplay_SetPaletteRange(pal, 0, 4), 0);
    EXPECT_TRUE(g_rec.palettes.empty());

    g_rec.colorMode = STDCOLOR_PALETTIZED;
    EXPECT_EQ(stdDisplay_SetPalette(pal), 1);
    EXPECT_EQ(stdDisplay_SetBlackPalette(), 1);
    ASSERT_EQ(g_rec.palettes.size(), 2u);
    EXPECT_EQ(g_rec.palettes[0][5], 200);
    EXPECT_EQ(g_rec.palettes[1][5], 0);

    static const double table[1] = {0.5};
    stdDisplay_SetGammaTable(1, table);
    stdDisplay_SetGammaLevel(1);
    uint8_t entries[6] = {64, 64, 64, 255, 0, 0};
    EXPECT_EQ(stdDisplay_SetPaletteRange(entries, 254, 2), 1);
    EXPECT_EQ(g_rec.rangeFirst, 254);
    EXPECT_EQ(g_rec.rangeCount, 2);
    EXPECT_EQ(stdDisplay_GetMasterPalette()[254 * 3], 64);
    EXPECT_EQ(stdDisplay_GetPalette()[254 * 3], 127);
    EXPECT_EQ(stdDisplay_GetPalette()[255 * 3], 255);
    EXPECT_EQ(stdDisplay_SetPaletteRange(entries, 255, 2), 0); // past the end
    EXPECT_EQ(stdDisplay_SetPaletteRange(entries, -1, 1), 0);
}

TEST_F(stdDisplayTest, TheScreenFormatComesFromTheDriver) {
    tColorFormat f;
    memset(&f, 0x5A, sizeof f);
    EXPECT_EQ(stdDisplay_GetColorFormat(&f), 0); // no driver
    stdDisplay_SetDriver(&kDriver);
    g_rec.colorMode = -1;
    EXPECT_EQ(stdDisplay_GetColorFormat(&f), 0);
    EXPECT_EQ(f.bpp, 0x5A5A5A5A); // untouched
    g_rec.colorMode = STDCOLOR_RGB;
    ASSERT_EQ(stdDisplay_GetColorFormat(&f), 1);
    EXPECT_EQ(f.bpp, 16);
    EXPECT_EQ(f.greenBits, 6);
}

} // namespace
