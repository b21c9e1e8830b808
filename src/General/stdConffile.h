// The text-file reader every text format goes through, and the text writer.
//
// One process-wide reader keeps a current file and suspends it on a stack
// when another file is opened (an include read in the middle of a file). It
// reads logical lines: lines that begin with a line end, "#" or ";" are
// skipped, text from the first "#" on is dropped, a line continues on the
// next one when a backslash stands right before its line end or two
// characters before the end of what is left after the cut at "#" (as in
// "name=a \ # note"), though a line without a line end never does; LF and
// CRLF line ends are alike, and lines are lower-cased unless the caller asks
// otherwise. Parsers then read the current line, its number and its
// key=value arguments straight from `stdConffile_cur`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "General/stdHost.h"

enum {
    STDCONFFILE_LINE_SIZE = 2048,
    STDCONFFILE_MAX_ARGS = 256,
    STDCONFFILE_MAX_DEPTH = 20, // suspended files
    STDCONFFILE_NAME_SIZE = 128,
};

struct tConffileArg {
    char* key;
    char* value; // the key itself when the token holds no "="
};

struct tConffileArgList {
    int32_t numArgs;
    tConffileArg args[STDCONFFILE_MAX_ARGS];
};

// The current file: what parsers read after every ReadLine or ReadArgs.
struct tConffile {
    char fileName[STDCONFFILE_NAME_SIZE];
    stdFile_t handle; // 0 for none (also for the "none" file)
    int32_t isOpen;
    int32_t lineNum; // physical lines read, skipped ones included
    int32_t atEnd;   // a read has met the end of the file
    char* line;      // the current logical line (STDCONFFILE_LINE_SIZE bytes)
    tConffileArgList args;
};

extern tConffile stdConffile_cur;

// Opens the file (C mode "r") and makes it current, suspending the current
// one. The name "none" opens nothing and reads as an empty file. 0 when the
// file does not open or 20 files are suspended already; the current file then
// stays current.
int stdConffile_Open(const char* name);
int stdConffile_OpenMode(const char* name, const char* mode);
// Closes the current file and resumes the suspended one below it.
void stdConffile_Close();

// 1 with the next logical line in stdConffile_cur.line, 0 at end of file.
int stdConffile_ReadLineEx(int lowerCase);
int stdConffile_ReadLine();
// 1 with the next line that holds an argument, split into the list.
int stdConffile_ReadArgs();
// Reads the next logical line (lower-cased) and matches it with sscanf:
// 1 when a line was there and all `want` conversions were made.
int stdConffile_ScanLine(int want, const char* format, ...) __attribute__((format(scanf, 2, 3)));
// Splits the writable string at runs of ", \t\n\r" into key=value pairs (the
// first "=" of a token splits it) and replaces the argument list. Tokens past
// the 256th are ignored. Gives the count.
int stdConffile_SplitArgs(char* text);
// 1 when exactly `size` bytes were read from the current file.
int stdConffile_Read(void* buffer, size_t size);
stdFile_t stdConffile_GetFileHandle();

// The writer: one file at a time, opened "wb", independent of the reader.
int stdConffile_OpenWrite(const char* name);
void stdConffile_CloseWrite();
const char* stdConffile_GetWriteName();
int stdConffile_WriteString(const char* text);
int stdConffile_Write(const void* buffer, size_t size);
int stdConffile_Printf(const char* format, ...) STD_PRINTF_LIKE(1, 2);

// Character scrambling for the files the game keeps from casual editing. It
// applies to reads and writes of files opened while it is on; the reader and
// the writer share its state, so a scrambled read and a scrambled write are
// never interleaved.
void stdConffile_SetScramble(int on);
int stdConffile_GetScramble();
// The one-byte value of the file opened last (for reading or writing) while
// scrambling was on, from its lower-cased base name; 0 otherwise. Files
// that hide numbers combine them with it.
int stdConffile_GetScrambleValue();
