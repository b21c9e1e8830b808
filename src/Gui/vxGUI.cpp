/*
 * Loads the fonts and bitmaps the menus share, binds static menu tables to them and counts the
 * nested users of one 640x480 display. vxGUI_Install hands its entries to the game layer, whose
 * start-up callback starts the renderer, then vxGUI_Startup, then the other screens, whose menus
 * take pictures from the loaded tables. Each start-up has its own generation number, stored in
 * every menu it binds, so a menu left from an earlier start is recognised and bound again.
 * Shutdown has two parts: the screens and the renderer go first, and vxGUI_Shutdown frees the
 * tables and translated keys separately.
 */
#include "Gui/vxGUI.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Engine/veskStrings.h"
#include "Gameplay/veskMulti.h"
#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdFont.h"
#include "General/stdPlatform.h"
#include "General/stdRegistry.h"
#include "General/stdString.h"
#include "Gui/vxGUIBuildLoad.h"
#include "Gui/vxGUIBuildMulti.h"
#include "Gui/vxGUIControlOptions.h"
#include "Gui/vxGUIControlSaveLoad.h"
#include "Gui/vxGUICredits.h"
#include "Gui/vxGUICutscene.h"
#include "Gui/vxGUIDecide.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIDisplay.h"
#include "Gui/vxGUIEsc.h"
#include "Gui/vxGUIForce.h"
#include "Gui/vxGUIGameplay.h"
#include "Gui/vxGUIGeneral.h"
#include "Gui/vxGUIHost.h"
#include "Gui/vxGUIJoystick.h"
#include "Gui/vxGUIKeyboard.h"
#include "Gui/vxGUILoading.h"
#include "Gui/vxGUIMain.h"
#include "Gui/vxGUIMap.h"
#include "Gui/vxGUIMouse.h"
#include "Gui/vxGUIMulti.h"
#include "Gui/vxGUIMultiTally.h"
#include "Gui/vxGUIObjectives.h"
#include "Gui/vxGUIPlayer.h"
#include "Gui/vxGUISaveLoad.h"
#include "Gui/vxGUISetup.h"
#include "Gui/vxGUISingle.h"
#include "Gui/vxGUISound.h"
#include "Gui/vxGUITally.h"
#include "Main/vxMain.h"
#include "Main/vxScreens.h"
#include "Main/vxStrings.h"
#include "Main/vxWin.h"
#include "Platform/stdWindow.h"

// The order is fixed by the VXGUI_FONT_ constants, which index the loaded table: VXGUI_FONT_LARGE
// is 5 and so means "large0.sft". A new name in the middle would shift the fonts of the menus.
const char* const vxGUI_aFontNames[VXGUI_NUM_FONTS] = {
    "small0.sft", "small1.sft", "med0.sft",    "med1.sft",    "med2.sft",    "large0.sft",
    "large1.sft", "large2.sft", "FLFont0.sft", "FLFont1.sft", "FLFont2.sft", "FLTitle.sft",
};

// Entry i here is loaded into vxGUI_aBitmaps[i], and screens refer to entries by number:
// VXGUI_BM_UP is 13, "up15.bm". "bkEsc.bm" stands at 4 and at 8; each place loads and frees its
// own copy, and a search by name gives the one at 4.
const char* const vxGUI_aBitmapNames[VXGUI_NUM_BITMAPS] = {
    "bkMain.bm",      "bkSingle.bm",        "bkMulti.bm",     "bkSetup.bm",      "bkEsc.bm",
    "bkLoading.bm",   "bkFieldLog.bm",      "bkDialog.bm",    "bkEsc.bm",        "bkForce.bm",
    "bkTally.bm",     "bkBuildMulti.bm",    "bkBuildLoad.bm", "up15.bm",         "down15.bm",
    "check.bm",       "objectivescheck.bm", "sliderThumb.bm", "sliderBack.bm",   "sliderBack200.bm",
    "flOk.bm",        "flRotLef.bm",        "flRotRig.bm",    "flRotUp.bm",      "flRotDow.bm",
    "flPlus.bm",      "flMinus.bm",         "flTransLeft.bm", "flTransRight.bm", "flTransUp.bm",
    "flTransDown.bm", "flSpin.bm",          "flReset.bm",     "arrowLeft.bm",    "arrowRight.bm",
};

