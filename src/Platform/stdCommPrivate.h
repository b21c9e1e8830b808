// What the source files of the network sessions share, and nothing outside
// the module includes: the endpoint record, its tables, and the functions one
// part calls in another. The module is split along its seams behind the one
// header stdComm.h: stdComm.cpp (states, start-up, sessions, datagrams,
// players and the receive path), stdCommSocket.cpp (the socket),
// stdCommHost.cpp (the host side), stdCommClient.cpp (the client side) and
// stdCommList.cpp (session listing).
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "Platform/stdComm.h"
#include "Platform/stdCommProto.h"

namespace stdcomm {

enum Role { ROLE_NONE, ROLE_HOST, ROLE_JOINING, ROLE_CLIENT };
enum JoinPhase { JOIN_REQUESTING, JOIN_PROVING, JOIN_REFUSED };

constexpr int kMaxPeers = 32;
constexpr int kMaxPending = 16;
constexpr int kMaxNotices = 128;
// A receive call reads at most this many datagrams, so that a flood of
// refused ones cannot hold the game inside it.
constexpr int kMaxReadsPerCall = 256;
constexpr uint32_t kGroupIdBase = 0x80000000u;

const uint8_t kDefaultAppId[16] = {'o', 'r', 'v', 'a', 'n', 'e', '-', 'n',
                                   'e', 't', '-', 'v', '1', 0,   0,   0};
const uint8_t kProviderId[16] = {'o', 'r', 'v', 'a', 'n', 'e', '-', 'u',
                                 'd', 'p', '-', 'i', 'p', 'v', '4', 0};
const char kProofLabel[9] = {'O', 'V', 'S', 'P', '-', 'J', 'O', 'I', 'N'};

// One joined machine, as the host sees it.
struct Peer {
    int used;
    sockaddr_in addr;
    uint32_t tag;
    uint8_t clientNonce[16];
    uint32_t lastHeard;
    uint32_t lastKeepAlive;
    int hasLastCreate; // the last player creation, answered again when repeated
    uint32_t lastCreateRequest;
    uint32_t lastCreateId;
};

// A join request the host has challenged and awaits the proof of.
struct Pending {
    int used;
    sockaddr_in addr;
    uint8_t clientNonce[16];
    uint8_t challenge[32];
    uint32_t created;
};

struct RosterEntry {
    uint32_t id;
    int owner; // host: peer index, -1 its own; client: 1 this machine's, 0 another's
    int hosts; // client: one of the host's own players
    char16_t shortName[20];
    char16_t longName[52];
};

struct Notice {
    int type;
    uint32_t id;
};

struct Group {
    int used;
    uint32_t id;
    uint32_t members[STDCOMM_MAX_GROUP_PLAYERS];
    int count;
};

struct Target {
    sockaddr_in addr; // port 0: the configured port
};

struct Delivery {
    uint32_t from;
    const uint8_t* data;
    uint32_t size;
};

enum ReadResult { READ_NONE = -1, READ_ERROR = -2, READ_SKIP = -3 };

} // namespace stdcomm

struct tCommEndpoint {
    int fd;
    int connected;
    uint16_t port;
    stdcomm::Target targets[STDCOMM_MAX_ENUM_TARGETS];
    int numTargets;
    int lanSearch;
    uint8_t appId[16];

    int role;
    tCommSessionDesc desc; // host: the session; client: the host's latest copy
    uint32_t rosterVersion;
    uint32_t descVersion;
    stdcomm::RosterEntry roster[STDCOMM_MAX_PLAYERS];
    int numRoster;

    // Hosting.
    stdcomm::Peer peers[stdcomm::kMaxPeers];
    stdcomm::Pending pending[stdcomm::kMaxPending];
    uint32_t nextPlayerId;

    // Joining and joined.
    sockaddr_in hostAddr;
    uint8_t joinInstance[16];
    uint8_t clientNonce[16];
    char16_t joinPassword[32]; // kept for a reconnect
    int joinPhase;
    int refuseReason;
    uint8_t proof[32];
    uint32_t tag;
    int haveRoster, haveDesc;
    uint32_t hostLastHeard;
    uint32_t lastKeepAlive;
    int lost;
    uint32_t ownIds[STDCOMM_MAX_PLAYERS];
    int numOwn;
    uint32_t nextRequestId;
    uint32_t waitRequestId;
    int waitAnswered;
    uint32_t waitPlayerId;

