// The command line, the debug output channel and the level section "vx".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EngineFake.h"
#include "General/stdConsole.h"
#include "Main/vxMain.h"
#include "TestHost.h"
#include "dgSample.h"
#include "dgVxl.h"

namespace {

// Checks how command-line words become vxMain_options and the text buffers beside it, how the
// debug channel swaps the host's print functions, and that a level with a "vx" section still
// loads. The options and buffers are globals that parsing writes in place, so the fixture clears
// them before and after each test and lends vxMain the test host in between. The channel tests set
// the options directly instead of parsing, then open the channel, print through the host and close
// it before reading what was written. The section test runs on the engine fixture instead.
class vxMainTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        saved_ = vxMain_pHS;
        vxMain_pHS = hs;
        vxMain_options = tMainOptions{};
        vxMain_resourcePath[0] = vxMain_startLevel[0] = vxMain_startEpisode[0] = 0;
    }
    void TearDown() override {
        vxMain_pHS = saved_;
        vxMain_options = tMainOptions{};
        vxMain_resourcePath[0] = vxMain_startLevel[0] = vxMain_startEpisode[0] = 0;
        HostTest::TearDown();
    }
    // No program name is put in front, so the first word is already parsed as an option. The argv
    // pointers borrow from `words` and hold only for this call.
    int parse(const std::vector<std::string>& words) {
        std::vector<const char*> argv;
        for (const std::string& w : words) argv.push_back(w.c_str());
        return vxMain_ParseOptions((int)argv.size(), argv.data());
    }

private:
    tHostServices* saved_ = nullptr;
};

