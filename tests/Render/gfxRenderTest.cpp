/*
 * Exercises the renderer's life cycle and frame loop against a recording rasterizer and a 320 x
 * 200 buffer: which settings an open resets, what a frame start counts and clears, and how a 3-D
 * device is driven. Polygons go from gfxDrawList_NewPoly through gfxDrawList_AddPoly into a queue
 * and reach the fillers on a flush, which ending a frame also does. The renderer's state is
 * global, so tests close and reopen it to get the defaults back; an open without a close before it
 * keeps the old device flag.
 */
#include "Render/gfxRender.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "General/std3D.h"
#include "General/stdColor.h"
#include "MemoryDisplay.h"
#include "Recording3D.h"
#include "RenderScene.h"

namespace {

class gfxRenderTest : public RenderSceneTest {};

TEST_F(gfxRenderTest, OptionsAndCanvases) {
    // A failed ASSERT returns from its lambda only, so the loop below still runs the remaining
    // cases.
    struct Case {
        const char* what;
        std::function<void()> check;
    } cases[] = {
        {"the defaults cap nothing",
         [&] {
             tDrawPoly* p = gfxDrawList_NewPoly();
             p->vertices[0] = {0, 0, 1}, p->vertices[1] = {9, 1, 1}, p->vertices[2] = {2, 9, 1};
             // Modes 4, 3 and 1 lie under the default maxima of 5, 5 and 3, so none is lowered and
             // the perspective gouraud filler is picked.
             p->geometryMode = 4, p->lightingMode = 3, p->textureMode = 1;
             p->material = nullptr;
             p->flags = 0;
             dg::MatFile f;
             f.type = 2;
             f.cels = {dg::matTextureCel(0)};
             f.textures = {TestMaterials::flatTexture(4, 4, 1)};
             p->material = materials->add("t.mat", f);
             p->cel = 0;
             p->faceFlags = 0;
             p->intensities[0] = p->intensities[1] = p->intensities[2] = 0.0f;
             ASSERT_EQ(gfxDrawList_AddPoly(0, 3, 7), 1);
             gfxDrawList_Flush();
             ASSERT_EQ(raster->calls.size(), 1u);
             EXPECT_EQ(raster->calls[0].slot, FILLER_PERSP_GOURAUD);
         }},
        {"opening again keeps the 3-D device flag",
         [] {
             gfxRender_Close();
             gfxRender_Open(1);
             // No close comes between the two opens, so this 0 is not taken up and the flag stays
             // 1.
             gfxRender_Open(0);
             EXPECT_EQ(gfxRender_options.device3D, 1);
             gfxRender_Close();
             gfxRender_Open(0);
             EXPECT_EQ(gfxRender_options.device3D, 0);
         }},
        {"the z mode and mipmap distances outlive a close",
         [] {
             const float distances[4] = {1.0f, 2.5f, 3.0f, 99.0f};
             EXPECT_EQ(gfxRender_SetMipDistances(distances), 1);
             gfxRender_SetZMode(2);
             // The values set from here to the close differ from the defaults checked below, so a
             // setting that the open failed to reset would show.
             gfxRender_SetSortMethod(2);
             gfxRender_SetDrawPath(1);
             gfxRender_SetOrderKey(0x10005);
             gfxRender_SetOptions(0x102);
             gfxRender_SetModelOptions(0);
             gfxRender_SetMaxGeometryMode(2);
             gfxRender_SetVertexLightOption(1);
             gfxRender_Close();
             // Still 2 after the close: the next open puts the defaults back, not the close.
             EXPECT_EQ(gfxRender_GetSortMethod(), 2);
             gfxRender_Open(0);
             EXPECT_EQ(gfxRender_GetZMode(), 2);
             EXPECT_EQ(gfxRender_GetSortMethod(), 0);
             EXPECT_EQ(gfxRender_GetDrawPath(), 0);
             EXPECT_EQ(gfxRender_GetOrderKey(), 0u);
             EXPECT_EQ(gfxRender_GetOptions(), 1u);
             EXPECT_EQ(gfxRender_GetModelOptions(), 3u);
             EXPECT_EQ(gfxRender_GetMaxGeometryMode(), 5);
             EXPECT_EQ(gfxRender_GetMaxLightingMode(), 5);
             EXPECT_EQ(gfxRender_GetMaxTextureMode(), 3);
             EXPECT_EQ(gfxRender_GetVertexLightOption(), 0);
             for (int i = 0; i < 4; ++i)
                 EXPECT_EQ(gfxRender_options.mipDistances[i], distances[i]) << i;
         }},
        {"a canvas over the whole buffer",
         [&] {
             // Without CANVAS_FLAG_CLIPRECT the rectangle passed here is ignored: the canvas spans
             // the 320 x 200 buffer, with its centre at half of each size.
             tCanvas* c = gfxCanvas_New(0, buffer->vbuffer(), nullptr, 10, 20, 29, 39, 6);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->x1, 0);
             EXPECT_EQ(c->y1, 0);
             EXPECT_EQ(c->x2, 319);
             EXPECT_EQ(c->y2, 199);
             EXPECT_EQ(c->centerX, 160.0f);
             EXPECT_EQ(c->centerY, 100.0f);
             EXPECT_EQ(c->depthShift, 6);
             gfxCanvas_Free(c);
         }},
        {"a canvas on a rectangle",
         [&] {
             tCanvas c;
             EXPECT_EQ(gfxCanvas_Init(&c, CANVAS_FLAG_CLIPRECT | CANVAS_FLAG_ZBUFFER,
                                      buffer->vbuffer(), buffer->vbuffer(), 10, 20, 29, 39, 6),
                       1);
             EXPECT_EQ(c.x2, 29);
             // The corners are inclusive, so the rectangle is 20 pixels each way: 10 + 20 / 2 = 20
             // across and 20 + 20 / 2 = 30 down.
             EXPECT_EQ(c.centerX, 20.0f);
             EXPECT_EQ(c.centerY, 30.0f);
             EXPECT_EQ(c.zbuffer, buffer->vbuffer());
             gfxCanvas_FreeEntry(&c);
             gfxCanvas_Free(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raster->calls.clear();
        // Reopening gives each case the default options. The z mode and mipmap distances of the
        // third case do carry over, but the canvas cases after it draw nothing.
        gfxRender_Close();
        gfxRender_Open(0);
        c.check();
    }
}

TEST_F(gfxRenderTest, StartupAndFramesReachTheRasterizers) {
    gfxRender_Shutdown();
    EXPECT_EQ(gfxRender_Startup(hs), 1);
    // A repeated startup also returns 1 but must not start the rasterizers again, hence the counts
    // of 1 below.
    EXPECT_EQ(gfxRender_Startup(hs), 1);
    EXPECT_EQ(raster->tablesStartups, 1);
    EXPECT_EQ(raster->spanStartups, 1);

    gfxRender_Close();
    // Taken as a base because earlier opens have counted too: the open adds one reset and the two
    // frame starts one each, which makes resets + 3.
    int resets = raster->spanResets;
    gfxRender_Open(0);
    EXPECT_EQ(raster->spanResets, resets + 1);
    EXPECT_EQ(gfxRender_GetFrameNumber(), 0u);
    gfxRender_BeginFrame();
    gfxRender_BeginFrame();
    EXPECT_EQ(gfxRender_GetFrameNumber(), 2u);
    EXPECT_EQ(raster->spanResets, resets + 3);

    tDrawPoly* p = gfxDrawList_NewPoly();
    p->vertices[0] = {0, 0, 1}, p->vertices[1] = {9, 1, 1}, p->vertices[2] = {2, 9, 1};
    p->geometryMode = 0;
    ASSERT_EQ(gfxDrawList_AddPoly(0, 3, 1), 1);
    gfxRender_EndFrame();
    // Ending the frame empties the queue but leaves the drawn count readable until the next frame
    // begins.
    EXPECT_EQ(gfxDrawList_GetNumQueued(), 0u);
    EXPECT_EQ(gfxDrawList_GetDrawnCount(), 1u);
    gfxRender_BeginFrame();
    EXPECT_EQ(gfxDrawList_GetDrawnCount(), 0u);
    gfxRender_ResetFrame();
    // Two frame starts above and one just now make 3; resetting the frame does not touch the
    // number.
    EXPECT_EQ(gfxRender_GetFrameNumber(), 3u);
    gfxRender_Shutdown();
}

TEST_F(gfxRenderTest, FrameBeginClearsTheCanvasDepthWhenAsked) {
    tVBuffer* depth = buffer->zbuffer();
    // Depth values other than the one given.
    auto depthNot = [&](uint16_t value) {
        int n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) n += *buffer->depthAt(x, y) != value;
        return n;
    };
    struct Case {
        const char* what;
        uint32_t options, canvasFlags;
        // The clip rectangle runs from 100, 50 to 119, 59 inclusive, so 20 x 10 = 200 pixels are
        // cleared; without the flag it is all 64000.
        int cleared; // pixels set to 0
    } cases[] = {
        {"asked", RENDER_OPT_CLEARZ, CANVAS_FLAG_ZBUFFER, 320 * 200},
        {"on the clip rectangle", RENDER_OPT_CLEARZ, CANVAS_FLAG_ZBUFFER | CANVAS_FLAG_CLIPRECT,
         20 * 10},
        {"not asked", 0, CANVAS_FLAG_ZBUFFER, 0},
        {"no depth on the canvas", RENDER_OPT_CLEARZ, 0, 0},
    };
    for (const Case& c : cases) {
        buffer->clear(0x33, 0x7777);
        // The depth buffer is passed in every case, so the canvas flags and the options alone
        // decide whether it is cleared.
        gfxCanvas_Init(&canvas, c.canvasFlags, buffer->vbuffer(), depth, 100, 50, 119, 59, 6);
        gfxRender_SetOptions(c.options);
        gfxRender_BeginFrame();
        EXPECT_EQ(depthNot(0x7777), c.cleared) << c.what;
        // Only the clip rectangle case has this count; its first and last pixels show that both
        // corners are included.
        if (c.cleared == 200) {
            EXPECT_EQ(*buffer->depthAt(100, 50), 0u);
            EXPECT_EQ(*buffer->depthAt(119, 59), 0u);
        }
        // Clearing depth must leave the colour pixels and the guards around the buffer alone.
        std::vector<uint8_t> colour = buffer->image8();
        EXPECT_EQ(std::count(colour.begin(), colour.end(), 0x33), 320 * 200) << c.what;
        EXPECT_TRUE(buffer->guardsIntact()) << c.what;
    }
    // A canvas without a depth buffer, or no camera: nothing.
    canvas.zbuffer = nullptr;
    gfxRender_BeginFrame();
    gfxCamera_SetCurrent(nullptr);
    gfxRender_BeginFrame();
}

TEST_F(gfxRenderTest, AThreeDDeviceGetsTheSceneTheDepthClearAndThePalette) {
    MemoryDisplay md;
    Recording3D rec;
    md.outputs.push_back(memoryDisplay_Output("Main", {{640, 480}}, 1));
    memoryDisplay_Install(&md);
    rec.devices.push_back(recording3D_Device(1, 1));
    rec.formats = recording3D_Formats();
    recording3D_Install(&rec);
    ASSERT_EQ(stdDisplay_Startup(), 1);
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    const tDisplayState* st = stdDisplay_GetState();
    // Stays -1 if no mode is 640 wide at 16 bits, which the assertion after the loop catches; with
    // several matches the last one wins.
    int index = -1;
    for (int i = 0; i < st->numModes; ++i)
        if (st->modes[i].format.width == 640 && st->modes[i].format.colorFormat.bpp == 16)
            index = i;
    ASSERT_GE(index, 0);
    ASSERT_EQ(stdDisplay_SetMode(index, nullptr, 1), 1);
    ASSERT_EQ(std3D_Startup(), 1);
    ASSERT_EQ(std3D_OpenDevice(0, 1), 1);

    // The close is needed for the open to take the new device flag, and the options are set after
    // it because an open resets them.
    gfxRender_Close();
    gfxRender_Open(1);
    canvas.flags |= CANVAS_FLAG_ZBUFFER;
    gfxRender_SetOptions(RENDER_OPT_CLEARZ);
    int scenes = rec.scenes;
    gfxRender_BeginFrame();
    EXPECT_EQ(rec.scenes, scenes + 1);
    EXPECT_NE(rec.inScene, 0);
    EXPECT_EQ(rec.depthClears.size(), 1u);
    gfxRender_EndFrame();
    EXPECT_EQ(rec.inScene, 0);

    // The first colormap made current is the palette colormap, and its
    // palette becomes the device's texel colours.
    tColormap other;
    ASSERT_EQ(gfxColormap_BuildDefault(&other), 1);
    // Gives a falling ramp over the 256 RGB triples: entry 0 is 255, 254, 253, and entry 85 wraps
    // from 0 to 255 after its first byte.
    for (int i = 0; i < 768; ++i) other.palette[i] = (uint8_t)(255 - i % 256);
    // With no palette colormap set, the next one made current takes that role.
    gfxColormap_pPalColormap = nullptr;
    gfxColormap_SetCurrent(&other);
    uint16_t expected[256];
    // Red, green and blue get 5, 6 and 5 bits at shifts 11, 5 and 0; 8-bit values lose 3, 2 and 3
    // bits to fit.
    tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
    stdColor_BuildPalette16(other.palette, expected, &k565);
    EXPECT_EQ(memcmp(std3D_GetTexelTable(0), expected, sizeof expected), 0);
    gfxColormap_SetCurrent(&colormap); // not the palette colormap now
    EXPECT_EQ(gfxColormap_pPalColormap, &other);
    // Making a colormap current left the palette alone; this call is what loads its colours into
    // the device's table.
    gfxColormap_SetPalette(&colormap);
    stdColor_BuildPalette16(colormap.palette, expected, &k565);
    EXPECT_EQ(memcmp(std3D_GetTexelTable(0), expected, sizeof expected), 0);
    gfxColormap_FreeEntry(&other);

    // The renderer lets go of the 3-D device before that shuts down. The two recorders are locals,
    // so they are uninstalled before they go out of scope.
    gfxRender_Close();
    gfxRender_Open(0);
    std3D_Shutdown();
    stdDisplay_CloseForFatal();
    recording3D_Install(nullptr);
    memoryDisplay_Install(nullptr);
}

} // namespace
