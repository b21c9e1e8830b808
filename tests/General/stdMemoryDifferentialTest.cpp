// The pool allocator against a plain walking allocator over long random
// churns: every best fit and every largest block of the reference is found
// by walking the chunk's block headers, as the allocator's rules describe
// them, while the allocator finds them through its free index. Both draw on
// a C heap that numbers its blocks in the order it hands them out, so the
// same choices give the same block number and offset for every request.
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "General/stdMemory.h"
#include "TestHost.h"

namespace {

// A C heap whose blocks are named by a number, reused newest freed first,
// and that can refuse every n-th request. Two heaps that see the same calls
// give the same numbers.
struct NumberedHeap {
    // Ordered by start address, so that where() can find the block an inner address belongs to.
    std::map<uintptr_t, std::pair<int, size_t>> blocks; // address -> number, size
    std::vector<int> freeNumbers;
    int nextNumber = 0;
    // Counts refused requests too, so with refuseEvery at 7 the calls 7, 14, 21 and so on fail.
    int calls = 0;
    int refuseEvery = 0;

    void* alloc(size_t n) {
        ++calls;
        // A refusal returns before a number is taken, so the numbers handed out later still agree
        // between the two heaps.
        if (refuseEvery && calls % refuseEvery == 0) return nullptr;
        void* p = malloc(n);
        int number;
        if (freeNumbers.empty()) {
            number = nextNumber++;
        } else {
            // Numbers are reused in an order of their own, independent of the addresses malloc
            // picks, which may differ between the two heaps.
            number = freeNumbers.back();
            freeNumbers.pop_back();
        }
        blocks[reinterpret_cast<uintptr_t>(p)] = {number, n};
        return p;
    }
    void release(void* p) {
        auto it = blocks.find(reinterpret_cast<uintptr_t>(p));
        // ASSERT_NE leaves this function on an unknown address, so neither the erase nor the
        // free() below runs for it.
        ASSERT_NE(it, blocks.end());
        freeNumbers.push_back(it->second.first);
        blocks.erase(it);
        free(p);
    }
    // Block number and offset of an address inside a block; -1 for null.
    int64_t where(const void* p) const {
        if (!p) return -1;
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        // This is the first block starting after the address, so only the one before it can hold
        // the address. An address outside every block gives -2, which keeps it apart from null.
        auto it = blocks.upper_bound(a);
        if (it == blocks.begin()) return -2;
        --it;
        if (a >= it->first + it->second.second) return -2;
        // The number fills the upper 32 bits and the offset the lower ones: block 2 at offset 24
        // gives 2 * 4294967296 + 24 = 8589934616.
        return (int64_t)it->second.first << 32 | (int64_t)(a - it->first);
    }
};

// The heap hooks are lambdas without captures, so they reach the fixture's heap through this
// pointer.
NumberedHeap* g_heap; // the heap of the allocator under test

// The reference: the pool table walked as plainly as the rules read.
class WalkingPools {
public:
    explicit WalkingPools(NumberedHeap* heap) : heap_(heap) {}

