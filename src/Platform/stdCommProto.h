// The wire format of the network session protocol (docs/network.md): the
// envelope every datagram starts with, and the body of each datagram kind.
//
// Decoding checks everything a peer can get wrong: the magic and version, a
// length field that must match the datagram exactly, the exact body size of
// every kind, counts and text lengths against their limits. A datagram that
// fails any check is dropped whole; nothing is read past its end.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int STDCOMMPROTO_VERSION = 1;
constexpr size_t STDCOMMPROTO_HEADER_SIZE = 12;
constexpr size_t STDCOMMPROTO_MAX_DATAGRAM = 4096;
constexpr size_t STDCOMMPROTO_MAX_BODY = STDCOMMPROTO_MAX_DATAGRAM - STDCOMMPROTO_HEADER_SIZE;
// A game datagram's payload: what is left after the envelope and from/to.
constexpr size_t STDCOMMPROTO_MAX_PAYLOAD = STDCOMMPROTO_MAX_BODY - 8;

// Queries and join requests are padded so that no answer is larger than the
// datagram that asked for it: a forged source address gains no amplification.
constexpr size_t STDCOMMPROTO_QUERY_SIZE = 320;
constexpr size_t STDCOMMPROTO_JOIN_REQUEST_SIZE = 76;

constexpr int STDCOMMPROTO_MAX_PLAYERS = 32;
constexpr int STDCOMMPROTO_NAME_CHARS = 127; // joined session name
constexpr int STDCOMMPROTO_SHORT_CHARS = 19; // player short name
constexpr int STDCOMMPROTO_LONG_CHARS = 31;  // player long name
constexpr int STDCOMMPROTO_SECRET_SIZE = 32; // challenge and proof
constexpr int STDCOMMPROTO_ID_SIZE = 16;     // instance, application id, nonce

enum STDCOMMPROTO_KIND : uint8_t {
    // Out of session: tag 0, accepted from any address.
    STDCOMMPROTO_QUERY = 0x01,
    STDCOMMPROTO_ANSWER = 0x02,
    STDCOMMPROTO_JOIN_REQUEST = 0x03,
    STDCOMMPROTO_CHALLENGE = 0x04,
    STDCOMMPROTO_JOIN_PROOF = 0x05,
    STDCOMMPROTO_JOIN_ACCEPT = 0x06,
    STDCOMMPROTO_JOIN_REFUSE = 0x07,
    // Session control: the member's tag, accepted only from the member.
    STDCOMMPROTO_KEEPALIVE = 0x10,
    STDCOMMPROTO_LEAVE = 0x11,
    STDCOMMPROTO_SESSION_END = 0x12,
    STDCOMMPROTO_CREATE_PLAYER = 0x13,
    STDCOMMPROTO_PLAYER_ID = 0x14,
    STDCOMMPROTO_DESTROY_PLAYER = 0x15,
    STDCOMMPROTO_SYNC_REQUEST = 0x16,
    STDCOMMPROTO_ROSTER = 0x17,
    STDCOMMPROTO_DESC = 0x18,
    // Game datagrams.
    STDCOMMPROTO_DATA = 0x20,
};

// Join refusal reasons.
enum STDCOMMPROTO_REFUSE : uint8_t {
    STDCOMMPROTO_REFUSE_FULL = 1,     // closed to new players, or full
    STDCOMMPROTO_REFUSE_PASSWORD = 2, // the proof did not match
    STDCOMMPROTO_REFUSE_NOSESSION = 3 // no such session here
};

// Bits of a synchronisation request and of a roster entry.
constexpr uint8_t STDCOMMPROTO_SYNC_ROSTER = 0x1;
constexpr uint8_t STDCOMMPROTO_SYNC_DESC = 0x2;
constexpr uint8_t STDCOMMPROTO_PLAYER_YOURS = 0x1;
constexpr uint8_t STDCOMMPROTO_PLAYER_HOSTS = 0x2; // one of the host's own players

// A session description as it travels: the joined name, never a password.
struct tCommWireDesc {
    uint8_t instance[STDCOMMPROTO_ID_SIZE];
    uint32_t flags;
    int32_t maxPlayers;
    int32_t currentPlayers;
    uint32_t user[4];
    char16_t name[STDCOMMPROTO_NAME_CHARS + 1];
};

struct tCommWirePlayer {
    uint32_t id;
    uint8_t flags;
    char16_t shortName[STDCOMMPROTO_SHORT_CHARS + 1];
    char16_t longName[STDCOMMPROTO_LONG_CHARS + 1];
};

// One decoded datagram. Only the fields of its kind are meaningful.
struct tCommMessage {
    uint8_t kind;
    uint32_t tag;

    uint8_t appId[STDCOMMPROTO_ID_SIZE];       // query
    uint32_t queryNonce;                       // query, answer
    uint8_t instance[STDCOMMPROTO_ID_SIZE];    // join handshake
    uint8_t clientNonce[STDCOMMPROTO_ID_SIZE]; // join handshake
    uint8_t secret[STDCOMMPROTO_SECRET_SIZE];  // challenge, proof
    uint32_t peerTag;                          // accept
    uint8_t reason;                            // refuse
    uint32_t rosterVersion;                    // keep-alive, roster
    uint32_t descVersion;                      // keep-alive, desc
    uint32_t requestId;                        // create player, player id
    uint8_t result;                            // player id: 0 created, 1 refused
    uint32_t playerId;                         // player id, destroy player
    uint8_t what;                              // sync request
    int numPlayers;                            // roster
    tCommWirePlayer players[STDCOMMPROTO_MAX_PLAYERS];
    tCommWireDesc desc;                               // answer, desc
    char16_t shortName[STDCOMMPROTO_SHORT_CHARS + 1]; // create player
    char16_t longName[STDCOMMPROTO_LONG_CHARS + 1];   // create player
    uint32_t from, to;                                // data
    const uint8_t* payload;                           // data: points into the datagram
    uint32_t payloadSize;                             // data
};

// 1 when the datagram is well formed (msg filled), 0 when it must be dropped.
int stdCommProto_Decode(const uint8_t* data, size_t size, tCommMessage* msg);

// Writes the datagram of msg->kind into out; its size, or 0 when a field is
// out of range or cap is too small.
size_t stdCommProto_Encode(const tCommMessage* msg, uint8_t* out, size_t cap);
