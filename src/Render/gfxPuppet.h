// Render puppets: the animation of a model's hierarchy. A puppet belongs to
// one render thing and plays up to four keyframes on its tracks, each at its
// own speed and weight, with fading in and out, an end mode (loop, stop,
// hold the last frame, fade out) and marker events. The owner advances the
// tracks every frame; when the model is drawn or a node matrix is asked for,
// the tracks' poses are blended per node by priority and weight into the
// render thing's node matrices.
//
// A track keeps the current entry of 64 keyframe slots: model nodes and
// keyframe slots from 64 on are never animated and keep their base pose.
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

struct tKeyframe;
struct tModelNode;
struct tRenderThing;

constexpr int PUPPET_MAX_TRACKS = 4;
constexpr uint32_t PUPPET_MAX_NODES = 64;

enum {
    PUPPET_TRACK_INUSE = 0x1,
    PUPPET_TRACK_PLAYING = 0x2, // contributes to the pose
    PUPPET_TRACK_FADEIN = 0x4,
    PUPPET_TRACK_FADEOUT = 0x8,
    PUPPET_TRACK_PAUSED = 0x10,    // time does not advance
    PUPPET_TRACK_ENDSTOP = 0x20,   // at the end: stop and remove
    PUPPET_TRACK_ENDHOLD = 0x40,   // at the end: hold the last frame
    PUPPET_TRACK_ENDFADE = 0x80,   // at the end: fade out in 0.25 s, paused
    PUPPET_TRACK_FADEHOLD = 0x100, // faded out: paused instead of removed
    PUPPET_TRACK_NOTICK = 0x200,   // neither advanced nor faded by the tick
    PUPPET_TRACK_LEVEL = 0x1000,   // a non-zero level was set
};

// Event 0: the track ended or was removed; any other: a marker's type.
typedef void (*tPuppetCallback)(void* owner, int track, int event);

// The fields the network message carries are written one by one after a
// reset; the record needs no other set-up.
struct tPuppetTrack {
    uint32_t flags; // PUPPET_TRACK_*; 0: free
    uint32_t spare;
    int32_t lowPriority;                    // for nodes whose type misses the keyframe's mask
    int32_t highPriority;                   // for nodes whose type shares a bit with it
    float speed;                            // frames per second of frame time
    float level;                            // stored only
    float weight;                           // 0..1
    float fadeRate;                         // weight per second while fading
    uint32_t nodeEntries[PUPPET_MAX_NODES]; // current entry of each keyframe slot
    float time;                             // current frame
    float prevTime;                         // at the end of the last advance
    tKeyframe* keyframe;
    tPuppetCallback callback;
    uint32_t ownerWord; // the owner's; not used here
};

struct tPuppet {
    uint32_t suspended; // non-zero: no advance, every node at its rest pose
    tRenderThing* thing;
    tPuppetTrack tracks[PUPPET_MAX_TRACKS];
};

// A cleared puppet stored in the render thing; null when memory runs out.
tPuppet* gfxPuppet_New(tRenderThing* thing);
// Stops every track (calling its callback with event 0) without touching the
// node entries. 1.
int gfxPuppet_Reset(tPuppet* puppet, tRenderThing* thing);
void gfxPuppet_FreeMem(tPuppet* puppet);

// Starts the keyframe on a free track, or takes over the first track fading
// out without PUPPET_TRACK_ENDHOLD or FADEHOLD. The track, or -1.
int gfxPuppet_AddTrack(tPuppet* puppet, tKeyframe* keyframe, int lowPriority, int highPriority);
// The setters give 1, or 0 for a track number outside 0..3.
int gfxPuppet_RemoveTrack(tPuppet* puppet, int track);
int gfxPuppet_SetTrackFlags(tPuppet* puppet, int track, uint32_t bits); // ORed in
int gfxPuppet_SetTrackCallback(tPuppet* puppet, int track, tPuppetCallback callback);
int gfxPuppet_PlayTrack(tPuppet* puppet, int track); // at full weight
int gfxPuppet_FadeInTrack(tPuppet* puppet, int track, float seconds);
int gfxPuppet_FadeOutTrack(tPuppet* puppet, int track, float seconds);
int gfxPuppet_SetTrackSpeed(tPuppet* puppet, int track, float framesPerSecond);
int gfxPuppet_SetTrackPriorities(tPuppet* puppet, int track, int lowPriority, int highPriority);
int gfxPuppet_SetTrackLevel(tPuppet* puppet, int track, float level);
void gfxPuppet_SetSuspended(tPuppet* puppet, uint32_t suspended);
// Does nothing: kept for the callers the table of operations names.
void gfxPuppet_Stub();
// From the start again: the entries of the model's nodes, time 0, playing.
int gfxPuppet_RestartTrack(tPuppet* puppet, int track);
// Moves the track's time on by `frames`, handling its end and its markers.
void gfxPuppet_AdvanceTrack(tPuppet* puppet, int track, float frames);
// The frame's advance and fades. The number of tracks in use afterwards, or
// 0 when suspended.
int gfxPuppet_Tick(tPuppet* puppet, float seconds);

// Builds every node's world matrix into the render thing for the placement
// and stamps them with the frame number; nothing for a frozen thing or one
// that shows no complete model.
void gfxPuppet_BuildNodeMatrices(tRenderThing* thing, const tMatrix34* placement);
// The node and its visible descendants, under the parent's world matrix.
void gfxPuppet_BuildNodeMatrix(tRenderThing* thing, int node, const tMatrix34* parentWorld);
// A node's world matrix from its local matrix: moved by its pivot, less its
// parent's pivot, under the parent's world matrix (none: the identity).
void gfxPuppet_PlaceNode(tMatrix34* world, const tModelNode* node, const tMatrix34* local,
                         const tMatrix34* parentWorld);
