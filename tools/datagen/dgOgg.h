// Ogg Vorbis files, encoded with the reference encoder library from samples
// the caller makes (the music tracks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dg {

// Encodes interleaved samples in -1..1 (channels 1 or 2) at a quality of
// 0..1. Empty on failure.
std::string oggVorbis(const std::vector<float>& samples, int channels, uint32_t rate,
                      float quality = 0.5f);

// A sine tone on every channel: frames frames of the given frequency and peak.
std::vector<float> toneSamples(int channels, uint32_t rate, uint32_t frames, double hz,
                               double peak);

} // namespace dg
