// The thing verb table's registration order and what its sources share.
#include "Cog/veskCogVerbsThing.h"

#include <cstring>

#include "Cog/veskCogVM.h"
#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"

namespace {

// Holds names only; the handlers are in the four tables find() searches. A verb needs an entry in
// both places: a handler whose name is not listed here is never registered, and a name without a
// handler is passed over. Aliases need a line each.
constexpr const char* kOrder[] = {
    "waitforstop",
    "stopthing",
    "destroything",
    "getthinghealth",
    "gethealth",
    "healthing",
    "getthinglight",
    "setthinglight",
    "thinglight",
    "thinglightanim",
    "rotate",
    "creatething",
    "createthinglocal",
    "createthingnr",
    "createthingatpos",
    "createthingatposowner",
    "createthingatposold",
    "createthingatposnr",
    "rotatepivot",
    "capturething",
    "releasething",
    "setthingvel",
    "addthingvel",
    "applyforce",
    "detachthing",
    "getattachflags",
    "getthingattachflags",
    "attachthingtosurf",
    "attachthingtothing",
    "setarmedmode",
    "setthingflags",
    "clearthingflags",
    "teleportthing",
    "setthingtype",
    "setcollidetype",
    "setheadlightintensity",
    "getthinggeomode",
    "setthinggeomode",
    "getthinglightmode",
    "setthinglightmode",
    "getthingtexmode",
    "setthingtexmode",
    "getthingcurgeomode",
    "setthingcurgeomode",
    "getthingcurlightmode",
    "setthingcurlightmode",
    "getthingcurtexmode",
    "setthingcurtexmode",
    "setactorextraspeed",
    "getthingtype",
    "isthingmoving",
    "ismoving",
    "getcurframe",
    "getgoalframe",
    "getthingparent",
    "setthingparent",
    "getthingsector",
    "getthingpos",
    "setthingpos",
    "setthingposex",
    "getthingvel",
    "getthinguvec",
    "getthinglvec",
    "getthinglvecpyr",
    "getthingrvec",
    "getthingflags",
    "getcollidetype",
    "getheadlightintensity",
    "isthingvisible",
    "setthingpulse",
    "setthingtimer",
    "getinv",
    "setinv",
    "changeinv",
    "getinvcog",
    "getinvmin",
    "getinvmax",
    "getcurinvweapon2",
    "setcurinvweapon",
    "playkey",
    "stopkey",
    "setthingmodel",
    "getthingmodel",
    "playmode",
    "getmajormode",
    "firstthinginsector",
    "nextthinginsector",
    "prevthinginsector",
    "movetoframe",
    "skiptoframe",
    "jumptoframe",
    "pathmovepause",
    "pathmoveresume",
    "getthingtemplate",
    "damagething",
    "setlifeleft",
    "getlifeleft",
    "setthingthrust",
    "getthingthrust",
    "setthinghealth",
    "sethealth",
    "amputatejoint",
    "setactorweapon",
    "getactorweapon",
    "getactorweapon2",
    "getphysicsflags",
    "setphysicsflags",
    "clearphysicsflags",
    "skilltarget",
    "parsearg",
    "getthingrotvel",
    "setthingrotvel",
    "setthinglook",
    "setthinglookpyr",
    "isthingcrouching",
    "iscrouching",
    "getthingclasscog",
    "setthingclasscog",
    "getthingcapturecog",
    "setthingcapturecog",
    "getthingrespawn",
    "getthingsignature",
    "getthingguid",
    "getguidthing",
    "setthingattachflags",
    "clearthingattachflags",
    "getparticlesize",
    "setparticlesize",
    "getparticlegrowthspeed",
    "setparticlegrowthspeed",
    "getparticletimeoutrate",
    "setparticletimeoutrate",
    "gettypeflags",
    "settypeflags",
    "cleartypeflags",
    "getactorflags",
    "setactorflags",
    "clearactorflags",
    "getweaponflags",
    "setweaponflags",
    "clearweaponflags",
    "getexplosionflags",
    "setexplosionflags",
    "clearexplosionflags",
    "getitemflags",
    "setitemflags",
    "clearitemflags",
    "getparticleflags",
    "setparticleflags",
    "clearparticleflags",
    "takeitem",
    "haslos",
    "getthingfireoffset",
    "setthingfireoffset",
    "getthinguserdata",
    "setthinguserdata",
    "getthingcollidesize",
    "setthingcollidesize",
    "getthingmovesize",
    "setthingmovesize",
    "getthingmass",
    "setthingmass",
    "syncthingpos",
    "syncthingattachment",
    "syncthingstate",
    "attachthingtothingex",
    "getthingmaxvelocity",
    "setthingmaxvelocity",
    "getthingmaxangularvelocity",
    "setthingmaxangularvelocity",
    "getactorheadpyr",
    "setactorheadpyr",
    "setthingjointangle",
    "getthingjointangle",
    "setthingmaxheadpitch",
    "setthingminheadpitch",
    "interpolatepyr",
    "setweapontarget",
};

// Searches the four tables one after another, so if two of them had the same name the earlier
// table would win. The comparison is exact, including case, and the names are kept in lower case.
tCogVerbFunc find(const char* name) {
    for (std::span<const tCogVerbEntry> table :
         {veskCogVerbsThing_place, veskCogVerbsThing_identity, veskCogVerbsThing_actor,
          veskCogVerbsThing_path})
        for (const tCogVerbEntry& e : table)
            if (!strcmp(e.name, name)) return e.func;
    return nullptr;
}

} // namespace

