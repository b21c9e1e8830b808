#include "Gameplay/veskNetMsg.h"

#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskTime.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSave.h"
#include "Gameplay/veskSync.h"
#include "General/stdPlatform.h"
#include "Platform/stdComm.h"

tNetMsg veskNetMsg_msg;
uint32_t veskNetMsg_hostId;
uint32_t veskNetMsg_receiveEnable;
tNetMsgStats veskNetMsg_stats;

namespace {

// A queued copy: the record's head and as much data as the queue keeps.
template <int N> struct Copy {
    uint32_t time;
    int32_t target;
    uint32_t lastSend;
    uint32_t ackMask;
    uint32_t sendCount;
    uint32_t length;
    uint16_t id;
    uint16_t used;
    // Each receiver numbers on its own: the copy's sequence for slot n.
    uint16_t seqs[VESKPLAYER_MAX_SLOTS];
    uint8_t data[N];
};

template <int N, int M> struct Queue {
    Copy<N> entries[M];
    int count;
};

// What a receiver keeps of one sender's reliable messages. `expected` is
// the next sequence to hand on; `seen` has a bit per sequence from
// NETMSG_SEEN_BITS - NETMSG_HOLD_WINDOW behind it (handed on) to
// NETMSG_HOLD_WINDOW - 1 ahead of it (held back), indexed by the sequence
// modulo NETMSG_SEEN_BITS.
struct Link {
    uint32_t remote; // the sender's network id; 0: free
    uint32_t lastUse;
    uint16_t expected;
    int held;
    // The sender was not known here when it last sent: what it holds waits,
    // unacknowledged, until the sender is known or the hold time has passed.
    int stranger;
    uint8_t seen[NETMSG_SEEN_BITS / 8];
};

// A message held back until the ones before it on its link have come.
struct Held {
    int link; // -1: free
    uint32_t since;
    tNetMsg msg;
};

constexpr int kLinks = VESKPLAYER_MAX_SLOTS + 1;
// What members not known here may hold back together: the rest of the room
// stays for the players.
constexpr int kStrangerHolds = NETMSG_HOLD_POOL / 4;

struct State {
    int started;
    tNetMsgHandler handlers[NETMSG_NUM_IDS];
    // The links belong to this local network id; another one starts them
    // all afresh.
    uint32_t linkLocal;
    uint32_t linkGen; // grows whenever the links start afresh
    struct {
        uint32_t netId; // the receiver the counter numbers for
        uint16_t next;
    } sendLink[VESKPLAYER_MAX_SLOTS];
    Link links[kLinks];
    Held held[NETMSG_HOLD_POOL];
    int stop;
    int notice;
    uint32_t noticeId;
    Queue<NETMSG_DATA_SIZE, NETMSG_LONG_QUEUE> longQ;
    Queue<NETMSG_SHORT_DATA, NETMSG_SHORT_QUEUE> shortQ;
    // The save file being written.
    stdFile_t file;
    tHostServices* fileHs;
    uint32_t tag;
    int fileFailed;
};
State g;

// The acknowledgement has a record of its own: it is sent while the shared
// record holds the message being handled.
tNetMsg g_ack;

tPlayerValues& V = veskPlayer_values;

int localNetId() {
    return V.localPlayerId;
}

int sendDatagram(uint16_t id, uint16_t seq, const uint8_t* data, uint32_t length, int target) {
    uint8_t buf[NETMSG_HEADER_SIZE + NETMSG_DATA_SIZE];
    if (length > NETMSG_DATA_SIZE) return 0;
    buf[0] = (uint8_t)id, buf[1] = (uint8_t)(id >> 8);
    buf[2] = (uint8_t)seq, buf[3] = (uint8_t)(seq >> 8);
    if (length) memcpy(buf + NETMSG_HEADER_SIZE, data, length);
    const uint32_t size = length + NETMSG_HEADER_SIZE;
    auto one = [&](uint32_t to) {
        ++veskNetMsg_stats.datagramsSent;
        veskNetMsg_stats.bytesSent += size;
        return stdComm_Send((uint32_t)localNetId(), to, buf, size) != 0;
    };
    if (target != -1) return one((uint32_t)target) ? 1 : 0;
    int ok = 1;
    for (int i = 0; i < V.numSlots && i < VESKPLAYER_MAX_SLOTS; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        if (!(p.flags & PLAYERSLOT_ACTIVE) || !p.netId || (int)p.netId == localNetId()) continue;
        if (!one(p.netId)) ok = 0;
    }
    return ok;
}

template <int N> uint32_t resend(Copy<N>* e, int* count) {
    ++e->sendCount;
    e->lastSend = veskTime_gameMs;
    const uint32_t length = e->length < (uint32_t)N ? e->length : (uint32_t)N;
    for (int n = 0; n < V.numSlots && n < VESKPLAYER_MAX_SLOTS; ++n) {
        if (!(e->ackMask & (1u << n))) continue;
        const uint32_t id = veskPlayer_aSlots[n].netId;
        // A slot that changed hands since is owed nothing by its new player.
        if (!id || id != g.sendLink[n].netId)
            e->ackMask &= ~(1u << n);
        else
            sendDatagram(e->id, e->seqs[n], e->data, length, (int)id);
    }
    const uint32_t left = e->ackMask;
    if (!left || e->sendCount >= NETMSG_MAX_RESENDS) {
        memset(e, 0, sizeof *e);
        --*count;
    }
    return left;
}

template <int N, int M> void enqueue(Queue<N, M>* q, const tNetMsg* msg, const uint16_t* seqs) {
    Copy<N>* slot = nullptr;
    for (Copy<N>& e : q->entries)
        if (!e.used) {
            slot = &e;
            break;
        }
    if (!slot) {
        int best = 0;
        uint32_t bestTime = veskTime_gameMs;
        for (int i = 0; i < M; ++i)
            if (q->entries[i].time < bestTime) best = i, bestTime = q->entries[i].time;
        slot = &q->entries[best];
        if (slot->used) resend(slot, &q->count);
    }
    if (slot->used) memset(slot, 0, sizeof *slot), --q->count;
    slot->time = msg->time;
    slot->target = msg->target;
    slot->lastSend = msg->lastSend;
    slot->ackMask = msg->ackMask;
    slot->sendCount = 0;
    slot->length = msg->length;
    slot->id = msg->id;
    slot->used = 1;
    memcpy(slot->seqs, seqs, sizeof slot->seqs);
    memcpy(slot->data, msg->data, msg->length < (uint32_t)N ? msg->length : (uint32_t)N);
    ++q->count;
}

template <int N, int M> void resendDue(Queue<N, M>* q) {
    if (!q->count) return;
    for (Copy<N>& e : q->entries)
        if (e.used && e.lastSend + NETMSG_RESEND_MS <= veskTime_gameMs) resend(&e, &q->count);
}

template <int N, int M> bool ackIn(Queue<N, M>* q, uint16_t seq, int slot) {
    for (Copy<N>& e : q->entries) {
        if (!e.used || !(e.ackMask & (1u << slot)) || e.seqs[slot] != seq) continue;
        e.ackMask &= ~(1u << slot);
        if (!e.ackMask) {
            memset(&e, 0, sizeof e);
            --q->count;
        }
        return true;
    }
    return false;
}

bool writeAll(const void* p, size_t n) {
    return g.fileHs->fileWrite(g.file, p, n) == n;
}

void writeRecord(const tNetMsg* msg) {
    if (!g.file || g.fileFailed) return;
    uint8_t head[12];
    auto le32 = [](uint8_t* p, uint32_t v) {
        p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)(v >> 16),
        p[3] = (uint8_t)(v >> 24);
    };
    le32(head, g.tag);
    head[4] = (uint8_t)msg->id, head[5] = (uint8_t)(msg->id >> 8);
    head[6] = (uint8_t)msg->sequence, head[7] = (uint8_t)(msg->sequence >> 8);
    le32(head + 8, msg->length);
    if (!writeAll(head, sizeof head) || (msg->length && !writeAll(msg->data, msg->length)))
        g.fileFailed = 1;
}

