#include "Platform/stdComm.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CommLedger.h"
#include "General/stdString.h"
#include "Platform/stdCommProto.h"
#include "TestHost.h"
#include "dgComm.h"

namespace {

uint32_t g_now;
uint32_t fakeClock() {
    return g_now;
}

struct Event {
    int result;
    uint32_t from;
    std::string data;
};

std::string bytes(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = (char)(i * 7 + seed);
    return s;
}

commledger::Ledger* g_ledger; // the running test's

// Everything the receive of the state in use gives until every datagram sent
// to the state has come and been read.
std::vector<Event> drain() {
    std::vector<Event> out;
    g_ledger->drain([&] {
        uint32_t from = 0, size = STDCOMM_MAX_MESSAGE;
        std::string buf(size, '\0');
        int r = stdComm_Receive(&from, buf.data(), &size);
        if (r == STDCOMM_RECV_NONE) return false;
        buf.resize(r == 0 ? size : 0);
        out.push_back({r, from, buf});
        return true;
    });
    return out;
}

// A plain socket on 127.0.0.1 that is nobody's member.
int rawSocket() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

void sendRawTo(int fd, int port, const std::string& data) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              (ssize_t)data.size());
    g_ledger->sentTo(port);
}

std::string utf16le(const char16_t* text) {
    std::string s;
    for (; *text; ++text) s += (char)(*text & 0xFF), s += (char)(*text >> 8);
    return s;
}

struct Capture {
    std::vector<std::string> all;  // every datagram either way
    std::vector<std::string> data; // outgoing game datagrams
};

void captureTap(void* user, int outgoing, uint32_t, uint16_t, const uint8_t* data, size_t size) {
    auto* c = static_cast<Capture*>(user);
    std::string d(reinterpret_cast<const char*>(data), size);
    c->all.push_back(d);
    if (outgoing && size > 5 && data[5] == STDCOMMPROTO_DATA) c->data.push_back(d);
}

tCommSession sampleSession(const char16_t* password, int maxPlayers) {
    tCommSession s{};
    stdString_WideCopy(s.name, 32, u"abc");
    strcpy(s.text1, "x");
    strcpy(s.text2, "y");
    if (password) stdString_WideCopy(s.password, 32, password);
    s.maxPlayers = maxPlayers;
    s.flags = STDCOMM_SESSION_MIGRATEHOST;
    s.user1 = 0x11111111;
    s.user2 = 10;
    s.user3Low = 0xFFFF2222; // only the low half counts
    s.user3High = 0x3333;
    s.user4 = 0x44444444;
    return s;
}

// One host and any number of clients in this process, on 127.0.0.1, with
// the clock in the test's hands. While a client waits for the host, the wait
// hook moves the clock on and runs the host's receive, keeping what it gave.
class stdCommTest : public HostTest {
protected:
    tCommState* host = nullptr;
    std::vector<tCommState*> clients;
    std::vector<Event> hostEvents;
    int hostPort = 0;
    uint32_t hostPlayer = 0;
    Capture cap;               // lives until the states are freed: their goodbyes pass the tap
    commledger::Ledger ledger; // every state's datagrams, counted

    void SetUp() override {
        HostTest::SetUp();
        g_ledger = &ledger;
        g_now = 100000;
        hs->clockMs = fakeClock;
        host = makeEndpoint();
    }

    void TearDown() override {
        for (tCommState* c : clients) stdComm_FreeState(c);
        stdComm_FreeState(host);
        stdComm_SetState(nullptr);
        HostTest::TearDown();
    }

    tCommState* makeEndpoint() {
        tCommState* s = stdComm_NewState();
        stdComm_SetState(s);
        EXPECT_EQ(stdComm_Startup(), 1);
        ledger.watch();
        EXPECT_EQ(stdComm_SetPort(0), 1);
        EXPECT_EQ(stdComm_InitConnection(0), STDCOMM_OK);
        return s;
    }

    // The host reads all that was sent to it. The clock moves on only when
    // nothing sent to the waiting client is still on its way: an answer is
    // never late by the clock, however busy the machine.
    static void pumpHost(void* user) {
        auto* t = static_cast<stdCommTest*>(user);
        tCommState* waiting = stdComm_SetState(t->host);
        for (const Event& e : drain()) t->hostEvents.push_back(e);
        stdComm_SetState(waiting);
        if (!t->ledger.awaitQueued()) g_now += 20;
    }

    tCommState* makeClient() {
        tCommState* c = makeEndpoint();
        stdComm_SetWaitHook(pumpHost, this);
        clients.push_back(c);
        return c;
    }

    void hostSession(const char16_t* password = nullptr, int maxPlayers = 8,
                     bool withPlayer = true) {
        stdComm_SetState(host);
        tCommSession s = sampleSession(password, maxPlayers);
        ASSERT_EQ(stdComm_Host(&s), STDCOMM_OK);
        hostPort = stdComm_GetLocalPort();
        ASSERT_NE(hostPort, 0);
        if (withPlayer) {
            hostPlayer = stdComm_CreatePlayer(u"Host", u"The Host");
            ASSERT_NE(hostPlayer, 0u);
        }
    }

