/*
 * Runs the screen that sets up a multiplayer game and turns its boxes and entries into a
 * tHostSession for the caller. The shared vxGUIHost_settings outlives the screen: Startup reads
 * stored values over the defaults, Show seeds the elements from it, fill updates it together with
 * the session, and Shutdown stores it. Choosing an episode rebuilds the level list, whose item
 * data later names the level to host. A second menu edits the tick rate and then returns to the
 * first.
 */
#include "Gui/vxGUIHost.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Gameplay/veskPlayer.h"
#include "General/stdRegistry.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIRender.h"
#include "Gui/vxGUISingle.h"
#include "Main/vxEpisode.h"
#include "Main/vxRes.h"
#include "Main/vxStrings.h"

namespace {

constexpr uint32_t kMinuteMs = 60000;

// Startup overlays these with the stored values, so they count where nothing is stored. The time
// limit is in milliseconds: 30 * 60000 is 1800000.
constexpr tHostSettings kDefaults = {
    .maxRank = 4,
    .sessionFlags = 0,
    .gameFlags = 0x90,
    .timeLimit = 30 * kMinuteMs,
    .scoreLimit = 100,
    .maxPlayers = 4,
    .tickRate = 180,
    .gameName = {},
};

} // namespace

tHostSettings vxGUIHost_settings = kDefaults;

namespace {
// Room for 32 characters of two bytes. The two conversions below go through all 32 without
// stopping at a terminator, so the name they are given must have that many.
constexpr int kGameNameBytes = 64;

// Entry sizes, terminator included.
constexpr int kNameEntry = 17;
constexpr int kPlayersEntry = 4;
constexpr int kLimitEntry = 5;
constexpr int kTickEntry = 33;

// kAdvanced is compared with the result of the menu run, so it must differ from the 1 and -1 of OK
// and Cancel. The arrow ids are told apart inside vxGUIHost_ClickRank, where sharing 1 with OK
// does no harm.
enum { kAdvanced = 200, kRankDown = 1, kRankUp = 2 };

const int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};

constexpr tGUIElement text(const char* key, tRect rect, int font = VXGUI_FONT_SMALL) {
    return {.type = GUI_ELEMENT_TEXT, .font = font, .key = key, .rect = rect};
}

constexpr tGUIElement button(int id, const char* key, tRect rect, const char* hint = nullptr) {
    tGUIElement e = vxGUI_Button(id, key, rect);
    e.hintKey = hint;
    return e;
}

// size must be the number of characters in buffer, terminator included, as the element carries no
// other length.
constexpr tGUIElement entry(int size, tRect rect, char16_t* buffer) {
    return {.type = GUI_ELEMENT_TEXTBOX,
            .font = VXGUI_FONT_SMALL,
            .value = size,
            .rect = rect,
            .buffer = buffer};
}

constexpr tGUIElement masked(tGUIElement e) {
    e.masked = 1;
    return e;
}

constexpr tGUIElement check(const char* key, const char* hint, tRect rect,
                            tGUIActivateFunc activate = nullptr) {
    return {.type = GUI_ELEMENT_CHECKBOX,
            .font = VXGUI_FONT_SMALL,
            .key = key,
            .rect = rect,
            .hintKey = hint,
            .activate = activate};
}

constexpr tGUIElement arrow(int id, int bitmap, int x) {
    return {.type = GUI_ELEMENT_PICBUTTON,
            .id = id,
            .value = bitmap,
            .rect = {x, 130, 30, 30},
            .activate = vxGUIHost_ClickRank};
}

// Buffers behind the text boxes and the rank line. They are seeded before a menu runs and read
// back directly after it, without going through the elements.
char16_t g_name[kNameEntry];
char16_t g_players[kPlayersEntry];
char16_t g_score[kLimitEntry];
char16_t g_time[kLimitEntry];
char16_t g_password[kNameEntry];
char16_t g_tick[kTickEntry];
char16_t g_rankText[64];

