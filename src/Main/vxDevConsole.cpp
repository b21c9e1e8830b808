/*
 * Keeps the on-screen message lines, the cheat codes and the game's own console commands, all in
 * the one state g. Console output arrives through the print hooks set at start-up, is broken to
 * the screen width and stored as lines. Each frame RenderLines drops expired lines and paints
 * changed ones into an off-screen buffer, then DrawLines copies them to the draw buffer and starts
 * their expiry, so the two must run in that order. OpenLines needs the message font and the draw
 * buffer to exist. A typed cheat is scrambled and looked up among the stored scrambled codes, so
 * plain words are never compared.
 */
#include "Main/vxDevConsole.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "Engine/veskActor.h"
#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Gameplay/veskCommands.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdColor.h"
#include "General/stdDisplay.h"
#include "General/stdFont.h"
#include "General/stdHashTable.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Main/vxEpisode.h"
#include "Main/vxGame.h"
#include "Main/vxHud.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxMulti.h"
#include "Main/vxStrings.h"
#include "Render/gfxCanvas.h"

namespace {

constexpr int kCheatSize = 32; // codes and names: at most 31 characters
constexpr int kCheatLine = 128;
// DrawLines flips between two pages, so whatever is drawn or cleared outside the canvas has to be
// done once for each.
constexpr int kPages = 2;
constexpr int kDialogLine = 2047;
// The release's date and time, which "version" gives whenever the program
// was built.
constexpr char kReleaseDate[] = "Jan 16 1998";
constexpr char kReleaseTime[] = "15:11:16";

struct tConsoleState {
    int started;
    tMessageLine lines[VXDEVCONSOLE_MAX_LINES];
    int numLines;
    tVBuffer* buffer;
    int lineHeight;
    int bandWidth[VXDEVCONSOLE_MAX_LINES]; // drawn into each band of the buffer
    // Set by markRedraw; lets RenderLines skip the painting pass when no line has changed.
    int changed;
    // Where each slot was last copied on each page, so that RenderLines can clear exactly that
    // area; an empty rectangle means never copied.
    tRect copied[VXDEVCONSOLE_MAX_LINES][kPages];
    int page;
    tCheatEntry cheats[VXDEVCONSOLE_MAX_CHEATS];
    // The scrambled codes that serve as the hash table's keys; they stay in place until Shutdown
    // has freed the table.
    char codes[VXDEVCONSOLE_MAX_CHEATS][kCheatSize];
    int numCheats;
    tHashTable* cheatTable;
    // The last step cheatLevelUp gave: 0 before its first use, then 1 to 4.
    float levelUp;
    int terminal; // the terminal takes console lines
};

tConsoleState g;

uint32_t now() {
    return stdPlatform_pHS->clockMs();
}

// ---- Cheat codes ---------------------------------------------------------

// The byte every stored code was scrambled with.
constexpr uint8_t kScramble = 0xA7;

// N counts the terminating zero, as it does for a string literal.
template <size_t N> struct tCode { char bytes[N]; };

// Must give the same bytes as vxDevConsole_ScrambleCode, or no typed cheat would match. Each
// character is XORed with all those before it and with kScramble. Going from last to first keeps
// the earlier ones plain while they are still needed: for "ab", 'b' becomes 0x62 ^ 0x61 ^ 0xA7 =
// 0xA4, then 'a' becomes 0x61 ^ 0xA7 = 0xC6.
template <size_t N> constexpr tCode<N> scrambled(const char (&word)[N]) {
    tCode<N> out{};
    for (size_t i = 0; i < N; ++i) out.bytes[i] = word[i];
    for (size_t i = N - 1; i-- > 0;) {
        uint8_t c = (uint8_t)out.bytes[i];
        for (size_t j = 0; j < i; ++j) c ^= (uint8_t)out.bytes[j];
        out.bytes[i] = (char)(c ^ kScramble);
    }
    return out;
}

// A stored code must stay a C string: no scrambled byte may be 0.
template <size_t N> constexpr bool whole(const tCode<N>& code) {
    // Stops before the terminator, which is checked by itself below. ASCII letters cannot fail
    // here: kScramble has the top bit set and they do not, so the result keeps it.
    for (size_t i = 0; i + 1 < N; ++i)
        if (code.bytes[i] == 0) return false;
    return code.bytes[N - 1] == 0;
}

// Only the scrambled bytes reach the program: every code is made here at
// compile time.
#define VX_CHEAT(name, word)                                                                       \
    constexpr auto name = scrambled(word);                                                         \
    static_assert(whole(name) && sizeof(word) <= kCheatSize)

// Write the words in lower case and without spaces or commas: RunCheat lowers the typed line and
// cuts the word at a separator before it scrambles it, so any other code could never match.
VX_CHEAT(kSleepwalk, "sleepwalk");
VX_CHEAT(kFeatherfall, "featherfall");
VX_CHEAT(kIronhide, "ironhide");
VX_CHEAT(kHopskip, "hopskip");
VX_CHEAT(kPullcord, "pullcord");
VX_CHEAT(kMolasses, "molasses");
VX_CHEAT(kStepstone, "stepstone");
VX_CHEAT(kDoorsopen, "doorsopen");
VX_CHEAT(kFullquiver, "fullquiver");
VX_CHEAT(kDeeppockets, "deeppockets");
VX_CHEAT(kStormcaller, "stormcaller");
VX_CHEAT(kClimbhigher, "climbhigher");
VX_CHEAT(kMendall, "mendall");
VX_CHEAT(kWideeyes, "wideeyes");
VX_CHEAT(kWellspring, "wellspring");
VX_CHEAT(kWaypost, "waypost");
#undef VX_CHEAT

bool multiplayer() {
    return (veskMain_state.submodeFlags & ENGINE_SUBMODE_MULTIPLAYER) != 0;
}

// Null when there is no local thing or it is not of the player type; the cheats that change the
// player then do nothing.
tThing* localPlayer() {
    tThing* t = veskPlayer_GetLocalThing();
    return t && t->type == THING_PLAYER ? t : nullptr;
}

void say(const char* key) {
    veskConsole_PrintUni(vxStrings_Get(key));
}

// The cheats that are developer commands run the commands' own handlers
// with the cheat's entry (its argument chooses what the shared toggle
// toggles), whether or not developer mode registered the commands.
int cheatToggle(tConsoleCmd* e, const char* rest) {
    return multiplayer() ? 0 : veskCommands_ToggleFlag(e, rest);
}
int cheatFly(tConsoleCmd* e, const char* rest) {
    return multiplayer() ? 0 : veskCommands_Fly(e, rest);
}
// The three numbers are scanned only as a check that all are there; the handler is given the text
// itself and reads it again.
int cheatWarp(tConsoleCmd* e, const char* rest) {
    float x, y, z;
    if (multiplayer() || !rest || stdString_Scan(rest, "%f %f %f", &x, &y, &z) != 3) return 0;
    return veskCommands_Warp(e, rest);
}
int cheatActivate(tConsoleCmd* e, const char* rest) {
    return multiplayer() ? 0 : veskCommands_Activate(e, rest);
}
int cheatJump(tConsoleCmd* e, const char* rest) {
    return multiplayer() ? 0 : veskCommands_Jump(e, rest);
}

int cheatEndLevel(tConsoleCmd*, const char*) {
    if (multiplayer()) return 0;
    vxMode_EndLevel(1);
    return 1;
}

void setBins(tThing* t, std::initializer_list<int> bins, float value) {
    for (int bin : bins) veskInventory_SetBinAmount(t, bin, value);
}

// Bin 14 is also written by cheatAllForce, cheatLevelUp and cheatForce with other amounts, so the
// cheat run last decides it.
int cheatWeapons(tConsoleCmd*, const char*) {
    tThing* t = localPlayer();
    if (multiplayer() || !t) return 0;
    setBins(t, {122, 123, 140, 126, 127, 129, 131, 132, 133, 135, 137, 138}, 1.0f);
    setBins(t, {124, 128, 130, 134, 13, 14, 15, 90, 91}, 100.0f);
    setBins(t, {11, 12, 92}, 500.0f);
    say("GAME_ALLWEAPONS");
    return 1;
}

int cheatItems(tConsoleCmd*, const char*) {
    tThing* t = localPlayer();
    if (multiplayer() || !t) return 0;
    // Both ends are included, 18 bins in all; bin 40 alone gets 9, the others 1.
    for (int bin = 40; bin <= 57; ++bin) {
        veskInventory_SetAvailable(t, bin, 1);
        veskInventory_SetBinAmount(t, bin, bin == 40 ? 9.0f : 1.0f);
    }
    say("GAME_ALLITEMS");
    return 1;
}

int cheatAllForce(tConsoleCmd*, const char*) {
    tThing* t = localPlayer();
    if (multiplayer() || !t) return 0;
    veskInventory_SetBinAmount(t, 20, 8.0f);
    veskInventory_SetBinAmount(t, 14, 400.0f);
    // The same 18 bins as in the amounts below, in another order; 30 and 32 are in neither list. A
    // bin added to one list belongs in the other too.
    for (int bin : {21, 22, 23, 24, 25, 26, 28, 27, 29, 31, 33, 34, 35, 36, 37, 38, 39, 19})
        veskInventory_SetAvailable(t, bin, 1);
    setBins(t, {21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 33, 34, 35, 36, 37, 38, 39, 19}, 4.0f);
    say("GAME_UBERZARN");
    return 1;
}

// Each use goes one step up and wraps after the fourth: steps 1, 2, 3, 4 put 2, 4, 6, 8 into bin
// 20 and 100, 200, 300, 400 into bin 14, and the fifth use starts again at 1. Unlike cheatAllForce
// it does not make the bins available and leaves out 19 and 35 to 39.
int cheatLevelUp(tConsoleCmd*, const char*) {
    tThing* t = localPlayer();
    if (multiplayer() || !t) return 0;
    g.levelUp += 1.0f;
    if (g.levelUp > 4.0f) g.levelUp = 1.0f;
    const float rank = 2.0f * g.levelUp;
    veskInventory_SetBinAmount(t, 20, rank);
    veskInventory_SetBinAmount(t, 14, 50.0f * rank);
    setBins(t, {21, 22, 23, 24, 25, 26, 28, 27, 29, 31, 33, 34}, g.levelUp);
    say("GAME_LEVELUP");
    return 1;
}

int cheatHeal(tConsoleCmd*, const char*) {
    tThing* t = localPlayer();
    if (multiplayer() || !t) return 0;
    t->typeInfo.actor.health = t->typeInfo.actor.maxHealth;
    veskInventory_SetBinAmount(t, 60, 200.0f);
    say("GAME_HEAL");
    return 1;
}

int cheatMap(tConsoleCmd*, const char*) {
    if (multiplayer()) return 0;
    // Flips the two bits 0x40 and 0x02 each by itself, so a second use restores what was there
    // before; the message is the same both ways.
    veskMain_state.mapModeFlags ^= 0x42;
    say("GAME_ALLMAP");
    return 1;
}

int cheatForce(tConsoleCmd*, const char*) {
    tThing* t = localPlayer();
    if (multiplayer() || !t) return 0;
    veskInventory_SetBinAmount(t, 14, 400.0f);
    say("GAME_MANA");
    return 1;
}

// Go to a level: the first entry of the episode with the level number.
int cheatGoToLevel(tConsoleCmd*, const char* rest) {
    int level = 0;
    if (multiplayer() || !rest || stdString_Scan(rest, "%d", &level) != 1) return 0;
    // An episode without entries has no level to jump to.
    if (vxEpisode_cur.count <= 0) return 0;
    vxMode_JumpToEntry(level);
    return 1;
}

// ---- Game commands -------------------------------------------------------

int cmdVersion(tConsoleCmd*, const char*) {
    char line[128];
    snprintf(line, sizeof line, "Talvane v%d.%d%c %s %s\n", VXMAIN_VERSION_MAJOR,
             VXMAIN_VERSION_MINOR, VXMAIN_VERSION_LETTER, kReleaseDate, kReleaseTime);
    veskConsole_Print(line);
    return 1;
}

// The statistics line is shared with "dispstats", so it is taken away only once both options are
// off.
int cmdFrameRate(tConsoleCmd*, const char*) {
    vxMain_options.bFrameRate = !vxMain_options.bFrameRate;
    if (!vxMain_options.bFrameRate && !vxMain_options.bDispStats)
        vxDevConsole_RemoveMessage(VXMSG_STATS);
    return 1;
}

// The mirror of cmdFrameRate: the status line goes with this option alone, while the statistics
// line stays as long as the frame rate is still on.
int cmdDispStats(tConsoleCmd*, const char*) {
    vxMain_options.bDispStats = !vxMain_options.bDispStats;
    if (!vxMain_options.bDispStats) {
        vxDevConsole_RemoveMessage(VXMSG_DEV_STATUS);
        if (!vxMain_options.bFrameRate) vxDevConsole_RemoveMessage(VXMSG_STATS);
    }
    return 1;
}

// Has no multiplayer test, unlike the cheats: the player is both the victim and the source of the
// damage.
int cmdKill(tConsoleCmd*, const char*) {
    tThing* t = localPlayer();
    if (t) veskActor_Damage(t, t, 200.0f, DAMAGE_IMPACT);
    return 1;
}

// In a team game by slot parity: tells everyone and asks the host for the
// team of the number (1..4).
int cmdTeam(tConsoleCmd*, const char* rest) {
    static const char* const kTeamKeys[] = {"GUI_RED", "GUI_GOLD", "GUI_BLUE", "GUI_GREEN"};
    const tPlayerValues* v = veskServices_Players();
    // Both flags must be set; with only one of them, or outside multiplayer, the command does
    // nothing and still returns 1.
    if (!v->multiplayer || (v->gameFlags & (MULTI_TEAMS | MULTI_TEAMS_BY_PARITY)) !=
                               (MULTI_TEAMS | MULTI_TEAMS_BY_PARITY))
        return 1;
    int team = 0;
    if (!rest || sscanf(rest, "%d", &team) != 1) return 1;
    // Keeps the index into kTeamKeys within 0..3; team 1 is "GUI_RED", team 4 "GUI_GREEN".
    if (team < 1 || team > 4) return 0;
    char16_t teamName[32];
    stdString_WideCopy(teamName, 32, vxStrings_Get(kTeamKeys[team - 1]));
    char16_t text[VESKMULTI_TEXT_SIZE - 8];
    vxStrings_Format(text, (int)(sizeof text / sizeof text[0]), "HUD_CHANGETEAM", "ss",
                     veskPlayer_GetCurrentName(), teamName);
    char line[VESKMULTI_TEXT_SIZE];
    stdString_WideToChar(line, text, sizeof line);
    veskMulti_SendChat(line, -1, -1);
    vxMulti_RequestTeam(team);
    return 1;
}

int cmdEndLevel(tConsoleCmd*, const char*) {
    const tPlayerValues* v = veskServices_Players();
    if (v->multiplayer && v->isHost) vxMulti_EndLevel();
    return 1;
}

// ---- Message lines -------------------------------------------------------

void markRedraw(tMessageLine& l) {
    l.clearCount = l.copyCount = 2;
    g.changed = 1;
}

// Makes room for AddMessage. When every line is permanent, victim stays 0 and the first line goes,
// so at least one slot is freed on every call and the caller's loop ends.
void dropFirstNonPermanent() {
    int victim = 0;
    for (int i = 0; i < g.numLines; ++i)
        if (g.lines[i].expiry != VXDEVCONSOLE_PERMANENT) {
            victim = i;
            break;
        }
    // 0 is never later than the clock, so the expiry pass below removes this line, along with any
    // others already due.
    g.lines[victim].expiry = 0;
    vxDevConsole_ExpireMessages();
}

int screenWidth() {
    const tVBuffer* draw = vxGame_GetDrawBuffer();
    return draw ? draw->format.width : 0;
}

// The text as at most three pieces no wider than the screen.
int breakText(const char16_t* text, char16_t pieces[][VXDEVCONSOLE_TEXT_SIZE]) {
    tFont* font = vxHud_GetMessageFont();
    const int width = screenWidth();
    // With nothing to measure by, the text stays in one piece, cut to the size of a line.
    if (!font || width <= 0 || !stdDisplay_GetState()->mode) {
        stdString_WideCopy(pieces[0], VXDEVCONSOLE_TEXT_SIZE, text);
        return 1;
    }
    // The height is as good as unlimited, so only the width decides where a line breaks.
    const tRect rect = {0, 0, width, 1 << 20};
    int n = 0;
    const char16_t* at = text;
    // Text left over after the last allowed piece is dropped.
    while (at && n < VXDEVCONSOLE_MAX_PIECES) {
        int count = 0;
        const char16_t* rest = stdFont_BreakLine(at, font, 0, &rect, &count);
        if (count <= 0 && rest == at) count = 1; // a glyph wider than the screen
        if (count > VXDEVCONSOLE_TEXT_SIZE - 1) count = VXDEVCONSOLE_TEXT_SIZE - 1;
        memcpy(pieces[n], at, sizeof(char16_t) * count);
        pieces[n][count] = 0;
        ++n;
        if (!rest) break;
        at = rest;
        while (*at == u' ') ++at;
        // Spaces at the break are skipped, so text that ends in spaces does not yield an extra
        // empty piece.
        if (!*at) break;
    }
    return n ? n : 1;
}

uint32_t keyOf(const tFont* font) {
    return font && font->strip ? font->strip->colorKey : 0;
}

// In 8-bit modes the pixel is the palette index 0 itself; other depths need that colour encoded in
// the draw buffer's format.
uint32_t clearColor() {
    const tVBuffer* draw = vxGame_GetDrawBuffer();
    if (!draw || draw->format.colorFormat.bpp == 8) return 0;
    return stdColor_EncodeRGB(0, vxGame_GetPalette(), &draw->format.colorFormat);
}

// An empty rectangle belongs to a slot not yet copied to that page and needs no clearing. Without
// a canvas the whole screen counts as outside.
bool overlapsOutside(const tRect& r, const tCanvas* canvas) {
    if (r.width <= 0 || r.height <= 0) return false;
    if (!canvas) return true;
    return r.y < canvas->y1 || r.x < canvas->x1;
}

void handOutput(const char* text) {
    if (!g.terminal) return;
    const size_t n = strlen(text);
    fputs(text, stdout);
    // Testing n first keeps an empty text from reading before its start; it still gives an empty
    // line.
    if (!n || text[n - 1] != '\n') fputc('\n', stdout);
    fflush(stdout);
}

} // namespace

