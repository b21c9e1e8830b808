// The network session: the one connection, the one session and the local
// network player over stdComm, for the multiplayer screens and rules. It
// draws the session seed that every machine folds into its world checksum,
// turns the platform's notices (a player came, a player went) into the
// rules' calls, and starts and stops a network game at level open and when
// the game is left.
//
// It keeps the players' values the engine reads for a network game
// (multiplayer, isHost, sessionActive, netMode) and the message layer's
// host id, which a joiner takes from the platform's roster (the host's own
// players are marked there) before any player list arrives.
#pragma once

#include <cstdint>

#include "Engine/veskServices.h"

struct tCommSession;
struct tNetMsg;

// The network version the session description carries and a joiner checks.
constexpr uint32_t VESKNET_VERSION = 10;
constexpr int VESKNET_NAME_SIZE = 32;

struct tNetState {
    int started;
    int connectionOpen;
    int sessionOpen;
    int hosting;
    int idsChecked; // a joiner has checked the host's list of player ids
    uint32_t localId;
    int lobbyResult; // 0 no lobby, 1 host, 2 join
    uint32_t seed;
    uint32_t checksum; // the open level's, with the seed
    char16_t lobbyPlayerName[VESKNET_NAME_SIZE];
    char16_t lobbySessionName[VESKNET_NAME_SIZE];
};
extern tNetState veskNet_state;

// 1 the first time, 0 when started already.
int veskNet_Startup();
void veskNet_Shutdown();
// The session, multiplayer and game-rule entries of the game group; after
// veskNetMsg_FillServices, whose receive entry it wraps.
void veskNet_FillServices(tGameServices* services);

// 0 or the platform's error (STDCOMM_ERR_GENERIC when not started or a
// connection is open).
int veskNet_OpenConnection(int n);
void veskNet_CloseConnection();
int veskNet_EnumSessions(int async, const char16_t* password);
void veskNet_StopEnumSessions();
// Listed session n; the local player is named with the current player's
// name. 0 or an error.
int veskNet_JoinSession(int n, const char16_t* password);
// Hosts: a new seed and the network version go into the description.
int veskNet_CreateSession(tCommSession* session);
int veskNet_UpdateSession(tCommSession* session);
// No lobby here: 0.
int veskNet_ConnectLobby();
void veskNet_CloseSession();

// 1 after a message, 0 for none, a notice (handled here) or an error.
// The datagram counters are the message layer's (veskNetMsg_stats).
int veskNet_ReceiveRaw(tNetMsg* msg);
int veskNet_SendRaw(const tNetMsg* msg, int target);
// Reads and drops every waiting datagram.
void veskNet_Drain();
void veskNet_SendPlayerIds(int target);
int veskNet_HandlePlayerIds(tNetMsg* msg);
// The per-tick receive: the message loop, then the notice it stopped at.
void veskNet_Receive();
// Handles a platform notice (a stdComm_Receive result above 0) with its
// player id.
void veskNet_HandleNotice(int notice, uint32_t id);

// A seed from the library generator's 0..32767, scaled to 32 bits.
uint32_t veskNet_SeedFromRandom(int r);
// The id of the host's own player among the platform's players, 0 none.
uint32_t veskNet_FindHostId();

// At the multiplayer level open, and when the game is left.
int veskNet_StartGame();
void veskNet_StopGame();
