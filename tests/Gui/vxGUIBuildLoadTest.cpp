// The character list screens: which files are listed, the filter of a
// game's choice, the new character's checks, rank arrows and creation, a
// cancelled new character dropped, Remove, the paths, and the screens'
// pixels.
#include "CharacterFixture.h"

namespace {

// Each test writes its character files, queues one answer per expected menu run and then calls a
// screen. The answers run inside that call, in order, and their return values end the runs, so
// locals they capture by reference are still alive.
class vxGUIBuildLoadTest : public CharacterTest {
protected:
    // A character file of the current player, rank in bin 20.
    void character(const std::string& name, int personality, int rank,
                   const std::string& model = "figure.3do") {
        dg::CharacterFile c;
        c.model = model;
        c.sideMat = "saberred1.mat";
        c.tipMat = "saberred0.mat";
        c.personality = personality;
        c.powers[1] = (float)rank;
        // ASSERT_EQ leaves only this helper when the write fails: the failure is recorded, but the
        // calling test runs on.
        ASSERT_EQ(dg::writeCharacter(tempPath("player/Tester/" + name + ".mpc"), c), 1);
    }
    bool exists(const std::string& name) {
        return std::filesystem::exists(tempPath("player/Tester/" + name + ".mpc"));
    }
    static tGUIElement* el(tGUIMenu* menu, int i) { return &menu->elements[i]; }
    // Elements are found by their position in the menu's array. Here 2 is the list box, and in the
    // new-character screen 4 is the name entry.
    static std::vector<std::string> listRows(tGUIMenu* menu) { return rows(el(menu, 2)); }
    // The new-character screen's answer: the name typed, OK.
    static Answer typed(const char16_t* name) {
        // Only the pointer is captured, so the name must live until the menu runs. String literals
        // do.
        return [name](tGUIMenu* menu) {
            vxGUIRender_SetEntryText(el(menu, 4), name);
            return 1;
        };
    }
    static std::string message(tGUIMenu* menu) {
        // Looks one element ahead to find the last one before the end mark, where the message text
        // sits. A menu holding only the end mark gives an empty string without reading past it.
        for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e)
            if (e[1].type == GUI_ELEMENT_END) return narrow(e->text);
        return "";
    }
};

TEST_F(vxGUIBuildLoadTest, OnlyFilesThatNameACharacterAreListed) {
    character("Ace", 1, 3);
    character("Blue", 2, 7);
    character(std::string(31, 'c'), 1, 1);
    character(std::string(32, 'd'), 1, 1); // cut, it would name another file
    character("bad:name", 1, 1);
    put("player/Tester/Broken.mpc", "not a character\n");
    put("player/Tester/Other.txt", "");
    std::vector<std::string> shown;
    answer([&](tGUIMenu* menu) {
        shown = listRows(menu);
        return -1;
    });
    EXPECT_EQ(vxGUIBuildLoad_ShowEdit(), -1);
    // The order in which a folder's files are found is not fixed, so the rows are sorted before
    // they are compared.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Ace", "Blue", std::string(31, 'c')}));
}

TEST_F(vxGUIBuildLoadTest, AGamesChoiceListsOnlyTheCharactersItsRulesAllow) {
    character("Low", 1, 0);
    character("Mid", 1, 4);
    character("High", 1, 5);
    character("Hunter", 2, 7);
    character("Seven", 1, 7);
    struct Case {
        int maxRank, zarnOnly;
        std::vector<std::string> listed;
    };
    // With zarnOnly 1 a character needs personality 1 and a rank up to the limit: at 4, Low (0)
    // and Mid (4) pass while High (5) does not, and Hunter is out for its personality. With
    // zarnOnly 0 only the two of rank 7 are listed, whatever their personality.
    for (const Case& c : {Case{4, 1, {"Low", "Mid"}}, Case{8, 1, {"High", "Low", "Mid", "Seven"}},
                          Case{8, 0, {"Hunter", "Seven"}}}) {
        std::vector<std::string> shown;
        answer([&](tGUIMenu* menu) {
            shown = listRows(menu);
            return -1;
        });
        tPlayerCharacter out{};
        EXPECT_EQ(vxGUIBuildLoad_ShowChoose(&out, "sample", "level1.vxl", 0, c.maxRank, c.zarnOnly),
                  -1);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.listed) << c.maxRank << " " << c.zarnOnly;
    }
}

TEST_F(vxGUIBuildLoadTest, OkLoadsTheChosenCharacterIntoTheCallersRecord) {
    character("Low", 1, 2, "figred.3do");
    // No row is picked: OK takes the list's initial selection, which here is the only character.
    // Its rank of 2 is within the limit of 4 passed below.
    answer(1);
    tPlayerCharacter out{};
    EXPECT_EQ(vxGUIBuildLoad_ShowChoose(&out, "sample", "level1.vxl", 0, 4, 1), 1);
    EXPECT_EQ(narrow(out.name), "Low");
    EXPECT_STREQ(out.model, "figred.3do");
    EXPECT_EQ(out.rank, 2);
}