    // Takes the first pool whose largest free block holds the request, else opens a chunk in the
    // first entry without one, else asks the heap for a single block. The order of heap requests
    // matters as much as the result, because both heaps count and number them.
    void* alloc(size_t n) {
        // Requests above the limit keep their exact size: 4097 bytes become a heap block of 4105.
        // Those that fall back to the heap further down pass the rounded size instead.
        if (n > kSmall) return heapBlock(n);
        // Rounds up to a multiple of 8 and adds the header: 9 gives m = 16 and b = 24, while 0
        // gives m = 0 and b = 8, a block that is all header.
        uint32_t m = (uint32_t)((n + 7) & ~size_t{7});
        uint32_t b = m + kHeader;
        int i = 0;
        // Stops at the first entry with room or the first one never used. An entry whose chunk was
        // given back is still in use but has no chunk, so it is passed over here.
        while (i < kPools && pools_[i].inUse &&
               !(pools_[i].chunk && pools_[i].largest && pools_[i].largestFree >= m))
            ++i;
        if (i == kPools || !pools_[i].inUse) {
            // The second search starts again from 0, so an entry that gave its chunk back is
            // refilled before a later, unused one is opened.
            i = 0;
            while (i < kPools && pools_[i].inUse && pools_[i].chunk) ++i;
            if (i == kPools) return heapBlock(m);
            auto* c = static_cast<unsigned char*>(heap_->alloc(kChunk));
            // A refused chunk leads to a second, smaller heap request. Both count as calls, which
            // matters when every n-th one is refused.
            if (!c) return heapBlock(m);
            // The pool number is stored plus one, because 0 in that field marks a heap block.
            put(c, kBlock, 0, (uint32_t)i + 1);
            // The end mark has size 0, which stops every walk, and no allocated flag. It takes the
            // chunk's last 8 bytes: 31736 + 8 = 31744.
            put(c + kBlock, 0, kBlock, (uint32_t)i + 1);
            pools_[i] = {c, c, kBlock - kHeader, true};
        }
        Pool& e = pools_[i];
        // Best fit: the smallest 16-bit surplus, the first among equals.
        unsigned char* best = nullptr;
        // A block that is too small wraps round to a large surplus: 8 - 24 becomes 65520. The
        // worst case, 8 - 4104, still gives 61440, above this starting bound, while a real surplus
        // is at most 31736 - 8 = 31728.
        uint16_t bestDiff = (uint16_t)kChunk;
        for (unsigned char* p = e.chunk; size(p); p += size(p)) {
            if (allocated(p)) continue;
            uint16_t diff = (uint16_t)(size(p) - b);
            if (diff < bestDiff) {
                best = p;
                bestDiff = diff;
            }
        }
        if (!best) return heapBlock(m);
        // Read before the headers are rewritten, since the split below still needs the hole's full
        // size to reach the block after it.
        uint16_t s = size(best);
        // Sizes are multiples of 8, so a remainder has room for at least its own header. A 40-byte
        // hole cut for b = 32 leaves an 8-byte block.
        if (s > b) {
            put(best, (uint16_t)(b | kAllocated), prevOf(best), (uint32_t)i + 1);
            put(best + b, (uint16_t)(s - b), (uint16_t)b, (uint32_t)i + 1);
            // The block after the hole now follows the remainder, so its back link must shrink
            // too, or a later merge would step back too far. An exact fit leaves that link correct
            // as it is.
            setPrevOf(best + s, (uint16_t)(s - b));
        } else {
            put(best, (uint16_t)(s | kAllocated), prevOf(best), (uint32_t)i + 1);
        }
        // Only the loss of the recorded largest block calls for a new walk. Cutting any other hole
        // leaves a remainder smaller than that one.
        if (best == e.largest) {
            e.largest = nullptr;
            e.largestFree = 0;
            // Starting at the header size leaves out free blocks of 8 bytes, which have no
            // payload. A pool with only such holes has no largest block and is skipped even for a
            // zero-byte request.
            uint16_t top = kHeader;
            for (unsigned char* p = e.chunk; size(p); p += size(p))
                if (!allocated(p) && size(p) > top) {
                    top = size(p);
                    e.largest = p;
                }
            if (e.largest) e.largestFree = top - kHeader;
        }
        return best + kHeader;
    }

    // Merges the block with free neighbours on both sides, then updates the largest block or gives
    // the whole chunk back. The pool comes from the header, so the caller need not know it.
    void release(void* block) {
        unsigned char* p = static_cast<unsigned char*>(block) - kHeader;
        uint32_t pool;
        memcpy(&pool, p + 4, 4);
        if (pool == 0) {
            heap_->release(p);
            return;
        }
        Pool& e = pools_[pool - 1];
        uint32_t c = size(p);
        // If the end mark follows, it counts as free but adds size 0, so the block does not grow
        // past the chunk.
        if (!allocated(p + c)) c += size(p + c);
        unsigned char* start = p;
        // The first block of a chunk has a back link of 0, so this yields the block itself. Its
        // allocated flag is still set at this point, so it isn't merged with itself; the header
        // must not be rewritten earlier.
        unsigned char* before = p - prevOf(p);
        if (!allocated(before)) {
            c += size(before);
            start = before;
        }
        put(start, (uint16_t)c, prevOf(start), pool);
        setPrevOf(start + c, (uint16_t)c);
        // A merge that swallowed the recorded largest block is bigger than it, so this test also
        // replaces a pointer that now lies inside another block. On a tie the recorded block
        // stays, even if the new one has a lower address.
        if (c - kHeader > e.largestFree) {
            // This can sit inside the test above: while one block was allocated, the largest free
            // payload was below 31728. The entry stays in use without a chunk, ready for alloc()
            // to refill.
            if (c == kBlock) {
                heap_->release(e.chunk);
                e.chunk = e.largest = nullptr;
                e.largestFree = 0;
            } else {
                e.largest = start;
                e.largestFree = c - kHeader;
            }
        }
    }

