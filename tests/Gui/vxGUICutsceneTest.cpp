// The cut-scene screen: subtitle numbers to keys and texts, and movies
// played through the display glue on the in-memory display, the clock moved
// by hand.
#include <atomic>
#include <chrono>
#include <thread>

#include "Gui/vxGUICutscene.h"
#include "Main/vxMain.h"
#include "Movie/ZBTFlarn.h"
#include "Movie/stdVideo.h"
#include "ScreenFixture.h"
#include "dgMovie.h"
#include "dgSft.h"

namespace {

std::atomic<uint32_t> g_clock{1000};

// Only the test moves the clock: the movie's reading thread waits for real,
// and so does the tick's wait for data that thread has not streamed yet, so
// how often the scheduler runs it never changes which frame is due. Only a
// reader that never delivers (ten seconds and more of waits) lets the tick's
// waits move the clock, so that the movie gives up.
std::thread::id g_testThread;
int g_tickWaits = 0;
void splitSleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    if (std::this_thread::get_id() == g_testThread && ++g_tickWaits > 20000) g_clock += ms;
}

class vxGUICutsceneTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        g_clock = 1000;
        hs->clockMs = [] { return g_clock.load(); };
        writeStrings({{"COG_90005", "|THE DOOR IS OPEN"},
                      {"COG_80007", "A VOICE LINE"},
                      {"COG_70001", "|FROM THE GAME"},
                      {"GUI_PAUSED", "PAUSED"}});
        put("ui/cutStrings.uni", dg::uniTable({{"COG_70001", 0, "|FROM THE CUT-SCENES"}}));
        ASSERT_TRUE(dg::writeSft(tempPath("ui/sft/subtitlefont.sft"), dg::sftTinyFont(15)));
        ASSERT_EQ(vxGUICutscene_Startup(), 1);
        vxGUICutscene_LoadTexts();
        stdVideo_Startup();
        g_testThread = std::this_thread::get_id();
        g_tickWaits = 0;
        ZBTFlarn_SetSleep(splitSleep);
        vxMain_playerOptions.fullSubtitles = 0;
        vxMain_options.bWindowGUI = 1;
    }
    void TearDown() override {
        vxGUICutscene_FreeTexts();
        vxGUICutscene_Shutdown();
        stdVideo_Shutdown();
        ZBTFlarn_SetSleep(nullptr);
        vxMain_options.bWindowGUI = 0;
        vxMain_playerOptions.fullSubtitles = 0;
        ScreenTest::TearDown();
    }

    // A small movie of `frames` frames at 10 a second with its subtitles.
    std::string movie(const char* name, int frames,
                      std::vector<std::tuple<int, int, int16_t>> subtitles) {
        dg::MovieSceneSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.rate = 10;
        spec.seconds = frames / 10.0;
        dg::MovieEncodeSpec enc;
        enc.fadeInFrames = enc.fadeOutFrames = 0;
        enc.subtitles = std::move(subtitles);
        dg::MovieEncoded encoded;
        EXPECT_TRUE(dg::encodeMovie(dg::movieScene(spec), enc, &encoded));
        put(name, encoded.file);
        return tempPath(name);
    }

    // Ticks 100 ms at a time until the movie reaches the subtitle number
    // (or ends); the tick's result.
    int tickUntil(int32_t number) {
        for (int i = 0; i < 200; ++i) {
            g_clock += 100;
            const int r = vxGUICutscene_Tick();
            if (r || stdVideo_GetState()->textNumber == number) return r;
        }
        return -1;
    }

    static int inkIn(const tRect& area) {
        const tVBuffer* f = stdDisplay_GetFrontBuffer();
        int n = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                n += f->pixels[y * f->format.strideBytes + x] != 0;
        return n;
    }

    static void charKey(char16_t c) {
        int32_t result = 0;
        vxGUICutscene_WindowHandler(nullptr, WM_CHAR, c, 0, &result);
    }
};

TEST_F(vxGUICutsceneTest, SubtitleNumbersTakeTheirBlockAndNegativesShowNothing) {
    struct Case {
        int32_t number;
        const char* key;
    };
    for (const Case& c :
         {Case{20005, "COG_90005"}, Case{30166, "COG_50166"}, Case{10005, "COG_70005"},
          Case{148, "COG_50148"}, Case{5, "COG_80005"}, Case{32767, "COG_82767"},
          Case{20166, "COG_90166"}, Case{0, nullptr}, Case{-1, nullptr}, Case{-32768, nullptr}}) {
        char key[32] = "";
        EXPECT_EQ(vxGUICutscene_SubtitleKey(c.number, key, sizeof key), c.key != nullptr)
            << c.number;
        if (c.key) EXPECT_STREQ(key, c.key);
    }
}

