// The join and the multiplayer rules on the sample arena, this process the
// host and a second endpoint the joiner; the session layer's own promises;
// and the rules' refusals of messages that do not fit or come from the
// wrong machine.
#include <cmath>

#include "Engine/veskSound.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskStrings.h"
#include "Engine/veskThing.h"
#include "MultiFixture.h"
#include "dgBytes.h"
#include "dgUni.h"

namespace {

using play::g_lines;
using play::veskMultiTest;

tMultiState& M = veskMulti_state;
tPlayerValues& V = veskPlayer_values;

// The whole join: status 0 at 0.25 with the ids and the player list; then
// the world item by item at the pace of the frames; then the player list
// and the acceptance that names the joiner's slot. The joiner's own
// acceptance at its begin of play announces it on the host.
TEST_F(veskMultiTest, JoinBringsTheJoinerUpToDate) {
    peerSends(NETMSG_JOINREQUEST, request("ARENA.VXL"));
    ASSERT_EQ(receive(), 1);
    std::vector<Got> got = peerReads();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0].id, NETMSG_PLAYERIDS);
    ASSERT_EQ(got[1].id, NETMSG_JOINSTATUS);
    EXPECT_EQ(u32(got[1].body, 0), JOIN_OK);
    EXPECT_EQ(f32(got[1].body, 4), 0.25f);
    EXPECT_EQ(got[2].id, NETMSG_PLAYERLIST);
    EXPECT_TRUE(M.joining);
    EXPECT_EQ(M.joinSlot, 1);

    // A repeated request while it runs: 0.5.
    peerSends(NETMSG_JOINREQUEST, request());
    ASSERT_EQ(receive(), 1);
    got = only(peerReads(), NETMSG_JOINSTATUS);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(f32(got[0].body, 4), 0.5f);

    std::vector<Got> all;
    for (int i = 0; i < 200 && M.joining; ++i) {
        veskMulti_Update(60);
        for (const Got& g : peerReads()) all.push_back(g);
    }
    ASSERT_FALSE(M.joining);
    for (const Got& g : peerReads()) all.push_back(g);
    int lasting = 0;
    const tWorld* w = veskWorld_pCurWorld;
    for (int32_t i = 0; i <= w->lastThing; ++i) {
        const tThing* t = &w->things[i];
        lasting += veskThing_IsLasting(t) && t->type != THING_WEAPON && t->type != THING_EXPLOSION;
    }
    EXPECT_EQ((int)only(all, NETMSG_THINGSTATE).size() + (int)only(all, NETMSG_THINGFULL).size(),
              lasting);
    EXPECT_EQ((int)only(all, NETMSG_THINGPOS).size(), lasting);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2].id, NETMSG_PLAYERLIST);
    const Got& accept = all.back();
    ASSERT_EQ(accept.id, NETMSG_JOINACCEPT);
    EXPECT_NE(accept.seq, 0) << "sent reliably";
    EXPECT_EQ(accept.body, dg::netJoinAccept(1, (int32_t)peerId, "Peer"));

    // A lost acceptance is sent again at once on the next request.
    peerSends(NETMSG_JOINREQUEST, request());
    ASSERT_EQ(receive(), 1);
    got = only(peerReads(), NETMSG_JOINACCEPT);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, accept.body);

    // The joiner begins play.
    play::g_messages.clear();
    peerSends(NETMSG_JOINACCEPT, dg::netJoinAccept(1, (int32_t)peerId, "Peer"), 1);
    ASSERT_EQ(receive(), 1);
    EXPECT_TRUE(veskPlayer_aSlots[1].flags & PLAYERSLOT_ACTIVE);
    EXPECT_TRUE(printed("Peer has joined the game."));
    ASSERT_FALSE(play::g_messages.empty());
    EXPECT_EQ(play::g_messages[0], "all 37 " + std::to_string(veskPlayer_aSlots[1].thing->index));
}