    void* realloc(void* block, size_t n) {
        if (!block) return alloc(n);
        if (n == 0) {
            release(block);
            return nullptr;
        }
        // The new block is taken while the old one is still held, so it never reuses the old room,
        // and a refusal leaves the old block as it was.
        void* grown = alloc(n);
        if (!grown) return nullptr;
        unsigned char* p = static_cast<unsigned char*>(block) - kHeader;
        uint32_t pool, whole;
        memcpy(&pool, p + 4, 4);
        memcpy(&whole, p, 4);
        // A heap block keeps its size in 32 bits, since it can exceed what a pool header holds.
        // For a pool block this is the rounded payload, so 104 bytes for a request of 100.
        size_t old = (pool ? size(p) : whole) - kHeader;
        memcpy(grown, block, n < old ? n : old);
        release(block);
        return grown;
    }

    // Once set, inUse stays set; a null chunk marks an entry whose memory went back. largestFree
    // counts payload, without the header.
    struct Pool {
        unsigned char* chunk;
        unsigned char* largest;
        uint32_t largestFree;
        bool inUse;
    };
    const Pool& pool(int i) const { return pools_[i]; }

private:
    static constexpr size_t kSmall = 4096;
    // The fixture walks both tables up to STDMEMORY_POOL_COUNT, so this must equal that constant.
    static constexpr int kPools = 1057;
    static constexpr uint16_t kHeader = 8, kAllocated = 0x8000;
    // The largest block size, 31736, is below 0x8000, which leaves the top bit of the 16-bit size
    // for the allocated flag.
    static constexpr uint32_t kChunk = 31744, kBlock = 31736;

    static uint16_t raw(const unsigned char* p) {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    static uint16_t size(const unsigned char* p) { return raw(p) & 0x7FFF; }
    static bool allocated(const unsigned char* p) { return raw(p) & kAllocated; }
    static uint16_t prevOf(const unsigned char* p) { return raw(p + 2); }
    static void setPrevOf(unsigned char* p, uint16_t v) { memcpy(p + 2, &v, 2); }
    static void put(unsigned char* p, uint16_t size, uint16_t prev, uint32_t pool) {
        memcpy(p, &size, 2);
        memcpy(p + 2, &prev, 2);
        memcpy(p + 4, &pool, 4);
    }

    void* heapBlock(size_t payload) {
        auto* p = static_cast<unsigned char*>(heap_->alloc(payload + kHeader));
        if (!p) return nullptr;
        // The 32-bit size covers the bytes a pool block uses for its size and back link, so the
        // pool field must be checked before the header is read.
        uint32_t whole = (uint32_t)(payload + kHeader), zero = 0;
        memcpy(p, &whole, 4);
        memcpy(p + 4, &zero, 4);
        return p + kHeader;
    }

    NumberedHeap* heap_;
    Pool pools_[kPools] = {};
};

struct Mix {
    const char* name;
    // Draws from the generator, so run() calls it once per request and passes the same size to
    // both allocators.
    size_t (*size)(std::mt19937& rng);
    int liveTarget; // blocks kept alive on average
    int steps;
    int refuseEvery; // heap refusals, 0 for none
};

const Mix kMixes[] = {
    {"level load: names and records of 8 to 256 bytes",
     [](std::mt19937& r) -> size_t { return r() % 64 == 0 ? 0 : 8 + r() % 249; }, 3000, 40000, 0},
    {"tiny blocks, many of zero bytes", [](std::mt19937& r) -> size_t { return r() % 25; }, 4000,
     30000, 0},
    {"every pooled size, some heap blocks",
     [](std::mt19937& r) -> size_t {
         // One request in 16 each sits exactly on the limit, goes beyond it, or is empty; the rest
         // spread over 0 to 4096.
         switch (r() % 16) {
         case 0:
             return 4096;
         case 1:
             return 4097 + r() % 2000;
         case 2:
             return 0;
         default:
             return r() % 4097;
         }
     },
     400, 20000, 0},
    {"at the pool limit",
     [](std::mt19937& r) -> size_t { return r() % 8 == 0 ? r() % 64 : 4096 - r() % 24; }, 600,
     15000, 0},
    {"heap refusing every seventh request",
     [](std::mt19937& r) -> size_t { return r() % 10 == 0 ? 5000 : 8 + r() % 2000; }, 300, 15000,
     7},
};

class stdMemoryDifferentialTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        pools = std::make_unique<tMemoryPools>();
        stdMemory_InitPools(pools.get());
        g_heap = &heap;
        // Replaces the hooks after stdMemory_InitPools and before the first request, so every
        // block and chunk goes through the numbered heap.
        pools->heapAlloc = [](size_t n) { return g_heap->alloc(n); };
        pools->heapFree = [](void* p) { g_heap->release(p); };
        reference = std::make_unique<WalkingPools>(&refHeap);
    }
    void TearDown() override {
        g_heap = nullptr;
        HostTest::TearDown();
    }

