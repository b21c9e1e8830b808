/*
 * Builds bitmap fonts and turns them into the bytes of a font file. Two builders fill an SftFile:
 * one from the pictures held in a table here, one by rendering a TrueType font through FreeType.
 * Both lay the glyphs side by side in a single strip and record the start column and width of each
 * in character order, since the file stores no character code with a glyph. sftBytes then writes
 * header, ranges and strip, and writeSft passes the result to writeFile.
 */
#include "dgSft.h"

#include <cstdio>
#include <cstring>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "dgBm.h"
#include "dgBytes.h"

namespace dg {

// The 16 zero bytes fill the header up to 40: 4 for the tag, 12 for three integers, 4 for the
// default character and its padding, 4 for the range count. A rangeCountOverride of 0 or more
// changes only the declared count; the ranges written stay the same.
std::string sftBytes(const SftFile& font) {
    Bytes b;
    b.raw("SFNT").i32(font.version).i32(font.spacing).i32(font.spaceWidth);
    b.u16(font.defaultChar).u16(0);
    b.u32(font.rangeCountOverride >= 0 ? (uint32_t)font.rangeCountOverride
                                       : (uint32_t)font.ranges.size());
    b.zeros(16);
    for (const SftRange& r : font.ranges) {
        b.u16(r.first).u16(r.last);
        for (const SftGlyph& g : r.glyphs) b.i32(g.offset).i32(g.width);
    }
    b.raw(bmBytes(font.strip));
    return b.take();
}

int writeSft(const std::string& path, const SftFile& font) {
    return writeFile(path, sftBytes(font));
}

namespace {

// The hand-drawn pictures, one string a row, '#' for ink.
struct Art {
    char c;
    const char* rows[5];
};

// The five rows of a picture must be equally long, because the width is measured on the first row
// alone; an uneven row would shift the pixels of the glyphs placed after it.
const Art kArt[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}},
    {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}},
    {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"#", "#", "#", "#", "#"}},
    {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
    {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
    {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}},
    {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}},
    {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "###", "#.#", "###"}},
    {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}},
    {'9', {"###", "#.#", "###", "..#", "##."}},
    {'.', {".", ".", ".", ".", "#"}},
    {',', {".", ".", ".", "#", "#"}},
    {':', {".", "#", ".", "#", "."}},
    {'!', {"#", "#", "#", ".", "#"}},
    {'\'', {"#", "#", ".", ".", "."}},
    {'?', {"##.", "..#", ".#.", "...", ".#."}},
    {'-', {"...", "...", "###", "...", "..."}},
    {'(', {".#", "#.", "#.", "#.", ".#"}},
    {')', {"#.", ".#", ".#", ".#", "#."}},
};

const char* const kBox[5] = {"###", "#.#", "#.#", "#.#", "###"};

} // namespace

SftFile sftTinyFont(uint8_t ink) {
    SftFile font;
    font.spacing = 1;
    font.spaceWidth = 3;
    font.defaultChar = '?';
    std::map<char, const char* const*> art;
    for (const Art& a : kArt) art[a.c] = a.rows;
    // Lay the pictures side by side: '!'..'Z' in order, the box last.
    std::vector<std::string> rows(5);
    SftRange upper;
    upper.first = '!';
    upper.last = 'Z';
    std::map<char, SftGlyph> placed;
    // Appends one picture to all five rows and returns where it landed: the offset is the strip's
    // width before the append. The box goes in first at offset 0 with width 3, so '!' follows at 3
    // with width 1 and the apostrophe at 4.
    auto place = [&](const char* const* pic) {
        SftGlyph g;
        g.offset = (int32_t)rows[0].size();
        g.width = (int32_t)strlen(pic[0]);
        for (int r = 0; r < 5; ++r)
            for (const char* p = pic[r]; *p; ++p) rows[r].push_back(*p == '#' ? (char)ink : 0);
        return g;
    };
    SftGlyph box = place(kBox);
    // A character without a picture reuses the box's record instead of adding pixels, so there is
    // still one entry for each code from '!' to 'Z'.
    for (int c = upper.first; c <= upper.last; ++c) {
        auto it = art.find((char)c);
        upper.glyphs.push_back(it == art.end() ? box : place(it->second));
    }
    SftRange lower;
    lower.first = 'a';
    lower.last = 'z';
    // The index moves from lower to upper case and then to the start of the range: 'a' gives 0 +
    // 65 - 33 = 32, the entry of 'A'.
    for (int c = 'a'; c <= 'z'; ++c) lower.glyphs.push_back(upper.glyphs[c - 'a' + 'A' - '!']);
    font.ranges = {upper, lower};

    BmFrame frame;
    frame.width = (uint32_t)rows[0].size();
    frame.height = 5;
    for (const std::string& r : rows) frame.pixels += r;
    font.strip.flags = 1 | 2;
    font.strip.width = frame.width;
    font.strip.height = frame.height;
    font.strip.colorKey = 0;
    font.strip.frames = {frame};
    font.strip.palette = samplePalette();
    return font;
}

