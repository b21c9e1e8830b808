// The opening movie orvane-mkdata writes: "video\vxrintro.san".
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "MovieTestSupport.h"
#include "dgBytes.h"
#include "dgEpisode.h"

namespace {

using FlarnFrameSampleTest = MovieTest;

TEST_F(FlarnFrameSampleTest, TheOpeningMovieDecodes) {
    std::string command = std::string(ORVANE_MKDATA) + " " + tempDir() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_NE(ZBTFlarn_New(1000000, 640, 480), nullptr);
    // Found by its game path, in any case.
    DecodedMovie d = movieDecodeAll((tempDir() + "\\VIDEO\\VXRintro.SAN").c_str());
    EXPECT_EQ(d.last, FLARNFRAME_STEP) << testSinks().error;
    ASSERT_EQ(d.pictures.size(), 180u); // 12 s at 15 frames a second
    EXPECT_EQ(ZBTFlarn_GetMovie()->frameRate, 15);
    for (const std::string& p : d.pictures) ASSERT_EQ(p.size(), 640u * 350u);
    std::set<int> texts(d.texts.begin(), d.texts.end());
    EXPECT_EQ(texts, (std::set<int>{0, 1, 2}));
    // Black at first (the fade in is the player's), black again at the end.
    EXPECT_EQ(d.palettes.front(), std::string(768, '\0'));
    EXPECT_NE(d.palettes[170], std::string(768, '\0'));
    EXPECT_EQ((uint8_t)d.palettes.back()[255 * 3], 0);
    EXPECT_GE(d.sound.size(), 12u * 88200);
    ZBTFlarn_FreeBlock(&ZBTFlarn_GetMovie()->ring.buffer);
    ZBTFlarn_Free();
}

// The sample episode's movies: the opening one without subtitles, the
// mid-episode one with its number over the middle frames and none at the
// fades.
TEST_F(FlarnFrameSampleTest, TheEpisodeMoviesCarryTheirSubtitleNumbers) {
    for (const dg::SampleFile& f : dg::sampleEpisodeFiles(true))
        ASSERT_TRUE(dg::writeFile(tempPath(f.path), f.bytes));
    ASSERT_NE(ZBTFlarn_New(1000000, 640, 480), nullptr);
    for (const auto& [movie, number] :
         {std::pair{dg::kSampleOpeningMovie, 0}, {dg::kSampleMidMovie, dg::kSampleMidSubtitle}}) {
        const std::string path = tempPath(std::string("episode/sample/video/") + movie);
        DecodedMovie d = movieDecodeAll(path.c_str());
        ASSERT_GT(d.texts.size(), 2u) << movie << testSinks().error;
        EXPECT_EQ(d.texts.front(), 0) << movie;
        EXPECT_EQ(d.texts[d.texts.size() / 2], number) << movie;
        EXPECT_EQ(d.texts.back(), 0) << movie;
    }
    ZBTFlarn_FreeBlock(&ZBTFlarn_GetMovie()->ring.buffer);
    ZBTFlarn_Free();
}

} // namespace
