// The item list and the inventory HUD.
#include "Main/vxHudInventory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Cog/veskCog.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskInventory.h"
#include "General/stdBitmap.h"
#include "General/stdConffile.h"
#include "General/stdFont.h"
#include "General/stdMath.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Main/vxWin.h"
#include "Render/gfxCanvas.h"

namespace {

constexpr int kIcon = VXHUDINVENTORY_ICON_SIZE;
constexpr int kCogNameSize = 32;
constexpr uint32_t kBracketFrameMs = 100;
// The bar shows up to this many bins on each side of the current one, spaced kNeighbourStep pixels
// apart, so the outermost icons start 64 pixels from the middle one.
constexpr int kNeighbours = 2;
constexpr int kNeighbourStep = 32;
constexpr int kClearFrames = 2;

enum Kind { KIND_NONE, KIND_ITEMS, KIND_POWERS };

// The column of activated bins. Rows clearFirst to clearLast, both inclusive, still need blanking
// while clearCount is above zero.
struct Column {
    int x, rows;
    int lastCount;
    int clearCount, clearFirst, clearLast;
};

// The bar around the current bin. mode is what the last cycle key asked for and lastKind is what
// was last drawn; they differ when the current bin doesn't carry the flag of the mode.
struct Bar {
    int x, y;
    int itemBracketX, itemBracketY, powerBracketX, powerBracketY;
    tRect clear;
    Kind mode, lastKind;
    uint32_t bracketFrame, nextFrameTime;
    uint32_t expireTime;
    int shown;
    int clearCount;
};

// State shared by list loading, opening and drawing. The list fills the maxima and the powers,
// opening fills the bitmaps, the font and the positions, and drawing leaves clear counts that
// vxHudInventory_Clear works off.
struct State {
    float maxima[VESKINVENTORY_NUM_BINS];
    bool listed[VESKINVENTORY_NUM_BINS]; // a line gave the bin its maximum
    // Bin numbers in ascending order, null when there are none.
    int32_t* powers;                     // host allocator
    int numPowers;
    tBitmap* itemBracket;
    tBitmap* powerBracket;
    tBitmap* defaultIcon;
    tFont* font;
    // The format the loaded icons were converted to; it means something only while haveFormat is
    // set.
    tColorFormat format;
    int haveFormat;
    Column column;
    Bar bar;
};

State S;

tHostServices* hs() {
    return stdPlatform_pHS;
}

// Takes the pointer by reference and nulls it, so freeing the same slot again does nothing.
void freeBitmap(tBitmap*& bm) {
    if (bm) stdBitmap_Free(bm);
    bm = nullptr;
}

// The bins' icons sit in the inventory's table but are loaded and freed here.
void freeIcons() {
    freeBitmap(S.itemBracket);
    freeBitmap(S.powerBracket);
    freeBitmap(S.defaultIcon);
    for (tBinDef& def : veskInventory_aBins) freeBitmap(def.icon);
}

// A picture of "ui\bm" in the display's format, or none.
tBitmap* loadIcon(const char* name) {
    char path[128];
    snprintf(path, sizeof path, "ui\\bm\\%s", name);
    tBitmap* bm = stdBitmap_Load(path, 0, 0);
    // A picture that can't be converted is freed, which nulls bm, so the caller gets none.
    // S.format must be set before the call.
    if (bm && !stdBitmap_ConvertColorFormat(&S.format, bm)) freeBitmap(bm);
    return bm;
}

void blitFrame(tVBuffer* buffer, const tBitmap* bm, uint32_t frame, int x, int y) {
    if (!bm || !bm->numFrames) return;
    // The modulo lets a frame number past the end wrap round instead of reading outside the frame
    // array.
    tVBuffer* src = bm->frames[frame % bm->numFrames];
    if (src)
        stdDisplay_Blit(buffer, src, x, y, nullptr,
                        (bm->flags & STDBITMAP_HAS_KEY) ? STDDISPLAY_BLIT_KEY : 0);
}

// The whole text must be a number: "12x" and an empty text both fail. *out is written even then,
// so check the result first.
int parseInt(const char* text, long long* out) {
    char* end = nullptr;
    *out = stdString_ToInt(text, &end);
    return end != text && *end == 0;
}

// Finite numbers only: a bound of NaN or infinity is a broken line.
int parseFloat(const char* text, float* out) {
    char* end = nullptr;
    *out = stdString_ToFloat(text, &end);
    return end != text && *end == 0 && std::isfinite(*out);
}

int parseHex(const char* text, uint32_t* out) {
    char* end = nullptr;
    const unsigned long long v = stdString_ToHex(text, &end);
    *out = (uint32_t)v;
    // The value is read in 64 bits and checked before use, so 1FFFFFFFF is refused rather than
    // passed on as FFFFFFFF.
    return end != text && *end == 0 && v <= 0xFFFFFFFFull;
}

int badLine(const char* path, const char* why) {
    hs()->printError("%s line %d: %s\n", path, stdConffile_cur.lineNum, why);
    return 0;
}

// One line of the item list; 0 with a message when it is bad.
int readItemLine(const char* path) {
    // The fields are name, bin, minimum, maximum, then optional hexadecimal flags, then optional
    // "cog" entries.
    const tConffileArgList& a = stdConffile_cur.args;
    if (a.numArgs < 4) return badLine(path, "fewer than four fields");
    long long bin = 0;
    float min = 0.0f, max = 0.0f;
    uint32_t flags = 0;
    if (!parseInt(a.args[1].value, &bin) || bin < 0 || bin >= VESKINVENTORY_NUM_BINS)
        return badLine(path, "bin number outside 0..199");
    if (!parseFloat(a.args[2].value, &min) || !parseFloat(a.args[3].value, &max))
        return badLine(path, "bad minimum or maximum");
    if (a.numArgs > 4 && !parseHex(a.args[4].value, &flags)) return badLine(path, "bad flags");
    tCog* script = nullptr;
    // Fields with another key are skipped. With several "cog" entries each script is loaded, but
    // the bin gets the last one.
    for (int i = 5; i < a.numArgs; ++i) {
        if (strcmp(a.args[i].key, "cog") != 0) continue;
        // The name becomes "cog\NAME": a plain name only.
        const char* name = a.args[i].value;
        if (!stdPath_IsPlainName(name, kCogNameSize - 1)) return badLine(path, "bad script name");
        tCog* cog = veskCog_NewCogFromScript(name);
        if (!cog) return badLine(path, "the script did not load");
        cog->flags |= COGFLAG_ALL_MACHINES;
        script = cog;
    }
    veskInventory_DefineBin((int)bin, script, a.args[0].value, min, max, flags);
    // Kept apart from the bin table so that vxHudInventory_RestoreMaxima can put the value back
    // later. A second line for the same bin replaces it.
    S.maxima[bin] = max;
    S.listed[bin] = true;
    return 1;
}

// Counts the powers first to size the array, then fills it in bin order. If the allocation fails
// the list stays empty, with numPowers at 0.
void buildPowerList() {
    if (S.powers) hs()->memFree(S.powers);
    S.powers = nullptr;
    S.numPowers = 0;
    int n = 0;
    for (const tBinDef& def : veskInventory_aBins) n += (def.flags & BINDEF_POWER) != 0;
    if (!n) return;
    S.powers = static_cast<int32_t*>(hs()->memAlloc(sizeof(int32_t) * (size_t)n));
    if (!S.powers) return;
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin)
        if (veskInventory_aBins[bin].flags & BINDEF_POWER) S.powers[S.numPowers++] = bin;
}

