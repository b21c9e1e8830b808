#include "General/stdHost.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <malloc.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

#include "General/stdConsole.h"
#include "General/stdMemory.h"
#include "General/stdPlatform.h"

namespace {

constexpr int kPrintBufferSize = 2048;
constexpr int kAssertBufferSize = 512;

// The movie reader thread may print too; each thread formats into its own
// buffer so that two messages never interleave inside one.
thread_local char t_printBuffer[kPrintBufferSize];
thread_local char t_reportBuffer[kPrintBufferSize];

bool g_inAssert = false;
tAssertBoxFunc g_assertBox = nullptr;

uint64_t monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// Taken during static initialisation, so the clock counts from program start.
const uint64_t g_clockStart = monotonicMs();

FILE* asFile(stdFile_t file) {
    return reinterpret_cast<FILE*>(file);
}

// Copies the mode without 't': text mode is the C library's default here, and
// line ends are handled by the readers.
void copyMode(char* out, size_t outSize, const char* mode) {
    size_t n = 0;
    for (const char* p = mode; *p && n + 1 < outSize; ++p)
        if (*p != 't') out[n++] = *p;
    out[n] = 0;
}

// ---------------------------------------------------------------------------
// Case-insensitive path resolution with a cache of directory listings. The
// cache lives on the C heap: it belongs to the host layer beneath memAlloc.

struct DirListing {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime = {};
    timespec listedAt = {};
    std::unordered_set<std::string> exact;
    std::unordered_map<std::string, std::string> folded; // lower case -> real name
};

constexpr size_t kMaxCachedDirs = 512;

std::mutex g_dirMutex;

// Made on first use: a benchmark's set-up starts the engine from a static
// constructor in another file, which may resolve a path before this file's
// own statics are made.
std::unordered_map<std::string, DirListing>& dirs() {
    static std::unordered_map<std::string, DirListing> listings;
    return listings;
}

std::string foldCase(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return r;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A listing taken within the same timestamp tick as the folder's last change
// may miss an entry made in that tick without the time changing ("racy"), so a
// miss in such a listing reads the folder again.
bool isRacy(const DirListing& d) {
    int64_t listed = (int64_t)d.listedAt.tv_sec * 1000000000 + d.listedAt.tv_nsec;
    int64_t changed = (int64_t)d.mtime.tv_sec * 1000000000 + d.mtime.tv_nsec;
    return listed - changed < 2000000000;
}

bool readListing(const std::string& dir, const struct stat& st, DirListing* out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    DirListing fresh;
    fresh.dev = st.st_dev;
    fresh.ino = st.st_ino;
    fresh.mtime = st.st_mtim;
    clock_gettime(CLOCK_REALTIME, &fresh.listedAt);
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string key = foldCase(name);
        auto it = fresh.folded.find(key);
        // Several names equal without case: the lowest in byte order wins, so
        // the choice does not depend on the file system's order.
        if (it == fresh.folded.end())
            fresh.folded.emplace(key, name);
        else if (name < it->second)
            it->second = name;
        fresh.exact.insert(std::move(name));
    }
    closedir(d);
    *out = std::move(fresh);
    return true;
}

// The real name of `component` inside the real folder `dir`, or false.
bool findInDir(const std::string& dir, const std::string& component, std::string* real) {
    const std::string& path = dir.empty() ? std::string(".") : dir;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::lock_guard<std::mutex> lock(g_dirMutex);
    auto it = dirs().find(path);
    bool fresh = false;
    if (it == dirs().end() || it->second.dev != st.st_dev || it->second.ino != st.st_ino ||
        !sameTime(it->second.mtime, st.st_mtim)) {
        if (dirs().size() >= kMaxCachedDirs) dirs().clear();
        DirListing listing;
        if (!readListing(path, st, &listing)) return false;
        it = dirs().insert_or_assign(path, std::move(listing)).first;
        fresh = true;
    }
    for (;;) {
        const DirListing& d = it->second;
        const std::string* hit = nullptr;
        if (d.exact.count(component)) {
            hit = &component;
        } else {
            auto f = d.folded.find(foldCase(component));
            if (f != d.folded.end()) hit = &f->second;
        }
        // A racy listing may also still hold a name that is gone.
        struct stat entry;
        if (hit && (fresh || !isRacy(d) || lstat((path + "/" + *hit).c_str(), &entry) == 0)) {
            *real = *hit;
            return true;
        }
        if (fresh || !isRacy(d)) return false;
        DirListing listing;
        if (!readListing(path, st, &listing)) return false;
        it->second = std::move(listing);
        fresh = true;
    }
}

std::string slashed(const char* name) {
    std::string s = name;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

bool isWriteMode(const char* mode) {
    return strchr(mode, 'w') || strchr(mode, 'a');
}

FILE* openFile(const char* path, const char* mode) {
    FILE* f = fopen(path, mode);
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

} // namespace

int stdHost_ResolvePath(const char* name, char* out, size_t size) {
    if (!name || !out || size == 0) return 0;
    out[0] = 0;
    std::string path = slashed(name);
    std::string result = path[0] == '/' ? "/" : "";
    bool ok = true;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty() || component == ".") continue;
        if (!result.empty() && result.back() != '/') result += '/';
        std::string real;
        if (component == ".." || !ok || !findInDir(result, component, &real)) {
            // Kept as given: missing here means every later component is too.
            if (component != ".." && pos < path.size()) ok = false;
            result += component;
        } else {
            result += real;
        }
    }
    if (result.empty()) result.push_back('.');
    if (result.size() + 1 > size) return 0;
    memcpy(out, result.c_str(), result.size() + 1);
    return ok ? 1 : 0;
}

