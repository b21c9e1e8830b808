// ".bm" bitmap files, written from the format's table: a 128-byte header
// ("BM  ", version 70, encoding, flags, frame count, width, height, colour
// key, 14 colour-format words, x and y position, zeros), the frames (width,
// height, then raw rows or a run-length stream) and an optional palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dg {

// Colour format words in file order: mode, bits per pixel, red/green/blue
// bits, shifts, losses, alpha bits, shift, loss.
using BmFormat = std::array<int32_t, 14>;
BmFormat bmFormat8();
BmFormat bmFormat565();
BmFormat bmFormat555();

struct BmFrame {
    uint32_t width = 0, height = 0;
    std::string pixels; // rows top first, width * bytes-per-pixel each, no padding
};

struct BmFile {
    int32_t version = 70;
    int32_t encoding = 0; // 0 raw rows, 1 run-length
    int32_t flags = 0;    // 1 colour key, 2 palette
    uint32_t width = 0, height = 0;
    uint32_t colorKey = 0;
    BmFormat format = bmFormat8();
    int32_t x = 0, y = 0;
    std::vector<BmFrame> frames;
    std::string palette; // 768 bytes, written when flags has 2
    // Set to write another frame count than frames.size() (broken files).
    int64_t frameCountOverride = -1;
};

// One row's run-length bytes: runs of equal bytes up to 63 long within the
// row; a run longer than one, or a lone byte of 0xC0 or more, is 0xC0 + count
// and the value; other lone bytes stand for themselves.
std::string bmRleRow(std::string_view row);
std::string bmBytes(const BmFile& bm);
int writeBm(const std::string& path, const BmFile& bm);

// The entry the HUD draws the crosshair in: a light green that stands out
// over the grey levels. No sample picture or texture uses it.
constexpr int kSampleCrosshairIndex = 48;
// The grey ramp's entry for a level, past the crosshair's entry.
constexpr int sampleGrey(int level) {
    return level == kSampleCrosshairIndex ? level + 1 : level;
}

// A palette of 256 entries: a grey ramp with a few pure colours on top
// (1 red, 2 green, 3 blue, 4 yellow) and the crosshair's light green at
// kSampleCrosshairIndex, entry 0 black.
std::string samplePalette();

} // namespace dg
