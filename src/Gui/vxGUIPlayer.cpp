/*
 * Runs two menus, a list of player profiles and a form for a new one, and turns their results into
 * loading, creating or deleting a profile. Show loops: each pass refills g_players from the
 * folders under "player", goes straight to the form when there are none, and otherwise acts on the
 * button id the list menu returned. The form writes into g_name and the check boxes' values, which
 * newPlayer reads back after each run and checks before creating anything. Startup has to set up
 * both menus before Show; Shutdown frees the rows and detaches them from the list box.
 */
#include "Gui/vxGUIPlayer.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "Engine/veskMain.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "General/stdConffile.h"
#include "General/stdFileUtil.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxPlayer.h"
#include "Main/vxStrings.h"
#include "Main/vxWin.h"

namespace {

// Room for the name, the tab and the translated difficulty in one row.
constexpr int kRowSize = VXPLAYER_NAME_SIZE + 64;
const int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};
const int32_t kTabStops[] = {250, 0};
const char* const kDifficulty[3] = {"GUI_EASY", "GUI_MED", "GUI_HARD"};

// Indexes into g_chooseElements and g_newElements, to be kept in step with those arrays. The three
// check boxes must stay next to each other from kNewEasy on, easy to hard, since loops use
// kNewEasy + i as difficulty i.
enum { kChooseList = 2, kChooseCancel = 3 };
enum { kNewName = 4, kNewEasy = 6, kNewMessage = 9, kNewCancel = 10, kNewOk = 11 };

char16_t g_name[VXGUIPLAYER_NAME_SIZE];
tGUIStrList g_players;
// Set while g_players holds an initialised list, so that it is created once and freed once.
int g_haveList = 0;

constexpr tGUIElement text(const char* key, int font, tRect rect, int align = 0) {
    return {.type = GUI_ELEMENT_TEXT, .font = font, .key = key, .value = align, .rect = rect};
}

constexpr tGUIElement button(int id, const char* key, tRect rect) {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = id,
            .font = VXGUI_FONT_MEDIUM,
            .key = key,
            .value = GUI_ALIGN_CENTER,
            .rect = rect};
}

// The own activate handler takes the place of the check box's toggle, which makes the three boxes
// act as one choice.
constexpr tGUIElement difficulty(const char* key, int32_t y) {
    return {.type = GUI_ELEMENT_CHECKBOX,
            .font = VXGUI_FONT_SMALL,
            .key = key,
            .rect = {200, y, 200, 20},
            .activate = vxGUIPlayer_ClickDifficulty};
}

// A button's id is the result its click gives the menu: 1 loads, 2 opens the form, 3 removes.
// Cancel's -1 equals the result of a loop ended by an abort, so Show handles both alike.
tGUIElement g_chooseElements[] = {
    text(nullptr, VXGUI_FONT_SMALL, {0, 0, 1, 1}),
    text("GUI_CHOOSEPLAYER", VXGUI_FONT_LARGE, {0, 175, 640, 50}, GUI_ALIGN_CENTER),
    {.type = GUI_ELEMENT_LISTBOX,
     .id = 1,
     .font = VXGUI_FONT_SMALL,
     .rect = {130, 240, 380, 156},
     .extra = kListArrows},
    button(-1, "GUI_CANCEL", {0, 430, 160, 40}),
    button(2, "GUI_NEWPLAYER", {160, 430, 160, 40}),
    button(3, "GUI_REMOVE", {320, 430, 160, 40}),
    button(1, "GUI_OK", {480, 430, 160, 40}),
    {.type = GUI_ELEMENT_END}};

