// The game layer's player: the profile file of each player (difficulty,
// options, taunts, weapon preferences, bindings, watched cut-scenes), the
// multiplayer characters and personalities, force ranks, and the game's
// player records. One header; each part keeps its own block here and its
// own source file.
#pragma once

#include <cstdint>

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

// ---- Force ranks (vxPlayerForce.cpp) ----

// ---- Game player records (vxPlayerRecords.cpp) ----
