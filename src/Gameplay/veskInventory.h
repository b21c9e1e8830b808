// Inventory bins: 200 numbered bins per player, each a float value and a few
// flags, under one descriptor per bin shared by all players (its kind, its
// bounds and the script that answers for it). Weapons, items and force
// powers are all bins; what a bin does when used is written in its script,
// which this module drives with messages. Also the local player's per-frame
// inventory keys, the backpack a dead multiplayer player leaves, and the
// resets at level start and respawn.
//
// Every per-player operation takes a player thing (one with a slot record);
// a thing without one, or a bin number outside 0..199, counts as an
// undefined bin.
#pragma once

#include <cstdint>

struct tBitmap;
struct tCog;
struct tThing;

constexpr int VESKINVENTORY_NUM_BINS = 200;
constexpr int VESKINVENTORY_NAME_SIZE = 128;
constexpr int VESKINVENTORY_NUM_HOTKEYS = 32;
constexpr int VESKINVENTORY_NUM_POWERS = 17;

// The messages the bins' scripts get.
enum {
    INVMSG_ACTIVATED = 1,
    INVMSG_KILLED = 12,
    INVMSG_SELECTED = 17,
    INVMSG_DESELECTED = 18,
    INVMSG_CHANGED = 20,
    INVMSG_DEACTIVATED = 21,
    INVMSG_FIRE = 36,
};

// Descriptor flags.
enum : uint32_t {
    BINDEF_DEFINED = 0x1,
    BINDEF_ITEM = 0x2,    // cycled by NEXTINV and PREVINV, used by USEINV
    BINDEF_WEAPON = 0x4,  // weapon numbers count these in bin order
    BINDEF_POWER = 0x8,   // a force power: cycled in the power order, fired while it repeats
    BINDEF_DAMAGE = 0x10, // its script sees a player's damage first
    BINDEF_RESET_AVAILABLE = 0x20, // available after a reset
    BINDEF_LEVEL_LOSS = 0x40,      // loses value and availability at every level start
    BINDEF_BACKPACK = 0x80,        // goes into a dead multiplayer player's backpack
    BINDEF_HOTKEY = 0x100,         // gets one of the ACTIVATE0..ACTIVATE31 keys
};

// State flags of a player's bin.
enum : uint32_t {
    BIN_CHANGED = 0x1, // since the last synchronisation
    BIN_ACTIVATED = 0x2,
    BIN_AVAILABLE = 0x4, // the player has it
    BIN_MARKED = 0x8,    // set by the game layer's character files
};

struct tBinDef {
    uint32_t flags;
    char name[VESKINVENTORY_NAME_SIZE];
    float min;
    float max;
    tCog* script;
    tBitmap* icon; // the game layer's
};

struct tBinState {
    float value;
    uint32_t reserved; // carried by bin messages and saves, never read here
    uint32_t flags;
    float activationTime; // game seconds of the last "activatebin"; -1 when not activated
    float repeatRate;     // seconds between "fire" messages; -1 or 0 for none
    float nextTime;       // game seconds before which it is neither used nor fired; -1 none
};

// The local player's inventory keys, cleared at every level start. The
// last three tell the game layer's inventory display which bar to show.
struct tInventoryKeys {
    int32_t itemInUse;
    int32_t powerInUse;
    int32_t hotKeyUsed;
    int32_t itemCycled;
    int32_t powerCycled;
};

extern tBinDef veskInventory_aBins[VESKINVENTORY_NUM_BINS];
// 1 at program start and when a new game or episode starts; a single-player
// level start that honours it resets every bin and clears it.
extern int32_t veskInventory_fullReset;
// The force powers in cycling order.
extern const int32_t veskInventory_aPowerOrder[VESKINVENTORY_NUM_POWERS];

const tInventoryKeys* veskInventory_GetKeyState();
// The inventory display has taken the cycling requests.
void veskInventory_ClearCycleRequests();

// Descriptors.
void veskInventory_DefineBin(int bin, tCog* script, const char* name, float min, float max,
                             uint32_t flags);
// Forgets every descriptor and hot key (start-up and tests).
void veskInventory_ClearDefinitions();
// None outside 0..199.
tBinDef* veskInventory_GetBinDef(int bin);
tBinDef* veskInventory_GetDefinedBinDef(tThing* thing, int bin);
tBinState* veskInventory_GetBinState(tThing* thing, int bin);
float veskInventory_GetBinMin(tThing* thing, int bin);
float veskInventory_GetBinMax(tThing* thing, int bin);
void veskInventory_SetBinFlags(tThing* thing, int bin, uint32_t flags);
uint32_t veskInventory_GetBinFlags(tThing* thing, int bin);
void veskInventory_ClearBinFlags(tThing* thing, int bin, uint32_t flags);
int veskInventory_IsBackpackBin(int bin);

