/*
 * Runs the multiplayer menus: the hub leads to joining, hosting or editing characters, and both
 * joining and hosting first open a connection picked in the provider menu. While the session menu
 * runs, its idle function refreshes the game list; the picked game is remembered by its instance
 * id and goes through version, name and character steps before the join and the level start. A
 * separate wait menu repeats the join request until the paused flag clears, the session closes,
 * the host refuses or the player cancels. Connecting, listing, joining and starting go through the
 * vxGUIMulti_net table. Start-up has to run before any menu, since it fills an empty table,
 * prepares the menus and fetches the wait texts; shutdown saves the typed address and frees the
 * lists.
 */
#include "Gui/vxGUIMulti.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Engine/veskMain.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNet.h"
#include "Gameplay/veskNetDriver.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdRand.h"
#include "General/stdRegistry.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIBuildLoad.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIHost.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxEpisode.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "Main/vxStrings.h"
#include "Platform/stdComm.h"
#include "Platform/stdWindow.h"

// The calls the menus make into the network and the game. A null openConnection means the table is
// still unfilled, and start-up then fills it; a table set earlier is kept.
tGUIMultiNet vxGUIMulti_net;

namespace {

const int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};

constexpr tGUIElement text(const char* key, tRect rect, int font = VXGUI_FONT_SMALL,
                           int align = 0) {
    return {.type = GUI_ELEMENT_TEXT, .font = font, .key = key, .value = align, .rect = rect};
}

constexpr tGUIElement title() {
    return text("GUI_MULTIPLAYER", {20, VXGUI_TITLE_TOP, 600, VXGUI_TITLE_HEIGHT},
                VXGUI_FONT_TITLE);
}

constexpr tGUIElement button(int id, const char* key, tRect rect) {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = id,
            .font = VXGUI_FONT_MEDIUM,
            .key = key,
            .value = GUI_ALIGN_CENTER,
            .rect = rect};
}

constexpr tGUIElement okButton() {
    return button(1, "GUI_OK", {420, 430, 200, 40});
}

constexpr tGUIElement cancelButton() {
    return button(-1, "GUI_CANCEL", {20, 430, 200, 40});
}

constexpr tGUIElement end() {
    return {.type = GUI_ELEMENT_END};
}

// ---- The menus ----

tGUIElement g_hubElements[] = {
    title(),
    button(VXGUIMULTI_JOIN, "GUI_JOINGAME", {80, 80, 200, 40}),
    button(VXGUIMULTI_START, "GUI_STARTGAME", {360, 80, 200, 40}),
    button(VXGUIMULTI_CHARACTERS, "GUI_MULTIPLAYER_CHARACTERS", {170, 120, 300, 40}),
    cancelButton(),
    end()};
// An index into g_hubElements, counted from the title at 0, so it has to move when an element is
// added before Cancel.
enum { kHubCancel = 4 };

tGUIElement g_providerElements[] = {
    text(nullptr, {0, 410, 640, 20}, VXGUI_FONT_SMALL, GUI_ALIGN_CENTER),
    title(),
    text("GUI_CHOOSEAPROVIDER", {170, 130, 470, 40}),
    {.type = GUI_ELEMENT_LISTBOX,
     .id = 1,
     .font = VXGUI_FONT_SMALL,
     .rect = {100, 180, 440, 110},
     .hintKey = "GUI_PROVIDER_HINT",
     .extra = kListArrows},
    okButton(),
    cancelButton(),
    end()};
// Indexes into g_providerElements, where 0 is the empty text line that the menu uses for hints.
enum { kProviderList = 3, kProviderOk = 4, kProviderCancel = 5 };

// The address lasts from one join to the next and is stored at shutdown, while the password is
// emptied at the start of each join.
char16_t g_address[VXGUIMULTI_ADDRESS_SIZE];
char16_t g_password[VXGUIMULTI_PASSWORD_SIZE];
// The three detail lines point straight into these buffers, so they have to outlive each run of
// the session menu.
char16_t g_details[3][VXGUIMULTI_DETAIL_SIZE];

