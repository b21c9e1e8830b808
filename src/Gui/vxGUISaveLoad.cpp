/*
 * Runs the save and load screen as a loop around one static menu. Each visit to vxGUISaveLoad_Show
 * rebuilds the list from the save headers in the player's folder, sorts it, points the menu at the
 * static panel texts and runs the menu until an answer is final. Clicks in between come back
 * through the activate functions, which refresh the side panel or delete a save and list again.
 * The selection is a row number that indexes both the shown list and the array of rows, so the two
 * must stay in the same order. The rows live from one listing to the next, or to the end of the
 * visit.
 */
#include "Gui/vxGUISaveLoad.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Engine/veskMain.h"
#include "Engine/veskStrings.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdFileUtil.h"
#include "General/stdMath.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxEpisode.h"
#include "Main/vxMode.h"
#include "Main/vxRes.h"
#include "Main/vxStrings.h"

namespace {

constexpr char kQuickSave[] = "quicksave.vxs";
constexpr char kAutoPrefix[] = "_VXAUTO_";
// Indexes the player's bins and the bins stored in a save header alike, so the panel shows the
// same quantity for the running game and for a save.
constexpr int kShieldsBin = 60;
// The '~' must be among the description's characters 0 to 125; one further on counts as absent and
// the save as unreadable.
constexpr int kTildeWithin = 126;
constexpr int kPanelSize = 128;
const int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};

// Positions in g_elements, not element ids: el() indexes the array with them, so a new element
// must be added at the same place in both.
enum {
    kTitle,
    kNameLabel,
    kName,
    kListLabel,
    kList,
    kEpisodeLabel,
    kEpisode,
    kLevelLabel,
    kLevel,
    kHealth,
    kShields,
    kOk,
    kCancel,
    kDelete,
};

// The text entry edits this buffer in place, and its element's value gives the same size,
// terminator included. Being static, the typed name survives when Show runs the menu again after a
// message.
char16_t g_name[VXGUISAVELOAD_NAME_SIZE];
// The panel's elements point at these buffers, so writing a buffer changes the text and a later
// draw shows it.
char16_t g_episode[kPanelSize], g_level[kPanelSize], g_health[kPanelSize], g_shields[kPanelSize];

constexpr tGUIElement text(const char* key, tRect rect, int font = VXGUI_FONT_SMALL) {
    return {.type = GUI_ELEMENT_TEXT, .font = font, .key = key, .rect = rect};
}

constexpr tGUIElement button(int id, const char* key, tRect rect,
                             tGUIActivateFunc activate = nullptr) {
    return vxGUI_Button(id, key, rect, VXGUI_FONT_MEDIUM, activate);
}

// In the order of the enum above. The texts with a null key get theirs in vxGUISaveLoad_Show.
// Delete has id 0, as its activate function does the work and keeps the menu running, while OK and
// Cancel end it with 1 and -1.
tGUIElement g_elements[] = {
    text(nullptr, {50, 40, 500, 50}, VXGUI_FONT_LARGE),
    text("GUI_SLENTERGAMENAME", {400, 130, 200, 40}),
    {.type = GUI_ELEMENT_TEXTBOX,
     .font = VXGUI_FONT_SMALL,
     .value = VXGUISAVELOAD_NAME_SIZE,
     .rect = {400, 175, 200, 20},
     .activate = vxGUISaveLoad_OnSelect,
     .buffer = g_name},
    text("GUI_SLGAMESELECT", {40, 105, 330, 20}),
    {.type = GUI_ELEMENT_LISTBOX,
     .id = VXGUISAVELOAD_LIST_ID,
     .font = VXGUI_FONT_SMALL,
     .rect = {40, 130, 330, 271},
     .activate = vxGUISaveLoad_ClickList,
     .extra = kListArrows},
    text("GUI_SLEPISODE", {400, 210, 200, 20}),
    text(nullptr, {420, 230, 200, 20}),
    text("GUI_SLLEVEL", {400, 260, 200, 20}),
    text(nullptr, {420, 280, 200, 40}),
    text(nullptr, {400, 330, 200, 20}),
    text(nullptr, {400, 360, 200, 20}),
    button(1, "GUI_OK", {440, 430, 200, 40}),
    button(-1, "GUI_CANCEL", {0, 430, 200, 40}),
    button(0, "GUI_SLDELETE", {230, 430, 180, 40}, vxGUISaveLoad_ClickDelete),
    {.type = GUI_ELEMENT_END}};

