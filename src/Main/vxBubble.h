// Bubbles: spheres around things, of a type the scripts choose, that tell
// the local player's scripts (and those of its force powers) when the
// player enters or leaves one. Also the engine's per-thing tick hook, which
// drives the blades.
#pragma once

#include <cstdint>

struct tThing;

constexpr int VXBUBBLE_MAX = 64;
constexpr int VXBUBBLE_MSG_ENTER = 45;
constexpr int VXBUBBLE_MSG_EXIT = 46;
// A bin descriptor flag: a force power.
constexpr uint32_t VXBUBBLE_BIN_POWER = 0x8;

struct tBubble {
    tThing* thing; // null: free
    float radius2;
    int32_t type;
};

extern tBubble vxBubble_aBubbles[VXBUBBLE_MAX];

// Installs the tick hook.
void vxBubble_Startup();
void vxBubble_Shutdown();
// Empties the table: every level start.
void vxBubble_Reset();
// Replaces the thing's bubble; a full table leaves it without one.
void vxBubble_Create(tThing* thing, float radius, int type);
void vxBubble_Destroy(tThing* thing);
// The containing bubble nearest its centre (each result may be null); 1
// when there is one. Entries of freed things or things without GAMEF_BUBBLE
// are dropped on the way.
int vxBubble_FindNearest(tThing* thing, int32_t* type, tThing** bubbleThing, float* dist2);
// The per-thing tick hook.
void vxBubble_TickThing(tThing* thing);
// The walk of the scripts: -1 when there is no further entry.
int vxBubble_GetFirst();
int vxBubble_GetNext();
