// The host record for fuzz targets: default services with silent message
// sinks, and files served from the one input in memory (every name opens
// it), so that loaders run at full speed without touching the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "General/stdPlatform.h"

namespace fuzzhost {

struct MemFile {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

inline MemFile g_file;
inline MemFile g_open;

inline int silent(const char*, ...) {
    return 0;
}

// An assert reached from file data is a finding.
[[noreturn]] inline void fail(const char* message, const char* file, int line) {
    fprintf(stderr, "assert from data: %s at %s(%d)\n", message, file, line);
    abort();
}

inline stdFile_t open(const char*, const char* mode) {
    if (!strchr(mode, 'r') || strchr(mode, '+')) return 0;
    g_open = g_file;
    g_open.pos = 0;
    return 1;
}
inline int close(stdFile_t) {
    return 0;
}
inline size_t read(stdFile_t, void* buffer, size_t size) {
    size_t left = g_open.size - g_open.pos;
    size_t n = size < left ? size : left;
    if (n) memcpy(buffer, g_open.data + g_open.pos, n);
    g_open.pos += n;
    return n;
}
inline int atEnd(stdFile_t) {
    return g_open.pos >= g_open.size;
}
inline int64_t tell(stdFile_t) {
    return (int64_t)g_open.pos;
}
inline int seek(stdFile_t, int64_t offset, int origin) {
    int64_t base = origin == SEEK_SET   ? 0
                   : origin == SEEK_CUR ? (int64_t)g_open.pos
                                        : (int64_t)g_open.size;
    int64_t at = base + offset;
    if (at < 0 || at > (int64_t)g_open.size) return -1;
    g_open.pos = (size_t)at;
    return 0;
}

// Installs the record once; every run then points the file at its input.
inline void use(const uint8_t* data, size_t size) {
    static tHostServices hs;
    static bool installed = false;
    if (!installed) {
        stdHost_Initialize(&hs);
        hs.printStatus = hs.printInfo = hs.printWarning = hs.printError = silent;
        hs.printDebug = silent;
        hs.assertFailed = fail;
        hs.fileOpen = open;
        hs.fileClose = close;
        hs.fileRead = read;
        hs.fileAtEnd = atEnd;
        hs.fileTell = tell;
        hs.fileSeek = seek;
        stdPlatform_Startup(&hs);
        installed = true;
    }
    g_file.data = data;
    g_file.size = size;
    g_file.pos = 0;
}

} // namespace fuzzhost
