// PCX pictures, 8 bits a pixel in one plane with the 256-colour palette at
// the end (the software renderer's screenshots).
#pragma once

#include "General/stdBitmap.h"

tBitmap* stdPcx_Load(const char* name, int surface, int videoMemory);
int stdPcx_Write(const char* name, tBitmap* bitmap);
