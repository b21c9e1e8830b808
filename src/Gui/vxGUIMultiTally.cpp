/*
 * Builds the score pages from the player slots and the team scores and runs each one as a modal
 * menu. vxGUIMultiTally_Show goes through the team page when the game flags ask for it, then fills
 * and runs one or two player pages. Every page passes through runPage, which sets up the countdown
 * in the shared state S that vxGUIMultiTally_Idle reads while the menu runs. The menu elements
 * point straight into text buffers in S, so a page must be filled before it runs and not refilled
 * until it ends. vxGUIMultiTally_Startup has to bind the menus first.
 */
#include "Gui/vxGUIMultiTally.h"

#include <algorithm>
#include <array>

#include "Gameplay/veskMulti.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxMode.h"
#include "Main/vxStrings.h"

namespace {

constexpr int kBmTally = 10; // "bkTally.bm" in the toolkit's table
constexpr int kRows = VXGUIMULTITALLY_PAGE_ROWS;
constexpr int kColumns = 5;
constexpr int kCellSize = 40;
// Both bits must be set; a slot with only one of them is left off the player pages.
constexpr uint32_t kInGame = PLAYERSLOT_OPEN | PLAYERSLOT_ID_KNOWN;
constexpr uint32_t kPlayersFirst = 0x200; // game flag: no team page

// ---- The player pages ----

enum {
    // Indices into g_playerElements. The cells run row by row, so row r, column c is kCells + r *
    // kColumns + c: with kCells at 7, the score (column 1) of row 2 is element 18. Adding a column
    // or row moves everything after it.
    kPlayerTitle = 0,
    kPlayerLevel = 1,
    kHeadings = 2,
    kCells = kHeadings + kColumns,
    kPage = kCells + kRows * kColumns,
    kPlayerCountdown,
    kPlayerQuit,
    kPlayerOk,
    kPlayerEnd,
};

// Each column starts where the one before it ends, as in 20 + 200 = 220 and 220 + 90 = 310, so a
// changed width means moving the columns to its right.
constexpr int kColumnX[kColumns] = {20, 220, 310, 400, 490};
constexpr int kColumnWidth[kColumns] = {200, 90, 90, 90, 90};
constexpr const char* kHeadingKeys[kColumns] = {"GUI_NAME", "GUI_SCORE", "GUI_KILLS", "GUI_DEATHS",
                                                "GUI_SUICIDES"};

constexpr std::array<tGUIElement, kPlayerEnd + 1> playerElements() {
    std::array<tGUIElement, kPlayerEnd + 1> e{};
    e[kPlayerTitle] = vxGUI_Text("GUI_MULTIPLAYER_SCORE", VXGUI_FONT_MEDIUM, {90, 15, 460, 30},
                                 GUI_ALIGN_CENTER_X);
    e[kPlayerLevel] = vxGUI_Text(nullptr, VXGUI_FONT_MEDIUM, {0, 50, 640, 30}, GUI_ALIGN_CENTER);
    for (int c = 0; c < kColumns; ++c) {
        e[kHeadings + c] =
            vxGUI_Text(kHeadingKeys[c], VXGUI_FONT_MEDIUM, {kColumnX[c], 90, kColumnWidth[c], 30});
        // Sixteen rows of 20 from y 120 end at 440, exactly where the buttons begin; there is no
        // room for another row.
        for (int r = 0; r < kRows; ++r)
            e[kCells + r * kColumns + c] = vxGUI_Text(
                nullptr, VXGUI_FONT_SMALL, {kColumnX[c], 120 + 20 * r, kColumnWidth[c], 20});
    }
    e[kPage] = vxGUI_Text(nullptr, VXGUI_FONT_MEDIUM, {550, 20, 90, 30});
    e[kPlayerCountdown] =
        vxGUI_Text(nullptr, VXGUI_FONT_MEDIUM, {245, 440, 150, 40}, GUI_ALIGN_CENTER);
    // The -1 here and the 1 of the OK button are the results by which runPage tells leaving from
    // going on.
    e[kPlayerQuit] = vxGUI_Button(-1, "GUI_QUIT", {0, 440, 150, 40});
    e[kPlayerOk] = vxGUI_Button(1, "GUI_OK", {490, 440, 150, 40});
    e[kPlayerEnd] = {.type = GUI_ELEMENT_END};
    return e;
}

// ---- The team page ----

enum {
    // Indices into g_teamElements. Each team row takes two neighbouring elements, the name at
    // kTeamCells + 2 * r and the score right after it.
    kTeamTitle = 0,
    kTeamLevel = 1,
    kTeamHeadings = 2,
    kTeamCells = 4,
    kTeamCountdown = kTeamCells + 2 * VESKMULTI_NUM_TEAMS,
    kTeamQuit,
    kTeamOk,
    kTeamEnd,
};

constexpr std::array<tGUIElement, kTeamEnd + 1> teamElements() {
    std::array<tGUIElement, kTeamEnd + 1> e{};
    e[kTeamTitle] =
        vxGUI_Text("GUI_TEAM_SCORE", VXGUI_FONT_MEDIUM, {0, 15, 640, 30}, GUI_ALIGN_CENTER_X);
    e[kTeamLevel] = vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {0, 50, 640, 30}, GUI_ALIGN_CENTER);
    e[kTeamHeadings] = vxGUI_Text("GUI_TEAM", VXGUI_FONT_MEDIUM, {150, 90, 210, 30});
    e[kTeamHeadings + 1] = vxGUI_Text("GUI_SCORE", VXGUI_FONT_MEDIUM, {360, 90, 90, 30});
    for (int r = 0; r < VESKMULTI_NUM_TEAMS; ++r) {
        e[kTeamCells + 2 * r] = vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {150, 120 + 30 * r, 210, 30});
        e[kTeamCells + 2 * r + 1] =
            vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {360, 120 + 30 * r, 90, 30});
    }
    e[kTeamCountdown] =
        vxGUI_Text(nullptr, VXGUI_FONT_MEDIUM, {245, 440, 150, 40}, GUI_ALIGN_CENTER);
    e[kTeamQuit] = vxGUI_Button(-1, "GUI_QUIT", {0, 440, 150, 40});
    e[kTeamOk] = vxGUI_Button(1, "GUI_OK", {490, 440, 150, 40});
    e[kTeamEnd] = {.type = GUI_ELEMENT_END};
    return e;
}