// For the text box, value is the size of g_name with its terminator, which limits typing to 15
// characters.
tGUIElement g_newElements[] = {
    text(nullptr, VXGUI_FONT_SMALL, {0, 0, 1, 1}),
    text("GUI_NEWPLAYER", VXGUI_FONT_LARGE, {0, 175, 640, 50}, GUI_ALIGN_CENTER),
    text("GUI_NAME", VXGUI_FONT_SMALL, {200, 230, 240, 20}),
    text("GUI_DIFFICULTY", VXGUI_FONT_SMALL, {200, 305, 240, 20}),
    {.type = GUI_ELEMENT_TEXTBOX,
     .font = VXGUI_FONT_SMALL,
     .value = VXGUIPLAYER_NAME_SIZE,
     .rect = {200, 260, 200, 20},
     .buffer = g_name},
    text(nullptr, VXGUI_FONT_SMALL, {0, 0, 1, 1}),
    difficulty("GUI_EASY", 330),
    difficulty("GUI_MED", 355),
    difficulty("GUI_HARD", 380),
    text(nullptr, VXGUI_FONT_SMALL, {0, 410, 640, 20}, GUI_ALIGN_CENTER),
    button(-1, "GUI_CANCEL", {20, 430, 200, 40}),
    button(1, "GUI_OK", {420, 430, 200, 40}),
    {.type = GUI_ELEMENT_END}};

tGUIMenu g_choose = {.elements = g_chooseElements,
                     .hintElement = 0,
                     .cursorColor = VXGUI_CURSOR_COLOR,
                     .frameColor = VXGUI_FRAME_COLOR,
                     .checkBitmap = VXGUI_BM_CHECK,
                     .tabStops = kTabStops};
tGUIMenu g_new = {.elements = g_newElements,
                  .hintElement = 0,
                  .cursorColor = VXGUI_CURSOR_COLOR,
                  .frameColor = VXGUI_FRAME_COLOR,
                  .checkBitmap = VXGUI_BM_CHECK};

// The name of a row: its text up to the tab.
void rowName(const char16_t* row, char16_t* out) {
    int n = 0;
    for (; row && row[n] && row[n] != u'\t' && n < VXPLAYER_NAME_SIZE - 1; ++n) out[n] = row[n];
    out[n] = 0;
}

void errorBox(const char16_t* name) {
    vxWin_ErrorBox("ERR_CANNOT_SET_PLAYER", "s", name ? name : u"");
}

// An empty or null name counts as a failed load without asking the profile code.
int load(const char16_t* name) {
    return name && name[0] && vxPlayer_LoadProfile(name);
}

void currentName(char16_t* out) {
    stdString_WideCopy(out, VXPLAYER_NAME_SIZE, veskPlayer_GetCurrentName());
}

// Folds just A to Z, so "ANN" equals "ann" while accented capitals stay different from their small
// letters.
bool sameName(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        const char16_t x = *a >= u'A' && *a <= u'Z' ? (char16_t)(*a + 32) : *a;
        const char16_t y = *b >= u'A' && *b <= u'Z' ? (char16_t)(*b + 32) : *b;
        if (x != y) return false;
        if (!x) return true;
    }
}

int profileExists(const char16_t* name) {
    char path[256];
    return vxPlayer_GetProfilePath(name, path, sizeof path) && vxGUI_FileExists(path);
}

void setMessage(const char* key) {
    g_newElements[kNewMessage].text = key ? vxGUI_Translate(key) : nullptr;
}

