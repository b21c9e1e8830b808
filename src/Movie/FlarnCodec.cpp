/*
 * Supplies the steps the picture codecs build on: motion pairs, run unpacking, enlarging a
 * half-size picture through a blend table, and clipping the result for display. Nothing is
 * remembered between calls, and the caller owns every buffer. A blend table has to be filled from
 * its triangle before a picture is enlarged with it.
 */
#include "Movie/FlarnCodec.h"

#include <cstring>

// Entry 253 is reached by the 2x2 code 0xFD of codec 47: the block at the
// same place.
const int8_t FlarnCodec_aMotion[255][2] = {
    {0, 0},     {-1, -43},  {6, -43},   {-9, -42},  {13, -41}, {-16, -40}, {19, -39},  {-23, -36},
    {26, -34},  {-2, -33},  {4, -33},   {-29, -32}, {-9, -32}, {11, -31},  {-16, -29}, {32, -29},
    {18, -28},  {-34, -26}, {-22, -25}, {-1, -25},  {3, -25},  {-7, -24},  {8, -24},   {24, -23},
    {36, -23},  {-12, -22}, {13, -21},  {-38, -20}, {0, -20},  {-27, -19}, {-4, -19},  {4, -19},
    {-17, -18}, {-8, -17},  {8, -17},   {18, -17},  {28, -17}, {39, -17},  {-12, -15}, {12, -15},
    {-21, -14}, {-1, -14},  {1, -14},   {-41, -13}, {-5, -13}, {5, -13},   {21, -13},  {-31, -12},
    {-15, -11}, {-8, -11},  {8, -11},   {15, -11},  {-2, -10}, {1, -10},   {31, -10},  {-23, -9},
    {-11, -9},  {-5, -9},   {4, -9},    {11, -9},   {42, -9},  {6, -8},    {24, -8},   {-18, -7},
    {-7, -7},   {-3, -7},   {-1, -7},   {2, -7},    {18, -7},  {-43, -6},  {-13, -6},  {-4, -6},
    {4, -6},    {8, -6},    {-33, -5},  {-9, -5},   {-2, -5},  {0, -5},    {2, -5},    {5, -5},
    {13, -5},   {-25, -4},  {-6, -4},   {-3, -4},   {3, -4},   {9, -4},    {-19, -3},  {-7, -3},
    {-4, -3},   {-2, -3},   {-1, -3},   {0, -3},    {1, -3},   {2, -3},    {4, -3},    {6, -3},
    {33, -3},   {-14, -2},  {-10, -2},  {-5, -2},   {-3, -2},  {-2, -2},   {-1, -2},   {0, -2},
    {1, -2},    {2, -2},    {3, -2},    {5, -2},    {7, -2},   {14, -2},   {19, -2},   {25, -2},
    {43, -2},   {-7, -1},   {-3, -1},   {-2, -1},   {-1, -1},  {0, -1},    {1, -1},    {2, -1},
    {3, -1},    {10, -1},   {-5, 0},    {-3, 0},    {-2, 0},   {-1, 0},    {1, 0},     {2, 0},
    {3, 0},     {5, 0},     {7, 0},     {-10, 1},   {-7, 1},   {-3, 1},    {-2, 1},    {-1, 1},
    {0, 1},     {1, 1},     {2, 1},     {3, 1},     {-43, 2},  {-25, 2},   {-19, 2},   {-14, 2},
    {-5, 2},    {-3, 2},    {-2, 2},    {-1, 2},    {0, 2},    {1, 2},     {2, 2},     {3, 2},
    {5, 2},     {7, 2},     {10, 2},    {14, 2},    {-33, 3},  {-6, 3},    {-4, 3},    {-2, 3},
    {-1, 3},    {0, 3},     {1, 3},     {2, 3},     {4, 3},    {19, 3},    {-9, 4},    {-3, 4},
    {3, 4},     {7, 4},     {25, 4},    {-13, 5},   {-5, 5},   {-2, 5},    {0, 5},     {2, 5},
    {5, 5},     {9, 5},     {33, 5},    {-8, 6},    {-4, 6},   {4, 6},     {13, 6},    {43, 6},
    {-18, 7},   {-2, 7},    {0, 7},     {2, 7},     {7, 7},    {18, 7},    {-24, 8},   {-6, 8},
    {-42, 9},   {-11, 9},   {-4, 9},    {5, 9},     {11, 9},   {23, 9},    {-31, 10},  {-1, 10},
    {2, 10},    {-15, 11},  {-8, 11},   {8, 11},    {15, 11},  {31, 12},   {-21, 13},  {-5, 13},
    {5, 13},    {41, 13},   {-1, 14},   {1, 14},    {21, 14},  {-12, 15},  {12, 15},   {-39, 17},
    {-28, 17},  {-18, 17},  {-8, 17},   {8, 17},    {17, 18},  {-4, 19},   {0, 19},    {4, 19},
    {27, 19},   {38, 20},   {-13, 21},  {12, 22},   {-36, 23}, {-24, 23},  {-8, 24},   {7, 24},
    {-3, 25},   {1, 25},    {22, 25},   {34, 26},   {-18, 28}, {-32, 29},  {16, 29},   {-11, 31},
    {9, 32},    {29, 32},   {-4, 33},   {2, 33},    {-26, 34}, {23, 36},   {-19, 39},  {16, 40},
    {-13, 41},  {9, 42},    {-6, 43},   {1, 43},    {0, 0},    {0, 0},     {0, 0},
};