// The two text boxes take their capacity in .value and write into g_address and g_password. The
// enum below indexes this array, so the order of both has to match.
tGUIElement g_sessionElements[] = {text(nullptr, {0, 0, 640, 8}),
                                   title(),
                                   text("GUINET_ADDRESS", {20, 90, 140, 20}),
                                   {.type = GUI_ELEMENT_TEXTBOX,
                                    .font = VXGUI_FONT_SMALL,
                                    .value = VXGUIMULTI_ADDRESS_SIZE,
                                    .rect = {170, 90, 320, 20},
                                    .buffer = g_address},
                                   text("GUI_CHOOSEAGAME", {170, 120, 450, 20}),
                                   {.type = GUI_ELEMENT_LISTBOX,
                                    .id = 1,
                                    .font = VXGUI_FONT_SMALL,
                                    .rect = {170, 150, 320, 110},
                                    .activate = vxGUIMulti_ClickSession,
                                    .extra = kListArrows},
                                   text("GUINET_PASSWORD", {170, 280, 100, 20}),
                                   {.type = GUI_ELEMENT_TEXTBOX,
                                    .font = VXGUI_FONT_SMALL,
                                    .value = VXGUIMULTI_PASSWORD_SIZE,
                                    .rect = {280, 275, 210, 20},
                                    .buffer = g_password,
                                    .masked = 1},
                                   text(nullptr, {10, 305, 620, 40}, 1),
                                   text(nullptr, {10, 345, 620, 40}, 0),
                                   text(nullptr, {10, 385, 620, 40}, 0),
                                   okButton(),
                                   cancelButton(),
                                   end()};
// Positions in g_sessionElements. The three detail lines have to stay next to each other, because
// they are reached as kDetail1 + 0, 1 and 2, which are elements 8, 9 and 10.
enum {
    kAddress = 3,
    kGames = 5,
    kPasswordLabel = 6,
    kPassword = 7,
    kDetail1 = 8,
    kSessionOk = 11,
    kSessionCancel = 12
};

tGUIElement g_waitElements[] = {
    title(), text(nullptr, {0, 210, 640, 40}, VXGUI_FONT_MEDIUM, GUI_ALIGN_CENTER), cancelButton(),
    end()};
enum { kWaitStatus = 1, kWaitCancel = 2 };

// The hint is an element index: the provider and session menus give their empty first text line,
// while the hub and the wait menu have none and pass -1.
constexpr tGUIMenu menuOf(tGUIElement* elements, int hint) {
    return {.elements = elements,
            .hintElement = hint,
            .cursorColor = VXGUI_CURSOR_COLOR,
            .frameColor = VXGUI_FRAME_COLOR,
            .checkBitmap = VXGUI_BM_CHECK};
}

tGUIMenu g_hub = menuOf(g_hubElements, -1);
tGUIMenu g_providers = menuOf(g_providerElements, 0);
tGUIMenu g_sessions = menuOf(g_sessionElements, 0);
tGUIMenu g_wait = menuOf(g_waitElements, -1);

// ---- Screen state ----

struct tMultiScreenState {
    // Set once both string lists exist, so they are created a single time and shutdown knows
    // whether there is anything to free.
    int haveLists;
    tGUIStrList providers, games;
    int chosen; // an instance is remembered
    // The picked game is kept by its 16-byte id and not by its row, because a new listing can put
    // the same game on another row.
    uint8_t instance[16];
    int listed; // a listing went out since the menu opened
    // Host clock time of the last listing; it has a meaning only while listed is set.
    uint32_t lastList;
    int quickList; // the last listing went to new targets
    // The address last handed to setEnumTargets, in narrow characters, for comparing with what is
    // typed now.
    char targets[VXGUIMULTI_ADDRESS_SIZE];
    uint32_t nextRequest; // host clock
    const char* refusal;  // the text of a refused join, shown after the wait
};
tMultiScreenState g{};

// The wait's texts, translated once a start-up: a status may come often.
const char16_t* g_textWaiting;
const char16_t* g_textJoiningOk;
const char16_t* g_textJoiningBusy;

// The value is 32-bit milliseconds and wraps, so the callers compare times by their difference and
// not directly.
uint32_t now() {
    return stdPlatform_pHS->clockMs();
}

// ---- The game's own calls ----

int sessionOpen() {
    return veskNet_state.sessionOpen;
}

void setLimits(int32_t scoreLimit, uint32_t timeLimit) {
    veskMulti_state.scoreLimit = scoreLimit;
    veskMulti_state.timeLimit = timeLimit;
}

int startGame(const char* episode, const char* level) {
    return vxMode_StartMultiplayerGame(episode, level);
}

int chooseCharacter(tPlayerCharacter* out, const char* episode, const char* level, int minRank,
                    int maxRank, int zarnOnly) {
    return vxGUIBuildLoad_ShowChoose(out, episode, level, minRank, maxRank, zarnOnly);
}

void receive() {
    veskNet_Receive();
}

// ---- Helpers ----

