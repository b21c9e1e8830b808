#include "General/stdMemory.h"

#include <cstdlib>
#include <cstring>

#include "General/stdPlatform.h"

namespace {

constexpr uint16_t kAllocatedBit = 0x8000;
constexpr uint16_t kSizeMask = 0x7FFF;
constexpr uint32_t kChunkBlock = STDMEMORY_CHUNK_SIZE - STDMEMORY_HEADER_SIZE; // 31736

struct PoolHeader {
    uint16_t size;
    uint16_t prev;
    uint32_t pool;
};
struct HeapHeader {
    uint32_t size;
    uint32_t zero;
};
static_assert(sizeof(PoolHeader) == STDMEMORY_HEADER_SIZE);
static_assert(sizeof(HeapHeader) == STDMEMORY_HEADER_SIZE);

PoolHeader readHeader(const unsigned char* p) {
    PoolHeader h;
    memcpy(&h, p, sizeof h);
    return h;
}
void writeHeader(unsigned char* p, uint16_t size, uint16_t prev, uint32_t pool) {
    PoolHeader h{size, prev, pool};
    memcpy(p, &h, sizeof h);
}
void setPrev(unsigned char* p, uint16_t prev) {
    memcpy(p + 2, &prev, sizeof prev);
}

void warnBogus() {
    if (stdPlatform_pHS && stdPlatform_pHS->printWarning)
        stdPlatform_pHS->printWarning(
            "Attempting to dispose a bogus or already-disposed-of block!");
}

void* heapBlock(tMemoryPools* pools, size_t payload) {
    if (payload > UINT32_MAX - STDMEMORY_HEADER_SIZE) return nullptr;
    auto* raw = static_cast<unsigned char*>(pools->heapAlloc(payload + STDMEMORY_HEADER_SIZE));
    if (!raw) return nullptr;
    HeapHeader h{(uint32_t)(payload + STDMEMORY_HEADER_SIZE), 0};
    memcpy(raw, &h, sizeof h);
    return raw + STDMEMORY_HEADER_SIZE;
}

// Finds the largest free block above a bare header, the first among equals.
void findLargest(tMemoryPool* pool) {
    pool->largestBlock = nullptr;
    pool->largestFree = 0;
    uint16_t bestSize = STDMEMORY_HEADER_SIZE;
    for (unsigned char* p = pool->chunk;;) {
        PoolHeader h = readHeader(p);
        uint16_t s = h.size & kSizeMask;
        if (s == 0) break;
        if (!(h.size & kAllocatedBit) && s > bestSize) {
            bestSize = s;
            pool->largestBlock = p;
        }
        p += s;
    }
    if (pool->largestBlock) pool->largestFree = bestSize - STDMEMORY_HEADER_SIZE;
}

tMemoryPools g_defaultPools = {{}, malloc, free};

} // namespace

void stdMemory_InitPools(tMemoryPools* pools) {
    memset(pools->pools, 0, sizeof pools->pools);
    pools->heapAlloc = malloc;
    pools->heapFree = free;
}

tMemoryPools* stdMemory_GetDefaultPools() {
    return &g_defaultPools;
}

