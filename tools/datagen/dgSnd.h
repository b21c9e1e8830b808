// ".snd" sound-class files: text, one variant a line. A line holds the mode
// name, the sound's file name ("none" for a silent variant), then optionally
// the play flags (hexadecimal), the minimum distance, the maximum distance
// and the volume, in that order; a line may stop after any of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dg {

// The values a reader takes for the optional fields left out.
constexpr uint32_t kSndDefaultFlags = 0x40;
constexpr float kSndDefaultMinDistance = 0.5f;
constexpr float kSndDefaultMaxDistance = 2.5f;
constexpr float kSndDefaultVolume = 1.0f;

struct SndVariant {
    std::string mode;
    std::string sound;
    // Written up to the last one given; the ones before it that are not
    // given are written with their defaults.
    std::optional<uint32_t> flags;
    std::optional<float> minDistance, maxDistance, volume;
    std::string raw; // written in place of the line when not empty
};

struct SndFile {
    std::vector<SndVariant> variants;
};

std::string sndText(const SndFile& file);

} // namespace dg
