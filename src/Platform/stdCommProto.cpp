/*
 * Turns a tCommMessage into the bytes of one datagram and back. Decoding checks the envelope, then
 * takes the body apart by kind through a bounded reader; encoding mirrors it with a bounded writer
 * and fills in the body length last. Both directions remember a failure as they go and test it at
 * the end, so single reads and writes mostly go unchecked. The two switches must keep the same
 * fields in the same order, or peers misread each other. No state is kept between calls.
 */
#include "Platform/stdCommProto.h"

#include <cstring>

#include "General/stdBinReader.h"

namespace {

const uint8_t kMagic[4] = {'O', 'V', 'S', 'P'};

// A counted 16-bit text: u8 count, then count little-endian units, none 0.
// A text that breaks these rules fails the reader, and the datagram is
// dropped.
void readText(tBinReader* r, char16_t* out, int maxChars) {
    // Leaves an empty string if the count cannot be read. The buffer needs maxChars + 1 units, for
    // the terminator.
    out[0] = 0;
    uint8_t n = 0;
    if (!stdBinReader_U8(r, &n)) return;
    // Must come before the loop, since n comes from the datagram and bounds the writes to out.
    if (n > maxChars) {
        r->failed = 1;
        return;
    }
    for (int i = 0; i < n; ++i) {
        uint16_t c;
        if (!stdBinReader_U16(r, &c)) return;
        if (c == 0) {
            r->failed = 1;
            return;
        }
        out[i] = (char16_t)c;
    }
    out[n] = 0;
}

// The whole body was taken, and nothing failed.
bool done(const tBinReader* r) {
    // Leftover bytes are an error too, so a body longer than its fields is refused.
    return !stdBinReader_Failed(r) && stdBinReader_Left(r) == 0;
}

// Appends to a fixed buffer. The first write that does not fit clears ok, and from then on nothing
// more is written, so a caller can test ok once after the last field.
struct Writer {
    uint8_t* p;
    size_t cap;
    size_t pos = 0;
    bool ok = true;

