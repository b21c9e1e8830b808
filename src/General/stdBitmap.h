// The engine's own pictures: a named image of one or more frames of one
// pixel format, each frame a video buffer, with an optional palette and a
// position on screen. Read from and written to ".bm" files (also ".zbm").
//
// The ".bm" file, little-endian:
//   0   "BM  "                 28  colour key
//   4   version 70             32  colour format, 14 words (tColorFormat order)
//   8   encoding (0 raw, 1 RLE) 88 x position (signed)
//   12  flags (1 key, 2 palette) 92 y position (signed)
//   16  frame count            96  32 reserved bytes, zero
//   20  width, 24 height
// then per frame: width, height (32-bit each) and the pixels: raw rows with
// no padding, or a run-length stream of the same bytes (a byte from 0xC0 up
// repeats the next byte (byte & 63) times; any other byte is itself); then
// the 768-byte palette when flag 2 is set.
#pragma once

#include <cstdint>

#include "General/stdDisplay.h"
#include "General/stdHost.h"

enum { STDBITMAP_RAW = 0, STDBITMAP_RLE = 1 };
enum { STDBITMAP_HAS_KEY = 1, STDBITMAP_HAS_PALETTE = 2 };

constexpr int STDBITMAP_HEADER_SIZE = 128;
constexpr int STDBITMAP_VERSION = 70;
// Limits a file is held to before anything is allocated for it.
constexpr uint32_t STDBITMAP_MAX_FRAMES = 4096;
constexpr uint32_t STDBITMAP_MAX_SIDE = 65536;
constexpr int64_t STDBITMAP_MAX_FRAME_BYTES = 64 << 20;

struct tBitmap {
    char name[32];    // file name without folders; empty when not loaded by name
    int32_t encoding; // STDBITMAP_RAW or STDBITMAP_RLE
    int32_t flags;    // STDBITMAP_HAS_KEY | STDBITMAP_HAS_PALETTE
    tColorFormat colorFormat;
    uint8_t* palette; // 768 bytes with STDBITMAP_HAS_PALETTE, else null; owned
    uint32_t numFrames;
    uint32_t width, height; // from the file header, after scaling
    int32_t xPos, yPos;     // where menus and the HUD place the picture
    uint32_t colorKey;
    tVBuffer** frames; // numFrames buffers; owned
};

// Loaders. The two placement flags are handed to stdDisplay_NewVBuffer;
// scale factors are per mille for width and height.
tBitmap* stdBitmap_Load(const char* name, int surface, int videoMemory);
tBitmap* stdBitmap_LoadScaled(const char* name, int surface, int videoMemory, int widthFactor,
                              int heightFactor);
tBitmap* stdBitmap_LoadFromFile(stdFile_t file, int surface, int videoMemory);
tBitmap* stdBitmap_LoadFromFileScaled(stdFile_t file, int surface, int videoMemory, int widthFactor,
                                      int heightFactor);
int stdBitmap_LoadInto(const char* name, tBitmap* bitmap, int surface, int videoMemory);
int stdBitmap_LoadIntoScaled(const char* name, tBitmap* bitmap, int surface, int videoMemory,
                             int widthFactor, int heightFactor);
int stdBitmap_LoadFromFileInto(stdFile_t file, tBitmap* bitmap, int surface, int videoMemory);
// The parser under all of them. Leaves the file after the bitmap's last
// byte. On failure the record is left empty (nothing to free).
int stdBitmap_Read(stdFile_t file, tBitmap* bitmap, int surface, int videoMemory, int widthFactor,
                   int heightFactor);

int stdBitmap_Write(const char* name, tBitmap* bitmap);
int stdBitmap_WriteToFile(stdFile_t file, tBitmap* bitmap);

void stdBitmap_Free(tBitmap* bitmap);
void stdBitmap_FreeFrames(tBitmap* bitmap);

int stdBitmap_ConvertColorFormat(const tColorFormat* format, tBitmap* bitmap);
int stdBitmap_Convert24To16(tBitmap* bitmap);
tBitmap* stdBitmap_NewFromVBuffer(tVBuffer* buffer, int surface, int videoMemory);
tBitmap* stdBitmap_New(uint32_t numFrames, uint8_t* palette, int32_t encoding, int32_t flags,
                       const tColorFormat* format);
int stdBitmap_Init(tBitmap* bitmap, uint32_t numFrames, uint8_t* palette, int32_t encoding,
                   int32_t flags, const tColorFormat* format);
void stdBitmap_SetFrame(tBitmap* bitmap, uint32_t frame, tVBuffer* buffer);

// The file-name part of a path (after the last '\' or '/') into a 32-byte
// name field, cut to 31 characters.
void stdBitmap_SetName(char* field, const char* path);
