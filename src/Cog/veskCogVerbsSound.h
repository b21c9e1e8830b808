// The sound verb table: sounds played at things, at points and without a
// place, sound-class modes, channels stopped and changed, sectors' ambient
// sounds, sounds loaded by name, and the level's music with its volume.
#pragma once

#include "Cog/veskCog.h"

// Registers the table's verbs into the global table, in their fixed order.
void veskCogVerbsSound_Register(tCogSymbolTable* globals);
