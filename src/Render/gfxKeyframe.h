// Keyframe animations: for each hierarchy node of a model, a time-ordered
// list of entries giving the node's position and pitch/yaw/roll at a frame,
// optionally with per-frame rates that carry the values on to the next
// entry; the frame count and rate, the node-type mask a puppet track claims
// with its high priority, and up to 8 markers reported as the animation
// passes them.
//
// The ".key" file is text read through the text-file reader, one logical
// line per item, in this order:
//   section: NAME
//   flags D             (decimal)
//   type X              (hexadecimal node-type mask)
//   frames D            (at least 1)
//   fps F
//   joints D            (node slots)
//   section: NAME       when NAME is "markers":
//     markers D           at most 8
//     D lines "F D"       frame, event number
//     section: NAME
//   nodes D             then D node blocks:
//     node K              the slot it fills, below the joint count
//     mesh name S         not kept; nodes are matched by number
//     entries E           then E entries of two lines each:
//       N: FRAME FLAGS(hex) X Y Z PITCH YAW ROLL
//       DX DY DZ DPITCH DYAW DROLL
// Slots no block names have no entries.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

enum {
    KEYFRAME_ENTRY_MOVES = 0x1, // position changes by the position rate per frame
    KEYFRAME_ENTRY_TURNS = 0x2, // angles change by the angle rate per frame
};

constexpr int KEYFRAME_MAX_MARKERS = 8;
// The most node slots a file may ask for; every model we animate has far
// fewer nodes.
constexpr int KEYFRAME_MAX_JOINTS = 1024;

struct tKeyframeEntry {
    float frame; // where the entry starts; ascending within a node
    uint32_t flags;
    tVector3 pos;
    tVector3 rot; // pitch, yaw, roll in degrees
    tVector3 dpos;
    tVector3 drot;
};

struct tKeyframeNode {
    int32_t nodeNum; // the model node it animates: its slot
    uint32_t numEntries;
    tKeyframeEntry* entries; // owned, or null
};

struct tKeyframe {
    char name[32]; // file name without folders; "UNKNOWN" until set
    int32_t index; // the owner's list index
    int32_t flags; // as read; not used by the renderer
    uint32_t numJoints;
    uint32_t type; // node-type mask
    float fps;
    uint32_t numFrames;
    uint32_t numNodes;    // node slots, the joint count
    tKeyframeNode* nodes; // owned
    uint32_t numMarkers;
    float markerFrames[KEYFRAME_MAX_MARKERS];
    int32_t markerTypes[KEYFRAME_MAX_MARKERS];
};

typedef tKeyframe* (*tKeyframeLoadHook)(const char* name);
typedef void (*tKeyframeFreeHook)(tKeyframe* keyframe);

// Both give the hook they replace.
tKeyframeLoadHook gfxKeyframe_SetLoadHook(tKeyframeLoadHook hook);
tKeyframeFreeHook gfxKeyframe_SetFreeHook(tKeyframeFreeHook hook);

// Clears the record and names it "UNKNOWN".
void gfxKeyframe_Init(tKeyframe* keyframe);
// With a load hook, the hook's keyframe; otherwise a new one read from the
// file, or null.
tKeyframe* gfxKeyframe_Load(const char* name);
// Reads the file into the record. 1, or 0 with a message; on failure what was
// built stays in the record for the caller to free with FreeEntry.
int gfxKeyframe_Parse(const char* name, tKeyframe* keyframe);
// Through the free hook when one is set, else FreeEntry and the record.
// Null is allowed.
void gfxKeyframe_Free(tKeyframe* keyframe);
// Frees every node's entries and the node array; keeps the record.
void gfxKeyframe_FreeEntry(tKeyframe* keyframe);