// Values: clamped to the bounds; a change tells the bin's script
// ("changed") and marks the bin. The value stored; 0 for an undefined bin.
float veskInventory_GetBinAmount(tThing* thing, int bin);
float veskInventory_SetBinAmount(tThing* thing, int bin, float value);
float veskInventory_ChangeBinAmount(tThing* thing, int bin, float delta);

void veskInventory_SetActivated(tThing* thing, int bin, int on);
int veskInventory_IsActivated(tThing* thing, int bin);
void veskInventory_SetAvailable(tThing* thing, int bin, int on);
int veskInventory_IsAvailable(tThing* thing, int bin);
void veskInventory_SetBinMark(tThing* thing, int bin, int on);
int veskInventory_IsBinMarked(tThing* thing, int bin);
void veskInventory_SetBinWait(tThing* thing, int bin, float delay);

// The verbs "activatebin" and "deactivatebin", with the calling script.
int veskInventory_ActivateBin(tThing* thing, tCog* caller, float rate, int bin);
float veskInventory_DeactivateBin(tThing* thing, tCog* caller, int bin);
// "activated" to a bin that is ready, available and has a script. 1 when sent.
int veskInventory_UseBin(tThing* thing, int bin);
void veskInventory_DeactivateBinCog(tThing* thing, int bin);
// "killed" to every available bin's script, the killer (or none) as source.
void veskInventory_KillBins(tThing* thing, tThing* killer);
// The message to every available bin whose descriptor flags meet the mask,
// each answer becoming the first parameter for the next; the last first
// parameter.
float veskInventory_SendToBins(tThing* thing, int sourceKind, int source, int message,
                               uint32_t mask, float p0, int p1, float p2, float p3);
// The message to every available bin whose state flags meet the mask; the
// answers summed.
float veskInventory_SumFromBins(tThing* thing, int sourceKind, int source, int message,
                                uint32_t stateMask, float p0, float p1, float p2, float p3);
int veskInventory_CountBins(tThing* thing, uint32_t mask);

// Cycling over available bins of a kind; the current bin is never the
// answer. -1 when none.
int veskInventory_NextBin(tThing* thing, int current, uint32_t kind);
int veskInventory_PrevBin(tThing* thing, int current, uint32_t kind);
// Bin below 0: from the current item.
int veskInventory_NextItem(tThing* thing, int bin);
int veskInventory_PrevItem(tThing* thing, int bin);
void veskInventory_SelectItem(tThing* thing, int bin);
void veskInventory_SelectNextItem(tThing* thing);
void veskInventory_SelectPrevItem(tThing* thing);
int veskInventory_GetCurItem(tThing* thing);
void veskInventory_SetCurItem(tThing* thing, int bin);
void veskInventory_SelectPower(tThing* thing, int bin);
void veskInventory_SelectNextPower(tThing* thing);
void veskInventory_SelectPrevPower(tThing* thing);
// A current power no longer held first becomes the next one held (or 0).
int veskInventory_GetCurPower(tThing* thing);
void veskInventory_SetCurPower(tThing* thing, int bin);
int veskInventory_NextPower(tThing* thing);
int veskInventory_PrevPower(tThing* thing);
int veskInventory_GetWeaponBin(int weaponNum);
int veskInventory_GetWeaponNum(int bin);
int veskInventory_GetCurWeapon(tThing* thing);
void veskInventory_SetCurWeapon(tThing* thing, int bin);
int veskInventory_NextWeapon(tThing* thing);
int veskInventory_PrevWeapon(tThing* thing);

// Repeat fire of force powers (the local player, every frame).
void veskInventory_TickFire(tThing* thing);
// The inventory control handler. 0.
int veskInventory_Tick(tThing* thing, float frameSecs);

// Gives the hot keys to the bins that ask for one, in bin order. Their
// number.
int veskInventory_AssignHotKeys();
void veskInventory_SetHotKeyBin(int hotKey, int bin);
int veskInventory_GetHotKeyBin(int hotKey);

// Level start, the level-loss bins, and the respawn reset.
void veskInventory_ResetLevel(tThing* thing);
void veskInventory_ResetLevelBins(tThing* thing);
void veskInventory_ResetPlayer(tThing* thing);

// Multiplayer backpacks: at most 16 {bin, value} pairs carried by an item.
tThing* veskInventory_CreateBackpack(tThing* thing);
void veskInventory_PickupBackpack(tThing* thing, tThing* backpack);
int veskInventory_GetBackpackCount(const tThing* backpack);
int veskInventory_GetBackpackBin(const tThing* backpack, int n);
float veskInventory_GetBackpackValue(const tThing* backpack, int n);

// Value, reserved word and flags of every defined bin into the file being
// written.
int veskInventory_DumpBins(tThing* thing);
