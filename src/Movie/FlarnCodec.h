// Codecs 47 and 48: the 8-bit paletted pictures of frame objects.
//
// Codec 47 keeps three buffers (older, previous, current) and rebuilds each
// picture with one of six sub-codecs: raw bytes, a half-resolution picture
// enlarged through a blend table, a block code of 8x8, 4x4 and 2x2 blocks
// with motion vectors, two-colour glyphs and fills, copies of an earlier
// buffer, and runs. Codec 48 works on 8x8 blocks over two buffers that swap
// roles, with raw bytes, runs, a block code and a half-resolution picture.
// Neither writes the render bitmap (but codec 48's blended output): each
// reports the buffer holding the picture to the player (ZBTFlarn_SetPicture).
//
// Both read only inside the object they are given and write only inside
// their buffers: motion sources that leave the picture are clamped to keep
// the block inside it, and objects larger than the size the codec was made
// for are refused (-1).
#pragma once

#include <cstdint>
#include <cstring>

#include "Movie/FlarnFrame.h"

constexpr int FLARN_CODEC47_HEADER = 26;
constexpr int FLARN_CODEC48_HEADER = 16;
constexpr int FLARN_BLEND_TRIANGLE = 32896; // 256 x 257 / 2

const tFlarnCodec* FlarnCodec_Codec47();
const tFlarnCodec* FlarnCodec_Codec48();

// The 255 motion pairs (x, y) of codec 47, which are codec 48's table 0.
extern const int8_t FlarnCodec_aMotion[255][2];

// Runs: a code byte, count = code / 2 + 1; bit 0 set repeats the next byte,
// else count bytes follow. Writes at most `length` bytes and reads only
// below `end`. The bytes written.
uint32_t FlarnCodec_UnpackRuns(uint8_t* out, uint32_t length, const uint8_t* data,
                               const uint8_t* end);
// A blend table stored as one triangle of a symmetric 256 x 256 table.
void FlarnCodec_ReadBlendTable(uint8_t* table, const uint8_t* triangle);
// A width x height picture from (width / 2) x (height / 2) bytes: odd rows
// widened through the table, row 0 a copy of row 1, even rows blended from
// their neighbours. 0 when the data is short (nothing is written).
int FlarnCodec_Interpolate(uint8_t* out, int pitch, int width, int height, const uint8_t* table,
                           const uint8_t* data, const uint8_t* end);

// The part of a w x h picture at (x, y) inside the clip rectangle (the
// render bitmap's area without one): its place, the columns and rows cut on
// the left and at the top, and its size (0 or less when nothing shows).
struct tFlarnVisible {
    int x, y, left, top, width, height;
};
tFlarnVisible FlarnCodec_Visible(const tFlarnBitmap* bitmap, const tFlarnDrawRect* rect, int x,
                                 int y, int w, int h);

// An S x S block between two places of the same pitch; a fill of one.
template <int S> inline void FlarnCodec_CopyBlock(uint8_t* dst, const uint8_t* src, int pitch) {
    for (int r = 0; r < S; ++r) memcpy(dst + r * pitch, src + r * pitch, S);
}
template <int S> inline void FlarnCodec_FillBlock(uint8_t* dst, uint8_t v, int pitch) {
    for (int r = 0; r < S; ++r) memset(dst + r * pitch, v, S);
}

// Glyph generation, made at codec 47's initialisation: the marked cells of
// glyph `index` of size 4 or 8, listed from the highest cell number down;
// their count.
int FlarnCodec_GlyphCells(int size, int index, uint8_t* cells);

// What tests and tools look at.
struct tFlarnCodec47Buffers {
    const uint8_t* older;    // P2
    const uint8_t* previous; // P1
    const uint8_t* current;  // C
    const uint8_t* shown;
};
tFlarnCodec47Buffers FlarnCodec_GetBuffers47();

struct tFlarnCodec48Buffers {
    const uint8_t* buffer[2];
    int current;
};
tFlarnCodec48Buffers FlarnCodec_GetBuffers48();
const uint8_t* FlarnCodec_GetBlendTable48();
// Makes the motion offsets of a table (0 or 1) for a pitch ahead of time.
void FlarnCodec_SetMotionTable48(int pitch, int table);
// Motion table 1: entry i is (L[i mod 16], L[i / 16]).
void FlarnCodec_GetMotion48(int table, int index, int* x, int* y);
