// The draw list's 3-D device path drawing the reference room through OpenGL,
// against the span buffer drawing it in software on a 16-bit canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GLTest.h"
#include "Raster/rastSpanBuffer.h"
#include "Render/gfxCamera.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxRender.h"
#include "RoomScene.h"
#include "TestCanvas.h"
#include "TestMaterials.h"
#include "TestPng.h"
#include "TestPolys.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint16_t kBackground = 0xF81F; // magenta: no colour of the room

struct Picture {
    std::vector<uint16_t> pixels = std::vector<uint16_t>((size_t)kWidth * kHeight);
    uint16_t at(int x, int y) const { return pixels[(size_t)y * kWidth + x]; }
};

// A 5-6-5 channel in 8-bit units, its top bits repeated into the bits it
// lacks (so that 31 is 255).
int channel(uint16_t p, int c) {
    const int v = c == 0 ? p >> 11 : c == 1 ? (p >> 5) & 63 : p & 31;
    return c == 1 ? (v << 2 | v >> 4) : (v << 3 | v >> 2);
}

// Which polygon of the scene is nearest at each pixel (-1: none), sampled
// where the fillers sample: pixel x covers x .. x + 1 from its left edge,
// so a pixel is covered when its corner point lies inside.
std::vector<int> polygonIds(ProjectedScene& scene) {
    std::vector<int> ids((size_t)kWidth * kHeight, -1);
    std::vector<float> nearest(ids.size(), 0.0f);
    for (uint32_t n = 0; n < scene.count(); ++n) {
        const tDrawPoly& p = scene.polys()[n];
        for (uint32_t k = 1; k + 1 < p.numVertices; ++k) {
            const tVector3 t[3] = {p.vertices[0], p.vertices[k], p.vertices[k + 1]};
            const float area =
                (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
            if (area == 0.0f) continue;
            const int x0 = std::max(0, (int)std::floor(std::min({t[0].x, t[1].x, t[2].x})));
            const int x1 = std::min(kWidth - 1, (int)std::ceil(std::max({t[0].x, t[1].x, t[2].x})));
            const int y0 = std::max(0, (int)std::floor(std::min({t[0].y, t[1].y, t[2].y})));
            const int y1 =
                std::min(kHeight - 1, (int)std::ceil(std::max({t[0].y, t[1].y, t[2].y})));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    float w[3];
                    for (int e = 0; e < 3; ++e) {
                        const tVector3& a = t[(e + 1) % 3];
                        const tVector3& b = t[(e + 2) % 3];
                        w[e] = ((b.x - a.x) * ((float)y - a.y) - (b.y - a.y) * ((float)x - a.x)) /
                               area;
                    }
                    if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
                    // 1 / depth runs straight across the screen.
                    const float inv = w[0] / t[0].z + w[1] / t[1].z + w[2] / t[2].z;
                    const size_t i = (size_t)y * kWidth + x;
                    if (inv > nearest[i]) {
                        nearest[i] = inv;
                        ids[i] = (int)n;
                    }
                }
        }
    }
    return ids;
}

// Pixels with another polygon (or none) within one pixel.
std::vector<bool> nearEdges(const std::vector<int>& ids) {
    std::vector<bool> edge(ids.size(), false);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int id = ids[(size_t)y * kWidth + x];
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
                    if (ids[(size_t)ny * kWidth + nx] != id) edge[(size_t)y * kWidth + x] = true;
                }
        }
    return edge;
}

class gfxDrawListHwGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        data = std::make_unique<RoomData>(tempDir());
        ASSERT_TRUE(data->ok());
        gfxRender_Close();
        gfxRender_Open(1);
        gfxColormap_pPalColormap = nullptr;
        gfxColormap_SetCurrent(data->colormap());
        // Nearest texels, as the software fillers take them.
        std3D_SetRenderOptions(STD3D_DEFAULT_OPTIONS & ~(STD3D_LINEAR_MAG | STD3D_LINEAR_MIN));
    }
    void TearDown() override {
        gfxDrawList_Reset();
        gfxRender_Close();
        gfxRender_options = saved;
        gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
        gfxCamera_SetMipScale(0.0f);
        data.reset(); // its textures leave the device
        GLTest::TearDown();
    }

    // The room at 640 x 480 with the most geometry and lighting given,
    // lit no darker than the ambient light, at the mip levels distance
    // picks: by the span buffer (z mode 1) into a 16-bit canvas, or through
    // the draw list and the 3-D device (z mode 2) into the back buffer.
    void setOptions(int32_t geometry, int32_t lighting) {
        gfxRender_options.options = RENDER_OPT_MINLIGHT | RENDER_OPT_CLEARZ;
        gfxRender_options.maxGeometryMode = geometry;
        gfxRender_options.maxLightingMode = lighting;
        gfxRender_options.maxTextureMode = 3;
        gfxRender_options.sortMethod = 0;
        gfxCamera_SetMipScale(1.0f);
    }
    Picture drawSoftware(int32_t geometry, int32_t lighting) {
        setOptions(geometry, lighting);
        gfxRender_options.zMode = RENDER_ZMODE_WRITE;
        TestCanvas canvas(kWidth, kHeight, 16);
        canvas.setView(90.0f, 0.05f);
        canvas.clear(kBackground, 0);
        ProjectedScene scene(dg::roomScene(), *data);
        rastSpanBuffer_BeginFlush();
        rastSpanBuffer_Flush(scene.data(), scene.count());
        EXPECT_TRUE(canvas.guardsIntact());
        Picture out;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                out.pixels[(size_t)y * kWidth + x] = *canvas.pixel16(x, y);
        return out;
    }
    Picture drawGL(int32_t geometry, int32_t lighting) {
        setOptions(geometry, lighting);
        gfxRender_options.zMode = RENDER_ZMODE_TEST;
        TestCanvas canvas(kWidth, kHeight, 16);
        canvas.setView(90.0f, 0.05f);
        // Depth resolution spread over the room, not over a far plane that
        // is not there.
        canvas.camera()->frustum->farDist = 32.0f;
        canvas.canvas()->flags |= CANVAS_FLAG_ZBUFFER;
        ProjectedScene scene(dg::roomScene(), *data);
        tVBuffer* back = stdDisplay_GetBackBuffer();
        stdDisplay_FillVBuffer(back, kBackground, nullptr);
        gfxRender_BeginFrame();
        EXPECT_EQ(scene.queueAll(), scene.count());
        gfxRender_EndFrame();
        Picture out;
        for (int y = 0; y < kHeight; ++y)
            memcpy(&out.pixels[(size_t)y * kWidth],
                   back->pixels + (size_t)y * back->format.strideBytes, kWidth * 2);
        ids = polygonIds(scene);
        polys = scene.polys();
        return out;
    }

    struct Comparison {
        int coverageOff = 0;    // covered by one only, away from any edge
        int interior = 0;       // covered by both, away from any edge
        std::vector<int> diffs; // the largest channel difference of each
        int blocks = 0;
        std::vector<double> blockDiffs; // of 16 x 16 blocks' mean colours
    };
    // Pixels away from the edges of the polygons the reference sees, and not
    // on colour-keyed ones: the span buffer leaves a keyed texel's pixel as
    // it was, the device shows what is behind it.
    Comparison compare(const Picture& sw, const Picture& gl) {
        Comparison c;
        const std::vector<bool> edge = nearEdges(ids);
        std::vector<bool> keyed(sw.pixels.size(), false);
        for (size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] < 0) continue;
            const tDrawPoly& p = polys[(size_t)ids[i]];
            const tMaterialCel* cel = gfxMaterial_GetCel(p.material, p.cel);
            keyed[i] = cel && cel->texture && (cel->texture->flags & MATERIAL_TEXTURE_COLORKEY);
        }
        for (size_t i = 0; i < sw.pixels.size(); ++i) {
            if (edge[i] || keyed[i]) continue;
            const bool a = sw.pixels[i] != kBackground, b = gl.pixels[i] != kBackground;
            if (a != b) ++c.coverageOff;
            if (!a || !b) continue;
            ++c.interior;
            int worst = 0;
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst,
                                 std::abs(channel(sw.pixels[i], ch) - channel(gl.pixels[i], ch)));
            c.diffs.push_back(worst);
        }
        for (int by = 0; by < kHeight; by += 16)
            for (int bx = 0; bx < kWidth; bx += 16) {
                int sum[3] = {0, 0, 0};
                bool skip = false;
                for (int y = by; y < by + 16; ++y)
                    for (int x = bx; x < bx + 16; ++x) {
                        const size_t i = (size_t)y * kWidth + x;
                        skip = skip || keyed[i] || sw.pixels[i] == kBackground ||
                               gl.pixels[i] == kBackground;
                        for (int ch = 0; ch < 3; ++ch)
                            sum[ch] += channel(sw.pixels[i], ch) - channel(gl.pixels[i], ch);
                    }
                if (skip) continue;
                ++c.blocks;
                double worst = 0;
                for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(sum[ch]) / 256.0);
                c.blockDiffs.push_back(worst);
            }
        return c;
    }
    void save(const std::string& name, const Picture& sw, const Picture& gl) {
        const std::string dir = testPictureDir();
        Picture diff;
        for (size_t i = 0; i < diff.pixels.size(); ++i) {
            int worst = 0;
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst,
                                 std::abs(channel(sw.pixels[i], ch) - channel(gl.pixels[i], ch)));
            const int v = std::min(31, worst / 2);
            diff.pixels[i] = (uint16_t)(v << 11 | (v * 2) << 5 | v);
        }
        testWritePng565(dir + "/" + name + "-software.png", sw.pixels.data(), kWidth, kHeight,
                        kWidth);
        testWritePng565(dir + "/" + name + "-gl.png", gl.pixels.data(), kWidth, kHeight, kWidth);
        testWritePng565(dir + "/" + name + "-diff.png", diff.pixels.data(), kWidth, kHeight,
                        kWidth);
        printf("pictures: %s/%s-{software,gl,diff}.png\n", dir.c_str(), name.c_str());
    }

    tRenderOptions saved = gfxRender_options;
    std::unique_ptr<RoomData> data;
    std::vector<int> ids;         // the reference's nearest polygon at each pixel
    std::vector<tDrawPoly> polys; // of the last scene drawn
};

