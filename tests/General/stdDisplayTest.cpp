#include "General/stdDisplay.h"

#include <cstring>
#include <random>
#include <vector>

#include "General/stdColor.h"
#include "MemoryDisplay.h"
#include "TestHost.h"

namespace {

const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
const tColorFormat k555 = {STDCOLOR_RGB, 16, 5, 5, 5, 10, 5, 0, 3, 3, 3, 0, 0, 0};
const tColorFormat k24 = {STDCOLOR_RGB, 24, 8, 8, 8, 0, 8, 16, 0, 0, 0, 0, 0, 0};
const tColorFormat k32 = {STDCOLOR_RGB, 32, 8, 8, 8, 16, 8, 0, 0, 0, 0, 0, 0, 0};

class stdDisplayTest : public HostTest {
protected:
    void SetUp() override { HostTest::SetUp(); }
    void TearDown() override {
        for (tVBuffer* b : made) stdDisplay_FreeVBuffer(b);
        stdDisplay_CloseForFatal();
        memoryDisplay_Install(nullptr);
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
    // Opens the window device (entry 0) and the first of its modes that
    // matches; the display starts from the memory back end.
    void openWindowMode(int width, int height, int bpp, int backBuffer = 0,
                        const uint8_t* palette = nullptr) {
        memoryDisplay_Install(&md);
        ASSERT_EQ(stdDisplay_Startup(), 1);
        ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
        setMode(width, height, bpp, backBuffer, palette);
    }
    void setMode(int width, int height, int bpp, int backBuffer = 0,
                 const uint8_t* palette = nullptr) {
        const tDisplayState* st = stdDisplay_GetState();
        for (int i = 0; i < st->numModes; ++i) {
            const tVBufferFormat& f = st->modes[i].format;
            if (f.width == width && f.height == height && f.colorFormat.bpp == bpp) {
                ASSERT_EQ(stdDisplay_SetMode(i, palette, backBuffer), 1);
                return;
            }
        }
        FAIL() << "no mode " << width << "x" << height << "x" << bpp;
    }
    std::vector<tVBuffer*> made;
    MemoryDisplay md;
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
    memoryDisplay_Install(&md);
    EXPECT_EQ(stdDisplay_FillVBufferWait(b, 0, nullptr), 1);
    EXPECT_EQ(md.waits, 1);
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

    // A palettized screen shows the corrected palette at once.
    openWindowMode(320, 200, 8, 0, pal);
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 64, nullptr);
    EXPECT_EQ(md.pixel(5, 5), 0u); // not presented yet
    stdDisplay_SetGammaLevel(2);
    EXPECT_EQ(md.pixel(5, 5), 0x7F7F7Fu);
    EXPECT_EQ(memcmp(stdDisplay_GetMasterPalette(), pal, 768), 0);
}

TEST_F(stdDisplayTest, PalettesReachOnlyAPalettizedScreen) {
    uint8_t pal[768];
    memset(pal, 200, sizeof pal);
    EXPECT_EQ(stdDisplay_SetPalette(pal), 0); // no screen
    openWindowMode(640, 480, 16);
    int presents = md.presents;
    EXPECT_EQ(stdDisplay_SetPalette(pal), 0);
    EXPECT_EQ(stdDisplay_SetBlackPalette(), 0);
    EXPECT_EQ(stdDisplay_SetSurfacePalette(pal), 1);
    EXPECT_EQ(stdDisplay_SetPaletteRange(pal, 0, 4), 0);
    EXPECT_EQ(md.presents, presents);

    setMode(640, 480, 8);
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 5, nullptr);
    EXPECT_EQ(stdDisplay_SetPalette(pal), 1);
    EXPECT_EQ(md.pixel(0, 0), 0xC8C8C8u);
    EXPECT_EQ(stdDisplay_SetBlackPalette(), 1);
    EXPECT_EQ(md.pixel(0, 0), 0u);
    EXPECT_EQ(stdDisplay_GetScreenPalette()[15], 0);
    EXPECT_EQ(stdDisplay_GetPalette()[15], 0); // the working palette is untouched

