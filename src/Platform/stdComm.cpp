/*
 * Implements multiplayer sessions over UDP sockets: a machine hosts a session or finds and joins
 * one, lists its players, and exchanges game datagrams. The functions work on the state
 * stdComm_pState points to, and its endpoint holds the socket, role, roster, groups and notices.
 * stdComm_Startup comes first, then stdComm_InitConnection, then hosting or listing and joining,
 * and after that players and messages. A datagram read from the socket goes through dispatch,
 * which hands it to the host or the client handler by role. Calls that need an answer resend their
 * request and run waitSlice until it arrives or the time is up.
 */
#include "Platform/stdComm.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Platform/stdCommPrivate.h"

using namespace stdcomm;

namespace {

// The default state, in use until stdComm_SetState selects another. It is not heap memory, so
// stdComm_FreeState refuses it.
tCommState g_state;

} // namespace

namespace stdcomm {

// A 32-bit millisecond count wraps after about 49.7 days, so compare times through elapsed and not
// with < or >.
uint32_t nowMs() {
    return stdPlatform_pHS->clockMs();
}

bool elapsed(uint32_t now, uint32_t since, uint32_t span) {
    // The unsigned difference stays right across a wrap: since 0xFFFFFFF0 and now 0x10 give 0x20,
    // or 32 ms. A now that lies before since gives a huge difference and counts as elapsed.
    return (uint32_t)(now - since) >= span;
}

// Versions only grow; compared as serial numbers so that wrapping is harmless.
bool newer(uint32_t a, uint32_t b) {
    // With a = 1 and b = 0xFFFFFFFF the difference is 2, so a is newer although the smaller
    // number. Equal versions are not newer.
    return (int32_t)(a - b) > 0;
}

bool randomBytes(void* out, size_t n) {
    // RAND_bytes returns 1 on success; on false the contents of out must not be used.
    return RAND_bytes(static_cast<unsigned char*>(out), (int)n) == 1;
}

bool randomNonZero(uint32_t* out) {
    // A zero is drawn again, up to eight times. One 32-bit draw is zero once in about four
    // thousand million, so in practice false means the generator failed.
    for (int i = 0; i < 8; ++i) {
        if (!randomBytes(out, sizeof *out)) return false;
        if (*out) return true;
    }
    return false;
}

bool sameAddr(const sockaddr_in& a, const sockaddr_in& b) {
    // Both sides are in network byte order, which is enough for equality. The port counts too: two
    // programs behind one address are different senders.
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

int maxPlayersOf(const tCommEndpoint* ep) {
    // A limit of zero, below zero or above the table size means the table size. The description
    // keeps the value it was given, and toWire sends that one.
    int m = ep->desc.maxPlayers;
    return (m <= 0 || m > STDCOMM_MAX_PLAYERS) ? STDCOMM_MAX_PLAYERS : m;
}

// Bounded copies from caller records, which need not be terminated.
void copyWide(char16_t* out, int size, const char16_t* text) {
    // The size counts 16-bit characters, not bytes. Null text gives an empty string.
    if (text)
        stdString_WideCopy(out, size, text);
    else
        out[0] = 0;
}

static void copyNarrow(char* out, int size, const char* text, int textSize) {
    int n = 0;
    // Stops at the first of three ends: room for the terminator, the end of the source field, or
    // its terminator. A 32-byte field filled to its last byte gives 31 characters and a zero.
    for (; n < size - 1 && n < textSize && text[n]; ++n) out[n] = text[n];
    out[n] = 0;
}

// ---------------------------------------------------------------------------
// Notices, roster and groups

void pushNotice(tCommEndpoint* ep, int type, uint32_t id) {
    // When the ring is full the new notice is lost and the older ones stay.
    if (ep->noticeCount == kMaxNotices) return;
    // noticeHead is the oldest entry, so the free slot lies noticeCount places after it, wrapping
    // at the end of the ring.
    Notice& n = ep->notices[(ep->noticeHead + ep->noticeCount) % kMaxNotices];
    n.type = type;
    n.id = id;
    ep->noticeCount++;
}

static bool popNotice(tCommEndpoint* ep, Notice* out) {
    // Notices leave in the order they came; with none waiting, out is not touched.
    if (!ep->noticeCount) return false;
    *out = ep->notices[ep->noticeHead];
    ep->noticeHead = (ep->noticeHead + 1) % kMaxNotices;
    ep->noticeCount--;
    return true;
}

RosterEntry* findPlayer(tCommEndpoint* ep, uint32_t id) {
    // Id 0 stands for no player, and as a target in stdComm_Send for everyone. The pointer
    // returned is good only until the roster changes, since a removal moves entries.
    if (!id) return nullptr;
    for (int i = 0; i < ep->numRoster; ++i)
        if (ep->roster[i].id == id) return &ep->roster[i];
    return nullptr;
}

static Group* findGroup(tCommEndpoint* ep, uint32_t id) {
    // The used test matters for id 0: a cleared slot has id 0 as well, and without the test a
    // message to everyone would be taken for one to a group.
    for (Group& g : ep->groups)
        if (g.used && g.id == id) return &g;
    return nullptr;
}

void forgetInGroups(tCommEndpoint* ep, uint32_t player) {
    for (Group& g : ep->groups) {
        if (!g.used) continue;
        for (int i = 0; i < g.count; ++i) {
            if (g.members[i] != player) continue;
            // The last member fills the gap, so the order of members is not kept. One match is
            // enough, because stdComm_AddPlayerToGroup refuses a player already there.
            g.members[i] = g.members[--g.count];
            break;
        }
    }
}

void removeRosterAt(tCommEndpoint* ep, int i) {
    // Groups come first: the id is read from the slot that the next step overwrites.
    forgetInGroups(ep, ep->roster[i].id);
    // The last entry moves into slot i. Removing entry 1 of 4 puts entry 3 there and leaves three,
    // so a loop that goes on after a removal must look at slot i again.
    ep->roster[i] = ep->roster[--ep->numRoster];
}

bool isOwn(const tCommEndpoint* ep, uint32_t id) {
    // The list serves the client side. A host knows its own players by the roster owner -1
    // instead.
    for (int i = 0; i < ep->numOwn; ++i)
        if (ep->ownIds[i] == id) return true;
    return false;
}

void addOwn(tCommEndpoint* ep, uint32_t id) {
    // An id already listed is not added again, and one that finds the list full is ignored without
    // a report.
    if (!isOwn(ep, id) && ep->numOwn < STDCOMM_MAX_PLAYERS) ep->ownIds[ep->numOwn++] = id;
}

static void removeOwn(tCommEndpoint* ep, uint32_t id) {
    for (int i = 0; i < ep->numOwn; ++i) {
        if (ep->ownIds[i] != id) continue;
        ep->ownIds[i] = ep->ownIds[--ep->numOwn];
        return;
    }
}

// ---------------------------------------------------------------------------
// Session descriptions

void toWire(const tCommEndpoint* ep, tCommWireDesc* w) {
    // The password is not among the fields copied, so it does not travel with the description.
    memcpy(w->instance, ep->desc.instance, sizeof w->instance);
    w->flags = ep->desc.flags;
    w->maxPlayers = ep->desc.maxPlayers;
    // The count comes from the live roster; desc.currentPlayers is not kept up to date on a host.
    w->currentPlayers = ep->numRoster;
    memcpy(w->user, ep->desc.user, sizeof w->user);
    stdString_WideCopy(w->name, STDCOMMPROTO_NAME_CHARS + 1, ep->desc.name);
}

void fromWire(const tCommWireDesc* w, tCommSessionDesc* d) {
    // Clearing the whole record leaves the password empty, as the wire form has none to give.
    memset(d, 0, sizeof *d);
    memcpy(d->instance, w->instance, sizeof d->instance);
    d->flags = w->flags;
    d->maxPlayers = w->maxPlayers;
    d->currentPlayers = w->currentPlayers;
    memcpy(d->user, w->user, sizeof d->user);
    stdString_WideCopy(d->name, (int)(sizeof d->name / sizeof d->name[0]), w->name);
}

static void packName(char16_t* out, const tCommSession* s) {
    char16_t name[32];
    char text1[32], text2[32];
    copyWide(name, 32, s->name);
    copyNarrow(text1, 32, s->text1, (int)sizeof s->text1);
    copyNarrow(text2, 32, s->text2, (int)sizeof s->text2);
    // The three parts share one string, as in "Game:map:rules", which stdComm_SessionFromDesc
    // splits again. At their longest they take 31 + 1 + 31 + 1 + 31 = 95 characters, which fits
    // the 128 of the name.
    stdString_WideFormat(out, 128, u"%s:%S:%S", name, text1, text2);
}

static uint32_t packUser3(const tCommSession* s) {
    // High 0x1234 and low 0x5678 give 0x12345678. The mask keeps stray upper bits of the low half
    // out of the high one.
    return (s->user3High << 16) | (s->user3Low & 0xFFFF);
}

// The C library's token split over 16-bit text: leading separators are
// skipped, the token ends at the next separator (which is cut) or the end.
static char16_t* splitToken(char16_t** state, const char16_t* separators) {
    auto isSep = [separators](char16_t c) {
        for (const char16_t* s = separators; *s; ++s)
            if (*s == c) return true;
        return false;
    };
    // The text is cut in place, so it must be writable and outlive the tokens, which point into
    // it. As separators in a row are skipped together, an empty part yields no token: "Game::x"
    // gives "Game", then "x".
    char16_t* p = *state;
    while (*p && isSep(*p)) ++p;
    if (!*p) {
        *state = p;
        return nullptr;
    }
    char16_t* start = p;
    while (*p && !isSep(*p)) ++p;
    // Steps past the separator it cuts, so that the next call starts on fresh text. At the end of
    // the text it stays on the terminator, and the next call returns null.
    if (*p) *p++ = 0;
    *state = p;
    return start;
}

// ---------------------------------------------------------------------------
// Join proof: HMAC-SHA-256 keyed by the password's UTF-16LE bytes over the
// label, the instance, the client's nonce and the host's challenge.

bool joinProof(const char16_t* password, const uint8_t* instance, const uint8_t* nonce,
               const uint8_t* challenge, uint8_t* out) {
    // Holds 31 characters of two bytes each, 62 bytes at most. Low byte first makes the key the
    // same on machines of either byte order.
    uint8_t key[64];
    int keyLen = 0;
    for (int i = 0; password && password[i] && i < 31; ++i) {
        key[keyLen++] = (uint8_t)password[i];
        key[keyLen++] = (uint8_t)(password[i] >> 8);
    }
    // The offsets below count on a label of 9 bytes: 9 + 16 = 25, 25 + 16 = 41, 41 + 32 = 73 in
    // all. A label of another length needs them changed, on both sides of the join.
    uint8_t msg[sizeof kProofLabel + 16 + 16 + 32];
    memcpy(msg, kProofLabel, sizeof kProofLabel);
    memcpy(msg + 9, instance, 16);
    memcpy(msg + 25, nonce, 16);
    memcpy(msg + 41, challenge, 32);
    unsigned int len = 0;
    // Writes 32 bytes, so out must have room for them. A null or empty password gives a key of
    // length 0.
    bool ok = HMAC(EVP_sha256(), key, keyLen, msg, sizeof msg, out, &len) && len == 32;
    // A plain memset just before the return could be dropped by the compiler as a dead store;
    // OPENSSL_cleanse is not.
    OPENSSL_cleanse(key, sizeof key);
    return ok;
}

// ---------------------------------------------------------------------------
// Resetting

static void clearSessionState(tCommEndpoint* ep) {
    // Resets what belongs to one session. The socket, the search targets, the host's address and
    // the join password stay, and so do the player and group counters. Anything to be sent to the
    // others must go before this, as the role, tag and peers are lost here.
    ep->role = ROLE_NONE;
    // The password is wiped on its own first, in a way the compiler keeps; the memset after it
    // clears the rest of the description.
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

static void sendPlain(tCommEndpoint* ep, const sockaddr_in& to, uint8_t kind, uint32_t tag) {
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
static void closeSession(tCommState* st) {
    // Also works without an endpoint or a session, when it just clears the flags. A join still in
    // progress ends without a goodbye.
    tCommEndpoint* ep = st->pEndpoint;
    if (ep) {
        // Each round goes to all peers before the second begins, which sets the two copies to one
        // peer a little apart.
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
// The receive path

static int dispatch(tCommState* st, const sockaddr_in& src, const uint8_t* data, size_t size,
                    Delivery* out) {
    tCommEndpoint* ep = st->pEndpoint;
    // The result is below 0 for a dropped datagram, 0 when out holds a game message for the
    // caller, and above 0 when it was dealt with here.
    ep->stats.received++;
    tCommMessage m;
    int r = -1;
    // The size is tested before decoding, and m is read only once decoding has succeeded.
    if (size <= STDCOMMPROTO_MAX_DATAGRAM && stdCommProto_Decode(data, size, &m)) {
        // Answers to a listing are taken in whatever the role, since a machine searches before it
        // has one. The nonce must be that of the latest query, so a late answer to an earlier
        // round is dropped.
        if (m.kind == STDCOMMPROTO_ANSWER) {
            if (ep->queryActive && m.queryNonce == ep->queryNonce) {
                collectAnswer(st, src, m);
                r = 1;
            }
        } else if (ep->role == ROLE_HOST) {
            r = hostHandle(st, src, m, out);
        } else if (ep->role == ROLE_JOINING || ep->role == ROLE_CLIENT) {
            // Without a role, anything but a listing answer falls through and counts as dropped.
            r = clientHandle(st, src, m, out);
        }
    }
    if (r < 0) ep->stats.dropped++;
    return r;
}

static void service(tCommState* st) {
    tCommEndpoint* ep = st->pEndpoint;
    uint32_t now = nowMs();
    // Every role but the host's goes to the client side, including a join in progress and no
    // session at all.
    if (ep->role == ROLE_HOST)
        hostService(ep, now);
    else
        clientService(ep, now);
}

// Handles everything waiting on the socket. Game datagrams that arrive while
// nobody reads them (during a wait for the host) are dropped: delivery was
// never promised, and the engine resends what matters.
static void pump(tCommState* st) {
    tCommEndpoint* ep = st->pEndpoint;
    // The limit lets the call return even when datagrams arrive as fast as they are read. Skipped
    // reads count towards it.
    for (int i = 0; i < kMaxReadsPerCall; ++i) {
        sockaddr_in src;
        ssize_t n = readDatagram(ep, &src);
        if (n == READ_NONE || n == READ_ERROR) return;
        if (n == READ_SKIP) continue;
        Delivery d;
        dispatch(st, src, ep->inBuf, (size_t)n, &d);
    }
}

static void waitSlice(tCommState* st) {
    tCommEndpoint* ep = st->pEndpoint;
    if (ep->waitHook) ep->waitHook(ep->waitUser);
    pollfd p{ep->fd, POLLIN, 0};
    // Sleeps until a datagram arrives, but at most 1 ms with a hook, so that the hook runs often,
    // and 10 ms without. The result is not needed: pump finds out for itself whether there is
    // something to read.
    poll(&p, 1, ep->waitHook ? 1 : 10);
    pump(st);
    service(st);
}

static int deliver(const Delivery& d, uint32_t* from, void* buffer, uint32_t* size) {
    // On entry size is the room in the buffer, on return the length of the message. A 300-byte
    // message for a 100-byte buffer sets it to 300, copies nothing and reports an error.
    if (!size) return STDCOMM_RECV_ERROR;
    // An empty message needs no buffer, so a null one is accepted for it.
    if (d.size > *size || (d.size && !buffer)) {
        *size = d.size;
        return STDCOMM_RECV_ERROR;
    }
    if (d.size) memcpy(buffer, d.data, d.size);
    *size = d.size;
    if (from) *from = d.from;
    return 0;
}

static tCommEndpoint* endpoint() {
    // Null before stdComm_Startup and after stdComm_Shutdown; callers test for it.
    return stdComm_pState->pEndpoint;
}

static bool inSession(const tCommEndpoint* ep) {
    // A join in progress does not count, so players, groups and sends are refused until the host
    // has let this machine in.
    return ep && (ep->role == ROLE_HOST || ep->role == ROLE_CLIENT);
}

// ---------------------------------------------------------------------------
// Joining

static int refusalCode(int reason) {
    switch (reason) {
    case STDCOMMPROTO_REFUSE_FULL:
        return STDCOMM_ERR_NONEWPLAYERS;
    case STDCOMMPROTO_REFUSE_PASSWORD:
        return STDCOMM_ERR_INVALIDPASSWORD;
    // A reason not known here still ends the join, with the general error.
    default:
        return STDCOMM_ERR_GENERIC;
    }
}

static int joinAt(tCommState* st, const sockaddr_in& host, const uint8_t* instance,
                  const char16_t* password) {
    tCommEndpoint* ep = st->pEndpoint;
    // Needs an open connection and no session: a caller already in one must close it first.
    if (!ep || !ep->connected || ep->fd < 0 || ep->role != ROLE_NONE) return STDCOMM_ERR_GENERIC;
    clearSessionState(ep);
    // One nonce serves the whole attempt, resends included; the next attempt draws a new one.
    if (!randomBytes(ep->clientNonce, sizeof ep->clientNonce)) return STDCOMM_ERR_GENERIC;
    char16_t pw[32];
    copyWide(pw, 32, password);
    // The password is kept in the endpoint for stdComm_Reconnect. The local copy is made before
    // this wipe and wiped itself afterwards.
    OPENSSL_cleanse(ep->joinPassword, sizeof ep->joinPassword);
    memcpy(ep->joinPassword, pw, sizeof pw);
    OPENSSL_cleanse(pw, sizeof pw);
    ep->hostAddr = host;
    memcpy(ep->joinInstance, instance, 16);
    // Role and phase are set before the first request goes out, because dispatch hands replies to
    // clientHandle only in a joining or client role.
    ep->role = ROLE_JOINING;
    ep->joinPhase = JOIN_REQUESTING;

    uint32_t start = nowMs(), lastSend = start;
    bool first = true;
    int result;
    for (;;) {
        uint32_t t = nowMs();
        // The outcome is looked at before the time limit, so a reply that came in the last wait
        // still counts.
        if (ep->role == ROLE_JOINING && ep->joinPhase == JOIN_REFUSED) {
            result = refusalCode(ep->refuseReason);
            break;
        }
        // Being let in is not enough: the join succeeds once both the roster and the description
        // are here, so callers can use them at once.
        if (ep->role == ROLE_CLIENT && ep->haveRoster && ep->haveDesc) {
            result = STDCOMM_OK;
            break;
        }
        if (elapsed(t, start, STDCOMM_REQUEST_MS)) {
            result = STDCOMM_ERR_TIMEOUT;
            break;
        }
        // The first request goes out without delay, later ones every STDCOMM_RETRY_MS until the
        // state changes.
        if (first || elapsed(t, lastSend, STDCOMM_RETRY_MS)) {
            first = false;
            lastSend = t;
            tCommMessage m{};
            // Already let in, so only the parts still missing are asked for. With the roster here
            // and the description not, just STDCOMMPROTO_SYNC_DESC is set.
            if (ep->role == ROLE_CLIENT) {
                sendSync(ep, (ep->haveRoster ? 0 : STDCOMMPROTO_SYNC_ROSTER) |
                                 (ep->haveDesc ? 0 : STDCOMMPROTO_SYNC_DESC));
            } else {
                // The phase picks the message. A resend after the host's challenge repeats the
                // proof, not the opening request.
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
        // Returns the role to none so that another attempt can start. If the host had already let
        // this machine in, it also sends the goodbye.
        closeSession(st);
        return result;
    }
    st->bSessionOpen = 1;
    st->bHosting = 0;
    return STDCOMM_OK;
}

} // namespace stdcomm

// stdComm_SetState never leaves this null, so the functions here use it untested.
tCommState* stdComm_pState = &g_state;

// ---------------------------------------------------------------------------
// States

tCommState* stdComm_NewState() {
    auto* st = static_cast<tCommState*>(stdPlatform_pHS->memAlloc(sizeof(tCommState)));
    // A zeroed state has no endpoint: it must be selected and started before use.
    if (st) memset(st, 0, sizeof *st);
    return st;
}

void stdComm_FreeState(tCommState* state) {
    if (!state || state == &g_state) return;
    // stdComm_Shutdown works on the current state, so the one to be freed is made current for that
    // call.
    tCommState* prev = stdComm_SetState(state);
    stdComm_Shutdown();
    // If the freed state was itself the current one, the default takes over; otherwise the pointer
    // would be left on freed memory.
    stdComm_SetState(prev == state ? nullptr : prev);
    stdPlatform_pHS->memFree(state);
}

tCommState* stdComm_SetState(tCommState* state) {
    tCommState* prev = stdComm_pState;
    // Null selects the default state. The one returned lets a caller switch for a moment and then
    // switch back.
    stdComm_pState = state ? state : &g_state;
    return prev;
}

// ---------------------------------------------------------------------------
// Start-up and connection

int stdComm_Startup() {
    tCommState* st = stdComm_pState;
    // A second start changes nothing and succeeds.
    if (st->pEndpoint) return 1;
    auto* ep = static_cast<tCommEndpoint*>(stdPlatform_pHS->memAlloc(sizeof(tCommEndpoint)));
    if (!ep) return 0;
    memset(ep, 0, sizeof *ep);
    // After the memset the descriptor would read 0, which is a valid one; -1 marks the socket as
    // closed.
    ep->fd = -1;
    ep->port = STDCOMM_DEFAULT_PORT;
    // Ids start at 1, as 0 means no player.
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
    // The order matters: the goodbye needs the socket, and both steps need the endpoint freed
    // below.
    closeSession(st);
    closeSocket(ep);
    for (int i = 0; i < st->numConnections; ++i) {
        if (st->aConnections[i].connectionData)
            stdPlatform_pHS->memFree(st->aConnections[i].connectionData);
        st->aConnections[i].connectionData = nullptr;
    }
    st->numConnections = 0;
    // The endpoint holds passwords, so its memory is wiped before it goes back to the heap.
    OPENSSL_cleanse(ep, sizeof *ep);
    stdPlatform_pHS->memFree(ep);
    st->pEndpoint = nullptr;
}

int stdComm_InitConnection(int n) {
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!ep) return STDCOMM_ERR_GENERIC;
    if (n < 0 || n >= st->numConnections) return STDCOMM_ERR_INVALIDPARAM;
    // Choosing a connection ends a session in progress and replaces the socket, even when the same
    // connection is chosen again.
    closeSession(st);
    closeSocket(ep);
    ep->connected = 0;
    // Asks for port 0 and not ep->port, which is used when hosting. On failure connected stays 0,
    // and hosting, listing and joining are refused.
    ep->fd = openSocket(0);
    if (ep->fd < 0) return STDCOMM_ERR_UNAVAILABLE;
    ep->connected = 1;
    return STDCOMM_OK;
}

int stdComm_SetPort(int port) {
    tCommEndpoint* ep = endpoint();
    if (!ep || port < 0 || port > 65535) return 0;
    // Only stored: an open socket keeps its port, and the next stdComm_Host uses the new one.
    ep->port = (uint16_t)port;
    return 1;
}

int stdComm_SetEnumTargets(const char* targets, int lanSearch) {
    tCommEndpoint* ep = endpoint();
    if (!ep) return 0;
    // The new list replaces the old one. A bad item is left out and makes the result 0, but the
    // good items around it are kept. Null targets just empty the list.
    ep->numTargets = 0;
    ep->lanSearch = lanSearch ? 1 : 0;
    if (!targets) return 1;
    int ok = 1;
    const char* p = targets;
    while (*p) {
        size_t skip = strspn(p, ";, \t");
        p += skip;
        size_t len = strcspn(p, ";, \t");
        // Nothing but separators was left, as after a trailing semicolon.
        if (!len) break;
        char item[256];
        // An item may have up to 255 characters, which leaves room for the terminator.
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
            // Refuses an empty port ("host:"), trailing characters ("host:12x") and numbers
            // outside 1 to 65535.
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
        // A name may need a lookup over the network, so this call can block.
        if (getaddrinfo(item, nullptr, &hints, &res) != 0 || !res) {
            ok = 0;
            continue;
        }
        if (ep->numTargets < STDCOMM_MAX_ENUM_TARGETS) {
            sockaddr_in a;
            // Only the first address found is used. Port 0 in the entry means that the item named
            // none.
            memcpy(&a, res->ai_addr, sizeof a);
            a.sin_port = htons(port);
            ep->targets[ep->numTargets++].addr = a;
        } else {
            ok = 0;
        }
        // Reached whether the address was stored or the table was full, so the result list is
        // released both ways.
        freeaddrinfo(res);
    }
    return ok;
}

void stdComm_SetAppId(const uint8_t appId[16]) {
    // stdComm_Startup sets the default id, so a call made before it has no effect.
    if (tCommEndpoint* ep = endpoint()) memcpy(ep->appId, appId, 16);
}

int stdComm_GetLocalPort() {
    tCommEndpoint* ep = endpoint();
    if (!ep || ep->fd < 0) return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // Asks the system for the port really in use, which ep->port does not tell for a socket opened
    // with port 0.
    if (getsockname(ep->fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

void stdComm_SetWaitHook(tCommWaitHook hook, void* user) {
    if (tCommEndpoint* ep = endpoint()) {
        // The hook runs inside the calls that wait: a synchronous listing, a join, and a client
        // creating a player. Null removes it.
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
    // An asynchronous listing shows the answers to the previous round and
    // sends the next; a synchronous one waits for the answers to its own.
    // A session listed before that missed this round (its answer or our
    // query lost) stays listed for a few rounds more: a lossy link does not
    // make the list blink empty.
    if (async && ep->queryActive) {
        // Static, so not on the stack; its contents matter only within one call.
        static tCommSession kept[STDCOMM_MAX_SESSIONS];
        sockaddr_in keptAddr[STDCOMM_MAX_SESSIONS];
        uint8_t keptMissed[STDCOMM_MAX_SESSIONS];
        const int numKept = st->numSessions;
        memcpy(kept, st->aSessions, sizeof kept);
        memcpy(keptAddr, ep->sessionAddr, sizeof keptAddr);
        memcpy(keptMissed, ep->sessionMissed, sizeof keptMissed);
        // Emptied before pump so that the answers waiting on the socket fill it afresh. They still
        // carry the previous nonce, which is why the new one is drawn only further down.
        st->numSessions = 0;
        pump(st);
        for (int i = 0; i < numKept && st->numSessions < STDCOMM_MAX_SESSIONS; ++i) {
            // With a limit of 3, say, a session stays listed through two missed rounds and goes at
            // the third: 0 + 1 and 1 + 1 are below 3, 2 + 1 is not.
            if (keptMissed[i] + 1 >= STDCOMM_LIST_KEEP_ROUNDS) continue;
            // Sessions are matched by instance, so one that did answer is not listed a second time
            // from the old list.
            bool answered = false;
            for (int j = 0; j < st->numSessions && !answered; ++j)
                answered = !memcmp(st->aSessions[j].instance, kept[i].instance, 16);
            if (answered) continue;
            const int n = st->numSessions++;
            st->aSessions[n] = kept[i];
            ep->sessionAddr[n] = keptAddr[i];
            ep->sessionMissed[n] = (uint8_t)(keptMissed[i] + 1);
        }
    } else {
        st->numSessions = 0;
    }
    uint32_t nonce;
    if (!randomBytes(&nonce, sizeof nonce)) return STDCOMM_ERR_GENERIC;
    // From here on, answers to earlier queries no longer match and are dropped.
    ep->queryNonce = nonce;
    ep->queryActive = 1;
    sendQueries(ep);
    if (async) return STDCOMM_OK;
    // Every address asked has answered: nothing more is to come (a search
    // of the LAN waits the whole time, its hosts unknown).
    uint32_t start = nowMs();
    // The time limit always holds. Without a LAN search the wait can end sooner: with two targets,
    // as soon as two sessions are listed.
    while (!elapsed(nowMs(), start, STDCOMM_ENUM_WAIT_MS) &&
           (ep->lanSearch || !ep->numTargets || st->numSessions < ep->numTargets))
        waitSlice(st);
    return STDCOMM_OK;
}

void stdComm_StopEnumSessions() {
    tCommState* st = stdComm_pState;
    // An empty list makes each index invalid for stdComm_Join, so join before calling this.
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
    // Undoes packUser3: 0x12345678 gives low 0x5678 and high 0x1234.
    s->user3Low = desc->user[2] & 0xFFFF;
    s->user3High = desc->user[2] >> 16;
    s->user4 = desc->user[3];

    // A copy, because splitToken writes into the text and the description must stay whole.
    char16_t name[128];
    stdString_WideCopy(name, 128, desc->name);
    char16_t* state = name;
    // A part that is missing leaves the caller's field as it was.
    if (char16_t* part = splitToken(&state, u":\n")) stdString_WideCopy(s->name, 32, part);
    if (char16_t* part = splitToken(&state, u":\n")) stdString_WideToChar(s->text1, part, 32);
    // Only a newline ends the last part, so it may hold colons: "Game:map:a:b" gives "Game", "map"
    // and "a:b".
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
        // The connection is given up only when no socket at all can be opened.
        if (ep->fd < 0) ep->connected = 0;
        return STDCOMM_ERR_GENERIC;
    }
    clearSessionState(ep);
    tCommSessionDesc& d = ep->desc;
    // A fresh random instance tells this session from others, including earlier ones of the same
    // host.
    if (!randomBytes(d.instance, sizeof d.instance)) return STDCOMM_ERR_GENERIC;
    // Two flags are forced on and host migration off, whatever the caller asked for.
    d.flags = (s->flags | STDCOMM_SESSION_KEEPALIVE | STDCOMM_SESSION_NODATAMESSAGES) &
              ~STDCOMM_SESSION_MIGRATEHOST;
    copyWide(d.password, 32, s->password);
    // The flag follows the password itself, not the caller's flags, so the two cannot disagree.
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
    // Versions start at 1 because a cleared client holds 0, which makes the host's first ones
    // newer.
    ep->rosterVersion = ep->descVersion = 1;
    // The role is set last: a failure above leaves the endpoint without a session.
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
    // sessionAddr runs parallel to aSessions, so n must come from the list as it now stands;
    // another listing round can move the entries.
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
    // An empty password leaves the present one and its flag in force, so an update can set or
    // change a password but not remove it.
    if (s->password[0]) {
        copyWide(d.password, 32, s->password);
        d.flags |= STDCOMM_SESSION_PASSWORDREQUIRED;
    }
    d.user[0] = s->user1;
    d.user[1] = s->user2;
    d.user[2] = packUser3(s);
    d.user[3] = s->user4;
    // The flags in s are not taken over; a joining ban set by stdComm_SetSessionFlag, for one,
    // stays.
    d.flags = (d.flags & ~STDCOMM_SESSION_MIGRATEHOST) | STDCOMM_SESSION_NODATAMESSAGES;
    pushDesc(ep);
    return 1;
}

int stdComm_GetSession(tCommSession* s) {
    tCommEndpoint* ep = endpoint();
    if (!inSession(ep) || !s) return 0;
    if (ep->role == ROLE_CLIENT && !ep->haveDesc) return 0;
    tCommSessionDesc d = ep->desc;
    // The player count is put in from the live roster, for the same reason as in toWire.
    d.currentPlayers = ep->numRoster;
    stdComm_SessionFromDesc(&d, s);
    // On a host the copied description includes the password, so the copy is wiped.
    OPENSSL_cleanse(d.password, sizeof d.password);
    return 1;
}

int stdComm_SetSessionFlag(int allow) {
    tCommEndpoint* ep = endpoint();
    if (!ep || ep->role != ROLE_HOST) return 0;
    uint32_t flags = allow ? ep->desc.flags & ~STDCOMM_SESSION_JOINDISABLED
                           : ep->desc.flags | STDCOMM_SESSION_JOINDISABLED;
    // With nothing changed, nothing is sent to the clients.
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
    // Everything after the first colon is replaced, so there must be one. "Game:map:a" with the
    // text "arena:b" becomes "Game:arena:b".
    if (!name[colon]) return 0;
    char16_t wide[32];
    stdString_CharToWide(wide, text, 32);
    int at = colon + 1;
    // Stops at 127 so that the terminator still fits in the name of 128 characters.
    for (int i = 0; wide[i] && at < 127; ++i) name[at++] = wide[i];
    name[at] = 0;
    ep->desc.maxPlayers = maxPlayers;
    pushDesc(ep);
    return 1;
}

void stdComm_Close() {
    tCommState* st = stdComm_pState;
    // Either sign of a session is enough to close it. Otherwise only the hosting flag is cleared,
    // and a join in progress is left alone.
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
    // Copies are taken because joinAt writes these same endpoint fields anew.
    sockaddr_in host = ep->hostAddr;
    uint8_t instance[16];
    memcpy(instance, ep->joinInstance, 16);
    // The password of the first join is used again: without it a session
    // that asks for one could never be rejoined.
    char16_t pw[32];
    memcpy(pw, ep->joinPassword, sizeof pw);
    // joinAt demands that there be no session, so the old one is closed first, with a goodbye
    // unless the link is already lost.
    closeSession(st);
    int r = joinAt(st, host, instance, pw);
    OPENSSL_cleanse(pw, sizeof pw);
    if (r != STDCOMM_OK) return 0;
    // The old player went with the old session. The new one has an id of its own, which the caller
    // must use from now on.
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
        // Sends from a copy of the member list. The inner calls go one level deep, because members
        // are players and not groups.
        uint32_t members[STDCOMM_MAX_GROUP_PLAYERS];
        int count = g->count;
        memcpy(members, g->members, sizeof(uint32_t) * (size_t)count);
        // A failure for one member does not stop the others; it only makes the result 0.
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
    // A client sends to the host whatever the target, and only in the name of a player of its own.
    if (ep->role == ROLE_CLIENT) {
        if (!isOwn(ep, from) || isOwn(ep, to)) return 0;
        m.tag = ep->tag;
        return sendMsg(ep, ep->hostAddr, m) ? 1 : 0;
    }
    RosterEntry* sender = findPlayer(ep, from);
    // Owner -1 marks a player of the hosting machine, the only kind a host may send for.
    if (!sender || sender->owner != -1) return 0;
    if (to == 0) {
        int ok = 1;
        for (int i = 0; i < kMaxPeers; ++i) {
            // Everyone means one datagram per machine, not per player. Machines that have no
            // player yet are passed over.
            if (!ep->peers[i].used || !peerHasPlayers(ep, i)) continue;
            m.tag = ep->peers[i].tag;
            if (!sendMsg(ep, ep->peers[i].addr, m)) ok = 0;
        }
        return ok;
    }
    RosterEntry* target = findPlayer(ep, to);
    // The owner is an index into peers. A player of the host itself has -1 and cannot be reached
    // by a datagram.
    if (!target || target->owner < 0) return 0;
    const Peer& p = ep->peers[target->owner];
    m.tag = p.tag;
    return sendMsg(ep, p.addr, m) ? 1 : 0;
}

int stdComm_Receive(uint32_t* from, void* buffer, uint32_t* size) {
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!ep || ep->fd < 0) return STDCOMM_RECV_ERROR;
    // The regular upkeep runs from here and from waitSlice, so a session stays alive only while
    // one of them is called often enough.
    service(st);
    Notice notice;
    for (int i = 0; i < kMaxReadsPerCall; ++i) {
        // Notices go ahead of datagrams and are looked for before each read, since handling a
        // datagram may add some. For a notice the return value is its type, from holds its id, and
        // size is left alone.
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
    // The last datagram handled may have left a notice after the read limit ended the loop.
    if (popNotice(ep, &notice)) {
        if (from) *from = notice.id;
        return notice.type;
    }
    return STDCOMM_RECV_NONE;
}

void stdComm_SetLossyLink(uint32_t seed, int dropPercent, int dupPercent, int reorderPercent) {
    tCommEndpoint* ep = stdComm_pState->pEndpoint;
    if (!ep) return;
    auto& l = ep->lossy;
    // All three at zero switch the simulation off.
    l.on = dropPercent > 0 || dupPercent > 0 || reorderPercent > 0;
    l.rng = seed;
    l.dropPercent = dropPercent, l.dupPercent = dupPercent, l.reorderPercent = reorderPercent;
    // A datagram still held back for reordering is forgotten.
    l.heldSize = 0;
}

int stdComm_ProcessDatagram(uint32_t ipv4, uint16_t port, const void* data, size_t size,
                            uint32_t* from, void* buffer, uint32_t* bufferSize) {
    tCommState* st = stdComm_pState;
    // Takes a datagram from the caller as if it had come from the socket; address and port are in
    // host byte order.
    if (!st->pEndpoint || (size && !data)) return STDCOMM_RECV_NONE;
    sockaddr_in src{};
    src.sin_family = AF_INET;
    src.sin_addr.s_addr = htonl(ipv4);
    src.sin_port = htons(port);
    Delivery d;
    // A dropped datagram and one handled inside look the same here; the dropped count in the
    // statistics tells them apart.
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
    // Cleared first, so that a refused call leaves an empty list and not an old one.
    st->numPlayers = 0;
    if (!inSession(ep)) return 0;
    for (int i = 0; i < ep->numRoster && st->numPlayers < STDCOMM_MAX_PLAYERS; ++i) {
        tCommPlayer& p = st->aPlayers[st->numPlayers++];
        memset(&p, 0, sizeof p);
        stdString_WideCopy(p.shortName, 20, ep->roster[i].shortName);
        stdString_WideCopy(p.longName, 52, ep->roster[i].longName);
        p.id = ep->roster[i].id;
        // A host knows its own players by their owner; a client relies on the mark in its roster.
        const bool hosts = ep->role == ROLE_HOST ? ep->roster[i].owner == -1 : ep->roster[i].hosts;
        p.flags = hosts ? STDCOMM_PLAYER_HOST : 0;
    }
    return 1;
}

uint32_t stdComm_CreatePlayer(const char16_t* shortName, const char16_t* longName) {
    tCommState* st = stdComm_pState;
    tCommEndpoint* ep = st->pEndpoint;
    if (!inSession(ep)) return 0;
    if (ep->role == ROLE_HOST) {
        // The host needs no request: it adds the player itself and sends the new roster to the
        // clients.
        uint32_t id = addPlayer(ep, -1, shortName, longName);
        if (id) pushRoster(ep);
        return id;
    }
    if (ep->lost) return 0;
    // Id 0 means that no answer is awaited, so the counter skips it when it wraps.
    if (++ep->nextRequestId == 0) ep->nextRequestId = 1;
    ep->waitRequestId = ep->nextRequestId;
    ep->waitAnswered = 0;
    ep->waitPlayerId = 0;
    // Built once and resent unchanged, so each copy carries the same request id and an answer to
    // one of them ends the wait.
    tCommMessage m{};
    m.kind = STDCOMMPROTO_CREATE_PLAYER;
    m.tag = ep->tag;
    m.requestId = ep->waitRequestId;
    copyWide(m.shortName, STDCOMMPROTO_SHORT_CHARS + 1, shortName);
    copyWide(m.longName, STDCOMMPROTO_LONG_CHARS + 1, longName);
    uint32_t start = nowMs(), lastSend = start;
    bool first = true;
    // Also ends when the link is lost or the session closes during the wait, both of which mean no
    // player.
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
    // Withdrawn so that an answer arriving later is not taken for one to a new request.
    ep->waitRequestId = 0;
    uint32_t id = ep->waitAnswered ? ep->waitPlayerId : 0;
    // Listed at once, before the host's roster with it arrives.
    if (id && !findPlayer(ep, id) && ep->numRoster < STDCOMM_MAX_PLAYERS) {
        RosterEntry& e = ep->roster[ep->numRoster++];
        e.id = id;
        e.owner = 1;
        e.hosts = 0;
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
            // A host can remove only its own players this way; a client's player counts as an
            // invalid parameter.
            if (ep->roster[i].id != id || ep->roster[i].owner != -1) continue;
            removeRosterAt(ep, i);
            pushRoster(ep);
            return STDCOMM_OK;
        }
        return STDCOMM_ERR_INVALIDPARAM;
    }
    if (!isOwn(ep, id)) return STDCOMM_ERR_INVALIDPARAM;
    // The player goes from the local lists at once, so later sends in its name fail here without
    // waiting for the host.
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
        // A slot stays taken until the session is cleared; with all of them in use the result is
        // 0.
        if (g.used) continue;
        memset(&g, 0, sizeof g);
        g.used = 1;
        // The base bits keep group ids apart from player ids in stdComm_Send. The counter runs on
        // from one session to the next, so an old id is not soon given out again.
        g.id = kGroupIdBase | (++ep->nextGroup & 0x7FFFFFFF);
        return g.id;
    }
    return 0;
}

int stdComm_AddPlayerToGroup(uint32_t group, uint32_t player) {
    tCommEndpoint* ep = endpoint();
    if (!inSession(ep)) return 0;
    Group* g = findGroup(ep, group);
    // Only players in the roster may join a group. A full group and a player already in it also
    // give 0.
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
        // The last member takes the free place, so the order may change.
        g->members[i] = g->members[--g->count];
        return 1;
    }
    return 0;
}

int stdComm_EnumGroupPlayers(uint32_t group) {
    tCommState* st = stdComm_pState;
    // The count is reset before the group is looked up, so an unknown group leaves an empty list
    // along with the error.
    st->numGroupPlayers = 0;
    tCommEndpoint* ep = st->pEndpoint;
    Group* g = inSession(ep) ? findGroup(ep, group) : nullptr;
    if (!g) return STDCOMM_ERR_INVALIDPARAM;
    for (int i = 0; i < g->count; ++i) st->aGroupPlayers[st->numGroupPlayers++] = g->members[i];
    return STDCOMM_OK;
}