// A view of kOrder, not a copy, valid for the whole run because the array is static. The header's
// extern declaration is what makes this const object visible to other sources.
const std::span<const char* const> veskCogVerbsThing_order = kOrder;

// Walks the name list and not the handler tables, so moving a verb from one source to another
// leaves the registration order as it was. A name that find() does not know is skipped without a
// message, and the ones after it move up.
void veskCogVerbsThing_Register(tCogSymbolTable* globals) {
    for (const char* name : kOrder)
        if (tCogVerbFunc f = find(name)) veskCog_RegisterVerb(globals, f, name);
}

tPoppedVector veskCogVerbsThing_PopVector(tCog* cog) {
    float v[3];
    const int ok = veskCogVM_PopVector(cog, v);
    return {{v[0], v[1], v[2]}, ok};
}

void veskCogVerbsThing_PushVector(tCog* cog, const tVector3& v) {
    veskCogVM_PushVector(cog, v.x, v.y, v.z);
}

// The result is null when the players' record has no thing and there is no world, or the world has
// no player thing, so callers must test it. The record itself is read untested and has to exist.
tThing* veskCogVerbsThing_LocalPlayer() {
    if (tThing* t = veskServices_Players()->localThing) return t;
    return veskWorld_pCurWorld ? veskWorld_pCurWorld->playerThing : nullptr;
}

// The type alone is not enough: verbSkillTarget passes thing->player on as the player's record, so
// that pointer must be set too. A null thing is simply no player.
int veskCogVerbsThing_IsPlayer(const tThing* thing) {
    return thing && thing->type == THING_PLAYER && thing->player;
}

// The thing must not be null; takeParam, for one, is reached only after verbParseArg has tested
// it.
int veskCogVerbsThing_SetType(tThing* thing, int32_t type) {
    const int32_t old = thing->type;
    // Both ends are excluded, so neither THING_FREE nor the count THING_NUM_TYPES can be stored.
    // Setting the type a thing already has returns 0, so 1 means a real change.
    if (type <= THING_FREE || type >= THING_NUM_TYPES || type == old) return 0;
    // Each kept type is tested against both the new and the old type, so actor to player is
    // refused just as player to actor is. The casts give the list a single element type.
    for (int32_t kept : {(int32_t)THING_PLAYER, (int32_t)THING_PARTICLE})
        if (type == kept || old == kept) return 0;
    const bool ownBlock = type == THING_ACTOR || type == THING_WEAPON || type == THING_ITEM ||
                          type == THING_EXPLOSION;
    // The block is storage shared by the types, so without clearing it an actor turned weapon
    // would have leftover actor bytes read as its target pointer. Two types that use the same
    // block keep its values, and a change to a type outside the four above leaves the bytes alone.
    if (ownBlock && veskThing_TypeBlock(type) != veskThing_TypeBlock(old))
        memset(&thing->typeInfo, 0, sizeof thing->typeInfo);
    // Nothing is queued for other machines here; a caller that needs that has to do it once it
    // gets 1.
    thing->type = type;
    return 1;
}