// Filled by vxGUI_Startup and set back to null by vxGUI_Shutdown. Menus keep the address of the
// array, which outlives a restart, while the fonts in it do not.
tFont* vxGUI_aFonts[VXGUI_NUM_FONTS];
tBitmap* vxGUI_aBitmaps[VXGUI_NUM_BITMAPS];
const char vxGUI_hoverSound[] = "thermloop01.wav";
const char vxGUI_clickSound[] = "thrmlpu2.wav";
char16_t vxGUI_playerName[VXGUI_PLAYER_NAME_SIZE];

namespace {

// Everything here is zeroed at each start-up, so a value that must outlive a restart has to stay
// outside it.
struct tGUIState {
    int started;
    int open;
    // At least 1 while the display is open and 0 while it is closed.
    int nesting;
    char levelFile[VXGUI_LEVEL_FILE_SIZE];
    // Binding translates each menu once per start-up.
    int32_t generation;
    // Keys no table translates, widened; freed at shutdown.
    Darray keys;
};

tGUIState g{};
// Never reset, so no two start-ups share a number. The first start-up takes 1, which leaves 0 in a
// menu to mean that it was never bound.
int32_t g_generation = 0;

void bindAgain(tGUIMenu* menu);

// Characters above 255 become '?', the others keep their code. The output is terminated within
// size, which must be at least 1.
void narrowName(char* out, int size) {
    int n = 0;
    for (; n < size - 1 && vxGUI_playerName[n]; ++n)
        out[n] = vxGUI_playerName[n] > 255 ? '?' : (char)vxGUI_playerName[n];
    out[n] = 0;
}

// The first failure ends the program.
template <typename T>
void loadTable(T** table, const char* const* names, int count, const char* folder,
               T* (*load)(const char*, int, int)) {
    // Slot i takes the file of name i, so the loaded table keeps the order of the names.
    for (int i = 0; i < count; ++i) {
        char path[128];
        snprintf(path, sizeof path, "%s%s", folder, names[i]);
        table[i] = load(path, 0, 0);
        if (!table[i]) {
            char16_t wide[128];
            stdString_CharToWide(wide, path, 128);
            // The "s" argument of the message takes wide text, so the narrow path is widened
            // first.
            vxWin_FatalError("ERR_CANNOT_LOAD_FILE", "s", wide);
        }
    }
}

// ---- The screens record ----

// The screens' start-ups and shutdowns, each in the game's own order; each
// new screen adds its rows.
struct tScreenStartup {
    const char* name;
    int (*startup)();
};
struct tScreenShutdown {
    const char* name;
    void (*shutdown)();
};

// vxGUI has to stay first: later rows read the tables it loads, as vxGUIBuildLoad_Startup does for
// its background.
const tScreenStartup kStartups[] = {
    {"vxGUI", vxGUI_Startup},
    {"vxGUIMulti", vxGUIMulti_Startup},
    {"vxGUIHost", vxGUIHost_Startup},
    {"vxGUISetup", vxGUISetup_Startup},
    {"vxGUIDisplay", vxGUIDisplay_Startup},
    {"vxGUIForce", vxGUIForce_Startup},
    {"vxGUIMain", vxGUIMain_Startup},
    {"vxGUIPlayer", vxGUIPlayer_Startup},
    {"vxGUISound", vxGUISound_Startup},
    {"vxGUIEsc", vxGUIEsc_Startup},
    {"vxGUIMap", vxGUIMap_Startup},
    {"vxGUIKeyboard", vxGUIKeyboard_Startup},
    {"vxGUIJoystick", vxGUIJoystick_Startup},
    {"vxGUIDialog", vxGUIDialog_Startup},
    {"vxGUIMouse", vxGUIMouse_Startup},
    {"vxGUIControlOptions", vxGUIControlOptions_Startup},
    {"vxGUIObjectives", vxGUIObjectives_Startup},
    {"vxGUITally", vxGUITally_Startup},
    {"vxGUIMultiTally", vxGUIMultiTally_Startup},
    {"vxGUIBuildMulti", vxGUIBuildMulti_Startup},
    {"vxGUILoading", vxGUILoading_Startup},
    {"vxGUICutscene", vxGUICutscene_Startup},
    {"vxGUIGeneral", vxGUIGeneral_Startup},
    {"vxGUIGameplay", vxGUIGameplay_Startup},
    {"vxGUIDecide", vxGUIDecide_Startup},
    {"vxGUISingle", vxGUISingle_Startup},
    {"vxGUIBuildLoad", vxGUIBuildLoad_Startup},
    {"vxGUISaveLoad", vxGUISaveLoad_Startup},
    {"vxGUIControlSaveLoad", vxGUIControlSaveLoad_Startup},
};

// vxGUI itself shuts down last of all, after the engine (vxGUI_Shutdown).
const tScreenShutdown kShutdowns[] = {
    {"vxGUIControlSaveLoad", vxGUIControlSaveLoad_Shutdown},
    {"vxGUISaveLoad", vxGUISaveLoad_Shutdown},
    {"vxGUIBuildLoad", vxGUIBuildLoad_Shutdown},
    {"vxGUISingle", vxGUISingle_Shutdown},
    {"vxGUIDecide", vxGUIDecide_Shutdown},
    {"vxGUIGameplay", vxGUIGameplay_Shutdown},
    {"vxGUIGeneral", vxGUIGeneral_Shutdown},
    {"vxGUICutscene", vxGUICutscene_Shutdown},
    {"vxGUILoading", vxGUILoading_Shutdown},
    {"vxGUIControlOptions", vxGUIControlOptions_Shutdown},
    {"vxGUIMouse", vxGUIMouse_Shutdown},
    {"vxGUIDialog", vxGUIDialog_Shutdown},
    {"vxGUIJoystick", vxGUIJoystick_Shutdown},
    {"vxGUIKeyboard", vxGUIKeyboard_Shutdown},
    {"vxGUIMap", vxGUIMap_Shutdown},
    {"vxGUIEsc", vxGUIEsc_Shutdown},
    {"vxGUIForce", vxGUIForce_Shutdown},
    {"vxGUIDisplay", vxGUIDisplay_Shutdown},
    {"vxGUISetup", vxGUISetup_Shutdown},
    {"vxGUIHost", vxGUIHost_Shutdown},
    {"vxGUIMulti", vxGUIMulti_Shutdown},
    {"vxGUIMain", vxGUIMain_Shutdown},
    {"vxGUIPlayer", vxGUIPlayer_Shutdown},
    {"vxGUISound", vxGUISound_Shutdown},
    {"vxGUIObjectives", vxGUIObjectives_Shutdown},
    {"vxGUITally", vxGUITally_Shutdown},
    {"vxGUIMultiTally", vxGUIMultiTally_Shutdown},
    {"vxGUIBuildMulti", vxGUIBuildMulti_Shutdown},
};

// The renderer starts before the first row because vxGUI_Startup already gives it a palette and
// the binder.
void startupAll() {
    vxMain_Step("toolkit", 1);
    vxGUIRender_Startup();
    for (const tScreenStartup& m : kStartups) {
        vxMain_Step(m.name, 1);
        m.startup();
    }
}

// Every screen, then the toolkit under them.
void shutdownScreens() {
    for (const tScreenShutdown& m : kShutdowns) {
        vxMain_Step(m.name, 0);
        m.shutdown();
    }
    vxMain_Step("toolkit", 0);
    // The renderer goes after the screens because their shutdowns still call it, for example to
    // free string lists.
    vxGUIRender_Shutdown();
}

void shutdownMenus() {
    vxMain_Step("vxGUI", 0);
    vxGUI_Shutdown();
}

void closeMenuDisplay() {
    vxGUI_CloseDisplay();
}

// Both keys may be missing, and missing keys share one buffer: the title
// is copied before the text is looked up.
void dialog(const char* titleKey, const char* textKey) {
    char16_t title[VXGUIDIALOG_TEXT_SIZE];
    stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get(titleKey ? titleKey : ""));
    vxGUIDialog_Message(title, vxStrings_Get(textKey ? textKey : ""));
}

