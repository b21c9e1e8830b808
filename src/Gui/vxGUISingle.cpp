/*
 * Runs the hub menu and the episode and level menus behind its tabs, with a menu's result steering
 * the flow: 1 ends with a game under way, -1 goes back or cancels, and a tab id switches to that
 * tab. vxGUISingle_Show loops over these results and hands each tab to newGame, vxGUISaveLoad_Show
 * or debugPlay. The first and last choose an episode through chooseEpisode; debugPlay then fills a
 * level list and runs a second menu. The two string lists shared by these steps are made in
 * vxGUISingle_Startup, which has to run before vxGUISingle_Show.
 */
#include "Gui/vxGUISingle.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "General/stdFileUtil.h"
#include "General/stdPlatform.h"
#include "General/stdStrTable.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUILoading.h"
#include "Gui/vxGUIRender.h"
#include "Gui/vxGUISaveLoad.h"
#include "Main/vxEpisode.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxRes.h"
#include "Main/vxWin.h"

namespace {

const int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};
enum { kHint, kTitle, kNew, kLoad, kDebug, kHubCancel };
// Positions in the two list menus, right after the five header elements. OK and Cancel follow at 7
// and 8, which chooseEpisode and debugPlay use as plain numbers, so an element inserted earlier
// means changing those too.
enum { kLabel = 5, kList = 6 };

constexpr tGUIElement tab(int id, const char* key, tRect rect) {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = id,
            .font = VXGUI_FONT_MEDIUM,
            .key = key,
            .value = GUI_ALIGN_CENTER,
            .rect = rect};
}

// The five elements that open all three menus. Being the same in each, they put the tabs at the
// same positions everywhere, which setDebugVisible relies on when it indexes the three arrays with
// kDebug.
#define VXGUISINGLE_HEADER                                                                         \
    {.type = GUI_ELEMENT_TEXT,                                                                     \
     .font = VXGUI_FONT_SMALL,                                                                     \
     .value = GUI_ALIGN_CENTER,                                                                    \
     .rect = {0, 410, 640, 20}},                                                                   \
        {.type = GUI_ELEMENT_TEXT,                                                                 \
         .font = VXGUI_FONT_TITLE,                                                                 \
         .key = "GUI_SINGLEPLAYER",                                                                \
         .rect = {190, VXGUI_TITLE_TOP, 440, VXGUI_TITLE_HEIGHT}},                                 \
        tab(VXGUISINGLE_NEW, "GUI_NEWGAME", {190, 90, 210, 40}),                                   \
        tab(VXGUISINGLE_LOAD, "GUI_LOAD", {430, 90, 200, 40}),                                     \
        tab(VXGUISINGLE_DEBUG, "GUI_DEBUG_PLAY", {8, 90, 180, 40})

tGUIElement g_hubElements[] = {
    VXGUISINGLE_HEADER, tab(-1, "GUI_CANCEL", {200, 430, 200, 40}), {.type = GUI_ELEMENT_END}};

#define VXGUISINGLE_LIST_MENU(label)                                                               \
    {                                                                                              \
        VXGUISINGLE_HEADER,                                                                        \
            {.type = GUI_ELEMENT_TEXT,                                                             \
             .font = VXGUI_FONT_SMALL,                                                             \
             .key = label,                                                                         \
             .rect = {250, 170, 320, 20}},                                                         \
            {.type = GUI_ELEMENT_LISTBOX,                                                          \
             .id = 1,                                                                              \
             .font = VXGUI_FONT_SMALL,                                                             \
             .rect = {250, 210, 320, 170},                                                         \
             .extra = kListArrows},                                                                \
            tab(1, "GUI_OK", {400, 430, 200, 40}), tab(-1, "GUI_CANCEL", {200, 430, 200, 40}), {   \
            .type = GUI_ELEMENT_END                                                                \
        }                                                                                          \
    }

tGUIElement g_episodeElements[] = VXGUISINGLE_LIST_MENU("GUI_CHOOSEEPISODE");
tGUIElement g_levelElements[] = VXGUISINGLE_LIST_MENU("GUI_CHOOSELEVEL");

