/*
 * Checks the datagram format of the network layer from outside, then the host's side of a join.
 * The first two tests feed bytes built by the dg helpers to the decoder: good ones must decode and
 * encode back to the same bytes, broken ones must be refused. The wire test drives a real host
 * over loopback UDP from a plain socket, so its client shares no session code with the host. There
 * each step is a send, a pumpHost that lets the host read and answer, and an expect that picks the
 * reply by its kind byte. Values cut from one reply (instance, challenge, tag, player id) go into
 * the next request, so the steps depend on their order.
 */
#include "Platform/stdCommProto.h"

#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "CommLedger.h"
#include "General/stdString.h"
#include "Platform/stdComm.h"
#include "TestHost.h"
#include "dgComm.h"

namespace {

// Instance and nonce are 16 bytes each and the secret 32, the widths by which the tests compare
// and cut these fields.
const std::string kInstance = "0123456789abcdef";
const std::string kNonce = "nonce-nonce-nonc";
const std::string kSecret = std::string(32, '\x5a');

// Reads a little-endian word: bytes D4 C3 B2 A1 give 0xA1B2C3D4. Each char goes through uint8_t
// first, because a signed char of 0x80 or more would spread its sign over the higher bytes. The
// caller must make sure that four bytes exist at the offset.
uint32_t rd32(const std::string& s, size_t at) {
    return (uint32_t)(uint8_t)s[at] | (uint32_t)(uint8_t)s[at + 1] << 8 |
           (uint32_t)(uint8_t)s[at + 2] << 16 | (uint32_t)(uint8_t)s[at + 3] << 24;
}

bool decode(const std::string& d, tCommMessage* m) {
    return stdCommProto_Decode(reinterpret_cast<const uint8_t*>(d.data()), d.size(), m) == 1;
}

std::string encode(const tCommMessage& m) {
    uint8_t out[STDCOMMPROTO_MAX_DATAGRAM];
    size_t n = stdCommProto_Encode(&m, out, sizeof out);
    return std::string(reinterpret_cast<char*>(out), n);
}

dg::CommDesc sampleDesc() {
    dg::CommDesc d;
    d.instance = kInstance;
    // The numbers differ from one another, so a field read from a neighbour's place shows up in
    // the checks.
    d.flags = 0x4C0;
    d.maxPlayers = 8;
    d.currentPlayers = 3;
    d.user[0] = 1, d.user[1] = 10, d.user[2] = 0x12345678, d.user[3] = 4;
    d.name = u"abc:x:y";
    return d;
}

// The expected bytes come from the dg helpers and not from the encoder. A mistake made alike in
// encoder and decoder would survive a plain round trip, but not the comparison with these bytes.
TEST(stdCommProtoTest, HandWrittenDatagramsDecodeAndEncodeAlike) {
    struct Case {
        std::string bytes;
        // Left null where the byte comparison at the end of the loop is check enough.
        std::function<void(const tCommMessage&)> check;
    };
    std::vector<Case> cases = {
        {dg::commQuery(dg::commAppId(), 0xA1B2C3D4),
         [](const tCommMessage& m) {
             // Compares the 13 letters alone; the rest of the 16-byte field is covered by encoding
             // it back.
             EXPECT_EQ(memcmp(m.appId, "orvane-net-v1", 13), 0);
             EXPECT_EQ(m.queryNonce, 0xA1B2C3D4u);
         }},
        {dg::commAnswer(7, sampleDesc()),
         [](const tCommMessage& m) {
             EXPECT_EQ(m.queryNonce, 7u);
             EXPECT_EQ(memcmp(m.desc.instance, kInstance.data(), 16), 0);
             EXPECT_EQ(m.desc.flags, 0x4C0u);
             EXPECT_EQ(m.desc.currentPlayers, 3);
             EXPECT_EQ(m.desc.user[2], 0x12345678u);
             EXPECT_EQ(stdString_WideCompare(m.desc.name, u"abc:x:y"), 0);
         }},
        {dg::commJoinRequest(kInstance, kNonce),
         [](const tCommMessage& m) { EXPECT_EQ(memcmp(m.clientNonce, kNonce.data(), 16), 0); }},
        {dg::commHandshake(0x04, kInstance, kNonce, kSecret),
         [](const tCommMessage& m) { EXPECT_EQ(m.secret[31], 0x5a); }},
        {dg::commHandshake(0x05, kInstance, kNonce, kSecret), nullptr},
        {dg::commJoinAccept(kInstance, kNonce, 0xDEADBEEF),
         [](const tCommMessage& m) { EXPECT_EQ(m.peerTag, 0xDEADBEEFu); }},
        {dg::commJoinRefuse(kInstance, kNonce, 2),
         [](const tCommMessage& m) { EXPECT_EQ(m.reason, 2); }},
        {dg::commKeepAlive(9, 3, 4),
         [](const tCommMessage& m) {
             EXPECT_EQ(m.tag, 9u);
             EXPECT_EQ(m.rosterVersion, 3u);
             EXPECT_EQ(m.descVersion, 4u);
         }},
        {dg::commLeave(9), nullptr},
        {dg::commSessionEnd(9), nullptr},
        {dg::commCreatePlayer(9, 5, u"Short", u"A longer name"),
         [](const tCommMessage& m) {
             EXPECT_EQ(m.requestId, 5u);
             EXPECT_EQ(stdString_WideCompare(m.longName, u"A longer name"), 0);
         }},
        {dg::commPlayerId(9, 5, 0, 42), [](const tCommMessage& m) { EXPECT_EQ(m.playerId, 42u); }},
        {dg::commPlayerId(9, 5, 1, 0), nullptr},
        {dg::commDestroyPlayer(9, 42), nullptr},
        {dg::commSyncRequest(9, 3), [](const tCommMessage& m) { EXPECT_EQ(m.what, 3); }},
        {dg::commRoster(9, 12, {{1, 2, u"Host", u""}, {42, 1, u"Me", u"Myself"}}),
         [](const tCommMessage& m) {
             // ASSERT leaves just this lambda, which keeps the lines below from reading players
             // that were not decoded; the loop over the cases goes on.
             ASSERT_EQ(m.numPlayers, 2);
             EXPECT_EQ(m.rosterVersion, 12u);
             EXPECT_EQ(m.players[0].flags, 2) << "the host's own";
             EXPECT_EQ(m.players[1].id, 42u);
             EXPECT_EQ(m.players[1].flags, 1);
             EXPECT_EQ(stdString_WideCompare(m.players[1].longName, u"Myself"), 0);
         }},
        {dg::commDesc(9, 2, sampleDesc()),
         [](const tCommMessage& m) { EXPECT_EQ(m.descVersion, 2u); }},
        {dg::commData(9, 42, 0, "payload"),
         [](const tCommMessage& m) {
             EXPECT_EQ(m.from, 42u);
             EXPECT_EQ(m.to, 0u);
             // The payload is counted, not terminated, so the string is built with its size.
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.payload), m.payloadSize),
                       "payload");
         }},
        {dg::commData(9, 42, 7, std::string(4076, 'p')), nullptr}, // the largest
    };
    // These two kinds have a fixed, padded size. The indexes 0 and 2 are places in the table
    // above, so a case inserted before them has to move them too.
    EXPECT_EQ(cases[0].bytes.size(), STDCOMMPROTO_QUERY_SIZE);
    EXPECT_EQ(cases[2].bytes.size(), STDCOMMPROTO_JOIN_REQUEST_SIZE);
    for (size_t i = 0; i < cases.size(); ++i) {
        tCommMessage m;
        ASSERT_TRUE(decode(cases[i].bytes, &m)) << i;
        // The kind is byte 5 of the header, after four bytes of magic and one of version.
        EXPECT_EQ(m.kind, (uint8_t)cases[i].bytes[5]) << i;
        if (cases[i].check) cases[i].check(m);
        EXPECT_EQ(encode(m), cases[i].bytes) << i;
    }
}