void box(const char* titleKey, const char* textKey) {
    // The caption is copied before the second lookup, so it does not depend on how long the first
    // looked-up text stays valid.
    char16_t caption[VXGUIDIALOG_TEXT_SIZE];
    stdString_WideCopy(caption, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get(titleKey));
    vxGUIDialog_Message(caption, vxStrings_Get(textKey));
}

const tBitmap* background() {
    return vxGUI_FindBitmap("bkMulti");
}

// Takes the background's palette when it has one, else the current one. The result says whether a
// display was opened here, and the callers close it only then.
int openDisplay() {
    const tBitmap* bm = background();
    return vxGUI_OpenDisplay(bm && bm->palette ? bm->palette : vxGUIRender_GetPalette());
}

// Drawn at once only while its menu runs; otherwise its next run draws it.
void setText(tGUIElement* e, tGUIMenu* menu, const char16_t* text) {
    // The element keeps the pointer and not a copy, so the text has to stay in place for as long
    // as the element may be drawn.
    e->text = text;
    if (vxGUIRender_GetCurrentMenu() == menu) vxGUIRender_DrawElement(e, menu, 1);
}

// SetVisible is used only while the menu runs; before that, setting the flag is enough, as the
// next run draws from it.
void setShown(tGUIElement* e, tGUIMenu* menu, int shown) {
    if (vxGUIRender_GetCurrentMenu() == menu)
        vxGUIRender_SetVisible(e, menu, shown);
    else
        e->visible = shown ? 1 : 0;
}

void ensureLists() {
    if (g.haveLists) return;
    vxGUIRender_NewStrList(&g.providers, 4, 1);
    vxGUIRender_NewStrList(&g.games, 8, 1);
    g.haveLists = 1;
}

// Expects out to be a buffer of VXGUIMULTI_DETAIL_SIZE. After 5 characters, the space goes to
// index 5, the terminator to 6, and the new text is copied from 6 with the remaining size. Empty
// text gets no leading space, and a full buffer is left as it is.
void appendKey(char16_t* out, const char* key) {
    const int n = stdString_WideLength(out);
    if (n > 0 && n < VXGUIMULTI_DETAIL_SIZE - 1) out[n] = u' ', out[n + 1] = 0;
    const int m = stdString_WideLength(out);
    stdString_WideCopy(out + m, VXGUIMULTI_DETAIL_SIZE - m, vxStrings_Get(key));
}

// The provider menu over the platform's connections, then the connection
// opened. 1 when connected.
int connect() {
    ensureLists();
    vxGUIRender_ClearStrList(&g.providers);
    // Each row's value is its connection index, which openConnection gets back below.
    for (int i = 0; i < stdComm_pState->numConnections; ++i)
        vxGUIRender_AddStr(&g.providers, stdComm_pState->aConnections[i].name, i);
    vxGUIRender_AttachStrList(&g_providerElements[kProviderList], &g.providers);
    g_providerElements[kProviderList].value = 0;
    vxGUIRender_SetDefault(&g_providers, &g_providerElements[kProviderOk]);
    vxGUIRender_SetCancel(&g_providers, &g_providerElements[kProviderCancel]);
    if (vxGUIRender_Run(&g_providers) != 1) return 0;
    const tGUIListItem* item = vxGUIRender_GetSelected(&g_providerElements[kProviderList]);
    // OK can be pressed with nothing selected, for instance when the platform offers no
    // connections.
    if (!item) {
        box("GUINET_NETERROR", "GUINET_NOTAVAIL");
        return 0;
    }
    const int r = vxGUIMulti_net.openConnection(item->value);
    if (r == STDCOMM_OK) return 1;
    box("GUINET_NETERROR", r == STDCOMM_ERR_UNAVAILABLE ? "GUINET_NOTAVAIL" : "GUINET_NOCONNECT");
    return 0;
}

// Puts in one blank row of value -1, which names no session, so the list is not empty before the
// first listing arrives. Showing details for -1 also forgets the chosen game and hides the
// password entry and OK.
void clearSessions() {
    vxGUIRender_ClearStrList(&g.games);
    vxGUIRender_AddStr(&g.games, u"", -1);
    vxGUIRender_AttachStrList(&g_sessionElements[kGames], &g.games);
    g_sessionElements[kGames].value = 0;
    g_sessionElements[kGames].disabled = 0;
    vxGUIMulti_ShowSessionDetails(-1);
}