TEST_F(vxGUIBuildLoadTest, WithoutACharacterTheListGoesToTheNewOneAndCancelLeaves) {
    answer(-1);
    EXPECT_EQ(vxGUIBuildLoad_ShowEdit(), -1);
    EXPECT_EQ(menus(), std::vector<std::string>{"GUI_NEW_CHARACTER"});

    // A game no character fits: the warning, then the new character; left
    // without one, the choice answers 100.
    character("Hunter", 2, 7);
    // Drops the menus noted in the first half, so the last check sees only the warning and the
    // new-character screen.
    menus().clear();
    answer(1); // the warning
    answer([](tGUIMenu* menu) {
        // Zarn only, limited to the game's rank: the other type hidden.
        EXPECT_FALSE(el(menu, 6)->visible);
        EXPECT_TRUE(el(menu, 7)->value);
        EXPECT_EQ(narrow(el(menu, 8)->text), "Rank (at most 3)");
        // The new character starts at the highest rank the game allows, not at 0.
        EXPECT_EQ(vxPlayer_GetRank(), 3);
        return -1;
    });
    tPlayerCharacter out{};
    // Hunter fails on both counts, personality 2 and rank 7 over the limit of 3. The -1 that ends
    // the new-character screen reaches the caller as 100, unlike a cancelled list, which answers
    // -1.
    EXPECT_EQ(vxGUIBuildLoad_ShowChoose(&out, "sample", "level1.vxl", 0, 3, 1), 100);
    EXPECT_EQ(menus(), (std::vector<std::string>{firstKey(vxGUIDialog_GetMessageMenu()),
                                                 "GUI_NEW_CHARACTER"}));
}

TEST_F(vxGUIBuildLoadTest, RankArrowsWrapAtTheLimit) {
    std::vector<int> ranks;
    answer([&](tGUIMenu* menu) {
        EXPECT_EQ(vxPlayer_GetRank(), 0);
        activate(menu, 103); // left from 0: the limit
        ranks.push_back(vxPlayer_GetRank());
        activate(menu, 104); // right from the limit: 0
        ranks.push_back(vxPlayer_GetRank());
        activate(menu, 104);
        ranks.push_back(vxPlayer_GetRank());
        EXPECT_EQ(narrow(el(menu, 9)->text), "1: Initiate");
        return -1;
    });
    // With -1 as the first argument the ranks run from 0 to 8. The three arrow presses give 8, 0
    // and 1, so both wraps and one plain step are covered.
    EXPECT_EQ(vxGUIBuildLoad_ShowNew(-1, 0, 0), -1);
    EXPECT_EQ(ranks, (std::vector<int>{8, 0, 1}));
}

TEST_F(vxGUIBuildLoadTest, NewCharacterNamesAreCheckedAndACancelledEditorWritesNothing) {
    writeSample();
    character("Taken", 1, 1);
    std::vector<std::string> messages;
    // A refused name runs the same screen again with a message in it. Each wrapped answer
    // therefore notes the message caused by the answer before it, then types the next name. The
    // wrapped answer is captured by copy because it is called after note has returned.
    auto note = [&](Answer next) {
        return [&, next](tGUIMenu* menu) {
            messages.push_back(message(menu));
            return next(menu);
        };
    };
    answer(typed(u""));
    answer(note(typed(u"a\\b")));
    answer(note([](tGUIMenu* menu) {
        EXPECT_EQ(narrow(el(menu, 4)->buffer), ""); // a bad name is cleared
        return typed(u"Taken")(menu);
    }));
    // This run shows the message about "Taken". "Fresh" passes the checks and opens the editor, so
    // the next answer belongs to another menu.
    answer(note(typed(u"Fresh")));
    answer(-1); // the editor: cancelled
    EXPECT_EQ(vxGUIBuildLoad_ShowNew(-1, 0, 0), -1);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Type a name for the new player.",
                            "That name cannot be used: letters, digits and spaces only.",
                            "A player of that name exists already."}));
    // Accepting the name alone must not create a file; it would be written only on saving in the
    // editor.
    EXPECT_FALSE(exists("Fresh"));
}

