// A member that joined plays foul, over the real message layer on
// loopback: this process hosts the arena, the second endpoint is the
// member. Whatever it sends, it changes only what is its own, speaks only
// under its own name, cannot stall the host's reading and cannot take the
// room of the players still to come.
#include <functional>

#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "MultiFixture.h"

namespace {

using play::g_lines;
using play::veskMultiTest;

tMultiState& M = veskMulti_state;
tPlayerValues& V = veskPlayer_values;

// A body written field by field.
struct Body {
    std::string s;
    Body& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) s += (char)(uint8_t)((uint32_t)v >> (8 * i));
        return *this;
    }
    Body& u32(uint32_t v) { return i32((int32_t)v); }
    Body& i16(int16_t v) {
        s += (char)(uint8_t)v, s += (char)(uint8_t)((uint16_t)v >> 8);
        return *this;
    }
    Body& u8(uint8_t v) {
        s += (char)v;
        return *this;
    }
    Body& f32(float v) {
        uint32_t u;
        memcpy(&u, &v, 4);
        return u32(u);
    }
};

class veskMultiHostileTest : public veskMultiTest {
protected:
    void SetUp() override {
        veskMultiTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(veskPlayer_JoinSlot(1, peerId), 1);
        stdString_WideCopy(veskPlayer_aSlots[1].name, 16, u"Peer");
        stdString_WideCopy(veskPlayer_aSlots[0].name, 16, u"Hoster");
        veskPlayer_aSlots[1].lastHeard = veskTime_gameMs;
    }

    // The peer sends the raw datagram and the host reads it.
    void deliver(const std::string& datagram) {
        stdComm_SetState(peer);
        ASSERT_EQ(
            stdComm_Send(peerId, veskNet_state.localId, datagram.data(), (uint32_t)datagram.size()),
            1);
        stdComm_SetState(nullptr);
    }

    // Whether the host refused the message the peer sent.
    bool refused(uint16_t id, const std::string& body) {
        const uint32_t before = veskNetMsg_stats.refused;
        peerSends(id, body);
        EXPECT_EQ(receive(), 1);
        return veskNetMsg_stats.refused != before;
    }

    // A second machine's endpoint, connected and aimed at the host.
    tCommState* newMember() {
        tCommState* st = stdComm_NewState();
        stdComm_SetState(st);
        EXPECT_EQ(stdComm_Startup(), 1);
        ledger.watch();
        EXPECT_EQ(stdComm_SetPort(0), 1);
        EXPECT_EQ(stdComm_InitConnection(0), STDCOMM_OK);
        stdComm_SetWaitHook(pumpHost, this);
        const std::string target = "127.0.0.1:" + std::to_string(port);
        EXPECT_EQ(stdComm_SetEnumTargets(target.c_str(), 0), 1);
        return st;
    }
};

// An oversized datagram and a malformed one ahead of a good message: both
// are dropped and the good one is read in the same pass.
TEST_F(veskMultiHostileTest, BadDatagramsDoNotStallReading) {
    // Each datagram waits on the host's socket before the next is sent.
    auto queued = [&](const std::function<void()>& send) {
        stdComm_SetState(nullptr);
        const uint32_t before = ledger.queueMemory();
        send();
        ASSERT_TRUE(ledger.awaitQueueGrowth(before));
    };
    queued([&] { deliver(std::string(3000, 'x')); });
    queued([&] { deliver(std::string(2, 'y')); });
    queued([&] { peerSends(NETMSG_CHAT, dg::netChat({-1}, 1, "after the junk")); });
    const uint32_t dropped = veskNetMsg_stats.dropped;
    veskNet_Receive();
    EXPECT_TRUE(printed("Peer: after the junk")) << "read in the same pass";
    EXPECT_EQ(veskNetMsg_stats.dropped - dropped, 2u);
}

