// Saved games: the running single-player level written into a file and
// restored from it.
//
// A save is a fixed header (listed by the save screen), the game layer's
// block, the level name, the game time and the engine state block, then the
// state records of the message layer, each under a tag that orders the file
// by kind of state. While it is written the message mode word is file-only,
// so the state builders write their records into it; a load reads them back
// into the shared record and hands each to the message layer's handlers.
//
// A save is written to a temporary file beside it and put in its place only
// when every write succeeded: a failed save keeps the one before.
#pragma once

#include <cstdint>

#include "General/stdHost.h"

enum SAVE_REQUEST {
    SAVE_REQUEST_NONE = 0,
    SAVE_REQUEST_LOAD = 1,
    SAVE_REQUEST_SAVE = 2,
    SAVE_REQUEST_LOAD_RESPAWN = 3,
};

constexpr int VESKSAVE_PATH_SIZE = 128;
constexpr uint32_t VESKSAVE_VERSION = 2006;
constexpr int VESKSAVE_HEADER_SIZE = 1580;
constexpr int VESKSAVE_NAME_FIELD = 128; // episode and level names in the header
constexpr int VESKSAVE_DESCRIPTION = 256;
constexpr int VESKSAVE_NUM_BINS = 200;
constexpr int VESKSAVE_LEVEL_NAME = 32;
constexpr int VESKSAVE_ENGINE_STATE = 24;
// Record tags: 0xFA000000 + (group << 16) + index.
constexpr uint32_t VESKSAVE_TAG_BASE = 0xFA000000u;
constexpr uint32_t VESKSAVE_TAG_LAST = 0xFAFFFFFFu;
enum SAVE_GROUP : uint32_t {
    SAVEGROUP_THINGS = 0x01, // full description 2i, puppet tracks 2i + 1
    SAVEGROUP_ATTACH = 0x03,
    SAVEGROUP_AI = 0x04,
    SAVEGROUP_LEVEL_COGS = 0x05,
    SAVEGROUP_STATIC_COGS = 0x06,
    SAVEGROUP_SURFACES = 0x07,
    SAVEGROUP_SECTORS = 0x08,
    SAVEGROUP_BINS = 0x09,
    SAVEGROUP_ANIMATIONS = 0x0A,
    SAVEGROUP_TIMERS = 0x0B,
    SAVEGROUP_PALEFFECTS = 0x0C,
    SAVEGROUP_CAMERAS = 0x0D,
    SAVEGROUP_SOUNDS = 0x0E,
    SAVEGROUP_GLOBALS = 0x0F,
};
inline uint32_t veskSave_Tag(uint32_t group, uint32_t index) {
    return VESKSAVE_TAG_BASE + (group << 16) + index;
}

struct tSaveHeader {
    uint32_t version;
    char episode[VESKSAVE_NAME_FIELD];
    char level[VESKSAVE_NAME_FIELD];
    float health;
    float maxHealth;
    float bins[VESKSAVE_NUM_BINS];
    char16_t description[VESKSAVE_DESCRIPTION];
};

// The game layer's hooks, each may be absent. The block writer and reader
// run right after the header, on the open file (writing and reading through
// the host's file entries); both answer 1, or 0 to fail the save or load.
// The records writer runs after the engine's records (it sends its own in
// file mode); before-records when a load has reopened or reset the level;
// after-load at the end of a load.
typedef void (*tSaveRecordsWriter)();
typedef void (*tSaveBeforeRecords)();
typedef void (*tSaveAfterLoad)();
typedef int (*tSaveBlockWriter)(stdFile_t file);
typedef int (*tSaveBlockReader)(stdFile_t file);
void veskSave_SetHooks(tSaveRecordsWriter recordsWriter, tSaveBeforeRecords beforeRecords,
                       tSaveAfterLoad afterLoad, tSaveBlockWriter blockWriter,
                       tSaveBlockReader blockReader);

// Decodes the header at the start of a save's bytes: 1 when all of it is
// there, its description is terminated and both names end within their
// first 32 bytes (the version is the caller's to check).
int veskSave_ReadHeader(const void* bytes, size_t size, tSaveHeader* out);

// The header of the last save requested or loaded.
extern tSaveHeader veskSave_header;

struct tSaveRequest {
    int32_t request; // SAVE_REQUEST_*
    int32_t announce;
    char path[VESKSAVE_PATH_SIZE];
    // Shown once the requested save is in place ("" none).
    char16_t notice[64];
};
extern tSaveRequest veskSave_request;
// The tag of the record a load is handing to its handler (0 otherwise).
extern uint32_t veskSave_loadingTag;

// "player\<current player>\<file>". 0, with an empty buffer, when a name is
// not a plain name or the path does not fit.
int veskSave_GetPath(char* buffer, int size, const char* fileName);

// The file name of the save last written or loaded ("" for none).
void veskSave_SetLastName(const char* fileName);
const char* veskSave_GetLastName();
// "_VXAUTO_" and the current level's file name with the extension "vxs".
void veskSave_GetAutoName(char* buffer, int size);
// Whether the save a restore would load is the automatic one: the last save
// does not open (or there is none), or it is automatic itself.
int veskSave_RestoreIsAutomatic();

// Asks for a save: 0 in a multiplayer game, while the local player is dead,
// for a name that is not plain, or (without overwrite) when the file exists.
// The tick writes it. Without a description the file name is the
// description; an announced save says "GAME_SAVED" and becomes the last
// titled save.
int veskSave_Save(const char* fileName, int overwrite, int announce, const char16_t* description);
// The text the console shows once the pending save is written (a quick
// save's own notice); a failed save shows its failure instead.
void veskSave_SetSavedNotice(const char16_t* text);
// Carries out the pending request.
void veskSave_Tick();
// Writes the engine's state records (modes must share a bit with the mode
// word).
void veskSave_WriteRecords(uint32_t modes);
// Writes the save at once (the tick's part of a save request): 1, or 0 with
// the old file kept and the failure reported.
int veskSave_WriteFile(const char* path);
// Loads a save: 1, or 0 with the failure reported and no level open.
int veskSave_LoadFile(const char* path);
// Why the last load or header check failed ("" when none did).
const char* veskSave_GetLoadFailure();
// The last titled save's file name and description.
const char* veskSave_GetLastTitledName();
const char16_t* veskSave_GetLastTitledDescription();

// Asks for a saved game to be loaded: 0 when the current player's file does
// not open. With no level open the loader runs at once; otherwise the
// header is checked now (0 when it cannot be read) and the request waits
// for the end of the tick (a respawn load when asked). A load in play that
// fails puts the running game back and says why.
int veskSave_Load(const char* fileName, int respawn, int announce);
// A loader in place of veskSave_LoadFile for loads with no level open (tests);
// none: veskSave_LoadFile.
typedef int (*tSaveLoadFunc)(const char* path);
void veskSave_SetLoader(tSaveLoadFunc loader);