// Places everything for a screen size and drops pending clears. Needs the brackets loaded, as
// their sizes go into the positions. At 640 by 480 the column starts at x 608 and the bar's icons
// at y 444.
void layout(int width, int height) {
    Column& c = S.column;
    c = Column{};
    c.x = width - 32;
    c.rows = (height - 76) / VXHUDINVENTORY_ROW_STEP;
    // A screen lower than the reserved 76 pixels gives a negative count; zero rows makes
    // drawColumn draw nothing.
    if (c.rows < 0) c.rows = 0;

    Bar& b = S.bar;
    b.x = (width - kIcon) / 2;
    b.y = height - 36;
    // Centres a bracket on the icon and returns its top and bottom. One 8 pixels wider than the
    // icon starts 4 pixels to its left. A missing bracket counts as icon-sized.
    auto centre = [&](const tBitmap* bm, int* x, int* y) {
        const int w = bm ? (int)bm->width : kIcon, h = bm ? (int)bm->height : kIcon;
        *x = b.x + (kIcon - w) / 2;
        *y = b.y + (kIcon - h) / 2;
        return std::pair<int, int>(*y, *y + h);
    };
    auto [t1, b1] = centre(S.itemBracket, &b.itemBracketX, &b.itemBracketY);
    auto [t2, b2] = centre(S.powerBracket, &b.powerBracketX, &b.powerBracketY);
    const int top = std::min({b.y, t1, t2}), bottom = std::max({b.y + kIcon, b1, b2});
    // The 64 pixels on the left reach the second neighbour; the remaining 120 run from the current
    // icon's left edge past the start of the second right neighbour at 64. The height covers the
    // icon and both brackets.
    b.clear = tRect{b.x - 64, top, 184, bottom - top};
    b.mode = b.lastKind = KIND_NONE;
    b.bracketFrame = b.nextFrameTime = b.expireTime = 0;
    b.shown = b.clearCount = 0;
}

