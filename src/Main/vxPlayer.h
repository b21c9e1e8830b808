// The game layer's player: the profile file of each player (difficulty,
// options, taunts, weapon preferences, bindings, watched cut-scenes), the
// multiplayer characters and personalities, force ranks, and the game's
// player records. One header; each part keeps its own block here and its
// own source file.
#pragma once

#include <cstdint>

#include "Render/gfxPolyline.h"
#include "Render/gfxThing.h"

// ---- Profile (vxPlayerProfile.cpp) ----

constexpr int VXPLAYER_PROFILE_VERSION = 2;
constexpr int VXPLAYER_NAME_SIZE = 32; // player names: at most 31 characters
constexpr int VXPLAYER_NUM_TAUNTS = 10;
constexpr int VXPLAYER_MAX_WATCHED = 32;
constexpr int VXPLAYER_WATCHED_NAME_SIZE = 32; // movie file names: at most 31 characters

struct tWatchedCutscene {
    char name[VXPLAYER_WATCHED_NAME_SIZE];
    int32_t number; // the episode entry's disc number; 1 for the start-up movies
};

// The current player's profile beside what other modules keep of it: the
// name is the players layer's (veskPlayer_SetCurrentName), the difficulty
// the engine state's, the six options vxMain_playerOptions, the weapon
// preferences the weapons module's and the bindings the control layer's.
struct tPlayerProfile {
    char* apTaunts[VXPLAYER_NUM_TAUNTS]; // owned (host allocator); null for an empty slot
    tWatchedCutscene aWatched[VXPLAYER_MAX_WATCHED];
    int32_t numWatched;
};

extern tPlayerProfile vxPlayer_profile;

// The name the start options play as until the menus choose one.
constexpr char16_t VXPLAYER_DEFAULT_NAME[] = u"Player";

// 1 when the wide name may name a player (and so a folder), else 0.
int vxPlayer_ValidateName(const char16_t* name);
// "player/NAME/NAME.plr" (the name narrowed, characters above 255 as '?')
// into out; 0 when it does not fit.
int vxPlayer_GetProfilePath(const char16_t* name, char* out, int size);
// A new player: defaults, then the existing profile of that name if any,
// the two start-up movies listed as watched, and the file written.
void vxPlayer_CreateProfile(const char16_t* name);
// The whole file from the current values; nothing when it cannot be opened.
void vxPlayer_WriteProfile(const char16_t* name);
// 1 when the profile was read; a missing file changes nothing but the
// current name, a wrong version resets the difficulty and bindings.
int vxPlayer_LoadProfile(const char16_t* name);
// Lists a watched movie in the current player's profile and writes it: 1
// (also when listed already), 0 when the list is full.
int vxPlayer_AddWatchedCutscene(const char* movie, int number);
// 1 when the movie is in the watched list.
int vxPlayer_IsWatched(const char* movie);
// The option and taunt lines, and the watched list, of the open profile
// file: 1, or 0 at the first failed write or mismatched line.
int vxPlayer_WriteOptions();
int vxPlayer_ReadOptions();
int vxPlayer_WriteCutsceneList();
// The taunt text of a slot (null when empty or out of range); setting
// copies the text (null or empty empties the slot).
const char* vxPlayer_GetTaunt(int slot);
void vxPlayer_SetTaunt(int slot, const char* text);
// The start options' player: the current name's profile loaded, or created
// when it has none. 1 when the profile is in place.
int vxPlayer_StartCurrent();
// Frees the taunts and empties the watched list.
void vxPlayer_ShutdownProfile();

// ---- Characters and personalities (vxPlayerCharacter.cpp) ----

constexpr int VXPLAYER_CHAR_NAME_SIZE = 32; // character and file names: at most 31 characters
constexpr int VXPLAYER_CHARACTER_VERSION = 2;
constexpr int VXPLAYER_PERSONALITY_VERSION = 2;
constexpr int VXPLAYER_NUM_PERSONALITIES = 5;
constexpr int VXPLAYER_NUM_PARAMS = 256;

struct tPlayerCharacter {
    char16_t name[VXPLAYER_CHAR_NAME_SIZE];
    char model[VXPLAYER_CHAR_NAME_SIZE];
    char soundClass[VXPLAYER_CHAR_NAME_SIZE];
    char sideMat[VXPLAYER_CHAR_NAME_SIZE];
    char tipMat[VXPLAYER_CHAR_NAME_SIZE];
    int32_t rank;        // 0..8
    int32_t personality; // 0..4
};

// The numeric parameters of the personality loaded last: 50..59 are five
// {bin, maximum} pairs, 100 + bin the force powers' starting values.
struct tPersonality {
    float aParams[VXPLAYER_NUM_PARAMS];
};

extern tPersonality vxPlayer_personality;

