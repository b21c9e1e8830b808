// Items: pick-ups that go or respawn when taken. For now the per-type block
// of item things.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tSector;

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
};