    bool room(size_t n) {
        // Since pos never exceeds cap, the subtraction cannot wrap, whereas pos + n could for a
        // huge n.
        if (!ok || cap - pos < n) ok = false;
        return ok;
    }
    void u8(uint8_t v) {
        if (room(1)) p[pos++] = v;
    }
    void u16(uint16_t v) {
        if (!room(2)) return;
        p[pos++] = (uint8_t)v;
        p[pos++] = (uint8_t)(v >> 8);
    }
    void u32(uint32_t v) {
        if (!room(4)) return;
        for (int i = 0; i < 4; ++i) p[pos++] = (uint8_t)(v >> (8 * i));
    }
    void bytes(const uint8_t* data, size_t n) {
        if (!room(n)) return;
        // An empty payload may come with a null pointer, which memcpy must not be given.
        if (n) memcpy(p + pos, data, n);
        pos += n;
    }
    void zeros(size_t n) {
        if (!room(n)) return;
        memset(p + pos, 0, n);
        pos += n;
    }
    void text(const char16_t* s, int maxChars) {
        int n = 0;
        while (s[n]) ++n;
        // A text that is too long fails the whole datagram rather than being cut. The scan above
        // needs a terminated string.
        if (n > maxChars) {
            ok = false;
            return;
        }
        u8((uint8_t)n);
        for (int i = 0; i < n; ++i) u16(s[i]);
    }
};

void readDesc(tBinReader* r, tCommWireDesc* d) {
    stdBinReader_Bytes(r, d->instance, sizeof d->instance);
    stdBinReader_U32(r, &d->flags);
    stdBinReader_I32(r, &d->maxPlayers);
    stdBinReader_I32(r, &d->currentPlayers);
    for (uint32_t& u : d->user) stdBinReader_U32(r, &u);
    readText(r, d->name, STDCOMMPROTO_NAME_CHARS);
}

// The longest description takes 299 bytes: 44 of fixed fields, 1 for the count and 254 for 127
// units. An answer is then 12 + 4 + 299 = 315 bytes, within the 320 of a query.
void writeDesc(Writer& w, const tCommWireDesc* d) {
    w.bytes(d->instance, sizeof d->instance);
    w.u32(d->flags);
    w.u32((uint32_t)d->maxPlayers);
    w.u32((uint32_t)d->currentPlayers);
    for (uint32_t u : d->user) w.u32(u);
    w.text(d->name, STDCOMMPROTO_NAME_CHARS);
}

// Relies on the handshake and listing kinds being numbered without gaps, 0x01 to 0x07.
bool outOfSession(uint8_t kind) {
    return kind >= STDCOMMPROTO_QUERY && kind <= STDCOMMPROTO_JOIN_REFUSE;
}

bool knownKind(uint8_t kind) {
    return outOfSession(kind) || (kind >= STDCOMMPROTO_KEEPALIVE && kind <= STDCOMMPROTO_DESC) ||
           kind == STDCOMMPROTO_DATA;
}

void readHandshake(tBinReader* r, tCommMessage* m) {
    stdBinReader_Bytes(r, m->instance, sizeof m->instance);
    stdBinReader_Bytes(r, m->clientNonce, sizeof m->clientNonce);
}

void writeHandshake(Writer& w, const tCommMessage* m) {
    w.bytes(m->instance, sizeof m->instance);
    w.bytes(m->clientNonce, sizeof m->clientNonce);
}

bool decodeBody(tBinReader* r, tCommMessage* m) {
    int64_t size = stdBinReader_Left(r);
    switch (m->kind) {
    case STDCOMMPROTO_QUERY:
        // Exactly 320 - 12 = 308 body bytes; a query without its full padding is refused.
        if (size != STDCOMMPROTO_QUERY_SIZE - STDCOMMPROTO_HEADER_SIZE) return false;
        stdBinReader_Bytes(r, m->appId, sizeof m->appId);
        stdBinReader_U32(r, &m->queryNonce);
        stdBinReader_Skip(r, stdBinReader_Left(r)); // padding, content ignored
        break;
    case STDCOMMPROTO_ANSWER:
        stdBinReader_U32(r, &m->queryNonce);
        readDesc(r, &m->desc);
        break;
    case STDCOMMPROTO_JOIN_REQUEST:
        if (size != STDCOMMPROTO_JOIN_REQUEST_SIZE - STDCOMMPROTO_HEADER_SIZE) return false;
        readHandshake(r, m);
        // The handshake takes 32 of the 64 body bytes. The padding must be skipped, or done()
        // would find bytes left over.
        stdBinReader_Skip(r, stdBinReader_Left(r));
        break;
    case STDCOMMPROTO_CHALLENGE:
    case STDCOMMPROTO_JOIN_PROOF:
        readHandshake(r, m);
        stdBinReader_Bytes(r, m->secret, sizeof m->secret);
        break;
    case STDCOMMPROTO_JOIN_ACCEPT:
        readHandshake(r, m);
        stdBinReader_U32(r, &m->peerTag);
        // Tag 0 marks out-of-session datagrams, so a member given it could not send session
        // traffic.
        if (m->peerTag == 0) return false;
        break;
    case STDCOMMPROTO_JOIN_REFUSE:
        readHandshake(r, m);
        stdBinReader_U8(r, &m->reason);
        if (m->reason < STDCOMMPROTO_REFUSE_FULL || m->reason > STDCOMMPROTO_REFUSE_NOSESSION)
            return false;
        break;
    case STDCOMMPROTO_KEEPALIVE:
        stdBinReader_U32(r, &m->rosterVersion);
        stdBinReader_U32(r, &m->descVersion);
        break;
    case STDCOMMPROTO_LEAVE:
    case STDCOMMPROTO_SESSION_END:
        break;
    case STDCOMMPROTO_CREATE_PLAYER:
        stdBinReader_U32(r, &m->requestId);
        readText(r, m->shortName, STDCOMMPROTO_SHORT_CHARS);
        readText(r, m->longName, STDCOMMPROTO_LONG_CHARS);
        break;
    case STDCOMMPROTO_PLAYER_ID:
        stdBinReader_U32(r, &m->requestId);
        stdBinReader_U8(r, &m->result);
        stdBinReader_U32(r, &m->playerId);
        // Accepts only result 0 with a nonzero id, or result 1 with id 0.
        if (m->result > 1 || (m->result == 0) != (m->playerId != 0)) return false;
        break;
    case STDCOMMPROTO_DESTROY_PLAYER:
        stdBinReader_U32(r, &m->playerId);
        if (m->playerId == 0) return false;
        break;
    case STDCOMMPROTO_SYNC_REQUEST:
        stdBinReader_U8(r, &m->what);
        // At least one known bit and no others: 1, 2 and 3 pass, 0 and 4 do not.
        if (m->what == 0 || (m->what & ~(STDCOMMPROTO_SYNC_ROSTER | STDCOMMPROTO_SYNC_DESC)))
            return false;
        break;
    case STDCOMMPROTO_ROSTER: {
        uint8_t n = 0;
        stdBinReader_U32(r, &m->rosterVersion);
        stdBinReader_U8(r, &n);
        // Checked before the loop, because n indexes the fixed players array.
        if (n > STDCOMMPROTO_MAX_PLAYERS) return false;
        m->numPlayers = n;
        for (int i = 0; i < n && !stdBinReader_Failed(r); ++i) {
            tCommWirePlayer* p = &m->players[i];
            stdBinReader_U32(r, &p->id);
            stdBinReader_U8(r, &p->flags);
            readText(r, p->shortName, STDCOMMPROTO_SHORT_CHARS);
            readText(r, p->longName, STDCOMMPROTO_LONG_CHARS);
            if (p->id == 0 || (p->flags & ~(STDCOMMPROTO_PLAYER_YOURS | STDCOMMPROTO_PLAYER_HOSTS)))
                return false;
            // Ids must be unique within a roster; each entry is compared with those before it.
            for (int j = 0; j < i; ++j)
                if (m->players[j].id == p->id) return false;
        }
        break;
    }
    case STDCOMMPROTO_DESC:
        stdBinReader_U32(r, &m->descVersion);
        readDesc(r, &m->desc);
        break;
    case STDCOMMPROTO_DATA:
        stdBinReader_U32(r, &m->from);
        stdBinReader_U32(r, &m->to);
        if (stdBinReader_Failed(r)) return false;
        // Not a copy: the payload stays valid only as long as the caller's datagram buffer is left
        // unchanged.
        m->payload = r->data + stdBinReader_Tell(r);
        m->payloadSize = (uint32_t)stdBinReader_Left(r);
        stdBinReader_Skip(r, stdBinReader_Left(r));
        break;
    default:
        return false;
    }
    return done(r);
}

} // namespace