// Indexes into g_elements, in the order of its initializers. An element added to one must be added
// at the same place in the other, or the code below changes the wrong element.
enum {
    kHint,
    kTitle,
    kNameLabel,
    kName,
    kPlayersLabel,
    kPlayers,
    kScoreCheck,
    kScore,
    kTimeCheck,
    kTime,
    kTeams,
    kSingleLevel,
    kRank,
    kRankDownArrow,
    kRankUpArrow,
    kPersonalities,
    kZarnOnly,
    kPasswordLabel,
    kPassword,
    kEpisodeLabel,
    kEpisodes,
    kLevelLabel,
    kLevels,
    kAdvancedButton,
    kOk,
    kCancel,
};

// The rank line has no key because setRankText gives it a formatted text. The level list has no
// activate function: its selection is read once the menu ends, while a new episode has to rebuild
// the levels at once.
tGUIElement g_elements[] = {
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_SMALL,
     .value = GUI_ALIGN_CENTER,
     .rect = {0, 410, 640, 20}},
    text("GUI_MULTIPLAYER", {20, VXGUI_TITLE_TOP, 600, VXGUI_TITLE_HEIGHT}, VXGUI_FONT_TITLE),
    text("GUI_GAMENAME", {20, 90, 270, 20}),
    entry(kNameEntry, {20, 115, 270, 20}, g_name),
    text("GUI_MAXPLAYERS", {20, 145, 200, 30}),
    entry(kPlayersEntry, {225, 150, 65, 20}, g_players),
    check("GUI_SCORELIMIT", "GUI_SCORELIMIT_HINT", {20, 180, 200, 20}),
    entry(kLimitEntry, {225, 185, 65, 20}, g_score),
    check("GUI_TIMELIMIT", "GUI_TIMELIMIT_HINT", {20, 215, 200, 20}),
    entry(kLimitEntry, {225, 220, 65, 20}, g_time),
    check("GUI_TEAMMODE", "GUI_TEAMMODE_HINT", {20, 250, 270, 20}),
    check("GUI_SINGLELEVEL", "GUI_SINGLELEVEL_HINT", {20, 285, 270, 20}),
    text(nullptr, {400, 130, 120, 30}),
    arrow(kRankDown, VXGUI_BM_ARROW_LEFT, 335),
    arrow(kRankUp, VXGUI_BM_ARROW_RIGHT, 365),
    check("GUI_TYPEPERSONALITIES", "GUI_PERSONALITIES_HINT", {310, 88, 330, 20},
          vxGUIHost_ClickPersonalities),
    check("GUI_TYPEZARNONLY", "GUI_ZARNONLY_HINT", {310, 108, 330, 20}, vxGUIHost_ClickZarnOnly),
    text("GUINET_PASSWORD", {20, 360, 270, 20}),
    masked(entry(kNameEntry, {20, 380, 270, 20}, g_password)),
    text("GUI_CHOOSEEPISODE", {310, 173, 320, 20}),
    {.type = GUI_ELEMENT_LISTBOX,
     .font = VXGUI_FONT_SMALL,
     .rect = {310, 195, 320, 75},
     .activate = vxGUIHost_SelectEpisode,
     .extra = kListArrows},
    text("GUI_CHOOSELEVEL", {310, 268, 320, 20}),
    {.type = GUI_ELEMENT_LISTBOX,
     .id = 1,
     .font = VXGUI_FONT_SMALL,
     .rect = {310, 290, 320, 110},
     .extra = kListArrows},
    button(kAdvanced, "GUI_ADVANCED", {220, 430, 200, 40}, "GUI_ADVANCED_HINT"),
    button(1, "GUI_OK", {420, 430, 200, 40}),
    button(-1, "GUI_CANCEL", {20, 430, 200, 40}),
    {.type = GUI_ELEMENT_END}};

// Follows the order of g_tickElements, as the larger enum does for its own array.
enum { kTickHint, kTickTitle, kTickLabel, kTickEntryIndex, kTickOk, kTickCancel };

tGUIElement g_tickElements[] = {
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_SMALL,
     .value = GUI_ALIGN_CENTER,
     .rect = {0, 410, 640, 20}},
    text("GUI_MULTIPLAYER", {20, VXGUI_TITLE_TOP, 600, VXGUI_TITLE_HEIGHT}, VXGUI_FONT_TITLE),
    text("GUI_TICKRATE", {60, 240, 210, 20}),
    entry(kTickEntry, {280, 240, 100, 20}, g_tick),
    button(1, "GUI_OK", {420, 430, 200, 40}),
    button(-1, "GUI_CANCEL", {20, 430, 200, 40}),
    {.type = GUI_ELEMENT_END}};

