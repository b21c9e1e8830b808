// The older way of handing a fuzz target its input as a named file, kept for
// targets written against it: the file is now kept in memory by the fuzz
// host (FuzzHost.h), under a folder name that exists nowhere on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHost.h"

namespace fuzzfiles {

// The folder the named files seem to live in.
inline const std::string& scratchDir() {
    static const std::string dir = "/orvane-fuzz-memory";
    fuzzhost::install();
    return dir;
}

// Starts the run on the input (as fuzzhost::use does) and gives it a name in
// the scratch folder; the path to open. Call it first in a run.
inline std::string put(const char* name, const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    std::string path = scratchDir() + "/" + name;
    fuzzhost::putFile(path, fuzzhost::g_input);
    return path;
}

} // namespace fuzzfiles