// Solid faces in the cel's colour, unlit and lit per vertex. Every pixel
// the reference sees away from an edge: the device gives the palette colour
// of the polygon there (unlit) within the rounding to 5-6-5, and agrees
// with the span buffer within one step of a 5-bit channel (8): the 16-bit
// colour table the span buffer draws with is a 64th darker than the palette
// at full light and truncates, the device rounds; lit, the device takes
// each row's nearest palette colour from the light table and the span
// buffer the exact fade, which the room's ramps (steps of at most 3)
// keep within the same step. The span buffer lets the floor and the
// ceiling cut into a few faces standing on them (where the device agrees
// with the reference): at most 0.2% of the pixels may differ more.
TEST_F(gfxDrawListHwGLTest, SolidRoomAsInSoftware) {
    for (int32_t lighting : {LIGHTING_FULL, LIGHTING_GOURAUD}) {
        const std::string name = lighting ? "room-solid-lit" : "room-solid";
        const Picture sw = drawSoftware(GEOMETRY_SOLID, lighting);
        const Picture gl = drawGL(GEOMETRY_SOLID, lighting);
        const Comparison r = compare(sw, gl);
        EXPECT_EQ(r.coverageOff, 0) << name;
        EXPECT_GT(r.interior, kWidth * kHeight * 3 / 4) << name;
        const int over =
            (int)std::count_if(r.diffs.begin(), r.diffs.end(), [](int d) { return d > 9; });
        EXPECT_LE(over, r.interior / 500) << name;
        if (lighting == LIGHTING_FULL) {
            const std::vector<bool> edge = nearEdges(ids);
            int wrong = 0;
            for (size_t i = 0; i < ids.size(); ++i) {
                if (edge[i] || ids[i] < 0) continue;
                const tDrawPoly& p = polys[(size_t)ids[i]];
                const uint8_t index =
                    gfxMaterial_GetCelColor(gfxMaterial_GetCel(p.material, p.cel));
                const uint8_t* rgb = data->palette() + index * 3;
                for (int ch = 0; ch < 3; ++ch)
                    if (std::abs(channel(gl.pixels[i], ch) - rgb[ch]) > 4) ++wrong;
            }
            EXPECT_EQ(wrong, 0) << name;
        }
        if (HasFailure() || getenv("ORVANE_SAVE_PICTURES")) save(name, sw, gl);
    }
}

