// The frame reader over movies built chunk by chunk, with codecs that record
// what they are asked to decode.
#include "Movie/FlarnFrame.h"

#include <gtest/gtest.h>

#include "MovieTestSupport.h"
#include "dgBytes.h"
#include "dgMovie.h"

namespace {

struct Call {
    int x, y, options;
    uint32_t size;
    int mark; // the first byte of the codec data
};
std::vector<Call> g_calls;
int g_answer = 0;

int recordInit(int, int) {
    return 0;
}
int failInit(int, int) {
    return 1;
}
void recordFree() {}
int recordDecode(tFlarnBitmap*, const tFlarnDrawRect*, int x, int y, const uint8_t* object,
                 uint32_t size, int options) {
    // An object begins with 14 bytes of its own header, so byte 14 is the first of the codec data,
    // where object() puts its mark. An object with nothing after the header is logged as -1 rather
    // than read past its end.
    g_calls.push_back({x, y, options, size, size > 14 ? object[14] : -1});
    return g_answer;
}
const tFlarnCodec kRecording = {.init = recordInit, .free = recordFree, .decode = recordDecode};
// Shares the recording decode function, so if the reader ever used a codec whose init had failed,
// the call would show up in g_calls.
const tFlarnCodec kFailing = {.init = failInit, .free = recordFree, .decode = recordDecode};

struct Done {
    int whole, show, kind;
};
std::vector<Done> g_done;
int16_t recordDone(tFlarnBitmap* bm, tFlarnDrawRect* rect, int options, int whole, int show,
                   int kind) {
    g_done.push_back({whole, show, kind});
    // Passing the call on to the real callback keeps the movie state up to date, which the checks
    // of frameReady, palette and paletteKind depend on.
    return ZBTFlarn_FrameDone(bm, rect, options, whole, show, kind);
}

// A frame object for the recording codec (number 5), marked.
dg::MovieSub object(int mark, int16_t x = 0, int16_t y = 0, uint8_t codec = 5) {
    return {"FOBJ", dg::movieObject(codec, x, y, 8, 8, std::string(1, (char)mark) + "data")};
}

std::string movie(const std::vector<std::vector<dg::MovieSub>>& frames,
                  dg::MovieHeader header = {}) {
    std::vector<std::string> payloads;
    for (const auto& f : frames) payloads.push_back(dg::movieFramePayload(f));
    // A header count of 0 means "count the frames given". A test that wants a false count sets its
    // own or calls dg::movieFile directly.
    if (!header.frameCount) header.frameCount = (uint16_t)frames.size();
    return dg::movieFile(header, payloads);
}

class FlarnFrameTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        // The stream comes first and the codecs last; TearDown undoes the steps in the opposite
        // order.
        ASSERT_EQ(FlarnStream_New(256 * 1024, 64 * 1024), 0);
        ASSERT_EQ(FlarnFrame_New(ZBTFlarn_FrameStart, ZBTFlarn_FrameEnd, 64, 48), 0);
        ASSERT_EQ(FlarnFrame_NewBuffers(ZBTFlarn_DecodeIact, 4096, 0), 0);
        FlarnFrame_SetDoneCallback(recordDone);
        const tFlarnCodec* codecs[2] = {&kRecording, &kFailing};
        const uint8_t numbers[2] = {5, 6};
        EXPECT_EQ(FlarnFrame_RegisterCodecs(2, codecs, numbers, 64, 48), 0);
        movieResetState(ZBTFlarn_GetMovie());
        g_answer = 0;
    }
    void TearDown() override {
        FlarnFrame_FreeCodecs();
        FlarnFrame_FreeBuffers();
        FlarnFrame_Free();
        FlarnStream_Free();
        ZBTFlarn_FreeBlock(&ZBTFlarn_GetMovie()->ring.buffer);
        MovieTest::TearDown();
    }
    // Serves a movie from memory, from its first chunk on.
    void play(const std::string& file, int options = 0) {
        FlarnFrame_Reset();
        FlarnFrame_Open("", options, -1, -1, 0);
        // The file's first 8 bytes, its outer tag and size, are left out, so the stream starts at
        // the header chunk. The rest must fit the stream buffer, made with 256 KB in SetUp, as the
        // copy does not check it.
        size_t n = file.size() - 8;
        memcpy(FlarnStream_GetBuffer(), file.data() + 8, n);
        FlarnStream_UseMemory((uint32_t)n);
        g_calls.clear();
        g_done.clear();
    }
};

