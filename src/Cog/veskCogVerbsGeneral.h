// The general verb table: the running cog's own state (sleep, wake-up,
// parameters, sender and source, heap), the game clock, arithmetic scripts
// lack (random numbers, powers, trigonometry, vectors, bits), the engine state
// words and the system date and time. Verbs that reach other cogs, the world
// or its resources join the table as those land.
#pragma once

#include "Cog/veskCog.h"

// Registers the table's verbs into the global table, in their fixed order.
void veskCogVerbsGeneral_Register(tCogSymbolTable* globals);

// A heap holds at most this many cells; a larger request makes none.
enum { COG_MAX_HEAP_CELLS = 1 << 20 };
