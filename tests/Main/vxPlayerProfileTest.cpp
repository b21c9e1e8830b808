// The player profile: names, the file written and read back, old and
// broken files, the watched cut-scenes and a new player over an old file.
#include <gtest/gtest.h>

#include "Engine/veskMain.h"
#include "Engine/veskWeapon.h"
#include "GameFixture.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskPlayer.h"
#include "Main/vxPlayer.h"
#include "dgBytes.h"
#include "dgProfile.h"

namespace {

// Each test starts from default controls and weapon preferences at difficulty 1. Profiles live
// under the temporary directory as player/name/name.plr, and the helpers write and read them
// directly, so a test can check the file apart from what the game loads.
class vxPlayerProfileTest : public game::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        veskControl_Startup();
        veskControl_SetDefaults();
        veskWeapon_ResetPrefs();
        veskMain_state.difficulty = 1;
    }
    void TearDown() override {
        vxPlayer_ShutdownProfile();
        veskControl_Shutdown();
        GameTest::TearDown();
    }
    // Builds the file from a description without going through the game's own writer, which lets a
    // test make files that the writer would not produce.
    void writeProfile(const char* name, const dg::ProfileFile& p) {
        const std::string n(name);
        ASSERT_EQ(dg::writeFile(tempPath("player/" + n + "/" + n + ".plr"), dg::profileText(p)), 1);
    }
    std::string readProfile(const char* name) {
        const std::string n(name);
        return testReadFile(tempPath("player/" + n + "/" + n + ".plr"));
    }
    // Adds up the bindings of all control functions, so one key bound to one function counts 1.
    static int numBindings() {
        int n = 0;
        for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f) n += (int)veskControl_aFuncs[f].count;
        return n;
    }
};

