// Episodes: the sequence file read from the mounted episode, and the
// progression through the modes from the first entry to the credits.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameFixture.h"
#include "Gameplay/veskPlayer.h"
#include "Main/vxCogVerbs.h"
#include "Main/vxEpisode.h"
#include "Main/vxPlayer.h"
#include "Main/vxRes.h"
#include "Main/vxStrings.h"
#include "dgEpisode.h"
#include "dgUni.h"

namespace {

using game::g_screens;

// The fixture runs the episode reader and the mode machine against files written below a temporary
// folder. A test writes and mounts a sequence with writeEpisode, then either loads it straight
// into vxEpisode_cur or starts it through vxMode_StartEpisode and lets follow run the passes. Both
// ways work on program-wide state, so TearDown releases the profile, the episode and the script
// texts after each test.
class vxEpisodeTest : public game::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        vxRes_SetProgramFolder(nullptr);
        vxRes_StartupArchives(hs);
        vxRes_Startup(hs, "");
        // The name decides where the profile is written: player/Tester/Tester.plr, which the run
        // to the credits reads back.
        veskPlayer_SetCurrentName(u"Tester");
    }
    // What the tests loaded goes first, then the base fixture, and the resource layer last, so the
    // base tear-down still runs with it in place.
    void TearDown() override {
        vxPlayer_ShutdownProfile();
        vxEpisode_Free(&vxEpisode_cur);
        vxCogVerbs_Shutdown();
        GameTest::TearDown();
        vxRes_Shutdown();
        vxRes_ShutdownArchives();
    }
    // "episode/NAME/episode.vx", mounted.
    void writeEpisode(const std::string& text, const char* name = "test") {
        // ASSERT returns from the function it stands in, so the helper must return void, and a
        // failed write also skips the mount.
        ASSERT_EQ(dg::writeFile(tempPath(std::string("episode/") + name + "/episode.vx"), text), 1);
        vxRes_MountEpisode(name);
    }
    // The content is only a filler: the file has to exist, while the end of a movie is played by
    // setting game::g_movieEnded.
    void writeMovie(const char* name, const char* episode = "test") {
        ASSERT_EQ(dg::writeFile(tempPath(std::string("episode/") + episode + "/video/" + name),
                                "a movie"),
                  1);
    }
    // Passes until the mode is current, noting every mode on the way.
    bool follow(int mode, int n = 12) {
        // The mode is noted before each pass, and only when it differs from the last one noted, so
        // a mode that lasts several passes appears once. A requested change does not count as
        // arrival until pending is clear. The state after the last of the n passes is no longer
        // looked at.
        for (int i = 0; i < n; ++i) {
            if (modes.empty() || modes.back() != vxMode_state.mode)
                modes.push_back(vxMode_state.mode);
            if (vxMode_state.mode == mode && !vxMode_state.pending) return true;
            pass();
        }
        return false;
    }
    // The list is kept from one follow to the next; a test that compares it clears it first.
    std::vector<int> modes;
};

// The disc is always 7, so the tests can look for that number in the loaded entry and in the
// profile. The two zeros keep success and failure in the eighth and ninth places of the line.
dg::EpisodeEntry entry(int number, int level, const char* kind, const char* file, int success,
                       int failure) {
    return {number, 7, level, kind, file, 0, 0, success, failure};
}

