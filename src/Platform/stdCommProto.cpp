#include "Platform/stdCommProto.h"

#include <cstring>

namespace {

const uint8_t kMagic[4] = {'O', 'V', 'S', 'P'};

// Little-endian reader over one body; any read past the end clears ok, and
// the caller then drops the datagram.
struct Reader {
    const uint8_t* p;
    size_t size;
    size_t pos = 0;
    bool ok = true;

    bool has(size_t n) {
        if (!ok || size - pos < n) ok = false;
        return ok;
    }
    uint8_t u8() {
        if (!has(1)) return 0;
        return p[pos++];
    }
    uint32_t u32() {
        if (!has(4)) return 0;
        uint32_t v = (uint32_t)p[pos] | (uint32_t)p[pos + 1] << 8 | (uint32_t)p[pos + 2] << 16 |
                     (uint32_t)p[pos + 3] << 24;
        pos += 4;
        return v;
    }
    void bytes(uint8_t* out, size_t n) {
        if (!has(n)) return;
        memcpy(out, p + pos, n);
        pos += n;
    }
    void skip(size_t n) {
        if (has(n)) pos += n;
    }
    // A counted 16-bit text: u8 count, then count little-endian units, none 0.
    void text(char16_t* out, int maxChars) {
        out[0] = 0;
        int n = u8();
        if (n > maxChars || !has((size_t)n * 2)) {
            ok = false;
            return;
        }
        for (int i = 0; i < n; ++i) {
            char16_t c = (char16_t)(p[pos] | p[pos + 1] << 8);
            pos += 2;
            if (c == 0) {
                ok = false;
                return;
            }
            out[i] = c;
        }
        out[n] = 0;
    }
    bool done() const { return ok && pos == size; }
};

struct Writer {
    uint8_t* p;
    size_t cap;
    size_t pos = 0;
    bool ok = true;

