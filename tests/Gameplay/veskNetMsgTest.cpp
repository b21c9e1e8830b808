// The message layer over real sockets: this process hosts a session through
// the message layer, and a peer joined through a second stdComm endpoint in
// the same process sends and reads raw datagrams. The datagrams are written
// by the project's writer, never by the layer's own codec.
#include "Gameplay/veskNetMsg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/veskTime.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdString.h"
#include "NetPeer.h"
#include "Platform/stdComm.h"
#include "TestHost.h"
#include "dgBytes.h"
#include "dgNetMsg.h"

namespace {

uint32_t g_now;
uint32_t fakeClock() {
    return g_now;
}

struct Handled {
    uint16_t id;
    uint32_t sender;
    std::string data;
};
std::vector<Handled> g_handled;
int record(tNetMsg* m) {
    g_handled.push_back({m->id, (uint32_t)m->sender, std::string((char*)m->data, m->length)});
    return 1;
}

class NetMsgTest : public HostTest {
protected:
    tCommState* local = nullptr; // the host, through the message layer
    tCommState* peer = nullptr;  // a client, raw
    uint32_t localId = 0, peerId = 0;
    commledger::Ledger ledger; // both endpoints' datagrams, counted

    // The host's side of the peer's wait: it reads all that was sent to it,
    // and the clock moves on only when nothing owed to the peer is on its way.
    static void pumpLocal(void* user) {
        auto* t = static_cast<NetMsgTest*>(user);
        tCommState* prev = stdComm_SetState(t->local);
        t->drainLocal();
        stdComm_SetState(prev);
        if (!t->ledger.awaitQueued()) g_now += 20;
    }

    tCommState* endpoint() {
        tCommState* s = stdComm_NewState();
        stdComm_SetState(s);
        EXPECT_EQ(stdComm_Startup(), 1);
        ledger.watch();
        EXPECT_EQ(stdComm_SetPort(0), 1);
        EXPECT_EQ(stdComm_InitConnection(0), STDCOMM_OK);
        return s;
    }

    void SetUp() override {
        HostTest::SetUp();
        g_now = 100000;
        hs->clockMs = fakeClock;
        local = endpoint();
        tCommSession s{};
        stdString_WideCopy(s.name, 32, u"test");
        s.maxPlayers = 4;
        ASSERT_EQ(stdComm_Host(&s), STDCOMM_OK);
        const int port = stdComm_GetLocalPort();
        localId = stdComm_CreatePlayer(u"Host", nullptr);
        ASSERT_NE(localId, 0u);
        peer = endpoint();
        stdComm_SetWaitHook(pumpLocal, this);
        const std::string target = "127.0.0.1:" + std::to_string(port);
        ASSERT_EQ(stdComm_SetEnumTargets(target.c_str(), 0), 1);
        ASSERT_EQ(stdComm_EnumSessions(0, nullptr), STDCOMM_OK);
        ASSERT_EQ(stdComm_Join(0, nullptr), STDCOMM_OK);
        peerId = stdComm_CreatePlayer(u"Peer", nullptr);
        ASSERT_NE(peerId, 0u);
        stdComm_SetState(local);
        drainLocal();

        // Slot 0 is the host, slot 1 the peer.
        veskNetMsg_Startup();
        tPlayerValues& v = veskPlayer_values;
        v = tPlayerValues{};
        v.numSlots = 2;
        v.localSlot = 0;
        v.localPlayerId = (int32_t)localId;
        v.multiplayer = v.isHost = 1;
        v.netMode = NETMSG_MODE_NET;
        veskPlayer_aSlots[0] = tPlayerInfo{};
        veskPlayer_aSlots[1] = tPlayerInfo{};
        veskPlayer_aSlots[0].netId = localId;
        veskPlayer_aSlots[0].flags = veskPlayer_aSlots[1].flags = PLAYERSLOT_ACTIVE;
        veskPlayer_aSlots[1].netId = peerId;
        veskNetMsg_hostId = localId;
        veskNetMsg_receiveEnable = 1;
        veskTime_gameMs = 5000;
        g_handled.clear();
        for (uint16_t id : {NETMSG_THINGSTATE, NETMSG_JOINACCEPT, NETMSG_JOINREQUEST})
            veskNetMsg_SetHandler(id, record);
    }

