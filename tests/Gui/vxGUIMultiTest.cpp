// The multiplayer hub over a fake network: the details of a listed game by
// its flags, the list kept by instance across refreshes, the games that
// cannot be joined, the join and host flows with their failures, the wait's
// pacing of join requests and the host's join status.
#include "MultiFixture.h"

namespace {

using multitest::g_net;
using multitest::session;

// Runs the multiplayer hub against a fake network, g_net, which is told what to list or how to
// fail and records what the screens asked of it. Queued answers play the menus in the order they
// open, and their results steer the flow from the hub to a connection, on to the session list or
// the host settings, and then to the level or back after a message box. The later fixture covers
// the wait for the host, where the idle pass sends join requests and the host's replies change the
// status or end the menu. The enum holds the indices of session menu elements that the tests reach
// directly.
enum { kGames = 5, kPassword = 7, kOk = 11 };

class vxGUIMultiTest : public MultiTest {
protected:
    // Menu 2 is the session list; menu 3, used further down, is the wait.
    static tGUIMenu* sessions() { return vxGUIMulti_GetMenu(2); }
    static tGUIElement* games() { return element(sessions(), kGames); }
    static bool visible(int index) { return element(sessions(), index)->visible != 0; }
    static std::string detail(int n) { return narrow(vxGUIMulti_GetDetail(n)); }

