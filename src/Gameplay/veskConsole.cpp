#include "Gameplay/veskConsole.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Engine/veskSound.h"
#include "Engine/veskStrings.h"
#include "Gameplay/veskCommands.h"
#include "General/stdHashTable.h"
#include "General/stdPlatform.h"
#include "Platform/stdSound.h"

tConsoleLines veskConsole_lines;

namespace {

constexpr char kSoundName[] = "set_vlo2.wav";
constexpr float kSoundVolume = 0.8f;
constexpr char kSeparators[] = ", \t\n\r";
// Where the help listing puts its names, and where it starts a new line.
constexpr int kHelpColumn = 15;
constexpr int kHelpLastStart = 63;

struct Console {
    tConsoleCmd* commands;
    int32_t capacity, count;
    tHashTable* index;
    tConsolePrintFunc plain;
    tConsolePrintUniFunc wide;
    tSoundBuffer* sound;
    int started;
};
Console g;

// Standard input read so far: a line not yet ended waits here.
struct Reader {
    int fd = -1;
    int ended = 0;
    char pending[CONSOLE_LINE_SIZE * 2];
    int length = 0; // a line longer than the buffer keeps its start
};
Reader g_reader;

tHostServices* hs() {
    return stdPlatform_pHS;
}

void lowerAscii(char* s) {
    for (; *s; ++s)
        if (*s >= 'A' && *s <= 'Z') *s = (char)(*s - 'A' + 'a');
}

// Hands the pending text as a line and empties it.
int handPending(tConsoleLineFunc handler) {
    g_reader.pending[g_reader.length] = 0;
    g_reader.length = 0;
    handler(g_reader.pending);
    return 1;
}

} // namespace

int veskConsole_Startup(int capacity) {
    if (g.started) return 1;
    g = Console{};
    if (capacity > 0) {
        g.commands =
            static_cast<tConsoleCmd*>(hs()->memAlloc((size_t)capacity * sizeof(tConsoleCmd)));
        g.index = stdHashTable_New(capacity * 2);
    }
    if (!g.commands || !g.index) {
        if (g.commands) hs()->memFree(g.commands);
        if (g.index) stdHashTable_Free(g.index);
        g = Console{};
        return 0;
    }
    memset(g.commands, 0, (size_t)capacity * sizeof(tConsoleCmd));
    g.capacity = capacity;
    g.started = 1;
    veskCommands_Register();
    // A missing sound is no failure: messages then come without it.
    g.sound = veskSound_LoadBuffer(kSoundName);
    if (g.sound) stdSound_SetVolume(g.sound, kSoundVolume);
    return 1;
}

void veskConsole_Shutdown() {
    if (!g.started) return;
    if (g.sound) stdSound_FreeBuffer(g.sound);
    stdHashTable_Free(g.index);
    hs()->memFree(g.commands);
    g = Console{};
}

int veskConsole_IsStarted() {
    return g.started;
}

void veskConsole_OpenLines(int n) {
    // The ring divides by its size: it has at least one line and no more
    // than it holds.
    if (n < 1) n = 1;
    if (n > CONSOLE_MAX_LINES) n = CONSOLE_MAX_LINES;
    tConsoleLines& r = veskConsole_lines;
    for (int i = 0; i < n; ++i) {
        r.text[i][0] = 0;
        r.time[i] = 0;
    }
    r.size = n;
    r.oldest = r.newest = r.shown = 0;
    r.open = 1;
}

void veskConsole_CloseLines() {
    veskConsole_lines.open = 0;
}

int veskConsole_AddCommand(tConsoleHandler handler, const char* name, int argument) {
    if (!g.started || g.count >= g.capacity || !name) return 0;
    tConsoleCmd& c = g.commands[g.count];
    snprintf(c.name, sizeof c.name, "%s", name);
    c.handler = handler;
    c.argument = argument;
    // The hash keeps the first entry of a name.
    stdHashTable_Add(g.index, c.name, &c);
    ++g.count;
    return 1;
}