tGUIMenu g_menu = {.elements = g_elements,
                   .hintElement = -1,
                   .cursorColor = VXGUI_CURSOR_COLOR,
                   .frameColor = VXGUI_FRAME_COLOR,
                   .checkBitmap = VXGUI_BM_CHECK};

// Entry i of rows is shown as row i of list. Each row is a separate host allocation, while the
// list holds its own copies of the texts.
struct tSaveLoadState {
    int save;
    tGUIStrList list;
    int haveList;
    tSaveRow** rows; // in list order
    int count;
};

tSaveLoadState g{};

tGUIElement* el(int i) {
    return &g_elements[i];
}

// Frees the rows, then the list with its text copies, and unhooks the list box so that it does not
// keep the emptied list. It can be called repeatedly, as the counts and pointers are reset.
// Pointers from rowText, selectedRow or vxGUISaveLoad_GetRow are dead afterwards.
void freeRows() {
    for (int i = 0; i < g.count; ++i) stdPlatform_pHS->memFree(g.rows[i]);
    if (g.rows) stdPlatform_pHS->memFree(g.rows);
    g.rows = nullptr;
    g.count = 0;
    if (g.haveList) vxGUIRender_FreeStrList(&g.list);
    g.haveList = 0;
    el(kList)->list = nullptr;
}

// The player's folder, without the trailing separator; 0 when there is none.
int playerFolder(char* out, int size) {
    if (!veskSave_GetPath(out, size, "")) return 0;
    const size_t n = strlen(out);
    if (n && out[n - 1] == '\\') out[n - 1] = 0;
    return 1;
}

// The text after the description's first '~'.
const char16_t* rowText(const tSaveRow* row) {
    // The result points into the row, so it lives only as long as the row. "Docks~before the boss"
    // gives "before the boss"; a '~' at the very end gives an empty text, not null.
    for (int i = 0; i < kTildeWithin && row->header.description[i]; ++i)
        if (row->header.description[i] == u'~') return &row->header.description[i + 1];
    return nullptr;
}

// An empty episode name is allowed; CheckSave asks separately that the level name is not empty.
bool plainOrEmpty(const char* name) {
    return !name[0] || stdPath_IsPlainName(name, VESKSAVE_NAME_FIELD - 1);
}

const tSaveRow* selectedRow() {
    const int i = el(kList)->value;
    return i >= 0 && i < g.count ? g.rows[i] : nullptr;
}

// A listed save whose header could not be read.
bool unreadable(const tSaveRow* row) {
    // ListSaves clears the header of every save that CheckSave refuses, which leaves its version
    // at 0. The mark works only while VESKSAVE_VERSION is not 0.
    return row && row->header.version != VESKSAVE_VERSION;
}

// The message box that says why a save did not load.
void sayNotLoaded(const char* why) {
    char16_t title[VXGUIDIALOG_TEXT_SIZE], text[VXGUIDIALOG_TEXT_SIZE], reason[96];
    stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("ERROR"));
    stdString_CharToWide(reason, why ? why : "", 96);
    // The engine's message, in its own texts.
    const char16_t* said = vxStrings_Find("GAME_NOT_LOADED");
    stdString_WideFormat(text, VXGUIDIALOG_TEXT_SIZE, u"%s (%s)",
                         said ? said : veskStrings_Get("GAME_NOT_LOADED"), reason);
    vxGUIDialog_Message(title, text);
}

// An episode by the title its own texts give it in the episode list, else
// by its name.
void episodeTitle(char16_t* out, const char* name) {
    // Both limits are needed: the count may not lead past the end of the array. Names match
    // without regard to case, and an entry without a title falls through to the plain name.
    for (int i = 0; i < vxEpisode_numListed && i < VXEPISODE_MAX_LISTED; ++i) {
        const tEpisodeInfo& e = vxEpisode_aList[i];
        if (strcasecmp(e.name, name) == 0 && e.title[0]) {
            stdString_WideCopy(out, kPanelSize, e.title);
            return;
        }
    }
    stdString_CharToWide(out, name, kPanelSize);
}

