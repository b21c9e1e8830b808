// The player verb table: scripts read and change the players of the
// running game (bins and goals, slots and their things, teams and scores,
// backpacks, weapon preferences, respawn masks, timed bin activation and a
// quiet kill of the local player). The last of the seven tables.
#pragma once

#include "Cog/veskCog.h"

// Registers the table's 42 verbs into the global table, in their fixed
// order.
void veskCogVerbsPlayer_Register(tCogSymbolTable* globals);
// The script system's own tables with the AI's and this one in the player
// entry.
const tCogVerbTables* veskCogVerbsPlayer_Tables();
