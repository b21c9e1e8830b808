// The player's services, its movie clock and the interleaved sound decoder.
#include "Movie/ZBTFlarn.h"

#include <gtest/gtest.h>

#include "Movie/FlarnFrame.h"
#include "MovieTestSupport.h"
#include "dgBytes.h"
#include "dgMovie.h"

namespace {

using ZBTFlarnTest = MovieTest;

TEST_F(ZBTFlarnTest, ModuleLifeRefusesASecondStart) {
    ZBTFlarn_SysShutdown();
    ZBTFlarn_Shutdown();
    EXPECT_EQ(ZBTFlarn_SysStartup(), 1); // not initialised: no message
    EXPECT_EQ(testSinks().error, "");

    tFlarnSystem desc{};
    EXPECT_EQ(ZBTFlarn_Initialize(hs, &desc), 0);
    EXPECT_EQ(desc.initialize, &ZBTFlarn_Initialize);
    EXPECT_EQ(desc.sysStartup, &ZBTFlarn_SysStartup);
    tFlarnSystem again{};
    EXPECT_EQ(ZBTFlarn_Initialize(hs, &again), 1);
    EXPECT_EQ(again.initialize, nullptr);
    EXPECT_EQ(testSinks().error, "ZBTFlarn_Initialize: Attempt to reinitialize ZBTFlarn system\n");

    testSinks().clear();
    EXPECT_EQ(ZBTFlarn_SysStartup(), 0);
    EXPECT_EQ(ZBTFlarn_SysStartup(), 1);
    EXPECT_EQ(testSinks().error, "ZBTFlarn_SysStartup: Attempt to restart Text system\n");
}

TEST_F(ZBTFlarnTest, ServicesReportTextNumbersAndMemory) {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    EXPECT_STREQ(ZBTFlarn_TextResource(0, 0xFFFF), "");
    EXPECT_EQ(m->textNumber, -1);
    ZBTFlarn_TextResource(0, 0x1234);
    EXPECT_EQ(m->textNumber, 0x1234);

    // No memory: the holder is null and the answer 1.
    auto* saved = hs->memAlloc;
    hs->memAlloc = [](size_t) -> void* { return nullptr; };
    uint8_t* block = (uint8_t*)1;
    EXPECT_EQ(ZBTFlarn_Alloc(&block, 64), 1);
    EXPECT_EQ(block, nullptr);
    tFlarnBitmap* bm = (tFlarnBitmap*)1;
    EXPECT_EQ(ZBTFlarn_NewBitmap(&bm, 8, 8), 1);
    EXPECT_EQ(bm, nullptr);
    EXPECT_EQ(ZBTFlarn_New(1000000, 640, 480), nullptr);
    hs->memAlloc = saved;

    ASSERT_EQ(ZBTFlarn_NewBitmap(&bm, 5, 3), 0);
    EXPECT_EQ(bm->width, 5);
    EXPECT_EQ(bm->size, 15);
    EXPECT_EQ(bm->pixels, (uint8_t*)(bm + 1));
    EXPECT_EQ(bm->pixels[14], 0);
    ZBTFlarn_FreeBitmap(&bm);
    EXPECT_EQ(bm, nullptr);

    // A format's conversions are not applied to the text.
    ZBTFlarn_ReportError("%s", "100% done");
    EXPECT_EQ(testSinks().error, "100% done");
}

// The picture keeps the buffer's own pitch: a picture cut on the left does
// not shear, and an empty visible part keeps the picture before.
TEST_F(ZBTFlarnTest, SetPictureKeepsThePitchApart) {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    uint8_t buffer[64 * 8];
    ZBTFlarn_SetPicture(nullptr, buffer, 0, 0, 10, 2, 40, 5, 320, 64);
    EXPECT_EQ(m->picture, buffer);
    EXPECT_EQ(m->picturePitch, 64);
    EXPECT_EQ(m->pictureLeft, 10);
    EXPECT_EQ(m->pictureTop, 2);
    EXPECT_EQ(m->pictureWidth, 40);
    EXPECT_EQ(m->pictureHeight, 5);
    uint8_t other[16];
    ZBTFlarn_SetPicture(nullptr, other, 0, 0, 0, 0, 0, 5, 320, 16);
    ZBTFlarn_SetPicture(nullptr, other, 0, 0, 0, 0, 4, -3, 320, 16);
    EXPECT_EQ(m->picture, buffer);
    EXPECT_EQ(m->pictureWidth, 40);
}

// A driver whose position the test sets.
uint32_t g_position = 0;
uint32_t testPosition(tFlarnSoundBuffer*) {
    return g_position;
}

TEST_F(ZBTFlarnTest, TheMovieClockFollowsTheSoundOnceItArrives) {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    movieResetState(m);
    g_movieClock = 5000;
    EXPECT_EQ(ZBTFlarn_GetClock(), 5000u); // no driver: the system clock

    tFlarnSoundDriver driver{};
    driver.position = testPosition;
    ZBTFlarn_SetSoundDriver(&driver);
    g_position = 700;
    m->frameNumber = 2;
    EXPECT_EQ(ZBTFlarn_GetClock(), 700u); // up to frame 2: the sound
    m->frameNumber = 9;
    m->lastAudioFrame = 4;
    EXPECT_EQ(ZBTFlarn_GetClock(), 700u); // sound has arrived

    // No sound past frame 2: the system clock, shifted once so that frame 9
    // at 15 frames a second is now, plus the position.
    m->lastAudioFrame = 0;
    m->frameRate = 15;
    g_position = 0;
    EXPECT_EQ(ZBTFlarn_GetClock(), 600u);
    EXPECT_EQ(m->clockOffset, 5000u - 600u);
    g_movieClock = 5100;
    g_position = 40;
    EXPECT_EQ(ZBTFlarn_GetClock(), 740u);
    EXPECT_EQ(m->lastAudioPosition, 40u);

    // A new rate moves a clock base that was taken; none else, and a rate of
    // 0 or below is ignored.
    m->clockBase = 0;
    ZBTFlarn_SetFrameRate(12);
    EXPECT_EQ(m->clockBase, 0u);
    m->clockBase = 1;
    ZBTFlarn_SetFrameRate(10);
    EXPECT_EQ(m->frameRate, 10);
    EXPECT_EQ(m->clockBase, 740u);
    ZBTFlarn_SetFrameRate(-5);
    ZBTFlarn_SetFrameRate(0);
    EXPECT_EQ(m->frameRate, 10);
}

TEST_F(ZBTFlarnTest, FadeStepsRunFromTheShownPaletteToTheTarget) {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    movieResetState(m);
    for (int i = 0; i < 256; ++i) m->palette[i] = 0x102030;
    m->framesShown = 20;
    std::string target;
    for (int i = 0; i < 256; ++i) target += std::string("\x50\x60\x70", 3);
    std::string fade = dg::movieIact(2, target);
    ZBTFlarn_DecodeIact(nullptr, nullptr, 0, 0, (const uint8_t*)fade.data(), (uint32_t)fade.size(),
                        0);
    EXPECT_EQ(m->fadeSteps, 10);
    EXPECT_EQ(m->fadeStepsLeft, 10);
    EXPECT_EQ(m->fadeStartFrame, 20);
    m->frameNumber = 25;
    ZBTFlarn_FadeStep();
    EXPECT_EQ(m->palette[7], (uint32_t)((0x70 * 5 + 0x10 * 5) / 10) << 16 |
                                 (uint32_t)((0x60 * 5 + 0x20 * 5) / 10) << 8 |
                                 (uint32_t)((0x50 * 5 + 0x30 * 5) / 10));
    m->frameNumber = 30;
    ZBTFlarn_FadeStep();
    EXPECT_EQ(m->palette[255], 0x706050u);

    // Short of its palette, or of a subtype outside 1..5: ignored.
    m->fadeSteps = 1;
    std::string shortFade = dg::movieIact(3, target.substr(0, 767));
    std::string odd = dg::movieIact(6, target);
    for (const std::string* p : {&shortFade, &odd})
        ZBTFlarn_DecodeIact(nullptr, nullptr, 0, 0, (const uint8_t*)p->data(), (uint32_t)p->size(),
                            0);
    EXPECT_EQ(m->fadeSteps, 1);
}

// Sound chunk decoding, one sound block per case.
class ZBTFlarnSoundTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        movieResetState(ZBTFlarn_GetMovie());
    }
    void TearDown() override {
        ZBTFlarn_FreeBlock(&ZBTFlarn_GetMovie()->ring.buffer);
        MovieTest::TearDown();
    }
    void feed(const std::string& data) {
        std::string iact = dg::movieIact(0, data);
        ZBTFlarn_DecodeIact(nullptr, nullptr, 0, 0, (const uint8_t*)iact.data(),
                            (uint32_t)iact.size(), 0);
    }
    int16_t sample(uint32_t pair, int channel) {
        const uint8_t* p = ZBTFlarn_GetMovie()->ring.buffer + 4 * pair + 2 * channel;
        return (int16_t)(p[0] | p[1] << 8);
    }
};

