/*
 * Draws a text console on an ANSI terminal and keeps in g_con a shadow copy of its cells, colours
 * and cursor. Plain writes go through putChar, which wraps and scrolls, while window and row
 * drawing go through putAt and fillRow, which address cells directly; both record the cell before
 * they send the bytes. A framed window keeps its text in a buffer of its own, which printing
 * changes and stdConsole_ShowWindow copies to the screen. stdConsole_Open should come first, since
 * it brings the terminal and the shadow copy to the same state.
 */
#include "General/stdConsole.h"

#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

// One screen position: the character as given, before any translation for the terminal, and the
// colours it was drawn with.
struct Cell {
    unsigned char c;
    uint16_t attr;
};

// The state all the functions here share. currentAttr is the colour last sent to the terminal,
// defaultAttr the one that cleared and scrolled-in cells get, and hideCount the number of hides
// not yet undone by a show.
struct Console {
    FILE* out = nullptr;
    uint16_t defaultAttr = 7;
    uint16_t currentAttr = 7;
    int cursorX = 0, cursorY = 0;
    int hideCount = 0;
    bool cursorVisible = true;
    Cell cells[STDCONSOLE_HEIGHT][STDCONSOLE_WIDTH] = {};
} g_con;

// A null stream means stdout, so output works before stdConsole_SetOutput is called and passing
// null there restores it.
FILE* out() {
    return g_con.out ? g_con.out : stdout;
}

// Console colour bits are blue 1, green 2, red 4; ANSI numbers them red 1,
// green 2, blue 4.
int ansiColour(int nibble) {
    // Red and blue trade places and green stays. For example 1 (blue) gives 4 and 6 (green and
    // red) gives 3.
    return ((nibble & 4) ? 1 : 0) | (nibble & 2) | ((nibble & 1) ? 4 : 0);
}

// Sends the colours unconditionally. For attr 0x1E the text nibble is 14, bright, so 90 + 3 = 93,
// and the background nibble is 1, so 40 + 4 = 44. The leading 0 resets whatever was set before.
void emitAttr(uint16_t attr) {
    int fg = attr & 0xF, bg = (attr >> 4) & 0xF;
    fprintf(out(), "\033[0;%d;%dm", (fg & 8 ? 90 : 30) + ansiColour(fg),
            (bg & 8 ? 100 : 40) + ansiColour(bg));
}

// Skips the escape when the colour is already active, so a run of equal cells costs one escape.
// This holds only while currentAttr matches what the terminal was really sent.
void useAttr(uint16_t attr) {
    if (attr == g_con.currentAttr) return;
    g_con.currentAttr = attr;
    emitAttr(attr);
}

// Terminal rows and columns count from 1, the recorded ones from 0.
void emitCursor() {
    fprintf(out(), "\033[%d;%dH", g_con.cursorY + 1, g_con.cursorX + 1);
}

// The box-drawing range of code page 437 (0xB3..0xDA) as Unicode.
constexpr uint16_t kBoxChars[] = {0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551,
                                  0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C,
                                  0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569,
                                  0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565,
                                  0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C};

// Translates one stored character into bytes for a UTF-8 terminal. Control characters become a
// space and high characters outside the box range a question mark, so each call for them still
// fills one column.
void emitChar(unsigned char c) {
    if (c < 0x80) {
        fputc(c >= 0x20 ? c : ' ', out());
    } else if (c >= 0xB3 && c <= 0xDA) {
        // Three-byte UTF-8: 0xC4 is entry 17, 0x2500, which goes out as E2 94 80.
        unsigned u = kBoxChars[c - 0xB3];
        fputc(0xE0 | (u >> 12), out());
        fputc(0x80 | ((u >> 6) & 0x3F), out());
        fputc(0x80 | (u & 0x3F), out());
    } else {
        fputc('?', out());
    }
}

// Moves the shadow rows up by one and blanks the last in the default colour. Nothing is sent to
// the terminal from here.
void scrollScreen() {
    memmove(&g_con.cells[0], &g_con.cells[1],
            sizeof(Cell) * STDCONSOLE_WIDTH * (STDCONSOLE_HEIGHT - 1));
    for (Cell& cell : g_con.cells[STDCONSOLE_HEIGHT - 1]) cell = {' ', g_con.defaultAttr};
}