void stdHost_PathChanged(const char* realPath) {
    if (!realPath) return;
    std::string path = slashed(realPath);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    std::string parent =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
    std::lock_guard<std::mutex> lock(g_dirMutex);
    dirs().erase(parent);
    for (auto it = dirs().begin(); it != dirs().end();) {
        const std::string& key = it->first;
        bool below = key.size() >= path.size() && key.compare(0, path.size(), path) == 0 &&
                     (key.size() == path.size() || key[path.size()] == '/');
        it = below ? dirs().erase(it) : std::next(it);
    }
}

void stdHost_ForgetPaths() {
    std::lock_guard<std::mutex> lock(g_dirMutex);
    dirs().clear();
}

tHostServices* stdHost_Initialize(tHostServices* hs) {
    stdHost_FillServices(hs);
#ifdef M_TRIM_THRESHOLD
    // The pool allocator gives a wholly free chunk back to the C heap and
    // soon takes one again; were the heap trimmed in between, every new chunk
    // would fault its pages in afresh. Keep as much free heap as the pool
    // table can hold.
    mallopt(M_TRIM_THRESHOLD, (int)(STDMEMORY_POOL_COUNT * STDMEMORY_CHUNK_SIZE));
#endif
    return hs;
}

void stdHost_FillServices(tHostServices* hs) {
    hs->ticksPerSecond = 1000.0f;
    hs->printStatus = stdHost_DebugPrintf;
    hs->printInfo = stdHost_DebugPrintf;
    hs->printWarning = stdHost_DebugPrintf;
    hs->printError = stdHost_DebugPrintf;
    hs->printDebug = nullptr;
    hs->assertFailed = stdHost_Assert;
    hs->reserved = nullptr;
    hs->memAlloc = stdMemory_Alloc;
    hs->memFree = stdMemory_Free;
    hs->memRealloc = stdMemory_Realloc;
    hs->clockMs = stdHost_GetTickCount;
    hs->fileOpen = stdHost_FileOpen;
    hs->fileClose = stdHost_FileClose;
    hs->fileRead = stdHost_FileRead;
    hs->fileReadLine = stdHost_FileGets;
    hs->fileWrite = stdHost_FileWrite;
    hs->fileAtEnd = stdHost_FileEof;
    hs->fileTell = stdHost_FileTell;
    hs->fileSeek = stdHost_FileSeek;
    hs->fileSizeByName = stdHost_FileSize;
    hs->filePrintf = stdHost_FilePrintf;
    hs->fileReadWideLine = stdHost_FileGetws;
    hs->fileFlush = stdHost_FileFlush;
    hs->rawAlloc = stdHost_RawAlloc;
    hs->rawFree = stdHost_RawFree;
    hs->rawRealloc = stdHost_RawRealloc;
    hs->blockLock = stdHost_LockBlock;
    hs->blockUnlock = stdHost_UnlockBlock;
}

