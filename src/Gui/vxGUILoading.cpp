/*
 * Draws the two loading screens, one at start-up and one per level, and moves their progress bar.
 * open opens the display and registers vxGUILoading_OnProgress with veskWorld, whose percentages
 * then redraw the bar until vxGUILoading_Close undoes both. g.screen says which screen is up, and
 * openMenu maps it to the menu. Level texts are copied into g, where the title element and
 * drawTexts read them. vxGUILoading_Startup has to run first, since both show calls return at once
 * without it.
 */
#include "Gui/vxGUILoading.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "Engine/veskWorld.h"
#include "General/stdDisplay.h"
#include "General/stdFont.h"
#include "General/stdMath.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdStrTable.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxMain.h"
#include "Main/vxStrings.h"
#include "Platform/stdInput.h"
#include "Platform/stdWindow.h"

namespace {

constexpr int kKeySize = 64;
constexpr uint32_t kBarColor = 225;

struct tLoadingState {
    int started;
    int screen;
    // The last whole percentage drawn; -1 after opening, so that a first 0 is drawn too.
    int lastPercent;
    char16_t title[VXGUILOADING_TEXT_SIZE];
    char16_t lines[VXGUILOADING_NUM_LINES][VXGUILOADING_TEXT_SIZE];
    int haveLine[VXGUILOADING_NUM_LINES];
    char16_t version[32];
    // The scripts' strings for level texts while no level has loaded its own.
    tStrTable cogStrings;
    int cogLoaded;
};

tLoadingState g{};

int64_t lineHeight(const tFont* font) {
    if (!font || !font->strip || !font->strip->numFrames || !font->strip->frames[0])
        return font ? font->spacing : 0;
    return (int64_t)font->spacing + font->strip->frames[0]->format.height;
}

void drawProgress(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    if (!stdWindow_IsAppActive()) return;
    if (full) vxGUIRender_RestoreBackground(menu, &e->rect);
    // The clamped value is written back to the element, so vxGUILoading_GetBar sees it as well.
    if (e->value < 0) e->value = 0;
    if (e->value > 100) e->value = 100;
    vxGUIRender_DrawFrame(target, &e->rect, menu->frameColor);
    // Three pixels are left free on each side. A bar 200 wide at 50 fills (200 - 6) * 50 / 100 =
    // 97.
    const int width = (e->rect.width - 6) * e->value / 100;
    if (width <= 0) return;
    const tRect inside = {e->rect.x + 3, e->rect.y + 3, width, e->rect.height - 6};
    stdDisplay_FillVBuffer(target, (uint32_t)e->max, &inside);
}

// The description lines from the element's top down, each wrapped and
// centred: '^' lines are headings in the medium font.
void drawTexts(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    if (full) vxGUIRender_RestoreBackground(menu, &e->rect);
    int64_t y = e->rect.y;
    const int64_t bottom = (int64_t)e->rect.y + e->rect.height;
    for (int i = 0; i < VXGUILOADING_NUM_LINES && y < bottom; ++i) {
        if (!g.haveLine[i]) continue;
        const char16_t* text = g.lines[i];
        tFont* font = vxGUI_aFonts[VXGUI_FONT_SMALL];
        if (text[0] == u'^') {
            ++text;
            font = vxGUI_aFonts[VXGUI_FONT_MEDIUM];
        }
        if (!font) continue;
        // The rectangle shrinks to what is left above bottom, so later lines cannot start outside
        // the element.
        const tRect rect = {e->rect.x, (int32_t)y, e->rect.width, (int32_t)(bottom - y)};
        stdFont_DrawInRect(target, font, rect.y, &rect, STDFONT_CENTER_X, text, 1);
        // Three quarters of a line separate the entries: a line height of 16 adds 12 to the
        // wrapped height.
        y += stdFont_GetWrappedHeight(font, text, &rect) + lineHeight(font) * 3 / 4;
    }
}

// The max field carries the fill colour, which drawProgress reads from it.
constexpr tGUIElement progressBar(int32_t x, int32_t y, int32_t w) {
    return {.type = GUI_ELEMENT_CUSTOM,
            .rect = {x, y, w, 20},
            .draw = drawProgress,
            .max = (int32_t)kBarColor};
}

constexpr tGUIElement text(const char* key, int font, tRect rect, int align = GUI_ALIGN_CENTER) {
    return {.type = GUI_ELEMENT_TEXT, .font = font, .key = key, .value = align, .rect = rect};
}

// Positions in the two element tables. The bar is at 1 in both, and vxGUILoading_OnProgress and
// vxGUILoading_GetBar use kStartupBar for either screen, so the two values must stay equal.
enum { kStartupBar = 1, kStartupVersion = 4, kLevelTitle = 0, kLevelBar = 1 };

tGUIElement g_startupElements[] = {text("GUI_LOADING", VXGUI_FONT_MEDIUM, {60, 280, 520, 30}),
                                   progressBar(220, 240, 200),
                                   text("GUI_NOTICE1", VXGUI_FONT_SMALL + 1, {10, 420, 620, 30}),
                                   text("GUI_NOTICE2", VXGUI_FONT_SMALL + 1, {10, 440, 620, 30}),
                                   text(nullptr, VXGUI_FONT_SMALL, {500, 440, 140, 30}),
                                   {.type = GUI_ELEMENT_END}};

tGUIElement g_levelElements[] = {
    text(nullptr, VXGUI_FONT_MEDIUM, {250, 50, 390, 80}),
    progressBar(330, 131, 240),
    text("GUI_LOADING", VXGUI_FONT_MEDIUM, {330, 152, 240, 20}),
    {.type = GUI_ELEMENT_CUSTOM, .rect = {310, 200, 280, 275}, .draw = drawTexts},
    {.type = GUI_ELEMENT_END}};

// No sounds: an empty name plays nothing.
tGUIMenu g_startupMenu = {.elements = g_startupElements,
                          .hintElement = -1,
                          .frameColor = 227,
                          .hoverSound = "",
                          .clickSound = ""};
tGUIMenu g_levelMenu = {.elements = g_levelElements,
                        .hintElement = -1,
                        .frameColor = 225,
                        .hoverSound = "",
                        .clickSound = ""};

tGUIMenu* openMenu() {
    return g.screen == VXGUILOADING_STARTUP ? &g_startupMenu
           : g.screen == VXGUILOADING_LEVEL ? &g_levelMenu
                                            : nullptr;
}

void open(int screen) {
    // A screen still up is closed first, so each vxGUI_OpenDisplay gets its vxGUI_CloseDisplay.
    if (g.screen) vxGUILoading_Close();
    const tBitmap* main = vxGUI_aBitmaps[VXGUI_BM_MAIN];
    vxGUI_OpenDisplay(main ? main->palette : nullptr);
    g.screen = screen;
    g.lastPercent = -1;
    veskWorld_SetProgressCallback(vxGUILoading_OnProgress);
}

// The file's base name, lower-cased, at most 63 characters.
void levelKey(char* key, const char* levelFile) {
    stdPath_GetBaseName(key, kKeySize, stdPath_GetFileName(levelFile ? levelFile : ""));
    vxGUILoading_LowerCase(key);
}

// The scripts' strings of the content mounted now, while no level has
// given its own.
void loadCogStrings() {
    constexpr char kCogStrings[] = "misc\\cogStrings.uni";
    // The old table is freed before g.cogLoaded is overwritten; later nothing would tell that it
    // was loaded. With a level's own table present none is loaded and the flag ends at 0.
    if (g.cogLoaded) stdStrTable_Free(&g.cogStrings);
    g.cogLoaded = !vxStrings_pScriptTable && vxGUI_FileExists(kCogStrings) &&
                  stdStrTable_Load(&g.cogStrings, kCogStrings);
}

tStrTable* scriptTable() {
    if (vxStrings_pScriptTable) return vxStrings_pScriptTable;
    return g.cogLoaded ? &g.cogStrings : nullptr;
}

} // namespace

