// Saved games: every input is loaded as a save of the sample level. One that
// loads is saved again, and that save loads and saves too (that the bytes
// agree is the round-trip test's: the AI's pool numbers its blocks anew at
// every load); one that is refused leaves no level open.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "FuzzFiles.h"
#include "FuzzSyncLevel.h"
#include "FuzzTarget.h"
#include "dgNetMsg.h"
#include "dgSave.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<std::string> fuzzSeeds() {
    fuzzsync::start();
    std::vector<std::string> seeds;
    // The sample level as the engine saves it, at its start and later.
    for (int ticks : {0, 40}) {
        for (int i = 0; i < ticks; ++i) veskMain_Tick();
        if (!veskSave_WriteFile("seed.vxs")) abort();
        seeds.push_back(readAll("seed.vxs"));
    }
    // The writer's: the level with no things, and a few records.
    dg::SaveFile f;
    seeds.push_back(dg::saveBytes(f));
    f.records = {{dg::saveTag(0x01, 0), 12, 0, dg::netThingFullFree(0)},
                 {dg::saveTag(0x07, 2), 14, 0, dg::netSurface({.index = 2})},
                 {dg::saveTag(0x08, 1), 18, 0, dg::netSector({.index = 1, .flags = 0x88})},
                 {dg::saveTag(0x0B, 0), 23, 0, dg::netTimer(500, {0, 1, 0, 0}, 4)},
                 {dg::saveTag(0x0D, 0), 24, 0, dg::netCameras({})}};
    seeds.push_back(dg::saveBytes(f));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsync::start();
    // Written beside the host's file entries: their folder listing learns of
    // it.
    stdHost_PathChanged(fuzzfiles::put("input.vxs", data, size).c_str());
    if (!veskSave_LoadFile("input.vxs")) {
        if (veskMain_levelOpen) abort();
        return 0;
    }
    if (!veskMain_levelOpen || !veskSave_WriteFile("again.vxs") ||
        !veskSave_LoadFile("again.vxs") || !veskSave_WriteFile("third.vxs"))
        abort();
    return 0;
}