// Writable, because texts, fonts and the visibility of Quit change each time a page is shown.
auto g_playerElements = playerElements();
auto g_teamElements = teamElements();

constexpr tGUIMenu menuOf(tGUIElement* elements) {
    return {.elements = elements,
            .hintElement = -1,
            .cursorColor = VXGUI_CURSOR_COLOR,
            .frameColor = VXGUI_FRAME_COLOR,
            .checkBitmap = VXGUI_BM_CHECK,
            .idle = vxGUIMultiTally_Idle};
}

// Pages 1 and 2 show the same elements.
tGUIMenu g_page1 = menuOf(g_playerElements.data());
tGUIMenu g_page2 = menuOf(g_playerElements.data());
tGUIMenu g_teams = menuOf(g_teamElements.data());

// Static because the elements keep pointers to these buffers for as long as a menu may draw them.
struct tTallyState {
    int countdown;
    uint32_t start; // host clock, ms
    // Last whole second drawn, -1 before the first, so that the idle callback redraws only on a
    // change.
    int lastSecond;
    tGUIElement* countdownText;
    char16_t countdownBuffer[32];
    // Laid out like the cell elements: the text of row r, column c is cells[r * kColumns + c].
    char16_t cells[kRows * kColumns][kCellSize];
    char16_t teamScores[VESKMULTI_NUM_TEAMS][kCellSize];
};

tTallyState S{};

uint32_t now() {
    // Without a host clock the time stays 0, so no time ever passes and a countdown page waits for
    // a button.
    return stdPlatform_pHS && stdPlatform_pHS->clockMs ? stdPlatform_pHS->clockMs() : 0;
}

bool inGame(const tPlayerInfo& p) {
    return (p.flags & kInGame) == kInGame;
}

const char* teamKey(int team) {
    switch (team) {
    case 1:
        return "GUI_RED";
    case 2:
        return "GUI_GOLD";
    case 3:
        return "GUI_BLUE";
    case 4:
        return "GUI_GREEN";
    default:
        // Team 0 lands here, as does any number outside 1 to 4.
        return "GUI_NONE";
    }
}

void setCountdownText(int seconds) {
    stdString_WideFormat(S.countdownBuffer, 32, u"%d", seconds);
    if (S.countdownText) S.countdownText->text = S.countdownBuffer;
}

// Runs a page until it goes on (1) or the player leaves the game (-1).
int runPage(tGUIMenu* menu, tGUIElement* countdown, tGUIElement* quit) {
    quit->visible = S.countdown != 0;
    vxGUIRender_SetCancel(menu, quit);
    S.countdownText = countdown;
    for (;;) {
        // Set again on each pass, so a player who declines to leave gets the full 30 seconds back
        // and the time spent in the dialog does not count.
        S.start = now();
        S.lastSecond = -1;
        if (S.countdown)
            setCountdownText(VXGUIMULTITALLY_COUNTDOWN_MS / 1000);
        else
            countdown->text = nullptr;
        const int r = vxGUIRender_Run(menu);
        // Reached by OK and also by an expired countdown, for which the idle callback sets the
        // result to 1.
        if (r != -1) return 1;
        // A mode change ends every loop: nothing to ask then.
        if (vxMode_state.pending) return -1;
        char16_t title[VXGUIDIALOG_TEXT_SIZE];
        // Copied so that the title does not depend on the first looked-up string outliving the
        // second lookup.
        stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("GUI_ABORT_GAME"));
        if (vxGUIDialog_YesNo(title, vxStrings_Get("GUI_CONFIRM_ABORT"))) return -1;
    }
}