// The typed address as the listing's targets, when it changed: 1 then.
int applyTargets() {
    char targets[VXGUIMULTI_ADDRESS_SIZE];
    stdString_WideToChar(targets, g_address, sizeof targets);
    // Until the first listing, the targets are applied even when they are equal. With an empty
    // address, both strings are "" and would match, yet the call is still needed to replace the
    // targets of an earlier join.
    if (g.listed && strcmp(targets, g.targets) == 0) return 0;
    snprintf(g.targets, sizeof g.targets, "%s", targets);
    // A name that does not resolve leaves the LAN search.
    vxGUIMulti_net.setEnumTargets(targets, 1);
    return 1;
}

// OK on a listed game: 1 when its level starts, 0 when the session menu
// should run again.
int joinChosen() {
    const int n = vxGUIMulti_ChosenSession();
    // A result of -1, here and when the level fails to start, makes join leave the session menu
    // and close the connection.
    if (n < 0) return -1;
    // A copy and not a reference, because the session array may change while the boxes and
    // character screens below are up.
    const tCommSession s = stdComm_pState->aSessions[n];
    // The low 16 bits carry the version and the upper bits are ignored, so 0x00020007 compares as
    // 7.
    if ((s.user3Low & 0xFFFFu) != VESKNET_VERSION) {
        box("GUINET_JOINERROR", "GUINET_WRONGVERSION");
        return 0;
    }
    char episode[VXEPISODE_NAME_SIZE], level[VXEPISODE_FILE_SIZE];
    snprintf(episode, sizeof episode, "%s", s.text1);
    snprintf(level, sizeof level, "%s", s.text2);
    // The check gets the session's own strings and not the copies, which snprintf may have cut
    // short.
    if (!vxGUIMulti_CheckGameNames(s.text1, s.text2)) {
        box("GUINET_JOINERROR", "GUINET_WRONGLEVEL");
        return 0;
    }
    tPlayerCharacter character{};
    // The host's rank limit is in the low 16 bits of user3High; the character chooser gets the
    // range from 0 to it.
    const int maxRank = (int)(s.user3High & 0xFFFFu);
    if (vxGUIMulti_net.chooseCharacter(&character, episode, level, 0, maxRank,
                                       (s.user2 & VXGUIHOST_RANKED_ONLY) != 0) != 1)
        return 0;
    // The list may have moved under the character screens.
    const int row = vxGUIMulti_ChosenSession();
    // The game is looked up again by its instance id. If it was on row 2 and is now on row 0, row
    // 0 is joined; if it has gone, the session menu comes back.
    if (row < 0) return 0;
    const int r = vxGUIMulti_net.joinSession(row, g_password);
    if (r == STDCOMM_OK) {
        // Listing stops and the joined game is set up before the level starts.
        vxGUIMulti_net.stopEnumSessions();
        vxGUIMulti_net.initJoinedGame(s.user4);
        if (vxGUIMulti_net.startGame(episode, level)) return 1;
        return -1;
    }
    box("GUINET_JOINERROR", r == STDCOMM_ERR_NONEWPLAYERS      ? "GUINET_GAMEFULL"
                            : r == STDCOMM_ERR_INVALIDPASSWORD ? "GUINET_WRONGPASSWORD"
                                                               : "GUINET_NOGAMECONNECT");
    return 0;
}

int join() {
    if (!connect()) return -1;
    ensureLists();
    clearSessions();
    // These resets make every visit start afresh: with listed at 0, the first idle call lists at
    // once, without waiting for a period, and applies the address again.
    g_password[0] = 0;
    g.listed = 0;
    g.targets[0] = 0;
    g_sessions.idle = vxGUIMulti_RefreshSessions;
    vxGUIRender_SetDefault(&g_sessions, &g_sessionElements[kSessionOk]);
    vxGUIRender_SetCancel(&g_sessions, &g_sessionElements[kSessionCancel]);
    for (;;) {
        // The address, the first entry, has the focus: typing it comes first.
        const int r = vxGUIRender_Run(&g_sessions);
        if (r != 1) break;
        const int joined = joinChosen();
        // On success the connection stays open for the game; every other way out of the loop goes
        // through the two calls below it.
        if (joined == 1) return 1;
        if (joined < 0) break;
        // The session menu is not run again once a mode change is pending.
        if (vxMode_state.pending) break;
    }
    vxGUIMulti_net.stopEnumSessions();
    vxGUIMulti_net.closeConnection();
    return -1;
}

