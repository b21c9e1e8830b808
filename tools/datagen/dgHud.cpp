/*
 * Draws the HUD's pictures and digit fonts in memory as one palette index per pixel, then stores
 * each twice, once as indices and once converted to 16-bit colour. A drawing function fills a
 * Picture, bitmap() wraps the frames with their place, and addPair or addFont turns the result
 * into two named files. Both forms come from the same indices, so they show the same drawing.
 * hudFiles adds the pictures first and the message fonts last, so when a font cannot be made the
 * pictures are already in the caller's list.
 */
#include "dgHud.h"

#include <cmath>
#include <cstdint>

#include "dgBm.h"
#include "dgSft.h"

namespace dg {

namespace {

// Sample palette entries: 1 red, 2 green, 3 blue, 4 yellow, the rest grey
// of their own number.
enum : uint8_t {
    // Picture fills itself with this by default, so whatever is left undrawn is transparent.
    kKey = 0,
    kRed = 1,
    kGreen = 2,
    kBlue = 3,
    kYellow = 4,
    kWindow = 18, // the dark glass behind numbers and bars
    kPlate = 70,
    kRim = 120,
    kEdge = 170,
    kWhite = 255,
};

// Pixels lie row by row from the top, one index byte each: (x, y) is byte y * w + x.
struct Picture {
    int w, h;
    std::string px;
    Picture(int width, int height, uint8_t fill = kKey)
        : w(width), h(height), px((size_t)width * height, (char)fill) {}
    void set(int x, int y, uint8_t c) {
        // Points outside are dropped; unchecked, x = -1 would land at the end of the row above.
        if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = (char)c;
    }
    // Both corners are included. A box that ends before it starts draws nothing, which barGauge
    // relies on for an empty bar.
    void box(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
};

// Each palette entry is three bytes: red, green, blue. The casts keep values above 127 from
// turning negative where char is signed.
uint16_t to565(const std::string& palette, uint8_t index) {
    const auto r = (uint8_t)palette[index * 3], g = (uint8_t)palette[index * 3 + 1],
               b = (uint8_t)palette[index * 3 + 2];
    // Red and blue keep their top 5 bits, green its top 6: (200, 100, 50) becomes 25, 25 and 6,
    // packed as 0xCB26.
    return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

std::string pixels565(const std::string& indices) {
    static const std::string palette = samplePalette();
    std::string out;
    out.reserve(indices.size() * 2);
    for (char c : indices) {
        const uint16_t v = to565(palette, (uint8_t)c);
        // Low byte first, whatever the byte order of the machine running the tool.
        out.push_back((char)(v & 0xFF));
        out.push_back((char)(v >> 8));
    }
    return out;
}

// An 8-bit picture of the frames, with its place, keyed on colour 0.
BmFile bitmap(const std::vector<Picture>& frames, int x = 0, int y = 0) {
    BmFile bm;
    bm.flags = 1;
    // The header takes its size from the first frame, so the list must not be empty.
    bm.width = (uint32_t)frames[0].w;
    bm.height = (uint32_t)frames[0].h;
    bm.x = x;
    bm.y = y;
    for (const Picture& p : frames) bm.frames.push_back({(uint32_t)p.w, (uint32_t)p.h, p.px});
    return bm;
}

// Works on its own copy, so the caller keeps the 8-bit picture. Apply it once only: a second pass
// would read the 16-bit bytes as indices.
BmFile wide(BmFile bm) {
    bm.format = bmFormat565();
    for (BmFrame& f : bm.frames) f.pixels = pixels565(f.pixels);
    return bm;
}

// Only the strip changes. The glyph ranges count columns in pixels, which stay the same at two
// bytes a pixel.
SftFile wideFont(SftFile font) {
    font.strip = wide(font.strip);
    return font;
}

// A bar gauge of `frames` frames; frame k shows (frames - 1 - k) / (frames
// - 1) of it lit when `fullFirst`, else k / (frames - 1).
BmFile barGauge(int w, int h, int frames, uint8_t lit, bool fullFirst, int x, int y) {
    // Needs at least two frames, since the fill is divided by frames - 1.
    std::vector<Picture> out;
    for (int k = 0; k < frames; ++k) {
        Picture p(w, h, kWindow);
        const int share = fullFirst ? frames - 1 - k : k;
        // Multiplying before dividing keeps the steps even: with w = 72 and 16 frames, share 7
        // gives 70 * 7 / 15 = 32 columns, share 15 all 70.
        const int filled = (w - 2) * share / (frames - 1);
        p.box(1, 1, filled, h - 2, lit);
        // Notches every eighth of the bar.
        for (int n = 1; n < 8; ++n) p.box(n * w / 8, h - 2, n * w / 8, h - 2, kRim);
        out.push_back(p);
    }
    return bitmap(out, x, y);
}

// The left panel holds the health and shield numbers and bars; the right
// one the ammunition number, the force and battery bars and the field
// light. Numbers sit where the HUD draws them: health (13, 35), shield
// (23, 43), ammunition (13, 19).
constexpr int kPanelW = 132, kPanelH = 60;

// The inner edge moves out one pixel every two rows: row 6 is 132 - 27 = 105 wide, row 59 the full
// 132. Rows 0 to 5 stay transparent.
Picture plate(bool right) {
    Picture p(kPanelW, kPanelH);
    // A plate with a slanted inner edge, its outer corner on the screen's.
    for (int y = 6; y < kPanelH; ++y) {
        const int slant = (kPanelH - y) / 2;
        for (int x = 0; x < kPanelW - slant; ++x) {
            // The right panel is the same shape mirrored.
            const int px = right ? kPanelW - 1 - x : x;
            const bool rim = y == 6 || x == kPanelW - slant - 1;
            p.set(px, y, rim ? kEdge : kPlate);
        }
    }
    return p;
}

BmFile leftPanel() {
    Picture p = plate(false);
    // Each window starts two pixels left of and above the place where its number is drawn, so the
    // two must move together.
    p.box(11, 33, 33, 42, kWindow); // health number
    p.box(21, 42, 43, 51, kWindow); // shield number
    // The marks stand left of the health and shield bars, which pictures() places at (14, 12) and
    // (14, 20).
    p.box(6, 14, 10, 18, kRed);     // health mark
    p.box(6, 22, 10, 26, kBlue);    // shield mark
    return bitmap({p});
}

BmFile rightPanel() {
    Picture p = plate(true);
    // The window reaches past the slanted edge: the plate starts at column 21 in row 17, and
    // columns 11 to 20 are filled by the window alone.
    p.box(11, 17, 33, 26, kWindow); // ammunition number
    p.box(44, 14, 48, 18, kGreen);  // force mark
    p.box(44, 30, 48, 34, kYellow); // battery mark
    return bitmap({p});
}

// Frame 0 is the grey, unlit lamp and frame 1 the yellow, lit one.
BmFile fieldLight() {
    std::vector<Picture> frames;
    for (int on = 0; on < 2; ++on) {
        Picture p(9, 9, kWindow);
        p.box(2, 2, 6, 6, on ? kYellow : kRim);
        frames.push_back(p);
    }
    return bitmap(frames, 44, 44);
}

// Has the size and place of the force gauge, so it covers that bar exactly.
BmFile superForce() {
    Picture p(72, 8, kWindow);
    p.box(1, 1, 70, 6, kWhite);
    for (int x = 4; x < 70; x += 6) p.box(x, 3, x + 1, 4, kGreen);
    return bitmap({p}, 52, 12);
}

// Seven-segment digits 5 x 7 in a 6 x 9 cell of the window colour, ink by
// font, and a colon with no ink: the HUD writes ":::" for a weapon without
// ammunition, which shows as an empty box (the default character too).
SftFile digitFont(uint8_t ink) {
    // Segments a..g of 0..9.
    static const char* const kSegments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                              "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
    // The spare column and the rows above and below separate the digits, so the font needs no
    // extra spacing.
    const int cw = 6, ch = 9;
    Picture strip(cw * 11, ch, kWindow);
    for (int d = 0; d < 10; ++d) {
        const int x0 = d * cw, y0 = 1;
        // Segments share their corner pixels, so the order of the letters does not matter.
        for (const char* s = kSegments[d]; *s; ++s) switch (*s) {
            case 'a':
                strip.box(x0, y0, x0 + 4, y0, ink);
                break;
            case 'b':
                strip.box(x0 + 4, y0, x0 + 4, y0 + 3, ink);
                break;
            case 'c':
                strip.box(x0 + 4, y0 + 3, x0 + 4, y0 + 6, ink);
                break;
            case 'd':
                strip.box(x0, y0 + 6, x0 + 4, y0 + 6, ink);
                break;
            case 'e':
                strip.box(x0, y0 + 3, x0, y0 + 6, ink);
                break;
            case 'f':
                strip.box(x0, y0, x0, y0 + 3, ink);
                break;
            case 'g':
                strip.box(x0, y0 + 3, x0 + 4, y0 + 3, ink);
                break;
            }
    }
    SftFile font;
    font.spacing = 0;
    font.spaceWidth = cw;
    font.defaultChar = ':';
    SftRange r;
    r.first = '0';
    r.last = ':';
    // ':' follows '9' in ASCII, so one unbroken range covers all 11 cells; '7' is the cell at
    // column 42. The glyph count must match first to last.
    for (int i = 0; i < 11; ++i) r.glyphs.push_back({i * cw, cw});
    font.ranges = {r};
    font.strip = bitmap({strip});
    font.strip.flags = 1;
    return font;
}

// The sight: a ring with a broken cross, open in the middle.
BmFile sight() {
    const int side = 160, c = side / 2;
    Picture p(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The centre lies between pixels 79 and 80, and the half pixel makes the ring
            // symmetrical about it.
            const double r = std::hypot(x - c + 0.5, y - c + 0.5);
            if (r >= 70 && r < 73) p.set(x, y, kGreen);
        }
    for (int d = 12; d < 70; ++d) {
        p.set(c + d, c, kGreen);
        // The extra -1 mirrors about that same centre: for d = 12 the arms start at columns 92 and
        // 67, both 12.5 from it.
        p.set(c - d - 1, c, kGreen);
        p.set(c, c + d, kGreen);
        p.set(c, c - d - 1, kGreen);
        // Ticks five pixels long cross the arms at distances 20, 30, 40, 50 and 60.
        if (d % 10 == 0)
            for (int t = -2; t <= 2; ++t) {
                p.set(c + d, c + t, kGreen);
                p.set(c - d - 1, c + t, kGreen);
                p.set(c + t, c + d, kGreen);
                p.set(c + t, c - d - 1, kGreen);
            }
    }
    return bitmap({p});
}

// A corner bracket opening towards the view's middle: sx, sy the side the
// corner points to (-1 left/top, 1 right/bottom).
BmFile bracket(int sx, int sy) {
    const int side = 48;
    Picture p(side, side);
    for (int i = 0; i < side; ++i)
        for (int t = 0; t < 4; ++t) {
            // t counts inwards from the outer side, so the fourth and innermost line is the grey
            // one, whichever corner is drawn.
            const int edge = sx < 0 ? t : side - 1 - t;
            const int edgeY = sy < 0 ? t : side - 1 - t;
            p.set(edge, i, t == 3 ? kRim : kYellow);
            p.set(i, edgeY, t == 3 ? kRim : kYellow);
        }
    return bitmap({p});
}

void add(std::vector<SampleFile>* out, const std::string& path, const std::string& bytes) {
    out->push_back({path, bytes});
}

void addPair(std::vector<SampleFile>* out, const std::string& name8, const std::string& name16,
             const BmFile& bm) {
    add(out, "ui/bm/" + name8, bmBytes(bm));
    add(out, "ui/bm/" + name16, bmBytes(wide(bm)));
}

void addFont(std::vector<SampleFile>* out, const std::string& name8, const std::string& name16,
             const SftFile& font) {
    add(out, "ui/sft/" + name8, sftBytes(font));
    add(out, "ui/sft/" + name16, sftBytes(wideFont(font)));
}

void pictures(std::vector<SampleFile>* out) {
    addPair(out, "statusleft.bm", "statusleft16.bm", leftPanel());
    addPair(out, "statusright.bm", "statusright16.bm", rightPanel());
    addPair(out, "stfieldlite.bm", "stfieldlite16.bm", fieldLight());
    addPair(out, "stfrc.bm", "stfrc16.bm", barGauge(72, 8, 16, kGreen, true, 52, 12));
    // The battery strip runs from empty to full; the other three gauges run from full to empty.
    addPair(out, "stbat.bm", "stbat16.bm", barGauge(72, 8, 16, kYellow, false, 52, 28));
    addPair(out, "sthealth.bm", "sthealth16.bm", barGauge(80, 8, 16, kRed, true, 14, 12));
    addPair(out, "stshield.bm", "stshield16.bm", barGauge(80, 8, 16, kBlue, true, 14, 20));
    addPair(out, "stfrcsuper.bm", "stfrcsuper16.bm", superForce());
    addFont(out, "helthnum.sft", "helthnum16.sft", digitFont(kYellow));
    addFont(out, "armornum.sft", "armornum16.sft", digitFont(kWhite));
    addFont(out, "armornumssuper.sft", "armornumssuper16.sft", digitFont(kGreen));
    addFont(out, "amonums.sft", "amonums16.sft", digitFont(kWhite));
    addFont(out, "amonumssuper.sft", "amonumssuper16.sft", digitFont(kGreen));
    addPair(out, "00sitea8.bm", "00sitea16.bm", sight());
    // The letters a to d go clockwise from the top left corner.
    addPair(out, "huda8.bm", "huda16.bm", bracket(-1, -1));
    addPair(out, "hudb8.bm", "hudb16.bm", bracket(1, -1));
    addPair(out, "hudc8.bm", "hudc16.bm", bracket(1, 1));
    addPair(out, "hudd8.bm", "hudd16.bm", bracket(-1, 1));
}

} // namespace

// Appends to out without clearing it.
int hudFiles(bool trueType, std::vector<SampleFile>* out, std::string* error) {
    pictures(out);
    SftFile normal, small;
    if (trueType) {
        // Characters 32 to 126 are printable ASCII. The second font is not tried when the first
        // fails, so error keeps the first message.
        if (!sftFromTrueType(dejavuSansPath(), 13, 32, 126, &normal, error) ||
            !sftFromTrueType(dejavuSansPath(), 10, 32, 126, &small, error))
            return 0;
    } else {
        // Both sizes share one font here, so the small message files equal the normal ones.
        normal = small = sftTinyFont(kWhite);
    }
    addFont(out, "msgfont.sft", "msgfont16.sft", normal);
    // In the 16-bit name the "s" comes after the 16, unlike the digit fonts' "super".
    addFont(out, "msgfonts.sft", "msgfont16s.sft", small);
    return 1;
}

// The null error pointer is fine because the hand-drawn path does not use it and returns 1.
std::vector<SampleFile> hudTestFiles() {
    std::vector<SampleFile> out;
    hudFiles(false, &out, nullptr);
    return out;
}

// Texts with %s or %d are patterns to fill in, so a new wording must keep the same placeholders in
// the same order, as in "Taunt %d: %s", number first.
std::vector<UniEntry> hudStrings() {
    return {
        {"HUD_TEAMSCORESTITLE", 0, "Team scores"},
        {"HUD_TEAMNAME", 0, "Team"},
        {"HUD_TEAMPLAYERS", 0, "Players"},
        {"HUD_TEAMSCORE", 0, "Score"},
        {"HUD_PLAYERSCORES", 0, "Player scores"},
        {"HUD_SENDTOALL", 0, "Say: "},
        {"HUD_COMMAND", 0, "> "},
        {"HUD_YOUSAY", 0, "You say: %s"},
        {"HUD_CHANGETEAM", 0, "%s goes over to %s"},
        {"GAME_ALLWEAPONS", 0, "Every weapon, fully loaded"},
        {"GAME_ALLITEMS", 0, "Every item"},
        {"GAME_UBERZARN", 0, "Every power at its height"},
        {"GAME_LEVELUP", 0, "A rank higher"},
        {"GAME_HEAL", 0, "Healed"},
        {"GAME_ALLMAP", 0, "The whole map"},
        {"GAME_MANA", 0, "Force full"},
        {"TAUNT_DEFINED", 0, "Taunt %d: %s"},
        {"TAUNT_UNDEFINED", 0, "Taunt %d is not defined"},
        {"GUI_NONE", 0, "None"},
        {"GUI_RED", 0, "Red"},
        {"GUI_GOLD", 0, "Gold"},
        {"GUI_BLUE", 0, "Blue"},
        {"GUI_GREEN", 0, "Green"},
    };
}

} // namespace dg