// ---- Start-up ------------------------------------------------------------

int vxDevConsole_Startup() {
    if (g.started) return 1;
    // Must come before everything below, which fills this state; the cheat table in particular has
    // to exist before AddCheat, which refuses without it.
    g = tConsoleState{};
    g.terminal = vxMain_options.bDevMode && vxMain_options.bWindowGUI;
    veskConsole_Startup(64);
    veskConsole_OpenLines(16);
    veskConsole_SetHooks(vxDevConsole_Print, vxDevConsole_PrintWide);
    g.cheatTable = stdHashTable_New(64);
    veskConsole_AddCommand(cmdVersion, "version", 0);
    veskConsole_AddCommand(cmdTeam, "team", 0);
    veskConsole_AddCommand(cmdFrameRate, "framerate", 0);
    veskConsole_AddCommand(cmdDispStats, "dispstats", 0);
    veskConsole_AddCommand(cmdKill, "kill", 0);
    veskConsole_AddCommand(cmdEndLevel, "endlevel", 0);
    vxDevConsole_AddCheat(cheatToggle, kSleepwalk.bytes, "Disable AI", 0);
    vxDevConsole_AddCheat(cheatFly, kFeatherfall.bytes, "", 0);
    // The last argument is what the shared toggle handler reads from the entry to know what to
    // switch: 0, 5 and 7 for the three cheats that use it.
    vxDevConsole_AddCheat(cheatToggle, kIronhide.bytes, "Invul", 5);
    vxDevConsole_AddCheat(cheatWarp, kHopskip.bytes, "", 0);
    vxDevConsole_AddCheat(cheatActivate, kPullcord.bytes, "", 0);
    vxDevConsole_AddCheat(cheatToggle, kMolasses.bytes, "Slowmo", 7);
    vxDevConsole_AddCheat(cheatJump, kStepstone.bytes, "", 0);
    vxDevConsole_AddCheat(cheatEndLevel, kDoorsopen.bytes, "", 0);
    vxDevConsole_AddCheat(cheatWeapons, kFullquiver.bytes, "", 0);
    vxDevConsole_AddCheat(cheatItems, kDeeppockets.bytes, "", 0);
    vxDevConsole_AddCheat(cheatAllForce, kStormcaller.bytes, "", 0);
    vxDevConsole_AddCheat(cheatLevelUp, kClimbhigher.bytes, "", 0);
    vxDevConsole_AddCheat(cheatHeal, kMendall.bytes, "", 0);
    vxDevConsole_AddCheat(cheatMap, kWideeyes.bytes, "", 0);
    vxDevConsole_AddCheat(cheatForce, kWellspring.bytes, "", 0);
    vxDevConsole_AddCheat(cheatGoToLevel, kWaypost.bytes, "", 0);
    g.started = 1;
    return 1;
}

