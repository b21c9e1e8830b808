// The span buffer's span routines: the drawers of opaque textured spans,
// every width member against its generic member, the perspective list
// drawers' AVX2 build against the baseline one, and the colour-keyed spans.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Raster/Common/rastPersp.h"
#include "Raster/Common/rastRound.h"
#include "Raster/rastSpanBufferSpans.h"
#include "TestCanvas.h"
#include "TestColormap.h"

namespace {

// A level of w x h texels (row length w) and the state a drawer reads.
struct Level {
    std::vector<uint8_t> texels;
    int32_t log2w = 0;
    Level(int32_t w, int32_t h, uint32_t seed) : texels((size_t)w * h) {
        std::mt19937 rng(seed);
        for (uint8_t& t : texels) t = (uint8_t)rng();
        while ((1 << log2w) < w) ++log2w;
        h_ = h;
    }
    Level(int32_t w, int32_t h, uint8_t (*texel)(int32_t, int32_t)) : texels((size_t)w * h) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) texels[(size_t)y * w + x] = texel(x, y);
        while ((1 << log2w) < w) ++log2w;
        h_ = h;
    }
    // The drawing state for this level on the current canvas.
    tSpanDrawState state(TestColormap& cm, int32_t mipLevel = 0) const {
        rastSpanBuffer_BeginFlush();
        tSpanDrawState st = rastSpanBuffer_drawState;
        st.texels = texels.data();
        st.mipLevel = mipLevel;
        st.widthShift = log2w;
        st.uMask = ((1 << log2w) - 1) << 16;
        st.vMask = (h_ - 1) << log2w;
        st.uBias = st.vBias = 32768;
        st.levelStride = 1 << log2w;
        st.lightRow = cm.get()->lightTable;
        st.colorRow16 = cm.get()->colorTable16;
        st.zStepFixed = 0;
        return st;
    }

private:
    int32_t h_ = 1;
};

const char* kFamilyNames[2][2][3] = {
    {{"Affine8", "AffineFlat8", "AffineGouraud8"}, {"Affine16", "AffineFlat16", "AffineGouraud16"}},
    {{"Persp8", "PerspFlat8", "PerspGouraud8"}, {"Persp16", "PerspFlat16", "PerspGouraud16"}}};

TEST(rastSpanBufferSpansTest, EveryWidthMemberDrawsWhatItsGenericMemberDraws) {
    std::mt19937 rng(77);
    TestColormap cm;
    for (int bpp : {8, 16}) {
        TestCanvas canvas(300, 2, bpp);
        for (int member = 1; member < RASTTEXEL_MEMBERS; ++member) {
            int32_t w = 1 << rastTexel_aMemberLog2[member];
            int32_t h = 1 << (rng() % 9);
            Level level(w, h, (uint32_t)rng());
            for (int kind : {SPANKIND_AFFINE, SPANKIND_PERSP})
                for (int light = 0; light < 3; ++light) {
                    const tSpanDrawer* family = rastSpanBufferSpans_Family(kind, bpp, light);
                    ASSERT_NE(family, nullptr);
                    for (int trial = 0; trial < 40; ++trial) {
                        tSpanDrawState st = level.state(cm, (int32_t)(rng() % 4));
                        tSpan s = {};
                        s.x = (int32_t)(rng() % 200);
                        s.count = 1 + (int32_t)(rng() % 99);
                        s.y = 1;
                        s.u = (int32_t)rng(), s.v = (int32_t)rng();
                        s.uStep = (int32_t)(rng() % 400000) - 200000;
                        s.vStep = (int32_t)(rng() % 400000) - 200000;
                        s.light = (int32_t)(rng() % (80 << 16)) - (8 << 16);
                        s.lightStep = (int32_t)(rng() % 40000) - 20000;
                        s.invZ = 0.01f + (float)(rng() % 1000) / 1000.0f;
                        st.zStep = ((float)(rng() % 1000) - 500.0f) * 1e-6f;
                        st.uzStep = ((float)(rng() % 1000) - 500.0f) * 0.05f;
                        st.vzStep = ((float)(rng() % 1000) - 500.0f) * 0.05f;
                        st.zStep16 = 16 * st.zStep, st.uzStep16 = 16 * st.uzStep;
                        st.vzStep16 = 16 * st.vzStep;
                        s.uOverZ = ((float)(rng() % 100000) - 50000.0f) * 0.01f;
                        s.vOverZ = ((float)(rng() % 100000) - 50000.0f) * 0.01f;
                        st.uBias = rng() & 1 ? 32768 : 32767;
                        canvas.clear(0, 0);
                        family[0](s, st);
                        std::vector<uint8_t> generic = canvas.rawColor();
                        canvas.clear(0, 0);
                        family[member](s, st);
                        ASSERT_EQ(canvas.rawColor(), generic)
                            << kFamilyNames[kind == SPANKIND_PERSP][bpp == 16][light] << " W" << w
                            << " trial " << trial;
                        ASSERT_TRUE(canvas.guardsIntact());
                    }
                }
        }
    }
    // Levels of other row lengths take the generic member.
    for (int32_t rowBytes : {1, 2, 4, 512, 24, 0, -8}) EXPECT_EQ(rastTexel_Member(rowBytes), 0);
    EXPECT_EQ(rastTexel_Member(8), 1);
    EXPECT_EQ(rastTexel_Member(256), 6);
    // 16-bit unlit and flat are one routine.
    for (int kind : {SPANKIND_AFFINE, SPANKIND_PERSP})
        for (int m = 0; m < RASTTEXEL_MEMBERS; ++m)
            EXPECT_EQ(rastSpanBufferSpans_Family(kind, 16, 0)[m],
                      rastSpanBufferSpans_Family(kind, 16, 1)[m]);
    EXPECT_EQ(rastSpanBufferSpans_Family(SPANKIND_PERSP, 24, 0), nullptr);
}

