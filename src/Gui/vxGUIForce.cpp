/*
 * Shows the player's powers and, when spending is allowed, trades stars for levels. Levels and
 * stars live in the player's bins, and clicks write to them at once, so there is no separate
 * commit when the screen closes. The static run state holds the flags, the text lines and a
 * snapshot taken on entry, which Reset and lowering a power rely on. Every change is followed by a
 * recount of what is available and a redraw. Startup must have loaded the bitmaps first.
 */
#include "Gui/vxGUIForce.h"

#include <cstdio>

#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdFont.h"
#include "General/stdMath.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIDialog.h"
#include "Main/vxPlayer.h"
#include "Main/vxStrings.h"
#include "Main/vxWin.h"

// The order matters: the power table refers to these by index, so 9 means foJump.bm. A name
// inserted in the middle would shift the pictures of those after it.
const char* const vxGUIForce_aBitmapNames[VXGUIFORCE_NUM_BITMAPS] = {
    "foAbsorb.bm",     "foBlinding.bm",   "foChainLight.bm", "foDeadlySight.bm", "foDefense.bm",
    "foDestruct.bm",   "foFarSight.bm",   "foGrip.bm",       "foHealth.bm",      "foJump.bm",
    "foPersuasion.bm", "foProjection.bm", "foProtection.bm", "foPull.bm",        "foPush.bm",
    "foSaberThrow.bm", "foSeeing.bm",     "foSpeed.bm",      "foStars.bm",
};