    // A range goes through the gamma into the window's colours at once.
    static const double table[1] = {0.5};
    stdDisplay_SetGammaTable(1, table);
    stdDisplay_SetGammaLevel(1);
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 254, nullptr);
    uint8_t entries[6] = {64, 64, 64, 255, 0, 0};
    EXPECT_EQ(stdDisplay_SetPaletteRange(entries, 254, 2), 1);
    EXPECT_EQ(md.pixel(3, 3), 0x7F7F7Fu);
    EXPECT_EQ(stdDisplay_GetMasterPalette()[254 * 3], 64);
    EXPECT_EQ(stdDisplay_GetPalette()[254 * 3], 127);
    EXPECT_EQ(stdDisplay_GetPalette()[255 * 3], 255);
    EXPECT_EQ(stdDisplay_SetPaletteRange(entries, 255, 2), 0); // past the end
    EXPECT_EQ(stdDisplay_SetPaletteRange(entries, -1, 1), 0);
}

// ---------------------------------------------------------------------------
// Devices and modes.

class stdDisplayDeviceTest : public stdDisplayTest {
protected:
    void SetUp() override {
        stdDisplayTest::SetUp();
        md.outputs.push_back(
            memoryDisplay_Output("Main", {{1920, 1080}, {1280, 1024}, {640, 480}}, 1));
        md.outputs.push_back(memoryDisplay_Output("Side", {{1024, 768}}, 1));
        memoryDisplay_Install(&md);
        ASSERT_EQ(stdDisplay_Startup(), 1);
    }
    const tDisplayState* st() { return stdDisplay_GetState(); }
    int modeIndex(int width, int height, int bpp, int greenBits = 6) {
        for (int i = 0; i < st()->numModes; ++i) {
            const tVBufferFormat& f = st()->modes[i].format;
            if (f.width == width && f.height == height && f.colorFormat.bpp == bpp &&
                (bpp == 8 || f.colorFormat.greenBits == greenBits))
                return i;
        }
        return -1;
    }
};

tDisplayMode wantedMode(int width, int height, const tColorFormat& f) {
    tDisplayMode m;
    memset(&m, 0, sizeof m);
    m.format.width = width;
    m.format.height = height;
    m.format.colorFormat = f;
    return m;
}

TEST_F(stdDisplayDeviceTest, WithoutOutputsOnlyTheWindowIsListed) {
    md.outputs.clear();
    ASSERT_EQ(stdDisplay_Startup(), 1);
    ASSERT_EQ(st()->numDevices, 1);
    const tDisplayDevice& w = st()->devices[0];
    EXPECT_STREQ(w.name, "Window Display Device");
    EXPECT_STREQ(w.description, "DIBsection windowed display");
    EXPECT_EQ(w.desc.kind, STDDISPLAY_DEVICE_WINDOW);
    EXPECT_EQ(w.desc.primary, 1);
    EXPECT_EQ(w.desc.has3DDevices, 0);
    EXPECT_EQ(w.totalVideoMemory, 2000000u);
    EXPECT_EQ(w.guid[0], 0x00);
    EXPECT_EQ(w.guid[3], 0x92);
    EXPECT_EQ(w.guid[15], 0x05);
    const tDisplayDeviceDesc all = {1, 1, 1, 1, 1};
    EXPECT_EQ(stdDisplay_FindDevice(&all), 0);

    // The window device's ten modes, sorted; the two 640 x 480 16-bit modes
    // compare equal and keep their listed order.
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    EXPECT_EQ(stdDisplay_OpenDevice(0), 0); // open already
    const int expected[10][4] = {{320, 200, 8, 0},   {320, 240, 8, 0},  {400, 400, 8, 0},
                                 {512, 384, 8, 0},   {640, 480, 8, 0},  {1024, 768, 8, 0},
                                 {1280, 1024, 8, 0}, {320, 240, 16, 5}, {640, 480, 16, 5},
                                 {640, 480, 16, 6}};
    ASSERT_EQ(st()->numModes, 10);
    for (int i = 0; i < 10; ++i) {
        const tDisplayMode& m = st()->modes[i];
        EXPECT_EQ(m.format.width, expected[i][0]) << i;
        EXPECT_EQ(m.format.height, expected[i][1]) << i;
        EXPECT_EQ(m.format.colorFormat.bpp, expected[i][2]) << i;
        EXPECT_EQ(m.format.colorFormat.greenBits, expected[i][3]) << i;
        EXPECT_EQ(m.modeX, 0);
        EXPECT_EQ(m.format.strideBytes, m.format.width * expected[i][2] / 8);
        EXPECT_EQ(m.format.size, m.format.strideBytes * m.format.height);
        EXPECT_FLOAT_EQ(m.aspect, i == 0 ? 0.75f : 1.0f);
    }
    EXPECT_EQ(st()->modes[9].format.colorFormat.redShift, 11);
    EXPECT_EQ(st()->modes[8].format.colorFormat.redShift, 10);
}