// Both builds of the perspective list drawers draw the same pixels and
// depths: random span lists, long enough for every vector step and its
// overlapping last one, at every width member and the generic one, on levels
// of at most and of more than 65536 texels, at the built-in depth shift and
// others, and one canvas without depth. 8-bit lists draw rounding toward
// zero, as the emitter has them.
TEST(rastSpanBufferSpansTest, AvxListDrawersDrawWhatTheBaselineOnesDraw) {
    if (!rastSpanBufferSpans_HasAvx2() || !rastSpanBufferSpans_PerspListsAvx2(8, 0))
        GTEST_SKIP() << "no AVX2 build or processor";
    std::mt19937 rng(38);
    TestColormap cm;
    struct Shape {
        int32_t w, h;
    };
    // Members 8..256 wide, 256 x 512 and 512 x 256 (the generic member)
    // past 65536 texels, 2 x 2 (generic).
    const Shape shapes[] = {{8, 64},    {16, 16},   {32, 128},  {64, 64}, {128, 32},
                            {256, 256}, {256, 512}, {512, 256}, {2, 2}};
    for (int bpp : {8, 16})
        for (int depthShift : {6, 0, 16, -1}) {
            TestCanvas canvas(640, 24, bpp, depthShift);
            for (const Shape& shape : shapes) {
                Level level(shape.w, shape.h, (uint32_t)rng());
                for (int light = 0; light < 3; ++light) {
                    const tSpanListDrawer* base = rastSpanBufferSpans_PerspListsBase(bpp, light);
                    const tSpanListDrawer* wide = rastSpanBufferSpans_PerspListsAvx2(bpp, light);
                    const int member = rastTexel_Member(shape.w);
                    tSpanDrawState st = level.state(cm, (int32_t)(rng() % 3));
                    st.zStep = ((float)(rng() % 1000) - 500.0f) * 2e-6f;
                    st.uzStep = ((float)(rng() % 1000) - 500.0f) * 0.05f;
                    st.vzStep = ((float)(rng() % 1000) - 500.0f) * 0.05f;
                    st.zStep16 = 16 * st.zStep, st.uzStep16 = 16 * st.uzStep;
                    st.vzStep16 = 16 * st.vzStep;
                    st.zStepFixed = (int32_t)(rng() % 4000) - 2000;
                    st.uBias = rng() & 1 ? 32768 : 32767;
                    std::vector<tSpan> spans(24);
                    for (int32_t y = 0; y < 24; ++y) {
                        tSpan& s = spans[y];
                        s = {};
                        s.y = y;
                        s.count = 1 + (int32_t)(rng() % (y < 8 ? 20 : 300));
                        s.x = (int32_t)(rng() % (640 - s.count + 1));
                        s.light = (int32_t)(rng() % (80 << 16)) - (8 << 16);
                        s.lightStep = (int32_t)(rng() % 40000) - 20000;
                        s.invZ = 0.05f + (float)(rng() % 1000) / 1000.0f;
                        s.uOverZ = ((float)(rng() % 100000) - 50000.0f) * 0.01f;
                        s.vOverZ = ((float)(rng() % 100000) - 50000.0f) * 0.01f;
                        s.next = y + 1 < 24 ? &spans[y + 1] : nullptr;
                    }
                    auto draw = [&](tSpanListDrawer f) {
                        canvas.clear(0, 0);
                        if (bpp == 8) {
                            tRastTowardZero rounding;
                            f(spans.data(), st);
                        } else {
                            f(spans.data(), st);
                        }
                        std::vector<uint8_t> out = canvas.rawColor();
                        if (depthShift >= 0)
                            for (int32_t y = 0; y < 24; ++y)
                                for (int32_t x = 0; x < 640; ++x) {
                                    out.push_back((uint8_t)*canvas.depthAt(x, y));
                                    out.push_back((uint8_t)(*canvas.depthAt(x, y) >> 8));
                                }
                        EXPECT_TRUE(canvas.guardsIntact());
                        return out;
                    };
                    ASSERT_EQ(draw(wide[member]), draw(base[member]))
                        << bpp << "-bit, light " << light << ", depth shift " << depthShift
                        << ", level " << shape.w << " x " << shape.h;
                }
            }
        }
    // PerspLists hands out the AVX2 build here, unless told not to.
    EXPECT_EQ(rastSpanBufferSpans_PerspLists(16, 2), rastSpanBufferSpans_PerspListsAvx2(16, 2));
    rastSpanBufferSpans_AllowAvx2(false);
    EXPECT_EQ(rastSpanBufferSpans_PerspLists(16, 2), rastSpanBufferSpans_PerspListsBase(16, 2));
    rastSpanBufferSpans_AllowAvx2(true);
}