namespace {

constexpr int kNumPowers = 18;
constexpr int kNumTiers = 4;
// The highest level that a click can raise a power to.
constexpr int kMaxLevel = 4;
constexpr int kNameSize = 64;

// A power icon: its bin (the element's id), the bitmap of its word, its
// place and its tier (the screen's column; -1 DEFENSE).
struct tPower {
    // Also the element's id, which is how a click finds its power, so no two rows may share a bin.
    int bin;
    int bitmap;
    int x, y;
    int tier;
};

// Row i must describe the same power as the i-th icon in the element table, since icons are
// reached by position. The -1 tier keeps DEFENSE out of the column counts and out of its own
// blocking test.
constexpr tPower kPowers[kNumPowers] = {
    {21, 9, 146, 120, 0},  {36, 11, 146, 150, 0}, {23, 16, 146, 180, 0},
    {22, 17, 146, 210, 0}, {24, 13, 296, 120, 1}, {37, 15, 296, 150, 1},
    {31, 7, 296, 180, 1},  {35, 6, 296, 210, 1},  {26, 10, 446, 120, 2},
    {25, 8, 446, 150, 2},  {27, 1, 446, 180, 2},  {39, 2, 446, 210, 2},
    {28, 0, 596, 120, 3},  {33, 5, 596, 150, 3},  {29, 12, 596, 180, 3},
    {34, 3, 596, 210, 3},  {38, 14, 146, 240, 0}, {VXFORCE_BIN_DEFENSE, 4, 308, 300, -1},
};

constexpr tGUIElement icon(const tPower& p, const char* hint) {
    return {.type = GUI_ELEMENT_PICBUTTON,
            .id = p.bin,
            .value = p.bitmap,
            .rect = {p.x, p.y, -1, -1},
            .hintKey = hint,
            .activate = vxGUIForce_ClickPower};
}

// Created without text; the title, name and tier lines get their pointers each time the screen
// opens.
constexpr tGUIElement text(tRect rect) {
    return {.type = GUI_ELEMENT_TEXT,
            .font = VXGUI_FONT_MEDIUM,
            .value = GUI_ALIGN_CENTER,
            .rect = rect};
}

constexpr tGUIElement button(int id, const char* key, tRect rect,
                             tGUIActivateFunc activate = nullptr) {
    return vxGUI_Button(id, key, rect, VXGUI_FONT_MEDIUM, activate);
}

// Positions in the element table, not ids. They work out as icons from 3, tier lines from 21, OK
// at 25 and the stars at 28, so adding or moving an element means changing both lists together.
enum {
    kHint,
    kTitle,
    kName,
    kFirstIcon,
    kFirstChoose = kFirstIcon + kNumPowers,
    kOk = kFirstChoose + kNumTiers,
    kReset,
    kQuit,
    kStars,
};

tGUIElement g_elements[] = {
    text({160, 350, 320, 30}),
    text({10, 15, 620, 30}),
    text({10, 46, 620, 30}),
    icon(kPowers[0], "GUI_HINT_JUMP"),
    icon(kPowers[1], "GUI_HINT_PROJECTION"),
    icon(kPowers[2], "GUI_HINT_SEEING"),
    icon(kPowers[3], "GUI_HINT_SPEED"),
    icon(kPowers[4], "GUI_HINT_PULL"),
    icon(kPowers[5], "GUI_HINT_SABERTHROW"),
    icon(kPowers[6], "GUI_HINT_GRIP"),
    icon(kPowers[7], "GUI_HINT_FARSIGHT"),
    icon(kPowers[8], "GUI_HINT_PERSUASION"),
    icon(kPowers[9], "GUI_HINT_HEALING"),
    icon(kPowers[10], "GUI_HINT_BLINDING"),
    icon(kPowers[11], "GUI_HINT_CHAINLIGHT"),
    icon(kPowers[12], "GUI_HINT_ABSORB"),
    icon(kPowers[13], "GUI_HINT_DESTRUCTION"),
    icon(kPowers[14], "GUI_HINT_PROTECTION"),
    icon(kPowers[15], "GUI_HINT_DEADLYSIGHT"),
    icon(kPowers[16], "GUI_HINT_PUSH"),
    icon(kPowers[17], "GUI_HINT_DEFENSE"),
    text({20, 90, 150, 30}),
    text({170, 90, 150, 30}),
    text({320, 90, 150, 30}),
    text({470, 90, 150, 30}),
    button(1, "GUI_OK", {550, 440, 80, 40}),
    button(0, "GUI_RESET", {270, 440, 100, 30}, vxGUIForce_ClickReset),
    button(VXGUIFORCE_QUIT, "GUI_QUIT", {0, 440, 100, 40}),
    {.type = GUI_ELEMENT_CUSTOM, .rect = {0, 390, 640, 30}, .draw = vxGUIForce_DrawStars},
    {.type = GUI_ELEMENT_END},
};

// Filled at startup and freed at shutdown; the menu below points at this same array.
tBitmap* g_bitmaps[VXGUIFORCE_NUM_BITMAPS];

tGUIMenu g_menu = {.elements = g_elements,
                   .hintElement = kHint,
                   .cursorColor = VXGUI_CURSOR_COLOR,
                   .frameColor = VXGUI_FRAME_COLOR,
                   .checkBitmap = VXGUI_BM_CHECK,
                   .bitmaps = g_bitmaps,
                   .numBitmaps = VXGUIFORCE_NUM_BITMAPS};

// One run's flags and what it found on entry.
struct tForceRun {
    // Zero makes the screen view-only: clicks on powers and Reset then do nothing.
    int spend;
    int personality;
    // Taken after earned stars and any returned by the rank check have been added, so Reset keeps
    // them.
    int entryStars;
    int entryLevel[kNumPowers];
    char16_t title[kNameSize];
    char16_t name[kNameSize];
    // The elements point straight into these buffers, so rewriting a line changes what is shown
    // without setting the pointer again.
    char16_t choose[kNumTiers][kNameSize];
};

tForceRun R{};

int value(int bin) {
    return stdMath_TruncToInt(veskPlayer_GetBinValue(bin));
}

void setValue(int bin, int v) {
    veskPlayer_SetBinValue(bin, (float)v);
}

tGUIElement& iconOf(int power) {
    return g_elements[kFirstIcon + power];
}

// Gives -1 for a bin outside the table, which callers must check before indexing unless the bin is
// known to be listed.
int powerOf(int bin) {
    for (int i = 0; i < kNumPowers; ++i)
        if (kPowers[i].bin == bin) return i;
    return -1;
}

// True when the personality flag is set and the character's personality is anything but 1; such a
// character gets no stars to spend.
bool otherPersonality() {
    return R.personality && vxPlayer_GetCharacterPersonality() != 1;
}

// DEFENSE closes the tiers above 3 - its level; the highest one left open
// must hold nothing for DEFENSE to rise.
bool defenseBlocked() {
    const int defense = value(VXFORCE_BIN_DEFENSE);
    // At the top level there is nothing left to close, and the click must still get through so
    // that DEFENSE can be lowered.
    if (defense >= kMaxLevel) return false;
    // At level 0 this is tier 3, at level 3 it is tier 0. A negative level counts as 0, which
    // keeps the result within the four tiers.
    const int highest = 3 - (defense < 0 ? 0 : defense);
    for (const tPower& p : kPowers)
        if (p.tier == highest && value(p.bin) > 0) return true;
    return false;
}

} // namespace

