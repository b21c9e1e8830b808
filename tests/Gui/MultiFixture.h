// The joining and hosting screens over the toolkit in memory: the sample
// content's texts, a settings store in the test's folder, the installed
// episode "arena" (type 2) and a fake network in place of the session
// layer: it answers with the sessions a test lists and records every call.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Engine/veskMain.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdRegistry.h"
#include "Gui/vxGUIHost.h"
#include "Gui/vxGUIMulti.h"
#include "Main/vxEpisode.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "Main/vxRes.h"
#include "Platform/stdComm.h"
#include "ScreenFixture.h"
#include "dgEpisode.h"
#include "dgGob.h"

namespace multitest {

// The first group of fields holds the answers a test scripts, the second what the screens asked
// for. The defaults describe a network where every step succeeds and no game is listed, so a test
// sets only what differs. The functions that install() puts in place read and write the one global
// instance, and SetUp resets it to these defaults.
struct FakeNet {
    std::vector<tCommSession> listed; // what each listing finds
    int openResult = STDCOMM_OK;
    int enumResult = STDCOMM_OK;
    int joinResult = STDCOMM_OK;
    int createResult = STDCOMM_OK;
    int character = 1; // the character screens' answer
    int sessionOpen = 1;
    int startResult = 1;
    std::vector<int32_t> randoms; // taken in turn; 16383 once used up
    size_t nextRandom = 0;
    // Calls.
    int opened = 0, closed = 0, stopped = 0, listings = 0, receives = 0, stopReceives = 0;
    std::vector<std::string> targets;
    std::vector<uint32_t> requests; // the host clock at each join request
    // Stays -1 until a join is tried, so row 0 can be told from no join at all.
    int joinedRow = -1;
    std::string joinPassword;
    uint32_t joinedTick = 0;
    std::string startedEpisode, startedLevel;
    // Starts at -1 so that a limit of 0 set by the screens can be told from no call.
    int32_t scoreLimit = -1;
    uint32_t timeLimit = 0;
    struct Created {
        std::u16string name, password;
        std::string episode, level;
        int players;
        uint32_t sessionFlags, gameFlags, tick;
        int maxRank;
    };
    std::vector<Created> created;
    struct Choice {
        std::string episode, level;
        int maxRank, zarnOnly;
    };
    std::vector<Choice> choices;
};

inline FakeNet g_net;

// Building a std::u16string from a null pointer is undefined, so a missing name or password is
// recorded as empty text.
inline std::u16string wide16(const char16_t* s) {
    return s ? std::u16string(s) : std::u16string();
}

inline void install() {
    // The whole table is replaced at once. The lambdas capture nothing, so everything they answer
    // or note goes through g_net, which may be changed between calls, even while a menu runs.
    // Where a lambda uses the comma operator, the call is counted first and the scripted result
    // returned after it.
    vxGUIMulti_net = {
        .openConnection = [](int) { return ++g_net.opened, g_net.openResult; },
        .closeConnection = [] { ++g_net.closed; },
        .setEnumTargets =
            [](const char* t, int) {
                g_net.targets.push_back(t);
                return 1;
            },
        .enumSessions =
            [](int, const char16_t*) {
                ++g_net.listings;
                // A failed listing has already been counted above, but it leaves the session count
                // and rows as they were.
                if (g_net.enumResult != STDCOMM_OK) return g_net.enumResult;
                // The count and the rows are written afresh on each listing, so a test can change
                // the listed games between two listings. There is no bound check here: the test's
                // list has to fit aSessions.
                stdComm_pState->numSessions = (int)g_net.listed.size();
                for (size_t i = 0; i < g_net.listed.size(); ++i)
                    stdComm_pState->aSessions[i] = g_net.listed[i];
                return STDCOMM_OK;
            },
        .stopEnumSessions = [] { ++g_net.stopped; },
        .joinSession =
            [](int n, const char16_t* password) {
                g_net.joinedRow = n;
                // The loop accepts a null password, which leaves the record untouched. Each
                // character is narrowed to a char, so tests should use plain ASCII passwords.
                for (; password && *password; ++password) g_net.joinPassword += (char)*password;
                return g_net.joinResult;
            },
        .initJoinedGame = [](uint32_t tick) { g_net.joinedTick = tick; },
        .createGame =
            [](const char16_t* name, const char16_t* password, const char* episode,
               const char* level, int players, uint32_t sessionFlags, uint32_t gameFlags,
               uint32_t tick, int maxRank) {
                // The values follow the field order of Created. Only the name and password may be
                // null; the episode and level go straight into std::string and must be real
                // strings.
                g_net.created.push_back({wide16(name), wide16(password), episode, level, players,
                                         sessionFlags, gameFlags, tick, maxRank});
                return g_net.createResult;
            },
        .setLimits =
            [](int32_t score, uint32_t time) {
                g_net.scoreLimit = score;
                g_net.timeLimit = time;
            },
        .sessionOpen = [] { return g_net.sessionOpen; },
        .sendJoinRequest = [](uint32_t) { g_net.requests.push_back(guitest::g_clock); },
        .receive = [] { ++g_net.receives; },
        .stopReceive = [] { ++g_net.stopReceives; },
        .random =
            [] {
                // With randoms {5, 9} three calls give 5, 9 and 16383. The fixed fallback keeps a
                // test repeatable when the code draws more numbers than the test listed.
                return g_net.nextRandom < g_net.randoms.size() ? g_net.randoms[g_net.nextRandom++]
                                                               : (int32_t)16383;
            },
        .chooseCharacter =
            [](tPlayerCharacter*, const char* episode, const char* level, int, int maxRank,
               int zarnOnly) {
                // The character record passed in is left unwritten; only the answer in
                // g_net.character tells the screen how the choice ended.
                g_net.choices.push_back({episode, level, maxRank, zarnOnly});
                return g_net.character;
            },
        .startGame =
            [](const char* episode, const char* level) {
                g_net.startedEpisode = episode;
                g_net.startedLevel = level;
                return g_net.startResult;
            },
    };
}

// A listed game: its instance is its first byte.
inline tCommSession session(uint8_t instance, const char16_t* name, uint32_t flags = 0,
                            uint32_t gameFlags = 0, int maxRank = 0) {
    // Value initialisation zeroes the record, so fields not set below, the other instance bytes
    // among them, are 0. Two sessions therefore need different first bytes to count as different
    // games.
    tCommSession s{};
    s.instance[0] = instance;
    s.maxPlayers = 4;
    s.currentPlayers = 2;
    stdString_WideCopy(s.name, 32, name);
    snprintf(s.text1, sizeof s.text1, "arena");
    snprintf(s.text2, sizeof s.text2, "arena.vxl");
    s.flags = flags;
    s.user2 = gameFlags;
    s.user3Low = 10;
    s.user3High = (uint32_t)maxRank;
    s.user4 = 200;
    return s;
}

} // namespace multitest

