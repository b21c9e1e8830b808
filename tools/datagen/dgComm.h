// Datagrams of the network session protocol, written byte by byte from the
// tables of docs/network.md (never with the game's own encoder), for tests
// and fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dg {

// The 12-byte envelope around a body.
std::string commEnvelope(uint8_t kind, uint32_t tag, std::string_view body);
// A counted 16-bit text.
std::string commText(std::u16string_view text);

struct CommDesc {
    std::string instance = std::string(16, '\0');
    uint32_t flags = 0;
    int32_t maxPlayers = 0;
    int32_t currentPlayers = 0;
    uint32_t user[4] = {};
    std::u16string name;
};
std::string commDescBlock(const CommDesc& d);

// The application id the game's queries carry.
std::string commAppId();

std::string commQuery(std::string_view appId, uint32_t nonce);
std::string commAnswer(uint32_t nonce, const CommDesc& d);
std::string commJoinRequest(std::string_view instance, std::string_view nonce);
// CHALLENGE (0x04) and JOIN_PROOF (0x05).
std::string commHandshake(uint8_t kind, std::string_view instance, std::string_view nonce,
                          std::string_view secret32);
std::string commJoinAccept(std::string_view instance, std::string_view nonce, uint32_t tag);
std::string commJoinRefuse(std::string_view instance, std::string_view nonce, uint8_t reason);
std::string commKeepAlive(uint32_t tag, uint32_t rosterVersion, uint32_t descVersion);
std::string commLeave(uint32_t tag);
std::string commSessionEnd(uint32_t tag);
std::string commCreatePlayer(uint32_t tag, uint32_t requestId, std::u16string_view shortName,
                             std::u16string_view longName);
std::string commPlayerId(uint32_t tag, uint32_t requestId, uint8_t result, uint32_t id);
std::string commDestroyPlayer(uint32_t tag, uint32_t id);
std::string commSyncRequest(uint32_t tag, uint8_t what);

struct CommRosterEntry {
    uint32_t id;
    uint8_t flags;
    std::u16string shortName, longName;
};
std::string commRoster(uint32_t tag, uint32_t version, const std::vector<CommRosterEntry>& e);
std::string commDesc(uint32_t tag, uint32_t version, const CommDesc& d);
std::string commData(uint32_t tag, uint32_t from, uint32_t to, std::string_view payload);

} // namespace dg
