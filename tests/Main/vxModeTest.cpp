// The game-mode machine on the sample level, with the screens recording
// what is asked of them.
#include <gtest/gtest.h>

#include <cstring>

#include "Engine/veskMain.h"
#include "GameFixture.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNetMsg.h"
#include "General/stdString.h"
#include "Main/vxDevConsole.h"
#include "Main/vxEpisode.h"
#include "Main/vxRes.h"
#include "Platform/stdComm.h"

namespace {

using game::g_screens;

class vxModeTest : public game::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The contents are not a real movie and need not be: the files have to exist for the name
        // to be found, while the playing is recorded by the screens and ended through
        // game::g_movieEnded.
        ASSERT_TRUE(dg::writeFile(tempPath("video/vxrintro.san"), "a movie"));
        ASSERT_TRUE(dg::writeFile(tempPath("video/opening.san"), "another"));
        vxRes_SetProgramFolder(nullptr);
        vxRes_StartupArchives(hs);
        vxRes_Startup(hs, "");
    }
    void TearDown() override {
        // The game is taken down first, while the resource folders and archives it was started
        // with are still there; those then close in the reverse order of SetUp.
        GameTest::TearDown();
        vxRes_Shutdown();
        vxRes_ShutdownArchives();
    }
    // A level started as a new game, played: the display open.
    void play(const char* level = "level1.vxl") {
        // The static world stays loaded from one call to the next, so a test that calls play()
        // several times loads static.vxl once.
        if (!veskWorld_pStaticWorld) {
            ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
        }
        vxMode_StartNewGame(level);
        // A failed ASSERT here returns from play() but not from the test that called it; the
        // sink's error text is added to show why the level did not start.
        ASSERT_TRUE(reach(VXMODE_PLAY)) << testSinks().error;
        ASSERT_EQ(vxMode_state.displayOpen, 1);
    }
};

TEST_F(vxModeTest, TheFirstPassesPlayTheOpeningMovieThenGoToTheMainMenu) {
    startGame();
    vxMode_PlayIntro("vxrintro.san");
    // The call itself files a request: next changes at once, the mode at the following pass.
    EXPECT_EQ(vxMode_state.next, VXMODE_INTRO);
    pass();
    EXPECT_EQ(vxMode_GetMode(), VXMODE_INTRO);
    EXPECT_EQ(g_screens, std::vector<std::string>({"abort 0", "play video\\vxrintro.san"}));
    // With g_movieEnded still 0, passes leave the mode where it is and add nothing to the screens.
    pass();
    pass();
    EXPECT_EQ(vxMode_GetMode(), VXMODE_INTRO) << "until the movie ends";
    game::g_movieEnded = 1;
    pass();
    EXPECT_EQ(vxMode_state.next, VXMODE_STARTUP);
    ASSERT_TRUE(reach(VXMODE_MAIN_MENU));
    // g_screens has not been cleared since the start, so the list holds the intro's first two
    // entries followed by all that the way to the main menu asked for.
    EXPECT_EQ(g_screens, std::vector<std::string>({"abort 0", "play video\\vxrintro.san", "abort 0",
                                                   "stop", "version screen", "loading closed",
                                                   "abort 0", "main menu"}));
    EXPECT_NE(veskWorld_pStaticWorld, nullptr) << "static.vxl loaded";
}

TEST_F(vxModeTest, WithoutCutScenesOrTheMovieTheStartUpScreenComesFirst) {
    startGame();
    // Two separate reasons to skip the intro: the option is set although the movie exists, and the
    // option is clear but the file is missing. Either one makes the start-up screen the next mode.
    for (const auto& [disabled, movie] : {std::pair{1, "vxrintro.san"}, {0, "missing.san"}}) {
        vxMain_playerOptions.disableCutscenes = disabled;
        vxMode_PlayIntro(movie);
        EXPECT_EQ(vxMode_state.next, VXMODE_STARTUP) << movie;
    }
    g_screens.clear();
    ASSERT_TRUE(reach(VXMODE_MAIN_MENU));
    EXPECT_EQ(game::count(g_screens, "version screen"), 1);
    // No entry may contain "play" anywhere, which rules out a movie under whatever path it would
    // have been given.
    for (const std::string& s : g_screens) EXPECT_EQ(s.find("play"), std::string::npos) << s;
}