// The run kernel's pixels, one texel fetch a pixel, as the unlit 8-bit list
// drawers must draw them.
struct KernelRuns {
    uint8_t* d;
    tTexLevel t;
    void run(int32_t n, int32_t u, int32_t du, int32_t v, int32_t dv, bool) {
        for (int32_t i = 0; i < n; ++i, u = rastFixed_Add(u, du), v = rastFixed_Add(v, dv))
            *d++ = rastTexel_Fetch<0>(t, u, v);
    }
};

// Every span length up to three runs at every column phase of the grid:
// heads, tails and spans without full runs of each length, through each
// build of the list drawers, against the run kernel drawing the same span.
TEST(rastSpanBufferSpansTest, ListDrawersDrawEveryRunLengthAsTheRunKernel) {
    TestColormap cm;
    Level level(64, 32, 9u);
    TestCanvas canvas(96, 1, 8);
    tSpanDrawState st = level.state(cm, 1);
    st.zStep = 1e-4f, st.uzStep = 0.7f, st.vzStep = -0.3f;
    st.zStep16 = 16 * st.zStep, st.uzStep16 = 16 * st.uzStep, st.vzStep16 = 16 * st.vzStep;
    const tTexLevel t = {st.texels, st.widthShift, (uint32_t)st.uMask, (uint32_t)st.vMask};
    std::vector<const tSpanListDrawer*> builds = {rastSpanBufferSpans_PerspListsBase(8, 0)};
    if (rastSpanBufferSpans_HasAvx2() && rastSpanBufferSpans_PerspListsAvx2(8, 0))
        builds.push_back(rastSpanBufferSpans_PerspListsAvx2(8, 0));
    for (int32_t x = 0; x < 16; ++x)
        for (int32_t count = 1; count <= 48; ++count) {
            tSpan s = {};
            s.x = x, s.count = count, s.y = 0;
            s.invZ = 0.02f, s.uOverZ = 1.5f, s.vOverZ = 0.25f;
            canvas.clear(0, 0);
            KernelRuns ref = {canvas.pixel8(x, 0), t};
            {
                tRastTowardZero rounding;
                rastPersp_Span<RASTCONV_TRUNC>(x, count, s.invZ, s.uOverZ, s.vOverZ,
                                               {st.zStep, st.uzStep, st.vzStep, st.zStep16,
                                                st.uzStep16, st.vzStep16, st.mipLevel, st.uBias,
                                                st.vBias},
                                               ref);
            }
            const std::vector<uint8_t> want = canvas.rawColor();
            for (const tSpanListDrawer* lists : builds)
                for (int member : {0, rastTexel_Member(64)}) {
                    canvas.clear(0, 0);
                    {
                        tRastTowardZero rounding;
                        lists[member](&s, st);
                    }
                    ASSERT_EQ(canvas.rawColor(), want)
                        << "x " << x << ", count " << count << ", member " << member;
                }
        }
}

