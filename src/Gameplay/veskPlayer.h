// The 32 player slots of the running level and the local player: each slot
// ties a player thing of the level to a player (name, network id, bins,
// score counters, team) and keeps the thing's start placement for
// respawns. Also the local player's screen colours (a fading tint and
// additive colour, and a flash), the fall into a deadly pit, and the death,
// kill and respawn of player things.
//
// The module keeps the players' values the engine reads current, and fills
// the players group of the engine's services.
#pragma once

#include <cstdint>

#include "Engine/veskServices.h"
#include "Gameplay/veskInventory.h"
#include "Render/gfxMatrix.h"

struct tSector;
struct tThing;
struct tWorld;

constexpr int VESKPLAYER_MAX_SLOTS = 32;
constexpr int VESKPLAYER_NAME_SIZE = 32; // 31 characters and a terminator

// Slot flags.
enum : uint32_t {
    PLAYERSLOT_ACTIVE = 0x1, // a player occupies it
    PLAYERSLOT_OPEN = 0x2,   // the level has a player thing for it
    PLAYERSLOT_ID_KNOWN = 0x4,
};

struct tPlayerInfo {
    char16_t name[VESKPLAYER_NAME_SIZE];
    char16_t secondText[VESKPLAYER_NAME_SIZE];
    uint32_t flags;
    uint32_t netId; // 0: none
    tBinState bins[VESKINVENTORY_NUM_BINS];
    int32_t curItem;
    int32_t curWeapon;
    int32_t curPower;
    tThing* thing;        // none beyond the level's player things
    tMatrix34 startPlace; // orientation and position at level set-up
    tSector* startSector;
    uint32_t respawnMask; // slots not to respawn at, one bit each
    int32_t tintEffect;   // palette effect handles, the local slot's only
    int32_t flashEffect;
    int32_t team; // 0: none
    int32_t kills;
    int32_t killed;
    int32_t suicides;
    int32_t score;
    uint32_t lastHeard; // game ms of the last message from this player
};

extern tPlayerInfo veskPlayer_aSlots[VESKPLAYER_MAX_SLOTS];
// The values the engine reads: slot count, local slot and thing are kept
// here; the multiplayer words are set by the network layer (and tests).
extern tPlayerValues veskPlayer_values;
extern tPlayerInfo* veskPlayer_pLocal; // none until a local slot is chosen

// The players group of the engine's services, its values pointing at
// veskPlayer_values.
void veskPlayer_FillServices(tPlayerServices* services);

// The current player's name (31 characters; "Player" until set), which the
// local slot, the save folder and the join take.
void veskPlayer_SetCurrentName(const char16_t* name);
const char16_t* veskPlayer_GetCurrentName();
// The name as 8-bit text (31 characters).
void veskPlayer_GetCurrentName8(char* out, int size);

void veskPlayer_BuildSlots(tWorld* world);
void veskPlayer_Close();
void veskPlayer_InitSlot(int slot);
void veskPlayer_FreeSlot(int slot);
int veskPlayer_JoinSlot(int slot, uint32_t netId);
void veskPlayer_SetLocal(int slot);
void veskPlayer_NewScreenEffects();
void veskPlayer_TickEffects(tPlayerInfo* player, float frameSecs);
void veskPlayer_AddTint(float r, float g, float b);
void veskPlayer_AddRGB(uint32_t r, uint32_t g, uint32_t b);
void veskPlayer_SetFlashRGB(float r, float g, float b);

// Death: killed by someone (the engine's actor kill), or without a killer
// (a pit, a death from the network); the restore after death; respawn.
void veskPlayer_Kill(tThing* thing, tThing* killer);
void veskPlayer_Die(tThing* thing);
void veskPlayer_RestoreAfterDeath(tThing* thing);
void veskPlayer_Respawn(tThing* thing);

int veskPlayer_IsSameTeam(const tThing* a, const tThing* b);
// Lookups: -1 for no match.
int veskPlayer_GetSlotByName(const char16_t* name);
int veskPlayer_GetSlotById(uint32_t netId);
// 0 for any player thing outside a multiplayer game.
int veskPlayer_GetSlotByThing(const tThing* thing);
int veskPlayer_GetSlotByThingIndex(int index);
// The slot of a player thing (type 10 with a slot record), or none.
tPlayerInfo* veskPlayer_GetInfo(const tThing* thing);
tThing* veskPlayer_GetLocalThing();

// The local slot's bins, without the descriptors' rules: no clamping, no
// message, no change mark.
float veskPlayer_GetBinValue(int bin);
void veskPlayer_SetBinValue(int bin, float value);
void veskPlayer_SetLocalAvailable(int bin, int on);
int veskPlayer_IsLocalAvailable(int bin);
void veskPlayer_SetLocalBinMark(int bin, int on);
int veskPlayer_IsLocalBinMarked(int bin);