void setEngineHandlers() {
    struct Entry {
        int id;
        tNetMsgHandler handler;
    };
    static const Entry kEntries[] = {
        {NETMSG_THINGPOS, veskSync_HandleThingPos},
        {NETMSG_SECTORFLAGS, veskSync_HandleSectorFlags},
        {NETMSG_FIREPROJECTILE, veskSync_HandleFireProjectile},
        {NETMSG_DEATH, veskSync_HandleDeath},
        {NETMSG_DAMAGE, veskSync_HandleDamage},
        {NETMSG_SETMODEL, veskSync_HandleSetModel},
        {NETMSG_COGMESSAGE, veskSync_HandleCogMessage},
        {NETMSG_PLAYKEY, veskSync_HandlePlayKey},
        {NETMSG_PLAYSOUND, veskSync_HandlePlaySound},
        {NETMSG_THINGSTATE, veskSync_HandleThingState},
        {NETMSG_THINGFULL, veskSync_HandleThingFull},
        {NETMSG_COGSTATE, veskSync_HandleCogState},
        {NETMSG_SURFACE, veskSync_HandleSurface},
        {NETMSG_AISTATE, veskSync_HandleAIState},
        {NETMSG_INVENTORY, veskSync_HandleInventory},
        {NETMSG_ANIMATION, veskSync_HandleAnimation},
        {NETMSG_SECTOR, veskSync_HandleSector},
        {NETMSG_PUPPETMODE, veskSync_HandlePuppetMode},
        {NETMSG_PATHMOVE, veskSync_HandlePathMove},
        {NETMSG_PUPPETTRACKS, veskSync_HandlePuppetTracks},
        {NETMSG_ATTACH, veskSync_HandleAttachment},
        {NETMSG_TIMER, veskSync_HandleTimer},
        {NETMSG_CAMERAS, veskSync_HandleCameras},
        {NETMSG_TAKEITEM, veskSync_HandleTakeItem},
        {NETMSG_TAKEITEM2, veskSync_HandleTakeItem},
        {NETMSG_STOPKEY, veskSync_HandleStopKey},
        {NETMSG_STOPSOUND, veskSync_HandleStopSound},
        {NETMSG_CREATETHING, veskSync_HandleCreateThing},
        {NETMSG_PALEFFECTS, veskSync_HandlePalEffects},
        {NETMSG_WORLDGLOBALS, veskSync_HandleWorldGlobals},
        {NETMSG_DESTROYTHING, veskSync_HandleDestroyThing},
        {NETMSG_PLAYSOUNDMODE, veskSync_HandlePlaySoundMode},
        {NETMSG_ACK, veskNetMsg_HandleAck},
        {NETMSG_CREATETHINGAT, veskSync_HandleCreateThingAt},
        {NETMSG_FIREPROJECTILE2, veskSync_HandleFireProjectile2},
    };
    for (const Entry& e : kEntries) g.handlers[e.id] = e.handler;
}

