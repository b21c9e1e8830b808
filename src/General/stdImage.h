// Pictures by file extension: ".lbm" (IFF PBM), ".pcx", ".gif", ".bmp" and
// the engine's own ".bm"/".zbm", read into and written from one-frame
// bitmaps. Also the helpers the four published-format readers share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "General/stdBinReader.h"
#include "General/stdBitmap.h"

// A new bitmap by the name's extension (a name without one is read as
// ".lbm"), or null. The caller's name is never written to.
tBitmap* stdImage_Load(const char* name, int surface, int videoMemory);
// 1 when written by the name's extension (none: PBM with ".lbm" added).
int stdImage_Write(const char* name, tBitmap* bitmap);

// Image files are read whole; larger ones are refused.
constexpr size_t STDIMAGE_MAX_FILE_BYTES = 80 << 20;
// Largest picture side any reader accepts; a picture's frame is also held to
// the bytes a ".bm" frame may take (STDBITMAP_MAX_FRAME_BYTES).
constexpr int32_t STDIMAGE_MAX_SIDE = 16384;

// The shared prologue of the picture readers: reads the whole file into
// memory and makes `r` a bounded reader over it. Gives the block (freed with
// the host's memFree), or null with a message when the file cannot be
// opened or read or is too large.
uint8_t* stdImage_ReadFile(const char* name, tBinReader* r);

// A one-frame bitmap of the given size and format with a memory frame;
// palettized formats get a zeroed 768-byte palette and the palette flag.
// The name is the file-name part of `path` (none when null).
tBitmap* stdImage_NewBitmap(int32_t width, int32_t height, const tColorFormat* format, int surface,
                            int videoMemory, const char* path);

// The 8-bit palettized format of every palettized reader.
const tColorFormat* stdImage_Format8();

// A growing byte buffer for the writers, which build a file in memory and
// write it in one go. A failed allocation sets the failed flag and drops
// further bytes.
struct tImageWriter {
    uint8_t* data;
    size_t size;
    size_t capacity;
    int failed;
};
void stdImage_InitWriter(tImageWriter* w);
void stdImage_FreeWriter(tImageWriter* w);
void stdImage_Put8(tImageWriter* w, uint8_t v);
void stdImage_Put16LE(tImageWriter* w, uint16_t v);
void stdImage_Put32LE(tImageWriter* w, uint32_t v);
void stdImage_Put16BE(tImageWriter* w, uint16_t v);
void stdImage_Put32BE(tImageWriter* w, uint32_t v);
void stdImage_PutBytes(tImageWriter* w, const void* data, size_t size);
void stdImage_PutZeros(tImageWriter* w, size_t size);

// The first frame of a bitmap that an 8-bit picture format can hold (at most
// maxWidth x 65535 pixels), or null with a message naming the format.
tVBuffer* stdImage_WritableFrame8(tBitmap* bitmap, int32_t maxWidth, const char* formatName);

// Writes the writer's bytes to a new file and frees them. 1 / 0 (reported).
int stdImage_WriteFile(const char* name, tImageWriter* w);