// The refusals, each with the state that makes it: another level, another
// checksum, a full game, another joiner, a game that ends.
TEST_F(veskMultiTest, JoinRefusals) {
    struct Case {
        const char* name;
        void (*arrange)();
        const char* level;
        uint32_t checksumDelta;
        uint32_t status;
    };
    static const Case kCases[] = {
        {"level", [] {}, "level1.vxl", 0, JOIN_WRONG_LEVEL},
        {"checksum", [] {}, "arena.vxl", 1, JOIN_BAD_CHECKSUM},
        {"full",
         [] {
             for (int i = 1; i < V.numSlots; ++i) veskPlayer_aSlots[i].netId = 900 + i;
         },
         "arena.vxl", 0, JOIN_FULL},
        {"busy",
         [] {
             M.joining = 1;
             M.joinerId = 777;
         },
         "arena.vxl", 0, JOIN_BUSY},
        {"ending", [] { veskMulti_SetGameEnd(veskTime_gameMs + 5000, GAMEEND_LEAVE); }, "arena.vxl",
         0, JOIN_ENDING},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        peerSends(NETMSG_JOINREQUEST, dg::netJoinRequest(c.level, "Peer", "",
                                                         veskNet_state.checksum + c.checksumDelta));
        ASSERT_EQ(receive(), 1);
        const std::vector<Got> got = only(peerReads(), NETMSG_JOINSTATUS);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(u32(got[0].body, 0), c.status);
        // Nothing was reserved for the joiner.
        EXPECT_TRUE(!M.joining || M.joinerId == 777);
        for (int i = 1; i < V.numSlots; ++i) veskPlayer_aSlots[i].netId = 0;
        M.joining = 0, M.joinerId = 0;
        M.endKind = GAMEEND_NONE;
    }
}

// One item per 60 ms of frame time: a 130 ms frame sends two and keeps
// 10 ms for the next; a pending game end cancels the join with status 3.
TEST_F(veskMultiTest, JoinPacingAndCancel) {
    peerSends(NETMSG_JOINREQUEST, request());
    ASSERT_EQ(receive(), 1);
    peerReads();
    // The arena has no changed surfaces or sectors: things come first.
    veskMulti_Update(130);
    EXPECT_EQ(M.joinAccum, 10u);
    std::vector<Got> got = peerReads();
    EXPECT_EQ(only(got, NETMSG_THINGPOS).size(), 2u);
    veskMulti_Update(50);
    EXPECT_EQ(M.joinAccum, 0u);
    EXPECT_EQ(only(peerReads(), NETMSG_THINGPOS).size(), 1u);

    veskMulti_SetGameEnd(veskTime_gameMs + 5000, GAMEEND_LEAVE);
    veskMulti_Update(60);
    EXPECT_FALSE(M.joining);
    got = only(peerReads(), NETMSG_JOINSTATUS);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(u32(got[0].body, 0), JOIN_ENDING);
}

// The peer in slot 1 as if it had joined.
void seatPeer(uint32_t id) {
    ASSERT_EQ(veskPlayer_JoinSlot(1, id), 1);
    stdString_WideCopy(veskPlayer_aSlots[1].name, 16, u"Peer");
    veskPlayer_aSlots[1].lastHeard = veskTime_gameMs;
}

// 45000 ms of silence: the host puts the player out and tells it so.
TEST_F(veskMultiTest, SilentPlayerIsDropped) {
    seatPeer(peerId);
    veskTime_gameMs += VESKMULTI_SILENCE_MS;
    veskMulti_Tick(0, nullptr);
    EXPECT_TRUE(veskPlayer_aSlots[1].flags & PLAYERSLOT_ACTIVE) << "not yet";
    veskTime_gameMs += 1;
    veskMulti_Tick(0, nullptr);
    EXPECT_FALSE(veskPlayer_aSlots[1].flags & PLAYERSLOT_ACTIVE);
    EXPECT_TRUE(printed("Peer has left the game."));
    const std::vector<Got> leave = only(peerReads(), NETMSG_LEAVE);
    ASSERT_EQ(leave.size(), 1u);
    EXPECT_EQ(leave[0].body, dg::netU32(peerId));
}