bool isQuickSave(const tSaveRow* row) {
    return row && strcasecmp(row->file, kQuickSave) == 0;
}

// Null titles become empty texts. The letters in the format calls describe the arguments that
// follow, one 'd' per int, and must change with them.
void setPanel(const char16_t* episode, const char16_t* level, int health, int maxHealth,
              int shields) {
    stdString_WideCopy(g_episode, kPanelSize, episode ? episode : u"");
    stdString_WideCopy(g_level, kPanelSize, level ? level : u"");
    vxStrings_Format(g_health, kPanelSize, "GUI_SLHEALTH", "dd", health, maxHealth);
    vxStrings_Format(g_shields, kPanelSize, "GUI_SLSHIELDS", "d", shields);
}

void emptyPanel() {
    g_episode[0] = g_level[0] = g_health[0] = g_shields[0] = 0;
}

void updateButtons() {
    // Saving needs no existing row, so OK is hidden only when there is nothing to load. Delete
    // needs a selected row other than the quick save. Call this after attach, which sets the
    // selection it reads.
    el(kOk)->visible = g.save || g.count > 0;
    el(kDelete)->visible = g.count > 0 && !isQuickSave(selectedRow());
}

void attach() {
    vxGUIRender_AttachStrList(el(kList), &g.list);
    // Selects the first row. With an empty list the value is still 0, and selectedRow answers null
    // because it checks against the count.
    el(kList)->value = 0;
}

bool nameIsUsed(const char* name) {
    char path[VESKSAVE_PATH_SIZE];
    return veskSave_GetPath(path, sizeof path, name) && vxGUI_FileExists(path);
}

} // namespace

int vxGUISaveLoad_CheckSave(const void* bytes, size_t size, const char* file, tSaveRow* row) {
    // Tested before anything is written, since the file name must fit the row's field with its
    // terminator: 127 characters pass, 128 do not.
    if (!row || !file || strlen(file) >= VXGUISAVELOAD_FILE_SIZE) return 0;
    if (size < (size_t)VESKSAVE_HEADER_SIZE ||
        !veskSave_ReadHeader(bytes, VESKSAVE_HEADER_SIZE, &row->header))
        return 0;
    // The row is filled before the last tests, so a result of 0 can leave it partly or wholly
    // written. ListSaves clears it in that case.
    snprintf(row->file, sizeof row->file, "%s", file);
    const tSaveHeader& h = row->header;
    // The names become an episode mount and a level file: plain ones only.
    return h.version == VESKSAVE_VERSION && plainOrEmpty(h.episode) && h.level[0] &&
           stdPath_IsPlainName(h.level, VESKSAVE_NAME_FIELD - 1) && rowText(row) != nullptr;
}

int vxGUISaveLoad_CompareSaves(const void* a, const void* b) {
    // qsort hands over pointers to the array's entries, which are themselves row pointers, hence
    // the double indirection.
    const char16_t* x = rowText(*static_cast<const tSaveRow* const*>(a));
    const char16_t* y = rowText(*static_cast<const tSaveRow* const*>(b));
    // Rows with no text or an empty one sort last and are equal among themselves.
    if (!x || !*x) return (y && *y) ? 1 : 0;
    if (!y || !*y) return -1;
    // Only A to Z are folded; other characters compare by their code. "Base" and "base2" agree on
    // four characters, then 0 meets '2' and "Base" comes first. When both end together the result
    // is 0.
    for (;; ++x, ++y) {
        const char16_t cx = *x >= u'A' && *x <= u'Z' ? (char16_t)(*x + 32) : *x;
        const char16_t cy = *y >= u'A' && *y <= u'Z' ? (char16_t)(*y + 32) : *y;
        if (cx != cy || !cx) return cx < cy ? -1 : cx > cy ? 1 : 0;
    }
}