// Whether a message of an unknown sender may pass: the host's own, before
// the host is in our slot list, or a join request on the host. Anything else
// from outside the session could name any thing or script.
bool unknownPasses(uint32_t sender, uint16_t id) {
    if (V.isHost) return id == NETMSG_JOINREQUEST;
    return veskNetMsg_hostId && sender == veskNetMsg_hostId;
}

// A sender whose reliable messages are handed on: a player of the game, or
// on a client the host.
bool knownSender(uint32_t sender) {
    return veskPlayer_GetSlotById(sender) >= 0 ||
           (!V.isHost && veskNetMsg_hostId && sender == veskNetMsg_hostId);
}

// The messages that set the state of the world, the session or another
// player: the host is the authority for them, so in a network game they are
// taken from the host only. A member's say over its own player and its own
// things is checked by the handlers of the messages that name a thing.
bool hostOnly(uint16_t id) {
    switch (id) {
    case NETMSG_SECTORFLAGS:
    case NETMSG_DAMAGE:
    case NETMSG_THINGFULL:
    case NETMSG_COGSTATE:
    case NETMSG_SURFACE:
    case NETMSG_AISTATE:
    case NETMSG_INVENTORY:
    case NETMSG_ANIMATION:
    case NETMSG_SECTOR:
    case NETMSG_PUPPETTRACKS:
    case NETMSG_TIMER:
    case NETMSG_CAMERAS:
    case NETMSG_TAKEITEM2:
    case NETMSG_PALEFFECTS:
    case NETMSG_WORLDGLOBALS:
    case NETMSG_PLAYERLIST:
    case NETMSG_JOINSTATUS:
    case NETMSG_PLAYERIDS:
    case NETMSG_LEAVE:
        return true;
    default:
        return false;
    }
}

void answerLeave(uint32_t sender) {
    tNetMsg& m = g_ack;
    memset(&m, 0, offsetof(tNetMsg, data));
    tNetWriter w;
    veskNetMsg_Begin(&w, &m);
    veskNetMsg_PutI32(&w, (int32_t)sender);
    if (veskNetMsg_End(&w, NETMSG_LEAVE)) veskNetMsg_Send(&m, (int)sender, NETMSG_MODE_NET, 0);
}

// ---- Per-link numbering and in-order delivery ----

void clearLinks() {
    memset(g.sendLink, 0, sizeof g.sendLink);
    memset(g.links, 0, sizeof g.links);
    for (Held& h : g.held) h.link = -1;
    ++g.linkGen;
}

// The links are those of one local player id: a new id (a new session, a
// machine that joined again) starts every count afresh on both sides.
void checkLocal() {
    if ((uint32_t)localNetId() == g.linkLocal) return;
    clearLinks();
    g.linkLocal = (uint32_t)localNetId();
}

