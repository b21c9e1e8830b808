/*
 * Draws the status panels, crosshair, target marker, overlay map, score boards and chat line of
 * the game view, all from one state record. Opening comes after the display is open, because its
 * pixel format picks the resource files and encodes the colours; closing frees what was loaded. In
 * a frame, one pass clears areas the view may not cover and another draws. Gauges and numbers go
 * into the panel bitmaps only when their values change, and the panels are then copied to the draw
 * buffer. Chat characters collect in the record until Return sends them or runs them as a command.
 */
#include "Main/vxHud.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Engine/veskActor.h"
#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskMap.h"
#include "Engine/veskModel.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "General/stdColor.h"
#include "General/stdDisplay.h"
#include "General/stdFont.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Main/vxDevConsole.h"
#include "Main/vxGame.h"
#include "Main/vxMain.h"
#include "Main/vxPlayer.h"
#include "Main/vxStrings.h"
#include "Main/vxWin.h"
#include "Platform/stdInput.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxClip.h"
#include "Render/gfxModel.h"
#include "Render/gfxPrimitive.h"

namespace {

// Actor flags of the local player that level scripts set.
constexpr uint32_t kSightOverlay = 0x20000000;
constexpr uint32_t kHudHidden = 0x800000;

// Inventory bins whose amounts or activation the status panels show.
constexpr int kBinBattery = 13;
constexpr int kBinForce = 14;
constexpr int kBinFieldLight = 42;
constexpr int kBinShield = 60;

constexpr uint32_t kSolid = 0xFFFFFFFFu;
constexpr int kFullView = 10; // the view size without status panels
constexpr int kTextSize = 256;

// The ammunition bin of each weapon number, -1 for none.
constexpr int kAmmoBins[VXHUD_MAX_WEAPON + 1] = {-1, -1, 11, 11,  124, 90, 12, 15,  128, 12, 92,
                                                 -1, 11, 11, 134, 12,  -1, 91, 128, -1,  90};

enum {
    BM_LEFT,
    BM_RIGHT,
    BM_FIELD_LIGHT,
    BM_FORCE,
    BM_BATTERY,
    BM_HEALTH,
    BM_SHIELD,
    BM_FORCE_SUPER,
    NUM_BITMAPS
};
enum {
    FONT_HEALTH,
    FONT_SHIELD,
    FONT_NUMBERS_SUPER,
    FONT_AMMO,
    FONT_AMMO_SUPER,
    FONT_MESSAGE,
    NUM_FONTS
};

// The two files of one resource: the first for an 8-bit draw buffer, the second for any other
// depth.
struct tResourceName {
    const char* eight;
    const char* other;
};
constexpr tResourceName kBitmapNames[NUM_BITMAPS] = {
    {"statusLeft.bm", "statusLeft16.bm"},
    {"statusRight.bm", "statusRight16.bm"},
    {"stFieldLite.bm", "stFieldLite16.bm"},
    {"stFrc.bm", "stFrc16.bm"},
    {"stBat.bm", "stBat16.bm"},
    {"stHealth.bm", "stHealth16.bm"},
    {"stShield.bm", "stShield16.bm"},
    {"stFrcSuper.bm", "stFrcSuper16.bm"},
};
constexpr tResourceName kFontNames[NUM_FONTS] = {
    {"HelthNum.sft", "HelthNum16.sft"},
    {"ArmorNum.sft", "ArmorNum16.sft"},
    {"ArmorNumsSuper.sft", "ArmorNumsSuper16.sft"},
    {"AmoNums.sft", "AmoNums16.sft"},
    {"AmoNumsSuper.sft", "AmoNumsSuper16.sft"},
    {"msgFont.sft", "msgFont16.sft"},
};
constexpr tResourceName kSmallMessageFont = {"msgFonts.sft", "msgFont16s.sft"};

// Palette entries by team number, 0 being no team. They become pixel values of the draw buffer
// when the HUD opens.
constexpr uint8_t kTeamIndices[VXHUD_NUM_TEAMS] = {0, 6, 105, 31, 2};
constexpr uint8_t kCrosshairIndex = 48;
constexpr const char* kTeamNames[VXHUD_NUM_TEAMS] = {"GUI_NONE", "GUI_RED", "GUI_GOLD", "GUI_BLUE",
                                                     "GUI_GREEN"};

// A copy of one active player slot. Sorting the copies leaves the slots themselves in place, where
// their index identifies the player.
struct tPlayerRow {
    char16_t name[32];
    char16_t model[32];
    int32_t score;
    int32_t team;
};

// The row carries its team number, because a sorted row need not stand at that index.
struct tTeamRow {
    int32_t team;
    int32_t score;
    int32_t used;
    int32_t players;
};

// The whole state of the HUD. Start-up zeroes it unless the HUD is switched off; loaded bitmaps
// and fonts belong to it until the HUD closes.
struct tHudState {
    int open, started;
    tBitmap* bitmaps[NUM_BITMAPS];
    tFont* fonts[NUM_FONTS];
    int leftX, leftY, rightX, rightY;
    // What the panel bitmaps show now. A reading is compared with it to decide whether its gauge
    // must be drawn again.
    tHudDrawn drawn;
    // The super flags the panels were last drawn with: ammunition, then shield and health
    // together, then force.
    int superDrawn[3];
    uint32_t teamColors[VXHUD_NUM_TEAMS];
    uint32_t crosshairColor;
    // The target's palette entries are kept beside the encoded colours, so that they can be
    // encoded again when the display opens in another format.
    int targetIndices[3];
    uint32_t targetColors[3];
    int targetActive;
    tThing* target;
    // The signature the target had when it was set, which tells it from a later thing in the same
    // record.
    uint32_t targetSignature;
    tRect board;
    // boardClear counts the frames in which the board's area is still cleared after the board has
    // gone.
    int shownBoard, firstRow, boardDrawn, boardClear;
    // hiddenMarker remembers that the panels' clearing has been started; panelClear counts the
    // clears left.
    int hiddenMarker, panelClear;
    tPlayerRow players[VESKPLAYER_MAX_SLOTS];
    int numPlayers;
    tTeamRow teams[VXHUD_NUM_TEAMS];
    int chatOpen;
    char chat[VXHUD_CHAT_SIZE];
    int chatLength;
    int chatMode;
};

tHudState g;
// The map settings point at these two arrays instead of holding copies, so they must outlive the
// call that fills the settings.
float g_bandLimits[5] = {0.2f, 0.4f, 0.8f, 1.0f, 2.0f};
uint32_t g_bandColors[5];

bool multiplayer() {
    return (veskMain_state.submodeFlags & ENGINE_SUBMODE_MULTIPLAYER) != 0;
}

tThing* localPlayer() {
    return veskPlayer_GetLocalThing();
}

// Only players and actors carry the actor part of typeInfo, so any other type, or null, reads as
// no flags.
uint32_t actorFlags(const tThing* t) {
    return t && (t->type == THING_PLAYER || t->type == THING_ACTOR) ? t->typeInfo.actor.typeFlags
                                                                    : 0;
}

const tColorFormat* drawFormat() {
    const tVBuffer* draw = vxGame_GetDrawBuffer();
    return draw ? &draw->format.colorFormat : nullptr;
}

// Without a draw buffer the 8-bit files are chosen.
bool eightBit() {
    const tColorFormat* f = drawFormat();
    return !f || f->bpp == 8;
}

// In 8-bit the pixel value is the palette index itself, so only other depths look up the colour. A
// missing format or palette also falls back to the index.
uint32_t encode(int index, const uint8_t* palette, const tColorFormat* format) {
    if (!format || format->bpp == 8 || !palette) return (uint32_t)index & 0xFF;
    return stdColor_EncodeRGB((uint8_t)index, palette, format);
}

uint32_t color(int index) {
    return encode(index, vxGame_GetPalette(), drawFormat());
}

uint32_t clearColor() {
    return color(0);
}

int teamIndex(int team) {
    // Teams come from scripts and peers: anything outside the table is none.
    return team >= 0 && team < VXHUD_NUM_TEAMS ? team : 0;
}

// Does not return, so the loaders below never hand back null.
[[noreturn]] void missing(const char* path) {
    vxWin_FatalError("ERR_CANNOT_LOAD_FILE", "S", path);
}

// Picks the file by depth and converts it to the draw buffer's format, which also covers 16-bit
// layouts that differ from the file's.
tBitmap* loadBitmap(const tResourceName& name) {
    char path[128];
    snprintf(path, sizeof path, "ui\\bm\\%s", eightBit() ? name.eight : name.other);
    tBitmap* bm = stdBitmap_Load(path, 0, 0);
    if (!bm) missing(path);
    if (const tColorFormat* f = drawFormat()) stdBitmap_ConvertColorFormat(f, bm);
    return bm;
}

tFont* loadFont(const tResourceName& name) {
    char path[128];
    snprintf(path, sizeof path, "ui\\sft\\%s", eightBit() ? name.eight : name.other);
    tFont* font = stdFont_Load(path, 0, 0);
    if (!font) missing(path);
    // The glyphs live in the strip bitmap, so that is what has to match the draw buffer.
    if (const tColorFormat* f = drawFormat(); f && font->strip)
        stdBitmap_ConvertColorFormat(f, font->strip);
    return font;
}

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Casting a float outside the range of int is undefined, so the ends are caught first. 2147483520
// is the largest float below 2^31. NaN is the one value unequal to itself and gives 0.
int truncate(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483520.0f) return INT32_MIN;
    return (int)v;
}

