/*
 * Draws the menus' fonts, bitmaps and sounds in code and writes them below an output directory.
 * The pictures are made of palette indices, not colours: small drawing helpers set indices in a
 * frame, and guiPalette gives the colours they stand for, so its ranges and the numbers used in
 * the drawing must change together. The builders return their results in memory; writeGuiData
 * calls them in turn, saves the files and stops at the first failure.
 */
#include "dgGui.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "dgBytes.h"
#include "dgWav.h"

namespace dg {

namespace {

struct Rgb {
    int r, g, b;
};

// The index counts colours, not bytes, and the string must already be long enough to hold the
// entry.
void put(std::string& p, int index, Rgb c) {
    p[index * 3] = (char)c.r;
    p[index * 3 + 1] = (char)c.g;
    p[index * 3 + 2] = (char)c.b;
}

// A blend in whole numbers: i = 0 gives a, i = n gives b. It multiplies before dividing, since i /
// n alone would be 0 until the end; from 0 to 255 with i = 9 and n = 18 it gives 127. n must not
// be 0.
Rgb mix(Rgb a, Rgb b, int i, int n) {
    return {a.r + (b.r - a.r) * i / n, a.g + (b.g - a.g) * i / n, a.b + (b.b - a.b) * i / n};
}

// ---- Fonts ----

struct FontSpec {
    const char* name;
    int height; // pixels, for the TrueType fonts
    bool mono;  // DejaVu Sans Mono
    int ramp;   // first entry of its colour ramp
};

// The digit in a name follows the ramp: 0 for ink, 1 for hovered, 2 for pressed.
const FontSpec kFonts[12] = {
    {"small0.sft", 12, false, kGuiInk},   {"small1.sft", 12, false, kGuiHover},
    {"med0.sft", 16, false, kGuiInk},     {"med1.sft", 16, false, kGuiHover},
    {"med2.sft", 16, false, kGuiPress},   {"large0.sft", 26, false, kGuiInk},
    {"large1.sft", 26, false, kGuiHover}, {"large2.sft", 26, false, kGuiPress},
    {"FLFont0.sft", 12, true, kGuiInk},   {"FLFont1.sft", 12, true, kGuiHover},
    {"FLFont2.sft", 12, true, kGuiPress}, {"FLTitle.sft", 18, true, kGuiInk},
};

std::string dejavuSansMonoPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
}

// The strip's shades (shade s of 15 written as s * 17) into the ramp.
void recolour(SftFile* font, int ramp) {
    for (BmFrame& f : font->strip.frames)
        for (char& c : f.pixels) {
            // Level 255 becomes shade 15 and lands on ramp + 14; 17 lands on ramp itself. Levels 1
            // to 16 would divide to 0 and fall one entry before the ramp, so they are raised to
            // shade 1. Zero stays the empty ground.
            const int v = (uint8_t)c;
            if (v) c = (char)(ramp + (v / 17 > 0 ? v / 17 : 1) - 1);
        }
    // The pixels now name entries of the screens' palette, so the strip must carry that one.
    font->strip.palette = guiPalette();
}

// ---- Bitmaps ----

BmFile picture(uint32_t w, uint32_t h, int flags) {
    // Returned without frames, which the caller adds. The size given here is not forced on them:
    // the star of "foStars.bm" has a size of its own.
    BmFile bm;
    bm.encoding = 1;
    bm.flags = flags;
    bm.width = w;
    bm.height = h;
    bm.palette = guiPalette();
    return bm;
}

BmFrame blank(uint32_t w, uint32_t h, uint8_t value = 0) {
    return {w, h, std::string((size_t)w * h, (char)value)};
}

// Points outside the frame are dropped. The signs are tested first, because a negative number cast
// to unsigned would turn into a huge one.
void dot(BmFrame& f, int x, int y, int value) {
    if (x >= 0 && y >= 0 && (uint32_t)x < f.width && (uint32_t)y < f.height)
        f.pixels[(size_t)y * f.width + x] = (char)value;
}

// x1 and y1 are one past the last pixel, so rows 6 to 10 mean the four rows 6, 7, 8 and 9.
void box(BmFrame& f, int x0, int y0, int x1, int y1, int value) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) dot(f, x, y, value);
}