// Puts the reason in brackets after the message: "Cannot join" with the reason "full" reads
// "Cannot join (full)". A reason is cut to 95 characters, and a null one leaves the brackets
// empty.
void dialogWhy(const char* titleKey, const char* textKey, const char* why) {
    char16_t title[VXGUIDIALOG_TEXT_SIZE], text[VXGUIDIALOG_TEXT_SIZE], reason[96];
    stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get(titleKey ? titleKey : ""));
    stdString_CharToWide(reason, why ? why : "", 96);
    // The engine's messages are in its own texts.
    const char16_t* said = vxStrings_Find(textKey ? textKey : "");
    stdString_WideFormat(text, VXGUIDIALOG_TEXT_SIZE, u"%s (%s)",
                         said ? said : veskStrings_Get(textKey ? textKey : ""), reason);
    vxGUIDialog_Message(title, text);
}

// The subtitle and credits texts, read once the screens are up.
void loadTexts() {
    vxGUICutscene_LoadTexts();
    vxGUICredits_Startup("ui\\credits.uni");
}

// Undoes loadTexts in the opposite order.
void freeTexts() {
    vxGUICredits_Shutdown();
    vxGUICutscene_FreeTexts();
}

} // namespace

int vxGUI_Startup() {
    // Clears the array of translated keys without freeing it, so a running toolkit must be shut
    // down before it is started again.
    g = {};
    // From here on, menus bound by the previous start-up no longer match: after a second start the
    // number is 2 and they still hold 1.
    g.generation = ++g_generation;
    Darray_Init(&g.keys, sizeof(char16_t*), 16);

    // A longer stored name is cut to 31 characters, not refused.
    char name[256];
    // The name already held, narrowed, is passed to the registry read as the fallback for a
    // missing value.
    char current[VXGUI_PLAYER_NAME_SIZE];
    narrowName(current, sizeof current);
    stdRegistry_ReadString("playerShortName", name, sizeof name, current);
    name[VXGUI_PLAYER_NAME_SIZE - 1] = 0;
    stdString_CharToWide(vxGUI_playerName, name, VXGUI_PLAYER_NAME_SIZE);

    loadTable(vxGUI_aFonts, vxGUI_aFontNames, VXGUI_NUM_FONTS, "ui\\sft\\", stdFont_Load);
    loadTable(vxGUI_aBitmaps, vxGUI_aBitmapNames, VXGUI_NUM_BITMAPS, "ui\\bm\\", stdBitmap_Load);

    // The window option and the fullscreen flag are opposites, hence the negation.
    stdWindow_SetFullscreen(!vxMain_options.bWindowGUI, VXGUI_WIDTH, VXGUI_HEIGHT);
    // The bitmap itself needs no test, since loadTable ends the program when one is missing, but a
    // loaded bitmap may come without a palette.
    if (vxGUI_aBitmaps[VXGUI_BM_MAIN]->palette)
        vxGUIRender_SetPalette(vxGUI_aBitmaps[VXGUI_BM_MAIN]->palette);
    g.started = 1;
    // Lets the renderer bring a stale menu up to date through bindAgain, which does nothing unless
    // started is set.
    vxGUIRender_SetBinder(bindAgain);
    return 1;
}