// The new-player menu: 1 when a player was created, 0 when cancelled, -1
// when a forced choice was ended from outside (a mode change, the program
// closing).
int newPlayer(int forced) {
    g_name[0] = 0;
    setMessage(nullptr);
    // The medium difficulty is checked at the start.
    for (int i = 0; i < 3; ++i) g_newElements[kNewEasy + i].value = i == 1;
    g_newElements[kNewCancel].visible = !forced;
    vxGUIRender_SetDefault(&g_new, &g_newElements[kNewOk]);
    // In a forced choice the hidden Cancel must not be reachable through Escape either, hence the
    // null.
    vxGUIRender_SetCancel(&g_new, forced ? nullptr : &g_newElements[kNewCancel]);
    for (;;) {
        // Preparing a menu resets the elements' state but not the name buffer or the check values,
        // so what was typed survives a rejected attempt.
        const int r = vxGUIRender_Run(&g_new);
        if (r != 1) return forced ? -1 : 0;
        if (!g_name[0]) {
            setMessage("ERR_NO_PLAYER_NAME");
        } else if (!vxPlayer_ValidateName(g_name)) {
            setMessage("ERR_BAD_PLAYER_NAME");
        } else if (profileExists(g_name)) {
            setMessage("ERR_PLAYER_ALREADY_EXISTS");
        } else {
            int diff = 1;
            for (int i = 0; i < 3; ++i)
                if (g_newElements[kNewEasy + i].value) diff = i;
            // Set before the profile is created, so that the shared state already holds the new
            // difficulty when that call runs.
            veskMain_state.difficulty = diff;
            vxPlayer_CreateProfile(g_name);
            return 1;
        }
    }
}

void freeList() {
    if (g_haveList) vxGUIRender_FreeStrList(&g_players);
    g_haveList = 0;
}

} // namespace

// A file that won't open, another version or a missing line all give 1. A number out of range is
// held to the nearest end: "diff 7" gives 2 and "diff -3" gives 0.
int vxGUIPlayer_ReadDifficulty(const char* path) {
    if (!stdConffile_Open(path)) return 1;
    int version = 0, diff = 1;
    if (!stdConffile_ScanLine(1, "version %d", &version) || version != VXPLAYER_PROFILE_VERSION ||
        !stdConffile_ScanLine(1, "diff %d", &diff))
        diff = 1;
    stdConffile_Close();
    return diff < 0 ? 0 : diff > 2 ? 2 : diff;
}

int vxGUIPlayer_FillPlayerList(tGUIStrList* list, tGUIElement* listBox) {
    // Frees the texts of the previous fill, so no row pointer may be kept across a call.
    vxGUIRender_ClearStrList(list);
    tFileSearch* search = stdFileUtil_NewSearch("player", STDFILEUTIL_FOLDERS, nullptr);
    tFileSearchEntry entry;
    int count = 0, selected = 0;
    while (search && stdFileUtil_NextFile(search, &entry)) {
        // The leading dot also rules out the entries "." and "..".
        if (!entry.isDirectory || entry.name[0] == '.') continue;
        // Only a folder that can be a player's name: a longer one would be
        // cut into another player's, and Remove would delete that folder.
        if (strlen(entry.name) >= VXPLAYER_NAME_SIZE) continue;
        char16_t name[VXPLAYER_NAME_SIZE];
        stdString_CharToWide(name, entry.name, VXPLAYER_NAME_SIZE);
        if (!vxPlayer_ValidateName(name)) continue;
        char path[256];
        if (!vxPlayer_GetProfilePath(name, path, sizeof path) || !vxGUI_FileExists(path)) continue;
        char16_t row[kRowSize];
        stdString_WideFormat(row, kRowSize, u"%s\t%s", name,
                             vxStrings_Get(kDifficulty[vxGUIPlayer_ReadDifficulty(path)]));
        vxGUIRender_AddStr(list, row, 0);
        // Taken before count goes up, so it is this row's index; it stays 0 when the current
        // player is not among the rows.
        if (sameName(name, veskPlayer_GetCurrentName())) selected = count;
        ++count;
    }
    if (search) stdFileUtil_FreeSearch(search);
    // Without a list box the rows are still filled and counted.
    if (listBox) {
        vxGUIRender_AttachStrList(listBox, list);
        listBox->value = selected;
    }
    return count;
}

int vxGUIPlayer_ClickDifficulty(tGUIElement* element, tGUIMenu* menu, int, int, int) {
    // Clearing all three before setting the clicked one keeps exactly one checked; clicking the
    // checked box leaves it checked. The result 0 keeps the menu open.
    for (int i = 0; i < 3; ++i) g_newElements[kNewEasy + i].value = 0;
    element->value = 1;
    for (int i = 0; i < 3; ++i) vxGUIRender_DrawElement(&g_newElements[kNewEasy + i], menu, 1);
    return 0;
}

