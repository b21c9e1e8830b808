/*
 * Checks the pool allocator on small, hand-worked layouts, then under random churn, and finally
 * the separate allocation tracker. The fixture gives each test a fresh table and reads results
 * back through the block headers and the pool entries. Expected numbers follow from one rule: a
 * pooled request is rounded up to 8 bytes and gets an 8-byte header, inside a chunk with 31736
 * bytes for blocks. Many tests end by freeing everything and expecting a null chunk, which shows
 * that all holes merged back into one.
 */
#include "General/stdMemory.h"

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "TestHost.h"

namespace {

class stdMemoryTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        pools = std::make_unique<tMemoryPools>();
        stdMemory_InitPools(pools.get());
    }
    void TearDown() override {
        // A test that stops at a failed assertion leaves its chunks behind, and they are freed
        // here. Blocks taken straight from the heap are not in the table and must be released by
        // the test itself.
        for (auto& e : pools->pools)
            if (e.chunk) free(e.chunk);
        HostTest::TearDown();
    }

    void* alloc(size_t n) { return stdMemory_PoolAlloc(pools.get(), n); }
    void release(void* p) { stdMemory_PoolFree(pools.get(), p); }
    tMemoryBlockInfo info(void* p) {
        tMemoryBlockInfo i;
        stdMemory_GetBlockInfo(p, &i);
        return i;
    }
    const tMemoryPool& pool(int i) { return pools->pools[i]; }
    static uintptr_t addr(void* p) { return reinterpret_cast<uintptr_t>(p); }

    std::unique_ptr<tMemoryPools> pools;
};

TEST_F(stdMemoryTest, SmallLimitDecidesPoolOrHeap) {
    struct Case {
        size_t request;
        int pooled;
        uint32_t blockSize;
    } cases[] = {
        {0, 1, 8},       {1, 1, 16},      {8, 1, 16},          {9, 1, 24},
        {4096, 1, 4104}, {4097, 0, 4105}, {100000, 0, 100008},
    };
    // Pooled sizes are rounded before the header is added: 9 becomes 16 + 8 = 24. Above 4096 the
    // exact size is kept, so 4097 gives 4105.
    for (const Case& c : cases) {
        void* p = alloc(c.request);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(addr(p) % 8, 0u) << c.request;
        tMemoryBlockInfo i = info(p);
        EXPECT_EQ(i.pooled, c.pooled) << c.request;
        EXPECT_EQ(i.size, c.blockSize) << c.request;
        memset(p, 0x5A, c.request);
        release(p);
    }
    EXPECT_EQ(testSinks().warning, "");
}

TEST_F(stdMemoryTest, WholeChunkIsGivenBackAndItsEntryReused) {
    void* p = alloc(16);
    ASSERT_NE(pool(0).chunk, nullptr);
    // The block takes 16 + 8 = 24 bytes and the remainder needs a header of its own, which leaves
    // 31704 bytes of payload.
    EXPECT_EQ(pool(0).largestFree, 31736u - 24 - 8);
    release(p);
    EXPECT_EQ(pool(0).chunk, nullptr);
    // The entry stays in use without its chunk, and the next request refills it instead of opening
    // pool 1.
    EXPECT_EQ(pool(0).inUse, 1u);
    EXPECT_EQ(pool(0).largestFree, 0u);

    void* q = alloc(16);
    EXPECT_NE(pool(0).chunk, nullptr);
    EXPECT_EQ(info(q).pool, 0);
    EXPECT_EQ(pool(1).inUse, 0u);
    release(q);
}