void* stdMemory_PoolAlloc(tMemoryPools* pools, size_t n) {
    if (n > STDMEMORY_SMALL_LIMIT) return heapBlock(pools, n);

    uint32_t m = (uint32_t)((n + STDMEMORY_GRAIN - 1) & ~(STDMEMORY_GRAIN - 1));
    uint32_t b = m + STDMEMORY_HEADER_SIZE;

    // First pool with a free block big enough. An entry without a chunk or
    // without any free block never qualifies, even for a zero-byte request.
    int index = -1;
    for (int i = 0; i < STDMEMORY_POOL_COUNT; ++i) {
        tMemoryPool* e = &pools->pools[i];
        if (!e->inUse) break;
        if (e->chunk && e->largestBlock && e->largestFree >= m) {
            index = i;
            break;
        }
    }

    if (index < 0) {
        for (int i = 0; i < STDMEMORY_POOL_COUNT; ++i) {
            if (!pools->pools[i].inUse || !pools->pools[i].chunk) {
                index = i;
                break;
            }
        }
        if (index < 0) return heapBlock(pools, m);
        auto* chunk = static_cast<unsigned char*>(pools->heapAlloc(STDMEMORY_CHUNK_SIZE));
        if (!chunk) return heapBlock(pools, m);
        tMemoryPool* e = &pools->pools[index];
        uint32_t ref = (uint32_t)index + 1;
        writeHeader(chunk, (uint16_t)kChunkBlock, 0, ref);
        writeHeader(chunk + kChunkBlock, 0, (uint16_t)kChunkBlock, ref);
        e->chunk = chunk;
        e->largestBlock = chunk;
        e->largestFree = kChunkBlock - STDMEMORY_HEADER_SIZE;
        e->inUse = 1;
    }

    tMemoryPool* e = &pools->pools[index];
    uint32_t ref = (uint32_t)index + 1;

    // Best fit: the smallest non-negative surplus, first in address order.
    // The same walk notes the largest other free block, so that taking the
    // pool's largest block rarely needs a second walk to find the next one.
    unsigned char* best = nullptr;
    uint16_t bestDiff = (uint16_t)STDMEMORY_CHUNK_SIZE;
    unsigned char* other = nullptr; // largest free block seen so far, first among equals
    uint16_t otherSize = STDMEMORY_HEADER_SIZE;
    bool complete = true;
    for (unsigned char* p = e->chunk;;) {
        PoolHeader h = readHeader(p);
        uint16_t s = h.size & kSizeMask;
        if (s == 0) break;
        if (!(h.size & kAllocatedBit)) {
            uint16_t diff = (uint16_t)(s - b);
            if (diff < bestDiff) {
                // The block that loses the lead goes back among the others.
                if (best) {
                    uint16_t bs = readHeader(best).size;
                    if (bs > otherSize || (bs == otherSize && best < other)) {
                        other = best;
                        otherSize = bs;
                    }
                }
                best = p;
                bestDiff = diff;
                if (diff == 0) {
                    complete = false; // nothing can beat an exact fit
                    break;
                }
            } else if (s > otherSize) {
                other = p;
                otherSize = s;
            }
        }
        p += s;
    }
    if (!best) return heapBlock(pools, m); // the hint lied; never expected

    PoolHeader h = readHeader(best);
    uint16_t s = h.size;
    uint16_t rest = 0;
    if (s > b) {
        rest = (uint16_t)(s - b);
        writeHeader(best, (uint16_t)(b | kAllocatedBit), h.prev, ref);
        writeHeader(best + b, rest, (uint16_t)b, ref);
        setPrev(best + s, rest);
    } else {
        writeHeader(best, (uint16_t)(s | kAllocatedBit), h.prev, ref);
    }
    if (best == e->largestBlock) {
        if (!complete) {
            findLargest(e);
        } else {
            // The largest is now either the remainder or the largest other
            // block; of equal sizes the one nearer the chunk start.
            unsigned char* remainder = rest > STDMEMORY_HEADER_SIZE ? best + b : nullptr;
            if (remainder &&
                (rest > otherSize || (rest == otherSize && (!other || remainder < other)))) {
                e->largestBlock = remainder;
                e->largestFree = rest - STDMEMORY_HEADER_SIZE;
            } else if (other) {
                e->largestBlock = other;
                e->largestFree = otherSize - STDMEMORY_HEADER_SIZE;
            } else {
                e->largestBlock = nullptr;
                e->largestFree = 0;
            }
        }
    }
    return best + STDMEMORY_HEADER_SIZE;
}

void stdMemory_PoolFree(tMemoryPools* pools, void* block) {
    unsigned char* start = static_cast<unsigned char*>(block) - STDMEMORY_HEADER_SIZE;
    PoolHeader h = readHeader(start);
    if (h.pool == 0) {
        pools->heapFree(start);
        return;
    }
    if (!(h.size & kAllocatedBit) || h.pool > (uint32_t)STDMEMORY_POOL_COUNT) {
        warnBogus();
        return;
    }
    tMemoryPool* e = &pools->pools[h.pool - 1];
    if (!e->chunk || start < e->chunk || start >= e->chunk + kChunkBlock) {
        warnBogus();
        return;
    }

    uint32_t c = h.size & kSizeMask;
    PoolHeader next = readHeader(start + c);
    if (!(next.size & kAllocatedBit)) c += next.size; // the end mark adds 0
    uint16_t prevSize = h.prev;
    if (h.prev != 0) {
        unsigned char* prev = start - h.prev;
        PoolHeader ph = readHeader(prev);
        if (!(ph.size & kAllocatedBit)) {
            c += ph.size;
            start = prev;
            prevSize = ph.prev;
        }
    }
    writeHeader(start, (uint16_t)c, prevSize, h.pool);
    setPrev(start + c, (uint16_t)c);

    if (c - STDMEMORY_HEADER_SIZE > e->largestFree) {
        if (c == kChunkBlock) {
            pools->heapFree(e->chunk);
            e->chunk = nullptr;
            e->largestBlock = nullptr;
            e->largestFree = 0;
        } else {
            e->largestBlock = start;
            e->largestFree = c - STDMEMORY_HEADER_SIZE;
        }
    }
}

