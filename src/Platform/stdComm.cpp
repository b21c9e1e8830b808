#include "Platform/stdComm.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Platform/stdCommProto.h"

namespace {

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

} // namespace

struct tCommEndpoint {
    int fd;
    int connected;
    uint16_t port;
    Target targets[STDCOMM_MAX_ENUM_TARGETS];
    int numTargets;
    int lanSearch;
    uint8_t appId[16];

    int role;
    tCommSessionDesc desc; // host: the session; client: the host's latest copy
    uint32_t rosterVersion;
    uint32_t descVersion;
    RosterEntry roster[STDCOMM_MAX_PLAYERS];
    int numRoster;

    // Hosting.
    Peer peers[kMaxPeers];
    Pending pending[kMaxPending];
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

    Notice notices[kMaxNotices];
    int noticeHead, noticeCount;

    uint32_t queryNonce;
    int queryActive;
    sockaddr_in sessionAddr[STDCOMM_MAX_SESSIONS];

    Group groups[STDCOMM_MAX_GROUPS];
    uint32_t nextGroup;

    tCommWaitHook waitHook;
    void* waitUser;
    tCommTapFunc tap;
    void* tapUser;
    tCommStats stats;

    uint8_t inBuf[STDCOMMPROTO_MAX_DATAGRAM];
    uint8_t outBuf[STDCOMMPROTO_MAX_DATAGRAM];
};

namespace {

tCommState g_state;

uint32_t nowMs() {
    return stdPlatform_pHS->clockMs();
}

bool elapsed(uint32_t now, uint32_t since, uint32_t span) {
    return (uint32_t)(now - since) >= span;
}

// Versions only grow; compared as serial numbers so that wrapping is harmless.
bool newer(uint32_t a, uint32_t b) {
    return (int32_t)(a - b) > 0;
}

bool randomBytes(void* out, size_t n) {
    return RAND_bytes(static_cast<unsigned char*>(out), (int)n) == 1;
}

bool randomNonZero(uint32_t* out) {
    for (int i = 0; i < 8; ++i) {
        if (!randomBytes(out, sizeof *out)) return false;
        if (*out) return true;
    }
    return false;
}

bool sameAddr(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

int maxPlayersOf(const tCommEndpoint* ep) {
    int m = ep->desc.maxPlayers;
    return (m <= 0 || m > STDCOMM_MAX_PLAYERS) ? STDCOMM_MAX_PLAYERS : m;
}

// Bounded copies from caller records, which need not be terminated.
void copyWide(char16_t* out, int size, const char16_t* text) {
    if (text)
        stdString_WideCopy(out, size, text);
    else
        out[0] = 0;
}

void copyNarrow(char* out, int size, const char* text, int textSize) {
    int n = 0;
    for (; n < size - 1 && n < textSize && text[n]; ++n) out[n] = text[n];
    out[n] = 0;
}

// ---------------------------------------------------------------------------
// Sockets

int openSocket(uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Bursts of 2 KB datagrams overflow the default queue quickly.
    int bufSize = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufSize, sizeof bufSize);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufSize, sizeof bufSize);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void closeSocket(tCommEndpoint* ep) {
    if (ep->fd >= 0) close(ep->fd);
    ep->fd = -1;
}

void tapDatagram(tCommEndpoint* ep, int outgoing, const sockaddr_in& peer, const uint8_t* data,
                 size_t size) {
    if (ep->tap)
        ep->tap(ep->tapUser, outgoing, ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port), data,
                size);
}

