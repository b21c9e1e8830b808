#include "Movie/FlarnStream.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Movie/ZBTFlarn.h"

namespace {

// Stands in the file word while a movie is served from memory.
constexpr stdFile_t kMemoryFile = -1;

// Ring positions are offsets from the block's start. The reading side writes
// the write position, the file and its position and size, skip, the restart
// position, restart, data ready, the end of the data and clears the open
// request; the consumer writes the read position, clears restart, data ready
// and skip, and makes requests.
struct tStream {
    uint8_t* block = nullptr;
    uint32_t ringSize = 0;
    uint32_t maxFrame = 0;
    std::atomic<uint32_t> writePos{0};
    std::atomic<uint32_t> readPos{0};
    uint32_t lastBlockSize = 0;
    int released = 0;
    std::atomic<uint32_t> skip{0};
    std::atomic<stdFile_t> file{0};
    std::atomic<int64_t> filePos{0};
    std::atomic<int64_t> fileSize{0};
    std::atomic<int> openRequest{0};
    char name[FLARNSTREAM_NAME_SIZE] = {};
    uint32_t startPos = 0;
    std::atomic<int> restart{0};
    std::atomic<uint32_t> restartPos{0};
    std::atomic<int> dataReady{0};
    // Where the data ends once the file has been read to its end (or the
    // movie in memory is all there is): the reading side advances the write
    // position by whole steps, past the last byte.
    std::atomic<int> ended{0};
    std::atomic<uint32_t> endPos{0};
    int firstRead = 0; // reading side: the next read is the first after a request
    tFlarnRetry retry = nullptr;
    int16_t users = 0;
};

tStream g;

bool realFile(stdFile_t f) {
    return f != 0 && f != kMemoryFile;
}

void closeFile() {
    stdFile_t f = g.file.exchange(0);
    if (realFile(f)) stdHost_FileClose(f);
}

// Bytes from the read position to `to`, across the wrap; equal means none.
uint32_t ahead(uint32_t r, uint32_t to) {
    return to >= r ? to - r : to + g.ringSize - r;
}

// The reading side carries out an open or reposition request.
void carryOut() {
    char name[FLARNSTREAM_NAME_SIZE];
    memcpy(name, g.name, sizeof name);
    uint32_t start = g.startPos;
    if (name[0]) {
        stdFile_t f = 0;
        int64_t size = -1;
        for (;;) {
            f = stdHost_FileOpen(name, "rb");
            if (f) {
                if (stdHost_FileSeek(f, 0, SEEK_END) == 0) size = stdHost_FileTell(f);
                if (size >= 0) break;
                stdHost_FileClose(f);
            }
            if (!g.retry || g.retry(1, name) != 0) {
                // Given up: go on with the file that was open, if any.
                g.openRequest.store(0);
                return;
            }
        }
        closeFile();
        g.fileSize.store(size);
        g.file.store(f);
    } else if (!realFile(g.file.load())) {
        // Nothing to reposition.
        g.openRequest.store(0);
        return;
    }
    stdFile_t f = g.file.load();
    int64_t at = start - start % FLARNSTREAM_SECTOR;
    stdHost_FileSeek(f, at, SEEK_SET);
    uint32_t w = g.writePos.load();
    g.filePos.store(at);
    g.skip.store(start % FLARNSTREAM_SECTOR);
    g.restartPos.store(w);
    g.dataReady.store(0);
    // A start at or past the end has no data to come.
    g.endPos.store(w);
    g.ended.store(at >= g.fileSize.load() ? 1 : 0);
    g.restart.store(1);
    g.openRequest.store(0);
    g.firstRead = 1;
}

} // namespace