const uint8_t* tallyPalette() {
    const tBitmap* bm = vxGUI_aBitmaps[kBmTally];
    return bm ? bm->palette : nullptr;
}

// The players in the game, in tally order.
int sortedPlayers(int* out) {
    int count = 0;
    // The clamp keeps a bad slot count from running past veskPlayer_aSlots or past out, which must
    // hold VESKPLAYER_MAX_SLOTS entries.
    const int slots = std::clamp<int>(veskPlayer_values.numSlots, 0, VESKPLAYER_MAX_SLOTS);
    for (int i = 0; i < slots; ++i)
        if (inGame(veskPlayer_aSlots[i])) out[count++] = i;
    // Stable, so players equal in every figure stay in slot order.
    std::stable_sort(out, out + count, [](int a, int b) {
        return vxGUIMultiTally_ComparePlayers(&veskPlayer_aSlots[a], &veskPlayer_aSlots[b]) < 0;
    });
    return count;
}

// Shows the players from order[first] on, one per row. With 20 players and first at 16, rows 0 to
// 3 are filled and rows 4 to 15 are blanked, which clears what the first page left in the shared
// elements.
void fillPlayerPage(const int* order, int count, int first) {
    // The local slot's id: the level has closed by the time its scores
    // show, and the local player's record with it.
    const int local = veskPlayer_values.localSlot;
    // An id of 0 means no local player is known, and then no row is picked out.
    const uint32_t localId =
        local >= 0 && local < VESKPLAYER_MAX_SLOTS ? veskPlayer_aSlots[local].netId : 0;
    for (int r = 0; r < kRows; ++r) {
        tGUIElement* row = &g_playerElements[kCells + r * kColumns];
        char16_t* cell = S.cells[r * kColumns];
        const int n = first + r;
        if (n >= count) {
            for (int c = 0; c < kColumns; ++c) row[c].text = nullptr;
            continue;
        }
        const tPlayerInfo& p = veskPlayer_aSlots[order[n]];
        // Must follow the order of the headings after the name: score, kills, deaths, suicides.
        const int32_t values[kColumns - 1] = {p.score, p.kills, p.killed, p.suicides};
        stdString_WideCopy(cell, kCellSize, p.name);
        for (int c = 1; c < kColumns; ++c)
            stdString_WideFormat(cell + c * kCellSize, kCellSize, u"%d", values[c - 1]);
        const int font = localId && p.netId == localId ? VXGUI_FONT_SMALL + 1 : VXGUI_FONT_SMALL;
        for (int c = 0; c < kColumns; ++c) {
            row[c].text = cell + c * kCellSize;
            // Written for every filled row, since the row may still carry the local player's font
            // from an earlier fill.
            row[c].font = font;
        }
    }
}

} // namespace

int vxGUIMultiTally_ComparePlayers(const tPlayerInfo* a, const tPlayerInfo* b) {
    const bool ia = inGame(*a), ib = inGame(*b);
    if (ia != ib) return ia ? -1 : 1;
    // Compared rather than subtracted, so extreme scores cannot overflow. With scores level at 10,
    // a player with 5 kills comes before one with 3.
    if (a->score != b->score) return a->score > b->score ? -1 : 1;
    if (a->kills != b->kills) return a->kills > b->kills ? -1 : 1;
    if (a->killed != b->killed) return a->killed < b->killed ? -1 : 1;
    if (a->suicides != b->suicides) return a->suicides < b->suicides ? -1 : 1;
    return 0;
}

int vxGUIMultiTally_CompareTeams(int scoreA, int scoreB) {
    return scoreA == scoreB ? 0 : scoreA > scoreB ? -1 : 1;
}

void vxGUIMultiTally_Idle(tGUIMenu* menu) {
    if (!S.countdown) return;
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x100 gives 512
    // ms.
    const uint32_t passed = now() - S.start;
    if (passed > (uint32_t)VXGUIMULTITALLY_COUNTDOWN_MS) {
        menu->result = 1;
        return;
    }
    const int second = (int)(passed / 1000);
    if (second == S.lastSecond) return;
    S.lastSecond = second;
    // Counts down in whole seconds: 4200 ms in, second is 4 and the text reads 26. At exactly
    // 30000 ms it reads 0, and the page ends just after.
    setCountdownText(VXGUIMULTITALLY_COUNTDOWN_MS / 1000 - second);
    if (S.countdownText) vxGUIRender_DrawElement(S.countdownText, menu, 1);
}