// A block of 1024 pairs whose first pair is given and the rest silence.
std::string blockWithFirstPair(uint8_t shifts, const std::string& firstPair) {
    std::string body = std::string(1, (char)shifts) + firstPair + std::string(2046, '\0');
    return dg::Bytes().u8((uint8_t)(body.size() >> 8)).u8((uint8_t)body.size()).raw(body).take();
}

TEST_F(ZBTFlarnSoundTest, SamplesAreShiftedBytesOrEscapedWords) {
    struct Case {
        uint8_t shifts;
        std::string pair;
        int16_t left, right;
    } cases[] = {
        {0x00, std::string("\x80\x12\x34\x7F", 4), 0x1234, 127},
        {0x44, std::string("\xFF\x01", 2), -16, 16},
        {0x3A, std::string("\x01\x01", 2), 8, 1024},
        {0x0F, std::string("\x01\x80\xFF\xFE", 4), 1, -2},
    };
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    uint32_t at = 0;
    for (const Case& c : cases) {
        feed(blockWithFirstPair(c.shifts, c.pair));
        ASSERT_EQ(m->audioProduced, at + 4096);
        EXPECT_EQ(sample(at / 4, 0), c.left) << (int)c.shifts;
        EXPECT_EQ(sample(at / 4, 1), c.right) << (int)c.shifts;
        EXPECT_EQ(sample(at / 4 + 1023, 1), 0);
        at += 4096;
    }
}

