// The game layer's network messages (ids 48 to 60) over arbitrary bodies on
// the sample level, its player and saber records set up as a game sets them
// up: this machine the host or a client, the message from the host, a
// player in slot 1, a stranger or no one, in a team game by slot parity or
// not, with the scripts' default-model flag or not (bits 4 and 5 of the
// role byte).
#include "FuzzMulti.h"
#include "FuzzTarget.h"
#include "Main/vxBubble.h"
#include "Main/vxHud.h"
#include "Main/vxMulti.h"
#include "Main/vxPlayer.h"
#include "dgGameMsg.h"

namespace {

const uint16_t kIds[] = {NETMSG_SABERENABLE, NETMSG_SABERINFO,  NETMSG_POVMODEL,
                         NETMSG_POVKEY,      NETMSG_HUDTARGET,  NETMSG_BUBBLES,
                         NETMSG_PRINTTEXT,   NETMSG_ENDLEVEL,   NETMSG_PLAYERMODELREQ,
                         NETMSG_PLAYERMODEL, NETMSG_WEAPONMESH, NETMSG_SETTEAM};
const fuzzmulti::IdTable kTable = {kIds, sizeof kIds / sizeof kIds[0]};
constexpr uint8_t kClientFromHost = 0, kHostFromPeer = 1 | 4, kTeamsFromPeer = 1 | 4 | 16,
                  kDefaultsFromPeer = 1 | 4 | 32, kFromNoOne = 12;

void setUpRecords() {
    vxPlayer_SetupRecords();
    vxPlayer_InitPlayers();
}

// The level anew now and then, its records with it.
void refresh() {
    static int runs = 0;
    if (++runs % 256) return;
    vxPlayer_FreeRecords();
    vxBubble_Reset();
    vxHud_ClearTarget();
    veskMain_CloseLevel();
    fuzzsync::openLevel();
    setUpRecords();
}

} // namespace

std::vector<std::string> fuzzSeeds() {
    return {
        kTable.input(NETMSG_SABERENABLE, kFromNoOne, dg::netSaberEnable(0, 10, 0.2f, 0)),
        kTable.input(NETMSG_SABERINFO, kClientFromHost,
                     dg::netSaberInfo({.thingId = 0,
                                       .twinkleMin = 8,
                                       .twinkleMax = 16,
                                       .fullLength = 0.12f,
                                       .blade = true,
                                       .baseRadius = 0.0032f,
                                       .tipRadius = 0.0018f,
                                       .side = "sabergreen1.mat",
                                       .tip = "sabergreen0.mat",
                                       .length = 0.05f})),
        kTable.input(NETMSG_SABERINFO, kHostFromPeer, dg::netSaberInfo({.table = 1})),
        kTable.input(NETMSG_POVMODEL, kFromNoOne,
                     dg::netPovModel(0, 0, {{1, 0, 0, 1, 3, 1, 1, 0, 0}, {}, {}, {}})),
        kTable.input(NETMSG_POVKEY, kClientFromHost, dg::netPovKey(0, 0, 2, 0)),
        kTable.input(NETMSG_HUDTARGET, kFromNoOne, dg::netHudTarget(1, 1, {1, 2, 3})),
        kTable.input(NETMSG_BUBBLES, kFromNoOne,
                     dg::netBubbles({1, 2, 3}, 0.5f, {{1, 2, 4.0f}}, 1, 2, 1.0f)),
        kTable.input(NETMSG_PRINTTEXT, kClientFromHost, dg::netText(7)),
        kTable.input(NETMSG_ENDLEVEL, kClientFromHost, dg::netEndLevel(2)),
        kTable.input(NETMSG_PLAYERMODELREQ, kHostFromPeer,
                     dg::netPlayerModel(
                         {0, "figred.3do", "player.snd", "saberred1.mat", "saberred0.mat", 1})),
        kTable.input(NETMSG_PLAYERMODEL, kClientFromHost,
                     dg::netPlayerModel({0, "figure.3do", "player.snd", "", "", 0})),
        kTable.input(NETMSG_WEAPONMESH, kClientFromHost, dg::netWeaponMesh(1, 0, 2, 4)),
        kTable.input(NETMSG_PLAYERMODELREQ, kDefaultsFromPeer,
                     dg::netPlayerModel({1, "figgold.3do", "player.snd", "", "", 2})),
        kTable.input(NETMSG_SETTEAM, kTeamsFromPeer, dg::netSetTeam(1, 2, 0)),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        started = true;
        fuzzmulti::start();
        vxMulti_Startup();
        vxBubble_Startup();
        setUpRecords();
    }
    refresh();
    veskMulti_state.levelSlots = veskPlayer_values.numSlots;
    if (size < 2) return 0;
    const uint8_t role = data[1];
    veskPlayer_values.gameFlags =
        (role & 16 ? MULTI_TEAMS | MULTI_TEAMS_BY_PARITY : 0) | (role & 32 ? 0x20 : 0);
    fuzzmulti::handle(kIds[data[0] % kTable.count], role, data + 2, size - 2);
    veskPlayer_values.gameFlags = 0;
    fuzzsync::checkSectors();
    return 0;
}
