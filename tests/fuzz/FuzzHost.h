// The one host record of every fuzz target: default services with silent
// message sinks, an assert that is a finding (it aborts, so both the project's
// driver and libFuzzer report it), and files in memory. Each run starts with
// fuzzhost::use(data, size): from then on every name opens the input for
// reading, and files the loader writes (a copy it writes and reads back) are
// kept in memory under their names until the next run. Nothing touches the
// disk, so a run costs what the loader costs.
//
// The files are C streams over memory (fopencookie), so the host's default
// line, wide-line, end-of-file and print entries work on them unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "General/stdPlatform.h"

namespace fuzzhost {

struct Stream {
    std::string* bytes;
    int64_t pos;
    bool writable;
};

inline std::string g_input;
inline std::map<std::string, std::string> g_files;

inline int silent(const char*, ...) {
    return 0;
}

// An assert reached from file data is a finding.
[[noreturn]] inline void fail(const char* message, const char* file, int line) {
    fprintf(stderr, "assert from data: %s at %s(%d)\n", message, file, line);
    abort();
}

inline ssize_t streamRead(void* cookie, char* buffer, size_t size) {
    auto* s = static_cast<Stream*>(cookie);
    int64_t left = (int64_t)s->bytes->size() - s->pos;
    size_t n = left <= 0 ? 0 : (size_t)left < size ? (size_t)left : size;
    if (n) memcpy(buffer, s->bytes->data() + s->pos, n);
    s->pos += (int64_t)n;
    return (ssize_t)n;
}
inline ssize_t streamWrite(void* cookie, const char* buffer, size_t size) {
    auto* s = static_cast<Stream*>(cookie);
    if (!s->writable) return 0;
    if ((size_t)s->pos + size > s->bytes->size()) s->bytes->resize((size_t)s->pos + size);
    memcpy(&(*s->bytes)[(size_t)s->pos], buffer, size);
    s->pos += (int64_t)size;
    return (ssize_t)size;
}
inline int streamSeek(void* cookie, off64_t* offset, int whence) {
    auto* s = static_cast<Stream*>(cookie);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : (int64_t)s->bytes->size();
    int64_t at = base + *offset;
    if (at < 0) return -1;
    s->pos = at;
    *offset = at;
    return 0;
}
inline int streamClose(void* cookie) {
    delete static_cast<Stream*>(cookie);
    return 0;
}

inline stdFile_t open(const char* name, const char* mode) {
    if (!name || !mode) return 0;
    bool write = strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+');
    std::string* bytes = &g_input;
    auto known = g_files.find(name);
    if (known != g_files.end()) bytes = &known->second;
    if (write) {
        bytes = &g_files[name];
        if (strchr(mode, 'w')) bytes->clear();
    }
    auto* s = new Stream{bytes, strchr(mode, 'a') ? (int64_t)bytes->size() : 0, write};
    cookie_io_functions_t io = {
        .read = streamRead, .write = streamWrite, .seek = streamSeek, .close = streamClose};
    FILE* f = fopencookie(s, write ? "w+" : "r", io);
    if (!f) {
        delete s;
        return 0;
    }
    return reinterpret_cast<stdFile_t>(f);
}

inline int64_t sizeByName(const char* name) {
    auto known = g_files.find(name ? name : "");
    return (int64_t)(known != g_files.end() ? known->second.size() : g_input.size());
}

// Installs the record once and gives it.
inline tHostServices* install() {
    static tHostServices hs;
    static bool installed = false;
    if (!installed) {
        stdHost_Initialize(&hs);
        hs.printStatus = hs.printInfo = hs.printWarning = hs.printError = silent;
        hs.printDebug = silent;
        hs.assertFailed = fail;
        hs.fileOpen = open;
        hs.fileSizeByName = sizeByName;
        stdPlatform_Startup(&hs);
        installed = true;
    }
    return &hs;
}

// Targets written against the older FuzzFiles.h put their inputs into real
// files: the record then keeps the host's own file entries.
inline void useRealFiles() {
    tHostServices* hs = install();
    hs->fileOpen = stdHost_FileOpen;
    hs->fileSizeByName = stdHost_FileSize;
}

// Starts a run on the input: every name reads it, and no file is left from
// the last run.
inline void use(const uint8_t* data, size_t size) {
    install();
    g_files.clear();
    g_input.assign(reinterpret_cast<const char*>(data), data ? size : 0);
}

// A file of the run under its own name, and what a loader wrote (null when
// it wrote nothing under that name).
inline void putFile(const std::string& name, const std::string& bytes) {
    g_files[name] = bytes;
}
inline const std::string* file(const std::string& name) {
    auto known = g_files.find(name);
    return known == g_files.end() ? nullptr : &known->second;
}

// A real folder in memory where there is one (/dev/shm), for the one kind of
// file that goes around the host's file entries (the settings file, written
// in place through the operating system); removed at exit.
inline const std::string& realFolder() {
    static std::string dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string pattern = (base / "orvane-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        return pattern;
    }();
    static struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup;
    return dir;
}

} // namespace fuzzhost