TEST(stdCommProtoTest, BrokenDatagramsAreRefused) {
    // 21 bytes: a header of 12, from and to with 4 each, and 1 of payload. The length field
    // therefore says 9.
    std::string good = dg::commData(9, 42, 0, "x");
    // Takes the string by value, so the good datagram stays whole for the next entry.
    auto withByte = [](std::string s, size_t at, char v) {
        s[at] = v;
        return s;
    };
    // Cutting to 11 bytes leaves one less than a header. Setting byte 6, the low half of the
    // length, to 0x7F claims a body of 127 where 9 bytes follow. A payload of 4077 makes 12 + 8 +
    // 4077 = 4097 bytes, one more than the largest datagram accepted in the test above.
    std::vector<std::string> broken = {
        good.substr(0, 11),
        good.substr(0, good.size() - 1),
        good + "!",
        withByte(good, 3, 'Q'),                            // magic
        withByte(good, 4, 0),                              // version
        withByte(good, 5, 0x30),                           // unknown kind
        withByte(good, 6, 0x7F),                           // length beyond the datagram
        dg::commData(0, 42, 0, "x"),                       // session kind without a tag
        dg::commData(9, 42, 0, std::string(4077, 'p')),    // one byte too many
        dg::commEnvelope(0x20, 9, "1234567"),              // DATA shorter than from/to
        dg::commEnvelope(0x01, 0, "short"),                // query not padded
        dg::commEnvelope(0x01, 5, std::string(308, '\0')), // out-of-session kind with a tag
        dg::commEnvelope(0x03, 0, std::string(32, 'r')),   // request not padded
        dg::commJoinAccept(kInstance, kNonce, 0),          // tag 0
        dg::commJoinRefuse(kInstance, kNonce, 0),
        dg::commJoinRefuse(kInstance, kNonce, 4),
        dg::commKeepAlive(9, 1, 2) + "z",
        dg::commLeave(9) + "z",
        dg::commPlayerId(9, 1, 0, 0), // created without an id
        dg::commPlayerId(9, 1, 1, 5), // refused with one
        dg::commPlayerId(9, 1, 2, 5),
        dg::commDestroyPlayer(9, 0),
        dg::commSyncRequest(9, 0),
        dg::commSyncRequest(9, 4),
        dg::commCreatePlayer(9, 1, std::u16string(20, u'n'), u""),
        dg::commCreatePlayer(9, 1, u"ok", std::u16string(32, u'n')),
        dg::commCreatePlayer(9, 1, std::u16string(u"a\0b", 3), u""),  // a 0 unit
        dg::commRoster(9, 1, {{5, 0, u"a", u""}, {5, 0, u"b", u""}}), // the same id twice
        dg::commRoster(9, 1, {{0, 0, u"a", u""}}),
        dg::commRoster(9, 1, {{5, 4, u"a", u""}}), // unknown flag
        dg::commRoster(9, 1, {{5, 0, u"a", u""}}).substr(0, 20),
    };
    {
        std::vector<dg::CommRosterEntry> many;
        // One player more than the 32 a session can hold. The ids run from 1 and differ, so
        // neither the rule against id 0 nor the one against doubles is what refuses it.
        for (uint32_t i = 1; i <= 33; ++i) many.push_back({i, 0, u"", u""});
        broken.push_back(dg::commRoster(9, 1, many));
        dg::CommDesc d = sampleDesc();
        // 128 units would leave no room for the terminator in a name field of 128.
        d.name = std::u16string(128, u'n');
        broken.push_back(dg::commDesc(9, 1, d));
    }
    for (size_t i = 0; i < broken.size(); ++i) {
        tCommMessage m;
        // EXPECT and not ASSERT, so one run reports the index of each entry that got through.
        EXPECT_FALSE(decode(broken[i], &m)) << i;
    }
    // An empty input has to be refused before the message pointer is used, as that is null too.
    EXPECT_EQ(stdCommProto_Decode(nullptr, 0, nullptr), 0);
}