    void TearDown() override {
        veskNetMsg_receiveEnable = 0;
        veskNetMsg_hostId = 0;
        veskPlayer_values = tPlayerValues{};
        veskPlayer_aSlots[0] = tPlayerInfo{};
        veskPlayer_aSlots[1] = tPlayerInfo{};
        veskNetMsg_Shutdown();
        stdComm_FreeState(peer);
        stdComm_FreeState(local);
        stdComm_SetState(nullptr);
        HostTest::TearDown();
    }

    // The host's receive until it has read all that was sent to it.
    void drainLocal() {
        ledger.drain([] {
            uint32_t from, size = STDCOMM_MAX_MESSAGE;
            char buf[STDCOMM_MAX_MESSAGE];
            return stdComm_Receive(&from, buf, &size) != STDCOMM_RECV_NONE;
        });
    }

    // The peer sends raw bytes to the host's player.
    void peerSends(const std::string& datagram) {
        stdComm_SetState(peer);
        ASSERT_EQ(stdComm_Send(peerId, localId, datagram.data(), (uint32_t)datagram.size()), 1);
        stdComm_SetState(local);
    }

    // The message layer's receive loop until it has read `n` datagrams.
    int receive(int n = 1) {
        int read = veskNetMsg_Receive();
        for (int steps = 0; read < n && steps < 100000 && ledger.awaitQueued(); ++steps)
            read += veskNetMsg_Receive();
        return read;
    }

    // What reached the peer, as (id, sequence, body).
    using Got = netpeer::Got;
    std::vector<Got> peerReads() { return netpeer::reads(ledger, peer, local); }

