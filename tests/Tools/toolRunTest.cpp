// Every tool run as a user runs it, headless, on the sample content the
// tests' orvane-mkdata run wrote: what each writes, and how each answers -h,
// refuses a bad command line and fails when it cannot do its job.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "General/stdBitmap.h"
#include "General/stdBmp.h"
#include "General/stdDisplay.h"
#include "Platform/stdSound.h"
#include "TestHost.h"

namespace {

const std::string kSample = ORVANE_SAMPLE;

struct Ran {
    int status = -1;
    std::string out, err;
    std::string firstLine(const std::string& text) const { return text.substr(0, text.find('\n')); }
};

// Runs the command in the folder, headless; its outputs and exit status.
Ran run(const std::string& folder, const std::string& command) {
    Ran r;
    const std::string errPath = folder + "/../stderr.txt";
    const std::string line = "cd '" + folder + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                             command + " 2>'" + errPath + "'";
    FILE* p = popen(line.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    const int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = testReadFile(errPath);
    return r;
}

// The colours of a BMP picture the tools write (8-bit with its palette, or
// 24-bit), as 0xRRGGBB values; empty when it does not load.
std::set<uint32_t> coloursOf(const std::string& path) {
    std::set<uint32_t> colours;
    tBitmap* bm = stdBmp_LoadNew(path.c_str(), 0, 0);
    if (!bm) return colours;
    tVBuffer* b = bm->frames[0];
    const int bytes = b->format.colorFormat.bpp / 8;
    for (int y = 0; y < b->format.height; ++y)
        for (int x = 0; x < b->format.width; ++x) {
            const uint8_t* p = b->pixels + (int64_t)y * b->format.strideBytes + x * bytes;
            if (bytes == 1 && bm->palette)
                colours.insert((uint32_t)bm->palette[p[0] * 3] << 16 |
                               bm->palette[p[0] * 3 + 1] << 8 | bm->palette[p[0] * 3 + 2]);
            else if (bytes == 3)
                colours.insert((uint32_t)p[2] << 16 | p[1] << 8 | p[0]);
        }
    stdBitmap_Free(bm);
    return colours;
}

// A 16-bit stereo wave file: the loudness (root mean square, full scale 1)
// of each channel over [from, to) seconds, and its length in seconds.
struct Heard {
    uint32_t rate = 0;
    std::vector<int16_t> samples; // left, right, ...
    double seconds() const { return rate ? samples.size() / 2.0 / rate : 0.0; }
    double loudness(int channel, double from, double to) const {
        const size_t a = (size_t)(from * rate),
                     b = std::min((size_t)(to * rate), samples.size() / 2);
        double sum = 0.0;
        for (size_t i = a; i < b; ++i) sum += std::pow(samples[2 * i + channel] / 32768.0, 2);
        return b > a ? std::sqrt(sum / (double)(b - a)) : 0.0;
    }
};

Heard hear(const std::string& path) {
    Heard h;
    const std::string bytes = testReadFile(path);
    tWaveFormat f{};
    const uint32_t size =
        stdSound_ParseWaveHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &f);
    if (!size || f.bits != 16 || !f.stereo || f.dataOffset + (size_t)size > bytes.size()) return h;
    h.rate = f.rate;
    h.samples.resize(size / 2);
    memcpy(h.samples.data(), bytes.data() + f.dataOffset, h.samples.size() * 2);
    return h;
}

class toolRunTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        std::filesystem::create_directories(tempPath("work"));
    }
    Ran inWork(const std::string& command) { return run(tempPath("work"), command); }
};

using viewTest = toolRunTest;
using renderviewTest = toolRunTest;
using displayTest = toolRunTest;
using movieplayTest = toolRunTest;
using moviedumpTest = toolRunTest;
using mkmovieTest = toolRunTest;
using soundtourTest = toolRunTest;
using inputsoundTest = toolRunTest;
using mkdataRunTest = toolRunTest;
using toolsCommandLineTest = toolRunTest;

TEST_F(viewTest, DrawsTheSampleLevelIntoAPicture) {
    const Ran r =
        inWork(std::string(ORVANE_VIEW) + " -path " + kSample + " -shot view.bmp level1.vxl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("sectors="), std::string::npos) << r.out;
    EXPECT_GT(coloursOf(tempPath("work/view.bmp")).size(), 16u);
}

// A shot from the player wakes the hall's gunner, which finds the player and
// fires back within four seconds.
TEST_F(viewTest, TheEnemiesAnswerAShot) {
    const Ran r = inWork(std::string(ORVANE_VIEW) + " -path " + kSample +
                         " -press \"1:Left Ctrl\" -seed 1 -frames 200 -shot ai.bmp level1.vxl");
    ASSERT_EQ(r.status, 0) << r.err;
    int blocks = -1, woke = -1, alerted = -1, engaged = -1, fled = -1, shots = -1;
    const size_t at = r.out.find("ai: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(sscanf(r.out.c_str() + at,
                     "ai: blocks=%d woke=%d alerted=%d engaged=%d fled=%d shots=%d", &blocks, &woke,
                     &alerted, &engaged, &fled, &shots),
              6)
        << r.out;
    EXPECT_EQ(blocks, 4);
    // The court's sentry walks from the start; the shot wakes the others.
    EXPECT_GE(woke, 2);
    EXPECT_GE(alerted, 1);
    EXPECT_GE(shots, 1);
}

