// The sound mixer: the world's sounds played on a fixed table of 32
// channels.
//
// A channel is plain (no position: interface and "global" sounds, with a
// volume and a pan), positioned at a fixed point, or attached to a thing and
// following it. Positioned and attached channels start, fade with distance,
// pan and stop by where they are from the current engine camera: through the
// platform's 3-D placement when it has 3-D sound, by volume and pan
// otherwise. Only a set number of channels hold a voice (sound at once); a
// new sound takes the voice of an older one that may be dropped. The mixer
// also cross-fades the ambient sound of the camera's sector, fades and
// glides volume and pitch, keeps looping sounds alive out of earshot (they
// start again from the beginning when heard again), gives each channel a
// network id that other machines and saved games name it by, and writes the
// looping sounds into saved games.
//
// Volumes run 0..1.5 and reach the buffer as volume × 0.75.
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

struct tSector;
struct tSound;
struct tSound3DBuffer;
struct tSoundBuffer;
struct tThing;

constexpr int VESKSOUNDMIXER_NUM_CHANNELS = 32;
constexpr float VESKSOUNDMIXER_MAX_VOLUME = 1.5f;

// Channel flags.
enum : uint32_t {
    SOUNDF_LOOP = 0x1,
    SOUNDF_STOP_AT_SILENCE = 0x2, // released when a fade reaches volume 0
    SOUNDF_NO_PAN = 0x4,          // distance only: no pan, no damping behind the camera
    SOUNDF_VELOCITY = 0x8,        // the attached thing's velocity goes to the 3-D buffer
    SOUNDF_FADE_UP = 0x10,
    SOUNDF_FADE_DOWN = 0x20,
    SOUNDF_POSITIONED = 0x40,
    SOUNDF_ATTACHED = 0x80,
    SOUNDF_PROTECTED = 0x100,  // never gives its voice away; a voice sound it marks
    SOUNDF_PROTECTED2 = 0x200, // is exempt from the one-voice rule
    SOUNDF_PITCH_GLIDE = 0x1000,
    SOUNDF_IN_WATER = 0x2000, // the source is in a water sector
    SOUNDF_VOICE = 0x10000,   // an actor or player says one such sound at a time
    SOUNDF_SOUNDING = 0x20000,
    SOUNDF_PAUSED = 0x40000,
    SOUNDF_LISTENER = 0x80000, // attached to the thing the first-person camera looks from
};

struct tSoundChannel {
    tSoundBuffer* buffer; // this play's duplicate, none without voice data
    tSound3DBuffer* buffer3D;
    tSound* sound; // none for a free channel
    uint32_t flags;
    int32_t index; // 0..31, kept when cleared
    float volume;
    float pan; // plain channels
    float minDistance;
    float maxDistance;
    float rangeFactor; // 1 / (maximum - minimum), 0 when equal
    float fadeRate;    // volume a second
    float fadeTarget;
    float pitch; // frequency = pitch × the sound's rate
    float pitchRate;
    float pitchTarget;
    float distance; // from the camera, after the water factor
    tVector3 direction;
    tThing* thing; // attached channels
    tVector3 pos;
    // (local player slot + 1) in the high 16 bits, a counter in the low 16.
    int32_t networkId;
};

// The current engine camera as the mixer hears from it: its placement
// (right, forward and up axes, position), its sector, and whether it looks
// through the player's eyes.
struct tSoundCamera {
    tMatrix34 view;
    tSector* sector;
    int firstPerson;
};
// Fills the record; 0 when no camera is current. The engine cameras install
// theirs; tests install their own.
typedef int (*tSoundCameraFunc)(tSoundCamera* out);
void veskSoundMixer_SetCameraFunc(tSoundCameraFunc func);

// Voices: the channels that may sound at once (the sound settings set
// 8..24; 16 at start).
extern int32_t veskSoundMixer_numChannels;

// Level open (only when sound has started) and close.
int veskSoundMixer_Open();
void veskSoundMixer_Close();
int veskSoundMixer_IsOpen();
// Releases every channel (before a saved game is loaded).
void veskSoundMixer_StopAll();
// Single player only: pause every sounding channel / start the paused ones
// again from their beginning.
void veskSoundMixer_PauseAll();
void veskSoundMixer_ResumeAll();

// A plain sound, started at once.
tSoundChannel* veskSoundMixer_Play(tSound* sound, float volume, float pan, uint32_t flags);
// A positioned sound; it starts at the next update. A sound that does not
// loop is refused beyond its maximum distance.
tSoundChannel* veskSoundMixer_PlayAtPos(tSound* sound, const tVector3* pos, tSector* sector,
                                        float volume, float minDistance, float maxDistance,
                                        uint32_t flags);
// A sound following the thing; it starts at the next update, or at once on
// the thing the first-person camera looks from.
tSoundChannel* veskSoundMixer_PlayAtThing(tSound* sound, tThing* thing, float volume,
                                          float minDistance, float maxDistance, uint32_t flags);

// The steps of a play, for callers that build a channel themselves.
tSoundChannel* veskSoundMixer_NewChannel(tSound* sound, uint32_t flags);
int veskSoundMixer_Reload(tSoundChannel* channel);
int veskSoundMixer_Restart(tSoundChannel* channel);
// Takes the voice and the buffers away; the channel stays.
void veskSoundMixer_FreeChannel(tSoundChannel* channel);
// Releases the channel completely.
void veskSoundMixer_StopChannel(tSoundChannel* channel);

void veskSoundMixer_SetVolume(tSoundChannel* channel, float volume);
void veskSoundMixer_FadeVolume(tSoundChannel* channel, float target, float seconds);
int veskSoundMixer_SetPitch(tSoundChannel* channel, float pitch);
void veskSoundMixer_ChangePitch(tSoundChannel* channel, float target, float seconds);

// The first channel playing the sound (on the thing, when given); -1.
int veskSoundMixer_FindPlaying(const tThing* thing, const tSound* sound);
tSoundChannel* veskSoundMixer_GetById(int32_t networkId);
tSoundChannel* veskSoundMixer_GetChannel(int number);

// Releases the thing's attached channels (of the sound only, when given).
void veskSoundMixer_StopThingSounds(tThing* thing, const tSound* sound);
// The thing is being released: its looping sounds stop, the others play out
// where it was.
void veskSoundMixer_StopThingSoundsNow(tThing* thing);
// The sector's ambient sound and volume; chosen again next frame when the
// camera is in it.
void veskSoundMixer_SetSectorSound(tSector* sector, tSound* sound, float volume);

void veskSoundMixer_Tick(float frameSecs);
void veskSoundMixer_UpdateChannel(tSoundChannel* channel, float frameSecs);
void veskSoundMixer_UpdateDistance(tSoundChannel* channel);
void veskSoundMixer_Update3D(tSoundChannel* channel);
void veskSoundMixer_UpdateVelocity(tSoundChannel* channel);

// One play-sound record for each looping channel but the ambient one.
void veskSoundMixer_WriteSave();

// What the mixer keeps between frames, for tests: the channels sounding,
// the ambient channel, the steal cursor.
int veskSoundMixer_GetSoundingCount();
tSoundChannel* veskSoundMixer_GetAmbientChannel();
int veskSoundMixer_GetStealCursor();
