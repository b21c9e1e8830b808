// The file streamer: requests, the ring and its spill area, the reading
// side's limits, and a reading thread feeding a consumer.
#include "Movie/FlarnStream.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "MovieTestSupport.h"
#include "dgBytes.h"

namespace {

constexpr uint32_t kRing = 8 * 2048;
constexpr uint32_t kMaxFrame = 4 * 2048;

class FlarnStreamTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        ASSERT_EQ(FlarnStream_New(kRing + 100, kMaxFrame), 0);
        FlarnStream_Reset();
    }
    void TearDown() override {
        FlarnStream_Free();
        MovieTest::TearDown();
    }
    // A file of n bytes whose byte i is (i * 7 + i / 251) & 255.
    std::string makeFile(const std::string& name, size_t n) {
        std::string bytes(n, '\0');
        for (size_t i = 0; i < n; ++i) bytes[i] = (char)(i * 7 + i / 251);
        writeFile(name, bytes);
        return tempPath(name);
    }
    static uint8_t fileByte(size_t i) { return (uint8_t)(i * 7 + i / 251); }
    // Fetches, making read steps until the block is there; the answer.
    int fetchFilling(int64_t size, const uint8_t** block, int maxSteps = 100) {
        for (int i = 0; i < maxSteps; ++i) {
            int r = FlarnStream_Fetch(size, block);
            if (r != FLARNSTREAM_NOTYET) return r;
            FlarnStream_Read(FLARNSTREAM_STEP);
        }
        return FLARNSTREAM_NOTYET;
    }
};

TEST_F(FlarnStreamTest, AnOpenRestartsAtItsStartPosition) {
    std::string path = makeFile("movie.san", 20000);
    const uint8_t* b = nullptr;
    ASSERT_EQ(FlarnStream_Open(path.c_str(), 8), 0);
    EXPECT_EQ(FlarnStream_Fetch(8, &b), FLARNSTREAM_NOTYET); // not yet carried out
    EXPECT_EQ(FlarnStream_IsRestarted(), 0);
    FlarnStream_Read(FLARNSTREAM_STEP);
    EXPECT_EQ(FlarnStream_IsRestarted(), 1);
    // The first fetch reports the restart, the next begins 8 bytes in.
    EXPECT_EQ(FlarnStream_Fetch(8, &b), FLARNSTREAM_RESTARTED);
    EXPECT_EQ(b, nullptr);
    ASSERT_EQ(FlarnStream_Fetch(8, &b), FLARNSTREAM_BLOCK);
    EXPECT_EQ(b, FlarnStream_GetBuffer() + 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], fileByte(8 + i));
    ASSERT_EQ(FlarnStream_Fetch(100, &b), FLARNSTREAM_BLOCK);
    EXPECT_EQ(b[0], fileByte(16));
    // A reposition restarts at the new place, dropping what was ahead.
    ASSERT_EQ(FlarnStream_Open(nullptr, 5000), 0);
    FlarnStream_Read(FLARNSTREAM_STEP);
    EXPECT_EQ(fetchFilling(4, &b), FLARNSTREAM_RESTARTED);
    ASSERT_EQ(fetchFilling(4, &b), FLARNSTREAM_BLOCK);
    EXPECT_EQ(b[0], fileByte(5000));
}