    // A reliable message of `size` bytes from this machine to everybody.
    static void sendReliable(uint16_t id, uint32_t size) {
        tNetMsg& m = veskNetMsg_msg;
        tNetWriter w;
        veskNetMsg_Begin(&w, &m);
        for (uint32_t i = 0; i < size; ++i) veskNetMsg_PutU8(&w, (uint8_t)i);
        ASSERT_EQ(veskNetMsg_End(&w, id), 1);
        veskNetMsg_Send(&m, -1, NETMSG_MODE_ALL, 1);
    }
};

// A sequenced message is acknowledged, handled once, and acknowledged again
// when it comes twice.
TEST_F(NetMsgTest, AcknowledgedAndHandledOnce) {
    const std::string m = dg::netDatagram(NETMSG_THINGSTATE, 1, "body");
    peerSends(m);
    peerSends(m);
    EXPECT_EQ(receive(2), 2);
    ASSERT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(g_handled[0].sender, peerId);
    EXPECT_EQ(g_handled[0].data, "body");
    const std::vector<Got> got = peerReads();
    ASSERT_EQ(got.size(), 2u);
    for (const Got& g : got) {
        EXPECT_EQ(g.id, NETMSG_ACK);
        EXPECT_EQ(g.seq, 0);
        EXPECT_EQ(g.body, std::string("\x01\x00", 2));
    }
    EXPECT_EQ(veskPlayer_aSlots[1].lastHeard, 5000u);
}

// Datagrams under 4 bytes have no header: they are dropped, and those
// after them still read.
TEST_F(NetMsgTest, ShortDatagramsDropped) {
    peerSends(std::string("\x0b\x00", 2));
    peerSends(std::string("\x0b", 1));
    peerSends(dg::netDatagram(NETMSG_THINGSTATE, 0, "ok"));
    receive(1);
    ASSERT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(g_handled[0].data, "ok");
    EXPECT_GE(veskNetMsg_stats.dropped, 2u);
    tNetMsg m{};
    for (uint32_t n : {0u, 1u, 3u, (uint32_t)NETMSG_DATA_SIZE + 5})
        EXPECT_EQ(veskNetMsg_Decode(&m, (const uint8_t*)std::string(n, 'x').data(), n), 0) << n;
    EXPECT_EQ(veskNetMsg_Decode(&m, (const uint8_t*)"\x0b\x00\x00\x00", 4), 1);
    EXPECT_EQ(m.length, 0u);
}

// A sender without a slot: on the host only a join request passes, and
// anything else is answered with the leave message; on a client only the
// host passes. Its acknowledgements free nothing.
TEST_F(NetMsgTest, UnknownSenders) {
    veskPlayer_aSlots[1].netId = 0; // the peer is not in the list yet
    peerSends(dg::netDatagram(NETMSG_JOINACCEPT, 0, "a"));
    peerSends(dg::netDatagram(NETMSG_THINGSTATE, 0, "b"));
    peerSends(dg::netDatagram(NETMSG_JOINREQUEST, 0, "c"));
    receive(3);
    ASSERT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(g_handled[0].id, NETMSG_JOINREQUEST);
    int leaves = 0;
    for (const Got& g : peerReads())
        if (g.id == NETMSG_LEAVE) {
            ++leaves;
            EXPECT_EQ(g.body.size(), 4u);
        }
    EXPECT_EQ(leaves, 2);

    // As a client whose host is the peer: the peer's messages pass, a join
    // request does not.
    g_handled.clear();
    veskPlayer_values.isHost = 0;
    veskNetMsg_hostId = peerId;
    peerSends(dg::netDatagram(NETMSG_JOINACCEPT, 0, "d"));
    receive(1);
    ASSERT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(g_handled[0].id, NETMSG_JOINACCEPT);
    veskNetMsg_hostId = 12345;
    g_handled.clear();
    peerSends(dg::netDatagram(NETMSG_JOINACCEPT, 0, "e"));
    receive(1);
    EXPECT_TRUE(g_handled.empty());

    // An acknowledgement from outside the list frees no queued copy.
    veskPlayer_values.isHost = 1;
    veskPlayer_aSlots[1].netId = peerId;
    sendReliable(NETMSG_THINGSTATE, 8);
    const uint16_t seq = veskNetMsg_QueueEntry(1, 0)->sequence;
    veskPlayer_aSlots[1].netId = 0;
    veskPlayer_aSlots[1].flags = PLAYERSLOT_ACTIVE;
    tNetMsg ack{};
    ack.id = NETMSG_ACK;
    ack.sender = (int32_t)peerId;
    ack.length = 2;
    ack.data[0] = (uint8_t)seq, ack.data[1] = (uint8_t)(seq >> 8);
    EXPECT_EQ(veskNetMsg_HandleAck(&ack), 1);
    EXPECT_EQ(veskNetMsg_QueueCount(1), 1);
}

// Reliable sends: sequenced and queued while a slot owes an
// acknowledgement, freed by it; unsequenced and unqueued when nobody owes
// one; the sequence wraps to 1; a full long queue resends and replaces its
// oldest copy; unanswered copies go after six resends.
TEST_F(NetMsgTest, ReliableDelivery) {
    sendReliable(NETMSG_THINGSTATE, 8);
    ASSERT_EQ(veskNetMsg_QueueCount(1), 1);
    const tNetMsg* q = veskNetMsg_QueueEntry(1, 0);
    EXPECT_EQ(q->ackMask, 0x2u);
    const uint16_t seq = q->sequence;
    EXPECT_NE(seq, 0);
    std::vector<Got> got = peerReads();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].seq, seq);
    // The peer acknowledges.
    peerSends(dg::netDatagram(NETMSG_ACK, 0, std::string((const char*)&seq, 2)));
    receive(1);
    EXPECT_EQ(veskNetMsg_QueueCount(1), 0);

    // A target that matches no slot: unsequenced, unqueued.
    tNetMsg& m = veskNetMsg_msg;
    veskNetMsg_Send(&m, 4242, NETMSG_MODE_ALL, 1);
    EXPECT_EQ(m.sequence, 0);
    EXPECT_EQ(veskNetMsg_QueueCount(1), 0);

    // A link's sequence never becomes 0. (The slot names a player no
    // datagram reaches, and a full queue frees its copies.)
    veskPlayer_aSlots[1].netId = 4242;
    for (int i = 0; i < 70000; ++i) {
        sendReliable(NETMSG_THINGSTATE, 0);
        ASSERT_NE(m.sequence, 0) << i;
    }
    veskPlayer_aSlots[1].netId = peerId;
    veskNetMsg_ResetQueues();

    // 33 long copies: the oldest is sent once more and replaced.
    for (int i = 0; i < 32; ++i) {
        veskTime_gameMs = 6000 + (uint32_t)i;
        sendReliable(NETMSG_THINGSTATE, 200);
    }
    EXPECT_EQ(veskNetMsg_QueueCount(0), 32);
    const uint16_t oldest = veskNetMsg_QueueEntry(0, 0)->sequence;
    peerReads();
    veskTime_gameMs = 6100;
    sendReliable(NETMSG_THINGSTATE, 200);
    EXPECT_EQ(veskNetMsg_QueueCount(0), 32);
    got = peerReads();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].seq, oldest);
    EXPECT_NE(veskNetMsg_QueueEntry(0, 0)->sequence, oldest);

    // An acknowledgement of a high sequence frees its copy.
    veskNetMsg_ResetQueues();
    veskPlayer_aSlots[1].netId = 4242;
    while (m.sequence != 39999) sendReliable(NETMSG_THINGSTATE, 0);
    veskNetMsg_ResetQueues();
    sendReliable(NETMSG_THINGSTATE, 4);
    const uint16_t high = veskNetMsg_QueueEntry(1, 0)->sequence;
    tNetMsg ack{};
    ack.id = NETMSG_ACK;
    ack.sender = 4242;
    ack.length = 2;
    ack.data[0] = (uint8_t)high, ack.data[1] = (uint8_t)(high >> 8);
    EXPECT_EQ(high, 40000);
    veskNetMsg_HandleAck(&ack);
    EXPECT_EQ(veskNetMsg_QueueCount(1), 0);
    veskPlayer_aSlots[1].netId = peerId;

    // Six resends 1700 ms apart, then the copy is gone: seven sends in all.
    peerReads();
    veskTime_gameMs = 10000;
    sendReliable(NETMSG_THINGSTATE, 4);
    for (int i = 1; i <= 7; ++i) {
        veskTime_gameMs = 10000 + 1700u * (uint32_t)i;
        veskNetMsg_Receive();
    }
    EXPECT_EQ(veskNetMsg_QueueCount(1), 0);
    EXPECT_EQ(peerReads().size(), 7u);
}

