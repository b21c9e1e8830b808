// The join and the multiplayer rules' messages over arbitrary bodies, in
// every role and from every kind of sender: a chat, a player list, a join
// acceptance and request, a ping and its reply, a leave.
#include "FuzzMulti.h"
#include "FuzzTarget.h"
#include "dgNetMsg.h"

namespace {

const uint16_t kIds[] = {NETMSG_CHAT, NETMSG_PLAYERLIST, NETMSG_JOINACCEPT, NETMSG_JOINREQUEST,
                         NETMSG_PING, NETMSG_PINGREPLY,  NETMSG_LEAVE};
const fuzzmulti::IdTable kTable = {kIds, sizeof kIds / sizeof kIds[0]};
constexpr uint8_t kClientFromHost = 0, kHostFromPeer = 1 | 4;

} // namespace

std::vector<std::string> fuzzSeeds() {
    const uint32_t both = 0x7;
    return {
        kTable.input(NETMSG_CHAT, kHostFromPeer, dg::netChat({-1, 0}, 1, "hello")),
        kTable.input(NETMSG_CHAT, kClientFromHost, dg::netChat({-1}, 0, "hum.wav")),
        kTable.input(NETMSG_PLAYERLIST, kClientFromHost,
                     dg::netPlayerList(0x1, fuzzmulti::kHost,
                                       {{both, fuzzmulti::kHost, "Host", 1, 2, 1, 0, 2},
                                        {both, fuzzmulti::kPeer, "Peer", 2}},
                                       {0, 2, 0, 0, 0})),
        kTable.input(NETMSG_PLAYERLIST, kClientFromHost | 2,
                     dg::netPlayerList(0, fuzzmulti::kHost, {{0x2}})),
        kTable.input(NETMSG_JOINACCEPT, kClientFromHost | 2,
                     dg::netJoinAccept(1, (int32_t)fuzzmulti::kPeer, "Peer")),
        kTable.input(NETMSG_JOINACCEPT, kHostFromPeer,
                     dg::netJoinAccept(1, (int32_t)fuzzmulti::kPeer, "Peer")),
        kTable.input(NETMSG_JOINREQUEST, kHostFromPeer,
                     dg::netJoinRequest("level1.vxl", "Peer", "Lobby", 0)),
        kTable.input(NETMSG_PING, kHostFromPeer, dg::netU32(77)),
        kTable.input(NETMSG_PINGREPLY, kClientFromHost, dg::netU32(0)),
        kTable.input(NETMSG_LEAVE, kClientFromHost, dg::netU32(fuzzmulti::kPeer)),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return kTable.run(data, size);
}
