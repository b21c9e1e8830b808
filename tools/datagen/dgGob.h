// Writer of "GOB " archives (version 20).
//
//   0  "GOB "   4  version 20   8  directory offset
//   member data, then the directory: count, and per member 136 bytes:
//   data offset (4), length (4), name (128, zero-padded)
// All integers little-endian. Names are written as given; the game looks
// members up in lower case with backslashes, so that is what callers pass.
#pragma once

#include <string>
#include <vector>

namespace dg {

constexpr size_t kGobHeaderSize = 12;
constexpr size_t kGobEntrySize = 136;
constexpr size_t kGobNameSize = 128;

struct GobMember {
    std::string name;
    std::string data;
};

// The whole archive: header, the members' data in order, then the directory.
std::string gobArchive(const std::vector<GobMember>& members);

} // namespace dg
