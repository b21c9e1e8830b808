#include "General/stdConffile.h"

#include <array>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "General/stdPlatform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

tConffile stdConffile_cur;

namespace {

constexpr char kSeparators[] = ", \t\n\r";
constexpr char kNoFile[] = "none";

// Scrambling: x = c ^ (low 4 bits of the state), then the low 4 bits of x
// move by the state shifted right arithmetically by 3. The high nibble never
// changes and control characters pass untouched, so a scrambled text holds
// no line end or zero byte that the plain text did not hold.
constexpr uint8_t kScrambleStart = 0x6B;
constexpr uint8_t kScrambleXor = 0x0F;
constexpr uint8_t kScrambleLow = 0x0F;
constexpr int kScrambleShift = 3;

// Suspended files, each kept whole as it was when current.
tConffile g_stack[STDCONFFILE_MAX_DEPTH];
int g_depth = 0;

stdFile_t g_writer = 0;
char g_writeName[STDCONFFILE_NAME_SIZE] = "NOT_OPEN";

int g_scramble = 0;
uint8_t g_state = 0;
uint8_t g_scrambleValue = 0;

char g_printBuffer[STDCONFFILE_LINE_SIZE];

void copyName(char* out, const char* name) {
    size_t n = strnlen(name, STDCONFFILE_NAME_SIZE - 1);
    memcpy(out, name, n);
    out[n] = 0;
}

uint8_t scrambleStart(const char* name) {
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    uint8_t sum = kScrambleStart;
    for (const char* p = base; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        sum = (uint8_t)(sum + (uint8_t)c);
    }
    return sum;
}

// The file's own byte: FNV-1a over its lower-cased base name, folded to 8
// bits. It depends on the name only, so the writer and the reader agree.
uint8_t scrambleValue(const char* name) {
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    uint32_t h = 2166136261u;
    for (const char* p = base; *p; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        h = (h ^ (uint8_t)c) * 16777619u;
    }
    return (uint8_t)(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
}

int8_t shiftedState() {
    return (int8_t)((int8_t)g_state >> kScrambleShift);
}

uint8_t scrambleChar(uint8_t c) {
    if (c < 0x20) return c;
    uint8_t x = (uint8_t)(c ^ (g_state & kScrambleXor));
    x = (uint8_t)((x & ~kScrambleLow) | ((x + shiftedState()) & kScrambleLow));
    g_state = (uint8_t)(g_state + c);
    return x;
}

uint8_t unscrambleChar(uint8_t y) {
    if (y < 0x20) return y;
    uint8_t x = (uint8_t)((y & ~kScrambleLow) | ((y - shiftedState()) & kScrambleLow));
    uint8_t c = (uint8_t)(x ^ (g_state & kScrambleXor));
    g_state = (uint8_t)(g_state + c);
    return c;
}

// Unscrambles up to the first zero byte among `size` bytes.
void unscramble(char* text, size_t size) {
    for (size_t i = 0; i < size && text[i]; ++i) text[i] = (char)unscrambleChar((uint8_t)text[i]);
}

// One pass over a line just read: the index of its first "#", line feed or
// terminator, with A to Z lower-cased up to there when asked (bytes from 0x80
// up are left alone). Every text file of the game passes through here, so it
// goes sixteen bytes (or a machine word) at a time while they lie within the
// `room` bytes of the line buffer; bytes behind the stop may be lower-cased
// too, which changes nothing that is kept.
size_t scanLine(char* text, size_t room, bool lower) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i hash = _mm_set1_epi8('#');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    // c + (0x80 - 'A') lands in the lowest 26 signed values exactly for A to Z.
    const __m128i toLowest = _mm_set1_epi8((char)(0x80 - 'A'));
    const __m128i aboveZ = _mm_set1_epi8((char)(-128 + 26));
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; i + 16 <= room; i += 16) {
        auto* at = reinterpret_cast<__m128i*>(text + i);
        __m128i v = _mm_loadu_si128(at);
        __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, hash)),
                                    _mm_cmpeq_epi8(v, lineFeed));
        if (lower) {
            __m128i upper = _mm_cmplt_epi8(_mm_add_epi8(v, toLowest), aboveZ);
            _mm_storeu_si128(at, _mm_or_si128(v, _mm_and_si128(upper, caseBit)));
        }
        if (int mask = _mm_movemask_epi8(stop)) return i + (size_t)std::countr_zero((unsigned)mask);
    }
