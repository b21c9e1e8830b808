// Network sessions: connections, sessions, players and datagrams for the
// multiplayer layer and its screens, over UDP/IPv4 with the project's own
// session protocol (docs/network.md).
//
// One machine hosts a session; the others join it. Every datagram goes
// between a client and the host, which relays client-to-client traffic and
// stamps each relayed datagram with the sender it knows from the socket
// address the datagram came from. Nothing here guarantees delivery: the
// engine numbers, acknowledges and resends its own messages.
//
// All state lives in a tCommState. The game uses the one the module starts
// with; tests make a second so that a host and a client can run in one
// process, switching between them with stdComm_SetState. Every operation
// works on the state in use.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int STDCOMM_MAX_CONNECTIONS = 16;
constexpr int STDCOMM_MAX_SESSIONS = 32;
constexpr int STDCOMM_MAX_PLAYERS = 32;
constexpr int STDCOMM_MAX_GROUP_PLAYERS = 32;
constexpr int STDCOMM_MAX_GROUPS = 8;
constexpr int STDCOMM_MAX_ENUM_TARGETS = 8;
// The largest message stdComm_Send takes.
constexpr uint32_t STDCOMM_MAX_MESSAGE = 4076;
constexpr int STDCOMM_DEFAULT_PORT = 29070;

// Timing, in milliseconds of the host record's clock.
constexpr uint32_t STDCOMM_KEEPALIVE_MS = 1000;
constexpr uint32_t STDCOMM_SILENCE_MS = 20000;  // a peer (or the host) silent this long is gone
constexpr uint32_t STDCOMM_RETRY_MS = 500;      // resend of an unanswered request
constexpr uint32_t STDCOMM_REQUEST_MS = 5000;   // a join or player creation gives up
constexpr uint32_t STDCOMM_ENUM_WAIT_MS = 1500; // a synchronous session listing
// An asynchronous listing keeps showing a session through this many rounds
// less one that brought no answer from it.
constexpr int STDCOMM_LIST_KEEP_ROUNDS = 3;
constexpr uint32_t STDCOMM_CHALLENGE_MS = 10000; // an unanswered join challenge is forgotten

// Results. The screens test the values of the first four.
constexpr int STDCOMM_OK = 0;
constexpr int STDCOMM_ERR_UNAVAILABLE = (int)0x887700FAu;     // no UDP socket to be had
constexpr int STDCOMM_ERR_USERCANCEL = (int)0x88770118u;      // never produced here
constexpr int STDCOMM_ERR_NONEWPLAYERS = (int)0x8877014Au;    // closed to new players or full
constexpr int STDCOMM_ERR_INVALIDPASSWORD = (int)0x88770154u; // join refused: wrong password
constexpr int STDCOMM_ERR_TIMEOUT = (int)0x887700F0u;         // the host did not answer
constexpr int STDCOMM_ERR_GENERIC = (int)0x80004005u;         // not started, wrong state, no socket
constexpr int STDCOMM_ERR_INVALIDPARAM = (int)0x80070057u;    // bad number, id or argument

// Session flags.
constexpr uint32_t STDCOMM_SESSION_MIGRATEHOST = 0x4;
constexpr uint32_t STDCOMM_SESSION_JOINDISABLED = 0x20;
constexpr uint32_t STDCOMM_SESSION_KEEPALIVE = 0x40;
constexpr uint32_t STDCOMM_SESSION_NODATAMESSAGES = 0x80;
constexpr uint32_t STDCOMM_SESSION_PASSWORDREQUIRED = 0x400;

// stdComm_Receive results besides a message (0).
constexpr int STDCOMM_RECV_NONE = -1;
constexpr int STDCOMM_RECV_ERROR = -2;
constexpr int STDCOMM_RECV_SESSIONLOST = 1;
constexpr int STDCOMM_RECV_PLAYERDESTROYED = 2;
constexpr int STDCOMM_RECV_PLAYERCREATED = 5;

struct tCommConnection {
    char16_t name[128];
    uint8_t serviceProvider[16];
    void* connectionData; // owned by the list
    uint32_t connectionDataSize;
};

struct tCommSession {
    uint8_t instance[16];
    int32_t maxPlayers;
    int32_t currentPlayers;
    char16_t name[32];     // first part of the session name
    char text1[32];        // second part
    char text2[32];        // third part
    char16_t password[32]; // used when hosting; empty means none; never filled from a peer
    uint32_t flags;
    uint32_t user1;
    uint32_t user3Low; // low 16 bits used
    uint32_t user2;
    uint32_t user4;
    uint32_t user3High; // low 16 bits used
};

// A listed player's flags.
constexpr uint32_t STDCOMM_PLAYER_HOST = 0x2; // one of the host's own players

struct tCommPlayer {
    char16_t shortName[20];
    char16_t longName[52];
    uint32_t id;
    uint32_t flags; // STDCOMM_PLAYER_HOST
};

// A session's description as the session keeps it: the three name parts
// joined as "%s:%S:%S", and user word 3 whole.
struct tCommSessionDesc {
    uint8_t instance[16];
    uint32_t flags;
    int32_t maxPlayers;
    int32_t currentPlayers;
    char16_t name[128];
    char16_t password[32];
    uint32_t user[4];
};

