// The older way of handing a fuzz target its input: a named file in a real
// scratch folder, kept for the targets written against it (those that also
// write files of their own there, or change into the folder). The folder is
// in memory where the system has one (/dev/shm), and the record is the fuzz
// host's (silent sinks, an assert is a finding) with the host's own file
// entries. New targets use fuzzhost::use (FuzzHost.h) and never touch a
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"

namespace fuzzfiles {

inline const std::string& scratchDir() {
    static const std::string dir = [] {
        fuzzhost::useRealFiles();
        return fuzzhost::realFolder();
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
