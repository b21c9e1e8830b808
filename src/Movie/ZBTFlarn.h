// The movie player: the state of the one open movie, the services the file
// streamer, the frame reader and the codecs call (memory, render bitmaps,
// error print, picture and frame-rate reports, text numbers), the movie
// clock, the frame reader's callbacks and the interleaved sound decoder.
//
// Results follow the player's own convention: 0 is success, non-zero a
// failure (the reverse of the game's start-up operations); callbacks and
// hooks answer a 16-bit status in which 0 means "go on".
//
// Threads: everything here runs on the caller's thread but the stop flag,
// which the reading thread polls between its read steps. The reading thread
// never allocates: every block is taken on the caller's thread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "General/stdHost.h"

struct tFlarnDrawRect;

// The frame reader's render bitmap: a header and, right behind it in the same
// block, width x height pixels.
struct tFlarnBitmap {
    uint8_t* pixels;
    int16_t width;
    int16_t height;
    int32_t size;
};

// A movie-player module's descriptor, filled by the modules' Initialize.
struct tFlarnSystem {
    int (*initialize)(tHostServices* hs, tFlarnSystem* desc);
    void (*shutdown)();
    int (*sysStartup)();
    void (*sysShutdown)();
    void* reserved[2];
    int (*pause)();
    int (*resume)();
};

// The audio ring the player shares with its sound driver. Positions are
// cumulative byte counts; the byte of a position lies at position modulo
// size.
struct tFlarnSoundBuffer {
    uint8_t* buffer;
    uint32_t writePos; // bytes the player has put into the ring
    uint32_t readPos;  // bytes the driver has taken out
    uint32_t size;     // set by the player before open
    void* stream;      // the driver's streaming buffer
    uint32_t driverWord;
};

// The sound driver's six operations; every one takes the ring last or alone.
struct tFlarnSoundDriver {
    int (*open)(int rate, int channels, int bits, tFlarnSoundBuffer* ring); // 0 / non-zero
    int (*close)(tFlarnSoundBuffer* ring);                                  // 0
    int (*pause)(tFlarnSoundBuffer* ring);                                  // 0 / 1
    int (*resume)(tFlarnSoundBuffer* ring);                                 // 0 / 1
    void (*write)(tFlarnSoundBuffer* ring);
    uint32_t (*position)(tFlarnSoundBuffer* ring); // ms of sound played, never decreasing
};

// The destination of the picture copy: pixels, row pitch in bytes, rows.
struct tFlarnSurface {
    uint8_t* pixels;
    int32_t pitch;
    int32_t rows;
    int32_t one; // set to 1, read by nobody
};

// The clip rectangle of the copy, in the destination's pixels; the right
// edge is left + width, exclusive.
struct tFlarnRect {
    int32_t left, top, width, height;
};

enum {
    FLARN_PLAY_AUTOSCALE = 1,
    FLARN_PLAY_LINEDOUBLE = 2,
    FLARN_PLAY_PIXELDOUBLE = 4,
    FLARN_PLAY_NOSKIP = 8,
};

constexpr uint32_t FLARN_SOUND_RING_SIZE = 0x78000; // 120 blocks of 4096 bytes
constexpr uint32_t FLARN_SOUND_BLOCK = 4096;        // 1024 stereo 16-bit pairs
constexpr int FLARN_DEFAULT_RATE = 12;

// The state of the one open movie.
struct tFlarnMovie {
    int32_t playFlags;
    std::atomic<int32_t> stopFlag; // 1 asks the reading thread to end
    int32_t pauseFlag;
    int32_t soundPaused;
    int32_t endFlag;
    int32_t frameRate; // frames per second
    int32_t frameCount;
    int32_t frameNumber; // most recently decoded
    int32_t framesShown; // most recently handed to the blit
    uint16_t lastReadResult;
    int32_t frameReady;
    int32_t paletteKind; // 0 none, 1 fade step, 2 whole palette
    uint32_t palette[256];
    uint32_t fadeStart[256];
    uint32_t fadeTarget[256];
    int32_t fadeSteps;
    int32_t fadeStepsLeft;
    int32_t fadeStartFrame;
    int32_t textNumber;
    uint32_t clockBase;
    uint32_t clockOffset;
    uint32_t lastAudioPosition;
    int32_t rebase;
    uint32_t lastFrameTime;
    int32_t lateCount;
    int32_t lateFlag;
    int32_t lastAudioFrame;
    uint32_t audioProduced;
    tFlarnSoundBuffer ring;
    uint32_t pending; // bytes of the current sound block gathered, its two length bytes included
    uint8_t block[FLARN_SOUND_BLOCK];
    // Where the decoded picture lies: a codec's buffer, its row pitch and
    // the visible part (left and top are offsets inside the buffer).
    const uint8_t* picture;
    int32_t picturePitch;
    int32_t pictureRows;
    int32_t pictureSize;
    int16_t pictureLeft, pictureTop, pictureWidth, pictureHeight;
};

// ---------------------------------------------------------------------------
// Module life and services.

int ZBTFlarn_Initialize(tHostServices* hs, tFlarnSystem* desc);
void ZBTFlarn_Shutdown();
int ZBTFlarn_SysStartup();
void ZBTFlarn_SysShutdown();
void ZBTFlarn_SetSoundDriver(const tFlarnSoundDriver* driver);
const tFlarnSoundDriver* ZBTFlarn_GetSoundDriver();

tFlarnMovie* ZBTFlarn_GetMovie();