// One pixel thick and drawn inside the same limits as box, hence the - 1 on the far sides; a box
// and an outline given equal corners cover the same area.
void outline(BmFrame& f, int x0, int y0, int x1, int y1, int value) {
    for (int x = x0; x < x1; ++x) dot(f, x, y0, value), dot(f, x, y1 - 1, value);
    for (int y = y0; y < y1; ++y) dot(f, x0, y, value), dot(f, x1 - 1, y, value);
}

// A filled triangle pointing in direction d (0 left, 1 right, 2 up, 3 down)
// inside the square x0..x0+s: its tip at i = 0.
void triangle(BmFrame& f, int x0, int y0, int s, int d, int value) {
    for (int i = 0; i < s; ++i) {
        // The width grows by two pixels every second step: for s = 9 it runs 1, 1, 3, 3, 5, 5, 7,
        // 7, 9. The right and down cases count i from the far side, which mirrors the shape.
        const int half = i / 2;
        for (int j = s / 2 - half; j <= s / 2 + half; ++j) {
            switch (d) {
            case 0:
                dot(f, x0 + i, y0 + j, value);
                break;
            case 1:
                dot(f, x0 + s - 1 - i, y0 + j, value);
                break;
            case 2:
                dot(f, x0 + j, y0 + i, value);
                break;
            default:
                dot(f, x0 + j, y0 + s - 1 - i, value);
                break;
            }
        }
    }
}

// The ink of a state: normal, hovered, pressed.
int stateInk(int state) {
    // Takes the last entry of the ramp, its full colour. Only states 0 to 2 exist here; a fourth
    // frame must choose its ink itself.
    const int ramps[3] = {kGuiInk, kGuiHover, kGuiPress};
    return ramps[state] + kGuiRamp - 1;
}

// A menu background: a deep gradient with a pattern of its own per screen.
BmFile background(int index) {
    BmFile bm = picture(640, 480, 2);
    BmFrame f = blank(640, 480);
    // Band width in pixels: 24 for the first screen and 6 more for each one after.
    const int period = 24 + index * 6;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Adds 0 at the top, 48 at row 240 and 95 at the bottom. With the 8 of a band the most
            // is 103, inside the 128 entries of the gradient; the title line's 150 lies beyond
            // them on purpose of contrast, in another range.
            int v = kGuiBackground + y * 96 / 480;
            // Broad diagonal bands, each screen at its own spacing.
            if (((x + y * (index % 3 + 1)) / period) % 2) v += 8;
            // A lighter band for titles.
            if (y >= 40 && y < 44) v = kGuiBackground + 150 + index % 8;
            f.pixels[(size_t)y * 640 + x] = (char)v;
        }
    bm.frames = {f};
    return bm;
}

// The dialog panel: steel bevel round a dark field, at its own place.
BmFile dialogPanel() {
    // The place centres the panel across a screen 640 wide: (640 - 420) / 2 = 110.
    BmFile bm = picture(420, 220, 2);
    bm.x = 110;
    bm.y = 125;
    BmFrame f = blank(420, 220, kGuiBackground + 20);
    // Four rings, each one pixel further in and three greys darker: 20, 17, 14, 11 above the first
    // grey. The single bright ring after them stands clear of the bevel.
    for (int i = 0; i < 4; ++i) outline(f, i, i, 420 - i, 220 - i, kGuiGrey + 20 - i * 3);
    outline(f, 6, 6, 414, 214, kGuiFrame);
    bm.frames = {f};
    return bm;
}

// Three frames (normal, hovered, pressed) of a square button with an icon.
enum Icon { kLeft, kRight, kUp, kDown, kPlus, kMinus, kRing, kCheck, kSpin, kDot };

