// A tool's screenshot: a video buffer written as a BMP picture, an 8-bit
// one with the palette given, any other in 24-bit colour.
#pragma once

#include <cstdint>

struct tVBuffer;

// 1, or 0 when the picture cannot be made or written.
int toolShot_Write(const char* path, tVBuffer* buffer, const uint8_t* palette);
