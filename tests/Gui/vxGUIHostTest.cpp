// The host settings: typed values held to their ranges, the game flags from
// the boxes and the episode, the tick rate of the advanced screen, and the
// stored settings held to the ranges at start-up.
#include <climits>

#include "MultiFixture.h"

namespace {

// Positions in the element array of the menu that vxGUIHost_GetMenu(0) returns, as at() passes
// them on to element(). Inserting or moving an element there shifts what follows it, and the tests
// would then type into or read the wrong element without a build error.
enum {
    kName = 3,
    kPlayers = 5,
    kScoreCheck = 6,
    kScore = 7,
    kTimeCheck = 8,
    kTime = 9,
    kTeams = 10,
    kSingleLevel = 11,
    kRank = 12,
    kRankDown = 13,
    kRankUp = 14,
    kPersonalities = 15,
    kZarnOnly = 16,
    kPassword = 18,
    kEpisodes = 20,
    kLevels = 22,
};

// Drives the real vxGUIHost_Show by queueing the menu answers before it is called.
// vxGUIHost_settings is shared and carries over from one Show to the next within a test, so
// several expectations rest on what an earlier pass stored.
class vxGUIHostTest : public MultiTest {
protected:
    static tGUIMenu* settings() { return vxGUIHost_GetMenu(0); }
    static tGUIElement* at(int index) { return element(settings(), index); }
    static void type(int index, const char16_t* text) { vxGUIRender_SetEntryText(at(index), text); }