bool sendRaw(tCommEndpoint* ep, const sockaddr_in& to, size_t size) {
    if (ep->fd < 0 || size == 0) return false;
    tapDatagram(ep, 1, to, ep->outBuf, size);
    for (;;) {
        ssize_t n = sendto(ep->fd, ep->outBuf, size, MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n == (ssize_t)size) {
            ep->stats.sent++;
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

bool sendMsg(tCommEndpoint* ep, const sockaddr_in& to, const tCommMessage& m) {
    size_t n = stdCommProto_Encode(&m, ep->outBuf, sizeof ep->outBuf);
    return n && sendRaw(ep, to, n);
}

enum ReadResult { READ_NONE = -1, READ_ERROR = -2, READ_SKIP = -3 };

// Reads one datagram into inBuf; its real size (which may exceed the
// buffer: MSG_TRUNC), or a ReadResult.
ssize_t readDatagram(tCommEndpoint* ep, sockaddr_in* src) {
    if (ep->fd < 0) return READ_ERROR;
    for (;;) {
        socklen_t len = sizeof *src;
        ssize_t n = recvfrom(ep->fd, ep->inBuf, sizeof ep->inBuf, MSG_TRUNC,
                             reinterpret_cast<sockaddr*>(src), &len);
        if (n >= 0) {
            if (len < sizeof *src || src->sin_family != AF_INET) return READ_SKIP;
            tapDatagram(ep, 0, *src, ep->inBuf,
                        n < (ssize_t)sizeof ep->inBuf ? (size_t)n : sizeof ep->inBuf);
            return n;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return READ_NONE;
        // An ICMP report about an earlier send: not this socket's failure.
        if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH ||
            errno == EHOSTDOWN)
            return READ_SKIP;
        return READ_ERROR;
    }
}

// ---------------------------------------------------------------------------
// Notices, roster and groups

void pushNotice(tCommEndpoint* ep, int type, uint32_t id) {
    if (ep->noticeCount == kMaxNotices) return;
    Notice& n = ep->notices[(ep->noticeHead + ep->noticeCount) % kMaxNotices];
    n.type = type;
    n.id = id;
    ep->noticeCount++;
}

bool popNotice(tCommEndpoint* ep, Notice* out) {
    if (!ep->noticeCount) return false;
    *out = ep->notices[ep->noticeHead];
    ep->noticeHead = (ep->noticeHead + 1) % kMaxNotices;
    ep->noticeCount--;
    return true;
}

RosterEntry* findPlayer(tCommEndpoint* ep, uint32_t id) {
    if (!id) return nullptr;
    for (int i = 0; i < ep->numRoster; ++i)
        if (ep->roster[i].id == id) return &ep->roster[i];
    return nullptr;
}

Group* findGroup(tCommEndpoint* ep, uint32_t id) {
    for (Group& g : ep->groups)
        if (g.used && g.id == id) return &g;
    return nullptr;
}

void forgetInGroups(tCommEndpoint* ep, uint32_t player) {
    for (Group& g : ep->groups) {
        if (!g.used) continue;
        for (int i = 0; i < g.count; ++i) {
            if (g.members[i] != player) continue;
            g.members[i] = g.members[--g.count];
            break;
        }
    }
}

void removeRosterAt(tCommEndpoint* ep, int i) {
    forgetInGroups(ep, ep->roster[i].id);
    ep->roster[i] = ep->roster[--ep->numRoster];
}

bool isOwn(const tCommEndpoint* ep, uint32_t id) {
    for (int i = 0; i < ep->numOwn; ++i)
        if (ep->ownIds[i] == id) return true;
    return false;
}

void addOwn(tCommEndpoint* ep, uint32_t id) {
    if (!isOwn(ep, id) && ep->numOwn < STDCOMM_MAX_PLAYERS) ep->ownIds[ep->numOwn++] = id;
}

void removeOwn(tCommEndpoint* ep, uint32_t id) {
    for (int i = 0; i < ep->numOwn; ++i) {
        if (ep->ownIds[i] != id) continue;
        ep->ownIds[i] = ep->ownIds[--ep->numOwn];
        return;
    }
}

// ---------------------------------------------------------------------------
// Session descriptions

void toWire(const tCommEndpoint* ep, tCommWireDesc* w) {
    memcpy(w->instance, ep->desc.instance, sizeof w->instance);
    w->flags = ep->desc.flags;
    w->maxPlayers = ep->desc.maxPlayers;
    w->currentPlayers = ep->numRoster;
    memcpy(w->user, ep->desc.user, sizeof w->user);
    stdString_WideCopy(w->name, STDCOMMPROTO_NAME_CHARS + 1, ep->desc.name);
}

void fromWire(const tCommWireDesc* w, tCommSessionDesc* d) {
    memset(d, 0, sizeof *d);
    memcpy(d->instance, w->instance, sizeof d->instance);
    d->flags = w->flags;
    d->maxPlayers = w->maxPlayers;
    d->currentPlayers = w->currentPlayers;
    memcpy(d->user, w->user, sizeof d->user);
    stdString_WideCopy(d->name, (int)(sizeof d->name / sizeof d->name[0]), w->name);
}

void packName(char16_t* out, const tCommSession* s) {
    char16_t name[32];
    char text1[32], text2[32];
    copyWide(name, 32, s->name);
    copyNarrow(text1, 32, s->text1, (int)sizeof s->text1);
    copyNarrow(text2, 32, s->text2, (int)sizeof s->text2);
    stdString_WideFormat(out, 128, u"%s:%S:%S", name, text1, text2);
}

uint32_t packUser3(const tCommSession* s) {
    return (s->user3High << 16) | (s->user3Low & 0xFFFF);
}

// The C library's token split over 16-bit text: leading separators are
// skipped, the token ends at the next separator (which is cut) or the end.
char16_t* splitToken(char16_t** state, const char16_t* separators) {
    auto isSep = [separators](char16_t c) {
        for (const char16_t* s = separators; *s; ++s)
            if (*s == c) return true;
        return false;
    };
    char16_t* p = *state;
    while (*p && isSep(*p)) ++p;
    if (!*p) {
        *state = p;
        return nullptr;
    }
    char16_t* start = p;
    while (*p && !isSep(*p)) ++p;
    if (*p) *p++ = 0;
    *state = p;
    return start;
}

// ---------------------------------------------------------------------------
// Join proof: HMAC-SHA-256 keyed by the password's UTF-16LE bytes over the
// label, the instance, the client's nonce and the host's challenge.

bool joinProof(const char16_t* password, const uint8_t* instance, const uint8_t* nonce,
               const uint8_t* challenge, uint8_t* out) {
    uint8_t key[64];
    int keyLen = 0;
    for (int i = 0; password && password[i] && i < 31; ++i) {
        key[keyLen++] = (uint8_t)password[i];
        key[keyLen++] = (uint8_t)(password[i] >> 8);
    }
    uint8_t msg[sizeof kProofLabel + 16 + 16 + 32];
    memcpy(msg, kProofLabel, sizeof kProofLabel);
    memcpy(msg + 9, instance, 16);
    memcpy(msg + 25, nonce, 16);
    memcpy(msg + 41, challenge, 32);
    unsigned int len = 0;
    bool ok = HMAC(EVP_sha256(), key, keyLen, msg, sizeof msg, out, &len) && len == 32;
    OPENSSL_cleanse(key, sizeof key);
    return ok;
}

// ---------------------------------------------------------------------------
// Resetting

void clearSessionState(tCommEndpoint* ep) {
    ep->role = ROLE_NONE;
    OPENSSL_cleanse(ep->desc.password, sizeof ep->desc.password);
    memset(&ep->desc, 0, sizeof ep->desc);
    ep->numRoster = 0;
    ep->rosterVersion = ep->descVersion = 0;
    memset(ep->peers, 0, sizeof ep->peers);
    OPENSSL_cleanse(ep->pending, sizeof ep->pending);
    ep->tag = 0;
    ep->haveRoster = ep->haveDesc = 0;
    ep->lost = 0;
    ep->numOwn = 0;
    ep->waitRequestId = 0;
    ep->waitAnswered = 0;
    ep->noticeHead = ep->noticeCount = 0;
    memset(ep->groups, 0, sizeof ep->groups);
}

void sendPlain(tCommEndpoint* ep, const sockaddr_in& to, uint8_t kind, uint32_t tag) {
    tCommMessage m{};
    m.kind = kind;
    m.tag = tag;
    sendMsg(ep, to, m);
}

// A keep-alive carries the versions its sender holds: a client that sees
// newer ones asks for what it missed.
void sendKeepAlive(tCommEndpoint* ep, const sockaddr_in& to, uint32_t tag) {
    tCommMessage k{};
    k.kind = STDCOMMPROTO_KEEPALIVE;
    k.tag = tag;
    k.rosterVersion = ep->rosterVersion;
    k.descVersion = ep->descVersion;
    sendMsg(ep, to, k);
}

// Leaves the session. The goodbye goes twice: nobody acknowledges it, and
// the other side otherwise waits out the silence limit.
void closeSession(tCommState* st) {
    tCommEndpoint* ep = st->pEndpoint;
    if (ep) {
        for (int round = 0; round < 2; ++round) {
            if (ep->role == ROLE_HOST) {
                for (const Peer& p : ep->peers)
                    if (p.used) sendPlain(ep, p.addr, STDCOMMPROTO_SESSION_END, p.tag);
            } else if (ep->role == ROLE_CLIENT && !ep->lost) {
                sendPlain(ep, ep->hostAddr, STDCOMMPROTO_LEAVE, ep->tag);
            }
        }
        clearSessionState(ep);
    }
    st->bSessionOpen = 0;
    st->bHosting = 0;
}

// ---------------------------------------------------------------------------
// Host side

int findPeer(tCommEndpoint* ep, const sockaddr_in& addr) {
    for (int i = 0; i < kMaxPeers; ++i)
        if (ep->peers[i].used && sameAddr(ep->peers[i].addr, addr)) return i;
    return -1;
}

bool peerHasPlayers(const tCommEndpoint* ep, int peer) {
    for (int i = 0; i < ep->numRoster; ++i)
        if (ep->roster[i].owner == peer) return true;
    return false;
}

bool hostHasPlayers(const tCommEndpoint* ep) {
    return peerHasPlayers(ep, -1);
}

void sendRoster(tCommEndpoint* ep, int peer) {
    tCommMessage m{};
    m.kind = STDCOMMPROTO_ROSTER;
    m.tag = ep->peers[peer].tag;
    m.rosterVersion = ep->rosterVersion;
    m.numPlayers = ep->numRoster;
    for (int i = 0; i < ep->numRoster; ++i) {
        const RosterEntry& e = ep->roster[i];
        tCommWirePlayer& w = m.players[i];
        w.id = e.id;
        w.flags = e.owner == peer ? STDCOMMPROTO_PLAYER_YOURS : 0;
        stdString_WideCopy(w.shortName, STDCOMMPROTO_SHORT_CHARS + 1, e.shortName);
        stdString_WideCopy(w.longName, STDCOMMPROTO_LONG_CHARS + 1, e.longName);
    }
    sendMsg(ep, ep->peers[peer].addr, m);
}

void sendDesc(tCommEndpoint* ep, int peer) {
    tCommMessage m{};
    m.kind = STDCOMMPROTO_DESC;
    m.tag = ep->peers[peer].tag;
    m.descVersion = ep->descVersion;
    toWire(ep, &m.desc);
    sendMsg(ep, ep->peers[peer].addr, m);
}

// A change goes to every member at once; the version in each keep-alive
// lets a member that missed it ask again.
void pushRoster(tCommEndpoint* ep) {
    ep->rosterVersion++;
    for (int i = 0; i < kMaxPeers; ++i)
        if (ep->peers[i].used) sendRoster(ep, i);
}

void pushDesc(tCommEndpoint* ep) {
    ep->descVersion++;
    for (int i = 0; i < kMaxPeers; ++i)
        if (ep->peers[i].used) sendDesc(ep, i);
}

uint32_t addPlayer(tCommEndpoint* ep, int owner, const char16_t* shortName,
                   const char16_t* longName) {
    if (ep->numRoster >= maxPlayersOf(ep)) return 0;
    uint32_t id;
    do {
        id = ep->nextPlayerId++;
        if (ep->nextPlayerId >= kGroupIdBase) ep->nextPlayerId = 1;
    } while (id == 0 || findPlayer(ep, id));
    RosterEntry& e = ep->roster[ep->numRoster++];
    e.id = id;
    e.owner = owner;
    copyWide(e.shortName, 20, shortName);
    copyWide(e.longName, 52, longName);
    return id;
}

void removePeer(tCommEndpoint* ep, int peer) {
    bool changed = false;
    for (int i = ep->numRoster - 1; i >= 0; --i) {
        if (ep->roster[i].owner != peer) continue;
        pushNotice(ep, STDCOMM_RECV_PLAYERDESTROYED, ep->roster[i].id);
        removeRosterAt(ep, i);
        changed = true;
    }
    memset(&ep->peers[peer], 0, sizeof ep->peers[peer]);
    if (changed) pushRoster(ep);
}

void refuse(tCommEndpoint* ep, const sockaddr_in& to, const tCommMessage& req, uint8_t reason) {
    tCommMessage m{};
    m.kind = STDCOMMPROTO_JOIN_REFUSE;
    memcpy(m.instance, req.instance, sizeof m.instance);
    memcpy(m.clientNonce, req.clientNonce, sizeof m.clientNonce);
    m.reason = reason;
    sendMsg(ep, to, m);
}

void sendAccept(tCommEndpoint* ep, int peer) {
    const Peer& p = ep->peers[peer];
    tCommMessage m{};
    m.kind = STDCOMMPROTO_JOIN_ACCEPT;
    memcpy(m.instance, ep->desc.instance, sizeof m.instance);
    memcpy(m.clientNonce, p.clientNonce, sizeof m.clientNonce);
    m.peerTag = p.tag;
    sendMsg(ep, p.addr, m);
    sendDesc(ep, peer);
    sendRoster(ep, peer);
}

bool sessionFull(const tCommEndpoint* ep) {
    return (ep->desc.flags & STDCOMM_SESSION_JOINDISABLED) || ep->numRoster >= maxPlayersOf(ep);
}

int freePeerSlot(const tCommEndpoint* ep) {
    for (int i = 0; i < kMaxPeers; ++i)
        if (!ep->peers[i].used) return i;
    return -1;
}

// The live challenge of a join request from this address and nonce. A request
// repeated while one lives reuses it, so there is never more than one.
Pending* findPending(tCommEndpoint* ep, const sockaddr_in& src, const uint8_t* clientNonce,
                     uint32_t now) {
    for (Pending& p : ep->pending)
        if (p.used && sameAddr(p.addr, src) && !memcmp(p.clientNonce, clientNonce, 16) &&
            !elapsed(now, p.created, STDCOMM_CHALLENGE_MS))
            return &p;
    return nullptr;
}

void hostJoinRequest(tCommEndpoint* ep, const sockaddr_in& src, const tCommMessage& m) {
    if (memcmp(m.instance, ep->desc.instance, 16) != 0) {
        refuse(ep, src, m, STDCOMMPROTO_REFUSE_NOSESSION);
        return;
    }
    int peer = findPeer(ep, src);
    if (peer >= 0 && memcmp(ep->peers[peer].clientNonce, m.clientNonce, 16) == 0) {
        sendAccept(ep, peer); // our accept was lost
        return;
    }
    if (sessionFull(ep) || (peer < 0 && freePeerSlot(ep) < 0)) {
        refuse(ep, src, m, STDCOMMPROTO_REFUSE_FULL);
        return;
    }
    // A repeated request gets the same challenge, so that a proof already on
    // its way still matches. Otherwise take a free entry, or the oldest.
    uint32_t now = nowMs();
    Pending* slot = findPending(ep, src, m.clientNonce, now);
    if (!slot) {
        Pending* oldest = nullptr;
        for (Pending& p : ep->pending) {
            if (!p.used) {
                slot = &p;
                break;
            }
            if (!oldest || (uint32_t)(now - p.created) > (uint32_t)(now - oldest->created))
                oldest = &p;
        }
        if (!slot) slot = oldest;
        if (!randomBytes(slot->challenge, sizeof slot->challenge)) return;
        slot->used = 1;
        slot->addr = src;
        memcpy(slot->clientNonce, m.clientNonce, 16);
        slot->created = now;
    }
    tCommMessage c{};
    c.kind = STDCOMMPROTO_CHALLENGE;
    memcpy(c.instance, ep->desc.instance, 16);
    memcpy(c.clientNonce, m.clientNonce, 16);
    memcpy(c.secret, slot->challenge, 32);
    sendMsg(ep, src, c);
}

void hostJoinProof(tCommEndpoint* ep, const sockaddr_in& src, const tCommMessage& m) {
    if (memcmp(m.instance, ep->desc.instance, 16) != 0) return;
    int peer = findPeer(ep, src);
    if (peer >= 0 && memcmp(ep->peers[peer].clientNonce, m.clientNonce, 16) == 0) {
        sendAccept(ep, peer);
        return;
    }
    uint32_t now = nowMs();
    Pending* pend = findPending(ep, src, m.clientNonce, now);
    if (!pend) return;
    uint8_t expected[32];
    bool ok =
        joinProof(ep->desc.password, ep->desc.instance, m.clientNonce, pend->challenge, expected) &&
        CRYPTO_memcmp(expected, m.secret, 32) == 0;
    // One challenge, one answer: a wrong proof needs a new request.
    OPENSSL_cleanse(pend, sizeof *pend);
    if (!ok) {
        refuse(ep, src, m, STDCOMMPROTO_REFUSE_PASSWORD);
        return;
    }
    // The machine at this address began a new join: its old membership ends.
    if (peer >= 0) removePeer(ep, peer);
    int slot = freePeerSlot(ep);
    uint32_t tag;
    if (sessionFull(ep) || slot < 0) {
        refuse(ep, src, m, STDCOMMPROTO_REFUSE_FULL);
        return;
    }
    if (!randomNonZero(&tag)) return;
    Peer& p = ep->peers[slot];
    memset(&p, 0, sizeof p);
    p.used = 1;
    p.addr = src;
    p.tag = tag;
    memcpy(p.clientNonce, m.clientNonce, 16);
    p.lastHeard = p.lastKeepAlive = now;
    sendAccept(ep, slot);
}

void forward(tCommEndpoint* ep, int peer, const tCommMessage& data) {
    tCommMessage f;
    f.kind = STDCOMMPROTO_DATA;
    f.tag = ep->peers[peer].tag;
    f.from = data.from;
    f.to = data.to;
    f.payload = data.payload;
    f.payloadSize = data.payloadSize;
    sendMsg(ep, ep->peers[peer].addr, f);
}

// The sender is the player the datagram names only when that player belongs
// to the address it came from; the host stamps it on whatever it relays.
int hostData(tCommEndpoint* ep, int peer, const tCommMessage& m, Delivery* out) {
    RosterEntry* sender = findPlayer(ep, m.from);
    if (!sender || sender->owner != peer) return -1;
    bool local = false;
    if (m.to == 0) {
        for (int i = 0; i < kMaxPeers; ++i)
            if (i != peer && ep->peers[i].used && peerHasPlayers(ep, i)) forward(ep, i, m);
        local = hostHasPlayers(ep);
    } else {
        RosterEntry* target = findPlayer(ep, m.to);
        if (!target || target->owner == peer) return -1;
        if (target->owner >= 0)
            forward(ep, target->owner, m);
        else
            local = true;
    }
    if (!local) return 1; // relayed, nothing for this machine
    out->from = m.from;
    out->data = m.payload;
    out->size = m.payloadSize;
    return 0;
}

// Results of the handlers: 0 a message for the caller, 1 handled, -1 refused.
int hostHandle(tCommState* st, const sockaddr_in& src, const tCommMessage& m, Delivery* out) {
    tCommEndpoint* ep = st->pEndpoint;
    switch (m.kind) {
    case STDCOMMPROTO_QUERY: {
        if (memcmp(m.appId, ep->appId, 16) != 0) return -1;
        tCommMessage a{};
        a.kind = STDCOMMPROTO_ANSWER;
        a.queryNonce = m.queryNonce;
        toWire(ep, &a.desc);
        sendMsg(ep, src, a);
        return 1;
    }
    case STDCOMMPROTO_JOIN_REQUEST:
        hostJoinRequest(ep, src, m);
        return 1;
    case STDCOMMPROTO_JOIN_PROOF:
        hostJoinProof(ep, src, m);
        return 1;
    default:
        break;
    }
    int peer = findPeer(ep, src);
    if (peer < 0 || ep->peers[peer].tag != m.tag) return -1;
    Peer& p = ep->peers[peer];
    switch (m.kind) {
    case STDCOMMPROTO_KEEPALIVE:
        break;
    case STDCOMMPROTO_LEAVE:
        removePeer(ep, peer);
        return 1;
    case STDCOMMPROTO_CREATE_PLAYER: {
        if (!p.hasLastCreate || p.lastCreateRequest != m.requestId) {
            uint32_t id = addPlayer(ep, peer, m.shortName, m.longName);
            p.hasLastCreate = 1;
            p.lastCreateRequest = m.requestId;
            p.lastCreateId = id;
            if (id) {
                pushNotice(ep, STDCOMM_RECV_PLAYERCREATED, id);
                pushRoster(ep);
            }
        }
        tCommMessage r{};
        r.kind = STDCOMMPROTO_PLAYER_ID;
        r.tag = p.tag;
        r.requestId = m.requestId;
        r.result = p.lastCreateId ? 0 : 1;
        r.playerId = p.lastCreateId;
        sendMsg(ep, p.addr, r);
        break;
    }
    case STDCOMMPROTO_DESTROY_PLAYER:
        for (int i = 0; i < ep->numRoster; ++i) {
            if (ep->roster[i].id != m.playerId || ep->roster[i].owner != peer) continue;
            pushNotice(ep, STDCOMM_RECV_PLAYERDESTROYED, m.playerId);
            removeRosterAt(ep, i);
            pushRoster(ep);
            break;
        }
        break;
    case STDCOMMPROTO_SYNC_REQUEST:
        if (m.what & STDCOMMPROTO_SYNC_DESC) sendDesc(ep, peer);
        if (m.what & STDCOMMPROTO_SYNC_ROSTER) sendRoster(ep, peer);
        break;
    case STDCOMMPROTO_DATA: {
        int r = hostData(ep, peer, m, out);
        if (r < 0) return -1;
        p.lastHeard = nowMs();
        return r;
    }
    default:
        return -1; // a kind only the host sends
    }
    p.lastHeard = nowMs();
    return 1;
}

void hostService(tCommEndpoint* ep, uint32_t now) {
    for (int i = 0; i < kMaxPeers; ++i) {
        Peer& p = ep->peers[i];
        if (!p.used) continue;
        if (elapsed(now, p.lastHeard, STDCOMM_SILENCE_MS)) {
            removePeer(ep, i);
            continue;
        }
        if (elapsed(now, p.lastKeepAlive, STDCOMM_KEEPALIVE_MS)) {
            sendKeepAlive(ep, p.addr, p.tag);
            p.lastKeepAlive = now;
        }
    }
    for (Pending& p : ep->pending)
        if (p.used && elapsed(now, p.created, STDCOMM_CHALLENGE_MS)) OPENSSL_cleanse(&p, sizeof p);
}

// ---------------------------------------------------------------------------
// Client side

void sendSync(tCommEndpoint* ep, uint8_t what) {
    tCommMessage m{};
    m.kind = STDCOMMPROTO_SYNC_REQUEST;
    m.tag = ep->tag;
    m.what = what;
    sendMsg(ep, ep->hostAddr, m);
}

void applyRoster(tCommEndpoint* ep, const tCommMessage& m) {
    if (ep->haveRoster && !newer(m.rosterVersion, ep->rosterVersion)) return;
    RosterEntry next[STDCOMM_MAX_PLAYERS];
    for (int i = 0; i < m.numPlayers; ++i) {
        RosterEntry& e = next[i];
        e.id = m.players[i].id;
        e.owner = (m.players[i].flags & STDCOMMPROTO_PLAYER_YOURS) ? 1 : 0;
        stdString_WideCopy(e.shortName, 20, m.players[i].shortName);
        stdString_WideCopy(e.longName, 52, m.players[i].longName);
    }
    // The players already there when this machine joined are listed, not
    // announced; afterwards every other machine's player that comes or goes
    // is a notice. This machine's own players never are.
    if (ep->haveRoster) {
        for (int i = 0; i < ep->numRoster; ++i) {
            const RosterEntry& old = ep->roster[i];
            bool kept = false;
            for (int j = 0; j < m.numPlayers && !kept; ++j) kept = next[j].id == old.id;
            if (!kept) {
                forgetInGroups(ep, old.id);
                if (!old.owner) pushNotice(ep, STDCOMM_RECV_PLAYERDESTROYED, old.id);
            }
        }
        for (int j = 0; j < m.numPlayers; ++j)
            if (!next[j].owner && !findPlayer(ep, next[j].id))
                pushNotice(ep, STDCOMM_RECV_PLAYERCREATED, next[j].id);
    }
    memcpy(ep->roster, next, sizeof(RosterEntry) * (size_t)m.numPlayers);
    ep->numRoster = m.numPlayers;
    ep->rosterVersion = m.rosterVersion;
    ep->haveRoster = 1;
}

int clientData(tCommEndpoint* ep, const tCommMessage& m, Delivery* out) {
    if (m.from == 0 || isOwn(ep, m.from) || ep->numOwn == 0) return -1;
    if (m.to != 0 && !isOwn(ep, m.to)) return -1;
    out->from = m.from;
    out->data = m.payload;
    out->size = m.payloadSize;
    return 0;
}

int clientHandle(tCommState* st, const sockaddr_in& src, const tCommMessage& m, Delivery* out) {
    tCommEndpoint* ep = st->pEndpoint;
    if (!sameAddr(src, ep->hostAddr)) return -1;
    if (ep->role == ROLE_JOINING) {
        if (memcmp(m.instance, ep->joinInstance, 16) != 0 ||
            memcmp(m.clientNonce, ep->clientNonce, 16) != 0)
            return -1;
        switch (m.kind) {
        case STDCOMMPROTO_CHALLENGE:
            if (ep->joinPhase == JOIN_REFUSED) return -1;
            if (!joinProof(ep->joinPassword, ep->joinInstance, ep->clientNonce, m.secret,
                           ep->proof))
                return -1;
            ep->joinPhase = JOIN_PROVING;
            {
                tCommMessage p{};
                p.kind = STDCOMMPROTO_JOIN_PROOF;
                memcpy(p.instance, ep->joinInstance, 16);
                memcpy(p.clientNonce, ep->clientNonce, 16);
                memcpy(p.secret, ep->proof, 32);
                sendMsg(ep, ep->hostAddr, p);
            }
            return 1;
        case STDCOMMPROTO_JOIN_ACCEPT:
            ep->tag = m.peerTag;
            ep->role = ROLE_CLIENT;
            ep->hostLastHeard = ep->lastKeepAlive = nowMs();
            return 1;
        case STDCOMMPROTO_JOIN_REFUSE:
            ep->joinPhase = JOIN_REFUSED;
            ep->refuseReason = m.reason;
            return 1;
        default:
            return -1;
        }
    }
    if (m.tag != ep->tag || ep->lost) return -1;
    int result = 1;
    switch (m.kind) {
    case STDCOMMPROTO_KEEPALIVE: {
        uint8_t what = 0;
        if (!ep->haveRoster || m.rosterVersion != ep->rosterVersion)
            what |= STDCOMMPROTO_SYNC_ROSTER;
        if (!ep->haveDesc || m.descVersion != ep->descVersion) what |= STDCOMMPROTO_SYNC_DESC;
        if (what) sendSync(ep, what);
        break;
    }
    case STDCOMMPROTO_SESSION_END:
        ep->lost = 1;
        pushNotice(ep, STDCOMM_RECV_SESSIONLOST, 0);
        return 1;
    case STDCOMMPROTO_PLAYER_ID:
        if (ep->waitRequestId && m.requestId == ep->waitRequestId && !ep->waitAnswered) {
            ep->waitAnswered = 1;
            ep->waitPlayerId = m.playerId;
            if (m.playerId) addOwn(ep, m.playerId);
        }
        break;
    case STDCOMMPROTO_ROSTER:
        applyRoster(ep, m);
        break;
    case STDCOMMPROTO_DESC:
        if (!ep->haveDesc || newer(m.descVersion, ep->descVersion)) {
            fromWire(&m.desc, &ep->desc);
            ep->descVersion = m.descVersion;
            ep->haveDesc = 1;
        }
        break;
    case STDCOMMPROTO_DATA:
        result = clientData(ep, m, out);
        if (result < 0) return -1;
        break;
    default:
        return -1;
    }
    ep->hostLastHeard = nowMs();
    return result;
}

void clientService(tCommEndpoint* ep, uint32_t now) {
    if (ep->role != ROLE_CLIENT || ep->lost) return;
    if (elapsed(now, ep->hostLastHeard, STDCOMM_SILENCE_MS)) {
        ep->lost = 1;
        pushNotice(ep, STDCOMM_RECV_SESSIONLOST, 0);
        return;
    }
    if (elapsed(now, ep->lastKeepAlive, STDCOMM_KEEPALIVE_MS)) {
        sendKeepAlive(ep, ep->hostAddr, ep->tag);
        ep->lastKeepAlive = now;
    }
}

// ---------------------------------------------------------------------------
// Session listing

void collectAnswer(tCommState* st, const sockaddr_in& src, const tCommMessage& m) {
    tCommEndpoint* ep = st->pEndpoint;
    int n = -1;
    for (int i = 0; i < st->numSessions; ++i)
        if (!memcmp(st->aSessions[i].instance, m.desc.instance, 16)) n = i;
    if (n < 0) {
        if (st->numSessions >= STDCOMM_MAX_SESSIONS) return;
        n = st->numSessions++;
        memset(&st->aSessions[n], 0, sizeof st->aSessions[n]);
    }
    tCommSessionDesc d;
    fromWire(&m.desc, &d);
    stdComm_SessionFromDesc(&d, &st->aSessions[n]);
    ep->sessionAddr[n] = src;
}

void sendQueries(tCommEndpoint* ep) {
    tCommMessage q{};
    q.kind = STDCOMMPROTO_QUERY;
    memcpy(q.appId, ep->appId, 16);
    q.queryNonce = ep->queryNonce;
    size_t n = stdCommProto_Encode(&q, ep->outBuf, sizeof ep->outBuf);
    for (int i = 0; i < ep->numTargets; ++i) {
        sockaddr_in to = ep->targets[i].addr;
        if (!to.sin_port) to.sin_port = htons(ep->port);
        sendRaw(ep, to, n);
    }
    if (!ep->lanSearch) return;
    int on = 1;
    setsockopt(ep->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ifaddrs* list = nullptr;
    bool any = false;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
            if (!(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr) continue;
            sockaddr_in to;
            memcpy(&to, i->ifa_broadaddr, sizeof to);
            to.sin_port = htons(ep->port);
            any |= sendRaw(ep, to, n);
        }
        freeifaddrs(list);
    }
    if (!any) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(ep->port);
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        sendRaw(ep, to, n);
    }
}

// ---------------------------------------------------------------------------
// The receive path

int dispatch(tCommState* st, const sockaddr_in& src, const uint8_t* data, size_t size,
             Delivery* out) {
    tCommEndpoint* ep = st->pEndpoint;
    ep->stats.received++;
    tCommMessage m;
    int r = -1;
    if (size <= STDCOMMPROTO_MAX_DATAGRAM && stdCommProto_Decode(data, size, &m)) {
        if (m.kind == STDCOMMPROTO_ANSWER) {
            if (ep->queryActive && m.queryNonce == ep->queryNonce) {
                collectAnswer(st, src, m);
                r = 1;
            }
        } else if (ep->role == ROLE_HOST) {
            r = hostHandle(st, src, m, out);
        } else if (ep->role == ROLE_JOINING || ep->role == ROLE_CLIENT) {
            r = clientHandle(st, src, m, out);
        }
    }
    if (r < 0) ep->stats.dropped++;
    return r;
}

void service(tCommState* st) {
    tCommEndpoint* ep = st->pEndpoint;
    uint32_t now = nowMs();
    if (ep->role == ROLE_HOST)
        hostService(ep, now);
    else
        clientService(ep, now);
}

// Handles everything waiting on the socket. Game datagrams that arrive while
// nobody reads them (during a wait for the host) are dropped: delivery was
// never promised, and the engine resends what matters.
void pump(tCommState* st) {
    tCommEndpoint* ep = st->pEndpoint;
    for (int i = 0; i < kMaxReadsPerCall; ++i) {
        sockaddr_in src;
        ssize_t n = readDatagram(ep, &src);
        if (n == READ_NONE || n == READ_ERROR) return;
        if (n == READ_SKIP) continue;
        Delivery d;
        dispatch(st, src, ep->inBuf, (size_t)n, &d);
    }
}

void waitSlice(tCommState* st) {
    tCommEndpoint* ep = st->pEndpoint;
    if (ep->waitHook) ep->waitHook(ep->waitUser);
    pollfd p{ep->fd, POLLIN, 0};
    poll(&p, 1, ep->waitHook ? 1 : 10);
    pump(st);
    service(st);
}

int deliver(const Delivery& d, uint32_t* from, void* buffer, uint32_t* size) {
    if (!size) return STDCOMM_RECV_ERROR;
    if (d.size > *size || (d.size && !buffer)) {
        *size = d.size;
        return STDCOMM_RECV_ERROR;
    }
    if (d.size) memcpy(buffer, d.data, d.size);
    *size = d.size;
    if (from) *from = d.from;
    return 0;
}

tCommEndpoint* endpoint() {
    return stdComm_pState->pEndpoint;
}

bool inSession(const tCommEndpoint* ep) {
    return ep && (ep->role == ROLE_HOST || ep->role == ROLE_CLIENT);
}

// ---------------------------------------------------------------------------
// Joining

int refusalCode(int reason) {
    switch (reason) {
    case STDCOMMPROTO_REFUSE_FULL:
        return STDCOMM_ERR_NONEWPLAYERS;
    case STDCOMMPROTO_REFUSE_PASSWORD:
        return STDCOMM_ERR_INVALIDPASSWORD;
    default:
        return STDCOMM_ERR_GENERIC;
    }
}

int joinAt(tCommState* st, const sockaddr_in& host, const uint8_t* instance,
           const char16_t* password) {
    tCommEndpoint* ep = st->pEndpoint;
    if (!ep || !ep->connected || ep->fd < 0 || ep->role != ROLE_NONE) return STDCOMM_ERR_GENERIC;
    clearSessionState(ep);
    if (!randomBytes(ep->clientNonce, sizeof ep->clientNonce)) return STDCOMM_ERR_GENERIC;
    char16_t pw[32];
    copyWide(pw, 32, password);
    OPENSSL_cleanse(ep->joinPassword, sizeof ep->joinPassword);
    memcpy(ep->joinPassword, pw, sizeof pw);
    OPENSSL_cleanse(pw, sizeof pw);
    ep->hostAddr = host;
    memcpy(ep->joinInstance, instance, 16);
    ep->role = ROLE_JOINING;
    ep->joinPhase = JOIN_REQUESTING;

    uint32_t start = nowMs(), lastSend = start;
    bool first = true;
    int result;
    for (;;) {
        uint32_t t = nowMs();
        if (ep->role == ROLE_JOINING && ep->joinPhase == JOIN_REFUSED) {
            result = refusalCode(ep->refuseReason);
            break;
        }
        if (ep->role == ROLE_CLIENT && ep->haveRoster && ep->haveDesc) {
            result = STDCOMM_OK;
            break;
        }
        if (elapsed(t, start, STDCOMM_REQUEST_MS)) {
            result = STDCOMM_ERR_TIMEOUT;
            break;
        }
        if (first || elapsed(t, lastSend, STDCOMM_RETRY_MS)) {
            first = false;
            lastSend = t;
            tCommMessage m{};
            if (ep->role == ROLE_CLIENT) {
                sendSync(ep, (ep->haveRoster ? 0 : STDCOMMPROTO_SYNC_ROSTER) |
                                 (ep->haveDesc ? 0 : STDCOMMPROTO_SYNC_DESC));
            } else {
                m.kind = ep->joinPhase == JOIN_PROVING ? STDCOMMPROTO_JOIN_PROOF
                                                       : STDCOMMPROTO_JOIN_REQUEST;
                memcpy(m.instance, ep->joinInstance, 16);
                memcpy(m.clientNonce, ep->clientNonce, 16);
                if (ep->joinPhase == JOIN_PROVING) memcpy(m.secret, ep->proof, 32);
                sendMsg(ep, ep->hostAddr, m);
            }
        }
        waitSlice(st);
    }
    if (result != STDCOMM_OK) {
        closeSession(st);
        return result;
    }
    st->bSessionOpen = 1;
    st->bHosting = 0;
    return STDCOMM_OK;
}

} // namespace

tCommState* stdComm_pState = &g_state;

// ---------------------------------------------------------------------------
// States

tCommState* stdComm_NewState() {
    auto* st = static_cast<tCommState*>(stdPlatform_pHS->memAlloc(sizeof(tCommState)));
    if (st) memset(st, 0, sizeof *st);
    return st;
}

void stdComm_FreeState(tCommState* state) {
    if (!state || state == &g_state) return;
    tCommState* prev = stdComm_SetState(state);
    stdComm_Shutdown();
    stdComm_SetState(prev == state ? nullptr : prev);
    stdPlatform_pHS->memFree(state);
}

tCommState* stdComm_SetState(tCommState* state) {
    tCommState* prev = stdComm_pState;
    stdComm_pState = state ? state : &g_state;
    return prev;
}

// ---------------------------------------------------------------------------
// Start-up and connection

int stdComm_Startup() {
    tCommState* st = stdComm_pState;
    if (st->pEndpoint) return 1;
    auto* ep = static_cast<tCommEndpoint*>(stdPlatform_pHS->memAlloc(sizeof(tCommEndpoint)));
    if (!ep) return 0;
    memset(ep, 0, sizeof *ep);
    ep->fd = -1;
    ep->port = STDCOMM_DEFAULT_PORT;
    ep->nextPlayerId = 1;
    memcpy(ep->appId, kDefaultAppId, 16);
    st->pEndpoint = ep;

    memset(st->aConnections, 0, sizeof st->aConnections);
    tCommConnection& c = st->aConnections[0];
    stdString_CharToWide(c.name, "UDP/IP", 128);
    memcpy(c.serviceProvider, kProviderId, 16);
    st->numConnections = 1;
    st->numSessions = st->numPlayers = st->numGroupPlayers = 0;
    st->bSessionOpen = st->bHosting = st->lobbyResult = 0;
    return 1;
}

void stdComm_Shutdown() {
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!ep) return;
    closeSession(st);
    closeSocket(ep);
    for (int i = 0; i < st->numConnections; ++i) {
        if (st->aConnections[i].connectionData)
            stdPlatform_pHS->memFree(st->aConnections[i].connectionData);
        st->aConnections[i].connectionData = nullptr;
    }
    st->numConnections = 0;
    OPENSSL_cleanse(ep, sizeof *ep);
    stdPlatform_pHS->memFree(ep);
    st->pEndpoint = nullptr;
}