// Three outcomes are told apart. A wrong header or too few entries makes the load return 0; a bad
// entry line returns 1 but leaves no entries at all, even when the others are good; a missing END
// is reported, yet all four entries are kept.
TEST_F(vxEpisodeTest, SequenceFilesReadOrRefused) {
    dg::EpisodeFile good;
    // The numbers 5, 10, 20 and 30 differ from the indexes 0 to 3, so a mix-up of goto numbers and
    // positions shows. The kinds are spelled in mixed case because the reader must match them in
    // any case.
    good.entries = {entry(5, 1, "cut", "open.san", 10, 10), entry(10, 1, "Level", "a.vxl", 20, 20),
                    entry(20, 2, "decide", "choice", 30, 10),
                    entry(30, 2, "LEVEL", "b.vxl", -1, -1)};
    // Each change is made to a fresh copy, so one case does not carry over into the next.
    auto with = [&](auto change) {
        dg::EpisodeFile e = good;
        change(e);
        return dg::episodeText(e);
    };
    const std::string longWord(32, 'C');
    struct Case {
        const char* what;
        std::string text;
        // The result is what the load returns, the count is the number of entries left afterwards;
        // a caller needs both, as 1 with a count of 0 is possible.
        int result, count;
        const char* message; // in the error sink; empty: none
    };
    // The limits are tried just past their ends: 1025 for SEQ, and 28 letters plus ".vxl" for a
    // file name of 32 characters. The short entry line has eight fields, lacking the goto for
    // failure.
    const Case cases[] = {
        {"good", dg::episodeText(good), 1, 4, ""},
        {"CRLF line ends", with([](dg::EpisodeFile& e) { e.crlf = true; }), 1, 4, ""},
        {"keywords in any case", "\"T\"\ntype 1\nseq 1\n 1: 1 1 level a.vxl 0 0 -1 -1\nEnD\n", 1, 1,
         ""},
        {"no end", with([](dg::EpisodeFile& e) { e.writeEnd = false; }), 1, 4,
         "'END' not found in 'episode.vxl'"},
        {"SEQ 5 with four entries", with([](dg::EpisodeFile& e) { e.declaredCount = 5; }), 0, 0,
         "Premature 'end' found in episode file 'episode.vxl' after 4 lines."},
        {"bad TYPE", "\"T\"\nKIND 1\nSEQ 0\nend\n", 0, 0, "Bad 'TYPE n' line"},
        {"negative SEQ", "\"T\"\nTYPE 1\nSEQ -1\nend\n", 0, 0, "Bad 'SEQ n' line"},
        {"SEQ above 1024", "\"T\"\nTYPE 1\nSEQ 1025\nend\n", 0, 0, "Bad 'SEQ n' line"},
        {"a kind word of 32 characters",
         with([&](dg::EpisodeFile& e) { e.entries[1].kind = longWord; }), 1, 0,
         "Bad line or wrong number of messages"},
        {"a file name that is a path",
         with([](dg::EpisodeFile& e) { e.entries[1].file = "..\\..\\a.vxl"; }), 1, 0,
         "Bad line or wrong number of messages"},
        {"a file name of 32 characters",
         with([](dg::EpisodeFile& e) { e.entries[1].file = std::string(28, 'f') + ".vxl"; }), 1, 0,
         "Bad line or wrong number of messages"},
        {"a short entry line", "\"T\"\nTYPE 1\nSEQ 1\n 1: 1 1 LEVEL a.vxl 0 0 -1\nend\n", 1, 0,
         "Bad line or wrong number of messages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeEpisode(c.text);
        // The sink gathers messages, so it is emptied after the write and before the load;
        // otherwise an earlier case's error could satisfy this one.
        testSinks().clear();
        EXPECT_EQ(vxEpisode_Load(&vxEpisode_cur), c.result);
        EXPECT_EQ(vxEpisode_cur.count, c.count);
        if (c.message[0])
            EXPECT_NE(testSinks().error.find(c.message), std::string::npos) << testSinks().error;
        else
            EXPECT_EQ(testSinks().error, "");
    }

    // The last case left the episode without entries, so the good file is loaded again for the
    // checks of single fields and of selection.
    writeEpisode(dg::episodeText(good));
    ASSERT_EQ(vxEpisode_Load(&vxEpisode_cur), 1);
    const tEpisodeEntry& e = vxEpisode_cur.entries[2];
    EXPECT_EQ(e.number, 20);
    EXPECT_EQ(e.disc, 7);
    EXPECT_EQ(e.levelNumber, 2);
    EXPECT_EQ(e.kind, VXEPISODE_DECISION);
    EXPECT_STREQ(e.fileName, "choice");
    EXPECT_EQ(vxEpisode_cur.entries[0].kind, VXEPISODE_CUTSCENE);
    EXPECT_EQ(vxEpisode_cur.entries[1].kind, VXEPISODE_LEVEL);

    // A decision's outcome 1 follows the eighth number, 0 the ninth.
    vxEpisode_cur.current = 2;
    // Selecting moves current to the entry found, so it is set back to 2 before the other outcome
    // is tried.
    EXPECT_EQ(vxEpisode_SelectNext(&vxEpisode_cur, 1)->number, 30);
    vxEpisode_cur.current = 2;
    EXPECT_EQ(vxEpisode_SelectNext(&vxEpisode_cur, 0)->number, 10);
    vxEpisode_cur.current = 3;
    // A goto of -1 ends the sequence: there is no next entry, and current stays where it was.
    EXPECT_EQ(vxEpisode_SelectNext(&vxEpisode_cur, 1), nullptr);
    EXPECT_EQ(vxEpisode_cur.current, 3);
    // Entries 2 and 3 both belong to level 2; the first of them is taken, although current stood
    // at 3.
    EXPECT_EQ(vxEpisode_SelectByLevel(&vxEpisode_cur, 2), 1);
    EXPECT_EQ(vxEpisode_cur.current, 2);
    EXPECT_EQ(vxEpisode_SelectByLevel(&vxEpisode_cur, 9), 0);
    // File names are compared without regard to case: "A.VXL" finds "a.vxl" at index 1.
    EXPECT_EQ(vxEpisode_SelectByFile(&vxEpisode_cur, "A.VXL"), 1);
    EXPECT_EQ(vxEpisode_cur.current, 1);

    testSinks().clear();
    vxRes_MountEpisode("missing");
    EXPECT_EQ(vxEpisode_Load(&vxEpisode_cur), 0);
    EXPECT_EQ(testSinks().error, "") << "a missing sequence is not reported";
}

// Loading a sequence also replaces the script texts. The mounted episode's own table is preferred,
// and the copy in misc serves only when the episode has none.
TEST_F(vxEpisodeTest, TheScriptTextsComeWithTheEpisodesSequence) {
    ASSERT_EQ(dg::writeFile(tempPath("episode/test/misc/cogStrings.uni"),
                            dg::uniTable({{"COG_00007", 0, "Seven"}})),
              1);
    // The copy for play outside an episode, which the search finds first
    // for any other file.
    ASSERT_EQ(
        dg::writeFile(tempPath("misc/cogStrings.uni"), dg::uniTable({{"COG_00009", 0, "Outside"}})),
        1);
    writeEpisode(dg::episodeText(dg::EpisodeFile{}));
    ASSERT_EQ(vxEpisode_Load(&vxEpisode_cur), 1);
    EXPECT_EQ(std::u16string(vxCogVerbs_GetString(7)), u"Seven");
    EXPECT_EQ(std::u16string(vxStrings_Get("COG_00007")), u"Seven") << "the game's lookup too";
    // A key without a text comes back as the key itself, the number padded to five digits.
    EXPECT_EQ(std::u16string(vxCogVerbs_GetString(8)), u"COG_00008");

    writeEpisode(dg::episodeText(dg::EpisodeFile{}), "other");
    ASSERT_EQ(vxEpisode_Load(&vxEpisode_cur), 1);
    EXPECT_EQ(std::u16string(vxCogVerbs_GetString(7)), u"COG_00007") << "the other has none";
    EXPECT_EQ(std::u16string(vxCogVerbs_GetString(9)), u"Outside") << "so the outside copy serves";
    EXPECT_EQ(std::u16string(vxStrings_Get("COG_00009")), u"Outside");
    // A later read finds the outside copy first again.
    EXPECT_EQ(dg::writeFile(tempPath("episode/other/misc/cogStrings.uni"), "x"), 1);
    // The episode's file now holds just "x", so finding COG_00009 proves that a plain read took
    // the outside copy. The preference for the episode's copy must not outlast the load of the
    // sequence.
    tStrTable table{};
    ASSERT_EQ(stdStrTable_Load(&table, "misc\\cogStrings.uni"), 1);
    EXPECT_NE(stdStrTable_Find(&table, "COG_00009"), nullptr);
    stdStrTable_Free(&table);
}

// Unlike -1, a goto of 99 with no such entry ends the process with code 1. The call runs in a
// child process, so the test program itself goes on.
TEST_F(vxEpisodeTest, AGotoThatNamesNoEntryStopsTheProgram) {
    dg::EpisodeFile e;
    e.entries = {entry(1, 1, "LEVEL", "a.vxl", 99, -1)};
    writeEpisode(dg::episodeText(e));
    ASSERT_EQ(vxEpisode_Load(&vxEpisode_cur), 1);
    EXPECT_EXIT(vxEpisode_SelectNext(&vxEpisode_cur, 1), testing::ExitedWithCode(1), "");
}

TEST_F(vxEpisodeTest, AnEpisodeRunsThroughTheModesToTheCredits) {
    dg::EpisodeFile e;
    // The path is 5, 10, 20, 30, 40. Both gotos of an entry are equal, so the outcome of a level
    // or decision cannot change it. Both levels use the same file; only the level number goes from
    // 1 to 2, at the decision, and that brings the tally.
    e.entries = {entry(5, 1, "CUT", "open.san", 10, 10),
                 entry(10, 1, "LEVEL", "level1.vxl", 20, 20),
                 entry(20, 1, "CUT", "mid.san", 30, 30), entry(30, 2, "DECIDE", "choice", 40, 40),
                 entry(40, 2, "LEVEL", "level1.vxl", -1, -1)};
    writeEpisode(dg::episodeText(e));
    writeMovie("open.san");
    writeMovie("mid.san");
    startGame();
    ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
    vxMode_RequestMainMenu();
    // The menu must be reached first, as a movie started from there runs in another mode than one
    // that follows a level.
    ASSERT_TRUE(follow(VXMODE_MAIN_MENU));

    ASSERT_EQ(vxMode_StartEpisode("test"), 1);
    ASSERT_TRUE(follow(VXMODE_CUTSCENE)) << "the opening movie from the menus";
    EXPECT_NE(std::string(vxMode_state.levelName).find("open.san"), std::string::npos);
    // The movie is listed as watched once it starts, before g_movieEnded lets it finish.
    EXPECT_EQ(vxPlayer_IsWatched("open.san"), 1);
    game::g_movieEnded = 1;
    ASSERT_TRUE(follow(VXMODE_PLAY));
    EXPECT_EQ(vxEpisode_cur.current, 1);
    EXPECT_EQ(veskMain_levelOpen, 1);

    // The level won: it closes (7), its cut-scene plays from play (8), the
    // level number changes so the tally comes (9), the decision (11), and
    // the next level.
    game::g_movieEnded = 0;
    // Clearing here makes the list start with the play mode that the level is won in.
    modes.clear();
    vxMode_EndLevel(1);
    ASSERT_TRUE(follow(VXMODE_CUTSCENE_PLAY));
    EXPECT_EQ(veskMain_levelOpen, 0);
    EXPECT_EQ(vxPlayer_IsWatched("mid.san"), 1);
    game::g_movieEnded = 1;
    // Only the screens after the movie are counted, so each of the two must appear exactly once.
    g_screens.clear();
    ASSERT_TRUE(follow(VXMODE_PLAY));
    EXPECT_EQ(modes, std::vector<int>({VXMODE_PLAY, VXMODE_ADVANCE, VXMODE_CUTSCENE_PLAY,
                                       VXMODE_LEVEL_END, VXMODE_DECISION, VXMODE_PLAY}));
    EXPECT_EQ(game::count(g_screens, "tally"), 1);
    EXPECT_EQ(game::count(g_screens, "force 0"), 1) << "the decision's screen";
    EXPECT_EQ(vxEpisode_cur.current, 4);

    // The last entry's goto for success is -1: the credits.
    vxMode_EndLevel(1);
    EXPECT_EQ(vxMode_state.next, VXMODE_CREDITS);

    // The profile lists both movies with their disc numbers.
    const std::string plr = testReadFile(tempPath("player/Tester/Tester.plr"));
    EXPECT_NE(plr.find("open.san 7\nmid.san 7\n"), std::string::npos) << plr;
}

TEST_F(vxEpisodeTest, DisabledCutScenesAreSkippedButListedAndMissingOnesToo) {
    dg::EpisodeFile e;
    e.entries = {entry(1, 1, "CUT", "open.san", 2, 2), entry(2, 1, "CUT", "gone.san", 3, 3),
                 entry(3, 1, "LEVEL", "level1.vxl", -1, -1)};
    writeEpisode(dg::episodeText(e));
    writeMovie("open.san");
    startGame();
    vxMain_playerOptions.disableCutscenes = 1;
    ASSERT_EQ(vxMode_StartEpisode("test"), 1);
    // Both movies are passed over within the start call itself, so the first mode asked for is
    // already play, with the level's file name.
    EXPECT_EQ(vxMode_state.next, VXMODE_PLAY);
    EXPECT_STREQ(vxMode_state.levelName, "level1.vxl");
    EXPECT_EQ(vxPlayer_IsWatched("open.san"), 1);
    EXPECT_EQ(vxPlayer_IsWatched("gone.san"), 1);

    // With cut-scenes on (saved, as the profile is read again before each
    // movie is listed), the movie that is not there is passed by as well.
    vxMain_playerOptions.disableCutscenes = 0;
    // Without this write the next read of the profile would bring back the disabled option.
    vxPlayer_WriteProfile(u"Tester");
    ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
    ASSERT_EQ(vxMode_StartEpisode("test"), 1);
    EXPECT_EQ(vxMode_state.next, VXMODE_CUTSCENE);
    ASSERT_TRUE(follow(VXMODE_CUTSCENE));
    game::g_movieEnded = 1;
    ASSERT_TRUE(follow(VXMODE_PLAY));
    EXPECT_STREQ(vxMode_state.levelName, "level1.vxl");
    // Index 2 is the level, so the sequence moved past gone.san without waiting in a cut-scene
    // mode for it.
    EXPECT_EQ(vxEpisode_cur.current, 2);
}

TEST_F(vxEpisodeTest, AnEpisodeThatCannotStartLeavesTheMenusAndAnEmptyOneEndsInThem) {
    startGame();
    testSinks().clear();
    EXPECT_EQ(vxMode_StartEpisode("nowhere"), 0);
    EXPECT_EQ(vxMode_state.pending, 0) << "nothing started";

    // A bad entry line: the sequence is read, without entries.
    dg::EpisodeFile e;
    // The slash makes the file name a path, which the reader refuses; the load succeeds with no
    // entries, and the start must then fail and ask for the main menu.
    e.entries = {entry(1, 1, "LEVEL", "vxl/level1.vxl", -1, -1)};
    writeEpisode(dg::episodeText(e));
    EXPECT_EQ(vxMode_StartEpisode("test"), 0) << "no entries";
    EXPECT_EQ(vxMode_state.next, VXMODE_MAIN_MENU);
}

TEST_F(vxEpisodeTest, TheListHoldsFoldersAndArchivesWithTheirTitles) {
    dg::EpisodeFile e;
    e.titleKey = "A_TITLE";
    e.type = 3;
    writeEpisode(dg::episodeText(e), "first");
    ASSERT_EQ(dg::writeFile(tempPath("episode/second.goo"), "not an archive"), 1);
    ASSERT_EQ(dg::writeFile(tempPath("episode/.hidden/episode.vx"), "\"X\"\n"), 1);
    // The folder whose name begins with a dot is left out. The broken archive is still listed,
    // under an error text as its title.
    EXPECT_EQ(vxEpisode_Enumerate(), 2);
    EXPECT_STREQ(vxEpisode_aList[0].name, "first");
    EXPECT_EQ(vxEpisode_aList[0].type, 3);
    EXPECT_EQ(std::u16string(vxEpisode_aList[0].title), u"A_TITLE") << "the key, untranslated";
    EXPECT_STREQ(vxEpisode_aList[1].name, "second");
    EXPECT_EQ(std::u16string(vxEpisode_aList[1].title).rfind(u"ERR_INVALID_EPISODE", 0), 0u);
}

// An episode's title key is found among the episode's own script texts,
// before the copy for play outside an episode; the game's script texts in
// use stay as they were.
TEST_F(vxEpisodeTest, AnEpisodesTitleComesFromItsOwnScriptTexts) {
    dg::EpisodeFile e;
    e.titleKey = "EPISODE_OWN";
    writeEpisode(dg::episodeText(e), "own");
    ASSERT_EQ(dg::writeFile(tempPath("episode/own/misc/cogStrings.uni"),
                            dg::uniTable({{"EPISODE_OWN", 0, "The Own Episode"}})),
              1);
    // Both tables hold EPISODE_OWN with different texts, so the title shows which was read.
    // COG_00009 is only in the outside copy and serves to check the table in use afterwards.
    ASSERT_EQ(
        dg::writeFile(tempPath("misc/cogStrings.uni"),
                      dg::uniTable({{"EPISODE_OWN", 0, "Outside"}, {"COG_00009", 0, "Nine"}})),
        1);
    vxRes_MountEpisode("");
    ASSERT_EQ(vxCogVerbs_LoadStrings(), 1);
    // The listing has to read other tables for the titles; the pointer is kept to prove that the
    // game's own table is neither replaced nor freed by it.
    tStrTable* const inUse = vxStrings_pScriptTable;
    ASSERT_EQ(vxEpisode_Enumerate(), 1);
    EXPECT_STREQ(vxEpisode_aList[0].name, "own");
    EXPECT_EQ(std::u16string(vxEpisode_aList[0].title), u"The Own Episode");
    EXPECT_EQ(vxStrings_pScriptTable, inUse);
    EXPECT_EQ(std::u16string(vxStrings_Get("COG_00009")), u"Nine");
}

} // namespace
