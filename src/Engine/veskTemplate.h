// Templates: whole thing records kept under a name, from which every thing
// is made. Each world keeps its own array; one name hash serves the static
// world and the level, so a name is defined once: the first definition
// wins, the static world's before the level's. The level section
// "templates", lookups by name and by index, and release with the world.
#pragma once

#include <cstdint>

#include "Engine/veskThing.h"

// A template is a thing record. Its index is its place in its world's
// array, with bit 15 set in the static world; `templ` is the base it was
// derived from.
struct tTemplate : tThing {};

int veskTemplate_Startup();
void veskTemplate_Shutdown();

// `count` reset records, each with its index; capacity `count`, none used.
int veskTemplate_NewArray(tWorld* world, uint32_t count);
// The section "templates", filling the world handed to it.
int veskTemplate_ParseTemplates(tWorld* world, int pass);
// The text reader's current arguments as a template line: name, base name
// ("none" for none), then thing parameters. The template the name stands
// for, which is the one already known when the name is; none when the line
// makes no type or the array is full.
tTemplate* veskTemplate_ParseLine(tWorld* world);
// "none" gives none.
tTemplate* veskTemplate_Find(const char* name);
// Bit 15 selects the static world. Index 0 is none.
tTemplate* veskTemplate_GetByIndex(int index);
// Frees every template's parts, forgets its name and frees the array.
void veskTemplate_FreeAll(tWorld* world);
