// The reference room for the rasterizers' benchmarks: the host services
// started and the room's materials and colormap written and loaded once per
// program, in a temporary folder of the program's own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "RoomScene.h"

struct RoomBench {
    tHostServices hs;
    std::string dir;
    std::unique_ptr<RoomData> data;

    RoomBench() {
        stdPlatform_Startup(stdHost_Initialize(&hs));
        dir = (std::filesystem::temp_directory_path() /
               ("orvane-bench-room-" + std::to_string(getpid())))
                  .string();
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
