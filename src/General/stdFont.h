// Bitmap fonts: a glyph strip (a one-frame bitmap named "FONTSTRIP" with
// every glyph side by side) and ranges of characters giving each glyph's
// offset and width in the strip. Draws 16-bit text into video buffers: one
// line, aligned, tabbed, word-wrapped, or placed in a rectangle; measures
// text. The caller's text is never written to.
//
// The ".sft" file, little-endian:
//   0 "SFNT"   4 version 10   8 character spacing   12 space width
//   16 default character (16-bit), 18 zero (16-bit), 20 range count,
//   24 sixteen reserved bytes;
// then each range: first and last character (16-bit each) and last - first
// + 1 glyph entries (offset, width; 32-bit each); the first range is always
// there, whatever the count; then the strip as a whole ".bm" stream.
#pragma once

#include <cstdint>

#include "General/stdBitmap.h"
#include "General/stdDisplay.h"

constexpr int STDFONT_VERSION = 10;
constexpr int32_t STDFONT_MAX_RANGES = 4096;

struct tFontGlyph {
    int32_t offset; // in the strip
    int32_t width;
};

struct tFontRange {
    tFontRange* next;
    uint16_t first, last; // inclusive
    tFontGlyph* glyphs;   // last - first + 1, stored right after the range
};

struct tFont {
    char name[32];
    int32_t spacing;    // after every glyph, and added to the line height
    int32_t spaceWidth; // advance of white space; tabs are 8 of them, at least 16
    char16_t defaultChar;
    tBitmap* strip;
    tFontRange firstRange; // its glyphs follow the font record
};

// Alignment flags of stdFont_DrawAligned and stdFont_DrawInRect.
enum { STDFONT_CENTER_X = 1, STDFONT_CENTER_Y = 2 };

tFont* stdFont_Load(const char* name, int surface, int videoMemory);
tFont* stdFont_LoadScaled(const char* name, int surface, int videoMemory, int widthFactor,
                          int heightFactor);
int stdFont_Write(const char* name, tFont* font);
tFont* stdFont_New(int32_t spacing, int32_t spaceWidth, char16_t defaultChar, uint16_t first,
                   uint16_t last);
tFontRange* stdFont_AddRange(tFont* font, uint16_t first, uint16_t last);
void stdFont_Free(tFont* font);

// Drawing. A non-zero key flag draws glyphs with the strip's colour key.
// One line, stopping at the first glyph that would reach x + maxWidth (or
// the buffer's right edge); gives the pen advance.
int stdFont_Draw(tVBuffer* buf, tFont* font, int x, int y, int maxWidth, const char16_t* text,
                 int key);
// The same over bytes, each taken as the character of the same value.
int stdFont_DrawChar8(tVBuffer* buf, tFont* font, int x, int y, int maxWidth, const char* text,
                      int key);
int stdFont_DrawChar(tVBuffer* buf, tFont* font, int x, int y, char16_t c, int key);
int stdFont_DrawAligned(tVBuffer* buf, tFont* font, int x, int y, int boxWidth, int boxHeight,
                        int flags, const char16_t* text, int key);
// Tab stops from a zero-terminated ascending table of offsets from x (null:
// stops every tab width). Gives the offset reached.
int stdFont_DrawTabbed(tVBuffer* buf, tFont* font, int x, int y, int maxWidth, const int32_t* tabs,
                       const char16_t* text, int key);
// Word-wrapped from x to the rectangle's right edge, glyphs cut at its
// bottom edge. Gives the number of lines.
int stdFont_DrawWrapped(tVBuffer* buf, tFont* font, int x, int y, const tRect* rect,
                        const char16_t* text, int key);
int stdFont_DrawInRect(tVBuffer* buf, tFont* font, int y, const tRect* rect, int flags,
                       const char16_t* text, int key);

// The end of the first line of text started at x within the rectangle's
// right edge: the rest of the text, or null when it all fits; *count is the
// line's character count.
const char16_t* stdFont_BreakLine(const char16_t* text, tFont* font, int x, const tRect* rect,
                                  int* count);
int stdFont_IsBreakChar(char16_t c);
// White space as the font sees it (a fixed table, not the C locale).
int stdFont_IsWhite(char16_t c);
int stdFont_HasChar(tFont* font, char16_t c);
int stdFont_GetGlyph(tFont* font, char16_t c, int32_t* offset, int32_t* width);
int stdFont_GetTextWidth(tFont* font, const char16_t* text, int n);
int stdFont_GetTextWidthAll(tFont* font, const char16_t* text);
int stdFont_GetWrappedWidth(tFont* font, const char16_t* text, const tRect* rect);
int stdFont_GetWrappedHeight(tFont* font, const char16_t* text, const tRect* rect);
int stdFont_GetTabWidth(tFont* font);
