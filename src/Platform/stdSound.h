// Sound device and sound buffers over OpenAL.
//
// The callers speak the units of a classic mixing API: volumes and pans in
// hundredths of a decibel of attenuation, frequencies in Hz, 3-D positions
// with z up. Here a sound buffer is an AL buffer (its sound data, shared with
// its duplicates) and the sources that play it; the settings become gains,
// positions and pitch.
//
// Plain (not 3-D) mono sounds play through two sources held at the far left
// and far right of the listener, so that the centre keeps the written level
// on both channels and a pan only attenuates the other side, as the callers'
// volume model expects. Stereo sounds play their channels straight to the
// output.
//
// 3-D placement: engine vectors (x, y, z with z up) become (x, z, y), a
// left-handed frame with the second coordinate up, which is the frame the
// callers' 3-D units were made for; OpenAL's right-handed frame then takes
// (x, z, -y). 3-D settings other than the mode are deferred until the next
// commit, which applies all of them in one update.
#pragma once

#include <cstddef>
#include <cstdint>

#include "General/stdHost.h"

struct tSoundBuffer;
struct tSound3DBuffer;

// 3-D processing modes.
enum STDSOUND_3DMODE {
    STDSOUND_3D_NORMAL = 0,       // positioned in the world
    STDSOUND_3D_HEADRELATIVE = 1, // positioned relative to the listener
    STDSOUND_3D_DISABLE = 2,      // no 3-D processing: volume and pan only
};

// Settings kept by the sound settings. 3-D sound and the low rate take effect
// at the next start-up; start-up clears 3-D sound, as no 3-D audio provider
// exists here (the engine then places sounds with volume and pan).
extern int32_t stdSound_b3DSound;
extern int32_t stdSound_bLowRate;
extern float stdSound_masterVolume;     // 0..1, initially 0.8
extern int32_t stdSound_bProviderInUse; // always 0

int stdSound_Startup();
void stdSound_Shutdown();
void stdSound_SetMasterVolume(float volume);
int stdSound_SetPrimaryFormat(int bits, uint32_t rate);

tSoundBuffer* stdSound_NewBuffer(int stereo, uint32_t rate, int bits, uint32_t size);
tSoundBuffer* stdSound_DuplicateBuffer(tSoundBuffer* buffer);
tSound3DBuffer* stdSound_Get3DBuffer(tSoundBuffer* buffer);
int stdSound_Play(tSoundBuffer* buffer, int loop);
int stdSound_Stop(tSoundBuffer* buffer);
int stdSound_Pause(tSoundBuffer* buffer);
int stdSound_IsPlaying(tSoundBuffer* buffer, uint32_t* playPosition);
void stdSound_SetVolume(tSoundBuffer* buffer, float volume);
void stdSound_SetPan(tSoundBuffer* buffer, float pan);
void stdSound_SetFrequency(tSoundBuffer* buffer, uint32_t hz); // 0: the buffer's own rate

// Vectors are three floats x, y, z in engine axes (z up).
void stdSound_Set3DPosition(tSound3DBuffer* buffer, const float* position);
void stdSound_Set3DVelocity(tSound3DBuffer* buffer, const float* velocity);
void stdSound_Set3DMinDistance(tSound3DBuffer* buffer, int unused, float distance);
void stdSound_Set3DMode(tSound3DBuffer* buffer, int mode);
void stdSound_SetListener(const float* position, const float* front, const float* top);
void stdSound_CommitListener();
void stdSound_SetProviderLevel(float level);

void* stdSound_LockBuffer(tSoundBuffer* buffer, uint32_t size, uint32_t* lockedSize);
int stdSound_UnlockBuffer(tSoundBuffer* buffer, void* block, uint32_t size);
int stdSound_FillBuffer(tSoundBuffer* buffer, const void* data, uint32_t size);
void stdSound_FreeBuffer(tSoundBuffer* buffer);
void stdSound_Free3DBuffer(tSound3DBuffer* buffer);

// WAVE files. The reader takes an open host file, read through the file
// entries of the record that opened it (the record in use when null), and
// leaves it at the sample data; the parser works on bytes in memory. Both
// give the size of the data chunk, or 0 (with a message through the error
// sink) for a file that is not a usable WAVE file.
struct tWaveFormat {
    uint32_t rate;
    uint32_t bits;
    int32_t stereo;
    uint32_t dataOffset;
};
uint32_t stdSound_ReadWaveHeader(stdFile_t file, uint32_t* rate, uint32_t* bits, int32_t* stereo,
                                 uint32_t* dataOffset, tHostServices* hs = nullptr);
uint32_t stdSound_ParseWaveHeader(const uint8_t* bytes, size_t size, tWaveFormat* format);

// The conversions into hundredths of a decibel (attenuation, 0 = full) and
// from there to a linear gain.
int32_t stdSound_MasterVolumeToMB(float volume);
int32_t stdSound_BufferVolumeToMB(float volume, int threeD);
int32_t stdSound_PanToMB(float pan);
float stdSound_GainFromMB(int32_t mB);

// Streams: one source playing a queue of sound data written piece by piece
// (the movie player's sound). Lock hands out room for up to `maxChunk` bytes
// and Unlock queues what was written there. Play starts the source or
// resumes it; a source that ran dry forgets what it played first, so that
// playing again goes on with the next bytes queued. Stop pauses it. The
// position is the bytes played since the stream was made. Samples go
// straight to the output channels at the stream's volume (hundredths of a
// decibel, 0 = full) and the master volume.
struct tSoundStream;
tSoundStream* stdSound_NewStream(int stereo, uint32_t rate, int bits, uint32_t maxChunk);
// 1 when the output released it cleanly; the record is gone either way.
int stdSound_FreeStream(tSoundStream* stream);
void* stdSound_LockStream(tSoundStream* stream, uint32_t size);
int stdSound_UnlockStream(tSoundStream* stream, uint32_t size);
int stdSound_PlayStream(tSoundStream* stream);
int stdSound_StopStream(tSoundStream* stream);
// 1 with the bytes played, 0 when the source cannot be asked.
int stdSound_GetStreamPosition(tSoundStream* stream, uint64_t* played);
void stdSound_SetStreamVolume(tSoundStream* stream, int32_t mB);

// Output selection: with a rate given, the next start-up opens a loopback
// device rendering 32-bit float stereo at that rate into memory instead of a
// sound card (tests, recording). 0 selects the default device again.
void stdSound_UseLoopback(uint32_t rate);
// Renders frames of the loopback device (two floats a frame). 0 without one.
int stdSound_RenderLoopback(float* out, uint32_t frames);
// 1 while an output context exists (the CD music plays through it).
int stdSound_HasOutput();
