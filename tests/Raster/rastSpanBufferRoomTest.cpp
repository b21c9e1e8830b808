// The reference room through the span buffer: pictures pinned by CRC after
// review, written as PNG when they change.
#include <gtest/gtest.h>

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
    } cases[] = {{8, 0x1f0829fd}, {16, 0x4233a7e2}};
    for (const Case& c : cases) {
        TestCanvas canvas(320, 200, c.bpp);
        std::string name = "roomtex" + std::to_string(c.bpp);
        uint32_t crc = drawRoom(canvas, *data_, name);
        EXPECT_EQ(crc, c.crc) << name << std::hex << " crc " << crc;
        if (crc != c.crc) savePicture(canvas, *data_, name);
    }
}

} // namespace
