// What every screen shares: the 12 GUI fonts and 35 GUI bitmaps, the
// binding of a static menu to its background, palette and translated
// texts, the GUI display (640x480, 8-bit) that screens open and close
// nested, the radio groups and tab strips of the setup screens, the current
// level file and the stored short player name. The installer here fills the
// game layer's screens record with the toolkit's entries.
#pragma once

#include <cstdint>

#include "Gui/vxGUIRender.h"

struct tGameScreens;

constexpr int VXGUI_NUM_FONTS = 12;
constexpr int VXGUI_NUM_BITMAPS = 35;
constexpr int VXGUI_WIDTH = 640;
constexpr int VXGUI_HEIGHT = 480;
constexpr int VXGUI_LEVEL_FILE_SIZE = 32;
constexpr int VXGUI_PLAYER_NAME_SIZE = 32;

// Font families: a base index and the next ones for hovered and pressed.
enum {
    VXGUI_FONT_SMALL = 0,
    VXGUI_FONT_MEDIUM = 2,
    VXGUI_FONT_LARGE = 5,
    VXGUI_FONT_TITLE = 6,
    VXGUI_FONT_FL = 8,
    VXGUI_FONT_FL_TITLE = 11,
};

// Bitmap table entries the toolkit itself names.
enum {
    VXGUI_BM_MAIN = 0,
    VXGUI_BM_ESC = 4,
    VXGUI_BM_DIALOG = 7,
    VXGUI_BM_UP = 13,
    VXGUI_BM_DOWN = 14,
    VXGUI_BM_CHECK = 15,
    VXGUI_BM_SLIDER_THUMB = 17,
    VXGUI_BM_SLIDER_BACK = 18,
    VXGUI_BM_SLIDER_BACK200 = 19,
    VXGUI_BM_ARROW_LEFT = 33,
    VXGUI_BM_ARROW_RIGHT = 34,
};

// A text and a button as the screens' element tables write them.
constexpr tGUIElement vxGUI_Text(const char* key, int font, tRect rect, int align = 0) {
    return {.type = GUI_ELEMENT_TEXT, .font = font, .key = key, .value = align, .rect = rect};
}
constexpr tGUIElement vxGUI_Button(int id, const char* key, tRect rect,
                                   int font = VXGUI_FONT_MEDIUM,
                                   tGUIActivateFunc activate = nullptr) {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = id,
            .font = font,
            .key = key,
            .value = GUI_ALIGN_CENTER,
            .rect = rect,
            .activate = activate};
}

// The top and height of a screen's title in the title font: it ends, its
// descenders too, above the rule the backgrounds draw at rows 40 to 43.
constexpr int32_t VXGUI_TITLE_TOP = 5;
constexpr int32_t VXGUI_TITLE_HEIGHT = 34;

// The menus' colours: a text entry's cursor and the outlines.
constexpr uint32_t VXGUI_CURSOR_COLOR = 225;
constexpr uint32_t VXGUI_FRAME_COLOR = 255;

extern const char* const vxGUI_aFontNames[VXGUI_NUM_FONTS];     // in "ui\sft\"
extern const char* const vxGUI_aBitmapNames[VXGUI_NUM_BITMAPS]; // in "ui\bm\"
extern tFont* vxGUI_aFonts[VXGUI_NUM_FONTS];
extern tBitmap* vxGUI_aBitmaps[VXGUI_NUM_BITMAPS];
// The sounds every menu plays.
extern const char vxGUI_hoverSound[];
extern const char vxGUI_clickSound[];

// The current player's name, kept by the profile code; its narrow copy is
// the stored value "playerShortName".
extern char16_t vxGUI_playerName[VXGUI_PLAYER_NAME_SIZE];

// Reads "playerShortName", loads the fonts and bitmaps (the first that is
// missing ends the program with "ERR_CANNOT_LOAD_FILE" and its path), sets
// the window's mode and the main background's palette. 1.
int vxGUI_Startup();
// Frees the fonts and bitmaps, writes "playerShortName", releases the
// display's mode.
void vxGUI_Shutdown();

// Binds a menu: with a bitmap, its first frame is the background and its
// palette the menu's; the GUI tables stand in for absent ones; the texts and
// hints are translated once for each start-up.
void vxGUI_InitMenu(tGUIMenu* menu, tBitmap* bitmap);
// 1 when the menu was bound since the toolkit's current start-up: one bound
// earlier holds the background, palette and texts of tables since freed.
int vxGUI_IsBound(const tGUIMenu* menu);
// The texts of a key (its translation, else the key itself); valid until
// shutdown.
const char16_t* vxGUI_Translate(const char* key);

// 1 when this call opened the GUI display; 0 when it was open already (the
// nesting count rises) or could not be opened (the count stays).
int vxGUI_OpenDisplay(const uint8_t* palette);
// Closes it when the count falls to 0.
void vxGUI_CloseDisplay();
int vxGUI_IsDisplayOpen();
int vxGUI_GetDisplayNesting();

void vxGUI_SetRadioGroup(tGUIMenu* menu, int first, int last, int chosen);
void vxGUI_DisableTabs(tGUIMenu* menu, int withControlTabs);

void vxGUI_SetLevelFile(const char* name);
const char* vxGUI_GetLevelFile();
const char16_t* vxGUI_GetLevelTitle();

// 1 when the file opens for reading (on disk or in an archive).
int vxGUI_FileExists(const char* path);

// The warning sound, "beep.wav".
void vxGUI_Beep();

// The menu display for the game layer: the GUI display with the palette of
// the named background ("bkEsc"). 1 when it is open.
int vxGUI_OpenMenuDisplay(const char* background);
// A bitmap of the table by file name, with or without ".bm"; null when none.
tBitmap* vxGUI_FindBitmap(const char* name);

// Fills the toolkit's entries of the screens record: the start-up and
// shutdown of the toolkit and every screen, the loop count, the abort flag,
// the menu display and the dialogs.
void vxGUI_Install(tGameScreens* screens);