void vxGUI_Shutdown() {
    // A second call, or one without a start-up, changes nothing. It also keeps the stored player
    // name from being written twice.
    if (!g.started) return;
    // Iterating by reference lets each slot be nulled after its font is freed, so later lookups
    // find null and not a dead pointer.
    for (tFont*& font : vxGUI_aFonts) {
        if (font) stdFont_Free(font);
        font = nullptr;
    }
    for (tBitmap*& bitmap : vxGUI_aBitmaps) {
        if (bitmap) stdBitmap_Free(bitmap);
        bitmap = nullptr;
    }
    // The array holds pointers to the copies, so each item is dereferenced once to reach the text
    // to free. Texts that vxGUI_Translate made from keys are invalid after this.
    for (uint32_t i = 0; i < g.keys.count; ++i)
        stdPlatform_pHS->memFree(*static_cast<char16_t**>(Darray_GetItem(&g.keys, i)));
    Darray_Free(&g.keys);
    char name[VXGUI_PLAYER_NAME_SIZE];
    narrowName(name, sizeof name);
    stdRegistry_WriteString("playerShortName", name);
    // The renderer lets go of the display's buffers before the mode that provides them is closed.
    vxGUIRender_ClearBuffers();
    if (stdDisplay_GetState()->modeSet) stdDisplay_CloseMode();
    // The generation keeps its value here, so the cleared started flag is what makes vxGUI_IsBound
    // answer 0 after a shutdown.
    g.started = 0;
    g.open = 0;
    g.nesting = 0;
}