template <int N, int M> void forgetSlot(Queue<N, M>* q, int slot) {
    for (Copy<N>& e : q->entries) {
        if (!e.used || !(e.ackMask & (1u << slot))) continue;
        e.ackMask &= ~(1u << slot);
        if (!e.ackMask) {
            memset(&e, 0, sizeof e);
            --q->count;
        }
    }
}

uint16_t nextSequenceFor(int slot) {
    auto& s = g.sendLink[slot];
    const uint32_t id = veskPlayer_aSlots[slot].netId;
    if (s.netId != id) {
        // A new player in the slot: what its predecessor still owed is
        // numbered for a link that is gone.
        forgetSlot(&g.longQ, slot);
        forgetSlot(&g.shortQ, slot);
        s.netId = id, s.next = 1;
    }
    if (!s.next) s.next = 1;
    return s.next++;
}

bool seen(const Link& l, uint16_t seq) {
    const int i = seq % NETMSG_SEEN_BITS;
    return (l.seen[i / 8] >> (i % 8)) & 1;
}

void markSeen(Link& l, uint16_t seq) {
    const int i = seq % NETMSG_SEEN_BITS;
    l.seen[i / 8] |= (uint8_t)(1u << (i % 8));
}

// Moves the expected sequence one on: the bit of the sequence that leaves
// the window behind is the one that comes into it ahead.
void stepLink(Link& l) {
    const int i = (uint16_t)(l.expected + NETMSG_HOLD_WINDOW) % NETMSG_SEEN_BITS;
    l.seen[i / 8] &= (uint8_t) ~(1u << (i % 8));
    if (!++l.expected) l.expected = 1;
}

void dropHeld(int link) {
    for (Held& h : g.held)
        if (h.link == link) h.link = -1;
    g.links[link].held = 0;
}

// The link of `sender`, made afresh when it has none. A sender not known
// here (`stranger`) takes no player's link: -1 then.
int findLink(uint32_t sender, bool stranger = false) {
    checkLocal();
    int free = -1;
    for (int i = 0; i < kLinks; ++i) {
        if (g.links[i].remote == sender) return i;
        if (!g.links[i].remote && free < 0) free = i;
    }
    if (free < 0) {
        // A sender that is no longer a player of the game gives its room
        // first, else the one longest unheard.
        uint64_t best = 0;
        bool player = false;
        for (int i = 0; i < kLinks; ++i) {
            const uint32_t id = g.links[i].remote;
            const bool isPlayer = veskPlayer_GetSlotById(id) >= 0 || id == veskNetMsg_hostId;
            const uint64_t age =
                (uint32_t)(veskTime_gameMs - g.links[i].lastUse) + (isPlayer ? 0 : 1ull << 32);
            if (free < 0 || age > best) free = i, best = age, player = isPlayer;
        }
        if (stranger && player) return -1;
        dropHeld(free);
    }
    Link& l = g.links[free];
    memset(&l, 0, sizeof l);
    l.remote = sender;
    l.expected = 1;
    return free;
}

// The checks every message passes before its handler.
void dispatch(tNetMsg* msg) {
    const uint32_t sender = (uint32_t)msg->sender;
    if (V.multiplayer && hostOnly(msg->id) && (V.isHost || sender != veskNetMsg_hostId)) {
        ++veskNetMsg_stats.refused;
        return;
    }
    if (msg->id < NETMSG_NUM_IDS && g.handlers[msg->id] && !g.handlers[msg->id](msg))
        ++veskNetMsg_stats.refused;
}

// Hands on the held messages that are next in order. False when a handler
// stopped the loop or the links started afresh meanwhile.
bool deliverReady(int link) {
    const uint32_t gen = g.linkGen;
    Link& l = g.links[link];
    while (l.held && seen(l, l.expected) && !g.stop) {
        Held* h = nullptr;
        for (Held& e : g.held)
            if (e.link == link && e.msg.sequence == l.expected) h = &e;
        if (!h) break;
        h->link = -1;
        --l.held;
        stepLink(l);
        veskNetMsg_msg = h->msg;
        dispatch(&veskNetMsg_msg);
        if (g.linkGen != gen) return false;
    }
    return !g.stop;
}

// Gives up waiting for the sequences before `upTo`: what is held among
// them goes on in order, the rest is taken late if it ever comes.
bool giveUpTo(int link, uint16_t upTo) {
    const uint32_t gen = g.linkGen;
    Link& l = g.links[link];
    while ((int16_t)(upTo - l.expected) > 0) {
        const uint16_t before = l.expected;
        if (seen(l, l.expected) && !deliverReady(link)) return false;
        if (g.linkGen != gen) return false;
        if (l.expected == before) stepLink(l);
    }
    return g.linkGen == gen && deliverReady(link);
}

