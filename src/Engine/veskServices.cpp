/*
 * Holds the installed service record and gives out the players' values, falling back to a constant
 * one-slot record so that callers never get null.
 */
#include "Engine/veskServices.h"

tEngineServices veskServices_cur;

const tPlayerValues* veskServices_Players() {
    static const tPlayerValues kSinglePlayer = {
        .numSlots = 1,
        .localSlot = 0,
        .localPlayerId = 0,
        .localThing = nullptr,
        .multiplayer = 0,
        .isHost = 0,
        .sessionActive = 0,
        .netMode = 0,
        .gameFlags = 0,
    };
    const tPlayerValues* values = veskServices_cur.players.values;
    return values ? values : &kSinglePlayer;
}