struct tCommEndpoint; // sockets, tables and protocol state (stdCommPrivate.h)

// The lists the screens and the multiplayer layer read directly.
struct tCommState {
    tCommConnection aConnections[STDCOMM_MAX_CONNECTIONS];
    int numConnections;
    tCommSession aSessions[STDCOMM_MAX_SESSIONS];
    int numSessions;
    tCommPlayer aPlayers[STDCOMM_MAX_PLAYERS];
    int numPlayers;
    uint32_t aGroupPlayers[STDCOMM_MAX_GROUP_PLAYERS];
    int numGroupPlayers;
    int bSessionOpen;
    int bHosting;
    int lobbyResult;
    tCommEndpoint* pEndpoint; // null until stdComm_Startup
};

extern tCommState* stdComm_pState;

// Extra states (tests): a new zeroed state, and freeing one (shut down first
// when started). SetState makes a state the one in use and gives the one
// before; null selects the module's own.
tCommState* stdComm_NewState();
void stdComm_FreeState(tCommState* state);
tCommState* stdComm_SetState(tCommState* state);

int stdComm_Startup();
void stdComm_Shutdown();
int stdComm_InitConnection(int n);
int stdComm_GetLobbySettings(char16_t* sessionName, char16_t* playerName);
int stdComm_EnumSessions(int async, const char16_t* password);
void stdComm_StopEnumSessions();
int stdComm_Host(const tCommSession* session);
int stdComm_Join(int n, const char16_t* password);
int stdComm_UpdateSession(const tCommSession* session);
int stdComm_GetSession(tCommSession* session);
int stdComm_SetSessionFlag(int allow);
int stdComm_RenameSession(const char* text, int maxPlayers);
void stdComm_Close();
int stdComm_CloseSession();
int stdComm_Reconnect(uint32_t* playerId, const char16_t* playerName);
int stdComm_Send(uint32_t from, uint32_t to, const void* data, uint32_t size);
int stdComm_Receive(uint32_t* from, void* buffer, uint32_t* size);
int stdComm_GetCaps(uint32_t* maxPlayers, uint32_t* speed, uint32_t* latency);
int stdComm_EnumPlayers(int n);
uint32_t stdComm_CreatePlayer(const char16_t* shortName, const char16_t* longName);
int stdComm_DestroyPlayer(uint32_t id);
uint32_t stdComm_CreateGroup();
int stdComm_AddPlayerToGroup(uint32_t group, uint32_t player);
int stdComm_RemovePlayerFromGroup(uint32_t group, uint32_t player);
int stdComm_EnumGroupPlayers(uint32_t group);
int stdComm_SendLobbyMessage(const void* data, uint32_t size);
void stdComm_SessionFromDesc(const tCommSessionDesc* desc, tCommSession* session);

// Settings of the one connection, UDP/IP. The port is the one a host binds
// (0: any free port, see GetLocalPort) and the one queries go to when a
// target names none. Targets are host names or addresses with an optional
// ":port", separated by ';', ',' or blanks; a LAN search also sends the query
// to the broadcast address of every IPv4 interface. 1, or 0 when the module
// is not started, the port is out of range or a target does not resolve
// (the targets that did are kept).
int stdComm_SetPort(int port);
int stdComm_SetEnumTargets(const char* targets, int lanSearch);
void stdComm_SetAppId(const uint8_t appId[16]);
// How many players a host lets one member hold at once (1 unless set; at
// least 1). A request past it is refused and makes nothing.
void stdComm_SetPlayersPerMember(int n);
// The port the socket is bound to; 0 without a socket.
int stdComm_GetLocalPort();

// Called again and again while a join, a player creation or a synchronous
// listing waits for the host (a test pumps the other endpoint from it).
using tCommWaitHook = void (*)(void* user);
void stdComm_SetWaitHook(tCommWaitHook hook, void* user);

// Diagnostics: every datagram sent (outgoing 1) or read from the socket
// (0), before it is checked, with the peer's IPv4 address and port in host
// byte order.
using tCommTapFunc = void (*)(void* user, int outgoing, uint32_t ipv4, uint16_t port,
                              const uint8_t* data, size_t size);
void stdComm_SetTap(tCommTapFunc tap, void* user);

// Test hook: every datagram this state sends from now on goes over a bad
// link, drawn from a generator seeded with `seed`: dropped at the first
// percentage, sent twice at the second, held back behind the next one at
// the third. All 0 (or seed and all 0) restores the good link.
void stdComm_SetLossyLink(uint32_t seed, int dropPercent, int dupPercent, int reorderPercent);

struct tCommStats {
    uint32_t sent;     // datagrams sent
    uint32_t received; // datagrams read
    uint32_t dropped;  // datagrams read and refused
};
void stdComm_GetStats(tCommStats* stats);

// The receive path without the socket: handles one datagram as if it had
// come from ipv4:port (host byte order) and answers as stdComm_Receive does
// for it (0 a message, -1 consumed or dropped, -2 buffer too small). Notices
// it causes wait for the next stdComm_Receive.
int stdComm_ProcessDatagram(uint32_t ipv4, uint16_t port, const void* data, size_t size,
                            uint32_t* from, void* buffer, uint32_t* bufferSize);
