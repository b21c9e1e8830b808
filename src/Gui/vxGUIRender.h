// The menu toolkit: static menus of eight element types run as modal loops
// on the program's one thread while the game ticks underneath. A screen
// declares its menu and elements as static data, binds them once (vxGUI),
// fills the values of a run, runs the menu and reads the values back. The
// loop pumps the window layer one step at a time, turns mouse and keyboard
// messages into hover, focus, element events and activations, redraws what
// changed into the GUI display's buffers and plays the menu sounds.
#pragma once

#include <cstdint>

#include "General/Darray.h"
#include "General/stdUtil.h"
#include "Platform/stdWindow.h"

struct tBitmap;
struct tFont;
struct tVBuffer;
struct tSoundBuffer;

enum {
    GUI_ELEMENT_BUTTON = 0,
    GUI_ELEMENT_PICBUTTON = 1,
    GUI_ELEMENT_TEXT = 2,
    GUI_ELEMENT_CHECKBOX = 3,
    GUI_ELEMENT_LISTBOX = 4,
    GUI_ELEMENT_TEXTBOX = 5,
    GUI_ELEMENT_SLIDER = 6,
    GUI_ELEMENT_CUSTOM = 7,
    GUI_ELEMENT_NUM_TYPES = 8,
    GUI_ELEMENT_END = 9,
};

enum {
    GUI_EVENT_INIT = 0,
    GUI_EVENT_MOUSEDOWN = 1,
    GUI_EVENT_MOUSEMOVE = 3,
    GUI_EVENT_KEYDOWN = 4,
    GUI_EVENT_CHAR = 5,
};

// Alignment of buttons and texts.
enum { GUI_ALIGN_CENTER_X = 1, GUI_ALIGN_CENTER_Y = 2, GUI_ALIGN_CENTER = 3 };

// A list row: the shown text, the screen's number and the screen's pointer
// (a name, a record).
struct tGUIListItem {
    const char16_t* text;
    int32_t value;
    int32_t owned; // the text is a copy the list frees
    void* data;
};

// The rows of a list box. With ownsTexts every text added is a copy the
// list frees; a narrow text added is always a copy.
struct tGUIStrList {
    Darray rows; // tGUIListItem
    int32_t ownsTexts;
};

struct tGUIElement;
struct tGUIMenu;

using tGUIEventFunc = int (*)(tGUIElement* element, tGUIMenu* menu, int event, intptr_t p1,
                              intptr_t p2);
// full: restore the background under the element first.
using tGUIDrawFunc = void (*)(tGUIElement* element, tGUIMenu* menu, tVBuffer* target, int full);
// The menu's new result; 0 keeps it running.
using tGUIActivateFunc = int (*)(tGUIElement* element, tGUIMenu* menu, int x, int y,
                                 int doubleClick);
using tGUIIdleFunc = void (*)(tGUIMenu* menu);

// The run-time words of an element, cleared whenever its menu opens.
struct tGUIElementState {
    // List box.
    int32_t rowHeight, rowCount, visibleRows, firstRow, escape;
    // Text entry.
    int32_t cursor, firstChar;
    // Slider.
    int32_t dragging, pressValue;
    // List box and text entry: the rectangle grown by 2 on every side.
    tRect frame;
};

struct tGUIElement {
    int32_t type = 0;
    int32_t id = 0;   // what a button answers: 1 OK, -1 Cancel, 10 and up a screen's own, 0 nothing
    int32_t font = 0; // in the menu's font table
    // Buttons, texts and check boxes: the string key of the static record;
    // binding the menu sets `text` to its translation (the key itself when
    // no table has it).
    const char* key = nullptr;
    const char16_t* text = nullptr;
    // Buttons and texts: GUI_ALIGN_ flags. Check box: 1 checked. List box:
    // the selected row. Text entry: the buffer size in characters with the
    // terminator. Slider: 0..max. Picture button: its bitmap's index.
    int32_t value = 0;
    tRect rect = {};
    int32_t visible = 1; // 0 hides it: not drawn, not hit, no events
    int32_t disabled = 0;
    const char* hintKey = nullptr;
    const char16_t* hint = nullptr;
    tGUIDrawFunc draw = nullptr;         // replaces the type's own
    tGUIActivateFunc activate = nullptr; // replaces the type's own
    // Two bitmap indices: a list box's up and down arrows, a slider's track
    // and thumb.
    const int32_t* extra = nullptr;
    int32_t hotKey = 0;          // a virtual key that activates the element; 0 none
    tGUIStrList* list = nullptr; // list box
    char16_t* buffer = nullptr;  // text entry
    int32_t max = 0;             // slider
    int32_t masked = 0;          // text entry: each character shown as '*' (a password)
    tGUIElementState state = {};
};