constexpr tGUIMenu menuOf(tGUIElement* elements) {
    return {.elements = elements,
            .hintElement = kHint,
            .cursorColor = VXGUI_CURSOR_COLOR,
            .frameColor = VXGUI_FRAME_COLOR,
            .checkBitmap = VXGUI_BM_CHECK};
}

tGUIMenu g_hub = menuOf(g_hubElements);
tGUIMenu g_episodeMenu = menuOf(g_episodeElements);
tGUIMenu g_levelMenu = menuOf(g_levelElements);

// Rows of g_episodes point at records in vxEpisode_aList and own nothing; rows of g_levels own
// copies of file names. That is why g_levels alone is emptied through vxGUISingle_FreeLevelNames.
tGUIStrList g_episodes, g_levels;
int g_haveLists = 0;

// Tells a tab switch from an ending: the ids run without a gap from 100 to 102, while 1 and -1 lie
// outside.
bool isTab(int r) {
    return r >= VXGUISINGLE_NEW && r <= VXGUISINGLE_DEBUG;
}

// Called at startup and again by each vxGUISingle_Show, so a change of bDevMode in between shows
// the next time the menu opens.
void setDebugVisible() {
    for (tGUIElement* elements : {g_hubElements, g_episodeElements, g_levelElements})
        elements[kDebug].visible = vxMain_options.bDevMode != 0;
}

// The chosen episode's name after the episode menu (or the only one);
// otherwise the result that ended the menu (-1, or another tab).
int chooseEpisode(int chosenTab, uint32_t mask, const tEpisodeInfo** chosen) {
    vxGUI_SetRadioGroup(&g_episodeMenu, VXGUISINGLE_NEW, VXGUISINGLE_DEBUG, chosenTab);
    const int count = vxGUISingle_FillEpisodeList(&g_episodes, &g_episodeElements[kList], mask);
    // A single match leaves nothing to choose, so the menu is skipped and the result is the same 1
    // that its OK would give.
    if (count == 1) {
        *chosen = static_cast<const tEpisodeInfo*>(vxGUIRender_GetStrItem(&g_episodes, 0)->data);
        return 1;
    }
    vxGUIRender_SetDefault(&g_episodeMenu, &g_episodeElements[7]);
    vxGUIRender_SetCancel(&g_episodeMenu, &g_episodeElements[8]);
    const int r = vxGUIRender_Run(&g_episodeMenu);
    // Passes -1 or a tab id up unchanged, so that vxGUISingle_Show can switch straight to the
    // other tab. *chosen is not set in this case.
    if (r != 1) return r;
    const tGUIListItem* item = vxGUIRender_GetSelected(&g_episodeElements[kList]);
    // OK without a usable row counts as a cancel; callers may therefore read *chosen whenever the
    // result is 1.
    if (!item || !item->data) return -1;
    *chosen = static_cast<const tEpisodeInfo*>(item->data);
    return 1;
}

// Mask 1 admits episodes whose type has the lowest bit set: types 1 and 3 pass, type 2 does not. A
// start that fails becomes -1, which brings the hub back.
int newGame() {
    const tEpisodeInfo* episode = nullptr;
    const int r = chooseEpisode(VXGUISINGLE_NEW, 1, &episode);
    if (r != 1) return r;
    return vxMode_StartEpisode(episode->name) ? 1 : -1;
}

