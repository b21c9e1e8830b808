// The developer console: the engine console's output shown as short-lived
// message lines at the top of the game view, the game layer's console
// commands and the developer cheats, and, with "-devMode" and "-windowGUI",
// console lines typed on the terminal the game was started from.
//
// A plain line stays 5 seconds after it is first shown (lines first shown
// together leave one second apart); a line with an id stays until it is
// removed or pushed out; at most 5 lines are kept.
#pragma once

#include <cstdint>

#include "Gameplay/veskConsole.h"

constexpr int VXDEVCONSOLE_MAX_LINES = 5;
constexpr int VXDEVCONSOLE_TEXT_SIZE = 256;
constexpr int VXDEVCONSOLE_MAX_CHEATS = 32;
constexpr int VXDEVCONSOLE_MAX_PIECES = 3; // a long text breaks into at most this many lines
constexpr uint32_t VXDEVCONSOLE_PERMANENT = 0xFFFFFFFFu;
constexpr uint32_t VXDEVCONSOLE_NOT_SHOWN = 0xFFFFFFFEu;
constexpr uint32_t VXDEVCONSOLE_SHOW_MS = 5000;

// Ids of the lines that are replaced in place.
enum { VXMSG_STATS = 100, VXMSG_DEV_STATUS = 102, VXMSG_CHAT = 103 };

struct tMessageLine {
    char16_t text[VXDEVCONSOLE_TEXT_SIZE];
    uint32_t expiry; // host clock ms, or VXDEVCONSOLE_PERMANENT / _NOT_SHOWN
    int32_t id;      // 0 for a plain line
    int32_t drawnWidth;
    int32_t clearCount;
    int32_t copyCount;
};

// A cheat has the console command's record: display name, handler,
// argument.
typedef tConsoleCmd tCheatEntry;

int vxDevConsole_Startup();
void vxDevConsole_Shutdown();

// The console's plain output: shown as a message line, and written to
// standard output when the terminal takes console lines.
void vxDevConsole_Print(const char* text);
void vxDevConsole_PrintWide(const char16_t* text);
// New lines (a text wider than the screen is broken at blanks into at most
// three); the index of the last line added.
int vxDevConsole_AddMessage(const char16_t* text);
void vxDevConsole_SetMessage(int id, const char16_t* text);
void vxDevConsole_SetMessageNarrow(int id, const char* text);
void vxDevConsole_RemoveMessage(int id);
void vxDevConsole_ExpireMessages();
const tMessageLine* vxDevConsole_GetLines(int* count);

// The message buffer, while the game display is open.
void vxDevConsole_OpenLines();
void vxDevConsole_CloseLines();
// Before the scene: lines into their buffer; after it: onto the screen.
void vxDevConsole_RenderLines();
void vxDevConsole_DrawLines();

// Cheats: codes are kept only in their scrambled form.
int vxDevConsole_AddCheat(tConsoleHandler handler, const char* code, const char* name,
                          int argument);
// 1 when the first word of the line is a cheat code (its handler ran).
int vxDevConsole_RunCheat(const char* line);
// The program's reversible byte transform of a cheat code, in place: from
// the last character to the first, each is combined with every character
// before it and with a fixed byte.
void vxDevConsole_ScrambleCode(char* code);

// One console line as typed: echoed as ">%s" and run. 1.
int vxDevConsole_RunLine(char* line);
// With "-devMode" and "-windowGUI": the lines waiting on standard input,
// run. The number of lines run.
int vxDevConsole_PollTerminal();
