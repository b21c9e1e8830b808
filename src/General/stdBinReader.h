// The bounded reader of binary files and records.
//
// Every binary loader (materials, colormaps, bitmaps, fonts, archives, sounds,
// movies, saves, network records) reads through this one reader instead of
// private byte helpers. It reads exact-size little-endian fields from a block
// of memory or from a host file, always knows how many bytes are left, and
// answers whether a count times a size read from the data fits in what is
// left, so that a loader refuses an impossible count before it allocates.
//
// A field read that would pass the end fails and leaves the position where it
// was; the reader then remembers that it failed (`stdBinReader_Failed`), so a
// loader may read a run of fields and test once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "General/stdHost.h"

struct tBinReader {
    const uint8_t* data; // memory mode: the block; null in file mode
    tHostServices* hs;   // file mode: the record whose file entries read
    stdFile_t file;      // file mode: the open file; 0 in memory mode
    int64_t base;        // file mode: the file offset that is position 0
    int64_t size;        // bytes readable from position 0
    int64_t pos;         // bytes read so far
    int failed;          // a read or skip was refused
    void* owned;         // a whole file read into memory (stdBinReader_ReadWhole), or null
};

// A reader over `size` bytes of memory. The block must outlive the reader.
void stdBinReader_InitMemory(tBinReader* r, const void* data, size_t size);

// A reader over an open file, from its current position to its end, through
// the given record's file entries (the record in use when null). 0 when the
// file's size cannot be told (the reader is then empty and failed).
int stdBinReader_InitFile(tBinReader* r, stdFile_t file, tHostServices* hs = nullptr);

// A reader over a file just opened (position 0) whose size is not measured
// (measuring seeks to the end and back): the reader takes the file to go on
// without end, so a read past its end fails only when it comes, and
// stdBinReader_Left and _Fits say nothing. For loaders whose reads have
// fixed sizes, which then learn of a short file from a failed read.
void stdBinReader_InitFileUnmeasured(tBinReader* r, stdFile_t file, tHostServices* hs = nullptr);

// Reads an open file from its current position to its end into one block
// of the host allocator, in as few reads as the file takes and without a
// seek, and makes `r` a memory reader over the bytes: the file is read
// once. `expected` sizes the first read (a file of at most that many bytes
// takes one). The block is the reader's until stdBinReader_Release. 0 when
// memory runs out or a read fails.
int stdBinReader_ReadWhole(tBinReader* r, stdFile_t file, size_t expected,
                           tHostServices* hs = nullptr);
// Gives back the block of stdBinReader_ReadWhole, if any; the reader is
// then empty.
void stdBinReader_Release(tBinReader* r, tHostServices* hs = nullptr);

// Bytes left to read (never negative).
int64_t stdBinReader_Left(const tBinReader* r);
// The position from the start of the data.
int64_t stdBinReader_Tell(const tBinReader* r);
// 1 once any read or skip was refused.
int stdBinReader_Failed(const tBinReader* r);

// 1 when `count` records of `size` bytes fit in what is left; false for
// negative values and for products that would overflow. Loaders ask this of
// every count from the data before allocating for it.
int stdBinReader_Fits(const tBinReader* r, int64_t count, int64_t size);

// Exact-size little-endian fields. 1 on success; 0 leaves `out` and the
// position as they were and marks the reader failed.
int stdBinReader_U8(tBinReader* r, uint8_t* out);
int stdBinReader_U16(tBinReader* r, uint16_t* out);
int stdBinReader_U32(tBinReader* r, uint32_t* out);
int stdBinReader_I8(tBinReader* r, int8_t* out);
int stdBinReader_I16(tBinReader* r, int16_t* out);
int stdBinReader_I32(tBinReader* r, int32_t* out);
int stdBinReader_F32(tBinReader* r, float* out);
// Big-endian fields, for the formats that keep them (IFF pictures, movie
// chunk sizes).
int stdBinReader_U16Be(tBinReader* r, uint16_t* out);
int stdBinReader_U32Be(tBinReader* r, uint32_t* out);

// `size` raw bytes into `out`; all or nothing.
int stdBinReader_Bytes(tBinReader* r, void* out, size_t size);
// Reads `size` bytes into `buffer` and makes `sub` a memory reader over them,
// so that a fixed-size record is fetched once and its fields decoded from
// memory. All or nothing.
int stdBinReader_Record(tBinReader* r, void* buffer, size_t size, tBinReader* sub);
// Memory mode: makes `sub` a reader over the next `size` bytes, without a
// copy, and moves past them (a chunk, a sub-block). All or nothing; a file
// reader refuses, since two readers cannot share one file position.
int stdBinReader_Slice(tBinReader* r, size_t size, tBinReader* sub);
// Moves forward `size` bytes without reading them; all or nothing.
int stdBinReader_Skip(tBinReader* r, int64_t size);
// Moves to a position in 0..size; out-of-range positions are refused.
int stdBinReader_Seek(tBinReader* r, int64_t pos);

// Decoding of fields already in memory, for codecs that walk a buffer whose
// bounds they have checked.
inline uint16_t stdBinReader_Le16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}
inline uint32_t stdBinReader_Le32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint16_t stdBinReader_Be16(const uint8_t* p) {
    return (uint16_t)(p[0] << 8 | p[1]);
}
inline uint32_t stdBinReader_Be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}