// A found translation belongs to the string table. Otherwise the key is widened into a copy
// recorded in g.keys, without looking for an earlier copy, so two calls with the same untranslated
// key give two pointers. Null comes back for a null key or when memory runs out.
const char16_t* vxGUI_Translate(const char* key) {
    if (!key) return nullptr;
    if (const char16_t* text = vxStrings_Find(key)) return text;
    char16_t* wide = stdString_NewWideFromChar(key);
    if (!wide) return nullptr;
    auto* slot = static_cast<char16_t**>(Darray_AddSlot(&g.keys));
    if (!slot) {
        // A copy without a slot would never be found by the shutdown, so it is freed at once.
        stdPlatform_pHS->memFree(wide);
        return nullptr;
    }
    *slot = wide;
    return wide;
}

// The pictures are set on every call that brings a bitmap, the texts only on the first call of
// each start-up. A null bitmap leaves the background and palette as they are.
void vxGUI_InitMenu(tGUIMenu* menu, tBitmap* bitmap) {
    if (bitmap) {
        menu->background = bitmap->numFrames ? bitmap->frames[0] : nullptr;
        menu->palette = bitmap->palette;
        // The place in the table is remembered because the pointer dies with this start-up.
        // bindAgain uses it to find the reloaded picture; -1 marks a bitmap from outside the
        // table.
        menu->boundBitmap = -1;
        for (int i = 0; i < VXGUI_NUM_BITMAPS; ++i)
            if (vxGUI_aBitmaps[i] == bitmap) menu->boundBitmap = i;
    }
    // A menu that brings its own bitmaps or fonts keeps them; only absent ones are filled from the
    // shared tables.
    if (!menu->bitmaps) {
        menu->bitmaps = vxGUI_aBitmaps;
        menu->numBitmaps = VXGUI_NUM_BITMAPS;
    }
    if (!menu->fonts) {
        menu->fonts = vxGUI_aFonts;
        menu->numFonts = VXGUI_NUM_FONTS;
    }
    if (!menu->hoverSound) menu->hoverSound = vxGUI_hoverSound;
    if (!menu->clickSound) menu->clickSound = vxGUI_clickSound;
    // Stops a repeated call from translating again, which would also overwrite texts a screen has
    // since put into elements that have a key.
    if (menu->bound == g.generation) return;
    menu->bound = g.generation;
    // The walk has no count, so the element array must finish with a GUI_ELEMENT_END entry.
    for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e) {
        if (e->hintKey) e->hint = vxGUI_Translate(e->hintKey);
        const bool texted = e->type == GUI_ELEMENT_BUTTON || e->type == GUI_ELEMENT_TEXT ||
                            e->type == GUI_ELEMENT_CHECKBOX;
        // Only these three types show their key as text. Elements with a null key are left alone,
        // which lets screens fill them at run time.
        if (texted && e->key) e->text = vxGUI_Translate(e->key);
    }
}

namespace {

// A menu bound at an earlier start-up holds that start's pictures and
// texts, freed at its shutdown: it is bound again to this start's picture
// of the same place in the table. A menu bound without one of the table's
// pictures keeps the ones its screen gives it.
void bindAgain(tGUIMenu* menu) {
    // Only a menu bound by an earlier start-up goes on; one never bound waits for its own screen
    // to do it.
    if (!g.started || !menu->bound || menu->bound == g.generation) return;
    const int i = menu->boundBitmap;
    tBitmap* bitmap = i >= 0 && i < VXGUI_NUM_BITMAPS ? vxGUI_aBitmaps[i] : nullptr;
    // The place is known but holds no bitmap now. The old pointers refer to freed data, and
    // vxGUI_InitMenu would keep them when given null, so they are cleared first.
    if (i >= 0 && !bitmap) {
        menu->background = nullptr;
        menu->palette = nullptr;
    }
    vxGUI_InitMenu(menu, bitmap);
}

} // namespace

int vxGUI_IsBound(const tGUIMenu* menu) {
    return g.started && menu && menu->bound == g.generation;
}

