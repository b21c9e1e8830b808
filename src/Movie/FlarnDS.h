// The movie player's sound driver: streams the player's audio ring into a
// stream of the sound layer, starts playing once a second of sound is
// queued, stops when less than half a second is left and starts again when
// it has refilled, and answers how many milliseconds have been played: the
// movie clock.
//
// The stream is a virtual loop of five seconds: its play cursor is the bytes
// played modulo the loop's size, so the driver counts the loop's wraps as it
// would a looping buffer's. Writing queues the bytes; stopping (starving,
// pausing) pauses the stream and playing resumes it.
//
// The driver uses the game's sound output when the game runs one; otherwise
// open starts the sound layer itself and close shuts it down again. With no
// output at all open answers 1. Everything runs on the game's thread; the
// player's reading thread never calls the driver.
#pragma once

#include <cstdint>

#include "Movie/ZBTFlarn.h"

struct tSoundStream;

constexpr int FLARNDS_MAX_VOLUME = 127;

// The driver's state, read by tests.
struct tFlarnDSState {
    tHostServices* hs;
    int32_t initialized, started;
    int32_t gameOutput;                  // the game's sound layer runs
    int32_t ownOutput;                   // open started the sound layer
    int32_t volume = FLARNDS_MAX_VOLUME; // 0..127
    void* window;                        // the owner's, kept
    uint32_t rate;
    uint32_t blockSize;    // bytes per sample frame
    uint32_t loopSize;     // five seconds of sound
    uint32_t bytesWritten; // into the stream
    uint32_t lastCursor;
    uint32_t wraps;
    uint32_t position;  // ms played at the last cursor change
    uint32_t timeStamp; // system clock at the last cursor change, start or resume
    uint32_t highest;   // the highest position answered
    int32_t starved, paused;
    uint32_t startThreshold;
    double msPerByte;
};

int FlarnDS_Initialize(tHostServices* hs, tFlarnSystem* desc);
void FlarnDS_Shutdown();
int FlarnDS_SysStartup();
void FlarnDS_SysShutdown();
// Whether the game's sound layer runs (its output is used) or not (open
// starts one of its own).
void FlarnDS_SetDirectSound(int gameOutput);
// The window the driver's owner plays in (no caller needs it: the sound
// layer here takes no window) and the volume the streaming buffer starts
// with, 0..127.
void FlarnDS_SetWindow(void* window);
void FlarnDS_SetVolume(int volume);
int FlarnDS_GetVolume();
const tFlarnSoundDriver* FlarnDS_GetDriver();
const tFlarnDSState* FlarnDS_GetState();

int FlarnDS_Open(int rate, int channels, int bits, tFlarnSoundBuffer* ring);
int FlarnDS_Close(tFlarnSoundBuffer* ring);
int FlarnDS_Pause(tFlarnSoundBuffer* ring);
int FlarnDS_Resume(tFlarnSoundBuffer* ring);
void FlarnDS_Write(tFlarnSoundBuffer* ring);
uint32_t FlarnDS_GetPosition(tFlarnSoundBuffer* ring);

// The driver's error report; the messages are formatted and discarded.
void FlarnDS_Report(const char* format, ...) STD_PRINTF_LIKE(1, 2);