TEST_F(vxModeTest, ARequestUnderAMenuEndsItAndWaitsForDepthZero) {
    startGame();
    ASSERT_TRUE(reach(VXMODE_NONE));
    vxMode_RequestMainMenu();
    pass();
    ASSERT_EQ(vxMode_GetMode(), VXMODE_MAIN_MENU);
    g_screens.clear();

    game::g_menuDepth = 2; // inside the main menu's loop, and one inside it
    // The abort is recorded by the request itself, before any pass, so that the menu loop running
    // at that moment can end. The mode has to wait until that loop has returned.
    vxMode_RequestCredits();
    EXPECT_EQ(g_screens, std::vector<std::string>({"abort 1"}));
    // Passes made at depth 2 must not carry out the change, as the main menu is still on the call
    // stack.
    pass();
    pass();
    EXPECT_EQ(vxMode_GetMode(), VXMODE_MAIN_MENU);
    // Two requests before the change: the last wins, but an in-game menu
    // request never replaces a pending change.
    vxMode_RequestCutsceneList();
    vxMode_RequestInGameMenu();
    EXPECT_EQ(vxMode_state.next, VXMODE_REPLAY_LIST);
    game::g_menuDepth = 0;
    g_screens.clear();
    pass();
    EXPECT_EQ(vxMode_GetMode(), VXMODE_REPLAY_LIST);
    // The credits asked for first leave no trace here: the later request took their place before
    // the change was made.
    EXPECT_EQ(g_screens, std::vector<std::string>({"abort 0", "cut-scene list"}));
}

TEST_F(vxModeTest, PlayOpensTheLevelAndTheViewAndTheInGameMenuKeepsTheLevel) {
    startGame();
    play();
    EXPECT_EQ(veskMain_levelOpen, 1);
    EXPECT_EQ(vxMode_state.gameRunning, 1);
    EXPECT_EQ(game::count(g_screens, "loading level1.vxl"), 1);
    EXPECT_EQ(display.open, 1);
    // The count is kept so that the next pass can be shown to have presented at least one more
    // frame.
    const int presents = display.presents;
    pass();
    EXPECT_GT(display.presents, presents) << "a frame every pass";
    EXPECT_EQ(veskWorld_pCurWorld->playerThing->type, THING_PLAYER);

    // Escape while the game is shown.
    vxWin_GameMsgHandler(nullptr, WM_KEYDOWN, VK_ESCAPE, 0, nullptr);
    // Cleared after the key press, so the list below holds just what the change of mode asks for.
    g_screens.clear();
    ASSERT_TRUE(reach(VXMODE_IN_GAME_MENU));
    EXPECT_EQ(g_screens,
              std::vector<std::string>({"abort 0", "menu display bkEsc", "in-game menu"}));
    // The in-game menu gives up the game's display but not the level, which is what lets the
    // return below go on with the same world.
    EXPECT_EQ(vxMode_state.displayOpen, 0);
    EXPECT_EQ(veskMain_levelOpen, 1);
    const tWorld* world = veskWorld_pCurWorld;

    vxMode_RequestGame();
    ASSERT_TRUE(reach(VXMODE_PLAY));
    // The same pointer shows that the world was kept; opening the level again would also have lost
    // the progress of the game.
    EXPECT_EQ(veskWorld_pCurWorld, world) << "the same level, not opened again";
    EXPECT_EQ(vxMode_state.displayOpen, 1);

    // Out through the in-game menu to the main menu: the level closes.
    vxMode_RequestInGameMenu();
    ASSERT_TRUE(reach(VXMODE_IN_GAME_MENU));
    vxMode_RequestMainMenu();
    ASSERT_TRUE(reach(VXMODE_MAIN_MENU));
    // The engine and the mode machine each keep a flag of their own for an open level, and both
    // have to be clear.
    EXPECT_EQ(veskMain_levelOpen, 0);
    EXPECT_EQ(vxMode_state.levelOpen, 0);
    EXPECT_EQ(vxMode_state.gameRunning, 0);
}