// List arrows instead show frame 0 dim (nothing more that way), 1 bright
// and 2 pressed.
BmFile iconButton(int side, Icon icon, int x, int y, bool framed, bool listArrow = false) {
    BmFile bm = picture((uint32_t)side, (uint32_t)side, 1 | 2);
    bm.x = x;
    bm.y = y;
    for (int state = 0; state < 3; ++state) {
        BmFrame f = blank((uint32_t)side, (uint32_t)side);
        // List arrows are one step behind the buttons: their frame 1 has the normal ink and frame
        // 2 the hovered one, since frame 0 is spent on the dim look.
        const int ink = listArrow ? (state == 0 ? kGuiGrey + 8 : stateInk(state == 1 ? 0 : 1))
                                  : stateInk(state);
        if (framed) {
            // The face grows four greys lighter with each state, and the outline goes on after it
            // so that the edge stays whole.
            box(f, 1, 1, side - 1, side - 1, kGuiGrey + 4 + state * 4);
            outline(f, 0, 0, side, side, ink);
        }
        // A quarter of the side is left free all round: 28 gives a margin of 7 and an icon of 14,
        // 15 gives 3 and 9.
        const int m = side / 4, s = side - 2 * m;
        switch (icon) {
        case kLeft:
            triangle(f, m, m, s, 0, ink);
            break;
        case kRight:
            triangle(f, m, m, s, 1, ink);
            break;
        case kUp:
            triangle(f, m, m, s, 2, ink);
            break;
        case kDown:
            triangle(f, m, m, s, 3, ink);
            break;
        case kPlus:
            // Both bars are three pixels thick; for side 28 they cover 13, 14 and 15.
            box(f, m, side / 2 - 1, side - m, side / 2 + 2, ink);
            box(f, side / 2 - 1, m, side / 2 + 2, side - m, ink);
            break;
        case kMinus:
            box(f, m, side / 2 - 1, side - m, side / 2 + 2, ink);
            break;
        case kRing:
            outline(f, m, m, side - m, side - m, ink);
            outline(f, m + 1, m + 1, side - m - 1, side - m - 1, ink);
            break;
        case kCheck:
            // A short stroke down, then a long one up. For side 28 it goes from (7, 16) to (11,
            // 20) and up to (20, 11).
            for (int i = 0; i < s; ++i)
                dot(f, m + i, side - m - 1 - (i < s / 3 ? s / 3 - i : i - s / 3), ink);
            break;
        case kSpin:
            // Both diagonals of the icon's square, making a cross.
            for (int i = 0; i < s; ++i)
                dot(f, m + i, m + i, ink), dot(f, m + i, side - m - 1 - i, ink);
            break;
        case kDot:
            box(f, side / 2 - 2, side / 2 - 2, side / 2 + 2, side / 2 + 2, ink);
            break;
        }
        bm.frames.push_back(f);
    }
    return bm;
}

// Two frames: a box, and the same box with a mark in it.
BmFile checkMark(int side) {
    BmFile bm = picture((uint32_t)side, (uint32_t)side, 1 | 2);
    for (int state = 0; state < 2; ++state) {
        BmFrame f = blank((uint32_t)side, (uint32_t)side);
        outline(f, 0, 0, side, side, kGuiFrame);
        if (state) {
            // Starts two pixels in, so the cross keeps a gap of one pixel to the box's edge.
            for (int i = 2; i < side - 2; ++i) {
                dot(f, i, i, kGuiHover + kGuiRamp - 1);
                dot(f, side - 1 - i, i, kGuiHover + kGuiRamp - 1);
            }
        }
        bm.frames.push_back(f);
    }
    return bm;
}

// Two frames (normal, hovered) of a slider's groove.
BmFile sliderTrack(int width) {
    BmFile bm = picture((uint32_t)width, 16, 1 | 2);
    for (int state = 0; state < 2; ++state) {
        BmFrame f = blank((uint32_t)width, 16);
        // The fill covers rows 6 to 9 and the outline rows 5 and 10 round it, leaving the groove
        // in the middle of the 16 rows.
        box(f, 0, 6, width, 10, kGuiGrey + 2 + state * 6);
        outline(f, 0, 5, width, 11, state ? stateInk(1) : kGuiGrey + 12);
        bm.frames.push_back(f);
    }
    return bm;
}

BmFile sliderThumb() {
    BmFile bm = picture(10, 16, 1 | 2);
    for (int state = 0; state < 2; ++state) {
        BmFrame f = blank(10, 16);
        // Columns 0 and 9 stay empty, a clear pixel on each side of the thumb.
        box(f, 1, 0, 9, 16, kGuiGrey + 14 + state * 6);
        outline(f, 1, 0, 9, 16, stateInk(state));
        bm.frames.push_back(f);
    }
    return bm;
}

