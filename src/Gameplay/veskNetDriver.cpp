/*
 * Brings a network game from connection to play, on the hosting or the joining side. Hosting runs
 * straight through to the start of play. Joining stops with the level open and the engine paused,
 * so a successful join has to be followed by the wait, which requests admission until the pause
 * ends. Meanwhile the receive loop hands status messages to a handler here, which leaves its
 * result in the shared driver state for the wait to read.
 */
#include "Gameplay/veskNetDriver.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Engine/veskMain.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNet.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdRand.h"
#include "General/stdString.h"
#include "Platform/stdComm.h"

tNetDriverState veskNetDriver_state = {
    STDCOMM_DEFAULT_PORT, VESKMULTI_DEFAULT_TICK, 0, -1, 0.0f, 0, {}, 0};

namespace {

tNetDriverState& D = veskNetDriver_state;
tNetDriverPump g_pump;
void* g_pumpUser;
void (*g_beforePlay)();

void beginPlay() {
    if (g_beforePlay) g_beforePlay();
    veskMain_BeginPlay();
}

// The host clock: the wait keeps real time even when the engine's clock is
// a program's own.
uint32_t now() {
    return stdPlatform_pHS->clockMs();
}

// Yields 0 so that a caller can report the failed step and return in one statement.
int fail(const char* what, int code) {
    STD_ERROR("Network game: %s failed (0x%08x).\n", what, (unsigned)code);
    return 0;
}

// The join screen's answer to the host's status: the codes that end the
// wait stop the receive loop.
int handleJoinStatus(tNetMsg* msg) {
    // A status that comes after the pause has ended is ignored; the 1 keeps dispatch from counting
    // it as refused.
    if (!(veskMain_state.submodeFlags & ENGINE_SUBMODE_PAUSED)) return 1;
    if (!veskNetMsg_hostId || (uint32_t)msg->sender != veskNetMsg_hostId) return 0;
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint32_t status = 0;
    float progress = 0.0f;
    // Both fields are read before the state changes, so a malformed message leaves the last good
    // status in place.
    if (msg->length != 8 || !stdBinReader_U32(&r, &status) || !stdBinReader_F32(&r, &progress))
        return 0;
    D.status = (int32_t)status;
    D.progress = progress;
    if (status >= JOIN_ENDING && status <= JOIN_WRONG_LEVEL) {
        D.refused = 1;
        // Ends the receive loop before its next datagram; the wait then sees `refused` at the top
        // of its next pass.
        veskNetMsg_StopReceive();
    }
    return 1;
}

int openConnection() {
    if (!veskNet_state.started) return fail("the session layer", STDCOMM_ERR_GENERIC);
    if (!stdComm_SetPort(D.port)) return fail("the port", STDCOMM_ERR_INVALIDPARAM);
    const int r = veskNet_OpenConnection(0);
    return r == STDCOMM_OK ? 1 : fail("the connection", r);
}

} // namespace

void veskNetDriver_SetBeforePlay(void (*hook)()) {
    g_beforePlay = hook;
}

void veskNetDriver_SetPump(tNetDriverPump pump, void* user) {
    g_pump = pump;
    g_pumpUser = user;
}

int veskNetDriver_Host(const char16_t* sessionName, const char* level) {
    if (!level || !openConnection()) return 0;
    char16_t name[32];
    stdString_WideCopy(name, 32, sessionName ? sessionName : u"Orvane");
    // The session's name joins its parts with ':' and drops empty ones: the
    // episode part must not be empty.
    const int r = veskMulti_CreateGame(name, u"", "orvane", level, VESKPLAYER_MAX_SLOTS, 0,
                                       D.gameFlags, D.tickRate, 0);
    if (r != STDCOMM_OK) {
        veskNet_CloseConnection();
        return fail("hosting the session", r);
    }
    // From here on a session exists, so failure stops the game instead of just closing the
    // connection.
    if (!veskMain_OpenMultiLevel(level)) {
        veskNet_StopGame();
        return fail("opening the level", STDCOMM_ERR_GENERIC);
    }
    beginPlay();
    return 1;
}