TEST_F(stdDisplayDeviceTest, OutputsBecomeFullScreenDevices) {
    ASSERT_EQ(st()->numDevices, 3);
    const tDisplayDevice& main = st()->devices[1];
    const tDisplayDevice& side = st()->devices[2];
    EXPECT_STREQ(main.name, "Main");
    EXPECT_EQ(main.desc.kind, STDDISPLAY_DEVICE_FULLSCREEN);
    EXPECT_EQ(main.desc.primary, 1);
    EXPECT_EQ(main.desc.hasGuid, 0);
    EXPECT_EQ(main.desc.has3DDevices, 1);
    EXPECT_EQ(main.desc.hardware3D, 1);
    for (uint8_t b : main.guid) EXPECT_EQ(b, 0);
    EXPECT_EQ(side.desc.primary, 0);
    EXPECT_EQ(side.desc.hasGuid, 1);
    // A secondary output's identifier is the same every time it is listed.
    uint8_t guid[16];
    memcpy(guid, side.guid, 16);
    ASSERT_EQ(stdDisplay_Startup(), 1);
    EXPECT_EQ(memcmp(guid, st()->devices[2].guid, 16), 0);

    // Descriptors: has 3-D devices, kind, primary, hardware 3-D, has GUID.
    struct Case {
        tDisplayDeviceDesc wanted;
        int index;
    } cases[] = {
        {{1, 1, 1, 1, 1}, 1}, // the display settings' default: primary output
        {{1, 0, 0, 1, 1}, 1}, // the menus, full screen
        {{1, 0, 0, 1, 0}, 0}, // the menus in a window
        {{1, 1, 1, 0, 1}, 2}, // a secondary output
        {{1, 1, 0, 0, 1}, 2}, // agrees longest with the secondary one
        {{0, 0, 0, 1, 0}, 0}, // exactly the window device
    };
    for (const Case& c : cases) EXPECT_EQ(stdDisplay_FindDevice(&c.wanted), c.index);

    // The output's sizes and the window device's, 8-bit and 5-6-5 each.
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    EXPECT_EQ(st()->numModes, 2 * 8); // the seven window sizes and 1920 x 1080
    EXPECT_GE(modeIndex(1920, 1080, 8), 0);
    EXPECT_GE(modeIndex(1920, 1080, 16), 0);
    EXPECT_GE(modeIndex(320, 200, 16), 0);
    EXPECT_LT(modeIndex(640, 480, 16, 5), 0);
    for (int i = 1; i < st()->numModes; ++i)
        EXPECT_LE(stdDisplay_CompareModes(&st()->modes[i - 1], &st()->modes[i]), 0);
    stdDisplay_CloseDevice();
    EXPECT_EQ(stdDisplay_OpenDevice(3), 0);
    EXPECT_EQ(stdDisplay_OpenDevice(-1), 0);
}