int vxGUI_OpenDisplay(const uint8_t* palette) {
    // Only the count rises, and the palette is ignored. A nested open answers 0 like a failure,
    // yet it still needs its own vxGUI_CloseDisplay.
    if (g.open) {
        ++g.nesting;
        return 0;
    }
    tHostServices* hs = stdPlatform_pHS;
    const int window = vxMain_options.bWindowGUI;
    const tDisplayDeviceDesc wanted =
        window ? tDisplayDeviceDesc{STDDISPLAY_DEVICE_WINDOW, 0, 0, 1, 0}
               : tDisplayDeviceDesc{STDDISPLAY_DEVICE_FULLSCREEN, 0, 0, 1, 1};
    const int device = stdDisplay_FindDevice(&wanted);
    const tDisplayState* st = stdDisplay_GetState();
    // A device that is already the wanted one stays open, which lets the mode test below avoid a
    // needless mode change.
    const bool kept = st->deviceOpen && st->deviceIndex == device;
    if (!kept) {
        if (st->deviceOpen) stdDisplay_CloseDevice();
        if (device < 0 || !stdDisplay_OpenDevice(device)) {
            hs->printError("Error opening display device.\n");
            return 0;
        }
    }
    stdWindow_SetFullscreen(!window, VXGUI_WIDTH, VXGUI_HEIGHT);
    tDisplayMode mode{};
    mode.aspect = 1.0f;
    mode.format.width = VXGUI_WIDTH;
    mode.format.height = VXGUI_HEIGHT;
    mode.format.colorFormat.colorMode = STDCOLOR_PALETTIZED;
    mode.format.colorFormat.bpp = 8;
    const int index = stdDisplay_FindMode(&mode, st->modes, st->numModes);
    // The mode is kept only when the same device stayed open, a mode with a back buffer is set and
    // it is the one just found. In that case only the palette is stored.
    const bool same = kept && st->modeSet && st->backBufferFlag && st->modeIndex == index;
    if (!same && (index < 0 || !stdDisplay_SetMode(index, palette, 1))) {
        hs->printError("Unable to set video mode to %d x %d, %d bits-per-pixel.\n", VXGUI_WIDTH,
                       VXGUI_HEIGHT, 8);
        return 0;
    }
    if (same && palette) stdDisplay_StorePalette(palette);
    vxGUIRender_SetBuffers(stdDisplay_GetBackBuffer(), stdDisplay_GetFrontBuffer(), 0);
    g.open = 1;
    g.nesting = 1;
    return 1;
}

// Two opens bring the count to 2, so the first close leaves the display open and the second
// releases it. Only the renderer's buffers are dropped: device and mode stay, and the next open
// can reuse them.
void vxGUI_CloseDisplay() {
    if (!g.open) return;
    if (--g.nesting <= 0) {
        vxGUIRender_ClearBuffers();
        g.open = 0;
        g.nesting = 0;
    }
}

int vxGUI_IsDisplayOpen() {
    return g.open;
}

int vxGUI_GetDisplayNesting() {
    return g.nesting;
}

// The chosen entry becomes plain text in the next medium font, index 3, so it no longer acts as a
// button; the others become buttons in font 2. Ids missing from the menu are skipped, and a chosen
// id outside first to last leaves the whole group as buttons.
void vxGUI_SetRadioGroup(tGUIMenu* menu, int first, int last, int chosen) {
    for (int id = first; id <= last; ++id) {
        tGUIElement* e = vxGUIRender_FindElement(menu, id);
        if (!e) continue;
        e->type = GUI_ELEMENT_BUTTON;
        e->font = VXGUI_FONT_MEDIUM;
    }
    if (chosen >= first && chosen <= last)
        if (tGUIElement* e = vxGUIRender_FindElement(menu, chosen)) {
            e->type = GUI_ELEMENT_TEXT;
            e->font = VXGUI_FONT_MEDIUM + 1;
        }
    // The remembered elements may just have changed from button to text, so the menu forgets them.
    menu->hovered = menu->pressed = nullptr;
}

// Disables elements 2 to 6, or 2 to 10 with the control tabs; elements 0 and 1 keep their state.
// The loop still starts at 0 so that an end marker in the first two places is noticed.
void vxGUI_DisableTabs(tGUIMenu* menu, int withControlTabs) {
    const int last = withControlTabs ? 10 : 6;
    for (int i = 0; i <= last; ++i) {
        // A short array ends the strip early.
        if (menu->elements[i].type == GUI_ELEMENT_END) return;
        if (i >= 2) menu->elements[i].disabled = 1;
    }
}