int vxGUIForce_Startup() {
    for (int i = 0; i < VXGUIFORCE_NUM_BITMAPS; ++i) {
        char path[64];
        snprintf(path, sizeof path, "ui\\bm\\%s", vxGUIForce_aBitmapNames[i]);
        g_bitmaps[i] = stdBitmap_Load(path, 0, 0);
        // Failure stops at the first missing bitmap; those already loaded stay in the array for
        // shutdown to free.
        if (!g_bitmaps[i]) {
            char16_t wide[64];
            stdString_CharToWide(wide, path, 64);
            vxWin_FatalError("ERR_CANNOT_LOAD_FILE", "s", wide);
            return 0;
        }
    }
    vxGUI_InitMenu(&g_menu, vxGUI_FindBitmap("bkForce"));
    return 1;
}

// Skips the gaps a failed startup leaves, and nulls each entry so that a second call frees nothing
// twice.
void vxGUIForce_Shutdown() {
    for (tBitmap*& bm : g_bitmaps) {
        if (bm) stdBitmap_Free(bm);
        bm = nullptr;
    }
}

// Applies the rank first and adds the stars that call returns to the pool. The later steps
// override the earlier ones, so their order matters.
void vxGUIForce_UpdateAvailability() {
    const int back = vxPlayer_ApplyForceRank(vxPlayer_GetRank(), R.personality);
    setValue(VXFORCE_BIN_STARS, value(VXFORCE_BIN_STARS) + back);
    for (int i = 0; i < kNumPowers; ++i)
        iconOf(i).visible = veskPlayer_IsLocalBinMarked(kPowers[i].bin) ? 1 : 0;
    const int rank = vxPlayer_GetRank();
    // Each tier's line offers the smaller of its marked powers and the rank's allowance: four
    // marked with an allowance of two gives a line for 2. At zero the line stays empty.
    for (int t = 0; t < kNumTiers; ++t) {
        int n = 0;
        for (const tPower& p : kPowers)
            if (p.tier == t && veskPlayer_IsLocalBinMarked(p.bin)) ++n;
        const int allowed = vxPlayer_GetTierAllowance(rank, t);
        if (n > allowed) n = allowed;
        R.choose[t][0] = 0;
        if (n > 0) vxStrings_Format(R.choose[t], kNameSize, "GUI_CHOOSE_N", "d", n);
    }
    // Replaces the results above: no stars, no tier lines, and only powers that already have a
    // level stay visible.
    if (otherPersonality()) {
        setValue(VXFORCE_BIN_STARS, 0);
        for (int i = 0; i < kNumPowers; ++i) iconOf(i).visible = value(kPowers[i].bin) > 0;
        for (auto& line : R.choose) line[0] = 0;
    }
    // Comes last so that neither pass above can bring DEFENSE back when no personality is in use.
    if (!R.personality) iconOf(powerOf(VXFORCE_BIN_DEFENSE)).visible = 0;
}