// This machine as a client of the peer: a silent host ends its game 5000
// ms later; a leave naming us from anyone but the host changes nothing.
TEST_F(veskMultiTest, SilentHostEndsTheClientsGame) {
    V.isHost = M.isHost = 0;
    veskNetMsg_hostId = M.hostId = peerId;
    veskPlayer_aSlots[0].netId = peerId;
    stdString_WideCopy(veskPlayer_aSlots[0].name, 16, u"Boss");
    veskPlayer_aSlots[0].lastHeard = veskTime_gameMs;
    EXPECT_EQ(handle(NETMSG_LEAVE, dg::netU32(veskNet_state.localId), peerId + 1), 0);
    EXPECT_EQ(M.endKind, GAMEEND_NONE);

    veskTime_gameMs += VESKMULTI_SILENCE_MS + 1;
    veskMulti_Tick(0, nullptr);
    EXPECT_TRUE(printed("Boss has left the game."));
    EXPECT_TRUE(printed("The host has left the game."));
    EXPECT_EQ(M.endKind, GAMEEND_LEAVE);
    EXPECT_EQ(M.endTime, veskTime_gameMs + VESKMULTI_END_DELAY_MS);
    veskMain_state.mode = ENGINE_MODE_RUNNING;
    veskTime_gameMs += VESKMULTI_END_DELAY_MS - 1;
    veskMulti_Update(20);
    EXPECT_EQ(veskMain_state.mode, ENGINE_MODE_RUNNING);
    veskTime_gameMs += 1;
    veskMulti_Update(20);
    EXPECT_EQ(veskMain_state.mode, ENGINE_MODE_ENDED);
}

// What the session layer promises: one connection at a time, nothing sent
// to nobody, the list at once to a new player on the host and nothing on
// a client, the session's seed on the joiner, and the checksum it makes.
TEST_F(veskMultiTest, SessionLayer) {
    EXPECT_EQ(veskNet_OpenConnection(0), STDCOMM_ERR_GENERIC);

    const uint32_t sent = veskNetMsg_stats.datagramsSent;
    tNetMsg m{};
    m.id = NETMSG_PING;
    EXPECT_EQ(veskNet_SendRaw(&m, -1), 1);
    EXPECT_EQ(veskNetMsg_stats.datagramsSent, sent) << "only the local slot plays";

    veskNet_HandleNotice(STDCOMM_RECV_PLAYERCREATED, peerId);
    std::vector<Got> got = peerReads();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, NETMSG_PLAYERLIST);
    veskNet_state.hosting = 0;
    veskNet_HandleNotice(STDCOMM_RECV_PLAYERCREATED, peerId);
    EXPECT_TRUE(peerReads().empty());
    veskNet_state.hosting = 1;

    const tCommSession s = peerSession();
    EXPECT_EQ(s.user1, veskNet_state.seed);
    EXPECT_EQ(s.user3Low & 0xFFFFu, VESKNET_VERSION);
    EXPECT_EQ(veskWorld_Checksum(veskWorld_pCurWorld, s.user1), veskNet_state.checksum);
    EXPECT_NE(veskWorld_Checksum(veskWorld_pCurWorld, s.user1 + 1), veskNet_state.checksum);
    // The peer knows the host's player from the roster.
    stdComm_SetState(peer);
    EXPECT_EQ(veskNet_FindHostId(), veskNet_state.localId);
    stdComm_SetState(nullptr);
}

TEST(veskNetSeedTest, ScaledAndSaturated) {
    EXPECT_EQ(veskNet_SeedFromRandom(0), 0u);
    EXPECT_EQ(veskNet_SeedFromRandom(32767), 0xFFFFFFFFu);
    EXPECT_EQ(veskNet_SeedFromRandom(16384), (uint32_t)(16384.0 / 32767.0 * 4294967296.0));
}

