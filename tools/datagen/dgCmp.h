// ".cmp" colormap files, written from the format's table: a 64-byte header
// ("CMP ", version 30, flags, tint red, green, blue as floats, 40 zero
// bytes), the 768-byte palette, the 64 x 256 light table, with flag 1 the
// 256 x 256 translucency table, and with flags 1 and 4 together the two
// 65536-byte 16-bit index tables (5-6-5 first, then 5-5-5). The sizes are
// 17216, 82752 and 213824 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "dgBm.h"

namespace dg {

struct CmpFile {
    std::string magic = "CMP ";
    int32_t version = 30;
    uint32_t flags = 0; // 1 translucency, 4 16-bit tables
    float tint[3] = {1.0f, 1.0f, 1.0f};
    std::string palette;      // 768 bytes
    std::string light;        // 16384 bytes, row 0 (darkest) first
    std::string translucency; // 65536 bytes, written with flag 1
    std::string index565;     // 65536 bytes each, written with flags 1 and 4
    std::string index555;
};

std::string cmpBytes(const CmpFile& cmp);
int writeCmp(const std::string& path, const CmpFile& cmp);

// Tables made from a palette. The nearest colour is searched by plain
// squared distance over entries 1 to 254.
//
// Light rows fading each colour from itself (row 63) to the target (row 0);
// entries below 32 keep their index in every row.
std::string cmpLightTable(const std::string& palette, int r, int g, int b);
// Entry [s][d]: colour s laid over colour d with the opacity.
std::string cmpTranslucencyTable(const std::string& palette, double opacity);
// Entry v: the colour of the 16-bit pixel v in the format.
std::string cmpIndexTable(const std::string& palette, const BmFormat& format);

// A whole colormap of the palette: light towards black, and with `full` the
// translucency table (half opacity) and both index tables.
CmpFile cmpFromPalette(const std::string& palette, bool full);

} // namespace dg
