// The scanner of the script language (the parser is generated from
// veskCogYACC.y). It reads the rest of the open script file in pieces of at
// most 8192 bytes into a buffer of 16384 that is made once and kept. A token
// must fit the buffer; comments and blanks are dropped as they are read, so a
// comment of any length passes.
#include "Cog/veskCogYACC.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Cog/veskCogParse.h"
#include "General/stdPlatform.h"

int32_t veskCogYACC_lineNum = 1;

namespace {

constexpr size_t kBufferSize = 16384;
constexpr size_t kPiece = 8192;

struct Scanner {
    char* buf = nullptr;
    stdFile_t file = 0;
    size_t pos = 0;      // next byte
    size_t end = 0;      // bytes in the buffer
    size_t tokStart = 0; // first byte that must stay in the buffer
    int atEof = 0;
    int readFailed = 0;
    int tooLong = 0;
};
Scanner g_s;
char g_text[kBufferSize + 1]; // a token's text, NUL-terminated

// One read into the free room, after moving the kept bytes to the front.
void fill() {
    Scanner& s = g_s;
    if (s.tokStart > 0) {
        memmove(s.buf, s.buf + s.tokStart, s.end - s.tokStart);
        s.pos -= s.tokStart;
        s.end -= s.tokStart;
        s.tokStart = 0;
    }
    size_t room = kBufferSize - s.end;
    if (room == 0) {
        s.tooLong = 1;
        return;
    }
    size_t want = room < kPiece ? room : kPiece;
    size_t got = stdPlatform_pHS->fileRead(s.file, s.buf + s.end, want);
    if (got == 0) {
        if (!stdPlatform_pHS->fileAtEnd(s.file)) s.readFailed = 1;
        s.atEof = 1;
    }
    s.end += got;
}

// The byte k places after pos, or -1 at the end (of the file, or of what the
// buffer can hold for this token).
int peek(size_t k) {
    Scanner& s = g_s;
    while (s.pos + k >= s.end) {
        if (s.atEof || s.tooLong) return -1;
        fill();
    }
    return (unsigned char)s.buf[s.pos + k];
}

void drop(size_t n) {
    g_s.pos += n;
    g_s.tokStart = g_s.pos;
}

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
bool isIdentStart(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isIdentChar(int c) {
    return isIdentStart(c) || isDigit(c);
}
bool isHex(int c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Copies the n bytes at pos into g_text and consumes them.
const char* take(size_t n) {
    memcpy(g_text, g_s.buf + g_s.pos, n);
    g_text[n] = 0;
    drop(n);
    return g_text;
}

// A token the buffer cannot hold, or a read that failed, ends the compile
// with its line.
int failToken() {
    veskCogParse_Error(veskCogYACC_lineNum, g_s.tooLong ? "token too long" : "read error");
    return COGTOK_ERROR;
}

struct Keyword {
    const char* text;
    int token;
};
constexpr Keyword kKeywords[] = {
    {"if", COGTOK_IF},     {"else", COGTOK_ELSE},     {"while", COGTOK_WHILE},
    {"do", COGTOK_DO},     {"for", COGTOK_FOR},       {"goto", COGTOK_GOTO},
    {"call", COGTOK_CALL}, {"return", COGTOK_RETURN}, {"stop", COGTOK_RETURN},
    {"end", COGTOK_END},   {"break", COGTOK_BREAK},   {"continue", COGTOK_CONTINUE},
};

int scanNumber(tCogTokenValue* value) {
    if (peek(0) == '0' && (peek(1) == 'x' || peek(1) == 'X') && isHex(peek(2))) {
        size_t k = 2;
        uint32_t n = 0;
        for (int c; isHex(c = peek(k)); ++k)
            n = n * 16 + (uint32_t)(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        if (g_s.tooLong) return failToken();
        drop(k);
        value->i = (int32_t)n;
        return COGTOK_INT;
    }
    size_t k = 0;
    while (isDigit(peek(k))) ++k;
    size_t digits = k;
    bool isFloat = false;
    if (peek(k) == '.') {
        isFloat = true;
        ++k;
        while (isDigit(peek(k))) ++k;
    }
    int e = peek(k);
    if (e == 'e' || e == 'E') {
        int c = peek(k + 1);
        size_t at = (c == '+' || c == '-') ? k + 2 : k + 1;
        if (isDigit(peek(at))) {
            isFloat = true;
            k = at;
            while (isDigit(peek(k))) ++k;
        }
    }
    if (g_s.tooLong) return failToken();
    const char* text = take(k);
    if (isFloat) {
        value->f = strtof(text, nullptr);
        return COGTOK_FLOAT;
    }
    uint32_t n = 0;
    if (text[0] == '0' && digits > 1) {
        // A leading zero reads octal and stops at the first other digit.
        for (const char* p = text + 1; *p >= '0' && *p <= '7'; ++p)
            n = n * 8 + (uint32_t)(*p - '0');
        value->i = (int32_t)n;
    } else {
        uint64_t d = 0;
        for (const char* p = text; *p; ++p) {
            d = d * 10 + (uint64_t)(*p - '0');
            if (d > INT32_MAX) d = INT32_MAX + 1ull; // saturates below
        }
        value->i = d > INT32_MAX ? INT32_MAX : (int32_t)d;
    }
    return COGTOK_INT;
}

// A text between quotes; a backslash keeps the character after it. 0 when
// the quote is never closed (the quote alone is then skipped).
size_t quotedLength(int quote) {
    size_t k = 1;
    for (;;) {
        int c = peek(k);
        if (c < 0) return 0;
        if (c == '\\') {
            if (peek(k + 1) < 0) return 0;
            k += 2;
            continue;
        }
        ++k;
        if (c == quote) return k;
    }
}

void countLines(const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == n || text[i + 1] != '\n')))
            ++veskCogYACC_lineNum;
}

} // namespace