// The held message of the link with the lowest sequence.
const Held* firstHeld(int link) {
    const Held* first = nullptr;
    const uint16_t e = g.links[link].expected;
    for (const Held& h : g.held)
        if (h.link == link &&
            (!first || (uint16_t)(h.msg.sequence - e) < (uint16_t)(first->msg.sequence - e)))
            first = &h;
    return first;
}

// Room for one more held message: the link holding the most gives up its
// first gap (for the link of `incoming`, no further than that message).
bool makeRoom(int link, uint16_t incoming) {
    // A stranger's messages are never handed on to make room.
    int most = -1;
    for (int i = 0; i < kLinks; ++i)
        if (!g.links[i].stranger && (most < 0 || g.links[i].held > g.links[most].held)) most = i;
    const Held* first = most >= 0 ? firstHeld(most) : nullptr;
    if (!first) return false;
    uint16_t upTo = first->msg.sequence;
    const uint16_t e = g.links[most].expected;
    if (most == link && (uint16_t)(incoming - e) < (uint16_t)(upTo - e)) upTo = incoming;
    return giveUpTo(most, upTo);
}

// The sender of a stranger's link has become known: what it holds counts as
// held back from now on, behind whatever gap it has.
void settle(int link) {
    g.links[link].stranger = 0;
    for (Held& h : g.held)
        if (h.link == link) h.since = veskTime_gameMs;
}

void forgetLink(int link) {
    dropHeld(link);
    memset(&g.links[link], 0, sizeof g.links[link]);
}

// A sequenced message (in the shared record) of a member not known here,
// on a client: a new member's first messages come straight from it, before
// the host's player list names it here. It is held back unacknowledged, so
// that it goes on in order once the member is known and the member's next
// messages wait behind no gap; a stranger that stays unknown is forgotten
// after the hold time, and it sends what it still owes again. False when
// there is no room for it (a duplicate is held already: true).
bool holdStranger(uint32_t sender) {
    int strangers = 0;
    Held* free = nullptr;
    for (Held& h : g.held) {
        if (h.link < 0 && !free) free = &h;
        if (h.link >= 0 && g.links[h.link].stranger) ++strangers;
    }
    const int link = findLink(sender, true);
    if (link < 0) return false;
    Link& l = g.links[link];
    if (!l.stranger && l.held) return false; // a player's gap is not a stranger's to fill
    l.stranger = 1;
    l.lastUse = veskTime_gameMs;
    const uint16_t seq = veskNetMsg_msg.sequence;
    const int d = (int16_t)(seq - l.expected);
    if (d >= 0 && d < NETMSG_HOLD_WINDOW && seen(l, seq)) return true;
    if (d < 0 || d >= NETMSG_HOLD_WINDOW || !free || strangers >= kStrangerHolds) {
        if (!l.held) forgetLink(link);
        return false;
    }
    free->link = link;
    free->since = veskTime_gameMs;
    free->msg = veskNetMsg_msg;
    ++l.held;
    markSeen(l, seq);
    return true;
}

// A sequenced message from `sender`: handed on when it is next in order
// (with the held ones it frees), held back when some before it are
// missing, dropped when it came before.
void acceptSequenced(uint32_t sender) {
    static tNetMsg in; // handlers reuse the shared record
    in = veskNetMsg_msg;
    const int link = findLink(sender);
    const uint32_t gen = g.linkGen;
    Link& l = g.links[link];
    l.lastUse = veskTime_gameMs;
    if (l.stranger) settle(link);
    const uint16_t seq = in.sequence;
    for (;;) {
        if (g.linkGen != gen) return;
        const int d = (int16_t)(seq - l.expected);
        if (d < NETMSG_HOLD_WINDOW - NETMSG_SEEN_BITS || seen(l, seq)) {
            ++veskNetMsg_stats.dropped;
            return;
        }
        if (d >= NETMSG_HOLD_WINDOW) {
            if (!giveUpTo(link, (uint16_t)(seq - NETMSG_HOLD_WINDOW + 1))) return;
            continue;
        }
        if (d > 0) {
            Held* h = nullptr;
            for (Held& e : g.held)
                if (e.link < 0) {
                    h = &e;
                    break;
                }
            if (!h) {
                if (!makeRoom(link, seq)) return;
                continue;
            }
            h->link = link;
            h->since = veskTime_gameMs;
            h->msg = in;
            ++l.held;
            markSeen(l, seq);
            return;
        }
        markSeen(l, seq);
        if (d == 0) stepLink(l);
        veskNetMsg_msg = in;
        dispatch(&veskNetMsg_msg);
        if (d == 0 && g.linkGen == gen && !g.stop) deliverReady(link);
        return;
    }
}