#else
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    if constexpr (std::endian::native == std::endian::little) {
        // A byte's high bit marks a zero byte in (v - ones) & ~v; a false mark
        // lies only above a true one, so the lowest mark is exact.
        auto zeros = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
        for (; i + 8 <= room; i += 8) {
            uint64_t w;
            memcpy(&w, text + i, 8);
            uint64_t stop = zeros(w) | zeros(w ^ (kOnes * '#')) | zeros(w ^ (kOnes * '\n'));
            if (lower) {
                uint64_t low7 = w & ~kHigh;
                uint64_t aboveZ = low7 + 0x2525252525252525ull; // high bit set above 'Z'
                uint64_t fromA = low7 + 0x3F3F3F3F3F3F3F3Full;  // high bit set from 'A'
                w |= (~w & kHigh & (fromA ^ aboveZ)) >> 2;      // 0x80 >> 2 is the case bit
                memcpy(text + i, &w, 8);
            }
            if (stop) return i + (size_t)std::countr_zero(stop) / 8;
        }
    }
#endif
    for (;; ++i) {
        char c = text[i];
        if (c == 0 || c == '#' || c == '\n') return i;
        if (lower && c >= 'A' && c <= 'Z') text[i] = (char)(c + ('a' - 'A'));
    }
}

// 1 when the physical line that holds `rest` (its text behind the cut) ended
// in a line feed.
bool endsInLineFeed(const char* rest) {
    size_t n = strlen(rest);
    return n > 0 && rest[n - 1] == '\n';
}

void push() {
    g_stack[g_depth++] = stdConffile_cur;
}

void pop() {
    stdConffile_cur = g_stack[--g_depth];
}

// Writes the bytes, the part before `scrambleEnd` scrambled when scrambling is
// on. The caller's bytes are never changed. 1 when everything was written.
int writeOut(const char* data, size_t size, size_t scrambleEnd) {
    tHostServices* hs = stdPlatform_pHS;
    if (!g_scramble || scrambleEnd == 0) return hs->fileWrite(g_writer, data, size) == size;
    char chunk[512];
    size_t done = 0;
    while (done < scrambleEnd) {
        size_t n = scrambleEnd - done < sizeof chunk ? scrambleEnd - done : sizeof chunk;
        for (size_t i = 0; i < n; ++i) chunk[i] = (char)scrambleChar((uint8_t)data[done + i]);
        if (hs->fileWrite(g_writer, chunk, n) != n) return 0;
        done += n;
    }
    if (done < size && hs->fileWrite(g_writer, data + done, size - done) != size - done) return 0;
    return 1;
}

} // namespace

int stdConffile_Open(const char* name) {
    return stdConffile_OpenMode(name, "r");
}