int stdComm_InitConnection(int n) {
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!ep) return STDCOMM_ERR_GENERIC;
    if (n < 0 || n >= st->numConnections) return STDCOMM_ERR_INVALIDPARAM;
    closeSession(st);
    closeSocket(ep);
    ep->connected = 0;
    ep->fd = openSocket(0);
    if (ep->fd < 0) return STDCOMM_ERR_UNAVAILABLE;
    ep->connected = 1;
    return STDCOMM_OK;
}

int stdComm_SetPort(int port) {
    tCommEndpoint* ep = endpoint();
    if (!ep || port < 0 || port > 65535) return 0;
    ep->port = (uint16_t)port;
    return 1;
}

int stdComm_SetEnumTargets(const char* targets, int lanSearch) {
    tCommEndpoint* ep = endpoint();
    if (!ep) return 0;
    ep->numTargets = 0;
    ep->lanSearch = lanSearch ? 1 : 0;
    if (!targets) return 1;
    int ok = 1;
    const char* p = targets;
    while (*p) {
        size_t skip = strspn(p, ";, \t");
        p += skip;
        size_t len = strcspn(p, ";, \t");
        if (!len) break;
        char item[256];
        if (len >= sizeof item) {
            ok = 0;
            p += len;
            continue;
        }
        memcpy(item, p, len);
        item[len] = 0;
        p += len;
        uint16_t port = 0;
        if (char* colon = strrchr(item, ':')) {
            char* end = nullptr;
            long v = strtol(colon + 1, &end, 10);
            if (end == colon + 1 || *end || v < 1 || v > 65535) {
                ok = 0;
                continue;
            }
            port = (uint16_t)v;
            *colon = 0;
        }
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* res = nullptr;
        if (getaddrinfo(item, nullptr, &hints, &res) != 0 || !res) {
            ok = 0;
            continue;
        }
        if (ep->numTargets < STDCOMM_MAX_ENUM_TARGETS) {
            sockaddr_in a;
            memcpy(&a, res->ai_addr, sizeof a);
            a.sin_port = htons(port);
            ep->targets[ep->numTargets++].addr = a;
        } else {
            ok = 0;
        }
        freeaddrinfo(res);
    }
    return ok;
}