int debugPlay() {
    const tEpisodeInfo* episode = nullptr;
    // With all bits set, an episode of any type but 0 is listed; type 0 shares no bit with any
    // mask.
    int r = chooseEpisode(VXGUISINGLE_DEBUG, 0xFFFFFFFFu, &episode);
    if (r != 1) return r;
    char name[VXEPISODE_NAME_SIZE];
    // Mounting, the error box and the level list all work from this local copy, so none of them
    // depends on the episode's record staying as it was.
    snprintf(name, sizeof name, "%s", episode->name);
    // The episode is mounted before its data is loaded, and a failed mount skips the load. The
    // loaded vxEpisode_cur then supplies the fallback entries for the level list below.
    if (!vxRes_MountEpisode(name) || !vxEpisode_Load(&vxEpisode_cur)) {
        char16_t wide[VXEPISODE_NAME_SIZE];
        stdString_CharToWide(wide, name, VXEPISODE_NAME_SIZE);
        vxWin_ErrorBox("ERR_CANNOT_LOAD_FILE", "s", wide);
        return -1;
    }
    vxGUI_SetRadioGroup(&g_levelMenu, VXGUISINGLE_NEW, VXGUISINGLE_DEBUG, VXGUISINGLE_DEBUG);
    vxGUISingle_FillLevelList(&g_levels, &g_levelElements[kList], 0, name, &vxEpisode_cur);
    vxGUIRender_SetDefault(&g_levelMenu, &g_levelElements[7]);
    vxGUIRender_SetCancel(&g_levelMenu, &g_levelElements[8]);
    r = vxGUIRender_Run(&g_levelMenu);
    if (r == 1) {
        const tGUIListItem* item = vxGUIRender_GetSelected(&g_levelElements[kList]);
        if (item && item->data)
            vxMode_StartNewGame(static_cast<const char*>(item->data));
        else
            r = -1;
    }
    // The selected row's data is the string handed to vxMode_StartNewGame, so the names may be
    // freed only after that call. This line is reached for every result of the level menu,
    // including a switch to another tab.
    vxGUISingle_FreeLevelNames(&g_levels);
    return r;
}

} // namespace

// Enumerates afresh on each call and keeps the episodes that match: with mask 1 and types 1, 2 and
// 3, two rows are added and 2 is returned. The rows hold pointers into vxEpisode_aList, not
// copies, so a later enumeration can change what they refer to. With a null listBox only the list
// is filled.
int vxGUISingle_FillEpisodeList(tGUIStrList* list, tGUIElement* listBox, uint32_t mask) {
    vxEpisode_Enumerate();
    vxGUIRender_ClearStrList(list);
    int count = 0;
    // The second bound keeps the index inside the array even if the count exceeds its capacity.
    for (int i = 0; i < vxEpisode_numListed && i < VXEPISODE_MAX_LISTED; ++i) {
        tEpisodeInfo* e = &vxEpisode_aList[i];
        if (!((uint32_t)e->type & mask)) continue;
        vxGUIRender_AddStr(list, e->title, 0, e);
        ++count;
    }
    if (listBox) {
        vxGUIRender_AttachStrList(listBox, list);
        listBox->value = 0;
    }
    return count;
}

// Searches the list as the last enumeration left it and does not refresh it. The comparison is
// case-sensitive, and a null name ends the loop before its first step, giving 0.
int vxGUISingle_GetEpisodeType(const char* name) {
    for (int i = 0; name && i < vxEpisode_numListed && i < VXEPISODE_MAX_LISTED; ++i)
        if (strcmp(vxEpisode_aList[i].name, name) == 0) return vxEpisode_aList[i].type;
    return 0;
}

// Takes only lists whose row data came from the platform allocator. The episode list must not be
// passed here, since its data points into vxEpisode_aList.
void vxGUISingle_FreeLevelNames(tGUIStrList* list) {
    for (int i = 0; i < vxGUIRender_GetStrCount(list); ++i) {
        tGUIListItem* item = vxGUIRender_GetStrItem(list, i);
        if (item && item->data) stdPlatform_pHS->memFree(item->data);
        if (item) item->data = nullptr;
    }
    vxGUIRender_ClearStrList(list);
}

