/*
 * Loads, saves, measures and draws bitmap fonts whose glyphs sit side by side in one strip bitmap.
 * A font is a chain of character ranges: findGlyph walks it to turn a character into an offset and
 * width, lookup adds the default-character fallback, and blitGlyph copies that piece of the strip
 * into a buffer. One-line drawing runs through drawLine, while wrapped drawing and measuring ask
 * stdFont_BreakLine for one line at a time until it returns null. Pen positions are summed in 64
 * bits and totals narrowed by clampInt. Memory and files go through stdPlatform_pHS, which must be
 * set first.
 */
#include "General/stdFont.h"

#include <climits>
#include <cstring>
#include <type_traits>

#include "General/stdBinReader.h"
#include "General/stdPlatform.h"

namespace {

// Passed to blitGlyph as the bottom when a glyph keeps its full height.
constexpr int32_t kNoBottom = INT32_MAX;

// Saturates instead of wrapping: a total of 3000000000 comes back as 2147483647, so a very long
// text does not turn into a negative width.
int32_t clampInt(int64_t v) {
    return (int32_t)(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// Characters that separate words. The table is fixed so that line breaks
// never depend on the process's locale: the ASCII controls tab to carriage
// return, space, next line, the Ogham space mark, the typographic spaces
// (not the figure space, which must not break), the medium mathematical
// space and the ideographic space.
bool isWhite(uint32_t c) {
    if (c == ' ' || (c >= 9 && c <= 13)) return true;
    // Ends the test early for the remaining ASCII characters, which are the common case.
    if (c < 0x85) return false;
    return c == 0x85 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x205F ||
           c == 0x3000;
}

// Adds the line and paragraph separators to white space. They allow a break but do not force one,
// and since isWhite rejects them they are measured and drawn through their glyph.
bool isBreak(uint32_t c) {
    return isWhite(c) || c == 0x2028 || c == 0x2029;
}

// Eight spaces, but at least 16 pixels: a space of 5 gives 40, a space of 1 gives 16. The floor
// also keeps the divisor in nextTab above zero.
int64_t tabWidth(const tFont* font) {
    int64_t t = 8 * (int64_t)font->spaceWidth;
    return t < 16 ? 16 : t;
}

// The next multiple of T strictly right of `at`, all counted from `origin`.
int64_t nextTab(int64_t at, int64_t origin, int64_t t) {
    // With origin 0 and t 16, a pen at 10 goes to 16, and a pen already on 16 goes on to 32, so a
    // tab moves the pen even from a stop.
    return origin + t * ((at - origin + t) / t);
}

// Searches the ranges in chain order, so where two overlap the earlier one wins. On a miss *out is
// left untouched.
bool findGlyph(const tFont* font, uint32_t c, tFontGlyph* out) {
    for (const tFontRange* r = &font->firstRange; r; r = r->next) {
        if (c >= r->first && c <= r->last) {
            *out = r->glyphs[c - r->first];
            return true;
        }
    }
    return false;
}

// The character's glyph, else the default character's, else an empty one.
tFontGlyph lookup(const tFont* font, uint32_t c) {
    tFontGlyph g{0, 0};
    // The second search runs only when the first fails. If the default character has no glyph
    // either, the width is 0 and callers still add the spacing.
    if (!findGlyph(font, c, &g) && !findGlyph(font, font->defaultChar, &g)) g = {0, 0};
    return g;
}

int64_t glyphAdvance(const tFont* font, uint32_t c) {
    return (int64_t)lookup(font, c).width + font->spacing;
}

// Gives 0 for a font without a strip or frame. blitGlyph relies on this: it returns on a zero
// height before it touches font->strip.
int32_t glyphHeight(const tFont* font) {
    if (!font->strip || !font->strip->numFrames || !font->strip->frames[0]) return 0;
    return font->strip->frames[0]->format.height;
}

int64_t lineHeight(const tFont* font) {
    return (int64_t)font->spacing + glyphHeight(font);
}

// Copies one glyph to (x, y), its height cut to end above `bottom`.
void blitGlyph(tVBuffer* buf, const tFont* font, int64_t x, int64_t y, const tFontGlyph& g,
               int64_t bottom, int key) {
    int64_t h = glyphHeight(font);
    // With y 95, height 10 and bottom 100 the glyph keeps its top 5 rows. A glyph starting at or
    // below the bottom gets a height of 0 or less and is dropped by the next test.
    if (bottom != kNoBottom && y + h > bottom) h = bottom - y;
    if (h <= 0 || g.width <= 0) return;
    // The pen is a 64-bit value, so it must be checked before the casts below, or a far-off glyph
    // could wrap around into view.
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return;
    tRect src{g.offset, 0, g.width, (int32_t)h};
    stdDisplay_Blit(buf, font->strip->frames[0], (int)x, (int)y, &src,
                    key ? STDDISPLAY_BLIT_KEY : 0);
}

template <typename Ch> uint32_t code(Ch c) {
    // Plain char may be signed: byte 0xE9 must become 233, not 0xFFFFFFE9, to match a range.
    return (uint32_t)(std::make_unsigned_t<Ch>)c;
}

// One line of at most n characters (stopping at a terminator): the body of
// stdFont_Draw and its 8-bit twin.
template <typename Ch>
int64_t drawLine(tVBuffer* buf, const tFont* font, int64_t x, int64_t y, int64_t maxWidth,
                 const Ch* text, int64_t n, int key, bool (*white)(uint32_t)) {
    // The room is the smaller of maxWidth and what is left of the buffer: at x 600 in a buffer 640
    // wide, a maxWidth of 100 becomes 40.
    int64_t limit = maxWidth;
    if (buf->format.width - x < limit) limit = buf->format.width - x;
    int64_t t = tabWidth(font), pen = x;
    for (int64_t i = 0; i < n && text[i]; ++i) {
        uint32_t c = code(text[i]);
        if (c == '\t') {
            pen = nextTab(pen, x, t);
        } else if (white(c)) {
            pen += font->spaceWidth;
        } else {
            tFontGlyph g = lookup(font, c);
            // A glyph that would end exactly on the limit is refused too: with a limit of 20 and
            // no spacing, the second of two glyphs 10 wide stops the line, since 10 + 10 >= 20.
            // Tabs and spaces are not tested, so the returned advance can pass the limit.
            if (pen + g.width >= x + limit) break;
            blitGlyph(buf, font, pen, y, g, kNoBottom, key);
            pen += (int64_t)g.width + font->spacing;
        }
    }
    return pen - x;
}

// White space for 8-bit text stays within ASCII, so byte 0x85 is looked up as a glyph here
// although isWhite counts it as white.
bool isByteWhite(uint32_t c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// A negative n means up to the terminator; otherwise the terminator still ends a shorter text. A
// tab counts as one space here, unlike in measureLine, and the spacing after the last glyph is
// included.
int64_t measure(const tFont* font, const char16_t* text, int64_t n) {
    int64_t w = 0;
    for (int64_t i = 0; (n < 0 || i < n) && text[i]; ++i)
        w += isWhite(text[i]) ? font->spaceWidth : glyphAdvance(font, text[i]);
    return w;
}

// The characters of one wrapped line, tabs counted from `tabOrigin` (the
// line's start, or the buffer's edge for centred lines), glyphs cut at the
// bottom edge, no width test.
void drawWrappedLine(tVBuffer* buf, const tFont* font, int64_t pen, int64_t tabOrigin, int64_t y,
                     const char16_t* text, int n, int64_t bottom, int key) {
    // The steps below must advance the pen just as stdFont_BreakLine adds up widths, or lines
    // would be drawn wider than they were broken.
    int64_t t = tabWidth(font);
    for (int i = 0; i < n && text[i]; ++i) {
        char16_t c = text[i];
        if (c == '\t') {
            pen = nextTab(pen, tabOrigin, t);
        } else if (isWhite(c)) {
            pen += font->spaceWidth;
        } else {
            tFontGlyph g = lookup(font, c);
            blitGlyph(buf, font, pen, y, g, bottom, key);
            pen += (int64_t)g.width + font->spacing;
        }
    }
}

// Width of a wrapped line for centring: tabs to the next stop from the
// line's start.
int64_t measureLine(const tFont* font, const char16_t* text, int n) {
    int64_t t = tabWidth(font), w = 0;
    for (int i = 0; i < n && text[i]; ++i) {
        char16_t c = text[i];
        if (c == '\t')
            w = nextTab(w, 0, t);
        else if (isWhite(c))
            w += font->spaceWidth;
        else
            w += glyphAdvance(font, c);
    }
    return w;
}

// Factors are in thousandths. Adding 500 before the division rounds a positive half up: 7 at
// factor 1500 is 10500, then 11000, giving 11. The product is formed in 64 bits, so it cannot
// overflow.
int32_t scaleValue(int32_t v, int factor) {
    return clampInt(((int64_t)v * factor + 500) / 1000);
}

// A short write counts as failure, and an empty one succeeds without calling the host.
bool writeExact(stdFile_t file, const void* buffer, size_t size) {
    return size == 0 || stdPlatform_pHS->fileWrite(file, buffer, size) == size;
}

// Reads a range's glyph entries, scaled.
bool readGlyphs(tBinReader* in, tFontGlyph* glyphs, int count, int factor) {
    for (int i = 0; i < count; ++i) {
        int32_t offset, width;
        if (!stdBinReader_I32(in, &offset) || !stdBinReader_I32(in, &width)) return false;
        // Offset and width are both horizontal, so both take the width factor.
        glyphs[i].offset = scaleValue(offset, factor);
        glyphs[i].width = scaleValue(width, factor);
    }
    return true;
}

// Every glyph must lie inside the strip. Scaling rounds offsets and widths
// half up but the strip's width down, so a scaled glyph may overhang by up
// to two pixels; it is cut to the strip.
bool glyphsFit(tFont* font, bool scaled) {
    int64_t stripWidth = font->strip->frames[0]->format.width;
    int64_t slack = scaled ? 2 : 0;
    for (tFontRange* r = &font->firstRange; r; r = r->next) {
        // The bounds are promoted to int, so a range ending at 65535 still ends the loop, which a
        // 16-bit counter would not.
        for (int i = 0; i <= r->last - r->first; ++i) {
            tFontGlyph& g = r->glyphs[i];
            // The sum is taken in 64 bits because both values come from the file and could
            // overflow together.
            if (g.offset < 0 || g.width < 0 || (int64_t)g.offset + g.width > stripWidth + slack)
                return false;
            // At factor 500 a strip of 101 becomes 50, while a glyph at 91 of width 10 becomes
            // offset 46, width 5. It ends at 51, within the slack, and its width is cut to 4. A
            // glyph starting at or past the strip's end gets width 0.
            if ((int64_t)g.offset + g.width > stripWidth)
                g.width = (int32_t)(g.offset < stripWidth ? stripWidth - g.offset : 0);
        }
    }
    return true;
}

// Range and glyph entries share one block, so a single memFree releases both. The caller must have
// checked that last is not below first.
tFontRange* newRange(uint16_t first, uint16_t last) {
    size_t count = (size_t)(last - first) + 1;
    auto* r = static_cast<tFontRange*>(
        stdPlatform_pHS->memAlloc(sizeof(tFontRange) + count * sizeof(tFontGlyph)));
    if (!r) return nullptr;
    // Clearing the block also sets next to null, which ends the chain once the range is appended.
    memset(r, 0, sizeof(tFontRange) + count * sizeof(tFontGlyph));
    r->first = first;
    r->last = last;
    r->glyphs = reinterpret_cast<tFontGlyph*>(r + 1);
    return r;
}

} // namespace

int stdFont_IsWhite(char16_t c) {
    return isWhite(c) ? 1 : 0;
}

int stdFont_IsBreakChar(char16_t c) {
    return isBreak(c) ? 1 : 0;
}

int stdFont_GetTabWidth(tFont* font) {
    return clampInt(tabWidth(font));
}

// Makes a font with its first range in the same block and all glyph entries zero. It has no strip
// yet, so it draws nothing until one is set; from then on stdFont_Free releases that strip with
// the font.
tFont* stdFont_New(int32_t spacing, int32_t spaceWidth, char16_t defaultChar, uint16_t first,
                   uint16_t last) {
    // Checked before the count is formed, since a reversed range would give a wrong size. Equal
    // bounds are valid and make a range of one character.
    if (last < first) return nullptr;
    size_t count = (size_t)(last - first) + 1;
    size_t bytes = sizeof(tFont) + count * sizeof(tFontGlyph);
    auto* font = static_cast<tFont*>(stdPlatform_pHS->memAlloc(bytes));
    if (!font) return nullptr;
    memset(font, 0, bytes);
    font->spacing = spacing;
    font->spaceWidth = spaceWidth;
    font->defaultChar = defaultChar;
    font->firstRange.first = first;
    font->firstRange.last = last;
    font->firstRange.glyphs = reinterpret_cast<tFontGlyph*>(font + 1);
    return font;
}

// Appends at the tail, which keeps file order and the precedence findGlyph gives to earlier
// ranges. Overlaps are accepted. The font owns the new range, and the caller fills in its zeroed
// glyph entries.
tFontRange* stdFont_AddRange(tFont* font, uint16_t first, uint16_t last) {
    if (last < first) return nullptr;
    tFontRange* r = newRange(first, last);
    if (!r) return nullptr;
    tFontRange* tail = &font->firstRange;
    while (tail->next) tail = tail->next;
    tail->next = r;
    return r;
}

// Also takes a half-built font, as stdFont_LoadScaled passes on failure: a null font or a null
// strip is skipped.
void stdFont_Free(tFont* font) {
    if (!font) return;
    if (font->strip) stdBitmap_Free(font->strip);
    // Starts at the second range because the first lies inside the font's own block and goes with
    // it.
    for (tFontRange* r = font->firstRange.next; r;) {
        // The link must be read before its range is freed.
        tFontRange* next = r->next;
        stdPlatform_pHS->memFree(r);
        r = next;
    }
    stdPlatform_pHS->memFree(font);
}

tFont* stdFont_Load(const char* name, int surface, int videoMemory) {
    // A factor of 1000 means full size.
    return stdFont_LoadScaled(name, surface, videoMemory, 1000, 1000);
}

// Reads header, ranges and strip in file order. The do block runs once: each error breaks out of
// it with ok still false, so the file is closed and a partial font freed in one place below.
tFont* stdFont_LoadScaled(const char* name, int surface, int videoMemory, int widthFactor,
                          int heightFactor) {
    tHostServices* hs = stdPlatform_pHS;
    if (widthFactor < 0 || heightFactor < 0) return nullptr;
    stdFile_t file = hs->fileOpen(name, "rb");
    if (!file) {
        STD_ERROR("Error: Invalid load filename '%s'.\n", name);
        return nullptr;
    }
    tFont* font = nullptr;
    bool ok = false;
    tBinReader in;
    do {
        uint8_t hdr[40];
        if (!stdBinReader_InitFile(&in, file) || !stdBinReader_Bytes(&in, hdr, sizeof hdr)) {
            STD_ERROR("Error: Font file '%s' is truncated.\n", name);
            break;
        }
        if (memcmp(hdr, "SFNT", 4) != 0 || (int32_t)stdBinReader_Le32(hdr + 4) != STDFONT_VERSION) {
            STD_ERROR("Error: '%s' is not a font file of version %d.\n", name, STDFONT_VERSION);
            break;
        }
        // The count only sets how many further ranges follow. The first is read regardless, so 0
        // and 1 load the same; negative counts do too.
        int32_t numRanges = (int32_t)stdBinReader_Le32(hdr + 20);
        if (numRanges > STDFONT_MAX_RANGES) {
            STD_ERROR("Error: Font file '%s' has %d ranges.\n", name, numRanges);
            break;
        }
        uint16_t first, last;
        if (!stdBinReader_U16(&in, &first) || !stdBinReader_U16(&in, &last)) {
            STD_ERROR("Error: Font file '%s' is truncated.\n", name);
            break;
        }
        // Every glyph entry takes 8 bytes of the file.
        if (last >= first && !stdBinReader_Fits(&in, last - first + 1, 8)) {
            STD_ERROR("Error: Font file '%s' is truncated.\n", name);
            break;
        }
        // Spacing and space width scale with the width factor. A reversed first range makes this
        // return null, which is reported as a bad range.
        font = stdFont_New(scaleValue((int32_t)stdBinReader_Le32(hdr + 8), widthFactor),
                           scaleValue((int32_t)stdBinReader_Le32(hdr + 12), widthFactor),
                           (char16_t)stdBinReader_Le16(hdr + 16), first, last);
        if (!font) {
            STD_ERROR("Error: Font file '%s' has a bad range %u..%u.\n", name, first, last);
            break;
        }
        stdBitmap_SetName(font->name, name);
        if (!readGlyphs(&in, font->firstRange.glyphs, last - first + 1, widthFactor)) {
            STD_ERROR("Error: Font file '%s' is truncated.\n", name);
            break;
        }
        bool rangesOk = true;
        for (int32_t i = 1; i < numRanges && rangesOk; ++i) {
            // Cleared at the start of each pass and set again at its end, because a break in here
            // leaves only the inner loop. The test after the loop then leaves the outer block.
            rangesOk = false;
            // The size test comes before the allocation: a range of 65536 characters must have
            // 524288 bytes left in the file. A reversed range skips it, so that stdFont_AddRange
            // rejects it as bad rather than truncated.
            if (!stdBinReader_U16(&in, &first) || !stdBinReader_U16(&in, &last) ||
                (last >= first && !stdBinReader_Fits(&in, last - first + 1, 8))) {
                STD_ERROR("Error: Font file '%s' is truncated.\n", name);
                break;
            }
            tFontRange* r = stdFont_AddRange(font, first, last);
            if (!r) {
                STD_ERROR("Error: Font file '%s' has a bad range %u..%u.\n", name, first, last);
                break;
            }
            if (!readGlyphs(&in, r->glyphs, last - first + 1, widthFactor)) {
                STD_ERROR("Error: Font file '%s' is truncated.\n", name);
                break;
            }
            rangesOk = true;
        }
        if (!rangesOk) break;
        // The strip follows the last glyph entry in the file, so it has to be loaded after all the
        // ranges.
        font->strip =
            stdBitmap_LoadFromFileScaled(file, surface, videoMemory, widthFactor, heightFactor);
        if (!font->strip || !font->strip->numFrames) {
            STD_ERROR("Error: Font file '%s' has no glyph strip.\n", name);
            break;
        }
        strcpy(font->strip->name, "FONTSTRIP");
        // Needs the strip's final width, hence its place after the load. The slack is granted only
        // when widths were scaled; at 1000 every glyph must fit exactly.
        if (!glyphsFit(font, widthFactor != 1000)) {
            STD_ERROR("Error: Font file '%s' has a glyph outside its strip.\n", name);
            break;
        }
        ok = true;
    } while (false);
    hs->fileClose(file);
    if (!ok) {
        // The font is still null when the header was refused, and stdFont_Free accepts that.
        stdFont_Free(font);
        return nullptr;
    }
    return font;
}

int stdFont_Write(const char* name, tFont* font) {
    tHostServices* hs = stdPlatform_pHS;
    // Tested before the file is opened, since opening it for writing would already have emptied an
    // existing one.
    if (!font->strip) {
        STD_ERROR("Error: Font '%s' has no glyph strip to write.\n", name);
        return 0;
    }
    stdFile_t file = hs->fileOpen(name, "wb+");
    if (!file) {
        STD_ERROR("Error: Invalid write filename '%s'.\n", name);
        return 0;
    }
    int32_t numRanges = 0;
    // Starts at the embedded first range, so the count is at least 1.
    for (tFontRange* r = &font->firstRange; r; r = r->next) ++numRanges;
    uint8_t hdr[40];
    memset(hdr, 0, sizeof hdr);
    // Stores the low byte first whatever the host's byte order: 10 becomes 0A 00 00 00.
    auto put32 = [](uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
    };
    memcpy(hdr, "SFNT", 4);
    put32(hdr + 4, STDFONT_VERSION);
    put32(hdr + 8, (uint32_t)font->spacing);
    put32(hdr + 12, (uint32_t)font->spaceWidth);
    hdr[16] = (uint8_t)font->defaultChar;
    hdr[17] = (uint8_t)(font->defaultChar >> 8);
    put32(hdr + 20, (uint32_t)numRanges);
    bool ok = writeExact(file, hdr, sizeof hdr);
    // The ok in both loop conditions stops the output at the first failed write.
    for (tFontRange* r = &font->firstRange; r && ok; r = r->next) {
        uint8_t rh[4] = {(uint8_t)r->first, (uint8_t)(r->first >> 8), (uint8_t)r->last,
                         (uint8_t)(r->last >> 8)};
        ok = writeExact(file, rh, sizeof rh);
        for (int i = 0; i <= r->last - r->first && ok; ++i) {
            uint8_t e[8];
            put32(e, (uint32_t)r->glyphs[i].offset);
            put32(e + 4, (uint32_t)r->glyphs[i].width);
            ok = writeExact(file, e, sizeof e);
        }
    }
    // A file without its strip cannot be loaded again: that is a failure.
    if (ok) ok = stdBitmap_WriteToFile(file, font->strip) != 0;
    hs->fileClose(file);
    if (!ok) STD_ERROR("Error writing to file '%s'.\n", name);
    return ok ? 1 : 0;
}

int stdFont_HasChar(tFont* font, char16_t c) {
    tFontGlyph g;
    // Space counts as present without a glyph, because drawing it only moves the pen. Other
    // characters need a range that holds them; the default character does not count.
    return (c == 32 || findGlyph(font, c, &g)) ? 1 : 0;
}

// Reports the character's own entry with no fallback to the default character. A missing one gives
// 0 and zeroes both outputs.
int stdFont_GetGlyph(tFont* font, char16_t c, int32_t* offset, int32_t* width) {
    tFontGlyph g{0, 0};
    int found = findGlyph(font, c, &g) ? 1 : 0;
    *offset = found ? g.offset : 0;
    *width = found ? g.width : 0;
    return found;
}

int stdFont_GetTextWidth(tFont* font, const char16_t* text, int n) {
    // A negative n is turned into 0 because measure would take it as the whole text.
    return clampInt(measure(font, text, n < 0 ? 0 : n));
}

int stdFont_GetTextWidthAll(tFont* font, const char16_t* text) {
    return clampInt(measure(font, text, -1));
}

int stdFont_Draw(tVBuffer* buf, tFont* font, int x, int y, int maxWidth, const char16_t* text,
                 int key) {
    return clampInt(drawLine(buf, font, x, y, maxWidth, text, INT64_MAX, key, isWhite));
}

int stdFont_DrawChar8(tVBuffer* buf, tFont* font, int x, int y, int maxWidth, const char* text,
                      int key) {
    return clampInt(drawLine(buf, font, x, y, maxWidth, text, INT64_MAX, key, isByteWhite));
}

int stdFont_DrawChar(tVBuffer* buf, tFont* font, int x, int y, char16_t c, int key) {
    // Nothing is drawn for white space, and a tab advances by one space, as no line start is known
    // here.
    if (isWhite(c)) return font->spaceWidth;
    tFontGlyph g = lookup(font, c);
    blitGlyph(buf, font, x, y, g, kNoBottom, key);
    return clampInt((int64_t)g.width + font->spacing);
}

int stdFont_DrawAligned(tVBuffer* buf, tFont* font, int x, int y, int boxWidth, int boxHeight,
                        int flags, const char16_t* text, int key) {
    int64_t dx = 0, dy = 0;
    if (flags & (STDFONT_CENTER_X | STDFONT_CENTER_Y)) {
        int64_t w = measure(font, text, -1);
        // A text of width 60 in a box of 100 gets dx 20. One wider than the box gets dx 0 below,
        // so it starts at x and loses its right end rather than both.
        if (flags & STDFONT_CENTER_X) dx = ((int64_t)boxWidth - w) / 2;
        if (flags & STDFONT_CENTER_Y) dy = ((int64_t)boxHeight - glyphHeight(font)) / 2;
        if (dx < 0) dx = 0;
        if (dy < 0) dy = 0;
    }
    // The width passed on shrinks by dx, which keeps the right limit at x + boxWidth.
    return clampInt(
        drawLine(buf, font, x + dx, y + dy, boxWidth - dx, text, INT64_MAX, key, isWhite));
}

int stdFont_DrawTabbed(tVBuffer* buf, tFont* font, int x, int y, int maxWidth, const int32_t* tabs,
                       const char16_t* text, int key) {
    if (!tabs) return stdFont_Draw(buf, font, x, y, maxWidth, text, key);
    // Segments between tabs are drawn by length: the text is only read.
    int64_t offset = 0;
    // Moves only forward, so a stop is used at most once per call.
    const int32_t* stop = tabs;
    const char16_t* p = text;
    for (;;) {
        const char16_t* end = p;
        while (*end && *end != '\t') ++end;
        if ((int64_t)x + offset >= buf->format.width) break;
        // Passing maxWidth - offset keeps every segment's limit at x + maxWidth.
        offset += drawLine(buf, font, x + offset, y, maxWidth - offset, p, end - p, key, isWhite);
        if (!*end) break;
        p = end + 1;
        // A tab at the very end of the text does not move the offset.
        if (!*p) break;
        while (*stop && *stop < offset) ++stop;
        // With stops 50 and 100 and text that ended at 60, the loop above has passed 50 and the
        // next segment starts at 100. Once the table runs out, a tab adds a whole tab width
        // instead of snapping to a stop.
        if (*stop)
            offset = *stop++;
        else
            offset += tabWidth(font);
    }
    return clampInt(offset);
}

// Keeps two sums: done for words already accepted on the line, and word for the current word with
// the break characters after it. With glyphs 10 wide, spaces 5 and 60 pixels of room, "ab cd ef"
// accepts "ab " (25) and "cd " (50); "ef" would reach 70, so the result points at "e" with a count
// of 6.
const char16_t* stdFont_BreakLine(const char16_t* text, tFont* font, int x, const tRect* rect,
                                  int* count) {
    int64_t right = (int64_t)rect->x + rect->width;
    int64_t t = tabWidth(font);
    int64_t doneW = 0, doneN = 0, wordW = 0, wordN = 0;
    const char16_t* breakAt = text;
    int64_t i = 0;
    while (text[i]) {
        if (!isBreak(text[i])) {
            wordW += glyphAdvance(font, text[i]);
            ++wordN;
            ++i;
            continue;
        }
        for (; text[i] && isBreak(text[i]); ++i) {
            // The test precedes adding the break character, so one space after a fitting word does
            // not push that word down. Requiring doneN keeps an overlong first word on its line;
            // otherwise the result would be text itself and the callers' loops would not end.
            if (x + doneW + wordW >= right && doneN != 0) {
                *count = clampInt(doneN);
                return breakAt;
            }
            char16_t c = text[i];
            // The tab stop is counted from the line's start, then made relative to doneW: with
            // doneW 30, wordW 5 and t 16 the stop is 48, so wordW becomes 18.
            if (c == '\t')
                wordW = nextTab(doneW + wordW, 0, t) - doneW;
            else if (isWhite(c))
                wordW += font->spaceWidth;
            else
                wordW += glyphAdvance(font, c);
            ++wordN;
        }
        // The word and its trailing break characters now belong to the line, and the next word
        // becomes the place to break.
        doneW += wordW;
        doneN += wordN;
        wordW = wordN = 0;
        breakAt = text + i;
    }
    // The last word has no break character after it, so it needs the same test here.
    if (x + doneW + wordW >= right && doneN != 0) {
        *count = clampInt(doneN);
        return breakAt;
    }
    *count = clampInt(doneN + wordN);
    return nullptr;
}

int stdFont_DrawWrapped(tVBuffer* buf, tFont* font, int x, int y, const tRect* rect,
                        const char16_t* text, int key) {
    int64_t bottom = (int64_t)rect->y + rect->height, pen_y = y;
    int lines = 0;
    for (const char16_t* p = text; p;) {
        int n = 0;
        // The same x goes to the line breaker and to the drawing as tab origin, so tabs take the
        // widths they were measured with.
        const char16_t* rest = stdFont_BreakLine(p, font, x, rect, &n);
        drawWrappedLine(buf, font, x, x, pen_y, p, n, bottom, key);
        // Lines below the rectangle are counted although their glyphs are cut away. An empty text
        // gives 1 line, a null one 0.
        ++lines;
        if (rest) pen_y += lineHeight(font);
        p = rest;
    }
    return lines;
}

int stdFont_DrawInRect(tVBuffer* buf, tFont* font, int y, const tRect* rect, int flags,
                       const char16_t* text, int key) {
    int64_t top = y;
    // A first pass only counts lines, since the top depends on the total: 3 lines of 20 in a
    // rectangle 100 high start 20 below its top.
    if (flags & STDFONT_CENTER_Y) {
        int64_t lines = 0;
        for (const char16_t* p = text; p; ++lines) {
            int n = 0;
            p = stdFont_BreakLine(p, font, rect->x, rect, &n);
        }
        // Not held to the rectangle: a block taller than it starts above.
        top = rect->y + ((int64_t)rect->height - lines * lineHeight(font)) / 2;
    }
    if (!(flags & STDFONT_CENTER_X))
        return stdFont_DrawWrapped(buf, font, rect->x, clampInt(top), rect, text, key);
    int64_t bottom = (int64_t)rect->y + rect->height;
    int lines = 0;
    for (const char16_t* p = text; p;) {
        int n = 0;
        const char16_t* rest = stdFont_BreakLine(p, font, rect->x, rect, &n);
        // The count n includes trailing spaces, so they take part in centring. A line wider than
        // the rectangle starts left of it.
        int64_t pen = rect->x + ((int64_t)rect->width - measureLine(font, p, n)) / 2;
        drawWrappedLine(buf, font, pen, 0, top, p, n, bottom, key);
        ++lines;
        if (rest) top += lineHeight(font);
        p = rest;
    }
    return lines;
}

int stdFont_GetWrappedWidth(tFont* font, const char16_t* text, const tRect* rect) {
    if (!text) return 0;
    int64_t widest = 0;
    for (const char16_t* p = text; p;) {
        int n = 0;
        // Uses the same breaker as the drawing, so the lines measured are the lines drawn for that
        // rectangle when starting at its left edge.
        const char16_t* rest = stdFont_BreakLine(p, font, rect->x, rect, &n);
        int64_t w = measure(font, p, n);
        if (w > widest) widest = w;
        p = rest;
    }
    return clampInt(widest);
}

int stdFont_GetWrappedHeight(tFont* font, const char16_t* text, const tRect* rect) {
    if (!text) return 0;
    int64_t lines = 0;
    for (const char16_t* p = text; p; ++lines) {
        int n = 0;
        p = stdFont_BreakLine(p, font, rect->x, rect, &n);
    }
    // An empty text is one line high, and the spacing is counted after the last line too.
    return clampInt(lines * lineHeight(font));
}