TEST_F(vxMainTest, TheCommandLine) {
    // Longer than the path buffer keeps: of these 200 characters the first 127 are expected to
    // remain.
    const std::string longPath(200, 'p');
    const struct {
        std::vector<std::string> words;
        int ok;
        bool errorLine; // "Error in arguments." before the banner
        // Null stands for the long path cut to 127 characters.
        const char* path;
        // The verbose level is clamped to 0..2, so "7" gives 2 and "-1" gives 0, while a word that
        // is no number gives 0. devMode turns displayConfig on as well. A failing line keeps what
        // came before the fault: "-verbose 1 -path" is refused, yet verbose stays 1.
        int verbose, devMode, displayConfig;
    } cases[] = {
        {{"-path", "data"}, 1, false, "data", 0, 0, 0},
        {{"/PATH", "data"}, 1, false, "data", 0, 0, 0},
        {{"-Path", "with blanks in it"}, 1, false, "with blanks in it", 0, 0, 0},
        {{"-path", longPath}, 1, false, nullptr, 0, 0, 0},
        {{"-verbose", "7"}, 1, false, "", 2, 0, 0},
        {{"-verbose", "-1"}, 1, false, "", 0, 0, 0},
        {{"/verbose", "x"}, 1, false, "", 0, 0, 0},
        {{"-devMode"}, 1, false, "", 0, 1, 1},
        {{"devMode"}, 1, false, "", 0, 1, 1},
        {{"-displayConfig"}, 1, false, "", 0, 0, 1},
        {{"/devMode"}, 0, true, "", 0, 0, 0},
        {{"-debug", "foo"}, 0, false, "", 0, 0, 0},
        {{"-?"}, 0, false, "", 0, 0, 0},
        {{"-noSuchOption"}, 0, true, "", 0, 0, 0},
        {{"level1.vxl"}, 0, true, "", 0, 0, 0},
        {{"-verbose", "1", "-path"}, 0, true, "", 1, 0, 0},
        {{"-debug"}, 0, true, "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
        // Without this reset a row would inherit the options of the row before it.
        vxMain_options = tMainOptions{};
        vxMain_resourcePath[0] = 0;
        testSinks().clear();
        EXPECT_EQ(parse(c.words), c.ok);
        EXPECT_EQ(testSinks().error, c.errorLine ? "Error in arguments.\n" : "");
        // A find result of 0 means the status text must begin with the banner, not merely contain
        // it.
        const bool banner = testSinks().status.find("\nDuskmarch II: Talvane v1.00 \nBuilt ") == 0;
        EXPECT_EQ(banner, !c.ok);
        EXPECT_EQ(vxMain_resourcePath, std::string(c.path ? c.path : longPath.substr(0, 127)));
        EXPECT_EQ(vxMain_options.verbose, c.verbose);
        EXPECT_EQ(vxMain_options.bDevMode, c.devMode);
        EXPECT_EQ(vxMain_options.bDisplayConfig, c.displayConfig);
    }
}

TEST_F(vxMainTest, TheOtherOptions) {
    EXPECT_EQ(parse({"-dispStats", "-frameRate", "-windowGUI", "-noHUD", "-debug", "LOG", "-level",
                     "level1.vxl", "-coglog"}),
              1);
    EXPECT_EQ(vxMain_options.bDispStats, 1);
    EXPECT_EQ(vxMain_options.bFrameRate, 1);
    EXPECT_EQ(vxMain_options.bWindowGUI, 1);
    EXPECT_EQ(vxMain_options.bNoHUD, 1);
    EXPECT_EQ(vxMain_options.debugChannel, 2);
    EXPECT_STREQ(vxMain_startLevel, "level1.vxl");
    // Parsed on top of the first call's options: the last "-debug" wins, so the channel goes from
    // 2 to 0.
    EXPECT_EQ(parse({"-debug", "con", "-debug", "none"}), 1);
    EXPECT_EQ(vxMain_options.debugChannel, 0);
}

TEST_F(vxMainTest, TheConsoleChannelAtLevelZeroTakesErrorsOnly) {
    FILE* out = tmpfile();
    ASSERT_NE(out, nullptr);
    stdConsole_SetOutput(out);
    vxMain_options.debugChannel = 1;
    // Kept to show that opening the channel at verbose 0, as SetUp left it, doesn't replace the
    // status printer.
    const tPrintFunc status = hs->printStatus;
    vxMain_OpenDebugChannel();
    EXPECT_EQ(hs->printError, stdHost_ConsolePrintf);
    EXPECT_EQ(hs->printStatus, status);
    hs->printError("an error line\n");
    vxMain_CloseDebugChannel();
    // The console must let go of the stream before it is read back and closed here.
    stdConsole_SetOutput(nullptr);
    std::string written(4096, 0);
    rewind(out);
    written.resize(fread(written.data(), 1, written.size(), out));
    fclose(out);
    EXPECT_NE(written.find("\033[2t"), std::string::npos) << "minimised";
    EXPECT_NE(written.find("an error line"), std::string::npos);
}

TEST_F(vxMainTest, TheLogChannelAtLevelTwoTakesStatusErrorsAndDebug) {
    const std::filesystem::path old = std::filesystem::current_path();
    // The log is opened by a relative name, so the working directory decides where debug.log
    // lands.
    std::filesystem::current_path(tempDir());
    vxMain_options.debugChannel = 2;
    vxMain_options.verbose = 2;
    const tPrintFunc warning = hs->printWarning;
    vxMain_OpenDebugChannel();
    hs->printStatus("status %d\n", 1);
    hs->printError("error %d\n", 2);
    hs->printDebug("debug %d\n", 3);
    EXPECT_EQ(hs->printWarning, warning);
    // Closing comes before the read, so that all three lines are in the file by then.
    vxMain_CloseDebugChannel();
    std::filesystem::current_path(old);
    EXPECT_EQ(testReadFile(tempPath("debug.log")), "status 1\nerror 2\ndebug 3\n");
}

class vxMainSectionTest : public fake::EngineTest {};

TEST_F(vxMainSectionTest, ALevelWithAVxSectionLoadsAsWithout) {
    dg::VxlFile level = dg::sampleLevel1();
    // The section's body is free text, to show that its content doesn't matter to the load.
    level.extra += "section: vx\nanything at all 1 2 3\nend\n";
    writeLevel("withvx.vxl", level);
    start();
    vxMain_StartupVxSection();
    ASSERT_EQ(veskMain_OpenLevel("withvx.vxl"), 1) << testSinks().error;
    // Copied out now, because the current world is a different one once level1.vxl is opened for
    // the comparison.
    const uint32_t sectors = veskWorld_pCurWorld->numSectors;
    veskMain_CloseLevel();
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
    EXPECT_EQ(veskWorld_pCurWorld->numSectors, sectors);
    EXPECT_EQ(vxMain_ParseVxSection(veskWorld_pCurWorld, 1), 0);
    vxMain_ShutdownVxSection();
}

} // namespace
