/*
 * Tests a text console kept as an 80 by 25 grid of character and attribute cells, which is also
 * sent to a stream as terminal sequences. Tests look at both sides: GetCell shows what the grid
 * holds, and the captured stream shows what a terminal would receive. Windows are clipped to the
 * grid and draw a frame around their own scrolling text.
 */
#include "General/stdConsole.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Captures the console's output in memory. The stream is set before Open so that the title
// sequence is caught too. On the way out the console must let go of the stream before it is
// closed, and the buffer is freed last because fclose may still write to it.
class stdConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        stream = open_memstream(&text, &size);
        stdConsole_SetOutput(stream);
        stdConsole_Open("Debug", 0x07, 0);
    }
    void TearDown() override {
        stdConsole_SetOutput(nullptr);
        fclose(stream);
        free(text);
    }
    unsigned char cell(int x, int y) {
        unsigned char c;
        uint16_t a;
        stdConsole_GetCell(x, y, &c, &a);
        return c;
    }
    uint16_t attr(int x, int y) {
        unsigned char c;
        uint16_t a;
        stdConsole_GetCell(x, y, &c, &a);
        return a;
    }
    std::string row(int y, int from, int count) {
        std::string s;
        for (int x = from; x < from + count; ++x) s += (char)cell(x, y);
        return s;
    }
    std::string output() {
        // open_memstream brings text and size up to date only on a flush or close, and text may
        // move as it grows.
        fflush(stream);
        return std::string(text, size);
    }
    FILE* stream = nullptr;
    char* text = nullptr;
    size_t size = 0;
};

TEST_F(stdConsoleTest, WritesAtTheCursorWithColours) {
    EXPECT_NE(output().find("\033]0;Debug\007"), std::string::npos);
    stdConsole_SetCursor(3, 2);
    stdConsole_Write("hi\nyo", 0x1E); // yellow on blue
    // The line end moves to column 0, not back to column 3 where the text began.
    EXPECT_EQ(row(2, 3, 2), "hi");
    EXPECT_EQ(row(3, 0, 2), "yo");
    EXPECT_EQ(attr(0, 3), 0x1E);
    tConsolePos pos;
    stdConsole_GetCursor(&pos);
    EXPECT_EQ(pos.x, 2);
    EXPECT_EQ(pos.y, 3);
    // bright yellow text (93) on blue (44)
    EXPECT_NE(output().find("\033[0;93;44m"), std::string::npos);
}

TEST_F(stdConsoleTest, CursorHidingIsCounted) {
    stdConsole_ShowCursor(0);
    stdConsole_ShowCursor(0);
    stdConsole_ShowCursor(1);
    EXPECT_EQ(stdConsole_IsCursorVisible(), 0);
    stdConsole_ShowCursor(1);
    EXPECT_EQ(stdConsole_IsCursorVisible(), 1);
    // A surplus show isn't saved up: if it were, the single hide that follows would leave the
    // cursor visible.
    stdConsole_ShowCursor(1); // nothing to undo
    stdConsole_ShowCursor(0);
    EXPECT_EQ(stdConsole_IsCursorVisible(), 0);
    stdConsole_ShowCursor(1);
}

TEST_F(stdConsoleTest, PrintCenteredStartsAtHalfTheText) {
    stdConsole_PrintCentered(4, "0123456789", 0x0F, 0x70);
    EXPECT_EQ(cell(34, 4), ' ');
    EXPECT_EQ(attr(34, 4), 0x70);
    // The text starts at 40 - 10 / 2 = 35, and the rest of the row takes the fill attribute. With
    // 90 characters the start would be -5, so the text is cut to the row instead.
    EXPECT_EQ(row(4, 35, 10), "0123456789");
    EXPECT_EQ(attr(35, 4), 0x0F);
    EXPECT_EQ(attr(79, 4), 0x70);
    std::string wide(90, 'w');
    stdConsole_PrintCentered(5, wide.c_str(), 0x0F, 0x70);
    EXPECT_EQ(cell(0, 5), 'w');
    EXPECT_EQ(cell(79, 5), 'w');
}