    // Into the session menu: the hub's Join and the one connection.
    static void toSessions() {
        // These only queue results and show nothing, so the call must come before vxGUIMulti_Show
        // and before the answer meant for the session menu.
        answer(VXGUIMULTI_JOIN);
        answer(1);
    }
    // A listing now: the clock past the quick and the slow period.
    static void refresh() {
        guitest::g_clock += VXGUIMULTI_LIST_MS;
        vxGUIMulti_RefreshSessions(sessions());
    }
};

TEST_F(vxGUIMultiTest, DetailsFollowTheSessionAndGameFlags) {
    struct Case {
        uint32_t flags, gameFlags;
        int maxRank;
        const char* players;
        std::string type;
        bool password, ok;
    };
    // The rank names are the force screen's texts.
    const auto rank = [](int n) {
        // Builds the ending of the type line from the same string table the screen uses, such as
        // the text of RANK_4_L followed by (4).
        const std::string key = "RANK_" + std::to_string(n) + "_L";
        return narrow(vxStrings_Get(key.c_str())) + " (" + std::to_string(n) + ").";
    };
    // In session flags 0x400 asks for a password and 0x20 closes the game. In game flags 0x1 is a
    // team game, 0x1000 ranked powers, and 0x3000 blades only as well. The highest rank is told
    // only for the ranked games. A closed game replaces the whole players line, team and password
    // notes included, and hides OK, yet the password entry stays visible.
    const Case cases[] = {
        {0, 0, 0, "2 of 4 players.", "Characters bring their personalities.", false, true},
        {0x400, 0x1, 0, "2 of 4 players. A password is asked. Team game.",
         "Characters bring their personalities.", true, true},
        {0, 0x1000, 4, "2 of 4 players.", "Ranked powers only. Highest rank: " + rank(4), false,
         true},
        {0, 0x3000, 2, "2 of 4 players.", "Blades only, ranked powers. Highest rank: " + rank(2),
         false, true},
        {0x20 | 0x400, 0x1, 0, "This game takes no new players.",
         "Characters bring their personalities.", true, false},
    };
    for (const Case& c : cases) {
        // Placed directly in the platform's list, so the details are tested without a listing or
        // an open menu.
        stdComm_pState->aSessions[0] = session(7, u"Duel", c.flags, c.gameFlags, c.maxRank);
        stdComm_pState->numSessions = 1;
        vxGUIMulti_ShowSessionDetails(0);
        SCOPED_TRACE(c.players);
        EXPECT_EQ(detail(0), "Duel: arena, arena.vxl");
        EXPECT_EQ(detail(1), c.players);
        EXPECT_EQ(detail(2), c.type);
        EXPECT_EQ(visible(kPassword), c.password);
        EXPECT_EQ(visible(kOk), c.ok);
        // Showing the details also makes the game the chosen one, even when it cannot be joined.
        EXPECT_EQ(vxGUIMulti_ChosenSession(), 0);
    }
    // None: everything cleared and the choice forgotten.
    vxGUIMulti_ShowSessionDetails(-1);
    // Joined into one string, so a single check covers all three lines.
    EXPECT_EQ(detail(0) + detail(1) + detail(2), "");
    EXPECT_FALSE(visible(kPassword));
    EXPECT_FALSE(visible(kOk));
    EXPECT_EQ(vxGUIMulti_ChosenSession(), -1);
}

TEST_F(vxGUIMultiTest, TheListKeepsTheChosenGameByInstanceAndSaysWhenThereIsNone) {
    // The answer below runs inside vxGUIMulti_Show and stores what it sees here; the checks follow
    // once the menus have closed.
    std::vector<std::string> empty, first, moved;
    bool emptyDisabled = false, okAfterEmpty = true;
    int chosenAfterMove = -1, rowAfterMove = -1, chosenFirst = -1;
    std::string firstDetail;
    bool okFirst = false;
    toSessions();
    // Starts at 0, a valid row, so the expected -1 can only come from the menu.
    int chosenBeforeListing = 0;
    answer([&](tGUIMenu* menu) {
        // Before the first listing the one empty row names no game, even
        // with a game left in the platform's list.
        stdComm_pState->aSessions[0] = session(9, u"Stale");
        stdComm_pState->numSessions = 1;
        vxGUIMulti_ClickSession(games(), menu, 0, 0, 0);
        chosenBeforeListing = vxGUIMulti_ChosenSession();
        // No games yet.
        vxGUIMulti_RefreshSessions(menu);
        empty = rows(games());
        emptyDisabled = games()->disabled;
        okAfterEmpty = visible(kOk);
        // Two games; the second chosen by a click on its row.
        g_net.listed = {session(1, u"Alpha"), session(2, u"Beta")};
        refresh();
        first = rows(games());
        // The row the list shows chosen is the chosen game.
        chosenFirst = vxGUIMulti_ChosenSession();
        firstDetail = detail(0);
        okFirst = visible(kOk);
        // The click handler reads the row from the list's value, so the value is set first, as the
        // toolkit would do.
        games()->value = 1;
        vxGUIMulti_ClickSession(games(), menu, 0, 0, 0);
        // It moves to the third row.
        g_net.listed = {session(3, u"Gamma"), session(1, u"Alpha"), session(2, u"Beta")};
        refresh();
        moved = rows(games());
        chosenAfterMove = vxGUIMulti_ChosenSession();
        rowAfterMove = games()->value;
        // Cancels the session menu, which brings the hub back for the next answer.
        return -1;
    });
    answer(-1);
    EXPECT_EQ(vxGUIMulti_Show(), -1);
    EXPECT_EQ(chosenBeforeListing, -1);
    EXPECT_EQ(empty, std::vector<std::string>{"No games found yet"});
    EXPECT_TRUE(emptyDisabled);
    EXPECT_FALSE(okAfterEmpty);
    EXPECT_EQ(first, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(chosenFirst, 0);
    EXPECT_EQ(firstDetail, "Alpha: arena, arena.vxl");
    EXPECT_TRUE(okFirst);
    EXPECT_EQ(moved, (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    EXPECT_EQ(chosenAfterMove, 2);
    EXPECT_EQ(rowAfterMove, 2);
    // The list was disabled while its only row was the notice and must be usable again.
    EXPECT_FALSE(games()->disabled);
    EXPECT_EQ(detail(0), "Beta: arena, arena.vxl");
    // The LAN and the typed address; Cancel stopped the listing and closed
    // the connection.
    EXPECT_EQ(g_net.targets, std::vector<std::string>{""});
    EXPECT_EQ(g_net.stopped, 1);
    EXPECT_EQ(g_net.closed, 1);
}

TEST_F(vxGUIMultiTest, ListingsComeQuicklyAfterNewTargetsThenEveryFiveSeconds) {
    toSessions();
    std::vector<int> listings;
    answer([&](tGUIMenu* menu) {
        // Set before the first refresh, so the typed address is already part of the first target.
        stdString_WideCopy(vxGUIMulti_GetAddress(), VXGUIMULTI_ADDRESS_SIZE, u"10.0.0.7:4000");
        // The first pass lists at once, the second listing comes 1000 ms later and the third 5000
        // ms after that. The times one millisecond short, 999 and 5999, must not list.
        for (uint32_t t : {0u, 999u, 1000u, 5999u, 6000u}) {
            guitest::g_clock = 1000 + t;
            vxGUIMulti_RefreshSessions(menu);
            listings.push_back(g_net.listings);
        }
        return -1;
    });
    answer(-1);
    vxGUIMulti_Show();
    EXPECT_EQ(listings, (std::vector<int>{1, 1, 2, 2, 3}));
    // Five passes with the same address set the target only once.
    EXPECT_EQ(g_net.targets, std::vector<std::string>{"10.0.0.7:4000"});
}

TEST_F(vxGUIMultiTest, AFailedListingEndsTheMenu) {
    // Makes the listing itself fail; opening the connection still succeeds.
    g_net.enumResult = STDCOMM_ERR_GENERIC;
    toSessions();
    int result = 0;
    answer([&](tGUIMenu* menu) {
        vxGUIMulti_RefreshSessions(menu);
        result = menu->result;
        // Returns the result the refresh gave the menu, so the flow goes on as if the menu had
        // closed by itself.
        return result;
    });
    answer(box());
    answer(-1);
    vxGUIMulti_Show();
    EXPECT_EQ(result, -1);
    // A box is recorded as its title and its text with a bar between them.
    EXPECT_EQ(boxes, std::vector<std::string>{"Joining|The network connection could not be made."});
}

TEST_F(vxGUIMultiTest, GamesThatCannotBeJoinedSaySoAndTheListComesBack) {
    struct Case {
        tCommSession s;
        const char* said;
    };
    // Each session differs from a joinable one in a single field: the version number, or the
    // episode or level name. The names are sent by the host, and one that contains a path gets the
    // same answer as one that is not installed.
    tCommSession otherVersion = session(1, u"Old");
    otherVersion.user3Low = 9;
    tCommSession pathEpisode = session(1, u"Odd");
    snprintf(pathEpisode.text1, sizeof pathEpisode.text1, "..");
    tCommSession pathLevel = session(1, u"Odd");
    snprintf(pathLevel.text2, sizeof pathLevel.text2, "../../x.vxl");
    tCommSession notInstalled = session(1, u"Far");
    snprintf(notInstalled.text1, sizeof notInstalled.text1, "elsewhere");
    for (const Case& c : {Case{otherVersion, "Joining|That game runs another version of Orvane."},
                          Case{pathEpisode, "Joining|That game's level is not installed here."},
                          Case{pathLevel, "Joining|That game's level is not installed here."},
                          Case{notInstalled, "Joining|That game's level is not installed here."}}) {
        SCOPED_TRACE(c.said);
        boxes.clear();
        // Resets the whole fake, its counters and records too, so that each case starts from
        // nothing.
        g_net = {};
        g_net.listed = {c.s};
        toSessions();
        answer([&](tGUIMenu* menu) {
            refresh();
            games()->value = 0;
            vxGUIMulti_ClickSession(games(), menu, 0, 0, 0);
            return 1;
        });
        answer(box());
        answer(-1); // the session menu again
        answer(-1); // the hub
        EXPECT_EQ(vxGUIMulti_Show(), -1);
        EXPECT_EQ(boxes, std::vector<std::string>{c.said});
        // The refusal comes before the player is asked for a character and before any attempt to
        // join.
        EXPECT_TRUE(g_net.choices.empty());
        EXPECT_EQ(g_net.joinedRow, -1);
        // Checks that the menus did come back: an answer still waiting would mean the flow ended
        // too early.
        EXPECT_TRUE(allAnswered());
    }
}

TEST_F(vxGUIMultiTest, AJoinChoosesACharacterJoinsWithThePasswordAndStartsTheLevel) {
    // The game to join is the second one, so a flow that always took the first row would be caught
    // by the row, the password and the rank below.
    g_net.listed = {session(1, u"Other"), session(2, u"Duel", 0x400, 0x1000, 3)};
    toSessions();
    answer([&](tGUIMenu* menu) {
        refresh();
        games()->value = 1;
        vxGUIMulti_ClickSession(games(), menu, 0, 0, 0);
        // Typed after the click, once the chosen game's details have made the entry visible.
        vxGUIRender_SetEntryText(element(menu, kPassword), u"secret");
        return 1;
    });
    EXPECT_EQ(vxGUIMulti_Show(), 1);
    ASSERT_EQ(g_net.choices.size(), 1u);
    EXPECT_EQ(g_net.choices[0].episode, "arena");
    EXPECT_EQ(g_net.choices[0].level, "arena.vxl");
    // The limits for the choice of character come from the listed game: its highest rank of 3, and
    // powers only because its flags hold 0x1000.
    EXPECT_EQ(g_net.choices[0].maxRank, 3);
    EXPECT_EQ(g_net.choices[0].zarnOnly, 1);
    EXPECT_EQ(g_net.joinedRow, 1);
    EXPECT_EQ(g_net.joinPassword, "secret");
    EXPECT_EQ(g_net.joinedTick, 200u);
    EXPECT_EQ(g_net.startedEpisode, "arena");
    EXPECT_EQ(g_net.startedLevel, "arena.vxl");
    // The connection stays for the game.
    EXPECT_EQ(g_net.closed, 0);
}

TEST_F(vxGUIMultiTest, AFailedJoinSaysWhyAndTheListComesBack) {
    struct Case {
        int result;
        const char* said;
    };
    for (const Case& c :
         {Case{STDCOMM_ERR_NONEWPLAYERS, "That game is full or takes no new players."},
          Case{STDCOMM_ERR_INVALIDPASSWORD, "The password is not that game's."},
          Case{STDCOMM_ERR_TIMEOUT, "The game could not be reached."}}) {
        SCOPED_TRACE(c.said);
        boxes.clear();
        g_net = {};
        g_net.listed = {session(1, u"Duel")};
        // The fake returns this from the join, so the flow gets past the choice of character
        // before it fails.
        g_net.joinResult = c.result;
        toSessions();
        answer([&](tGUIMenu* menu) {
            refresh();
            // No row is set here, since the first listed game is already the chosen one.
            vxGUIMulti_ClickSession(games(), menu, 0, 0, 0);
            return 1;
        });
        // The box, then a cancel for the session menu that comes back, then one for the hub.
        answer(box());
        answer(-1);
        answer(-1);
        EXPECT_EQ(vxGUIMulti_Show(), -1);
        EXPECT_EQ(boxes, std::vector<std::string>{std::string("Joining|") + c.said});
        EXPECT_TRUE(g_net.startedLevel.empty());
        // Closed once over the whole visit, after the list was shown again, so a failed join does
        // not cost the player the connection.
        EXPECT_EQ(g_net.closed, 1);
    }
}

TEST_F(vxGUIMultiTest, HostingTakesTheSettingsAndACharacter) {
    answer(VXGUIMULTI_START);
    answer(1); // the connection
    // Accepts the settings untouched, so the values checked below are the defaults.
    answer(1); // the settings as they are
    EXPECT_EQ(vxGUIMulti_Show(), 1);
    ASSERT_EQ(g_net.created.size(), 1u);
    const auto& c = g_net.created[0];
    EXPECT_EQ(c.name, u"Tester's game");
    EXPECT_EQ(c.episode, "arena");
    EXPECT_EQ(c.level, "arena.vxl");
    EXPECT_EQ(c.players, 4);
    EXPECT_EQ(c.gameFlags, 0x90u);
    EXPECT_EQ(c.tick, 180u);
    // A game that lets characters bring their personalities passes 7, where a ranked game would
    // pass its own limit.
    EXPECT_EQ(c.maxRank, 7); // personalities
    EXPECT_EQ(g_net.scoreLimit, 100);
    // The limit is set in minutes and handed over in milliseconds: 30 * 60000 = 1800000.
    EXPECT_EQ(g_net.timeLimit, 30u * 60000u);
    ASSERT_EQ(g_net.choices.size(), 1u);
    // The default flags 0x90 do not contain 0x1000, so the choice of character is not limited to
    // powers.
    EXPECT_EQ(g_net.choices[0].zarnOnly, 0);
    EXPECT_EQ(g_net.startedLevel, "arena.vxl");
}

TEST_F(vxGUIMultiTest, HostingNamesTheGameAfterThePlayerWhateverNameWasStored) {
    // A name left from an earlier player must be replaced when the settings open, not used as it
    // stands.
    stdString_WideCopy(vxGUIHost_settings.gameName, VXGUIHOST_NAME_SIZE, u"Another's game");
    answer(VXGUIMULTI_START);
    answer(1);
    answer(1);
    EXPECT_EQ(vxGUIMulti_Show(), 1);
    ASSERT_EQ(g_net.created.size(), 1u);
    EXPECT_EQ(g_net.created[0].name, u"Tester's game");
}

TEST_F(vxGUIMultiTest, AFailedHostSaysWhyAndTheSettingsComeBackUntilCancelled) {
    // A cancelled start is reported in a box like any other failure, with its own text.
    for (int result : {STDCOMM_ERR_USERCANCEL, STDCOMM_ERR_GENERIC}) {
        boxes.clear();
        g_net = {};
        g_net.createResult = result;
        answer(VXGUIMULTI_START);
        answer(1);
        answer(1);
        answer(box());
        // The settings open again so that the player can retry; cancelling them leads back to the
        // hub and closes the connection.
        answer(-1); // the settings again
        answer(-1); // the hub
        EXPECT_EQ(vxGUIMulti_Show(), -1);
        EXPECT_EQ(boxes, std::vector<std::string>{result == STDCOMM_ERR_USERCANCEL
                                                      ? "Hosting|Hosting was cancelled."
                                                      : "Hosting|The network connection could "
                                                        "not be made."});
        EXPECT_EQ(g_net.closed, 1);
    }
}

TEST_F(vxGUIMultiTest, AConnectionThatCannotBeOpenedSaysWhy) {
    for (int result : {STDCOMM_ERR_UNAVAILABLE, STDCOMM_ERR_GENERIC}) {
        boxes.clear();
        g_net = {};
        g_net.openResult = result;
        toSessions();
        // The box appears in place of the session menu, so the next answer already belongs to the
        // hub.
        answer(box());
        answer(-1);
        EXPECT_EQ(vxGUIMulti_Show(), -1);
        EXPECT_EQ(boxes, std::vector<std::string>{
                             result == STDCOMM_ERR_UNAVAILABLE
                                 ? "Network|This network cannot be used on this computer."
                                 : "Network|The network connection could not be made."});
    }
}

// ---- The wait ----

class vxGUIMultiWaitTest : public vxGUIMultiTest {
protected:
    void SetUp() override {
        vxGUIMultiTest::SetUp();
        // The host the replies must come from. The cases below use 78 as a stranger.
        veskNetMsg_hostId = 77;
    }
    static tGUIMenu* wait() { return vxGUIMulti_GetMenu(3); }
    static std::string status() { return narrow(element(wait(), 1)->text); }

    // A join status is eight bytes: the code in the first four and a float, the progress, in the
    // next four. Both are copied bytewise because the message's data is a plain byte array.
    static tNetMsg reply(uint32_t code, uint32_t sender = 77, uint32_t length = 8) {
        tNetMsg m{};
        m.id = NETMSG_JOINSTATUS;
        m.sender = (int32_t)sender;
        m.length = length;
        const float progress = 0.5f;
        memcpy(m.data, &code, 4);
        memcpy(m.data + 4, &progress, 4);
        return m;
    }
};

TEST_F(vxGUIMultiWaitTest, RequestsArePacedUntilTheHostAccepts) {
    // The bounds of both draws, then the middle.
    g_net.randoms = {32767, 0, 32767, 16383};
    std::vector<uint32_t> passes;
    int stillOpen = -1;
    answer([&](tGUIMenu* menu) {
        const uint32_t start = guitest::g_clock;
        // Ends at the fourth request, 1000 + 1500 + 2500 + 2000 = 7000 ms on, which is 700 passes
        // of 10 ms.
        while (g_net.requests.size() < 4) {
            guitest::g_clock += 10;
            vxGUIMulti_IdleJoin(menu);
            // Busy replies keep the wait open and the requests going.
            tNetMsg busy = reply(1);
            vxGUIMulti_HandleJoinReply(&busy);
        }
        stillOpen = menu->result;
        // Turned into times since the menu opened, so the checks do not depend on where the clock
        // stood.
        for (uint32_t& t : g_net.requests) t -= start;
        // Accepted: the engine waits no more.
        veskMain_state.submodeFlags &= ~ENGINE_SUBMODE_PAUSED;
        vxGUIMulti_IdleJoin(menu);
        return menu->result;
    });
    EXPECT_EQ(vxGUIMulti_ShowSynchronizing(), 1);
    EXPECT_EQ(stillOpen, 0);
    // The first within 1000 ms, then 1500 and 2500 ms (to the pass) apart.
    ASSERT_EQ(g_net.requests.size(), 4u);
    EXPECT_EQ(g_net.requests[0], 1000u);
    EXPECT_EQ(g_net.requests[1] - g_net.requests[0], 1500u);
    EXPECT_EQ(g_net.requests[2] - g_net.requests[1], 2500u);
    EXPECT_EQ(g_net.requests[3] - g_net.requests[2], 2000u);
    // Messages are received throughout the wait, not only when a request is sent. The bound lies
    // well under the 700 passes.
    EXPECT_GE(g_net.receives, 500);
    EXPECT_EQ(status(), "The host is busy with another player; waiting...");
}

TEST_F(vxGUIMultiWaitTest, JoinStatusCodes) {
    struct Case {
        uint32_t code, sender, length;
        int handled; // the handler's result
        const char* status;
        int result; // the wait menu's
        const char* said;
    };
    // Codes 0 and 1 change only the status, while 3 to 6 end the wait with -2 and a box. Code 7 is
    // taken but changes nothing. The last two rows are a stranger's message and one a byte short:
    // the handler returns 0 and leaves the wait alone.
    const Case cases[] = {
        {0, 77, 8, 1, "The host is sending the level...", 0, nullptr},
        {1, 77, 8, 1, "The host is busy with another player; waiting...", 0, nullptr},
        {3, 77, 8, 1, "Waiting for the host...", -2, "Joining|The host is ending the game."},
        {4, 77, 8, 1, "Waiting for the host...", -2, "Joining|This level differs from the host's."},
        {5, 77, 8, 1, "Waiting for the host...", -2,
         "Joining|That game is full or takes no new players."},
        {6, 77, 8, 1, "Waiting for the host...", -2,
         "Joining|That game's level is not installed here."},
        {7, 77, 8, 1, "Waiting for the host...", 0, nullptr},
        {3, 78, 8, 0, "Waiting for the host...", 0, nullptr},
        {3, 77, 7, 0, "Waiting for the host...", 0, nullptr},
    };
    for (const Case& c : cases) {
        // Gives each row a number of its own in a failure report: code 3 from 77 with 8 bytes is
        // 3085, from 78 it is 3086, and with 7 bytes 3084.
        SCOPED_TRACE(c.code * 1000 + c.sender + c.length);
        boxes.clear();
        g_net.stopReceives = 0;
        // Values neither the handler nor the menu gives, so an answer that never ran is noticed.
        int handled = -1, result = 99;
        std::string shown;
        answer([&](tGUIMenu* menu) {
            tNetMsg m = reply(c.code, c.sender, c.length);
            handled = vxGUIMulti_HandleJoinReply(&m);
            shown = status();
            result = menu->result;
            // When the reply left the menu open, the test closes it with -1 so the wait ends and
            // the next case can start.
            return result ? result : -1;
        });
        // Queued only for the codes that show a box, as an answer left over would go to the next
        // case's menu.
        if (c.said) answer(box());
        vxGUIMulti_ShowSynchronizing();
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(shown, c.status);
        EXPECT_EQ(result, c.result);
        // Receiving is stopped once when the host turns the player away, and not while the wait
        // goes on.
        EXPECT_EQ(g_net.stopReceives, c.said ? 1 : 0);
        EXPECT_EQ(boxes, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    }
    // Outside a wait nothing is taken.
    veskMain_state.submodeFlags = 0;
    tNetMsg m = reply(3);
    EXPECT_EQ(vxGUIMulti_HandleJoinReply(&m), 1);
    EXPECT_EQ(g_net.stopReceives, 0);
}

TEST_F(vxGUIMultiWaitTest, ALostSessionEndsTheWait) {
    // The session is gone before the host has sent any reply, so the idle pass must find it out by
    // itself. It ends with -2, the same result as a refusal by the host.
    g_net.sessionOpen = 0;
    answer([&](tGUIMenu* menu) {
        vxGUIMulti_IdleJoin(menu);
        return menu->result;
    });
    answer(box());
    EXPECT_EQ(vxGUIMulti_ShowSynchronizing(), -2);
    EXPECT_EQ(boxes, std::vector<std::string>{"Joining|The game could not be reached."});
}

} // namespace

namespace {

TEST_F(vxGUIMultiTest, EveryKeyOfTheScreensIsInTheSampleStrings) {
    std::vector<const char*> keys = {
        // Looked up by the code.
        "GUINET_NETERROR",      "GUINET_NOTAVAIL",          "GUINET_NOCONNECT",
        "GUINET_JOINERROR",     "GUINET_WRONGVERSION",      "GUINET_GAMEFULL",
        "GUINET_WRONGPASSWORD", "GUINET_NOGAMECONNECT",     "GUINET_HOSTERROR",
        "GUINET_USERCANCEL",    "GUI_NOGAMESTOJOIN",        "GUINET_GAMEPASSWORD",
        "GUINET_GAMETEAM",      "GUINET_GAMECLOSED",        "GUINET_GAMESABERONLY",
        "GUINET_GAMEZARNONLY",  "GUINET_GAMEPERSONALITIES", "GUI_SYNCHRONIZING",
        "GUINET_JOININGOK",     "GUINET_JOININGBUSY",       "GUINET_JOINCANCEL",
        "GUINET_WRONGCHECKSUM", "GUINET_WRONGLEVEL",        "GUI_NO_LEVELS_IN_EPISODE",
        "EPISODE_ARENA"};
    // Walks the element tables of the hub's four menus up to their end marker and adds each key
    // and hint key. Many elements have only one or neither, so null pointers are skipped. The two
    // host menus follow in the same way.
    for (int i = 0; i < 4; ++i)
        for (tGUIElement* e = vxGUIMulti_GetMenu(i)->elements; e->type != GUI_ELEMENT_END; ++e)
            for (const char* key : {e->key, e->hintKey})
                if (key) keys.push_back(key);
    for (int i = 0; i < 2; ++i)
        for (tGUIElement* e = vxGUIHost_GetMenu(i)->elements; e->type != GUI_ELEMENT_END; ++e)
            for (const char* key : {e->key, e->hintKey})
                if (key) keys.push_back(key);
    // The keys are pointers into literals and static tables, so none of them has to be copied.
    for (const char* key : keys) EXPECT_NE(vxStrings_Find(key), nullptr) << key;
    // The rank texts are looked up by a key built from the number, so no table lists them and they
    // are checked here one by one.
    for (int rank = 0; rank <= 8; ++rank) {
        const std::string key = "RANK_" + std::to_string(rank) + "_L";
        EXPECT_NE(vxStrings_Find(key.c_str()), nullptr) << key;
    }
    struct Case {
        const char *key, *conversions;
    };
    // These texts are used as formats, so their conversions must match the arguments in type and
    // order; otherwise a number could be read as a string pointer. GUINET_NUMPLAYERS, for example,
    // takes two integers, as in "2 of 4 players."
    for (const Case& c :
         {Case{"GUI_LEVEL", "sSS"}, Case{"GUINET_NUMPLAYERS", "dd"}, Case{"GUINET_MAXRANK", "sd"},
          Case{"GUI_RANK", "ds"}, Case{"GUI_DEFAULT_GAME_NAME", "s"}})
        EXPECT_EQ(stdString_WideFormatMatches(vxStrings_Find(c.key), c.conversions), 1) << c.key;
}

} // namespace