// Puts one character at the cursor and advances it like a console does.
void putChar(unsigned char c) {
    // A line feed also returns to column 0, and past the last row the shadow screen scrolls while
    // the cursor stays on row 24.
    if (c == '\n') {
        g_con.cursorX = 0;
        if (++g_con.cursorY >= STDCONSOLE_HEIGHT) {
            scrollScreen();
            g_con.cursorY = STDCONSOLE_HEIGHT - 1;
        }
        fputc('\n', out());
        return;
    }
    if (c == '\r') {
        g_con.cursorX = 0;
        fputc('\r', out());
        return;
    }
    g_con.cells[g_con.cursorY][g_con.cursorX] = {c, g_con.currentAttr};
    emitChar(c);
    // After column 79 the cursor goes to the next row. Terminals commonly delay their own wrap at
    // the last column, so the position is sent explicitly to keep both cursors together.
    if (++g_con.cursorX >= STDCONSOLE_WIDTH) {
        g_con.cursorX = 0;
        if (++g_con.cursorY >= STDCONSOLE_HEIGHT) {
            scrollScreen();
            g_con.cursorY = STDCONSOLE_HEIGHT - 1;
        }
        emitCursor();
    }
}

// Blanks the columns from `from` up to but not including `to`. An empty range writes no cell but
// still sets the colour and moves the cursor.
void fillRow(int row, int from, int to, uint16_t attr) {
    useAttr(attr);
    g_con.cursorX = from;
    g_con.cursorY = row;
    emitCursor();
    for (int x = from; x < to; ++x) {
        g_con.cells[row][x] = {' ', attr};
        emitChar(' ');
    }
    // When the range reaches the right edge the cursor is held at column 79, because putChar
    // indexes the cells with it unchecked.
    g_con.cursorX = to < STDCONSOLE_WIDTH ? to : STDCONSOLE_WIDTH - 1;
}

// Writes a character at a screen cell without wrapping; cells off the screen
// are skipped.
void putAt(int x, int y, unsigned char c, uint16_t attr) {
    if (x < 0 || y < 0 || x >= STDCONSOLE_WIDTH || y >= STDCONSOLE_HEIGHT) return;
    useAttr(attr);
    g_con.cursorX = x;
    g_con.cursorY = y;
    emitCursor();
    g_con.cells[y][x] = {c, attr};
    emitChar(c);
}

} // namespace

// The stream is borrowed: nothing here closes it, so it must stay open while the console is in
// use.
void stdConsole_SetOutput(FILE* o) {
    g_con.out = o;
}

// Resets colours, hide count and cursor, then clears the screen. A null title is sent as an empty
// one, and the result is 1 in every case.
int stdConsole_Open(const char* title, uint16_t attribute, int minimise) {
    fprintf(out(), "\033]0;%s\007", title ? title : "");
    g_con.defaultAttr = attribute;
    g_con.currentAttr = attribute;
    // Sent directly rather than through useAttr, which would skip it because currentAttr was just
    // set to the same value.
    emitAttr(attribute);
    g_con.hideCount = 0;
    g_con.cursorVisible = true;
    fputs("\033[?25h", out());
    stdConsole_Clear();
    stdConsole_SetCursor(0, 0);
    if (minimise) fputs("\033[2t", out()); // ask the terminal to iconify
    fflush(out());
    return 1;
}

// Gives the terminal its normal colours and a visible cursor again, whatever the hide count is.
// The shadow screen is left as it was.
void stdConsole_Close() {
    fputs("\033[0m\033[?25h", out());
    fflush(out());
}

// Writes at the cursor with wrapping and scrolling, and flushes once after the whole string. The
// text must not be null.
void stdConsole_Write(const char* text, uint16_t attribute) {
    useAttr(attribute);
    for (const char* p = text; *p; ++p) putChar((unsigned char)*p);
    fflush(out());
}

// Writes at the current cursor position and does not flush, so the character may wait in the
// stream's buffer until a later call flushes it.
void stdConsole_WriteAt(char c, uint16_t attribute) {
    useAttr(attribute);
    putChar((unsigned char)c);
}