void stdComm_SetAppId(const uint8_t appId[16]) {
    if (tCommEndpoint* ep = endpoint()) memcpy(ep->appId, appId, 16);
}

int stdComm_GetLocalPort() {
    tCommEndpoint* ep = endpoint();
    if (!ep || ep->fd < 0) return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(ep->fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

void stdComm_SetWaitHook(tCommWaitHook hook, void* user) {
    if (tCommEndpoint* ep = endpoint()) {
        ep->waitHook = hook;
        ep->waitUser = user;
    }
}

void stdComm_SetTap(tCommTapFunc tap, void* user) {
    if (tCommEndpoint* ep = endpoint()) {
        ep->tap = tap;
        ep->tapUser = user;
    }
}

void stdComm_GetStats(tCommStats* stats) {
    tCommEndpoint* ep = endpoint();
    if (ep)
        *stats = ep->stats;
    else
        memset(stats, 0, sizeof *stats);
}

// There is no lobby on this platform.
int stdComm_GetLobbySettings(char16_t*, char16_t*) {
    stdComm_pState->lobbyResult = 0;
    return 0;
}

int stdComm_SendLobbyMessage(const void*, uint32_t) {
    return 0;
}

// ---------------------------------------------------------------------------
// Sessions

int stdComm_EnumSessions(int async, const char16_t*) {
    // The password is not needed to list a session, and never leaves this
    // machine except as a join proof.
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!ep || !ep->connected || ep->fd < 0) return STDCOMM_ERR_GENERIC;
    st->numSessions = 0;
    // An asynchronous listing shows the answers to the previous round and
    // sends the next; a synchronous one waits for the answers to its own.
    if (async && ep->queryActive) pump(st);
    uint32_t nonce;
    if (!randomBytes(&nonce, sizeof nonce)) return STDCOMM_ERR_GENERIC;
    ep->queryNonce = nonce;
    ep->queryActive = 1;
    sendQueries(ep);
    if (async) return STDCOMM_OK;
    uint32_t start = nowMs();
    while (!elapsed(nowMs(), start, STDCOMM_ENUM_WAIT_MS)) waitSlice(st);
    return STDCOMM_OK;
}

void stdComm_StopEnumSessions() {
    tCommState* st = stdComm_pState;
    st->numSessions = 0;
    if (st->pEndpoint) st->pEndpoint->queryActive = 0;
}

void stdComm_SessionFromDesc(const tCommSessionDesc* desc, tCommSession* s) {
    memcpy(s->instance, desc->instance, 16);
    s->maxPlayers = desc->maxPlayers;
    s->currentPlayers = desc->currentPlayers;
    s->flags = desc->flags;
    s->user1 = desc->user[0];
    s->user2 = desc->user[1];
    s->user3Low = desc->user[2] & 0xFFFF;
    s->user3High = desc->user[2] >> 16;
    s->user4 = desc->user[3];

    char16_t name[128];
    stdString_WideCopy(name, 128, desc->name);
    char16_t* state = name;
    if (char16_t* part = splitToken(&state, u":\n")) stdString_WideCopy(s->name, 32, part);
    if (char16_t* part = splitToken(&state, u":\n")) stdString_WideToChar(s->text1, part, 32);
    if (char16_t* part = splitToken(&state, u"\n")) stdString_WideToChar(s->text2, part, 32);
}

int stdComm_Host(const tCommSession* s) {
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!ep || !ep->connected || ep->role != ROLE_NONE || !s) return STDCOMM_ERR_GENERIC;
    // The listening socket replaces the one the connection opened; when the
    // port cannot be had the connection keeps a socket of its own.
    closeSocket(ep);
    ep->fd = openSocket(ep->port);
    if (ep->fd < 0) {
        ep->fd = openSocket(0);
        if (ep->fd < 0) ep->connected = 0;
        return STDCOMM_ERR_GENERIC;
    }
    clearSessionState(ep);
    tCommSessionDesc& d = ep->desc;
    if (!randomBytes(d.instance, sizeof d.instance)) return STDCOMM_ERR_GENERIC;
    d.flags = (s->flags | STDCOMM_SESSION_KEEPALIVE | STDCOMM_SESSION_NODATAMESSAGES) &
              ~STDCOMM_SESSION_MIGRATEHOST;
    copyWide(d.password, 32, s->password);
    if (d.password[0])
        d.flags |= STDCOMM_SESSION_PASSWORDREQUIRED;
    else
        d.flags &= ~STDCOMM_SESSION_PASSWORDREQUIRED;
    d.maxPlayers = s->maxPlayers;
    packName(d.name, s);
    d.user[0] = s->user1;
    d.user[1] = s->user2;
    d.user[2] = packUser3(s);
    d.user[3] = s->user4;
    ep->rosterVersion = ep->descVersion = 1;
    ep->role = ROLE_HOST;
    st->bHosting = 1;
    st->bSessionOpen = 1;
    return STDCOMM_OK;
}