void veskCogYACC_Restart(stdFile_t file) {
    Scanner& s = g_s;
    if (!s.buf) s.buf = (char*)stdPlatform_pHS->memAlloc(kBufferSize);
    s.file = file;
    s.pos = s.end = s.tokStart = 0;
    s.atEof = s.readFailed = s.tooLong = 0;
    if (!s.buf) s.atEof = s.tooLong = 1; // nothing to read into
    veskCogYACC_lineNum = 1;
}

void veskCogYACC_Free() {
    if (g_s.buf) stdPlatform_pHS->memFree(g_s.buf);
    g_s = Scanner{};
}

int veskCogYACC_Lex(tCogTokenValue* value) {
    *value = tCogTokenValue{};
    for (;;) {
        g_s.tokStart = g_s.pos;
        int c = peek(0);
        if (c < 0) return g_s.readFailed || g_s.tooLong ? failToken() : COGTOK_END;
        // Blanks, line ends and comments go as they are read.
        if (c == '\n') {
            ++veskCogYACC_lineNum;
            drop(1);
            continue;
        }
        if (c == '\r') {
            ++veskCogYACC_lineNum;
            drop(peek(1) == '\n' ? 2 : 1);
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
            drop(1);
            continue;
        }
        if (c == '#' || (c == '/' && peek(1) == '/')) {
            while ((c = peek(0)) >= 0 && c != '\n' && c != '\r') drop(1);
            continue;
        }
        if (isIdentStart(c)) {
            size_t k = 1;
            while (isIdentChar(peek(k))) ++k;
            if (g_s.tooLong) return failToken();
            char* text = (char*)take(k);
            for (char* p = text; *p; ++p) *p = (char)tolower((unsigned char)*p);
            for (const Keyword& kw : kKeywords)
                if (strcmp(text, kw.text) == 0) return kw.token;
            value->i = veskCogParse_IdentifierSymbol(text);
            return COGTOK_IDENTIFIER;
        }
        if (isDigit(c) || (c == '.' && isDigit(peek(1)))) return scanNumber(value);
        if (c == '"' || c == '\'') {
            size_t n = quotedLength(c);
            if (g_s.tooLong) return failToken();
            if (n == 0) { // never closed: the quote is skipped like any stray character
                drop(1);
                continue;
            }
            const char* text = take(n);
            countLines(text, n);
            if (c == '"') {
                value->i = veskCogParse_StringConstant(text + 1, (int32_t)n - 2);
                return COGTOK_STRING;
            }
            veskCogParse_VectorConstant(text, value->v);
            return COGTOK_VECTOR;
        }
        int next = peek(1);
        struct Pair {
            char a, b;
            int token;
        };
        static constexpr Pair kPairs[] = {{'&', '&', COGTOK_AND}, {'|', '|', COGTOK_OR},
                                          {'<', '=', COGTOK_LE},  {'>', '=', COGTOK_GE},
                                          {'=', '=', COGTOK_EQ},  {'!', '=', COGTOK_NE}};
        for (const Pair& p : kPairs)
            if (c == p.a && next == p.b) {
                drop(2);
                return p.token;
            }
        if (strchr(";{},:=()[].&!~-+*/%<>^|", c) && c != 0) {
            drop(1);
            return c;
        }
        drop(1); // any other character separates nothing and is skipped
    }
}