void vxDevConsole_Shutdown() {
    if (!g.started) return;
    // Comes before the state is reset, which would lose the only pointer to the buffer.
    vxDevConsole_CloseLines();
    stdHashTable_Free(g.cheatTable);
    // The hooks go before the console closes, so that nothing it prints while closing reaches the
    // state being torn down.
    veskConsole_SetHooks(nullptr, nullptr);
    veskConsole_CloseLines();
    veskConsole_Shutdown();
    g = tConsoleState{};
}

// ---- Output --------------------------------------------------------------

void vxDevConsole_Print(const char* text) {
    if (!text) return;
    char16_t wide[VXDEVCONSOLE_TEXT_SIZE];
    stdString_CharToWide(wide, text, VXDEVCONSOLE_TEXT_SIZE);
    // A line end belongs to the terminal, not to the line on screen.
    const int n = stdString_WideLength(wide);
    if (n && wide[n - 1] == u'\n') wide[n - 1] = 0;
    vxDevConsole_AddMessage(wide);
    // The terminal gets the text as it was passed in, with its line end and without the cut to the
    // screen line's size.
    handOutput(text);
}

void vxDevConsole_PrintWide(const char16_t* text) {
    if (!text) return;
    vxDevConsole_AddMessage(text);
    if (g.terminal) {
        char narrow[VXDEVCONSOLE_TEXT_SIZE];
        stdString_WideToChar(narrow, text, VXDEVCONSOLE_TEXT_SIZE);
        handOutput(narrow);
    }
}