// "single", "zarn", "bounty", "scout", "soldier"; index outside 0..4: "single".
const char* vxPlayer_GetPersonalityName(int index);
void vxPlayer_SetCharacter(const char16_t* name, const char* model, const char* soundClass,
                           const char* sideMat, const char* tipMat);
void vxPlayer_SetCharacterName(const char16_t* name);
// A character being made: the name, and nothing else set yet.
void vxPlayer_ResetCharacter(const char16_t* name);
// Out buffers of VXPLAYER_CHAR_NAME_SIZE; 0 (only the name copied) while no
// character was ever set.
int vxPlayer_GetCharacter(char16_t* name, char* model, char* soundClass, char* sideMat,
                          char* tipMat);
int vxPlayer_GetCharacterPersonality();
void vxPlayer_SetCharacterPersonality(int personality);
// "player/PLAYER/CHARACTER.mpc" into out; 0 when a name is not a plain name
// or the path does not fit.
int vxPlayer_GetCharacterPath(const char* player, const char* character, char* out, int size);
// Reads the character file into the record and the current character, with
// its force bins into the local player when asked. 1, or 0 at the first
// bad line.
int vxPlayer_LoadCharacter(tPlayerCharacter* out, const char16_t* player, const char16_t* character,
                           int readBins);
// The current character and the local player's force bins. 1 or 0.
int vxPlayer_WriteCharacter(const char16_t* player, const char16_t* character);
// The force part of the character file open for reading or writing.
int vxPlayer_ReadForcePowers();
int vxPlayer_WriteForcePowers();
// "misc/per/NAME.per" into vxPlayer_personality and the bin maxima. 1 or 0.
int vxPlayer_LoadPersonality(int index);
// The world checksum's last term: every personality file's parameters.
uint32_t vxPlayer_PersonalityChecksum(uint32_t seed);
// Multiplayer level start: the current character with its bins, and the
// powers it holds made available.
void vxPlayer_LoadLocalCharacter();

// ---- Force ranks (vxPlayerForce.cpp) ----

// The local player's force bins.
enum {
    VXFORCE_BIN_STARS_EARNED = 16,
    VXFORCE_BIN_STARS = 17, // spendable
    VXFORCE_BIN_CHOICE = 18,
    VXFORCE_BIN_DEFENSE = 19, // graded 0..4, two stars a level
    VXFORCE_BIN_RANK = 20,
    VXFORCE_BIN_FIRST_POWER = 21,
    VXFORCE_BIN_LAST_POWER = 39,
    VXFORCE_BIN_ALIGN_A = 72,
    VXFORCE_BIN_ALIGN_B = 73,
    VXFORCE_BIN_ALIGNMENT = 75,
};
constexpr int VXFORCE_MAX_RANK = 8;

int vxPlayer_GetRank();
void vxPlayer_SetRank(int rank);
// The rank from what was earned and spent, stored in bin 20.
void vxPlayer_UpdateRank();
// Grants, takes back and marks the powers the rank allows (spend mode: the
// player spends stars; else the single-player grants). The stars to give
// back to bin 17: what is left of the budget and what powers taken back
// were worth.
int vxPlayer_ApplyForceRank(int rank, int spendMode);
void vxPlayer_ClearForcePowers();
// The powers a tier (0..3) may hold at a rank (clamped to 0..8); 0 for
// another tier.
int vxPlayer_GetTierAllowance(int rank, int tier);
void vxPlayer_MarkAvailablePowers();
float vxPlayer_ComputeAlignment(int skip);
int vxPlayer_GetChoice();

// ---- Game player records (vxPlayerRecords.cpp) ----

struct tModel;
struct tSurface;
struct tTemplate;
struct tThing;

constexpr int VXPLAYER_MAX_PLAYER_RECORDS = 32; // one per player slot
constexpr int VXPLAYER_MAX_SABER_RECORDS = 64;  // actors with ACTOR_SABER
constexpr int VXPLAYER_MAX_ON_DEMAND = 64;
constexpr int VXPLAYER_MAX_BLADE_HITS = 6;
// Actor flag of the things that get a saber record at level start.
constexpr uint32_t VXPLAYER_ACTOR_SABER = 0x200;
// The persuaded thing shows itself to a player whose bin of this number is
// activated.
constexpr int VXPLAYER_BIN_SEEING = 23;

