// The host services record and its Linux defaults.
//
// Every module reaches memory, files, the clock and its diagnostics through
// one record of function entries. stdHost_Initialize fills it with the
// defaults below; any owner may later replace entries as long as the
// signature and result convention stay, which is how the resource manager puts
// its search paths behind every file access.
#pragma once

#include <cstddef>
#include <cstdint>

#define STD_PRINTF_LIKE(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// An opaque, non-zero file handle; 0 means failure. The default entries hand
// out C stdio streams.
using stdFile_t = intptr_t;

typedef int (*tPrintFunc)(const char* format, ...) STD_PRINTF_LIKE(1, 2);

struct tHostServices {
    float ticksPerSecond; // ticks of clockMs per second (1000)
    tPrintFunc printStatus;
    tPrintFunc printInfo;
    tPrintFunc printWarning;
    tPrintFunc printError;
    tPrintFunc printDebug; // may be null
    void (*assertFailed)(const char* message, const char* file, int line);
    void* reserved;

    void* (*memAlloc)(size_t size);
    void (*memFree)(void* block);
    void* (*memRealloc)(void* block, size_t size);

    uint32_t (*clockMs)();

    stdFile_t (*fileOpen)(const char* name, const char* mode);
    int (*fileClose)(stdFile_t file);
    size_t (*fileRead)(stdFile_t file, void* buffer, size_t size);
    char* (*fileReadLine)(stdFile_t file, char* buffer, int size);
    size_t (*fileWrite)(stdFile_t file, const void* buffer, size_t size);
    int (*fileAtEnd)(stdFile_t file);
    int64_t (*fileTell)(stdFile_t file);
    int (*fileSeek)(stdFile_t file, int64_t offset, int origin);
    int64_t (*fileSizeByName)(const char* name);
    int (*filePrintf)(stdFile_t file, const char* format, ...) STD_PRINTF_LIKE(2, 3);
    char16_t* (*fileReadWideLine)(stdFile_t file, char16_t* buffer, int size);
    int (*fileFlush)(stdFile_t file); // hands what was written to the system; 0 on success

    void* (*rawAlloc)(size_t size);
    void (*rawFree)(void* block);
    void* (*rawRealloc)(void* block, size_t size);
    void* (*blockLock)(void* block);
    void (*blockUnlock)(void* block);
};

// Fills every entry with the defaults and returns the record.
tHostServices* stdHost_Initialize(tHostServices* hs);
void stdHost_FillServices(tHostServices* hs);

// Message sinks. Text longer than 2048 characters is cut.
int stdHost_DebugPrintf(const char* format, ...) STD_PRINTF_LIKE(1, 2);
int stdHost_ConsolePrintf(const char* format, ...) STD_PRINTF_LIKE(1, 2);

// The error-report formatter: "file(line): message" handed to the sink as
// plain text, so a '%' in the message is printed as it stands. An empty sink
// prints nothing. Always 0.
int stdHost_Report(tPrintFunc sink, const char* file, int line, const char* format, ...)
    STD_PRINTF_LIKE(4, 5);

// The source file name without its folders (either separator).
const char* stdHost_SourceName(const char* file);

[[noreturn]] void stdHost_Assert(const char* message, const char* file, int line);
void stdHost_AssertPrint(const char* message, const char* file, int line);

// The window layer installs a message box here once it exists; until then an
// assert only prints.
using tAssertBoxFunc = void (*)(const char* title, const char* text);
void stdHost_SetAssertBox(tAssertBoxFunc box);

uint32_t stdHost_GetTickCount();

// Game paths use backslashes and are matched without regard to case. The
// file entries resolve such a path against the real folders one component at
// a time: an exact match wins, otherwise the first entry (in byte order) that
// equals it without regard to ASCII case. A last component that does not
// exist is kept as given, so a new file lands in the folder that exists under
// another case. Gives 1 with the real path in `out` when every folder on the
// way exists, 0 otherwise (or when the result does not fit).
int stdHost_ResolvePath(const char* name, char* out, size_t size);
// Directory listings are cached. The program's own creations and deletions
// report the real path they touched, so the listing of its folder (and any
// listing at or below the path) is read again on its next use; changes made
// by others are noticed through the folder's modification time.
void stdHost_PathChanged(const char* realPath);
void stdHost_ForgetPaths();

// Opens through the path resolution above. Directories never open as files.
stdFile_t stdHost_FileOpen(const char* name, const char* mode);
int stdHost_FileClose(stdFile_t file);
size_t stdHost_FileRead(stdFile_t file, void* buffer, size_t size);
char* stdHost_FileGets(stdFile_t file, char* buffer, int size);
size_t stdHost_FileWrite(stdFile_t file, const void* buffer, size_t size);
int stdHost_FileEof(stdFile_t file);
int64_t stdHost_FileTell(stdFile_t file);
int stdHost_FileSeek(stdFile_t file, int64_t offset, int origin);
int64_t stdHost_FileSize(const char* name);
int stdHost_FilePrintf(stdFile_t file, const char* format, ...) STD_PRINTF_LIKE(2, 3);
char16_t* stdHost_FileGetws(stdFile_t file, char16_t* buffer, int size);
int stdHost_FileFlush(stdFile_t file);

void* stdHost_RawAlloc(size_t size);
void stdHost_RawFree(void* block);
void* stdHost_RawRealloc(void* block, size_t size);
void* stdHost_LockBlock(void* block);
void stdHost_UnlockBlock(void* block);

// Guarded heap helpers, kept for hunting memory faults; nothing installs them.
void* stdHost_DebugAlloc(size_t size);
void stdHost_DebugFree(void* block);
void* stdHost_DebugRealloc(void* block, size_t size);