// Returns the index of the last piece added, or -1 for null. Older lines make room first, which
// moves the remaining ones down, so indexes taken earlier no longer hold.
int vxDevConsole_AddMessage(const char16_t* text) {
    if (!text) return -1;
    static char16_t pieces[VXDEVCONSOLE_MAX_PIECES][VXDEVCONSOLE_TEXT_SIZE];
    const int n = breakText(text, pieces);
    while (g.numLines > 0 && g.numLines + n > VXDEVCONSOLE_MAX_LINES) dropFirstNonPermanent();
    for (int i = 0; i < n; ++i) {
        tMessageLine& l = g.lines[g.numLines++];
        stdString_WideCopy(l.text, VXDEVCONSOLE_TEXT_SIZE, pieces[i]);
        // Plain lines carry id 0, so callers of SetMessage need another number, or they would take
        // over the first plain line.
        l.id = 0;
        // The time starts only when DrawLines first handles the line, so a message added long
        // before the next frame is still seen.
        l.expiry = VXDEVCONSOLE_NOT_SHOWN;
        l.drawnWidth = 0;
        markRedraw(l);
    }
    return g.numLines - 1;
}

// Meant for text set again and again: an unchanged text costs only the comparison. A replaced text
// is not broken anew but cut to one line. When a new text breaks into several pieces, only the
// last gets the id and stays; the earlier ones expire as plain lines.
void vxDevConsole_SetMessage(int id, const char16_t* text) {
    if (!text) return;
    for (int i = 0; i < g.numLines; ++i) {
        tMessageLine& l = g.lines[i];
        if (l.id != id) continue;
        if (stdString_WideCompare(l.text, text) != 0) {
            stdString_WideCopy(l.text, VXDEVCONSOLE_TEXT_SIZE, text);
            markRedraw(l);
        }
        return;
    }
    const int last = vxDevConsole_AddMessage(text);
    if (last < 0) return;
    g.lines[last].id = id;
    g.lines[last].expiry = VXDEVCONSOLE_PERMANENT;
}