int vxGUIMultiTally_ShowTeams(int countdown) {
    S.countdown = countdown;
    // Remembers whether the display was opened here, so that one the caller already had open is
    // left open at the end.
    const int opened = !vxGUI_IsDisplayOpen() && vxGUI_OpenDisplay(tallyPalette());
    g_teamElements[kTeamLevel].text = vxGUI_GetLevelTitle();

    // A team is listed once a slot with a known id belongs to it. This is looser than inGame, as
    // the slot need not be open.
    bool shown[VESKMULTI_NUM_TEAMS] = {};
    const int slots = std::clamp<int>(veskPlayer_values.numSlots, 0, VESKPLAYER_MAX_SLOTS);
    for (int i = 0; i < slots; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        if ((p.flags & PLAYERSLOT_ID_KNOWN) && p.team >= 0 && p.team < VESKMULTI_NUM_TEAMS)
            shown[p.team] = true;
    }
    int order[VESKMULTI_NUM_TEAMS];
    int count = 0;
    for (int t = 0; t < VESKMULTI_NUM_TEAMS; ++t)
        if (shown[t]) order[count++] = t;
    // Teams with equal scores keep the order of their numbers.
    std::stable_sort(order, order + count, [](int a, int b) {
        return vxGUIMultiTally_CompareTeams(veskMulti_state.teamScores[a],
                                            veskMulti_state.teamScores[b]) < 0;
    });
    for (int r = 0; r < VESKMULTI_NUM_TEAMS; ++r) {
        tGUIElement* name = &g_teamElements[kTeamCells + 2 * r];
        if (r >= count) {
            name[0].text = name[1].text = nullptr;
            continue;
        }
        name[0].text = vxGUI_Translate(teamKey(order[r]));
        // The buffer goes by row r, the score by team order[r]; the two differ as soon as sorting
        // moves a team.
        stdString_WideFormat(S.teamScores[r], kCellSize, u"%d",
                             veskMulti_state.teamScores[order[r]]);
        name[1].text = S.teamScores[r];
    }
    const int r = runPage(&g_teams, &g_teamElements[kTeamCountdown], &g_teamElements[kTeamQuit]);
    if (opened) vxGUI_CloseDisplay();
    return r;
}

int vxGUIMultiTally_Show(int countdown) {
    S.countdown = countdown;
    const uint32_t flags = veskMulti_state.gameFlags;
    // Leaving from the team page ends the whole tally, and the player pages are not shown.
    if ((flags & MULTI_TEAMS) && !(flags & kPlayersFirst))
        if (vxGUIMultiTally_ShowTeams(countdown) == -1) return -1;
    S.countdown = countdown;
    const int opened = !vxGUI_IsDisplayOpen() && vxGUI_OpenDisplay(tallyPalette());
    g_playerElements[kPlayerLevel].text = vxGUI_GetLevelTitle();

    int order[VESKPLAYER_MAX_SLOTS];
    const int count = sortedPlayers(order);
    tGUIElement* page = &g_playerElements[kPage];
    fillPlayerPage(order, count, 0);
    page->text = count > kRows ? vxGUI_Translate("GUI_PAGE1") : nullptr;
    tGUIElement* countdownText = &g_playerElements[kPlayerCountdown];
    tGUIElement* quit = &g_playerElements[kPlayerQuit];
    int r = runPage(&g_page1, countdownText, quit);
    if (r == 1 && count > kRows) {
        // Safe to refill only now that the first page has ended, because both pages draw from the
        // same elements and cell buffers.
        fillPlayerPage(order, count, kRows);
        page->text = vxGUI_Translate("GUI_PAGE2");
        r = runPage(&g_page2, countdownText, quit);
    }
    if (opened) vxGUI_CloseDisplay();
    return r;
}

int vxGUIMultiTally_Startup() {
    // Read once here, so the bitmap table must be filled before this call.
    tBitmap* bm = vxGUI_aBitmaps[kBmTally];
    vxGUI_InitMenu(&g_page1, bm);
    vxGUI_InitMenu(&g_page2, bm);
    vxGUI_InitMenu(&g_teams, bm);
    vxGUIRender_SetDefault(&g_page1, &g_playerElements[kPlayerOk]);
    vxGUIRender_SetDefault(&g_page2, &g_playerElements[kPlayerOk]);
    vxGUIRender_SetDefault(&g_teams, &g_teamElements[kTeamOk]);
    return 1;
}

// Nothing to free here: menus, elements and texts are all static.
void vxGUIMultiTally_Shutdown() {}

tGUIMenu* vxGUIMultiTally_GetPlayerMenu() {
    return &g_page1;
}

tGUIMenu* vxGUIMultiTally_GetTeamMenu() {
    return &g_teams;
}