// A client made of a plain socket and this document's tables joins a host.
class stdCommProtoWireTest : public HostTest {
protected:
    tCommState* host = nullptr;
    // Stays -1 until SetUp gets as far as the socket; TearDown goes by it.
    int fd = -1;
    int hostPort = 0;
    commledger::Ledger ledger; // the host's datagrams and the client's, counted

    void SetUp() override {
        HostTest::SetUp();
        // The stdComm calls work on the state in use, so it is made current before Startup.
        host = stdComm_NewState();
        stdComm_SetState(host);
        ASSERT_EQ(stdComm_Startup(), 1);
        // In place before the session opens, so that the count starts with the first datagram.
        ledger.watch();
        // Port 0 lets the system pick a free one; the number is read back once the host is up.
        stdComm_SetPort(0);
        ASSERT_EQ(stdComm_InitConnection(0), STDCOMM_OK);
        // The flags stay zero here, yet the answer to a query is expected to show 0x4C0: hosting
        // adds keep-alive and no data messages by itself, and the password flag because a password
        // is set.
        tCommSession s{};
        stdString_WideCopy(s.name, 32, u"abc");
        strcpy(s.text1, "x");
        strcpy(s.text2, "y");
        stdString_WideCopy(s.password, 32, u"pw");
        s.maxPlayers = 4;
        ASSERT_EQ(stdComm_Host(&s), STDCOMM_OK);
        hostPort = stdComm_GetLocalPort();
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // No port is given, so the system picks one. The socket keeps it for the whole test, which
        // matters because the host knows a member by its address.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }

    void TearDown() override {
        // A failed ASSERT in SetUp skips the test body but still runs TearDown, possibly before
        // the socket was opened.
        if (fd >= 0) close(fd);
        stdComm_FreeState(host);
        stdComm_SetState(nullptr);
        HostTest::TearDown();
    }

    void send(const std::string& d) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons((uint16_t)hostPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  (ssize_t)d.size());
        // The plain socket does not pass through the ledger's watch, so its datagrams are counted
        // by hand. Uncounted, one still on its way would not hold pumpHost back from returning
        // early.
        ledger.sentTo(hostPort);
    }