void vxDevConsole_SetMessageNarrow(int id, const char* text) {
    if (!text) return;
    char16_t wide[VXDEVCONSOLE_TEXT_SIZE];
    stdString_CharToWide(wide, text, VXDEVCONSOLE_TEXT_SIZE);
    vxDevConsole_SetMessage(id, wide);
}

void vxDevConsole_RemoveMessage(int id) {
    for (int i = 0; i < g.numLines; ++i)
        if (g.lines[i].id == id) {
            // Only marks the line; the slot closes up at the next ExpireMessages, so the indexes
            // hold until then.
            g.lines[i].expiry = 0;
            return;
        }
}

// Closes the gaps and keeps the order. With A, B, C and B expired, C moves from slot 2 to slot 1
// and is marked, since its place on screen follows from its slot; A is not painted again. The
// special expiry values must compare above the clock, or such lines would vanish here.
void vxDevConsole_ExpireMessages() {
    const uint32_t t = now();
    int kept = 0;
    for (int i = 0; i < g.numLines; ++i) {
        if (g.lines[i].expiry <= t) continue;
        if (kept != i) {
            g.lines[kept] = g.lines[i];
            markRedraw(g.lines[kept]);
        }
        ++kept;
    }
    g.numLines = kept;
}

// Points into the live state: only the first count entries are lines, and the next add or expiry
// may shift them.
const tMessageLine* vxDevConsole_GetLines(int* count) {
    if (count) *count = g.numLines;
    return g.lines;
}