TEST_F(vxModeTest, TheWorldTicksEvery20MsAndDrawsEveryPassAcrossTheClocksWrap) {
    startGame();
    play();
    // The clock runs up to its wrap and past it, 7 ms a pass.
    fake::g_clock = 0xFFFFFFFFu - 100;
    // The last tick is moved along with the clock, so the jump to just before the wrap does not
    // count as elapsed time.
    vxMode_state.lastTick = fake::g_clock;
    fake::g_calls.clear();
    const uint32_t frames = vxGame_numFrames;
    std::vector<uint32_t> tickTimes;
    for (int i = 0; i < 60; ++i) {
        // The size before the pass marks off the calls made during it, so a tick found after that
        // point can be given this pass's clock.
        const size_t before = fake::g_calls.size();
        pass(7);
        for (size_t c = before; c < fake::g_calls.size(); ++c)
            if (fake::g_calls[c] == "cog.tick") tickTimes.push_back(fake::g_clock);
    }
    EXPECT_EQ(vxGame_numFrames - frames, 60u);
    // A tick needs 20 ms. At 7 ms a pass, 14 is too few after two passes and 21 is enough after
    // three, so 60 passes give 60 / 3 = 20 ticks.
    ASSERT_EQ(tickTimes.size(), 20u);
    // Unsigned subtraction holds across the wrap: a tick at 0xFFFFFFEF and the next at 4 are 4 +
    // 17 = 21 ms apart.
    for (size_t i = 1; i < tickTimes.size(); ++i) EXPECT_EQ(tickTimes[i] - tickTimes[i - 1], 21u);
    // The wrap comes 101 ms after the start and the 60 passes take 420 ms, so the clock ends at
    // 319; a last tick before the wrap would be a huge number instead.
    EXPECT_LT(tickTimes.back(), 1000u) << "ticks went on after the wrap";
}

TEST_F(vxModeTest, ALevelThatDoesNotOpenLeadsBackToTheMainMenu) {
    startGame();
    vxMode_StartNewGame("nosuch.vxl");
    ASSERT_TRUE(reach(VXMODE_MAIN_MENU));
    EXPECT_EQ(game::count(g_screens, "dialog ERROR ERR_CANNOT_LOAD_LEVEL"), 1);
    EXPECT_EQ(vxMode_state.gameRunning, 0);
    EXPECT_EQ(display.open, 0);
}

TEST_F(vxModeTest, ASavedGameThatDoesNotLoadSaysWhy) {
    startGame();
    // The level exists and the save does not, so the failure belongs to the save: its dialog
    // carries the reason, and the general one about the level must not appear as well.
    vxMode_StartSavedGame("sample", "level1.vxl", "nosuch.vxs", u"gone");
    ASSERT_TRUE(reach(VXMODE_MAIN_MENU));
    EXPECT_EQ(game::count(g_screens, "dialog ERROR GAME_NOT_LOADED (the file does not open)"), 1);
    EXPECT_EQ(game::count(g_screens, "dialog ERROR ERR_CANNOT_LOAD_LEVEL"), 0);
    EXPECT_EQ(vxMode_state.gameRunning, 0);
}