int stdComm_Join(int n, const char16_t* password) {
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!ep) return STDCOMM_ERR_GENERIC;
    if (n < 0 || n >= st->numSessions) return STDCOMM_ERR_INVALIDPARAM;
    sockaddr_in host = ep->sessionAddr[n];
    uint8_t instance[16];
    memcpy(instance, st->aSessions[n].instance, 16);
    return joinAt(st, host, instance, password);
}

int stdComm_UpdateSession(const tCommSession* s) {
    tCommEndpoint* ep = endpoint();
    if (!ep || ep->role != ROLE_HOST || !s) return 0;
    tCommSessionDesc& d = ep->desc;
    d.maxPlayers = s->maxPlayers;
    packName(d.name, s);
    if (s->password[0]) {
        copyWide(d.password, 32, s->password);
        d.flags |= STDCOMM_SESSION_PASSWORDREQUIRED;
    }
    d.user[0] = s->user1;
    d.user[1] = s->user2;
    d.user[2] = packUser3(s);
    d.user[3] = s->user4;
    d.flags = (d.flags & ~STDCOMM_SESSION_MIGRATEHOST) | STDCOMM_SESSION_NODATAMESSAGES;
    pushDesc(ep);
    return 1;
}

int stdComm_GetSession(tCommSession* s) {
    tCommEndpoint* ep = endpoint();
    if (!inSession(ep) || !s) return 0;
    if (ep->role == ROLE_CLIENT && !ep->haveDesc) return 0;
    tCommSessionDesc d = ep->desc;
    d.currentPlayers = ep->numRoster;
    stdComm_SessionFromDesc(&d, s);
    OPENSSL_cleanse(d.password, sizeof d.password);
    return 1;
}