int host() {
    if (!connect()) return -1;
    // Each new game is named after the player who hosts it; a name typed on
    // the settings screen then lasts while it comes back.
    tHostSettings& settings = vxGUIHost_settings;
    vxStrings_Format(settings.gameName, VXGUIHOST_NAME_SIZE, "GUI_DEFAULT_GAME_NAME", "s",
                     veskPlayer_GetCurrentName());
    for (;;) {
        tHostSession s{};
        if (vxGUIHost_Show(&s) != 1) break;
        // The limits are stored before createGame, so they are in place when the session comes up.
        vxGUIMulti_net.setLimits(s.scoreLimit, s.timeLimit);
        tPlayerCharacter character{};
        if (vxGUIMulti_net.chooseCharacter(&character, s.episode, s.level, 0, s.maxRank,
                                           (s.gameFlags & VXGUIHOST_RANKED_ONLY) != 0) != 1) {
            // Backing out of the character choice returns to the settings screen, unless a mode
            // change is pending.
            if (vxMode_state.pending) break;
            continue;
        }
        const int r =
            vxGUIMulti_net.createGame(s.name, s.password, s.episode, s.level, s.maxPlayers,
                                      s.sessionFlags, s.gameFlags, s.tickRate, s.maxRank);
        if (r == STDCOMM_OK) {
            // A created game whose level does not start ends the loop, and the connection is
            // closed below.
            if (vxGUIMulti_net.startGame(s.episode, s.level)) return 1;
            break;
        }
        box("GUINET_HOSTERROR",
            r == STDCOMM_ERR_USERCANCEL ? "GUINET_USERCANCEL" : "GUINET_NOCONNECT");
        if (vxMode_state.pending) break;
    }
    vxGUIMulti_net.closeConnection();
    return -1;
}

} // namespace

// Replaces the whole table with the game's own functions, so anything set in it before is lost.
void vxGUIMulti_ResetNet() {
    vxGUIMulti_net = {
        .openConnection = veskNet_OpenConnection,
        .closeConnection = veskNet_CloseConnection,
        .setEnumTargets = stdComm_SetEnumTargets,
        .enumSessions = veskNet_EnumSessions,
        .stopEnumSessions = veskNet_StopEnumSessions,
        .joinSession = veskNet_JoinSession,
        .initJoinedGame = veskMulti_InitJoinedGame,
        .createGame = veskMulti_CreateGame,
        .setLimits = setLimits,
        .sessionOpen = sessionOpen,
        .sendJoinRequest = veskMulti_SendJoinRequest,
        .receive = receive,
        .stopReceive = veskNetMsg_StopReceive,
        .random = stdRand_Next,
        .chooseCharacter = chooseCharacter,
        .startGame = startGame,
    };
}

int vxGUIMulti_Startup() {
    // Only an empty table is filled, so calls put in before start-up stay in use.
    if (!vxGUIMulti_net.openConnection) vxGUIMulti_ResetNet();
    for (tGUIMenu* m : {&g_hub, &g_providers, &g_sessions, &g_wait})
        vxGUI_InitMenu(m, vxGUI_FindBitmap("bkMulti"));
    g_textWaiting = vxGUI_Translate("GUI_SYNCHRONIZING");
    g_textJoiningOk = vxGUI_Translate("GUINET_JOININGOK");
    g_textJoiningBusy = vxGUI_Translate("GUINET_JOININGBUSY");
    char address[VXGUIMULTI_ADDRESS_SIZE];
    // With no stored address the box starts empty.
    stdRegistry_ReadString("joinAddress", address, sizeof address, "");
    stdString_CharToWide(g_address, address, VXGUIMULTI_ADDRESS_SIZE);
    return 1;
}

void vxGUIMulti_Shutdown() {
    char address[VXGUIMULTI_ADDRESS_SIZE];
    stdString_WideToChar(address, g_address, sizeof address);
    stdRegistry_WriteString("joinAddress", address);
    if (g.haveLists) {
        vxGUIRender_FreeStrList(&g.providers);
        vxGUIRender_FreeStrList(&g.games);
        // The elements are static and outlive the lists, so their pointers are cleared to keep
        // them from reaching freed memory.
        g_providerElements[kProviderList].list = nullptr;
        g_sessionElements[kGames].list = nullptr;
    }
    // Clearing haveLists as well lets the next run create the lists again.
    g = {};
    g_textWaiting = g_textJoiningOk = g_textJoiningBusy = nullptr;
    for (tGUIMenu* m : {&g_hub, &g_providers, &g_sessions, &g_wait})
        m->returnElement = m->escapeElement = nullptr;
}

