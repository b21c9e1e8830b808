// The message layer: the one record every state change travels in, over the
// network or into a saved game, the table of handlers by message id, and the
// one send operation that routes a filled record by the message mode word.
//
// Over the network it makes unguaranteed datagrams reliable on its own:
// every pair of players is a link with its own 16-bit sequence numbers (a
// copy sent to three players carries three), a mask of the slots that still
// owe an acknowledgement, two resend queues (a copy is resent every 1700 ms
// of game time, at most six times). A receiver hands a link's messages on in
// their send order: one that comes early waits (at most
// NETMSG_HOLD_WINDOW - 1 per link, NETMSG_HOLD_POOL in all) until those
// before it came, or until the first of them has waited NETMSG_HOLD_MS;
// duplicates are dropped. The datagram codec over stdComm is here too: a
// datagram is the u16 id, the u16 sequence and the data.
//
// Builders fill the shared record through a bounded writer and send it;
// handlers read the record's data through stdBinReader. Every builder names
// the modes its message exists in (NETMSG_MODE_NET, NETMSG_MODE_FILE, or
// 0xFF for every mode) and produces nothing in the others.
#pragma once

#include <cstdint>

#include "Engine/veskServices.h"
#include "General/stdBinReader.h"
#include "General/stdHost.h"

constexpr int NETMSG_DATA_SIZE = 2048;
constexpr int NETMSG_NUM_IDS = 65;
constexpr int NETMSG_HEADER_SIZE = 4; // a datagram's id and sequence
constexpr int NETMSG_LONG_QUEUE = 32;
constexpr int NETMSG_SHORT_QUEUE = 512;
constexpr int NETMSG_SHORT_DATA = 128; // data kept by a short queue entry
constexpr uint32_t NETMSG_RESEND_MS = 1700;
constexpr uint32_t NETMSG_MAX_RESENDS = 6;
// In-order delivery: a message up to this many sequences ahead of the next
// expected one is held back; one further ahead gives up the oldest gaps.
constexpr int NETMSG_HOLD_WINDOW = 64;
// Messages held back, on all links together: when full, the link holding
// the most gives up its first gap.
constexpr int NETMSG_HOLD_POOL = 128;
// Sequences a link remembers, behind and ahead of the next expected one:
// a duplicate within them is dropped, a message given up and still coming
// within them is handed on late, anything older is dropped.
constexpr int NETMSG_SEEN_BITS = 1024;
// A gap held open this long is given up: two resends and a half.
constexpr uint32_t NETMSG_HOLD_MS = 2 * NETMSG_RESEND_MS + NETMSG_RESEND_MS / 2;
// Datagrams dropped unread (oversized or malformed) in one read before the
// tick goes on with the rest of its work.
constexpr int NETMSG_MAX_SKIPPED = 4096;

enum : uint32_t { NETMSG_MODE_NET = 0x1, NETMSG_MODE_FILE = 0x4, NETMSG_MODE_ALL = 0xFF };

enum NETMSG_ID : uint16_t {
    NETMSG_THINGPOS = 1,
    NETMSG_CHAT = 2,
    NETMSG_SECTORFLAGS = 3,
    NETMSG_FIREPROJECTILE = 4,
    NETMSG_DEATH = 5,
    NETMSG_DAMAGE = 6,
    NETMSG_SETMODEL = 7,
    NETMSG_COGMESSAGE = 8,
    NETMSG_PLAYKEY = 9,
    NETMSG_PLAYSOUND = 10,
    NETMSG_THINGSTATE = 11,
    NETMSG_THINGFULL = 12,
    NETMSG_COGSTATE = 13,
    NETMSG_SURFACE = 14,
    NETMSG_AISTATE = 15,
    NETMSG_INVENTORY = 16,
    NETMSG_ANIMATION = 17,
    NETMSG_SECTOR = 18,
    NETMSG_PUPPETMODE = 19,
    NETMSG_PATHMOVE = 20,
    NETMSG_PUPPETTRACKS = 21,
    NETMSG_ATTACH = 22,
    NETMSG_TIMER = 23,
    NETMSG_CAMERAS = 24,
    NETMSG_TAKEITEM = 25,
    NETMSG_TAKEITEM2 = 26,
    NETMSG_STOPKEY = 27,
    NETMSG_STOPSOUND = 28,
    NETMSG_CREATETHING = 29,
    NETMSG_PALEFFECTS = 30,
    NETMSG_WORLDGLOBALS = 31,
    NETMSG_PLAYERLIST = 32,
    NETMSG_JOINACCEPT = 33,
    NETMSG_JOINREQUEST = 34,
    NETMSG_DESTROYTHING = 35,
    NETMSG_JOINSTATUS = 36,
    NETMSG_PLAYSOUNDMODE = 37,
    NETMSG_PING = 38,
    NETMSG_PINGREPLY = 39,
    NETMSG_ACK = 40,
    NETMSG_PLAYERIDS = 41,
    NETMSG_LEAVE = 42,
    NETMSG_CREATETHINGAT = 44,
    NETMSG_FIREPROJECTILE2 = 45,
};

struct tNetMsg {
    uint32_t time; // game ms it was sent or received
    uint32_t reserved[2];
    int32_t target; // network id; -1 every other active player, 0 all
    uint32_t lastSend;
    uint32_t ackMask; // bit n: slot n still owes an acknowledgement
    uint32_t sendCount;
    int32_t sender; // the local slot when sending; the network id when received
    uint32_t length;
    uint16_t id;
    uint16_t sequence; // 0: unsequenced
    uint8_t data[NETMSG_DATA_SIZE];
};