int stdConffile_OpenMode(const char* name, const char* mode) {
    if (!name || !mode) return 0;
    tConffile& c = stdConffile_cur;
    tHostServices* hs = stdPlatform_pHS;
    if (c.isOpen && g_depth >= STDCONFFILE_MAX_DEPTH) {
        // Most likely a file that includes itself.
        STD_ERROR("Cannot open '%s': %d files are open already.\n", name,
                  STDCONFFILE_MAX_DEPTH + 1);
        return 0;
    }
    bool pushed = false;
    if (c.isOpen) {
        push();
        pushed = true;
        c.lineNum = 0;
        c.handle = 0;
    }
    stdFile_t handle = 0;
    if (strcmp(name, kNoFile) != 0) {
        handle = hs->fileOpen(name, mode);
        if (!handle) {
            if (pushed) pop();
            return 0;
        }
    }
    auto* line = static_cast<char*>(hs->memAlloc(STDCONFFILE_LINE_SIZE));
    if (!line) {
        if (handle) hs->fileClose(handle);
        if (pushed) pop();
        return 0;
    }
    // The line scan reads whole words, past the end of a short line too.
    memset(line, 0, STDCONFFILE_LINE_SIZE);
    copyName(c.fileName, name);
    c.handle = handle;
    c.line = line;
    c.lineNum = 0;
    c.atEnd = 0;
    c.isOpen = 1;
    c.args.numArgs = 0;
    g_state = g_scramble ? scrambleStart(name) : 0;
    g_scrambleValue = g_scramble ? scrambleValue(name) : 0;
    return 1;
}

void stdConffile_Close() {
    tConffile& c = stdConffile_cur;
    if (!c.isOpen) return;
    tHostServices* hs = stdPlatform_pHS;
    if (c.handle) hs->fileClose(c.handle);
    hs->memFree(c.line);
    c.handle = 0;
    c.line = nullptr;
    c.isOpen = 0;
    c.lineNum = 0;
    c.atEnd = 0;
    c.fileName[0] = 0;
    c.args.numArgs = 0;
    if (g_depth > 0) pop();
}

int stdConffile_ReadLineEx(int lowerCase) {
    tConffile& c = stdConffile_cur;
    if (!c.isOpen || !c.handle || !c.line) return 0;
    tHostServices* hs = stdPlatform_pHS;
    char* buf = c.line;
    size_t pos = 0;
    for (;;) {
        // pos never passes LINE_SIZE - 3, so at least two characters fit.
        size_t room = STDCONFFILE_LINE_SIZE - pos;
        if (!hs->fileReadLine(c.handle, buf + pos, (int)room)) {
            buf[pos] = 0;
            c.atEnd = 1;
            return 0;
        }
        char* text = buf + pos;
        if (g_scramble) unscramble(text, room);
        ++c.lineNum;
        if (text[0] == '\n' || text[0] == '\r' || text[0] == '#' || text[0] == ';') continue;
        size_t k = scanLine(text, room, lowerCase != 0);
        size_t end = pos + k;
        if (text[k] == '#') {
            // The line continues when the character two before the end of
            // what is left after the cut is a backslash (a blank may stand
            // between the two), unless the line had no line end: the last
            // line of a file is never continued.
            text[k] = 0;
            if (end >= 2 && buf[end - 2] == '\\' && endsInLineFeed(text + k + 1)) {
                pos = end - 2;
                continue;
            }
        } else if (text[k] == '\n') {
            // A backslash right before the line end (LF or CRLF) joins the
            // next line in its place.
            if (end > pos && buf[end - 1] == '\r') --end;
            if (end > pos && buf[end - 1] == '\\') {
                pos = end - 1;
                continue;
            }
            buf[end] = 0;
            return 1;
        }
        // Cut at "#", or without a line end (the last line of a file, or the
        // head of a line too long for the buffer), which never continues.
        if (end > pos && buf[end - 1] == '\r') --end;
        buf[end] = 0;
        return 1;
    }
}

int stdConffile_ReadLine() {
    return stdConffile_ReadLineEx(1);
}

int stdConffile_ReadArgs() {
    for (;;) {
        if (!stdConffile_ReadLineEx(1)) return 0;
        if (stdConffile_SplitArgs(stdConffile_cur.line) > 0) return 1;
    }
}