void vxGUI_SetLevelFile(const char* name) {
    // A name longer than 31 characters is cut, and null empties it.
    snprintf(g.levelFile, sizeof g.levelFile, "%s", name ? name : "");
}

const char* vxGUI_GetLevelFile() {
    return g.levelFile;
}

const char16_t* vxGUI_GetLevelTitle() {
    return vxScreens_LevelTitle(g.levelFile);
}

int vxGUI_FileExists(const char* path) {
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t f = path ? hs->fileOpen(path, "rb") : 0;
    if (!f) return 0;
    hs->fileClose(f);
    return 1;
}

void vxGUI_Beep() {
    vxGUIRender_PlaySound("beep.wav");
}

// Case is ignored. For "bkEsc" the first 5 letters match and the rest of the file name is exactly
// ".bm"; for "bk" the rest of "bkMain.bm" is "Main.bm", so a mere prefix finds nothing. The result
// can also be null for a known name while the tables are not loaded.
tBitmap* vxGUI_FindBitmap(const char* name) {
    if (!name) return nullptr;
    const size_t n = strlen(name);
    for (int i = 0; i < VXGUI_NUM_BITMAPS; ++i) {
        const char* file = vxGUI_aBitmapNames[i];
        const bool match = strcasecmp(file, name) == 0 ||
                           (strncasecmp(file, name, n) == 0 && strcasecmp(file + n, ".bm") == 0);
        if (match) return vxGUI_aBitmaps[i];
    }
    return nullptr;
}

int vxGUI_OpenMenuDisplay(const char* background) {
    const tBitmap* bm = vxGUI_FindBitmap(background);
    // An unknown name, or a bitmap without a palette, falls back to the palette the renderer
    // already uses.
    const uint8_t* palette = bm && bm->palette ? bm->palette : vxGUIRender_GetPalette();
    if (bm && bm->palette) vxGUIRender_SetPalette(bm->palette);
    vxGUI_OpenDisplay(palette);
    // The open flag is returned because vxGUI_OpenDisplay also answers 0 when the display was
    // already open.
    return g.open;
}

// Functions whose signature fits are stored directly; the lambdas adapt the others by fixing
// arguments or dropping a result.
void vxGUI_Install(tGameScreens* s) {
    s->startup = startupAll;
    s->shutdown = shutdownScreens;
    s->shutdownMenus = shutdownMenus;
    s->menuDepth = vxGUIRender_GetLoopCount;
    s->setMenuAbort = vxGUIRender_SetAbort;
    s->openMenuDisplay = vxGUI_OpenMenuDisplay;
    s->closeMenuDisplay = closeMenuDisplay;
    s->dialog = dialog;
    s->dialogWhy = dialogWhy;
    s->setLevelFile = vxGUI_SetLevelFile;
    s->mainMenu = vxGUIMain_Show;
    s->cutsceneList = vxGUIMain_ShowCutscenes;
    s->loadTexts = loadTexts;
    s->freeTexts = freeTexts;
    s->showVersion = vxGUILoading_ShowVersion;
    s->showLevel = vxGUILoading_ShowLevel;
    s->closeLoading = vxGUILoading_Close;
    s->levelTitle = vxGUILoading_LevelTitle;
    s->playCutscene = vxGUICutscene_Play;
    s->tickCutscene = vxGUICutscene_Tick;
    s->stopCutscene = vxGUICutscene_Stop;
    s->drawPaused = vxGUICutscene_DrawPaused;
    s->openCredits = vxGUICredits_Open;
    s->tickCredits = vxGUICredits_Tick;
    s->closeCredits = [] { vxGUICredits_Close(); };
    // Spending the new stars at a level's end; a decision only shows the
    // powers, with Quit.
    s->forcePowers = [](int spend) {
        return spend ? vxGUIForce_Show(1, 0, 0, nullptr, nullptr, 0)
                     : vxGUIForce_Show(0, 0, 0, nullptr, nullptr, 1);
    };
    s->synchronizing = vxGUIMulti_ShowSynchronizing;
    s->joinStatus = vxGUIMulti_HandleJoinReply;
    // The multiplayer flag is read when the tally is shown, not when the record is filled.
    s->multiTally = [] { return vxGUIMultiTally_Show(veskMulti_state.multiplayer); };
    s->inGameMenu = vxGUIEsc_Show;
    s->tally = vxGUITally_Show;
}