int frameCount(const tBitmap* bm) {
    return bm ? (int)bm->numFrames : 0;
}

// A gauge frame into its panel at the position the gauge bitmap holds.
void drawGauge(tBitmap* panel, const tBitmap* gauge, int frame) {
    // The empty cases must leave before the clamp: with no frames its upper bound would be -1 and
    // the index invalid.
    if (!panel || !gauge || !panel->numFrames || !gauge->numFrames) return;
    frame = clampInt(frame, 0, (int)gauge->numFrames - 1);
    stdDisplay_Blit(panel->frames[0], gauge->frames[frame], gauge->xPos, gauge->yPos, nullptr, 0);
}

void drawNumber(tBitmap* panel, tFont* font, int x, int y, const char* text) {
    if (!panel || !font || !panel->numFrames) return;
    // Room for seven characters and the terminator; the callers pass three.
    char16_t wide[8];
    stdString_CharToWide(wide, text, 8);
    stdFont_Draw(panel->frames[0], font, x, y, panel->frames[0]->format.width, wide, 0);
}

// The super flags the scripts set on the player's record (vxsetsuperflags);
// a thing without a record has none.
int superFlag(const tThing* t, int i) {
    // Any set flag becomes 1, so comparing it with the last drawn flag sees a change only between
    // off and on.
    return t && t->gameInfo && t->gameInfo->superFlags[i] ? 1 : 0;
}

