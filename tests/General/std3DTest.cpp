#include "General/std3D.h"

#include <cstring>
#include <vector>

#include "General/stdColor.h"
#include "General/stdPalEffects.h"
#include "MemoryDisplay.h"
#include "Recording3D.h"
#include "TestHost.h"

namespace {

const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
const tColorFormat k555 = {STDCOLOR_RGB, 16, 5, 5, 5, 10, 5, 0, 3, 3, 3, 0, 0, 0};

// A full-screen 640 x 480 16-bit mode in memory with a recording 3-D device
// open on it.
class std3DTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        md.outputs.push_back(memoryDisplay_Output("Main", {{640, 480}}, 1));
        memoryDisplay_Install(&md);
        rec.devices.push_back(recording3D_Device(1, 1));
        rec.formats = recording3D_Formats();
        recording3D_Install(&rec);
        std3D_SetTextureLimits(1, 1, 256, 256);
        std3D_SetTextureBudget(STD3D_DEFAULT_TEXEL_BUDGET);
    }
    void TearDown() override {
        for (tVBuffer* b : made) stdDisplay_FreeVBuffer(b);
        std3D_Shutdown();
        stdDisplay_CloseForFatal();
        recording3D_Install(nullptr);
        memoryDisplay_Install(nullptr);
        stdPalEffects_ResetState(&stdPalEffects_state);
        HostTest::TearDown();
    }
    // Opens the display (mode of the given 16-bit layout) and the 3-D device.
    void open(int greenBits = 6, int zBuffer = 1) {
        ASSERT_EQ(stdDisplay_Startup(), 1);
        ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
        const tDisplayState* st = stdDisplay_GetState();
        int index = -1;
        for (int i = 0; i < st->numModes; ++i)
            if (st->modes[i].format.width == 640 && st->modes[i].format.colorFormat.bpp == 16)
                index = i;
        ASSERT_GE(index, 0);
        // The full-screen device offers 5-6-5; a 5-5-5 mode is made by hand.
        if (greenBits == 5) const_cast<tDisplayState*>(st)->modes[index].format.colorFormat = k555;
        ASSERT_EQ(stdDisplay_SetMode(index, nullptr, 1), 1);
        ASSERT_EQ(std3D_Startup(), 1);
        ASSERT_EQ(std3D_OpenDevice(0, zBuffer), 1);
        rec.batches.clear();
    }
    tVBuffer* texture(int w, int h, const tColorFormat& f = k8) {
        tVBufferFormat vf;
        memset(&vf, 0, sizeof vf);
        vf.width = w;
        vf.height = h;
        vf.colorFormat = f;
        tVBuffer* b = stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * f.bpp / 8; ++x)
                b->pixels[y * b->format.strideBytes + x] = (uint8_t)(x + y * 16);
        made.push_back(b);
        return b;
    }
    // A batch of count triangles over three vertices.
    void batch(const std::vector<t3DTriangle>& tris) {
        t3DVertex v[3] = {};
        ASSERT_EQ(std3D_StartBatch(), 1);
        ASSERT_EQ(std3D_AddVertices(v, 3), 1);
        ASSERT_EQ(std3D_AddProcessVertices(), 1);
        ASSERT_EQ(std3D_AddTriangles(tris.data(), (int)tris.size()), 1);
        ASSERT_EQ(std3D_ExecuteBatch(), 1);
    }
    int count(const Recording3D::Batch& b, int op) {
        int n = 0;
        for (const t3DInstruction& in : b.instructions) n += in.op == op;
        return n;
    }
    MemoryDisplay md;
    Recording3D rec;
    std::vector<tVBuffer*> made;
};

TEST_F(std3DTest, StartsOnlyOnAFullScreenDevice) {
    ASSERT_EQ(stdDisplay_Startup(), 1);
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    EXPECT_EQ(std3D_Startup(), 0); // the window device
    stdDisplay_CloseDevice();
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    rec.failStartup = 1;
    EXPECT_EQ(std3D_Startup(), 0);
    rec.failStartup = 0;
    ASSERT_EQ(std3D_Startup(), 1);
    EXPECT_EQ(std3D_GetNumDevices(), 1);
    EXPECT_EQ(std3D_OpenDevice(0, 1), 0); // no mode yet
    EXPECT_EQ(std3D_OpenDevice(1, 1), 0);
}