    // Lists the host's session on the current (client) state, synchronously.
    void listSessions() {
        std::string target = "127.0.0.1:" + std::to_string(hostPort);
        ASSERT_EQ(stdComm_SetEnumTargets(target.c_str(), 0), 1);
        ASSERT_EQ(stdComm_EnumSessions(0, nullptr), STDCOMM_OK);
        ASSERT_EQ(stdComm_pState->numSessions, 1);
    }

    int join(tCommState* c, const char16_t* password) {
        stdComm_SetState(c);
        listSessions();
        return stdComm_Join(0, password);
    }

    // A client that joined and created its player.
    uint32_t joinedClient(tCommState** out, const char16_t* password = nullptr,
                          const char16_t* name = u"Guest") {
        tCommState* c = makeClient();
        *out = c;
        EXPECT_EQ(join(c, password), STDCOMM_OK);
        uint32_t id = stdComm_CreatePlayer(name, nullptr);
        EXPECT_NE(id, 0u);
        return id;
    }

    std::vector<Event> drainOf(tCommState* s) {
        stdComm_SetState(s);
        return drain();
    }

    int localPort(tCommState* s) {
        stdComm_SetState(s);
        return stdComm_GetLocalPort();
    }

    tCommStats statsOf(tCommState* s) {
        stdComm_SetState(s);
        tCommStats st;
        stdComm_GetStats(&st);
        return st;
    }
};

TEST(stdCommNameTest, SessionNameSplitsLikeTheTokenSplit) {
    struct Case {
        const char16_t* joined;
        const char16_t* name;
        const char* text1;
        const char* text2;
    } cases[] = {
        {u"abc:x:y", u"abc", "x", "y"},
        {u"abc:x", u"abc", "x", "old2"}, // missing part keeps its field
        {u"abc", u"abc", "old1", "old2"},
        {u"", u"old", "old1", "old2"},
        {u"::abc::x::y", u"abc", "x", ":y"}, // runs count as one; the third keeps ':'
        {u"abc:x:y:z", u"abc", "x", "y:z"},
        {u"ab\ncd:x", u"ab", "cd", "x"}, // a line end separates too
        {u"a:b:c\n", u"a", "b", "c"},
        {u"a:b:\n", u"a", "b", "old2"},
        {u"n:\u0416t:y", u"n", "?t", "y"}, // narrowing puts '?' above 255
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        tCommSessionDesc d{};
        stdString_WideCopy(d.name, 128, c.joined);
        tCommSession s{};
        stdString_WideCopy(s.name, 32, u"old");
        strcpy(s.text1, "old1");
        strcpy(s.text2, "old2");
        stdComm_SessionFromDesc(&d, &s);
        EXPECT_EQ(stdString_WideCompare(s.name, c.name), 0) << i;
        EXPECT_STREQ(s.text1, c.text1) << i;
        EXPECT_STREQ(s.text2, c.text2) << i;
    }

    // Parts are cut to 31 characters; user word 3 comes apart in halves.
    tCommSessionDesc d{};
    std::u16string longName(40, u'n');
    std::u16string joined = longName + u":" + std::u16string(40, u't') + u":z";
    stdString_WideCopy(d.name, 128, joined.c_str());
    d.user[2] = 0x1234ABCD;
    tCommSession s{};
    stdComm_SessionFromDesc(&d, &s);
    EXPECT_EQ(stdString_WideLength(s.name), 31);
    EXPECT_EQ(strlen(s.text1), 31u);
    EXPECT_STREQ(s.text2, "z");
    EXPECT_EQ(s.user3Low, 0xABCDu);
    EXPECT_EQ(s.user3High, 0x1234u);
}

TEST_F(stdCommTest, OneConnectionAndNoLobby) {
    stdComm_SetState(host);
    ASSERT_EQ(stdComm_pState->numConnections, 1);
    EXPECT_EQ(stdString_WideCompare(stdComm_pState->aConnections[0].name, u"UDP/IP"), 0);
    EXPECT_EQ(stdComm_InitConnection(1), STDCOMM_ERR_INVALIDPARAM);
    char16_t session[32] = u"keep", player[32] = u"keep";
    EXPECT_EQ(stdComm_GetLobbySettings(session, player), 0);
    EXPECT_EQ(stdComm_pState->lobbyResult, 0);
    uint32_t maxPlayers = 0, speed = 1, latency = 1;
    EXPECT_EQ(stdComm_GetCaps(&maxPlayers, &speed, &latency), STDCOMM_OK);
    EXPECT_EQ(maxPlayers, 32u);

    // Without a session nothing is sent and nothing waits.
    uint32_t from = 0, size = 16;
    char buf[16];
    EXPECT_EQ(stdComm_Receive(&from, buf, &size), STDCOMM_RECV_NONE);
    EXPECT_EQ(stdComm_Send(1, 0, buf, 4), 0);
    EXPECT_EQ(stdComm_GetSession(nullptr), 0);
    EXPECT_EQ(stdComm_EnumPlayers(0), 0);
    EXPECT_EQ(stdComm_SetEnumTargets("127.0.0.1:0", 0), 0); // port out of range
}