    stdcomm::Notice notices[stdcomm::kMaxNotices];
    int noticeHead, noticeCount;

    uint32_t queryNonce;
    int queryActive;
    sockaddr_in sessionAddr[STDCOMM_MAX_SESSIONS];
    // Rounds of an asynchronous listing each listed session has not answered.
    uint8_t sessionMissed[STDCOMM_MAX_SESSIONS];

    stdcomm::Group groups[STDCOMM_MAX_GROUPS];
    uint32_t nextGroup;

    tCommWaitHook waitHook;
    void* waitUser;
    tCommTapFunc tap;
    void* tapUser;
    tCommStats stats;

    // The test hook's bad link: what it drops, doubles and holds back.
    struct {
        int on;
        uint32_t rng;
        int dropPercent, dupPercent, reorderPercent;
        uint8_t held[STDCOMMPROTO_MAX_DATAGRAM];
        size_t heldSize;
        sockaddr_in heldTo;
    } lossy;

    uint8_t inBuf[STDCOMMPROTO_MAX_DATAGRAM];
    uint8_t outBuf[STDCOMMPROTO_MAX_DATAGRAM];
};

namespace stdcomm {

// Clock, random numbers and small helpers (stdComm.cpp).
uint32_t nowMs();
bool elapsed(uint32_t now, uint32_t since, uint32_t span);
bool newer(uint32_t a, uint32_t b);
bool randomBytes(void* out, size_t n);
bool randomNonZero(uint32_t* out);
bool sameAddr(const sockaddr_in& a, const sockaddr_in& b);
int maxPlayersOf(const tCommEndpoint* ep);
void copyWide(char16_t* out, int size, const char16_t* text);

// Sockets (stdCommSocket.cpp).
int openSocket(uint16_t port);
void closeSocket(tCommEndpoint* ep);
bool sendRaw(tCommEndpoint* ep, const sockaddr_in& to, size_t size);
bool sendMsg(tCommEndpoint* ep, const sockaddr_in& to, const tCommMessage& m);
ssize_t readDatagram(tCommEndpoint* ep, sockaddr_in* src);

// Notices, roster, groups, descriptions and the join proof (stdComm.cpp).
void pushNotice(tCommEndpoint* ep, int type, uint32_t id);
RosterEntry* findPlayer(tCommEndpoint* ep, uint32_t id);
void forgetInGroups(tCommEndpoint* ep, uint32_t player);
void removeRosterAt(tCommEndpoint* ep, int i);
bool isOwn(const tCommEndpoint* ep, uint32_t id);
void addOwn(tCommEndpoint* ep, uint32_t id);
void toWire(const tCommEndpoint* ep, tCommWireDesc* w);
void fromWire(const tCommWireDesc* w, tCommSessionDesc* d);
bool joinProof(const char16_t* password, const uint8_t* instance, const uint8_t* nonce,
               const uint8_t* challenge, uint8_t* out);
void sendKeepAlive(tCommEndpoint* ep, const sockaddr_in& to, uint32_t tag);

// The host side (stdCommHost.cpp).
bool peerHasPlayers(const tCommEndpoint* ep, int peer);
void pushRoster(tCommEndpoint* ep);
void pushDesc(tCommEndpoint* ep);
uint32_t addPlayer(tCommEndpoint* ep, int owner, const char16_t* shortName,
                   const char16_t* longName);
int hostHandle(tCommState* st, const sockaddr_in& src, const tCommMessage& m, Delivery* out);
void hostService(tCommEndpoint* ep, uint32_t now);

// The client side (stdCommClient.cpp).
void sendSync(tCommEndpoint* ep, uint8_t what);
int clientHandle(tCommState* st, const sockaddr_in& src, const tCommMessage& m, Delivery* out);
void clientService(tCommEndpoint* ep, uint32_t now);

// Session listing (stdCommList.cpp).
void collectAnswer(tCommState* st, const sockaddr_in& src, const tCommMessage& m);
void sendQueries(tCommEndpoint* ep);

} // namespace stdcomm