// The room as it is: textured, lit per vertex, at the mip levels distance
// picks. Texels differ pixel by pixel (the span buffer maps things affinely
// and picks its own mip level for faces seen edge-on; the device maps in
// perspective by the nearest depth), so 16 x 16 blocks are compared by
// their mean colour: 95% within 16 of 255, none beyond 40.
TEST_F(gfxDrawListHwGLTest, TexturedRoomAsInSoftware) {
    const Picture sw = drawSoftware(GEOMETRY_TEXTURE, LIGHTING_GOURAUD);
    const Picture gl = drawGL(GEOMETRY_TEXTURE, LIGHTING_GOURAUD);
    Comparison r = compare(sw, gl);
    EXPECT_EQ(r.coverageOff, 0);
    EXPECT_GT(r.blocks, 1000);
    std::sort(r.blockDiffs.begin(), r.blockDiffs.end());
    EXPECT_LE(r.blockDiffs[r.blockDiffs.size() * 95 / 100], 16.0);
    EXPECT_LE(r.blockDiffs.back(), 40.0);
    if (HasFailure() || getenv("ORVANE_SAVE_PICTURES")) save("room-textured", sw, gl);
}

// A textured face in a colormap of its own is tinted in colour: drawn with
// one channel for all three it would come out grey.
TEST_F(gfxDrawListHwGLTest, ATintedColormapColoursTheLight) {
    TestMaterials materials(tempDir());
    dg::MatFile file;
    file.type = 2;
    file.cels = {dg::matTextureCel(0)};
    file.textures = {TestMaterials::flatTexture(8, 8, 7)}; // white in the room's palette
    tMaterial* white = materials.add("white.mat", file);
    ASSERT_NE(white, nullptr);
    tColormap tinted;
    ASSERT_EQ(gfxColormap_Load((tempDir() + "/" + dg::roomColormap().path).c_str(), &tinted), 1);
    tinted.tint = {1.0f, 0.4f, 0.1f};

    setOptions(GEOMETRY_TEXTURE, LIGHTING_GOURAUD);
    gfxRender_options.zMode = RENDER_ZMODE_TEST;
    TestCanvas canvas(kWidth, kHeight, 16);
    canvas.setView(90.0f, 0.05f);
    canvas.camera()->frustum->farDist = 32.0f;
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 0, nullptr);
    gfxRender_BeginFrame();
    for (tColormap* cm : {data->colormap(), &tinted}) {
        gfxColormap_SetCurrent(cm);
        const float x = cm == &tinted ? 300.0f : 100.0f;
        const std::vector<tVector3> corners = {
            {x, 100, 2}, {x + 100, 100, 2}, {x + 100, 200, 2}, {x, 200, 2}};
        std::vector<tVector2> uvs;
        for (const tVector3& c : corners) uvs.push_back({c.x / 8, c.y / 8});
        ASSERT_NE(testQueuePoly(corners, white, 0, GEOMETRY_TEXTURE, LIGHTING_FULL,
                                TEXTURE_PERSPECT, 0, uvs),
                  nullptr);
    }
    gfxColormap_SetCurrent(data->colormap());
    gfxRender_EndFrame();
    gfxDrawList_Reset();
    gfxColormap_FreeEntry(&tinted);
    const tVBuffer* back = stdDisplay_GetBackBuffer();
    auto at = [&](int x, int y) {
        return *(const uint16_t*)(back->pixels + (size_t)y * back->format.strideBytes + x * 2);
    };
    const int expected[2][3] = {{255, 255, 255}, {255, 102, 25}};
    for (int k = 0; k < 2; ++k)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(channel(at(150 + 200 * k, 150), ch), expected[k][ch], 5)
                << (k ? "tinted" : "plain") << " channel " << ch;
}