// Returns 1 once a join or a hosted game has started its level, else -1. A failed or cancelled
// join or host leads back to the hub, and only Cancel, a pending mode change or success ends the
// loop.
int vxGUIMulti_Show() {
    const int opened = openDisplay();
    int result = -1;
    for (;;) {
        if (vxMode_state.pending) break;
        vxGUIRender_SetCancel(&g_hub, &g_hubElements[kHubCancel]);
        const int r = vxGUIRender_Run(&g_hub);
        if (r == VXGUIMULTI_JOIN) {
            if (join() == 1) result = 1;
        } else if (r == VXGUIMULTI_START) {
            if (host() == 1) result = 1;
        } else if (r == VXGUIMULTI_CHARACTERS) {
            vxGUIBuildLoad_ShowEdit();
        } else {
            break;
        }
        if (result == 1) break;
    }
    if (opened) vxGUI_CloseDisplay();
    return result;
}

// Turns the remembered id into its row in the current listing, or -1 when no game is chosen or it
// is no longer listed. A game picked on row 3 that now sits on row 1 gives 1.
int vxGUIMulti_ChosenSession() {
    if (!g.chosen) return -1;
    for (int i = 0; i < stdComm_pState->numSessions && i < STDCOMM_MAX_SESSIONS; ++i)
        if (memcmp(stdComm_pState->aSessions[i].instance, g.instance, 16) == 0) return i;
    return -1;
}

// Both names come from another machine's session, so they have to be plain names short enough for
// the local buffers, with one place left for the terminator. The episode must also be in a fresh
// listing; the level is checked for its form alone.
int vxGUIMulti_CheckGameNames(const char* episode, const char* level) {
    if (!episode || !level || !stdPath_IsPlainName(episode, VXEPISODE_NAME_SIZE - 1) ||
        !stdPath_IsPlainName(level, VXEPISODE_FILE_SIZE - 1))
        return 0;
    vxEpisode_Enumerate();
    for (int i = 0; i < vxEpisode_numListed && i < VXEPISODE_MAX_LISTED; ++i)
        if (strcmp(vxEpisode_aList[i].name, episode) == 0) return 1;
    return 0;
}

// Besides filling the detail lines, this sets which game is chosen: a valid row stores its
// instance id, and any other number forgets the choice and hides the password entry and OK.
void vxGUIMulti_ShowSessionDetails(int n) {
    tGUIMenu* menu = &g_sessions;
    tGUIElement* e = g_sessionElements;
    const bool valid = n >= 0 && n < stdComm_pState->numSessions && n < STDCOMM_MAX_SESSIONS;
    if (!valid) {
        for (auto& d : g_details) d[0] = 0;
        g.chosen = 0;
        for (int i = 0; i < 3; ++i) setText(&e[kDetail1 + i], menu, nullptr);
        setShown(&e[kPasswordLabel], menu, 0);
        setShown(&e[kPassword], menu, 0);
        setShown(&e[kSessionOk], menu, 0);
        return;
    }
    const tCommSession& s = stdComm_pState->aSessions[n];
    memcpy(g.instance, s.instance, 16);
    g.chosen = 1;
    const uint32_t flags = s.user2;
    // In these format codes, s takes wide text, such as the session name, and S takes narrow text,
    // such as the episode and level names.
    vxStrings_Format(g_details[0], VXGUIMULTI_DETAIL_SIZE, "GUI_LEVEL", "sSS", s.name, s.text1,
                     s.text2);
    const bool password = (s.flags & STDCOMM_SESSION_PASSWORDREQUIRED) != 0;
    const bool closed = (s.flags & STDCOMM_SESSION_JOINDISABLED) != 0;
    // A closed game shows the closed text in place of the player count and its password and team
    // notes, and its OK button is hidden below.
    if (closed) {
        stdString_WideCopy(g_details[1], VXGUIMULTI_DETAIL_SIZE,
                           vxStrings_Get("GUINET_GAMECLOSED"));
    } else {
        vxStrings_Format(g_details[1], VXGUIMULTI_DETAIL_SIZE, "GUINET_NUMPLAYERS", "dd",
                         (int)s.currentPlayers, (int)s.maxPlayers);
        if (password) appendKey(g_details[1], "GUINET_GAMEPASSWORD");
        if (flags & 0x1) appendKey(g_details[1], "GUINET_GAMETEAM");
    }
    // The saber flag wins over the ranked flag for the type text, but the maximum rank is added
    // for any ranked game. With both set, the line reads saber only, followed by the rank.
    const char* type = (flags & VXGUIHOST_SABER_ONLY)    ? "GUINET_GAMESABERONLY"
                       : (flags & VXGUIHOST_RANKED_ONLY) ? "GUINET_GAMEZARNONLY"
                                                         : "GUINET_GAMEPERSONALITIES";
    stdString_WideCopy(g_details[2], VXGUIMULTI_DETAIL_SIZE, vxStrings_Get(type));
    if (flags & VXGUIHOST_RANKED_ONLY) {
        const int rank = (int)(s.user3High & 0xFFFFu);
        char key[32];
        // The rank number picks the text key, so rank 3 looks up RANK_3_L.
        snprintf(key, sizeof key, "RANK_%d_L", rank);
        char16_t rankName[64];
        stdString_WideCopy(rankName, 64, vxStrings_Get(key));
        char16_t line[VXGUIMULTI_DETAIL_SIZE];
        vxStrings_Format(line, VXGUIMULTI_DETAIL_SIZE, "GUINET_MAXRANK", "sd", rankName, rank);
        const int m = stdString_WideLength(g_details[2]);
        // Needs room for the space, at least one character and the terminator: at the largest m
        // allowed, SIZE - 3, the copy after the space has 2 places left.
        if (m < VXGUIMULTI_DETAIL_SIZE - 2) {
            g_details[2][m] = u' ';
            stdString_WideCopy(g_details[2] + m + 1, VXGUIMULTI_DETAIL_SIZE - m - 1, line);
        }
    }
    for (int i = 0; i < 3; ++i) setText(&e[kDetail1 + i], menu, g_details[i]);
    setShown(&e[kPasswordLabel], menu, password);
    setShown(&e[kPassword], menu, password);
    setShown(&e[kSessionOk], menu, !closed);
}