// Brings the panel bitmaps up to date with the thing's inventory and health. Each block compares
// its reading with the one drawn last and draws only on a difference, which works because the
// panels keep their contents between frames. Opening the HUD loads fresh panels and resets the
// drawn values, so the first call fills them.
void drawStatus(tThing* t) {
    tHudDrawn& d = g.drawn;
    tBitmap* left = g.bitmaps[BM_LEFT];
    tBitmap* right = g.bitmaps[BM_RIGHT];
    const int super1 = superFlag(t, 0), super2 = superFlag(t, 1), super3 = superFlag(t, 2);

    const int battery = clampInt(truncate(veskInventory_GetBinAmount(t, kBinBattery)), 0, 200);
    if (battery != d.battery) {
        d.battery = battery;
        // The frame rises with the charge: with 11 frames, a battery of 100 gives 10 * 100 / 200 =
        // 5, and 200 gives the last frame, 10.
        d.batteryFrame = (frameCount(g.bitmaps[BM_BATTERY]) - 1) * battery / 200;
        drawGauge(right, g.bitmaps[BM_BATTERY], d.batteryFrame);
    }

    const int light = veskInventory_IsActivated(t, kBinFieldLight) ? 1 : 0;
    if (light != d.fieldLight) {
        d.fieldLight = light;
        drawGauge(right, g.bitmaps[BM_FIELD_LIGHT], light);
    }

    const int force = clampInt(truncate(veskInventory_GetBinAmount(t, kBinForce)), 0, 400);
    // This gauge runs the other way, from frame 0 at full force to the last at none: with 11
    // frames, a force of 100 gives 300 * 10 / 400 = 7.
    const int forceFrame = (400 - force) * (frameCount(g.bitmaps[BM_FORCE]) - 1) / 400;
    // The frame is compared, not the amount, so a small change of force that stays within one
    // frame draws nothing.
    if (forceFrame != d.forceFrame || super3 != g.superDrawn[2]) {
        d.forceFrame = forceFrame;
        g.superDrawn[2] = super3;
        if (super3)
            drawGauge(right, g.bitmaps[BM_FORCE_SUPER], 0);
        else
            drawGauge(right, g.bitmaps[BM_FORCE], forceFrame);
    }

    // The unclamped amount is kept for the comparison. The number is limited to 0..999 and the
    // gauge to 0..200, so a shield of 250 reads 250 over a full gauge.
    const int shield = truncate(veskInventory_GetBinAmount(t, kBinShield));
    if (shield != d.shield || super2 != g.superDrawn[1]) {
        d.shield = shield;
        snprintf(d.shieldText, sizeof d.shieldText, "%03d", clampInt(shield, 0, 999));
        drawNumber(left, g.fonts[super2 ? FONT_NUMBERS_SUPER : FONT_SHIELD], 23, 43, d.shieldText);
        // Frame 0 is the full shield: with 11 frames, a shield of 50 gives 10 * 150 / 200 = 7.
        d.shieldFrame =
            (frameCount(g.bitmaps[BM_SHIELD]) - 1) * (200 - clampInt(shield, 0, 200)) / 200;
        drawGauge(left, g.bitmaps[BM_SHIELD], d.shieldFrame);
    }

    const int health = truncate(t->typeInfo.actor.health);
    if (health != d.health || super2 != g.superDrawn[1]) {
        d.health = health;
        snprintf(d.healthText, sizeof d.healthText, "%03d", clampInt(health, 0, 999));
        drawNumber(left, g.fonts[super2 ? FONT_NUMBERS_SUPER : FONT_HEALTH], 13, 35, d.healthText);
        // A maximum of 0 or less would divide by it: the frame is then 0.
        const int maximum = truncate(t->typeInfo.actor.maxHealth);
        // The gauge is relative to the thing's own maximum, with frame 0 as full health: with 11
        // frames, 25 of 100 gives 75 * 10 / 100 = 7. Health above the maximum also gives frame 0.
        d.healthFrame = maximum > 0 ? (maximum - clampInt(health, 0, maximum)) *
                                          (frameCount(g.bitmaps[BM_HEALTH]) - 1) / maximum
                                    : 0;
        drawGauge(left, g.bitmaps[BM_HEALTH], d.healthFrame);
    }
    // Stored only after both shield and health have compared against it. Stored in the shield
    // block, it would hide the change from health, whose number would keep the old font.
    g.superDrawn[1] = super2;

    const int ammo = vxHud_GetAmmo(t);
    if (ammo != d.ammo || super1 != g.superDrawn[0]) {
        d.ammo = ammo;
        g.superDrawn[0] = super1;
        if (ammo == VXHUD_AMMO_NONE)
            snprintf(d.ammoText, sizeof d.ammoText, ":::");
        else
            snprintf(d.ammoText, sizeof d.ammoText, "%03d", clampInt(ammo, 0, 999));
        drawNumber(right, g.fonts[super1 ? FONT_AMMO_SUPER : FONT_AMMO], 13, 19, d.ammoText);
    }
}

// Draws four separate strokes around the view's centre, leaving a gap in the middle. The caller
// has already checked that a draw buffer exists.
void drawCrosshair(const tCanvas* canvas) {
    const tThing* player = localPlayer();
    const tCameraSlot* cam = veskCamera_pCurCamera;
    // Shown only through a camera of type 1, for a living local player without the sight overlay,
    // and when the player's options ask for it.
    if (!vxMain_playerOptions.crosshair || !cam || cam->type != 1 || !player ||
        (player->flags & THINGF_DEAD) || (actorFlags(player) & kSightOverlay))
        return;
    const tVBuffer* draw = vxGame_GetDrawBuffer();
    // The factors are 1/640 and 1/480, so sizes are given for a 640 x 480 buffer. At 1280 wide sx
    // is 2 and the strokes run from 12 to 36 pixels from the centre. The vertical strokes use the
    // width's scale too, so all four are equally long.
    const float sx = (float)draw->format.width * 0.0015625f;
    const float sy = (float)draw->format.height * 0.0020833334f;
    const int cx = (int)std::lround(canvas->centerX + 2.0f * sx);
    const int cy = (int)std::lround(canvas->centerY + 2.0f * sy);
    const int outer = (int)std::lround(18.0f * sx), inner = (int)std::lround(6.0f * sx);
    const uint32_t c = g.crosshairColor;
    gfxPrimitive_DrawClippedLine(canvas, cx - outer, cy, cx - inner, cy, c, kSolid);
    gfxPrimitive_DrawClippedLine(canvas, cx + outer, cy, cx + inner, cy, c, kSolid);
    gfxPrimitive_DrawClippedLine(canvas, cx, cy - outer, cx, cy - inner, c, kSolid);
    gfxPrimitive_DrawClippedLine(canvas, cx, cy + outer, cx, cy + inner, c, kSolid);
}