namespace {

// What the splitter looks for, one pass over the line: separators, the
// line's end, and '='.
enum : uint8_t { CH_PLAIN = 0, CH_SEPARATOR = 1, CH_END = 2, CH_EQUALS = 3 };
constexpr auto kCharKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (const char* p = kSeparators; *p; ++p) kinds[(unsigned char)*p] = CH_SEPARATOR;
    kinds[0] = CH_END;
    kinds['='] = CH_EQUALS;
    return kinds;
}();

} // namespace

int stdConffile_SplitArgs(char* text) {
    tConffileArgList& list = stdConffile_cur.args;
    list.numArgs = 0;
    if (!text) return 0;
    auto kind = [](const char* c) { return kCharKinds[(unsigned char)*c]; };
    char* p = text;
    while (list.numArgs < STDCONFFILE_MAX_ARGS) {
        while (kind(p) == CH_SEPARATOR) ++p;
        if (kind(p) == CH_END) break;
        tConffileArg& arg = list.args[list.numArgs++];
        arg.key = arg.value = p;
        // The first '=' of a token splits it into key and value.
        uint8_t k;
        while ((k = kind(p)) == CH_PLAIN || k == CH_EQUALS) {
            if (k == CH_EQUALS && arg.value == arg.key) {
                *p = 0;
                arg.value = p + 1;
            }
            ++p;
        }
        if (k == CH_SEPARATOR) *p++ = 0;
    }
    return list.numArgs;
}

int stdConffile_Read(void* buffer, size_t size) {
    tConffile& c = stdConffile_cur;
    if (!c.isOpen || !c.handle || !buffer) return 0;
    size_t got = stdPlatform_pHS->fileRead(c.handle, buffer, size);
    if (g_scramble) unscramble(static_cast<char*>(buffer), got);
    return got == size ? 1 : 0;
}

stdFile_t stdConffile_GetFileHandle() {
    return stdConffile_cur.handle;
}

int stdConffile_OpenWrite(const char* name) {
    if (g_writer || !name) return 0;
    stdFile_t handle = stdPlatform_pHS->fileOpen(name, "wb");
    if (!handle) return 0;
    g_writer = handle;
    copyName(g_writeName, name);
    g_state = g_scramble ? scrambleStart(name) : 0;
    g_scrambleValue = g_scramble ? scrambleValue(name) : 0;
    return 1;
}

void stdConffile_CloseWrite() {
    if (g_writer) stdPlatform_pHS->fileClose(g_writer);
    g_writer = 0;
    strcpy(g_writeName, "NOT_OPEN");
}

const char* stdConffile_GetWriteName() {
    return g_writeName;
}

int stdConffile_WriteString(const char* text) {
    if (!g_writer || !text) return 0;
    size_t len = strlen(text);
    return writeOut(text, len, len);
}

int stdConffile_Write(const void* buffer, size_t size) {
    if (!g_writer || !buffer) return 0;
    const char* data = static_cast<const char*>(buffer);
    const void* zero = memchr(data, 0, size);
    size_t end = zero ? (size_t)(static_cast<const char*>(zero) - data) : size;
    return writeOut(data, size, end);
}

int stdConffile_Printf(const char* format, ...) {
    if (!g_writer || !format) return 0;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(g_printBuffer, sizeof g_printBuffer, format, args);
    va_end(args);
    if (n < 0) return 0;
    size_t len = (size_t)n < sizeof g_printBuffer ? (size_t)n : sizeof g_printBuffer - 1;
    return writeOut(g_printBuffer, len, len);
}

void stdConffile_SetScramble(int on) {
    g_scramble = on ? 1 : 0;
}

int stdConffile_GetScramble() {
    return g_scramble;
}

int stdConffile_GetScrambleValue() {
    return g_scrambleValue;
}

int stdConffile_ScanLine(int want, const char* format, ...) {
    if (!stdConffile_ReadLine()) return 0;
    va_list args;
    va_start(args, format);
    int got = vsscanf(stdConffile_cur.line, format, args);
    va_end(args);
    return got == want;
}
