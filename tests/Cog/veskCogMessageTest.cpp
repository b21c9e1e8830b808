// Message delivery on the sample level: to one cog, to a thing's class,
// capture and linked cogs, to sectors and surfaces; a client's forwarding;
// messages from another machine; and the player-action veto.
#include <functional>

#include "CogLevel.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"

namespace {

enum {
    kActivate = 1,
    kStartup = 3,
    kDamaged = 10,
    kPulse = 13,
    kTouched = 14,
    kLoading = 16,
    kShutdown = 22,
    kUser0 = 27,
    kUser3 = 30,
    kTrigger = 40,
    kPlayerAction = 44,
};

class veskCogMessageTest : public CogLevelTest {
protected:
    void SetUp() override {
        CogLevelTest::SetUp();
        writeScript("probe.cog", recorderScript(""));
        writeScript("actors.cog", recorderScript("mask=0x4"));
        dg::CogFile both;
        both.symbols = {{"message", "activated", std::nullopt, {}},
                        {"message", "activate", std::nullopt, {}}};
        both.code = "activate: record(2); return;\nactivated: record(1); return;\n";
        writeScript("both.cog", both);
        startScripts(true);
        fake::g_players.numSlots = 1;
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        dg::VxlFile f = dg::sampleLevel1();
        f.cogScripts = {"probe.cog", "actors.cog", "both.cog"};
        auto linked = [](const char* answers, const char* answer) {
            return dg::VxlCog{"probe.cog", {"3", "1", "2", answers, answer}, ""};
        };
        auto unlinked = [](const char* answers, const char* answer) {
            return dg::VxlCog{"probe.cog", {"-1", "-1", "-1", answers, answer}, ""};
        };
        f.cogs = {linked("1", "1"),   linked("1", "2"),
                  linked("0", "0"),   {"actors.cog", {"3", "-1", "-1", "0", "0"}, ""},
                  unlinked("0", "0"), unlinked("1", "5"),
                  unlinked("1", "0"), {"both.cog", {}, ""}};
        writeLevel("msg.vxl", f);
        ASSERT_EQ(veskMain_OpenLevel("msg.vxl"), 1) << testSinks().error;
        w = veskWorld_pCurWorld;
        g_records.clear();
    }

    // The indices of the cogs that recorded, in order.
    static std::vector<int> who() {
        std::vector<int> out;
        for (const CogRecord& r : g_records) out.push_back((int)r.value);
        return out;
    }