// Positions off the screen are moved to the nearest edge, which keeps the cursor a valid cell
// index for putChar: (100, -3) becomes (79, 0).
void stdConsole_SetCursor(int column, int row) {
    if (column < 0) column = 0;
    if (row < 0) row = 0;
    if (column >= STDCONSOLE_WIDTH) column = STDCONSOLE_WIDTH - 1;
    if (row >= STDCONSOLE_HEIGHT) row = STDCONSOLE_HEIGHT - 1;
    g_con.cursorX = column;
    g_con.cursorY = row;
    emitCursor();
}

tConsolePos* stdConsole_GetCursor(tConsolePos* pos) {
    pos->x = (int16_t)g_con.cursorX;
    pos->y = (int16_t)g_con.cursorY;
    return pos;
}

// Hides nest: only the first hide and the show that matches it send an escape. After hide, hide,
// show the cursor is still hidden. A show without a hide does nothing, so the count never drops
// below 0.
void stdConsole_ShowCursor(int show) {
    if (show) {
        if (g_con.hideCount > 0 && --g_con.hideCount == 0) {
            g_con.cursorVisible = true;
            fputs("\033[?25h", out());
        }
    } else {
        if (g_con.hideCount++ == 0) {
            g_con.cursorVisible = false;
            fputs("\033[?25l", out());
        }
    }
}

int stdConsole_IsCursorVisible() {
    return g_con.cursorVisible ? 1 : 0;
}

// Changes only the colour used by later clears and scrolls; what is on the screen stays as it is.
int stdConsole_SetBackground(uint16_t attribute) {
    g_con.defaultAttr = attribute;
    return 1;
}

void stdConsole_SetAttribute(uint16_t attribute) {
    useAttr(attribute);
}