// The comparator must order consistently for the sort: antisymmetric and
// transitive over every mode any device lists.
TEST_F(stdDisplayDeviceTest, ModeOrderIsATotalOrder) {
    std::vector<tDisplayMode> all;
    for (int d = 0; d < st()->numDevices; ++d) {
        ASSERT_EQ(stdDisplay_OpenDevice(d), 1);
        all.insert(all.end(), st()->modes, st()->modes + st()->numModes);
        stdDisplay_CloseDevice();
    }
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const tDisplayMode& a : all)
        for (const tDisplayMode& b : all) {
            int ab = sign(stdDisplay_CompareModes(&a, &b));
            ASSERT_EQ(ab, -sign(stdDisplay_CompareModes(&b, &a)));
            for (const tDisplayMode& c : all) {
                int bc = sign(stdDisplay_CompareModes(&b, &c));
                if (ab <= 0 && bc <= 0) {
                    ASSERT_LE(stdDisplay_CompareModes(&a, &c), 0);
                }
            }
        }
}

TEST_F(stdDisplayDeviceTest, FindModeTakesTheLongestAgreement) {
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    const tDisplayMode* modes = st()->modes;
    int n = st()->numModes;
    struct Case {
        int width, height;
        const tColorFormat* format;
        int index;
    } cases[] = {
        {640, 480, &k8, 4},    // the menus' mode
        {320, 200, &k8, 0},    // the low-resolution install's
        {640, 480, &k565, 9},  // an RGB mode must agree in its channels too
        {640, 480, &k555, 8},  //
        {320, 240, &k565, 7},  // the only 320-wide 16-bit mode: agrees but for green
        {640, 400, &k8, 4},    // agrees in width: the first 640-wide 8-bit mode
        {800, 600, &k8, 0},    // agrees in depth only: the first 8-bit mode
        {800, 600, &k32, 7},   // nothing but the colour mode: the first RGB mode
        {1024, 768, &k565, 7}, // 16 bits, no such width: the first 16-bit mode
    };
    for (const Case& c : cases) {
        tDisplayMode w = wantedMode(c.width, c.height, *c.format);
        EXPECT_EQ(stdDisplay_FindMode(&w, modes, n), c.index) << c.width << "x" << c.height;
    }
    tDisplayMode w = wantedMode(640, 480, k8);
    EXPECT_EQ(stdDisplay_FindMode(&w, modes, 0), 0);
    EXPECT_EQ(stdDisplay_FindMode(&w, nullptr, n), 0);
}

TEST_F(stdDisplayDeviceTest, PresentShowsTheFrameThroughThePalette) {
    uint8_t pal[768];
    for (int i = 0; i < 256; ++i) {
        pal[i * 3] = (uint8_t)i;
        pal[i * 3 + 1] = (uint8_t)(255 - i);
        pal[i * 3 + 2] = (uint8_t)(i * 7);
    }
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ASSERT_EQ(stdDisplay_SetMode(modeIndex(320, 240, 8), pal, 1), 1);
    EXPECT_EQ(md.output, STDDISPLAY_WINDOW_OUTPUT);
    EXPECT_EQ(md.width, 320);
    EXPECT_EQ(md.format, STDDISPLAY_FRAME_XRGB8888);
    EXPECT_EQ(md.pixel(10, 10), pal[0] << 16 | pal[1] << 8 | pal[2]); // cleared and shown
    tVBuffer* back = stdDisplay_GetBackBuffer();
    // The window's two buffers are one.
    EXPECT_EQ(back->pixels, stdDisplay_GetFrontBuffer()->pixels);
    EXPECT_EQ(back->format.strideBytes, 320);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) back->pixels[y * 320 + x] = (uint8_t)(x + y * 3);
    EXPECT_EQ(stdDisplay_Present(), 1);
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {5, 17}, {319, 239}, {100, 200}}) {
        int i = (x + y * 3) & 255;
        EXPECT_EQ(md.pixel(x, y),
                  (uint32_t)(pal[i * 3] << 16 | pal[i * 3 + 1] << 8 | pal[i * 3 + 2]))
            << x << "," << y;
    }

    // 16-bit frames reach the screen as they are, in either channel layout.
    for (int green : {6, 5}) {
        ASSERT_EQ(stdDisplay_SetMode(modeIndex(640, 480, 16, green), nullptr, 1), 1);
        EXPECT_EQ(md.format, green == 6 ? STDDISPLAY_FRAME_RGB565 : STDDISPLAY_FRAME_XRGB1555);
        tVBuffer* b = stdDisplay_GetBackBuffer();
        const tColorFormat& f = b->format.colorFormat;
        uint32_t orange =
            ((248u >> f.redLoss) << f.redShift) | ((128u >> f.greenLoss) << f.greenShift);
        tRect r = {100, 50, 10, 10};
        stdDisplay_FillVBuffer(b, orange, &r);
        EXPECT_EQ(stdDisplay_Present(), 1);
        EXPECT_EQ(md.pixel(105, 55), 0xF88000u);
        EXPECT_EQ(md.pixel(99, 55), 0u);
    }
    // Each mode replaced the screen of the one before.
    EXPECT_EQ(md.opens, 3);
    EXPECT_EQ(md.closes, 2);
    EXPECT_EQ(stdDisplay_SetMode(st()->numModes, nullptr, 1), 0);
    EXPECT_EQ(stdDisplay_SetMode(-1, nullptr, 1), 0);
    EXPECT_EQ(st()->modeSet, 1); // a refused index leaves the mode
}

