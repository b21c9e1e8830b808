// The sound verb table: sounds played at things. The table's other verbs
// take their places as they land.
#pragma once

#include "Cog/veskCog.h"

// Registers the table's verbs into the global table, in their fixed order.
void veskCogVerbsSound_Register(tCogSymbolTable* globals);
