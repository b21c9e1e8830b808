// The game layer's script verbs, registered into the scripts' global table
// after the engine's own, and the scripts' string table
// "misc\cogStrings.uni", whose texts ("COG_%05d" by number) scripts and the
// game show.
#pragma once

#include "General/stdStrTable.h"

// The script string table; loaded with each episode's sequence.
extern tStrTable vxCogVerbs_strings;

// Registers the game's constants and verbs into the global table. 1.
int vxCogVerbs_Startup();
// Frees the string table.
void vxCogVerbs_Shutdown();
// Frees the string table and reads "misc\cogStrings.uni" through the
// search (the mounted episode's first). 1 when it was read.
int vxCogVerbs_LoadStrings();
// The text of a number: the script table's "COG_%05d", else the game's
// lookup of that key, else the key itself.
const char16_t* vxCogVerbs_GetString(int number);