// Kills, deaths and suicides, and the scores they make.
TEST_F(veskMultiTest, KillsAndScores) {
    seatPeer(peerId);
    tPlayerInfo& host = veskPlayer_aSlots[0];
    tPlayerInfo& guest = veskPlayer_aSlots[1];
    stdString_WideCopy(host.name, 16, u"Hoster");
    tThing* hostThing = host.thing;
    tThing* guestThing = guest.thing;

    veskMulti_ReportKill(&guest, guestThing, hostThing);
    EXPECT_TRUE(printed("Peer was killed by Hoster."));
    EXPECT_EQ(guest.killed, 1);
    EXPECT_EQ(host.kills, 1);
    EXPECT_EQ(host.score, 1);

    veskMulti_ReportKill(&guest, guestThing, guestThing);
    EXPECT_EQ(guest.suicides, 1);
    EXPECT_EQ(guest.score, -1);

    // A trap, and a shot whose player has left: plain deaths.
    tThing trap{};
    trap.type = THING_COG;
    veskMulti_ReportKill(&host, hostThing, &trap);
    EXPECT_TRUE(printed("Hoster died."));
    EXPECT_EQ(host.suicides, 1);
    g_lines.clear();
    veskPlayer_FreeSlot(1);
    veskMulti_ReportKill(&host, hostThing, guestThing);
    EXPECT_TRUE(printed("Hoster died."));
    EXPECT_EQ(host.suicides, 2);
    EXPECT_EQ(guest.kills, 0);

    // Teams: a team outside 0..4 adds to none; scripts keeping the scores
    // leave them alone but the list still goes out.
    M.gameFlags = MULTI_TEAMS;
    host.team = 2;
    guest.team = 7;
    guest.kills = 5;
    veskMulti_CheckScoreLimit();
    EXPECT_EQ(M.teamScores[2], host.score);
    for (int t : {0, 1, 3, 4}) EXPECT_EQ(M.teamScores[t], 0);
    M.gameFlags |= MULTI_SCRIPT_SCORES;
    M.listRequest = 0;
    host.score = 42;
    veskMulti_CheckScoreLimit();
    EXPECT_EQ(host.score, 42);
    EXPECT_EQ(M.listRequest, 1);
}

// The host's own player falling to death tells the others it is a player
// death (kind 1), through the sender the game installs: they run the
// player's death, not an actor kill.
TEST_F(veskMultiTest, TheLocalPlayersDeathGoesOutAsAPlayerDeath) {
    seatPeer(peerId);
    peerReads();
    tThing* mine = veskPlayer_aSlots[0].thing;
    ASSERT_NE(mine, nullptr);
    veskPlayer_Die(mine);
    const std::vector<Got> got = only(peerReads(), NETMSG_DEATH);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, dg::netDeath(mine->thingId, mine->thingId, 1));
}

// The score limit ends the game on the host and tells everybody.
TEST_F(veskMultiTest, ScoreLimit) {
    seatPeer(peerId);
    M.gameFlags = MULTI_SCORE_LIMIT;
    M.scoreLimit = 2;
    veskPlayer_aSlots[0].kills = 2;
    veskMulti_CheckScoreLimit();
    EXPECT_EQ(M.gameOver, 1);
    EXPECT_TRUE(printed("The score limit is reached."));
    const std::vector<Got> chat = only(peerReads(), NETMSG_CHAT);
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0].body, dg::netChat({-1}, -1, "The score limit is reached."));
}

