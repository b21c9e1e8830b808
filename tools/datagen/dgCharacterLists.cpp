/*
 * Writes the saber and model lists of the character editor, broken variants of both for a reader
 * to refuse or pass over, and the sample files and texts that go with them. The sample lists are
 * plain records that the text functions turn into files, and most broken variants start from that
 * same text with its count line replaced or one bad line added. kBlades ties the list, the
 * pictures and the materials together by name. Pictures are drawn directly in indices of the
 * menus' palette, while the colormap translates the sample palette into it.
 */
#include "dgCharacterLists.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>

#include "dgBm.h"
#include "dgCmp.h"
#include "dgGui.h"
#include "dgKey.h"
#include "dgText.h"

namespace dg {

namespace {

std::vector<std::string> countLine(const char* key, int count) {
    return {std::string(key) + ": " + std::to_string(count)};
}

// The player models of the game's model table, the plain figure first and
// then its red, gold, blue and green variants, one a personality.
constexpr const char* kPersonalityModels[5] = {"figure.3do", "figred.3do", "figgold.3do",
                                               "figblue.3do", "figgreen.3do"};
constexpr const char* kSoundClass = "player.snd";

struct Blade {
    const char* name;    // of the picture and the materials
    char glow;           // sample palette entry of the materials
    int ramp;            // menus' palette ramp of the picture
    const char* sideMat; // the beam
    const char* tipMat;  // the cap
};
// The position here is the index in the saber list, and sampleCharacterFiles picks the first and
// third blades by position, so a reordering has to be carried through there.
const Blade kBlades[3] = {
    {"saberblue", 3, kGuiInk, "saberblue1.mat", "saberblue0.mat"},
    {"saberred", 1, kGuiPress, "saberred1.mat", "saberred0.mat"},
    {"saberyellow", 4, kGuiHover, "saberyellow1.mat", "saberyellow0.mat"},
};

// A blade over its hilt, 50 x 260: the glow of the ramp about a pale core,
// a rounded tip, and a ribbed grey hilt under it; 0 (the key) around.
std::string saberPicture(int ramp) {
    constexpr int w = 50, h = 260, hiltTop = 190;
    std::string px(w * h, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With an even width the centre falls between columns 24 and 25, so dx is twice the
            // distance from it and always odd. Both of these columns get 1 and the outermost 49,
            // which makes the picture symmetrical.
            const int dx = std::abs(2 * x - (w - 1)); // 1..49, across
            char c = 0;
            if (y >= hiltTop) {
                if (dx <= 13 && y < h - 4) {
                    // The hilt spans columns 18 to 31 and is brightest in the middle: the shade
                    // runs from 23 down to 11. The first two rows in each ten are 10 darker, 13
                    // down to 1, which makes the ribs. The clamp keeps the index from kGuiGrey to
                    // kGuiFrame - 1.
                    const int shade = 24 - dx + ((y - hiltTop) % 10 < 2 ? -10 : 0);
                    c = (char)(kGuiGrey + std::clamp(shade, 0, kGuiFrame - 1 - kGuiGrey));
                }
            } else {
                const int fromTip = y - 8;
                // The blade starts at row 8 six pixels wide and widens by two a row until it
                // reaches 22 at row 16.
                const int half = fromTip < 8 ? fromTip + 3 : 11; // the rounded tip
                if (fromTip >= 0 && dx <= 2 * half) {
                    // The four middle columns take the top of the ink ramp. Their neighbours hold
                    // the top of the blade's own ramp, and the glow then drops a step for each
                    // pixel outward, to kGuiRamp - 8 at the edge, but never under step 2.
                    const int glow = dx <= 6 ? kGuiRamp - 1 : kGuiRamp - 1 - (dx - 6) / 2;
                    c = (char)(dx <= 4 ? kGuiInk + kGuiRamp - 1 : ramp + std::max(glow, 2));
                }
            }
            px[y * w + x] = c;
        }
    return px;
}

uint8_t byteAt(const std::string& s, size_t i) {
    return (uint8_t)s[i];
}

// The menus' palette entry nearest a colour, among those a picture may use
// (not the key, the cursor or the black beside it).
int nearestGui(const std::string& gui, int r, int g, int b) {
    int best = kGuiGrey;
    // Negative means that no candidate has been measured yet. The comparison below is strict, so
    // of equally near entries the lowest index wins.
    long bestD = -1;
    // Greys stay grey: the menus' coloured ramps lie nearer some of them.
    const bool grey = r == g && g == b;
    for (int i = 1; i < 255; ++i) {
        if (i == 224 || i == kGuiCursor) continue;
        // A grey is compared only with the entries from 46 up to kGuiBackground and from kGuiGrey
        // up to kGuiFrame, upper ends excluded. Black counts as grey too, its channels being
        // equal.
        if (grey && !(i >= 46 && i < kGuiBackground) && !(i >= kGuiGrey && i < kGuiFrame)) continue;
        const long dr = byteAt(gui, 3 * i) - r, dg = byteAt(gui, 3 * i + 1) - g,
                   db = byteAt(gui, 3 * i + 2) - b;
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) bestD = d, best = i;
    }
    return best;
}

// The editor's colormap: models are textured in the sample palette and
// drawn onto a menu, so each light row takes a sample colour, lit, to the
// nearest colour of the menus' palette.
CmpFile uiColormap() {
    const std::string gui = guiPalette(), sample = samplePalette();
    CmpFile cmp;
    // The file carries the menus' palette, since the table's values index that one; its columns
    // are indices of the sample palette.
    cmp.palette = gui;
    cmp.light.assign(64 * 256, '\0');
    for (int row = 0; row < 64; ++row)
        for (int i = 1; i < 256; ++i) {
            // Row 0 lights at 1/64 and row 63 at full strength; in row 31 a channel of 200 is
            // halved to 100 before the search. Column 0 is left out of the loop and stays 0 in
            // every row.
            const double k = (row + 1) / 64.0;
            cmp.light[row * 256 + i] =
                (char)nearestGui(gui, (int)std::lround(byteAt(sample, 3 * i) * k),
                                 (int)std::lround(byteAt(sample, 3 * i + 1) * k),
                                 (int)std::lround(byteAt(sample, 3 * i + 2) * k));
        }
    return cmp;
}

// A count of zero or more is written as given even when it disagrees with the entries, which lets
// a caller make a false count line.
template <typename List> int countOf(const List& list) {
    return list.count < 0 ? (int)list.entries.size() : list.count;
}

} // namespace