TEST_F(renderviewTest, DrawsTheSampleSceneIntoAPicture) {
    const Ran r = inWork(std::string(ORVANE_RENDERVIEW) + " -shot scene.bmp " + kSample);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(coloursOf(tempPath("work/scene.bmp")).size(), 16u);
}

TEST_F(displayTest, ShowsTheMenuPictureAndText) {
    const Ran r = inWork(std::string(ORVANE_DISPLAY) + " -shot menu.bmp " + kSample);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(coloursOf(tempPath("work/menu.bmp")).size(), 16u);
}

// The opening movie plays through the display glue with its sound: the
// middle frame has the scene's many colours, and every second of the twelve
// is heard.
TEST_F(movieplayTest, PlaysTheOpeningMovieWithItsSound) {
    const Ran r = inWork(std::string(ORVANE_MOVIEPLAY) + " -wav heard.wav -shot middle.bmp " +
                         kSample + "/video/vxrintro.san");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(coloursOf(tempPath("work/middle.bmp")).size(), 64u);
    const Heard h = hear(tempPath("work/heard.wav"));
    ASSERT_GT(h.seconds(), 11.5);
    for (int s = 0; s < 11; ++s)
        for (int channel : {0, 1}) EXPECT_GT(h.loudness(channel, s, s + 1), 0.01) << s;
}

// A movie cut short before its first frame was shown cannot be played.
TEST_F(movieplayTest, AMovieCutBeforeItsFirstFrameFails) {
    writeFile("cut.san", testReadFile(kSample + "/video/vxrintro.san").substr(0, 40000));
    const Ran r = inWork(std::string(ORVANE_MOVIEPLAY) + " -wav heard.wav " + tempPath("cut.san"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("orvane-movieplay: cannot play " + tempPath("cut.san") + "\n"),
              std::string::npos)
        << r.err;
}

TEST_F(moviedumpTest, WritesEveryFrameAndTheSound) {
    const Ran r =
        inWork(std::string(ORVANE_MOVIEDUMP) + " " + kSample + "/video/vxrintro.san dump");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* frame : {"frame0000.png", "frame0090.png", "frame0179.png"})
        EXPECT_TRUE(std::filesystem::exists(tempPath("work/dump/") + frame)) << frame;
    EXPECT_FALSE(std::filesystem::exists(tempPath("work/dump/frame0180.png")));
    const Heard h = hear(tempPath("work/dump/sound.wav"));
    EXPECT_GT(h.seconds(), 11.5);
    EXPECT_GT(h.loudness(0, 1, 11), 0.01);
}

// A movie the encoder writes is taken apart again frame for frame.
TEST_F(mkmovieTest, WritesAMovieThePlayerReadsBack) {
    Ran r = inWork(std::string(ORVANE_MKMOVIE) + " -codec 48 -seconds 1 -size 64x48 small.san");
    ASSERT_EQ(r.status, 0) << r.err;
    r = inWork(std::string(ORVANE_MOVIEDUMP) + " small.san dump");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(": 15 frames,"), std::string::npos) << r.out;
}

// The tour is heard: a shot on the left, then one on the right.
TEST_F(soundtourTest, WalksThroughTheLevelHeardLeftThenRight) {
    const Ran r = inWork(std::string(ORVANE_SOUNDTOUR) + " " + kSample + " tour.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    const Heard h = hear(tempPath("work/tour.wav"));
    ASSERT_GT(h.seconds(), 16.5);
    EXPECT_GT(h.loudness(0, 0.0, 0.5), 0.05);
    EXPECT_GT(h.loudness(0, 0.0, 0.5), 4 * h.loudness(1, 0.0, 0.5));
    EXPECT_GT(h.loudness(1, 1.0, 1.5), 4 * h.loudness(0, 1.0, 1.5));
}

TEST_F(inputsoundTest, RunsWithoutAKeyboard) {
    const Ran r = inWork(std::string(ORVANE_INPUTSOUND) + " -frames 5");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("keys ", 0), 0u) << r.out;
}

TEST_F(mkdataRunTest, WritesTheSampleIntoANewFolder) {
    const Ran r = inWork(std::string(ORVANE_MKDATA) + " new/sample");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* file : {"vxl/static.vxl", "vxl/level1.vxl", "video/vxrintro.san"})
        EXPECT_TRUE(std::filesystem::exists(tempPath("work/new/sample/") + file)) << file;
}

