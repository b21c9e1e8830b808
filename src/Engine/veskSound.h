// The world's sounds: one entry per wave file that the level's "sounds"
// section, sound classes, sectors, scripts and network messages name.
//
// An entry first holds only the file's name and format. Its sample data is
// loaded into a platform sound buffer the first time it plays, and loaded
// data is evicted again (a second-chance clock over the static and the
// current world) when the total would pass a budget of 4 MB. Every play gets
// a duplicate buffer sharing the loaded data, owned by the mixer channel.
//
// A list of n sounds has n + 1 entries: the last is the spare entry, neither
// counted nor hashed nor reachable by index, which a chat taunt's sound
// found at run time takes over.
#pragma once

#include <cstdint>

struct tSoundBuffer;
struct tWorld;

enum : uint32_t { SOUND_LOADED = 0x1 };

constexpr int VESKSOUND_NAME_SIZE = 32;
constexpr uint32_t VESKSOUND_BUDGET = 4194304;
// Bit 15 of an index marks the static world's list, so a list holds fewer.
constexpr int VESKSOUND_MAX_SOUNDS = 32767;

struct tSound {
    char name[VESKSOUND_NAME_SIZE]; // as requested, at most 31 characters
    // The position in its world's list, with bit 15 set in the static world;
    // the spare entry has the list's last position without bit 15.
    uint32_t index;
    uint32_t flags;
    uint32_t dataSize; // bytes of sample data
    uint32_t rate;
    uint32_t bits; // 8 or 16
    int32_t stereo;
    uint32_t length; // ms
    uint32_t dataOffset;
    // Mixer channels holding a buffer made from it: while above 0 the data
    // is never evicted and the spare entry is not reused.
    int32_t userCount;
    int32_t recentlyUsed; // the eviction's second chance: set at load and play
    tSoundBuffer* buffer; // the loaded data
};

// The total bytes of loaded sample data of both worlds.
extern uint32_t veskSound_loadedBytes;

// Opens the platform sound layer; without it every find-or-load gives none.
// 1 when sound started.
int veskSound_Startup();
// Closes the platform sound layer. 1 when sound was started.
int veskSound_Shutdown();
int veskSound_IsStarted();

// The level section "sounds".
int veskSound_ParseSounds(tWorld* world, int pass);

// Finds or loads a sound of the loading world by file name, from the folders
// "sound" then "voice". A new entry's data is not loaded, whatever the flag
// says; a known one's is, with the flag. The spare flag takes the spare
// entry instead (not hashed, always read again). None for "none", for a name
// that is not a plain file name of at most 31 characters, for a missing or
// unusable file and for a full list.
tSound* veskSound_LoadEx(const char* name, int loadData, int spare);
tSound* veskSound_Load(const char* name, int loadData);
// Into the spare entry, its data loaded (a chat taunt naming a ".wav").
tSound* veskSound_Find(const char* name);
// Bit 15: the static world. None outside the counted entries.
tSound* veskSound_GetByIndex(int index);

// Loads the sample data within the budget. 1 when loaded now.
int veskSound_LoadData(tSound* sound);
// A new duplicate buffer for one play, loading the data when needed.
tSoundBuffer* veskSound_GetBuffer(tSound* sound);
// Releases the loaded data. 1, or 0 when not loaded.
int veskSound_Unload(tSound* sound);
// The eviction pass. 1 when it freed at least the bytes wanted.
int veskSound_FreeOldest(uint32_t bytesWanted);
// A buffer loaded straight from "sound\<name>", outside every list, owned by
// the caller (the console's own sound). None on failure.
tSoundBuffer* veskSound_LoadBuffer(const char* name);
// Releases every loaded buffer of the world's list, takes its names out of
// the hash and frees the list.
void veskSound_FreeAll(tWorld* world);