void* stdMemory_PoolRealloc(tMemoryPools* pools, void* block, size_t n) {
    if (!block) return stdMemory_PoolAlloc(pools, n);
    if (n == 0) {
        stdMemory_PoolFree(pools, block);
        return nullptr;
    }
    void* grown = stdMemory_PoolAlloc(pools, n);
    if (!grown) return nullptr;
    tMemoryBlockInfo info;
    stdMemory_GetBlockInfo(block, &info);
    size_t old = info.size - STDMEMORY_HEADER_SIZE;
    memcpy(grown, block, n < old ? n : old);
    stdMemory_PoolFree(pools, block);
    return grown;
}

void stdMemory_GetBlockInfo(const void* block, tMemoryBlockInfo* info) {
    const unsigned char* p = static_cast<const unsigned char*>(block) - STDMEMORY_HEADER_SIZE;
    PoolHeader h = readHeader(p);
    if (h.pool == 0) {
        HeapHeader hh;
        memcpy(&hh, p, sizeof hh);
        *info = {0, hh.size, 0, 1, -1};
    } else {
        *info = {1, (uint32_t)(h.size & kSizeMask), h.prev, (h.size & kAllocatedBit) ? 1 : 0,
                 (int)h.pool - 1};
    }
}

int stdMemory_CheckPool(tMemoryPools* pools, int index) {
    tMemoryPool* e = &pools->pools[index];
    if (!e->chunk) return e->largestBlock == nullptr && e->largestFree == 0;
    uint32_t total = 0;
    uint16_t prev = 0;
    bool lastFree = false;
    for (unsigned char* p = e->chunk;;) {
        PoolHeader h = readHeader(p);
        uint16_t s = h.size & kSizeMask;
        if (h.prev != prev || h.pool != (uint32_t)index + 1) return 0;
        if (s == 0) break;
        bool isFree = !(h.size & kAllocatedBit);
        if (isFree && lastFree) return 0; // neighbours should have merged
        lastFree = isFree;
        total += s;
        if (s % STDMEMORY_GRAIN || total > kChunkBlock) return 0;
        prev = s;
        p += s;
    }
    if (total != kChunkBlock) return 0;
    // The hint may name any of several equally large blocks.
    tMemoryPool copy = *e;
    findLargest(&copy);
    if (copy.largestFree != e->largestFree) return 0;
    if (!e->largestBlock) return copy.largestBlock == nullptr;
    PoolHeader lh = readHeader(e->largestBlock);
    return !(lh.size & kAllocatedBit) && lh.size == e->largestFree + STDMEMORY_HEADER_SIZE;
}

// The pools take no lock: only the thread that started the platform
// allocates (stdPlatform_IsMainThread).
void* stdMemory_Alloc(size_t size) {
    STD_DEBUG_ASSERT(stdPlatform_IsMainThread());
    return stdMemory_PoolAlloc(&g_defaultPools, size);
}
void stdMemory_Free(void* block) {
    STD_DEBUG_ASSERT(stdPlatform_IsMainThread());
    stdMemory_PoolFree(&g_defaultPools, block);
}
void* stdMemory_Realloc(void* block, size_t size) {
    STD_DEBUG_ASSERT(stdPlatform_IsMainThread());
    return stdMemory_PoolRealloc(&g_defaultPools, block, size);
}

// ---------------------------------------------------------------------------
// Block tracker