TEST_F(vxModeTest, ADisplayThatFailsIsTriedOnceMoreWithTheLastGoodSettings) {
    startGame();
    // Copied before the mode is spoiled, to compare with what the fallback puts back.
    const tDisplaySettings good = vxGame_displaySettings;
    vxGame_displaySettings.mode = 999;
    // play() itself asserts that the game is reached with its display open, so the second try has
    // to succeed without a new request.
    play();
    EXPECT_EQ(game::count(g_screens, "dialog ERR_CHANGING_VIDEO_MODE ERR_CHANGING_VIDEO_DESC"), 1);
    EXPECT_EQ(vxGame_displaySettings.mode, good.mode);

    // Neither opens: back to the main menu, the level closed.
    vxMode_RequestInGameMenu();
    ASSERT_TRUE(reach(VXMODE_IN_GAME_MENU));
    vxGame_displaySettings.mode = 999;
    // With the fallback spoiled too, the first failure gives the DESC dialog and the second the
    // ABORT one, once each, and the game is given up.
    vxGame_lastGoodSettings.mode = 998;
    g_screens.clear();
    vxMode_RequestGame();
    ASSERT_TRUE(reach(VXMODE_MAIN_MENU));
    EXPECT_EQ(game::count(g_screens, "dialog ERR_CHANGING_VIDEO_MODE ERR_CHANGING_VIDEO_DESC"), 1);
    EXPECT_EQ(game::count(g_screens, "dialog ERR_CHANGING_VIDEO_MODE ERR_CHANGING_VIDEO_ABORT"), 1);
    EXPECT_EQ(veskMain_levelOpen, 0);
}

TEST_F(vxModeTest, AwayFromTheProgramASinglePlayerGameStandsStill) {
    startGame();
    play();
    const uint32_t frames = vxGame_numFrames;
    game::activate(0);
    vxMode_RequestMainMenu();
    fake::g_calls.clear();
    // Each pass is longer than a 20 ms tick, so a running game would tick in all five; none does,
    // and the request for the main menu stays pending too.
    for (int i = 0; i < 5; ++i) pass(30);
    EXPECT_EQ(game::count(fake::g_calls, "cog.tick"), 0);
    EXPECT_EQ(vxGame_numFrames, frames);
    EXPECT_EQ(vxMode_GetMode(), VXMODE_PLAY) << "the change waits";
    game::activate(1);
    pass();
    EXPECT_EQ(vxMode_GetMode(), VXMODE_MAIN_MENU);
}

TEST_F(vxModeTest, AwayFromTheProgramAMultiplayerGameRunsWithoutDrawing) {
    startGame(true);
    fake::g_players.isHost = 1;
    play();
    const uint32_t frames = vxGame_numFrames;
    game::activate(0);
    fake::g_calls.clear();
    for (int i = 0; i < 5; ++i) pass(30);
    // One tick a pass: the 150 ms would hold seven ticks of 20 ms, but a long pass is not made up
    // for with extra ones.
    EXPECT_EQ(game::count(fake::g_calls, "cog.tick"), 5);
    EXPECT_EQ(vxGame_numFrames, frames);
}

// In a network game the statistics line ends with the messages and bytes
// sent since the last line, which then count from 0.
TEST_F(vxModeTest, TheStatisticsOfANetworkGameCountItsTraffic) {
    startGame(true);
    fake::g_players.isHost = 1;
    vxMain_options.bDispStats = 1;
    play();
    // This pass lets a line that is already due go out before the counters are set, so the next
    // line reports the numbers written below.
    pass(2000);
    veskNetMsg_stats.datagramsSent = 7;
    veskNetMsg_stats.bytesSent = 345;
    // 1000 ms of drawing in the 2000 ms pass that follows is the 50% looked for in the line.
    vxMode_state.drawTime = 1000;
    pass(2000);
    int n = 0;
    const tMessageLine* lines = vxDevConsole_GetLines(&n);
    std::string text;
    // All statistics lines on the console are joined into one string; the cast to char is enough
    // for their plain ASCII text.
    for (int i = 0; i < n; ++i)
        if (lines[i].id == VXMSG_STATS)
            for (const char16_t* c = lines[i].text; *c; ++c) text += (char)*c;
    EXPECT_NE(text.find(" (50%)f"), std::string::npos) << text;
    const std::string traffic = " 7 m 345 b";
    // Fatal, because the subtraction below would wrap round on a text shorter than the expected
    // ending.
    ASSERT_GT(text.size(), traffic.size()) << text;
    EXPECT_EQ(text.substr(text.size() - traffic.size()), traffic);
    EXPECT_EQ(veskNetMsg_stats.datagramsSent, 0u);
    EXPECT_EQ(veskNetMsg_stats.bytesSent, 0u);
}

