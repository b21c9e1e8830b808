// The engine's own string table, "misc\veskStrings.uni": the texts of the
// messages the engine shows the player (console answers, players joining
// and leaving). It is loaded at start-up and kept until shutdown; a missing
// file leaves it empty, and every key then reads as itself.
#pragma once

// Loads the table. 1, also when the file is missing.
int veskStrings_Startup();
void veskStrings_Shutdown();

// The text of the key, or null when the table lacks it.
const char16_t* veskStrings_Find(const char* key);
// The text of the key, or the key itself widened when the table lacks it
// (held until the next miss).
const char16_t* veskStrings_Get(const char* key);