// Returns -1 on escape, 0 to stay in the menu, and 1, the same result as OK, for a double click on
// a game that can be joined.
int vxGUIMulti_ClickSession(tGUIElement* e, tGUIMenu*, int, int, int doubleClick) {
    if (e->state.escape) return -1;
    if (e->disabled) return 0;
    // A row's value is its session; the empty row before the first listing
    // and the no-games row name none.
    const tGUIListItem* item = vxGUIRender_GetSelected(e);
    vxGUIMulti_ShowSessionDetails(item ? item->value : -1);
    // OK is hidden for a closed game, so its visibility also stops a double click from joining
    // one.
    const bool joinable = g.chosen && g_sessionElements[kSessionOk].visible;
    return doubleClick && joinable ? 1 : 0;
}

// The session menu's idle function: it lists games at most once a period, rebuilds the rows and
// restores the choice. Nothing is listed while the application is inactive.
void vxGUIMulti_RefreshSessions(tGUIMenu* menu) {
    if (!stdWindow_IsAppActive()) return;
    const uint32_t t = now();
    const uint32_t period = g.quickList ? VXGUIMULTI_FIRST_LIST_MS : VXGUIMULTI_LIST_MS;
    // The unsigned difference holds across the clock's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    if (g.listed && t - g.lastList < period) return;
    // The answers to a listing come with the next one: after new targets
    // it comes soon.
    g.quickList = applyTargets();
    // Set after applyTargets, which relies on the old value to recognise the first listing.
    g.listed = 1;
    g.lastList = t;
    const int r = vxGUIMulti_net.enumSessions(1, g_password);
    // A failed listing ends the session menu with -1, and join then closes the connection. A
    // cancel by the user gets no message box.
    if (r != STDCOMM_OK) {
        if (r != STDCOMM_ERR_USERCANCEL) box("GUINET_JOINERROR", "GUINET_NOCONNECT");
        menu->result = -1;
        return;
    }
    tGUIElement* list = &g_sessionElements[kGames];
    vxGUIRender_ClearStrList(&g.games);
    const int count = stdComm_pState->numSessions < STDCOMM_MAX_SESSIONS
                          ? stdComm_pState->numSessions
                          : STDCOMM_MAX_SESSIONS;
    for (int i = 0; i < count; ++i)
        vxGUIRender_AddStr(&g.games, stdComm_pState->aSessions[i].name, i);
    if (count == 0) vxGUIRender_AddStr(&g.games, vxGUI_Translate("GUI_NOGAMESTOJOIN"), -1);
    vxGUIRender_AttachStrList(list, &g.games);
    // With no games, the single message row has value -1 and the list is disabled, so clicks on it
    // do nothing.
    list->disabled = count == 0;
    // The list always shows a row chosen: while no game is, or the chosen
    // one has gone, that is the first game, with its details and OK.
    int chosen = vxGUIMulti_ChosenSession();
    if (chosen < 0 && count > 0) chosen = 0;
    list->value = chosen >= 0 ? chosen : 0;
    vxGUIRender_ListUpdate(list, menu);
    vxGUIMulti_ShowSessionDetails(chosen);
    vxGUIRender_DrawElement(list, menu, 1);
}