TEST_F(FlarnFrameTest, FramesAreReadInOrderAndTheLastOneRepeats) {
    std::vector<std::vector<dg::MovieSub>> frames;
    for (int f = 0; f < 12; ++f) frames.push_back({object(f)});
    std::string file = movie(frames);
    // Overwriting the outer tag and size shows that this way of serving a movie does not depend on
    // them.
    memcpy(&file[0], "\xDE\xAD\xBE\xEF\x01\x02\x03\x04", 8); // never read
    play(file);
    const tFlarnFrameState* s = FlarnFrame_GetState();
    for (int f = 0; f < 12; ++f) {
        // The first ten frames, 0 to 9, answer EARLY and the remaining two DONE. That is why the
        // short movies in the other tests expect EARLY even from their only frame.
        EXPECT_EQ(FlarnFrame_ReadFrame(0), f < 10 ? FLARNFRAME_EARLY : FLARNFRAME_DONE) << f;
        EXPECT_EQ(s->frameNumber, f);
        ASSERT_EQ(g_calls.size(), (size_t)f + 1);
        EXPECT_EQ(g_calls.back().mark, f);
    }
    EXPECT_EQ(ZBTFlarn_GetMovie()->frameCount, 12);
    EXPECT_EQ(ZBTFlarn_GetMovie()->frameRate, 15);
    // Past the last frame each read decodes it again, counting on.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FlarnFrame_ReadFrame(0), FLARNFRAME_STEP);
        // The frame number goes on to 12, 13 and 14 while the mark stays 11: the count advances
        // but the picture data is that of the last frame.
        EXPECT_EQ(s->frameNumber, 12 + i);
        EXPECT_EQ(g_calls.back().mark, 11);
    }
    EXPECT_EQ(g_done.size(), 15u);
}

TEST_F(FlarnFrameTest, TheHeaderSetsTheRateFromVersion2On) {
    struct Case {
        uint8_t version;
        int16_t rate;
        // Version 1 ignores the rate field, and from version 2 on only a positive rate is taken.
        // In the other cases the 12 set before play must survive.
        int expected;
    } cases[] = {{1, 20, 12}, {2, 0, 12}, {2, 20, 20}, {2, -5, 12}};
    for (const Case& c : cases) {
        ZBTFlarn_GetMovie()->frameRate = 12;
        dg::MovieHeader h;
        h.version = c.version;
        h.rate = c.rate;
        h.palette[3] = 77;
        play(movie({{object(1)}}, h));
        EXPECT_EQ(FlarnFrame_ReadFrame(0), FLARNFRAME_EARLY);
        EXPECT_EQ(ZBTFlarn_GetMovie()->frameRate, c.expected) << (int)c.version << " " << c.rate;
        EXPECT_EQ(FlarnFrame_GetPalette()[3], 77);
        ASSERT_EQ(g_done.size(), 1u);
        EXPECT_EQ(g_done[0].kind, 2); // the header's palette
        EXPECT_EQ(g_done[0].whole, 1);
    }
}