tBitmap* iconOf(int bin) {
    const tBinDef* def = veskInventory_GetBinDef(bin);
    return def && def->icon ? def->icon : S.defaultIcon;
}

// An icon and, for an item, its amount from 2 on.
void drawBin(tVBuffer* buffer, tThing* player, int bin, int x, int y) {
    blitFrame(buffer, iconOf(bin), 0, x, y);
    const tBinDef* def = veskInventory_GetBinDef(bin);
    if (!def || !(def->flags & BINDEF_ITEM)) return;
    const float amount = veskInventory_GetBinAmount(player, bin);
    if (amount >= 2.0f && S.font) {
        // The fraction is dropped, so 2.9 shows as 2. Numbers from 10 on start 4 pixels further
        // left to make room for the second digit.
        const int n = stdMath_TruncToInt(amount);
        char text[16];
        snprintf(text, sizeof text, "%d", n);
        text[3] = 0; // three characters at most
        stdFont_DrawChar8(buffer, S.font, x + (n >= 10 ? 14 : 18), y + 2, 1000, text, 1);
    }
}

// Stacks the activated powers first, then the items, without gaps. Bins beyond the last row are
// neither drawn nor counted.
void drawColumn(tVBuffer* buffer, tThing* player) {
    Column& c = S.column;
    int count = 0;
    auto draw = [&](int bin) {
        if (count >= c.rows) return;
        const tBinDef* def = veskInventory_GetBinDef(bin);
        // Unlike the bar, the column doesn't fall back on the default icon: a bin without its own
        // takes no row.
        if (!def || !def->icon || !veskInventory_IsActivated(player, bin)) return;
        blitFrame(buffer, def->icon, 0, c.x, 8 + VXHUDINVENTORY_ROW_STEP * count);
        ++count;
    };
    for (int i = 0; i < S.numPowers; ++i) draw(S.powers[i]);
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin)
        if (veskInventory_aBins[bin].flags & BINDEF_ITEM) draw(bin);
    // Going from 5 icons to 3 leaves rows 3 and 4 with old pictures, so those are marked for
    // clearing.
    if (count < c.lastCount) {
        c.clearFirst = count;
        c.clearLast = c.lastCount - 1;
        c.clearCount = kClearFrames;
    }
    c.lastCount = count;
}