TEST_F(stdCommTest, HostPublishesJoinedNameFlagsAndUserWords) {
    hostSession(u"secret");
    tCommSession got{};
    ASSERT_EQ(stdComm_GetSession(&got), 1);
    EXPECT_EQ(stdString_WideCompare(got.name, u"abc"), 0);
    EXPECT_STREQ(got.text1, "x");
    EXPECT_STREQ(got.text2, "y");
    EXPECT_EQ(got.flags & (STDCOMM_SESSION_KEEPALIVE | STDCOMM_SESSION_NODATAMESSAGES |
                           STDCOMM_SESSION_PASSWORDREQUIRED | STDCOMM_SESSION_MIGRATEHOST),
              STDCOMM_SESSION_KEEPALIVE | STDCOMM_SESSION_NODATAMESSAGES |
                  STDCOMM_SESSION_PASSWORDREQUIRED);
    EXPECT_EQ(got.user1, 0x11111111u);
    EXPECT_EQ(got.user2, 10u);
    EXPECT_EQ(got.user3Low, 0x2222u);
    EXPECT_EQ(got.user3High, 0x3333u);
    EXPECT_EQ(got.user4, 0x44444444u);
    EXPECT_EQ(got.currentPlayers, 1);
    EXPECT_EQ(got.password[0], 0); // never read back

    // Renaming keeps the first part and drops the third.
    ASSERT_EQ(stdComm_RenameSession("z", 6), 1);
    tCommSession renamed{};
    ASSERT_EQ(stdComm_GetSession(&renamed), 1);
    EXPECT_EQ(stdString_WideCompare(renamed.name, u"abc"), 0);
    EXPECT_STREQ(renamed.text1, "z");
    EXPECT_STREQ(renamed.text2, "");
    EXPECT_EQ(renamed.maxPlayers, 6);

    EXPECT_EQ(stdComm_SetSessionFlag(0), 1);
    ASSERT_EQ(stdComm_GetSession(&got), 1);
    EXPECT_TRUE(got.flags & STDCOMM_SESSION_JOINDISABLED);
    EXPECT_EQ(stdComm_SetSessionFlag(1), 1);
    ASSERT_EQ(stdComm_GetSession(&got), 1);
    EXPECT_FALSE(got.flags & STDCOMM_SESSION_JOINDISABLED);
}

TEST_F(stdCommTest, ClientListsJoinsWithPasswordProofAndNeverSendsIt) {
    hostSession(u"secret");
    tCommState* c = makeClient();
    ledger.watch(captureTap, &cap);
    stdComm_SetState(host);
    ledger.watch(captureTap, &cap);

    // An asynchronous listing shows the answers to the round before it.
    stdComm_SetState(c);
    std::string target = "localhost:" + std::to_string(hostPort);
    ASSERT_EQ(stdComm_SetEnumTargets(target.c_str(), 0), 1);
    ASSERT_EQ(stdComm_EnumSessions(1, u"secret"), STDCOMM_OK);
    EXPECT_EQ(stdComm_pState->numSessions, 0);
    drainOf(host);
    stdComm_SetState(c);
    ASSERT_TRUE(ledger.awaitQueued()); // the host's answer
    ASSERT_EQ(stdComm_EnumSessions(1, nullptr), STDCOMM_OK);
    ASSERT_EQ(stdComm_pState->numSessions, 1);
    const tCommSession& listed = stdComm_pState->aSessions[0];
    EXPECT_EQ(stdString_WideCompare(listed.name, u"abc"), 0);
    EXPECT_STREQ(listed.text1, "x");
    EXPECT_STREQ(listed.text2, "y");
    EXPECT_TRUE(listed.flags & STDCOMM_SESSION_PASSWORDREQUIRED);
    EXPECT_EQ(listed.currentPlayers, 1);
    EXPECT_EQ(listed.maxPlayers, 8);
    EXPECT_EQ(listed.user3Low, 0x2222u);
    EXPECT_EQ(listed.user3High, 0x3333u);
    EXPECT_EQ(listed.password[0], 0);

    EXPECT_EQ(stdComm_Join(0, u"wrong"), STDCOMM_ERR_INVALIDPASSWORD);
    EXPECT_EQ(stdComm_pState->bSessionOpen, 0);
    EXPECT_EQ(stdComm_Join(0, nullptr), STDCOMM_ERR_INVALIDPASSWORD);
    EXPECT_EQ(stdComm_Join(1, u"secret"), STDCOMM_ERR_INVALIDPARAM);
    ASSERT_EQ(stdComm_Join(0, u"secret"), STDCOMM_OK);
    EXPECT_EQ(stdComm_pState->bSessionOpen, 1);
    EXPECT_EQ(stdComm_pState->bHosting, 0);
    EXPECT_EQ(stdComm_Join(0, u"secret"), STDCOMM_ERR_GENERIC); // already in

    // The joiner sees the session and the players already in it, unannounced.
    tCommSession got{};
    ASSERT_EQ(stdComm_GetSession(&got), 1);
    EXPECT_EQ(got.user4, 0x44444444u);
    ASSERT_EQ(stdComm_EnumPlayers(0), 1);
    ASSERT_EQ(stdComm_pState->numPlayers, 1);
    EXPECT_EQ(stdComm_pState->aPlayers[0].id, hostPlayer);
    EXPECT_EQ(stdString_WideCompare(stdComm_pState->aPlayers[0].longName, u"The Host"), 0);
    EXPECT_EQ(stdComm_pState->aPlayers[0].flags, STDCOMM_PLAYER_HOST);
    EXPECT_TRUE(drainOf(c).empty());

    ASSERT_FALSE(cap.all.empty());
    for (const std::string& d : cap.all) {
        EXPECT_EQ(d.find(utf16le(u"secret")), std::string::npos);
        EXPECT_EQ(d.find("secret"), std::string::npos);
        EXPECT_EQ(d.find(utf16le(u"wrong")), std::string::npos);
    }
}