// A handler applies the record's data: 1 success, 0 what it names is missing
// or the data is refused.
typedef int (*tNetMsgHandler)(tNetMsg* msg);

// The record every builder fills and the receive loop and the save loader
// read into.
extern tNetMsg veskNetMsg_msg;
// Set by the session layer: the host's network id (0 none), and the
// receive-enable word (the engine tick runs the receive loop only while it
// is non-zero).
extern uint32_t veskNetMsg_hostId;
extern uint32_t veskNetMsg_receiveEnable;

struct tNetMsgStats {
    uint32_t datagramsSent;
    uint32_t bytesSent; // each datagram's length and its 4 header bytes
    uint32_t datagramsRead;
    uint32_t dropped; // oversized or short datagrams, unknown senders, duplicates
    uint32_t refused; // messages read whole that their handler or the sender check refused
};
extern tNetMsgStats veskNetMsg_stats;

// 1, or 0 when already started: the engine's handlers in the table, every
// link's numbering and held messages cleared.
int veskNetMsg_Startup();
void veskNetMsg_Shutdown();
// The message, sync and save entries of the game group.
void veskNetMsg_FillServices(tGameServices* services);

// Ids outside 0..64 are ignored.
void veskNetMsg_SetHandler(int id, tNetMsgHandler handler);
tNetMsgHandler veskNetMsg_GetHandler(int id);

// The message mode word (the players' values' netMode, which the engine
// reads): NETMSG_MODE_NET while a multiplayer game runs, NETMSG_MODE_FILE
// alone while a save is written.
uint32_t veskNetMsg_GetMode();
void veskNetMsg_SetMode(uint32_t mode);

// The one send: 1 when nothing was sent or the network send succeeded.
int veskNetMsg_Send(tNetMsg* msg, int target, uint32_t modes, int reliable);
// The per-tick receive loop: the number of datagrams read.
int veskNetMsg_Receive();
void veskNetMsg_StopReceive();
// The handler's result, or 1 for an id above 64 or without a handler.
int veskNetMsg_Dispatch(tNetMsg* msg);
void veskNetMsg_ResetQueues();
// Forgets every link's numbering and what it holds back: a new session.
void veskNetMsg_ResetLinks();
// Messages held back, on every link together.
int veskNetMsg_HeldCount();
// One resend of a queued copy; the mask left.
uint32_t veskNetMsg_ResendEntry(tNetMsg* entry, int isShort);
int veskNetMsg_HandleAck(tNetMsg* msg);
// Entries in use of the two queues.
int veskNetMsg_QueueCount(int isShort);
const tNetMsg* veskNetMsg_QueueEntry(int isShort, int i);

// The datagram codec. SendRaw: target -1 one copy to every other active slot;
// 1, or 0 when a send failed. ReceiveRaw: 1 with a message in the record;
// 0 for none, a platform notice (kept for the session layer) or an error.
int veskNetMsg_SendRaw(const tNetMsg* msg, int target);
int veskNetMsg_ReceiveRaw(tNetMsg* msg);
// The last platform notice ReceiveRaw met (a stdComm_Receive result above
// 0) and the player id it names, 0 once the session layer took it.
int veskNetMsg_TakeNotice(uint32_t* id = nullptr);
// Encodes and decodes a datagram; Decode refuses one under 4 bytes or over
// 2052.
uint32_t veskNetMsg_Encode(const tNetMsg* msg, uint8_t* out, uint32_t size);
int veskNetMsg_Decode(tNetMsg* msg, const uint8_t* data, uint32_t size);

// ---- The save file's side ----
//
// While a file is set, a send in file mode writes the record (tag, id,
// sequence, length, data) to it through the host's file entries. A write
// that fails, or a builder whose data did not fit, marks the file failed.
void veskNetMsg_SetFile(stdFile_t file, tHostServices* hs);
void veskNetMsg_SetTag(uint32_t tag);
int veskNetMsg_FileFailed();
// Marks the file failed (a save cannot carry what it was asked to).
void veskNetMsg_FailFile();

// ---- Builders' writer ----
//
// A bounded writer over the shared record's 2048 bytes: a field that does
// not fit marks it failed and is dropped.
struct tNetWriter {
    tNetMsg* msg;
    uint32_t len;
    int failed;
};
void veskNetMsg_Begin(tNetWriter* w, tNetMsg* msg);
void veskNetMsg_PutU8(tNetWriter* w, uint8_t v);
void veskNetMsg_PutU16(tNetWriter* w, uint16_t v);
void veskNetMsg_PutU32(tNetWriter* w, uint32_t v);
inline void veskNetMsg_PutI16(tNetWriter* w, int16_t v) {
    veskNetMsg_PutU16(w, (uint16_t)v);
}
inline void veskNetMsg_PutI32(tNetWriter* w, int32_t v) {
    veskNetMsg_PutU32(w, (uint32_t)v);
}
void veskNetMsg_PutF32(tNetWriter* w, float v);
void veskNetMsg_PutBytes(tNetWriter* w, const void* p, uint32_t n);
// Sets id and length and clears the reserved words. 0, with the failure
// reported through the error sink and a save in progress failed, when the
// data did not fit: nothing is to be sent.
int veskNetMsg_End(tNetWriter* w, uint16_t id);

// A reader over the record's data.
inline void veskNetMsg_Reader(const tNetMsg* msg, tBinReader* r) {
    stdBinReader_InitMemory(r, msg->data, msg->length <= NETMSG_DATA_SIZE ? msg->length : 0);
}
