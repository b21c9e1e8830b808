// GIF test pictures, written from the published layout. The picture data
// uses only single-pixel codes of a fixed width, with a clear code before
// the string table would make the codes wider (a valid stream any decoder
// reads, and unlike the game's own encoder). Options cover what the game's
// writer never makes: interlaced rows, a local colour table, extension
// blocks and the older version.
#pragma once

#include <cstdint>
#include <string>

namespace dg {

struct GifImage {
    int32_t width = 0, height = 0;
    std::string pixels;      // width bytes a row, top first
    std::string palette;     // (1 << tableBits) * 3 bytes
    int tableBits = 8;       // colour table of 1 << tableBits entries
    bool localTable = false; // the table goes with the image, not the screen
    bool interlaced = false;
    bool version87 = false;
    bool extensions = true; // a graphic control and a comment block first (89a only)
};

std::string gifBytes(const GifImage& image);

} // namespace dg
