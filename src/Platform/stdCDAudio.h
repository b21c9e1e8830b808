// CD music from track files.
//
// There is no CD drive: track N is the file "music\trackNN.ogg" (Ogg Vorbis)
// or "music\trackNN.wav", opened through the host's file entries, and a range
// of tracks streams through one source of the sound layer's output. No track
// file at all means no device: start-up fails and every operation does
// nothing, which the engine's CD music already handles.
#pragma once

#include <cstdint>

constexpr int STDCDAUDIO_MAX_TRACK = 99;

int stdCDAudio_Startup();
void stdCDAudio_Shutdown();
int stdCDAudio_PlayTracks(uint32_t first, uint32_t last);
int stdCDAudio_SetVolume(float volume);
void stdCDAudio_Stop();
int stdCDAudio_IsPlaying();
// The track being heard, 0 when none.
int stdCDAudio_GetTrack();
float stdCDAudio_GetTrackLength(uint32_t track); // seconds

// Keeps the stream fed: decodes into the buffers the source has finished.
// A feeder thread calls it every few milliseconds while the module runs; it
// may be called at any time (tests call it between rendered blocks).
void stdCDAudio_Service();

// Test hook: the clock the feeder thread keeps its pace by, in milliseconds
// (null: the real clock, the default). With a clock of the caller's the
// thread services the stream once each time that clock has moved 10 ms on,
// however long the wait takes in real time; the clock must be safe to read
// from another thread. After moving it on, ClockMoved wakes the thread and
// WaitFeeder returns once the thread has serviced the stream at that time.
using tCDAudioClock = uint32_t (*)();
void stdCDAudio_SetClock(tCDAudioClock clock);
void stdCDAudio_ClockMoved();
void stdCDAudio_WaitFeeder();
