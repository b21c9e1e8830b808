// The world's materials: the level section "materials", find-or-load by
// file name (with "dflt.mat" in place of a missing one), lookup by resource
// index and release with the world.
//
// One name hash serves every world, so a material the static world holds is
// found there and not loaded again. A material's index is its place in its
// world's list, with bit 15 set in the static world.
//
// While the section is read it also builds the order table: the section's
// materials in line order, which the surface lines of "georesource" index by
// position. One such table exists at a time; the surface reader frees it when
// done, and it is cleared whenever its world's materials are freed or a load
// fails, so that no later surface can reach a freed material.
#pragma once

#include <cstdint>

#include "Render/gfxMaterial.h"
#include "Render/gfxVector.h"

struct tWorld;

constexpr int32_t VESK_STATIC_INDEX = 0x8000; // bit 15: the static world's list
constexpr int VESKMATERIAL_SPARE = 256;       // entries for materials loaded later

int veskMaterial_Startup();
void veskMaterial_Shutdown();

int veskMaterial_ParseMaterials(tWorld* world, int pass);
// A zeroed list of n materials and their scale pairs for a world that has
// none, the name hash made when missing (the section makes its own the same
// way). 1, or 0 when the world has a list or memory runs out.
int veskMaterial_NewArray(tWorld* world, uint32_t n);
// Into the world being loaded. Null when its list is full or no folder of
// "mat;3do\mat" holds the file nor "dflt.mat".
tMaterial* veskMaterial_Load(const char* name, int surface, int videoMemory);
tMaterial* veskMaterial_GetByIndex(int32_t index);
// Takes each material out of the hash, frees it and the lists.
void veskMaterial_FreeAll(tWorld* world);
// Estimated bytes in memory.
uint32_t veskMaterial_GetMemSize(const tMaterial* material);
// Takes every material of the current world off the 3-D device.
void veskMaterial_ReleaseDeviceTextures();

// The order table of the last "materials" section: the number of lines it
// read, and the material of a line (null outside 0..count - 1).
int veskMaterial_GetOrderCount();
tMaterial* veskMaterial_GetOrdered(int position);
void veskMaterial_FreeOrder();