// Draws three circles at the target's projected position; a target that cannot be projected draws
// nothing.
void drawTarget(const tCanvas* canvas) {
    tThing* target = vxHud_GetTarget();
    if (!target) return;
    tScreenPoint p{};
    if (!gfxPrimitive_ProjectPoint(&target->pos, &p)) return;
    const float t = veskTime_gameSecs;
    for (int i = 0; i < 3; ++i) {
        float s = 0, c = 0;
        // Each circle runs 0.1 seconds behind the one before, 20 units of angle. The sine swings
        // its width between -20 and 20 while the height stays 20, so the circles seem to turn one
        // after another.
        stdMath_SinCos(200.0f * (t - 0.1f * (float)i), &s, &c);
        gfxPrimitive_DrawCircle(canvas, p.x, p.y, 20.0f * s, 20.0f, g.targetColors[i], kSolid);
    }
}

// The model's short name: its file's base name, lower case, as
// "%s_SHORT" in the string table, else the base name translated.
void shortModelName(const tThing* t, char16_t* out) {
    // Set first, so that a thing without a model leaves an empty string and not stale text.
    out[0] = 0;
    const tModel* model =
        t && t->render.type == RENDERTHING_MODEL ? t->render.shown.model : nullptr;
    if (!model) return;
    char base[17] = {};
    const char* name = model->name;
    const char* slash = strrchr(name, '\\');
    const char* from = slash ? slash + 1 : name;
    // At most 16 characters of the name are kept. A model "dir\Guard.3do" becomes "guard" and is
    // looked up as "guard_SHORT".
    const size_t n = strnlen(from, sizeof base - 1);
    memcpy(base, from, n);
    base[n] = 0;
    if (char* dot = strchr(base, '.')) *dot = 0;
    stdString_ToLower(base);
    char key[32];
    snprintf(key, sizeof key, "%s_SHORT", base);
    const char16_t* found = vxStrings_Find(key);
    stdString_WideCopy(out, 32, found ? found : vxStrings_Get(base));
}

// Rebuilds the player and team rows from the player slots, for drawing and for paging through the
// board.
void buildRows() {
    g.numPlayers = 0;
    // Row i starts as team i, which the counting below relies on when it uses the team number as
    // an index. That is why the teams are sorted only at the end.
    for (int i = 0; i < VXHUD_NUM_TEAMS; ++i) g.teams[i] = {i, 0, 0, 0};
    for (int i = 0; i < veskPlayer_values.numSlots && i < VESKPLAYER_MAX_SLOTS; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        if (!(p.flags & PLAYERSLOT_ACTIVE)) continue;
        tPlayerRow& r = g.players[g.numPlayers++];
        stdString_WideCopy(r.name, 32, p.name);
        shortModelName(p.thing, r.model);
        r.score = p.score;
        // The checked number is stored and used as the index, so a team outside the table counts
        // towards team 0.
        r.team = teamIndex(p.team);
        g.teams[r.team].players++;
        g.teams[r.team].used = 1;
    }
    // Highest score first; the stable sort keeps equal scores in slot order, so tied players do
    // not swap places between frames.
    std::stable_sort(g.players, g.players + g.numPlayers,
                     [](const tPlayerRow& a, const tPlayerRow& b) { return a.score > b.score; });
    if (veskPlayer_values.gameFlags & 0x1)
        std::stable_sort(g.teams, g.teams + VXHUD_NUM_TEAMS,
                         [](const tTeamRow& a, const tTeamRow& b) { return a.score > b.score; });
}

// The width passed is what remains to the buffer's right edge, not to the board's.
void text(tVBuffer* buf, int x, int y, const char16_t* s) {
    stdFont_Draw(buf, g.fonts[FONT_MESSAGE], x, y, buf->format.width - x, s, 1);
}

// A coloured block 9 pixels wide, one pixel short of the text line at top and bottom. The font
// must have its strip, which the caller checks.
void swatch(tVBuffer* buf, int x, int y, int team) {
    const tFont* f = g.fonts[FONT_MESSAGE];
    const tRect r = {x, y + 1, 9, (int)f->strip->height - 2};
    stdDisplay_FillVBuffer(buf, g.teamColors[teamIndex(team)], &r);
}

void drawBoards() {
    tVBuffer* buf = vxGame_GetDrawBuffer();
    tFont* font = g.fonts[FONT_MESSAGE];
    if (!buf || !font || !font->strip) return;
    // Rebuilt in each frame the board is drawn, so scores, joins and departures show at once.
    buildRows();
    const int x = g.board.x;
    const int lineHeight = (int)font->strip->height + font->spacing;
    char16_t line[kTextSize];
    const bool teamGame = (veskPlayer_values.gameFlags & 0x1) != 0;
    if (g.shownBoard == VXHUD_BOARD_TEAMS) {
        stdFont_DrawAligned(buf, font, x, 60, g.board.width, lineHeight, STDFONT_CENTER_X,
                            vxStrings_Get("HUD_TEAMSCORESTITLE"), 1);
        text(buf, x + 40, 80, vxStrings_Get("HUD_TEAMNAME"));
        text(buf, x + 80, 80, vxStrings_Get("HUD_TEAMPLAYERS"));
        text(buf, x + 140, 80, vxStrings_Get("HUD_TEAMSCORE"));
        int y = 100;
        for (const tTeamRow& t : g.teams) {
            // Only teams with at least one active player get a line.
            if (!t.used) continue;
            swatch(buf, x + 20, y, t.team);
            text(buf, x + 40, y, vxStrings_Get(kTeamNames[teamIndex(t.team)]));
            stdString_WideFormat(line, kTextSize, u"%4d", t.players);
            text(buf, x + 90, y, line);
            stdString_WideFormat(line, kTextSize, u"%4d", t.score);
            text(buf, x + 150, y, line);
            y += lineHeight;
        }
    } else {
        stdFont_DrawAligned(buf, font, x, 60, g.board.width, lineHeight, STDFONT_CENTER_X,
                            vxStrings_Get("HUD_PLAYERSCORES"), 1);
        int y = 80;
        // One page of rows from firstRow on. The last page may be short, and the check against
        // numPlayers also covers players leaving since the page was turned.
        for (int i = g.firstRow; i < g.numPlayers && i < g.firstRow + VXHUD_BOARD_ROWS; ++i) {
            const tPlayerRow& r = g.players[i];
            if (teamGame) swatch(buf, x, y, r.team);
            // The name is cut to 16 characters and the model to 10, to keep them within their
            // columns.
            stdString_WideFormat(line, kTextSize, u"%.16ls", r.name);
            text(buf, x + 10, y, line);
            stdString_WideFormat(line, kTextSize, u"(%.10ls)", r.model);
            text(buf, x + 130, y, line);
            stdString_WideFormat(line, kTextSize, u"%4d", r.score);
            text(buf, x + 190, y, line);
            y += lineHeight;
        }
    }
    g.boardDrawn = g.shownBoard;
}