int vxGUILoading_Startup() {
    vxGUI_InitMenu(&g_startupMenu, vxGUI_aBitmaps[VXGUI_BM_MAIN]);
    vxGUI_InitMenu(&g_levelMenu, vxGUI_FindBitmap("bkLoading"));
    // Set once more after vxGUI_InitMenu, so both names are empty whatever that call left in them.
    g_startupMenu.hoverSound = g_startupMenu.clickSound = "";
    g_levelMenu.hoverSound = g_levelMenu.clickSound = "";
    loadCogStrings();
    g.started = 1;
    return 1;
}

void vxGUILoading_Shutdown() {
    // Closing needs g.screen, so it comes before g is wiped. The wipe also clears g.started, and
    // later show calls do nothing until the next start-up.
    if (g.screen) vxGUILoading_Close();
    if (g.cogLoaded) stdStrTable_Free(&g.cogStrings);
    g_levelElements[kLevelTitle].text = nullptr;
    g_startupElements[kStartupVersion].text = nullptr;
    g = {};
}

void vxGUILoading_LowerCase(char* text) {
    // tolower takes the value of an unsigned char; a plain negative char could be outside its
    // range.
    for (char* p = text; p && *p; ++p) *p = (char)tolower((unsigned char)*p);
}

// Fills g.title and g.lines, which hold until the next call. A title missing from the table falls
// back to vxStrings_Get, while a missing line is just marked absent.
const char16_t* vxGUILoading_GetLevelTexts(tStrTable* table, const char* levelFile) {
    char key[kKeySize];
    levelKey(key, levelFile);
    const char16_t* title = table ? stdStrTable_Find(table, key) : nullptr;
    stdString_WideCopy(g.title, VXGUILOADING_TEXT_SIZE, title ? title : vxStrings_Get(key));
    for (int i = 0; i < VXGUILOADING_NUM_LINES; ++i) {
        char lineKey[kKeySize + 16];
        snprintf(lineKey, sizeof lineKey, "%s_TEXT_%02d", key, i);
        const char16_t* line = table ? stdStrTable_Find(table, lineKey) : nullptr;
        g.haveLine[i] = line != nullptr;
        stdString_WideCopy(g.lines[i], VXGUILOADING_TEXT_SIZE, line ? line : u"");
    }
    return g.title;
}

