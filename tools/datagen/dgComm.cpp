/*
 * Builds each session datagram as a byte string: a function appends its body's fields in order to
 * a Bytes buffer, then commEnvelope puts the header with kind and length in front. Text and
 * session descriptions go through commText and commDescBlock, so they have one layout wherever
 * they are embedded. Nothing is kept between calls and no argument is checked, so wrong sizes or
 * kinds go out as given.
 */
#include "dgComm.h"

#include "dgBytes.h"

namespace dg {

// The header is 4+1+1+2+4 = 12 bytes. The length field counts the body alone and has 16 bits, so
// it matches only bodies of up to 65535 bytes.
std::string commEnvelope(uint8_t kind, uint32_t tag, std::string_view body) {
    Bytes b;
    b.raw("OVSP").u8(1).u8(kind).u16((uint16_t)body.size()).u32(tag).raw(body);
    return b.take();
}

// The count is in 16-bit units, not bytes or characters: a surrogate pair counts as two, and "Al"
// takes 1+2*2 = 5 bytes. One byte holds it, so 255 units is the limit.
std::string commText(std::u16string_view text) {
    Bytes b;
    b.u8((uint8_t)text.size());
    for (char16_t c : text) b.u16(c);
    return b.take();
}

// With a 16-byte instance the name starts at offset 16+12+16 = 44; raw adds no padding, so another
// length shifts every later field.
std::string commDescBlock(const CommDesc& d) {
    Bytes b;
    b.raw(d.instance).u32(d.flags).i32(d.maxPlayers).i32(d.currentPlayers);
    for (uint32_t u : d.user) b.u32(u);
    b.raw(commText(d.name));
    return b.take();
}

std::string commAppId() {
    // The explicit length keeps the three trailing zeros (13+3 = 16); without it the string would
    // end at the first one.
    return std::string("orvane-net-v1\0\0\0", 16);
}

std::string commQuery(std::string_view appId, uint32_t nonce) {
    Bytes b;
    b.raw(appId).u32(nonce).zeros(288);
    return commEnvelope(0x01, 0, b.str());
}

std::string commAnswer(uint32_t nonce, const CommDesc& d) {
    Bytes b;
    b.u32(nonce).raw(commDescBlock(d));
    return commEnvelope(0x02, 0, b.str());
}

// The 32 zeros fill the place where commHandshake writes its secret, so both bodies have the same
// layout.
std::string commJoinRequest(std::string_view instance, std::string_view nonce) {
    Bytes b;
    b.raw(instance).raw(nonce).zeros(32);
    return commEnvelope(0x03, 0, b.str());
}

std::string commHandshake(uint8_t kind, std::string_view instance, std::string_view nonce,
                          std::string_view secret32) {
    Bytes b;
    b.raw(instance).raw(nonce).raw(secret32);
    return commEnvelope(kind, 0, b.str());
}

// The tag travels in the body here, while the envelope's own tag stays 0.
std::string commJoinAccept(std::string_view instance, std::string_view nonce, uint32_t tag) {
    Bytes b;
    b.raw(instance).raw(nonce).u32(tag);
    return commEnvelope(0x06, 0, b.str());
}

std::string commJoinRefuse(std::string_view instance, std::string_view nonce, uint8_t reason) {
    Bytes b;
    b.raw(instance).raw(nonce).u8(reason);
    return commEnvelope(0x07, 0, b.str());
}

std::string commKeepAlive(uint32_t tag, uint32_t rosterVersion, uint32_t descVersion) {
    Bytes b;
    b.u32(rosterVersion).u32(descVersion);
    return commEnvelope(0x10, tag, b.str());
}

std::string commLeave(uint32_t tag) {
    return commEnvelope(0x11, tag, {});
}

std::string commSessionEnd(uint32_t tag) {
    return commEnvelope(0x12, tag, {});
}

std::string commCreatePlayer(uint32_t tag, uint32_t requestId, std::u16string_view shortName,
                             std::u16string_view longName) {
    Bytes b;
    b.u32(requestId).raw(commText(shortName)).raw(commText(longName));
    return commEnvelope(0x13, tag, b.str());
}

std::string commPlayerId(uint32_t tag, uint32_t requestId, uint8_t result, uint32_t id) {
    Bytes b;
    b.u32(requestId).u8(result).u32(id);
    return commEnvelope(0x14, tag, b.str());
}

std::string commDestroyPlayer(uint32_t tag, uint32_t id) {
    Bytes b;
    b.u32(id);
    return commEnvelope(0x15, tag, b.str());
}

std::string commSyncRequest(uint32_t tag, uint8_t what) {
    Bytes b;
    b.u8(what);
    return commEnvelope(0x16, tag, b.str());
}

// The entry count is one byte, so a roster holds at most 255 entries. Entries vary in size with
// their names and can only be read in sequence.
std::string commRoster(uint32_t tag, uint32_t version, const std::vector<CommRosterEntry>& e) {
    Bytes b;
    b.u32(version).u8((uint8_t)e.size());
    for (const CommRosterEntry& p : e)
        b.u32(p.id).u8(p.flags).raw(commText(p.shortName)).raw(commText(p.longName));
    return commEnvelope(0x17, tag, b.str());
}

std::string commDesc(uint32_t tag, uint32_t version, const CommDesc& d) {
    Bytes b;
    b.u32(version).raw(commDescBlock(d));
    return commEnvelope(0x18, tag, b.str());
}

// The payload has no length of its own: it is the envelope's length minus the 8 bytes of from and
// to.
std::string commData(uint32_t tag, uint32_t from, uint32_t to, std::string_view payload) {
    Bytes b;
    b.u32(from).u32(to).raw(payload);
    return commEnvelope(0x20, tag, b.str());
}

} // namespace dg
