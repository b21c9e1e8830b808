// The OpenGL 3-D device drawing for real: Mesa's software rasterizer on an
// X server (GLTest.h).
#include "Platform/std3DGL.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "GLTest.h"
#include "General/std3D.h"
#include "General/stdDisplay.h"
#include "General/stdPalEffects.h"

namespace {

const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class std3DGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (int i = 0; i < 256; ++i) {
            pal[i * 3] = (uint8_t)(i * 40);
            pal[i * 3 + 1] = (uint8_t)(255 - i * 40);
            pal[i * 3 + 2] = (uint8_t)(i * 90);
        }
        pal[1 * 3] = pal[1 * 3 + 1] = pal[1 * 3 + 2] = 255;         // white
        pal[2 * 3] = 0, pal[2 * 3 + 1] = 255, pal[2 * 3 + 2] = 0;   // green
        pal[3 * 3] = 255, pal[3 * 3 + 1] = 255, pal[3 * 3 + 2] = 0; // yellow
        std3D_SetPalette(pal, 90);
    }
    void TearDown() override {
        for (tVBuffer* b : made) stdDisplay_FreeVBuffer(b);
        stdPalEffects_ResetState(&stdPalEffects_state);
        GLTest::TearDown();
    }
    tVBuffer* texture(int w, int h, uint8_t (*index)(int x, int y)) {
        tVBufferFormat vf = {};
        vf.width = w;
        vf.height = h;
        vf.colorFormat = k8;
        tVBuffer* b = stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b->pixels[y * w + x] = index(x, y);
        made.push_back(b);
        return b;
    }
    // A quad of four batch vertices from vertex b, as two triangles.
    void quad(t3DVertex* v, float x0, float y0, float x1, float y1, float z, uint32_t color) {
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], z, 1.0f, color, 0, us[i], vs[i]};
    }
    void addQuad(std::vector<t3DTriangle>& tris, int b, uint32_t flags, t3DTexture* t) {
        tris.push_back({b, b + 1, b + 2, flags, t});
        tris.push_back({b, b + 2, b + 3, flags, t});
    }
    // One solid quad of the colour over a black frame, in a scene of its own.
    void drawQuad(float x0, float y0, float x1, float y1, uint32_t color) {
        stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 0, nullptr);
        ASSERT_EQ(std3D_BeginScene(), 1);
        ASSERT_EQ(std3D_StartBatch(), 1);
        t3DVertex v[4];
        quad(v, x0, y0, x1, y1, 0.5f, color);
        std::vector<t3DTriangle> tris;
        addQuad(tris, 0, 0x33 | STD3D_MONO_OFF, nullptr);
        ASSERT_EQ(std3D_AddVertices(v, 4), 1);
        ASSERT_EQ(std3D_AddProcessVertices(), 1);
        ASSERT_EQ(std3D_AddTriangles(tris.data(), 2), 1);
        ASSERT_EQ(std3D_ExecuteBatch(), 1);
        ASSERT_EQ(std3D_EndScene(), 1);
    }
    // The back buffer's pixel as 8-bit channels.
    void at(int x, int y, int* r, int* g, int* b) {
        const tVBuffer* back = stdDisplay_GetBackBuffer();
        uint16_t v;
        memcpy(&v, back->pixels + y * back->format.strideBytes + x * 2, 2);
        *r = (v >> 11) << 3;
        *g = ((v >> 5) & 63) << 2;
        *b = (v & 31) << 3;
    }
    void expectPixel(int x, int y, int r, int g, int b) {
        int pr, pg, pb;
        at(x, y, &pr, &pg, &pb);
        EXPECT_NEAR(pr, r, 9) << "red at " << x << "," << y;
        EXPECT_NEAR(pg, g, 9) << "green at " << x << "," << y;
        EXPECT_NEAR(pb, b, 9) << "blue at " << x << "," << y;
    }
    uint8_t pal[768];
    std::vector<tVBuffer*> made;
};