TEST_F(vxModeTest, ANetworkLevelThatEndsShowsItsScoresAndTheMenusEndTheGame) {
    struct Case {
        const char* why;
        bool ended; // the level ended for everyone, or the player left it
        int tally;
        int next;
    };
    // A level that ended shows the scores, whose result picks the next level or the menu. A player
    // who leaves goes to the menu without seeing them, so the tally value of the last case plays
    // no part.
    const Case cases[] = {{"level ended", true, 1, VXMODE_PLAY},
                          {"tally quit", true, -1, VXMODE_MAIN_MENU},
                          {"left", false, 1, VXMODE_MAIN_MENU}};
    // The arena played again and again.
    tEpisodeEntry arena[1] = {{10, 1, 1, VXEPISODE_LEVEL, "level1.vxl", {}, 10, 10}};
    startGame(true);
    fake::g_players.isHost = 1;
    // Static, because a lambda that captures something does not convert to the plain function
    // pointer the screen table holds.
    static int tallyResult;
    vxScreens_Install([](tGameScreens* s) {
        game::recordScreens(s);
        s->multiTally = [] { return game::screen("multiplayer tally"), tallyResult; };
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Set again for each case, as the cases before it have moved through the episode or left
        // it.
        vxEpisode_cur = {1, 1, 0, arena};
        play();
        // Raised for each case, since a case that ends at the menus leaves it 0.
        veskMulti_state.multiplayer = 1;
        tallyResult = c.tally;
        g_screens.clear();
        if (c.ended)
            veskMain_advanceRequest = 1;
        else
            vxMode_RequestMainMenu();
        // One pass goes first because the mode is already VXMODE_PLAY, which the wait for that
        // same mode could otherwise take as its goal met.
        pass();
        ASSERT_TRUE(reach(c.next));
        EXPECT_EQ(game::count(g_screens, "multiplayer tally"), c.ended ? 1 : 0);
        EXPECT_EQ(vxMode_state.waiting, 0);
        EXPECT_EQ(veskMain_levelOpen, c.next == VXMODE_PLAY ? 1 : 0);
        EXPECT_EQ(veskMulti_state.multiplayer, c.next == VXMODE_PLAY ? 1 : 0)
            << "back at the menus the network game is over";
        // Every case ends at the main menu, with the level closed, so that the next play() starts
        // a new game.
        vxMode_RequestMainMenu();
        ASSERT_TRUE(reach(VXMODE_MAIN_MENU));
    }
    vxEpisode_cur = {};
}

// The host's session while its levels are played: open to joiners and
// named by the episode and the level they are to open, its player limit no
// more than the level's slots; closed to them while the scores show.
TEST_F(vxModeTest, TheHostsSessionNamesTheLevelPlayedAndClosesWhenItEnds) {
    // The test hosts in a connection state of its own and keeps the earlier one, to be put back at
    // the end.
    tCommState* comm = stdComm_NewState();
    tCommState* before = stdComm_SetState(comm);
    ASSERT_EQ(stdComm_Startup(), 1);
    ASSERT_EQ(stdComm_SetPort(0), 1);
    ASSERT_EQ(stdComm_InitConnection(0), STDCOMM_OK);
    tCommSession created{};
    stdString_WideCopy(created.name, 32, u"Duel");
    strcpy(created.text1, "arena");
    strcpy(created.text2, "first.vxl");
    created.maxPlayers = 32;
    // The session starts out closed, with another level's name and a limit of 32, so that each
    // value checked after play() must have been written when the level opened.
    created.flags = STDCOMM_SESSION_JOINDISABLED;
    ASSERT_EQ(stdComm_Host(&created), STDCOMM_OK);
    veskMulti_state.playerLimit = 32;

    tEpisodeEntry arena[1] = {{10, 1, 1, VXEPISODE_LEVEL, "level1.vxl", {}, 10, 10}};
    startGame(true);
    fake::g_players.isHost = 1;
    static tCommSession atTally;
    vxScreens_Install([](tGameScreens* s) {
        game::recordScreens(s);
        // The session is copied at the moment the scores are shown; by the time the test can look,
        // the next level has opened it again.
        s->multiTally = [] { return stdComm_GetSession(&atTally), 1; };
    });
    vxEpisode_cur = {1, 1, 0, arena};
    play();
    tCommSession s{};
    ASSERT_EQ(stdComm_GetSession(&s), 1);
    EXPECT_EQ(std::u16string(s.name), u"Duel");
    EXPECT_STREQ(s.text1, "arena");
    EXPECT_STREQ(s.text2, "level1.vxl");
    EXPECT_EQ(s.maxPlayers, veskServices_Players()->numSlots);
    // Makes sure that the level has fewer slots than the limit of 32, without which the line above
    // would not show the limit being lowered.
    EXPECT_LT(s.maxPlayers, 32);
    EXPECT_EQ(s.flags & STDCOMM_SESSION_JOINDISABLED, 0u);

    veskMulti_state.multiplayer = 1;
    veskMain_advanceRequest = 1;
    pass();
    ASSERT_TRUE(reach(VXMODE_PLAY));
    EXPECT_NE(atTally.flags & STDCOMM_SESSION_JOINDISABLED, 0u) << "closed while the scores show";
    ASSERT_EQ(stdComm_GetSession(&s), 1);
    EXPECT_EQ(s.flags & STDCOMM_SESSION_JOINDISABLED, 0u) << "open again in the next level";
    vxMode_RequestMainMenu();
    ASSERT_TRUE(reach(VXMODE_MAIN_MENU));
    vxEpisode_cur = {};
    // The earlier state is made current before this one is freed, so the current state does not
    // point at freed memory.
    stdComm_SetState(before);
    stdComm_FreeState(comm);
}

TEST_F(vxModeTest, AnOpeningCutSceneKeepsTheLevelOpenAndOnlyTheDisplayFollows) {
    startGame();
    // The cut scene is asked for from the start-up hook, which stands in for a level's scripts
    // naming it while the level opens.
    game::g_onStartup = [] { EXPECT_EQ(vxMode_SetOpeningCutscene("opening.san"), 1); };
    // Done by hand rather than through play(), whose assertion that the game is reached would fail
    // while the cut scene is on.
    ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
    vxMode_StartNewGame("level1.vxl");
    ASSERT_TRUE(reach(VXMODE_OPENING));
    EXPECT_EQ(game::count(g_screens, "play video\\opening.san"), 1);
    EXPECT_EQ(veskMain_levelOpen, 1);
    EXPECT_EQ(display.open, 0);
    const tWorld* world = veskWorld_pCurWorld;
    // Dropped before going on, so that the request is not made a second time and the movie's end
    // leads into the game.
    game::g_onStartup = nullptr;
    game::g_movieEnded = 1;
    ASSERT_TRUE(reach(VXMODE_PLAY));
    EXPECT_EQ(veskWorld_pCurWorld, world);
    EXPECT_EQ(vxMode_state.displayOpen, 1);
    EXPECT_STREQ(vxMode_state.levelName, "level1.vxl");
    EXPECT_EQ(vxMode_SetOpeningCutscene("nosuch.san"), 0);
}

} // namespace