// Drops input that was typed but not yet read. The terminal test leaves input redirected from a
// file or pipe alone.
void stdConsole_FlushInput() {
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

void stdConsole_Clear() {
    for (auto& row : g_con.cells)
        for (Cell& cell : row) cell = {' ', g_con.defaultAttr};
    // The colour goes out before the erase, since many terminals fill the erased screen with the
    // current background. The erase does not move the cursor, so its recorded position is sent
    // again afterwards.
    g_con.currentAttr = g_con.defaultAttr;
    emitAttr(g_con.defaultAttr);
    fputs("\033[2J", out());
    emitCursor();
}

void stdConsole_ClearLine(int row) {
    if (row < 0 || row >= STDCONSOLE_HEIGHT) return;
    // Only the background half of the default colour is kept. The cursor ends at column 79 of the
    // row.
    fillRow(row, 0, STDCONSOLE_WIDTH, g_con.defaultAttr & 0xF0);
}

// Fills the row on both sides of the text. An 11-character text starts at 40 - 5 = 35 and covers
// columns 35 to 45, with the fill on 0 to 34 and 46 to 79. Text of 80 characters or more starts at
// 0 and is cut at the right edge.
void stdConsole_PrintCentered(int row, const char* text, uint16_t textAttr, uint16_t fillAttr) {
    if (row < 0 || row >= STDCONSOLE_HEIGHT) return;
    int len = (int)strlen(text);
    int start = len >= STDCONSOLE_WIDTH ? 0 : STDCONSOLE_WIDTH / 2 - len / 2;
    fillRow(row, 0, start, fillAttr);
    int x = start;
    for (int i = 0; i < len && x < STDCONSOLE_WIDTH; ++i, ++x)
        putAt(x, row, (unsigned char)text[i], textAttr);
    if (x < STDCONSOLE_WIDTH) fillRow(row, x, STDCONSOLE_WIDTH, fillAttr);
    fflush(out());
}

// ---------------------------------------------------------------------------
// Framed windows

namespace {

// Corners indexed by [horizontal side style][vertical side style].
constexpr unsigned char kTopLeft[2][2] = {{218, 214}, {213, 201}};
// The second index is the style of the side that meets the corner, here the right one; the first
// is the style of the top edge, or of the bottom edge in the two tables below.
constexpr unsigned char kTopRight[2][2] = {{191, 183}, {184, 187}};
constexpr unsigned char kBottomLeft[2][2] = {{192, 211}, {212, 200}};
constexpr unsigned char kBottomRight[2][2] = {{217, 189}, {190, 188}};
constexpr unsigned char kHorizontal[2] = {196, 205};
constexpr unsigned char kVertical[2] = {179, 186};
// The pieces on either side of the title, indexed by the style of the top edge they interrupt.
constexpr unsigned char kTitleLeft[2] = {180, 181};
constexpr unsigned char kTitleRight[2] = {195, 198};

// Turns any non-zero style into 1, so that a caller's value cannot index past the two-entry frame
// tables.
int style(int s) {
    return s ? 1 : 0;
}

// The frame takes one column on each side and, for the height, one row above and one below.
int innerWidth(const tConsoleWindow* w) {
    return w->width - 2;
}
int innerHeight(const tConsoleWindow* w) {
    return w->height - 2;
}

} // namespace

// Cuts the rectangle to the screen and creates the window without drawing it; the caller frees it
// with stdConsole_FreeWindow. Left -5 with width 20 becomes left 0 with width 15, and left 70 with
// width 20 becomes width 10. Gives null when nothing is left or memory runs out.
tConsoleWindow* stdConsole_NewWindow(int left, int top, int width, int height, const char* title,
                                     int topStyle, int bottomStyle, int leftStyle, int rightStyle,
                                     uint16_t textAttr, uint16_t frameAttr, uint16_t titleAttr,
                                     int titleAlign) {
    if (left < 0) {
        width += left;
        left = 0;
    }
    if (top < 0) {
        height += top;
        top = 0;
    }
    if (left + width - 1 > STDCONSOLE_WIDTH - 1) width = STDCONSOLE_WIDTH - left;
    if (top + height - 1 > STDCONSOLE_HEIGHT - 1) height = STDCONSOLE_HEIGHT - top;
    if (width < 1 || height < 1) return nullptr; // nothing of it is on the screen

    // The zeroed block leaves the text cursor at 0, 0, the window marked as not shown, and the
    // buffer null until one is allocated.
    auto* w = static_cast<tConsoleWindow*>(calloc(1, sizeof(tConsoleWindow)));
    if (!w) return nullptr;
    w->left = left;
    w->top = top;
    w->width = width;
    w->height = height;
    // Right and bottom are the last column and row inside the window, not one past it.
    w->right = left + width - 1;
    w->bottom = top + height - 1;
    snprintf(w->title, sizeof w->title, "%s", title ? title : "");
    w->topStyle = topStyle;
    w->bottomStyle = bottomStyle;
    w->leftStyle = leftStyle;
    w->rightStyle = rightStyle;
    w->textAttr = textAttr;
    w->frameAttr = frameAttr;
    w->titleAttr = titleAttr;
    w->titleAlign = titleAlign;
    // A window under 3 by 3 has no room inside the frame and keeps a null buffer, which the
    // printing, showing and clearing functions test for.
    if (width >= 3 && height >= 3) {
        w->bufferSize = innerWidth(w) * innerHeight(w);
        w->buffer = static_cast<char*>(malloc((size_t)w->bufferSize));
        if (!w->buffer) {
            free(w);
            return nullptr;
        }
        memset(w->buffer, ' ', (size_t)w->bufferSize);
    }
    return w;
}

// Releases the memory only; what the window drew stays on the screen.
void stdConsole_FreeWindow(tConsoleWindow* window) {
    if (!window) return;
    free(window->buffer);
    free(window);
}

// Draws frame and title, then empties the text buffer and shows it. Text printed before this call
// is therefore lost: draw first, print afterwards.
void stdConsole_DrawWindow(tConsoleWindow* w) {
    stdConsole_ShowCursor(0);
    int t = style(w->topStyle), b = style(w->bottomStyle);
    int l = style(w->leftStyle), r = style(w->rightStyle);
    uint16_t fa = w->frameAttr;
    putAt(w->left, w->top, kTopLeft[t][l], fa);
    putAt(w->right, w->top, kTopRight[t][r], fa);
    putAt(w->left, w->bottom, kBottomLeft[b][l], fa);
    putAt(w->right, w->bottom, kBottomRight[b][r], fa);
    for (int x = w->left + 1; x < w->right; ++x) {
        putAt(x, w->top, kHorizontal[t], fa);
        putAt(x, w->bottom, kHorizontal[b], fa);
    }
    for (int y = w->top + 1; y < w->bottom; ++y) {
        putAt(w->left, y, kVertical[l], fa);
        putAt(w->right, y, kVertical[r], fa);
    }
    // The title sits in the top edge between two end pieces, so x is the column of the left piece.
    // Centred, with left 10, width 40 and 6 characters, x is 10 + 20 - 3 - 1 = 26 and the text
    // covers columns 27 to 32.
    int len = (int)strlen(w->title);
    if (len > 0) {
        int x;
        if (w->titleAlign == 1)
            x = w->left + 3;
        else if (w->titleAlign == 2)
            x = w->right - len - 3;
        else
            x = w->left + w->width / 2 - len / 2 - 1;
        putAt(x, w->top, kTitleLeft[t], fa);
        for (int i = 0; i < len; ++i)
            putAt(x + 1 + i, w->top, (unsigned char)w->title[i], w->titleAttr);
        putAt(x + 1 + len, w->top, kTitleRight[t], fa);
    }
    stdConsole_ClearWindowText(w);
    stdConsole_ShowWindow(w);
    w->shown = 1;
    stdConsole_ShowCursor(1);
    fflush(out());
}

// Adds text at the window's own cursor, scrolling the buffer as needed, and redraws the whole
// inside. With moveCursor the console cursor follows the text, otherwise it stays where it was.
void stdConsole_WindowPrint(tConsoleWindow* w, const char* text, int moveCursor) {
    if (!w->buffer) return;
    int iw = innerWidth(w), ih = innerHeight(w);
    for (const char* p = text; *p; ++p) {
        // Wrapping and scrolling wait until another character arrives, so text that just fills the
        // last line, or ends it with a line feed, does not yet push the top line out.
        if (w->cursorX >= iw) {
            w->cursorX = 0;
            ++w->cursorY;
        }
        if (w->cursorY >= ih) {
            // Moves every line but the first up by one; with a single inner line this moves
            // nothing and just blanks it.
            memmove(w->buffer, w->buffer + iw, (size_t)(iw * (ih - 1)));
            memset(w->buffer + iw * (ih - 1), ' ', (size_t)iw);
            w->cursorY = ih - 1;
        }
        if (*p == '\n') {
            w->cursorX = 0;
            ++w->cursorY;
        } else {
            w->buffer[w->cursorY * iw + w->cursorX] = *p;
            ++w->cursorX;
        }
    }
    stdConsole_ShowWindow(w);
    if (moveCursor) {
        // cursorY can equal the inner height while a scroll is pending, so it is held to the last
        // line.
        int y = w->cursorY < ih ? w->cursorY : ih - 1;
        stdConsole_SetCursor(w->left + w->cursorX + 1, w->top + y + 1);
    }
    fflush(out());
}

void stdConsole_ShowWindow(tConsoleWindow* w) {
    if (!w->buffer) return;
    stdConsole_ShowCursor(0);
    // putAt moves the console cursor for each cell, so the position is saved here and restored
    // after the copy.
    int saveX = g_con.cursorX, saveY = g_con.cursorY;
    int iw = innerWidth(w), ih = innerHeight(w);
    for (int line = 0; line < ih; ++line)
        for (int x = 0; x < iw; ++x)
            putAt(w->left + 1 + x, w->top + 1 + line, (unsigned char)w->buffer[line * iw + x],
                  w->textAttr);
    stdConsole_SetCursor(saveX, saveY);
    stdConsole_ShowCursor(1);
}

// Clears the buffer and homes the text cursor. The screen changes only at the next
// stdConsole_ShowWindow or print.
int stdConsole_ClearWindowText(tConsoleWindow* w) {
    if (w->buffer) memset(w->buffer, ' ', (size_t)w->bufferSize);
    w->cursorX = 0;
    w->cursorY = 0;
    return 0;
}

// Blanks one line of the buffer, counted from 0 inside the frame; neither the text cursor nor the
// screen changes.
void stdConsole_ClearWindowLine(tConsoleWindow* w, int line) {
    if (!w->buffer || line < 0 || line >= innerHeight(w)) return;
    memset(w->buffer + line * innerWidth(w), ' ', (size_t)innerWidth(w));
}

// Reads the shadow screen, not the terminal. Off-screen positions give character 0 and attribute
// 0.
void stdConsole_GetCell(int column, int row, unsigned char* c, uint16_t* attribute) {
    if (column < 0 || row < 0 || column >= STDCONSOLE_WIDTH || row >= STDCONSOLE_HEIGHT) {
        *c = 0;
        *attribute = 0;
        return;
    }
    *c = g_con.cells[row][column].c;
    *attribute = g_con.cells[row][column].attr;
}