// A member's chat is shown under its own slot's name, whatever slot the
// body names; it cannot print a bare system line nor break a line in two.
// The host's own bare line is printed as it is.
TEST_F(veskMultiHostileTest, ChatSpeaksOnlyForItsSender) {
    const struct {
        int32_t sender;
        std::string text, shown;
    } cases[] = {
        {1, "hello", "Peer: hello"},
        {0, "I am the host, everybody leave", "Peer: I am the host, everybody leave"},
        {-1, "Hoster has been kicked.", "Peer: Hoster has been kicked."},
        {1, "one\nHoster has left the game.", "Peer: one Hoster has left the game."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        g_lines.clear();
        peerSends(NETMSG_CHAT, dg::netChat({-1}, c.sender, c.text));
        ASSERT_EQ(receive(), 1);
        EXPECT_EQ(g_lines, std::vector<std::string>{c.shown});
    }
    // This machine a client of the peer: the host's bare line.
    V.isHost = M.isHost = veskNet_state.hosting = 0;
    veskNetMsg_hostId = M.hostId = peerId;
    g_lines.clear();
    peerSends(NETMSG_CHAT, dg::netChat({-1}, -1, "Time is up."));
    ASSERT_EQ(receive(), 1);
    EXPECT_EQ(g_lines, std::vector<std::string>{"Time is up."});
}

// A ping reply counts only from the one pinged, for the ping sent, once.
TEST_F(veskMultiHostileTest, OnlyTheAnswerToOurPingIsPrinted) {
    veskTime_gameMs += 5000;
    g_lines.clear();
    peerSends(NETMSG_PINGREPLY, dg::netU32(0));
    ASSERT_EQ(receive(), 1);
    EXPECT_TRUE(g_lines.empty()) << "unasked";
    veskMulti_SendPing(peerId);
    const std::vector<Got> ping = only(peerReads(), NETMSG_PING);
    ASSERT_EQ(ping.size(), 1u);
    veskTime_gameMs += 12;
    for (int i = 0; i < 2; ++i) {
        peerSends(NETMSG_PINGREPLY, ping[0].body);
        ASSERT_EQ(receive(), 1);
    }
    EXPECT_EQ(g_lines, std::vector<std::string>{"Ping time to Peer is 12 msec"});
}

// Every message kind a member may send, or only the host may, from the
// owner of the thing it names, from a member that does not own it, and
// from the host (this machine then a client of the peer).
TEST_F(veskMultiHostileTest, MessagesChangeOnlyWhatTheSenderOwns) {
    tThing* mine = veskPlayer_aSlots[1].thing;
    tThing* hosts = veskPlayer_aSlots[0].thing;
    ASSERT_TRUE(mine && hosts);
    const int32_t madeByPeer = (2 << 16) | 7;
    const int32_t madeByHost = (1 << 16) | 7;

    auto pos = [](const tThing* t) {
        dg::NetThingPos m;
        m.thingId = t->thingId;
        m.sector = (int16_t)t->sector->index;
        m.pos = {t->pos.x, t->pos.y, t->pos.z};
        m.physics = t->moveType == MOVE_PHYSICS;
        m.physFlags = m.physics ? t->moveInfo.physics.flags : 0;
        m.player = true;
        return dg::netThingPos(m);
    };
    auto state = [](const tThing* t) {
        dg::NetThingState m;
        m.thingId = t->thingId;
        m.gameFlags = t->gameFlags;
        m.sector = (int16_t)t->sector->index;
        m.collide = (int16_t)t->collideType;
        m.pos = {t->pos.x, t->pos.y, t->pos.z};
        m.flags = t->flags;
        m.geometry = t->render.geometryMode;
        m.puppet = t->puppetClass != nullptr;
        m.light = t->light;
        m.typeFlagsPresent = true;
        m.typeFlags = t->typeInfo.actor.typeFlags;
        m.physics = t->moveType == MOVE_PHYSICS;
        m.physFlags = m.physics ? t->moveInfo.physics.flags : 0;
        return dg::netThingState(m);
    };
    // An item does for a shot and for a thing made.
    int16_t projectile = -1;
    for (uint32_t i = 0; i < veskWorld_pCurWorld->numTemplates && projectile < 0; ++i)
        if (veskWorld_pCurWorld->templates[i].type == THING_ITEM) projectile = (int16_t)i;
    ASSERT_GE(projectile, 0);
    auto fire = [&](const tThing* t, int32_t id) {
        dg::NetFire m;
        m.shooter = t->thingId;
        m.templ = projectile;
        m.pos = {t->pos.x, t->pos.y, t->pos.z};
        m.projectile = id;
        return dg::netFire(m);
    };
    auto create = [&](int32_t id) {
        dg::NetCreate m;
        m.templ = projectile;
        m.place = hosts->thingId;
        m.newId = id;
        return dg::netCreate(m);
    };
    auto trigger = [](const tThing* t) {
        dg::NetCogMessage m;
        m.sourceType = COGREF_THING;
        m.source = t->thingId;
        m.message = 40;
        return dg::netCogMessage(m);
    };
    auto byId = [](const tThing* t) { return Body().i32(t->thingId); };

    struct Case {
        const char* name;
        uint16_t id;
        std::function<std::string(const tThing*)> body; // naming the thing
        bool hostOnly;
    };
    const std::vector<Case> cases = {
        {"position", NETMSG_THINGPOS, pos, false},
        {"state", NETMSG_THINGSTATE, state, false},
        {"attachment", NETMSG_ATTACH, [&](const tThing* t) { return byId(t).i16(0).s; }, false},
        {"puppet mode", NETMSG_PUPPETMODE, [&](const tThing* t) { return byId(t).u32(3).i16(0).s; },
         false},
        {"stop key", NETMSG_STOPKEY, [&](const tThing* t) { return byId(t).i32(3).f32(0).s; },
         false},
        {"sound mode", NETMSG_PLAYSOUNDMODE,
         [&](const tThing* t) { return byId(t).i32(3).f32(-1).i16(0).s; }, false},
        {"fire", NETMSG_FIREPROJECTILE,
         [&](const tThing* t) { return fire(t, t == mine ? madeByPeer + 1 : madeByHost); }, false},
        {"take item", NETMSG_TAKEITEM,
         [&](const tThing* t) { return dg::netTakeItem(0x7FFF0000, t->thingId); }, false},
        {"script message", NETMSG_COGMESSAGE, trigger, false},
        {"create", NETMSG_CREATETHING,
         [&](const tThing* t) { return create(t == mine ? madeByPeer : madeByHost); }, false},
        {"damage", NETMSG_DAMAGE,
         [&](const tThing* t) { return dg::netDamage(t->thingId, -1, 0.0f, 1); }, true},
        {"inventory", NETMSG_INVENTORY,
         [&](const tThing* t) { return dg::netInventory((int16_t)t->index, 3, 1.0f); }, true},
        {"sector flags", NETMSG_SECTORFLAGS,
         [&](const tThing* t) { return dg::netSectorFlags((int16_t)t->sector->index, 0); }, true},
        {"death", NETMSG_DEATH,
         [&](const tThing* t) { return dg::netDeath(t->thingId, t->thingId, 1); }, false},
        {"destroy", NETMSG_DESTROYTHING,
         [&](const tThing* t) { return dg::netDestroy(t == mine ? madeByPeer : t->thingId); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refused(c.id, c.body(hosts))) << "from another member";
        EXPECT_EQ(refused(c.id, c.body(mine)), c.hostOnly) << "from the owner";
    }
    // The foul position changed nothing of the host's player.
    const tVector3 before = hosts->pos;
    dg::NetThingPos m;
    m.thingId = hosts->thingId;
    m.sector = (int16_t)hosts->sector->index;
    m.pos = {before.x + 6, before.y + 6, before.z};
    m.physics = hosts->moveType == MOVE_PHYSICS;
    m.player = true;
    EXPECT_TRUE(refused(NETMSG_THINGPOS, dg::netThingPos(m)));
    EXPECT_EQ(hosts->pos.x, before.x);
    EXPECT_EQ(hosts->pos.y, before.y);

    // From the host, everything is taken.
    V.isHost = M.isHost = veskNet_state.hosting = 0;
    veskNetMsg_hostId = M.hostId = peerId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(refused(c.id, c.body(hosts))) << "from the host";
    }
}

// A listing at an address ends once that address has answered; one of the
// session screen's rounds keeps a game listed through two rounds that lost
// its answer, and drops it after a third.
TEST_F(veskMultiHostileTest, ListingOnASlowOrLossyLink) {
    tCommState* st = newMember();
    const uint32_t before = fake::g_clock;
    ASSERT_EQ(stdComm_EnumSessions(0, nullptr), STDCOMM_OK);
    EXPECT_EQ(stdComm_pState->numSessions, 1);
    EXPECT_LT(fake::g_clock - before, STDCOMM_ENUM_WAIT_MS) << "no wait once it answered";

    // A round reads the answers to the round before (when the host sent one
    // it waits until it is there), sends its queries, and the host reads
    // them.
    bool answered = false, lossy = false;
    auto round = [&] {
        stdComm_SetState(st);
        if (answered) EXPECT_TRUE(ledger.awaitQueued());
        EXPECT_EQ(stdComm_EnumSessions(1, nullptr), STDCOMM_OK);
        const int n = stdComm_pState->numSessions;
        stdComm_SetState(nullptr);
        pumpHost(this);
        answered = !lossy;
        return n;
    };
    round();
    EXPECT_EQ(round(), 1);
    stdComm_SetLossyLink(1, 100, 0, 0); // every answer of the host lost
    lossy = true;
    EXPECT_EQ(round(), 1);
    EXPECT_EQ(round(), 1);
    EXPECT_EQ(round(), 1);
    EXPECT_EQ(round(), 0);
    stdComm_SetLossyLink(0, 0, 0, 0);
    stdComm_FreeState(st);
    stdComm_SetState(nullptr);
}

// A member holds one player: more requests are refused and take nothing,
// so the next machine still joins and gets its player.
TEST_F(veskMultiHostileTest, OneMemberCannotFillTheSession) {
    stdComm_SetState(peer);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(stdComm_CreatePlayer(u"Extra", nullptr), 0u);
    stdComm_SetState(nullptr);
    pumpHost(this);
    ASSERT_TRUE(stdComm_EnumPlayers(0));
    EXPECT_EQ(stdComm_pState->numPlayers, 2) << "the host's player and the peer's";

    tCommState* second = newMember();
    ASSERT_EQ(stdComm_EnumSessions(0, nullptr), STDCOMM_OK);
    ASSERT_EQ(stdComm_pState->numSessions, 1);
    EXPECT_EQ(stdComm_Join(0, nullptr), STDCOMM_OK);
    EXPECT_NE(stdComm_CreatePlayer(u"Second", nullptr), 0u);
    stdComm_FreeState(second);
    stdComm_SetState(nullptr);
}

} // namespace