// A link's reliable messages are handed on in their send order: early ones
// wait, each is handled once, a gap that never fills is given up after the
// hold time, and what comes after it was given up is still handled, late.
TEST_F(NetMsgTest, ReliableMessagesInSendOrder) {
    auto send = [&](uint16_t seq, const char* body) {
        peerSends(dg::netDatagram(NETMSG_THINGSTATE, seq, body));
        receive(1);
    };
    auto handled = [] {
        std::string s;
        for (const Handled& h : g_handled) s += h.data;
        return s;
    };
    send(3, "c");
    send(2, "b");
    send(3, "c");
    EXPECT_EQ(handled(), "");
    EXPECT_EQ(veskNetMsg_HeldCount(), 2);
    send(1, "a");
    EXPECT_EQ(handled(), "abc");
    EXPECT_EQ(veskNetMsg_HeldCount(), 0);
    EXPECT_EQ(peerReads().size(), 4u) << "every copy acknowledged";
    send(2, "b");
    EXPECT_EQ(handled(), "abc") << "a late copy";

    // 4 never comes: 5 waits the hold time, then goes on.
    send(5, "e");
    veskTime_gameMs += NETMSG_HOLD_MS - 1;
    veskNetMsg_Receive();
    EXPECT_EQ(handled(), "abc");
    veskTime_gameMs += 1;
    veskNetMsg_Receive();
    EXPECT_EQ(handled(), "abce");
    send(4, "d");
    send(4, "d");
    EXPECT_EQ(handled(), "abced");

    // One beyond the window gives up the gaps before it: 6 never came.
    send(7, "g");
    EXPECT_EQ(handled(), "abced");
    send((uint16_t)(6 + NETMSG_HOLD_WINDOW), "x");
    EXPECT_EQ(handled(), "abcedg");
    EXPECT_EQ(veskNetMsg_HeldCount(), 1);
    veskTime_gameMs += NETMSG_HOLD_MS;
    veskNetMsg_Receive();
    EXPECT_EQ(handled(), "abcedgx");
    // Older than the link remembers: dropped.
    send((uint16_t)(6 + 2 * NETMSG_HOLD_WINDOW - NETMSG_SEEN_BITS), "z");
    EXPECT_EQ(handled(), "abcedgx");
}