// Once a tick: what waits behind a handler that stopped the loop goes on,
// and a gap held open longer than NETMSG_HOLD_MS is given up.
void serviceLinks() {
    const uint32_t gen = g.linkGen;
    for (int i = 0; i < kLinks && !g.stop && g.linkGen == gen; ++i) {
        if (!g.links[i].held) continue;
        if (g.links[i].stranger) {
            if (knownSender(g.links[i].remote)) {
                settle(i);
            } else {
                bool old = false;
                for (const Held& h : g.held)
                    old = old || (h.link == i && veskTime_gameMs - h.since >= NETMSG_HOLD_MS);
                if (old) forgetLink(i);
                continue;
            }
        }
        if (!deliverReady(i)) return;
        while (const Held* first = firstHeld(i)) {
            if (veskTime_gameMs - first->since < NETMSG_HOLD_MS) break;
            if (!giveUpTo(i, first->msg.sequence)) return;
        }
    }
}

} // namespace

int veskNetMsg_Startup() {
    if (g.started) return 0;
    memset(g.handlers, 0, sizeof g.handlers);
    setEngineHandlers();
    clearLinks();
    g.linkLocal = 0;
    veskNetMsg_ResetQueues();
    veskNetMsg_stats = {};
    g.started = 1;
    return 1;
}

void veskNetMsg_Shutdown() {
    g.started = 0;
}

void veskNetMsg_SetHandler(int id, tNetMsgHandler handler) {
    if (id >= 0 && id < NETMSG_NUM_IDS) g.handlers[id] = handler;
}

tNetMsgHandler veskNetMsg_GetHandler(int id) {
    return id >= 0 && id < NETMSG_NUM_IDS ? g.handlers[id] : nullptr;
}

uint32_t veskNetMsg_GetMode() {
    return V.netMode;
}

void veskNetMsg_SetMode(uint32_t mode) {
    V.netMode = mode;
}

int veskNetMsg_Send(tNetMsg* msg, int target, uint32_t modes, int reliable) {
    const uint32_t m = modes & V.netMode;
    if (!m) return 1;
    msg->sender = V.localSlot;
    msg->time = veskTime_gameMs;
    int result = 1;
    if (m & NETMSG_MODE_NET) {
        msg->ackMask = 0;
        msg->sendCount = 0;
        uint16_t seqs[VESKPLAYER_MAX_SLOTS] = {};
        if (reliable) {
            checkLocal();
            msg->target = target;
            msg->lastSend = veskTime_gameMs;
            for (int n = 0; n < V.numSlots && n < VESKPLAYER_MAX_SLOTS; ++n) {
                if (n == V.localSlot) continue;
                const tPlayerInfo& p = veskPlayer_aSlots[n];
                if (!p.netId || (int)p.netId == localNetId()) continue;
                if ((target != -1 && target != 0 && (int)p.netId == target) ||
                    ((target == -1 || target == 0) && (p.flags & PLAYERSLOT_ACTIVE)))
                    msg->ackMask |= 1u << n;
            }
            // Every receiver gets its own next sequence, so that it can
            // tell a gap from a message meant for someone else.
            for (int n = 0; n < VESKPLAYER_MAX_SLOTS; ++n)
                if (msg->ackMask & (1u << n)) seqs[n] = nextSequenceFor(n);
            if (msg->ackMask) {
                msg->sequence = seqs[__builtin_ctz(msg->ackMask)];
                if (msg->length >= (uint32_t)NETMSG_SHORT_DATA)
                    enqueue(&g.longQ, msg, seqs);
                else
                    enqueue(&g.shortQ, msg, seqs);
            }
        }
        if (!reliable || !msg->ackMask) {
            msg->sequence = 0;
            result = veskNetMsg_SendRaw(msg, target);
        } else {
            for (int n = 0; n < VESKPLAYER_MAX_SLOTS; ++n)
                if ((msg->ackMask & (1u << n)) &&
                    !sendDatagram(msg->id, seqs[n], msg->data, msg->length,
                                  (int)veskPlayer_aSlots[n].netId))
                    result = 0;
        }
    }
    if (m & NETMSG_MODE_FILE) writeRecord(msg);
    return result;
}

