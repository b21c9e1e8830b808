// The save and load screen: one screen in two modes. Saving names the
// current game and stores it as a new or an existing save of the current
// player; loading picks a save, loaded at once when it belongs to the level
// being played, else started through the saved-game mode. The list shows the
// player's saves by the description typed for them; the side panel the
// chosen one's episode, level, health and shields. Only the header of a save
// is read here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gameplay/veskSave.h"

struct tGUIMenu;
struct tGUIElement;

constexpr int VXGUISAVELOAD_LIST_ID = 12345;
constexpr int VXGUISAVELOAD_NAME_SIZE = 256; // the typed name
constexpr int VXGUISAVELOAD_FILE_SIZE = 128; // file names: at most 127 characters
constexpr int VXGUISAVELOAD_STARTED = 34;    // another level's save is starting

// A listed save: its header as read and its file name as found.
struct tSaveRow {
    tSaveHeader header;
    char file[VXGUISAVELOAD_FILE_SIZE];
};

// 1 saved, loaded or nothing chosen; 34 when a save of another level is
// starting; -1 on Cancel or a mode change.
int vxGUISaveLoad_Show(int save);
// Fills the list with the current player's saves, sorted by text.
void vxGUISaveLoad_ListSaves();
void vxGUISaveLoad_ShowDetails(int redraw);
int vxGUISaveLoad_CompareSaves(const void* a, const void* b);
int vxGUISaveLoad_ClickList(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUISaveLoad_ClickDelete(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUISaveLoad_OnSelect(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUISaveLoad_Startup();
void vxGUISaveLoad_Shutdown();

// Whether a save of these bytes (the file's first bytes, its name) is
// listed: the whole header there, of this version, with names that are
// plain and end inside their fields, a '~' within the description's first
// 126 characters, a file name of at most 127 characters. Fills the row.
int vxGUISaveLoad_CheckSave(const void* bytes, size_t size, const char* file, tSaveRow* row);
// The file a new save takes: "msav%04d.vxs" with the lowest number no file
// of the player's folder uses. 0 when all are taken.
int vxGUISaveLoad_NewSaveName(char* out, int size);

tGUIMenu* vxGUISaveLoad_GetMenu();
// The rows of the last listing.
int vxGUISaveLoad_GetCount();
const tSaveRow* vxGUISaveLoad_GetRow(int row);