void devStatus() {
    char line[2048];
    // Stays empty when the camera does not follow a player, so the message is then replaced by an
    // empty one.
    line[0] = 0;
    const tWorld* w = veskWorld_pCurWorld;
    tThing* focus = w ? w->cameraFocus : nullptr;
    if (focus && focus->type == THING_PLAYER) {
        const float force = veskInventory_GetBinDef(kBinForce)
                                ? veskInventory_GetBinAmount(focus, kBinForce)
                                : 0.0f;
        int n = snprintf(line, sizeof line, "force: %3.0f, ", (double)force);
        const int item = veskInventory_GetCurItem(focus);
        const tBinDef* itemDef = item >= 0 ? veskInventory_GetBinDef(item) : nullptr;
        // snprintf returns the length it wanted, which can exceed the buffer. Without this test
        // the remaining size below would wrap to a huge number.
        if (itemDef && n < (int)sizeof line)
            n += snprintf(line + n, sizeof line - n, " item: %s,", itemDef->name);
        const int power = veskInventory_GetCurPower(focus);
        const tBinDef* powerDef = power >= 0 ? veskInventory_GetBinDef(power) : nullptr;
        if (powerDef && n < (int)sizeof line)
            snprintf(line + n, sizeof line - n, " force: %s,", powerDef->name);
    }
    vxDevConsole_SetMessageNarrow(VXMSG_DEV_STATUS, line);
}

// Puts the prompt for the current mode and the text typed so far into the chat message, so it must
// be called after each change to either.
void showChat() {
    char16_t line[kTextSize];
    char16_t typed[VXHUD_CHAT_SIZE];
    stdString_CharToWide(typed, g.chat, VXHUD_CHAT_SIZE);
    stdString_WideFormat(
        line, kTextSize, u"%s%s",
        vxStrings_Get(g.chatMode == VXHUD_CHAT_ALL ? "HUD_SENDTOALL" : "HUD_COMMAND"), typed);
    vxDevConsole_SetMessage(VXMSG_CHAT, line);
}

// A taunt request ("3", blanks after it allowed) becomes the taunt's text;
// one that names no taunt shows why and leaves nothing to send. Other texts
// stay as they are.
void expandTaunt(char* text, size_t size) {
    const char* p = text;
    while (*p == ' ') ++p;
    if (*p < '0' || *p > '9') return;
    const int n = *p - '0';
    const char* rest = p + 1;
    while (*rest == ' ') ++rest;
    // A digit followed by anything but blanks names no taunt: "12" or "3 guards" ends in the
    // undefined notice and an empty text.
    const char* taunt = *rest == 0 ? vxPlayer_GetTaunt(n) : nullptr;
    if (taunt && *taunt) {
        snprintf(text, size, "%s", taunt);
        return;
    }
    char16_t line[kTextSize];
    veskConsole_PrintUni(vxStrings_Format(line, kTextSize, "TAUNT_UNDEFINED", "d", n));
    text[0] = 0;
}

void echoSaid(const char* text) {
    char16_t wide[VXHUD_CHAT_SIZE], line[kTextSize];
    stdString_CharToWide(wide, text, VXHUD_CHAT_SIZE);
    veskConsole_PrintUni(vxStrings_Format(line, kTextSize, "HUD_YOUSAY", "s", wide));
}

// Every other active player a private message's first word names: a team
// letter (R, G, B, N) or a part of the name, without regard to case.
int chatRecipients(const char* word, size_t length, int* out) {
    const tPlayerValues& v = veskPlayer_values;
    int team = -1;
    // A one-letter word is always read as a team, never as part of a name. Setting bit 0x20 makes
    // the letter lower case; a letter that stands for no team gives 0, which selects nobody.
    if (length == 1) {
        const char c = (char)(word[0] | 0x20);
        team = c == 'r' ? 1 : c == 'g' ? 2 : c == 'b' ? 3 : c == 'n' ? 4 : 0;
    }
    char lowered[VESKPLAYER_NAME_SIZE];
    // A word longer than the buffer is cut to fit before it is compared.
    const size_t n = std::min(length, sizeof lowered - 1);
    for (size_t i = 0; i < n; ++i) lowered[i] = (char)tolower((unsigned char)word[i]);
    lowered[n] = 0;
    int count = 0;
    for (int i = 0; i < v.numSlots && i < VESKPLAYER_MAX_SLOTS; ++i) {
        const tPlayerInfo& slot = veskPlayer_aSlots[i];
        // The sender is left out, having already an echo of the line. The caller's array must hold
        // VESKPLAYER_MAX_SLOTS entries.
        if (i == v.localSlot || !(slot.flags & PLAYERSLOT_ACTIVE)) continue;
        bool chosen;
        if (team >= 0) {
            chosen = team != 0 && slot.team == team;
        } else {
            char name[VESKPLAYER_NAME_SIZE];
            stdString_WideToChar(name, slot.name, sizeof name);
            // The cast matters: tolower is undefined for negative values, which a plain char above
            // 127 can be.
            for (char* c = name; *c; ++c) *c = (char)tolower((unsigned char)*c);
            // Any part of the name matches, so "an" reaches both Dan and Hannah.
            chosen = strstr(name, lowered) != nullptr;
        }
        if (chosen) out[count++] = i;
    }
    return count;
}

