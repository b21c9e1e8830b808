// RIFF WAVE files: a "RIFF" header, a "fmt " chunk (PCM format: tag,
// channels, rate, bytes per second, block alignment, bits per sample; 16
// bytes, or 18 with the extension size word), optional other chunks, and the
// "data" chunk of interleaved little-endian samples (8-bit unsigned, 16-bit
// signed). Options make the damaged forms the readers must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dg {

struct WavSpec {
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    std::string samples;       // the data chunk's bytes as they stand
    uint32_t fmtSize = 16;     // 16, or 18 with a zero extension word
    bool listChunk = false;    // a "LIST" chunk between the format and the data
    bool dataChunk = true;     // false: no data chunk at all
    int64_t dataSizeDelta = 0; // added to the data chunk's size field
    uint16_t formatTag = 1;    // PCM
};

std::string wav(const WavSpec& spec);

// 16-bit samples: a sine of the given frequency and peak on every channel,
// for the given number of frames at the given rate (the right channel of a
// stereo file at half the peak, so the channels can be told apart).
std::string wavTone16(uint16_t channels, uint32_t rate, uint32_t frames, double hz, double peak);

// 16-bit samples of a constant value on every channel.
std::string wavConstant16(uint16_t channels, uint32_t frames, int16_t value);

} // namespace dg