TEST_F(stdMemoryTest, FirstPoolWithRoomIsUsed) {
    // Seven 4096-byte blocks fill most of a chunk; the eighth needs a second.
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) blocks.push_back(alloc(4096));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(info(blocks[i]).pool, 0);
    EXPECT_EQ(info(blocks[7]).pool, 1);
    // The seven blocks take 28728 bytes, so 3008 are left, or 3000 without the header. That is too
    // little for an eighth.
    EXPECT_EQ(pool(0).largestFree, 31736u - 7 * 4104 - 8);

    // A small block still fits into the first pool's remainder.
    void* small = alloc(64);
    EXPECT_EQ(info(small).pool, 0);

    // Freeing one block of the first pool makes it the pool's largest.
    release(blocks[3]);
    // The remainder holds only 2928 bytes after the small block took 72, so the freed 4096 are now
    // the most.
    EXPECT_EQ(pool(0).largestFree, 4096u);
    // Rounded and with its header this needs 4008 bytes. Only the freed hole of 4104 in the first
    // pool can hold it, so the same address comes back.
    void* again = alloc(4000);
    EXPECT_EQ(again, blocks[3]);

    release(again);
    release(small);
    for (int i = 0; i < 8; ++i)
        if (i != 3) release(blocks[i]);
    EXPECT_EQ(pool(0).chunk, nullptr);
    EXPECT_EQ(pool(1).chunk, nullptr);
}

TEST_F(stdMemoryTest, BestFitTakesSmallestHoleFirstInAddressOrder) {
    // Layout: [a 64][s1 32][b 32][s2 32][c 32][s3 32][d 64][s4 ...rest]
    void* a = alloc(64);
    // The s blocks stay allocated between the holes, since two free neighbours would merge and
    // spoil the sizes. With headers the holes are 72, 40, 40 and 72 bytes.
    void* s1 = alloc(32);
    void* b = alloc(32);
    void* s2 = alloc(32);
    void* c = alloc(32);
    void* s3 = alloc(32);
    void* d = alloc(64);
    void* s4 = alloc(32);
    release(a);
    release(b);
    release(c);
    release(d);

    // A 32-byte request fits exactly in b and c; b comes first.
    void* x = alloc(32);
    EXPECT_EQ(x, b);
    // A 24-byte request prefers the 40-byte hole c over the 72-byte hole a.
    void* y = alloc(24);
    EXPECT_EQ(y, c);
    // The split leaves an 8-byte block behind y, which a zero-byte request
    // then fits exactly.
    EXPECT_EQ(info(y).size, 32u);
    void* z = alloc(0);
    // y's block starts 8 bytes before its payload and is 32 long, so the next header lies at y +
    // 24 and its payload at y + 32.
    EXPECT_EQ(addr(z), addr(y) + 32);
    EXPECT_EQ(info(z).size, 8u);

    for (void* p : {s1, s2, s3, s4, x, y, z}) release(p);
    EXPECT_EQ(pool(0).chunk, nullptr);
}

TEST_F(stdMemoryTest, SplitAndCoalesceKeepNeighbourSizes) {
    void* a = alloc(100); // block 112
    void* b = alloc(200); // block 208
    void* c = alloc(50);  // block 64
    // The back link holds the size of the block in front, header included, which is how a free
    // finds its left neighbour.
    EXPECT_EQ(info(b).prev, 112u);
    EXPECT_EQ(info(c).prev, 208u);

    release(b);
    // The two holes join to 112 + 208 = 320 bytes. The request below takes 312 of them, and the 8
    // left over become a block of their own.
    release(a);             // merges with b
    void* big = alloc(300); // rounds to 304, block 312: fits in a+b (320)
    EXPECT_EQ(big, a);
    EXPECT_EQ(info(big).size, 312u);
    EXPECT_EQ(info(c).prev, 8u); // the 8-byte remainder sits before c

    // This merges both ways, with the 8-byte block before it and the free rest behind it. Freeing
    // the last block then makes the chunk whole.
    release(c);
    release(big);
    EXPECT_EQ(pool(0).chunk, nullptr);
}