    bool room(size_t n) {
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
        if (n > maxChars) {
            ok = false;
            return;
        }
        u8((uint8_t)n);
        for (int i = 0; i < n; ++i) u16(s[i]);
    }
};

void readDesc(Reader& r, tCommWireDesc* d) {
    r.bytes(d->instance, sizeof d->instance);
    d->flags = r.u32();
    d->maxPlayers = (int32_t)r.u32();
    d->currentPlayers = (int32_t)r.u32();
    for (uint32_t& u : d->user) u = r.u32();
    r.text(d->name, STDCOMMPROTO_NAME_CHARS);
}

void writeDesc(Writer& w, const tCommWireDesc* d) {
    w.bytes(d->instance, sizeof d->instance);
    w.u32(d->flags);
    w.u32((uint32_t)d->maxPlayers);
    w.u32((uint32_t)d->currentPlayers);
    for (uint32_t u : d->user) w.u32(u);
    w.text(d->name, STDCOMMPROTO_NAME_CHARS);
}

bool outOfSession(uint8_t kind) {
    return kind >= STDCOMMPROTO_QUERY && kind <= STDCOMMPROTO_JOIN_REFUSE;
}

bool knownKind(uint8_t kind) {
    return outOfSession(kind) || (kind >= STDCOMMPROTO_KEEPALIVE && kind <= STDCOMMPROTO_DESC) ||
           kind == STDCOMMPROTO_DATA;
}

void readHandshake(Reader& r, tCommMessage* m) {
    r.bytes(m->instance, sizeof m->instance);
    r.bytes(m->clientNonce, sizeof m->clientNonce);
}

void writeHandshake(Writer& w, const tCommMessage* m) {
    w.bytes(m->instance, sizeof m->instance);
    w.bytes(m->clientNonce, sizeof m->clientNonce);
}

bool decodeBody(Reader& r, tCommMessage* m) {
    switch (m->kind) {
    case STDCOMMPROTO_QUERY:
        if (r.size != STDCOMMPROTO_QUERY_SIZE - STDCOMMPROTO_HEADER_SIZE) return false;
        r.bytes(m->appId, sizeof m->appId);
        m->queryNonce = r.u32();
        r.skip(r.size - r.pos); // padding, content ignored
        break;
    case STDCOMMPROTO_ANSWER:
        m->queryNonce = r.u32();
        readDesc(r, &m->desc);
        break;
    case STDCOMMPROTO_JOIN_REQUEST:
        if (r.size != STDCOMMPROTO_JOIN_REQUEST_SIZE - STDCOMMPROTO_HEADER_SIZE) return false;
        readHandshake(r, m);
        r.skip(r.size - r.pos);
        break;
    case STDCOMMPROTO_CHALLENGE:
    case STDCOMMPROTO_JOIN_PROOF:
        readHandshake(r, m);
        r.bytes(m->secret, sizeof m->secret);
        break;
    case STDCOMMPROTO_JOIN_ACCEPT:
        readHandshake(r, m);
        m->peerTag = r.u32();
        if (m->peerTag == 0) return false;
        break;
    case STDCOMMPROTO_JOIN_REFUSE:
        readHandshake(r, m);
        m->reason = r.u8();
        if (m->reason < STDCOMMPROTO_REFUSE_FULL || m->reason > STDCOMMPROTO_REFUSE_NOSESSION)
            return false;
        break;
    case STDCOMMPROTO_KEEPALIVE:
        m->rosterVersion = r.u32();
        m->descVersion = r.u32();
        break;
    case STDCOMMPROTO_LEAVE:
    case STDCOMMPROTO_SESSION_END:
        break;
    case STDCOMMPROTO_CREATE_PLAYER:
        m->requestId = r.u32();
        r.text(m->shortName, STDCOMMPROTO_SHORT_CHARS);
        r.text(m->longName, STDCOMMPROTO_LONG_CHARS);
        break;
    case STDCOMMPROTO_PLAYER_ID:
        m->requestId = r.u32();
        m->result = r.u8();
        m->playerId = r.u32();
        if (m->result > 1 || (m->result == 0) != (m->playerId != 0)) return false;
        break;
    case STDCOMMPROTO_DESTROY_PLAYER:
        m->playerId = r.u32();
        if (m->playerId == 0) return false;
        break;
    case STDCOMMPROTO_SYNC_REQUEST:
        m->what = r.u8();
        if (m->what == 0 || (m->what & ~(STDCOMMPROTO_SYNC_ROSTER | STDCOMMPROTO_SYNC_DESC)))
            return false;
        break;
    case STDCOMMPROTO_ROSTER: {
        m->rosterVersion = r.u32();
        int n = r.u8();
        if (n > STDCOMMPROTO_MAX_PLAYERS) return false;
        m->numPlayers = n;
        for (int i = 0; i < n && r.ok; ++i) {
            tCommWirePlayer* p = &m->players[i];
            p->id = r.u32();
            p->flags = r.u8();
            r.text(p->shortName, STDCOMMPROTO_SHORT_CHARS);
            r.text(p->longName, STDCOMMPROTO_LONG_CHARS);
            if (p->id == 0 || (p->flags & ~STDCOMMPROTO_PLAYER_YOURS)) return false;
            for (int j = 0; j < i; ++j)
                if (m->players[j].id == p->id) return false;
        }
        break;
    }
    case STDCOMMPROTO_DESC:
        m->descVersion = r.u32();
        readDesc(r, &m->desc);
        break;
    case STDCOMMPROTO_DATA:
        m->from = r.u32();
        m->to = r.u32();
        if (!r.ok) return false;
        m->payload = r.p + r.pos;
        m->payloadSize = (uint32_t)(r.size - r.pos);
        r.pos = r.size;
        break;
    default:
        return false;
    }
    return r.done();
}

} // namespace

int stdCommProto_Decode(const uint8_t* data, size_t size, tCommMessage* msg) {
    if (!data || size < STDCOMMPROTO_HEADER_SIZE || size > STDCOMMPROTO_MAX_DATAGRAM) return 0;
    if (memcmp(data, kMagic, sizeof kMagic) != 0 || data[4] != STDCOMMPROTO_VERSION) return 0;
    size_t bodySize = (size_t)(data[6] | data[7] << 8);
    if (bodySize != size - STDCOMMPROTO_HEADER_SIZE) return 0;
    memset(msg, 0, sizeof *msg);
    msg->kind = data[5];
    msg->tag = (uint32_t)data[8] | (uint32_t)data[9] << 8 | (uint32_t)data[10] << 16 |
               (uint32_t)data[11] << 24;
    if (!knownKind(msg->kind)) return 0;
    // Out-of-session datagrams carry no tag; every other kind must.
    if (outOfSession(msg->kind) != (msg->tag == 0)) return 0;
    Reader r{data + STDCOMMPROTO_HEADER_SIZE, bodySize};
    return decodeBody(r, msg) ? 1 : 0;
}

size_t stdCommProto_Encode(const tCommMessage* m, uint8_t* out, size_t cap) {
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
    if (!w.ok || w.pos > STDCOMMPROTO_MAX_DATAGRAM) return 0;
    size_t body = w.pos - STDCOMMPROTO_HEADER_SIZE;
    out[6] = (uint8_t)body;
    out[7] = (uint8_t)(body >> 8);
    return w.pos;
}