// Each tool's answer to a command line it cannot or must not work with:
// its exit status and the first line it writes (the standard output for
// help, else the error output). Each runs in an empty folder, which help
// leaves empty.
TEST_F(toolsCommandLineTest, HelpRefusalsAndFailures) {
    const std::string none = tempPath("none");
    const std::string junk = tempPath("junk.san");
    writeFile("junk.san", std::string(5000, 'j'));
    struct Case {
        const char* tool;
        std::string args;
        int status;
        std::string first;
    };
    std::vector<Case> cases;
    const std::pair<const char*, const char*> tools[] = {
        {"orvane-view", ORVANE_VIEW},           {"orvane-renderview", ORVANE_RENDERVIEW},
        {"orvane-movieplay", ORVANE_MOVIEPLAY}, {"orvane-moviedump", ORVANE_MOVIEDUMP},
        {"orvane-cogc", ORVANE_COGC},           {"orvane-soundtour", ORVANE_SOUNDTOUR},
        {"orvane-display", ORVANE_DISPLAY},     {"orvane-inputsound", ORVANE_INPUTSOUND},
        {"orvane-mkdata", ORVANE_MKDATA},       {"orvane-mkmovie", ORVANE_MKMOVIE}};
    for (const auto& [name, path] : tools) {
        cases.push_back({path, "-h", 0, std::string("usage: ") + name + " "});
        cases.push_back({path, "--help", 0, std::string("usage: ") + name + " "});
        cases.push_back({path, "-bogus", 2, std::string(name) + ": unknown option -bogus"});
    }
    // The game itself answers help before it starts anything; its bad
    // options are its own (the game layer's tests).
    for (const char* args : {"-h", "--help", "-devMode -h"})
        cases.push_back({ORVANE_GAME, args, 0, "usage: orvane "});
    // What each tool cannot do without.
    for (const auto& [path, what] :
         std::vector<std::pair<const char*, const char*>>{{ORVANE_VIEW, "LEVEL"},
                                                          {ORVANE_RENDERVIEW, "SAMPLE_FOLDER"},
                                                          {ORVANE_MOVIEPLAY, "FILE"},
                                                          {ORVANE_MOVIEDUMP, "MOVIE"},
                                                          {ORVANE_COGC, "FILE.cog"},
                                                          {ORVANE_DISPLAY, "SAMPLE_FOLDER"},
                                                          {ORVANE_MKDATA, "OUTDIR"},
                                                          {ORVANE_MKMOVIE, "OUT"}}) {
        const std::string p = path;
        cases.push_back({path, "", 2, p.substr(p.rfind('/') + 1) + ": no " + what + " given"});
    }
    const std::vector<Case> more = {
        {ORVANE_VIEW, "-frames", 2, "orvane-view: -frames needs a value"},
        {ORVANE_VIEW, "-frames many level1.vxl", 2,
         "orvane-view: -frames wants a whole number from 1 to 1000000, not 'many'"},
        {ORVANE_VIEW, "-seed x level1.vxl", 2,
         "orvane-view: -seed wants a whole number from 0 to 4294967295, not 'x'"},
        {ORVANE_VIEW, "-path " + kSample + " one.vxl two.vxl", 2,
         "orvane-view: one LEVEL only, not also 'two.vxl'"},
        {ORVANE_RENDERVIEW, "-path 3 " + kSample, 2,
         "orvane-renderview: -path wants a whole number from 0 to 2, not '3'"},
        {ORVANE_MKMOVIE, "-size 8x8 out.san", 2,
         "orvane-mkmovie: -size wants WxH from 16x16 to 640x480, not '8x8'"},
        {ORVANE_INPUTSOUND, "extra", 2, "orvane-inputsound: no use for 'extra'"},
        // A missing level, data folder, movie or script.
        {ORVANE_VIEW, "-path " + kSample + " nosuch.vxl", 1,
         "orvane-view: cannot open vxl/nosuch.vxl in " + kSample},
        {ORVANE_VIEW, "-path " + none + " level1.vxl", 1, "orvane-view: cannot open " + none},
        {ORVANE_RENDERVIEW, none, 1, "orvane-renderview: cannot open " + none},
        {ORVANE_DISPLAY, none, 1, "orvane-display: cannot open " + none},
        {ORVANE_SOUNDTOUR, none, 1, "orvane-soundtour: cannot open " + none},
        {ORVANE_MOVIEPLAY, none + ".san", 1, "orvane-movieplay: cannot open " + none + ".san"},
        {ORVANE_MOVIEPLAY, junk, 1, "orvane-movieplay: cannot play " + junk + ": it is no movie"},
        {ORVANE_MOVIEDUMP, none + ".san out", 1, "orvane-moviedump: cannot open " + none + ".san"},
        {ORVANE_COGC, none + ".cog", 1, "orvane-cogc: cannot open " + none + ".cog"},
    };
    cases.insert(cases.end(), more.begin(), more.end());

    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = tempPath("run" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        const Ran r = run(folder, std::string(c.tool) + " " + c.args);
        const std::string what = std::string(c.tool) + " " + c.args;
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        EXPECT_EQ(r.firstLine(c.status == 0 ? r.out : r.err).substr(0, c.first.size()), c.first)
            << what;
        if (c.status == 0) {
            EXPECT_TRUE(std::filesystem::is_empty(folder)) << what;
        }
    }
}

} // namespace
