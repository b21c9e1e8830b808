// The movie file format and its frame reader.
//
// A movie file is an 8-byte container head, then chunks: a tag of four
// characters (compared as a big-endian number), a big-endian payload size,
// the payload. One header chunk (tag beginning with 'A': version, frame
// count, palette, frame rate) comes first, then one frame chunk per frame
// (tag beginning with 'F') made of sub-chunks: frame objects for the codecs,
// interleaved sound and palette fades, palettes, subtitle numbers and a few
// more. Inside a frame a sub-chunk that would start at an odd offset of the
// payload is preceded by a 0 pad byte. Fields inside payloads are
// little-endian.
//
// The reader takes the chunks from the streamer, walks each frame's
// sub-chunks and hands frame objects to the codec their header names; the
// player learns the outcome through the result code and its callbacks.
#pragma once

#include <cstdint>

#include "Movie/ZBTFlarn.h"

// The rectangle handed to every codec as its clip.
struct tFlarnDrawRect {
    int16_t x, y, width, height;
};

constexpr int FLARN_OBJECT_HEADER_SIZE = 14; // codec, x, y, width, height
constexpr uint32_t FLARN_HEADER_SIZE = 774;  // the header payload up to its frame rate

// A codec: made for the largest picture, freed, and asked to decode a frame
// object (its 14-byte header included). Decode answers 0, 1 when the frame
// was dropped, -1 when it cannot decode the object.
struct tFlarnCodec {
    int (*init)(int width, int height); // 0 / 1
    void (*free)();
    int (*decode)(tFlarnBitmap* bitmap, const tFlarnDrawRect* rect, int x, int y,
                  const uint8_t* object, uint32_t size, int options);
};

using tFlarnFrameCallback = int16_t (*)(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int x, int y,
                                        int frameNumber, int frameCount);
using tFlarnIactCallback = int16_t (*)(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int x, int y,
                                       const uint8_t* payload, uint32_t size, int options);
using tFlarnDoneCallback = int16_t (*)(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int options,
                                       int whole, int show, int kind);

// Options: the word given to FlarnFrame_Open, OR-ed with each read's argument.
enum {
    FLARNFRAME_OPT_AT_WALK = 0x0001,   // objects at the walk's position, not their own
    FLARNFRAME_OPT_CENTRED = 0x0002,   // objects centred on the position
    FLARNFRAME_OPT_NO_RATE = 0x0008,   // the header's frame rate is not applied
    FLARNFRAME_OPT_MAY_DROP = 0x0010,  // the codecs may skip work
    FLARNFRAME_OPT_NO_CLEAR = 0x0020,  // the clear hook is not called
    FLARNFRAME_OPT_KEEP_VIEW = 0x0040, // a header keeps the view
    FLARNFRAME_OPT_TEXT_IACT = 0x0200, // TEXT and TRES go to the interaction callback
    FLARNFRAME_OPT_NO_PALETTE = 0x0400,
    FLARNFRAME_OPT_HIDE = 0x8000, // frames are never shown
};

// Results of FlarnFrame_ReadFrame; those with bit 15 set end a movie.
enum : uint16_t {
    FLARNFRAME_DONE = 0,       // a frame was read and decoded
    FLARNFRAME_STEP = 1,       // preload mode, or a step of the end, pause or wait state
    FLARNFRAME_EARLY = 2,      // a frame was decoded while the frame number is below 10
    FLARNFRAME_NOTYET = 11,    // the data is not streamed yet; the next call goes on
    FLARNFRAME_ERROR = 0xFFFD, // read error
    FLARNFRAME_STOPPED = 0xFFFF,
};

// The record a TEXT or TRES chunk becomes for the interaction callback
// under FLARNFRAME_OPT_TEXT_IACT (kind 9).
struct tFlarnTextRecord {
    uint16_t kind;
    uint16_t zero[3];
    uint32_t tag;
    uint32_t size;
    const uint8_t* payload;
};

// The reader's state, read by tests and tools.
struct tFlarnFrameState {
    uint16_t state; // 0, or the first character of the chunk being read: 'A', 'F', 'e', 'p', 'w'
    int16_t frameNumber;
    uint16_t frameCount;
    const uint8_t* block; // the current chunk's payload
    uint32_t size;
    uint16_t options;
    int16_t originX, originY;
    int16_t rangeMode, rangeBase, rangeCount, startFrame;
    int16_t preloadNext, preloadMode;
    int16_t seekPending;
    int16_t stop, viewReset, pause;
    tFlarnBitmap* bitmap;
    tFlarnDrawRect rect;
    uint8_t palette[768];
    uint16_t changeKind; // 0 none, 1 fade step, 2 new palette
};

// First use: resets, keeps the callbacks and makes the render bitmap (one set
// by FlarnFrame_SetRenderBitmap is used instead). Counts its users. 0 / 1.
int FlarnFrame_New(tFlarnFrameCallback before, tFlarnFrameCallback after, int maxWidth,
                   int maxHeight);
void FlarnFrame_Free();
// First use: the interaction callback and the overlay and preload buffers
// (none for a size of 0). Counts its users. 0 / 1.
int FlarnFrame_NewBuffers(tFlarnIactCallback iact, uint32_t overlaySize, uint32_t preloadSize);
void FlarnFrame_FreeBuffers();
void FlarnFrame_SetDoneCallback(tFlarnDoneCallback done);
// Initialises each codec for width x height and puts those that succeed into
// the table under their numbers. Always 0.
int FlarnFrame_RegisterCodecs(int count, const tFlarnCodec* const* codecs, const uint8_t* numbers,
                              int width, int height);
void FlarnFrame_FreeCodecs();

// Prepares for a new movie; resets the streamer.
void FlarnFrame_Reset();
// Has the streamer open the file at byte 8. 0, or 1 when the streamer
// refused the name.
int FlarnFrame_Open(const char* name, int options, int count, int start, int preloadNext);
uint16_t FlarnFrame_ReadFrame(int options);
const uint8_t* FlarnFrame_GetPalette();
void FlarnFrame_SetPalette(const uint8_t* palette, int whole);
const tFlarnFrameState* FlarnFrame_GetState();

// Operations nothing in the game calls; the reader honours what they set.
// Seek queues the file at a frame through a frame-lookup record (optionally
// behind an 8-byte "FLUP" head: two unused bytes, a header payload copy of
// 774 bytes (version 1 and lower) or 794, then a 32-bit file offset per
// frame). 0, or 1 for a record too short for its index.
int FlarnFrame_Seek(const char* name, int options, int count, int start, int preloadNext,
                    const uint8_t* record, uint32_t recordSize, int index);
int FlarnFrame_SetPause(int value);
void FlarnFrame_RequestStop();
void FlarnFrame_RequestViewReset();
void FlarnFrame_ResetView();
void FlarnFrame_SetOrigin(int x, int y);
void FlarnFrame_SetDrawOffset(int x, int y);
void FlarnFrame_SetSkipOffset(int x, int y);
void FlarnFrame_SetSkipped(int number); // 0 or less: all
void FlarnFrame_ClearSkipped(int number);
int FlarnFrame_IsSkipped(int number);
int FlarnFrame_GetRangeMode();
void FlarnFrame_SetRenderBitmap(tFlarnBitmap* bitmap);
void FlarnFrame_AppendPreload(const uint8_t* payload, uint32_t size);