TEST_F(FlarnFrameTest, AFrameNotYetStreamedIsReadByTheNextCall) {
    FlarnStream_Free();
    ASSERT_EQ(FlarnStream_New(64 * 1024, 4096), 0);
    // The header holds at least 774 bytes, so with the 3900-byte filler the first frame cannot fit
    // in the first 4096 bytes read. Object 1 arrives whole in that read, object 2 does not.
    std::string file = movie({{object(1), {"ZZZZ", std::string(3900, 'z')}, object(2)},
                              {object(3), {"ZZZZ", std::string(3000, 'z')}}});
    writeFile("small.san", file);
    FlarnFrame_Reset();
    FlarnFrame_Open(tempPath("small.san").c_str(), 0, -1, -1, 0);
    g_calls.clear();
    EXPECT_EQ(FlarnFrame_ReadFrame(0), FLARNFRAME_NOTYET);
    FlarnStream_Read(FLARNSTREAM_FIRST_STEP); // the first read: one 4096-byte frame's worth
    EXPECT_EQ(FlarnFrame_GetState()->frameCount, 1);
    EXPECT_EQ(FlarnFrame_ReadFrame(0), FLARNFRAME_NOTYET); // the header, then half a frame
    // The header has been consumed and the reader is waiting on the frame chunk. No object may be
    // decoded yet, not even object 1, which is already in the buffer; otherwise the next call
    // would draw it twice.
    EXPECT_EQ(FlarnFrame_GetState()->state, 'F');
    EXPECT_EQ(FlarnFrame_GetState()->frameCount, 2);
    EXPECT_TRUE(g_calls.empty());
    FlarnStream_Read(FLARNSTREAM_STEP);
    EXPECT_EQ(FlarnFrame_ReadFrame(0), FLARNFRAME_EARLY);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].mark, 1);
    EXPECT_EQ(g_calls[1].mark, 2);
}

TEST_F(FlarnFrameTest, PadBytesUnknownTagsAndBadTags) {
    // An odd-sized chunk, a 0 pad byte, an object; an odd-sized chunk and an
    // object right after it, no pad; a tag of capitals and digits.
    std::string payload = dg::movieChunk("ZZ9Z", "abc") + std::string(1, '\0') +
                          dg::movieChunk("FOBJ", object(1).payload) + dg::movieChunk("AB0Z", "x") +
                          dg::movieChunk("FOBJ", object(2).payload);
    // The lower-case letters make "FObj" a bad tag, where "ZZ9Z" and "AB0Z" are merely unknown and
    // stepped over. Its four bytes are the 464f626a expected in the message.
    std::string bad = dg::movieChunk("FOBJ", object(3).payload) + dg::movieChunk("FObj", "zz") +
                      dg::movieChunk("FOBJ", object(4).payload);
    dg::MovieHeader h;
    h.frameCount = 3;
    std::string file = dg::movieFile(h, {payload, bad, payload});
    play(file);
    EXPECT_EQ(FlarnFrame_ReadFrame(0), FLARNFRAME_EARLY);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].mark, 1);
    EXPECT_EQ(g_calls[1].mark, 2);
    EXPECT_EQ(FlarnFrame_ReadFrame(0), FLARNFRAME_EARLY);
    EXPECT_EQ(g_calls.size(), 3u); // the walk ended at the bad tag
    EXPECT_EQ(g_done.size(), 2u);  // the frame was still finished
    EXPECT_EQ(testSinks().error.find("Bad IFF Header found 464f626a at "), 0u);
    EXPECT_EQ(testSinks().error.back(), '\n');
    // The damaged frame itself still answered EARLY; the stop is reported by the following read,
    // and the good third frame is not played.
    EXPECT_EQ(FlarnFrame_ReadFrame(0), FLARNFRAME_STOPPED);
}

