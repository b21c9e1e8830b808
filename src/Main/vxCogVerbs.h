// The game layer's script verbs, registered into the scripts' global table
// after the engine's own, and the scripts' string table
// "misc\cogStrings.uni", whose texts ("COG_%05d" by number) scripts and the
// game show.
#pragma once

#include "General/stdStrTable.h"

struct tCog;

// The script string buffer: at most this many characters.
constexpr int VXCOGVERBS_BUFFER_CHARS = 128;

// The script table; loaded with each episode's sequence.
extern tStrTable vxCogVerbs_strings;

// Registers the game's two message constants, then its 57 verbs, into the
// global table. 1.
int vxCogVerbs_Startup();
// Frees the string table.
void vxCogVerbs_Shutdown();
// Frees the string table and reads "misc\cogStrings.uni" through the
// search (the mounted episode's first). 1 when it was read.
int vxCogVerbs_LoadStrings();
// The text of a number: the script table's "COG_%05d", else the game's
// lookup of that key, else the key itself.
const char16_t* vxCogVerbs_GetString(int number);

// The cog that began an in-level cut-scene, while it is still a cog of the
// open level; none otherwise.
tCog* vxCogVerbs_GetCutsceneCog();
// Escape during play: the cut-scene cog hears "escaped". 1 when there was
// one to tell.
int vxCogVerbs_EscapeCutscene();
// The level's cogs close: forgets the cut-scene cog, then closes them (the
// script system's level close, which the game installs in its place).
void vxCogVerbs_CloseLevel();

// The script string buffer as it stands.
const char16_t* vxCogVerbs_GetBuffer();
