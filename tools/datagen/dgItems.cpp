/*
 * Builds the sample inventory in memory: an item list, its text form, and the scripts, icons and
 * number fonts that go with it. sampleItems is the source for the rest: weapon numbers are counted
 * from it, and its flags decide which bins get an icon. The grenade and medkit scripts, however,
 * name bins 2, 11 and 40 as plain digits, so moving one of those bins means editing both places.
 * sampleInventoryFiles returns pairs of path and content and touches no disk; writeItems is what
 * hands text to a file.
 */
#include "dgItems.h"

#include <cstdio>

#include "dgBm.h"
#include "dgBytes.h"
#include "dgCharacter.h"
#include "dgCog.h"
#include "dgSampleVerbs.h"
#include "dgSft.h"
#include "dgText.h"

namespace dg {

// Joins the parts in a fixed order: comments, items, extra lines, then the closing line. Nothing
// is checked or sorted, so duplicate bins or a minimum above the maximum are written just as
// given.
std::string itemsText(const ItemsFile& f) {
    std::vector<std::string> lines;
    for (const std::string& c : f.comments) lines.push_back("# " + c);
    for (const ItemLine& it : f.items) {
        std::string line = it.name + " " + std::to_string(it.bin) + " " + textNumber(it.min) + " " +
                           textNumber(it.max);
        // Only an absent value drops the field; flags of 0 are still written, as " 0x0". With both
        // bits of 0x2 | 0x100 the field reads " 0x102".
        if (it.flags) {
            char hex[16];
            // The longest result, " 0xffffffff", is 11 characters and a terminator, so 16 bytes
            // are enough.
            snprintf(hex, sizeof hex, " 0x%x", *it.flags);
            line += hex;
        }
        for (const std::string& cog : it.cogs) line += " cog=" + cog;
        lines.push_back(line);
    }
    lines.insert(lines.end(), f.extraLines.begin(), f.extraLines.end());
    if (f.endLine) lines.push_back("end");
    return textFile(lines);
}

int writeItems(const std::string& path, const ItemsFile& f) {
    return writeFile(path, itemsText(f));
}

// Builds a new list at each call. Keep the weapon lines in bin order, because sampleWeaponNumber
// counts them in list order.
ItemsFile sampleItems() {
    ItemsFile f;
    f.comments = {"The sample's inventory bins: name, bin, minimum, maximum, flags, scripts.",
                  "Flags: 0x2 item, 0x4 weapon, 0x8 force power, 0x20 available after a reset,",
                  "0x100 a hot key."};
    // Flags are a plain number here, so every sample line gets a flags field, even the ammunition
    // with 0.
    auto add = [&](const std::string& name, int bin, float min, float max, uint32_t flags,
                   std::vector<std::string> cogs = {}) {
        f.items.push_back(ItemLine{name, bin, min, max, flags, std::move(cogs)});
    };
    // Weapons: numbers 0, 1 and 2 in bin order; weapon 2's ammunition is bin 11.
    add("fists", 0, 0, 1, 0x4 | 0x20);
    add("bolter", 1, 0, 1, 0x4, {"bolter.cog"});
    add("grenade", 2, 0, 1, 0x4, {"grenade.cog"});
    // The saber: weapon number 3, given by level2's script.
    add("saber", kSampleSaberBin, 0, 1, 0x4, {"saber.cog"});
    add("thermals", 11, 0, 30, 0);
    add("energy", 12, 0, 500, 0);
    add("battery", 13, 0, 200, 0);
    add("force", 14, 0, 400, 0);
    add("power", 15, 0, 500, 0);
    // The force bins: stars, choice, rank and the powers.
    add("starsearned", 16, 0, 100, 0);
    add("stars", 17, 0, 100, 0);
    add("choice", 18, 0, 2, 0);
    add("defense", 19, 0, 4, 0x8);
    add("rank", 20, 0, 8, 0);
    // The position in this table sets the bin: index 0, "jump", is bin 21 and index 18, "chain",
    // is bin 39. Inserting a name moves all later powers to other bins, and the loop below must
    // keep to the 19 names.
    static const char* const kPowers[] = {
        "jump",     "speed",      "seeing",     "pull", "healing", "persuasion",  "blinding",
        "absorb",   "protection", "focus",      "grip", "drain",   "destruction", "deadly",
        "farsight", "projection", "saberthrow", "push", "chain"};
    for (int b = 21; b <= 39; ++b) add(kPowers[b - 21], b, 0, 4, 0x8);
    // The 0x2 flag also makes sampleInventoryFiles draw an icon for this bin.
    add("medkits", 40, 0, 5, 0x2 | 0x100, {"medkits.cog"});
    add("shields", 60, 0, 200, 0);
    add("secrets", 70, 0, 100, 0);
    add("maxsecrets", 71, 0, 100, 0);
    add("alignlight", 72, 0, 1000, 0);
    add("aligntotal", 73, 0, 1000, 0);
    add("alignspare", 74, 0, 1000, 0);
    add("alignment", 75, -100, 100, 0);
    add("goals", 99, 0, 50, 0);
    // Gives "goal00" for bin 100 up to "goal49" for bin 149, 50 bins to match the maximum of 50 in
    // bin 99.
    for (int b = 100; b <= 149; ++b) {
        char name[16];
        snprintf(name, sizeof name, "goal%02d", b - 100);
        add(name, b, 0, 1000, 0);
    }
    return f;
}

// Counts the 0x4 lines that stand before the wanted bin. For bin 2 it passes fists (0) and bolter
// (1) and returns 2; bin 40 exists but lacks the flag, so it gives -1.
int sampleWeaponNumber(int bin) {
    int n = 0;
    for (const ItemLine& it : sampleItems().items) {
        if (!it.flags || !(*it.flags & 0x4)) continue;
        if (it.bin == bin) return n;
        ++n;
    }
    return -1;
}

} // namespace dg