TEST_F(std3DTest, OpeningSendsEveryRenderState) {
    rec.devices[0].maxVertexCount = 1000;
    open();
    EXPECT_EQ(rec.width, 640);
    EXPECT_EQ(rec.zBuffer, 1);
    EXPECT_EQ(std3D_GetVertexLimit(), 512);
    EXPECT_EQ(std3D_GetZCompare(), STD3D_CMPCAPS_GREATER);
    EXPECT_EQ(std3D_GetRenderOptions(), 0x19B3u);
    // The states went out as one batch of 25 pairs within a scene.
    std3D_SetRenderOptions(0x19B3);
    ASSERT_EQ(rec.batches.size(), 1u);
    const Recording3D::Batch& b = rec.batches[0];
    EXPECT_NE(b.scene, 0);
    ASSERT_EQ(b.pairs.size(), 25u);
    const uint32_t expected[25][2] = {
        {STD3D_RS_TEXTUREPERSPECTIVE, 1},
        {STD3D_RS_TEXTUREMAG, 2},
        {STD3D_RS_TEXTUREMIN, 2},
        {STD3D_RS_SUBPIXEL, 1},
        {STD3D_RS_SUBPIXELX, 1},
        {STD3D_RS_WRAPU, 0},
        {STD3D_RS_WRAPV, 0},
        {STD3D_RS_ALPHABLENDENABLE, 0},
        {STD3D_RS_TEXTUREMAPBLEND, 2},
        {STD3D_RS_SRCBLEND, STD3D_BLEND_ONE},
        {STD3D_RS_DESTBLEND, STD3D_BLEND_ZERO},
        {STD3D_RS_ALPHATESTENABLE, 1},
        {STD3D_RS_ALPHAFUNC, STD3D_CMP_NOTEQUAL},
        {STD3D_RS_STIPPLEDALPHA, 0},
        {STD3D_RS_SHADEMODE, 2},
        {STD3D_RS_MONOENABLE, 1},
        {STD3D_RS_SPECULARENABLE, 0},
        {STD3D_RS_FOGENABLE, 0},
        {STD3D_RS_FILLMODE, 3},
        {STD3D_RS_DITHERENABLE, 1},
        {STD3D_RS_ANTIALIAS, 0},
        {STD3D_RS_ZENABLE, 1},
        {STD3D_RS_ZWRITEENABLE, 1},
        {STD3D_RS_ZFUNC, STD3D_CMP_GREATER},
        {STD3D_RS_CULLMODE, 1},
    };
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(b.pairs[i].state, expected[i][0]) << i;
        EXPECT_EQ(b.pairs[i].value, expected[i][1]) << i;
    }
}

TEST_F(std3DTest, VertexLimitAndDepthFromTheDevice) {
    struct Case {
        uint32_t maxVertices;
        int zBuffer;
        int compareCaps;
        int limit;
        int zFunc;
    } cases[] = {
        {1000, 1, 0xFF, 512, STD3D_CMP_GREATER},
        {300, 1, 0x02, 300, STD3D_CMP_LESS},
        {0, 0, 0xFF, 512, STD3D_CMP_GREATER},
        {0, 0, 0x02, 512, STD3D_CMP_LESS},
    };
    for (const Case& c : cases) {
        rec.devices[0].maxVertexCount = c.maxVertices;
        rec.devices[0].zBuffer = c.zBuffer;
        rec.devices[0].zCompareCaps = c.compareCaps;
        open();
        EXPECT_EQ(std3D_GetVertexLimit(), c.limit);
        std3D_SetRenderOptions(0x19B3);
        // Without a depth buffer nothing is tested or written, and the
        // compare function still follows the device.
        EXPECT_EQ(rec.lastState(STD3D_RS_ZENABLE), c.zBuffer);
        EXPECT_EQ(rec.lastState(STD3D_RS_ZWRITEENABLE), c.zBuffer);
        EXPECT_EQ(rec.lastState(STD3D_RS_ZFUNC), c.zFunc);
        std3D_Shutdown();
        stdDisplay_CloseForFatal();
    }
}