TEST_F(stdCommTest, PlayersNoticesAndDatagramsBothWays) {
    hostSession();
    tCommState* c;
    uint32_t guest = joinedClient(&c);
    // The host heard of the new player while the client waited for its id.
    ASSERT_EQ(hostEvents.size(), 1u);
    EXPECT_EQ(hostEvents[0].result, STDCOMM_RECV_PLAYERCREATED);
    EXPECT_EQ(hostEvents[0].from, guest);
    EXPECT_NE(guest, hostPlayer);

    stdComm_SetState(host);
    ASSERT_EQ(stdComm_EnumPlayers(0), 1);
    EXPECT_EQ(stdComm_pState->numPlayers, 2);
    // The host's own player is marked, the guest's is not.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(stdComm_pState->aPlayers[i].flags,
                  stdComm_pState->aPlayers[i].id == hostPlayer ? STDCOMM_PLAYER_HOST : 0u);

    for (size_t size : {0u, 4u, 2048u}) {
        std::string up = bytes(size, 1), down = bytes(size, 2);
        stdComm_SetState(c);
        ASSERT_EQ(stdComm_Send(guest, hostPlayer, up.data(), (uint32_t)size), 1);
        std::vector<Event> got = drainOf(host);
        ASSERT_EQ(got.size(), 1u) << size;
        EXPECT_EQ(got[0].result, 0);
        EXPECT_EQ(got[0].from, guest);
        EXPECT_EQ(got[0].data, up);

        stdComm_SetState(host);
        ASSERT_EQ(stdComm_Send(hostPlayer, guest, down.data(), (uint32_t)size), 1);
        got = drainOf(c);
        ASSERT_EQ(got.size(), 1u) << size;
        EXPECT_EQ(got[0].result, 0);
        EXPECT_EQ(got[0].from, hostPlayer);
        EXPECT_EQ(got[0].data, down);
    }

    // To everyone: each other machine gets one copy; nobody hears itself.
    stdComm_SetState(host);
    ASSERT_EQ(stdComm_Send(hostPlayer, 0, "all", 3), 1);
    EXPECT_EQ(stdComm_Send(hostPlayer, hostPlayer, "me", 2), 0);
    EXPECT_EQ(stdComm_Send(guest, 0, "not mine", 8), 0);
    std::vector<Event> got = drainOf(c);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, "all");
    EXPECT_TRUE(drainOf(host).empty());

    // Too large for the caller's buffer: the size is given and the message
    // does not stay in the way of the next one.
    stdComm_SetState(host);
    ASSERT_EQ(stdComm_Send(hostPlayer, guest, bytes(100, 3).data(), 100), 1);
    ASSERT_EQ(stdComm_Send(hostPlayer, guest, "next", 4), 1);
    stdComm_SetState(c);
    uint32_t from = 0, size = 10;
    char buf[16];
    ASSERT_TRUE(ledger.awaitQueued());
    EXPECT_EQ(stdComm_Receive(&from, buf, &size), STDCOMM_RECV_ERROR);
    EXPECT_EQ(size, 100u);
    size = sizeof buf;
    ASSERT_TRUE(ledger.awaitQueued());
    ASSERT_EQ(stdComm_Receive(&from, buf, &size), 0);
    EXPECT_EQ(std::string(buf, size), "next");
    EXPECT_EQ(stdComm_Receive(&from, buf, &size), STDCOMM_RECV_NONE);

    // A player that goes away is a notice on the host.
    stdComm_SetState(c);
    EXPECT_EQ(stdComm_DestroyPlayer(hostPlayer), STDCOMM_ERR_INVALIDPARAM);
    EXPECT_EQ(stdComm_DestroyPlayer(guest), STDCOMM_OK);
    got = drainOf(host);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, STDCOMM_RECV_PLAYERDESTROYED);
    EXPECT_EQ(got[0].from, guest);
}

