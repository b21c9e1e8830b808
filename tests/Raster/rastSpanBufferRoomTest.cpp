// The reference room through the span buffer: pictures pinned by CRC after
// review, written as PNG when they change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Raster/rastSpanBuffer.h"
#include "TestRoom.h"

namespace {

class rastSpanBufferRoomTest : public TestRoomSuite {
protected:
    // Draws the room into the canvas; the picture's CRC (16-bit: of the
    // pixel words).
    uint32_t drawRoom(TestCanvas& canvas, RoomData& data, const std::string& name) {
        canvas.setView(90.0f, 0.05f);
        ProjectedScene scene(dg::roomScene(), data);
        rastSpanBuffer_BeginFlush();
        rastSpanBuffer_Flush(scene.data(), scene.count());
        EXPECT_TRUE(canvas.guardsIntact());
        std::vector<uint8_t> raw = canvas.rawColor();
        uint32_t crc = testCrc32(raw.data(), raw.size());
        if (getenv("ORVANE_SAVE_PICTURES")) savePicture(canvas, data, name);
        return crc;
    }
};

TEST_F(rastSpanBufferRoomTest, SolidRoomInEachLighting) {
    RoomData data(tempDir());
    ASSERT_TRUE(data.ok());
    gfxRender_options.maxGeometryMode = GEOMETRY_SOLID;
    for (int bpp : {8, 16})
        for (int lighting : {0, 2, 3}) {
            gfxRender_options.maxLightingMode = lighting;
            TestCanvas canvas(320, 200, bpp);
            uint32_t crc = drawRoom(
                canvas, data, "roomsolid" + std::to_string(bpp) + "l" + std::to_string(lighting));
            printf("crc %d %d %08x\n", bpp, lighting, crc);
        }
}

// Reviewed: the tiled floor receding to the far wall, brick walls, plated
// ceiling, fluted pillars, braced crates and pyramids, and grates whose
// holes show the hall behind them; world perspective-mapped, things affine,
// all at the mip levels their distance picks.
TEST_F(rastSpanBufferRoomTest, TexturedRoom) {
    ASSERT_TRUE(data_->ok());
    struct Case {
        int bpp;
        uint32_t crc;
    } cases[] = {{8, 0xe5251c2e}, {16, 0x2a4f094c}};
    for (const Case& c : cases) {
        TestCanvas canvas(320, 200, c.bpp);
        std::string name = "roomtex" + std::to_string(c.bpp);
        uint32_t crc = drawRoom(canvas, *data_, name);
        EXPECT_EQ(crc, c.crc) << name << std::hex << " crc " << crc;
        if (crc != c.crc) savePicture(canvas, *data_, name);
    }
}

// The nearest polygon at each pixel centre, in doubles: fan triangles, 1/z
// linear across the screen. With the depth of the nearest and the next.
struct Nearest {
    int id = -1;
    double best = 0, second = 0;
};

std::vector<Nearest> nearestPolygons(ProjectedScene& scene, int W, int H) {
    std::vector<Nearest> out((size_t)W * H);
    for (uint32_t n = 0; n < scene.count(); ++n) {
        const tDrawPoly& p = scene.polys()[n];
        for (uint32_t k = 1; k + 1 < p.numVertices; ++k) {
            const tVector3 t[3] = {p.vertices[0], p.vertices[k], p.vertices[k + 1]};
            const double area = ((double)t[1].x - t[0].x) * ((double)t[2].y - t[0].y) -
                                ((double)t[1].y - t[0].y) * ((double)t[2].x - t[0].x);
            if (area == 0.0) continue;
            const int x0 = std::max(0, (int)std::floor(std::min({t[0].x, t[1].x, t[2].x})));
            const int x1 = std::min(W - 1, (int)std::ceil(std::max({t[0].x, t[1].x, t[2].x})));
            const int y0 = std::max(0, (int)std::floor(std::min({t[0].y, t[1].y, t[2].y})));
            const int y1 = std::min(H - 1, (int)std::ceil(std::max({t[0].y, t[1].y, t[2].y})));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    double inv = 0;
                    bool inside = true;
                    for (int e = 0; e < 3 && inside; ++e) {
                        const tVector3& a = t[(e + 1) % 3];
                        const tVector3& b = t[(e + 2) % 3];
                        double w = (((double)b.x - a.x) * (y - (double)a.y) -
                                    ((double)b.y - a.y) * (x - (double)a.x)) /
                                   area;
                        inside = w >= 0;
                        inv += w / t[e].z;
                    }
                    Nearest& h = out[(size_t)y * W + x];
                    if (!inside || h.id == (int)n) continue;
                    if (inv > h.best) {
                        h.second = h.best;
                        h.best = inv;
                        h.id = (int)n;
                    } else if (inv > h.second) {
                        h.second = inv;
                    }
                }
        }
    }
    return out;
}

// Each pixel of the solid room is the cel colour of the polygon nearest at
// its centre, away from polygon borders and near ties. Crates stand on the
// floor and pillars reach the ceiling: touching polygons the line walk must
// not let cut into each other.
TEST_F(rastSpanBufferRoomTest, SolidRoomShowsTheNearestPolygon) {
    ASSERT_TRUE(data_->ok());
    gfxRender_options.maxGeometryMode = GEOMETRY_SOLID;
    gfxRender_options.maxLightingMode = 0;
    const int W = 640, H = 480;
    TestCanvas canvas(W, H, 8);
    canvas.setView(90.0f, 0.05f);
    ProjectedScene scene(dg::roomScene(), *data_);
    rastSpanBuffer_BeginFlush();
    rastSpanBuffer_Flush(scene.data(), scene.count());
    std::vector<Nearest> ref = nearestPolygons(scene, W, H);
    int checked = 0, wrong = 0;
    for (int y = 1; y + 1 < H; ++y)
        for (int x = 1; x + 1 < W; ++x) {
            const Nearest& h = ref[(size_t)y * W + x];
            bool border = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    border |= ref[(size_t)(y + dy) * W + x + dx].id != h.id;
            if (border || h.id < 0 || h.best - h.second < 1e-6 * h.best) continue;
            ++checked;
            const tDrawPoly& p = scene.polys()[h.id];
            uint32_t want = gfxMaterial_GetCelColor(gfxMaterial_GetCel(p.material, p.cel)) & 0xFF;
            wrong += canvas.pixel(x, y) != want;
        }
    EXPECT_GT(checked, W * H * 3 / 4);
    EXPECT_EQ(wrong, 0);
    if (wrong) savePicture(canvas, *data_, "roomnearest");
}

} // namespace