std::string sabersDatText(const SabersDat& list) {
    std::vector<std::string> lines = countLine("numsabers", countOf(list));
    for (const SaberListEntry& e : list.entries)
        lines.push_back(std::to_string(e.index) + ": " + e.picture + " " + e.sideMat + " " +
                        e.tipMat);
    for (const std::string& l : list.extraLines) lines.push_back(l);
    return textFile(lines);
}

std::string modelsDatText(const ModelsDat& list) {
    std::vector<std::string> lines = countLine("nummodels", countOf(list));
    for (const ModelListEntry& e : list.entries)
        lines.push_back(std::to_string(e.index) + ": " + e.model + " " + e.soundClass + " " +
                        std::to_string(e.personality));
    for (const std::string& l : list.extraLines) lines.push_back(l);
    return textFile(lines);
}

std::vector<BrokenList> brokenSabersDat(const SabersDat& good) {
    const int n = countOf(good);
    // The text after the first line end: the entries without their count line, ready to follow a
    // bad one.
    const std::string body = sabersDatText(good).substr(sabersDatText(good).find('\n') + 1);
    const std::string longName(32, 'p');
    // The bad line goes after the good entries under an unchanged count, so just that line is at
    // fault. Index n is the first one out of range, as valid ones run from 0 to n - 1.
    auto withLine = [&](const std::string& line) {
        SabersDat s = good;
        s.extraLines.push_back(line);
        return sabersDatText(s);
    };
    return {
        {"no count line", body, true, 0},
        {"negative count", "numsabers: -1\n" + body, true, 0},
        {"count past 256", "numsabers: 257\n" + body, true, 0},
        {"empty", "", true, 0},
        {"index past the count", withLine(std::to_string(n) + ": a.bm b.mat c.mat"), false, n},
        {"negative index", withLine("-1: a.bm b.mat c.mat"), false, n},
        {"name of 32 characters", withLine("0: " + longName + " b.mat c.mat"), false, n},
        {"name with a folder", withLine("0: a.bm ..\\b.mat c.mat"), false, n},
        {"fields missing", withLine("0: a.bm b.mat"), false, n},
    };
}