TEST_F(stdCommTest, HostRelaysBetweenClientsAndAnnouncesPlayers) {
    hostSession();
    tCommState *a, *b;
    uint32_t alice = joinedClient(&a, nullptr, u"Alice");
    uint32_t bob = joinedClient(&b, nullptr, u"Bob");

    // Alice was there first: Bob's arrival is a notice for her.
    std::vector<Event> got = drainOf(a);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, STDCOMM_RECV_PLAYERCREATED);
    EXPECT_EQ(got[0].from, bob);
    EXPECT_TRUE(drainOf(b).empty());

    // The relayed datagram names the sender the host knows by address.
    stdComm_SetState(a);
    ASSERT_EQ(stdComm_Send(alice, bob, "hi bob", 6), 1);
    EXPECT_TRUE(drainOf(host).empty()); // relayed, not the host's
    got = drainOf(b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, alice);
    EXPECT_EQ(got[0].data, "hi bob");

    stdComm_SetState(b);
    ASSERT_EQ(stdComm_Send(bob, 0, "hi all", 6), 1);
    got = drainOf(host);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, bob);
    got = drainOf(a);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, bob);
    EXPECT_EQ(got[0].data, "hi all");

    // Bob leaves: both others hear that his player is gone.
    stdComm_SetState(b);
    stdComm_Close();
    EXPECT_EQ(stdComm_pState->bSessionOpen, 0);
    got = drainOf(host);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, STDCOMM_RECV_PLAYERDESTROYED);
    EXPECT_EQ(got[0].from, bob);
    got = drainOf(a);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, STDCOMM_RECV_PLAYERDESTROYED);
    EXPECT_EQ(got[0].from, bob);
}

TEST_F(stdCommTest, SilenceEndsTheSessionOnBothSides) {
    hostSession();
    tCommState* c;
    uint32_t guest = joinedClient(&c);
    drainOf(host);

    // Keep-alives hold the session while both sides keep reading.
    for (int i = 0; i < 40; ++i) {
        g_now += 1000;
        EXPECT_TRUE(drainOf(host).empty());
        EXPECT_TRUE(drainOf(c).empty());
    }

    // The host stops answering: the client loses the session after the limit.
    g_now += STDCOMM_SILENCE_MS - 1;
    EXPECT_TRUE(drainOf(c).empty());
    g_now += 1;
    std::vector<Event> got = drainOf(c);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, STDCOMM_RECV_SESSIONLOST);
    EXPECT_EQ(stdComm_Send(guest, hostPlayer, "x", 1), 0);
    EXPECT_TRUE(drainOf(c).empty()); // said once

    // And the host, once it reads again, finds the client silent too.
    got = drainOf(host);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, STDCOMM_RECV_PLAYERDESTROYED);
    EXPECT_EQ(got[0].from, guest);
}

TEST_F(stdCommTest, HostClosingIsSessionLost) {
    hostSession();
    tCommState* c;
    joinedClient(&c);
    stdComm_SetState(host);
    stdComm_Close();
    EXPECT_EQ(stdComm_pState->bHosting, 0);
    std::vector<Event> got = drainOf(c);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, STDCOMM_RECV_SESSIONLOST);
}

TEST_F(stdCommTest, JoinRefusalsAndTimeout) {
    hostSession(nullptr, 2);
    tCommState* c = makeClient();

    stdComm_SetState(host);
    ASSERT_EQ(stdComm_SetSessionFlag(0), 1);
    EXPECT_EQ(join(c, nullptr), STDCOMM_ERR_NONEWPLAYERS);
    EXPECT_TRUE(stdComm_pState->aSessions[0].flags & STDCOMM_SESSION_JOINDISABLED);

    stdComm_SetState(host);
    ASSERT_EQ(stdComm_SetSessionFlag(1), 1);
    ASSERT_EQ(join(c, nullptr), STDCOMM_OK);
    ASSERT_NE(stdComm_CreatePlayer(u"One", nullptr), 0u);

    // Two players of two: full.
    tCommState* d = makeClient();
    EXPECT_EQ(join(d, nullptr), STDCOMM_ERR_NONEWPLAYERS);

    // The host is gone without a word: the join gives up.
    stdComm_SetState(host);
    stdComm_Close();
    stdComm_SetState(d);
    uint32_t before = g_now;
    EXPECT_EQ(stdComm_Join(0, nullptr), STDCOMM_ERR_TIMEOUT);
    EXPECT_GE(g_now - before, STDCOMM_REQUEST_MS);
    EXPECT_EQ(stdComm_pState->bSessionOpen, 0);

    // Nobody at the address: a listing waits its time and finds nothing.
    int fd = rawSocket();
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    before = g_now;
    ASSERT_EQ(stdComm_SetEnumTargets(("127.0.0.1:" + std::to_string(ntohs(a.sin_port))).c_str(), 0),
              1);
    ASSERT_EQ(stdComm_EnumSessions(0, nullptr), STDCOMM_OK);
    EXPECT_EQ(stdComm_pState->numSessions, 0);
    EXPECT_GE(g_now - before, STDCOMM_ENUM_WAIT_MS);
    close(fd);
}