int veskNetDriver_Join(const char* address) {
    if (!address || !openConnection()) return 0;
    if (!stdComm_SetEnumTargets(address, 0)) {
        veskNet_CloseConnection();
        return fail("the address", STDCOMM_ERR_INVALIDPARAM);
    }
    // The session screen lists again and again: a query or its answer may
    // be lost.
    int r = STDCOMM_OK;
    for (int tries = 0; tries < 4 && r == STDCOMM_OK && stdComm_pState->numSessions < 1; ++tries)
        r = veskNet_EnumSessions(0, nullptr);
    if (r != STDCOMM_OK || stdComm_pState->numSessions < 1) {
        veskNet_CloseConnection();
        return fail("finding the game", r != STDCOMM_OK ? r : STDCOMM_ERR_TIMEOUT);
    }
    const tCommSession& s = stdComm_pState->aSessions[0];
    // Only the low 16 bits are compared, but the error reports the whole word.
    if ((s.user3Low & 0xFFFFu) != VESKNET_VERSION) {
        veskNet_CloseConnection();
        return fail("the game's network version", (int)s.user3Low);
    }
    // The level name came from the network: a plain file name only.
    snprintf(D.level, sizeof D.level, "%s", s.text2);
    // At most 31 characters, which with the terminator fill the 32-byte buffer.
    if (!stdPath_IsPlainName(D.level, 31)) {
        veskNet_CloseConnection();
        return fail("the game's level name", STDCOMM_ERR_INVALIDPARAM);
    }
    const uint32_t tick = s.user4;
    r = veskNet_JoinSession(0, nullptr);
    if (r != STDCOMM_OK) {
        veskNet_CloseConnection();
        return fail("joining", r);
    }
    veskMulti_InitJoinedGame(tick);
    if (!veskMain_OpenMultiLevel(D.level)) {
        veskNet_StopGame();
        return fail("opening the level", STDCOMM_ERR_GENERIC);
    }
    veskNetMsg_SetHandler(NETMSG_JOINSTATUS, handleJoinStatus);
    // Marks the join as pending: the wait loops while this is set. The three resets below keep an
    // earlier join's refusal from ending the new wait at once.
    veskMain_state.submodeFlags |= ENGINE_SUBMODE_PAUSED;
    D.status = -1;
    D.progress = 0.0f;
    D.refused = 0;
    // The first request within a second.
    D.nextRequest = veskNetDriver_FirstRequest(now(), stdRand_Next());
    return 1;
}

int veskNetDriver_Wait(uint32_t timeoutMs) {
    const uint32_t start = now();
    while (veskMain_state.submodeFlags & ENGINE_SUBMODE_PAUSED) {
        // These exits print no error, and no failing exit closes the session or the level: that is
        // left to the caller.
        if (!veskNet_state.sessionOpen || D.refused) return 0;
        const uint32_t t = now();
        // Counted from the start of the wait, so status messages do not extend it. Unsigned
        // subtraction survives a clock wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
        if (t - start > timeoutMs) return fail("waiting for the host", STDCOMM_ERR_TIMEOUT);
        // The signed difference keeps the order across a wrap: at 0xFFFFFFF0 a request set for
        // 0x10 gives -32, not yet due.
        if ((int32_t)(t - D.nextRequest) >= 0) {
            veskMulti_SendJoinRequest(veskNetMsg_hostId);
            // Paced from the present time, not the old deadline, so a slow pass causes no burst of
            // requests.
            D.nextRequest = veskNetDriver_NextRequest(t, stdRand_Next());
        }
        veskNet_Receive();
        if (g_pump) g_pump(g_pumpUser);
        // Tested again so that play begins without a last 2 ms sleep once the pause has ended.
        if (veskMain_state.submodeFlags & ENGINE_SUBMODE_PAUSED) usleep(2000);
    }
    beginPlay();
    return 1;
}

uint32_t veskNetDriver_FirstRequest(uint32_t now, int32_t r) {
    if (r < 0) r = 0;
    if (r > STDRAND_MAX) r = STDRAND_MAX;
    // With r = 16384 this adds 16384000 / 32767 = 500 ms. The clamp also keeps the product within
    // an int.
    return now + (uint32_t)(1000 * r / STDRAND_MAX);
}

uint32_t veskNetDriver_NextRequest(uint32_t now, int32_t r) {
    if (r < 0) r = 0;
    if (r > STDRAND_MAX) r = STDRAND_MAX;
    // Half of 2000 at most, as 65534 is twice the largest r: 16384 gives 1500 + 500 = 2000 ms,
    // 32767 gives 2500.
    return now + 1500 + (uint32_t)(2000 * r / 65534);
}

void veskNetDriver_Leave() {
    veskMulti_UpdateLobby();
    veskNet_StopGame();
    veskMain_CloseLevel();
}
