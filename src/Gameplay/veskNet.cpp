/*
 * Layers one platform connection, one session and one local network player so that closing an
 * outer layer first closes what it holds. Hosting and joining follow the same path: open the
 * session, reset the links, create the local player, then settle the host id; if no player can be
 * made, the session is closed again. The seed travels in the session description's user1 and is
 * folded into the world checksum at game start. Incoming traffic runs through the message layer,
 * and a platform notice left there is passed on to the game rules. Several values live both in N
 * and in the player values V and must change together.
 */
#include "Gameplay/veskNet.h"

#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdRand.h"
#include "General/stdString.h"
#include "Platform/stdComm.h"

tNetState veskNet_state;

namespace {

tNetState& N = veskNet_state;
tPlayerValues& V = veskPlayer_values;

// The paused submode doubles as the sign that this machine is still waiting to be let into the
// game.
bool waitingForJoin() {
    return (veskMain_state.submodeFlags & ENGINE_SUBMODE_PAUSED) != 0;
}

void setLocalId(uint32_t id) {
    N.localId = id;
    V.localPlayerId = (int32_t)id;
}

void setSessionOpen(int open) {
    N.sessionOpen = open;
    V.sessionActive = open;
}

uint32_t createLocalPlayer() {
    const char16_t* lobby = N.lobbyPlayerName[0] ? N.lobbyPlayerName : nullptr;
    const uint32_t id = stdComm_CreatePlayer(veskPlayer_GetCurrentName(), lobby);
    setLocalId(id);
    return id;
}

uint32_t newSeed() {
    return veskNet_SeedFromRandom(stdRand_Next());
}

} // namespace

// Scales r / 32767 to the 32-bit range, so r = 1 gives 131076 and neighbouring values lie about
// that far apart.
uint32_t veskNet_SeedFromRandom(int r) {
    // r = 32767 gives 2^32, one past the largest 32-bit value.
    const double v = (double)r / 32767.0 * 4294967296.0;
    // Converting a double outside the range of uint32_t is undefined, so both ends are clamped
    // before the cast.
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    if (v <= 0.0) return 0;
    return (uint32_t)v;
}

// Returns 0 both when already started and when the platform layer fails; after a failure started
// stays 0, so a later call can try again.
int veskNet_Startup() {
    if (N.started) return 0;
    N = tNetState{};
    if (!stdComm_Startup()) return 0;
    N.started = 1;
    veskMulti_state = tMultiState{};
    // The reset above leaves the tick rate at 0, outside its 100..300 ms range, so the default has
    // to follow it.
    veskMulti_state.tickRate = VESKMULTI_DEFAULT_TICK;
    veskMulti_SetHandlers();
    veskNetMsg_SetHandler(NETMSG_PLAYERIDS, veskNet_HandlePlayerIds);
    return 1;
}

void veskNet_Shutdown() {
    if (!N.started) return;
    veskNet_CloseConnection();
    stdComm_Shutdown();
    // Cleared last, because closing the session still needs localId and the open flags.
    N = tNetState{};
}

int veskNet_OpenConnection(int n) {
    if (!N.started || N.connectionOpen) return STDCOMM_ERR_GENERIC;
    const int r = stdComm_InitConnection(n);
    if (r == STDCOMM_OK) N.connectionOpen = 1;
    return r;
}

void veskNet_CloseConnection() {
    if (!N.connectionOpen) return;
    if (N.sessionOpen) veskNet_CloseSession();
    N.idsChecked = 0;
    stdComm_Close();
    N.connectionOpen = 0;
}

int veskNet_EnumSessions(int async, const char16_t* password) {
    return stdComm_EnumSessions(async, password);
}

void veskNet_StopEnumSessions() {
    stdComm_StopEnumSessions();
}

uint32_t veskNet_FindHostId() {
    if (!stdComm_EnumPlayers(0)) return 0;
    const tCommState* st = stdComm_pState;
    for (int i = 0; i < st->numPlayers; ++i)
        if (st->aPlayers[i].flags & STDCOMM_PLAYER_HOST) return st->aPlayers[i].id;
    return 0;
}

int veskNet_JoinSession(int n, const char16_t* password) {
    if (n < 0 || n >= stdComm_pState->numSessions) return STDCOMM_ERR_INVALIDPARAM;
    // Held in a local until the join and the player creation have both succeeded, so a failed join
    // leaves N.seed as it was.
    const uint32_t seed = stdComm_pState->aSessions[n].user1;
    const int r = stdComm_Join(n, password);
    if (r != STDCOMM_OK) return r;
    N.idsChecked = 0;
    veskNetMsg_ResetLinks();
    setSessionOpen(1);
    if (!createLocalPlayer()) {
        veskNet_CloseSession();
        return STDCOMM_ERR_GENERIC;
    }
    N.hosting = 0;
    V.isHost = 0;
    N.seed = seed;
    // The host's messages pass before any player list names it.
    veskNetMsg_hostId = veskNet_FindHostId();
    veskMulti_state.hostId = veskNetMsg_hostId;
    return STDCOMM_OK;
}