uint8_t columnTexel(int32_t x, int32_t) {
    return (uint8_t)(x + 1);
}
uint8_t rowTexel(int32_t, int32_t y) {
    return (uint8_t)(y + 1);
}

// One pixel through a perspective or affine member with 1/z = 1: the texel
// at (u, v) in texels of level 0.
uint32_t onePixel(int kind, int bpp, int light, const Level& level, TestColormap& cm, float u,
                  float v, int32_t mip = 0, int32_t lightFixed = 63 << 16) {
    TestCanvas canvas(32, 1, bpp);
    tSpanDrawState st = level.state(cm, mip);
    tSpan s = {};
    s.x = 16, s.count = 1, s.y = 0, s.invZ = 1.0f;
    s.uOverZ = u, s.vOverZ = v;
    s.u = stdMath_FloorToInt(u * 65536.0f) >> mip, s.v = stdMath_FloorToInt(v * 65536.0f) >> mip;
    s.light = lightFixed;
    if (bpp == 16 && light == 0) st.colorRow16 += 63 * 256; // as the unlit setups leave it
    const tSpanDrawer* family = rastSpanBufferSpans_Family(kind, bpp, light);
    family[rastTexel_Member(1 << level.log2w)](s, st);
    EXPECT_TRUE(canvas.guardsIntact());
    return canvas.pixel(16, 0);
}

TEST(rastSpanBufferSpansTest, TexelsWrapAndShiftToTheMipLevel) {
    TestColormap cm;
    Level columns(64, 64, columnTexel), rows(64, 64, rowTexel);
    for (int kind : {SPANKIND_AFFINE, SPANKIND_PERSP})
        for (int bpp : {8, 16}) {
            auto col = [&](float u, int32_t mip = 0) {
                return onePixel(kind, bpp, 0, columns, cm, u, 0, mip) & 0xFF;
            };
            auto row = [&](float v) { return onePixel(kind, bpp, 0, rows, cm, 0, v) & 0xFF; };
            std::string name = std::to_string(kind) + "/" + std::to_string(bpp);
            EXPECT_EQ(col(-2.25f), 63u) << name;   // -2.25 + a half is -1.75: column 62
            EXPECT_EQ(col(65.0f), 2u) << name;     // width + 1: column 1
            EXPECT_EQ(row(-1.0f), 64u) << name;    // negative rows wrap to the bottom
            EXPECT_EQ(col(11.25f, 1), 7u) << name; // level 1: 5.625 + a half, column 6
        }
}

TEST(rastSpanBufferSpansTest, LightRowsWrapAndUnlitIsFullLight) {
    TestColormap cm; // 16-bit entry (r, c) is r << 8 | c; 8-bit row r maps to r
    Level flat(8, 8, columnTexel);
    for (int kind : {SPANKIND_AFFINE, SPANKIND_PERSP}) {
        EXPECT_EQ(onePixel(kind, 16, 2, flat, cm, 0, 0, 0, -16384) >> 8, 63u); // -0.25
        EXPECT_EQ(onePixel(kind, 16, 2, flat, cm, 0, 0, 0, 64 << 16 | 32768) >> 8, 0u);
        EXPECT_EQ(onePixel(kind, 8, 2, flat, cm, 0, 0, 0, -16384), 63u);
        EXPECT_EQ(onePixel(kind, 16, 0, flat, cm, 2.5f, 0), 63u << 8 | 4); // column 3, row 63
        EXPECT_EQ(onePixel(kind, 8, 0, flat, cm, 2.5f, 0), 4u);
    }
}