TEST_F(stdMemoryTest, SecondFreeWarnsAndChangesNothing) {
    void* a = alloc(40);
    void* b = alloc(40);
    // b stays allocated, so the chunk is not given back and a's header can still be read
    // afterwards.
    release(a);
    // A copy, not a reference, so that it keeps the values from before the second free.
    tMemoryPool before = pool(0);
    tMemoryBlockInfo ib = info(a);

    release(a);
    EXPECT_EQ(testSinks().warning, "Attempting to dispose a bogus or already-disposed-of block!");
    EXPECT_EQ(pool(0).largestFree, before.largestFree);
    EXPECT_EQ(pool(0).largestBlock, before.largestBlock);
    EXPECT_EQ(info(a).size, ib.size);
    EXPECT_EQ(info(b).allocated, 1);
    release(b);
}

TEST_F(stdMemoryTest, ChunkFailureFallsBackToHeap) {
    // Static, because a lambda without captures can use it. Only chunk-sized requests are refused,
    // so the single block that follows still succeeds.
    static int refuseChunks;
    pools->heapAlloc = [](size_t n) -> void* {
        if (refuseChunks && n == STDMEMORY_CHUNK_SIZE) return nullptr;
        return malloc(n);
    };
    refuseChunks = 1;
    void* p = alloc(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(info(p).pooled, 0);
    // The size tells the fallback from a request above the limit: 10 is rounded to 16 first, and
    // the header makes it 24.
    EXPECT_EQ(info(p).size, 24u); // rounded request + header
    release(p);
    refuseChunks = 0;
}

TEST_F(stdMemoryTest, ReallocCases) {
    // Null block allocates.
    auto* p = static_cast<unsigned char*>(stdMemory_PoolRealloc(pools.get(), nullptr, 32));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 32; ++i) p[i] = (unsigned char)i;

    // Shrinking copies only the new size; growing copies the old payload.
    auto* q = static_cast<unsigned char*>(stdMemory_PoolRealloc(pools.get(), p, 8));
    EXPECT_EQ(info(q).size, 16u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], i);
    // The block moves from a pool to the heap and back with the next call, so the old size is read
    // from both kinds of header.
    auto* r = static_cast<unsigned char*>(stdMemory_PoolRealloc(pools.get(), q, 6000));
    EXPECT_EQ(info(r).pooled, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r[i], i);
    auto* s = static_cast<unsigned char*>(stdMemory_PoolRealloc(pools.get(), r, 16));
    EXPECT_EQ(info(s).pooled, 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s[i], i);

    // A failed reallocation keeps the old block.
    static int refuse;
    pools->heapAlloc = [](size_t n) -> void* { return refuse ? nullptr : malloc(n); };
    refuse = 1;
    // 10000 bytes are above the pool limit, so the refusing hook is reached whatever room the pool
    // has.
    EXPECT_EQ(stdMemory_PoolRealloc(pools.get(), s, 10000), nullptr);
    refuse = 0;
    EXPECT_EQ(info(s).allocated, 1);
    EXPECT_EQ(s[7], 7);

    // Size 0 frees.
    EXPECT_EQ(stdMemory_PoolRealloc(pools.get(), s, 0), nullptr);
    EXPECT_EQ(pool(0).chunk, nullptr);
    EXPECT_EQ(testSinks().warning, "");
}