int FlarnStream_New(uint32_t ringSize, uint32_t maxFrame) {
    if (g.users) {
        g.users++;
        return 0;
    }
    uint32_t ring = ringSize - ringSize % FLARNSTREAM_SECTOR;
    if (ring < 2 * FLARNSTREAM_SECTOR) {
        ZBTFlarn_ReportError("File Streamer:  A ring of %u bytes is too small\n", ringSize);
        return 1;
    }
    if (ZBTFlarn_Alloc(&g.block, (size_t)ringSize + maxFrame)) return 1;
    g.maxFrame = maxFrame;
    g.ringSize = ring;
    g.writePos.store(0);
    g.readPos.store(0);
    g.lastBlockSize = 0;
    g.released = 0;
    g.file.store(0);
    g.openRequest.store(0);
    g.restart.store(0);
    g.dataReady.store(0);
    g.ended.store(0);
    g.retry = nullptr;
    g.users = 1;
    return 0;
}

void FlarnStream_Free() {
    if (g.users <= 0 || --g.users > 0) return;
    closeFile();
    ZBTFlarn_FreeBlock(&g.block);
}

uint8_t* FlarnStream_GetBuffer() {
    return g.block;
}

uint32_t FlarnStream_GetRingSize() {
    return g.ringSize;
}

void FlarnStream_Reset() {
    g.writePos.store(0);
    g.readPos.store(0);
    g.restart.store(0);
    g.dataReady.store(0);
    g.ended.store(0);
    g.lastBlockSize = 0;
    g.skip.store(0);
    closeFile();
}

int FlarnStream_Open(const char* name, uint32_t start) {
    if (!name) name = "";
    size_t len = strnlen(name, FLARNSTREAM_NAME_SIZE);
    if (len >= FLARNSTREAM_NAME_SIZE) {
        ZBTFlarn_ReportError("File Streamer:  Movie file name too long\n");
        return 1;
    }
    memcpy(g.name, name, len + 1);
    g.startPos = start;
    g.openRequest.store(1);
    return 0;
}

void FlarnStream_Read(uint32_t step) {
    if (!g.block) return;
    if (g.openRequest.load()) carryOut();
    stdFile_t f = g.file.load();
    int64_t filePos = g.filePos.load(), fileSize = g.fileSize.load();
    if (!realFile(f) || filePos >= fileSize) {
        ZBTFlarn_Sleep(100);
        return;
    }
    const uint32_t sector = FLARNSTREAM_SECTOR;
    uint32_t r = g.readPos.load();
    uint32_t w = g.writePos.load();
    int64_t room;
    if (r > w) {
        room = (int64_t)r - w - sector;
        room = room > 0 ? room - room % sector : 0;
    } else if (r == 0) {
        room = g.ringSize - w > sector ? g.ringSize - w - sector : 0;
    } else {
        room = g.ringSize - w;
    }
    if (room < sector) {
        ZBTFlarn_Sleep(100);
        return;
    }
    int64_t limit = g.firstRead ? g.maxFrame : step;
    if (room > limit) room = limit;
    // Whole sectors, so that every read but the file's last stays aligned.
    room -= room % sector;
    if (room == 0) {
        ZBTFlarn_Sleep(100);
        return;
    }
    int64_t n = room < fileSize - filePos ? room : fileSize - filePos;
    size_t got = stdHost_FileRead(f, g.block + w, (size_t)n);
    if ((int64_t)got != n) {
        stdHost_FileSeek(f, filePos, SEEK_SET);
        if (g.retry) g.retry(0, nullptr);
        return;
    }
    g.filePos.store(filePos + room);
    if (filePos + room >= fileSize) {
        g.endPos.store((uint32_t)((w + n) % g.ringSize));
        g.ended.store(1);
    }
    w += (uint32_t)room;
    if (w >= g.ringSize) w = 0;
    g.writePos.store(w);
    if (g.restart.load()) g.dataReady.store(1);
    g.firstRead = 0;
}

