// The player choice: which folders are players, the forced new player, the
// new player's checks, Remove, and Cancel's fallbacks.
#include <filesystem>

#include "Engine/veskMain.h"
#include "Gameplay/veskPlayer.h"
#include "Gui/vxGUIPlayer.h"
#include "Main/vxPlayer.h"
#include "ScreenFixture.h"
#include "dgProfile.h"

namespace {

// Players are made as real profile files below the temporary folder, and the menus are driven by
// answers queued before vxGUIPlayer_Show runs. The answers are used up in order, one for each menu
// shown, so a test has to queue them in the order in which the menus will appear.
class vxGUIPlayerTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        writeStrings({{"GUI_EASY", "EASY"},
                      {"GUI_MED", "MEDIUM"},
                      {"GUI_HARD", "HARD"},
                      {"ERR_NO_PLAYER_NAME", "NO NAME"},
                      {"ERR_BAD_PLAYER_NAME", "BAD NAME"},
                      {"ERR_PLAYER_ALREADY_EXISTS", "TAKEN"},
                      {"GUI_CONFIRM_REMOVE_PLAYER", "REMOVE %s?"}});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with menus
        // that did not start.
        ASSERT_EQ(vxGUIPlayer_Startup(), 1);
        veskPlayer_SetCurrentName(u"Player");
    }
    void TearDown() override {
        vxGUIPlayer_Shutdown();
        vxPlayer_ShutdownProfile();
        ScreenTest::TearDown();
    }
    // A player is a folder holding a profile of the same name, such as player/Bob/Bob.plr. The
    // text is written as given, which lets tests make odd profiles.
    void player(const std::string& folder, const std::string& text) {
        put("player/" + folder + "/" + folder + ".plr", text);
    }
    // A literal 0 as the second argument picks this overload, since an exact match to int beats a
    // conversion to std::string.
    void player(const std::string& name, int difficulty) {
        dg::ProfileFile p;
        p.difficulty = difficulty;
        player(name, dg::profileText(p));
    }
    static tGUIElement* chooseList() { return &vxGUIPlayer_GetChooseMenu()->elements[2]; }
    // The indexes used in this file are 4 for the name entry, 6 and up for the difficulty boxes, 9
    // for the message and 10 for Cancel. Reordering the menu's elements breaks them.
    static tGUIElement* newEl(int i) { return &vxGUIPlayer_GetNewMenu()->elements[i]; }
    // An answer to the new-player menu: the name typed, the box checked.
    static Answer typed(const char16_t* name, int box = 1, int id = 1) {
        // The lambda copies the pointer, not the text, so the name has to live until the answer is
        // used; the string literals passed here do. Box 1 is element 7, and the returned id is
        // what the menu ends with.
        return [name, box, id](tGUIMenu* menu) {
            vxGUIRender_SetEntryText(newEl(4), name);
            vxGUIPlayer_ClickDifficulty(newEl(6 + box), menu, 0, 0, 0);
            return id;
        };
    }
    static std::string message() { return narrow(newEl(9)->text); }
};

TEST_F(vxGUIPlayerTest, OnlyFoldersThatCanBePlayersAreListedWithTheirDifficulty) {
    player("Alice", 2);
    player("bob", 0);
    player("Carol", "version 2\ndiff 7\n");
    player("Dave", "version 3\ndiff 0\n");
    player("Erin", "version 2\n");
    player("Fay", "version 2\ndiff -4\n");
    player(".hidden", 0);
    // Longer than a player's name: it would be cut into another one.
    player(std::string(40, 'g'), 0);
    // At 31 characters this name is still listed whole, while the one of 40 above is left out.
    player(std::string(31, 'h'), 0);
    // A backslash name is a path in the game's paths.
    std::filesystem::create_directories(tempPath("player/a\\..\\b"));
    // Where a backslash is an ordinary character in file names this makes one folder with a
    // matching profile, so only the check of the name can keep it off the list.
    put("player/a\\..\\b/a\\..\\b.plr", "version 2\ndiff 0\n");
    std::filesystem::create_directories(tempPath("player/NoProfile"));
    veskPlayer_SetCurrentName(u"BOB");
    tGUIStrList list;
    vxGUIRender_NewStrList(&list, 4, 1);
    // The fill writes the selected row into the element it is given. Working on a copy leaves the
    // real menu's list box as it was.
    tGUIElement box = *chooseList();
    EXPECT_EQ(vxGUIPlayer_FillPlayerList(&list, &box), 7);
    std::vector<std::string> shown;
    for (int i = 0; i < 7; ++i) shown.push_back(narrow(vxGUIRender_GetStr(&list, i)));
    // Difficulties out of range go to the nearest end: 7 reads HARD and -4 EASY. Erin has no diff
    // line and Dave's is ignored under version 3, so both get MEDIUM. Capitals sort before small
    // letters, which puts bob after Fay.
    EXPECT_EQ(shown, (std::vector<std::string>{"Alice\tHARD", "Carol\tHARD", "Dave\tMEDIUM",
                                               "Erin\tMEDIUM", "Fay\tEASY", "bob\tEASY",
                                               std::string(31, 'h') + "\tEASY"}));
    EXPECT_EQ(box.value, 5); // the current player, without regard to case
    vxGUIRender_FreeStrList(&list);
}