// Runs the wait menu until the join is settled. Returns 1 when the paused flag was cleared, -2
// when the session was lost or the host refused, and -1 when the player cancelled.
int vxGUIMulti_ShowSynchronizing() {
    // This flag is the waiting state itself: the idle function and the reply handler act only
    // while it is set, so it has to be set before the menu runs.
    veskMain_state.submodeFlags |= ENGINE_SUBMODE_PAUSED;
    const int opened = openDisplay();
    g.refusal = nullptr;
    g_waitElements[kWaitStatus].text = g_textWaiting;
    g.nextRequest = veskNetDriver_FirstRequest(now(), vxGUIMulti_net.random());
    g_wait.idle = vxGUIMulti_IdleJoin;
    vxGUIRender_SetCancel(&g_wait, &g_waitElements[kWaitCancel]);
    const int r = vxGUIRender_Run(&g_wait);
    // A refusal is told once the receive loop has ended.
    if (g.refusal) box("GUINET_JOINERROR", g.refusal);
    g.refusal = nullptr;
    if (opened) vxGUI_CloseDisplay();
    return r;
}

void vxGUIMulti_IdleJoin(tGUIMenu* menu) {
    const auto waiting = [] { return (veskMain_state.submodeFlags & ENGINE_SUBMODE_PAUSED) != 0; };
    if (waiting()) {
        if (!vxGUIMulti_net.sessionOpen()) {
            g.refusal = "GUINET_NOGAMECONNECT";
            menu->result = -2;
            return;
        }
        const uint32_t t = now();
        // The signed difference keeps the test right across the clock's wrap: with the request due
        // at 0xFFFFFFFB and the time at 5, it is 10, so the request goes out.
        if ((int32_t)(t - g.nextRequest) >= 0) {
            vxGUIMulti_net.sendJoinRequest(veskNetMsg_hostId);
            g.nextRequest = veskNetDriver_NextRequest(t, vxGUIMulti_net.random());
        }
        vxGUIMulti_net.receive();
    }
    // The flag is read again because receiving may have cleared it. A result already set, such as
    // -2 from a refusal, is kept.
    if (menu->result == 0 && !waiting()) menu->result = 1;
}

// Updates the wait from the host's reply. Returns 0 for a message from anyone but the known host
// or one that is malformed, and 1 otherwise, including when no wait is on.
int vxGUIMulti_HandleJoinReply(tNetMsg* msg) {
    if (!(veskMain_state.submodeFlags & ENGINE_SUBMODE_PAUSED)) return 1;
    if (!veskNetMsg_hostId || (uint32_t)msg->sender != veskNetMsg_hostId) return 0;
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint32_t code = 0;
    float progress = 0.0f;
    // The message has to be exactly 8 bytes: a 32-bit code followed by a 32-bit float.
    if (msg->length != 8 || !stdBinReader_U32(&r, &code) || !stdBinReader_F32(&r, &progress))
        return 0;
    // Indexed by code - JOIN_ENDING, so the order has to follow the codes from JOIN_ENDING to
    // JOIN_WRONG_LEVEL; a new refusal code in that range needs its entry here.
    static const char* const kRefusals[] = {"GUINET_JOINCANCEL", "GUINET_WRONGCHECKSUM",
                                            "GUINET_GAMEFULL", "GUINET_WRONGLEVEL"};
    if (code == JOIN_OK || code == JOIN_BUSY) {
        setText(&g_waitElements[kWaitStatus], &g_wait,
                code == JOIN_OK ? g_textJoiningOk : g_textJoiningBusy);
    } else if (code >= JOIN_ENDING && code <= JOIN_WRONG_LEVEL) {
        // Only noted here; the box comes after the wait menu has ended, since this handler can run
        // inside the receive call.
        g.refusal = kRefusals[code - JOIN_ENDING];
        g_wait.result = -2;
        vxGUIMulti_net.stopReceive();
    }
    return 1;
}

// Takes 0 for the hub, 1 for the providers and 2 for the sessions; any other number gives the wait
// menu.
tGUIMenu* vxGUIMulti_GetMenu(int which) {
    switch (which) {
    case 0:
        return &g_hub;
    case 1:
        return &g_providers;
    case 2:
        return &g_sessions;
    default:
        return &g_wait;
    }
}

// This is the live buffer: text written into it is what the next listing compares and uses as its
// targets.
char16_t* vxGUIMulti_GetAddress() {
    return g_address;
}

const char16_t* vxGUIMulti_GetDetail(int n) {
    return n >= 0 && n < 3 ? g_details[n] : nullptr;
}

uint32_t vxGUIMulti_GetNextRequest() {
    return g.nextRequest;
}