std::string dejavuSansPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// *out is written only after the last check has passed, so a failure leaves it as it was. Its
// version and rangeCountOverride are not set here and keep the caller's values.
int sftFromTrueType(const std::string& fontPath, int pixelHeight, uint16_t first, uint16_t last,
                    SftFile* out, std::string* error) {
    // Opening the file first tells a missing font, which gets a hint on what to install, from one
    // that FreeType cannot read.
    FILE* probe = fopen(fontPath.c_str(), "rb");
    if (!probe) {
        *error = "font file " + fontPath +
                 " is missing (scripts/install-deps installs fonts-dejavu-core)";
        return 0;
    }
    fclose(probe);
    if (last < first || pixelHeight <= 0) {
        *error = "bad character range or height";
        return 0;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        *error = "FreeType did not start";
        return 0;
    }
    FT_Face face;
    if (FT_New_Face(lib, fontPath.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        *error = "FreeType cannot read " + fontPath;
        return 0;
    }
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixelHeight);
    // FreeType gives these metrics in 1/64 pixel, hence the shifts by 6. The descender is negative
    // below the baseline, so subtracting it adds: 15 and -4 make a height of 19.
    int ascender = (int)(face->size->metrics.ascender >> 6);
    int height = ascender - (int)(face->size->metrics.descender >> 6);
    struct Cell {
        int advance, left, top, w, h;
        std::vector<uint8_t> coverage;
    };
    std::vector<Cell> cells;
    int total = 0;
    // The counter is wider than last so that a range ending at 65535 can finish; a 16-bit counter
    // would wrap to 0 and go on.
    for (uint32_t c = first; c <= last; ++c) {
        Cell cell{0, 0, 0, 0, 0, {}};
        // A character the font lacks, or one that fails to load, keeps the empty cell with advance
        // 0, so later glyphs stay at their index in the range.
        if (FT_Get_Char_Index(face, c) && !FT_Load_Char(face, c, FT_LOAD_RENDER)) {
            FT_GlyphSlot g = face->glyph;
            cell.advance = (int)(g->advance.x >> 6);
            cell.left = g->bitmap_left;
            // bitmap_top counts up from the baseline, cell.top down from the strip's top row:
            // ascender 15 and bitmap_top 12 give row 3.
            cell.top = ascender - g->bitmap_top;
            cell.w = (int)g->bitmap.width;
            cell.h = (int)g->bitmap.rows;
            for (int y = 0; y < cell.h; ++y)
                for (int x = 0; x < cell.w; ++x)
                    cell.coverage.push_back(g->bitmap.buffer[y * g->bitmap.pitch + x]);
        }
        total += cell.advance;
        cells.push_back(std::move(cell));
    }
    int space = 0;
    if (!FT_Load_Char(face, ' ', FT_LOAD_DEFAULT)) space = (int)(face->glyph->advance.x >> 6);
    // The glyph slot and its bitmap belong to the face, so it can go only now that the cells hold
    // their own copies.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    BmFrame frame;
    frame.width = (uint32_t)(total > 0 ? total : 1);
    frame.height = (uint32_t)height;
    frame.pixels.assign((size_t)frame.width * frame.height, '\0');
    SftRange range;
    range.first = first;
    range.last = last;
    int pen = 0;
    for (const Cell& cell : cells) {
        // Ink outside the cell (overhangs) is dropped: glyphs sit side by side.
        for (int y = 0; y < cell.h; ++y) {
            for (int x = 0; x < cell.w; ++x) {
                int px = cell.left + x, py = cell.top + y;
                if (px < 0 || px >= cell.advance || py < 0 || py >= height) continue;
                uint8_t cov = cell.coverage[(size_t)y * cell.w + x];
                // Weaker coverage stays on the colour key. The faintest value kept, 48, gives
                // level 1 + 672 / 255 = 3 and byte 51; 128 gives level 8 and byte 136; 255 gives
                // level 15 and byte 255.
                if (cov < 48) continue;
                // One of 15 shades, as the sample palette's grey of that
                // level: entry i is grey i there from entry 5 on.
                int level = 1 + cov * 14 / 255;
                frame.pixels[(size_t)py * frame.width + pen + px] = (char)(level * 255 / 15);
            }
        }
        range.glyphs.push_back({pen, cell.advance});
        pen += cell.advance;
    }
    out->spacing = 0;
    out->spaceWidth = space > 0 ? space : pixelHeight / 3;
    out->defaultChar = '?';
    out->ranges = {range};
    out->strip = BmFile();
    out->strip.encoding = 1;
    out->strip.flags = 1 | 2;
    out->strip.width = frame.width;
    out->strip.height = frame.height;
    out->strip.frames = {frame};
    out->strip.palette = samplePalette();
    return 1;
}

} // namespace dg