namespace dg {

namespace {

constexpr uint32_t kIcon = 24;
constexpr uint32_t kBracket = 32;

// Keeps the top 5, 6 and 5 bits of the channels: (255, 128, 0) becomes 31, 32, 0, which is 0xFC00.
// Channels must be 0..255, or the bits spill into the neighbouring field.
uint16_t rgb565(int r, int g, int b) {
    return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// A picture drawn by a function giving each pixel a palette index (0 is
// the transparent key), written 8-bit with the sample palette or 16-bit 5-6-5
// with those palette colours.
template <typename F> BmFile picture(uint32_t w, uint32_t h, int frames, bool deep, F colourAt) {
    // Needed at both depths: the 8-bit picture carries it along, the 16-bit one only looks its
    // colours up in it.
    const std::string palette = samplePalette();
    BmFile bm;
    // The value 2 is set only together with the palette, so the two must change together.
    bm.flags = deep ? 1 : 1 | 2;
    bm.width = w;
    bm.height = h;
    bm.format = deep ? bmFormat565() : bmFormat8();
    if (!deep) bm.palette = palette;
    for (int f = 0; f < frames; ++f) {
        BmFrame frame{w, h, {}};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t i = colourAt(f, (int)x, (int)y);
                if (!deep) {
                    frame.pixels.push_back((char)i);
                    continue;
                }
                // Index 0 is written as 0 whatever colour the palette has there, which keeps the
                // transparent key intact. The casts to uint8_t stop palette bytes above 127 from
                // turning negative where char is signed.
                const uint16_t v = i ? rgb565((uint8_t)palette[i * 3], (uint8_t)palette[i * 3 + 1],
                                              (uint8_t)palette[i * 3 + 2])
                                     : 0;
                // Low byte first; the font conversion in sampleInventoryFiles uses the same order.
                frame.pixels.push_back((char)(v & 0xFF));
                frame.pixels.push_back((char)(v >> 8));
            }
        bm.frames.push_back(frame);
    }
    return bm;
}

// An icon: a ring in one of the pure colours, filled with a grey that
// differs per bin, and stripes as many as the bin number's last digit.
BmFile icon(int bin, bool deep) {
    return picture(kIcon, kIcon, 1, deep, [bin](int, int x, int y) -> uint8_t {
        // Squared distances from the centre (12, 12) avoid a root: beyond 11 pixels is
        // transparent, 9 to 11 is the ring. Bin 23 gets ring colour 4, the grey for 91, and
        // stripes at x = 4, 7 and 10.
        const int dx = x - 12, dy = y - 12, d = dx * dx + dy * dy;
        if (d > 121) return 0;
        if (d > 81) return (uint8_t)(1 + bin % 4);
        if (y > 6 && y < 18 && (x - 4) % 3 == 0 && (x - 4) / 3 < bin % 10) return 250;
        return (uint8_t)sampleGrey(40 + (bin * 37) % 160);
    });
}

// A square bracket frame whose corners blink between two greys.
BmFile bracket(uint8_t colour, bool deep) {
    // Only the outer 2 pixels are drawn. Frame 0 has the corners in the given colour and the sides
    // in 200; frame 1 has the corners in 255 and the sides in the given colour.
    return picture(kBracket, kBracket, 2, deep, [colour](int f, int x, int y) -> uint8_t {
        const bool edge = x < 2 || y < 2 || x >= (int)kBracket - 2 || y >= (int)kBracket - 2;
        const bool corner = (x < 8 || x >= (int)kBracket - 8) && (y < 8 || y >= (int)kBracket - 8);
        if (!edge) return 0;
        return corner ? (uint8_t)(f ? 255 : colour) : (uint8_t)(f ? colour : 200);
    });
}

// A 2-pixel border in 160 with both diagonals in colour 1, the rest transparent. The second
// diagonal is x = 23 - y because the last column is 23.
BmFile defaultIcon(bool deep) {
    return picture(kIcon, kIcon, 1, deep, [](int, int x, int y) -> uint8_t {
        if (x < 2 || y < 2 || x >= 22 || y >= 22) return 160;
        return x == y || x == 23 - y ? 1 : 0;
    });
}

// Changes ASCII letters only, independent of the locale, so that file paths come out the same
// everywhere.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

// Each label in the script text needs a message symbol of the same name in the table above it. The
// symbols without a value are the messages and "player", which the handlers fill from
// getsourceref.
CogFile grenadeScript() {
    CogFile c;
    c.symbols = {
        {"template", "projectile", std::string("grenade"), {"local"}},
        {"sound", "firesound", std::string("fire.wav"), {"local"}},
        {"model", "view", std::string("thermalview.3do"), {"local"}},
        {"keyframe", "toss", std::string("thermalthrow.key"), {"local"}},
        {"int", "player", std::nullopt, {"local"}},
        {"message", "autoselect", std::nullopt, {}},
        {"message", "selected", std::nullopt, {}},
        {"message", "activated", std::nullopt, {}},
        {"message", "deactivated", std::nullopt, {}},
        {"message", "fire", std::nullopt, {}},
    };
    // The weapon number is taken from the item list when the text is built, so it follows a change
    // in the list's order. "fire" tests bin 11 before it takes one away, so an empty bin neither
    // throws nor goes below zero.
    c.code = "// A weapon bin's script: a thermal in hand; one thrown a second while\n"
             "// the trigger is held, each taking one of the thermals in bin 11.\n"
             "autoselect:\n"
             "    // Offered only while the player holds it and has a thermal to throw.\n"
             "    player = getsourceref();\n"
             "    if (getinv(player, 2) < 1) returnex(-1);\n"
             "    else if (getinv(player, 11) < 1) returnex(-1);\n"
             "    else returnex(300);\n"
             "    return;\n"
             "selected:\n"
             "    player = getsourceref();\n"
             "    setcurweapon(player, " +
             std::to_string(sampleWeaponNumber(2)) +
             ");\n"
             "    vxsetpovmodel(player, view);\n"
             "    return;\n"
             "activated:\n"
             "    player = getsourceref();\n"
             "    activateweapon(player, 1.0, getsenderref());\n"
             "    return;\n"
             "fire:\n"
             "    if (getinv(player, 11) < 1) return;\n"
             "    changeinv(player, 11, -1);\n"
             "    // From the palm in view, the eye 0.85 over the body's centre.\n"
             "    fireprojectile(player, projectile, firesound, 8, '0.07 0.16 0.79', '0 0 0', 1.0,"
             " 0x20, 0, 0);\n"
             "    vxplaypovkey(player, toss, 1, 0x20);\n"
             "    return;\n"
             "deactivated:\n"
             "    deactivateweapon(player, getsenderref());\n"
             "    return;\n";
    return c;
}

// The count in bin 40 is tested first, so without a medkit the script returns before it heals or
// takes anything.
CogFile medkitsScript() {
    CogFile c;
    c.symbols = {{"int", "player", std::nullopt, {"local"}},
                 {"message", "activated", std::nullopt, {}}};
    c.code = "// An item bin's script: a medkit heals 25 and is used up.\n"
             "activated:\n"
             "    player = getsourceref();\n"
             "    if (getinv(player, 40) < 1) return;\n"
             "    healthing(player, 25);\n"
             "    changeinv(player, 40, -1);\n"
             "    return;\n";
    return c;
}

} // namespace

std::vector<std::pair<std::string, std::string>> sampleInventoryFiles() {
    std::vector<std::pair<std::string, std::string>> files;
    const ItemsFile items = sampleItems();
    files.push_back({"misc/items.dat", itemsText(items)});
    files.push_back({"cog/grenade.cog", cogText(grenadeScript())});
    files.push_back({"cog/medkits.cog", cogText(medkitsScript())});
    files.push_back({"cog/saber.cog", cogText(sampleSaberScript())});
    for (const auto& [name, per] : samplePersonalities())
        files.push_back({"misc/per/" + name + ".per", personalityText(per)});
    for (bool deep : {false, true}) {
        const std::string depth = deep ? "16" : "8";
        for (const ItemLine& it : items.items) {
            // Icons are made for items (0x2) and powers (0x8) only; weapons and ammunition are
            // passed over.
            if (!it.flags || !(*it.flags & (0x2 | 0x8))) continue;
            // "persuasion" gives "ui/bm/icpersu8.bm", while a short name such as "jump" is used
            // whole. A new flagged bin must differ from the others in its first five characters,
            // or two files would get one path.
            files.push_back({"ui/bm/ic" + lower(it.name.substr(0, 5)) + depth + ".bm",
                             bmBytes(icon(it.bin, deep))});
        }
        files.push_back({"ui/bm/icbrack" + depth + ".bm", bmBytes(bracket(2, deep))});
        files.push_back({"ui/bm/forcebrack" + depth + ".bm", bmBytes(bracket(3, deep))});
        files.push_back({"ui/bm/icdefau" + depth + ".bm", bmBytes(defaultIcon(deep))});
    }
    // The amounts: the hand-drawn digits in yellow, and the same at 16 bits.
    SftFile font = sftTinyFont(4);
    // Must be written before the loop below, which turns this same font into its 16-bit form in
    // place.
    files.push_back({"ui/sft/helthnum.sft", sftBytes(font)});
    const std::string palette = font.strip.palette;
    for (BmFrame& frame : font.strip.frames) {
        std::string deep;
        for (char c : frame.pixels) {
            const uint8_t i = (uint8_t)c;
            const uint16_t v = i ? rgb565((uint8_t)palette[i * 3], (uint8_t)palette[i * 3 + 1],
                                          (uint8_t)palette[i * 3 + 2])
                                 : 0;
            deep.push_back((char)(v & 0xFF));
            deep.push_back((char)(v >> 8));
        }
        frame.pixels = deep;
    }
    // Format, flags and the cleared palette must agree with the two-byte pixels just stored; they
    // are the same settings that picture uses for 16 bits.
    font.strip.format = bmFormat565();
    font.strip.flags = 1;
    font.strip.palette.clear();
    files.push_back({"ui/sft/helthnum16.sft", sftBytes(font)});
    return files;
}

} // namespace dg
