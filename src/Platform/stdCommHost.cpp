// The host side of the network sessions: joins, the roster and the session
// description the host keeps, and what it relays.
#include "Platform/stdCommPrivate.h"

#include <cstring>

#include <openssl/crypto.h>

#include "General/stdString.h"

namespace stdcomm {

// ---------------------------------------------------------------------------
// Host side

static int findPeer(tCommEndpoint* ep, const sockaddr_in& addr) {
    // Cleared slots keep their place in the table, so a peer index stays valid for as long as that
    // member is used.
    for (int i = 0; i < kMaxPeers; ++i)
        if (ep->peers[i].used && sameAddr(ep->peers[i].addr, addr)) return i;
    return -1;
}

// A peer of -1 asks about the host's own players, since that is the owner their roster entries
// carry.
bool peerHasPlayers(const tCommEndpoint* ep, int peer) {
    for (int i = 0; i < ep->numRoster; ++i)
        if (ep->roster[i].owner == peer) return true;
    return false;
}

static bool hostHasPlayers(const tCommEndpoint* ep) {
    return peerHasPlayers(ep, -1);
}

static void sendRoster(tCommEndpoint* ep, int peer) {
    tCommMessage m{};
    m.kind = STDCOMMPROTO_ROSTER;
    m.tag = ep->peers[peer].tag;
    m.rosterVersion = ep->rosterVersion;
    m.numPlayers = ep->numRoster;
    for (int i = 0; i < ep->numRoster; ++i) {
        const RosterEntry& e = ep->roster[i];
        tCommWirePlayer& w = m.players[i];
        w.id = e.id;
        // The flags depend on who receives the roster, so it is built anew for each member. An
        // entry with owner 2 is marked as yours for peer 2 and carries no flag for peer 5; one
        // with owner -1 is marked as the host's for everybody.
        w.flags = (uint8_t)((e.owner == peer ? STDCOMMPROTO_PLAYER_YOURS : 0) |
                            (e.owner == -1 ? STDCOMMPROTO_PLAYER_HOSTS : 0));
        stdString_WideCopy(w.shortName, STDCOMMPROTO_SHORT_CHARS + 1, e.shortName);
        stdString_WideCopy(w.longName, STDCOMMPROTO_LONG_CHARS + 1, e.longName);
    }
    sendMsg(ep, ep->peers[peer].addr, m);
}

static void sendDesc(tCommEndpoint* ep, int peer) {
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
    // The version goes up before the sends because clients drop a roster that is not newer than
    // theirs. The roster must already hold the change when this is called.
    ep->rosterVersion++;
    for (int i = 0; i < kMaxPeers; ++i)
        if (ep->peers[i].used) sendRoster(ep, i);
}

void pushDesc(tCommEndpoint* ep) {
    ep->descVersion++;
    for (int i = 0; i < kMaxPeers; ++i)
        if (ep->peers[i].used) sendDesc(ep, i);
}

// The players one member may hold at once: the game gives each machine one.
int g_playersPerMember = 1;

int playersOf(const tCommEndpoint* ep, int owner) {
    int n = 0;
    for (int i = 0; i < ep->numRoster; ++i) n += ep->roster[i].owner == owner;
    return n;
}

uint32_t addPlayer(tCommEndpoint* ep, int owner, const char16_t* shortName,
                   const char16_t* longName) {
    // A return of 0 means refused. On success only the roster entry is made: raising a notice and
    // calling pushRoster are left to the caller. The host's own players, owner -1, count against
    // the session limit but not against the limit for each member.
    if (ep->numRoster >= maxPlayersOf(ep)) return 0;
    // A member at its limit is refused before anything is made: its requests
    // take no room from the players still to come.
    if (owner >= 0 && playersOf(ep, owner) >= g_playersPerMember) return 0;
    uint32_t id;
    // Ids run from 1 to kGroupIdBase - 1 and then start again at 1, which keeps them apart from
    // group ids. After a wrap, ids still held by a player are skipped; 0 is passed over because it
    // means no player, or everyone as a destination.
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

static void removePeer(tCommEndpoint* ep, int peer) {
    bool changed = false;
    // Going from the end down, an entry that a removal moves into slot i has already been checked.
    for (int i = ep->numRoster - 1; i >= 0; --i) {
        if (ep->roster[i].owner != peer) continue;
        pushNotice(ep, STDCOMM_RECV_PLAYERDESTROYED, ep->roster[i].id);
        removeRosterAt(ep, i);
        changed = true;
    }
    // The slot is cleared before the roster goes out, so the departed member is not sent one. All
    // of its tag, nonce and last request go with it.
    memset(&ep->peers[peer], 0, sizeof ep->peers[peer]);
    if (changed) pushRoster(ep);
}

static void refuse(tCommEndpoint* ep, const sockaddr_in& to, const tCommMessage& req,
                   uint8_t reason) {
    tCommMessage m{};
    m.kind = STDCOMMPROTO_JOIN_REFUSE;
    // The instance comes from the request, not from this session. The client compares it with the
    // one it tried to join, and a refusal for an unknown session would otherwise be ignored.
    memcpy(m.instance, req.instance, sizeof m.instance);
    memcpy(m.clientNonce, req.clientNonce, sizeof m.clientNonce);
    m.reason = reason;
    sendMsg(ep, to, m);
}

static void sendAccept(tCommEndpoint* ep, int peer) {
    const Peer& p = ep->peers[peer];
    tCommMessage m{};
    m.kind = STDCOMMPROTO_JOIN_ACCEPT;
    memcpy(m.instance, ep->desc.instance, sizeof m.instance);
    memcpy(m.clientNonce, p.clientNonce, sizeof m.clientNonce);
    m.peerTag = p.tag;
    // The accept goes first because a client still joining drops a description or a roster. Should
    // either overtake it or be lost, the versions in the next keep-alive make the client ask for
    // it.
    sendMsg(ep, p.addr, m);
    sendDesc(ep, peer);
    sendRoster(ep, peer);
}

static bool sessionFull(const tCommEndpoint* ep) {
    // A session closed to joining counts as full. The limit is on players, so a member that has
    // not yet created one takes no room here.
    return (ep->desc.flags & STDCOMM_SESSION_JOINDISABLED) || ep->numRoster >= maxPlayersOf(ep);
}

static int freePeerSlot(const tCommEndpoint* ep) {
    for (int i = 0; i < kMaxPeers; ++i)
        if (!ep->peers[i].used) return i;
    return -1;
}

// The live challenge of a join request from this address and nonce. A request
// repeated while one lives reuses it, so there is never more than one.
static Pending* findPending(tCommEndpoint* ep, const sockaddr_in& src, const uint8_t* clientNonce,
                            uint32_t now) {
    for (Pending& p : ep->pending)
        if (p.used && sameAddr(p.addr, src) && !memcmp(p.clientNonce, clientNonce, 16) &&
            !elapsed(now, p.created, STDCOMM_CHALLENGE_MS))
            return &p;
    return nullptr;
}

static void hostJoinRequest(tCommEndpoint* ep, const sockaddr_in& src, const tCommMessage& m) {
    if (memcmp(m.instance, ep->desc.instance, 16) != 0) {
        refuse(ep, src, m, STDCOMMPROTO_REFUSE_NOSESSION);
        return;
    }
    int peer = findPeer(ep, src);
    // The same address with the same nonce is the same join repeated. A different nonce is a new
    // attempt, and the old membership stays until that attempt is proved.
    if (peer >= 0 && memcmp(ep->peers[peer].clientNonce, m.clientNonce, 16) == 0) {
        sendAccept(ep, peer); // our accept was lost
        return;
    }
    // A member that joins anew is not refused for lack of a slot, since its own is released once
    // the proof holds.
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
            // Unsigned subtraction gives the right age even after the clock wraps. With now at
            // 100, an entry created at 0xFFFFFF00 is 356 ms old and one created at 50 is 50 ms
            // old, so the first is replaced.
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

static void hostJoinProof(tCommEndpoint* ep, const sockaddr_in& src, const tCommMessage& m) {
    if (memcmp(m.instance, ep->desc.instance, 16) != 0) return;
    int peer = findPeer(ep, src);
    // This test must come before the search for a challenge: the proof that made this member used
    // up its challenge, so a repeat would find none and get no answer.
    if (peer >= 0 && memcmp(ep->peers[peer].clientNonce, m.clientNonce, 16) == 0) {
        sendAccept(ep, peer);
        return;
    }
    uint32_t now = nowMs();
    Pending* pend = findPending(ep, src, m.clientNonce, now);
    if (!pend) return;
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so the delay does not tell how
    // much of a proof was right. A failure to compute the proof is treated as a wrong one.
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
    // The search follows the removal so that the slot just released can be used again.
    int slot = freePeerSlot(ep);
    uint32_t tag;
    // Tested again because other machines may have filled the session since the challenge was
    // sent.
    if (sessionFull(ep) || slot < 0) {
        refuse(ep, src, m, STDCOMMPROTO_REFUSE_FULL);
        return;
    }
    if (!randomNonZero(&tag)) return;
    Peer& p = ep->peers[slot];
    // Clearing the slot also resets hasLastCreate, so the first player request is not taken for a
    // repeat.
    memset(&p, 0, sizeof p);
    p.used = 1;
    p.addr = src;
    p.tag = tag;
    memcpy(p.clientNonce, m.clientNonce, 16);
    p.lastHeard = p.lastKeepAlive = now;
    sendAccept(ep, slot);
}

static void forward(tCommEndpoint* ep, int peer, const tCommMessage& data) {
    tCommMessage f;
    f.kind = STDCOMMPROTO_DATA;
    // The receiver checks the tag against its own, so the sender's cannot be passed on. The two
    // player ids and the payload go through unchanged.
    f.tag = ep->peers[peer].tag;
    f.from = data.from;
    f.to = data.to;
    f.payload = data.payload;
    f.payloadSize = data.payloadSize;
    sendMsg(ep, ep->peers[peer].addr, f);
}

// The sender is the player the datagram names only when that player belongs
// to the address it came from; the host stamps it on whatever it relays.
static int hostData(tCommEndpoint* ep, int peer, const tCommMessage& m, Delivery* out) {
    // Returns 0 when the message is also, or only, for this machine, 1 when it was just relayed,
    // and -1 when it is refused.
    RosterEntry* sender = findPlayer(ep, m.from);
    if (!sender || sender->owner != peer) return -1;
    bool local = false;
    if (m.to == 0) {
        // A message to everyone skips the machine it came from and members without a player, which
        // would drop it anyway.
        for (int i = 0; i < kMaxPeers; ++i)
            if (i != peer && ep->peers[i].used && peerHasPlayers(ep, i)) forward(ep, i, m);
        local = hostHasPlayers(ep);
    } else {
        RosterEntry* target = findPlayer(ep, m.to);
        // A target on the sender's own machine is refused. Otherwise a target with owner 3 is
        // forwarded to peer 3 and gives 1, while one with owner -1 is delivered here and gives 0.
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
    // These three kinds come from machines that may not be members yet, so they are handled before
    // the address and tag are checked. Everything after this switch needs both to match.
    switch (m.kind) {
    case STDCOMMPROTO_QUERY: {
        // A query for a different application gets no answer, so this session does not show up in
        // its listing.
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
        // Returns at once because p now refers to a cleared slot, and setting lastHeard below
        // would write into it.
        return 1;
    case STDCOMMPROTO_CREATE_PLAYER: {
        // A client that hears nothing may repeat its request, so the last result is kept and sent
        // again. If request 9 made player 4, a second request 9 gets 4 again and makes nothing. A
        // refusal is remembered in the same way, so a fresh try needs a new number.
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
            // The owner is compared as well as the id, so a member can remove only its own
            // players. An id that does not match is passed over without an answer.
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
        // Refused data leaves lastHeard alone, so a member sending nothing else still times out.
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
        // A silent member is removed as if it had left, with notices and a new roster for the
        // others. The loop then moves on, because p is cleared and must not be sent a keep-alive.
        if (elapsed(now, p.lastHeard, STDCOMM_SILENCE_MS)) {
            removePeer(ep, i);
            continue;
        }
        if (elapsed(now, p.lastKeepAlive, STDCOMM_KEEPALIVE_MS)) {
            sendKeepAlive(ep, p.addr, p.tag);
            p.lastKeepAlive = now;
        }
    }
    // findPending already ignores expired challenges; this wipes their bytes, and the zeroed used
    // field frees the entry.
    for (Pending& p : ep->pending)
        if (p.used && elapsed(now, p.created, STDCOMM_CHALLENGE_MS)) OPENSSL_cleanse(&p, sizeof p);
}

} // namespace stdcomm

void stdComm_SetPlayersPerMember(int n) {
    // Values below 1 become 1. The limit is one for the whole process, shared by every tCommState,
    // and it is read when a player is added, so lowering it removes nobody.
    stdcomm::g_playersPerMember = n < 1 ? 1 : n;
}