uint32_t FlarnCodec_UnpackRuns(uint8_t* out, uint32_t length, const uint8_t* data,
                               const uint8_t* end) {
    uint32_t done = 0;
    while (done < length && data < end) {
        uint8_t code = *data++;
        // Codes 4 and 5 both give a count of 3: 5 has bit 0 set and repeats one byte three times,
        // 4 is followed by three bytes to copy.
        uint32_t count = code / 2u + 1;
        // The loop condition keeps done below length, so this subtraction cannot wrap, and the
        // last run is cut to the room left.
        if (count > length - done) count = length - done;
        if (code & 1) {
            if (data >= end) break;
            memset(out + done, *data++, count);
        } else {
            // A copy run cut short by the end of the data still delivers the bytes there are; the
            // loop then ends and the result is below length.
            if (count > (uint32_t)(end - data)) count = (uint32_t)(end - data);
            memcpy(out + done, data, count);
            data += count;
        }
        done += count;
    }
    return done;
}

// Row i of the triangle holds only columns i to 255, so 256 + 255 + ... + 1 = 32896 bytes are
// read. There is no end check here: the caller must make sure they are present.
void FlarnCodec_ReadBlendTable(uint8_t* table, const uint8_t* triangle) {
    for (int i = 0; i < 256; ++i)
        for (int k = i; k < 256; ++k) {
            uint8_t v = *triangle++;
            table[i * 256 + k] = v;
            table[k * 256 + i] = v;
        }
}

int FlarnCodec_Interpolate(uint8_t* out, int pitch, int width, int height, const uint8_t* table,
                           const uint8_t* data, const uint8_t* end) {
    int half = width / 2;
    // One byte serves each 2x2 cell, so 640 x 480 needs 320 x 240 = 76800 bytes. This single test
    // covers every read below, and the 64-bit product cannot overflow.
    if (width < 2 || height < 2 || (int64_t)half * (height / 2) > end - data) return 0;
    for (int r = 1; r < height; r += 2) {
        uint8_t* row = out + r * pitch;
        uint8_t prev = *data++;
        // The first pair has no left neighbour to blend with, so both pixels take the byte itself.
        row[0] = row[1] = prev;
        for (int k = 1; k < half; ++k) {
            uint8_t b = *data++;
            // Bytes 10 and 20 at the start of a row give 10, 10, table[10 * 256 + 20], 20: stored
            // bytes land on odd columns, blends between them.
            row[2 * k] = table[prev * 256 + b];
            row[2 * k + 1] = b;
            prev = b;
        }
    }
    memcpy(out, out + pitch, (size_t)width);
    // Runs after the odd rows are complete, since each even row reads the rows above and below it.
    // Stopping at height - 2 keeps the row below inside the picture.
    for (int r = 2; r <= height - 2; r += 2) {
        uint8_t* row = out + r * pitch;
        const uint8_t* above = row - pitch;
        const uint8_t* below = row + pitch;
        for (int c = 0; c < width; ++c) row[c] = table[below[c] * 256 + above[c]];
    }
    return 1;
}

tFlarnVisible FlarnCodec_Visible(const tFlarnBitmap* bitmap, const tFlarnDrawRect* rect, int x,
                                 int y, int w, int h) {
    // A clip rectangle replaces the bitmap's bounds; with neither, the area is empty and no size
    // above 0 comes out.
    int x0 = 0, y0 = 0, x1 = bitmap ? bitmap->width : 0, y1 = bitmap ? bitmap->height : 0;
    if (rect) {
        x0 = rect->x;
        y0 = rect->y;
        x1 = rect->x + rect->width;
        y1 = rect->y + rect->height;
    }
    tFlarnVisible v = {x, y, 0, 0, w, h};
    // A picture 100 wide at x = -10, clipped at 0, gets left 10, width 90 and x 0.
    if (x0 > v.x) {
        v.left = x0 - v.x;
        v.width -= v.left;
        v.x = x0;
    }
    // Uses the place and width already cut on the left. At x = 300 with the edge at 320, a width
    // of 100 becomes 20; a picture wholly outside ends at 0 or below, which callers must expect.
    if (v.x + v.width > x1) v.width = x1 - v.x;
    if (y0 > v.y) {
        v.top = y0 - v.y;
        v.height -= v.top;
        v.y = y0;
    }
    if (v.y + v.height > y1) v.height = y1 - v.y;
    return v;
}
