// Pictures for pixel tests: a CRC-32 of drawn pixels to pin them, and a
// small PNG writer (8-bit palettized or 16-bit 5-6-5 pixels, stored without
// compression) so that a picture whose CRC differs can be looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// CRC-32 as zlib and PNG compute it.
uint32_t testCrc32(const void* data, size_t size, uint32_t crc = 0);

// Writes width x height 8-bit pixels (rows `stride` bytes apart) with a
// 768-byte palette, each pixel drawn as a scale x scale square. 1 / 0.
int testWritePng8(const std::string& path, const uint8_t* pixels, int width, int height, int stride,
                  const uint8_t* palette, int scale = 1);

// Writes width x height 16-bit 5-6-5 pixels (rows `stride` pixels apart) as
// a true-colour picture. 1 / 0.
int testWritePng565(const std::string& path, const uint16_t* pixels, int width, int height,
                    int stride);

// A folder in the temporary folder for pictures a test writes, created when
// missing; it outlives the test's own temporary folder.
std::string testPictureDir();
