// Control sets: named copies of the bindings that a player keeps in the
// folder "controls" under the user data folder and swaps in from the
// control options tab. A set file (".ctm") is a 132-byte head (version 1
// as an i32, then a description of 64 UTF-16LE characters ending inside
// them) followed by the control layer's bindings section as text. The
// screen here lists the sets and saves the current bindings as one or
// loads one.
#pragma once

#include <cstddef>
#include <cstdint>

struct tGUIMenu;
struct tGUIStrList;

constexpr int VXCONTROLSET_VERSION = 1;
constexpr int VXCONTROLSET_DESCRIPTION_SIZE = 64; // characters, terminator included
constexpr int VXCONTROLSET_HEAD_SIZE = 4 + 2 * VXCONTROLSET_DESCRIPTION_SIZE;
constexpr int VXCONTROLSET_NAME_SIZE = 128; // file names: at most 127 characters
constexpr char VXCONTROLSET_FOLDER[] = "controls";

// What a listed set keeps: its description and its file name (lower case).
struct tControlSet {
    char16_t description[VXCONTROLSET_DESCRIPTION_SIZE];
    char fileName[VXCONTROLSET_NAME_SIZE];
};

// The screen's answers.
enum { VXCONTROLSET_ACCEPT = 12345 };

// 1 when the bytes begin with a head of version 1 whose description ends
// inside its 64 characters; the description goes to `description`.
int vxGUIControlSaveLoad_ReadHead(const uint8_t* data, size_t size,
                                  char16_t description[VXCONTROLSET_DESCRIPTION_SIZE]);
// Makes the folder and lists its sets, in directory order, as rows whose
// data is a tControlSet the list owns until vxGUIControlSaveLoad_FreeSets.
// The number listed.
int vxGUIControlSaveLoad_ListSets(tGUIStrList* list);
void vxGUIControlSaveLoad_FreeSets(tGUIStrList* list);
// A free file name "set%04d.ctm": the lowest number no file of the folder
// has, listed or not. 0 when all are taken.
int vxGUIControlSaveLoad_NewFileName(char* out, int size);
// Writes the current bindings under the description into the set's file,
// through a temporary file put in its place: a failure leaves the old file
// as it was. 1 or 0.
int vxGUIControlSaveLoad_WriteSet(const char* fileName, const char16_t* description);
// Reads a set's bindings. 1; 0 when the file does not open or its head is
// bad (the bindings untouched); -1 when its bindings section fails (the
// bindings in force before are put back).
int vxGUIControlSaveLoad_ReadSet(const char* fileName);

// The screen, saving (1) or loading (0): 1 when a set was saved or loaded,
// -1 otherwise.
int vxGUIControlSaveLoad_Show(int save);
int vxGUIControlSaveLoad_Startup();
void vxGUIControlSaveLoad_Shutdown();
tGUIMenu* vxGUIControlSaveLoad_GetMenu();

// The bindings in force and the flags word, kept while something may undo
// them: a set whose section fails, a binding tab's Cancel.
struct tControlBindingsCopy;
tControlBindingsCopy* vxGUIControlSaveLoad_CopyBindings();
// Puts the copy back through the control layer (so the platform axes are
// enabled again) and frees it; null does nothing.
void vxGUIControlSaveLoad_RestoreBindings(tControlBindingsCopy* copy);
void vxGUIControlSaveLoad_FreeBindings(tControlBindingsCopy* copy);