TEST_F(stdCommTest, SessionChangesReachTheClient) {
    hostSession();
    tCommState* c;
    joinedClient(&c);
    stdComm_SetState(host);
    ledger.watch(captureTap, &cap);

    ASSERT_EQ(stdComm_RenameSession("level2.vxl", 4), 1);
    ASSERT_EQ(stdComm_SetSessionFlag(0), 1);
    size_t sent = cap.all.size();
    ASSERT_EQ(stdComm_SetSessionFlag(0), 1); // unchanged: nothing written
    EXPECT_EQ(cap.all.size(), sent);

    stdComm_SetState(c);
    EXPECT_EQ(stdComm_RenameSession("no", 1), 0); // only the host may
    drain();
    tCommSession got{};
    ASSERT_EQ(stdComm_GetSession(&got), 1);
    EXPECT_STREQ(got.text1, "level2.vxl");
    EXPECT_EQ(got.maxPlayers, 4);
    EXPECT_TRUE(got.flags & STDCOMM_SESSION_JOINDISABLED);

    // A rewritten description reaches the client too.
    stdComm_SetState(host);
    tCommSession s = sampleSession(nullptr, 8);
    s.user1 = 77;
    ASSERT_EQ(stdComm_UpdateSession(&s), 1);
    drainOf(c);
    ASSERT_EQ(stdComm_GetSession(&got), 1);
    EXPECT_EQ(got.user1, 77u);
    EXPECT_STREQ(got.text1, "x");
    EXPECT_EQ(got.maxPlayers, 8);

    // A keep-alive showing a newer description than the client holds (one
    // it missed) makes it ask for the description again.
    stdComm_SetState(host);
    ledger.watch();
    stdComm_SetState(c);
    cap.all.clear();
    ledger.watch(captureTap, &cap);
    g_now += STDCOMM_KEEPALIVE_MS;
    drain(); // sends the client's own keep-alive: its tag and versions
    ASSERT_EQ(cap.all.size(), 1u);
    const std::string own = cap.all[0];
    ASSERT_EQ(own[5], STDCOMMPROTO_KEEPALIVE);
    uint32_t tag, rosterVersion, descVersion;
    memcpy(&tag, own.data() + 8, 4);
    memcpy(&rosterVersion, own.data() + 12, 4);
    memcpy(&descVersion, own.data() + 16, 4);
    std::string ka = dg::commKeepAlive(tag, rosterVersion, descVersion + 1);
    uint32_t f, n = 0;
    stdComm_ProcessDatagram(0x7F000001, (uint16_t)hostPort, ka.data(), ka.size(), &f, nullptr, &n);
    ASSERT_EQ(cap.all.size(), 2u);
    EXPECT_EQ(cap.all[1], dg::commSyncRequest(tag, 0x2));
}

TEST_F(stdCommTest, DatagramsFromUnknownSocketsOrMalformedAreDropped) {
    hostSession();
    tCommState* c;
    uint32_t guest = joinedClient(&c);
    drainOf(host);
    stdComm_SetState(c);
    ledger.watch(captureTap, &cap);
    int clientPort = localPort(c);

    stdComm_SetState(c);
    ASSERT_EQ(stdComm_Send(guest, hostPlayer, "real", 4), 1);
    ASSERT_EQ(cap.data.size(), 1u);
    const std::string genuine = cap.data[0];
    std::vector<Event> got = drainOf(host);
    ASSERT_EQ(got.size(), 1u);

    // The very same bytes from another socket are nobody's.
    int fd = rawSocket();
    tCommStats before = statsOf(host);
    sendRawTo(fd, hostPort, genuine);
    EXPECT_TRUE(drainOf(host).empty());
    EXPECT_EQ(statsOf(host).dropped, before.dropped + 1);

    stdComm_SetState(host);
    uint32_t from = 0, size = 64;
    char buf[64];
    // From the member's own address they are accepted: the drop was the address.
    ASSERT_EQ(stdComm_ProcessDatagram(0x7F000001, (uint16_t)clientPort, genuine.data(),
                                      genuine.size(), &from, buf, &size),
              0);
    EXPECT_EQ(from, guest);

    // Broken envelopes from the member's address: each dropped.
    auto forged = [&](std::string d) {
        uint32_t f = 0, n = 64;
        return stdComm_ProcessDatagram(0x7F000001, (uint16_t)clientPort, d.data(), d.size(), &f,
                                       buf, &n);
    };
    std::vector<std::string> broken;
    broken.push_back(genuine.substr(0, genuine.size() - 1)); // truncated
    broken.push_back(genuine + "x");                         // longer than it says
    broken.push_back(genuine.substr(0, 7));                  // shorter than a header
    broken.push_back(std::string());                         // empty
    std::string d = genuine;
    d[0] = 'X'; // magic
    broken.push_back(d);
    d = genuine;
    d[4] = 2; // version
    broken.push_back(d);
    d = genuine;
    d[8] ^= 1; // another member's tag
    broken.push_back(d);
    d = genuine;
    d[12] = (char)(hostPlayer & 0xFF); // names the host's player as the sender
    d[13] = (char)(hostPlayer >> 8 & 0xFF);
    d[14] = (char)(hostPlayer >> 16 & 0xFF);
    d[15] = (char)(hostPlayer >> 24);
    broken.push_back(d);
    d = genuine + std::string(STDCOMMPROTO_MAX_DATAGRAM, 'o'); // oversized
    size_t body = d.size() - STDCOMMPROTO_HEADER_SIZE;
    d[6] = (char)(body & 0xFF);
    d[7] = (char)(body >> 8);
    broken.push_back(d);
    for (const std::string& b : broken) EXPECT_EQ(forged(b), STDCOMM_RECV_NONE) << b.size();

    // Oversized on the socket too, from the member's port and from elsewhere.
    sendRawTo(fd, hostPort, std::string(9000, 'o'));
    EXPECT_TRUE(drainOf(host).empty());

    // None of it did harm: the session still works.
    stdComm_SetState(c);
    ASSERT_EQ(stdComm_Send(guest, hostPlayer, "still", 5), 1);
    got = drainOf(host);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, "still");

    // Session control from a stranger is dropped as well: a forged goodbye.
    std::string leave = genuine.substr(0, STDCOMMPROTO_HEADER_SIZE);
    leave[5] = STDCOMMPROTO_LEAVE;
    leave[6] = leave[7] = 0;
    sendRawTo(fd, hostPort, leave);
    EXPECT_TRUE(drainOf(host).empty());
    stdComm_SetState(host);
    ASSERT_EQ(stdComm_EnumPlayers(0), 1);
    EXPECT_EQ(stdComm_pState->numPlayers, 2);
    // The host's own player is marked, the guest's is not.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(stdComm_pState->aPlayers[i].flags,
                  stdComm_pState->aPlayers[i].id == hostPlayer ? STDCOMM_PLAYER_HOST : 0u);
    close(fd);
}