// Return in the send-to-all mode of a network game: a taunt defined, a
// private message to the players its first word names, or a line to all.
void sendChat(char* text) {
    const int sender = veskPlayer_values.localSlot;
    // "4=hello" stores "hello" as taunt 4, writes the profile so that it lasts, and sends nothing.
    if (text[0] >= '0' && text[0] <= '9' && text[1] == '=') {
        const int n = text[0] - '0';
        vxPlayer_SetTaunt(n, text + 2);
        char16_t wide[VXHUD_CHAT_SIZE], line[kTextSize];
        stdString_CharToWide(wide, text + 2, VXHUD_CHAT_SIZE);
        veskConsole_PrintUni(vxStrings_Format(line, kTextSize, "TAUNT_DEFINED", "ds", n, wide));
        vxPlayer_WriteProfile(veskPlayer_GetCurrentName());
        return;
    }
    // The first blank or colon ends the word. "bob: hi" stops at the colon and is private; "see
    // you: now" stops at the blank and goes to all.
    const size_t word = strcspn(text, " :");
    if (word > 0 && text[word] == ':') {
        char message[VXHUD_CHAT_SIZE];
        snprintf(message, sizeof message, "%s", text + word + 1);
        expandTaunt(message, sizeof message);
        // An undefined taunt has already shown its notice and emptied the text, so nothing may be
        // echoed or sent.
        if (!message[0]) return;
        int recipients[VESKPLAYER_MAX_SLOTS];
        const int count = chatRecipients(text, word, recipients);
        echoSaid(message);
        if (count > 0) veskMulti_SendChatToList(message, count, recipients, sender);
        return;
    }
    expandTaunt(text, VXHUD_CHAT_SIZE);
    if (!text[0]) return;
    echoSaid(text);
    veskMulti_SendChat(text, -1, sender);
}

// Acts on the finished line. In a network game's send-to-all mode it is chat; otherwise it is
// tried as a cheat first and goes to the console only when no cheat took it.
void endChat() {
    if (!g.chatLength) return;
    char text[VXHUD_CHAT_SIZE];
    // Works on a copy, because expanding a taunt writes over the text.
    memcpy(text, g.chat, sizeof text);
    if (g.chatMode == VXHUD_CHAT_ALL && multiplayer()) {
        sendChat(text);
        return;
    }
    if (!vxDevConsole_RunCheat(text)) veskConsole_Execute(text);
}

} // namespace

int vxHud_Startup() {
    // Succeeds without touching the state, since the HUD is meant to stay off; the message font
    // can still be loaded on opening.
    if (vxMain_options.bNoHUD) return 1;
    g = tHudState{};
    g.targetIndices[0] = 1;
    g.targetIndices[1] = 2;
    g.targetIndices[2] = 3;
    g.started = 1;
    return 1;
}

void vxHud_Shutdown() {
    vxHud_Close();
    g.target = nullptr;
    g.targetActive = 0;
    g.started = 0;
}

// Loads the bitmaps and fonts for the current display and works out positions and colours from it.
// Returns 0 when already open, which keeps the loaded resources from being overwritten and lost.
int vxHud_Open() {
    if (g.open) return 0;
    const tVBuffer* draw = vxGame_GetDrawBuffer();
    const int w = draw ? draw->format.width : 640, h = draw ? draw->format.height : 480;
    // Below 512 x 384 in either direction the smaller message font is used.
    const tResourceName& messageFont =
        w < 512 || h < 384 ? kSmallMessageFont : kFontNames[FONT_MESSAGE];
    if (vxMain_options.bNoHUD) {
        // The on-screen lines are the console's, not the HUD's: their font
        // loads without the HUD too, so that the statistics still show.
        if (!g.fonts[FONT_MESSAGE]) g.fonts[FONT_MESSAGE] = loadFont(messageFont);
        // The HUD does not count as open here, so closing takes its short path, which frees just
        // this font.
        return 1;
    }
    for (int i = 0; i < NUM_BITMAPS; ++i) g.bitmaps[i] = loadBitmap(kBitmapNames[i]);
    for (int i = 0; i < NUM_FONTS; ++i)
        g.fonts[i] = loadFont(i == FONT_MESSAGE ? messageFont : kFontNames[i]);
    g.drawn = tHudDrawn{};
    g.drawn.ammo = g.drawn.health = g.drawn.battery = g.drawn.fieldLight = g.drawn.shield =
        g.drawn.forceFrame = -1;
    // Health and shield can really read -1, and an equal reading would leave their gauges undrawn.
    // They therefore start at INT32_MIN, as does the ammunition.
    g.drawn.ammo = INT32_MIN;
    g.drawn.health = g.drawn.shield = INT32_MIN;
    g.superDrawn[0] = g.superDrawn[1] = g.superDrawn[2] = 0;
    const tBitmap* left = g.bitmaps[BM_LEFT];
    const tBitmap* right = g.bitmaps[BM_RIGHT];
    g.leftX = 0;
    // The panels sit in the two lower corners, placed by their own sizes.
    g.leftY = h - (int)left->height;
    g.rightX = w - (int)right->width;
    g.rightY = h - (int)right->height;
    for (int i = 0; i < VXHUD_NUM_TEAMS; ++i) g.teamColors[i] = color(kTeamIndices[i]);
    g.crosshairColor = color(kCrosshairIndex);
    // Encodes the stored entries again, because the colours from an earlier opening may be in
    // another pixel format.
    vxHud_SetTargetColors(g.targetIndices[0], g.targetIndices[1], g.targetIndices[2]);
    tMapSettings map{};
    vxHud_MapSettings(vxGame_GetPalette(), drawFormat(), &map);
    veskMap_Open(&map);
    const tCanvas* canvas = vxGame_GetCanvas();
    const int centre = canvas ? (int)std::lround(canvas->centerX) : w / 2;
    // At 640 wide with the view centred at 320, the board covers x from 210 to 449 and y from 60
    // to 179.
    g.board = {centre - 110, 60, 240, 120};
    g.shownBoard = VXHUD_BOARD_NONE;
    g.boardDrawn = VXHUD_BOARD_NONE;
    g.boardClear = 0;
    g.open = 1;
    return 1;
}