int veskNet_CreateSession(tCommSession* session) {
    if (!session) return STDCOMM_ERR_INVALIDPARAM;
    // Seed and version must be in the description before it is handed to the platform, since
    // joiners read the seed from there.
    N.seed = newSeed();
    session->user1 = N.seed;
    session->user3Low = VESKNET_VERSION;
    const int r = stdComm_Host(session);
    if (r != STDCOMM_OK) return r;
    veskNetMsg_ResetLinks();
    setSessionOpen(1);
    if (!createLocalPlayer()) {
        veskNet_CloseSession();
        return STDCOMM_ERR_GENERIC;
    }
    N.hosting = 1;
    V.isHost = 1;
    veskNetMsg_hostId = N.localId;
    return STDCOMM_OK;
}

// Draws a fresh seed for the open session. If the platform refuses the new description, the whole
// session is closed, not just the update dropped.
int veskNet_UpdateSession(tCommSession* session) {
    if (!session || !N.sessionOpen) return STDCOMM_ERR_GENERIC;
    N.seed = newSeed();
    session->user1 = N.seed;
    session->user3Low = VESKNET_VERSION;
    if (!stdComm_UpdateSession(session)) {
        veskNet_CloseSession();
        return STDCOMM_ERR_GENERIC;
    }
    return STDCOMM_OK;
}

int veskNet_ConnectLobby() {
    // No lobby programs here: never a lobby start.
    N.lobbyResult = 0;
    return 0;
}

void veskNet_CloseSession() {
    // The player is destroyed while its session is still open. The id is zeroed below, so a second
    // call skips this step.
    if (N.localId) stdComm_DestroyPlayer(N.localId);
    stdComm_CloseSession();
    setSessionOpen(0);
    N.hosting = 0;
    V.isHost = 0;
    setLocalId(0);
    veskNetMsg_hostId = 0;
    veskNetMsg_ResetLinks();
}

int veskNet_SendRaw(const tNetMsg* msg, int target) {
    return veskNetMsg_SendRaw(msg, target);
}

void veskNet_HandleNotice(int notice, uint32_t id) {
    // Notices that arrive while waiting to join are dropped, not kept for later.
    if (waitingForJoin()) return;
    if (notice == STDCOMM_RECV_PLAYERDESTROYED)
        veskMulti_HandlePlayerGone(id);
    else if (notice == STDCOMM_RECV_PLAYERCREATED && N.hosting)
        veskMulti_SendPlayerList((int)id, 1);
}

int veskNet_ReceiveRaw(tNetMsg* msg) {
    if (veskNetMsg_ReceiveRaw(msg)) return 1;
    uint32_t id = 0;
    if (const int notice = veskNetMsg_TakeNotice(&id)) veskNet_HandleNotice(notice, id);
    return 0;
}

void veskNet_Receive() {
    veskNetMsg_Receive();
    uint32_t id = 0;
    if (const int notice = veskNetMsg_TakeNotice(&id)) veskNet_HandleNotice(notice, id);
}

void veskNet_Drain() {
    static uint8_t scratch[NETMSG_HEADER_SIZE + NETMSG_DATA_SIZE];
    // Stops at the first negative result, so notices are thrown away along with messages. The cap
    // ends the loop even if datagrams keep arriving.
    for (int i = 0; i < 100000; ++i) {
        // The size goes in by address, so it is set back to the full buffer for each read.
        uint32_t from = 0, size = sizeof scratch;
        if (stdComm_Receive(&from, scratch, &size) < 0) break;
    }
}

void veskNet_SendPlayerIds(int target) {
    if (!stdComm_EnumPlayers(0)) return;
    static tNetMsg m;
    // Clears only the header fields; the writer fills the data that follows.
    memset(&m, 0, offsetof(tNetMsg, data));
    tNetWriter w;
    veskNetMsg_Begin(&w, &m);
    const tCommState* st = stdComm_pState;
    const int n = st->numPlayers < STDCOMM_MAX_PLAYERS ? st->numPlayers : STDCOMM_MAX_PLAYERS;
    veskNetMsg_PutU8(&w, (uint8_t)n);
    for (int i = 0; i < n; ++i) veskNetMsg_PutU32(&w, st->aPlayers[i].id);
    if (veskNetMsg_End(&w, NETMSG_PLAYERIDS)) veskNetMsg_Send(&m, target, NETMSG_MODE_NET, 1);
}