TEST_F(stdCommTest, ReconnectRejoinsWithTheFirstPassword) {
    hostSession(u"pw");
    tCommState* c;
    uint32_t first = joinedClient(&c, u"pw");
    hostEvents.clear();
    stdComm_SetState(c);
    uint32_t second = 0;
    ASSERT_EQ(stdComm_Reconnect(&second, u"Again"), 1);
    EXPECT_NE(second, first);
    std::vector<Event> all = hostEvents;
    for (const Event& e : drainOf(host)) all.push_back(e);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].result, STDCOMM_RECV_PLAYERDESTROYED);
    EXPECT_EQ(all[0].from, first);
    EXPECT_EQ(all[1].result, STDCOMM_RECV_PLAYERCREATED);
    EXPECT_EQ(all[1].from, second);
}

TEST_F(stdCommTest, GroupsSendToTheirMembers) {
    hostSession();
    tCommState *a, *b;
    uint32_t alice = joinedClient(&a, nullptr, u"Alice");
    uint32_t bob = joinedClient(&b, nullptr, u"Bob");
    drainOf(a);
    stdComm_SetState(host);
    uint32_t g = stdComm_CreateGroup();
    ASSERT_NE(g, 0u);
    EXPECT_EQ(stdComm_AddPlayerToGroup(g, alice), 1);
    EXPECT_EQ(stdComm_AddPlayerToGroup(g, bob), 1);
    EXPECT_EQ(stdComm_AddPlayerToGroup(g, bob), 0);
    EXPECT_EQ(stdComm_AddPlayerToGroup(g, 12345), 0);
    ASSERT_EQ(stdComm_EnumGroupPlayers(g), STDCOMM_OK);
    EXPECT_EQ(stdComm_pState->numGroupPlayers, 2);
    ASSERT_EQ(stdComm_Send(hostPlayer, g, "grp", 3), 1);
    EXPECT_EQ(drainOf(a).size(), 1u);
    EXPECT_EQ(drainOf(b).size(), 1u);
    stdComm_SetState(host);
    EXPECT_EQ(stdComm_RemovePlayerFromGroup(g, alice), 1);
    ASSERT_EQ(stdComm_EnumGroupPlayers(g), STDCOMM_OK);
    EXPECT_EQ(stdComm_pState->numGroupPlayers, 1);
    EXPECT_EQ(stdComm_EnumGroupPlayers(g + 1), STDCOMM_ERR_INVALIDPARAM);
}