int stdCommProto_Decode(const uint8_t* data, size_t size, tCommMessage* msg) {
    if (!data || size < STDCOMMPROTO_HEADER_SIZE || size > STDCOMMPROTO_MAX_DATAGRAM) return 0;
    if (memcmp(data, kMagic, sizeof kMagic) != 0 || data[4] != STDCOMMPROTO_VERSION) return 0;
    size_t bodySize = stdBinReader_Le16(data + 6);
    // The length field must agree with the received size, so both truncated and extended datagrams
    // fail.
    if (bodySize != size - STDCOMMPROTO_HEADER_SIZE) return 0;
    // Cleared only after the envelope checks, so an early failure leaves msg untouched while a
    // later one can leave it partly filled. Use msg only when 1 is returned.
    memset(msg, 0, sizeof *msg);
    msg->kind = data[5];
    msg->tag = stdBinReader_Le32(data + 8);
    if (!knownKind(msg->kind)) return 0;
    // Out-of-session datagrams carry no tag; every other kind must.
    if (outOfSession(msg->kind) != (msg->tag == 0)) return 0;
    tBinReader r;
    stdBinReader_InitMemory(&r, data + STDCOMMPROTO_HEADER_SIZE, bodySize);
    return decodeBody(&r, msg) ? 1 : 0;
}

