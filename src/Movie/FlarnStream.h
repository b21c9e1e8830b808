// The movie file streamer: a reading side fills a read-ahead ring from the
// movie file in steps at file offsets that are multiples of 2048 (a CD
// sector), and the consumer (the frame reader) takes each chunk as one
// contiguous block. Blocks that run past the ring's end are made contiguous
// in a spill area behind the ring. Opening and repositioning are requests the
// reading side carries out; the consumer learns of them through a restart.
//
// Threads: one reading side (FlarnStream_Read) and one consumer (everything
// else). The words they share are atomics; each side stores what the other
// reads before the word that announces it. The reading side never allocates
// and opens the file through the host's own file functions, not the record's
// replaceable entries.
#pragma once

#include <cstdint>

#include "General/stdHost.h"

constexpr uint32_t FLARNSTREAM_SECTOR = 2048;
constexpr uint32_t FLARNSTREAM_STEP = 24576;        // a step of the reading thread
constexpr uint32_t FLARNSTREAM_FIRST_STEP = 131072; // the first fill, on the caller's thread
constexpr int FLARNSTREAM_NAME_SIZE = 256;

// Answers of FlarnStream_Fetch.
enum {
    FLARNSTREAM_BLOCK = 1,     // the block is there
    FLARNSTREAM_RESTARTED = 0, // a request was carried out: start over at the new data
    FLARNSTREAM_NOTYET = -1,   // not streamed yet
    FLARNSTREAM_REFUSED = -2,  // can never be served (message printed)
};

// Asked when the file cannot be opened (kind 1: answer 0 tries again) or a
// read failed (kind 0, name null; the answer is ignored).
using tFlarnRetry = int16_t (*)(int kind, const char* name);

// One block of ringSize + maxFrame bytes; the ring is ringSize rounded down
// to a sector. Counts its users: only the first call allocates. 0 / 1.
int FlarnStream_New(uint32_t ringSize, uint32_t maxFrame);
// The last user closes the file and gives the block back.
void FlarnStream_Free();
uint8_t* FlarnStream_GetBuffer();
uint32_t FlarnStream_GetRingSize();

// Empties the ring and closes the file.
void FlarnStream_Reset();
// Asks the reading side to open the file (null or "": keep the open file and
// only reposition) with the data starting at byte `start`. 1 for a name of
// FLARNSTREAM_NAME_SIZE characters or more, which is refused.
int FlarnStream_Open(const char* name, uint32_t start);
// One step of the reading side; reads at most `step` bytes (the maximum
// frame size for the first read after a request).
void FlarnStream_Read(uint32_t step);
// The next `size` bytes as one block in *block, or a status (above). The
// block handed out stays valid until the next fetch; a negative size only
// releases it.
int FlarnStream_Fetch(int64_t size, const uint8_t** block);
// 1 when a request has been carried out and its first data has arrived.
int FlarnStream_IsRestarted();
// Serves a movie the caller has placed at the start of the block (the
// file's chunks from byte 8 on): `size` bytes of it, at most the ring size
// less one. No read step may run in this mode.
void FlarnStream_UseMemory(uint32_t size);
void FlarnStream_SetRetryCallback(tFlarnRetry retry);
// 100 when no file is open or it has been read; else the filled part of the
// ring in percent.
int FlarnStream_GetFillPercent();
