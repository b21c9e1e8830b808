// Movies from the project's encoder decode to its pictures, palettes,
// subtitle numbers and sound exactly.
#include <gtest/gtest.h>

#include "Movie/FlarnCodec.h"
#include "MovieTestSupport.h"
#include "TestPng.h"
#include "dgBytes.h"
#include "dgMovie.h"

namespace {

// Encodes a synthetic scene, decodes the result and compares the two frame by frame, so no stored
// reference movies are needed. Decoding goes through movieDecodeAll, from a file on disk in one
// test and from bytes in memory in the other, and runs on the player that SetUp creates with
// ZBTFlarn_New. TearDown frees the sound ring before ZBTFlarn_Free, and leaves the base fixture
// for last.
class FlarnFrameRoundTripTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        ASSERT_NE(ZBTFlarn_New(1000000, 640, 480), nullptr);
    }
    void TearDown() override {
        ZBTFlarn_FreeBlock(&ZBTFlarn_GetMovie()->ring.buffer);
        ZBTFlarn_Free();
        MovieTest::TearDown();
    }
};

// One encoder set-up. A switchFrame of -1 keeps a single codec throughout; the last case starts
// with codec 47 and passes 14, so the decoder has to carry its pictures across a change of codec.
struct RoundTrip {
    const char* name;
    int width, height;
    int codec, switchFrame;
    bool runsKeys, oddDroppable;
};

TEST_F(FlarnFrameRoundTripTest, EncodedMoviesDecodeExactly) {
    const RoundTrip cases[] = {
        {"c47_640x480", 640, 480, 47, -1, false, true},
        {"c48_640x480", 640, 480, 48, -1, false, true},
        {"c47_200x116", 200, 116, 47, -1, true, true},
        {"c48_200x116", 200, 116, 48, -1, true, false},
        {"c47to48_640x350", 640, 350, 47, 14, true, true},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        dg::MovieSceneSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.seconds = 2.0;
        dg::MovieScene scene = dg::movieScene(spec);
        dg::MovieEncodeSpec enc;
        enc.codec = c.codec;
        enc.switchFrame = c.switchFrame;
        enc.runsKeys = c.runsKeys;
        enc.oddDroppable = c.oddDroppable;
        enc.subtitles = {{3, 5, 7}, {20, 21, -2}};
        dg::MovieEncoded movie;
        ASSERT_TRUE(dg::encodeMovie(scene, enc, &movie));
        EXPECT_LE(movie.largestPayload, dg::kMovieLargestPayload);
        std::string path = tempPath(std::string(c.name) + ".san");
        ASSERT_TRUE(dg::writeFile(path, movie.file));

        DecodedMovie d = movieDecodeAll(path.c_str());
        EXPECT_EQ(d.last, FLARNFRAME_STEP) << testSinks().error;
        ASSERT_EQ((int)d.pictures.size(), scene.frames);
        for (int f = 0; f < scene.frames; ++f) {
            // The first wrong picture is saved in the scene's own palette and ends the loop, so
            // got.png shows where the mismatch began and no later frame overwrites it.
            if (d.pictures[f] != scene.pictures[f]) {
                testWritePng8(tempPath("got.png"), (const uint8_t*)d.pictures[f].data(), c.width,
                              c.height, c.width, (const uint8_t*)scene.palette.data());
                ADD_FAILURE() << "frame " << f << " differs";
                break;
            }
            EXPECT_EQ(d.palettes[f], movie.palettes[f]) << "frame " << f;
            EXPECT_EQ(d.texts[f], movie.texts[f]) << "frame " << f;
        }
        // Samples are two bytes each, so the count is doubled to compare raw bytes. EXPECT_TRUE
        // keeps a mismatch from printing both whole soundtracks.
        std::string expected((const char*)movie.sound.data(), movie.sound.size() * 2);
        ASSERT_EQ(d.sound.size(), expected.size());
        EXPECT_TRUE(d.sound == expected);
        EXPECT_EQ(ZBTFlarn_GetMovie()->frameRate, 15);
        EXPECT_EQ(testSinks().error, "");
    }
}

// The same movie served from memory decodes the same.
TEST_F(FlarnFrameRoundTripTest, MemoryModeDecodesAsTheFile) {
    dg::MovieSceneSpec spec;
    spec.width = 200;
    spec.height = 116;
    spec.seconds = 1.0;
    dg::MovieScene scene = dg::movieScene(spec);
    dg::MovieEncoded movie;
    dg::MovieEncodeSpec enc;
    enc.codec = 48;
    ASSERT_TRUE(dg::encodeMovie(scene, enc, &movie));
    // With a null path the helper takes the movie from the bytes passed in.
    DecodedMovie d = movieDecodeAll(nullptr, &movie.file);
    EXPECT_EQ(d.last, FLARNFRAME_STEP);
    ASSERT_EQ((int)d.pictures.size(), scene.frames);
    EXPECT_TRUE(d.pictures == scene.pictures);
}

} // namespace