    tWorld* w = nullptr;
};

TEST_F(veskCogMessageTest, Delivery) {
    struct Case {
        const char* name;
        std::function<float(tWorld*)> send;
        float result;
        std::vector<int> cogs;         // that ran, in order
        std::vector<float> firstParam; // each one's first parameter, when given
    };
    const Case cases[] = {
        // Class and capture cogs first, then the links in table order; the
        // answers summed; a link whose mask lacks the source's type hears
        // nothing.
        {"class, capture, links",
         [](tWorld* w) {
             w->things[3].classCog = cog(4);
             w->things[3].captureCog = cog(7);
             return veskCog_SendMessageToThingEx(&w->things[3], &w->things[0], kTouched, 0, 0, 0,
                                                 0);
         },
         3.0f,
         {4, 0, 1, 2},
         {}},
        {"actors heard through mask 0x4",
         [](tWorld* w) {
             return veskCog_SendMessageToThingEx(&w->things[3], &w->things[9], kTouched, 0, 0, 0,
                                                 0);
         },
         0.0f,
         {3},
         {}},
        // "damaged": an answer replaces the amount the next cog gets.
        {"damaged through the class cog answering 5",
         [](tWorld* w) {
             w->things[3].classCog = cog(5);
             return veskCog_SendMessageToThingEx(&w->things[3], nullptr, kDamaged, 10, 0, 0, 0);
         },
         2.0f,
         {5, 0, 1, 2},
         {10, 5, 1, 2}},
        {"damaged with only the class cog answering 5",
         [](tWorld* w) {
             w->things[4].classCog = cog(5);
             return veskCog_SendMessageToThingEx(&w->things[4], nullptr, kDamaged, 10, 0, 0, 0);
         },
         5.0f,
         {5},
         {10}},
        {"damaged that nobody answers",
         [](tWorld* w) {
             w->things[4].classCog = cog(4);
             return veskCog_SendMessageToThingEx(&w->things[4], nullptr, kDamaged, 10, 0, 0, 0);
         },
         10.0f,
         {4},
         {}},
        // A record reused by a new thing no longer reaches the old links.
        {"new signature",
         [](tWorld* w) {
             ++w->things[3].signature;
             return veskCog_SendMessageToThingEx(&w->things[3], nullptr, kTouched, 0, 0, 0, 0);
         },
         0.0f,
         {},
         {}},
        {"sector damaged",
         [](tWorld* w) {
             return veskCog_SendMessageToSectorEx(&w->sectors[1], nullptr, kDamaged, 10, 0, 0, 0);
         },
         2.0f,
         {0, 1, 2},
         {10, 1, 2}},
        {"surface entered",
         [](tWorld* w) {
             return veskCog_SendMessageToSurfaceEx(&w->surfaces[2], &w->things[0], 6, 0, 0, 0, 0);
         },
         3.0f,
         {0, 1, 2},
         {}},
        {"sector without links",
         [](tWorld* w) {
             return veskCog_SendMessageToSectorEx(&w->sectors[0], nullptr, kDamaged, 10, 0, 0, 0);
         },
         0.0f,
         {},
         {}},
        {"disabled",
         [](tWorld*) {
             cog(0)->flags |= COGFLAG_DISABLED;
             return veskCog_SendMessageEx(cog(0), kUser0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
         },
         VESK_NO_ANSWER,
         {},
         {}},
        {"paused",
         [](tWorld*) {
             cog(0)->flags |= COGFLAG_PAUSED;
             return veskCog_SendMessageEx(cog(0), kUser0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
         },
         VESK_NO_ANSWER,
         {},
         {}},
        {"no handler",
         [](tWorld*) { return veskCog_SendMessageEx(cog(0), kUser3, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
         VESK_NO_ANSWER,
         {},
         {}},
        {"no cog",
         [](tWorld*) { return veskCog_SendMessageEx(nullptr, kUser0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
         VESK_NO_ANSWER,
         {},
         {}},
        {"no answer given",
         [](tWorld*) { return veskCog_SendMessageEx(cog(2), kUser0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
         VESK_NO_ANSWER,
         {2},
         {}},
        // Of "activated" and "activate" the first declared runs.
        {"activate before activated",
         [](tWorld*) {
             return veskCog_SendMessageEx(cog(7), kActivate, 0, 0, 0, 0, 0, 0, 0, 0, 0);
         },
         VESK_NO_ANSWER,
         {1},
         {}},
        {"every cog, the static world's first",
         [](tWorld*) {
             veskCog_BroadcastMessageEx(kTrigger, 3, 0, 0, 7, 1.5f, 0, 0, 0);
             return 0.0f;
         },
         0.0f,
         {0, 1, 2, 3, 4, 5, 6},
         {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f}},
    };
    for (const Case& c : cases) {
        g_records.clear();
        const float result = c.send(w);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(who(), c.cogs) << c.name;
        for (size_t i = 0; i < c.firstParam.size() && i < g_records.size(); ++i)
            EXPECT_EQ(g_records[i].p0, c.firstParam[i]) << c.name << " " << i;
        // Undo what the case changed.
        for (uint32_t i = 0; i < w->numCogs; ++i)
            w->cogs[i].flags &= ~(uint32_t)(COGFLAG_DISABLED | COGFLAG_PAUSED);
        w->things[3].classCog = w->things[3].captureCog = w->things[4].classCog = nullptr;
        w->things[3].signature = veskCog_links.things[0].signature;
    }
}

// The fields a handler reads: a thing's message comes from the thing
// (sender 3) with its source, through the link's id.
TEST_F(veskCogMessageTest, SenderSourceAndLink) {
    veskCog_SendMessageToThing(&w->things[3], &w->things[0], kTouched);
    ASSERT_EQ(g_records.size(), 3u);
    const CogRecord& r = g_records[0];
    EXPECT_EQ(r.senderType, 3);
    EXPECT_EQ(r.sender, 3);
    EXPECT_EQ(r.sourceType, 3);
    EXPECT_EQ(r.source, 0);
    EXPECT_EQ(r.linkId, 0);
    g_records.clear();
    veskCog_SendMessageToSector(&w->sectors[1], nullptr, 6);
    ASSERT_EQ(g_records.size(), 3u);
    EXPECT_EQ(g_records[0].senderType, 5);
    EXPECT_EQ(g_records[0].sender, 1);
    EXPECT_EQ(g_records[0].sourceType, 0);
    EXPECT_EQ(g_records[0].source, -1);
    EXPECT_EQ(g_records[0].linkId, 4);
}

// On a client, a cog that does not run on every machine leaves its
// handlers to the host: the message goes there, "pulse" and "timer" go
// nowhere, "startup" and "shutdown" run here.
TEST_F(veskCogMessageTest, AClientForwardsToTheHost) {
    fake::g_players.multiplayer = 1;
    fake::g_players.isHost = 0;
    EXPECT_EQ(veskCog_SendMessageEx(cog(0), kUser0, 9, 1, 0, 0, 0, 0, 0, 0, 0), 0.0f);
    EXPECT_EQ(veskCog_SendMessageToThingEx(&w->things[3], nullptr, kTouched, 0, 0, 0, 0), 0.0f);
    veskCog_SendMessage(cog(0), kPulse, 0, 0, 0, 0, 0);
    veskCog_SendMessage(cog(0), 4, 0, 0, 0, 0, 0);
    EXPECT_TRUE(g_records.empty());
    EXPECT_EQ(g_sent, (std::vector<std::string>{"0 27 -2", "0 14 -2", "1 14 -2", "2 14 -2"}));
    veskCog_SendMessage(cog(0), kStartup, 0, 0, 0, 0, 0);
    cog(1)->flags |= COGFLAG_ALL_MACHINES;
    veskCog_SendMessage(cog(1), kUser0, 0, 0, 0, 0, 0);
    EXPECT_EQ(who(), (std::vector<int>{0, 1}));
    // The host runs them.
    fake::g_players.isHost = 1;
    g_sent.clear();
    veskCog_SendMessage(cog(0), kUser0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(who(), (std::vector<int>{0, 1, 0}));
}

// A peer names any cog and message: only what a machine forwards reaches an
// existing cog, and only a thing sender that is here and linked.
TEST_F(veskCogMessageTest, MessagesFromAnotherMachine) {
    const float p[4] = {2.5f, 0, 0, 0};
    const struct {
        const char* name;
        int cog, message, senderType, sender, delivered;
        std::vector<int> ran;
    } cases[] = {
        {"user0 from a cog", 1, kUser0, 9, 0, 1, {1}},
        {"a linked thing", 0, kTouched, 3, 3, 1, {0}},
        {"a thing without links", 0, kTouched, 3, 4, 0, {}},
        {"a thing not here", 0, kTouched, 3, 250, 0, {}},
        {"startup", 0, kStartup, 0, 0, 0, {}},
        {"timer", 0, 4, 0, 0, 0, {}},
        {"pulse", 0, kPulse, 0, 0, 0, {}},
        {"loading", 0, kLoading, 0, 0, 0, {}},
        {"shutdown", 0, kShutdown, 0, 0, 0, {}},
        {"message 47", 0, 47, 0, 0, 0, {}},
        {"message -1", 0, -1, 0, 0, 0, {}},
        {"no such cog", 99, kUser0, 0, 0, 0, {}},
        {"a static index beyond the static cogs", 0x8005, kUser0, 0, 0, 0, {}},
        {"every cog, not a trigger", -1, kUser0, 0, 0, 0, {}},
        {"every cog, a trigger", -1, kTrigger, 3, 0, 1, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        g_records.clear();
        EXPECT_EQ(veskCog_ReceiveMessage(c.cog, c.message, c.senderType, c.sender, 0, 0, 0, p),
                  c.delivered)
            << c.name;
        EXPECT_EQ(who(), c.ran) << c.name;
    }
}

// The same answers on a client of a network game: the action script of the
// local player runs here even without flag 0x40, nothing goes to the host.
class veskCogPlayerActionTest : public veskCogMessageTest,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(veskCogPlayerActionTest, Answers) {
    fake::g_players.multiplayer = GetParam();
    fake::g_players.isHost = 0;
    // Nobody asked: allowed.
    EXPECT_EQ(veskCog_CheckPlayerAction(2, 0, 0.0f), 1);
    const struct {
        int cog;
        uint32_t mask;
        int action, allowed;
        size_t asked;
    } cases[] = {
        {6, 0xFFFFFFFFu, 2, 0, 1}, // answers 0.0: vetoed
        {0, 0xFFFFFFFFu, 2, 1, 1}, // answers 1.0
        {2, 0xFFFFFFFFu, 2, 1, 1}, // no answer
        {6, 0x1u, 2, 1, 0},        // not in the mask: not asked
        {6, 0x4u, 34, 0, 1},       // action mod 32
    };
    for (const auto& c : cases) {
        g_records.clear();
        veskCog_pActionCog = cog(c.cog);
        veskCog_actionMask = c.mask;
        EXPECT_EQ(veskCog_CheckPlayerAction(c.action, 7, 0.5f), c.allowed) << c.cog << c.action;
        ASSERT_EQ(recordsOf(kPlayerAction).size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(g_records[0].p0, (float)c.action);
        }
    }
    EXPECT_TRUE(g_sent.empty());
}

INSTANTIATE_TEST_SUITE_P(veskCog, veskCogPlayerActionTest, ::testing::Bool());

} // namespace
