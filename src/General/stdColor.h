// Colour arithmetic shared by the display, bitmaps, colormaps and the 3-D
// back end: palette gamma, nearest palette colour, RGB <-> HSV, packing
// palette entries into pixel words, and pixel conversion between formats.
//
// A palette is 256 entries of red, green, blue bytes (768 bytes). 24-bit
// pixels are three bytes with the most significant first in memory; 16- and
// 32-bit pixels are little-endian words.
#pragma once

#include <cstdint>

#include "General/stdDisplay.h"

// Reads the first 768 bytes of a file. 1 / 0.
int stdColor_LoadPalette(const char* name, uint8_t* palette);

// 1 for a pixel format the pixel code can work with: a known colour mode,
// whole bytes per pixel (8, 16, 24 or 32 bits), channel sizes of 0..32 bits
// and no shift or loss that would move a value out of a 32-bit word. Loaders
// check every format read from a file with it.
int stdColor_IsValidFormat(const tColorFormat* format);

// 255 * (c / 255) ^ gamma for every byte of `count` entries, limited to
// 0..255 and truncated. dst may be src.
void stdColor_GammaPalette(uint8_t* dst, const uint8_t* src, int count, double gamma);

// Index of the entry nearest to (r, g, b) by luma-weighted distance; ties
// keep the earlier entry and an exact match ends the search.
uint8_t stdColor_FindClosest(const uint8_t* palette, int count, float r, float g, float b);

// Hue in degrees 0..360, saturation and value 0..1, from channels 0..255.
void stdColor_RGBToHSV(float r, float g, float b, float* h, float* s, float* v);
// Channels 0..255 as floats. Any hue is brought into 0..360 first.
void stdColor_HSVToRGB(float h, float s, float v, float* r, float* g, float* b);

// Every entry packed into a 16-bit word of the format. 1.
int stdColor_BuildPalette16(const uint8_t* palette, uint16_t* out, const tColorFormat* format);
// As above with alpha: entry 0 transparent, the others opaque.
int stdColor_BuildPalette16Alpha(const uint8_t* palette, uint16_t* out, const tColorFormat* format);
// As above with the given alpha for every entry but 0.
int stdColor_BuildPalette16Translucent(const uint8_t* palette, uint16_t* out,
                                       const tColorFormat* format, uint8_t alpha);

// Converts `count` pixels between formats of 8, 16, 24 or 32 bits. Channels
// are cut or shifted up (low bits zero); alpha is not carried over.
void stdColor_ConvertPixels(void* dst, const tColorFormat* dstFormat, const void* src,
                            const tColorFormat* srcFormat, int count);
// One pixel value, its bytes taken low byte first as in memory.
uint32_t stdColor_ConvertColor(const tColorFormat* dstFormat, uint32_t value,
                               const tColorFormat* srcFormat);
// Palette entry (taken modulo 256) packed into the format.
uint32_t stdColor_EncodeRGB(int entry, const uint8_t* palette, const tColorFormat* format);