    // Runs the host's receive until it has read all that was sent to it;
    // gives what it reported.
    std::vector<int> pumpHost(uint32_t* from = nullptr, std::string* data = nullptr) {
        std::vector<int> out;
        ledger.drain([&] {
            // Size goes in as the room in buf and comes out as the length of the message, so it is
            // set anew for each receive.
            uint32_t f = 0, size = 4096;
            char buf[4096];
            int r = stdComm_Receive(&f, buf, &size);
            if (r == STDCOMM_RECV_NONE) return false;
            out.push_back(r);
            // With several events the last sender remains; data is touched by messages alone, not
            // by notices.
            if (from) *from = f;
            if (data && r == 0) data->assign(buf, size);
            return true;
        });
        return out;
    }

    // The next datagram from the host of the given kind (others skipped).
    std::string expect(uint8_t kind) {
        // The host answered before this is called, so the datagram is on its
        // way; the wait's bound is only for one that never comes.
        for (int i = 0; i < 20; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) break;
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            // The length is checked first, so that the kind byte is known to have been received.
            if (n >= 12 && (uint8_t)buf[5] == kind) return std::string(buf, (size_t)n);
        }
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // a blank header returned.
        ADD_FAILURE() << "no datagram of kind " << (int)kind;
        return std::string(12, '\0');
    }

    static std::string proof(const std::u16string& password, const std::string& instance,
                             const std::string& challenge) {
        std::string key;
        // The key is the password as UTF-16, low byte first, without a terminator: "pw" becomes 70
        // 00 77 00.
        for (char16_t c : password) key += (char)(c & 0xFF), key += (char)(c >> 8);
        // 9 + 16 + 16 + 32 = 73 bytes. The client nonce is taken from kNonce, so the join request
        // and the handshake must carry that same one.
        std::string msg = "OVSP-JOIN" + instance + kNonce + challenge;
        unsigned char out[32];
        unsigned int len = 0;
        HMAC(EVP_sha256(), key.data(), (int)key.size(),
             reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), out, &len);
        return std::string(reinterpret_cast<char*>(out), 32);
    }
};