// ---- On screen -----------------------------------------------------------

void vxDevConsole_OpenLines() {
    vxDevConsole_CloseLines();
    tFont* font = vxHud_GetMessageFont();
    const tVBuffer* draw = vxGame_GetDrawBuffer();
    // With "-noHUD" there is no message font: the lines are kept and
    // expire, but there is nothing to draw them with.
    if (!font || !font->strip || !draw) return;
    g.lineHeight = (int)font->strip->height + font->spacing;
    // Takes the draw buffer's own format and width so that the two match for copying, with one
    // band of lineHeight for each slot: at a height of 14, slot 3 starts at row 42.
    tVBufferFormat format = draw->format;
    format.height = g.lineHeight * VXDEVCONSOLE_MAX_LINES;
    g.buffer = stdDisplay_NewVBuffer(&format, 0, 0, draw->palette);
    if (!g.buffer) return;
    const uint32_t key = keyOf(font);
    // The background is the font's transparent colour, so the keyed copy in DrawLines leaves the
    // picture visible around the letters.
    stdDisplay_FillVBuffer(g.buffer, key, nullptr);
    stdDisplay_SetColorKey(g.buffer, key);
    memset(g.copied, 0, sizeof g.copied);
    memset(g.bandWidth, 0, sizeof g.bandWidth);
    // The new buffer is blank, so lines kept from before have to be painted into it again.
    for (int i = 0; i < g.numLines; ++i) {
        g.lines[i].drawnWidth = 0;
        markRedraw(g.lines[i]);
    }
}

