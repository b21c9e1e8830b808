// What the multiplayer screens will do, small: host a game of a level, or
// join the game at an address (the level is the session's), wait for the
// join to be accepted with the screens' pacing of join requests, then begin
// play. Tests and the viewer use it until the screens replace it.
#pragma once

#include <cstdint>

struct tNetDriverState {
    int port;             // the host's port (0: any free one); STDCOMM_DEFAULT_PORT at first
    uint32_t tickRate;    // the hosted game's
    uint32_t gameFlags;   // the hosted game's
    int32_t status;       // the last join status from the host, -1 none
    float progress;       // and its progress
    int refused;          // a status that ends the wait came
    char level[32];       // the joined session's level file
    uint32_t nextRequest; // host clock
};
extern tNetDriverState veskNetDriver_state;

// Called on every pass of the wait (a test pumps the other machine).
using tNetDriverPump = void (*)(void* user);
void veskNetDriver_SetPump(tNetDriverPump pump, void* user);

// Called just before play begins, the level open (a viewer opens its
// cameras there).
void veskNetDriver_SetBeforePlay(void (*hook)());

// Connection, session on the port, level open and begin of play. 1, or 0
// with the step that failed named through the error sink.
int veskNetDriver_Host(const char16_t* sessionName, const char* level);
// Connection, the session listed at the address (host[:port]), the join,
// the level the session names opened for a joiner and waiting. 1 or 0.
int veskNetDriver_Join(const char* address);
// Join requests paced as the wait screen paces them and the receive loop,
// until the host accepts (then play begins: 1), refuses or stays silent
// for `timeoutMs` of the host clock (0).
int veskNetDriver_Wait(uint32_t timeoutMs);
// The pacing of a joiner's requests on the host clock, shared with the wait
// screen: the first 0..1000 ms after the wait begins, each next 1500..2500 ms
// after the one before, for a library random r (0..32767).
uint32_t veskNetDriver_FirstRequest(uint32_t now, int32_t r);
uint32_t veskNetDriver_NextRequest(uint32_t now, int32_t r);
// Leaves the game: the lobby update, the game stop, the level closed.
void veskNetDriver_Leave();