TEST_F(FlarnFrameTest, PalettesLoadAndFadeIn7BitSteps) {
    std::vector<int16_t> steps(768, 0);
    // Steps are in 1/128 of a colour level. 16 adds an eighth of a level, so the first component
    // goes from 10 to 12 after 20 steps. 0x7000 makes the 16-bit accumulator overflow: from 1280
    // the shown values run 234, 202, 170, which pins down the wrap-around.
    steps[0] = 16;
    steps[1] = 0x7000;
    std::vector<std::vector<dg::MovieSub>> frames = {{{"XPAL", dg::movieXpalSetup(steps)}}};
    for (int k = 0; k < 20; ++k) frames.push_back({{"XPAL", dg::movieXpalStep()}});
    std::string pal(768, '\0');
    pal[0] = 10;
    pal[1] = 10;
    pal[2] = 99;
    frames.push_back({{"XPAL", dg::movieXpalSetup(steps, &pal)}});
    frames.push_back({{"NPAL", std::string(768, '\x05')}});
    dg::MovieHeader h;
    h.palette = pal;
    play(movie(frames, h));
    FlarnFrame_ReadFrame(0);
    EXPECT_EQ(g_done.back().kind, 2); // the header's palette; the set-up changes none
    uint16_t acc1 = 10 * 128;
    for (int k = 1; k <= 20; ++k) {
        FlarnFrame_ReadFrame(0);
        acc1 = (uint16_t)(acc1 + 0x7000);
        EXPECT_EQ(FlarnFrame_GetPalette()[0], 10 + k / 8) << k;
        EXPECT_EQ(FlarnFrame_GetPalette()[1], (uint8_t)(acc1 >> 7)) << k;
        EXPECT_EQ(g_done.back().kind, 1);
        EXPECT_EQ(g_done.back().whole, 0);
    }
    EXPECT_EQ(ZBTFlarn_GetMovie()->paletteKind, 1);
    // Ten plus 20/8, rounded down, is 12, found here in the low byte of the movie's own palette
    // entry, so the faded colours also reached the player.
    EXPECT_EQ(ZBTFlarn_GetMovie()->palette[0] & 0xFF, 12u);
    // Mode 0x200 loads its palette without a change.
    FlarnFrame_ReadFrame(0);
    EXPECT_EQ(FlarnFrame_GetPalette()[2], 99);
    EXPECT_EQ(g_done.back().kind, 0);
    FlarnFrame_ReadFrame(0);
    EXPECT_EQ(FlarnFrame_GetPalette()[2], 5);
    EXPECT_EQ(g_done.back().kind, 2);
    EXPECT_EQ(ZBTFlarn_GetMovie()->palette[255], 0x050505u);
}

TEST_F(FlarnFrameTest, ObjectsGoToTheirCodecsOnly) {
    // Codec 12 was never registered; codec 6 failed its initialisation.
    play(movie({{object(1, 0, 0, 12), object(2, 0, 0, 6), object(3, 3, 4)}}));
    // Objects without a usable codec are passed over without an error, and the rest of the frame
    // is still drawn and shown.
    EXPECT_EQ(FlarnFrame_ReadFrame(0), FLARNFRAME_EARLY);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].mark, 3);
    EXPECT_EQ(g_calls[0].x, 3);
    EXPECT_EQ(g_calls[0].y, 4);
    ASSERT_EQ(g_done.size(), 1u);
    EXPECT_EQ(g_done[0].show, 1);
    EXPECT_EQ(ZBTFlarn_GetMovie()->frameReady, 1);
}