// May be called whether or not the HUD is open. Chat is closed first, which gives the keys back to
// the game.
void vxHud_Close() {
    if (g.chatOpen) vxHud_CloseChat();
    // A thing pointer does not outlive the level it belongs to.
    g.target = nullptr;
    g.targetActive = 0;
    if (!g.open) {
        stdFont_Free(g.fonts[FONT_MESSAGE]);
        g.fonts[FONT_MESSAGE] = nullptr;
        return;
    }
    veskMap_Close();
    for (tBitmap*& bm : g.bitmaps) {
        stdBitmap_Free(bm);
        bm = nullptr;
    }
    for (tFont*& f : g.fonts) {
        stdFont_Free(f);
        f = nullptr;
    }
    g.open = 0;
}

int vxHud_IsOpen() {
    return g.open;
}

// Fills the map's settings for a given palette and format. The bands point at shared arrays, so
// another call with a different format also changes the band colours of settings filled earlier.
void vxHud_MapSettings(const uint8_t* palette, const tColorFormat* format, tMapSettings* out) {
    *out = tMapSettings{};
    for (int i = 0; i < 5; ++i) g_bandColors[i] = encode(1 + i, palette, format);
    out->numBands = 5;
    out->bandLimits = g_bandLimits;
    out->bandColors = g_bandColors;
    out->playerColor = encode(6, palette, format);
    out->playerHeadingColor = encode(7, palette, format);
    out->actorColor = encode(114, palette, format);
    out->actorHeadingColor = encode(116, palette, format);
    out->itemColor = encode(11, palette, format);
    out->weaponColor = encode(17, palette, format);
    out->otherColor = encode(48, palette, format);
    // The option is copied now; changing it later has no effect on settings already filled.
    out->rotateWithView = (uint32_t)vxMain_playerOptions.rotateOverlayMap;
    for (int i = 0; i < VXHUD_NUM_TEAMS; ++i)
        out->teamColors[i] = encode(kTeamIndices[i], palette, format);
}

// Clears what a board or the panels may leave outside the view, and counts these clears down.
void vxHud_Prepare() {
    if (!g.open) return;
    tVBuffer* draw = vxGame_GetDrawBuffer();
    const tCanvas* canvas = vxGame_GetCanvas();
    if (!draw || !canvas) return;
    const tRect& b = g.board;
    // x2 and y2 are the last pixels of the canvas, hence the -1: a board at 210 with width 240
    // ends at 449. A board wholly inside the canvas is not cleared here.
    const bool inside = b.x >= canvas->x1 && b.y >= canvas->y1 && b.x + b.width - 1 <= canvas->x2 &&
                        b.y + b.height - 1 <= canvas->y2;
    if (!inside && (g.shownBoard != VXHUD_BOARD_NONE || g.boardClear > 0))
        stdDisplay_FillVBuffer(draw, clearColor(), &b);
    if (g.shownBoard == VXHUD_BOARD_NONE && g.boardClear > 0) --g.boardClear;

    if (actorFlags(localPlayer()) & kHudHidden) {
        // The marker starts the count only on the first hidden frame. Without it panelClear would
        // return to 2 in every frame and the clearing would never end.
        if (!g.hiddenMarker) {
            g.hiddenMarker = 1;
            g.panelClear = 2;
        }
        if (g.panelClear > 0 && vxGame_displaySettings.viewSize < kFullView) {
            const tBitmap* l = g.bitmaps[BM_LEFT];
            const tBitmap* r = g.bitmaps[BM_RIGHT];
            const tRect lr = {g.leftX, g.leftY, (int)l->width, (int)l->height};
            const tRect rr = {g.rightX, g.rightY, (int)r->width, (int)r->height};
            stdDisplay_FillVBuffer(draw, clearColor(), &lr);
            stdDisplay_FillVBuffer(draw, clearColor(), &rr);
            --g.panelClear;
        }
    } else {
        g.hiddenMarker = 0;
    }
}

// Draws from back to front: map, crosshair, target, score board, then the panels, which therefore
// cover whatever reaches into their corners.
void vxHud_Draw() {
    // The developer's status line belongs to "-dispStats", with or without
    // the HUD.
    if (vxMain_options.bDispStats && (g.open || vxMain_options.bNoHUD)) devStatus();
    if (!g.open) return;
    tVBuffer* draw = vxGame_GetDrawBuffer();
    const tCanvas* canvas = vxGame_GetCanvas();
    if (!draw || !canvas) return;
    veskMap_Draw(canvas);
    drawCrosshair(canvas);
    drawTarget(canvas);
    const tWorld* w = veskWorld_pCurWorld;
    tThing* focus = w ? w->cameraFocus : nullptr;
    // The panels show the player the camera follows, which need not be the local one. This comes
    // before the panels are copied, so they carry this frame's values.
    if (focus && focus->type == THING_PLAYER) drawStatus(focus);
    if (g.shownBoard != VXHUD_BOARD_NONE) drawBoards();
    // The largest view leaves the panels out. The keyed copy lets the view show through wherever a
    // panel has the key colour.
    if (vxGame_displaySettings.viewSize < kFullView) {
        stdDisplay_Blit(draw, g.bitmaps[BM_LEFT]->frames[0], g.leftX, g.leftY, nullptr,
                        STDDISPLAY_BLIT_KEY);
        stdDisplay_Blit(draw, g.bitmaps[BM_RIGHT]->frames[0], g.rightX, g.rightY, nullptr,
                        STDDISPLAY_BLIT_KEY);
    }
}