// Starts the joining and hosting screens over the fake network. The fake is reset and installed
// before either screen starts, so their start-up cannot reach the real session layer through that
// table. Session and connection counts live in global state, so both ends of a test clear or set
// them.
class MultiTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        useSampleStrings();
        episode("arena", "EPISODE_ARENA", 2);
        veskPlayer_SetCurrentName(u"Tester");
        vxMain_pHS = hs;
        vxRes_Startup(hs, "");
        vxMode_Startup();
        multitest::g_net = {};
        multitest::install();
        vxGUIHost_ResetSettings();
        ASSERT_EQ(vxGUIMulti_Startup(), 1);
        ASSERT_EQ(vxGUIHost_Startup(), 1);
        // Set after the start-ups, so each test begins with an empty list and exactly one
        // connection, whatever they left there.
        stdComm_pState->numSessions = 0;
        // The platform's one connection.
        stdString_CharToWide(stdComm_pState->aConnections[0].name, "UDP/IP", 128);
        stdComm_pState->numConnections = 1;
    }
    void TearDown() override {
        vxGUIHost_Shutdown();
        vxGUIMulti_Shutdown();
        // The real table returns only after both screens are shut down, so any network call made
        // while they close still meets the fake.
        vxGUIMulti_ResetNet();
        vxGUIHost_ResetSettings();
        stdComm_pState->numSessions = 0;
        stdComm_pState->numConnections = 0;
        veskMain_state.submodeFlags = 0;
        veskNetMsg_hostId = 0;
        vxMode_Shutdown();
        vxRes_Shutdown();
        vxEpisode_Free(&vxEpisode_cur);
        vxMain_pHS = nullptr;
        stdRegistry_Close();
        // The store is closed before its folder is forgotten, as the folder belongs to this test's
        // scratch directory.
        stdRegistry_SetFolder(nullptr);
        ScreenTest::TearDown();
    }

    // Writes an episode with a single level entry. The level is arena.vxl whatever the episode's
    // name, which matches the level that session() gives its listed games.
    void episode(const std::string& name, const std::string& title, int type) {
        dg::EpisodeFile e;
        e.titleKey = title;
        e.type = type;
        e.entries = {{10, 1, 1, "LEVEL", "arena.vxl", 0, 0, 10, 10}};
        put("episode/" + name + "/episode.vx", dg::episodeText(e));
    }

    static tGUIElement* element(tGUIMenu* menu, int index) { return &menu->elements[index]; }

    // The dialogs shown, as "title|text"; each answers OK.
    std::vector<std::string> boxes;
    // The answer keeps a pointer to the fixture. The queue holding it is static, but
    // ScreenTest::TearDown empties it, so the pointer does not outlive the test.
    Answer box() {
        return [this](tGUIMenu* m) {
            boxes.push_back(narrow(m->elements[0].text) + "|" + narrow(m->elements[1].text));
            return 1;
        };
    }
};