// A member that sends every message but the next one cannot make the host
// hold more than a window of them, and what it holds goes on in order.
TEST_F(NetMsgTest, HeldMessagesBounded) {
    uint16_t last = 0;
    bool ordered = true;
    int most = 0;
    for (uint16_t seq = 2; seq < 1000; ++seq) {
        peerSends(dg::netDatagram(NETMSG_THINGSTATE, seq, std::string((const char*)&seq, 2)));
        receive(1);
        most = std::max(most, veskNetMsg_HeldCount());
        for (const Handled& h : g_handled) {
            const uint16_t got = (uint16_t)((uint8_t)h.data[0] | ((uint8_t)h.data[1] << 8));
            ordered = ordered && (last == 0 || got == (uint16_t)(last + 1));
            last = got;
        }
        g_handled.clear();
    }
    EXPECT_EQ(most, NETMSG_HOLD_WINDOW - 1);
    EXPECT_TRUE(ordered);
}

// Every receiver numbers on its own: messages for another player do not
// leave a gap in the peer's sequence.
TEST_F(NetMsgTest, EachReceiverNumbersOnItsOwn) {
    veskPlayer_values.numSlots = 3;
    veskPlayer_aSlots[2] = tPlayerInfo{};
    veskPlayer_aSlots[2].flags = PLAYERSLOT_ACTIVE;
    veskPlayer_aSlots[2].netId = 4242; // a player no datagram reaches
    tNetMsg& m = veskNetMsg_msg;
    for (int i = 0; i < 3; ++i) {
        sendReliable(NETMSG_THINGSTATE, 4);
        m.target = 4242;
        veskNetMsg_Send(&m, 4242, NETMSG_MODE_NET, 1);
    }
    std::vector<Got> got = peerReads();
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[(size_t)i].seq, i + 1);
    // The peer acknowledges its second: the copy is still owed by the
    // other player, whose second carries another number.
    peerSends(dg::netDatagram(NETMSG_ACK, 0, std::string("\x02\x00", 2)));
    receive(1);
    EXPECT_EQ(veskNetMsg_QueueEntry(1, 2)->ackMask, 0x4u);
    EXPECT_EQ(veskNetMsg_QueueEntry(1, 0)->ackMask, 0x6u);
    veskPlayer_aSlots[2] = tPlayerInfo{};
}

// With the mode word at file-only, a message of the network alone is not
// made, and one of every mode is written as a save record.
TEST_F(NetMsgTest, FileModeRecords) {
    const std::string path = tempPath("records.bin");
    stdFile_t f = hs->fileOpen(path.c_str(), "wb");
    ASSERT_NE(f, 0);
    veskNetMsg_SetMode(NETMSG_MODE_FILE);
    veskNetMsg_SetFile(f, hs);
    veskNetMsg_SetTag(0xFA0F0000u);
    veskNetMsg_msg.sequence = 0;
    sendReliable(NETMSG_CHAT, 3);
    tNetMsg& m = veskNetMsg_msg;
    veskNetMsg_Send(&m, -1, NETMSG_MODE_NET, 1);
    veskNetMsg_Send(&m, -1, NETMSG_MODE_ALL, 1);
    veskNetMsg_SetFile(0, nullptr);
    hs->fileClose(f);
    EXPECT_EQ(veskNetMsg_FileFailed(), 0);
    dg::Bytes want;
    want.u32(0xFA0F0000u).u16(NETMSG_CHAT).u16(0).u32(3).raw("\x00\x01\x02", 3);
    std::string got;
    char buf[256];
    stdFile_t r = hs->fileOpen(path.c_str(), "rb");
    got.assign(buf, hs->fileRead(r, buf, sizeof buf));
    hs->fileClose(r);
    EXPECT_EQ(got, want.str() + want.str());
    EXPECT_EQ(peerReads().size(), 0u);
}

