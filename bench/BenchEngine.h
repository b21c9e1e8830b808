// What the engine benchmarks stand on: a quiet host, the sample content
// (materials, colormap, levels, the resources and animation they name,
// sounds) written into a scratch folder that becomes the working folder, and
// the engine started there with the static world loaded; then its undoing.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "BenchMain.h"
#include "Engine/veskMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"

namespace benchengine {

inline int quiet(const char*, ...) {
    return 0;
}

// The folder under the program's own (benchFolder); a level a benchmark
// writes for itself goes into it before it is opened.
inline std::string start(tHostServices* hs, const char* folder) {
    stdHost_Initialize(hs);
    hs->printStatus = hs->printInfo = hs->printWarning = quiet;
    stdPlatform_Startup(hs);
    const std::string dir = benchFolder() + "/" + folder;
    for (const auto& list : {dg::sampleMaterials(), dg::sampleLevels(), dg::sampleWorldResources(),
                             dg::sampleAnimation(), dg::sampleSounds()})
        for (const dg::SampleFile& f : list) dg::writeFile(dir + "/" + f.path, f.bytes);
    dg::writeFile(dir + "/misc/cmp/sample.cmp",
                  dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false)));
    std::filesystem::current_path(dir);
    veskMain_Startup(hs);
    veskMain_LoadStatic("static.vxl");
    return dir;
}

inline void stop(const std::string& dir) {
    veskMain_CloseLevel();
    veskMain_FreeStatic();
    veskMain_Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace benchengine
