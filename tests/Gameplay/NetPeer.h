// What reached a second stdComm endpoint of a test, read raw: each
// datagram as the message layer's id, sequence and body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CommLedger.h"
#include "Platform/stdComm.h"

namespace netpeer {

struct Got {
    uint16_t id, seq;
    std::string body;
};

// Everything sent to `peer` (as `ledger` counted it), read once it has all
// come; `back` is the state in use afterwards (null: the module's own).
inline std::vector<Got> reads(commledger::Ledger& ledger, tCommState* peer, tCommState* back) {
    stdComm_SetState(peer);
    std::vector<Got> out;
    ledger.drain([&] {
        uint32_t from = 0, size = STDCOMM_MAX_MESSAGE;
        std::string buf(size, '\0');
        const int r = stdComm_Receive(&from, buf.data(), &size);
        if (r == STDCOMM_RECV_NONE) return false;
        if (r == 0 && size >= 4)
            out.push_back({(uint16_t)((uint8_t)buf[0] | (uint8_t)buf[1] << 8),
                           (uint16_t)((uint8_t)buf[2] | (uint8_t)buf[3] << 8),
                           buf.substr(4, size - 4)});
        return true;
    });
    stdComm_SetState(back);
    return out;
}

} // namespace netpeer