TEST_F(FlarnStreamTest, TheRingKeepsASectorFreeAndBlocksAcrossItsEndComeBackWhole) {
    std::string path = makeFile("movie.san", 100000);
    ASSERT_EQ(FlarnStream_Open(path.c_str(), 0), 0);
    const uint8_t* b = nullptr;
    for (int i = 0; i < 20; ++i) FlarnStream_Read(FLARNSTREAM_STEP);
    // With the read position at the ring start the ring fills to a sector
    // short of its end: the first read was bounded by the largest frame, the
    // later ones by the room.
    EXPECT_EQ(FlarnStream_Fetch(0, &b), FLARNSTREAM_RESTARTED);
    EXPECT_EQ(FlarnStream_GetFillPercent(), (int)((kRing - 2048) * 100 / kRing));
    // Walk up to a block that crosses the ring's end.
    ASSERT_EQ(fetchFilling(8000, &b), FLARNSTREAM_BLOCK);
    ASSERT_EQ(fetchFilling(6000, &b), FLARNSTREAM_BLOCK);
    size_t pos = 14000;
    EXPECT_EQ(FlarnStream_Fetch(3000, &b), FLARNSTREAM_NOTYET);
    FlarnStream_Read(FLARNSTREAM_STEP);
    FlarnStream_Read(FLARNSTREAM_STEP);
    std::string ringStart((const char*)FlarnStream_GetBuffer(), 4096);
    ASSERT_EQ(FlarnStream_Fetch(3000, &b), FLARNSTREAM_BLOCK);
    for (size_t i = 0; i < 3000; ++i) ASSERT_EQ(b[i], fileByte(pos + i)) << i;
    EXPECT_EQ(std::string((const char*)FlarnStream_GetBuffer(), 4096), ringStart);
    pos += 3000;
    ASSERT_EQ(fetchFilling(10, &b), FLARNSTREAM_BLOCK);
    EXPECT_EQ(b[0], fileByte(pos));
    EXPECT_LT(b, FlarnStream_GetBuffer() + kRing);
}

TEST_F(FlarnStreamTest, FetchesThatCanNeverBeServedAreRefused) {
    std::string path = makeFile("movie.san", 30000);
    const uint8_t* b = nullptr;
    // No file and no request: nothing can come.
    EXPECT_EQ(FlarnStream_Fetch(8, &b), FLARNSTREAM_REFUSED);
    EXPECT_EQ(testSinks().error, "File Streamer:  No movie file to read\n");
    // A name too long for the request is refused; a reposition with no file
    // is dropped.
    testSinks().clear();
    EXPECT_EQ(FlarnStream_Open(std::string(256, 'a').c_str(), 0), 1);
    EXPECT_EQ(testSinks().error, "File Streamer:  Movie file name too long\n");
    ASSERT_EQ(FlarnStream_Open("", 100), 0);
    FlarnStream_Read(FLARNSTREAM_STEP);
    EXPECT_EQ(FlarnStream_IsRestarted(), 0);
    EXPECT_EQ(FlarnStream_Fetch(8, &b), FLARNSTREAM_REFUSED);

    ASSERT_EQ(FlarnStream_Open(path.c_str(), 0), 0);
    FlarnStream_Read(FLARNSTREAM_STEP);
    EXPECT_EQ(FlarnStream_Fetch(8, &b), FLARNSTREAM_RESTARTED);
    testSinks().clear();
    // The largest frame is served; one byte more is refused with its message.
    ASSERT_EQ(fetchFilling(kMaxFrame, &b), FLARNSTREAM_BLOCK);
    EXPECT_EQ(FlarnStream_Fetch(kMaxFrame + 1, &b), FLARNSTREAM_REFUSED);
    EXPECT_EQ(testSinks().error, "File Streamer:  Invalid frame size 8193\n");
    EXPECT_EQ(FlarnStream_Fetch(0x80000000ll, &b), FLARNSTREAM_REFUSED);
    testSinks().clear();
    // The file ends inside a step: the data ends at its last byte, and a
    // fetch past it is refused rather than left waiting.
    size_t pos = kMaxFrame;
    while (pos + 4000 <= 30000) {
        ASSERT_EQ(fetchFilling(4000, &b), FLARNSTREAM_BLOCK);
        EXPECT_EQ(b[3999], fileByte(pos + 3999));
        pos += 4000;
    }
    ASSERT_EQ(fetchFilling((int64_t)(30000 - pos), &b), FLARNSTREAM_BLOCK);
    EXPECT_EQ(b[30000 - pos - 1], fileByte(29999));
    uint32_t slept = g_movieSlept;
    FlarnStream_Read(FLARNSTREAM_STEP);
    EXPECT_EQ(g_movieSlept, slept + 100); // the file is read: steps only sleep
    EXPECT_EQ(FlarnStream_Fetch(1, &b), FLARNSTREAM_REFUSED);
    EXPECT_NE(testSinks().error.find("ends before"), std::string::npos);
}