// Makes one channel of 16-bit samples at 22050 a second, the pitch moving evenly between the two
// frequencies in hertz. 0.14 seconds give 3087 samples, 6174 bytes. The peak is a share of full
// scale and must not pass 1, or samples would leave the 16-bit range.
std::string sweep(double from, double to, double seconds, double peak) {
    const uint32_t rate = 22050;
    const uint32_t frames = (uint32_t)(rate * seconds);
    std::string out;
    double phase = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = (double)i / frames;
        // The phase is added up step by step so that the pitch at each moment is the one wanted.
        // Multiplying the changing frequency by the time passed would sweep twice as far.
        phase += 2 * M_PI * (from + (to - from) * t) / rate;
        // Squared, so the sound falls off quickly and ends near silence without a click.
        const double fade = (1 - t) * (1 - t);
        const int16_t v = (int16_t)lround(std::sin(phase) * peak * fade * 32767);
        // Low byte first, as WAV data holds its samples.
        out.push_back((char)(v & 0xFF));
        out.push_back((char)((v >> 8) & 0xFF));
    }
    return out;
}

} // namespace

// 256 colours of three bytes, all black until set. Entries that no range covers stay black.
std::string guiPalette() {
    std::string p(768, '\0');
    const Rgb dark = {24, 28, 44};
    const Rgb ramps[3] = {{236, 240, 255}, {255, 214, 84}, {255, 128, 44}};
    // The blend uses i + 1, so a ramp's first entry is already lighter than the dark base and its
    // last is the full colour.
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < kGuiRamp; ++i)
            put(p, kGuiInk + r * kGuiRamp + i, mix(dark, ramps[r], i + 1, kGuiRamp));
    for (int i = 46; i < kGuiBackground; ++i)
        put(p, i, mix({0, 0, 0}, {255, 255, 255}, i - 46, 18));
    // Divides by 127, not 128, so that the last of the 128 entries reaches the end colour.
    for (int i = 0; i < 128; ++i)
        put(p, kGuiBackground + i, mix({6, 10, 28}, {40, 72, 140}, i, 127));
    for (int i = 0; i < 32; ++i) put(p, 192 + i, mix({44, 32, 20}, {210, 170, 96}, i, 31));
    put(p, 224, {0, 0, 0});
    put(p, kGuiCursor, {255, 255, 0});
    for (int i = kGuiGrey; i < kGuiFrame; ++i)
        put(p, i, mix({40, 44, 52}, {220, 226, 236}, i - kGuiGrey, kGuiFrame - 1 - kGuiGrey));
    put(p, kGuiFrame, {190, 214, 255});
    return p;
}

// Empties the list first; after a failure it holds the fonts made before the bad one. Without
// trueType no font file is read, and the heights in the table have no effect.
int guiFonts(bool trueType, std::vector<GuiFont>* out, std::string* error) {
    out->clear();
    for (const FontSpec& spec : kFonts) {
        GuiFont f{spec.name, {}};
        if (trueType) {
            const std::string path = spec.mono ? dejavuSansMonoPath() : dejavuSansPath();
            if (!sftFromTrueType(path, spec.height, 32, 126, &f.font, error)) return 0;
            recolour(&f.font, spec.ramp);
        } else {
            // The tiny font is given one entry, the brightest of the ramp, so there is nothing to
            // recolour afterwards.
            f.font = sftTinyFont((uint8_t)(spec.ramp + kGuiRamp - 1));
            f.font.strip.palette = guiPalette();
            f.font.strip.flags |= 2;
        }
        out->push_back(std::move(f));
    }
    return 1;
}

