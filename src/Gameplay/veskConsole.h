// The engine's console: a table of named commands that a typed line runs,
// and the place every engine text meant for the player or the developer is
// printed. Two output hooks (plain and wide text) carry the text to whoever
// shows it; without a plain hook, plain text goes into a ring of message
// lines. A short sound may go with a message.
//
// On Linux the terminal stands in for the console window: lines waiting on
// standard input are handed, without blocking, to a handler.
#pragma once

#include <cstdint>

struct tSoundBuffer;
struct tConsoleCmd;

// A command's handler gets its entry and the rest of the typed line (none
// when nothing follows); 1 when it did its work.
typedef int (*tConsoleHandler)(tConsoleCmd* entry, const char* rest);

enum {
    CONSOLE_NAME_SIZE = 32,
    CONSOLE_LINE_SIZE = 128,
    CONSOLE_MAX_LINES = 32,
    CONSOLE_HELP_WIDTH = 80,
};

struct tConsoleCmd {
    char name[CONSOLE_NAME_SIZE];
    tConsoleHandler handler;
    int32_t argument; // read by handlers shared between commands
};

// The ring of message lines that plain text goes to while no plain hook is
// set.
struct tConsoleLines {
    char text[CONSOLE_MAX_LINES][CONSOLE_LINE_SIZE];
    uint32_t time[CONSOLE_MAX_LINES]; // host clock ms when printed
    int32_t size;                     // lines in the ring, 1..32 once open
    int32_t oldest, newest, shown;
    int32_t open;
};
extern tConsoleLines veskConsole_lines;

typedef void (*tConsolePrintFunc)(const char* text);
typedef void (*tConsolePrintUniFunc)(const char16_t* text);

// The table with room for `capacity` commands, no hooks, the engine's
// commands and the message sound. 0 when the table cannot be made.
int veskConsole_Startup(int capacity);
void veskConsole_Shutdown();
int veskConsole_IsStarted();

// n lines (held to 1..32), all empty, the ring open.
void veskConsole_OpenLines(int n);
void veskConsole_CloseLines();

// 0 when the table is full (or not made). A name registered twice keeps its
// first entry for lookups.
int veskConsole_AddCommand(tConsoleHandler handler, const char* name, int argument);
// The entry of the name as registered, or none.
tConsoleCmd* veskConsole_FindCommand(const char* name);
// The commands in registration order.
tConsoleCmd* veskConsole_GetCommands(int* count);

// Either hook may be none. 1.
int veskConsole_SetHooks(tConsolePrintFunc plain, tConsolePrintUniFunc wide);
// Plain text: to the plain hook, else into the open ring, else to the host's
// status sink.
void veskConsole_Print(const char* text);
// Text for the developer alone (load timings): the host's status sink, which
// is the log or the terminal, never the player's message lines.
void veskConsole_Log(const char* text);
// Wide text: to the wide hook; nothing without one.
void veskConsole_PrintUni(const char16_t* text);

// Runs a typed line: lower-cased in place, its first word looked up and its
// handler given the rest of the line. 1 when a command ran (whatever it
// answered), 0 for an empty line or an unknown word (which is reported).
int veskConsole_Execute(char* line);
// The newest line counts as shown (every engine tick).
void veskConsole_SkipLines();
// Plays the message sound once from its start.
void veskConsole_PlaySound();
int veskConsole_ReturnOne();

// The console command "help": the heading and the names in registration
// order, five to an 80-character line.
int veskConsole_Help(tConsoleCmd* entry, const char* rest);

// Hands each whole line waiting on standard input (without its line end) to
// the handler, without blocking; a last line cut by the end of the input
// counts as whole. After the end of the input nothing more is read. The
// number of lines handed.
typedef int (*tConsoleLineFunc)(char* line);
int veskConsole_PollTerminal(tConsoleLineFunc handler);
// The same over a file descriptor of the caller's (tests); a new descriptor
// starts a new reading.
int veskConsole_PollFile(int fd, tConsoleLineFunc handler);