// Each pass starts from a fresh list, so a removal or a cancelled form shows up at once. Loading,
// creating, cancelling the list or an abort leaves the loop.
void vxGUIPlayer_Show(int firstRun) {
    for (;;) {
        if (!g_haveList) vxGUIRender_NewStrList(&g_players, 8, 1);
        g_haveList = 1;
        tGUIElement* listBox = &g_chooseElements[kChooseList];
        const int count = vxGUIPlayer_FillPlayerList(&g_players, listBox);
        g_chooseElements[kChooseCancel].visible = !firstRun;
        // Preset to the result of the New button, which is what an empty list amounts to.
        int r = 2;
        const bool forced = count == 0;
        if (!forced) {
            vxGUIRender_SetDefault(&g_choose, &g_chooseElements[6]);
            vxGUIRender_SetCancel(&g_choose, firstRun ? nullptr : &g_chooseElements[kChooseCancel]);
            r = vxGUIRender_Run(&g_choose);
        }
        char16_t name[VXPLAYER_NAME_SIZE];
        tGUIListItem* item = vxGUIRender_GetSelected(listBox);
        // Copied out of the row, because the list is refilled on the next pass and freed at the
        // end.
        rowName(item ? item->text : nullptr, name);
        if (r == 1) {
            if (!load(name)) {
                char16_t current[VXPLAYER_NAME_SIZE];
                currentName(current);
                errorBox(current);
            }
            break;
        }
        if (r == 2) {
            // A cancelled form gives 0 and leads back to the list; a created player (1) or an
            // abort during a forced choice (-1) ends the choice.
            if (newPlayer(forced) != 0) break;
            continue;
        }
        if (r == 3) {
            // Never "player\" itself: an empty name removes nothing.
            if (!name[0]) continue;
            char16_t title[VXGUIDIALOG_TEXT_SIZE];
            char16_t question[VXGUIDIALOG_TEXT_SIZE];
            stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("GUI_REMOVE"));
            vxStrings_Format(question, VXGUIDIALOG_TEXT_SIZE, "GUI_CONFIRM_REMOVE_PLAYER", "s",
                             name);
            // Yes and No both lead to a new pass, which reads the folders again.
            if (vxGUIDialog_YesNo(title, question)) {
                char folder[VXPLAYER_NAME_SIZE + 16];
                char narrow[VXPLAYER_NAME_SIZE];
                stdString_WideToChar(narrow, name, VXPLAYER_NAME_SIZE);
                snprintf(folder, sizeof folder, "player\\%s", narrow);
                stdFileUtil_DeleteTree(folder);
            }
            continue;
        }
        // Cancel (or a mode change): the selected player, else the first.
        if (load(name)) break;
        const char16_t* first = vxGUIRender_GetStr(&g_players, 0);
        char16_t firstName[VXPLAYER_NAME_SIZE];
        rowName(first, firstName);
        if (!load(firstName)) errorBox(name);
        break;
    }
    freeList();
    // The toolkit keeps the name for the next start.
    stdString_WideCopy(vxGUI_playerName, VXGUI_PLAYER_NAME_SIZE, veskPlayer_GetCurrentName());
}

int vxGUIPlayer_Startup() {
    const tBitmap* main = vxGUI_aBitmaps[VXGUI_BM_MAIN];
    vxGUI_InitMenu(&g_choose, const_cast<tBitmap*>(main));
    vxGUI_InitMenu(&g_new, const_cast<tBitmap*>(main));
    return 1;
}

void vxGUIPlayer_Shutdown() {
    freeList();
    // The list box would otherwise keep pointing at the freed rows.
    g_chooseElements[kChooseList].list = nullptr;
}

tGUIMenu* vxGUIPlayer_GetChooseMenu() {
    return &g_choose;
}

tGUIMenu* vxGUIPlayer_GetNewMenu() {
    return &g_new;
}