struct tGUIMenu {
    tGUIElement* elements = nullptr;  // ended by GUI_ELEMENT_END
    int32_t hintElement = -1;         // index of the text showing the hovered hint; -1 none
    uint32_t cursorColor = 0;         // a text entry's cursor bar
    uint32_t frameColor = 0;          // outlines of list boxes and text entries
    int32_t checkBitmap = 0;          // the two-frame check mark, in the bitmap table
    tVBuffer* background = nullptr;   // null: none
    const uint8_t* palette = nullptr; // 768 bytes; null keeps the current one
    tBitmap** bitmaps = nullptr;
    tFont** fonts = nullptr;
    int32_t numBitmaps = 0, numFonts = 0; // an index past a table is absent
    const int32_t* tabStops = nullptr;    // ended by 0; null none
    tGUIIdleFunc idle = nullptr;
    const char* hoverSound = nullptr;
    const char* clickSound = nullptr;
    // Run time.
    tGUIElement* focused = nullptr;
    tGUIElement* pressed = nullptr;
    tGUIElement* hovered = nullptr;
    int32_t result = 0;
    tGUIElement* returnElement = nullptr;
    tGUIElement* escapeElement = nullptr;
    // The start-up whose translations the texts hold (vxGUI_InitMenu), and
    // the toolkit's picture the background and palette came from (-1 none).
    int32_t bound = 0;
    int32_t boundBitmap = -1;
};

struct tGUIElementOps {
    tGUIEventFunc event;
    tGUIDrawFunc draw;
    tGUIActivateFunc activate;
};

extern const tGUIElementOps vxGUIRender_aElementOps[GUI_ELEMENT_NUM_TYPES];

// The waits after a clear or a palette change, in milliseconds (100; tests
// set 0).
extern int32_t vxGUIRender_waitMs;

// Rows.
int vxGUIRender_NewStrList(tGUIStrList* list, int capacity, int ownsTexts);
int vxGUIRender_AddStr(tGUIStrList* list, const char16_t* text, int32_t value,
                       void* data = nullptr);
int vxGUIRender_AddStrA(tGUIStrList* list, const char* text, int32_t value, void* data = nullptr);
void vxGUIRender_AttachStrList(tGUIElement* listBox, tGUIStrList* list);
// Outside 0..count-1: null and 0.
const char16_t* vxGUIRender_GetStr(tGUIStrList* list, int row);
int32_t vxGUIRender_GetStrValue(tGUIStrList* list, int row);
tGUIListItem* vxGUIRender_GetStrItem(tGUIStrList* list, int row);
int vxGUIRender_GetStrCount(tGUIStrList* list);
void vxGUIRender_ClearStrList(tGUIStrList* list);
void vxGUIRender_FreeStrList(tGUIStrList* list);
// The rows a list box shows: up to the count or the first null text.
int vxGUIRender_ListRowCount(const tGUIElement* listBox);
// The selected row's item, null when the list is empty.
tGUIListItem* vxGUIRender_GetSelected(tGUIElement* listBox);

// A bitmap's frame by index; an index outside its frames takes the nearest
// one. Null for a bitmap without frames.
tVBuffer* vxGUIRender_GetFrame(const tBitmap* bitmap, int frame);

