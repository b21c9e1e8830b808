// Items: pick-ups. A player who touches one makes the item's scripts
// decide; a taken item goes for good, or hides and respawns at its place
// after a randomised time.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tCollisionHit;
struct tConffileArg;
struct tSector;
struct tThing;

// Item type flags.
enum : uint32_t {
    ITEM_RESPAWNS_MULTI = 0x1,
    ITEM_RESPAWNS_SINGLE = 0x2,
    ITEM_BACKPACK = 0x4, // a dead multiplayer player's goods
};

// A backpack carries at most this many inventory bins with their values.
constexpr int VESKITEM_MAX_PAIRS = 16;
struct tBackpackPair {
    int16_t bin;
    float value;
};

// Item type flags.
enum : uint32_t {
    ITEMF_STOPS_SHOTS = 0x10, // projectiles hit it; others pass through
};

// The per-type block of item things.
struct tItemInfo {
    uint32_t typeFlags;
    tVector3 spawnPos;
    tSector* spawnSector;
    float respawn;       // seconds
    float respawnFactor; // a multiplayer factor per other active player
    uint32_t nextTouch;  // game ms before which a touch is ignored
    int32_t numPairs;    // a backpack's
    tBackpackPair pairs[VESKITEM_MAX_PAIRS];
};

// The item's start: its spawn place.
void veskItem_Init(tThing* item);
// The collision answer of an item and a player: never stops the move.
int veskItem_Touched(tThing* item, tThing* player, tCollisionHit* hit, int swapped);
void veskItem_Take(tThing* item, tThing* taker, int fromNetwork);
// The end of a taken item's lifetime.
void veskItem_Respawn(tThing* item);
// One item word; 1 when taken.
int veskItem_ParseParams(tConffileArg* arg, tThing* thing, int wordId);
