// ".key" keyframe files: text, one item a line. A header section (flags,
// type in hexadecimal, frames, fps, joints), an optional "markers" section
// (the count, then one "frame type" line per marker), and the node section:
// the node count, then per node "node K", "mesh name S", "entries E" and two
// lines per entry ("N: frame flags(hex) x y z pitch yaw roll", then the six
// rates).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dg {

struct KeyEntry {
    float frame = 0;
    uint32_t flags = 0; // 1 position moves, 2 angles turn
    std::array<float, 3> pos{}, rot{}, dpos{}, drot{};
};

struct KeyNode {
    int32_t number = 0;
    std::string mesh = "body";
    std::vector<KeyEntry> entries;
    std::optional<int64_t> entryCountOverride; // another count than entries.size()
};

struct KeyMarker {
    float frame = 0;
    int32_t type = 0;
};

struct KeyFile {
    int32_t flags = 0;
    uint32_t type = 0xFFFF;
    int32_t frames = 1;
    float fps = 15.0f;
    int32_t joints = 0;
    bool markerSection = false;
    std::vector<KeyMarker> markers;
    std::optional<int64_t> markerCountOverride; // another count than markers.size()
    std::vector<KeyNode> nodes;
    std::optional<int64_t> nodeCountOverride; // another count than nodes.size()
    bool crlf = false;
};

std::string keyText(const KeyFile& key);
int writeKey(const std::string& path, const KeyFile& key);

} // namespace dg