TEST_F(stdConsoleTest, WindowsClipToTheScreen) {
    // A window from -5 with width 20 ends at column 14, which leaves 15 columns from 0. At 70, 20
    // the far edges are cut to 80 and 25, leaving 10 by 5.
    struct Case {
        int left, top, width, height;
        int wantLeft, wantTop, wantWidth, wantHeight;
    } cases[] = {
        {-5, 3, 20, 6, 0, 3, 15, 6},
        {2, -2, 10, 10, 2, 0, 10, 8},
        {70, 20, 20, 10, 70, 20, 10, 5},
    };
    for (const Case& c : cases) {
        tConsoleWindow* w =
            stdConsole_NewWindow(c.left, c.top, c.width, c.height, "t", 0, 0, 0, 0, 7, 7, 7, 0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->left, c.wantLeft);
        EXPECT_EQ(w->top, c.wantTop);
        EXPECT_EQ(w->width, c.wantWidth);
        EXPECT_EQ(w->height, c.wantHeight);
        EXPECT_EQ(w->right, c.wantLeft + c.wantWidth - 1);
        // The frame takes one cell on each side, so the text buffer covers only the inside.
        EXPECT_EQ(w->bufferSize, (c.wantWidth - 2) * (c.wantHeight - 2));
        stdConsole_FreeWindow(w);
    }
    EXPECT_EQ(stdConsole_NewWindow(85, 0, 5, 5, "", 0, 0, 0, 0, 7, 7, 7, 0), nullptr);
}

TEST_F(stdConsoleTest, FrameCornersAndTitle) {
    // Double top, single bottom, single left, double right.
    tConsoleWindow* w = stdConsole_NewWindow(10, 5, 20, 6, "Log", 1, 0, 0, 1, 0x07, 0x0B, 0x0E, 0);
    stdConsole_DrawWindow(w);
    // Cells hold code page 437 characters. Each corner must match both lines it joins: 213 is
    // double across and single down, while 187 is double both ways.
    EXPECT_EQ(cell(10, 5), 213);
    EXPECT_EQ(cell(29, 5), 187);
    EXPECT_EQ(cell(10, 10), 192);
    EXPECT_EQ(cell(29, 10), 189);
    EXPECT_EQ(cell(15, 5), 205);
    EXPECT_EQ(cell(15, 10), 196);
    EXPECT_EQ(cell(10, 7), 179);
    EXPECT_EQ(cell(29, 7), 186);
    // Centred title: left + width / 2 - length / 2 - 1 = 18.
    EXPECT_EQ(cell(18, 5), 181);
    EXPECT_EQ(row(5, 19, 3), "Log");
    EXPECT_EQ(attr(19, 5), 0x0E);
    EXPECT_EQ(cell(22, 5), 198);
    EXPECT_EQ(w->shown, 1);
    // The box characters reach the terminal as UTF-8.
    EXPECT_NE(output().find("\xE2\x95\x92"), std::string::npos); // U+2552
    stdConsole_FreeWindow(w);
}

TEST_F(stdConsoleTest, WindowTextWrapsAndScrolls) {
    tConsoleWindow* w =
        stdConsole_NewWindow(0, 0, 7, 5, "", 0, 0, 0, 0, 7, 7, 7, 0); // 5 x 3 inside
    stdConsole_DrawWindow(w);
    stdConsole_WindowPrint(w, "abcdefg\nline3\nlast", 1);
    // abcde / fg / line3; the full row wraps before its line end is seen,
    // so the line end opens one more line and "last" lands below a blank one.
    EXPECT_EQ(row(1, 1, 5), "line3");
    EXPECT_EQ(row(2, 1, 5), "     ");
    EXPECT_EQ(row(3, 1, 5), "last ");
    // Two scrolls have pushed out "abcde" and "fg", and the window's own cursor stays on its last
    // inside row. On screen the frame adds 1 to each coordinate, giving 5 and 3.
    EXPECT_EQ(w->cursorY, 2);
    tConsolePos pos;
    stdConsole_GetCursor(&pos);
    EXPECT_EQ(pos.x, 1 + 4);
    EXPECT_EQ(pos.y, 3);
    stdConsole_ClearWindowLine(w, 0);
    stdConsole_ShowWindow(w);
    EXPECT_EQ(row(1, 1, 5), "     ");
    EXPECT_EQ(stdConsole_ClearWindowText(w), 0);
    EXPECT_EQ(w->cursorX, 0);
    stdConsole_FreeWindow(w);
}

} // namespace
