#include "General/stdMemory.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The game's allocator. Zero-initialised (its heap entries null, meaning
// malloc and free), so its table and index cost no file space.
tMemoryPools g_defaultPools;

void warnBogus() {
    if (stdPlatform_pHS && stdPlatform_pHS->printWarning)
        stdPlatform_pHS->printWarning(
            "Attempting to dispose a bogus or already-disposed-of block!");
}

void* heapAlloc(tMemoryPools* pools, size_t size) {
    return pools->heapAlloc ? pools->heapAlloc(size) : malloc(size);
}
void heapFree(tMemoryPools* pools, void* block) {
    if (pools->heapFree)
        pools->heapFree(block);
    else
        free(block);
}

void* heapBlock(tMemoryPools* pools, size_t payload) {
    if (payload > UINT32_MAX - STDMEMORY_HEADER_SIZE) return nullptr;
    auto* raw = static_cast<unsigned char*>(heapAlloc(pools, payload + STDMEMORY_HEADER_SIZE));
    if (!raw) return nullptr;
    HeapHeader h{(uint32_t)(payload + STDMEMORY_HEADER_SIZE), 0};
    memcpy(raw, &h, sizeof h);
    return raw + STDMEMORY_HEADER_SIZE;
}

// ---------------------------------------------------------------------------
// The free index of one pool. Blocks are named by chunk offset / 8 + 1, so a
// smaller name is a lower address and 0 names none.

constexpr uint32_t kBare = STDMEMORY_HEADER_SIZE;
constexpr uint32_t kLargestExact = STDMEMORY_SMALL_LIMIT + STDMEMORY_HEADER_SIZE; // 4104
constexpr int kBigClass = STDMEMORY_CLASS_COUNT - 1;

int classOf(uint32_t size) {
    return size <= kLargestExact ? (int)(size / STDMEMORY_GRAIN) - 2 : kBigClass;
}

struct FreeIndex {
    tMemoryFreeIndex* x;
    unsigned char* chunk;

    unsigned char* at(uint16_t ref) const { return chunk + (size_t)(ref - 1) * STDMEMORY_GRAIN; }
    uint16_t refOf(const unsigned char* p) const {
        return (uint16_t)((size_t)(p - chunk) / STDMEMORY_GRAIN + 1);
    }
    static uint16_t linkNext(const unsigned char* p) {
        uint16_t v;
        memcpy(&v, p + STDMEMORY_HEADER_SIZE, 2);
        return v;
    }
    static void setLinkNext(unsigned char* p, uint16_t v) {
        memcpy(p + STDMEMORY_HEADER_SIZE, &v, 2);
    }

    // Adds a free block of the given size in address order within its class.
    void add(unsigned char* p, uint32_t size) const {
        if (size == kBare) {
            ++x->numBare;
            return;
        }
        int c = classOf(size);
        uint16_t ref = refOf(p);
        uint16_t before = 0, after = x->first[c];
        while (after && after < ref) {
            before = after;
            after = linkNext(at(after));
        }
        setLinkNext(p, after);
        if (before)
            setLinkNext(at(before), ref);
        else
            x->first[c] = ref;
        x->nonEmpty[c >> 6] |= 1ull << (c & 63);
        x->nonEmptyWords |= (uint16_t)(1u << (c >> 6));
    }

    // Lists are short (a class holds few blocks of one chunk), so a block is
    // found from the head rather than kept with a link back.
    void remove(unsigned char* p, uint32_t size) const {
        if (size == kBare) {
            --x->numBare;
            return;
        }
        int c = classOf(size);
        uint16_t ref = refOf(p);
        uint16_t before = 0, r = x->first[c];
        while (r && r != ref) {
            before = r;
            r = linkNext(at(r));
        }
        if (!r) return; // not listed: never expected
        if (before)
            setLinkNext(at(before), linkNext(p));
        else
            x->first[c] = linkNext(p);
        if (!x->first[c] && !(x->nonEmpty[c >> 6] &= ~(1ull << (c & 63))))
            x->nonEmptyWords &= (uint16_t) ~(1u << (c >> 6));
    }