// The host record in use: the one given to ZBTFlarn_Initialize, else the
// platform's.
tHostServices* ZBTFlarn_Host();
// The system clock in milliseconds (the host record's clock).
uint32_t ZBTFlarn_Now();
// Waits on the calling thread through the sleep hook (both threads use it);
// null restores the real sleep.
using tFlarnSleep = void (*)(uint32_t ms);
void ZBTFlarn_SetSleep(tFlarnSleep sleep);
void ZBTFlarn_Sleep(uint32_t ms);

// Zero-filled blocks from the host's allocator. 0, or 1 with the holder null.
int ZBTFlarn_Alloc(void** holder, size_t size);
template <typename T> int ZBTFlarn_Alloc(T** holder, size_t size) {
    void* p = nullptr;
    int r = ZBTFlarn_Alloc(&p, size);
    *holder = static_cast<T*>(p);
    return r;
}
void ZBTFlarn_FreeBlock(void** holder);
template <typename T> void ZBTFlarn_FreeBlock(T** holder) {
    void* p = *holder;
    ZBTFlarn_FreeBlock(&p);
    *holder = nullptr;
}
int ZBTFlarn_NewBitmap(tFlarnBitmap** holder, int width, int height);
void ZBTFlarn_FreeBitmap(tFlarnBitmap** holder);
// Formats into 1024 characters and hands the text to the host's error sink
// as it stands (no line end is added).
void ZBTFlarn_ReportError(const char* format, ...) STD_PRINTF_LIKE(1, 2);

// A codec's picture: the buffer, the visible part's offsets inside it and
// its size, and the buffer's row pitch. A visible size of 0 or less records
// nothing, so the picture shown before stays.
void ZBTFlarn_SetPicture(uint8_t* renderPixels, const uint8_t* buffer, int x, int y, int left,
                         int top, int width, int height, int renderWidth, int pitch);
// Frames per second from the movie header; 0 or less is ignored.
void ZBTFlarn_SetFrameRate(int rate);
// Records the subtitle number (sign-extended from 16 bits); an empty text.
const char* ZBTFlarn_TextResource(int unused, int number);
void ZBTFlarn_SoundChunkHook();
void ZBTFlarn_ClearHook(tFlarnBitmap* bitmap, int color);
void ZBTFlarn_PresentHook(tFlarnBitmap* bitmap, int x, int y, const tFlarnDrawRect* rect);
void ZBTFlarn_PaletteHook(const uint8_t* palette);

// The movie clock in milliseconds: the system clock without a sound driver;
// the driver's position once sound has arrived or up to frame 2; otherwise
// the system clock shifted by an offset taken once, plus the position.
uint32_t ZBTFlarn_GetClock();

// ---------------------------------------------------------------------------
// Set-up and the frame reader's callbacks.

// Sets up the streamer (a block of `memory` bytes: ring and spill area), the
// frame reader with a render bitmap of maxWidth x maxHeight and the two
// codecs. The block, or null (what was made is undone).
uint8_t* ZBTFlarn_New(uint32_t memory, int maxWidth, int maxHeight);
void ZBTFlarn_Free();

int16_t ZBTFlarn_FrameStart(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int x, int y,
                            int frameNumber, int frameCount);
int16_t ZBTFlarn_FrameEnd(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int x, int y, int frameNumber,
                          int frameCount);
int16_t ZBTFlarn_FrameDone(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int options, int whole,
                           int show, int kind);

// One step of a scheduled palette fade: the palette words between the fade's
// start and target by the frames elapsed.
void ZBTFlarn_FadeStep();

// The interleaved-audio handler: sound blocks into the ring at the audio
// produced so far, palette fades scheduled. Always 0.
int16_t ZBTFlarn_DecodeIact(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int x, int y,
                            const uint8_t* payload, uint32_t size, int options);

// ---------------------------------------------------------------------------
// Playing.

// Opens a movie file (null: a movie already placed in the streamer's block)
// and starts its reading thread. 0, or 1 when the file cannot be opened, the
// sound ring cannot be had or the thread cannot be made (nothing is left
// open then).
int ZBTFlarn_Play(const char* name, int flags);
// Ends the reading thread (joined) and closes the sound ring.
void ZBTFlarn_Stop();
// Once per game frame: decodes the next frame when none is waiting, feeds
// its sound to the driver and reports the frame when the movie clock makes
// it due, with its palette change and subtitle number. A movie whose data
// does not arrive for five seconds ends as after a read error. Always 0.
int ZBTFlarn_Tick(int32_t* frameReady, int32_t* ended, int32_t* text, int32_t* kind,
                  const uint32_t** palette);
// Copies the picture into the destination (null: only counts the frame),
// doubled by the play flags, inside the clip rectangle, the destination's
// rows and the picture; late frames are skipped, at most three in a row.
int ZBTFlarn_Blit(const tFlarnSurface* dest, const tFlarnRect* clip);
int ZBTFlarn_GetFrameBuffer(tFlarnSurface* out);
int ZBTFlarn_Pause();
int ZBTFlarn_Resume();
// Each source byte twice across and each row twice down.
void ZBTFlarn_Double2x(const uint8_t* source, int sourcePitch, uint8_t* target, int targetPitch,
                       int bytes, int rows);
// The reading thread's body: read steps until the stop flag is set.
void ZBTFlarn_ReadThread();
// How the reading thread is made (pthread_create); tests put one that fails.
using tFlarnThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
void ZBTFlarn_SetThreadCreate(tFlarnThreadCreate create);
// Frames due by the movie clock: 1 while the clock base is not taken.
int32_t ZBTFlarn_FramesDue();