std::vector<GuiBitmap> guiBitmaps() {
    std::vector<GuiBitmap> out;
    const char* const backgrounds[13] = {
        "bkMain.bm",    "bkSingle.bm",     "bkMulti.bm",    "bkSetup.bm", "bkEsc.bm",
        "bkLoading.bm", "bkFieldLog.bm",   "bkDialog.bm",   "bkEsc.bm",   "bkForce.bm",
        "bkTally.bm",   "bkBuildMulti.bm", "bkBuildLoad.bm"};
    // The place in the list decides the pattern, so names cannot be moved freely. Entry 7 is the
    // dialog panel, and entry 8 repeats the name of entry 4 and is drawn with its number, so both
    // writes of "bkEsc.bm" give the same picture.
    for (int i = 0; i < 13; ++i)
        out.push_back({backgrounds[i], i == 7 ? dialogPanel() : background(i == 8 ? 4 : i)});
    out.push_back({"up15.bm", iconButton(15, kUp, 0, 0, false, true)});
    out.push_back({"down15.bm", iconButton(15, kDown, 0, 0, false, true)});
    out.push_back({"check.bm", checkMark(13)});
    out.push_back({"objectivescheck.bm", checkMark(11)});
    out.push_back({"sliderThumb.bm", sliderThumb()});
    out.push_back({"sliderBack.bm", sliderTrack(150)});
    out.push_back({"sliderBack200.bm", sliderTrack(200)});
    // The map screen's buttons, in a column on its right.
    const struct {
        const char* name;
        Icon icon;
    } map[13] = {{"flOk.bm", kCheck},    {"flRotLef.bm", kLeft},    {"flRotRig.bm", kRight},
                 {"flRotUp.bm", kUp},    {"flRotDow.bm", kDown},    {"flPlus.bm", kPlus},
                 {"flMinus.bm", kMinus}, {"flTransLeft.bm", kLeft}, {"flTransRight.bm", kRight},
                 {"flTransUp.bm", kUp},  {"flTransDown.bm", kDown}, {"flSpin.bm", kSpin},
                 {"flReset.bm", kRing}};
    // Steps of 34 leave 6 pixels between buttons. The last starts at 20 + 12 * 34 = 428 and ends
    // at 456, still on a screen of 480 rows.
    for (int i = 0; i < 13; ++i)
        out.push_back({map[i].name, iconButton(28, map[i].icon, 600, 20 + i * 34, true)});
    // Both arrows keep 20 pixels to their side of the screen: 596 + 24 = 620.
    out.push_back({"arrowLeft.bm", iconButton(24, kLeft, 20, 420, false)});
    out.push_back({"arrowRight.bm", iconButton(24, kRight, 596, 420, false)});
    return out;
}

// ---- The force-power screen's icons ----

namespace {

// Five cells of 4 pixels and a margin of 2 on either side.
constexpr int kForceIcon = 24;

// A power's own glyph: a symmetric 5 x 5 pattern of 4-pixel cells from
// its index, so every icon differs; four frames: normal, hovered, pressed
// and the dim one of a power out of reach.
BmFile forceIcon(int index) {
    BmFile bm = picture(kForceIcon, kForceIcon, 1 | 2);
    // The + 1 keeps index 0 from giving no bits at all and so an empty glyph. Only the low 15 bits
    // are used, three for each of five rows.
    uint32_t bits = 0x9E3779B9u * (uint32_t)(index + 1);
    bits ^= bits >> 15;
    for (int state = 0; state < 4; ++state) {
        BmFrame f = blank(kForceIcon, kForceIcon);
        const int ink = state < 3 ? stateInk(state) : kGuiGrey + 6;
        // Entries 200, 206 and 212 lie in the brown to gold range from 192, so the face warms as
        // the state rises.
        box(f, 1, 1, kForceIcon - 1, kForceIcon - 1, state < 3 ? 200 + state * 6 : kGuiGrey + 1);
        outline(f, 0, 0, kForceIcon, kForceIcon, state < 3 ? kGuiFrame : kGuiGrey + 3);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c) {
                if (!(bits >> (r * 3 + c) & 1)) continue;
                const int y = 2 + r * 4;
                // The left cell and its mirror image: column 0 fills x 2 to 5 and 18 to 21. For
                // column 2 both land on 10 to 13, the middle.
                box(f, 2 + c * 4, y, 6 + c * 4, y + 4, ink);
                box(f, 18 - c * 4, y, 22 - c * 4, y + 4, ink);
            }
        bm.frames.push_back(f);
    }
    return bm;
}

