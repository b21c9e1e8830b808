// The host's list of player ids over arbitrary bodies, on a joining client
// and elsewhere, from the host and from others.
#include "FuzzMulti.h"
#include "FuzzTarget.h"
#include "dgNetMsg.h"

namespace {

const uint16_t kIds[] = {NETMSG_PLAYERIDS};
const fuzzmulti::IdTable kTable = {kIds, 1};

} // namespace

std::vector<std::string> fuzzSeeds() {
    return {
        kTable.input(NETMSG_PLAYERIDS, 2, dg::netPlayerIds({fuzzmulti::kHost})),
        kTable.input(NETMSG_PLAYERIDS, 2, dg::netPlayerIds({1, 2, 3}, 2)),
        kTable.input(NETMSG_PLAYERIDS, 2 | 4, dg::netPlayerIds({})),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return kTable.run(data, size);
}