int veskNetMsg_Receive() {
    if (!veskNetMsg_receiveEnable) return 0;
    g.stop = 0;
    checkLocal();
    // What a handler's stop left held back goes on first, in order.
    serviceLinks();
    int read = 0;
    tNetMsg* msg = &veskNetMsg_msg;
    while (!g.stop) {
        if (!veskNetMsg_ReceiveRaw(msg)) break;
        ++read;
        ++veskNetMsg_stats.datagramsRead;
        const uint32_t sender = (uint32_t)msg->sender;
        if (!sender) continue;
        const int slot = veskPlayer_GetSlotById(sender);
        if (slot < 0) {
            if (!unknownPasses(sender, msg->id)) {
                if (msg->sequence && !V.isHost && holdStranger(sender)) continue;
                ++veskNetMsg_stats.dropped;
                if (V.isHost) answerLeave(sender);
                continue;
            }
        } else {
            veskPlayer_aSlots[slot].lastHeard = veskTime_gameMs;
        }
        if (msg->sequence) {
            g_ack.id = NETMSG_ACK;
            g_ack.sequence = 0;
            g_ack.length = 2;
            g_ack.data[0] = (uint8_t)msg->sequence, g_ack.data[1] = (uint8_t)(msg->sequence >> 8);
            sendDatagram(NETMSG_ACK, 0, g_ack.data, 2, (int)sender);
            acceptSequenced(sender);
            continue;
        }
        dispatch(msg);
    }
    if (!g.stop) serviceLinks();
    resendDue(&g.longQ);
    resendDue(&g.shortQ);
    return read;
}

void veskNetMsg_StopReceive() {
    g.stop = 1;
}

int veskNetMsg_Dispatch(tNetMsg* msg) {
    if (msg->id >= NETMSG_NUM_IDS || !g.handlers[msg->id]) return 1;
    return g.handlers[msg->id](msg);
}

void veskNetMsg_ResetLinks() {
    clearLinks();
    g.linkLocal = (uint32_t)localNetId();
}

int veskNetMsg_HeldCount() {
    int n = 0;
    for (const Held& h : g.held) n += h.link >= 0;
    return n;
}

void veskNetMsg_ResetQueues() {
    memset(&g.longQ, 0, sizeof g.longQ);
    memset(&g.shortQ, 0, sizeof g.shortQ);
}

uint32_t veskNetMsg_ResendEntry(tNetMsg* entry, int isShort) {
    // A record handed in from outside the queues: find its queued copy by
    // id and the sequence of the first slot it is owed by.
    if (!entry || !entry->sequence) return 0;
    auto match = [&](auto& e) {
        return e.used && e.id == entry->id && e.seqs[__builtin_ctz(e.ackMask)] == entry->sequence;
    };
    if (isShort) {
        for (auto& e : g.shortQ.entries)
            if (match(e)) return resend(&e, &g.shortQ.count);
    } else {
        for (auto& e : g.longQ.entries)
            if (match(e)) return resend(&e, &g.longQ.count);
    }
    return 0;
}

int veskNetMsg_HandleAck(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint16_t seq = 0;
    if (!stdBinReader_U16(&r, &seq)) return 1;
    // Only a slot can owe an acknowledgement.
    const int slot = veskPlayer_GetSlotById((uint32_t)msg->sender);
    if (slot < 0 || slot >= VESKPLAYER_MAX_SLOTS || !seq) return 1;
    if (!ackIn(&g.longQ, seq, slot)) ackIn(&g.shortQ, seq, slot);
    return 1;
}

int veskNetMsg_QueueCount(int isShort) {
    return isShort ? g.shortQ.count : g.longQ.count;
}

const tNetMsg* veskNetMsg_QueueEntry(int isShort, int i) {
    static tNetMsg view;
    auto fill = [&](auto& e, uint32_t cap) {
        memset(&view, 0, offsetof(tNetMsg, data));
        view.time = e.time, view.target = e.target, view.lastSend = e.lastSend;
        view.ackMask = e.ackMask, view.sendCount = e.sendCount, view.length = e.length;
        view.id = e.id;
        view.sequence = e.used ? e.seqs[__builtin_ctz(e.ackMask)] : 0;
        memcpy(view.data, e.data, e.length < cap ? e.length : cap);
        return &view;
    };
    if (isShort)
        return i >= 0 && i < NETMSG_SHORT_QUEUE ? fill(g.shortQ.entries[i], NETMSG_SHORT_DATA)
                                                : nullptr;
    return i >= 0 && i < NETMSG_LONG_QUEUE ? fill(g.longQ.entries[i], NETMSG_DATA_SIZE) : nullptr;
}

int veskNetMsg_SendRaw(const tNetMsg* msg, int target) {
    return sendDatagram(msg->id, msg->sequence, msg->data, msg->length, target);
}

uint32_t veskNetMsg_Encode(const tNetMsg* msg, uint8_t* out, uint32_t size) {
    const uint32_t n = msg->length + NETMSG_HEADER_SIZE;
    if (msg->length > NETMSG_DATA_SIZE || size < n) return 0;
    out[0] = (uint8_t)msg->id, out[1] = (uint8_t)(msg->id >> 8);
    out[2] = (uint8_t)msg->sequence, out[3] = (uint8_t)(msg->sequence >> 8);
    memcpy(out + NETMSG_HEADER_SIZE, msg->data, msg->length);
    return n;
}

