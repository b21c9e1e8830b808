// The world's sprites: the level section "sprites" and find-or-load by file
// name from the folder "misc\spr", with "default.spr" in place of a file
// that is not there, and release with the world.
//
// A ".spr" file is text read through the text reader; its first content line
// describes the sprite in 11 arguments, and the rest is not read:
//   material type width height geometry lighting texture extralight x y z
// The material is loaded by name; the type is 0..2, width and height above
// 0, the modes within geometry 0..4, lighting 0..3 and texture 0..1, and
// (x, y, z) the offset of the rectangle from its owner in view space. A file
// that opens but breaks any of this gives no sprite, and no default.
//
// One name hash serves every world. The list holds exactly the section's
// count: sprites named later find room only in a world whose section left
// some.
#pragma once

#include <cstdint>

#include "Render/gfxSprite.h"

struct tWorld;

int veskSprite_Startup();
void veskSprite_Shutdown();

int veskSprite_ParseSprites(tWorld* world, int pass);
// Into the world being loaded; null when the list is full or the sprite (or
// its default) does not load.
tSprite* veskSprite_Load(const char* name);
// A zeroed list of n entries for the world, replacing none. 1 or 0.
int veskSprite_NewArray(tWorld* world, uint32_t n);
// Takes each sprite out of the hash, frees it and the list.
void veskSprite_FreeAll(tWorld* world);