// Elements.
tGUIElement* vxGUIRender_FindElement(tGUIMenu* menu, int id);
void vxGUIRender_SetVisible(tGUIElement* element, tGUIMenu* menu, int visible);
void vxGUIRender_SetHotKey(tGUIElement* element, int key);
void vxGUIRender_SetDefault(tGUIMenu* menu, tGUIElement* element);
void vxGUIRender_SetCancel(tGUIMenu* menu, tGUIElement* element);
int vxGUIRender_IsFocusable(const tGUIElement* element);
// Puts text into an entry, cut to its buffer size - 1.
void vxGUIRender_SetEntryText(tGUIElement* entry, const char16_t* text);
void vxGUIRender_ListUpdate(tGUIElement* listBox, tGUIMenu* menu);
void vxGUIRender_ListScroll(tGUIElement* listBox, tGUIMenu* menu, int direction);

// The loop.
int vxGUIRender_Run(tGUIMenu* menu);
void vxGUIRender_Open(tGUIMenu* menu);
// Ends a menu opened with Open: unhooks and forgets it.
void vxGUIRender_Close(tGUIMenu* menu);
void vxGUIRender_Prepare(tGUIMenu* menu);
void vxGUIRender_Redraw(tGUIMenu* menu);
void vxGUIRender_DrawElement(tGUIElement* element, tGUIMenu* menu, int single);
int vxGUIRender_SendEvent(tGUIElement* element, tGUIMenu* menu, int event, intptr_t p1,
                          intptr_t p2);
int vxGUIRender_ActivateElement(tGUIElement* element, tGUIMenu* menu, int x, int y,
                                int doubleClick);
void vxGUIRender_SetFocus(tGUIMenu* menu, tGUIElement* element);
void vxGUIRender_FocusNext(tGUIMenu* menu);
void vxGUIRender_FocusPrev(tGUIMenu* menu);
void vxGUIRender_UpdateHover(tGUIMenu* menu, int x, int y);
void vxGUIRender_RefreshHover(tGUIMenu* menu);
void vxGUIRender_UpdateHint(tGUIMenu* menu);
void vxGUIRender_RestoreBackground(tGUIMenu* menu, const tRect* rect);
void vxGUIRender_DrawFrame(tVBuffer* buffer, const tRect* rect, uint32_t color);
void vxGUIRender_Present(tGUIMenu* menu, const tRect* rect);
void vxGUIRender_GetMousePos(int* x, int* y);
void vxGUIRender_ResetDoubleClick();
void vxGUIRender_SetPalette(const uint8_t* palette);
const uint8_t* vxGUIRender_GetPalette();
void vxGUIRender_SetBuffers(tVBuffer* draw, tVBuffer* screen, uint32_t clearColor);
void vxGUIRender_ClearBuffers();
tVBuffer* vxGUIRender_GetDrawBuffer();
void vxGUIRender_ClearScreen();
void vxGUIRender_SetCursorVisible(int visible);
void vxGUIRender_PlaySound(const char* name);
void vxGUIRender_InvalidateWindow();
void vxGUIRender_Startup();
void vxGUIRender_Shutdown();

// What the game layer reads and sets: the running loops, and the flag that
// ends every one of them with -1.
int vxGUIRender_GetLoopCount();
void vxGUIRender_SetAbort(int abort);
// The menu the window handler serves; null when none.
tGUIMenu* vxGUIRender_GetCurrentMenu();
// Loads made by the sound cache since start-up (each one a file read).
int vxGUIRender_GetSoundLoads();

int vxGUIRender_WindowHandler(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                              tMsgLParam lParam, int32_t* result);
void vxGUIRender_OnDeactivate();
void vxGUIRender_OnActivate();

// Called once per loop started and ended and for every menu sound asked
// for, for programs that watch the menus (the script player, tests). Any
// entry may be null.
struct tGUIRenderWatch {
    void (*started)(tGUIMenu* menu);
    void (*ended)(tGUIMenu* menu, int result);
    void (*sound)(const char* name);
};
void vxGUIRender_SetWatch(const tGUIRenderWatch* watch);
// Told each menu before it is prepared or drawn, to bind one bound at an
// earlier start-up again (vxGUI installs it); null: none.
typedef void (*tGUIBindFunc)(tGUIMenu* menu);
void vxGUIRender_SetBinder(tGUIBindFunc binder);