    // The settings menu answered by `set`, then OK; the record filled.
    tHostSession host(std::function<void(tGUIMenu*)> set) {
        // The answer must be queued before Show, which takes it while the menu is up. The callback
        // edits the elements first and then returns 1 as OK, so the edits are in place when the
        // record is filled.
        answer([set](tGUIMenu* menu) {
            set(menu);
            return 1;
        });
        tHostSession s{};
        EXPECT_EQ(vxGUIHost_Show(&s), 1);
        return s;
    }
};

TEST_F(vxGUIHostTest, TypedValuesAreHeldToTheirRanges) {
    struct Case {
        const char16_t *name, *players, *minutes, *score;
        const char16_t* wantName;
        int wantPlayers;
        uint32_t wantTime;
        int wantScore;
    };
    // Row one sits under each minimum: 0 players give 1, 0 minutes give one minute (60000 ms), a
    // score of -5 gives 0, and colons in the name become dashes. Row two sits over the maxima:
    // 1000 minutes are held to 999, or 59940000 ms. Row three's numbers don't fit 32 bits, so they
    // must saturate before the range is applied; a wrapped value could land anywhere.
    const Case cases[] = {
        {u"a:b:c", u"0", u"0", u"-5", u"a-b-c", 1, 60000, 0},
        {u"Duel", u"40", u"1000", u"1000", u"Duel", 32, 999u * 60000u, 999},
        {u"x", u"99999999999", u"-99999999999", u"99999999999", u"x", 32, 60000, 999},
        {u"y", u"7", u"12", u"25", u"y", 7, 12u * 60000u, 25},
    };
    for (const Case& c : cases) {
        const tHostSession s = host([&](tGUIMenu*) {
            type(kName, c.name);
            type(kPlayers, c.players);
            type(kTime, c.minutes);
            type(kScore, c.score);
        });
        EXPECT_EQ(std::u16string(s.name), c.wantName);
        EXPECT_EQ(s.maxPlayers, c.wantPlayers);
        EXPECT_EQ(s.timeLimit, c.wantTime);
        EXPECT_EQ(s.scoreLimit, c.wantScore);
        // And stored: the next opening shows them.
        EXPECT_EQ(vxGUIHost_settings.maxPlayers, c.wantPlayers);
        EXPECT_EQ(vxGUIHost_settings.timeLimit, c.wantTime);
        EXPECT_EQ(vxGUIHost_settings.scoreLimit, c.wantScore);
    }
    std::string shownMinutes;
    // The text is read inside the callback, while the menu is open and before OK. The last case
    // stored 720000 ms, which must come back as 12 minutes.
    host([&](tGUIMenu*) { shownMinutes = narrow(at(kTime)->buffer); });
    EXPECT_EQ(shownMinutes, "12");
}

TEST_F(vxGUIHostTest, TheGameFlagsComeFromTheBoxesAndTheEpisode) {
    struct Case {
        bool teams, time, score, single, ranked;
        uint32_t flags;
        int maxRank;
    };
    vxGUIHost_settings.maxRank = 3;
    // Teams give 0x103, the time, score and single-level boxes together 0x98, and the ranked
    // choice 0x1000; all joined make 0x119B. Without the ranked choice the session gets rank 7,
    // yet the stored 3 has to survive those passes, as the later ranked rows expect it.
    const Case cases[] = {
        {false, false, false, false, false, 0x0, 7}, {true, false, false, false, false, 0x103, 7},
        {false, true, true, true, false, 0x98, 7},   {false, false, false, false, true, 0x1000, 3},
        {true, true, true, true, true, 0x119B, 3},
    };
    for (const Case& c : cases) {
        // Each pass writes every box, the false ones too, because the menu opens with the flags
        // the previous pass stored.
        const tHostSession s = host([&](tGUIMenu* menu) {
            at(kTeams)->value = c.teams;
            at(kTimeCheck)->value = c.time;
            at(kScoreCheck)->value = c.score;
            at(kSingleLevel)->value = c.single;
            vxGUIRender_ActivateElement(at(c.ranked ? kZarnOnly : kPersonalities), menu, 0, 0, 0);
        });
        EXPECT_EQ(s.gameFlags, c.flags) << std::hex << c.flags;
        EXPECT_EQ(s.maxRank, c.maxRank);
        EXPECT_EQ(vxGUIHost_settings.gameFlags, c.flags);
    }
    // The boxes open as the stored flags say.
    bool ranked = false, rankShown = false, team = false;
    host([&](tGUIMenu*) {
        ranked = at(kZarnOnly)->value;
        rankShown = at(kRank)->visible && at(kRankUp)->visible;
        team = at(kTeams)->value;
    });
    EXPECT_TRUE(ranked && rankShown && team);

    // An episode of type 0x10 is played with ranked powers and blades only,
    // whatever was ticked.
    episode("duel", "EPISODE_ARENA", 0x10);
    // Starts as true, so the false expected below can only come from the callback having run.
    bool personalitiesShown = true;
    const tHostSession s = host([&](tGUIMenu* menu) {
        // Setting the value alone only moves the selection, so the selection handler is called by
        // hand to apply the episode to the menu.
        at(kEpisodes)->value = 1; // "arena", "duel"
        vxGUIHost_SelectEpisode(at(kEpisodes), menu, 0, 0, 0);
        personalitiesShown = at(kPersonalities)->visible;
        at(kTeams)->value = 0;
    });
    EXPECT_FALSE(personalitiesShown);
    EXPECT_STREQ(s.episode, "duel");
    EXPECT_STREQ(s.level, "arena.vxl");
    // Masked, since this opening leaves the time, score and single-level boxes as the stored flags
    // set them.
    EXPECT_EQ(s.gameFlags & 0x3000u, 0x3000u);
    EXPECT_EQ(s.maxRank, 3);
}

TEST_F(vxGUIHostTest, TheRankArrowsStopAtTheEnds) {
    std::vector<std::string> texts;
    vxGUIHost_settings.maxRank = 1;
    host([&](tGUIMenu* menu) {
        vxGUIRender_ActivateElement(at(kZarnOnly), menu, 0, 0, 0);
        // From rank 1 the first press reaches 0 and the second must stay there. Of the nine
        // presses up, eight reach 8 and the ninth must change nothing.
        for (int i = 0; i < 2; ++i) vxGUIRender_ActivateElement(at(kRankDown), menu, 0, 0, 0);
        texts.push_back(narrow(at(kRank)->text));
        for (int i = 0; i < 9; ++i) vxGUIRender_ActivateElement(at(kRankUp), menu, 0, 0, 0);
        texts.push_back(narrow(at(kRank)->text));
    });
    // "GUI_RANK" with the rank's name, the force screen's text.
    EXPECT_EQ(texts, (std::vector<std::string>{"0: " + narrow(vxStrings_Get("RANK_0_L")),
                                               "8: " + narrow(vxStrings_Get("RANK_8_L"))}));
    EXPECT_EQ(vxGUIHost_settings.maxRank, 8);
}

TEST_F(vxGUIHostTest, TheTickRateIsHeldTo100To300AndClearsTheSessionFlags) {
    // Nonzero at the start, so a flag carried through to the session would show up as 0x400
    // instead of 0.
    vxGUIHost_settings.sessionFlags = 0x400;
    struct Case {
        const char16_t* typed;
        uint32_t want;
    };
    for (const Case& c : {Case{u"50", 100}, Case{u"500", 300}, Case{u"250", 250}}) {
        // The three answers are used in order: 200 leaves the settings menu for the advanced one,
        // the callback types the rate there and accepts, and the last 1 accepts the settings menu
        // itself.
        answer(200); // Advanced
        answer([&](tGUIMenu* menu) {
            vxGUIRender_SetEntryText(&menu->elements[3], c.typed);
            return 1;
        });
        answer(1);
        tHostSession s{};
        ASSERT_EQ(vxGUIHost_Show(&s), 1);
        EXPECT_EQ(s.tickRate, c.want);
        EXPECT_EQ(s.sessionFlags, 0u);
        EXPECT_EQ(vxGUIHost_settings.tickRate, c.want);
    }
    // Cancel there keeps it.
    answer(200);
    // The first -1 cancels the advanced screen, the second the settings menu, so Show ends without
    // a session to fill and can be given null here. The 250 is what the loop's last case stored.
    answer(-1);
    answer(-1);
    EXPECT_EQ(vxGUIHost_Show(nullptr), -1);
    EXPECT_EQ(vxGUIHost_settings.tickRate, 250u);
}

TEST_F(vxGUIHostTest, StoredValuesAreHeldToTheRangesAtStartUp) {
    struct Case {
        int32_t maxRank, players, tick, time, score;
        int32_t wantRank, wantPlayers, wantTick, wantTime, wantScore;
    };
    // Five stored values, then the five expected. The time limit has only its upper end enforced
    // here, unlike a typed one: 5 ms stays 5, while 2000000000 drops to 59940000. The last row is
    // in range throughout and must pass unchanged; its tick rate of 150 is checked again after the
    // loop.
    const Case cases[] = {
        {20, 0, 5, 5, -1, 8, 1, 100, 5, 0}, // a limit under a minute is kept
        {-3, 99, 5000, 2000000000, 5000, 0, 32, 300, 999 * 60000, 999},
        {2, 6, 150, 120000, 10, 2, 6, 150, 120000, 10},
    };
    for (const Case& c : cases) {
        stdRegistry_WriteInt("maxRank", c.maxRank);
        stdRegistry_WriteInt("maxPlayers", c.players);
        stdRegistry_WriteInt("tickRate", c.tick);
        stdRegistry_WriteInt("timeLimit", c.time);
        stdRegistry_WriteInt("scoreLimit", c.score);
        // 64 bytes of 'A' without a terminator.
        std::string name(64, '\0');
        // Only the even bytes are set, which makes 32 little-endian UTF-16 units of 'A' filling
        // all 64 bytes. Loading has to give up the last unit for the terminator, hence the 31
        // expected.
        for (int i = 0; i < 32; ++i) name[2 * i] = 'A';
        stdRegistry_WriteBytes("gameName", name.data(), name.size());
        // Reset comes between writing the registry and Startup, so that the values checked are
        // those read from the registry and not left over in memory.
        vxGUIHost_ResetSettings();
        ASSERT_EQ(vxGUIHost_Startup(), 1);
        const tHostSettings& h = vxGUIHost_settings;
        EXPECT_EQ(h.maxRank, c.wantRank);
        EXPECT_EQ(h.maxPlayers, c.wantPlayers);
        EXPECT_EQ((int32_t)h.tickRate, c.wantTick);
        EXPECT_EQ((int32_t)h.timeLimit, c.wantTime);
        EXPECT_EQ(h.scoreLimit, c.wantScore);
        EXPECT_EQ(std::u16string(h.gameName), std::u16string(31, u'A'));
    }
    // Written back and read again alike.
    vxGUIHost_Shutdown();
    // Clears the settings after Shutdown has written them, so the 150 and the cut name below must
    // come from the stored copy.
    vxGUIHost_ResetSettings();
    ASSERT_EQ(vxGUIHost_Startup(), 1);
    EXPECT_EQ(vxGUIHost_settings.tickRate, 150u);
    EXPECT_EQ(std::u16string(vxGUIHost_settings.gameName), std::u16string(31, u'A'));
}

TEST_F(vxGUIHostTest, AStoredLimitUnderAMinuteShowsAsNone) {
    // Minutes are whole and rounded down: 59999 ms still shows 0, and 60000 is the first to show
    // 1.
    for (const auto& [stored, shown] : {std::pair{30000, "0"}, {59999, "0"}, {60000, "1"}}) {
        stdRegistry_WriteInt("timeLimit", stored);
        vxGUIHost_ResetSettings();
        ASSERT_EQ(vxGUIHost_Startup(), 1);
        std::string minutes;
        host([&](tGUIMenu*) { minutes = narrow(at(kTime)->buffer); });
        EXPECT_EQ(minutes, shown) << stored;
    }
}

TEST_F(vxGUIHostTest, TypedNumbersSaturate) {
    struct Case {
        const char16_t* text;
        int32_t want;
    };
    // Reading skips a leading space and stops at the first character that isn't a digit, so "12ab"
    // is 12, while "x5" and empty text are 0. Both 32-bit limits are read exactly, and 2147483648,
    // one past the top, stays at INT32_MAX. The twenty-digit values exceed 64 bits as well, so a
    // wider running total alone would not be enough.
    for (const Case& c : {Case{u"", 0}, Case{u"12ab", 12}, Case{u" 7", 7}, Case{u"-0", 0},
                          Case{u"2147483647", INT32_MAX}, Case{u"2147483648", INT32_MAX},
                          Case{u"99999999999999999999", INT32_MAX}, Case{u"-2147483648", INT32_MIN},
                          Case{u"-99999999999999999999", INT32_MIN}, Case{u"x5", 0}})
        EXPECT_EQ(vxGUIHost_ReadNumber(c.text), c.want) << narrow(c.text);
}

} // namespace