void vxGUISaveLoad_ListSaves() {
    freeRows();
    tHostServices* hs = stdPlatform_pHS;
    // The list makes copies of its texts, so they do not depend on the rows, and freeRows must
    // free both.
    vxGUIRender_NewStrList(&g.list, 50, 1);
    g.haveList = 1;
    char folder[VESKSAVE_PATH_SIZE];
    tFileSearch* search = playerFolder(folder, sizeof folder)
                              ? stdFileUtil_NewSearch(folder, STDFILEUTIL_EXTENSION, "vxs")
                              : nullptr;
    int capacity = 0;
    tFileSearchEntry entry;
    static uint8_t bytes[VESKSAVE_HEADER_SIZE];
    while (search && stdFileUtil_NextFile(search, &entry)) {
        // The 8 is the length of kAutoPrefix and must follow it. Automatic saves are left out
        // whatever their case.
        if (entry.isDirectory || strncasecmp(entry.name, kAutoPrefix, 8) == 0) continue;
        char path[VESKSAVE_PATH_SIZE];
        if (!veskSave_GetPath(path, sizeof path, entry.name)) continue;
        stdFile_t f = hs->fileOpen(path, "rb");
        if (!f) continue;
        const size_t got = hs->fileRead(f, bytes, sizeof bytes);
        hs->fileClose(f);
        auto* row = static_cast<tSaveRow*>(hs->memAlloc(sizeof(tSaveRow)));
        if (!row) break;
        if (!vxGUISaveLoad_CheckSave(bytes, got, entry.name, row)) {
            // A save whose header cannot be read is listed by its file name
            // and marked, so that the player sees it is there and broken.
            if (strlen(entry.name) >= VXGUISAVELOAD_FILE_SIZE) {
                hs->memFree(row);
                continue;
            }
            // Wipes whatever CheckSave stored, so that version 0 marks the row. The description
            // then starts with '~': rowText finds the file name and the mark, and the level part
            // before it is empty.
            memset(row, 0, sizeof *row);
            snprintf(row->file, sizeof row->file, "%s", entry.name);
            char16_t name[VXGUISAVELOAD_FILE_SIZE];
            stdString_CharToWide(name, entry.name, VXGUISAVELOAD_FILE_SIZE);
            stdString_WideFormat(row->header.description, VESKSAVE_DESCRIPTION, u"~%s %s", name,
                                 vxStrings_Get("GUI_SLUNREADABLE"));
        }
        // Room grows 16, 32, 64 and so on. g.rows is replaced only after the call succeeded; on
        // failure the new row is freed and the listing goes on with those already gathered.
        if (g.count == capacity) {
            const int grown = capacity ? capacity * 2 : 16;
            auto* rows = static_cast<tSaveRow**>(hs->memRealloc(g.rows, sizeof(tSaveRow*) * grown));
            if (!rows) {
                hs->memFree(row);
                break;
            }
            g.rows = rows;
            capacity = grown;
        }
        g.rows[g.count++] = row;
    }
    if (search) stdFileUtil_FreeSearch(search);
    // Sorting has to come before the texts are added, because list row i must stand for g.rows[i].
    if (g.count > 1) qsort(g.rows, (size_t)g.count, sizeof(tSaveRow*), vxGUISaveLoad_CompareSaves);
    for (int i = 0; i < g.count; ++i) vxGUIRender_AddStr(&g.list, rowText(g.rows[i]), i, g.rows[i]);
}

void vxGUISaveLoad_ShowDetails(int redraw) {
    // While the name entry has the focus in save mode, the panel describes the game about to be
    // saved. Otherwise it describes the selected save, whose text is also put into the name entry,
    // so that picking a row while saving offers to overwrite it.
    if (g.save && g_menu.focused == el(kName)) {
        const tThing* player = veskPlayer_GetLocalThing();
        char16_t episode[kPanelSize];
        episodeTitle(episode, vxRes_GetEpisodeName());
        const float health = player ? player->typeInfo.actor.health : 0.0f;
        const float maxHealth = player ? player->typeInfo.actor.maxHealth : 0.0f;
        setPanel(episode, vxGUI_GetLevelTitle(), stdMath_TruncToInt(health),
                 stdMath_TruncToInt(maxHealth),
                 stdMath_TruncToInt(veskPlayer_GetBinValue(kShieldsBin)));
    } else if (const tSaveRow* row = selectedRow(); row && unreadable(row)) {
        vxGUIRender_SetEntryText(el(kName), rowText(row));
        emptyPanel();
    } else if (row) {
        vxGUIRender_SetEntryText(el(kName), rowText(row));
        const tSaveHeader& h = row->header;
        char16_t episode[kPanelSize];
        episodeTitle(episode, h.episode);
        // The level title is the description up to its '~'.
        char16_t level[kPanelSize];
        int n = 0;
        // Stops at 127 characters to leave room for the terminator. "Docks~before the boss" gives
        // "Docks".
        for (; n < kPanelSize - 1 && h.description[n] && h.description[n] != u'~'; ++n)
            level[n] = h.description[n];
        level[n] = 0;
        setPanel(episode, level, stdMath_TruncToInt(h.health), stdMath_TruncToInt(h.maxHealth),
                 stdMath_TruncToInt(h.bins[kShieldsBin]));
    } else {
        emptyPanel();
        return;
    }
    el(kDelete)->visible = g.count > 0 && !isQuickSave(selectedRow());
    if (!redraw) return;
    for (int i : {kDelete, kName, kEpisode, kLevel, kHealth, kShields})
        vxGUIRender_DrawElement(el(i), &g_menu, 1);
}