// One click raises a power by one level, or drops it back once it is at the top or the stars run
// short. It returns 0 in every case.
int vxGUIForce_ClickPower(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    const int power = powerOf(e->id);
    if (!R.spend || power < 0) return 0;
    const int bin = e->id;
    // The same cost is used for the refund, so raising and lowering balance out.
    const int cost = bin == VXFORCE_BIN_DEFENSE ? 2 : 1;
    // Returns before either branch, so a blocked DEFENSE can be neither raised nor lowered.
    if (bin == VXFORCE_BIN_DEFENSE && defenseBlocked()) return 0;
    const int level = value(bin);
    const int stars = value(VXFORCE_BIN_STARS);
    if (level < kMaxLevel && stars >= cost) {
        setValue(VXFORCE_BIN_STARS, stars - cost);
        setValue(bin, level + 1);
    } else {
        // Back down: to the level on entry, or under a personality to
        // nothing (DEFENSE to its starting level). The stars come back
        // for every level taken.
        int to = R.entryLevel[power];
        if (R.personality)
            to = bin == VXFORCE_BIN_DEFENSE
                     ? stdMath_TruncToInt(vxPlayer_personality.aParams[100 + bin])
                     : 0;
        // A power that entered at level 1, now at 3 with no stars left, goes back to 1 and returns
        // 1 * (3 - 1) = 2 stars. If it is already at its floor, nothing changes.
        if (level != to) {
            setValue(VXFORCE_BIN_STARS, stars + cost * (level - to));
            setValue(bin, to);
        }
    }
    // The levels just written decide what may be shown, so the recount must come before the
    // redraw.
    vxGUIForce_UpdateAvailability();
    vxGUIRender_Redraw(menu);
    return 0;
}

// Restores the entry snapshot even under a personality, where a click would lower a power to
// nothing instead.
int vxGUIForce_ClickReset(tGUIElement*, tGUIMenu* menu, int, int, int) {
    if (!R.spend) return 0;
    setValue(VXFORCE_BIN_STARS, R.entryStars);
    for (int i = 0; i < kNumPowers; ++i) setValue(kPowers[i].bin, R.entryLevel[i]);
    vxGUIForce_UpdateAvailability();
    vxGUIRender_Redraw(menu);
    return 0;
}

// Paints more than its own rectangle: after the row of stars it goes on to the level marks beside
// the icons.
void vxGUIForce_DrawStars(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    if (!target) return;
    if (full) vxGUIRender_RestoreBackground(menu, &e->rect);
    const tBitmap* marks = g_bitmaps[VXGUIFORCE_BM_STARS];
    const int stars = value(VXFORCE_BIN_STARS);
    if (stars <= 0) {
        stdFont_DrawInRect(target, vxGUI_aFonts[VXGUI_FONT_MEDIUM], e->rect.y, &e->rect,
                           GUI_ALIGN_CENTER, vxStrings_Get("GUI_NO_STARS"), 1);
    } else if (tVBuffer* star = vxGUIRender_GetFrame(marks, VXGUIFORCE_FRAME_STAR)) {
        // The row stops at what fits.
        const int w = star->format.width, h = star->format.height;
        // With stars 32 wide, 20 fit in the 640 of this element. Three of them take 96, so the row
        // starts at (640 - 96) / 2 = 272. A zero width gives no stars rather than a division by
        // zero.
        const int fit = w > 0 ? e->rect.width / w : 0;
        const int n = stars < fit ? stars : fit;
        int x = e->rect.x + (e->rect.width - n * w) / 2;
        const int y = e->rect.y + (e->rect.height - h) / 2;
        for (int i = 0; i < n; ++i, x += w)
            stdDisplay_Blit(target, star, x, y, nullptr, STDDISPLAY_BLIT_KEY);
    }
    for (int i = 0; i < kNumPowers; ++i) {
        const tPower& p = kPowers[i];
        if (p.bin == VXFORCE_BIN_DEFENSE && !R.personality) continue;
        const tGUIElement& ic = iconOf(i);
        // A hidden icon is not left blank: frame 3 of its bitmap is drawn in its place, cut to the
        // icon's size.
        if (!ic.visible) {
            if (tVBuffer* off = vxGUIRender_GetFrame(g_bitmaps[p.bitmap], 3)) {
                const tRect cut = {0, 0, ic.rect.width, ic.rect.height};
                stdDisplay_Blit(target, off, ic.rect.x, ic.rect.y, &cut, STDDISPLAY_BLIT_KEY);
            }
        }
        // Levels come from bins that scripts and saves set: a frame
        // outside the marks takes the nearest.
        const int level = value(p.bin);
        tVBuffer* mark = vxGUIRender_GetFrame(marks, VXGUIFORCE_FRAME_LEVEL + level);
        // Fetched for every power, though drawn only for DEFENSE: its width also sets how far left
        // of the icon the level mark goes. With a width of 20, an icon at x 146 has its mark at
        // 146 - 20 - 19 = 107.
        tVBuffer* defense = vxGUIRender_GetFrame(marks, level);
        if (mark && defense)
            stdDisplay_Blit(target, mark, ic.rect.x - defense->format.width - 19, ic.rect.y + 3,
                            nullptr, STDDISPLAY_BLIT_KEY);
        if (p.bin == VXFORCE_BIN_DEFENSE && defense)
            stdDisplay_Blit(target, defense, ic.rect.x + ic.rect.width + 19, ic.rect.y + 3, nullptr,
                            STDDISPLAY_BLIT_KEY);
    }
}