namespace {

constexpr uint32_t kGuard = 0x12345678;

struct TrackHeader {
    uint32_t number;
    uint32_t size;
    TrackHeader* self;
    const char* file;
    int line;
    TrackHeader* prev;
    TrackHeader* next;
    uint32_t guard;
};
constexpr size_t kTrackHeader = (sizeof(TrackHeader) + 7) & ~(size_t)7;
constexpr size_t kTrackExtra = kTrackHeader + sizeof(uint32_t);

struct Tracker {
    uint32_t liveBytes, liveBlocks, peakBytes;
    bool on, armed;
    TrackHeader* head;
} g_tracker;

void addBytes(int64_t delta) {
    g_tracker.liveBytes = (uint32_t)((int64_t)g_tracker.liveBytes + delta);
    if (g_tracker.liveBytes >= g_tracker.peakBytes) g_tracker.peakBytes = g_tracker.liveBytes;
}

void writeTail(TrackHeader* t) {
    uint32_t guard = kGuard;
    memcpy(reinterpret_cast<unsigned char*>(t) + kTrackHeader + t->size, &guard, sizeof guard);
}

} // namespace

int stdMemory_Startup() {
    g_tracker.liveBytes = g_tracker.liveBlocks = g_tracker.peakBytes = 0;
    g_tracker.armed = false;
    g_tracker.on = true;
    return 1;
}

void stdMemory_Shutdown() {
    g_tracker.on = false;
}

int stdMemory_Lock() {
    if (g_tracker.armed) return 0;
    g_tracker.armed = true;
    return 1;
}

int stdMemory_Dump() {
    if (!g_tracker.armed) return 0;
    tPrintFunc print = stdPlatform_pHS->printError;
    if (print && (g_tracker.head || g_tracker.liveBytes)) {
        print("File\tLine\tSize\tNumber\n\n");
        for (TrackHeader* t = g_tracker.head; t; t = t->next)
            print("%s\t%d\t%d\t%d\n\n", t->file ? t->file : "", t->line, (int)t->size,
                  (int)t->number);
    }
    g_tracker.armed = false;
    return 0;
}

void* stdMemory_TrackAlloc(size_t size, const char* file, int line) {
    if (size > UINT32_MAX - kTrackExtra) return nullptr;
    auto* t = static_cast<TrackHeader*>(stdPlatform_pHS->memAlloc(size + kTrackExtra));
    if (!t) return nullptr;
    t->number = g_tracker.liveBlocks;
    t->size = (uint32_t)size;
    t->self = t;
    t->file = file;
    t->line = line;
    t->guard = kGuard;
    t->prev = nullptr;
    t->next = g_tracker.head;
    if (g_tracker.head) g_tracker.head->prev = t;
    g_tracker.head = t;
    unsigned char* payload = reinterpret_cast<unsigned char*>(t) + kTrackHeader;
    memset(payload, 0xCC, size);
    writeTail(t);
    addBytes((int64_t)size);
    ++g_tracker.liveBlocks;
    return payload;
}

void stdMemory_TrackFree(void* block) {
    auto* t = reinterpret_cast<TrackHeader*>(static_cast<unsigned char*>(block) - kTrackHeader);
    memset(block, 0xDD, t->size);
    if (t->prev)
        t->prev->next = t->next;
    else
        g_tracker.head = t->next;
    if (t->next) t->next->prev = t->prev;
    addBytes(-(int64_t)t->size);
    --g_tracker.liveBlocks;
    stdPlatform_pHS->memFree(t);
}

void* stdMemory_TrackRealloc(void* block, size_t size, const char* file, int line) {
    if (!block) return stdMemory_TrackAlloc(size, file, line);
    if (size == 0) {
        stdMemory_TrackFree(block);
        return nullptr;
    }
    if (size > UINT32_MAX - kTrackExtra) return nullptr;
    auto* old = reinterpret_cast<TrackHeader*>(static_cast<unsigned char*>(block) - kTrackHeader);
    uint32_t oldSize = old->size;
    auto* t = static_cast<TrackHeader*>(stdPlatform_pHS->memRealloc(old, size + kTrackExtra));
    if (!t) return nullptr;
    t->size = (uint32_t)size;
    t->file = file;
    t->line = line;
    t->self = t;
    t->guard = kGuard;
    writeTail(t);
    if (t->prev)
        t->prev->next = t;
    else
        g_tracker.head = t;
    if (t->next) t->next->prev = t;
    addBytes((int64_t)size - (int64_t)oldSize);
    return reinterpret_cast<unsigned char*>(t) + kTrackHeader;
}

void stdMemory_GetTrackerStats(tMemoryTrackerStats* stats) {
    stats->liveBytes = g_tracker.liveBytes;
    stats->liveBlocks = g_tracker.liveBlocks;
    stats->peakBytes = g_tracker.peakBytes;
}