int vxGUISaveLoad_ClickList(tGUIElement*, tGUIMenu*, int, int, int doubleClick) {
    // A result other than 0 ends the menu, and Show treats this one like OK. A single click only
    // refreshes the panel.
    if (doubleClick) {
        vxGUIRender_PlaySound(g_menu.clickSound);
        return VXGUISAVELOAD_LIST_ID;
    }
    vxGUISaveLoad_ShowDetails(1);
    return 0;
}

int vxGUISaveLoad_OnSelect(tGUIElement*, tGUIMenu*, int, int, int) {
    vxGUISaveLoad_ShowDetails(1);
    return 0;
}

int vxGUISaveLoad_ClickDelete(tGUIElement*, tGUIMenu* menu, int, int, int) {
    vxGUIRender_PlaySound(g_menu.clickSound);
    const tSaveRow* row = selectedRow();
    // Delete is hidden in these cases as well; the test here keeps the quick save even if the
    // function is called in another way.
    if (!row || isQuickSave(row)) return 0;
    char16_t title[VXGUIDIALOG_TEXT_SIZE];
    stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("GUI_SLDELETE"));
    if (vxGUIDialog_YesNo(title, vxStrings_Get("GUI_SLCONFIRM_DELETE"))) {
        char path[VESKSAVE_PATH_SIZE];
        if (veskSave_GetPath(path, sizeof path, row->file)) stdFileUtil_DeleteFile(path);
        // This frees the row, so its file name must be used before and not after. Then the order
        // matters: attach selects the first new row, and the buttons and the panel are worked out
        // from that selection. The panel is not drawn here since the whole menu is redrawn below.
        vxGUISaveLoad_ListSaves();
        attach();
        updateButtons();
        vxGUISaveLoad_ShowDetails(0);
    }
    vxGUIRender_Redraw(menu);
    return 0;
}

int vxGUISaveLoad_NewSaveName(char* out, int size) {
    // The lowest number no file uses, listed or not: a short save or one of
    // another version is a file all the same.
    for (int i = 0; i <= 9999; ++i) {
        char name[16];
        snprintf(name, sizeof name, "msav%04d.vxs", i);
        if (nameIsUsed(name)) continue;
        snprintf(out, (size_t)size, "%s", name);
        return 1;
    }
    return 0;
}

