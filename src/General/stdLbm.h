// IFF PBM pictures ("FORM" ... "PBM "): one 8-bit chunky frame with a
// colour map, rows raw or packed with ByteRun1.
#pragma once

#include <cstdint>

#include "General/stdBitmap.h"

tBitmap* stdLbm_Load(const char* name, int surface, int videoMemory);
int stdLbm_Write(const char* name, tBitmap* bitmap);

// Packs `width` bytes with ByteRun1: three or more equal bytes become a
// repeat packet, the rest literal packets, each of at most 128 bytes.
// `out` needs width + (width + 127) / 128 bytes. Gives the bytes written.
int stdLbm_PackRow(const uint8_t* row, int width, uint8_t* out);