TEST_F(stdDisplayDeviceTest, FullScreenBuffersFlipAndTheFrontShowsAtOnce) {
    static constexpr tRect kPiece = {60, 30, 4, 4};
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    ASSERT_EQ(stdDisplay_SetMode(modeIndex(640, 480, 16), nullptr, 1), 1);
    EXPECT_EQ(md.output, 0);
    EXPECT_EQ(md.fullscreen, 1);
    tVBuffer* front = stdDisplay_GetFrontBuffer();
    tVBuffer* back = stdDisplay_GetBackBuffer();
    ASSERT_NE(front->pixels, back->pixels);
    uint8_t* drawn = back->pixels;
    stdDisplay_FillVBuffer(back, 0xFFFF, nullptr);
    int presents = md.presents;
    EXPECT_EQ(md.presents, presents); // the back buffer is not seen
    EXPECT_EQ(stdDisplay_Present(), 1);
    EXPECT_EQ(md.pixel(1, 1), 0xF8FCF8u);
    // The flip: the records stay, their pixels swap.
    EXPECT_EQ(front->pixels, drawn);
    EXPECT_EQ(stdDisplay_GetFrontBuffer(), front);

    // What the menus copy into the front buffer is seen at once.
    tVBuffer* patch = make(4, 4, k565);
    stdDisplay_FillVBuffer(patch, 0xF800, nullptr);
    presents = md.presents;
    stdDisplay_Blit(front, patch, 20, 30, nullptr, 0);
    EXPECT_EQ(md.presents, presents + 1);
    EXPECT_EQ(md.pixel(21, 31), 0xF80000u);
    stdDisplay_Blit(back, patch, 20, 30, nullptr, 0);
    EXPECT_EQ(md.presents, presents + 1);
    // Drawn under a lock, pieces are seen together as the lock ends.
    stdDisplay_LockVBuffer(front);
    stdDisplay_Blit(front, patch, 40, 30, nullptr, 0);
    stdDisplay_FillVBuffer(front, 0, &kPiece);
    EXPECT_EQ(md.presents, presents + 1);
    stdDisplay_UnlockVBuffer(front);
    EXPECT_EQ(md.presents, presents + 2);
    EXPECT_EQ(md.pixel(41, 31), 0xF80000u);

    // Without a back buffer, drawing goes to the screen itself.
    ASSERT_EQ(stdDisplay_SetMode(modeIndex(320, 200, 8), nullptr, 0), 1);
    EXPECT_EQ(stdDisplay_GetBackBuffer()->pixels, stdDisplay_GetFrontBuffer()->pixels);
    uint8_t pal[768] = {};
    pal[7 * 3 + 2] = 255;
    stdDisplay_StorePalette(pal);
    EXPECT_EQ(stdDisplay_SetPalette(pal), 1);
    presents = md.presents;
    tRect r = {0, 0, 8, 8};
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 7, &r);
    EXPECT_EQ(md.presents, presents + 1);
    EXPECT_EQ(md.pixel(3, 3), 0x0000FFu);
    EXPECT_EQ(stdDisplay_Present(), 1);
    EXPECT_EQ(stdDisplay_GetBackBuffer()->pixels, stdDisplay_GetFrontBuffer()->pixels);
    // A palette range on a full-screen device waits for the next palette.
    uint8_t red[3] = {255, 0, 0};
    EXPECT_EQ(stdDisplay_SetPaletteRange(red, 7, 1), 1);
    EXPECT_EQ(md.pixel(3, 3), 0x0000FFu);
}

