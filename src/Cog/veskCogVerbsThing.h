// The thing verb table: scripts make, place, turn, push, attach and destroy
// the things of the current world and walk sector lists; change their type,
// flags, parent, cogs, pulse, light and modes; heal and damage actors, take
// items, aim weapons; run doors and lifts along their frames, play keys and
// puppet submodes, hide joints, and use player things' bins.
//
// The table's sources follow what the verbs do: veskCogVerbsThing.cpp the
// registration order and what the others share, veskCogVerbsThingPlace.cpp
// creation, placement, motion, attachment and sector lists,
// veskCogVerbsThingIdentity.cpp type, flags, identity, cogs, light and render
// modes, veskCogVerbsThingActor.cpp health, damage, items and the actor
// values, and veskCogVerbsThingPath.cpp paths, keys, puppets, models, joints
// and bins.
//
// Changes the other machines must see are sent, or queued, only under the
// sync condition of veskCog_Syncs; a neighbour that is absent sends nothing
// and keeps no bins.
#pragma once

#include <cstdint>
#include <span>

#include "Cog/veskCog.h"
#include "Render/gfxVector.h"

// Registers the table's verbs into the global table, in their fixed order.
void veskCogVerbsThing_Register(tCogSymbolTable* globals);

// ---- Shared by the table's sources ----

struct tCogVerbEntry {
    const char* name;
    tCogVerbFunc func;
};
// Each source's verbs, by name; names that share a handler are listed with
// it each.
extern const std::span<const tCogVerbEntry> veskCogVerbsThing_place;
extern const std::span<const tCogVerbEntry> veskCogVerbsThing_identity;
extern const std::span<const tCogVerbEntry> veskCogVerbsThing_actor;
extern const std::span<const tCogVerbEntry> veskCogVerbsThing_path;
// The names in registration order.
extern const std::span<const char* const> veskCogVerbsThing_order;

// A popped vector; `ok` is 0 when the value was no vector.
struct tPoppedVector {
    tVector3 v;
    int ok;
};
tPoppedVector veskCogVerbsThing_PopVector(tCog* cog);
void veskCogVerbsThing_PushVector(tCog* cog, const tVector3& v);
// The local player: the players' record of it, else the world's player.
tThing* veskCogVerbsThing_LocalPlayer();
// A thing of type player with its player record.
int veskCogVerbsThing_IsPlayer(const tThing* thing);
// The type change scripts may make: none to or from the free type, a player
// or a particle (their records go with them); a type with a block of its own
// taken from a type with another starts from a cleared block. 1 changed.
int veskCogVerbsThing_SetType(tThing* thing, int32_t type);