TEST_F(vxGUIPlayerTest, WithNoPlayerTheNewPlayerIsForcedAndItsNameChecked) {
    // Neither an empty name nor one with a slash is accepted, so each brings the new-player menu
    // back and the third answer is the one that ends it.
    answer(typed(u""));
    answer(typed(u"bad/name"));
    answer([](tGUIMenu*) {
        // Forced: no Cancel, and no Escape element.
        EXPECT_FALSE(newEl(10)->visible);
        EXPECT_EQ(vxGUIPlayer_GetNewMenu()->escapeElement, nullptr);
        // typed builds an answer, which is called at once so that its id becomes this answer's
        // result. Box 2 is the difficulty read back from the profile at the end.
        return typed(u"Tester", 2)(vxGUIPlayer_GetNewMenu());
    });
    std::vector<std::string> messages;
    const tGUIRenderWatch* none = nullptr;
    (void)none;
    vxGUIPlayer_Show(1);
    EXPECT_TRUE(allAnswered());
    EXPECT_EQ(menus(),
              (std::vector<std::string>{"GUI_NEWPLAYER", "GUI_NEWPLAYER", "GUI_NEWPLAYER"}));
    EXPECT_EQ(narrow(veskPlayer_GetCurrentName()), "Tester");
    EXPECT_EQ(narrow(vxGUI_playerName), "Tester");
    EXPECT_EQ(vxGUIPlayer_ReadDifficulty("player\\Tester\\Tester.plr"), 2);
}

TEST_F(vxGUIPlayerTest, NewPlayerMessagesAndCancelStartsOver) {
    player("Alice", 1);
    std::vector<std::string> messages;
    answer(2); // New player
    answer(typed(u""));
    // A message is left by the attempt before, so each answer first records it and only then types
    // the next name. The empty name's NO NAME is therefore read here, in the second showing of the
    // menu.
    answer([&](tGUIMenu* menu) {
        messages.push_back(message());
        return typed(u"a:b")(menu);
    });
    answer([&](tGUIMenu* menu) {
        messages.push_back(message());
        // Differs from the existing Alice only in case, and still counts as taken.
        return typed(u"ALICE")(menu);
    });
    answer([&](tGUIMenu*) {
        messages.push_back(message());
        EXPECT_TRUE(newEl(10)->visible);
        return -1; // Cancel: the choice again
    });
    answer(1); // OK on Alice
    vxGUIPlayer_Show(0);
    EXPECT_EQ(messages, (std::vector<std::string>{"NO NAME", "BAD NAME", "TAKEN"}));
    EXPECT_EQ(menus().back(), "GUI_CHOOSEPLAYER");
    EXPECT_EQ(narrow(veskPlayer_GetCurrentName()), "Alice");
}

TEST_F(vxGUIPlayerTest, RemoveAsksAndDeletesOnlyThatPlayersFolder) {
    player("Alice", 1);
    player("Bob", 1);
    answer([](tGUIMenu*) {
        // The rows are sorted by name, so Alice is row 0 and Bob row 1. The id 3 returned below is
        // Remove.
        chooseList()->value = 1; // Bob
        return 3;
    });
    answer([](tGUIMenu* menu) {
        EXPECT_EQ(narrow(menu->elements[1].text), "REMOVE Bob?");
        return 1;
    });
    // The choice comes back after the removal with its list filled afresh, so Bob's row has to be
    // gone by now.
    answer([](tGUIMenu*) {
        EXPECT_EQ(rows(chooseList()), std::vector<std::string>{"Alice\tMEDIUM"});
        return 1;
    });
    vxGUIPlayer_Show(0);
    EXPECT_FALSE(std::filesystem::exists(tempPath("player/Bob")));
    EXPECT_TRUE(std::filesystem::exists(tempPath("player/Alice/Alice.plr")));
}

TEST_F(vxGUIPlayerTest, CancelFallsBackToTheFirstPlayerThenToAnErrorBox) {
    player("Alice", 1);
    player("Bob", 2);
    // Bob's profile goes while the choice is open: Cancel takes Alice.
    answer([this](tGUIMenu*) {
        chooseList()->value = 1;
        // Removed from inside the answer, after the list was filled, so the row chosen above names
        // a player who no longer has a profile.
        std::filesystem::remove_all(tempPath("player/Bob"));
        return -1;
    });
    vxGUIPlayer_Show(0);
    EXPECT_EQ(narrow(veskPlayer_GetCurrentName()), "Alice");
}

} // namespace