// Opens the display, merges the earned stars, takes the snapshot and runs the menu until it ends.
// Gives 1, or -1 after a confirmed quit; quitting does not undo levels already bought.
int vxGUIForce_Show(int spend, int personality, int, const char16_t* characterName, int* outFlag,
                    int quit) {
    R = {};
    R.spend = spend;
    R.personality = personality;
    vxGUI_InitMenu(&g_menu, vxGUI_FindBitmap("bkForce"));
    g_elements[kReset].visible = spend ? 1 : 0;
    g_elements[kQuit].visible = quit ? 1 : 0;
    vxGUI_OpenDisplay(g_menu.palette);

    // The given name is used only under a personality; otherwise, or when it is null, the player's
    // own name is shown.
    stdString_WideCopy(R.name, kNameSize,
                       personality && characterName ? characterName : vxGUI_playerName);
    char key[32];
    // A personality other than 1 is titled by its number; everyone else by rank, so rank 3 looks
    // up RANK_3_L.
    if (otherPersonality())
        snprintf(key, sizeof key, "GUI_PERSONALITY%d", vxPlayer_GetCharacterPersonality());
    else
        snprintf(key, sizeof key, "RANK_%d_%c", vxPlayer_GetRank(), 'L');
    stdString_WideCopy(R.title, kNameSize, vxStrings_Get(key));
    g_elements[kTitle].text = R.title;
    g_elements[kName].text = R.name;
    for (int t = 0; t < kNumTiers; ++t) g_elements[kFirstChoose + t].text = R.choose[t];

    // Earned stars move into the spendable pool and their bin is emptied, so that opening the
    // screen again does not count them twice.
    setValue(VXFORCE_BIN_STARS, value(VXFORCE_BIN_STARS) + value(VXFORCE_BIN_STARS_EARNED));
    setValue(VXFORCE_BIN_STARS_EARNED, 0);
    vxGUIForce_UpdateAvailability();
    // Must follow the availability pass, which can change the star count; a snapshot taken earlier
    // would make Reset undo that change.
    R.entryStars = value(VXFORCE_BIN_STARS);
    for (int i = 0; i < kNumPowers; ++i) R.entryLevel[i] = value(kPowers[i].bin);

    vxGUIRender_SetDefault(&g_menu, &g_elements[kOk]);
    int result = 1;
    for (;;) {
        const int r = vxGUIRender_Run(&g_menu);
        // Anything but Quit closes the screen with a result of 1. If the quit question is
        // declined, the loop runs the menu again.
        if (r != VXGUIFORCE_QUIT) break;
        // A missing key's stand-in is one shared buffer: the title is
        // copied before the text is looked up.
        char16_t title[VXGUIDIALOG_TEXT_SIZE];
        stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("GUI_ABORT_GAME"));
        if (vxGUIDialog_YesNo(title, vxStrings_Get("GUI_CONFIRM_ABORTCD"))) {
            result = -1;
            break;
        }
    }

    // Under a personality, unspent stars are dropped when the screen closes, whichever way it was
    // left.
    if (personality) {
        setValue(VXFORCE_BIN_STARS_EARNED, 0);
        setValue(VXFORCE_BIN_STARS, 0);
    }
    vxGUI_CloseDisplay();
    // Set on every exit, a confirmed quit included; callers with no use for it pass null.
    if (outFlag) *outFlag = 1;
    return result;
}

tGUIMenu* vxGUIForce_GetMenu() {
    return &g_menu;
}
