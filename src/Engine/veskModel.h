// The world's 3-D models: the level section "models", find-or-load by file
// name from the folder "3do" (with "dflt.3do" in place of a missing one),
// lookup by resource index and release with the world.
//
// One name hash serves every world, so a model the static world holds is
// found there and not loaded again. A model's index is its place in its
// world's list, with bit 15 set in the static world. The section gives the
// list 16 entries beyond its count for models named later (by things,
// templates and scripts); a full list gives none.
#pragma once

#include <cstdint>

#include "Render/gfxModel.h"

struct tWorld;

constexpr int VESKMODEL_SPARE = 16; // entries for models loaded later

int veskModel_Startup();
void veskModel_Shutdown();

int veskModel_ParseModels(tWorld* world, int pass);
// Into the world being loaded. A model that does not load gives "dflt.3do"
// unless `noDefault`; null when the list is full or neither loads. A name
// that fell back to the default is not remembered: the next request tries
// its file again.
tModel* veskModel_Load(const char* name, int noDefault);
tModel* veskModel_GetByIndex(int32_t index);
// A zeroed list of n entries for the world, replacing none. 1 or 0.
int veskModel_NewArray(tWorld* world, uint32_t n);
// Takes each model out of the hash, frees its data (its materials are the
// world's) and the list.
void veskModel_FreeAll(tWorld* world);
// Estimated bytes in memory.
uint32_t veskModel_GetMemSize(const tModel* model);
