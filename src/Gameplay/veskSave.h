// Saved games, the half a single-player death needs: the path of a save in
// the current player's folder, the name of the save last written or loaded,
// and the load request that the save layer carries out at the end of the
// engine tick.
#pragma once

#include <cstdint>

enum SAVE_REQUEST {
    SAVE_REQUEST_NONE = 0,
    SAVE_REQUEST_LOAD = 1,
    SAVE_REQUEST_SAVE = 2,
    SAVE_REQUEST_LOAD_RESPAWN = 3,
};

constexpr int VESKSAVE_PATH_SIZE = 128;

struct tSaveRequest {
    int32_t request; // SAVE_REQUEST_*
    int32_t announce;
    char path[VESKSAVE_PATH_SIZE];
};
extern tSaveRequest veskSave_request;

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

// Asks for a saved game to be loaded: 0 when the current player's file does
// not open. With no level open the loader runs at once; otherwise the
// request waits for the end of the tick (a respawn load when asked).
int veskSave_Load(const char* fileName, int respawn, int announce);
// The loader that reads a save file (path) when no level is open; 1 or 0.
// None: such a load fails.
typedef int (*tSaveLoadFunc)(const char* path);
void veskSave_SetLoader(tSaveLoadFunc loader);