TEST_F(vxGUICutsceneTest, BarTextsShowAlwaysVoiceLinesOnlyWithFullSubtitles) {
    EXPECT_EQ(narrow(vxGUICutscene_SubtitleText(20005)), "THE DOOR IS OPEN");
    // The cut-scene strings are asked before the game's.
    EXPECT_EQ(narrow(vxGUICutscene_SubtitleText(10001)), "FROM THE CUT-SCENES");
    EXPECT_EQ(vxGUICutscene_SubtitleText(7), nullptr);
    EXPECT_EQ(vxGUICutscene_SubtitleText(9), nullptr); // nowhere: nothing, not the key
    vxMain_playerOptions.fullSubtitles = 1;
    EXPECT_EQ(narrow(vxGUICutscene_SubtitleText(7)), "A VOICE LINE");
    EXPECT_EQ(vxGUICutscene_SubtitleText(9), nullptr);
}

TEST_F(vxGUICutsceneTest, AMovieShowsItsSubtitleAndANegativeNumberClearsIt) {
    const std::string path =
        movie("video/a.san", 30, {{3, 8, 20005}, {12, 16, -32768}, {20, 24, 7}});
    ASSERT_EQ(vxGUICutscene_Play(path.c_str()), 1);
    EXPECT_EQ(vxGUICutscene_Play(path.c_str()), 0); // one at a time
    ASSERT_EQ(tickUntil(20005), 0);
    g_clock += 100;
    ASSERT_EQ(vxGUICutscene_Tick(), 0);
    EXPECT_GT(inkIn(VXGUICUTSCENE_SUBTITLES), 0);
    ASSERT_EQ(tickUntil(-32768), 0);
    g_clock += 100;
    vxGUICutscene_Tick();
    EXPECT_EQ(inkIn(VXGUICUTSCENE_SUBTITLES), 0);
    // A voice line without full subtitles draws nothing.
    ASSERT_EQ(tickUntil(7), 0);
    EXPECT_EQ(inkIn(VXGUICUTSCENE_SUBTITLES), 0);
    int r = 0;
    for (int i = 0; i < 100 && !r; ++i) {
        g_clock += 100;
        r = vxGUICutscene_Tick();
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(vxGUICutscene_IsPlaying(), 0);
}

TEST_F(vxGUICutsceneTest, SpacePausesEscapeStopsAndAClosedWindowStopsOnTheNextTick) {
    const std::string first = movie("video/a.san", 40, {{2, 30, 20005}});
    ASSERT_EQ(vxGUICutscene_Play(first.c_str()), 1);
    ASSERT_EQ(tickUntil(20005), 0);
    charKey(u' ');
    EXPECT_EQ(vxGUICutscene_IsPaused(), 1);
    EXPECT_GT(inkIn(VXGUICUTSCENE_PAUSE_STRIP), 0);
    g_clock += 5000;
    EXPECT_EQ(vxGUICutscene_Tick(), 0); // paused: nothing moves, nothing ends
    charKey(u' ');
    EXPECT_EQ(vxGUICutscene_IsPaused(), 0);
    EXPECT_EQ(inkIn(VXGUICUTSCENE_PAUSE_STRIP), 0);
    charKey(VK_ESCAPE);
    EXPECT_EQ(vxGUICutscene_IsPlaying(), 0);
    EXPECT_EQ(vxGUICutscene_Tick(), 1);

    // A second movie plays after the first; the window's close ends it on
    // the next tick.
    const std::string second = movie("video/b.san", 20, {});
    ASSERT_EQ(vxGUICutscene_Play(second.c_str()), 1);
    g_clock += 100;
    EXPECT_EQ(vxGUICutscene_Tick(), 0);
    int32_t result = 0;
    EXPECT_EQ(vxGUICutscene_WindowHandler(nullptr, WM_CLOSE, 0, 0, &result), 0);
    EXPECT_EQ(vxGUICutscene_IsPlaying(), 1);
    g_clock += 100;
    EXPECT_NE(vxGUICutscene_Tick(), 0);
    EXPECT_EQ(vxGUICutscene_IsPlaying(), 0);
    EXPECT_EQ(vxGUICutscene_Stop(), 0);
}

TEST_F(vxGUICutsceneTest, ASubtitledFrame) {
    const std::string path = movie("video/a.san", 20, {{2, 15, 20005}});
    ASSERT_EQ(vxGUICutscene_Play(path.c_str()), 1);
    ASSERT_EQ(tickUntil(20005), 0);
    g_clock += 100;
    vxGUICutscene_Tick();
    const tVBuffer* f = stdDisplay_GetFrontBuffer();
    uint32_t crc = 0;
    for (int y = 0; y < f->format.height; ++y)
        crc =
            testCrc32(f->pixels + (size_t)y * f->format.strideBytes, (size_t)f->format.width, crc);
    if (crc != 0x6f1151dau) {
        testWritePng8(testPictureDir() + "/gui-cutscene.png", f->pixels, f->format.width,
                      f->format.height, f->format.strideBytes, stdVideo_GetState()->palette);
        ADD_FAILURE() << "cut-scene frame CRC " << std::hex << crc;
    }
}

} // namespace