// Frees only the buffer; the lines stay and show again after the next OpenLines. Clearing the
// pointer allows a second call.
void vxDevConsole_CloseLines() {
    if (g.buffer) stdDisplay_FreeVBuffer(g.buffer);
    g.buffer = nullptr;
}

void vxDevConsole_RenderLines() {
    vxDevConsole_ExpireMessages();
    tFont* font = vxHud_GetMessageFont();
    if (!g.buffer || !font) return;
    if (g.changed) {
        g.changed = 0;
        const uint32_t key = keyOf(font);
        for (int i = 0; i < g.numLines; ++i) {
            tMessageLine& l = g.lines[i];
            if (l.copyCount <= 0) continue;
            // The band may hold a longer text of a line that moved away.
            const tRect band = {0, i * g.lineHeight, g.bandWidth[i], g.lineHeight};
            if (band.width > 0) stdDisplay_FillVBuffer(g.buffer, key, &band);
            // The width is kept twice because the line may move to another slot, while the painted
            // pixels stay in this band.
            l.drawnWidth = g.bandWidth[i] = stdFont_Draw(g.buffer, font, 0, i * g.lineHeight,
                                                         g.buffer->format.width, l.text, 1);
        }
    }
    const tCanvas* canvas = vxGame_GetCanvas();
    tVBuffer* draw = vxGame_GetDrawBuffer();
    // Goes over all slots, not just those in use, so one emptied while its count was running still
    // has its old area cleared.
    for (int i = 0; i < VXDEVCONSOLE_MAX_LINES; ++i) {
        tMessageLine& l = g.lines[i];
        if (l.clearCount <= 0) continue;
        const tRect& r = g.copied[i][g.page];
        if (draw && overlapsOutside(r, canvas)) stdDisplay_FillVBuffer(draw, clearColor(), &r);
        // Ties the copies to the clears. After markRedraw the first frame clears one page and
        // copies with a count of 2, the second clears the other and copies with 1; after that both
        // counts are 0.
        l.copyCount = l.clearCount;
        --l.clearCount;
    }
}

void vxDevConsole_DrawLines() {
    tVBuffer* draw = vxGame_GetDrawBuffer();
    const tCanvas* canvas = vxGame_GetCanvas();
    const uint32_t t = now();
    // Lines first shown in the same frame expire a second apart, from the top down, instead of all
    // at once.
    uint32_t shownAt = t + VXDEVCONSOLE_SHOW_MS;
    if (!g.buffer || !draw) {
        // Nothing to draw with: the lines still count as shown, so that
        // they expire.
        for (int i = 0; i < g.numLines; ++i)
            if (g.lines[i].expiry == VXDEVCONSOLE_NOT_SHOWN) {
                g.lines[i].expiry = shownAt;
                shownAt += 1000;
            }
        return;
    }
    for (int i = 0; i < g.numLines; ++i) {
        tMessageLine& l = g.lines[i];
        const int y = 4 + i * g.lineHeight;
        // True when the line reaches below the canvas's top edge, or there is no canvas; such a
        // line is copied every frame. One wholly above the edge is copied only while its count
        // runs. With the edge at 40 and a line height of 14, slots 0 and 1 end at 18 and 32 and
        // wait for a change, while slot 2 ends at 46 and is always copied.
        const bool outside = !canvas || y + g.lineHeight > canvas->y1;
        if ((outside || l.copyCount > 0) && l.drawnWidth > 0) {
            // Centred: a 200 wide line on a 640 wide screen starts at 220.
            int x = (draw->format.width - l.drawnWidth) / 2;
            if (x < 0) x = 0;
            const tRect src = {0, i * g.lineHeight, l.drawnWidth, g.lineHeight};
            stdDisplay_Blit(draw, g.buffer, x, y, &src, STDDISPLAY_BLIT_KEY);
            // Remembered for this page only; RenderLines clears it when the same page comes round
            // again.
            g.copied[i][g.page] = {x, y, l.drawnWidth, g.lineHeight};
        }
        if (l.expiry == VXDEVCONSOLE_NOT_SHOWN) {
            l.expiry = shownAt;
            shownAt += 1000;
        }
    }
    for (tMessageLine& l : g.lines)
        if (l.copyCount > 0) --l.copyCount;
    // Counts on one call for each frame shown; an extra or skipped call would pair the rectangles
    // with the wrong page.
    g.page ^= 1;
}