// A member this machine does not know yet: a new member's first reliable
// messages come straight from it, before the host's player list names it
// here. On a client they are kept, unacknowledged, and handed on in order
// as soon as the member is known, so that its next ones wait behind no gap;
// the copies it sends again are then acknowledged and not handled twice.
TEST_F(NetMsgTest, ANewMembersFirstMessagesWaitUntilItIsKnown) {
    veskPlayer_values.isHost = 0;
    veskNetMsg_hostId = 4243; // a host no datagram reaches
    veskPlayer_aSlots[1].netId = 0;
    veskPlayer_aSlots[1].flags = 0;
    auto send = [&](uint16_t seq, const char* body) {
        peerSends(dg::netDatagram(NETMSG_THINGSTATE, seq, body));
        receive(1);
    };
    auto handled = [] {
        std::string s;
        for (const Handled& h : g_handled) s += h.data;
        return s;
    };
    auto acks = [&] {
        std::string seqs;
        for (const Got& g : peerReads()) {
            EXPECT_EQ(g.id, NETMSG_ACK);
            if (g.body.size() == 2) seqs += std::to_string((uint8_t)g.body[0]) + " ";
        }
        return seqs;
    };
    send(1, "a");
    send(2, "b");
    send(2, "b");
    EXPECT_EQ(handled(), "");
    EXPECT_EQ(veskNetMsg_HeldCount(), 2);
    EXPECT_EQ(acks(), "") << "nothing is answered before the member is known";

    // The host's list names it: what it sent goes on, then its next.
    veskPlayer_aSlots[1].netId = peerId;
    veskPlayer_aSlots[1].flags = PLAYERSLOT_ACTIVE;
    send(3, "c");
    EXPECT_EQ(handled(), "abc");
    EXPECT_EQ(veskNetMsg_HeldCount(), 0);
    send(1, "a");
    send(2, "b");
    send(4, "d");
    EXPECT_EQ(handled(), "abcd");
    EXPECT_EQ(acks(), "3 1 2 4 ");

    // Known before its next message came: the held ones go on at the next
    // receive, before anything read then.
    g_handled.clear();
    veskNetMsg_ResetLinks();
    veskPlayer_aSlots[1].netId = 0;
    send(1, "e");
    veskPlayer_aSlots[1].netId = peerId;
    veskNetMsg_Receive();
    EXPECT_EQ(handled(), "e");
}

// What a member not known here sends is bounded and short-lived: a client
// holds at most a quarter of its room for such members, never hands their
// messages on while they are unknown, and forgets them after the hold time
// (they were not acknowledged: the sender sends them again). The host drops
// them and answers with the leave message, as it does all a stranger sends.
TEST_F(NetMsgTest, AStrangersMessagesAreBoundedAndForgotten) {
    veskPlayer_values.isHost = 0;
    veskNetMsg_hostId = 4243;
    veskPlayer_aSlots[1].netId = 0;
    veskPlayer_aSlots[1].flags = 0;
    for (uint16_t seq = 1; seq <= 200; ++seq) {
        peerSends(dg::netDatagram(NETMSG_THINGSTATE, seq, "s"));
        receive(1);
    }
    EXPECT_EQ(veskNetMsg_HeldCount(), NETMSG_HOLD_POOL / 4);
    veskTime_gameMs += NETMSG_HOLD_MS - 1;
    veskNetMsg_Receive();
    EXPECT_EQ(veskNetMsg_HeldCount(), NETMSG_HOLD_POOL / 4);
    veskTime_gameMs += 1;
    veskNetMsg_Receive();
    EXPECT_EQ(veskNetMsg_HeldCount(), 0);
    EXPECT_TRUE(g_handled.empty());
    EXPECT_TRUE(peerReads().empty());

    // Known at last: its first message, sent again, starts the link afresh.
    veskPlayer_aSlots[1].netId = peerId;
    peerSends(dg::netDatagram(NETMSG_THINGSTATE, 1, "t"));
    receive(1);
    ASSERT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(g_handled[0].data, "t");

    // The host.
    g_handled.clear();
    peerReads();
    veskPlayer_values.isHost = 1;
    veskNetMsg_hostId = localId;
    veskPlayer_aSlots[1].netId = 0;
    peerSends(dg::netDatagram(NETMSG_THINGSTATE, 5, "u"));
    receive(1);
    EXPECT_EQ(veskNetMsg_HeldCount(), 0);
    EXPECT_TRUE(g_handled.empty());
    const std::vector<Got> got = peerReads();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, NETMSG_LEAVE);
}

} // namespace