TEST_F(stdDisplayDeviceTest, SwitchingBetweenWindowAndFullScreen) {
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ASSERT_EQ(stdDisplay_SetMode(modeIndex(640, 480, 8), nullptr, 1), 1);
    EXPECT_EQ(md.output, STDDISPLAY_WINDOW_OUTPUT);
    EXPECT_EQ(stdDisplay_WaitFlip(), -1);
    EXPECT_EQ(stdDisplay_Deactivate(), -1);
    EXPECT_EQ(stdDisplay_Activate(), -1);
    stdDisplay_CloseDevice();
    EXPECT_EQ(md.leaves, 0); // a window has no output to give back
    EXPECT_EQ(st()->modeSet, 0);

    ASSERT_EQ(stdDisplay_OpenDevice(2), 1);
    ASSERT_EQ(stdDisplay_SetMode(modeIndex(640, 480, 8), nullptr, 1), 1);
    EXPECT_EQ(md.output, 1);
    EXPECT_EQ(md.fullscreen, 1);
    EXPECT_EQ(stdDisplay_WaitFlip(), 0);
    // Losing activation clears the screen and hides it; regaining shows it.
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 9, nullptr);
    EXPECT_EQ(stdDisplay_Deactivate(), 0);
    EXPECT_EQ(md.suspended, 1);
    EXPECT_EQ(md.pixel(0, 0), 0u);
    EXPECT_EQ(stdDisplay_Activate(), 0);
    EXPECT_EQ(md.suspended, 0);
    stdDisplay_CloseDevice();
    EXPECT_EQ(md.leaves, 1);
    EXPECT_EQ(md.open, 0);

    // Back to the window, and a screen that cannot be made.
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    md.failOpen = 1;
    EXPECT_EQ(stdDisplay_SetMode(modeIndex(640, 480, 8), nullptr, 1), 0);
    EXPECT_EQ(st()->modeSet, 0);
    EXPECT_EQ(stdDisplay_GetBackBuffer(), nullptr);
    EXPECT_EQ(stdDisplay_Present(), 0);
    md.failOpen = 0;
    ASSERT_EQ(stdDisplay_SetMode(modeIndex(640, 480, 8), nullptr, 1), 1);
    EXPECT_EQ(md.output, STDDISPLAY_WINDOW_OUTPUT);

    // A fatal error gives everything up from any state.
    stdDisplay_CloseForFatal();
    EXPECT_EQ(st()->deviceOpen, 0);
    EXPECT_EQ(st()->started, 0);
    EXPECT_EQ(md.open, 0);
}

