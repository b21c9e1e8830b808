// The thing verb table: things of the level as scripts move, wait for and
// damage them. The table's other verbs take their places as they land.
#pragma once

#include "Cog/veskCog.h"

// Registers the table's verbs into the global table, in their fixed order.
void veskCogVerbsThing_Register(tCogSymbolTable* globals);
