// Puppet-class files ("misc/pup/"): text, one item a line.
//
//   mode=N [basedon=M]   the lines after it fill row N (armed mode + 3 ×
//                        move mode), first copying row M; lines before the
//                        first mode line fill row 0
//   SUBMODE KEYFRAME [FLAGS [LOW [HIGH]]]
//                        a submode's keyframe ("none": empty), entry flags
//                        in hexadecimal, low and high priority
//   joints               then lines "SLOT=NODE", up to a line "end"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dg {

struct PupEntry {
    std::string submode;
    std::string keyframe;
    // Written up to the last one given; the ones before it that are not
    // given are written as 0 (the high priority as the low).
    std::optional<uint32_t> flags;
    std::optional<int32_t> low, high;
    std::string raw; // written in place of the line when not empty
};

struct PupMode {
    bool header = true; // false: the lines before the first mode line
    int64_t row = 0;
    std::optional<int64_t> basedOn;
    std::vector<PupEntry> entries;
};

struct PupFile {
    std::vector<PupMode> modes;
    std::vector<std::pair<int64_t, int64_t>> joints; // slot, node
    bool jointsEnd = true;                           // the "end" line after them
};

std::string pupText(const PupFile& file);

} // namespace dg
