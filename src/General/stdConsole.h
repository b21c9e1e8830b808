// The debug text console: the terminal, driven with ANSI escapes.
//
// The console is an 80 x 25 screen of cells, each a code-page-437 character
// with an 8-bit colour attribute (low nibble text colour, high nibble
// background; bits blue 1, green 2, red 4, bright 8). A shadow copy of the
// screen is kept so that the cursor is known and the screen can be read back.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int STDCONSOLE_WIDTH = 80;
constexpr int STDCONSOLE_HEIGHT = 25;

struct tConsolePos {
    int16_t x;
    int16_t y;
};

struct tConsoleWindow {
    int shown;
    int left, top, right, bottom;
    int width, height;
    char title[80];
    int topStyle, bottomStyle, leftStyle, rightStyle; // 0 single line, 1 double line
    uint16_t textAttr;
    uint16_t frameAttr;
    uint16_t titleAttr;
    int titleAlign; // 0 centred, 1 left, 2 right
    char* buffer;   // (width - 2) x (height - 2) characters
    int bufferSize;
    int cursorX, cursorY;
};

int stdConsole_Open(const char* title, uint16_t attribute, int minimise);
void stdConsole_Close();
void stdConsole_Write(const char* text, uint16_t attribute);
void stdConsole_WriteAt(char c, uint16_t attribute);
void stdConsole_SetCursor(int column, int row);
tConsolePos* stdConsole_GetCursor(tConsolePos* pos);
void stdConsole_ShowCursor(int show);
int stdConsole_SetBackground(uint16_t attribute);
void stdConsole_SetAttribute(uint16_t attribute);
void stdConsole_FlushInput();
void stdConsole_Clear();
void stdConsole_ClearLine(int row);
void stdConsole_PrintCentered(int row, const char* text, uint16_t textAttr, uint16_t fillAttr);

tConsoleWindow* stdConsole_NewWindow(int left, int top, int width, int height, const char* title,
                                     int topStyle, int bottomStyle, int leftStyle, int rightStyle,
                                     uint16_t textAttr, uint16_t frameAttr, uint16_t titleAttr,
                                     int titleAlign);
void stdConsole_FreeWindow(tConsoleWindow* window);
void stdConsole_DrawWindow(tConsoleWindow* window);
void stdConsole_WindowPrint(tConsoleWindow* window, const char* text, int moveCursor);
void stdConsole_ShowWindow(tConsoleWindow* window);
int stdConsole_ClearWindowText(tConsoleWindow* window);
void stdConsole_ClearWindowLine(tConsoleWindow* window, int line);

// Where the escapes go (stdout unless changed), and the shadow screen.
void stdConsole_SetOutput(FILE* out);
void stdConsole_GetCell(int column, int row, unsigned char* c, uint16_t* attribute);
int stdConsole_IsCursorVisible();