TEST_F(std3DTest, OnlyChangedStateGroupsAreSent) {
    open();
    // Flags equal to those in force send nothing.
    batch({{0, 1, 2, 0x19B3, nullptr}});
    EXPECT_EQ(count(rec.batches[0], STD3D_OP_STATE), 1); // the texture handle only
    struct Case {
        uint32_t from, to;
        int pairs;
    } cases[] = {
        {0x19B3, 0x19B3 | STD3D_FOG, 1 + 5},              // fog on: five pairs
        {0x19B3 | STD3D_FOG, 0x19B3, 1 + 1},              // fog off: one
        {0x19B3, 0x19B3 | STD3D_MONO_OFF, 1 + 1},         //
        {0x19B3, 0x19B3 | STD3D_ALPHA_BLEND, 1 + 4},      //
        {0x19B3, 0x19B3 & ~STD3D_Z_WRITE, 1 + 2},         //
        {0x19B3, 0x33 | STD3D_Z_TEST | STD3D_Z_WRITE, 1}, // bits of no group
        {0x19B3, 0x33 | STD3D_MONO_OFF | STD3D_FOG, 1 + 1 + 2 + 5},
    };
    for (const Case& c : cases) {
        rec.batches.clear();
        batch({{0, 1, 2, c.from, nullptr}});
        batch({{0, 1, 2, c.to, nullptr}});
        EXPECT_EQ((int)rec.batches[1].pairs.size(), c.pairs) << std::hex << c.from << " " << c.to;
    }
    std3D_SetStateFlags(0x19B3);
    rec.batches.clear();
    batch({{0, 1, 2, 0x19B3 & ~STD3D_Z_TEST, nullptr}});
    EXPECT_EQ(rec.lastState(STD3D_RS_ZFUNC), STD3D_CMP_ALWAYS);
    batch({{0, 1, 2, 0x19B3, nullptr}});
    EXPECT_EQ(rec.lastState(STD3D_RS_ZFUNC), STD3D_CMP_GREATER);
}

TEST_F(std3DTest, TrianglesGoInRunsByTextureAndState) {
    open();
    t3DTexture a = {}, b = {};
    a.handle = 7;
    b.handle = 9;
    std::vector<t3DTriangle> ten(10, t3DTriangle{0, 1, 2, 0x19B3 | STD3D_FOG, &a});
    batch(ten);
    const Recording3D::Batch& r = rec.batches[0];
    EXPECT_LE(count(r, STD3D_OP_STATE), 2); // one state change, one texture
    ASSERT_EQ(count(r, STD3D_OP_TRIANGLES), 1);
    for (const t3DInstruction& in : r.instructions)
        if (in.op == STD3D_OP_TRIANGLES) {
            EXPECT_EQ(in.count, 10);
        }
    EXPECT_EQ(r.instructions.back().op, STD3D_OP_EXIT);
    EXPECT_EQ(r.instructions[0].op, STD3D_OP_PROCESS);
    EXPECT_EQ(r.instructions[0].count, 3);

    // a a b b a (untextured): four runs, a texture change before each, and
    // the untextured run names handle 0.
    rec.batches.clear();
    const uint32_t f = 0x19B3;
    batch({{0, 1, 2, f, &a},
           {2, 1, 0, f, &a},
           {0, 1, 2, f, &b},
           {0, 1, 2, f, &b},
           {0, 1, 2, f, &a},
           {0, 2, 1, f, nullptr}});
    std::vector<uint32_t> handles;
    std::vector<int> runs;
    for (const t3DInstruction& in : rec.batches[0].instructions) {
        if (in.op == STD3D_OP_TRIANGLES) runs.push_back(in.count);
    }
    for (const t3DStatePair& p : rec.batches[0].pairs)
        if (p.state == STD3D_RS_TEXTUREHANDLE) handles.push_back(p.value);
    EXPECT_EQ(runs, (std::vector<int>{2, 2, 1, 1}));
    EXPECT_EQ(handles, (std::vector<uint32_t>{7, 9, 7, 0}));
    EXPECT_EQ(rec.batches[0].triangles[3], 2); // the second triangle, as given
    EXPECT_EQ(rec.batches[0].triangles[17], 1);

    // The vertex limit holds.
    std::vector<t3DVertex> many(std3D_GetVertexLimit() + 1);
    ASSERT_EQ(std3D_StartBatch(), 1);
    EXPECT_EQ(std3D_AddVertices(many.data(), (int)many.size()), 0);
    EXPECT_EQ(std3D_AddVertices(many.data(), (int)many.size() - 1), 1);
    EXPECT_EQ(std3D_AddVertices(many.data(), 1), 0);
    std::vector<t3DTriangle> tooMany(std3D_GetVertexLimit() + 1, t3DTriangle{0, 1, 2, f, nullptr});
    EXPECT_EQ(std3D_AddTriangles(tooMany.data(), (int)tooMany.size()), 0);
    EXPECT_EQ(std3D_ExecuteBatch(), 1);
}