TEST_F(stdCommTest, ListsStopAtTheirCapacity) {
    // 32 players at most, whatever maximum the session was given.
    hostSession(nullptr, 0, false);
    for (int i = 0; i < STDCOMM_MAX_PLAYERS; ++i)
        ASSERT_NE(stdComm_CreatePlayer(u"P", nullptr), 0u);
    EXPECT_EQ(stdComm_CreatePlayer(u"P", nullptr), 0u);
    ASSERT_EQ(stdComm_EnumPlayers(0), 1);
    EXPECT_EQ(stdComm_pState->numPlayers, STDCOMM_MAX_PLAYERS);

    // 32 sessions at most; one instance answering twice is one session; an
    // answer to another round is not taken.
    makeClient();
    ledger.watch(captureTap, &cap);
    int fd = rawSocket();
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ASSERT_EQ(stdComm_SetEnumTargets(("127.0.0.1:" + std::to_string(ntohs(a.sin_port))).c_str(), 0),
              1);
    ASSERT_EQ(stdComm_EnumSessions(1, nullptr), STDCOMM_OK);
    ASSERT_EQ(cap.all.size(), 1u);
    uint32_t nonce = 0;
    memcpy(&nonce, cap.all[0].data() + 12 + 16, 4);
    auto answer = [&](int n, uint32_t withNonce, uint16_t port) {
        dg::CommDesc d;
        d.instance = std::string(16, (char)('A' + n));
        d.name = u"s" + std::u16string(1, (char16_t)(u'a' + n)) + u":e:l";
        std::string bytes = dg::commAnswer(withNonce, d);
        uint32_t from, size = 0;
        return stdComm_ProcessDatagram(0x7F000001, port, bytes.data(), bytes.size(), &from, nullptr,
                                       &size);
    };
    for (int n = 0; n < 33; ++n) answer(n, nonce, 1000);
    EXPECT_EQ(stdComm_pState->numSessions, STDCOMM_MAX_SESSIONS);
    answer(0, nonce, 2000);
    answer(40, nonce + 1, 1000);
    EXPECT_EQ(stdComm_pState->numSessions, STDCOMM_MAX_SESSIONS);
    EXPECT_STREQ(stdComm_pState->aSessions[31].text1, "e");
    stdComm_StopEnumSessions();
    EXPECT_EQ(stdComm_pState->numSessions, 0);
    answer(0, nonce, 1000); // the listing stopped
    EXPECT_EQ(stdComm_pState->numSessions, 0);
    close(fd);
}

// A host in a child process on its own real clock, a client here on the
// test's: while the client waits for the host, the clock moves on only once
// a datagram from the host has come (or none came within the ledger's long
// bound), so an answer is never late by the clock however busy the machine.
TEST_F(stdCommTest, TwoProcessesOnLoopback) {
    hs->clockMs = stdHost_GetTickCount;
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipeFd[0]);
        tCommState* s = stdComm_NewState();
        stdComm_SetState(s);
        tCommSession session = sampleSession(nullptr, 4);
        if (!stdComm_Startup() || !stdComm_SetPort(0) || stdComm_InitConnection(0) ||
            stdComm_Host(&session))
            _exit(2);
        uint32_t me = stdComm_CreatePlayer(u"Child", nullptr);
        int port = stdComm_GetLocalPort();
        if (!me || write(pipeFd[1], &port, sizeof port) != (ssize_t)sizeof port) _exit(3);
        uint32_t start = stdHost_GetTickCount();
        int echoed = 0;
        // A bound only for a parent that never comes: a busy machine never
        // reaches it.
        while (stdHost_GetTickCount() - start < 120000) {
            uint32_t from = 0, size = 256;
            char buf[256];
            int r = stdComm_Receive(&from, buf, &size);
            if (r == 0) echoed += stdComm_Send(me, from, buf, size);
            if (r == STDCOMM_RECV_PLAYERDESTROYED) _exit(echoed == 1 ? 0 : 4);
            if (r == STDCOMM_RECV_NONE) usleep(1000);
        }
        _exit(5);
    }
    close(pipeFd[1]);
    pollfd p{pipeFd[0], POLLIN, 0};
    int port = 0;
    ASSERT_EQ(poll(&p, 1, 60000), 1);
    ASSERT_EQ(read(pipeFd[0], &port, sizeof port), (ssize_t)sizeof port);
    close(pipeFd[0]);

    hs->clockMs = fakeClock;
    tCommState* c = makeEndpoint();
    stdComm_SetState(c);
    stdComm_SetWaitHook(
        [](void* user) {
            g_now +=
                static_cast<commledger::Ledger*>(user)->awaitArrival() ? 1 : STDCOMM_REQUEST_MS;
        },
        &ledger);
    ASSERT_EQ(stdComm_SetEnumTargets(("127.0.0.1:" + std::to_string(port)).c_str(), 0), 1);
    ASSERT_EQ(stdComm_EnumSessions(0, nullptr), STDCOMM_OK);
    ASSERT_EQ(stdComm_pState->numSessions, 1);
    ASSERT_EQ(stdComm_Join(0, nullptr), STDCOMM_OK);
    uint32_t me = stdComm_CreatePlayer(u"Parent", nullptr);
    ASSERT_NE(me, 0u);
    ASSERT_EQ(stdComm_EnumPlayers(0), 1);
    ASSERT_EQ(stdComm_pState->numPlayers, 2);
    uint32_t other = stdComm_pState->aPlayers[0].id == me ? stdComm_pState->aPlayers[1].id
                                                          : stdComm_pState->aPlayers[0].id;
    const std::string hello = "hello from the other process";
    ASSERT_EQ(stdComm_Send(me, other, hello.data(), (uint32_t)hello.size()), 1);
    std::string echo;
    for (int i = 0; i < 1000 && echo.empty(); ++i) {
        uint32_t from = 0, size = 256;
        char buf[256];
        const int r = stdComm_Receive(&from, buf, &size);
        if (r == 0 && from == other)
            echo.assign(buf, size);
        else if (r == STDCOMM_RECV_NONE && !ledger.awaitArrival())
            break;
    }
    EXPECT_EQ(echo, hello);
    stdComm_Close();
    stdComm_FreeState(c);

    // The child ends by itself: once its player is destroyed, or at its own
    // bound.
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
