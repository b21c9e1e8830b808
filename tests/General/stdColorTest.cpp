#include "General/stdColor.h"

#include <cmath>
#include <cstring>

#include "TestHost.h"

namespace {

using stdColorTest = HostTest;

const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
const tColorFormat k555 = {STDCOLOR_RGB, 16, 5, 5, 5, 10, 5, 0, 3, 3, 3, 0, 0, 0};
const tColorFormat k888 = {STDCOLOR_RGB, 24, 8, 8, 8, 16, 8, 0, 0, 0, 0, 0, 0, 0};
const tColorFormat k8888 = {STDCOLOR_RGB, 32, 8, 8, 8, 16, 8, 0, 0, 0, 0, 0, 0, 0};

TEST_F(stdColorTest, GammaPalette) {
    uint8_t src[768], dst[768];
    for (int i = 0; i < 768; ++i) src[i] = (uint8_t)(i % 256);
    stdColor_GammaPalette(dst, src, 256, 1.0);
    EXPECT_EQ(memcmp(dst, src, 768), 0);
    stdColor_GammaPalette(dst, src, 256, 0.5);
    EXPECT_EQ(dst[64], 127); // 255 * sqrt(64 / 255) = 127.75
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[255], 255);
    // In place, and only the given number of entries.
    memcpy(dst, src, 768);
    stdColor_GammaPalette(dst, dst, 1, 0.5);
    EXPECT_EQ(dst[2], 22); // 255 * sqrt(2 / 255)
    EXPECT_EQ(dst[3], 3);
    // A wild gamma saturates instead of misbehaving.
    stdColor_GammaPalette(dst, src, 256, -3.0);
    EXPECT_EQ(dst[0], 255);
    EXPECT_EQ(dst[10], 255);
    stdColor_GammaPalette(dst, src, 256, NAN);
    EXPECT_EQ(dst[10], 0);
}

TEST_F(stdColorTest, FindClosestStopsAtExactMatch) {
    uint8_t pal[768];
    memset(pal, 0, sizeof pal);
    for (int i = 0; i < 256; ++i) pal[i * 3] = (uint8_t)i;
    pal[3 * 3] = 10, pal[3 * 3 + 1] = 20, pal[3 * 3 + 2] = 30;
    pal[9 * 3] = 10, pal[9 * 3 + 1] = 20, pal[9 * 3 + 2] = 30;
    EXPECT_EQ(stdColor_FindClosest(pal, 256, 10, 20, 30), 3);
    // Nothing after the exact match is looked at: a count of 4 gives the
    // same answer as 256.
    EXPECT_EQ(stdColor_FindClosest(pal, 4, 10, 20, 30), 3);
    EXPECT_EQ(stdColor_FindClosest(pal, 0, 10, 20, 30), 0);
    // Nearest by weighted distance: green weighs five times blue.
    uint8_t two[6] = {20, 35, 20, 20, 20, 40};
    EXPECT_EQ(stdColor_FindClosest(two, 2, 20, 20, 20), 1);
}

TEST_F(stdColorTest, HsvRoundTrips) {
    float h, s, v;
    stdColor_RGBToHSV(255, 0, 0, &h, &s, &v);
    EXPECT_FLOAT_EQ(h, 0);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(v, 1);
    stdColor_RGBToHSV(0, 0, 255, &h, &s, &v);
    EXPECT_FLOAT_EQ(h, 240);
    stdColor_RGBToHSV(0, 0, 0, &h, &s, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    stdColor_RGBToHSV(255, 0, 128, &h, &s, &v);
    EXPECT_GT(h, 300);

    struct {
        float hue, r, g, b;
    } cases[] = {{0, 255, 0, 0},    {360, 255, 0, 0},   {120, 0, 255, 0},  {240, 0, 0, 255},
                 {60, 255, 255, 0}, {400, 255, 170, 0}, {-120, 0, 0, 255}, {720, 255, 0, 0}};
    for (auto& c : cases) {
        float r = -1, g = -1, b = -1;
        stdColor_HSVToRGB(c.hue, 1, 1, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 0.01) << c.hue;
        EXPECT_NEAR(g, c.g, 0.01) << c.hue;
        EXPECT_NEAR(b, c.b, 0.01) << c.hue;
    }
    float r = -1, g = -1, b = -1;
    stdColor_HSVToRGB(NAN, 1, 1, &r, &g, &b);
    EXPECT_EQ(r, 255); // taken as hue 0
    stdColor_HSVToRGB(77, 0, 0.5f, &r, &g, &b);
    EXPECT_FLOAT_EQ(g, 127.5f);
}

TEST_F(stdColorTest, PalettePacking) {
    uint8_t pal[768];
    for (int i = 0; i < 768; ++i) pal[i] = 255;
    pal[0] = 0x10, pal[1] = 0x20, pal[2] = 0x30;
    uint16_t out[256];
    stdColor_BuildPalette16(pal, out, &k565);
    EXPECT_EQ(out[0], (0x10 >> 3) << 11 | (0x20 >> 2) << 5 | (0x30 >> 3));
    EXPECT_EQ(out[1], 0xFFFF);
    EXPECT_EQ(stdColor_EncodeRGB(256, pal, &k565), out[0]); // taken modulo 256

    const tColorFormat k4444 = {STDCOLOR_RGBA, 16, 4, 4, 4, 8, 4, 0, 4, 4, 4, 4, 12, 4};
    stdColor_BuildPalette16Alpha(pal, out, &k4444);
    EXPECT_EQ(out[0] >> 12, 0);
    for (int i = 1; i < 256; ++i) ASSERT_EQ(out[i] >> 12, 15);
    stdColor_BuildPalette16Translucent(pal, out, &k4444, 0x80);
    EXPECT_EQ(out[0] >> 12, 0);
    EXPECT_EQ(out[7] >> 12, 8);
}

TEST_F(stdColorTest, ConvertPixels) {
    // 5-6-5 all ones to 8-8-8: low bits stay zero.
    EXPECT_EQ(stdColor_ConvertColor(&k8888, 0xFFFF, &k565), 0xF8FCF8u);
    // A 24-bit pixel keeps its most significant byte first in memory.
    const uint8_t bytes[3] = {0x11, 0x22, 0x33};
    uint8_t out[4] = {};
    stdColor_ConvertPixels(out, &k8888, bytes, &k888, 1);
    EXPECT_EQ(out[2], 0x11); // red
    EXPECT_EQ(out[1], 0x22); // green
    EXPECT_EQ(out[0], 0x33); // blue
    // ConvertColor takes the value's bytes low first, as in memory.
    EXPECT_EQ(stdColor_ConvertColor(&k8888, 0x332211, &k888), 0x112233u);
    // 555 <-> 565 round trip on every 555 value whose green survives.
    for (uint32_t v = 0; v < 0x8000; v += 7) {
        uint32_t w = stdColor_ConvertColor(&k565, v, &k555);
        ASSERT_EQ(stdColor_ConvertColor(&k555, w, &k565), v);
    }
    // Runs of pixels, 16 to 24 bits.
    uint16_t run[2] = {0xF800, 0x001F};
    uint8_t wide[6];
    stdColor_ConvertPixels(wide, &k888, run, &k565, 2);
    EXPECT_EQ(wide[0], 0xF8); // red first
    EXPECT_EQ(wide[5], 0xF8); // then blue last
    // A format with shifts beyond the word converts to zero, never traps.
    tColorFormat wild = k565;
    wild.redShift = 40;
    wild.greenLoss = -3;
    EXPECT_EQ(stdColor_ConvertColor(&k565, 0xFFFF, &wild) & 0xF800, 0u);
}

} // namespace