int vxGUISaveLoad_Show(int save) {
    g.save = save;
    // The panel names episodes by their titles. The list is made when an
    // episode is chosen; a load straight from the start makes it here. Not
    // while a level is open: listing mounts each episode in turn.
    if (!vxEpisode_numListed && !veskMain_levelOpen) vxEpisode_Enumerate();
    vxGUISaveLoad_ListSaves();
    attach();
    el(kTitle)->text = vxGUI_Translate(save ? "GUI_SLSAVEGAME" : "GUI_SLLOADGAME");
    el(kNameLabel)->visible = el(kName)->visible = save;
    el(kListLabel)->visible = !save;
    updateButtons();
    // Cleared before ShowDetails, which may put the selected save's text here; the other way round
    // that text would be lost.
    g_name[0] = 0;
    el(kEpisode)->text = g_episode;
    el(kLevel)->text = g_level;
    el(kHealth)->text = g_health;
    el(kShields)->text = g_shields;
    vxGUIRender_SetDefault(&g_menu, el(kOk));
    vxGUIRender_SetCancel(&g_menu, el(kCancel));
    vxGUISaveLoad_ShowDetails(0);

    int result = -1;
    // Each continue runs the menu again with the same rows, selection and typed name, so the
    // player can correct the choice after a message or a No. Each break leads to freeRows.
    for (;;) {
        const int r = vxGUIRender_Run(&g_menu);
        if (r != 1 && r != VXGUISAVELOAD_LIST_ID) {
            result = -1;
            break;
        }
        const tSaveRow* row = selectedRow();
        if (!save) {
            result = 1;
            if (!row) break;
            if (unreadable(row)) {
                sayNotLoaded("the header is cut short or broken");
                continue;
            }
            // A save of the level now open is loaded in place, and a failure returns to the list.
            // Any other save needs its own episode and level, so their names are handed to the
            // saved-game mode and the caller is told that a start is under way.
            const tWorld* world = veskWorld_pCurWorld;
            if (veskMain_levelOpen && world &&
                strcasecmp(row->header.episode, vxRes_GetEpisodeName()) == 0 &&
                strcasecmp(row->header.level, world->fileName) == 0) {
                if (!vxMode_LoadSavedGame(row->file)) {
                    sayNotLoaded(veskSave_GetLoadFailure());
                    continue;
                }
            } else {
                vxMode_StartSavedGame(row->header.episode, row->header.level, row->file,
                                      rowText(row));
                result = VXGUISAVELOAD_STARTED;
            }
            break;
        }
        if (!g_name[0]) {
            char16_t title[VXGUIDIALOG_TEXT_SIZE];
            stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("ERROR"));
            vxGUIDialog_Message(title, vxStrings_Get("GUI_CSLMUSTENTERNAME"));
            continue;
        }
        // Compares the typed name with the text shown in the list, not with file names. An
        // overwritten save keeps its file, and a name not listed takes a new numbered one. rowText
        // is never null here, as each listed row has a '~'.
        const tSaveRow* target = nullptr;
        for (int i = 0; i < g.count && !target; ++i)
            if (stdString_WideCompare(rowText(g.rows[i]), g_name) == 0) target = g.rows[i];
        char file[VXGUISAVELOAD_FILE_SIZE];
        if (target) {
            char16_t title[VXGUIDIALOG_TEXT_SIZE];
            stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("GUI_SLOVERWRITE"));
            if (!vxGUIDialog_YesNo(title, vxStrings_Get("GUI_SLCONFIRM_OVERWRITE"))) continue;
            snprintf(file, sizeof file, "%s", target->file);
        } else if (!vxGUISaveLoad_NewSaveName(file, sizeof file)) {
            result = 1;
            break;
        }
        // Joins what rowText and ShowDetails take apart again: the level title, '~', then the
        // typed name. Only the first '~' splits, so one inside the typed name stays part of it.
        const char16_t* title = vxGUI_GetLevelTitle();
        char16_t description[VESKSAVE_DESCRIPTION];
        stdString_WideFormat(description, VESKSAVE_DESCRIPTION, u"%s~%s", title ? title : u"",
                             g_name);
        if (veskSave_Save(file, 1, 1, description)) veskSave_Tick();
        result = 1;
        break;
    }
    freeRows();
    return result;
}

int vxGUISaveLoad_Startup() {
    vxGUI_InitMenu(&g_menu, vxGUI_FindBitmap("bkSetup"));
    return 1;
}

// Also forgets the elements for Return and Escape, which Show sets anew on each visit.
void vxGUISaveLoad_Shutdown() {
    freeRows();
    g_menu.returnElement = g_menu.escapeElement = nullptr;
}

tGUIMenu* vxGUISaveLoad_GetMenu() {
    return &g_menu;
}

// 0 after Show has returned, because it frees the rows on its way out.
int vxGUISaveLoad_GetCount() {
    return g.count;
}

// The row still belongs to the listing: do not free it or keep it past the next listing or the end
// of Show.
const tSaveRow* vxGUISaveLoad_GetRow(int row) {
    return row >= 0 && row < g.count ? g.rows[row] : nullptr;
}
