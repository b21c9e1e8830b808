// The allocator behind the host services' memAlloc, memFree and memRealloc,
// and a block tracker kept as a diagnostic variant of the same operations.
//
// Requests up to 4096 bytes are carved from 31744-byte chunks (pools) taken
// from the C heap, best fit inside the first pool with room, with neighbours
// coalesced on free and a wholly free chunk given back. Larger requests go to
// the C heap. The choices are those of walking each chunk's blocks; an index
// of the free blocks by size only finds them without the walk. Every block carries an 8-byte
// header:
//   pooled: u16 size (bit 15 = allocated), u16 size of the block before it,
//           u32 pool number (table index + 1);
//   heap:   u32 byte count taken from the heap, u32 zero.
// Block sizes are multiples of 8, so every payload is 8-byte aligned.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t STDMEMORY_SMALL_LIMIT = 4096;
constexpr size_t STDMEMORY_CHUNK_SIZE = 31744;
constexpr int STDMEMORY_POOL_COUNT = 1057;
constexpr size_t STDMEMORY_HEADER_SIZE = 8;
constexpr size_t STDMEMORY_GRAIN = 8;
// Free-block classes: one per exact block size from 16 to the largest pooled
// block (4104) in steps of 8, and one more for every larger block.
constexpr int STDMEMORY_CLASS_COUNT = (int)((STDMEMORY_SMALL_LIMIT + STDMEMORY_HEADER_SIZE) / 8);
constexpr int STDMEMORY_CLASS_WORDS = (STDMEMORY_CLASS_COUNT + 63) / 64;

struct tMemoryPool {
    unsigned char* chunk;        // the chunk, or null
    unsigned char* largestBlock; // header of the largest free block, or null
    uint32_t largestFree;        // payload size of that block, 0 when none
    uint32_t inUse;              // set when the entry first got a chunk; never cleared
};

// The free blocks of one pool's chunk by size, so that best fit and the
// largest free block are found without walking the chunk. Each class lists
// its blocks in address order, linked forward through the first two bytes of
// their payloads (chunk offset / 8 + 1; 0 ends the list). A free block of a
// bare header has no payload to link through and is only counted.
struct tMemoryFreeIndex {
    uint64_t nonEmpty[STDMEMORY_CLASS_WORDS]; // one bit per class that lists a block
    uint16_t nonEmptyWords;                   // one bit per word of them not 0
    uint16_t first[STDMEMORY_CLASS_COUNT];    // each class's first block
    uint16_t numBare;                         // free blocks of 8 bytes
};

// One allocator: the pool table and the C heap it draws on. The game uses a
// single process-wide instance; tests make their own.
struct tMemoryPools {
    tMemoryPool pools[STDMEMORY_POOL_COUNT];
    void* (*heapAlloc)(size_t size); // null: the C library's malloc
    void (*heapFree)(void* block);   // null: free
    // Kept by the allocator beside the table. Entries in use always come
    // first, so the scan for a pool with room stops after numInUse entries;
    // it reads the room of four entries a word (entry i in bits 16 * (i % 4)
    // up): the largest free + 1 of a pool that has a largest block, else 0.
    int32_t numInUse;
    uint64_t room[(STDMEMORY_POOL_COUNT + 3) / 4];
    tMemoryFreeIndex index[STDMEMORY_POOL_COUNT];
};

void* stdMemory_Alloc(size_t size);
void stdMemory_Free(void* block);
void* stdMemory_Realloc(void* block, size_t size);

tMemoryPools* stdMemory_GetDefaultPools();
void stdMemory_InitPools(tMemoryPools* pools); // empty table over malloc/free
void* stdMemory_PoolAlloc(tMemoryPools* pools, size_t size);
void stdMemory_PoolFree(tMemoryPools* pools, void* block);
void* stdMemory_PoolRealloc(tMemoryPools* pools, void* block, size_t size);

// What the header in front of a block says (for diagnostics and tests).
struct tMemoryBlockInfo {
    int pooled;    // 1 pooled, 0 heap
    uint32_t size; // whole block size, header included
    uint32_t prev; // size of the block before it (pooled only)
    int allocated; // allocated bit (heap blocks: always 1)
    int pool;      // table index, -1 for heap blocks
};
void stdMemory_GetBlockInfo(const void* block, tMemoryBlockInfo* info);

// Walks one pool's chunk: 1 when its blocks tile the chunk with matching
// neighbour sizes, no two free blocks touch, the largest-block hint names a
// free block of the largest size, and the free index and the room word list
// exactly the chunk's free blocks.
int stdMemory_CheckPool(tMemoryPools* pools, int index);

// Block tracker (diagnostic; not installed by the game).
int stdMemory_Startup();
void stdMemory_Shutdown();
int stdMemory_Lock();
int stdMemory_Dump();
void* stdMemory_TrackAlloc(size_t size, const char* file, int line);
void stdMemory_TrackFree(void* block);
void* stdMemory_TrackRealloc(void* block, size_t size, const char* file, int line);

struct tMemoryTrackerStats {
    uint32_t liveBytes;
    uint32_t liveBlocks;
    uint32_t peakBytes;
};
void stdMemory_GetTrackerStats(tMemoryTrackerStats* stats);
// Each live tracked block, newest first: where it was asked for, its size
// and its allocation number.
typedef void (*tMemoryTrackedFunc)(const char* file, int line, uint32_t size, uint32_t number,
                                   void* user);
void stdMemory_ForEachTracked(tMemoryTrackedFunc func, void* user);