// However a stream of blocks is cut into chunks (between the two length
// bytes too), it decodes to the same ring.
TEST_F(ZBTFlarnSoundTest, BlocksSplitAtAnyByteDecodeTheSame) {
    std::vector<int16_t> stereo(2 * 2048);
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = (int16_t)((i * 37 % 200 - 100) * 64);
    stereo[10] = 12345; // escaped
    std::string blocks;
    std::vector<uint32_t> ends;
    ASSERT_TRUE(dg::movieSoundBlocks(stereo, &blocks, &ends));
    ASSERT_EQ(ends.size(), 2u);
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    feed(blocks);
    std::string whole((const char*)m->ring.buffer, 8192);
    EXPECT_EQ(sample(5, 0), 12345);
    for (size_t cut : {(size_t)1, (size_t)2, (size_t)3, (size_t)ends[0] - 1, (size_t)ends[0],
                       (size_t)ends[0] + 1, (size_t)ends[0] + 2, blocks.size() - 1}) {
        movieResetState(m);
        feed(blocks.substr(0, cut));
        feed(std::string());
        feed(blocks.substr(cut));
        EXPECT_EQ(m->audioProduced, 8192u) << cut;
        EXPECT_TRUE(std::string((const char*)m->ring.buffer, 8192) == whole) << cut;
    }
}

TEST_F(ZBTFlarnSoundTest, ShortAndOversizedBlocksAreSilenceWhereTheyLackData) {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    m->frameNumber = 7;
    // An IACT of exactly its header notes the frame and writes nothing; one
    // shorter is ignored.
    feed(std::string());
    EXPECT_EQ(m->lastAudioFrame, 7);
    EXPECT_EQ(m->audioProduced, 0u);
    m->frameNumber = 8;
    std::string tooShort = dg::movieIact(0, "").substr(0, 17);
    ZBTFlarn_DecodeIact(nullptr, nullptr, 0, 0, (const uint8_t*)tooShort.data(), 17, 0);
    EXPECT_EQ(m->lastAudioFrame, 7);

    // A block of three pairs' data: those pairs, then silence.
    memset(m->ring.buffer, 0x55, 8192);
    feed(dg::Bytes().u8(0).u8(7).u8(0x00).raw("\x01\x02\x03\x04\x05\x06", 6).take());
    EXPECT_EQ(sample(0, 0), 1);
    EXPECT_EQ(sample(2, 1), 6);
    EXPECT_EQ(sample(3, 0), 0);
    EXPECT_EQ(sample(1023, 1), 0);
    // A block longer than the block buffer is passed over as silence; the
    // next block decodes after it.
    std::string longBlock = dg::Bytes().u8(0x10).u8(0x00).raw(std::string(4096, '\x11')).take();
    feed(longBlock.substr(0, 3000));
    feed(longBlock.substr(3000) + blockWithFirstPair(0, std::string("\x09\x0A", 2)));
    EXPECT_EQ(m->audioProduced, 3u * 4096);
    EXPECT_EQ(sample(1024, 0), 0);
    EXPECT_EQ(sample(2047, 1), 0);
    EXPECT_EQ(sample(2048, 0), 9);
    EXPECT_EQ(sample(2048, 1), 10);
}

} // namespace