size_t stdCommProto_Encode(const tCommMessage* m, uint8_t* out, size_t cap) {
    // Applies the decoder's own kind and tag rules, so a session message without a tag is never
    // sent.
    if (!knownKind(m->kind) || outOfSession(m->kind) != (m->tag == 0)) return 0;
    Writer w{out, cap};
    w.bytes(kMagic, sizeof kMagic);
    w.u8(STDCOMMPROTO_VERSION);
    w.u8(m->kind);
    w.u16(0); // body length, filled below
    w.u32(m->tag);
    switch (m->kind) {
    case STDCOMMPROTO_QUERY:
        w.bytes(m->appId, sizeof m->appId);
        w.u32(m->queryNonce);
        // Counted from the current position: 12 + 16 + 4 = 32 bytes are written, leaving 288
        // zeros. If an earlier write failed, zeros() does nothing.
        w.zeros(STDCOMMPROTO_QUERY_SIZE - w.pos);
        break;
    case STDCOMMPROTO_ANSWER:
        w.u32(m->queryNonce);
        writeDesc(w, &m->desc);
        break;
    case STDCOMMPROTO_JOIN_REQUEST:
        writeHandshake(w, m);
        w.zeros(STDCOMMPROTO_JOIN_REQUEST_SIZE - w.pos);
        break;
    case STDCOMMPROTO_CHALLENGE:
    case STDCOMMPROTO_JOIN_PROOF:
        writeHandshake(w, m);
        w.bytes(m->secret, sizeof m->secret);
        break;
    case STDCOMMPROTO_JOIN_ACCEPT:
        if (m->peerTag == 0) return 0;
        writeHandshake(w, m);
        w.u32(m->peerTag);
        break;
    case STDCOMMPROTO_JOIN_REFUSE:
        writeHandshake(w, m);
        w.u8(m->reason);
        break;
    case STDCOMMPROTO_KEEPALIVE:
        w.u32(m->rosterVersion);
        w.u32(m->descVersion);
        break;
    case STDCOMMPROTO_LEAVE:
    case STDCOMMPROTO_SESSION_END:
        break;
    case STDCOMMPROTO_CREATE_PLAYER:
        w.u32(m->requestId);
        w.text(m->shortName, STDCOMMPROTO_SHORT_CHARS);
        w.text(m->longName, STDCOMMPROTO_LONG_CHARS);
        break;
    case STDCOMMPROTO_PLAYER_ID:
        w.u32(m->requestId);
        w.u8(m->result);
        w.u32(m->playerId);
        break;
    case STDCOMMPROTO_DESTROY_PLAYER:
        w.u32(m->playerId);
        break;
    case STDCOMMPROTO_SYNC_REQUEST:
        w.u8(m->what);
        break;
    case STDCOMMPROTO_ROSTER:
        if (m->numPlayers < 0 || m->numPlayers > STDCOMMPROTO_MAX_PLAYERS) return 0;
        w.u32(m->rosterVersion);
        w.u8((uint8_t)m->numPlayers);
        // A full roster fits: 32 players of at most 107 bytes each, plus 5 bytes of body and the
        // 12 of the envelope, make 3441 of 4096.
        for (int i = 0; i < m->numPlayers; ++i) {
            const tCommWirePlayer* p = &m->players[i];
            w.u32(p->id);
            w.u8(p->flags);
            w.text(p->shortName, STDCOMMPROTO_SHORT_CHARS);
            w.text(p->longName, STDCOMMPROTO_LONG_CHARS);
        }
        break;
    case STDCOMMPROTO_DESC:
        w.u32(m->descVersion);
        writeDesc(w, &m->desc);
        break;
    case STDCOMMPROTO_DATA:
        if (m->payloadSize > STDCOMMPROTO_MAX_PAYLOAD || (m->payloadSize && !m->payload)) return 0;
        w.u32(m->from);
        w.u32(m->to);
        w.bytes(m->payload, m->payloadSize);
        break;
    }
    // The second test matters when cap is larger than a datagram may be.
    if (!w.ok || w.pos > STDCOMMPROTO_MAX_DATAGRAM) return 0;
    size_t body = w.pos - STDCOMMPROTO_HEADER_SIZE;
    // Low byte first, over the zeros written earlier: a query's 308 is 0x0134, stored as 0x34,
    // 0x01. The ok test above guarantees that the header is there.
    out[6] = (uint8_t)body;
    out[7] = (uint8_t)(body >> 8);
    return w.pos;
}