TEST_F(std3DTest, TexelTablesFromThePalette) {
    // A device with alpha textures and no blending gets all three tables.
    rec.devices[0] = recording3D_Device(1, 0);
    uint8_t pal[768];
    for (int i = 0; i < 768; ++i) pal[i] = (uint8_t)(i * 7);
    for (int green : {6, 5}) {
        // A 5-5-5 mode finds the device's own 5-5-5 format when it has one.
        rec.formats = recording3D_Formats();
        if (green == 5) rec.formats.push_back({k555, 3});
        open(green);
        std3D_SetPalette(pal, 90);
        const uint16_t* display = std3D_GetTexelTable(0);
        const uint16_t* keyed = std3D_GetTexelTable(1);
        const uint16_t* trans = std3D_GetTexelTable(2);
        for (int i : {0, 1, 77, 255}) {
            int r = pal[i * 3], g = pal[i * 3 + 1], b = pal[i * 3 + 2];
            uint16_t want = green == 6 ? (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
                                       : (uint16_t)((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
            EXPECT_EQ(display[i], want) << i;
            // 5-5-5-1: alpha in bit 0, clear for entry 0 only.
            uint16_t rgb5551 = (uint16_t)((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1);
            EXPECT_EQ(keyed[i], rgb5551 | (i ? 1 : 0)) << i;
            // 4-4-4-4 with the translucent alpha 90 >> 4 = 5.
            uint16_t rgb4444 = (uint16_t)((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4);
            EXPECT_EQ(trans[i], rgb4444 | (i ? 5 : 0)) << i;
        }
        std3D_Shutdown();
        stdDisplay_CloseForFatal();
    }
}

TEST_F(std3DTest, OverlayColourFromTheAdditiveEffect) {
    struct Case {
        int r, g, b, stippled;
        int drawn;
        uint32_t color;
    } cases[] = {
        {200, 100, 0, 0, 1, 179u << 24 | 255 << 16 | 127 << 8},
        {200, 100, 0, 1, 1, 147u << 24 | 255 << 16 | 127 << 8},
        {0, 0, 1, 0, 0, 0}, // alpha 0.9: nothing
        {0, 0, 2, 0, 1, 1u << 24 | 255},
        {400, 0, 0, 0, 1, 255u << 24 | 255 << 16},
        // Every non-zero add negative: nothing is drawn and nothing is
        // divided by zero.
        {-50, 0, 0, 0, 0, 0},
        {-50, -20, -10, 0, 0, 0},
        {100, -100, 0, 0, 1, 89u << 24 | 255 << 16}, // 100 x 0.9f is just below 90
    };
    for (const Case& c : cases) {
        uint32_t color = 0;
        EXPECT_EQ(std3D_OverlayColor(c.r, c.g, c.b, c.stippled, &color), c.drawn) << c.r;
        if (c.drawn) {
            EXPECT_EQ(color, c.color) << std::hex << color;
        }
    }
}

TEST_F(std3DTest, OverlayIsAQuadOverTheView) {
    open();
    std3D_SetViewRect(10, 20, 300, 200);
    stdPalEffects_state.changed = 1;
    stdPalEffects_state.combined.addRed = 200;
    stdPalEffects_state.combined.addGreen = 100;
    std3D_DrawOverlay();
    ASSERT_EQ(rec.batches.size(), 1u);
    const Recording3D::Batch& b = rec.batches[0];
    EXPECT_NE(b.scene, 0);
    ASSERT_EQ(b.vertices.size(), 4u);
    EXPECT_EQ(b.vertices[0].color, 0xB3FF7F00u);
    EXPECT_EQ(b.vertices[2].x, 310.0f);
    EXPECT_EQ(b.vertices[2].y, 220.0f);
    EXPECT_EQ(b.triangles, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(rec.lastState(STD3D_RS_ALPHABLENDENABLE), 1);
    EXPECT_EQ(rec.lastState(STD3D_RS_ZWRITEENABLE), 0);
    EXPECT_EQ(rec.lastState(STD3D_RS_ZFUNC), STD3D_CMP_ALWAYS);

    // Negative adds draw nothing.
    rec.batches.clear();
    stdPalEffects_state.combined.addRed = -200;
    stdPalEffects_state.combined.addGreen = 0;
    std3D_DrawOverlay();
    EXPECT_TRUE(rec.batches.empty());

    // Without blending the colour is a translucent texture, made and
    // released again.
    std3D_Shutdown();
    stdDisplay_CloseForFatal();
    rec.devices[0] = recording3D_Device(1, 0);
    open();
    stdPalEffects_state.combined.addRed = 200;
    std3D_DrawOverlay();
    ASSERT_EQ(rec.uploads.size(), 1u);
    EXPECT_EQ(rec.uploads[0].width, 32);
    EXPECT_EQ(rec.uploads[0].format, 2);
    EXPECT_EQ(rec.uploads[0].texels[0], 0xF00B); // red 15, alpha 179 >> 4
    EXPECT_TRUE(rec.live.empty());
    EXPECT_EQ(std3D_GetCacheCount(), 0);
    EXPECT_EQ(rec.batches.back().vertices[0].color, 0xFFFFFFFFu);
}

TEST_F(std3DTest, TextureSizes) {
    open();
    struct Case {
        int square, minSide, w, h, outW, outH;
    } cases[] = {
        {1, 1, 64, 16, 64, 64},
        {0, 32, 16, 16, 32, 32},
        {0, 1, 300, 2, 256, 2},
        {0, 1, 0, 0, 1, 1},
        {1, 32, 8, 8, 32, 32},
        // A minimum from the settings above the maximum is held to it.
        {0, 512, 16, 16, 256, 256},
    };
    for (const Case& c : cases) {
        rec.devices[0].squareOnly = c.square;
        std3D_Shutdown();
        stdDisplay_CloseForFatal();
        open();
        std3D_SetTextureLimits(c.minSide, c.minSide, 256, 256);
        int w, h;
        std3D_GetTextureSize(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
    }
    // The same clamp holds for uploads: a 16 x 16 texture with minimum 512
    // becomes 256 x 256 of 16 x 16 copies.
    t3DTexture e = {};
    std3D_SetTextureLimits(512, 512, 256, 256);
    ASSERT_EQ(std3D_LoadTexture(texture(16, 16), &e, 0, 0), 1);
    EXPECT_EQ(e.width, 256u);
    EXPECT_EQ(e.height, 256u);
    std3D_Shutdown(); // the entries live on this stack
}

TEST_F(std3DTest, SmallAndOddTexturesAreTiled) {
    uint8_t pal[768];
    for (int i = 0; i < 768; ++i) pal[i] = (uint8_t)i;
    struct Case {
        int square, minSide, w, h, outW, outH;
    } cases[] = {
        {0, 32, 16, 8, 32, 32},  // 2 x 4 copies
        {1, 1, 16, 8, 16, 16},   // 1 x 2 copies
        {0, 32, 24, 32, 24, 32}, // floor(32 / 24 + 0.5) = 1 copy
    };
    for (const Case& c : cases) {
        rec.devices[0].squareOnly = c.square;
        open();
        std3D_SetPalette(pal, 90);
        std3D_SetTextureLimits(c.minSide, c.minSide, 256, 256);
        rec.uploads.clear();
        tVBuffer* src = texture(c.w, c.h);
        t3DTexture e = {};
        ASSERT_EQ(std3D_LoadTexture(src, &e, 0, 0), 1);
        ASSERT_EQ(rec.uploads.size(), 1u);
        const Recording3D::Upload& u = rec.uploads[0];
        EXPECT_EQ(u.width, c.outW);
        EXPECT_EQ(u.height, c.outH);
        EXPECT_EQ(e.texels, (uint32_t)(c.outW * c.outH));
        EXPECT_EQ(e.alphaFormat, 0);
        const uint16_t* table = std3D_GetTexelTable(0);
        for (int y = 0; y < u.height; ++y)
            for (int x = 0; x < u.width; ++x)
                ASSERT_EQ(u.texels[y * u.width + x], table[src->pixels[(y % c.h) * c.w + x % c.w]])
                    << x << "," << y;
        std3D_Shutdown();
        stdDisplay_CloseForFatal();
    }
}

TEST_F(std3DTest, KeyedAndTranslucentUploads) {
    rec.devices[0] = recording3D_Device(1, 0);
    open();
    uint8_t pal[768] = {};
    std3D_SetPalette(pal, 90);
    tVBuffer* src = texture(8, 8);
    t3DTexture keyed = {}, trans = {}, both = {}, rgb = {};
    ASSERT_EQ(std3D_LoadTexture(src, &keyed, 1, 0), 1);
    ASSERT_EQ(std3D_LoadTexture(src, &trans, 0, 1), 1);
    ASSERT_EQ(std3D_LoadTexture(src, &both, 1, 1), 1);
    ASSERT_EQ(std3D_LoadTexture(texture(8, 8, k565), &rgb, 0, 0), 1);
    EXPECT_EQ(rec.uploads[0].format, 1);
    EXPECT_EQ(rec.uploads[1].format, 2);
    EXPECT_EQ(rec.uploads[2].format, 2);
    EXPECT_EQ(rec.uploads[3].format, 0);
    EXPECT_EQ(keyed.alphaFormat + trans.alphaFormat + both.alphaFormat + rgb.alphaFormat, 3);
    EXPECT_EQ(rec.uploads[0].texels[0], 0); // index 0: clear
    EXPECT_EQ(rec.uploads[0].texels[1], 1); // black but solid
    EXPECT_EQ(rec.uploads[1].texels[1], 5); // alpha 90
    uint16_t first;
    memcpy(&first, made.back()->pixels, 2);
    EXPECT_EQ(rec.uploads[3].texels[0], first); // 16-bit texels as they are
    for (const Recording3D::Upload& u : rec.uploads) EXPECT_EQ(u.colorKey, -1);

    // Without alpha textures the key goes to the device as a colour key.
    std3D_Shutdown();
    stdDisplay_CloseForFatal();
    rec.devices[0] = recording3D_Device(0, 0);
    open();
    std3D_SetPalette(pal, 90);
    t3DTexture plain = {};
    rec.uploads.clear();
    ASSERT_EQ(std3D_LoadTexture(src, &plain, 1, 0), 1);
    EXPECT_EQ(rec.uploads[0].format, 0);
    EXPECT_EQ(rec.uploads[0].colorKey, 0);
    // 24-bit sources have no defined conversion and are refused.
    tVBufferFormat vf = {};
    vf.width = vf.height = 4;
    vf.colorFormat = {STDCOLOR_RGB, 24, 8, 8, 8, 16, 8, 0, 0, 0, 0, 0, 0, 0};
    tVBuffer* deep = stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
    made.push_back(deep);
    t3DTexture refused = {};
    EXPECT_EQ(std3D_LoadTexture(deep, &refused, 0, 0), 0);
    EXPECT_EQ(refused.loaded, 0);
    std3D_Shutdown(); // the entries live on this stack
}

// 16-bit RGB texels take the layout of the format they are uploaded in:
// copied as they are into the display's, moved channel by channel into the
// formats with alpha, where the key becomes a clear texel and every other
// texel takes the alpha of its format's table.
TEST_F(std3DTest, SixteenBitTexelsTakeTheFormatTheyGoIn) {
    const uint16_t key = 0x0841; // a colour: the key is a texel value, not black
    const uint16_t texels[] = {key, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000};
    struct Case {
        const char* what;
        int alphaTextures, keyed, translucent;
        const tColorFormat* source;
        int format;
        uint16_t expected[6];
        int32_t colorKey;
    } cases[] = {
        {"keyed 5-6-5 into 5-5-5-1",
         1,
         1,
         0,
         &k565,
         1,
         {0, 0xF801, 0x07C1, 0x003F, 0xFFFF, 0x0001},
         -1},
        {"keyed 5-5-5 into 5-5-5-1",
         1,
         1,
         0,
         &k555,
         1,
         {0, 0xF001, 0x0FC1, 0x003F, 0xFFFF, 0x0001},
         -1},
        {"translucent 5-6-5 into 4-4-4-4, alpha 90",
         1,
         0,
         1,
         &k565,
         2,
         {0x0005, 0xF005, 0x0F05, 0x00F5, 0xFFF5, 0x0005},
         -1},
        {"keyed and translucent",
         1,
         1,
         1,
         &k565,
         2,
         {0, 0xF005, 0x0F05, 0x00F5, 0xFFF5, 0x0005},
         -1},
        {"plain 5-6-5 as it is", 1, 0, 0, &k565, 0, {key, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0}, -1},
        {"keyed without alpha textures: a colour key",
         0,
         1,
         0,
         &k565,
         0,
         {key, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0},
         key},
    };
    uint8_t pal[768] = {};
    for (const Case& c : cases) {
        rec.devices[0] = recording3D_Device(c.alphaTextures, 0);
        open();
        std3D_SetPalette(pal, 90);
        rec.uploads.clear();
        tVBuffer* src = texture(6, 1, *c.source);
        memcpy(src->pixels, texels, sizeof texels);
        stdDisplay_SetColorKey(src, key);
        t3DTexture e = {};
        ASSERT_EQ(std3D_LoadTexture(src, &e, c.keyed, c.translucent), 1) << c.what;
        ASSERT_EQ(rec.uploads.size(), 1u) << c.what;
        const Recording3D::Upload& u = rec.uploads[0];
        EXPECT_EQ(u.format, c.format) << c.what;
        EXPECT_EQ(u.colorKey, c.colorKey) << c.what;
        // Six texels are tiled to no other width here.
        ASSERT_EQ(u.width, 6) << c.what;
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(u.texels[x], c.expected[x]) << c.what << " texel " << x;
        std3D_Shutdown();
        stdDisplay_CloseForFatal();
    }
}

// The cache as a list from the least to the most recently used.
std::vector<t3DTexture*> cacheList() {
    std::vector<t3DTexture*> out;
    for (t3DTexture* e = std3D_GetOldestTexture(); e; e = e->next) out.push_back(e);
    return out;
}

TEST_F(std3DTest, TheCacheKeepsTexturesInOrderOfUse) {
    open();
    t3DTexture a = {}, b = {}, c = {};
    tVBuffer* src = texture(16, 16);
    ASSERT_EQ(std3D_StartBatch(), 1);
    for (t3DTexture* e : {&a, &b, &c}) ASSERT_EQ(std3D_LoadTexture(src, e, 0, 0), 1);
    EXPECT_EQ(cacheList(), (std::vector<t3DTexture*>{&a, &b, &c}));
    EXPECT_EQ(std3D_GetCacheCount(), 3);
    EXPECT_EQ(std3D_GetCacheTexels(), 3u * 256);
    std3D_TouchTexture(&c); // the newest: nothing moves
    EXPECT_EQ(cacheList(), (std::vector<t3DTexture*>{&a, &b, &c}));
    std3D_TouchTexture(&a);
    EXPECT_EQ(cacheList(), (std::vector<t3DTexture*>{&b, &c, &a}));
    std3D_TouchTexture(&c);
    EXPECT_EQ(cacheList(), (std::vector<t3DTexture*>{&b, &a, &c}));
    EXPECT_EQ(c.frameStamp, std3D_GetFrameStamp());
    EXPECT_EQ(std3D_GetCacheCount(), 3);

    std3D_FreeTextureCache();
    EXPECT_TRUE(cacheList().empty());
    EXPECT_EQ(a.loaded + b.loaded + c.loaded, 0);
    EXPECT_EQ(a.frameStamp, 0);
    EXPECT_TRUE(rec.live.empty());
    EXPECT_EQ(std3D_GetFrameStamp(), 1);

    // The only entry is both ends of the list, touched or not.
    ASSERT_EQ(std3D_LoadTexture(src, &a, 0, 0), 1);
    std3D_TouchTexture(&a);
    EXPECT_EQ(std3D_GetOldestTexture(), &a);
    EXPECT_EQ(std3D_GetNewestTexture(), &a);
    // Loading an entry that is still cached replaces its texture.
    ASSERT_EQ(std3D_LoadTexture(src, &a, 0, 0), 1);
    EXPECT_EQ(cacheList(), (std::vector<t3DTexture*>{&a}));
    EXPECT_EQ(rec.live.size(), 1u);
    std3D_Shutdown(); // the entries live on this stack
}

TEST_F(std3DTest, EvictionFreesOnlyTexturesTheBatchHasNotUsed) {
    open();
    std3D_SetTextureBudget(3 * 256); // three 16 x 16 textures
    tVBuffer* src = texture(16, 16);
    tVBuffer* big = texture(32, 16);
    t3DTexture a = {}, b = {}, c = {}, d = {}, e = {};
    ASSERT_EQ(std3D_StartBatch(), 1);
    for (t3DTexture* t : {&a, &b, &c}) ASSERT_EQ(std3D_LoadTexture(src, t, 0, 0), 1);
    ASSERT_EQ(std3D_ExecuteBatch(), 1);

    // All three were used by the batch being built: nothing is evicted and
    // the upload fails.
    ASSERT_EQ(std3D_StartBatch(), 1);
    for (t3DTexture* t : {&a, &b, &c}) std3D_TouchTexture(t);
    EXPECT_EQ(std3D_LoadTexture(src, &d, 0, 0), 0);
    EXPECT_EQ(d.loaded, 0);
    EXPECT_EQ(std3D_GetCacheCount(), 3);
    EXPECT_TRUE(rec.releases.empty());

    // The caller draws what it has, starts a new batch and tries once more:
    // now the least recently used goes.
    ASSERT_EQ(std3D_ExecuteBatch(), 1);
    ASSERT_EQ(std3D_StartBatch(), 1);
    std3D_TouchTexture(&c);
    ASSERT_EQ(std3D_LoadTexture(src, &d, 0, 0), 1);
    EXPECT_EQ(cacheList(), (std::vector<t3DTexture*>{&b, &c, &d}));
    EXPECT_EQ(a.loaded, 0);

    // A texture of two slots frees whole textures, oldest first, and stops
    // at the first one this batch used (c).
    ASSERT_EQ(std3D_LoadTexture(big, &e, 0, 0), 0);
    EXPECT_EQ(cacheList(), (std::vector<t3DTexture*>{&c, &d}));
    ASSERT_EQ(std3D_ExecuteBatch(), 1);
    ASSERT_EQ(std3D_StartBatch(), 1);
    // The walk frees whole textures until it has freed as many texels as
    // the new one needs, even where less would have fitted the budget.
    ASSERT_EQ(std3D_LoadTexture(big, &e, 0, 0), 1);
    EXPECT_EQ(cacheList(), (std::vector<t3DTexture*>{&e}));
    EXPECT_EQ(std3D_GetCacheTexels(), 2u * 256);

    // A device that runs out by itself is answered the same way, once per
    // walk.
    std3D_SetTextureBudget(STD3D_DEFAULT_TEXEL_BUDGET);
    rec.outOfMemory = 1;
    ASSERT_EQ(std3D_StartBatch(), 1);
    ASSERT_EQ(std3D_LoadTexture(src, &a, 0, 0), 1);
    EXPECT_EQ(cacheList(), (std::vector<t3DTexture*>{&a}));
    rec.outOfMemory = 10;
    EXPECT_EQ(std3D_LoadTexture(src, &b, 0, 0), 0);
    EXPECT_EQ(rec.outOfMemory, 9);
    std3D_Shutdown(); // the entries live on this stack
}

TEST_F(std3DTest, DepthClearsTheView) {
    open();
    std3D_SetViewRect(5, 6, 100, 50);
    ASSERT_EQ(std3D_ClearZBuffer(), 1);
    ASSERT_EQ(rec.depthClears.size(), 1u);
    EXPECT_EQ(rec.depthClears[0].first.x, 5);
    EXPECT_EQ(rec.depthClears[0].first.height, 50);
    EXPECT_EQ(rec.depthClears[0].second, 0u); // "greater": the clear is 0
}

TEST_F(std3DTest, FormatAndDeviceSearch) {
    std::vector<t3DTextureFormat> f = recording3D_Formats();
    const tColorFormat keyed = {STDCOLOR_RGBA, 16, 5, 5, 5, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    const tColorFormat trans = {STDCOLOR_RGBA, 16, 4, 4, 4, 0, 0, 0, 0, 0, 0, 4, 0, 0};
    EXPECT_EQ(std3D_FindTextureFormat(&k565, f.data(), 3), 0);
    EXPECT_EQ(std3D_FindTextureFormat(&keyed, f.data(), 3), 1);
    EXPECT_EQ(std3D_FindTextureFormat(&trans, f.data(), 3), 2);
    EXPECT_EQ(std3D_FindTextureFormat(&k555, f.data(), 3), 0); // first 16-bit RGB
    EXPECT_EQ(std3D_FindTextureFormat(&k8, f.data(), 3), 0);   // nothing agrees
    EXPECT_EQ(std3D_FindTextureFormat(&k565, f.data(), 0), 0);

    rec.devices = {recording3D_Device(0, 0), recording3D_Device(1, 1)};
    rec.devices[0].hardware = 0;
    rec.devices[0].colorModels = 1;
    ASSERT_EQ(stdDisplay_Startup(), 1);
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    ASSERT_EQ(std3D_Startup(), 1);
    t3DDevice wanted = {};
    wanted.hardware = 1;
    wanted.colorModels = 2;
    EXPECT_EQ(std3D_FindDevice(&wanted), 1);
    wanted.colorModels = 1;
    EXPECT_EQ(std3D_FindDevice(&wanted), 0); // agrees longest: the mono device
}

TEST_F(std3DTest, TheDeviceListCarriesThe3DDevices) {
    ASSERT_EQ(stdDisplay_Startup(), 1);
    tDisplayEnvironment* env = stdDisplay_BuildDeviceList();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->entries[0].num3DDevices, 0); // the window device has none
    ASSERT_EQ(env->entries[1].num3DDevices, 1);
    EXPECT_STREQ(env->entries[1].devices3D[0].name, "Recorder");
    EXPECT_EQ(std3D_IsStarted(), 0);
    stdDisplay_FreeDeviceList(env);
    // A 3-D layer that does not start leaves the list without 3-D devices.
    rec.failStartup = 1;
    env = stdDisplay_BuildDeviceList();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->numDevices, 2);
    EXPECT_EQ(env->entries[1].num3DDevices, 0);
    stdDisplay_FreeDeviceList(env);
}

} // namespace
