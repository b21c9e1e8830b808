// Small helpers: file tests, a search along a ";"-separated folder list,
// rectangles, the byte checksum and a busy wait.
#pragma once

#include <cstdint>

// A rectangle of the screen or of a buffer.
struct tRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// 1 when the file opens for reading through the host file entries.
int stdUtil_FileExists(const char* name);
// Tries each folder of the ";"-separated list in turn, joined with the file
// name by a backslash (both cut to 127 characters); the first that opens
// through the host file entries is copied into the buffer. 1 / 0.
int stdUtil_FindInPathList(char* buffer, int size, const char* fileName, const char* pathList);

// Rectangles that only touch overlap, but do not intersect.
int stdUtil_RectOverlap(const tRect* a, const tRect* b);
int stdUtil_RectIntersect(const tRect* a, const tRect* b);
// Grows a to the smallest rectangle holding a and b; gives a.
tRect* stdUtil_RectUnion(tRect* a, const tRect* b);

// For each byte: value = byte XOR (value rotated left by one bit).
uint32_t stdUtil_Checksum(const void* bytes, int count, uint32_t start);

// Busy-waits until the host clock has advanced that many milliseconds.
void stdUtil_Delay(uint32_t ms);
