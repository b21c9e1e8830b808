// The character editor: the model and the light-saber of a multiplayer
// character, chosen from "misc\sabers.dat" and "misc\models.dat", while the
// renderer draws the model running and turning into a buffer of its own;
// and the way to the character's force powers.
//
// sabers.dat: "numsabers: N", then "I: PICTURE SIDEMAT TIPMAT" lines (the
// picture in "ui\bm"). models.dat: "nummodels: N", then "I: MODEL
// SOUNDCLASS PERSONALITY" lines (the model in "3do"). N is 0..256; a line
// whose index is outside 0..N-1, or a name that is not a plain file name of
// at most 31 characters, is skipped; an entry no line gives stays empty and
// the arrows pass it over.
#pragma once

#include <cstdint>

#include "Main/vxPlayer.h"

struct tBitmap;
struct tGUIElement;
struct tGUIMenu;
struct tVBuffer;

constexpr int VXGUIBUILDMULTI_MAX_ENTRIES = 256;
constexpr int VXGUIBUILDMULTI_PREVIEW_SIZE = 260;
// A model change loads the new model this long after the last one.
constexpr uint32_t VXGUIBUILDMULTI_MODEL_DELAY_MS = 1000;
// The fixed weapon and the run the preview plays.
constexpr char VXGUIBUILDMULTI_WEAPON_MODEL[] = "hilt.3do";
constexpr char VXGUIBUILDMULTI_RUN_KEY[] = "mprun.key";
constexpr int VXGUIBUILDMULTI_WEAPON_NODE = 12;

enum {
    VXGUIBUILDMULTI_MODEL_PREV = 100,
    VXGUIBUILDMULTI_MODEL_NEXT = 101,
    VXGUIBUILDMULTI_SABER_PREV = 102,
    VXGUIBUILDMULTI_SABER_NEXT = 103,
    VXGUIBUILDMULTI_SAVE = 106,
    VXGUIBUILDMULTI_FORCE = 109,
};

struct tSaberEntry {
    int32_t given;
    char picture[VXPLAYER_CHAR_NAME_SIZE];
    char sideMat[VXPLAYER_CHAR_NAME_SIZE];
    char tipMat[VXPLAYER_CHAR_NAME_SIZE];
    tBitmap* bitmap; // null when not loaded
};

struct tModelEntry {
    int32_t given;
    char model[VXPLAYER_CHAR_NAME_SIZE];
    char soundClass[VXPLAYER_CHAR_NAME_SIZE];
    int32_t personality; // 0..4
};

// Entries by index; count 0 and no entries while empty.
struct tSaberList {
    int32_t count;
    tSaberEntry* entries;
};
struct tModelList {
    int32_t count;
    tModelEntry* entries;
};

// Read the list files (the pictures loaded only when asked). 1 when the
// file was read, 0 when it is missing or refused (the list then empty).
int vxGUIBuildMulti_ReadSabers(const char* path, tSaberList* list, int loadPictures);
int vxGUIBuildMulti_ReadModels(const char* path, tModelList* list);
void vxGUIBuildMulti_FreeSabers(tSaberList* list);
void vxGUIBuildMulti_FreeModels(tModelList* list);
// The next given entry from `current` in the direction (wrapping), models
// only of the personality; `current` when there is none other. -1 stays -1
// unless some entry fits.
int vxGUIBuildMulti_StepSaber(const tSaberList* list, int current, int direction);
int vxGUIBuildMulti_StepModel(const tModelList* list, int current, int direction, int personality);

// "GUI_RANK" with the rank and its "RANK_<n>_L" text; the text whose key is
// the model file's lower-cased base name (15 characters).
void vxGUIBuildMulti_RankText(char16_t* out, int size, int rank);
void vxGUIBuildMulti_ModelText(char16_t* out, int size, const char* model);

// Binds the editor's menu to "bkBuildMulti.bm". 1.
int vxGUIBuildMulti_Startup();
void vxGUIBuildMulti_Shutdown();
// Edits the current character (vxPlayer_GetCharacter); isNew for one being
// made. 106 saved (the current character set), -1 cancelled (unchanged).
int vxGUIBuildMulti_Show(int isNew);

// For tests and the screen tool: the menu, the selection while it runs,
// and the preview's step (the idle callback's draw).
tGUIMenu* vxGUIBuildMulti_GetMenu();
int vxGUIBuildMulti_GetSelectedModel();
int vxGUIBuildMulti_GetSelectedSaber();
const tModelList* vxGUIBuildMulti_GetModels();
// The model the preview shows ("" for none).
const char* vxGUIBuildMulti_GetPreviewModel();
void vxGUIBuildMulti_Idle(tGUIMenu* menu);
tVBuffer* vxGUIBuildMulti_GetPreviewBuffer();