    // The first non-empty class from c up, or -1: in c's word, else in the
    // next word that is not empty.
    int firstClassFrom(int c) const {
        int w = c >> 6;
        uint64_t bits = x->nonEmpty[w] & (~0ull << (c & 63));
        if (!bits) {
            unsigned words = x->nonEmptyWords & ~((2u << w) - 1);
            if (!words) return -1;
            w = std::countr_zero(words);
            bits = x->nonEmpty[w];
        }
        return w * 64 + std::countr_zero(bits);
    }

    // The last non-empty class, or -1.
    int lastClass() const {
        if (!x->nonEmptyWords) return -1;
        int w = 31 - std::countl_zero((uint32_t)x->nonEmptyWords);
        return w * 64 + 63 - std::countl_zero(x->nonEmpty[w]);
    }

    // Of the blocks above the exact classes the smallest or the largest, the
    // first in address order among equals. A chunk holds at most seven, so
    // their list is read whole.
    template <bool kSmallest> unsigned char* pickBig() const {
        unsigned char* pick = nullptr;
        uint16_t pickSize = 0;
        for (uint16_t r = x->first[kBigClass]; r; r = linkNext(at(r))) {
            uint16_t s = readHeader(at(r)).size;
            if (!pick || (kSmallest ? s < pickSize : s > pickSize)) {
                pick = at(r);
                pickSize = s;
            }
        }
        return pick;
    }

    // Best fit for a block of b bytes: the smallest free block that holds
    // it, the first in address order among equals.
    unsigned char* bestFit(uint32_t b) const {
        if (b == kBare && x->numBare) {
            // Only a zero-byte request fits a bare header exactly; such
            // blocks are not listed, so the first one is looked for.
            for (unsigned char* p = chunk;;) {
                PoolHeader h = readHeader(p);
                if (h.size == kBare) return p;
                if ((h.size & kSizeMask) == 0) return nullptr;
                p += h.size & kSizeMask;
            }
        }
        int c = firstClassFrom(classOf(b < 2 * kBare ? 2 * kBare : b));
        if (c < 0) return nullptr;
        return c == kBigClass ? pickBig<true>() : at(x->first[c]);
    }

    // The largest free block above a bare header, the first among equals.
    unsigned char* largest() const {
        int c = lastClass();
        if (c < 0) return nullptr;
        return c == kBigClass ? pickBig<false>() : at(x->first[c]);
    }
};

FreeIndex indexOf(tMemoryPools* pools, int i) {
    return {&pools->index[i], pools->pools[i].chunk};
}

// Room lanes: 16 bits an entry, four to a word.
constexpr uint64_t kLaneOnes = 0x0001000100010001ull;
constexpr uint64_t kLaneHigh = 0x8000800080008000ull;

uint16_t roomOf(const tMemoryPool& e) {
    return e.chunk && e.largestBlock ? (uint16_t)(e.largestFree + 1) : 0;
}

void setLargest(tMemoryPools* pools, int i, unsigned char* block) {
    tMemoryPool& e = pools->pools[i];
    e.largestBlock = block;
    e.largestFree = block ? (readHeader(block).size & kSizeMask) - STDMEMORY_HEADER_SIZE : 0;
    int shift = (i & 3) * 16;
    uint64_t& w = pools->room[i >> 2];
    w = (w & ~(0xFFFFull << shift)) | (uint64_t)roomOf(e) << shift;
}