// A 16-bit material whose texture is colour-keyed, drawn through the device:
// holes exactly where the key is, every other texel in its own colour (the
// keyed texture carries 5-5-5-1 texels, so a channel may be one 5-bit step
// off).
TEST_F(gfxDrawListHwGLTest, AKeyedSixteenBitMaterialHasHolesOnlyAtTheKey) {
    constexpr int kSide = 8, kTexel = 32, kLeft = 64, kTop = 64;
    constexpr uint16_t kKey = 0x0841, kBehind = 0x0208; // the key, and dark teal behind
    const uint16_t colors[] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xFD20, 0xFFFF, 0x8410, 0xF81F};
    auto texelAt = [&](int x, int y) {
        return (x * 3 + y * 5) % 7 == 0 ? kKey : colors[(x + 2 * y) % 8];
    };
    std::string px;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint16_t v = texelAt(x, y);
            px.push_back((char)(v & 0xFF));
            px.push_back((char)(v >> 8));
        }
    dg::MatFile file;
    file.type = 2;
    file.format = dg::bmFormat565();
    file.cels = {dg::matTextureCel(0)};
    dg::MatTexture t = dg::matMipTexture(kSide, kSide, 2, px, 1);
    t.flags = 1;
    t.colorKey = kKey;
    file.textures = {t};
    TestMaterials materials(tempDir());
    tMaterial* grate = materials.add("grate16.mat", file);
    ASSERT_NE(grate, nullptr);

    setOptions(GEOMETRY_TEXTURE, LIGHTING_FULL);
    gfxRender_options.zMode = RENDER_ZMODE_TEST;
    TestCanvas canvas(kWidth, kHeight, 16);
    canvas.setView(90.0f, 0.05f);
    canvas.camera()->frustum->farDist = 32.0f;
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), kBehind, nullptr);
    gfxRender_BeginFrame();
    const float right = kLeft + kSide * kTexel, bottom = kTop + kSide * kTexel;
    const std::vector<tVector3> corners = {
        {kLeft, kTop, 2}, {right, kTop, 2}, {right, bottom, 2}, {kLeft, bottom, 2}};
    std::vector<tVector2> uvs;
    for (const tVector3& c : corners)
        uvs.push_back({(c.x - kLeft) / kTexel, (c.y - kTop) / kTexel});
    ASSERT_NE(
        testQueuePoly(corners, grate, 0, GEOMETRY_TEXTURE, LIGHTING_FULL, TEXTURE_PERSPECT, 0, uvs),
        nullptr);
    gfxRender_EndFrame();
    gfxDrawList_Reset();

    const tVBuffer* back = stdDisplay_GetBackBuffer();
    Picture gl;
    for (int y = 0; y < kHeight; ++y)
        memcpy(&gl.pixels[(size_t)y * kWidth], back->pixels + (size_t)y * back->format.strideBytes,
               kWidth * 2);
    int wrong = 0;
    for (int ty = 0; ty < kSide; ++ty)
        for (int tx = 0; tx < kSide; ++tx) {
            // Every pixel of the texel but a margin for the edges' rounding.
            const uint16_t want = texelAt(tx, ty);
            for (int y = kTop + ty * kTexel + 2; y < kTop + (ty + 1) * kTexel - 2; ++y)
                for (int x = kLeft + tx * kTexel + 2; x < kLeft + (tx + 1) * kTexel - 2; ++x) {
                    const uint16_t got = gl.at(x, y);
                    bool ok;
                    if (want == kKey) {
                        ok = got == kBehind;
                    } else {
                        ok = true;
                        for (int ch = 0; ch < 3; ++ch)
                            ok = ok && std::abs(channel(got, ch) - channel(want, ch)) <= 8;
                    }
                    if (!ok && wrong++ < 5)
                        ADD_FAILURE() << "texel " << tx << "," << ty << " at " << x << "," << y
                                      << ": " << std::hex << got << " for " << want;
                }
        }
    EXPECT_EQ(wrong, 0);
    if (HasFailure() || getenv("ORVANE_SAVE_PICTURES"))
        testWritePng565(testPictureDir() + "/grate16-gl.png", gl.pixels.data(), kWidth, kHeight,
                        kWidth);
}

} // namespace