const char16_t* vxGUILoading_GetLine(int i) {
    return i >= 0 && i < VXGUILOADING_NUM_LINES && g.haveLine[i] ? g.lines[i] : nullptr;
}

const char16_t* vxGUILoading_LevelTitle(const char* levelFile) {
    // A buffer of its own leaves the open screen's g.title untouched; the next call overwrites it.
    static char16_t title[VXGUILOADING_TEXT_SIZE];
    char key[kKeySize];
    levelKey(key, levelFile);
    const char16_t* text = scriptTable() ? stdStrTable_Find(scriptTable(), key) : nullptr;
    return stdString_WideCopy(title, VXGUILOADING_TEXT_SIZE, text ? text : vxStrings_Get(key));
}

void vxGUILoading_ShowVersion() {
    if (!g.started) return;
    open(VXGUILOADING_STARTUP);
    vxStrings_Format(g.version, 32, "GUI_VERSION", "ddcs", (int)VXMAIN_VERSION_MAJOR,
                     (int)VXMAIN_VERSION_MINOR, (int)VXMAIN_VERSION_LETTER, u"");
    g_startupElements[kStartupVersion].text = g.version;
    g_startupElements[kStartupBar].value = 0;
    vxGUIRender_Open(&g_startupMenu);
}

void vxGUILoading_ShowLevel(const char* levelFile, const char16_t* title) {
    if (!g.started) return;
    open(VXGUILOADING_LEVEL);
    stdInput_ShowCursor(0);
    // Reloaded before scriptTable is asked, so the texts come from the content mounted at this
    // moment.
    loadCogStrings();
    g_levelElements[kLevelBar].value = 0;
    const char16_t* own = vxGUILoading_GetLevelTexts(scriptTable(), levelFile);
    // own points at g.title, so a title passed in replaces the looked-up one on the screen as
    // well. The description lines still come from the level file's key.
    if (title) stdString_WideCopy(g.title, VXGUILOADING_TEXT_SIZE, title);
    g_levelElements[kLevelTitle].text = own;
    vxGUIRender_Open(&g_levelMenu);
}

void vxGUILoading_Close() {
    if (!g.screen) return;
    // Fetched while g.screen is still set, as openMenu gives null once it is VXGUILOADING_NONE.
    tGUIMenu* menu = openMenu();
    vxGUI_CloseDisplay();
    veskWorld_SetProgressCallback(nullptr);
    vxGUIRender_Close(menu);
    g.screen = VXGUILOADING_NONE;
}

void vxGUILoading_OnProgress(float percent) {
    if (!g.screen) return;
    const int p = stdMath_TruncToInt(percent);
    if (p == g.lastPercent) return;
    g.lastPercent = p;
    tGUIMenu* menu = openMenu();
    tGUIElement* bar = &menu->elements[kStartupBar];
    // Start-up spreads the stretch from 60 to 80 over the whole bar: 60 gives 0, raised to 5, 70
    // gives 50 and 80 gives 100.
    if (g.screen == VXGUILOADING_STARTUP) {
        // Kept from overflow: the loader's value is not trusted.
        const int64_t shown = ((int64_t)p - 60) * 5;
        bar->value = shown < 5 ? 5 : shown > 100 ? 100 : (int32_t)shown;
    } else {
        bar->value = p;
    }
    vxGUIRender_DrawElement(bar, menu, 1);
}

int vxGUILoading_GetScreen() {
    return g.screen;
}

int vxGUILoading_GetBar() {
    tGUIMenu* menu = openMenu();
    return menu ? menu->elements[kStartupBar].value : 0;
}

tGUIMenu* vxGUILoading_GetMenu(int screen) {
    return screen == VXGUILOADING_STARTUP ? &g_startupMenu
           : screen == VXGUILOADING_LEVEL ? &g_levelMenu
                                          : nullptr;
}