TEST_F(std3DGLTest, DrawsTexturedKeyedAndTranslucentTriangles) {
    // What was drawn before the scene stays under it.
    const uint16_t darkBlue = 16; // blue 16 of 31
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), darkBlue, nullptr);
    t3DTexture checker = {}, keyed = {}, stripes = {};
    tVBuffer* checkerTex =
        texture(64, 64, [](int x, int y) { return (uint8_t)(((x / 32) ^ (y / 32)) ? 2 : 1); });
    tVBuffer* keyedTex = texture(8, 8, [](int x, int) { return (uint8_t)(x < 4 ? 0 : 3); });
    tVBuffer* stripeTex = texture(8, 1, [](int x, int) { return (uint8_t)(4 + x); });

    const uint32_t base = 0x33 | STD3D_Z_TEST | STD3D_Z_WRITE; // the renderer's flags
    // Nearest texels, so that single texels can be told apart.
    std3D_SetRenderOptions(STD3D_DEFAULT_OPTIONS & ~(STD3D_LINEAR_MAG | STD3D_LINEAR_MIN));
    ASSERT_EQ(std3D_ClearZBuffer(), 1);
    ASSERT_EQ(std3D_BeginScene(), 1);
    ASSERT_EQ(std3D_StartBatch(), 1);
    ASSERT_EQ(std3D_LoadTexture(checkerTex, &checker, 0, 0), 1);
    ASSERT_EQ(std3D_LoadTexture(keyedTex, &keyed, 1, 0), 1);
    ASSERT_EQ(std3D_LoadTexture(stripeTex, &stripes, 0, 0), 1);
    t3DVertex v[28];
    std::vector<t3DTriangle> tris;
    quad(v + 0, 20, 20, 120, 120, 0.5f, 0xFFFF0000u); // solid red
    addQuad(tris, 0, base | STD3D_MONO_OFF, nullptr);
    quad(v + 4, 140, 20, 240, 120, 0.5f, 0xFFFFFFFFu); // checker, white light
    addQuad(tris, 4, base, &checker);
    quad(v + 8, 260, 20, 360, 120, 0.5f, 0xFFFFFFFFu); // keyed: left half clear
    addQuad(tris, 8, base | STD3D_ALPHA_MODULATE, &keyed);
    quad(v + 12, 380, 20, 480, 120, 0.5f, 0x5AFFFFFFu); // white at alpha 90
    addQuad(tris, 12, base | STD3D_ALPHA_BLEND | STD3D_MONO_OFF, nullptr);
    // Depth: the nearer green quad (larger inverse depth) is drawn first and
    // the farther red one after it does not cover it.
    quad(v + 16, 20, 200, 120, 300, 0.8f, 0xFF00FF00u);
    addQuad(tris, 16, base | STD3D_MONO_OFF, nullptr);
    quad(v + 20, 60, 240, 160, 340, 0.2f, 0xFFFF0000u);
    addQuad(tris, 20, base | STD3D_MONO_OFF, nullptr);
    // Perspective: the right edge four times as far (rhw a quarter); at the
    // middle of the screen u is 0.2, not 0.5.
    quad(v + 24, 200, 200, 520, 232, 0.5f, 0xFFFFFFFFu);
    v[25].rhw = v[26].rhw = 0.25f;
    addQuad(tris, 24, base, &stripes);
    ASSERT_EQ(std3D_AddVertices(v, 28), 1);
    ASSERT_EQ(std3D_AddProcessVertices(), 1);
    ASSERT_EQ(std3D_AddTriangles(tris.data(), (int)tris.size()), 1);
    ASSERT_EQ(std3D_ExecuteBatch(), 1);
    ASSERT_EQ(std3D_EndScene(), 1);

    expectPixel(5, 5, 0, 0, darkBlue << 3);
    expectPixel(70, 70, 255, 0, 0);
    expectPixel(160, 40, 255, 255, 255); // checker cell (0, 0): index 1
    expectPixel(220, 40, 0, 255, 0);     // cell (1, 0): index 2
    expectPixel(220, 100, 255, 255, 255);
    expectPixel(280, 70, 0, 0, darkBlue << 3); // keyed texels: the background shows
    expectPixel(340, 70, 255, 255, 0);
    // 90 / 255 of white over the background.
    const int a = 90;
    expectPixel(430, 70, 255 * a / 255, 255 * a / 255,
                255 * a / 255 + (darkBlue << 3) * (255 - a) / 255);
    expectPixel(50, 230, 0, 255, 0);  // the nearer quad stays in front
    expectPixel(140, 320, 255, 0, 0); // the farther one where nothing is nearer
    // Perspective-correct u of 0.2 at the middle: stripe texel 1 (index 5).
    expectPixel(360, 216, pal[5 * 3], pal[5 * 3 + 1], pal[5 * 3 + 2]);
    std3D_Shutdown(); // the entries live on this stack
}

TEST_F(std3DGLTest, OverlayTintsTheView) {
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 0, nullptr);
    std3D_SetViewRect(100, 100, 200, 100);
    stdPalEffects_state.changed = 1;
    stdPalEffects_state.combined.addRed = 200;
    stdPalEffects_state.combined.addGreen = 100;
    std3D_DrawOverlay();
    // (255, 127, 0) at alpha 179 over black.
    expectPixel(150, 150, 255 * 179 / 255, 127 * 179 / 255, 0);
    expectPixel(50, 50, 0, 0, 0);
    expectPixel(310, 150, 0, 0, 0);
}

TEST_F(std3DGLTest, DrawingAfterTheSceneLandsOnTopAndIsPresented) {
    ASSERT_NO_FATAL_FAILURE(drawQuad(0, 0, 640, 480, 0xFF00FF00u));
    // 2-D drawing after the scene lands on top of it, and the whole frame
    // goes through the window's renderer.
    tRect r = {0, 0, 10, 10};
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 0xF800, &r);
    expectPixel(5, 5, 255, 0, 0);
    expectPixel(320, 240, 0, 255, 0);
    ASSERT_EQ(stdDisplay_Present(), 1);
}

// Pixel centres at whole coordinates: a quad from (10, 10) to (50, 40)
// takes columns 10 to 49 and rows 10 to 39, its top and left edges in, its
// bottom and right edges out, as the software fillers draw it.
TEST_F(std3DGLTest, EdgesThroughPixelCentresTakeTheTopAndLeft) {
    ASSERT_NO_FATAL_FAILURE(drawQuad(10, 10, 50, 40, 0xFFFFFFFFu));
    for (int y = 8; y < 43; ++y)
        for (int x = 8; x < 53; ++x) {
            int r, g, b;
            at(x, y, &r, &g, &b);
            const bool inside = x >= 10 && x < 50 && y >= 10 && y < 40;
            EXPECT_EQ(r != 0, inside) << x << "," << y;
        }
}

// A driver that lacks an entry point does not open, and says which.
TEST_F(std3DGLTest, AMissingFunctionIsNamed) {
    std3D_CloseDevice();
    testSinks().clear();
    std3DGL_SetProcLookup([](const char* name) -> void* {
        return strcmp(name, "glFogfv") == 0 ? nullptr : SDL_GL_GetProcAddress(name);
    });
    EXPECT_EQ(std3D_OpenDevice(0, 1), 0);
    std3DGL_SetProcLookup(nullptr);
    EXPECT_NE(testSinks().error.find("glFogfv"), std::string::npos) << testSinks().error;
    ASSERT_EQ(std3D_OpenDevice(0, 1), 1);
}

} // namespace