TEST_F(stdDisplayDeviceTest, TextIsYellowAndClipped) {
    ASSERT_EQ(stdDisplay_TextOut("no mode", 0, 0), 0);
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ASSERT_EQ(stdDisplay_SetMode(modeIndex(640, 480, 16), nullptr, 1), 1);
    tVBuffer* b = stdDisplay_GetBackBuffer();
    const tColorFormat& f = b->format.colorFormat;
    const uint16_t yellow =
        (uint16_t)((31 << f.redShift) | ((63 >> (f.greenBits == 5)) << f.greenShift));
    EXPECT_EQ(stdDisplay_TextOut("I", 10, 20), 1);
    // The written pixels share the front buffer; "I" at twice the size: its
    // top bar spans glyph columns 1..3, its stem column 2.
    auto at = [&](int x, int y) {
        uint16_t v;
        memcpy(&v, stdDisplay_GetFrontBuffer()->pixels + y * b->format.strideBytes + x * 2, 2);
        return v;
    };
    EXPECT_EQ(at(10 + 2, 20), yellow);
    EXPECT_EQ(at(10 + 7, 21), yellow);
    EXPECT_EQ(at(10 + 4, 20 + 6), yellow);
    EXPECT_EQ(at(10 + 0, 20 + 6), 0);
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) lit += at(x, y) == yellow;
    EXPECT_EQ(lit, (3 + 3 + 5) * 4); // two bars of three and a stem of five, 2 x 2 each
    // Text over every edge, and bytes beyond the printable ones.
    EXPECT_EQ(stdDisplay_TextOut("edge\x01\xff", -7, -5), 1);
    EXPECT_EQ(stdDisplay_TextOut("edge", 630, 475), 1);
    EXPECT_EQ(stdDisplay_TextOut("far", 100000, -100000), 1);

    // In an 8-bit mode the pen is the palette entry nearest to yellow.
    uint8_t pal[768] = {};
    pal[42 * 3] = 250;
    pal[42 * 3 + 1] = 240;
    ASSERT_EQ(stdDisplay_SetMode(modeIndex(320, 200, 8), pal, 1), 1);
    EXPECT_EQ(stdDisplay_TextOut("|", 0, 0), 1);
    EXPECT_EQ(stdDisplay_GetBackBuffer()->pixels[2], 42);
}

TEST_F(stdDisplayDeviceTest, TheCompleteListHoldsEveryDeviceAndMode) {
    tDisplayEnvironment* env = stdDisplay_BuildDeviceList();
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(env->numDevices, 3);
    EXPECT_STREQ(env->entries[2].device.name, "Side");
    EXPECT_EQ(env->entries[0].numModes, 10);
    EXPECT_EQ(env->entries[2].numModes, 2 * 7);
    EXPECT_EQ(env->entries[0].modes[4].format.width, 640);
    EXPECT_EQ(st()->deviceOpen, 0);
    EXPECT_EQ(st()->started, 0);
    stdDisplay_FreeDeviceList(env);

    // Each device is opened in turn: an open device makes that impossible.
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    EXPECT_EQ(stdDisplay_BuildDeviceList(), nullptr);
    stdDisplay_FreeDeviceList(nullptr);
}

TEST_F(stdDisplayDeviceTest, TheScreenFormatIsTheModes) {
    tColorFormat f;
    memset(&f, 0x5A, sizeof f);
    EXPECT_EQ(stdDisplay_GetColorFormat(&f), 0); // no mode
    EXPECT_EQ(f.bpp, 0x5A5A5A5A);                // untouched
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ASSERT_EQ(stdDisplay_SetMode(modeIndex(640, 480, 16, 5), nullptr, 1), 1);
    ASSERT_EQ(stdDisplay_GetColorFormat(&f), 1);
    EXPECT_EQ(f.bpp, 16);
    EXPECT_EQ(f.greenBits, 5);
    EXPECT_EQ(f.redShift, 10);
    ASSERT_EQ(stdDisplay_SetMode(modeIndex(640, 480, 8), nullptr, 1), 1);
    ASSERT_EQ(stdDisplay_GetColorFormat(&f), 1);
    EXPECT_EQ(f.colorMode, STDCOLOR_PALETTIZED);
    stdDisplay_CloseDevice();
    EXPECT_EQ(stdDisplay_GetColorFormat(&f), 0);
}

} // namespace