int stdComm_SetSessionFlag(int allow) {
    tCommEndpoint* ep = endpoint();
    if (!ep || ep->role != ROLE_HOST) return 0;
    uint32_t flags = allow ? ep->desc.flags & ~STDCOMM_SESSION_JOINDISABLED
                           : ep->desc.flags | STDCOMM_SESSION_JOINDISABLED;
    if (flags == ep->desc.flags) return 1;
    ep->desc.flags = flags;
    pushDesc(ep);
    return 1;
}

int stdComm_RenameSession(const char* text, int maxPlayers) {
    tCommEndpoint* ep = endpoint();
    if (!ep || ep->role != ROLE_HOST || !text) return 0;
    char16_t* name = ep->desc.name;
    int colon = 0;
    while (name[colon] && name[colon] != u':') ++colon;
    if (!name[colon]) return 0;
    char16_t wide[32];
    stdString_CharToWide(wide, text, 32);
    int at = colon + 1;
    for (int i = 0; wide[i] && at < 127; ++i) name[at++] = wide[i];
    name[at] = 0;
    ep->desc.maxPlayers = maxPlayers;
    pushDesc(ep);
    return 1;
}

void stdComm_Close() {
    tCommState* st = stdComm_pState;
    if (st->bSessionOpen || inSession(st->pEndpoint))
        closeSession(st);
    else
        st->bHosting = 0;
}