    // The two tables agree on the entry: chunk, largest block and its size.
    void expectSamePool(int i, const char* what, int step) {
        // Addresses differ between the two sides, so pointers are compared as block number and
        // offset.
        const tMemoryPool& a = pools->pools[i];
        const WalkingPools::Pool& b = reference->pool(i);
        ASSERT_EQ(a.inUse != 0, b.inUse) << what << " step " << step << " pool " << i;
        ASSERT_EQ(heap.where(a.chunk), refHeap.where(b.chunk))
            << what << " step " << step << " pool " << i;
        ASSERT_EQ(heap.where(a.largestBlock), refHeap.where(b.largest))
            << what << " step " << step << " pool " << i;
        ASSERT_EQ(a.largestFree, b.largestFree) << what << " step " << step << " pool " << i;
    }

    void expectSameBlock(void* a, void* b, const char* what, int step) {
        ASSERT_EQ(heap.where(a), refHeap.where(b)) << what << " step " << step;
        if (a) {
            // The 8 header bytes must match bit for bit: size with its flag, back link and pool
            // number. where() has already shown that both sides are null or neither is.
            ASSERT_EQ(memcmp(static_cast<char*>(a) - 8, static_cast<char*>(b) - 8, 8), 0)
                << what << " step " << step;
        }
    }

    static int poolOf(void* block) {
        tMemoryBlockInfo info;
        stdMemory_GetBlockInfo(block, &info);
        return info.pool;
    }

    // Makes the same random requests to both sides and compares after each step, so a difference
    // shows up at the step that caused it rather than at the end.
    void run(const Mix& mix, uint32_t seed) {
        std::mt19937 rng(seed);
        heap.refuseEvery = refHeap.refuseEvery = mix.refuseEvery;
        std::vector<std::pair<void*, void*>> live; // the allocator's, the reference's
        for (int step = 0; step < mix.steps; ++step) {
            int touched = -1;
            bool grow = (int)live.size() < mix.liveTarget;
            unsigned roll = rng() % 100;
            // Below the target 60 of 100 rolls allocate and 40 free; at or above it 40 allocate,
            // 10 reallocate and 50 free. The count thus drifts back towards the target, and
            // reallocation starts once it is reached.
            if (live.empty() || roll < (grow ? 60u : 40u)) {
                size_t n = mix.size(rng);
                void* a = stdMemory_PoolAlloc(pools.get(), n);
                void* b = reference->alloc(n);
                ASSERT_NO_FATAL_FAILURE(expectSameBlock(a, b, mix.name, step));
                if (a) {
                    memset(a, 0x5A, n); // the payload is the caller's to fill
                    live.emplace_back(a, b);
                    touched = poolOf(a);
                }
            } else {
                size_t k = rng() % live.size();
                auto [a, b] = live[k];
                // The pool is read before the block is freed or moved, while its header is still
                // valid.
                touched = poolOf(a);
                if (roll < 50) {
                    size_t n = mix.size(rng);
                    void* a2 = stdMemory_PoolRealloc(pools.get(), a, n);
                    void* b2 = reference->realloc(b, n);
                    ASSERT_NO_FATAL_FAILURE(expectSameBlock(a2, b2, mix.name, step));
                    // Size 0 also returns null, so it is told apart first. Null for any other size
                    // means a refusal, and the old pair stays alive.
                    if (n == 0) { // freed
                        live[k] = live.back();
                        live.pop_back();
                    } else if (a2) {
                        live[k] = {a2, b2};
                        if (poolOf(a2) >= 0) {
                            // A reallocation can change two pools. The old one is compared here,
                            // the new one after the branch.
                            if (touched >= 0) {
                                ASSERT_NO_FATAL_FAILURE(expectSamePool(touched, mix.name, step));
                            }
                            touched = poolOf(a2);
                        }
                    }
                } else {
                    stdMemory_PoolFree(pools.get(), a);
                    reference->release(b);
                    live[k] = live.back();
                    live.pop_back();
                }
            }
            if (touched >= 0) {
                ASSERT_NO_FATAL_FAILURE(expectSamePool(touched, mix.name, step));
                if (step % 31 == 0) {
                    ASSERT_EQ(stdMemory_CheckPool(pools.get(), touched), 1)
                        << mix.name << " step " << step;
                }
            }
            if (step % 997 == 0) {
                // Entries are first taken in index order and stay in use, so the first unused one
                // ends the list.
                for (int i = 0; i < STDMEMORY_POOL_COUNT && pools->pools[i].inUse; ++i)
                    ASSERT_NO_FATAL_FAILURE(expectSamePool(i, mix.name, step));
            }
        }
        for (auto [a, b] : live) {
            stdMemory_PoolFree(pools.get(), a);
            reference->release(b);
        }
        for (int i = 0; i < STDMEMORY_POOL_COUNT; ++i) {
            ASSERT_NO_FATAL_FAILURE(expectSamePool(i, mix.name, mix.steps));
            EXPECT_EQ(pools->pools[i].chunk, nullptr) << mix.name;
            EXPECT_EQ(stdMemory_CheckPool(pools.get(), i), 1) << mix.name << " pool " << i;
        }
        // Equal results could hide an extra request to the heap; the call counts would show it.
        EXPECT_EQ(heap.calls, refHeap.calls) << mix.name;
        EXPECT_EQ(testSinks().warning, "");
    }