std::vector<BrokenList> brokenModelsDat(const ModelsDat& good) {
    // The scheme of brokenSabersDat with one more field to get wrong: the sample personalities end
    // at 4, so 5 is the first bad number.
    const int n = countOf(good);
    const std::string body = modelsDatText(good).substr(modelsDatText(good).find('\n') + 1);
    const std::string longName(32, 'm');
    auto withLine = [&](const std::string& line) {
        ModelsDat m = good;
        m.extraLines.push_back(line);
        return modelsDatText(m);
    };
    return {
        {"no count line", body, true, 0},
        {"negative count", "nummodels: -5\n" + body, true, 0},
        {"count past 256", "nummodels: 100000\n" + body, true, 0},
        {"empty", "", true, 0},
        {"index past the count", withLine(std::to_string(n) + ": a.3do a.snd 1"), false, n},
        {"negative index", withLine("-2147483647: a.3do a.snd 1"), false, n},
        {"name of 32 characters", withLine("0: " + longName + " a.snd 1"), false, n},
        {"name with a folder", withLine("0: ..\\x.3do a.snd 1"), false, n},
        {"personality past 4", withLine("0: a.3do a.snd 5"), false, n},
        {"fields missing", withLine("0: a.3do a.snd"), false, n},
    };
}

SabersDat sampleSabersDat() {
    SabersDat s;
    for (int i = 0; i < 3; ++i)
        s.entries.push_back(
            {i, std::string(kBlades[i].name) + ".bm", kBlades[i].sideMat, kBlades[i].tipMat});
    return s;
}

ModelsDat sampleModelsDat() {
    ModelsDat m;
    for (int p = 0; p < 5; ++p) m.entries.push_back({p, kPersonalityModels[p], kSoundClass, p});
    // Indices 5 to 8 follow the coloured five: personality 3 appears as figblue.3do at index 3 and
    // as figure.3do at index 7.
    for (int p = 1; p < 5; ++p) m.entries.push_back({4 + p, kPersonalityModels[0], kSoundClass, p});
    return m;
}

std::vector<SampleFile> sampleCharacterFiles() {
    std::vector<SampleFile> files = {{"misc/sabers.dat", sabersDatText(sampleSabersDat())},
                                     {"misc/models.dat", modelsDatText(sampleModelsDat())}};
    for (const Blade& b : kBlades) {
        BmFile bm;
        bm.flags = 1;
        bm.width = 50;
        bm.height = 260;
        // The size has to match the w and h of saberPicture, which returns 50 * 260 = 13000 bytes.
        bm.frames = {{50, 260, saberPicture(b.ramp)}};
        files.push_back({std::string("ui/bm/") + b.name + ".bm", bmBytes(bm)});
    }
    // Red's materials are the saber actors' already.
    for (const Blade& b : {kBlades[0], kBlades[2]}) {
        files.push_back({std::string("mat/") + b.sideMat, sampleBladeMaterial(true, b.glow)});
        files.push_back({std::string("mat/") + b.tipMat, sampleBladeMaterial(false, b.glow)});
    }
    files.push_back({"misc/cmp/uicolormap.cmp", cmpBytes(uiColormap())});
    files.push_back({"3do/hilt.3do", threeDoText(sampleSaberHilt())});
    files.push_back({"3do/key/mprun.key", keyText(sampleFigureRun())});
    return files;
}