// The light rows along a span of 48 pixels from column 16 (a full run and a
// tail of 16) rising by 0.75 of a row a pixel.
std::vector<uint32_t> gouraudRows(int kind, int bpp) {
    TestColormap cm;
    Level flat(8, 8, columnTexel);
    TestCanvas canvas(64, 1, bpp);
    tSpanDrawState st = flat.state(cm);
    tSpan s = {};
    s.x = 16, s.count = 48, s.y = 0, s.invZ = 1.0f;
    s.light = 0, s.lightStep = 49152;
    rastSpanBufferSpans_Family(kind, bpp, 2)[0](s, st);
    std::vector<uint32_t> out;
    for (int x = 16; x < 64; ++x)
        out.push_back(bpp == 8 ? canvas.pixel(x, 0) : canvas.pixel(x, 0) >> 8);
    return out;
}

TEST(rastSpanBufferSpansTest, EightBitPerspectiveGouraudLightsFullRunsInPairs) {
    std::vector<uint32_t> pairs = gouraudRows(SPANKIND_PERSP, 8);
    for (int i = 0; i < 48; ++i) {
        // The two full runs (the first 32 pixels) take rows every second
        // pixel; the tail of 16 every pixel.
        int k = i < 32 ? i & ~1 : i;
        EXPECT_EQ(pairs[i], (uint32_t)((k * 49152) >> 16)) << i;
    }
    // 16-bit perspective and every affine member light each pixel.
    for (auto [kind, bpp] :
         {std::pair{SPANKIND_PERSP, 16}, {SPANKIND_AFFINE, 8}, {SPANKIND_AFFINE, 16}}) {
        std::vector<uint32_t> each = gouraudRows(kind, bpp);
        for (int i = 0; i < 48; ++i) EXPECT_EQ(each[i], (uint32_t)((i * 49152) >> 16)) << i;
    }
}

TEST(rastSpanBufferSpansTest, KeySpansSkipTexelZeroAndItsDepth) {
    TestColormap cm;
    // Columns alternate texel 0 and texel c + 1.
    Level holes(8, 8, [](int32_t x, int32_t) { return (uint8_t)(x & 1 ? x + 1 : 0); });
    for (int kind : {SPANKIND_AFFINE, SPANKIND_PERSP})
        for (int bpp : {8, 16})
            for (int light = 0; light < 3; ++light) {
                TestCanvas canvas(16, 1, bpp);
                canvas.clear(0xEE, 0x1234);
                tSpanDrawState st = holes.state(cm);
                st.zStepFixed = 64 * 3; // 3 depth units a pixel
                tSpan s = {};
                s.x = 2, s.count = 8, s.y = 0, s.invZ = 0.5f;
                s.u = 0, s.uStep = 65536;   // affine: one texel a pixel, no bias
                s.uOverZ = 0, s.vOverZ = 0; // perspective: u = x - 2
                st.zStep = 0, st.uzStep = 0.5f, st.zStep16 = 0, st.uzStep16 = 8;
                s.light = 63 << 16;
                rastSpanBufferSpans_KeySpan(kind, bpp, light)(s, st);
                for (int i = 0; i < 8; ++i) {
                    int x = 2 + i;
                    bool drawn = i & 1; // texel column i
                    uint32_t c = canvas.pixel(x, 0) & 0xFF;
                    // 8-bit flat reads row 0 here, gouraud row 63.
                    uint32_t lit = bpp == 16 || light == 0 ? (uint32_t)i + 1 : light == 1 ? 0 : 63;
                    EXPECT_EQ(c, drawn ? lit : 0xEEu)
                        << kind << " " << bpp << " " << light << " px " << i;
                    EXPECT_EQ(*canvas.depthAt(x, 0), drawn ? 512 + 3 * i : 0x1234) << i;
                }
                EXPECT_EQ(canvas.pixel(1, 0) & 0xFF, 0xEEu);
                EXPECT_EQ(canvas.pixel(10, 0) & 0xFF, 0xEEu);
                EXPECT_TRUE(canvas.guardsIntact());
            }
    EXPECT_EQ(rastSpanBufferSpans_KeySpan(SPANKIND_AFFINE, 32, 0), nullptr);
}

} // namespace