// The first pool in use whose largest free block holds m bytes, or -1. An
// entry without a largest block never qualifies, even for a zero-byte
// request. Four entries a step: a lane above m sets its top bit when
// 0x7FFF - m is added (no lane exceeds 31729, so none carries).
int firstPoolWithRoom(const tMemoryPools* pools, uint32_t m) {
    const uint64_t add = (0x7FFFu - m) * kLaneOnes;
    int words = (pools->numInUse + 3) / 4, w = 0;
#if defined(__SSE2__)
    // Eight entries a step: every lane is below 0x8000, so a signed compare
    // tells the same.
    const __m128i need = _mm_set1_epi16((short)m);
    for (; w + 1 < words; w += 2) {
        __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&pools->room[w]));
        int hit = _mm_movemask_epi8(_mm_cmpgt_epi16(lanes, need));
        if (hit) return w * 4 + std::countr_zero((unsigned)hit) / 2;
    }
#endif
    for (; w < words; ++w) {
        uint64_t hit = (pools->room[w] + add) & kLaneHigh;
        if (hit) return w * 4 + std::countr_zero(hit) / 16;
    }
    return -1;
}

// A chunk for the first entry in use that has none, else for the first
// entry never used; -1 when the table is full or the heap refuses.
int newChunk(tMemoryPools* pools) {
    int index = -1;
    for (int i = 0; i < pools->numInUse; ++i)
        if (!pools->pools[i].chunk) {
            index = i;
            break;
        }
    if (index < 0) {
        if (pools->numInUse == STDMEMORY_POOL_COUNT) return -1;
        index = pools->numInUse;
    }
    auto* chunk = static_cast<unsigned char*>(heapAlloc(pools, STDMEMORY_CHUNK_SIZE));
    if (!chunk) return -1;
    tMemoryPool* e = &pools->pools[index];
    uint32_t ref = (uint32_t)index + 1;
    writeHeader(chunk, (uint16_t)kChunkBlock, 0, ref);
    writeHeader(chunk + kChunkBlock, 0, (uint16_t)kChunkBlock, ref);
    e->chunk = chunk;
    e->inUse = 1;
    if (index == pools->numInUse) ++pools->numInUse;
    indexOf(pools, index).add(chunk, kChunkBlock);
    setLargest(pools, index, chunk);
    return index;
}

} // namespace

void stdMemory_InitPools(tMemoryPools* pools) {
    memset(pools, 0, sizeof *pools);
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

    int index = firstPoolWithRoom(pools, m);
    if (index < 0) index = newChunk(pools);
    if (index < 0) return heapBlock(pools, m);

    tMemoryPool* e = &pools->pools[index];
    uint32_t ref = (uint32_t)index + 1;
    FreeIndex fx = indexOf(pools, index);
    unsigned char* best = fx.bestFit(b);
    if (!best) return heapBlock(pools, m); // the hint lied; never expected

    PoolHeader h = readHeader(best);
    uint16_t s = h.size;
    fx.remove(best, s);
    if (s > b) {
        uint16_t rest = (uint16_t)(s - b);
        writeHeader(best, (uint16_t)(b | kAllocatedBit), h.prev, ref);
        writeHeader(best + b, rest, (uint16_t)b, ref);
        setPrev(best + s, rest);
        fx.add(best + b, rest);
    } else {
        writeHeader(best, (uint16_t)(s | kAllocatedBit), h.prev, ref);
    }
    if (best == e->largestBlock) setLargest(pools, index, fx.largest());
    return best + STDMEMORY_HEADER_SIZE;
}