std::vector<UniEntry> characterStrings() {
    std::vector<UniEntry> s = {
        // The multiplayer tally.
        {"GUI_MULTIPLAYER_SCORE", 0, "Scores"},
        {"GUI_TEAM_SCORE", 0, "Team scores"},
        {"GUI_NAME", 0, "Name"},
        {"GUI_SCORE", 0, "Score"},
        {"GUI_KILLS", 0, "Kills"},
        {"GUI_DEATHS", 0, "Deaths"},
        {"GUI_SUICIDES", 0, "Suicides"},
        {"GUI_TEAM", 0, "Team"},
        {"GUI_PAGE1", 0, "Page 1"},
        {"GUI_PAGE2", 0, "Page 2"},
        {"GUI_RED", 0, "Red"},
        {"GUI_GOLD", 0, "Gold"},
        {"GUI_BLUE", 0, "Blue"},
        {"GUI_GREEN", 0, "Green"},
        {"GUI_NONE", 0, "No team"},
        {"GUI_QUIT", 0, "Quit"},
        {"GUI_OK", 0, "OK"},
        // The character screens.
        {"GUI_EDIT_CHARACTER", 0, "Characters"},
        {"GUI_LOAD_CHARACTER", 0, "Choose a character"},
        {"GUI_NEW_CHARACTER", 0, "New character"},
        {"GUI_NEW_CHARACTER_CONFIG", 0, "Name the character and choose the games it plays."},
        {"GUI_S_MULTIPLAYER_CHARACTERS", 0, "The characters of %s"},
        {"GUI_PERSONALITY", 0, "Personality"},
        {"GUI_MODEL", 0, "Model"},
        {"GUI_RANKLABEL", 0, "Rank"},
        {"GUI_RANKLABELMAX", 0, "Rank (at most %d)"},
        {"GUI_RANK", 0, "%d: %s"},
        {"GUI_SLEPISODE", 0, "Episode"},
        {"GUI_SLLEVEL", 0, "Level"},
        {"GUI_MAXSTARS", 0, "Highest rank"},
        {"GUI_DONE", 0, "Done"},
        {"GUI_NEW", 0, "New"},
        {"GUI_REMOVE", 0, "Remove"},
        {"GUI_EDIT", 0, "Edit"},
        {"GUI_CANCEL", 0, "Cancel"},
        {"GUI_TYPEOFGAME", 0, "Games"},
        {"GUI_TYPEPERSONALITIES", 0, "With personalities"},
        {"GUI_TYPEZARNONLY", 0, "Zarn only"},
        {"GUI_NOVALIDCHARTITLE", 0, "No character fits"},
        {"GUI_NOVALIDCHARACTERS", 0,
         "None of your characters may play this game: make one that can."},
        {"ERR_BAD_PLAYER_NAME", 0, "That name cannot be used: letters, digits and spaces only."},
        // The character editor.
        {"GUI_FORCEPOWERS", 0, "Force powers"},
        {"GUI_SAVE", 0, "Save"},
        // The model texts, by the models' base names.
        {"figure", 0, "Grey figure"},
        {"figred", 0, "Red figure"},
        {"figgold", 0, "Gold figure"},
        {"figblue", 0, "Blue figure"},
        {"figgreen", 0, "Green figure"},
    };
    // The personality names and the ranks are the force screen's texts.
    return s;
}

std::vector<UniEntry> withCharacterStrings(std::vector<UniEntry> entries) {
    std::set<std::string> have;
    for (const UniEntry& e : entries) have.insert(e.key);
    // Entries given by the caller win: a key already present is skipped, and new ones are appended
    // in the order of characterStrings. The set takes its copy of the key before the entry is
    // moved.
    for (UniEntry& e : characterStrings())
        if (have.insert(e.key).second) entries.push_back(std::move(e));
    return entries;
}

} // namespace dg