// Random churn in the sizes an engine level load uses: every payload keeps
// its bytes, and when everything is freed every chunk has gone back.
TEST_F(stdMemoryTest, ChurnKeepsContentsAndReturnsChunks) {
    // The seed fixes the random numbers, but the victim is chosen by position in a map sorted by
    // address, so it can depend on where malloc places the chunks.
    std::mt19937 rng(1234);
    std::map<unsigned char*, std::pair<size_t, unsigned char>> live;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || rng() % 3 != 0) {
            // One request in eight ranges up to 5999 bytes and may pass the pool limit. A fifth of
            // the others are 0 to 8 bytes, and the rest 8 to 256.
            size_t n = (rng() % 8 == 0)   ? rng() % 6000
                       : (rng() % 5 == 0) ? rng() % 9
                                          : 8 + rng() % 249;
            auto* p = static_cast<unsigned char*>(alloc(n));
            ASSERT_NE(p, nullptr);
            unsigned char tag = (unsigned char)rng();
            memset(p, tag, n);
            // emplace fails if the address is already live, so a block handed out twice is caught
            // here. Zero-byte blocks count too, as each has a header of its own.
            ASSERT_TRUE(live.emplace(p, std::make_pair(n, tag)).second);
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            // Each block is filled with one tag byte, so a neighbour or header written into it
            // shows up when it is freed.
            for (size_t i = 0; i < it->second.first; ++i)
                ASSERT_EQ(it->first[i], it->second.second);
            release(it->first);
            live.erase(it);
        }
        if (step % 97 == 0) {
            // Pools are opened in index order, so the walk can stop at the first entry never used.
            for (int i = 0; i < STDMEMORY_POOL_COUNT && pool(i).inUse; ++i)
                EXPECT_EQ(stdMemory_CheckPool(pools.get(), i), 1)
                    << "pool " << i << " step " << step;
        }
    }
    for (auto& [p, v] : live) {
        for (size_t i = 0; i < v.first; ++i) ASSERT_EQ(p[i], v.second);
        release(p);
    }
    for (const tMemoryPool& e : pools->pools) EXPECT_EQ(e.chunk, nullptr);
    EXPECT_EQ(testSinks().warning, "");
}

// The tracker has its own calls and does not use the fixture's pools. Dump writes nothing until
// Lock has been called.
TEST_F(stdMemoryTest, TrackerCountsFillsAndDumpsWhenArmed) {
    stdMemory_Startup();
    auto* a = static_cast<unsigned char*>(stdMemory_TrackAlloc(10, "a.cpp", 11));
    auto* b = static_cast<unsigned char*>(stdMemory_TrackAlloc(20, "b.cpp", 22));
    EXPECT_EQ(a[0], 0xCC);
    EXPECT_EQ(b[19], 0xCC);
    tMemoryTrackerStats st;
    stdMemory_GetTrackerStats(&st);
    EXPECT_EQ(st.liveBytes, 30u);
    EXPECT_EQ(st.liveBlocks, 2u);

    stdMemory_Dump();
    EXPECT_EQ(testSinks().error, ""); // not armed

    b = static_cast<unsigned char*>(stdMemory_TrackRealloc(b, 40, "c.cpp", 33));
    EXPECT_EQ(b[0], 0xCC);
    stdMemory_GetTrackerStats(&st);
    EXPECT_EQ(st.liveBytes, 50u);
    // 10 + 40 bytes. The old 20 are not counted together with the new 40, which would have made a
    // peak of 70.
    EXPECT_EQ(st.peakBytes, 50u);

    // Returns 1 when it arms the dump and 0 when it is armed already.
    EXPECT_EQ(stdMemory_Lock(), 1);
    EXPECT_EQ(stdMemory_Lock(), 0);
    stdMemory_Dump();
    // The resized block comes first, with the file and line of the realloc call and number 1; the
    // first allocation has number 0.
    EXPECT_EQ(testSinks().error,
              "File\tLine\tSize\tNumber\n\nc.cpp\t33\t40\t1\n\na.cpp\t11\t10\t0\n\n");

    stdMemory_TrackFree(a);
    stdMemory_TrackFree(b);
    stdMemory_GetTrackerStats(&st);
    EXPECT_EQ(st.liveBytes, 0u);
    EXPECT_EQ(st.liveBlocks, 0u);
    EXPECT_EQ(st.peakBytes, 50u);

    testSinks().clear();
    // Called again so that the empty output below is due to no block being live, not to a dump
    // that isn't armed.
    stdMemory_Lock();
    stdMemory_Dump();
    EXPECT_EQ(testSinks().error, ""); // nothing live
    stdMemory_Shutdown();
}

} // namespace