// Translated texts used as formats must hold exactly their conversions;
// any other is shown as it stands with the names after it.
TEST_F(veskMultiTest, TextsWithOtherConversionsArePlain) {
    ASSERT_EQ(dg::writeFile(tempPath("misc/veskStrings.uni"),
                            dg::uniTable({{"%s_WAS_KILLED_BY_%s", 0, "%s got %d"},
                                          {"%s_DIED", 0, "%s %s down"},
                                          {"%s_SAYS_%s", 0, "%n%s"},
                                          {"%s_HAS_LEFT_THE_GAME", 0, "gone: %s"}})),
              1);
    veskStrings_Shutdown();
    ASSERT_EQ(veskStrings_Startup(), 1);
    seatPeer(peerId);
    tPlayerInfo& host = veskPlayer_aSlots[0];
    stdString_WideCopy(host.name, 16, u"Hoster");
    g_lines.clear();
    veskMulti_ReportKill(&veskPlayer_aSlots[1], veskPlayer_aSlots[1].thing, host.thing);
    veskMulti_ReportKill(&host, host.thing, nullptr);
    EXPECT_EQ(handle(NETMSG_CHAT, dg::netChat({-1}, 1, "%x%n"), peerId), 1);
    veskMulti_Depart(1);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"%s got %d Peer Hoster", "%s %s down Hoster",
                                                 "%n%s Peer %x%n", "gone: Peer"}));
}

// Chat: a line to everybody printed with its sender's name, one for
// another slot ignored, and a taunt played at its sender's thing.
TEST_F(veskMultiTest, Chat) {
    seatPeer(peerId);
    EXPECT_EQ(handle(NETMSG_CHAT, dg::netChat({-1}, 1, "hello"), peerId), 1);
    EXPECT_TRUE(printed("Peer: hello"));
    g_lines.clear();
    EXPECT_EQ(handle(NETMSG_CHAT, dg::netChat({1}, 1, "not for you"), peerId), 1);
    EXPECT_TRUE(g_lines.empty());
    // A bare line is the host's alone: a member's is shown under its name.
    EXPECT_EQ(handle(NETMSG_CHAT, dg::netChat({0}, -1, "plain"), peerId), 1);
    EXPECT_TRUE(printed("Peer: plain"));

    g_lines.clear();
    EXPECT_EQ(handle(NETMSG_CHAT, dg::netChat({-1}, 1, "hum.WAV"), peerId), 1);
    EXPECT_TRUE(g_lines.empty());
    EXPECT_TRUE(veskSoundMixer_FindPlaying(veskPlayer_aSlots[1].thing, veskSound_Find("hum.wav")));

    veskMulti_SendChat(std::string(300, 'x').c_str(), -1, 0);
    const std::vector<Got> sent = only(peerReads(), NETMSG_CHAT);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, dg::netChat({-1}, 0, std::string(127, 'x')));
}

// Ping and reply: the reply that carries the stored time prints it.
TEST_F(veskMultiTest, Ping) {
    seatPeer(peerId);
    veskMulti_SendPing(peerId);
    std::vector<Got> got = only(peerReads(), NETMSG_PING);
    ASSERT_EQ(got.size(), 1u);
    veskTime_gameMs += 35;
    g_lines.clear();
    EXPECT_EQ(handle(NETMSG_PINGREPLY, dg::netU32(u32(got[0].body, 0) + 1), peerId), 1);
    EXPECT_TRUE(g_lines.empty());
    EXPECT_EQ(handle(NETMSG_PINGREPLY, got[0].body, peerId), 1);
    EXPECT_TRUE(printed("Ping time to Peer is 35 msec"));
    EXPECT_EQ(handle(NETMSG_PING, dg::netU32(1234), peerId), 1);
    got = only(peerReads(), NETMSG_PINGREPLY);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, dg::netU32(1234));
}

// The console's network commands reach the rules: "ping" sends to the
// named player and "tick" changes the rate the updates run at.
TEST_F(veskMultiTest, ConsoleCommandsReachTheRules) {
    seatPeer(peerId);
    ASSERT_EQ(veskConsole_Startup(64), 1);
    char ping[] = "ping Peer";
    EXPECT_EQ(veskConsole_Execute(ping), 1);
    EXPECT_EQ(only(peerReads(), NETMSG_PING).size(), 1u);
    char tick[] = "tick 250";
    EXPECT_EQ(veskConsole_Execute(tick), 1);
    EXPECT_EQ(M.tickRate, 250u);
    veskConsole_Shutdown();
}