void vxGUISingle_FillLevelList(tGUIStrList* list, tGUIElement* listBox, int selection,
                               const char* episodeName, const tEpisode* entries) {
    tStrTable titles{};
    const bool haveTitles = vxGUI_FileExists("misc\\cogStrings.uni") &&
                            stdStrTable_Load(&titles, "misc\\cogStrings.uni");
    // Frees the names of an earlier fill first; clearing the rows alone would lose the only
    // pointers to them.
    vxGUISingle_FreeLevelNames(list);
    auto add = [&](const char* file) {
        // The row needs its own copy because the search reuses one entry buffer for every file.
        // When no copy can be made the level is left out, so a listed row always has a name.
        char* copy = stdString_Duplicate(file);
        if (!copy) return;
        vxGUIRender_AddStr(list, vxGUILoading_GetLevelTexts(haveTitles ? &titles : nullptr, file),
                           0, copy);
    };
    char folder[160];
    snprintf(folder, sizeof folder, "episode\\%s\\vxl", episodeName ? episodeName : "");
    tFileSearch* search = stdFileUtil_NewSearch(folder, STDFILEUTIL_EXTENSION, "vxl");
    tFileSearchEntry entry;
    int found = 0;
    while (search && stdFileUtil_NextFile(search, &entry))
        if (!entry.isDirectory) {
            add(entry.name);
            ++found;
        }
    if (search) stdFileUtil_FreeSearch(search);
    // The episode's entries are a fallback for a folder that yields no file at all: with even one
    // file found they are ignored. Entries of other kinds than VXEPISODE_LEVEL are passed over.
    if (!found && entries)
        for (int i = 0; i < entries->count && entries->entries; ++i)
            if (entries->entries[i].kind == VXEPISODE_LEVEL) add(entries->entries[i].fileName);
    if (listBox) {
        vxGUIRender_AttachStrList(listBox, list);
        listBox->value = selection;
    }
    // Released last, because add looks up a title in the table for each row.
    if (haveTitles) stdStrTable_Free(&titles);
}

int vxGUISingle_Show() {
    setDebugVisible();
    vxGUI_SetRadioGroup(&g_hub, VXGUISINGLE_NEW, VXGUISINGLE_DEBUG, 0);
    vxGUIRender_SetDefault(&g_hub, &g_hubElements[kNew]);
    vxGUIRender_SetCancel(&g_hub, &g_hubElements[kHubCancel]);
    for (;;) {
        int r = vxGUIRender_Run(&g_hub);
        if (r == -1) return -1;
        // Keeps going while screens answer with tab ids. For example, New gives 100 and opens the
        // episode menu; choosing Load there returns 101, and the next round opens the saved games
        // without passing through the hub.
        while (isTab(r)) {
            switch (r) {
            case VXGUISINGLE_NEW:
                r = newGame();
                break;
            case VXGUISINGLE_LOAD: {
                const int saved = vxGUISaveLoad_Show(0);
                // Folds every other answer of the save screen into -1, so this case never yields a
                // tab id.
                r = saved == 1 || saved == VXGUISAVELOAD_STARTED ? 1 : -1;
                break;
            }
            default:
                r = debugPlay();
                break;
            }
            // The hub is redrawn with the new tab marked before that tab's screen runs.
            if (isTab(r)) {
                vxGUI_SetRadioGroup(&g_hub, VXGUISINGLE_NEW, VXGUISINGLE_DEBUG, r);
                vxGUIRender_Redraw(&g_hub);
            }
        }
        vxGUIRender_ClearScreen();
        if (r == 1) return 1;
        // A mode change ends the menus on the way out.
        if (vxMode_state.pending) return -1;
        vxGUI_SetRadioGroup(&g_hub, VXGUISINGLE_NEW, VXGUISINGLE_DEBUG, 0);
    }
}

int vxGUISingle_Startup() {
    tBitmap* single = vxGUI_FindBitmap("bkSingle");
    for (tGUIMenu* menu : {&g_hub, &g_episodeMenu, &g_levelMenu}) vxGUI_InitMenu(menu, single);
    // A repeated startup binds the menus again but keeps the existing lists, which would otherwise
    // be replaced without being freed.
    if (!g_haveLists) {
        vxGUIRender_NewStrList(&g_episodes, 8, 0);
        vxGUIRender_NewStrList(&g_levels, 16, 1);
        g_haveLists = 1;
    }
    setDebugVisible();
    return 1;
}

// The level names go before their list, being separate allocations that the rows point to. The
// list boxes are then detached so that they do not refer to freed lists, and clearing g_haveLists
// lets a later startup make new ones.
void vxGUISingle_Shutdown() {
    if (!g_haveLists) return;
    vxGUISingle_FreeLevelNames(&g_levels);
    vxGUIRender_FreeStrList(&g_episodes);
    vxGUIRender_FreeStrList(&g_levels);
    g_episodeElements[kList].list = g_levelElements[kList].list = nullptr;
    g_haveLists = 0;
}

tGUIMenu* vxGUISingle_GetMenu(int which) {
    return which == 1 ? &g_episodeMenu : which == 2 ? &g_levelMenu : &g_hub;
}