// Stored objects, fetches, ghosts and skips; a dropped frame is not shown.
TEST_F(FlarnFrameTest, RedrawsAndSkipsHonourTheirFields) {
    // The 12-byte form keeps its offsets in two four-byte fields, high byte first, of which the
    // low 16 bits count as signed: 00 14 gives x = 20 and FF F6 gives y = -10. The 6-byte form
    // below holds two 16-bit offsets after its first field.
    std::string fetch12 = dg::Bytes().zeros(6).u8(0).u8(20).zeros(2).u8(0xFF).u8(0xF6).take();
    std::string fetch6 = dg::Bytes().u16(0).i16(-3).i16(7).take();
    std::string ghost = dg::Bytes().i16(1).i16(100).i16(200).take();
    std::string skip = dg::Bytes().i16(3).i16(0).take();
    std::string skipBoth = dg::Bytes().i16(5).i16(6).take();
    play(movie({{{"STOR", ""},
                 object(1),
                 {"FTCH", fetch12},
                 {"FTCH", fetch6},
                 {"GOST", ghost},
                 {"SKIP", skip},
                 object(2),
                 {"SKIP", skipBoth},
                 object(3, 1, 1)},
                {object(4), {"VMSK", ""}}}),
         FLARNFRAME_OPT_KEEP_VIEW);
    // Only number 3 is marked as skipped. The pair 3 and 0 therefore differs and drops object 2,
    // while 5 and 6 are both clear and let object 3 through, moved from (1, 1) by (50, 60) to (51,
    // 61).
    FlarnFrame_SetSkipped(3);
    FlarnFrame_SetSkipOffset(50, 60);
    g_answer = 0;
    FlarnFrame_ReadFrame(0);
    // Object 1, its two fetches, the ghost and object 3 make five calls; the dropped object 2
    // makes none.
    ASSERT_EQ(g_calls.size(), 5u);
    // From the overlay (its own size), fetched twice at offsets.
    EXPECT_EQ(g_calls[0].mark, 1);
    EXPECT_EQ(g_calls[1].x, 20);
    EXPECT_EQ(g_calls[1].y, -10);
    EXPECT_EQ(g_calls[2].x, -3);
    EXPECT_EQ(g_calls[2].y, 7);
    // The ghost redraws the latest object with its mode's bits and the
    // object's own size.
    EXPECT_EQ(g_calls[3].x, 100);
    EXPECT_EQ(g_calls[3].options, 0x4000 | FLARNFRAME_OPT_KEEP_VIEW);
    EXPECT_EQ(g_calls[3].size, g_calls[0].size);
    // Number 3's bit is set: object 2 is passed over; 5 and 6 agree: object
    // 3 follows a SKIP and is drawn at the skip offset.
    EXPECT_EQ(g_calls[4].mark, 3);
    EXPECT_EQ(g_calls[4].x, 51);
    EXPECT_EQ(g_calls[4].y, 61);
    EXPECT_EQ(g_done.back().show, 1);
    FlarnFrame_ReadFrame(0);
    // The mask chunk comes after object 4 in its frame, yet it still keeps the whole frame from
    // being shown.
    EXPECT_EQ(g_done.back().show, 0); // VMSK
    EXPECT_TRUE(FlarnFrame_IsSkipped(3));
    EXPECT_FALSE(FlarnFrame_IsSkipped(0));
    EXPECT_FALSE(FlarnFrame_IsSkipped(1025));
}

