// Bounded string helpers, 8-bit <-> 16-bit conversion, and the formatter for
// the 16-bit text of the user interface.
//
// 16-bit text is char16_t. Widening maps each byte 0..255 to the same value;
// narrowing keeps 0..255 and puts '?' for anything else. Every bounded
// operation takes the size of its output buffer in characters and always
// leaves a terminated string in it.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "General/stdHost.h"

char* stdString_Duplicate(const char* text);
int stdString_Format(char* buffer, int size, const char* format, ...) STD_PRINTF_LIKE(3, 4);
void stdString_ToLower(char* text);

// Skips leading delimiters and copies the token that follows into the buffer
// (which is emptied first; null: nothing is copied), cut to size - 1
// characters. Gives the delimiter that ends the token, to be passed back in
// for the next one, or null when the token runs to the end of the text.
const char* stdString_GetToken(const char* text, char* buffer, int size, const char* delimiters);
// Copies the text between the first two double quotes (cut to size - 1).
// Gives the position just after the closing quote, or null with an empty
// buffer when the text holds fewer than two quotes.
const char* stdString_GetQuoted(const char* text, char* buffer, int size);

// Converts at most size - 1 characters, stopping at the terminator, and
// always terminates. Gives the number of characters converted.
int stdString_CharToWide(char16_t* out, const char* text, int size);
int stdString_WideToChar(char* out, const char16_t* text, int size);
char16_t* stdString_NewWideFromChar(const char* text);
char* stdString_NewCharFromWide(const char16_t* text);

int stdString_WideLength(const char16_t* text);
// Bounded copy: at most size - 1 characters, always terminated.
char16_t* stdString_WideCopy(char16_t* out, int size, const char16_t* text);
int stdString_WideCompare(const char16_t* a, const char16_t* b);
// Removes count characters at the position (fewer when the text ends first);
// nothing when the position is at or past the end.
void stdString_WideDelete(char16_t* text, int position, int count);
// Inserts the text at the position (a position past the end appends), moving
// the rest right; whatever no longer fits in size - 1 characters is cut, and
// the buffer is always terminated.
void stdString_WideInsert(char16_t* buffer, int size, int position, const char16_t* text);

// Formats 16-bit text with the conversions of the Windows wide printf: %s is
// a 16-bit string, %S an 8-bit one (%hs and %ls also work), %c a 16-bit
// character, %C an 8-bit one; numbers as printf. %n writes nothing. At most
// size - 1 characters, always terminated; gives the characters written.
int stdString_WideFormat(char16_t* out, int size, const char16_t* format, ...);
int stdString_WideFormatV(char16_t* out, int size, const char16_t* format, va_list args);

// A format that comes from data (a translated text, a script string) may be
// used only when its conversions are exactly the expected ones, in order:
// `conversions` lists their letters, e.g. "sd" for one string and one number.
// '%%' is not a conversion; '*' widths and '%n' never match, nor does a
// length that widens what a number conversion reads ("%ld", "%Lf").
int stdString_FormatMatches(const char* format, const char* conversions);
int stdString_WideFormatMatches(const char16_t* format, const char* conversions);

// ---- Numbers read from text ----------------------------------------------
//
// The C library's readings of numbers, quicker on the plain decimals that
// level and script files are made of: each gives exactly what its library
// function gives (value, end, errno) and hands any text it does not read
// quickly over to that function.
float stdString_ToFloat(const char* text, char** end);            // strtof
long long stdString_ToInt(const char* text, char** end);          // strtoll, base 10
unsigned long long stdString_ToHex(const char* text, char** end); // strtoull, base 16
// vsscanf and sscanf. Whitespace, literal characters and the conversions
// %d, %lld, %x, %f and %s (with a width) are read here; a format with any
// other, or a number the quick readers do not take, is read by vsscanf.
int stdString_ScanV(const char* text, const char* format, va_list args);
int stdString_Scan(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));
// The quick reading alone: -2 where it hands over (test hook).
int stdString_ScanQuick(const char* text, const char* format, va_list args);