void stdMemory_PoolFree(tMemoryPools* pools, void* block) {
    unsigned char* start = static_cast<unsigned char*>(block) - STDMEMORY_HEADER_SIZE;
    PoolHeader h = readHeader(start);
    if (h.pool == 0) {
        heapFree(pools, start);
        return;
    }
    if (!(h.size & kAllocatedBit) || h.pool > (uint32_t)STDMEMORY_POOL_COUNT) {
        warnBogus();
        return;
    }
    int index = (int)h.pool - 1;
    tMemoryPool* e = &pools->pools[index];
    if (!e->chunk || start < e->chunk || start >= e->chunk + kChunkBlock) {
        warnBogus();
        return;
    }

    FreeIndex fx = indexOf(pools, index);
    uint32_t c = h.size & kSizeMask;
    // Both neighbours are read at once, so that their two cache misses
    // overlap (the first block's "neighbour before" is itself, allocated).
    unsigned char* prev = start - h.prev;
    PoolHeader next = readHeader(start + c);
    PoolHeader ph = readHeader(prev);
    if (!(next.size & kAllocatedBit) && next.size) { // the end mark adds nothing
        fx.remove(start + c, next.size);
        c += next.size;
    }
    uint16_t prevSize = h.prev;
    if (!(ph.size & kAllocatedBit)) {
        fx.remove(prev, ph.size);
        c += ph.size;
        start = prev;
        prevSize = ph.prev;
    }
    writeHeader(start, (uint16_t)c, prevSize, h.pool);
    setPrev(start + c, (uint16_t)c);

    if (c - STDMEMORY_HEADER_SIZE > e->largestFree && c == kChunkBlock) {
        // Nothing else is left in the chunk, so its index is empty again.
        heapFree(pools, e->chunk);
        e->chunk = nullptr;
        setLargest(pools, index, nullptr);
        return;
    }
    fx.add(start, c);
    if (c - STDMEMORY_HEADER_SIZE > e->largestFree) setLargest(pools, index, start);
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

namespace {

// Finds the largest free block above a bare header, the first among equals,
// by walking the chunk: the check holds the index to it.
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

// 1 when the index lists exactly the chunk's free blocks above a bare
// header, each class in address order, and counts its bare ones.
int checkIndex(tMemoryPools* pools, int index) {
    const tMemoryFreeIndex& x = pools->index[index];
    FreeIndex fx = indexOf(pools, index);
    int listed = 0;
    for (int w = 0; w < STDMEMORY_CLASS_WORDS; ++w)
        if (((x.nonEmptyWords >> w) & 1) != (x.nonEmpty[w] != 0)) return 0;
    for (int c = 0; c < STDMEMORY_CLASS_COUNT; ++c) {
        bool bit = (x.nonEmpty[c >> 6] >> (c & 63)) & 1;
        if (bit != (x.first[c] != 0)) return 0;
        uint16_t before = 0;
        for (uint16_t r = x.first[c]; r; r = FreeIndex::linkNext(fx.at(r))) {
            if (!fx.chunk || r <= before || (size_t)(r - 1) * STDMEMORY_GRAIN >= kChunkBlock)
                return 0;
            PoolHeader h = readHeader(fx.at(r));
            if ((h.size & kAllocatedBit) || h.size <= kBare || classOf(h.size) != c) return 0;
            before = r;
            if (++listed > (int)(kChunkBlock / (2 * kBare))) return 0; // a loop
        }
    }
    int walked = 0, bare = 0;
    if (fx.chunk)
        for (unsigned char* p = fx.chunk;;) {
            PoolHeader h = readHeader(p);
            if (h.size == 0) break;
            if (h.size == kBare) ++bare;
            if (!(h.size & kAllocatedBit) && h.size > kBare) ++walked;
            p += h.size & kSizeMask;
        }
    return listed == walked && bare == x.numBare;
}

} // namespace

int stdMemory_CheckPool(tMemoryPools* pools, int index) {
    tMemoryPool* e = &pools->pools[index];
    if ((index < pools->numInUse) != (e->inUse != 0)) return 0;
    uint16_t room = (uint16_t)(pools->room[index >> 2] >> ((index & 3) * 16));
    if (room != roomOf(*e)) return 0;
    if (!checkIndex(pools, index)) return 0;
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

void stdMemory_ForEachTracked(tMemoryTrackedFunc func, void* user) {
    if (!func) return;
    for (const TrackHeader* t = g_tracker.head; t; t = t->next)
        func(t->file ? t->file : "", t->line, t->size, t->number, user);
}