TEST_F(FlarnStreamTest, MoreThanTheRingCanHoldAtOnceIsRefused) {
    FlarnStream_Free();
    // A ring smaller than the largest frame: the reading side never fills
    // more than the ring less a sector and the read position's offset in its
    // sector, so a bigger fetch would wait for ever.
    ASSERT_EQ(FlarnStream_New(4 * 2048, 6 * 2048), 0);
    FlarnStream_Reset();
    std::string path = makeFile("movie.san", 40000);
    ASSERT_EQ(FlarnStream_Open(path.c_str(), 0), 0);
    const uint8_t* b = nullptr;
    FlarnStream_Read(FLARNSTREAM_STEP);
    EXPECT_EQ(FlarnStream_Fetch(0, &b), FLARNSTREAM_RESTARTED);
    ASSERT_EQ(fetchFilling(3 * 2048, &b), FLARNSTREAM_BLOCK);
    EXPECT_EQ(FlarnStream_Fetch(3 * 2048, &b), FLARNSTREAM_NOTYET);
    ASSERT_EQ(fetchFilling(100, &b), FLARNSTREAM_BLOCK);
    EXPECT_EQ(FlarnStream_Fetch(3 * 2048, &b), FLARNSTREAM_REFUSED);
    EXPECT_EQ(testSinks().error, "File Streamer:  Invalid frame size 6144\n");
    ASSERT_EQ(fetchFilling(3 * 2048 - 100, &b), FLARNSTREAM_BLOCK);
    EXPECT_EQ(b[0], fileByte(3 * 2048 + 100));
}

TEST_F(FlarnStreamTest, UsersShareOneBlock) {
    uint8_t* block = FlarnStream_GetBuffer();
    ASSERT_EQ(FlarnStream_New(1 << 20, 1 << 20), 0);
    EXPECT_EQ(FlarnStream_GetBuffer(), block);
    EXPECT_EQ(FlarnStream_GetRingSize(), kRing);
    FlarnStream_Free();
    EXPECT_EQ(FlarnStream_GetBuffer(), block);
}

// A reading thread streams a file through a small ring to a consumer taking
// blocks of random sizes; every byte arrives in order, and the stop word
// ends the thread.
TEST_F(FlarnStreamTest, AReadingThreadFeedsTheConsumer) {
    FlarnStream_Free();
    ZBTFlarn_SetSleep(
        [](uint32_t) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
    ASSERT_EQ(FlarnStream_New(64 * 1024, 16 * 1024), 0);
    FlarnStream_Reset();
    const size_t size = 3 * 1024 * 1024 + 77;
    std::string path = makeFile("big.san", size);
    ASSERT_EQ(FlarnStream_Open(path.c_str(), 8), 0);
    FlarnStream_Read(FLARNSTREAM_FIRST_STEP);
    std::atomic<int> stop{0};
    std::thread reader([&stop] {
        while (!stop.load()) FlarnStream_Read(FLARNSTREAM_STEP);
    });
    std::mt19937 rng(7);
    const uint8_t* b = nullptr;
    size_t pos = 8;
    int r = FLARNSTREAM_NOTYET;
    while ((r = FlarnStream_Fetch(0, &b)) == FLARNSTREAM_NOTYET) std::this_thread::yield();
    EXPECT_EQ(r, FLARNSTREAM_RESTARTED);
    bool intact = true;
    while (pos < size && intact) {
        size_t n = std::min<size_t>(1 + rng() % (16 * 1024), size - pos);
        while ((r = FlarnStream_Fetch((int64_t)n, &b)) == FLARNSTREAM_NOTYET)
            std::this_thread::yield();
        ASSERT_EQ(r, FLARNSTREAM_BLOCK);
        for (size_t i = 0; i < n && intact; ++i) intact = b[i] == fileByte(pos + i);
        pos += n;
    }
    EXPECT_TRUE(intact) << "at " << pos;
    EXPECT_EQ(FlarnStream_Fetch(1, &b), FLARNSTREAM_REFUSED);
    stop = 1;
    reader.join();
}

} // namespace