TEST_F(vxPlayerProfileTest, NamesThatMayNameAPlayer) {
    // A space may lead but not end a name, and one of spaces alone is refused. Outside ASCII the
    // limit is not a plain range: U+00A1 and U+00E9 pass while U+00A2, between them, does not.
    const std::pair<std::u16string, int> cases[] = {
        {u"Kestrel", 1},    {u" Kestrel", 1},
        {u"Kestrel ", 0},   {u"   ", 0},
        {u"", 0},           {u"Kes.trel", 0},
        {u"a/b", 0},        {u"a\\b", 0},
        {u"a:b", 0},        {u"a*b", 0},
        {u"a?b", 0},        {u"a\"b", 0},
        {u"a<b", 0},        {u"a>b", 0},
        {u"a|b", 0},        {u"Ren\u00e9e", 1},
        {u"\u00a1Hola", 1}, {u"na\u00efve", 1},
        {u"a\u00a2b", 0},   {u"a\u0100b", 0},
        {u"tab\tin", 0},    {u"~all_printable!", 1},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(vxPlayer_ValidateName(name.c_str()), valid)
            << std::string(name.begin(), name.end());
}

// Sets values, writes them, resets the state and loads it again, so that what is checked at the
// end comes from the file and not from memory.
TEST_F(vxPlayerProfileTest, WhatIsWrittenReadsBack) {
    veskMain_state.difficulty = 2;
    // The order here is that of the structure; the file puts the subtitles and cut-scene options
    // first, as the expected text below shows.
    vxMain_playerOptions = {0, 0, 1, 1, 1, 1}; // overlay, status, crosshair, sabercam, subs, cuts
    vxPlayer_SetTaunt(0, "Over here!");
    vxPlayer_SetTaunt(3, "Time: now: Later");
    veskWeapon_prefs.autoAim = 1;
    veskControl_state.flags = 0x41;
    // With a single binding left, the count of 1 after loading shows that the file's bindings
    // replace the defaults set before the load instead of adding to them.
    veskControl_ClearBindings();
    veskControl_BindKey(2, 30, 0);
    vxPlayer_profile.numWatched = 2;
    snprintf(vxPlayer_profile.aWatched[0].name, 32, "%s", "Intro.san");
    vxPlayer_profile.aWatched[0].number = 1;
    snprintf(vxPlayer_profile.aWatched[1].name, 32, "%s", "s2.san");
    vxPlayer_profile.aWatched[1].number = 4;
    vxPlayer_WriteProfile(u"Kestrel");
    const std::string written = readProfile("Kestrel");
    // Searching backwards from position 0 can match only at the very start, so this compares the
    // beginning of the file and leaves the rest free. Empty taunts keep their line with the number
    // alone, and read back as null.
    EXPECT_EQ(written.rfind("version 2\ndiff 2\nfullsubtitles 1\ndisablecutscenes 1\n"
                            "rotateoverlaymap 0\ndrawstatus 0\ncrosshair 1\nsabercam 1\n"
                            "taunt 0:Over here!\ntaunt 1\ntaunt 2\ntaunt 3:Time: now: Later\n",
                            0),
              0u)
        << written;

    // Difficulty 0 differs from the 2 in the file, so a load that skipped it would show.
    veskMain_state.difficulty = 0;
    vxMain_ResetPlayerOptions();
    vxPlayer_ShutdownProfile();
    veskWeapon_ResetPrefs();
    veskControl_SetDefaults();
    ASSERT_EQ(vxPlayer_LoadProfile(u"Kestrel"), 1);
    EXPECT_EQ(std::u16string(veskPlayer_GetCurrentName()), u"Kestrel");
    EXPECT_EQ(veskMain_state.difficulty, 2);
    EXPECT_EQ(vxMain_playerOptions.crosshair, 1);
    EXPECT_EQ(vxMain_playerOptions.disableCutscenes, 1);
    EXPECT_EQ(vxMain_playerOptions.rotateOverlayMap, 0);
    EXPECT_STREQ(vxPlayer_GetTaunt(0), "Over here!");
    EXPECT_EQ(vxPlayer_GetTaunt(1), nullptr);
    EXPECT_STREQ(vxPlayer_GetTaunt(3), "Time: now: Later")
        << "after the first colon, with its case";
    EXPECT_EQ(veskWeapon_prefs.autoAim, 1);
    EXPECT_EQ(veskControl_state.flags, 0x41u);
    EXPECT_EQ(numBindings(), 1);
    ASSERT_EQ(vxPlayer_profile.numWatched, 2);
    EXPECT_STREQ(vxPlayer_profile.aWatched[0].name, "Intro.san") << "names keep their case";
    EXPECT_EQ(vxPlayer_profile.aWatched[1].number, 4);
}

TEST_F(vxPlayerProfileTest, OldBrokenAndMissingFiles) {
    // Another version: difficulty 1 and the default bindings, the rest as it was.
    dg::ProfileFile old;
    // The writer puts version 2, so 3 is a foreign version and the load returns 0.
    old.version = 3;
    old.difficulty = 2;
    old.options = {1, 1, 0, 0, 1, 1};
    writeProfile("Old", old);
    // Neither this 0 nor the file's 2 may survive: the expected 1 is what the load itself falls
    // back to.
    veskMain_state.difficulty = 0;
    // Starting with no bindings shows that the load puts the defaults back.
    veskControl_ClearBindings();
    vxMain_playerOptions.crosshair = 0;
    EXPECT_EQ(vxPlayer_LoadProfile(u"Old"), 0);
    EXPECT_EQ(veskMain_state.difficulty, 1);
    EXPECT_GT(numBindings(), 10) << "the defaults";
    EXPECT_EQ(vxMain_playerOptions.crosshair, 0);

    // A bad option line stops the options; the list after is still read.
    dg::ProfileFile broken;
    broken.difficulty = 7;
    // The first line is good and takes effect before the second, whose value is no number, ends
    // the options. The load still returns 1.
    broken.replaceLines = {"fullsubtitles 1", "disablecutscenes x"};
    broken.watched = {{"a.san", 1}, {"b.san", 2}};
    writeProfile("Broken", broken);
    EXPECT_EQ(vxPlayer_LoadProfile(u"Broken"), 1);
    EXPECT_EQ(veskMain_state.difficulty, 2) << "clamped";
    EXPECT_EQ(vxMain_playerOptions.fullSubtitles, 1);
    EXPECT_EQ(vxPlayer_profile.numWatched, 2);

    // A list shorter than its count keeps only the entries read.
    dg::ProfileFile shortList;
    shortList.watched = {{"a.san", 1}};
    // The file claims five entries but holds one; the count kept must be 1, or later code would
    // walk over entries that were not read.
    shortList.declaredWatched = 5;
    writeProfile("Short", shortList);
    EXPECT_EQ(vxPlayer_LoadProfile(u"Short"), 1);
    EXPECT_EQ(vxPlayer_profile.numWatched, 1);

    // No file: nothing but the current name changes; a bad name not even that.
    veskMain_state.difficulty = 0;
    // The name is taken over even though the load fails for want of a file, while the invalid name
    // further down is refused before that point.
    EXPECT_EQ(vxPlayer_LoadProfile(u"Nobody"), 0);
    EXPECT_EQ(veskMain_state.difficulty, 0);
    EXPECT_EQ(std::u16string(veskPlayer_GetCurrentName()), u"Nobody");
    EXPECT_EQ(vxPlayer_LoadProfile(u"No.body"), 0);
    EXPECT_EQ(std::u16string(veskPlayer_GetCurrentName()), u"Nobody");
}

TEST_F(vxPlayerProfileTest, TheWatchedListHoldsThirtyTwo) {
    dg::ProfileFile full;
    for (int i = 0; i < 32; ++i) full.watched.push_back({"m" + std::to_string(i) + ".san", 1});
    writeProfile("Full", full);
    // Adding a cut-scene takes no player name, so the current name decides which file is read and
    // written.
    veskPlayer_SetCurrentName(u"Full");
    const std::string before = readProfile("Full");
    // A name already listed succeeds even when the list is full; only a new one is turned away
    // with 0.
    EXPECT_EQ(vxPlayer_AddWatchedCutscene("m31.san", 1), 1) << "listed already";
    EXPECT_EQ(vxPlayer_AddWatchedCutscene("new.san", 1), 0);
    EXPECT_EQ(readProfile("Full"), before) << "nothing written";

    full.watched.pop_back();
    // Now 31 entries, leaving one free place. The test does not load the profile again, so the
    // call must pick up the changed file by itself.
    writeProfile("Full", full);
    EXPECT_EQ(vxPlayer_AddWatchedCutscene("new.san", 3), 1);
    const std::string after = readProfile("Full");
    EXPECT_NE(after.find("numCutscenes 32\n"), std::string::npos);
    // The new line is 10 characters long with its line break, and stands last in the file.
    EXPECT_EQ(after.substr(after.size() - 10), "new.san 3\n");
}

TEST_F(vxPlayerProfileTest, ANewPlayerOverAnOldProfileKeepsItsSettings) {
    dg::ProfileFile existing;
    existing.difficulty = 0;
    existing.options = {1, 0, 1, 1, 0, 0};
    existing.taunts[2] = "Hello";
    // One of the two start-up movies is listed already, so only the other is appended: 2 + 1 = 3
    // entries, with the old ones first and in their order.
    existing.watched = {{"s1l1ocs.san", 1}, {"other.san", 5}};
    writeProfile("Kestrel", existing);
    vxPlayer_CreateProfile(u"Kestrel");
    EXPECT_EQ(veskMain_state.difficulty, 0);
    EXPECT_EQ(vxMain_playerOptions.fullSubtitles, 1);
    EXPECT_STREQ(vxPlayer_GetTaunt(2), "Hello");
    ASSERT_EQ(vxPlayer_profile.numWatched, 3);
    EXPECT_STREQ(vxPlayer_profile.aWatched[2].name, "vxrintro.san");
    // The merged list must be in the file as well as in memory.
    EXPECT_NE(readProfile("Kestrel").find("numCutscenes 3\ns1l1ocs.san 1\nother.san 5\n"
                                          "vxrintro.san 1\n"),
              std::string::npos);

    // A player without a file: the defaults and the two start-up movies.
    veskMain_state.difficulty = 2;
    vxPlayer_CreateProfile(u"Fresh");
    const std::string fresh = readProfile("Fresh");
    // The new file takes the difficulty in force at the time, 2 here, not the fixture's 1.
    EXPECT_NE(fresh.find("diff 2\n"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("numCutscenes 2\nvxrintro.san 1\ns1l1ocs.san 1\n"), std::string::npos);
    EXPECT_EQ(vxPlayer_StartCurrent(), 1) << "the current name is the new player's";
}

} // namespace