// Looks for an id in the host's list that this machine's roster lacks. One such id means the two
// views differ, so the local player is reconnected. Returns 0 for a refused message, 1 for one
// handled or not needed.
int veskNet_HandlePlayerIds(tNetMsg* msg) {
    if (N.hosting || N.idsChecked || !waitingForJoin()) return 1;
    // Only the host lists the session's players.
    if (!veskNetMsg_hostId || (uint32_t)msg->sender != veskNetMsg_hostId) return 0;
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint8_t n = 0;
    // The length must match the count exactly: 3 ids need 1 + 4 * 3 = 13 bytes. The reads below
    // therefore cannot run short.
    if (!stdBinReader_U8(&r, &n) || n > STDCOMM_MAX_PLAYERS || msg->length != 1u + 4u * n) return 0;
    uint32_t ids[STDCOMM_MAX_PLAYERS];
    for (int i = 0; i < n; ++i) stdBinReader_U32(&r, &ids[i]);
    if (!stdComm_EnumPlayers(0)) return 1;
    const tCommState* st = stdComm_pState;
    for (int i = 0; i < n; ++i) {
        bool known = false;
        for (int j = 0; j < st->numPlayers && !known; ++j) known = st->aPlayers[j].id == ids[i];
        if (known) continue;
        uint32_t id = 0;
        // A reconnect can give a new local id; on failure the old one stays. idsChecked remains 0
        // either way, so the next list is compared again.
        if (stdComm_Reconnect(&id, veskPlayer_GetCurrentName())) setLocalId(id);
        veskNetMsg_hostId = veskNet_FindHostId();
        return 1;
    }
    N.idsChecked = 1;
    return 1;
}

int veskNet_StartGame() {
    veskMain_state.submodeFlags |= ENGINE_SUBMODE_MULTIPLAYER;
    V.netMode |= NETMSG_MODE_NET;
    veskNetMsg_receiveEnable |= NETMSG_MODE_NET;
    V.multiplayer = 1;
    tWorld* w = veskWorld_pCurWorld;
    if (w && w->things) {
        // Actors are freed on every machine, while a joiner also marks the remaining things as
        // remote. The second bound keeps the index inside the array whatever lastThing says.
        for (int32_t i = 0; i <= w->lastThing && i < (int32_t)w->sizeThings; ++i) {
            tThing* t = &w->things[i];
            if (t->type == THING_FREE) continue;
            if (t->type == THING_ACTOR)
                veskThing_Free(t);
            else if (!N.hosting)
                t->flags |= THINGF_REMOTE;
        }
    }
    // Needs the final N.seed, so a session update that draws a new one has to come before this.
    N.checksum = w ? veskWorld_Checksum(w, N.seed) : 0;
    veskMulti_StartGame(N.hosting, N.localId);
    // Changes queued before the game go nowhere: nobody else is in it yet.
    veskThing_SendSync();
    veskSurface_FlushChanged();
    veskSector_FlushChanged();
    // Follows the flushes so that whatever they queued is dropped too.
    veskNetMsg_ResetQueues();
    veskNet_Drain();
    return 1;
}

void veskNet_StopGame() {
    V.netMode &= ~NETMSG_MODE_NET;
    veskNetMsg_receiveEnable &= ~NETMSG_MODE_NET;
    veskMulti_StopGame();
    // Leaves sessionOpen at 0, so closing the connection next does not close the session a second
    // time.
    veskNet_CloseSession();
    veskNet_CloseConnection();
}

void veskNet_FillServices(tGameServices* s) {
    s->netStartup = veskNet_Startup;
    s->netShutdown = veskNet_Shutdown;
    s->netMsgReceive = veskNet_Receive;
    s->netStartGame = [] { veskNet_StartGame(); };
    s->multiUpdate = veskMulti_Update;
    s->multiSendJoinAccept = [](int slot, int id, int target) {
        // The service passes slot before id, the rules take id before slot.
        veskMulti_SendJoinAccept((uint32_t)id, slot, target);
    };
    s->multiAddRemovedThing = veskMulti_AddRemovedThing;
    s->multiReportKill = veskMulti_ReportKill;
    s->multiRequestScoreSync = veskMulti_RequestScoreSync;
    s->getMultiFlags = [] { return veskMulti_state.gameFlags; };
    // The flags are kept in two places, and both are written here so they stay equal.
    s->setMultiFlags = [](uint32_t flags) {
        veskMulti_state.gameFlags = flags;
        veskPlayer_values.gameFlags = flags;
    };
    s->getTeamScore = [](int team) {
        // A team outside 0..4 reads as 0, and the setter below ignores it.
        return team >= 0 && team < VESKMULTI_NUM_TEAMS ? veskMulti_state.teamScores[team] : 0;
    };
    s->setTeamScore = [](int team, int score) {
        if (team >= 0 && team < VESKMULTI_NUM_TEAMS) veskMulti_state.teamScores[team] = score;
    };
    s->getTimeLimit = [] { return veskMulti_state.timeLimit; };
    s->setTimeLimit = [](uint32_t ms) { veskMulti_state.timeLimit = ms; };
    s->getScoreLimit = [] { return (int)veskMulti_state.scoreLimit; };
    s->setScoreLimit = [](int limit) { veskMulti_state.scoreLimit = limit; };
}
