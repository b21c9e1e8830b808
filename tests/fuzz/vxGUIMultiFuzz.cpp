// The join wait's handler of the host's status over arbitrary bodies, while
// the engine waits or not, from the host or another machine: only a status
// of 8 bytes from the host while waiting may end the wait, and only codes
// 3 to 6 do.
#include "Engine/veskMain.h"
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Gameplay/veskNetMsg.h"
#include "Gui/vxGUIMulti.h"
#include "Gui/vxGUIRender.h"

namespace {

constexpr uint32_t kHost = 0x1234, kOther = 0x2345;
int g_stops = 0;

std::string input(uint8_t role, uint32_t code, float progress) {
    std::string s(1, (char)role);
    for (int i = 0; i < 4; ++i) s += (char)(code >> (8 * i));
    uint32_t bits;
    memcpy(&bits, &progress, 4);
    for (int i = 0; i < 4; ++i) s += (char)(bits >> (8 * i));
    return s;
}

} // namespace

std::vector<std::string> fuzzSeeds() {
    return {input(1, 0, 0.25f), input(1, 1, 0.5f), input(1, 5, 0.0f), input(3, 6, 1.0f),
            input(1, 7, 0.0f) + "x"};
}

// The role byte: bit 0 the engine waits, bit 1 the sender is another machine.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    if (size < 1) return 0;
    vxGUIMulti_net.stopReceive = [] { ++g_stops; };
    g_stops = 0;
    tGUIMenu* wait = vxGUIMulti_GetMenu(3);
    wait->result = 0;
    const uint8_t role = data[0];
    veskMain_state.submodeFlags = (role & 1) ? ENGINE_SUBMODE_PAUSED : 0;
    veskNetMsg_hostId = kHost;
    tNetMsg& m = veskNetMsg_msg;
    const size_t body = size - 1 > NETMSG_DATA_SIZE ? NETMSG_DATA_SIZE : size - 1;
    m.id = NETMSG_JOINSTATUS;
    m.sender = (int32_t)((role & 2) ? kOther : kHost);
    m.length = (uint32_t)body;
    if (body) memcpy(m.data, data + 1, body);
    vxGUIMulti_HandleJoinReply(&m);
    uint32_t code = 0;
    if (body >= 4) memcpy(&code, data + 1, 4);
    const bool ends = (role & 1) && !(role & 2) && body == 8 && code >= 3 && code <= 6;
    if ((wait->result == -2) != ends || g_stops != (ends ? 1 : 0)) abort();
    veskMain_state.submodeFlags = 0;
    veskNetMsg_hostId = 0;
    return 0;
}