TEST_F(vxGUIBuildLoadTest, ANewCharacterWithPersonalitiesIsSavedAtRankSeven) {
    writeSample();
    answer([](tGUIMenu* menu) {
        // The personalities type, its list 1..4.
        vxGUIRender_ActivateElement(el(menu, 6), menu, 0, 0, 0);
        EXPECT_FALSE(el(menu, 9)->visible);
        EXPECT_EQ(rows(el(menu, 13)),
                  (std::vector<std::string>{"Zarn", "Bounty hunter", "Scout", "Soldier"}));
        // Rows count from 0 and personalities from 1, so row 2 is saved as personality 3, as
        // checked below.
        el(menu, 13)->value = 2; // scout
        return typed(u"Runner")(menu);
    });
    answer([](tGUIMenu* menu) {
        EXPECT_STREQ(vxGUIBuildMulti_GetPreviewModel(), "figblue.3do");
        activate(menu, VXGUIBUILDMULTI_SABER_NEXT);
        return VXGUIBUILDMULTI_SAVE;
    });
    EXPECT_EQ(vxGUIBuildLoad_ShowNew(-1, 0, 0), 1);
    ASSERT_TRUE(exists("Runner"));
    tPlayerCharacter c{};
    // Reads the character back from its file, so the checks cover what was written and not what
    // the editor held in memory.
    ASSERT_EQ(vxPlayer_LoadCharacter(&c, u"Tester", u"Runner", 1), 1);
    EXPECT_EQ(c.personality, 3);
    EXPECT_EQ(c.rank, 7);
    EXPECT_STREQ(c.model, "figblue.3do");
    EXPECT_STREQ(c.sideMat, "saberred1.mat");
}

TEST_F(vxGUIBuildLoadTest, RemoveAsksAndDeletesOnlyThatFile) {
    character("Ace", 1, 3);
    character("Bee", 1, 3);
    answer([](tGUIMenu* menu) {
        const auto shown = listRows(menu);
        // The row order is not fixed, so Bee's row is looked up. With two files, it is row 1 if it
        // is not row 0.
        el(menu, 2)->value = shown[0] == "Bee" ? 0 : 1;
        return 102;
    });
    // The second run is the confirmation dialog. Its element 1 holds the question, which must name
    // the selected character, and 1 confirms.
    answer([](tGUIMenu* menu) {
        EXPECT_EQ(narrow(menu->elements[1].text), "Remove the player Bee and every saved game?");
        return 1;
    });
    // The list runs again after the removal and must already lack Bee, before the files themselves
    // are checked.
    answer([](tGUIMenu* menu) {
        EXPECT_EQ(listRows(menu), std::vector<std::string>{"Ace"});
        return -1;
    });
    vxGUIBuildLoad_ShowEdit();
    EXPECT_FALSE(exists("Bee"));
    EXPECT_TRUE(exists("Ace"));
}

TEST_F(vxGUIBuildLoadTest, PathsOnlyOfPlainNames) {
    struct Case {
        const char16_t* player;
        const char16_t* character;
        int withFile;
        const char* path;
    };
    // One character longer than the longest name the list accepts. It is declared outside the loop
    // because the case keeps only a pointer to its text.
    const std::u16string long32(32, u'x');
    for (const Case& c : {Case{u"Tester", u"Ace", 1, "player\\Tester\\Ace.mpc"},
                          Case{u"Tester", u"", 0, "player\\Tester"}, Case{u"Tester", u"..", 1, ""},
                          Case{u"a\\b", u"Ace", 1, ""}, Case{u"Tester", long32.c_str(), 1, ""}}) {
        // Filled beforehand, so a refused name must be seen to empty the buffer and not merely
        // leave it alone.
        char out[128] = "junk";
        vxGUIBuildLoad_MakePath(out, sizeof out, c.player, c.character, c.withFile);
        EXPECT_STREQ(out, c.path);
    }
    // The full path has 21 characters and needs 22 bytes with its terminator. In 8 bytes the
    // result must be empty, since a cut path would name something else.
    char tiny[8] = "junk";
    vxGUIBuildLoad_MakePath(tiny, sizeof tiny, u"Tester", u"Ace", 1);
    EXPECT_STREQ(tiny, "");
}

TEST_F(vxGUIBuildLoadTest, ScreensAsTheyShow) {
    character("Ace", 1, 3);
    character("Hunter", 2, 7, "figgold.3do");
    openDisplay();
    answer([](tGUIMenu*) {
        // The checksum covers the drawn picture, so a deliberate change to the screen's look,
        // fonts or texts needs a new value here.
        screenCrc("characters", 0xd1177165);
        return -1;
    });
    vxGUIBuildLoad_ShowEdit();
    answer([](tGUIMenu*) {
        screenCrc("choose", 0xce7222d0);
        return -1;
    });
    tPlayerCharacter out{};
    // With these rules only Hunter is listed: Ace has rank 3, and zarnOnly 0 admits rank 7.
    vxGUIBuildLoad_ShowChoose(&out, "sample", "level1.vxl", 0, 8, 0);
    answer([](tGUIMenu* menu) {
        vxGUIRender_SetEntryText(el(menu, 4), u"Newcomer");
        // The name was set from within the answer, so the menu is drawn again to get it into the
        // picture before the checksum is taken.
        vxGUIRender_Redraw(menu);
        screenCrc("new", 0x480bc653);
        return -1;
    });
    vxGUIBuildLoad_ShowNew(4, 1, 0);
    vxGUI_CloseDisplay();
    EXPECT_EQ(menus(), (std::vector<std::string>{"GUI_EDIT_CHARACTER", "GUI_LOAD_CHARACTER",
                                                 "GUI_NEW_CHARACTER"}));
}

} // namespace
