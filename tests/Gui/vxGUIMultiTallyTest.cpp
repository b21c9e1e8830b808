// The multiplayer tally: the order of players and teams, two pages for 17
// players, the team page and when it is skipped, the countdown on an
// injected clock, Quit's question, and the pages' pixels.
#include "CharacterFixture.h"

namespace {

// Fills the player slots and team scores by hand, shows the tally, and checks its pages as they
// come up. Each queued answer stands for one menu in the order shown: it may inspect the menu or
// move the clock, and its result is what closes that menu. The names in menus() then tell which
// pages and questions appeared. The tally reads global multiplayer and player state, so the
// fixture saves and clears it around every test.
class vxGUIMultiTallyTest : public CharacterTest {
protected:
    // The saving comes after the base SetUp, so it captures the state that fixture leaves. All
    // slots then count but are empty, and with no game flags set there is no team page unless a
    // test asks for one.
    void SetUp() override {
        CharacterTest::SetUp();
        saved_ = veskMulti_state;
        savedValues_ = veskPlayer_values;
        for (tPlayerInfo& p : veskPlayer_aSlots) p = tPlayerInfo{};
        veskPlayer_values.numSlots = VESKPLAYER_MAX_SLOTS;
        veskMulti_state.gameFlags = 0;
    }
    // The slots are emptied, not restored, as SetUp kept no copy of them.
    void TearDown() override {
        veskMulti_state = saved_;
        veskPlayer_values = savedValues_;
        for (tPlayerInfo& p : veskPlayer_aSlots) p = tPlayerInfo{};
        CharacterTest::TearDown();
    }
    // A player in the game in the slot: name, score, kills, deaths, suicides.
    static void player(int slot, const char16_t* name, int score, int kills = 0, int killed = 0,
                       int suicides = 0, int team = 0) {
        tPlayerInfo& p = veskPlayer_aSlots[slot];
        stdString_WideCopy(p.name, VESKPLAYER_NAME_SIZE, name);
        // PLAYERSLOT_ID_KNOWN is needed for the player to be listed; without it the slot is
        // treated as out of the game.
        p.flags = PLAYERSLOT_ACTIVE | PLAYERSLOT_OPEN | PLAYERSLOT_ID_KNOWN;
        // Gives every slot its own id that is not zero.
        p.netId = 100 + (uint32_t)slot;
        p.score = score, p.kills = kills, p.killed = killed, p.suicides = suicides;
        p.team = team;
    }
    // The rows of the player page as "name score kills deaths suicides".
    static std::vector<std::string> playerRows(tGUIMenu* menu) {
        std::vector<std::string> out;
        for (int r = 0; r < VXGUIMULTITALLY_PAGE_ROWS; ++r) {
            // Rows are five cells wide from element 7, so row 0 is 7 to 11 and the sixteenth is 82
            // to 86. Elements 87 and 88, right behind them, hold the page text and the countdown.
            const tGUIElement* row = &menu->elements[7 + 5 * r];
            // A row without a player has a null name. Skipping it makes the length of the result
            // the number of players shown.
            if (!row[0].text) continue;
            std::string line = narrow(row[0].text);
            for (int c = 1; c < 5; ++c) line += " " + narrow(row[c].text);
            out.push_back(line);
        }
        return out;
    }
    static std::string pageText(tGUIMenu* menu) { return narrow(menu->elements[87].text); }
    tMultiState saved_;
    tPlayerValues savedValues_;
};

TEST_F(vxGUIMultiTallyTest, PlayersInTheGameBySortOrder) {
    struct Case {
        int scoreA, killsA, killedA, suicidesA, scoreB, killsB, killedB, suicidesB, sign;
    };
    // The score decides first, even against nine kills to none; then more kills go first, then
    // fewer deaths, then fewer suicides. A sign of -1 puts the first player ahead, and full
    // equality gives 0.
    for (const Case& c : {Case{5, 0, 0, 0, 4, 9, 0, 0, -1}, Case{5, 3, 0, 0, 5, 4, 0, 0, 1},
                          // Equal score and kills: the fewer deaths first.
                          Case{5, 3, 1, 0, 5, 3, 2, 0, -1}, Case{5, 3, 2, 1, 5, 3, 2, 0, 1},
                          Case{5, 3, 2, 1, 5, 3, 2, 1, 0}}) {
        tPlayerInfo a{}, b{};
        a.flags = b.flags = PLAYERSLOT_OPEN | PLAYERSLOT_ID_KNOWN;
        a.score = c.scoreA, a.kills = c.killsA, a.killed = c.killedA, a.suicides = c.suicidesA;
        b.score = c.scoreB, b.kills = c.killsB, b.killed = c.killedB, b.suicides = c.suicidesB;
        const int r = vxGUIMultiTally_ComparePlayers(&a, &b);
        // Reduced to its sign, because only the sign of a comparison matters.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        // Out of the game goes last, whatever its score.
        b.flags = PLAYERSLOT_OPEN;
        // With the id unknown the second player loses even in the case where it had more kills and
        // had won.
        EXPECT_LT(vxGUIMultiTally_ComparePlayers(&a, &b), 0);
    }
    // Higher comes first here too, so 3 against 1 is negative.
    EXPECT_LT(vxGUIMultiTally_CompareTeams(3, 1), 0);
}

TEST_F(vxGUIMultiTallyTest, SeventeenPlayersFillTwoPages) {
    for (int i = 0; i < 17; ++i) {
        char16_t name[8];
        stdString_WideFormat(name, 8, u"P%d", i);
        // Kills run against the score, so sorting by the wrong field would turn the list round.
        // P16 has 16 points, 17 - 16 = 1 kill and 16 % 3 = 1 death, and so leads the first page.
        player(i, name, i, 17 - i, i % 3, i % 2);
    }
    // Slots past the count and one whose id is unknown are not shown.
    veskPlayer_aSlots[20] = veskPlayer_aSlots[0];
    // Slot 18 lies inside the count of 19 and is left out only for its missing flag, while slot 20
    // keeps its flags and is left out only by the count.
    veskPlayer_aSlots[18] = veskPlayer_aSlots[1];
    veskPlayer_aSlots[18].flags &= ~PLAYERSLOT_ID_KNOWN;
    veskPlayer_values.numSlots = 19;
    answer([](tGUIMenu* menu) {
        const auto rows = playerRows(menu);
        EXPECT_EQ(rows.size(), 16u);
        EXPECT_EQ(rows.front(), "P16 16 1 1 0");
        EXPECT_EQ(pageText(menu), "Page 1");
        return 1;
    });
    answer([](tGUIMenu* menu) {
        // The seventeenth player alone: the lowest score goes last although it has the most kills.
        EXPECT_EQ(playerRows(menu), std::vector<std::string>{"P0 0 17 0 0"});
        EXPECT_EQ(pageText(menu), "Page 2");
        return 1;
    });
    EXPECT_EQ(vxGUIMultiTally_Show(1), 1);
    EXPECT_TRUE(allAnswered());
}

TEST_F(vxGUIMultiTallyTest, OutsideANetworkGameNoCountdownAndNoQuit) {
    player(0, u"Solo", 3);
    answer([](tGUIMenu* menu) {
        // The element with id -1 is the Quit button.
        EXPECT_FALSE(vxGUIRender_FindElement(menu, -1)->visible);
        EXPECT_EQ(menu->elements[88].text, nullptr);
        EXPECT_EQ(pageText(menu), "");
        // Twice the thirty seconds of a network game, so a countdown that ran unseen would end the
        // page here.
        guitest::g_clock += 60000;
        vxGUIMultiTally_Idle(menu);
        EXPECT_EQ(menu->result, 0);
        return 1;
    });
    EXPECT_EQ(vxGUIMultiTally_Show(0), 1);
}

TEST_F(vxGUIMultiTallyTest, TheCountdownEndsThePageAfterThirtySeconds) {
    player(0, u"Net", 3);
    answer([](tGUIMenu* menu) {
        EXPECT_TRUE(vxGUIRender_FindElement(menu, -1)->visible);
        const uint32_t start = guitest::g_clock;
        std::vector<std::string> shown;
        // The seconds left are rounded up: after 999 ms there are 29001 ms to go, shown as 30, and
        // after 1000 ms exactly 29. At 30000 ms the page shows 0 but is still open.
        for (uint32_t t : {0u, 999u, 1000u, 29999u, 30000u}) {
            guitest::g_clock = start + t;
            vxGUIMultiTally_Idle(menu);
            shown.push_back(narrow(menu->elements[88].text));
            EXPECT_EQ(menu->result, 0) << t;
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"30", "30", "29", "1", "0"}));
        // One millisecond past the limit ends it. Show then returns 1, so running out of time
        // counts as going on, not as quitting.
        guitest::g_clock = start + 30001;
        vxGUIMultiTally_Idle(menu);
        return menu->result;
    });
    EXPECT_EQ(vxGUIMultiTally_Show(1), 1);
}