// The hint line is element 0, so it must stay first in both element arrays.
constexpr tGUIMenu menuOf(tGUIElement* elements) {
    return {.elements = elements,
            .hintElement = 0,
            .cursorColor = VXGUI_CURSOR_COLOR,
            .frameColor = VXGUI_FRAME_COLOR,
            .checkBitmap = VXGUI_BM_CHECK};
}

tGUIMenu g_menu = menuOf(g_elements);
tGUIMenu g_tickMenu = menuOf(g_tickElements);

tGUIStrList g_episodes, g_levels;
// Set once Show has created both lists and cleared by freeLists, so they are neither created twice
// nor freed before they exist.
int g_haveLists = 0;

// Needs lo <= hi. Callers name T where the argument types differ, since deduction would fail on a
// mix.
template <typename T> T clampTo(T v, T lo, T hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The longest 64-bit number takes 20 characters with its sign, so 24 bytes hold it and the
// terminator.
void setNumber(char16_t* buffer, int size, int64_t value) {
    char digits[24];
    snprintf(digits, sizeof digits, "%lld", (long long)value);
    stdString_CharToWide(buffer, digits, size);
}

// The game name as 64 bytes, two a character, little-endian.
void nameToBytes(const char16_t* name, uint8_t* bytes) {
    for (int i = 0; i < kGameNameBytes / 2; ++i) {
        // The character 0x0141 is stored as 41 01 whatever the machine's own byte order.
        bytes[2 * i] = (uint8_t)(name[i] & 0xFF);
        bytes[2 * i + 1] = (uint8_t)(name[i] >> 8);
    }
}

// The reverse: 41 01 gives 0x0141 again. No terminator is added, so Startup clamps the settings
// afterwards, which zeroes the last character.
void nameFromBytes(const uint8_t* bytes, char16_t* name) {
    for (int i = 0; i < kGameNameBytes / 2; ++i)
        name[i] = (char16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

// Hands the present value in with the key, so the field must already hold its default.
void readInt(const char* key, int32_t* value) {
    *value = stdRegistry_ReadInt(key, *value);
}

// The trip through int32_t keeps all 32 bits: 0xFFFFFFFF travels as -1 and comes back unchanged.
// Shutdown casts the same way.
void readUint(const char* key, uint32_t* value) {
    *value = (uint32_t)stdRegistry_ReadInt(key, (int32_t)*value);
}

// Relies on the items of the episode list carrying a tEpisodeInfo as their data. Null when nothing
// is selected, so callers must test it.
const tEpisodeInfo* chosenEpisode() {
    const tGUIListItem* item = vxGUIRender_GetSelected(&g_elements[kEpisodes]);
    return item ? static_cast<const tEpisodeInfo*>(item->data) : nullptr;
}

// Asks the box rather than the settings, whose gameFlags hold the earlier choice until fill runs.
bool rankedOnly() {
    return g_elements[kZarnOnly].value != 0;
}

// A maxRank of 4 looks up "RANK_4_L" and puts both number and name into "GUI_RANK". The element
// keeps a pointer to the result, so the text must live in a buffer that outlasts this call.
void setRankText() {
    char key[32];
    snprintf(key, sizeof key, "RANK_%d_L", (int)vxGUIHost_settings.maxRank);
    char16_t rankName[64];
    stdString_WideCopy(rankName, 64, vxStrings_Get(key));
    vxStrings_Format(g_rankText, 64, "GUI_RANK", "ds", (int)vxGUIHost_settings.maxRank, rankName);
    g_elements[kRank].text = g_rankText;
}

// Ranked only shows the rank and its arrows; personalities hides them.
void showRank(tGUIMenu* menu, int shown) {
    for (int i : {kRank, kRankDownArrow, kRankUpArrow})
        vxGUIRender_SetVisible(&g_elements[i], menu, shown);
}

// The two boxes work as one choice: both values are written outright, so they end up opposite.
// Both are redrawn because the one not clicked may have changed too.
void chooseType(tGUIMenu* menu, int ranked) {
    g_elements[kZarnOnly].value = ranked ? 1 : 0;
    g_elements[kPersonalities].value = ranked ? 0 : 1;
    vxGUIRender_DrawElement(&g_elements[kZarnOnly], menu, 1);
    vxGUIRender_DrawElement(&g_elements[kPersonalities], menu, 1);
    showRank(menu, ranked);
}

// A text that is too long is cut to size - 1 characters and still terminated; null gives an empty
// string.
void copyText(char* out, int size, const char* text) {
    snprintf(out, (size_t)size, "%s", text ? text : "");
}

// The settings of the boxes and entries into the record and the store.
void fill(tHostSession* s) {
    tHostSettings& h = vxGUIHost_settings;
    stdString_WideCopy(s->name, VXGUIHOST_NAME_SIZE, g_name);
    // Colons are replaced in the session's name alone: "a:b" is hosted as "a-b", while the
    // settings take the typed text from g_name and show the colon again next time.
    for (char16_t* c = s->name; *c; ++c)
        if (*c == u':') *c = u'-';
    stdString_WideCopy(h.gameName, VXGUIHOST_NAME_SIZE, g_name);
    // Show calls this only with an episode and a level chosen; the empty strings cover a null all
    // the same.
    const tEpisodeInfo* episode = chosenEpisode();
    copyText(s->episode, VXGUIHOST_EPISODE_SIZE, episode ? episode->name : "");
    const tGUIListItem* level = vxGUIRender_GetSelected(&g_elements[kLevels]);
    copyText(s->level, VXGUIHOST_LEVEL_SIZE,
             level && level->data ? static_cast<const char*>(level->data) : "");

    // An empty entry reads as 0 and becomes 1 player. The settings get the clamped number too, so
    // the next visit shows the value in use.
    h.maxPlayers = clampTo<int32_t>(vxGUIHost_ReadNumber(g_players), 1, VXGUIHOST_MAX_PLAYERS);
    s->maxPlayers = h.maxPlayers;
    // Stored even when its box is clear, so the number is kept for later and the flag alone says
    // whether it applies. Typing 0 gives one minute, 60000 ms.
    const int32_t minutes =
        clampTo<int32_t>(vxGUIHost_ReadNumber(g_time), 1, VXGUIHOST_MAX_MINUTES);
    h.timeLimit = (uint32_t)minutes * kMinuteMs;
    s->timeLimit = h.timeLimit;
    h.scoreLimit = clampTo<int32_t>(vxGUIHost_ReadNumber(g_score), 0, VXGUIHOST_MAX_SCORE);
    s->scoreLimit = h.scoreLimit;

    // Built from nothing, so bits of the old gameFlags that have no source here are dropped.
    uint32_t flags = 0;
    if (g_elements[kTeams].value) flags |= VXGUIHOST_TEAMS;
    if (g_elements[kTimeCheck].value) flags |= VXGUIHOST_TIME_LIMIT;
    if (g_elements[kScoreCheck].value) flags |= VXGUIHOST_SCORE_LIMIT;
    if (g_elements[kSingleLevel].value) flags |= VXGUIHOST_SINGLE_LEVEL;
    s->maxRank = h.maxRank;
    // The episode's type comes before the boxes and adds saber only. With personalities the
    // session gets a fixed rank, while h.maxRank keeps the player's pick for the next ranked game.
    if (episode && (episode->type & VXGUIHOST_EPISODE_RANKED))
        flags |= VXGUIHOST_RANKED_ONLY | VXGUIHOST_SABER_ONLY;
    else if (rankedOnly())
        flags |= VXGUIHOST_RANKED_ONLY;
    else
        s->maxRank = VXGUIHOST_PERSONALITIES_RANK;
    s->gameFlags = flags;
    h.gameFlags = flags;

    // Goes to the session alone. The settings hold no password, and Show blanks the entry on each
    // visit.
    stdString_WideCopy(s->password, VXGUIHOST_NAME_SIZE, g_password);
    s->tickRate = h.tickRate;
    s->sessionFlags = h.sessionFlags;
}

// The chosen episode mounted and its levels listed; an episode played with
// ranked powers only makes the game so. Drawn only while the menu runs.
void selectEpisode(tGUIMenu* menu, int draw) {
    const tEpisodeInfo* episode = chosenEpisode();
    // The old names go first, while the list still refers to them; filling it afterwards starts
    // from the new episode.
    vxGUISingle_FreeLevelNames(&g_levels);
    // The order of the tests matters: the episode is mounted before its data is loaded into
    // vxEpisode_cur, and a failed step skips the filling.
    if (episode && vxRes_MountEpisode(episode->name) && vxEpisode_Load(&vxEpisode_cur))
        vxGUISingle_FillLevelList(&g_levels, &g_elements[kLevels], 0, episode->name,
                                  &vxEpisode_cur);
    // The placeholder line carries null data, by which Show can tell that there is no level to
    // host.
    if (vxGUIRender_GetStrCount(&g_levels) == 0)
        vxGUIRender_AddStr(&g_levels, vxGUI_Translate("GUI_NO_LEVELS_IN_EPISODE"), 0);
    vxGUIRender_AttachStrList(&g_elements[kLevels], &g_levels);
    // The old selection belonged to another episode's list and might lie past the end of this one.
    g_elements[kLevels].value = 0;
    const bool ranked = episode && (episode->type & VXGUIHOST_EPISODE_RANKED);
    if (ranked) {
        // Set before rankShown is worked out, so the rank and its arrows appear as well. Moving on
        // to an unranked episode brings the personalities box back but leaves this choice ticked.
        g_elements[kZarnOnly].value = 1;
        g_elements[kPersonalities].value = 0;
    }
    g_elements[kPersonalities].visible = !ranked;
    const int rankShown = g_elements[kZarnOnly].value != 0;
    for (int i : {kRank, kRankDownArrow, kRankUpArrow}) g_elements[i].visible = rankShown;
    if (!draw) return;
    vxGUIRender_ListUpdate(&g_elements[kLevels], menu);
    vxGUIRender_Redraw(menu);
}

// Names are released before the list that refers to them, and the elements drop their pointers so
// that none is left to a freed list. A second call does nothing.
void freeLists() {
    if (!g_haveLists) return;
    vxGUISingle_FreeLevelNames(&g_levels);
    vxGUIRender_FreeStrList(&g_levels);
    vxGUIRender_FreeStrList(&g_episodes);
    g_elements[kEpisodes].list = g_elements[kLevels].list = nullptr;
    g_haveLists = 0;
}

} // namespace

// Changes memory only; the stored values follow at Shutdown.
void vxGUIHost_ResetSettings() {
    vxGUIHost_settings = kDefaults;
}

// Startup runs this over the stored values before they are used. An unsigned field stored as -1
// reads as 4294967295, so a tick rate like that ends at the maximum, not the minimum.
void vxGUIHost_ClampSettings(tHostSettings* h) {
    h->maxRank = clampTo<int32_t>(h->maxRank, 0, VXGUIHOST_MAX_RANK);
    h->maxPlayers = clampTo<int32_t>(h->maxPlayers, 1, VXGUIHOST_MAX_PLAYERS);
    h->tickRate = clampTo<uint32_t>(h->tickRate, VXGUIHOST_MIN_TICK, VXGUIHOST_MAX_TICK);
    // A stored limit under a minute is kept: the screen shows it as 0.
    h->timeLimit = clampTo<uint32_t>(h->timeLimit, 0, VXGUIHOST_MAX_MINUTES * kMinuteMs);
    h->scoreLimit = clampTo<int32_t>(h->scoreLimit, 0, VXGUIHOST_MAX_SCORE);
    h->gameName[VXGUIHOST_NAME_SIZE - 1] = 0;
}

// Skips spaces, takes one sign and stops at the first character that is no digit: " -12x" gives
// -12, while null, an empty text and "abc" give 0.
int32_t vxGUIHost_ReadNumber(const char16_t* text) {
    if (!text) return 0;
    while (*text == u' ') ++text;
    const bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+') ++text;
    int64_t v = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        v = v * 10 + (*text - u'0');
        // Held at 2147483648, one past INT32_MAX, so further digits cannot overflow v and
        // -2147483648 can still be reached. The last clamp brings a positive number down to
        // 2147483647.
        if (v > (int64_t)INT32_MAX + 1) v = (int64_t)INT32_MAX + 1;
    }
    if (negative) v = -v;
    return (int32_t)clampTo<int64_t>(v, INT32_MIN, INT32_MAX);
}

int vxGUIHost_Startup() {
    vxGUI_InitMenu(&g_menu, vxGUI_FindBitmap("bkMulti"));
    vxGUI_InitMenu(&g_tickMenu, vxGUI_FindBitmap("bkSetup"));
    tHostSettings& h = vxGUIHost_settings;
    readInt("maxRank", &h.maxRank);
    readUint("sessionFlags", &h.sessionFlags);
    readUint("gameFlags", &h.gameFlags);
    readUint("timeLimit", &h.timeLimit);
    readInt("scoreLimit", &h.scoreLimit);
    readInt("maxPlayers", &h.maxPlayers);
    readUint("tickRate", &h.tickRate);
    uint8_t bytes[kGameNameBytes] = {};
    // The bytes start out as the present name, so when nothing is read the name passes through
    // unchanged. The separate buffer keeps a failed read from touching it.
    nameToBytes(h.gameName, bytes);
    uint8_t stored[kGameNameBytes] = {};
    if (stdRegistry_ReadBytes("gameName", stored, sizeof stored))
        memcpy(bytes, stored, sizeof bytes);
    nameFromBytes(bytes, h.gameName);
    vxGUIHost_ClampSettings(&h);
    return 1;
}

// Writes the keys that Startup reads, so a key renamed in one must be renamed in the other.
// Choices made during the run are stored here and not before.
void vxGUIHost_Shutdown() {
    freeLists();
    const tHostSettings& h = vxGUIHost_settings;
    stdRegistry_WriteInt("maxRank", h.maxRank);
    stdRegistry_WriteInt("sessionFlags", (int32_t)h.sessionFlags);
    stdRegistry_WriteInt("gameFlags", (int32_t)h.gameFlags);
    stdRegistry_WriteInt("timeLimit", (int32_t)h.timeLimit);
    stdRegistry_WriteInt("scoreLimit", h.scoreLimit);
    stdRegistry_WriteInt("maxPlayers", h.maxPlayers);
    stdRegistry_WriteInt("tickRate", (int32_t)h.tickRate);
    uint8_t bytes[kGameNameBytes];
    nameToBytes(h.gameName, bytes);
    stdRegistry_WriteBytes("gameName", bytes, sizeof bytes);
}

// Escape gives -1, the id of Cancel, before any episode is mounted.
int vxGUIHost_SelectEpisode(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    if (e->state.escape) return -1;
    selectEpisode(menu, 1);
    return 0;
}

// Changes the settings at once, unlike the boxes, so a new rank stays even when the screen is then
// cancelled. At either end of the range the click leaves it as it is.
int vxGUIHost_ClickRank(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    int32_t& rank = vxGUIHost_settings.maxRank;
    if (e->id == kRankDown && rank > 0) --rank;
    if (e->id == kRankUp && rank < VXGUIHOST_MAX_RANK) ++rank;
    setRankText();
    vxGUIRender_DrawElement(&g_elements[kRank], menu, 1);
    return 0;
}

// Only the elements change here. The next visit sets them from gameFlags again, so Cancel drops
// the choice.
int vxGUIHost_ClickZarnOnly(tGUIElement*, tGUIMenu* menu, int, int, int) {
    chooseType(menu, 1);
    return 0;
}

int vxGUIHost_ClickPersonalities(tGUIElement*, tGUIMenu* menu, int, int, int) {
    chooseType(menu, 0);
    return 0;
}

// OK changes the settings straight away, and they stay changed if the host screen is cancelled
// afterwards. It also zeroes sessionFlags. Any other result leaves both records alone.
int vxGUIHost_ShowTickRate(tHostSession* session) {
    tHostSettings& h = vxGUIHost_settings;
    setNumber(g_tick, kTickEntry, h.tickRate);
    vxGUIRender_SetDefault(&g_tickMenu, &g_tickElements[kTickOk]);
    vxGUIRender_SetCancel(&g_tickMenu, &g_tickElements[kTickCancel]);
    const int r = vxGUIRender_Run(&g_tickMenu);
    if (r == 1) {
        const int32_t typed = vxGUIHost_ReadNumber(g_tick);
        // Clamped while still signed: a typed -5 gives the minimum, whereas casting it first would
        // make 4294967291 and give the maximum.
        h.tickRate = (uint32_t)clampTo<int32_t>(typed, (int32_t)VXGUIHOST_MIN_TICK,
                                                (int32_t)VXGUIHOST_MAX_TICK);
        h.sessionFlags = 0;
        if (session) {
            session->tickRate = h.tickRate;
            session->sessionFlags = 0;
        }
    }
    return r;
}

int vxGUIHost_Show(tHostSession* session) {
    tHostSettings& h = vxGUIHost_settings;
    g_elements[kScoreCheck].value = (h.gameFlags & VXGUIHOST_SCORE_LIMIT) != 0;
    g_elements[kTimeCheck].value = (h.gameFlags & VXGUIHOST_TIME_LIMIT) != 0;
    g_elements[kSingleLevel].value = (h.gameFlags & VXGUIHOST_SINGLE_LEVEL) != 0;
    g_elements[kTeams].value = (h.gameFlags & 0x1) != 0;
    const int ranked = (h.gameFlags & VXGUIHOST_RANKED_ONLY) != 0;
    g_elements[kZarnOnly].value = ranked;
    g_elements[kPersonalities].value = !ranked;
    g_elements[kPersonalities].visible = 1;
    for (int i : {kRank, kRankDownArrow, kRankUpArrow}) g_elements[i].visible = ranked;
    setRankText();

    // The default is written into the settings themselves, so it is kept and stored even if the
    // screen is cancelled.
    if (!h.gameName[0])
        vxStrings_Format(h.gameName, VXGUIHOST_NAME_SIZE, "GUI_DEFAULT_GAME_NAME", "s",
                         veskPlayer_GetCurrentName());
    vxGUIRender_SetEntryText(&g_elements[kName], h.gameName);
    setNumber(g_players, kPlayersEntry, h.maxPlayers);
    setNumber(g_score, kLimitEntry, h.scoreLimit);
    // Whole minutes, rounded down: a limit of 90000 ms shows as 1, and OK then stores 60000.
    setNumber(g_time, kLimitEntry, h.timeLimit / kMinuteMs);
    g_password[0] = 0;

    if (!g_haveLists) {
        vxGUIRender_NewStrList(&g_episodes, 8, 0);
        vxGUIRender_NewStrList(&g_levels, 8, 1);
        g_haveLists = 1;
    }
    vxGUISingle_FillEpisodeList(&g_episodes, &g_elements[kEpisodes], VXGUIHOST_EPISODE_MASK);
    // Must follow the filling of the episode list, whose selection it reads, and the box values
    // above, which a ranked episode overrides.
    selectEpisode(&g_menu, 0);

    vxGUIRender_SetDefault(&g_menu, &g_elements[kOk]);
    vxGUIRender_SetCancel(&g_menu, &g_elements[kCancel]);
    for (;;) {
        const int r = vxGUIRender_Run(&g_menu);
        if (r == kAdvanced) {
            // The result is not needed: OK and Cancel both lead back here. Entries and selections
            // live in the elements and buffers, so the menu reopens as it was left.
            vxGUIHost_ShowTickRate(session);
            continue;
        }
        if (r != 1) return -1;
        const tGUIListItem* level = vxGUIRender_GetSelected(&g_elements[kLevels]);
        if (!chosenEpisode() || !level || !level->data) {
            // Nothing to host: the settings stay open.
            vxGUI_Beep();
            continue;
        }
        // Filled aside and copied whole, so the caller's session is not touched before the choice
        // is accepted. fill runs even without a session because it also updates the settings.
        tHostSession filled{};
        fill(&filled);
        if (session) *session = filled;
        return 1;
    }
}

// Zero gives the host screen, any other value the tick-rate menu.
tGUIMenu* vxGUIHost_GetMenu(int which) {
    return which ? &g_tickMenu : &g_menu;
}