    NumberedHeap heap, refHeap;
    std::unique_ptr<tMemoryPools> pools;
    std::unique_ptr<WalkingPools> reference;
};

TEST_F(stdMemoryDifferentialTest, RandomChurnsMakeTheWalkingChoices) {
    uint32_t seed = 7;
    // The table and both heaps carry over from one mix to the next, so later mixes start with used
    // entries that have no chunk. A difference stops the test, as the later steps would only
    // repeat it.
    for (const Mix& mix : kMixes) ASSERT_NO_FATAL_FAILURE(run(mix, seed++));
}

// Every entry of the table holding a chunk: requests past that go to the
// heap, and freed room is found again in the first pool that has it.
TEST_F(stdMemoryDifferentialTest, FullTableFallsBackToTheHeapAlike) {
    std::vector<std::pair<void*, void*>> live;
    std::mt19937 rng(99);
    int step = 0;
    // Seven 4096-byte blocks fill a chunk but for 3000 bytes.
    while (live.size() < (size_t)STDMEMORY_POOL_COUNT * 7) {
        void* a = stdMemory_PoolAlloc(pools.get(), 4096);
        void* b = reference->alloc(4096);
        ASSERT_NO_FATAL_FAILURE(expectSameBlock(a, b, "filling", step++));
        live.emplace_back(a, b);
    }
    // The last pools' remainders still take small requests; 4096 bytes no
    // longer fit anywhere.
    void* a = stdMemory_PoolAlloc(pools.get(), 4096);
    void* b = reference->alloc(4096);
    ASSERT_NO_FATAL_FAILURE(expectSameBlock(a, b, "full", step++));
    // -1 is the pool of a heap block, so the request did not squeeze into any chunk.
    EXPECT_EQ(poolOf(a), -1);
    live.emplace_back(a, b);
    for (int i = 0; i < 20000; ++i, ++step) {
        size_t k = rng() % live.size();
        // Frees and requests are equally likely, so the table stays nearly full while holes open
        // all over it. A free is not compared at once; its effect shows in later choices and in
        // the sweep after the loop.
        if (rng() % 2) {
            stdMemory_PoolFree(pools.get(), live[k].first);
            reference->release(live[k].second);
            live[k] = live.back();
            live.pop_back();
        } else {
            size_t n = rng() % 4097;
            void* x = stdMemory_PoolAlloc(pools.get(), n);
            void* y = reference->alloc(n);
            ASSERT_NO_FATAL_FAILURE(expectSameBlock(x, y, "churn", step));
            live.emplace_back(x, y);
            if (poolOf(x) >= 0) {
                ASSERT_NO_FATAL_FAILURE(expectSamePool(poolOf(x), "churn", step));
            }
        }
    }
    for (int i = 0; i < STDMEMORY_POOL_COUNT; ++i)
        ASSERT_NO_FATAL_FAILURE(expectSamePool(i, "churned", step));
    for (auto [x, y] : live) {
        stdMemory_PoolFree(pools.get(), x);
        reference->release(y);
    }
    for (int i = 0; i < STDMEMORY_POOL_COUNT; ++i) EXPECT_EQ(pools->pools[i].chunk, nullptr);
}

} // namespace