// A row of four pips, the first `filled` of them solid.
BmFrame pips(int filled, int ink, int dim) {
    BmFrame f = blank(23, 8);
    for (int i = 0; i < 4; ++i) {
        // Pips are 5 wide and 6 apart, so four end at 3 * 6 + 5 = 23, the frame's width. Those not
        // filled are hollowed out to a rim of one pixel.
        box(f, i * 6, 1, i * 6 + 5, 7, i < filled ? ink : dim);
        if (i >= filled) box(f, i * 6 + 1, 2, i * 6 + 4, 6, 0);
    }
    return f;
}

// "foStars.bm": DEFENSE marks 0..4 (steel), level marks 0..4 (gold), and
// the star.
BmFile forceStars() {
    // Frame numbers follow from the order of adding: 0 to 4 steel, 5 to 9 gold, 10 the star.
    BmFile bm = picture(23, 8, 1 | 2);
    for (int level = 0; level <= 4; ++level)
        bm.frames.push_back(pips(level, kGuiFrame, kGuiGrey + 8));
    for (int level = 0; level <= 4; ++level) bm.frames.push_back(pips(level, 222, 200));
    BmFrame star = blank(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Doubled coordinates put the centre between pixels 9 and 10, so the star is even on
            // both sides. At dx = 1 an arm reaches dy = 15, which is rows 2 and 17.
            const int dx = std::abs(2 * x - 19), dy = std::abs(2 * y - 19);
            // A four-pointed star: a thin diamond in each axis and a core.
            if (dx * 5 + dy <= 20 || dy * 5 + dx <= 20 || dx + dy <= 12)
                dot(star, x, y, dx + dy <= 6 ? kGuiHover + kGuiRamp - 1 : 218);
        }
    bm.frames.push_back(star);
    return bm;
}

} // namespace

std::vector<GuiBitmap> forceBitmaps() {
    const char* const names[19] = {
        "foAbsorb.bm",     "foBlinding.bm",   "foChainLight.bm", "foDeadlySight.bm", "foDefense.bm",
        "foDestruct.bm",   "foFarSight.bm",   "foGrip.bm",       "foHealth.bm",      "foJump.bm",
        "foPersuasion.bm", "foProjection.bm", "foProtection.bm", "foPull.bm",        "foPush.bm",
        "foSaberThrow.bm", "foSeeing.bm",     "foSpeed.bm",      "foStars.bm"};
    std::vector<GuiBitmap> out;
    // The index shapes the glyph, so moving a name in the list changes its icon. The last name is
    // kept for the stars.
    for (int i = 0; i < 18; ++i) out.push_back({names[i], forceIcon(i)});
    out.push_back({names[18], forceStars()});
    return out;
}

// The first sound is short and rises; the second is longer, louder and falls.
std::vector<SampleFile> guiSounds() {
    WavSpec hover;
    hover.samples = sweep(900, 1400, 0.06, 0.35);
    WavSpec click;
    click.samples = sweep(500, 240, 0.14, 0.6);
    return {{"sound/thermloop01.wav", wav(hover)}, {"sound/thrmlpu2.wav", wav(click)}};
}

// All fonts are built before anything is written, so a missing font file leaves the directory as
// it was. A write that fails later leaves the files before it in place.
int writeGuiData(const std::string& outDir, bool trueType, std::string* error) {
    std::vector<GuiFont> fonts;
    if (!guiFonts(trueType, &fonts, error)) return 0;
    for (const GuiFont& f : fonts)
        if (!writeSft(outDir + "/ui/sft/" + f.name, f.font)) {
            *error = "cannot write " + f.name;
            return 0;
        }
    std::vector<GuiBitmap> bitmaps = guiBitmaps();
    for (GuiBitmap& b : forceBitmaps()) bitmaps.push_back(std::move(b));
    for (const GuiBitmap& b : bitmaps)
        if (!writeBm(outDir + "/ui/bm/" + b.name, b.bitmap)) {
            *error = "cannot write " + b.name;
            return 0;
        }
    // These paths bring their own "sound/" directory.
    for (const SampleFile& s : guiSounds())
        if (!writeFile(outDir + "/" + s.path, s.bytes)) {
            *error = "cannot write " + s.path;
            return 0;
        }
    return 1;
}

} // namespace dg