// Each cycle request shows the bar and restarts its time; without one it expires. Expiry and
// changes of kind only schedule a clear, which vxHudInventory_Clear carries out.
void drawBar(tVBuffer* buffer, tThing* player) {
    Bar& b = S.bar;
    const uint32_t now = hs()->clockMs();
    const tInventoryKeys* keys = veskInventory_GetKeyState();
    if (keys->itemCycled || keys->powerCycled) {
        // Items win when both were cycled. The mode is taken from the keys before the requests are
        // cleared.
        b.mode = keys->itemCycled ? KIND_ITEMS : KIND_POWERS;
        veskInventory_ClearCycleRequests();
        b.expireTime = now + VXHUDINVENTORY_BAR_MS;
        b.shown = 1;
    }
    if (!b.shown) return;
    // The signed difference survives the millisecond clock wrapping: with now at FFFFFFF0 and the
    // end at 00000010 it is -32, so the bar stays.
    if ((int32_t)(now - b.expireTime) >= 0) {
        b.shown = 0;
        // Makes the next showing count as a change of kind, which restarts the bracket at its
        // first frame.
        b.lastKind = KIND_NONE;
        b.clearCount = kClearFrames;
        return;
    }
    // Skips only the drawing; the expiry check above has already run, so the bar's time keeps
    // counting.
    if (keys->hotKeyUsed) return;

    Kind kind = KIND_NONE;
    int cur = -1;
    if (b.mode == KIND_ITEMS) cur = veskInventory_GetCurItem(player);
    if (b.mode == KIND_POWERS) cur = veskInventory_GetCurPower(player);
    const uint32_t kindFlag = b.mode == KIND_ITEMS ? BINDEF_ITEM : BINDEF_POWER;
    const tBinDef* def = veskInventory_GetBinDef(cur);
    // The current bin must carry the flag of the mode, otherwise nothing is drawn and the old
    // picture is scheduled for clearing.
    if (def && (def->flags & kindFlag)) kind = b.mode;
    if (kind != b.lastKind) {
        b.bracketFrame = 0;
        b.nextFrameTime = now + kBracketFrameMs;
        b.clearCount = kClearFrames;
        b.lastKind = kind;
    }
    if (kind == KIND_NONE) return;

    // A used-up item hides the bar.
    if ((def->flags & BINDEF_ITEM) && veskInventory_GetBinAmount(player, cur) <= 0.0f) {
        // Ending the time now makes the next call take the expiry path, which also schedules the
        // clear.
        b.expireTime = now;
        return;
    }
    const tBitmap* bracket = kind == KIND_ITEMS ? S.itemBracket : S.powerBracket;
    // Advances at most one frame a call, however long the gap since the last one.
    if (bracket && bracket->numFrames > 1 && (int32_t)(now - b.nextFrameTime) >= 0) {
        b.bracketFrame = (b.bracketFrame + 1) % bracket->numFrames;
        b.nextFrameTime = now + kBracketFrameMs;
    }
    if (kind == KIND_ITEMS)
        blitFrame(buffer, bracket, b.bracketFrame, b.itemBracketX, b.itemBracketY);
    else
        blitFrame(buffer, bracket, b.bracketFrame, b.powerBracketX, b.powerBracketY);
    drawBin(buffer, player, cur, b.x, b.y);

    // The bins already drawn, the current one first. The size allows for every neighbour on both
    // sides, so adding can't overflow.
    int shown[1 + 2 * kNeighbours] = {cur};
    int numShown = 1;
    auto seen = [&](int bin) {
        for (int i = 0; i < numShown; ++i)
            if (shown[i] == bin) return true;
        return false;
    };
    for (int side = -1; side <= 1; side += 2) {
        int bin = cur;
        for (int step = 1; step <= kNeighbours; ++step) {
            bin = side < 0 ? veskInventory_PrevBin(player, bin, kindFlag)
                           : veskInventory_NextBin(player, bin, kindFlag);
            // Stops a side at its end or at a repeat. If stepping wraps round with only two bins,
            // the other one appears on the left, and the right side stops at once.
            if (bin < 0 || seen(bin)) break;
            shown[numShown++] = bin;
            drawBin(buffer, player, bin, b.x + side * kNeighbourStep * step, b.y);
        }
    }
}

} // namespace

int vxHudInventory_Startup() {
    S.haveFormat = 0;
    return 1;
}

// Clears haveFormat as well, so that a later open loads the icons freed here again.
void vxHudInventory_Shutdown() {
    memset(S.maxima, 0, sizeof S.maxima);
    memset(S.listed, 0, sizeof S.listed);
    if (S.powers) hs()->memFree(S.powers);
    S.powers = nullptr;
    S.numPowers = 0;
    freeIcons();
    vxHudInventory_Close();
    S.haveFormat = 0;
}

// Reads up to an "end" line or the end of the file. The first bad line stops it with 0, but bins
// defined by earlier lines stay defined.
int vxHudInventory_ReadItemList(const char* path) {
    if (!stdConffile_Open(path)) {
        hs()->printError("The item list %s did not open.\n", path);
        return 0;
    }
    int ok = 1;
    while (stdConffile_ReadArgs()) {
        if (strcmp(stdConffile_cur.args.args[0].key, "end") == 0) break;
        if (!readItemLine(path)) {
            ok = 0;
            break;
        }
    }
    stdConffile_Close();
    return ok;
}

// Hot keys and the power list are set up only after a complete read, since the power list is built
// from the flags the lines gave the bins.
int vxHudInventory_LoadItemList() {
    char path[128];
    snprintf(path, sizeof path, "misc\\%s", VXHUDINVENTORY_FILE);
    if (!vxHudInventory_ReadItemList(path)) return 0;
    veskInventory_AssignHotKeys();
    buildPowerList();
    return 1;
}

// Bins without a line keep their current maximum; without the listed check they would be set to 0.
void vxHudInventory_RestoreMaxima() {
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin)
        if (S.listed[bin]) veskInventory_aBins[bin].max = S.maxima[bin];
}

// Gives 0 both for a number out of range and for a bin the list doesn't mention.
float vxHudInventory_GetListedMax(int bin) {
    return bin >= 0 && bin < VESKINVENTORY_NUM_BINS ? S.maxima[bin] : 0.0f;
}

