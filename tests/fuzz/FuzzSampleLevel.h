// The sample content in the fuzz scratch folder, which becomes the working
// folder, and the engine started on a loopback output with the sample
// level open: for targets that read a file into a level's lists.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Engine/veskMain.h"
#include "FuzzFiles.h"
#include "Platform/stdSound.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"

namespace fuzzsample {

// Materials, colormap, sounds, models, keyframes, puppet classes and the
// levels.
inline void writeFiles(const std::string& dir) {
    for (const auto& list : {dg::sampleMaterials(), dg::sampleSounds(), dg::sampleLevels(),
                             dg::sampleWorldResources(), dg::sampleAnimation()})
        for (const dg::SampleFile& f : list) dg::writeFile(dir + "/" + f.path, f.bytes);
    dg::writeFile(dir + "/misc/cmp/sample.cmp",
                  dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false)));
}

// Once per process.
inline void openLevel1() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string dir = fuzzfiles::scratchDir();
    writeFiles(dir);
    std::filesystem::current_path(dir);
    stdSound_UseLoopback(22050);
    if (!veskMain_Startup(stdPlatform_pHS) || !veskMain_LoadStatic("static.vxl") ||
        !veskMain_OpenLevel("level1.vxl"))
        abort();
}

// Whether the folder (relative to the working folder) holds a file of the
// name, its case aside, as the host's file entries find one.
inline bool onDisk(const char* folder, const char* name) {
    auto lower = [](std::string s) {
        for (char& c : s) c = (char)std::tolower((unsigned char)c);
        return s;
    };
    const std::string want = lower(name);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && lower(e.path().filename().string()) == want) return true;
    return false;
}

} // namespace fuzzsample