TEST_F(vxGUIMultiTallyTest, QuitAsksAndOnlyYesLeavesTheGame) {
    player(0, u"Net", 3);
    // Quit on the page. The question's no brings the same page back, so it takes a second Quit and
    // a yes for the tally to return -1.
    answer(-1);
    answer(-1); // the question: no
    answer(-1);
    answer(1); // yes
    EXPECT_EQ(vxGUIMultiTally_Show(1), -1);
    const std::string question = firstKey(vxGUIDialog_GetQuestionMenu());
    EXPECT_EQ(menus(), (std::vector<std::string>{"GUI_MULTIPLAYER_SCORE", question,
                                                 "GUI_MULTIPLAYER_SCORE", question}));
}

TEST_F(vxGUIMultiTallyTest, TeamGamesShowTheTeamsFirstUnlessPlayersComeFirst) {
    player(0, u"A", 1, 0, 0, 0, 1);
    player(1, u"B", 2, 0, 0, 0, 3);
    player(2, u"C", 2, 0, 0, 0, 0);
    veskMulti_state.teamScores[1] = 4;
    veskMulti_state.teamScores[3] = 9;
    // The highest score of all, so team 2 would head the list if teams without players were shown.
    veskMulti_state.teamScores[2] = 50; // no player of it
    veskMulti_state.gameFlags = MULTI_TEAMS;
    std::vector<std::string> teams;
    answer([&](tGUIMenu* menu) {
        for (int r = 0; r < 5; ++r) {
            // Team rows are two cells wide, name and score, from element 4.
            const tGUIElement* row = &menu->elements[4 + 2 * r];
            if (row[0].text) teams.push_back(narrow(row[0].text) + " " + narrow(row[1].text));
        }
        return 1;
    });
    answer(1);
    EXPECT_EQ(vxGUIMultiTally_Show(0), 1);
    // Ordered by score. The player with team 0 gets a row of its own, named None.
    EXPECT_EQ(teams, (std::vector<std::string>{"Blue 9", "Red 4", "None 0"}));
    EXPECT_EQ(menus(), (std::vector<std::string>{"GUI_TEAM_SCORE", "GUI_MULTIPLAYER_SCORE"}));

    // Quit on the team page ends the tally there.
    menus().clear();
    // Quit and then yes. The player page must not follow, which the list of menus confirms.
    answer(-1);
    answer(1);
    EXPECT_EQ(vxGUIMultiTally_Show(1), -1);
    EXPECT_EQ(menus(), (std::vector<std::string>{"GUI_TEAM_SCORE",
                                                 firstKey(vxGUIDialog_GetQuestionMenu())}));

    menus().clear();
    // With this second flag the team page is skipped even though the game has teams.
    veskMulti_state.gameFlags = MULTI_TEAMS | 0x200;
    answer(1);
    EXPECT_EQ(vxGUIMultiTally_Show(0), 1);
    EXPECT_EQ(menus(), std::vector<std::string>{"GUI_MULTIPLAYER_SCORE"});
}

TEST_F(vxGUIMultiTallyTest, PagesAsTheyShow) {
    player(0, u"Alpha", 12, 4, 1, 0, 1);
    player(1, u"Beta", 7, 2, 3, 1, 3);
    // Beta's row stands out: the local slot's, though the level (and the
    // local player's record) has closed.
    veskPlayer_values.localSlot = 1;
    veskPlayer_pLocal = nullptr;
    veskMulti_state.gameFlags = MULTI_TEAMS;
    veskMulti_state.teamScores[1] = 12;
    veskMulti_state.teamScores[3] = 7;
    // The pictures need an open display; the tests above only read the menus' elements.
    openDisplay();
    answer([](tGUIMenu*) {
        screenCrc("tally-teams", 0x82417736);
        return 1;
    });
    answer([](tGUIMenu*) {
        screenCrc("tally-players", 0x54be5b5a);
        return 1;
    });
    vxGUIMultiTally_Show(1);
    vxGUI_CloseDisplay();
    EXPECT_EQ(menus(), (std::vector<std::string>{"GUI_TEAM_SCORE", "GUI_MULTIPLAYER_SCORE"}));
}

} // namespace