int FlarnStream_Fetch(int64_t size, const uint8_t** block) {
    *block = nullptr;
    if (!g.block) return FLARNSTREAM_NOTYET;
    if (!g.file.load()) {
        // The request is looked at before the file again: the reading side
        // stores the file before it clears the request.
        int requested = g.openRequest.load();
        if (size < 0 || requested || g.file.load()) return FLARNSTREAM_NOTYET;
        ZBTFlarn_ReportError("File Streamer:  No movie file to read\n");
        return FLARNSTREAM_REFUSED;
    }
    if (size > (int64_t)g.maxFrame) {
        ZBTFlarn_ReportError("File Streamer:  Invalid frame size %ld\n", (long)size);
        return FLARNSTREAM_REFUSED;
    }
    uint32_t r = g.readPos.load();
    if (!g.released) {
        r += g.lastBlockSize;
        if (r >= g.ringSize) r -= g.ringSize;
        g.readPos.store(r);
        g.lastBlockSize = 0;
        g.released = 1;
    }
    if (size < 0) {
        if (g.restart.load()) {
            g.readPos.store(g.restartPos.load());
            g.lastBlockSize = 0;
        }
        g.released = 0;
        return FLARNSTREAM_NOTYET;
    }
    if (g.restart.load()) {
        uint32_t at = g.restartPos.load();
        g.restart.store(0);
        g.dataReady.store(0);
        g.readPos.store(at);
        g.lastBlockSize = 0;
        g.released = 0;
        return FLARNSTREAM_RESTARTED;
    }
    uint32_t skip = g.skip.load();
    int64_t n = size + skip;
    // The reading side keeps a sector free behind the read position's
    // sector, so more than this can never be in the ring at once; nor can
    // the spill area hold more than the largest frame.
    bool memory = g.file.load() == kMemoryFile;
    if (n > (int64_t)g.maxFrame ||
        (!memory && n > (int64_t)g.ringSize - FLARNSTREAM_SECTOR - r % FLARNSTREAM_SECTOR)) {
        ZBTFlarn_ReportError("File Streamer:  Invalid frame size %ld\n", (long)size);
        return FLARNSTREAM_REFUSED;
    }
    uint32_t w = g.writePos.load();
    if (g.ended.load()) w = g.endPos.load();
    if (n > (int64_t)ahead(r, w)) {
        if (g.ended.load() && !g.openRequest.load()) {
            ZBTFlarn_ReportError(
                "File Streamer:  The movie data ends before a block of %ld bytes\n", (long)size);
            return FLARNSTREAM_REFUSED;
        }
        return FLARNSTREAM_NOTYET;
    }
    g.lastBlockSize = (uint32_t)n;
    g.released = 0;
    if (r + n > g.ringSize) memcpy(g.block + g.ringSize, g.block, (size_t)(r + n - g.ringSize));
    if (skip) g.skip.store(0);
    *block = g.block + r + skip;
    return FLARNSTREAM_BLOCK;
}

int FlarnStream_IsRestarted() {
    return g.restart.load() && g.dataReady.load() ? 1 : 0;
}

void FlarnStream_UseMemory(uint32_t size) {
    if (!g.block) return;
    uint32_t end = size < g.ringSize ? size : g.ringSize - 1;
    g.openRequest.store(0);
    g.skip.store(0);
    g.readPos.store(0);
    g.writePos.store(end);
    g.endPos.store(end);
    g.ended.store(1);
    g.lastBlockSize = 0;
    closeFile();
    g.file.store(kMemoryFile);
    g.filePos.store(0);
    g.fileSize.store(0);
    g.restartPos.store(0);
    g.dataReady.store(1);
    g.restart.store(1);
}

void FlarnStream_SetRetryCallback(tFlarnRetry retry) {
    g.retry = retry;
}

int FlarnStream_GetFillPercent() {
    if (!realFile(g.file.load()) || g.filePos.load() >= g.fileSize.load() - FLARNSTREAM_SECTOR)
        return 100;
    return (int)((uint64_t)ahead(g.readPos.load(), g.writePos.load()) * 100 / g.ringSize);
}
