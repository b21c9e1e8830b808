// The general verb table: the running cog's own state (sleep, wake-up,
// parameters, sender and source, heap), the game clock, arithmetic scripts
// lack (random numbers, powers, trigonometry, vectors, bits), the engine state
// words and the system date and time (veskCogVerbsGeneral.cpp); and the
// world values, resources loaded by name, cel animations, cameras, screen
// effects, the local player's weapons and the multiplayer game's values
// (veskCogVerbsGeneralWorld.cpp).
#pragma once

#include <span>

#include "Cog/veskCog.h"

// Registers the table's verbs into the global table, in their fixed order.
void veskCogVerbsGeneral_Register(tCogSymbolTable* globals);

// The verbs of veskCogVerbsGeneralWorld.cpp, in no particular order.
std::span<const tCogVerb> veskCogVerbsGeneral_WorldVerbs();

// The local player: the players' record of it, else the world's player.
tThing* veskCogVerbsGeneral_LocalPlayer();

// A heap holds at most this many cells; a larger request makes none.
enum { COG_MAX_HEAP_CELLS = 1 << 20 };