void vxHudInventory_BindDefaultKeys() {
    // F1..F8 are scan codes 59..66.
    static constexpr int kFunctions[] = {
        CONTROL_CAMERAMODE, CONTROL_ACTIVATE0 + 19, CONTROL_ACTIVATE0 + 18, CONTROL_ACTIVATE0 + 17,
        CONTROL_ACTIVATE0,  CONTROL_ACTIVATE0 + 1,  CONTROL_ACTIVATE0 + 2,  CONTROL_ACTIVATE0 + 3,
    };
    // Keys go up with the table: F1 gets the camera mode, F2 CONTROL_ACTIVATE0 + 19, and F5, scan
    // code 63, CONTROL_ACTIVATE0 itself.
    int key = 59;
    for (int f : kFunctions) veskControl_BindKey(f, key++, 0);
}

int vxHudInventory_GetNumPowers() {
    return S.numPowers;
}

// The array belongs to this module and is freed by the next list load or by shutdown.
const int32_t* vxHudInventory_GetPowers() {
    return S.powers;
}

// Icons are reloaded only when the pixel format changes, while the font and the layout are redone
// on each open. The item list must be read before the icons load, because the bins' flags and
// names decide which pictures are wanted.
int vxHudInventory_Open(const tVBuffer* screen) {
    if (!screen) return 0;
    const tColorFormat& format = screen->format.colorFormat;
    const int depth = format.bpp <= 8 ? 8 : 16;
    if (!S.haveFormat || memcmp(&S.format, &format, sizeof format) != 0) {
        S.format = format;
        S.haveFormat = 1;
        freeIcons();
        char name[64];
        snprintf(name, sizeof name, "icBrack%d.bm", depth);
        S.itemBracket = loadIcon(name);
        snprintf(name, sizeof name, "forceBrack%d.bm", depth);
        S.powerBracket = loadIcon(name);
        snprintf(name, sizeof name, "IcDefau%d.bm", depth);
        S.defaultIcon = loadIcon(name);
        for (tBinDef& def : veskInventory_aBins) {
            if (!(def.flags & (BINDEF_ITEM | BINDEF_POWER))) continue;
            // Only the first five characters of the name count: "medkit" at depth 16 gives
            // "icmedki16.bm".
            snprintf(name, sizeof name, "ic%.5s%d.bm", def.name, depth);
            def.icon = loadIcon(name);
        }
    }
    // Frees the font of an earlier open before S.font is overwritten.
    vxHudInventory_Close();
    char path[128];
    snprintf(path, sizeof path, "ui\\sft\\%s", depth == 8 ? "HelthNum.sft" : "HelthNum16.sft");
    S.font = stdFont_Load(path, 0, 0);
    if (!S.font) {
        char16_t wide[128];
        stdString_CharToWide(wide, path, 128);
        vxWin_FatalError("ERR_CANNOT_LOAD_FILE", "s", wide);
    }
    if (S.font->strip) stdBitmap_ConvertColorFormat(&S.format, S.font->strip);
    layout(screen->format.width, screen->format.height);
    return 1;
}

// Frees only the font; the icons stay for the next open in the same format.
void vxHudInventory_Close() {
    if (S.font) stdFont_Free(S.font);
    S.font = nullptr;
}

void vxHudInventory_Draw(tVBuffer* buffer, tThing* player) {
    if (!buffer || !player) return;
    drawColumn(buffer, player);
    drawBar(buffer, player);
}

// Blanks leftovers only where they reach beyond the view's right or bottom edge. While the view
// covers them the counts stay pending, so the clearing happens once the view shrinks.
void vxHudInventory_Clear(tVBuffer* buffer, const tCanvas* view) {
    if (!buffer || !view) return;
    Column& c = S.column;
    if (c.clearCount > 0 && view->x2 < c.x + kIcon) {
        for (int row = c.clearFirst; row <= c.clearLast; ++row) {
            // Must use the same row position as drawColumn, or the wrong area is blanked.
            const tRect r{c.x, 8 + VXHUDINVENTORY_ROW_STEP * row, kIcon, kIcon};
            stdDisplay_FillVBuffer(buffer, 0, &r);
        }
        if (--c.clearCount == 0) {
            // First 0 and last -1 make an empty range.
            c.clearFirst = 0;
            c.clearLast = -1;
        }
    }
    Bar& b = S.bar;
    if (b.clearCount > 0 && view->y2 < b.clear.y + b.clear.height) {
        stdDisplay_FillVBuffer(buffer, 0, &b.clear);
        --b.clearCount;
    }
}
