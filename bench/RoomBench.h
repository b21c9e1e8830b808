// The reference room for the rasterizers' benchmarks: the host services
// started and the room's materials and colormap written and loaded once per
// program, in the program's own folder.
#pragma once

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Raster/rastEntries.h"
#include "Raster/rastSpanBuffer.h"
#include "RoomScene.h"
#include "TestCanvas.h"

struct RoomBench {
    tHostServices hs;
    std::string dir;
    std::unique_ptr<RoomData> data;

    RoomBench() {
        stdPlatform_Startup(stdHost_Initialize(&hs));
        dir = benchFolder() + "/room";
        data = std::make_unique<RoomData>(dir);
        gfxRender_options.options = RENDER_OPT_MINLIGHT;
        gfxRender_options.zMode = RENDER_ZMODE_WRITE;
        gfxCamera_SetMipScale(1.0f);
    }
    ~RoomBench() {
        data.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

inline RoomBench& roomBench() {
    static RoomBench s;
    return s;
}

// The reference frame of the room at the mip levels distance picks, lit no
// darker than its ambient light: colour and depth cleared, then the world
// through the span buffer and its things through the z-buffered fillers
// (spanBuffer), or everything through the z-buffered fillers.
struct RoomFrame {
    TestCanvas canvas;
    std::unique_ptr<ProjectedScene> scene;
    uint32_t world;

    RoomFrame(RoomBench& s, int width, int height, int bpp, bool spanBuffer)
        : canvas(width, height, bpp) {
        setOptions();
        canvas.setView(90.0f, 0.05f);
        scene = std::make_unique<ProjectedScene>(dg::roomScene(), *s.data, true);
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        world = spanBuffer ? (uint32_t)scene->world() : 0;
    }
    void draw() {
        scene->restoreLight();
        for (int y = 0; y < canvas.height(); ++y) {
            memset(canvas.pixel8(0, y), 0, (size_t)canvas.width() * (canvas.bpp() / 8));
            memset(canvas.depthAt(0, y), 0, (size_t)canvas.width() * 2);
        }
        if (world) {
            rastSpanBuffer_BeginFlush();
            rastSpanBuffer_Flush(scene->data(), world);
        }
        for (uint32_t i = world; i < scene->count(); ++i) gfxDrawList_DrawPolyZ(&scene->data()[i]);
    }

private:
    static void setOptions() {
        gfxRender_options.options = RENDER_OPT_MINLIGHT;
        gfxRender_options.zMode = RENDER_ZMODE_WRITE;
        gfxRender_options.maxGeometryMode = 5;
        gfxRender_options.maxLightingMode = 5;
        gfxRender_options.maxTextureMode = 3;
        gfxCamera_SetMipScale(1.0f);
    }
};
