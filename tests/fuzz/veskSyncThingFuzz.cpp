// The thing messages and the full thing description over arbitrary bodies,
// each as the host's message and as a save record, on the sample level:
// handlers refuse what does not fit without a crash or an overread, and the
// builders of a save still write every record from what they took.
#include "FuzzSyncLevel.h"
#include "FuzzTarget.h"
#include "Gameplay/veskSync.h"
#include "dgNetMsg.h"

namespace {

const uint16_t kIds[] = {NETMSG_THINGPOS,      NETMSG_FIREPROJECTILE, NETMSG_DEATH,
                         NETMSG_DAMAGE,        NETMSG_SETMODEL,       NETMSG_PLAYKEY,
                         NETMSG_PLAYSOUND,     NETMSG_THINGSTATE,     NETMSG_THINGFULL,
                         NETMSG_PUPPETMODE,    NETMSG_PATHMOVE,       NETMSG_ATTACH,
                         NETMSG_TAKEITEM,      NETMSG_TAKEITEM2,      NETMSG_STOPKEY,
                         NETMSG_STOPSOUND,     NETMSG_CREATETHING,    NETMSG_DESTROYTHING,
                         NETMSG_PLAYSOUNDMODE, NETMSG_CREATETHINGAT,  NETMSG_FIREPROJECTILE2};
const fuzzsync::IdTable kTable = {kIds, sizeof kIds / sizeof kIds[0]};

} // namespace

std::vector<std::string> fuzzSeeds() {
    // Bodies the builders write from the sample's own things.
    fuzzsync::start();
    std::vector<std::string> seeds;
    veskNetMsg_SetMode(NETMSG_MODE_FILE);
    tWorld* w = veskWorld_pCurWorld;
    auto take = [&](bool host) { seeds.push_back(kTable.built(host)); };
    for (int32_t i = 0; i <= w->lastThing; ++i) {
        tThing* t = &w->things[i];
        if (t->type == THING_FREE) continue;
        veskSync_SendThingFull(t, -1, 0xFF), take(i & 1);
        veskSync_SendThingState(t, -1, 0xFF), take(false);
        veskSync_SendThingPos(t, -1, 1), take(true);
        veskSync_SendAttachment(t, -1, 0xFF, 1), take(false);
    }
    veskNetMsg_SetMode(0);
    seeds.push_back(kTable.input(NETMSG_THINGFULL, false, dg::netThingFullFree(3)));
    seeds.push_back(kTable.input(NETMSG_DAMAGE, true, dg::netDamage(0, -1, 5, 1)));
    seeds.push_back(kTable.input(NETMSG_DEATH, true, dg::netDeath(19, 0, 0)));
    seeds.push_back(kTable.input(NETMSG_TAKEITEM2, true, dg::netTakeItem(1, 0)));
    seeds.push_back(kTable.input(NETMSG_SETMODEL, false, dg::netSetModel(0, "crate.3do")));
    seeds.push_back(kTable.input(NETMSG_CREATETHING, true,
                                 dg::netCreate({.templ = 1, .sector = 0, .pos = {2, 2, 0.5f}})));
    seeds.push_back(kTable.input(NETMSG_FIREPROJECTILE2, true,
                                 dg::netFire({.shooter = 0, .pos = {2, 2, 1}, .withData = true})));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return kTable.run(data, size);
}
