// GIF pictures: the first image of a file is read (interlaced or not, with
// its global or local colour table); writing makes a GIF89a of one 8-bit
// frame with a 256-entry global table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "General/stdBitmap.h"
#include "General/stdImage.h"

tBitmap* stdGif_Load(const char* name, int surface, int videoMemory);
int stdGif_Write(const char* name, tBitmap* bitmap);

// LZW-decodes the image data sub-blocks at the reader into `count` pixels
// (with minimum code size `minCodeSize`). Pixels the stream does not supply,
// because it ends early or is broken, are 255. 1 when the stream was whole.
int stdGif_Decode(tBinReader* r, int minCodeSize, uint8_t* pixels, size_t count);
// LZW-encodes `count` 8-bit pixels as image data sub-blocks, the zero block
// included (minimum code size 8).
void stdGif_Encode(tImageWriter* w, const uint8_t* pixels, size_t count);
