// Windows BMP pictures: 8-bit palettized and 24-bit, uncompressed, read
// into and written from one-frame bitmaps (the 3-D screenshots).
#pragma once

#include "General/stdBitmap.h"

tBitmap* stdBmp_LoadNew(const char* name, int surface, int videoMemory);
// Reads into an existing record (which is initialised here). 1 / 0.
int stdBmp_Load(const char* name, tBitmap* bitmap, int surface, int videoMemory);
int stdBmp_Write(const char* name, tBitmap* bitmap);