// Remembers the signature with the pointer, since the thing may go away while it is the target.
// Null clears the target.
void vxHud_SetTarget(tThing* thing) {
    g.target = thing;
    g.targetSignature = thing ? thing->signature : 0;
    g.targetActive = thing != nullptr;
}

void vxHud_ClearTarget() {
    g.target = nullptr;
    g.targetActive = 0;
}

// Read the target through here and not from the field: a stale one is dropped on the way and gives
// null.
tThing* vxHud_GetTarget() {
    if (!g.targetActive || !g.target) return nullptr;
    // A freed or reused record is no longer the target.
    if (g.target->type == THING_FREE || g.target->signature != g.targetSignature) {
        vxHud_ClearTarget();
        return nullptr;
    }
    return g.target;
}

void vxHud_SetTargetColors(int c1, int c2, int c3) {
    g.targetIndices[0] = c1;
    g.targetIndices[1] = c2;
    g.targetIndices[2] = c3;
    // The colours are encoded for the present draw buffer; opening the HUD repeats this from the
    // stored indices.
    for (int i = 0; i < 3; ++i) g.targetColors[i] = color(g.targetIndices[i]);
}

void vxHud_GetTargetColors(int out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = g.targetIndices[i];
}

// Goes from the current weapon's bin to its weapon number, then through the table to the
// ammunition bin and its amount. Weapon 4 reads bin 124; weapon 1 has -1 and so no ammunition.
int vxHud_GetAmmo(tThing* player) {
    if (!player) return VXHUD_AMMO_NONE;
    const int bin = veskInventory_GetCurWeapon(player);
    if (bin < 0) return VXHUD_AMMO_NONE;
    const int weapon = veskInventory_GetWeaponNum(bin);
    // The table ends at weapon 20: a number beyond it has no ammunition.
    if (weapon < 0 || weapon > VXHUD_MAX_WEAPON) return VXHUD_AMMO_NONE;
    const int ammoBin = kAmmoBins[weapon];
    if (ammoBin < 0 || !veskInventory_GetDefinedBinDef(player, ammoBin)) return VXHUD_AMMO_NONE;
    const int value = truncate(veskInventory_GetBinAmount(player, ammoBin));
    // A negative amount shows as 0, which keeps it apart from a weapon that uses no ammunition.
    return value < 0 ? 0 : value;
}

// Each press goes one step on: the team board where the game flags allow it, then the player board
// page by page, then none. Outside a network game it does nothing.
void vxHud_ToggleScoreBoard() {
    if (!multiplayer()) return;
    const uint32_t flags = veskPlayer_values.gameFlags;
    if (g.shownBoard == VXHUD_BOARD_NONE) {
        g.shownBoard = (flags & 0x1) && !(flags & 0x200) ? VXHUD_BOARD_TEAMS : VXHUD_BOARD_PLAYERS;
        g.firstRow = 0;
    } else if (g.shownBoard == VXHUD_BOARD_TEAMS) {
        g.shownBoard = VXHUD_BOARD_PLAYERS;
        g.firstRow = 0;
    } else {
        // The rows are counted afresh, as players may have joined or left since they were last
        // built.
        buildRows();
        g.firstRow += VXHUD_BOARD_ROWS;
        if (g.firstRow > g.numPlayers) {
            g.shownBoard = VXHUD_BOARD_NONE;
            // The preparing pass goes on clearing the board's area for two frames after it closes.
            g.boardClear = 2;
        }
    }
}

int vxHud_GetScoreBoard(int* firstRow) {
    if (firstRow) *firstRow = g.firstRow;
    return g.shownBoard;
}

void vxHud_OpenChat() {
    g.chatOpen = 1;
    g.chat[0] = 0;
    g.chatLength = 0;
    g.chatMode = multiplayer() ? VXHUD_CHAT_ALL : VXHUD_CHAT_COMMAND;
    // While this is set, typing must not work the game's keys; closing the chat clears it, so each
    // opening needs its closing.
    stdInput_state.keysSuppressed = 1;
    showChat();
}

void vxHud_ChatChar(int c) {
    if (!g.chatOpen) return;
    if (c == '\r' || c == '\n') {
        // The line is acted on before the chat closes, because closing empties the text.
        endChat();
        vxHud_CloseChat();
        return;
    }
    if (c == '\b') {
        if (g.chatLength > 0) g.chat[--g.chatLength] = 0;
    } else if (c == '\t') {
        // Tab switches between chat and commands only in a network game; elsewhere there is nobody
        // to send to and the mode stays.
        if (multiplayer())
            g.chatMode = g.chatMode == VXHUD_CHAT_ALL ? VXHUD_CHAT_COMMAND : VXHUD_CHAT_ALL;
    } else if (c > 0 && c < 256 && g.chatLength < VXHUD_CHAT_SIZE - 1) {
        g.chat[g.chatLength++] = (char)c;
        g.chat[g.chatLength] = 0;
    }
    showChat();
}

void vxHud_CloseChat() {
    g.chat[0] = 0;
    g.chatLength = 0;
    g.chatOpen = 0;
    vxDevConsole_RemoveMessage(VXMSG_CHAT);
    // Key states are reset while the game's keys are still suppressed, so that what was pressed
    // for typing is gone before the game reads keys again.
    stdInput_ResetKeys();
    stdInput_state.keysSuppressed = 0;
}

int vxHud_IsChatOpen() {
    return g.chatOpen;
}

const char* vxHud_GetChatText(int* mode) {
    if (mode) *mode = g.chatMode;
    // This is the live text, not a copy: it changes with typing and empties on closing. The mode
    // pointer may be null.
    return g.chat;
}

tFont* vxHud_GetMessageFont() {
    // Null until the font is loaded on opening and again after closing.
    return g.fonts[FONT_MESSAGE];
}

const tHudDrawn* vxHud_GetDrawn() {
    // Points at the live record. Before the first status drawing it holds the start values -1 and
    // INT32_MIN, which are not readings.
    return &g.drawn;
}