// Hostile movies end (a result with bit 15) or play past their damage, in a
// bounded number of reads.
TEST_F(FlarnFrameTest, BrokenMoviesEndWithinBoundedReads) {
    const std::string good = movie({{object(1)}, {object(2)}});
    dg::MovieHeader h;
    h.frameCount = 2;
    // A sound first frame goes before the damaged one, so a count of 1 means that the reader got
    // as far as the damage and drew nothing from it.
    auto withFrame = [&](const std::string& payload) {
        return dg::movieFile(h, {dg::movieFramePayload({object(1)}), payload});
    };
    auto frameOf = [&](const std::string& tag, const std::string& payload) {
        return withFrame(dg::movieFramePayload({{tag, payload}}));
    };
    dg::MovieHeader shortHeader = h;
    shortHeader.payloadSize = 773;
    dg::MovieHeader tooMany = h;
    tooMany.frameCount = 5;
    std::string bigSize = good;
    // Offset 8 skips the outer tag and size, 4 more the chunk's tag. Sizes are stored high byte
    // first, so this byte holds bit 31.
    bigSize[8 + 4] = (char)0x80; // the header chunk's size with bit 31
    // The chunk claims 400 bytes but carries only a small object, so its end lies beyond the
    // enclosing frame.
    std::string pastFrame = withFrame(dg::movieChunkSized("FOBJ", object(3).payload, 400));
    std::string unknownKind = good;
    unknownKind[8] = 'Q';
    // Damage to the chunk structure ends the movie with an error or a stop, while a sub-chunk too
    // short for its kind is ignored and play runs on to STEP. Several lengths sit one byte under
    // the limit: 13 of 14 for FOBJ, 767 of 768 for NPAL, and 1539 and 2307 for the XPAL forms,
    // whose 768 two-byte steps and 768 colour bytes make up most of the size.
    struct Case {
        const char* name;
        std::string file;
        uint16_t last;
        int frames; // objects decoded by the recording codec
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 5), FLARNFRAME_ERROR, 1},
        {"size with bit 31", bigSize, FLARNFRAME_ERROR, 0},
        {"unknown top-level kind", unknownKind, FLARNFRAME_ERROR, 0},
        {"sub-chunk past its frame", pastFrame, FLARNFRAME_STOPPED, 1},
        {"header under 774 bytes", dg::movieFile(shortHeader, {dg::movieFramePayload({object(1)})}),
         FLARNFRAME_ERROR, 0},
        {"more frames counted than there are",
         dg::movieFile(tooMany, {dg::movieFramePayload({object(1)})}), FLARNFRAME_ERROR, 1},
        {"short FOBJ", frameOf("FOBJ", std::string(13, '\x05')), FLARNFRAME_STEP, 1},
        {"short FTCH", frameOf("FTCH", "abcd"), FLARNFRAME_STEP, 1},
        // (the last frame is decoded once more by the read past it)
        {"short GOST", withFrame(dg::movieFramePayload({object(2), {"GOST", "abcd"}})),
         FLARNFRAME_STEP, 3},
        {"short SKIP", frameOf("SKIP", "ab"), FLARNFRAME_STEP, 1},
        {"short TRES", frameOf("TRES", std::string(17, '\x01')), FLARNFRAME_STEP, 1},
        {"short NPAL", frameOf("NPAL", std::string(767, '\x01')), FLARNFRAME_STEP, 1},
        {"short XPAL", frameOf("XPAL", "abc"), FLARNFRAME_STEP, 1},
        {"short XPAL set-up", frameOf("XPAL", dg::movieXpalSetup({}).substr(0, 1539)),
         FLARNFRAME_STEP, 1},
        {"short XPAL load", frameOf("XPAL", dg::movieXpalSetup({}, &h.palette).substr(0, 2307)),
         FLARNFRAME_STEP, 1},
        {"short LOAD", frameOf("LOAD", "abcdefghi"), FLARNFRAME_STEP, 1},
        {"short IACT", frameOf("IACT", "abc"), FLARNFRAME_STEP, 1},
        {"empty frame", withFrame(""), FLARNFRAME_STEP, 1},
    };
    for (const Case& c : cases) {
        testSinks().clear();
        movieResetState(ZBTFlarn_GetMovie());
        g_calls.clear();
        // The limit of 50 calls keeps a reader that never finishes from hanging the test; the
        // check for fewer than 50 then shows that the movie ended by itself.
        DecodedMovie d = movieDecodeAll(nullptr, &c.file, 50);
        EXPECT_EQ(d.last, c.last) << c.name;
        EXPECT_LT(d.calls, 50) << c.name;
        EXPECT_EQ((int)g_calls.size(), c.frames) << c.name;
        // Results with bit 15 set must come with a message, and all others must stay silent, so
        // ignored short chunks may not log anything.
        EXPECT_EQ(testSinks().error.empty(), !(c.last & 0x8000)) << c.name << testSinks().error;
        // A message is a line of its own.
        if (!testSinks().error.empty()) {
            EXPECT_EQ(testSinks().error.back(), '\n') << c.name;
        }
        // The short TRES chunk is filled with 0x01 bytes, so a subtitle number taken from it would
        // not be 0.
        EXPECT_EQ(ZBTFlarn_GetMovie()->textNumber, 0) << c.name;
    }
    // The same truncation read from a file ends too.
    writeFile("cut.san", good.substr(0, good.size() - 5));
    movieResetState(ZBTFlarn_GetMovie());
    DecodedMovie d = movieDecodeAll(tempPath("cut.san").c_str(), nullptr, 50);
    EXPECT_EQ(d.last, FLARNFRAME_ERROR);
}

} // namespace
