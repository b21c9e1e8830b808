// Shared set-up of the loader fuzz targets: a quiet host record and one
// scratch file that each input is written to before the loader reads it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "General/stdPlatform.h"

namespace fuzzfiles {

inline int quiet(const char*, ...) {
    return 0;
}

inline const std::string& scratchDir() {
    static std::string dir = [] {
        static tHostServices hs;
        stdHost_Initialize(&hs);
        hs.printStatus = hs.printInfo = hs.printWarning = hs.printError = quiet;
        stdPlatform_Startup(&hs);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvane-fuzz-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (!made) abort();
        std::string d = made;
        static struct Cleanup {
            std::string dir;
            ~Cleanup() {
                std::error_code ec;
                std::filesystem::remove_all(dir, ec);
            }
        } cleanup{d};
        return d;
    }();
    return dir;
}

// Writes the input as the scratch file `name` and gives its path.
inline std::string put(const char* name, const uint8_t* data, size_t size) {
    std::string path = scratchDir() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    return path;
}

} // namespace fuzzfiles