TEST_F(stdCommProtoWireTest, JoinCreateAndExchangeByTheDocument) {
    // Made before the query, so the answer counts one current player.
    uint32_t hostPlayer = stdComm_CreatePlayer(u"Host", nullptr);

    send(dg::commQuery(dg::commAppId(), 77));
    pumpHost();
    std::string answer = expect(0x02);
    ASSERT_EQ(rd32(answer, 12), 77u);
    // The answer holds the nonce at 12 and the description from 16 on, which begins with the
    // instance. The join messages have to name this value.
    std::string instance = answer.substr(16, 16);
    EXPECT_EQ(rd32(answer, 16 + 16) & 0x4C0u, 0x4C0u); // password, keep-alive, no data messages
    EXPECT_EQ(rd32(answer, 16 + 24), 1u);              // current players
    EXPECT_EQ((uint8_t)answer[16 + 44], 7);            // "abc:x:y"

    // A query of another program gets nothing.
    send(dg::commQuery(std::string(16, 'z'), 78));
    pumpHost();

    // A wrong proof is refused and spends the challenge.
    send(dg::commJoinRequest(instance, kNonce));
    pumpHost();
    // Instance and nonce take the 32 bytes after the header; the challenge is the 32 after those.
    std::string challenge = expect(0x04).substr(12 + 32, 32);
    send(dg::commHandshake(0x05, instance, kNonce, proof(u"nope", instance, challenge)));
    pumpHost();
    // The reason stands where the challenge stood; 2 is the refusal for a wrong password.
    EXPECT_EQ((uint8_t)expect(0x07)[12 + 32], 2);
    // The right password, but over the challenge already spent. A reply to it would be passed over
    // by the next expect, which looks for kind 0x04.
    send(dg::commHandshake(0x05, instance, kNonce, proof(u"pw", instance, challenge)));
    pumpHost();

    send(dg::commJoinRequest(instance, kNonce));
    pumpHost();
    std::string fresh = expect(0x04).substr(12 + 32, 32);
    EXPECT_NE(fresh, challenge);
    send(dg::commHandshake(0x05, instance, kNonce, proof(u"pw", instance, fresh)));
    EXPECT_TRUE(pumpHost().empty()); // joining alone is no notice
    // The tag names this client in the header of all it sends from here on; 0 is kept for
    // datagrams outside a session.
    uint32_t tag = rd32(expect(0x06), 12 + 32);
    ASSERT_NE(tag, 0u);

    send(dg::commCreatePlayer(tag, 1, u"Wire", u""));
    uint32_t from = 0;
    EXPECT_EQ(pumpHost(&from), std::vector<int>{STDCOMM_RECV_PLAYERCREATED});
    std::string reply = expect(0x14);
    // The reply's body is the request id in 4 bytes, a status byte that is 0 for created, then the
    // player's id.
    uint32_t me = rd32(reply, 12 + 5);
    EXPECT_EQ(from, me);
    EXPECT_EQ(reply[12 + 4], 0);
    // The same request again creates nothing new.
    send(dg::commCreatePlayer(tag, 1, u"Wire", u""));
    EXPECT_TRUE(pumpHost().empty());
    // A repeated request, as after a lost reply, is answered again with the id already given; the
    // request id 1 is the same in both.
    EXPECT_EQ(rd32(expect(0x14), 12 + 5), me);

    send(dg::commData(tag, me, hostPlayer, "up"));
    std::string data;
    EXPECT_EQ(pumpHost(&from, &data), std::vector<int>{0});
    EXPECT_EQ(from, me);
    EXPECT_EQ(data, "up");

    ASSERT_EQ(stdComm_Send(hostPlayer, me, "down", 4), 1);
    std::string down = expect(0x20);
    EXPECT_EQ(rd32(down, 8), tag);
    EXPECT_EQ(rd32(down, 12), hostPlayer);
    EXPECT_EQ(rd32(down, 16), me);
    // The payload starts at 20, after the header, from and to.
    EXPECT_EQ(down.substr(20), "down");

    send(dg::commLeave(tag));
    // Leaving takes the client's player along, which the host reports as one notice.
    EXPECT_EQ(pumpHost(&from), std::vector<int>{STDCOMM_RECV_PLAYERDESTROYED});
    EXPECT_EQ(from, me);
}

} // namespace