// The game flags word of things (tThing::gameFlags), the game layer's and
// the scripts'.
enum : uint32_t {
    GAMEF_BLADE = 0x1,         // blade shown: drawn, flickers, traced
    GAMEF_BLADE_HITS = 0x2,    // the blade cuts
    GAMEF_EXTENDING = 0x4,     // the blade grows
    GAMEF_RETRACTING = 0x8,    // the blade shrinks
    GAMEF_SECOND_BLADE = 0x10, // another blade at the secondary weapon joint
    GAMEF_PERSUADED = 0x20,    // drawn as twinkle sparks only
    GAMEF_FORGET_HITS = 0x40,  // the blade's hit lists cleared at the next trace
    GAMEF_BLADE_FULL = 0x80,   // the blade at full length at once
    GAMEF_BUBBLE = 0x100,      // owns a bubble
    GAMEF_LOCAL_PLAYER = 0x200 // set every frame on the local player's thing
};

// What a blade has cut within one activation, and where it was last frame.
struct tBladeHits {
    int32_t active;
    float damage;
    float reach;      // length of the swept test
    float thirdValue; // only carried to the other machines
    uint32_t reserved;
    uint32_t numThings;
    tThing* things[VXPLAYER_MAX_BLADE_HITS];
    uint32_t numSurfaces;
    tSurface* surfaces[VXPLAYER_MAX_BLADE_HITS];
    int32_t lastSpark; // game ms
    int32_t prevValid;
    tMatrix34 prevPrimary;
    tMatrix34 prevSecondary;
};

// The game layer's record of a player thing or a saber-bearing thing,
// named by the thing's gameInfo.
struct tGamePlayerInfo {
    uint32_t reserved0;
    tRenderThing weaponMesh; // drawn at the primary weapon joint; no model: none
    tRenderThing povModel;   // the local player's first-person model, with its puppet
    float bladeFullLength;
    uint32_t reserved1;
    tPolyline blade;          // length: the blade's current length
    tRenderThing bladeRender; // shows the blade; nothing shown: no blade set up
    tBladeHits hits;
    tTemplate* wallSparks;
    tTemplate* bloodSparks;
    tTemplate* saberSparks;
    tThing* thing; // the owner; null in a free on-demand record
    int32_t thingId;
    int32_t twinkleMin, twinkleMax; // sparks of one persuasion burst
    int32_t twinkling;
    int32_t nextBurst, nextTwinkle; // game ms
    int32_t sparksLeft;
    int32_t superFlags[3]; // script bits 1, 2 and 4, for the HUD's gauges
    int32_t inBubble;      // the bubble state of the last frame
    int32_t bubbleType;
    float bubbleDist2;
    int32_t personality; // 0..4, the local player's record only
    // Where the primary blade ends, written by every trace; the AI reads it.
    tVector3 bladeTip;
};

// The walking sway of the first-person model.
struct tWaggle {
    tMatrix34 matrix;
    tVector3 amplitude; // pitch, yaw, roll in degrees
    float speed;
    float angle; // degrees
};

extern tGamePlayerInfo vxPlayer_aPlayerRecords[VXPLAYER_MAX_PLAYER_RECORDS];
extern tGamePlayerInfo vxPlayer_aSaberRecords[VXPLAYER_MAX_SABER_RECORDS];
extern tGamePlayerInfo vxPlayer_aOnDemand[VXPLAYER_MAX_ON_DEMAND];
extern int32_t vxPlayer_numPlayerRecords;
extern int32_t vxPlayer_numSaberRecords;
extern tWaggle vxPlayer_waggle;

// Level start (also after a saved game is loaded): links the records and
// resets the sway.
void vxPlayer_SetupRecords();
// A new level: every player slot's record gets its twinkle counts, cleared
// super flags and bubble state, and a green blade.
void vxPlayer_InitPlayers();
// Each player slot's thing to its record; then the actors with
// VXPLAYER_ACTOR_SABER, in index order, to the saber records (a red blade
// for each record without one), the rest without.
void vxPlayer_LinkThings();
// The first free on-demand record, linked to the thing; null when all are
// taken.
tGamePlayerInfo* vxPlayer_AttachRecord(tThing* thing);
// Once per world update: marks the local player's thing, and frees the
// on-demand records whose thing was reused.
void vxPlayer_Tick();
// Level end (also before a saved game is loaded): releases every blade and
// empties the three tables.
void vxPlayer_FreeRecords();
// The personality (0..4) into the local player's record.
void vxPlayer_ApplyPersonality(int personality);
// The first-person model; the same model again keeps its running puppet.
void vxPlayer_SetPovModel(tGamePlayerInfo* record, tModel* model);
// The model drawn at the owner's primary weapon joint; none: no mesh.
void vxPlayer_SetWeaponMesh(tGamePlayerInfo* record, tModel* model);
// Only for the local player's thing.
void vxPlayer_SetWaggle(tThing* thing, const tVector3* amplitude, float speed);
// The engine's per-thing draw hook: weapon mesh, blades, twinkles.
void vxPlayer_DrawThing(tThing* thing);
// The first-person model and blade, after the world.
void vxPlayer_DrawPov();
// Does nothing: display open and close and level end name it.
void vxPlayer_Empty();