// Messages that do not fit or come from the wrong machine are refused
// whole: nothing of the slots, the names or the game changes.
TEST_F(veskMultiTest, RefusedMessages) {
    seatPeer(peerId);
    const uint32_t host = veskNet_state.localId;
    const std::string longName(16, 'n');
    dg::NetListEntry ok{PLAYERSLOT_OPEN | PLAYERSLOT_ACTIVE | PLAYERSLOT_ID_KNOWN, 5, "x", 1};
    dg::NetListEntry badTeam = ok;
    badTeam.team = 5;
    dg::NetListEntry badName = ok;
    badName.name = longName;
    std::string longChat = dg::netChat({-1}, 1, std::string(128, 'c'));
    struct Case {
        const char* name;
        uint16_t id;
        std::string body;
        bool asClient; // this machine a client of the peer
        uint32_t sender;
    };
    const uint32_t other = peerId + 50;
    const std::vector<Case> cases = {
        {"player ids too many", NETMSG_PLAYERIDS, dg::netPlayerIds(std::vector<uint32_t>(33, 1)),
         true, peerId},
        {"player ids short", NETMSG_PLAYERIDS, dg::netPlayerIds({1, 2}, 3), true, peerId},
        {"list from a client", NETMSG_PLAYERLIST, dg::netPlayerList(0, other, {ok}), true, other},
        {"list on the host", NETMSG_PLAYERLIST, dg::netPlayerList(0, host, {ok}), false, peerId},
        {"list past the level's players", NETMSG_PLAYERLIST,
         dg::netPlayerList(0, peerId, std::vector<dg::NetListEntry>(5, ok)), true, peerId},
        {"list entry cut", NETMSG_PLAYERLIST, dg::netPlayerList(0, peerId, {ok}).substr(0, 10 + 20),
         true, peerId},
        {"list entry long", NETMSG_PLAYERLIST, dg::netPlayerList(0, peerId, {ok}) + "z", true,
         peerId},
        {"list name without end", NETMSG_PLAYERLIST, dg::netPlayerList(0, peerId, {badName}), true,
         peerId},
        {"list team 5", NETMSG_PLAYERLIST, dg::netPlayerList(0, peerId, {badTeam}), true, peerId},
        {"chat recipients past the data", NETMSG_CHAT, dg::netChat({-1}, 1, "hi").substr(0, 6),
         false, peerId},
        {"chat recipient 32", NETMSG_CHAT, dg::netChat({32}, 1, "hi"), false, peerId},
        {"chat recipient -2", NETMSG_CHAT, dg::netChat({-2}, 1, "hi"), false, peerId},
        {"chat negative count", NETMSG_CHAT, std::string("\xff\xff", 2) + dg::netU32(0), false,
         peerId},
        {"chat sender past the slots", NETMSG_CHAT, dg::netChat({-1}, 4, "hi"), false, peerId},
        {"chat size 0", NETMSG_CHAT, dg::netChat({-1}, 1, "", 0), false, peerId},
        {"chat size 129", NETMSG_CHAT, longChat, false, peerId},
        {"chat without end", NETMSG_CHAT, dg::netChat({-1}, 1, "abc", 3), false, peerId},
        {"chat size past the data", NETMSG_CHAT, dg::netChat({-1}, 1, "ab", 10), false, peerId},
        {"request name without end", NETMSG_JOINREQUEST,
         dg::netJoinRequest("arena.vxl", longName, "", 0), false, peerId},
        {"request level without end", NETMSG_JOINREQUEST,
         dg::netJoinRequest(std::string(32, 'a'), "n", "", 0), false, peerId},
        {"request short", NETMSG_JOINREQUEST, request().substr(0, 131), false, peerId},
        {"accept slot past the count", NETMSG_JOINACCEPT, dg::netJoinAccept(4, (int)other, "o"),
         true, peerId},
        {"accept name without end", NETMSG_JOINACCEPT, dg::netJoinAccept(2, (int)other, longName),
         true, peerId},
        {"accept for another by a client", NETMSG_JOINACCEPT, dg::netJoinAccept(2, (int)other, "o"),
         false, peerId},
        {"accept of another slot by its player", NETMSG_JOINACCEPT,
         dg::netJoinAccept(2, (int)peerId, "o"), false, peerId},
        {"leave from a client", NETMSG_LEAVE, dg::netU32(host), false, peerId},
        {"ping short", NETMSG_PING, "abc", false, peerId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V.isHost = M.isHost = veskNet_state.hosting = !c.asClient;
        veskNetMsg_hostId = M.hostId = c.asClient ? peerId : host;
        if (c.asClient) veskMain_state.submodeFlags |= ENGINE_SUBMODE_PAUSED;
        tPlayerInfo before[VESKPLAYER_MAX_SLOTS];
        memcpy(before, veskPlayer_aSlots, sizeof before);
        const int numSlots = V.numSlots;
        const uint32_t flags = M.gameFlags;
        g_lines.clear();
        EXPECT_EQ(handle(c.id, c.body, c.sender), 0);
        EXPECT_EQ(memcmp(before, veskPlayer_aSlots, sizeof before), 0);
        EXPECT_EQ(V.numSlots, numSlots);
        EXPECT_EQ(M.gameFlags, flags);
        EXPECT_TRUE(g_lines.empty());
        EXPECT_TRUE(veskMain_state.submodeFlags & ENGINE_SUBMODE_MULTIPLAYER);
        veskMain_state.submodeFlags &= ~ENGINE_SUBMODE_PAUSED;
        EXPECT_EQ(M.endKind, GAMEEND_NONE);
    }
    EXPECT_TRUE(peerReads().empty()) << "no answer to a refused message";
}

// A player list from the host: slots, names and scores taken; a slot
// that became active is announced, one that lost its id departs; a slot
// the level has no player thing for never plays.
TEST_F(veskMultiTest, PlayerListOnAClient) {
    V.isHost = M.isHost = 0;
    veskNetMsg_hostId = M.hostId = peerId;
    const uint32_t me = veskNet_state.localId;
    const uint32_t both = PLAYERSLOT_OPEN | PLAYERSLOT_ACTIVE | PLAYERSLOT_ID_KNOWN;
    dg::NetListEntry boss{both, peerId, "Boss", 1, 3, 1, 0, 3};
    dg::NetListEntry mine{both, me, "Me", 2};
    dg::NetListEntry third{both, 4444, "Third", 1};
    dg::NetListEntry open{PLAYERSLOT_OPEN};
    EXPECT_EQ(
        handle(NETMSG_PLAYERLIST,
               dg::netPlayerList(MULTI_TEAMS, peerId, {boss, mine, third, open}, {0, 7, 2, 0, 0}),
               peerId),
        1);
    EXPECT_EQ(V.numSlots, 4);
    EXPECT_EQ(V.gameFlags, MULTI_TEAMS);
    EXPECT_EQ(veskPlayer_aSlots[0].netId, peerId);
    EXPECT_EQ(veskPlayer_aSlots[0].kills, 3);
    EXPECT_EQ(veskPlayer_aSlots[0].score, 3);
    EXPECT_EQ(M.teamScores[1], 7);
    EXPECT_TRUE(printed("Third has joined the game."));
    EXPECT_TRUE(veskPlayer_aSlots[2].flags & PLAYERSLOT_ACTIVE);

    g_lines.clear();
    EXPECT_EQ(
        handle(NETMSG_PLAYERLIST, dg::netPlayerList(0, peerId, {boss, mine, open, open}), peerId),
        1);
    EXPECT_TRUE(printed("Third has left the game."));
    EXPECT_FALSE(veskPlayer_aSlots[2].flags & PLAYERSLOT_ACTIVE);

    // The arena has four player things: a list that names a fifth slot is
    // more than the level holds.
    EXPECT_EQ(M.levelSlots, 4);
}

} // namespace
