// The world, AI and script messages over arbitrary bodies, each as the
// host's message and as a save record, on the sample level: handlers refuse
// what does not fit without a crash or an overread, and the builders of a
// save still write every record from what they took.
#include "Engine/veskEvent.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "FuzzSyncLevel.h"
#include "FuzzTarget.h"
#include "Gameplay/veskSync.h"
#include "dgNetMsg.h"

namespace {

const uint16_t kIds[] = {
    NETMSG_SECTORFLAGS, NETMSG_COGMESSAGE, NETMSG_COGSTATE,    NETMSG_SURFACE,      NETMSG_AISTATE,
    NETMSG_INVENTORY,   NETMSG_ANIMATION,  NETMSG_SECTOR,      NETMSG_PUPPETTRACKS, NETMSG_TIMER,
    NETMSG_CAMERAS,     NETMSG_PALEFFECTS, NETMSG_WORLDGLOBALS};
const fuzzsync::IdTable kTable = {kIds, sizeof kIds / sizeof kIds[0]};

} // namespace

std::vector<std::string> fuzzSeeds() {
    // Every record a save of the sample holds, and the script message.
    fuzzsync::start();
    std::vector<std::string> seeds;
    veskNetMsg_SetMode(NETMSG_MODE_FILE);
    tWorld* w = veskWorld_pCurWorld;
    auto take = [&](bool host) { seeds.push_back(kTable.built(host)); };
    for (uint32_t i = 0; i < w->numSurfaces; i += 7)
        veskSync_SendSurface(&w->surfaces[i], -1, 0xFF), take(false);
    for (uint32_t i = 0; i < w->numSectors; ++i)
        veskSync_SendSector(&w->sectors[i], -1, 0xFF), take(i & 1);
    for (uint32_t i = 0; i < w->numCogs; ++i)
        veskSync_SendCogState(&w->cogs[i], -1, 0xFF), take(false);
    for (int n = 0; n <= veskAI_highestBlock; ++n)
        veskSync_SendAIState(&veskAI_aBlocks[n], -1, 0xFF), take(true);
    veskSync_SendCameras(-1, 0xFF), take(false);
    veskSync_SendPalEffects(-1, 0xFF), take(false);
    veskSync_SendWorldGlobals(-1, 0xFF), take(false);
    veskSync_SendInventory(veskPlayer_GetLocalThing(), 1, -1, 0xFF), take(false);
    for (int32_t i = 0; i <= w->lastThing; ++i)
        if (w->things[i].render.puppet && w->things[i].puppet)
            veskSync_SendPuppetTracks(&w->things[i], -1, 0xFF), take(false);
    veskNetMsg_SetMode(0);
    seeds.push_back(kTable.input(NETMSG_SECTORFLAGS, true, dg::netSectorFlags(1, 0x80)));
    seeds.push_back(kTable.input(NETMSG_TIMER, false, dg::netTimer(100, {0, 1, 2, 3}, 4)));
    seeds.push_back(
        kTable.input(NETMSG_COGMESSAGE, true,
                     dg::netCogMessage({.cog = 0, .senderType = 3, .sender = 0, .message = 1})));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return kTable.run(data, size);
}