int stdComm_CloseSession() {
    closeSession(stdComm_pState);
    return 1;
}

int stdComm_Reconnect(uint32_t* playerId, const char16_t* playerName) {
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!ep || ep->role != ROLE_CLIENT) return 0;
    sockaddr_in host = ep->hostAddr;
    uint8_t instance[16];
    memcpy(instance, ep->joinInstance, 16);
    // The password of the first join is used again: without it a session
    // that asks for one could never be rejoined.
    char16_t pw[32];
    memcpy(pw, ep->joinPassword, sizeof pw);
    closeSession(st);
    int r = joinAt(st, host, instance, pw);
    OPENSSL_cleanse(pw, sizeof pw);
    if (r != STDCOMM_OK) return 0;
    uint32_t id = stdComm_CreatePlayer(playerName, nullptr);
    if (!id) return 0;
    if (playerId) *playerId = id;
    return 1;
}

// ---------------------------------------------------------------------------
// Datagrams

int stdComm_Send(uint32_t from, uint32_t to, const void* data, uint32_t size) {
    tCommEndpoint* ep = endpoint();
    if (!inSession(ep) || ep->lost || size > STDCOMM_MAX_MESSAGE || (size && !data)) return 0;
    if (Group* g = findGroup(ep, to)) {
        uint32_t members[STDCOMM_MAX_GROUP_PLAYERS];
        int count = g->count;
        memcpy(members, g->members, sizeof(uint32_t) * (size_t)count);
        int ok = 1;
        for (int i = 0; i < count; ++i)
            if (members[i] != from && !stdComm_Send(from, members[i], data, size)) ok = 0;
        return ok;
    }
    tCommMessage m;
    m.kind = STDCOMMPROTO_DATA;
    m.from = from;
    m.to = to;
    m.payload = static_cast<const uint8_t*>(data);
    m.payloadSize = size;
    if (ep->role == ROLE_CLIENT) {
        if (!isOwn(ep, from) || isOwn(ep, to)) return 0;
        m.tag = ep->tag;
        return sendMsg(ep, ep->hostAddr, m) ? 1 : 0;
    }
    RosterEntry* sender = findPlayer(ep, from);
    if (!sender || sender->owner != -1) return 0;
    if (to == 0) {
        int ok = 1;
        for (int i = 0; i < kMaxPeers; ++i) {
            if (!ep->peers[i].used || !peerHasPlayers(ep, i)) continue;
            m.tag = ep->peers[i].tag;
            if (!sendMsg(ep, ep->peers[i].addr, m)) ok = 0;
        }
        return ok;
    }
    RosterEntry* target = findPlayer(ep, to);
    if (!target || target->owner < 0) return 0;
    const Peer& p = ep->peers[target->owner];
    m.tag = p.tag;
    return sendMsg(ep, p.addr, m) ? 1 : 0;
}

