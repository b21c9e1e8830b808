// ".sft" font files, written from the format's table: a 40-byte header
// ("SFNT", version 10, spacing, space width, default character, range count),
// each range (first, last, and an offset and width per character), then the
// glyph strip as a whole ".bm" stream.
//
// Two glyph sets feed it: a tiny hand-drawn one (upper-case letters, digits
// and some punctuation, 5 pixels high) whose pictures never change, for
// tests that pin drawn pixels; and one drawn from a TrueType font through
// FreeType at generation time, for the sample content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dgBm.h"

namespace dg {

struct SftGlyph {
    int32_t offset = 0, width = 0;
};

struct SftRange {
    uint16_t first = 0, last = 0;
    std::vector<SftGlyph> glyphs; // last - first + 1 of them
};

struct SftFile {
    int32_t version = 10;
    int32_t spacing = 1, spaceWidth = 3;
    uint16_t defaultChar = '?';
    std::vector<SftRange> ranges;
    int64_t rangeCountOverride = -1; // another count than ranges.size() (broken files)
    BmFile strip;                    // one 8-bit frame
};

std::string sftBytes(const SftFile& font);
int writeSft(const std::string& path, const SftFile& font);

// The hand-drawn font: glyphs of colour `ink` on colour 0 (the strip's
// colour key), 5 rows high. Ranges '!'..'Z' and 'a'..'z' (the lower case
// shares the upper-case pictures); characters not drawn show a box.
SftFile sftTinyFont(uint8_t ink = 15);

// Where Debian's fonts-dejavu-core puts DejaVu Sans.
std::string dejavuSansPath();

// Draws the characters first..last of a TrueType font at the given pixel
// height into a strip: each glyph's cell is its advance wide, and coverage is
// mapped to 15 shades over colour 0 (the colour key). The shades are the
// sample palette's greys (colour i is grey i there, from 51 for the faintest
// edge to 255 for full ink), so that text drawn over the sample content is
// white in clean shades; the strip's palette is the sample palette. 1 on
// success; 0 with a message in *error (for instance when the font file is
// missing).
int sftFromTrueType(const std::string& fontPath, int pixelHeight, uint16_t first, uint16_t last,
                    SftFile* out, std::string* error);

} // namespace dg