// ---- Cheats --------------------------------------------------------------

void vxDevConsole_ScrambleCode(char* code) {
    // From last to first, as in scrambled, because each step needs the characters before it still
    // plain.
    for (int i = (int)strlen(code); i-- > 0;) {
        uint8_t c = (uint8_t)code[i];
        for (int j = 0; j < i; ++j) c ^= (uint8_t)code[j];
        code[i] = (char)(c ^ kScramble);
    }
}

// The code must already be scrambled; it is stored as given. Returns 0 when the list is full, the
// code is null or there is no table.
int vxDevConsole_AddCheat(tConsoleHandler handler, const char* code, const char* name,
                          int argument) {
    if (g.numCheats >= VXDEVCONSOLE_MAX_CHEATS || !code || !g.cheatTable) return 0;
    const int i = g.numCheats++;
    tCheatEntry& e = g.cheats[i];
    snprintf(e.name, sizeof e.name, "%s", name ? name : "");
    e.handler = handler;
    e.argument = argument;
    snprintf(g.codes[i], kCheatSize, "%s", code);
    // The first cheat with a code keeps it; a later one with the same code takes up an entry but
    // is never found.
    if (!stdHashTable_Find(g.cheatTable, g.codes[i]))
        stdHashTable_Add(g.cheatTable, g.codes[i], &e);
    return 1;
}

// Returns 1 when the word is a cheat, even if its handler refused, for example in multiplayer; 0
// means the line is no cheat. "HOPSKIP 1 2 3" is lowered in a copy, "hopskip" is scrambled and
// found, and cheatWarp is given "1 2 3".
int vxDevConsole_RunCheat(const char* line) {
    if (!line || !g.cheatTable) return 0;
    char copy[kCheatLine];
    snprintf(copy, sizeof copy, "%s", line);
    stdString_ToLower(copy);
    char word[kCheatSize];
    const char* rest = stdString_GetToken(copy, word, sizeof word, ", \t\r\n");
    if (!word[0]) return 0;
    vxDevConsole_ScrambleCode(word);
    auto* entry = static_cast<tCheatEntry*>(stdHashTable_Find(g.cheatTable, word));
    if (!entry) return 0;
    char tail[kCheatLine] = {};
    if (rest) {
        // The rest of the line after the word, up to its end.
        snprintf(tail, sizeof tail, "%s", rest + (*rest ? 1 : 0));
        tail[strcspn(tail, "\r\n")] = 0;
    }
    // The entry itself goes along so that shared handlers can read its argument; the tail may be
    // empty but is never null here.
    if (entry->handler) entry->handler(entry, tail);
    return 1;
}

// ---- Typed lines ---------------------------------------------------------

int vxDevConsole_RunLine(char* line) {
    if (!line) return 1;
    // At most the dialog's edit field.
    size_t n = strlen(line);
    // Cuts the caller's own buffer and sets n to match, so the tests below see the new end.
    if (n > kDialogLine) line[n = kDialogLine] = 0;
    if (n && line[n - 1] == '\r') line[--n] = 0;
    if (!n) return 1;
    // Exactly enough for the '>', the longest line and the terminator.
    char echo[kDialogLine + 2];
    snprintf(echo, sizeof echo, ">%s", line);
    // Echoed before it runs, so that the command's answers appear beneath it.
    veskConsole_Print(echo);
    veskConsole_Execute(line);
    return 1;
}

// Does nothing and returns 0 unless start-up found both developer mode and the windowed option
// set; complete lines go through RunLine.
int vxDevConsole_PollTerminal() {
    if (!g.started || !g.terminal) return 0;
    return veskConsole_PollTerminal(vxDevConsole_RunLine);
}