int stdHost_DebugPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(t_printBuffer, sizeof t_printBuffer, format, args);
    va_end(args);
    fputs(t_printBuffer, stderr);
    return 0;
}

int stdHost_ConsolePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(t_printBuffer, sizeof t_printBuffer, format, args);
    va_end(args);
    stdConsole_Write(t_printBuffer, 7);
    return 0;
}

const char* stdHost_SourceName(const char* file) {
    if (!file) return "";
    const char* name = file;
    for (const char* p = file; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

int stdHost_Report(tPrintFunc sink, const char* file, int line, const char* format, ...) {
    if (!sink) return 0;
    char* buf = t_reportBuffer;
    int used = snprintf(buf, kPrintBufferSize, "%s(%d): ", stdHost_SourceName(file), line);
    if (used < 0) used = 0;
    if (used < kPrintBufferSize - 1) {
        va_list args;
        va_start(args, format);
        vsnprintf(buf + used, (size_t)(kPrintBufferSize - used), format, args);
        va_end(args);
    }
    // The composed text goes out as an argument, never as a format.
    sink("%s", buf);
    return 0;
}

void stdHost_SetAssertBox(tAssertBoxFunc box) {
    g_assertBox = box;
}

void stdHost_Assert(const char* message, const char* file, int line) {
    if (g_inAssert) {
        fflush(nullptr);
        std::_Exit(1);
    }
    g_inAssert = true;
    char text[kAssertBufferSize];
    snprintf(text, sizeof text, "%s(%d):  %s\n", stdHost_SourceName(file), line,
             message ? message : "");
    tPrintFunc sink = stdPlatform_pHS ? stdPlatform_pHS->printError : nullptr;
    if (sink)
        sink("ASSERT: %s", text);
    else
        fprintf(stderr, "ASSERT: %s", text);
    if (g_assertBox) g_assertBox("Assert Handler", text);
    fflush(nullptr);
    std::_Exit(1);
}

void stdHost_AssertPrint(const char* message, const char* file, int line) {
    printf("[ASSERT] %s(%d): %s\n", file ? file : "", line, message ? message : "");
}

uint32_t stdHost_GetTickCount() {
    return (uint32_t)(monotonicMs() - g_clockStart);
}

stdFile_t stdHost_FileOpen(const char* name, const char* mode) {
    if (!name || !mode || !*name) return 0;
    char cmode[16];
    copyMode(cmode, sizeof cmode, mode);
    char real[4096];
    if (isWriteMode(cmode)) {
        // Resolved first, so that an existing file or folder under another
        // case is written rather than a second one beside it.
        if (!stdHost_ResolvePath(name, real, sizeof real)) return 0;
        FILE* f = openFile(real, cmode);
        if (f) stdHost_PathChanged(real);
        return reinterpret_cast<stdFile_t>(f);
    }
    // Reading: the name as it stands usually exists; resolve only on a miss.
    std::string plain = slashed(name);
    FILE* f = openFile(plain.c_str(), cmode);
    if (f || (errno != ENOENT && errno != ENOTDIR)) return reinterpret_cast<stdFile_t>(f);
    if (!stdHost_ResolvePath(name, real, sizeof real) || plain == real) return 0;
    return reinterpret_cast<stdFile_t>(openFile(real, cmode));
}

int stdHost_FileClose(stdFile_t file) {
    if (file) fclose(asFile(file));
    return 0;
}

size_t stdHost_FileRead(stdFile_t file, void* buffer, size_t size) {
    return fread(buffer, 1, size, asFile(file));
}

// A stream is read by one thread at a time (the text reader's rule), so the
// line read skips the stream lock that fgets takes on every call.
char* stdHost_FileGets(stdFile_t file, char* buffer, int size) {
    if (size < 1) return nullptr;
#ifdef __GLIBC__
    return fgets_unlocked(buffer, size, asFile(file));
#else
    return fgets(buffer, size, asFile(file));
#endif
}

size_t stdHost_FileWrite(stdFile_t file, const void* buffer, size_t size) {
    return fwrite(buffer, 1, size, asFile(file));
}

int stdHost_FileEof(stdFile_t file) {
    return feof(asFile(file));
}

int64_t stdHost_FileTell(stdFile_t file) {
    return ftello(asFile(file));
}

int stdHost_FileSeek(stdFile_t file, int64_t offset, int origin) {
    static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return fseeko(asFile(file), (off_t)offset, kWhence[origin]);
}

int64_t stdHost_FileSize(const char* name) {
    FILE* f = asFile(stdHost_FileOpen(name, "rb"));
    if (!f) return 0;
    int64_t size = 0;
    if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
    fclose(f);
    return size < 0 ? 0 : size;
}

int stdHost_FilePrintf(stdFile_t file, const char* format, ...) {
    char buf[kPrintBufferSize];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return 0;
    if (n > kPrintBufferSize - 1) n = kPrintBufferSize - 1;
    fwrite(buf, 1, (size_t)n, asFile(file));
    return 0;
}

int stdHost_FileFlush(stdFile_t file) {
    return file ? fflush(asFile(file)) : -1;
}

// 16-bit lines are stored as little-endian 16-bit units, one per character.
char16_t* stdHost_FileGetws(stdFile_t file, char16_t* buffer, int size) {
    if (size < 1) return nullptr;
    FILE* f = asFile(file);
    int n = 0;
    while (n < size - 1) {
        int lo = fgetc(f);
        if (lo == EOF) break;
        int hi = fgetc(f);
        if (hi == EOF) break; // a lone trailing byte is not a character
        char16_t c = (char16_t)(lo | (hi << 8));
        buffer[n++] = c;
        if (c == u'\n') break;
    }
    buffer[n] = 0;
    return n == 0 ? nullptr : buffer;
}

void* stdHost_RawAlloc(size_t size) {
    return malloc(size);
}
void stdHost_RawFree(void* block) {
    free(block);
}
void* stdHost_RawRealloc(void* block, size_t size) {
    return realloc(block, size);
}
void* stdHost_LockBlock(void* block) {
    return block;
}
void stdHost_UnlockBlock(void*) {}

// The guard header keeps the size in its first word but is 16 bytes long, so
// that the caller's bytes keep the heap's alignment.
namespace {
constexpr size_t kDebugHeader = 16;
}

void* stdHost_DebugAlloc(size_t size) {
    if (size > UINT32_MAX) return nullptr;
    auto* raw = static_cast<unsigned char*>(malloc(size + kDebugHeader));
    if (!raw) return nullptr;
    uint32_t size32 = (uint32_t)size;
    memcpy(raw, &size32, sizeof size32);
    memset(raw + kDebugHeader, 0xDD, size);
    return raw + kDebugHeader;
}

void stdHost_DebugFree(void* block) {
    if (!block) return;
    auto* raw = static_cast<unsigned char*>(block) - kDebugHeader;
    uint32_t size;
    memcpy(&size, raw, sizeof size);
    memset(raw, 0xBB, sizeof size);
    memset(raw + kDebugHeader, 0xBB, size);
    free(raw);
}

void* stdHost_DebugRealloc(void* block, size_t size) {
    if (!block) return stdHost_DebugAlloc(size);
    if (size > UINT32_MAX) return nullptr;
    auto* raw = static_cast<unsigned char*>(block) - kDebugHeader;
    uint32_t oldSize;
    memcpy(&oldSize, raw, sizeof oldSize);
    auto* grown = static_cast<unsigned char*>(realloc(raw, size + kDebugHeader));
    if (!grown) return nullptr;
    uint32_t size32 = (uint32_t)size;
    memcpy(grown, &size32, sizeof size32);
    if (size > oldSize) memset(grown + kDebugHeader + oldSize, 0xDD, size - oldSize);
    return grown + kDebugHeader;
}