tConsoleCmd* veskConsole_FindCommand(const char* name) {
    if (!g.started || !name) return nullptr;
    return static_cast<tConsoleCmd*>(stdHashTable_Find(g.index, name));
}

tConsoleCmd* veskConsole_GetCommands(int* count) {
    if (count) *count = g.count;
    return g.commands;
}

int veskConsole_SetHooks(tConsolePrintFunc plain, tConsolePrintUniFunc wide) {
    g.plain = plain;
    g.wide = wide;
    return 1;
}

void veskConsole_Print(const char* text) {
    if (!text) return;
    if (g.plain) {
        g.plain(text);
        return;
    }
    tConsoleLines& r = veskConsole_lines;
    if (!r.open || r.size < 1) {
        // Nobody shows it yet: the host's status sink does.
        if (hs() && hs()->printStatus) hs()->printStatus("%s", text);
        return;
    }
    r.newest = (r.newest + 1) % r.size;
    if (r.newest == r.oldest) r.oldest = (r.oldest + 1) % r.size;
    snprintf(r.text[r.newest], CONSOLE_LINE_SIZE, "%s", text);
    r.time[r.newest] = hs() ? hs()->clockMs() : 0;
}

void veskConsole_Log(const char* text) {
    // Developer detail: a debug line, kept out of a player's terminal unless
    // the debug lines are asked for (-verbose 2, on the console or in
    // debug.log).
    if (text && hs() && hs()->printDebug) hs()->printDebug("%s", text);
}

void veskConsole_PrintUni(const char16_t* text) {
    if (g.wide && text) g.wide(text);
}

int veskConsole_Execute(char* line) {
    if (!line) return 0;
    lowerAscii(line);
    const size_t wordLength = strcspn(line, kSeparators);
    if (wordLength == 0) return 0;
    char* rest = nullptr;
    if (line[wordLength]) {
        rest = line + wordLength + 1;
        rest[strcspn(rest, "\n\r")] = 0;
        if (!*rest) rest = nullptr;
    }
    line[wordLength] = 0;
    tConsoleCmd* c = veskConsole_FindCommand(line);
    if (!c) {
        veskConsole_PrintUni(veskStrings_Get("CONSOLE COMMAND NOT RECOGNIZED"));
        return 0;
    }
    if (c->handler) c->handler(c, rest);
    return 1;
}

void veskConsole_SkipLines() {
    veskConsole_lines.shown = veskConsole_lines.newest;
}

void veskConsole_PlaySound() {
    if (!g.sound) return;
    stdSound_Stop(g.sound);
    stdSound_Play(g.sound, 0);
}

int veskConsole_ReturnOne() {
    return 1;
}

int veskConsole_Help(tConsoleCmd*, const char*) {
    veskConsole_Print("The following commands are available:");
    char line[CONSOLE_HELP_WIDTH + 1];
    int column = 0;
    line[0] = 0;
    for (int i = 0; i < g.count; ++i) {
        // A long name runs into the next column, which the next name then
        // overwrites; at the last column it is cut at the line's end.
        snprintf(line + column, sizeof line - (size_t)column, "%-15s", g.commands[i].name);
        column += kHelpColumn;
        if (column > kHelpLastStart) {
            veskConsole_Print(line);
            column = 0;
            line[0] = 0;
        }
    }
    if (column) veskConsole_Print(line);
    return 1;
}

int veskConsole_PollFile(int fd, tConsoleLineFunc handler) {
    if (fd != g_reader.fd) {
        g_reader = Reader{};
        g_reader.fd = fd;
    }
    if (g_reader.ended || !handler) return 0;
    int handed = 0;
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        const int ready = poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The end of the input: a last line without its end is whole.
            if (g_reader.length) handed += handPending(handler);
            g_reader.ended = 1;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                handed += handPending(handler);
                continue;
            }
            if (g_reader.length + 1 < (int)sizeof g_reader.pending)
                g_reader.pending[g_reader.length++] = c;
        }
    }
    return handed;
}

int veskConsole_PollTerminal(tConsoleLineFunc handler) {
    return veskConsole_PollFile(STDIN_FILENO, handler);
}