int veskNetMsg_Decode(tNetMsg* msg, const uint8_t* data, uint32_t size) {
    // Under 4 bytes there is no header: reading one would take bytes the
    // datagram does not have.
    if (size < (uint32_t)NETMSG_HEADER_SIZE || size > NETMSG_HEADER_SIZE + NETMSG_DATA_SIZE)
        return 0;
    msg->id = stdBinReader_Le16(data);
    msg->sequence = stdBinReader_Le16(data + 2);
    msg->length = size - NETMSG_HEADER_SIZE;
    memcpy(msg->data, data + NETMSG_HEADER_SIZE, msg->length);
    return 1;
}

int veskNetMsg_ReceiveRaw(tNetMsg* msg) {
    uint8_t buf[NETMSG_HEADER_SIZE + NETMSG_DATA_SIZE];
    // A member may send datagrams no message fits in, or that break the
    // message layout: each is dropped and reading goes on, so that a flood
    // of them cannot hold back the good ones behind it. The number skipped
    // in one call is bounded, so that no flood keeps the tick here.
    for (int skipped = 0; skipped < NETMSG_MAX_SKIPPED; ++skipped) {
        uint32_t from = 0, size = sizeof buf;
        const int r = stdComm_Receive(&from, buf, &size);
        if (r > 0) g.notice = r, g.noticeId = from;
        if (r == STDCOMM_RECV_ERROR && size > sizeof buf) {
            ++veskNetMsg_stats.dropped;
            continue;
        }
        if (r != 0) return 0;
        if (!veskNetMsg_Decode(msg, buf, size)) {
            ++veskNetMsg_stats.dropped;
            continue;
        }
        msg->sender = (int32_t)from;
        msg->time = veskTime_gameMs;
        return 1;
    }
    return 0;
}

int veskNetMsg_TakeNotice(uint32_t* id) {
    const int n = g.notice;
    if (id) *id = g.noticeId;
    g.notice = 0;
    return n;
}

void veskNetMsg_SetFile(stdFile_t file, tHostServices* hs) {
    g.file = file;
    g.fileHs = hs ? hs : stdPlatform_pHS;
    g.fileFailed = 0;
    g.tag = 0;
}

void veskNetMsg_SetTag(uint32_t tag) {
    g.tag = tag;
}

int veskNetMsg_FileFailed() {
    return g.fileFailed;
}

void veskNetMsg_FailFile() {
    if (g.file) g.fileFailed = 1;
}

void veskNetMsg_Begin(tNetWriter* w, tNetMsg* msg) {
    w->msg = msg;
    w->len = 0;
    w->failed = 0;
}

void veskNetMsg_PutBytes(tNetWriter* w, const void* p, uint32_t n) {
    if (w->failed || n > NETMSG_DATA_SIZE - w->len) {
        w->failed = 1;
        return;
    }
    if (n) memcpy(w->msg->data + w->len, p, n);
    w->len += n;
}

void veskNetMsg_PutU8(tNetWriter* w, uint8_t v) {
    veskNetMsg_PutBytes(w, &v, 1);
}

void veskNetMsg_PutU16(tNetWriter* w, uint16_t v) {
    const uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    veskNetMsg_PutBytes(w, b, 2);
}

void veskNetMsg_PutU32(tNetWriter* w, uint32_t v) {
    const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    veskNetMsg_PutBytes(w, b, 4);
}

void veskNetMsg_PutF32(tNetWriter* w, float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    veskNetMsg_PutU32(w, u);
}

int veskNetMsg_End(tNetWriter* w, uint16_t id) {
    tNetMsg* m = w->msg;
    if (w->failed) {
        STD_ERROR("Message %d does not fit in %d bytes: not sent.\n", (int)id, NETMSG_DATA_SIZE);
        veskNetMsg_FailFile();
        m->length = 0;
        return 0;
    }
    m->length = w->len;
    m->id = id;
    m->reserved[0] = 0;
    return 1;
}

void veskNetMsg_FillServices(tGameServices* s) {
    s->netMsgStartup = veskNetMsg_Startup;
    s->netMsgShutdown = veskNetMsg_Shutdown;
    s->netMsgReceive = [] { veskNetMsg_Receive(); };
    s->saveSave = [](const char* name, int overwrite, int announce, int) {
        return veskSave_Save(name, overwrite, announce, nullptr);
    };
    s->saveTick = veskSave_Tick;
    veskSync_FillServices(s);
}