int stdComm_Receive(uint32_t* from, void* buffer, uint32_t* size) {
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!ep || ep->fd < 0) return STDCOMM_RECV_ERROR;
    service(st);
    Notice notice;
    for (int i = 0; i < kMaxReadsPerCall; ++i) {
        if (popNotice(ep, &notice)) {
            if (from) *from = notice.id;
            return notice.type;
        }
        sockaddr_in src;
        ssize_t n = readDatagram(ep, &src);
        if (n == READ_NONE) return STDCOMM_RECV_NONE;
        if (n == READ_ERROR) return STDCOMM_RECV_ERROR;
        if (n == READ_SKIP) continue;
        Delivery d;
        // A message too large for the caller's buffer is reported with its
        // size and dropped: kept, it would block every later message.
        if (dispatch(st, src, ep->inBuf, (size_t)n, &d) == 0) return deliver(d, from, buffer, size);
    }
    if (popNotice(ep, &notice)) {
        if (from) *from = notice.id;
        return notice.type;
    }
    return STDCOMM_RECV_NONE;
}

int stdComm_ProcessDatagram(uint32_t ipv4, uint16_t port, const void* data, size_t size,
                            uint32_t* from, void* buffer, uint32_t* bufferSize) {
    tCommState* st = stdComm_pState;
    if (!st->pEndpoint || (size && !data)) return STDCOMM_RECV_NONE;
    sockaddr_in src{};
    src.sin_family = AF_INET;
    src.sin_addr.s_addr = htonl(ipv4);
    src.sin_port = htons(port);
    Delivery d;
    if (dispatch(st, src, static_cast<const uint8_t*>(data), size, &d) != 0)
        return STDCOMM_RECV_NONE;
    return deliver(d, from, buffer, bufferSize);
}

int stdComm_GetCaps(uint32_t* maxPlayers, uint32_t* speed, uint32_t* latency) {
    tCommEndpoint* ep = endpoint();
    if (!ep || !ep->connected) return STDCOMM_ERR_GENERIC;
    if (maxPlayers) *maxPlayers = STDCOMM_MAX_PLAYERS;
    if (speed) *speed = 0; // not known
    if (latency) *latency = 0;
    return STDCOMM_OK;
}

// ---------------------------------------------------------------------------
// Players and groups

int stdComm_EnumPlayers(int) {
    // Only the players of the session this machine is in can be listed.
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    st->numPlayers = 0;
    if (!inSession(ep)) return 0;
    for (int i = 0; i < ep->numRoster && st->numPlayers < STDCOMM_MAX_PLAYERS; ++i) {
        tCommPlayer& p = st->aPlayers[st->numPlayers++];
        memset(&p, 0, sizeof p);
        stdString_WideCopy(p.shortName, 20, ep->roster[i].shortName);
        stdString_WideCopy(p.longName, 52, ep->roster[i].longName);
        p.id = ep->roster[i].id;
    }
    return 1;
}

uint32_t stdComm_CreatePlayer(const char16_t* shortName, const char16_t* longName) {
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!inSession(ep)) return 0;
    if (ep->role == ROLE_HOST) {
        uint32_t id = addPlayer(ep, -1, shortName, longName);
        if (id) pushRoster(ep);
        return id;
    }
    if (ep->lost) return 0;
    if (++ep->nextRequestId == 0) ep->nextRequestId = 1;
    ep->waitRequestId = ep->nextRequestId;
    ep->waitAnswered = 0;
    ep->waitPlayerId = 0;
    tCommMessage m{};
    m.kind = STDCOMMPROTO_CREATE_PLAYER;
    m.tag = ep->tag;
    m.requestId = ep->waitRequestId;
    copyWide(m.shortName, STDCOMMPROTO_SHORT_CHARS + 1, shortName);
    copyWide(m.longName, STDCOMMPROTO_LONG_CHARS + 1, longName);
    uint32_t start = nowMs(), lastSend = start;
    bool first = true;
    while (!ep->waitAnswered && !ep->lost && ep->role == ROLE_CLIENT) {
        uint32_t t = nowMs();
        if (elapsed(t, start, STDCOMM_REQUEST_MS)) break;
        if (first || elapsed(t, lastSend, STDCOMM_RETRY_MS)) {
            first = false;
            lastSend = t;
            sendMsg(ep, ep->hostAddr, m);
        }
        waitSlice(st);
    }
    ep->waitRequestId = 0;
    uint32_t id = ep->waitAnswered ? ep->waitPlayerId : 0;
    // Listed at once, before the host's roster with it arrives.
    if (id && !findPlayer(ep, id) && ep->numRoster < STDCOMM_MAX_PLAYERS) {
        RosterEntry& e = ep->roster[ep->numRoster++];
        e.id = id;
        e.owner = 1;
        copyWide(e.shortName, 20, shortName);
        copyWide(e.longName, 52, longName);
    }
    return id;
}

int stdComm_DestroyPlayer(uint32_t id) {
    tCommEndpoint* ep = endpoint();
    if (!inSession(ep)) return STDCOMM_ERR_GENERIC;
    if (ep->role == ROLE_HOST) {
        for (int i = 0; i < ep->numRoster; ++i) {
            if (ep->roster[i].id != id || ep->roster[i].owner != -1) continue;
            removeRosterAt(ep, i);
            pushRoster(ep);
            return STDCOMM_OK;
        }
        return STDCOMM_ERR_INVALIDPARAM;
    }
    if (!isOwn(ep, id)) return STDCOMM_ERR_INVALIDPARAM;
    removeOwn(ep, id);
    for (int i = 0; i < ep->numRoster; ++i)
        if (ep->roster[i].id == id) {
            removeRosterAt(ep, i);
            break;
        }
    // Sent twice and not waited for: leaving the session, which follows in
    // the engine, removes the player in any case.
    if (!ep->lost) {
        tCommMessage m{};
        m.kind = STDCOMMPROTO_DESTROY_PLAYER;
        m.tag = ep->tag;
        m.playerId = id;
        sendMsg(ep, ep->hostAddr, m);
        sendMsg(ep, ep->hostAddr, m);
    }
    return STDCOMM_OK;
}

uint32_t stdComm_CreateGroup() {
    tCommEndpoint* ep = endpoint();
    if (!inSession(ep)) return 0;
    for (Group& g : ep->groups) {
        if (g.used) continue;
        memset(&g, 0, sizeof g);
        g.used = 1;
        g.id = kGroupIdBase | (++ep->nextGroup & 0x7FFFFFFF);
        return g.id;
    }
    return 0;
}

int stdComm_AddPlayerToGroup(uint32_t group, uint32_t player) {
    tCommEndpoint* ep = endpoint();
    if (!inSession(ep)) return 0;
    Group* g = findGroup(ep, group);
    if (!g || !findPlayer(ep, player) || g->count >= STDCOMM_MAX_GROUP_PLAYERS) return 0;
    for (int i = 0; i < g->count; ++i)
        if (g->members[i] == player) return 0;
    g->members[g->count++] = player;
    return 1;
}

int stdComm_RemovePlayerFromGroup(uint32_t group, uint32_t player) {
    tCommEndpoint* ep = endpoint();
    if (!inSession(ep)) return 0;
    Group* g = findGroup(ep, group);
    if (!g) return 0;
    for (int i = 0; i < g->count; ++i) {
        if (g->members[i] != player) continue;
        g->members[i] = g->members[--g->count];
        return 1;
    }
    return 0;
}

int stdComm_EnumGroupPlayers(uint32_t group) {
    tCommState* st = stdComm_pState;
    st->numGroupPlayers = 0;
    tCommEndpoint* ep = st->pEndpoint;
    Group* g = inSession(ep) ? findGroup(ep, group) : nullptr;
    if (!g) return STDCOMM_ERR_INVALIDPARAM;
    for (int i = 0; i < g->count; ++i) st->aGroupPlayers[st->numGroupPlayers++] = g->members[i];
    return STDCOMM_OK;
}
