// The client side of the network sessions: what a joined machine takes from
// its host.
#include "Platform/stdCommPrivate.h"

#include <cstring>

#include "General/stdString.h"

namespace stdcomm {

// ---------------------------------------------------------------------------
// Client side

void sendSync(tCommEndpoint* ep, uint8_t what) {
    // The request carries no version: the host answers each bit set in what with its current copy.
    // If the request or the answer is lost, the next keep-alive still shows a different version
    // and the client asks again.
    tCommMessage m{};
    m.kind = STDCOMMPROTO_SYNC_REQUEST;
    m.tag = ep->tag;
    m.what = what;
    sendMsg(ep, ep->hostAddr, m);
}

// Replaces the whole list with the one received. The first roster is taken whatever its version;
// later, one that is not newer is dropped, so a late datagram cannot bring back a player who has
// left. Holding version 7, the client ignores 6 and takes 8.
static void applyRoster(tCommEndpoint* ep, const tCommMessage& m) {
    if (ep->haveRoster && !newer(m.rosterVersion, ep->rosterVersion)) return;
    RosterEntry next[STDCOMM_MAX_PLAYERS];
    for (int i = 0; i < m.numPlayers; ++i) {
        RosterEntry& e = next[i];
        e.id = m.players[i].id;
        // On a client, owner only tells its own players (1) from all others (0). On the host the
        // same field holds a peer index, or -1 for the host's own.
        e.owner = (m.players[i].flags & STDCOMMPROTO_PLAYER_YOURS) ? 1 : 0;
        e.hosts = (m.players[i].flags & STDCOMMPROTO_PLAYER_HOSTS) ? 1 : 0;
        stdString_WideCopy(e.shortName, 20, m.players[i].shortName);
        stdString_WideCopy(e.longName, 52, m.players[i].longName);
    }
    // The players already there when this machine joined are listed, not
    // announced; afterwards every other machine's player that comes or goes
    // is a notice. This machine's own players never are.
    if (ep->haveRoster) {
        // Both loops compare the new list with the one still held in ep, so the copy into
        // ep->roster has to come after them.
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

// A to of 0 addresses everyone. The payload is handed on by pointer, not copied, so it must be
// used before the datagram's memory is reused.
static int clientData(tCommEndpoint* ep, const tCommMessage& m, Delivery* out) {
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
        // No tag is known before the accept, so the session instance and this attempt's nonce tie
        // an answer to the join under way. Answers to an earlier attempt fail here.
        if (memcmp(m.instance, ep->joinInstance, 16) != 0 ||
            memcmp(m.clientNonce, ep->clientNonce, 16) != 0)
            return -1;
        switch (m.kind) {
        case STDCOMMPROTO_CHALLENGE:
            if (ep->joinPhase == JOIN_REFUSED) return -1;
            // A repeated challenge is answered again, which covers a proof lost on the way.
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
            // Both clocks start at the accept, so that clientService does not measure silence from
            // an older time.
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
    // Once lost is set nothing more is taken from the host, and the loss is announced only once.
    if (m.tag != ep->tag || ep->lost) return -1;
    int result = 1;
    switch (m.kind) {
    case STDCOMMPROTO_KEEPALIVE: {
        uint8_t what = 0;
        // Any difference in version asks for a copy. With roster 4 and description 2 held, a
        // keep-alive naming 5 and 2 asks for the roster alone.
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
        // A waitRequestId of 0 means that no request is waiting. Only the first answer counts, so
        // a repeated one does not add the player twice. A playerId of 0 is a refusal: the wait
        // ends and no player is added.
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
    // Refused datagrams have returned before this point, so they do not count as a sign of life
    // from the host.
    ep->hostLastHeard = nowMs();
    return result;
}

void clientService(tCommEndpoint* ep, uint32_t now) {
    if (ep->role != ROLE_CLIENT || ep->lost) return;
    // Silence is tested before the keep-alive, so nothing is sent to a host just given up. If it
    // was last heard at 10000, a call at 31000 finds 21000 ms of silence, past the 20000 allowed.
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

} // namespace stdcomm
