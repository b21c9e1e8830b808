// The thing messages and the full thing description.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Cog/veskCog.h"
#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSync.h"
#include "General/stdPath.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"

namespace {

// Turns changes to things into message bodies and applies such bodies to the local world, for
// network play and saved games. A builder opens the shared record with veskSync_Begin, puts its
// fields in a fixed order and hands them on through veskSync_End. The matching handler reads that
// order into locals, tests lengths, ranges and the sender's rights, then changes the thing.
// Layouts vary with the thing's type, move type and model, so a builder and its handler must
// change together. The full description at the end rebuilds a whole slot from its template and the
// recorded values.
tPlayerValues& V = veskPlayer_values;
// An alias of the shared record that veskSync_Begin also writes into. A handler may have been
// given this same record, so what it still needs from its message must be copied out before
// anything is built here.
tNetMsg& M = veskNetMsg_msg;

// A physics flag that keeps a thing out of the position and state messages: both builders return
// before putting a field when it is set. The full description does not test it, so such a thing is
// still described there.
constexpr uint32_t kPhysicsNotSent = 0x4000000;
// The size of a model name field in a body. The last byte is kept for the terminator, which leaves
// 31 characters for the name.
constexpr int kModelName = 32;
// The highest puppet submode a message may name, itself included: 44 passes and 45 is refused. The
// number comes from the sender, so it is tested before it reaches the puppet code.
constexpr int kMaxSubmode = 44;
constexpr int kMaxSoundMode = 95;

tVector3 anglesOf(const tThing* t) {
    tVector3 a;
    gfxMatrix_ExtractAngles(&t->orient, &a);
    return a;
}

// The cast through uint16_t keeps all 16 bits, so an index of 0x8003 travels as -32765 and
// templateAt gets the same bits back. The value -1 is taken to mean no template, which leaves
// 0xFFFF unusable as an index.
int16_t templateIndex(const tTemplate* templ) {
    return templ ? (int16_t)(uint16_t)templ->index : (int16_t)-1;
}

int16_t soundIndex(const tSound* s) {
    return s ? (int16_t)(uint16_t)s->index : (int16_t)-1;
}

// Template and sound indices name the static world's with bit 15; -1 is none.
// Any entry below the count, the first included (a thing of the static
// world's first template names it).
tTemplate* templateAt(int16_t i) {
    // The test for -1 must come before the bits are split, since 0xFFFF has bit 15 set and would
    // otherwise be read as entry 0x7FFF of the static world. As an example, 0x8003 selects the
    // static world and k = 3, while 0x0003 selects entry 3 of the current world.
    if (i == -1) return nullptr;
    const uint16_t u = (uint16_t)i;
    const tWorld* w = u & VESK_STATIC_INDEX ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    const uint32_t k = u & ~VESK_STATIC_INDEX;
    return w && w->templates && k < w->numTemplates ? &w->templates[k] : nullptr;
}

// The cast to unsigned is needed for indices with bit 15 set: without it 0x8003 would be passed on
// as a negative number.
tSound* soundAt(int16_t i) {
    return i == -1 ? nullptr : veskSound_GetByIndex((uint16_t)i);
}

// The types that use typeInfo.actor in these messages. Builders and readers both ask this
// function, so a type added here changes the layout of the state message and of the full
// description on both sides at once.
bool isActorType(int type) {
    return type == THING_ACTOR || type == THING_CORPSE || type == THING_PLAYER;
}

// A name that ends within its 32 bytes and is a plain file name.
bool readModelName(tBinReader* r, char* out, bool* plain) {
    // The result says whether the 32 bytes were there, and plain whether they hold a usable name,
    // so that a caller can choose what a bad name means. The model message refuses it, while the
    // full description carries on with the template's model.
    char raw[kModelName];
    if (!stdBinReader_Bytes(r, raw, sizeof raw)) return false;
    *plain = memchr(raw, 0, sizeof raw) && stdPath_IsPlainName(raw, kModelName - 1);
    memcpy(out, raw, sizeof raw);
    // Ends the copy even when the bytes read held no terminator. A caller that passes over plain
    // still gets a bounded string.
    out[kModelName - 1] = 0;
    return true;
}

void putModelName(tNetWriter* w, const tModel* model) {
    // The buffer is zeroed first because all 32 bytes go into the body, and the bytes after the
    // name would otherwise be whatever was on the stack. A name longer than 31 characters is cut
    // to fit, and no model gives an empty name.
    char name[kModelName] = {};
    snprintf(name, sizeof name, "%s", model ? model->name : "");
    veskNetMsg_PutBytes(w, name, sizeof name);
}

// The render object's shown member is taken as a model pointer just when the render type says so.
// Other render types get null, which callers read as having no model part.
tModel* shownModel(const tThing* t) {
    return t->render.type == RENDERTHING_MODEL ? t->render.shown.model : nullptr;
}

} // namespace

// ---- Shared by the two halves ----

void veskSync_PutVec(tNetWriter* w, const tVector3& v) {
    veskNetMsg_PutF32(w, v.x);
    veskNetMsg_PutF32(w, v.y);
    veskNetMsg_PutF32(w, v.z);
}

// Reading stops at the first float that is cut short, so the vector may be partly written when
// this answers 0. Callers read into locals or a scratch body and drop it on failure. Infinities
// are refused along with NaN, since the difference of either with itself is not zero.
int veskSync_ReadVec(tBinReader* r, tVector3* v) {
    return stdBinReader_F32(r, &v->x) && stdBinReader_F32(r, &v->y) && stdBinReader_F32(r, &v->z) &&
           veskSync_Finite(v->x) && veskSync_Finite(v->y) && veskSync_Finite(v->z);
}

// Both tests matter. A failed read shows that the body was too short, and bytes left over show
// that sender and receiver chose different layouts, for instance because the thing has another
// type here. The handlers rely on this to check a run of plain reads in one place.
int veskSync_Done(const tBinReader* r) {
    return !stdBinReader_Failed(r) && stdBinReader_Left(r) == 0;
}

// The modes are compared with the current mode word before the record is touched, so a message
// nobody wants leaves its contents alone. When this answers 0 the writer has not been started, and
// the caller must return without putting anything into it.
int veskSync_Begin(tNetWriter* w, uint32_t modes) {
    if (!(modes & veskNetMsg_GetMode())) return 0;
    veskNetMsg_Begin(w, &veskNetMsg_msg);
    return 1;
}

// The message is passed on only when veskNetMsg_End accepts it. A body that did not fit is dropped
// whole, so no receiver gets a truncated one from here.
void veskSync_End(tNetWriter* w, uint16_t id, int target, uint32_t modes, int reliable) {
    if (veskNetMsg_End(w, id)) veskNetMsg_Send(w->msg, target, modes, reliable);
}

tSector* veskSync_Sector(int16_t index) {
    if (index == -1) return nullptr;
    const uint16_t u = (uint16_t)index;
    const tWorld* w = u & VESK_STATIC_INDEX ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    // Clearing bit 15 leaves the place in the chosen world's array: 0x8002 becomes sector 2 of the
    // static world. The count is tested before the address is formed, and a world with no sectors
    // yields null.
    const uint32_t i = u & ~VESK_STATIC_INDEX;
    if (!w || !w->sectors || i >= w->numSectors) return nullptr;
    return &w->sectors[i];
}

tSurface* veskSync_Surface(int32_t index) {
    // The index is wider than 16 bits here, and negative values are refused outright. A caller
    // holding an int16_t must therefore pass it through uint16_t first, or a static surface such
    // as 0x8003 would arrive as -32765 and be turned away.
    if (index < 0 || index > 0xFFFF) return nullptr;
    const tWorld* w = index & VESK_STATIC_INDEX ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    const uint32_t i = (uint32_t)index & ~VESK_STATIC_INDEX;
    if (!w || !w->surfaces || i >= w->numSurfaces) return nullptr;
    return &w->surfaces[i];
}

// A sector inside the static world's array is named by its place there with bit 15 set, so static
// sector 3 becomes 0x8003 and is returned as -32765. Any other sector gives its own index. With no
// static world, the null array makes the template skip that test.
int16_t veskSync_SectorIndex(const tSector* sector) {
    const tWorld* s = veskWorld_pStaticWorld;
    return (int16_t)(uint16_t)veskSync_WorldIndex(sector, s ? s->sectors : nullptr,
                                                  s ? s->numSectors : 0,
                                                  sector ? (int32_t)sector->index : -1);
}

int veskSync_FromHost(const tNetMsg* msg) {
    // Outside a network game each message counts as the host's, which is what lets a saved game
    // pass the same permission tests. In a network game no message counts as the host's while the
    // host id is still 0.
    if (!V.multiplayer) return 1;
    return veskNetMsg_hostId && (uint32_t)msg->sender == veskNetMsg_hostId;
}

int veskSync_SenderOwnsId(const tNetMsg* msg, int32_t thingId) {
    if (veskSync_FromHost(msg)) return 1;
    const int slot = veskPlayer_GetSlotById((uint32_t)msg->sender);
    // Ids made in play hold the slot plus one in their upper half. For slot 2 an id of 0x00030005
    // gives 3 after the shift and matches. A level thing's id has an upper half of 0, which no
    // slot can match, so such things are left to the host.
    return slot >= 0 && (thingId >> 16) == slot + 1;
}

int veskSync_MayChange(const tNetMsg* msg, const tThing* thing) {
    // A missing thing is refused here even for the host, so handlers may pass the result of a
    // lookup straight in and use the pointer after this answers 1.
    if (!thing) return 0;
    if (veskSync_FromHost(msg)) return 1;
    const int slot = veskPlayer_GetSlotById((uint32_t)msg->sender);
    if (slot < 0 || slot >= VESKPLAYER_MAX_SLOTS) return 0;
    // The player's own thing is compared by pointer because its id need not carry the slot number.
    // Things the slot made in play are recognised by their id.
    return veskPlayer_aSlots[slot].thing == thing || veskSync_SenderOwnsId(msg, thing->thingId);
}

// ---- Position ----

void veskSync_SendThingPos(tThing* t, int target, int reliable) {
    tNetWriter w;
    if (!t || !veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    // Returning after veskSync_Begin is harmless to receivers: the record has been started but is
    // not sent until veskSync_End.
    if (t->moveType == MOVE_PHYSICS && (t->moveInfo.physics.flags & kPhysicsNotSent)) return;
    veskNetMsg_PutI32(&w, t->thingId);
    veskNetMsg_PutI16(&w, (int16_t)t->attachFlags);
    veskNetMsg_PutI16(&w, veskSync_SectorIndex(t->sector));
    veskSync_PutVec(&w, t->pos);
    veskSync_PutVec(&w, anglesOf(t));
    if (t->moveType == MOVE_PHYSICS) {
        veskNetMsg_PutU32(&w, t->moveInfo.physics.flags);
        veskSync_PutVec(&w, t->moveInfo.physics.velocity);
        // Angular velocity is left out for an attached thing. The handler decides from the attach
        // flags it has just read, so this test and the one there must stay the same.
        if (!t->attachFlags) veskSync_PutVec(&w, t->moveInfo.physics.angularVelocity);
    }
    if (t->type == THING_PLAYER) veskNetMsg_PutF32(&w, t->typeInfo.actor.headAngles.x);
    veskSync_End(&w, NETMSG_THINGPOS, target, NETMSG_MODE_ALL, reliable);
}

int veskSync_HandleThingPos(tNetMsg* msg) {
    // With no level open there is nothing to move, and the message counts as handled, not as
    // refused.
    if (!veskMain_levelOpen) return 1;
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0;
    int16_t attach = 0, sectorIndex = -1;
    tVector3 pos, angles, vel{}, angVel{};
    uint32_t physFlags = 0;
    float headPitch = 0.0f;
    stdBinReader_I32(&r, &id);
    // The thing must be found before the rest is read, because its move type and type decide which
    // fields follow. If they differ from the sender's, the length test below refuses the body.
    tThing* t = veskThing_GetById(id);
    if (!t || !t->sector || !veskSync_MayChange(msg, t)) return 0;
    stdBinReader_I16(&r, &attach);
    stdBinReader_I16(&r, &sectorIndex);
    if (!veskSync_ReadVec(&r, &pos) || !veskSync_ReadVec(&r, &angles)) return 0;
    const bool physics = t->moveType == MOVE_PHYSICS;
    if (physics) {
        stdBinReader_U32(&r, &physFlags);
        if (!veskSync_ReadVec(&r, &vel)) return 0;
        if (!attach && !veskSync_ReadVec(&r, &angVel)) return 0;
    }
    if (t->type == THING_PLAYER && !stdBinReader_F32(&r, &headPitch)) return 0;
    if (!veskSync_Done(&r) || !veskSync_Finite(headPitch)) return 0;
    tSector* sector = veskSync_Sector(sectorIndex);
    if (!sector) return 0;

    // This handler can release a thing but does not attach one: the surface, face or carrier is
    // not in this body and comes with the attachment message.
    if (!attach && t->attachFlags) veskThing_Detach(t);
    gfxMatrix_BuildAngles(&t->orient, &angles);
    if (physics) {
        t->moveInfo.physics.flags = physFlags;
        t->moveInfo.physics.velocity = vel;
        // An attached thing's message carries no angular velocity, so the old value is cleared
        // instead of being left to go on turning the thing.
        t->moveInfo.physics.angularVelocity = attach ? tVector3{} : angVel;
        // A physics thing is handed to the blending code with its new position and sector, whereas
        // the branch below places the thing directly.
        veskPhysics_BlendPosition(t, &pos, sector);
    } else {
        t->pos = pos;
        veskThing_MoveToSector(t, sector, 0);
    }
    if (t->type == THING_PLAYER) {
        const tVector3 head = {headPitch, 0.0f, 0.0f};
        veskActor_SetHeadAngles(t, &head);
    }
    return 1;
}

// ---- State ----

void veskSync_SendThingState(tThing* t, int target, uint32_t modes) {
    tNetWriter w;
    if (!t || !veskSync_Begin(&w, modes)) return;
    if (t->moveType == MOVE_PHYSICS && (t->moveInfo.physics.flags & kPhysicsNotSent)) return;
    veskNetMsg_PutI32(&w, t->thingId);
    veskNetMsg_PutU32(&w, t->gameFlags);
    veskNetMsg_PutI32(&w, (int32_t)t->lifetime);
    veskNetMsg_PutI16(&w, veskSync_SectorIndex(t->sector));
    veskNetMsg_PutI16(&w, (int16_t)t->collideType);
    veskSync_PutVec(&w, t->pos);
    veskNetMsg_PutU32(&w, t->flags);
    veskNetMsg_PutI32(&w, t->render.geometryMode);
    // The two modes are put in whenever the thing has a puppet class, with zeros when it has no
    // puppet. The handler tests the class alone, so leaving them out for a missing puppet would
    // shift all that follows.
    if (t->puppetClass) {
        veskNetMsg_PutI16(&w, (int16_t)(t->puppet ? t->puppet->armedMode : 0));
        veskNetMsg_PutI16(&w, (int16_t)(t->puppet ? t->puppet->moveMode : 0));
    }
    veskNetMsg_PutF32(&w, t->light);
    if (isActorType(t->type)) veskNetMsg_PutU32(&w, t->typeInfo.actor.typeFlags);
    if (t->type == THING_WEAPON) veskNetMsg_PutU32(&w, t->typeInfo.weapon.typeFlags);
    if (t->type == THING_ITEM) {
        const tItemInfo& it = t->typeInfo.item;
        veskNetMsg_PutU32(&w, it.typeFlags);
        if (it.typeFlags & ITEM_BACKPACK) {
            // The count is held between 0 and the size of the pair array before it is used: -2
            // sends no pairs, and a count above the maximum sends the maximum. The loop therefore
            // stays inside the array, and the handler gets a count it accepts.
            const int n = it.numPairs < 0                    ? 0
                          : it.numPairs > VESKITEM_MAX_PAIRS ? VESKITEM_MAX_PAIRS
                                                             : it.numPairs;
            veskNetMsg_PutI16(&w, (int16_t)n);
            for (int i = 0; i < n; ++i) {
                veskNetMsg_PutI16(&w, it.pairs[i].bin);
                veskNetMsg_PutF32(&w, it.pairs[i].value);
            }
        }
    }
    if (t->moveType == MOVE_PHYSICS) veskNetMsg_PutU32(&w, t->moveInfo.physics.flags);
    veskSync_End(&w, NETMSG_THINGSTATE, target, modes, 1);
}

int veskSync_HandleThingState(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0, lifetime = 0, geo = 0;
    uint32_t gameFlags = 0, flags = 0, typeFlags = 0, physFlags = 0;
    int16_t sectorIndex = -1, collide = 0, armed = 0, move = 0, numPairs = 0;
    tVector3 pos;
    float light = 0.0f;
    tBackpackPair pairs[VESKITEM_MAX_PAIRS] = {};
    stdBinReader_I32(&r, &id);
    tThing* t = veskThing_GetById(id);
    if (!t || !t->sector || !veskSync_MayChange(msg, t)) return 0;
    stdBinReader_U32(&r, &gameFlags);
    stdBinReader_I32(&r, &lifetime);
    stdBinReader_I16(&r, &sectorIndex);
    stdBinReader_I16(&r, &collide);
    if (!veskSync_ReadVec(&r, &pos)) return 0;
    stdBinReader_U32(&r, &flags);
    stdBinReader_I32(&r, &geo);
    // These reads depend on the local thing having a puppet class, just as the builder's did.
    // Their failures are not tested here but by veskSync_Done before anything is changed.
    if (t->puppetClass) stdBinReader_I16(&r, &armed), stdBinReader_I16(&r, &move);
    stdBinReader_F32(&r, &light);
    const bool hasTypeFlags =
        isActorType(t->type) || t->type == THING_WEAPON || t->type == THING_ITEM;
    if (hasTypeFlags) stdBinReader_U32(&r, &typeFlags);
    if (t->type == THING_ITEM && (typeFlags & ITEM_BACKPACK)) {
        // Each pair is six bytes: a count beyond the bag or the body is refused.
        if (!stdBinReader_I16(&r, &numPairs) || numPairs < 0 || numPairs > VESKITEM_MAX_PAIRS ||
            !stdBinReader_Fits(&r, numPairs, 6))
            return 0;
        for (int i = 0; i < numPairs; ++i) {
            stdBinReader_I16(&r, &pairs[i].bin);
            stdBinReader_F32(&r, &pairs[i].value);
            // The bin number will index an inventory, so one bad bin refuses the whole message.
            // The pairs are still in a local array at this point and the item has not been
            // touched.
            if (pairs[i].bin < 0 || pairs[i].bin >= VESKINVENTORY_NUM_BINS) return 0;
        }
    }
    if (t->moveType == MOVE_PHYSICS) stdBinReader_U32(&r, &physFlags);
    // Collide types run from 0 to 3 and geometry modes from 0 to 4, both ends included. This is
    // the last test of the body itself, and the sector is looked up next, so a refusal up to there
    // leaves the thing as it was.
    if (!veskSync_Done(&r) || collide < 0 || collide > 3 || geo < 0 || geo > 4 ||
        !veskSync_Finite(light))
        return 0;
    tSector* sector = veskSync_Sector(sectorIndex);
    if (!sector) return 0;

    t->gameFlags = gameFlags;
    t->lifetime = (uint32_t)lifetime;
    t->collideType = collide;
    t->pos = pos;
    veskThing_MoveToSector(t, sector, 0);
    const uint32_t was = t->flags;
    // The remote mark tells how this machine regards the thing, so it is kept from the local flags
    // whatever the sender's copy says. Taking the sender's bit could turn a remote thing into a
    // local one.
    const uint32_t now = (flags & ~THINGF_REMOTE) | (was & THINGF_REMOTE);
    // A remote player whose dead flag goes from set to clear has come back, so it is restored
    // here. The old and new flags are both needed to see the change, and the new ones are stored
    // afterwards, which makes the message's flags the final word.
    if (t->type == THING_PLAYER && t != V.localThing && (was & THINGF_DEAD) && !(now & THINGF_DEAD))
        veskPlayer_RestoreAfterDeath(t);
    // On a client, an item that stops being frozen has come back into play, and its scripts are
    // told so. This applies only to items that have a spawn sector and respawn in network games.
    // The item still holds its old flags while the message is sent.
    if (V.multiplayer && !V.isHost && t->type == THING_ITEM && (was & THINGF_FROZEN) &&
        !(now & THINGF_FROZEN) && t->typeInfo.item.spawnSector &&
        (t->typeInfo.item.typeFlags & ITEM_RESPAWNS_MULTI))
        veskCog_SendMessageToThing(t, nullptr, COGMSG_RESPAWN);
    t->flags = now;
    t->render.geometryMode = geo;
    if (t->puppetClass) {
        veskPuppet_SetArmedMode(t, armed);
        veskPuppet_SetMoveMode(t, move);
    }
    t->light = light;
    if (isActorType(t->type)) t->typeInfo.actor.typeFlags = typeFlags;
    if (t->type == THING_WEAPON) t->typeInfo.weapon.typeFlags = typeFlags;
    if (t->type == THING_ITEM) {
        t->typeInfo.item.typeFlags = typeFlags;
        if (typeFlags & ITEM_BACKPACK) {
            t->typeInfo.item.numPairs = numPairs;
            // The whole array is copied, not just the pairs received. The local array began as
            // zeros, so entries past the count do not keep values from an earlier state.
            memcpy(t->typeInfo.item.pairs, pairs, sizeof pairs);
        }
    }
    if (t->moveType == MOVE_PHYSICS) t->moveInfo.physics.flags = physFlags;
    return 1;
}

// ---- Sounds, keyframes, models ----

void veskSync_SendPlaySound(tThing* thing, const tVector3* pos, tSound* sound, float a, float b,
                            uint32_t flags, int channelId, int target, uint32_t modes) {
    tNetWriter w;
    if (!sound || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutU32(&w, flags);
    veskNetMsg_PutF32(&w, a);
    veskNetMsg_PutF32(&w, b);
    veskNetMsg_PutI16(&w, soundIndex(sound));
    // The flags choose one of three layouts: a thing id, a position, or neither. Attached wins
    // when both flags are set, and the handler tests them in the same order.
    if (flags & SOUNDF_ATTACHED)
        veskNetMsg_PutI32(&w, thing ? thing->thingId : -1);
    else if (flags & SOUNDF_POSITIONED)
        veskSync_PutVec(&w, pos ? *pos : tVector3{});
    veskNetMsg_PutI32(&w, channelId);
    veskSync_End(&w, NETMSG_PLAYSOUND, target, modes, 0);
}

int veskSync_HandlePlaySound(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint32_t flags = 0;
    float a = 0, b = 0;
    int16_t si = -1;
    int32_t thingId = -1, channelId = 0;
    tVector3 pos{};
    stdBinReader_U32(&r, &flags);
    stdBinReader_F32(&r, &a);
    stdBinReader_F32(&r, &b);
    stdBinReader_I16(&r, &si);
    if (flags & SOUNDF_ATTACHED)
        stdBinReader_I32(&r, &thingId);
    else if ((flags & SOUNDF_POSITIONED) && !veskSync_ReadVec(&r, &pos))
        return 0;
    stdBinReader_I32(&r, &channelId);
    if (!veskSync_Done(&r) || !veskSync_Finite(a) || !veskSync_Finite(b)) return 0;
    tSound* sound = soundAt(si);
    if (!sound) return 0;
    tSoundChannel* ch = nullptr;
    if (flags & SOUNDF_ATTACHED) {
        tThing* t = veskThing_GetById(thingId);
        // This also catches an id that names nothing, since veskSync_MayChange refuses null, so
        // the mixer is given an existing thing.
        if (!veskSync_MayChange(msg, t)) return 0;
        ch = veskSoundMixer_PlayAtThing(sound, t, 1.0f, a, b, flags);
    } else if (flags & SOUNDF_POSITIONED) {
        ch = veskSoundMixer_PlayAtPos(sound, &pos, nullptr, 1.0f, a, b, flags);
    } else {
        ch = veskSoundMixer_Play(sound, a, b, flags);
    }
    // The channel takes the sender's channel id, the number by which a later stop message names
    // the sound. No channel means that nothing was played, and the message still counts as
    // handled.
    if (ch) ch->networkId = channelId;
    return 1;
}

void veskSync_SendPlaySoundMode(tThing* thing, int mode, int channelId, float fraction) {
    tNetWriter w;
    if (!thing || !veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    veskNetMsg_PutI32(&w, thing->thingId);
    veskNetMsg_PutI32(&w, channelId);
    veskNetMsg_PutF32(&w, fraction);
    veskNetMsg_PutI16(&w, (int16_t)mode);
    veskSync_End(&w, NETMSG_PLAYSOUNDMODE, -1, NETMSG_MODE_ALL, 0);
}

int veskSync_HandlePlaySoundMode(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0, channelId = 0;
    float fraction = 0;
    int16_t mode = 0;
    stdBinReader_I32(&r, &id);
    stdBinReader_I32(&r, &channelId);
    stdBinReader_F32(&r, &fraction);
    stdBinReader_I16(&r, &mode);
    if (!veskSync_Done(&r) || !veskSync_Finite(fraction) || mode < 0 || mode > kMaxSoundMode)
        return 0;
    tThing* t = veskThing_GetById(id);
    if (!veskSync_MayChange(msg, t)) return 0;
    // The sign of the fraction selects the method: zero or more is passed on to pick the sound, as
    // with 0.25, and a negative value leaves the choice to chance on this machine.
    tSoundChannel* ch = fraction >= 0.0f ? veskSoundClass_PlayModeFraction(t, mode, fraction)
                                         : veskSoundClass_PlayModeRandom(t, mode);
    if (ch) ch->networkId = channelId;
    return 1;
}

void veskSync_SendStopSound(int channelId, float fade, int target, uint32_t modes) {
    tNetWriter w;
    if (!veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI32(&w, channelId);
    veskNetMsg_PutF32(&w, fade);
    veskSync_End(&w, NETMSG_STOPSOUND, target, modes, 1);
}

int veskSync_HandleStopSound(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t channelId = 0;
    float fade = 0;
    stdBinReader_I32(&r, &channelId);
    stdBinReader_F32(&r, &fade);
    if (!veskSync_Done(&r) || !veskSync_Finite(fade)) return 0;
    tSoundChannel* ch = veskSoundMixer_GetById(channelId);
    // The sound may have ended here before the message came, so a missing channel is a normal case
    // and not a refusal.
    if (!ch) return 1;
    // A positive fade lowers the volume to zero over that time. Zero or a negative value stops the
    // channel at once.
    if (fade > 0.0f)
        veskSoundMixer_FadeVolume(ch, 0.0f, fade);
    else
        veskSoundMixer_StopChannel(ch);
    return 1;
}

namespace {

// The track of the thing's puppet that carries the network id, or -1.
int trackById(const tThing* t, uint32_t trackId) {
    const tPuppet* p = t->render.puppet;
    if (!p) return -1;
    for (int i = 0; i < PUPPET_MAX_TRACKS; ++i)
        if (p->tracks[i].flags && p->tracks[i].ownerWord == trackId) return i;
    return -1;
}

// Takes the result of a play call as it is: a track number outside the array, such as -1 when
// nothing was played, leaves the puppet alone. The id stored here is what trackById looks for when
// a stop message arrives.
void tagTrack(tThing* t, int track, uint32_t trackId) {
    if (track >= 0 && track < PUPPET_MAX_TRACKS && t->render.puppet)
        t->render.puppet->tracks[track].ownerWord = trackId;
}

} // namespace

void veskSync_SendPlayKey(tThing* t, int keyframe, uint32_t flags, int priority, int trackId,
                          int target, uint32_t modes) {
    tNetWriter w;
    if (!t || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI32(&w, t->thingId);
    veskNetMsg_PutI32(&w, keyframe);
    veskNetMsg_PutI16(&w, (int16_t)priority);
    veskNetMsg_PutU32(&w, flags);
    veskNetMsg_PutI32(&w, trackId);
    veskSync_End(&w, NETMSG_PLAYKEY, target, modes, 0);
}

int veskSync_HandlePlayKey(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0, key = -1, trackId = 0;
    int16_t priority = 0;
    uint32_t flags = 0;
    stdBinReader_I32(&r, &id);
    stdBinReader_I32(&r, &key);
    stdBinReader_I16(&r, &priority);
    stdBinReader_U32(&r, &flags);
    stdBinReader_I32(&r, &trackId);
    if (!veskSync_Done(&r)) return 0;
    tThing* t = veskThing_GetById(id);
    // Keyframes travel by 16-bit index in a 32-bit field, so the range is tested before the
    // lookup. Values such as -1 or 0x10000 give no keyframe and the message is refused below.
    tKeyframe* kf = key >= 0 && key <= 0xFFFF ? veskPuppet_GetKeyframe(key) : nullptr;
    if (!t || !t->render.puppet || !kf || !veskSync_MayChange(msg, t)) return 0;
    // The second priority is derived from the first and is not sent: a priority of 3 plays the key
    // with 3 and 5.
    const int track =
        veskPuppet_PlayKey(t->render.puppet, kf, priority, priority + 2, flags, nullptr);
    tagTrack(t, track, (uint32_t)trackId);
    return 1;
}

void veskSync_SendPuppetMode(tThing* t, int submode, uint32_t trackId, int target, uint32_t modes) {
    tNetWriter w;
    if (!t || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI32(&w, t->thingId);
    veskNetMsg_PutU32(&w, trackId);
    veskNetMsg_PutI16(&w, (int16_t)submode);
    veskSync_End(&w, NETMSG_PUPPETMODE, target, modes, 0);
}

int veskSync_HandlePuppetMode(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0;
    uint32_t trackId = 0;
    int16_t submode = 0;
    stdBinReader_I32(&r, &id);
    stdBinReader_U32(&r, &trackId);
    stdBinReader_I16(&r, &submode);
    if (!veskSync_Done(&r) || submode < 0 || submode > kMaxSubmode) return 0;
    tThing* t = veskThing_GetById(id);
    if (!veskSync_MayChange(msg, t)) return 0;
    // The submode is played first, as an argument, and the track it returns is then marked with
    // the sender's id. The marking accepts a failed play, so no separate test is needed.
    tagTrack(t, veskPuppet_PlaySubmode(t, submode, nullptr), trackId);
    return 1;
}

void veskSync_SendStopKey(tThing* t, int trackId, float fade, int target, uint32_t modes) {
    tNetWriter w;
    if (!t || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI32(&w, t->thingId);
    veskNetMsg_PutI32(&w, trackId);
    veskNetMsg_PutF32(&w, fade);
    veskSync_End(&w, NETMSG_STOPKEY, target, modes, 1);
}

int veskSync_HandleStopKey(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0, trackId = 0;
    float fade = 0;
    stdBinReader_I32(&r, &id);
    stdBinReader_I32(&r, &trackId);
    stdBinReader_F32(&r, &fade);
    if (!veskSync_Done(&r) || !veskSync_Finite(fade)) return 0;
    tThing* t = veskThing_GetById(id);
    if (!veskSync_MayChange(msg, t)) return 0;
    const int track = trackById(t, (uint32_t)trackId);
    // A track that has already ended or was not started here is passed over, and the message still
    // succeeds.
    if (track >= 0) veskPuppet_StopKey(t->render.puppet, track, fade);
    return 1;
}

void veskSync_SendSetModel(tThing* t, int target) {
    tNetWriter w;
    tModel* model = t ? shownModel(t) : nullptr;
    // A thing whose render object does not show a model has nothing to name, so no message is
    // built for it.
    if (!model || !veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    veskNetMsg_PutI32(&w, t->thingId);
    putModelName(&w, model);
    veskSync_End(&w, NETMSG_SETMODEL, target, NETMSG_MODE_ALL, 1);
}

int veskSync_HandleSetModel(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0;
    char name[kModelName];
    bool plain = false;
    stdBinReader_I32(&r, &id);
    if (!readModelName(&r, name, &plain) || !veskSync_Done(&r) || !plain) return 0;
    tThing* t = veskThing_GetById(id);
    if (!veskSync_MayChange(msg, t)) return 0;
    // The model is loaded before the thing is changed, so a name that cannot be loaded leaves the
    // old model in place.
    tModel* model = veskModel_Load(name, 0);
    if (!model) return 0;
    veskThing_SetModel(t, model);
    return 1;
}

// ---- Fire, damage, death ----

void veskSync_SendFireProjectile(tThing* shooter, tTemplate* projectile, const tVector3* aim,
                                 const tVector3* firePos, tSound* sound, int submode, float scale,
                                 uint32_t scaleFlags, float advance, int projectileId, int target,
                                 uint32_t modes, int userData) {
    tNetWriter w;
    if (!shooter || !projectile || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI32(&w, shooter->thingId);
    veskNetMsg_PutI16(&w, (int16_t)scaleFlags);
    veskNetMsg_PutI16(&w, templateIndex(projectile));
    veskNetMsg_PutI16(&w, soundIndex(sound));
    veskNetMsg_PutI16(&w, (int16_t)submode);
    // The firing position goes before the aim, although the arguments come the other way round.
    // Without a position the shooter's own is used, and without an aim a zero vector is sent.
    veskSync_PutVec(&w, firePos ? *firePos : shooter->pos);
    veskSync_PutVec(&w, aim ? *aim : tVector3{});
    veskNetMsg_PutF32(&w, scale);
    veskNetMsg_PutF32(&w, advance);
    veskNetMsg_PutI32(&w, projectileId);
    if (userData) veskNetMsg_PutU32(&w, (uint32_t)userData);
    // Nonzero user data picks the second message id and adds four bytes at the end. The id alone
    // tells the handler whether to read them, so the test here must match the one on the line
    // above.
    veskSync_End(&w, userData ? NETMSG_FIREPROJECTILE2 : NETMSG_FIREPROJECTILE, target, modes, 0);
}

namespace {

// Serves both fire messages, which differ only in the trailing user data.
int handleFire(tNetMsg* msg, bool withData) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t shooterId = 0, projectileId = 0;
    int16_t flags = 0, ti = -1, si = -1, submode = -1;
    tVector3 pos, aim;
    float scale = 0, advance = 0;
    uint32_t data = 0;
    stdBinReader_I32(&r, &shooterId);
    stdBinReader_I16(&r, &flags);
    stdBinReader_I16(&r, &ti);
    stdBinReader_I16(&r, &si);
    stdBinReader_I16(&r, &submode);
    if (!veskSync_ReadVec(&r, &pos) || !veskSync_ReadVec(&r, &aim)) return 0;
    stdBinReader_F32(&r, &scale);
    stdBinReader_F32(&r, &advance);
    stdBinReader_I32(&r, &projectileId);
    if (withData) stdBinReader_U32(&r, &data);
    // The submode may be -1 for none or lie between 0 and 44. Other negative values are refused,
    // so they cannot be mistaken for none further on.
    if (!veskSync_Done(&r) || !veskSync_Finite(scale) || !veskSync_Finite(advance) ||
        (submode != -1 && (submode < 0 || submode > kMaxSubmode)))
        return 0;
    // The new projectile will carry an id chosen by the sender, so a client may use only ids of
    // its own slot. Otherwise it could give its projectile an id belonging to another player's
    // things.
    if (!veskSync_SenderOwnsId(msg, projectileId)) return 0;
    tThing* shooter = veskThing_GetById(shooterId);
    tTemplate* templ = templateAt(ti);
    if (!shooter || !templ || templ->type == THING_FREE || !veskSync_MayChange(msg, shooter))
        return 0;
    tThing* p = veskWeapon_FireLocal(shooter, templ, &aim, &pos, soundAt(si), submode, scale,
                                     (uint16_t)flags, advance, 0);
    // The projectile is made locally and then takes the sender's id, so later messages about it
    // find the same thing here. The remote mark is set with it. Firing may make nothing, and the
    // message still counts as handled.
    if (p) {
        p->thingId = projectileId;
        p->flags |= THINGF_REMOTE;
        p->userData = withData ? (float)data : 0.0f;
    }
    return 1;
}

} // namespace

int veskSync_HandleFireProjectile(tNetMsg* msg) {
    return handleFire(msg, false);
}

int veskSync_HandleFireProjectile2(tNetMsg* msg) {
    return handleFire(msg, true);
}

void veskSync_SendDeath(tThing* thing, tThing* killer, int kind, int target, uint32_t modes) {
    tNetWriter w;
    if (!thing || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI32(&w, thing->thingId);
    veskNetMsg_PutI32(&w, killer ? killer->thingId : -1);
    veskNetMsg_PutU8(&w, (uint8_t)kind);
    veskSync_End(&w, NETMSG_DEATH, target, modes, 1);
}

int veskSync_HandleDeath(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0, killerId = -1;
    uint8_t kind = 0;
    stdBinReader_I32(&r, &id);
    stdBinReader_I32(&r, &killerId);
    stdBinReader_U8(&r, &kind);
    if (!veskSync_Done(&r)) return 0;
    tThing* t = veskThing_GetById(id);
    if (!t) return 0;
    // A peer reports only its own player's death; the host reports any.
    if (!veskSync_FromHost(msg)) {
        const int slot = veskPlayer_GetSlotById((uint32_t)msg->sender);
        if (slot < 0 || veskPlayer_aSlots[slot].thing != t) return 0;
    }
    // A killer that cannot be found is treated like no killer. The death is still carried out.
    tThing* killer = killerId == -1 ? nullptr : veskThing_GetById(killerId);
    // Kind 1 ends a player through the player code, and the other kinds go through the actor code
    // with the killer. A thing of another type is left as it is, though the answer is still 1.
    if (t->type == THING_PLAYER && kind == 1)
        veskPlayer_Die(t);
    else if (t->type == THING_ACTOR || t->type == THING_PLAYER)
        veskActor_Kill(t, killer, 0);
    return 1;
}

void veskSync_SendDamage(tThing* thing, tThing* attacker, float damage, int damageClass, int target,
                         uint32_t modes) {
    tNetWriter w;
    if (!thing || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI32(&w, thing->thingId);
    veskNetMsg_PutI32(&w, attacker ? attacker->thingId : -1);
    veskNetMsg_PutF32(&w, damage);
    veskNetMsg_PutI16(&w, (int16_t)damageClass);
    veskSync_End(&w, NETMSG_DAMAGE, target, modes, 1);
}

int veskSync_HandleDamage(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0, attackerId = -1;
    float damage = 0;
    int16_t cls = 0;
    stdBinReader_I32(&r, &id);
    stdBinReader_I32(&r, &attackerId);
    stdBinReader_F32(&r, &damage);
    stdBinReader_I16(&r, &cls);
    if (!veskSync_Done(&r) || !veskSync_Finite(damage)) return 0;
    // Damage is taken from the host alone, and only in a network game. In a single-player game
    // veskSync_FromHost would answer 1, so the first test is what refuses the message there.
    if (!V.multiplayer || !veskSync_FromHost(msg)) return 0;
    tThing* t = veskThing_GetById(id);
    if (!t) return 0;
    tThing* attacker = attackerId == -1 ? nullptr : veskThing_GetById(attackerId);
    // Without an attacker, or with one that is not found, the thing itself is named as the source.
    veskThing_Damage(t, attacker ? attacker : t, damage, (uint16_t)cls);
    return 1;
}

// ---- Attachment, path moves ----

void veskSync_SendAttachment(tThing* t, int target, uint32_t modes, int reliable) {
    tNetWriter w;
    if (!t || !veskSync_Begin(&w, modes)) return;
    const uint32_t a = t->attachFlags;
    veskNetMsg_PutI32(&w, t->thingId);
    veskNetMsg_PutI16(&w, (int16_t)a);
    // The layout follows the first match in the order surface, face, thing. The handler tests the
    // bits in the same order, so flags with several of them set are still read as they were
    // written.
    if (a & ATTACH_SURFACE) {
        const tSurface* s = t->attachedTo.surface;
        veskNetMsg_PutI16(&w, s ? (int16_t)s->index : (int16_t)-1);
    } else if (a & (ATTACH_FACE | ATTACH_THING)) {
        const tThing* c = t->attachedTo.thing;
        veskNetMsg_PutI32(&w, c ? c->thingId : -1);
        if (a & ATTACH_FACE) {
            const tModel* m = c ? shownModel(c) : nullptr;
            int face = -1;
            if (m && t->attachFace && m->numGeosets) {
                const tModelGeoset& gs = m->geosets[0];
                // The face is sent as a number counted through the meshes of the first geoset.
                // With meshes of 10 and 6 faces, the third face of the second mesh is 10 + 2 = 12.
                // A face that is in none of them stays -1, which the handler refuses.
                for (uint32_t mi = 0, base = 0; mi < gs.numMeshes && face < 0; ++mi) {
                    const tModelMesh& mesh = gs.meshes[mi];
                    if (t->attachFace >= mesh.faces && t->attachFace < mesh.faces + mesh.numFaces)
                        face = (int)(base + (t->attachFace - mesh.faces));
                    base += mesh.numFaces;
                }
            }
            veskNetMsg_PutI16(&w, (int16_t)face);
        } else {
            veskSync_PutVec(&w, t->attachOffset);
        }
    }
    veskSync_End(&w, NETMSG_ATTACH, target, modes, reliable);
}

int veskSync_HandleAttachment(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0, carrierId = -1;
    int16_t a = 0, surfaceIndex = -1, face = -1;
    tVector3 offset{};
    stdBinReader_I32(&r, &id);
    stdBinReader_I16(&r, &a);
    const uint32_t flags = (uint16_t)a;
    if (flags & ATTACH_SURFACE)
        stdBinReader_I16(&r, &surfaceIndex);
    else if (flags & (ATTACH_FACE | ATTACH_THING)) {
        stdBinReader_I32(&r, &carrierId);
        if (flags & ATTACH_FACE)
            stdBinReader_I16(&r, &face);
        else if (!veskSync_ReadVec(&r, &offset))
            return 0;
    }
    if (!veskSync_Done(&r)) return 0;
    tThing* t = veskThing_GetById(id);
    if (!veskSync_MayChange(msg, t)) return 0;
    if (flags & ATTACH_SURFACE) {
        // A surface index has to be widened without its sign, so that bit 15 still names the
        // static world, while -1 must stay -1 to be refused as no surface.
        tSurface* s = veskSync_Surface(surfaceIndex == -1 ? -1 : (uint16_t)surfaceIndex);
        if (!s) return 0;
        veskThing_AttachToSurface(t, s, 1);
    } else if (flags & (ATTACH_FACE | ATTACH_THING)) {
        tThing* c = veskThing_GetById(carrierId);
        // A thing cannot be its own carrier, which would make it follow itself.
        if (!c || c == t) return 0;
        if (flags & ATTACH_FACE) {
            const tModel* m = shownModel(c);
            if (!m || !m->numGeosets || face < 0) return 0;
            const tModelGeoset& gs = m->geosets[0];
            tFace* f = nullptr;
            for (uint32_t mi = 0, base = 0; mi < gs.numMeshes && !f; ++mi) {
                const tModelMesh& mesh = gs.meshes[mi];
                // This undoes the builder's count. For face 12 and meshes of 10 and 6 faces, 12 is
                // not below 10, so base becomes 10; then 12 is below 16 and the face is number 2
                // of the second mesh. A number past the last mesh finds nothing and is refused.
                if ((uint32_t)face < base + mesh.numFaces) f = &mesh.faces[face - base];
                base += mesh.numFaces;
            }
            if (!f) return 0;
            veskThing_AttachToFace(t, c, f, nullptr, 1);
        } else {
            veskThing_AttachToThing(t, c);
            // The offset is stored after the attach call, so the sender's value replaces whatever
            // that call has worked out from the local positions.
            t->attachOffset = offset;
        }
    } else if (t->attachFlags) {
        veskThing_Detach(t);
        return 1;
    }
    // The sender's flags replace those set by the attach call, but only if the thing really is
    // attached. Setting them on a free thing would claim an attachment with no target.
    if (t->attachFlags) t->attachFlags = flags;
    return 1;
}

namespace {

// The frame number of the last path move applied to each thing slot.
struct PathStamp {
    // Holds the thing id plus one, so that 0 can mark an unused entry: the array starts as zeros,
    // and thing id 0 is stored as 1.
    int32_t thingId;
    uint32_t frame;
};
PathStamp g_pathStamps[64];

} // namespace

void veskSync_SendPathMove(tThing* t, int goalFrame, float speed, int kind, int target,
                           uint32_t modes) {
    tNetWriter w;
    if (!t || t->moveType != MOVE_PATH || !t->type || !t->sector || !veskSync_Begin(&w, modes))
        return;
    veskNetMsg_PutI32(&w, kind);
    veskNetMsg_PutI32(&w, t->thingId);
    // The sender's frame count orders the moves of one thing, so that the handler can drop one
    // that is older than the last it applied.
    veskNetMsg_PutU32(&w, veskMain_frameCount);
    veskNetMsg_PutI16(&w, veskSync_SectorIndex(t->sector));
    veskSync_PutVec(&w, t->pos);
    veskSync_PutVec(&w, anglesOf(t));
    veskNetMsg_PutI16(&w, (int16_t)goalFrame);
    veskNetMsg_PutF32(&w, speed);
    veskSync_End(&w, NETMSG_PATHMOVE, target, modes, 1);
}

int veskSync_HandlePathMove(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t kind = 0, id = 0;
    uint32_t frame = 0;
    int16_t sectorIndex = -1, goal = 0;
    tVector3 pos, angles;
    float speed = 0;
    stdBinReader_I32(&r, &kind);
    stdBinReader_I32(&r, &id);
    stdBinReader_U32(&r, &frame);
    stdBinReader_I16(&r, &sectorIndex);
    if (!veskSync_ReadVec(&r, &pos) || !veskSync_ReadVec(&r, &angles)) return 0;
    stdBinReader_I16(&r, &goal);
    stdBinReader_F32(&r, &speed);
    if (!veskSync_Done(&r) || kind < 0 || kind > 2 || !veskSync_Finite(speed)) return 0;
    tThing* t = veskThing_GetById(id);
    if (!t || t->moveType != MOVE_PATH || !veskSync_MayChange(msg, t)) return 0;
    tSector* sector = veskSync_Sector(sectorIndex);
    if (!sector) return 0;
    // Kind 0 moves to a frame, kind 1 skips to it and kind 2 stops. A stop has no goal, so its
    // frame number is not tested, while for the others it must index the thing's frames.
    if (kind != 2 && (goal < 0 || (uint32_t)goal >= t->moveInfo.path.numFrames)) return 0;
    PathStamp* stamp = nullptr;
    for (PathStamp& s : g_pathStamps)
        if (s.thingId == id + 1) stamp = &s;
    // With no entry for this thing the first unused one is taken. When all 64 are in use there is
    // no stamp, and the move is applied without a test of its age.
    if (!stamp)
        for (PathStamp& s : g_pathStamps)
            if (!s.thingId) {
                stamp = &s;
                break;
            }
    // A move older than the last one applied is dropped but counts as handled: with frame 500
    // stored, 480 is ignored and 500 or later is carried out. This test has to come before the
    // stamp is updated and the thing is moved.
    if (stamp && stamp->thingId == id + 1 && frame < stamp->frame) return 1;
    if (stamp) stamp->thingId = id + 1, stamp->frame = frame;
    // The thing is first put where the sender had it, then the path command runs, so the leg
    // starts from the same point on both machines.
    t->pos = pos;
    gfxMatrix_BuildAngles(&t->orient, &angles);
    veskThing_MoveToSector(t, sector, 1);
    if (kind == 0)
        veskTrackThing_MoveToFrame(t, goal, speed);
    else if (kind == 1)
        veskTrackThing_SkipToFrame(t, goal, speed);
    else
        veskTrackThing_Stop(t);
    return 1;
}

// ---- Items, creation, removal ----

void veskSync_SendTakeItem(tThing* item, tThing* taker, uint32_t modes) {
    if (!item) return;
    // The host, or a single-player game, decides at once and takes the item. A client only sends a
    // request to the host and does not touch the item; its own take happens when the grant
    // arrives.
    if (!V.multiplayer || V.isHost) {
        veskItem_Take(item, taker, 1);
        return;
    }
    tNetWriter w;
    if (!veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI32(&w, item->thingId);
    veskNetMsg_PutI32(&w, taker ? taker->thingId : -1);
    veskSync_End(&w, NETMSG_TAKEITEM, (int)veskNetMsg_hostId, modes, 1);
}

int veskSync_HandleTakeItem(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t itemId = 0, takerId = -1;
    stdBinReader_I32(&r, &itemId);
    stdBinReader_I32(&r, &takerId);
    if (!veskSync_Done(&r)) return 0;
    // One handler serves both directions. The message id tells the host's grant from a member's
    // request, and the two have different permission rules.
    const bool grant = msg->id == NETMSG_TAKEITEM2;
    // Only the host grants an item.
    if (grant && !veskSync_FromHost(msg)) return 0;
    tThing* item = veskThing_GetById(itemId);
    tThing* taker = takerId == -1 ? nullptr : veskThing_GetById(takerId);
    // A member takes items for its own player only.
    if (!grant && !veskSync_MayChange(msg, taker)) return 0;
    // The sender is copied out before any message is built, since building one may overwrite the
    // record it came in.
    const int sender = msg->sender;
    // When a member asks for an item that the host no longer has, the host tells that member to
    // remove its copy. A grant for an unknown item is refused, as there is nothing to take.
    if (!item) {
        if (!grant && V.isHost) veskSync_SendDestroyThing(itemId, sender);
        return grant ? 0 : 1;
    }
    if (grant) {
        veskItem_Take(item, taker, 1);
        return 1;
    }
    // A request for something that is not an item, or for an item that is frozen or marked for
    // removal, ends quietly with no grant.
    if (item->type != THING_ITEM || (item->flags & (THINGF_FROZEN | THINGF_REMOVE))) return 1;
    tNetWriter w;
    veskNetMsg_Begin(&w, &M);
    veskNetMsg_PutI32(&w, itemId);
    veskNetMsg_PutI32(&w, takerId);
    // The grant is sent to all before the host takes the item itself, so messages that come out of
    // the take are sent after it. The ids come from locals because the record may be the one this
    // request arrived in.
    if (veskNetMsg_End(&w, NETMSG_TAKEITEM2)) veskNetMsg_Send(&M, -1, NETMSG_MODE_NET, 1);
    veskItem_Take(item, taker, 1);
    return 1;
}

namespace {

void sendCreate(uint16_t id, tTemplate* templ, tThing* thing, tThing* place, tSector* sector,
                const tVector3* pos, const tVector3* facing, uint32_t modes, int reliable) {
    tNetWriter w;
    if (!templ || !thing || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI16(&w, templateIndex(templ));
    veskNetMsg_PutI32(&w, place ? place->thingId : -1);
    // A place thing stands in for the sector, position and facing, which are sent only without
    // one. The handler makes the same choice from the id just written, -1 meaning no place.
    if (!place) {
        veskNetMsg_PutI32(&w, veskSync_SectorIndex(sector));
        veskSync_PutVec(&w, pos ? *pos : thing->pos);
        veskSync_PutVec(&w, facing ? *facing : tVector3{});
    }
    veskNetMsg_PutI32(&w, thing->thingId);
    // The parent is sent in this one message kind, even when a place thing is given, and the
    // handler reads it on the same condition.
    if (id == NETMSG_CREATETHINGAT)
        veskNetMsg_PutI32(&w, thing->parent ? thing->parent->thingId : -1);
    veskSync_End(&w, id, -1, modes, reliable);
}

int handleCreate(tNetMsg* msg, bool withParent) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t ti = -1;
    int32_t placeId = -1, sectorIndex = -1, newId = 0, parentId = -1;
    tVector3 pos{}, facing{};
    stdBinReader_I16(&r, &ti);
    stdBinReader_I32(&r, &placeId);
    if (placeId == -1) {
        stdBinReader_I32(&r, &sectorIndex);
        if (!veskSync_ReadVec(&r, &pos) || !veskSync_ReadVec(&r, &facing)) return 0;
    }
    stdBinReader_I32(&r, &newId);
    if (withParent) stdBinReader_I32(&r, &parentId);
    // The new id must belong to the sender, as it will be written over the id of the thing made
    // here.
    if (!veskSync_Done(&r) || !veskSync_SenderOwnsId(msg, newId)) return 0;
    // A template of no type makes no thing.
    tTemplate* templ = templateAt(ti);
    if (!templ || templ->type == THING_FREE) return 0;
    tThing* made = nullptr;
    if (placeId != -1) {
        tThing* place = veskThing_GetById(placeId);
        if (!place) return 0;
        made = veskThing_CreateAtThing(templ, place);
    } else {
        tSector* sector = sectorIndex >= -1 && sectorIndex <= 0xFFFF
                              ? veskSync_Sector((int16_t)(uint16_t)sectorIndex)
                              : nullptr;
        if (!sector) return 0;
        tMatrix34 identity{};
        identity.right.x = identity.forward.y = identity.up.z = 1.0f;
        // A parent is used only for a thing created by position. One that cannot be found is
        // treated as none, and the thing is made all the same.
        tThing* parent = withParent && parentId != -1 ? veskThing_GetById(parentId) : nullptr;
        made = veskThing_Create(templ, &pos, &identity, sector, parent);
        const float len2 = facing.x * facing.x + facing.y * facing.y + facing.z * facing.z;
        // A facing of zero length has no direction and cannot be normalised, so the thing then
        // keeps the orientation it was created with. The squared length is enough for this test.
        if (made && len2 > 0.0f) {
            tVector3 look = facing;
            gfxVector_Normalize3InPlace(&look);
            tMatrix34 o;
            gfxMatrix_BuildLookAlong(&o, &look);
            veskThing_SetPosOrient(made, &made->pos, &o);
        }
    }
    if (made) {
        // The id given at creation is replaced by the sender's, so that both machines know the
        // thing by one number. Later position, state and destroy messages depend on it.
        made->thingId = newId;
        made->flags |= THINGF_REMOTE;
    }
    return 1;
}

} // namespace

void veskSync_SendCreateThing(tTemplate* templ, tThing* thing, tThing* place, tSector* sector,
                              const tVector3* pos, const tVector3* facing, uint32_t modes,
                              int reliable) {
    sendCreate(NETMSG_CREATETHING, templ, thing, place, sector, pos, facing, modes, reliable);
}

void veskSync_SendCreateThingAt(tTemplate* templ, tThing* thing, tThing* place, tSector* sector,
                                const tVector3* pos, const tVector3* facing, uint32_t modes,
                                int reliable) {
    sendCreate(NETMSG_CREATETHINGAT, templ, thing, place, sector, pos, facing, modes, reliable);
}

int veskSync_HandleCreateThing(tNetMsg* msg) {
    return handleCreate(msg, false);
}

int veskSync_HandleCreateThingAt(tNetMsg* msg) {
    return handleCreate(msg, true);
}

void veskSync_SendDestroyThing(int thingId, int target) {
    tNetWriter w;
    if (!veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    veskNetMsg_PutI32(&w, thingId);
    veskSync_End(&w, NETMSG_DESTROYTHING, target, NETMSG_MODE_ALL, 1);
}

int veskSync_HandleDestroyThing(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0;
    stdBinReader_I32(&r, &id);
    // The right to destroy goes by the id alone, not by veskSync_MayChange, so a client can remove
    // things its slot made in play but no level thing.
    if (!veskSync_Done(&r) || !veskSync_SenderOwnsId(msg, id)) return 0;
    tThing* t = veskThing_GetById(id);
    if (!t) return 0;
    veskThing_Destroy(t);
    return 1;
}

// ---- The full description ----

void veskSync_SendThingFull(tThing* t, int target, uint32_t modes) {
    tNetWriter w;
    if (!t || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI16(&w, (int16_t)t->index);
    veskNetMsg_PutI16(&w, (int16_t)t->type);
    // A free slot is described by its index and type alone, four bytes. It must still be sent,
    // because the loader has to empty that slot if something stands in it.
    if (t->type != THING_FREE) {
        veskNetMsg_PutI16(&w, templateIndex(t->templ));
        veskNetMsg_PutU32(&w, t->signature);
        veskNetMsg_PutI32(&w, t->thingId);
        veskSync_PutVec(&w, t->pos);
        // The three axes are written out instead of pitch, yaw and roll, so the orientation comes
        // back as it was, without a conversion to angles and back.
        veskSync_PutVec(&w, t->orient.right);
        veskSync_PutVec(&w, t->orient.forward);
        veskSync_PutVec(&w, t->orient.up);
        veskNetMsg_PutI16(&w, veskSync_SectorIndex(t->sector));
        veskNetMsg_PutU32(&w, t->flags);
        veskNetMsg_PutI32(&w, (int32_t)t->lifetime);
        veskNetMsg_PutU32(&w, t->timerTime);
        veskNetMsg_PutU32(&w, t->nextPulse);
        veskNetMsg_PutU32(&w, t->pulsePeriod);
        veskNetMsg_PutF32(&w, t->userData);
        veskNetMsg_PutU8(&w, (uint8_t)t->render.geometryMode);
        veskNetMsg_PutI16(&w, (int16_t)t->collideType);
        veskNetMsg_PutF32(&w, t->moveSize);
        veskNetMsg_PutF32(&w, t->light);
        veskNetMsg_PutU32(&w, t->gameFlags);
        if (t->flags & THINGF_CLASS_COG) {
            veskNetMsg_PutI16(&w, t->classCog ? (int16_t)t->classCog->index : (int16_t)-1);
            veskNetMsg_PutI16(&w, t->captureCog ? (int16_t)t->captureCog->index : (int16_t)-1);
        }
        if (const tModel* m = shownModel(t)) {
            const bool changed = t->renderChanged != 0;
            veskNetMsg_PutI16(&w, changed ? 1 : 0);
            if (changed) putModelName(&w, m);
            int n = 0;
            // The number of hidden nodes has to stand before the list, so the nodes are gone
            // through twice with the same conditions. With nodes 0 and 3 hidden, the body gets 2,
            // 0, 3. A thing without a hidden-node array gives a count of 0.
            for (uint32_t i = 0; t->render.nodeHidden && i < m->numNodes; ++i)
                n += t->render.nodeHidden[i] != 0;
            veskNetMsg_PutI16(&w, (int16_t)n);
            for (uint32_t i = 0; t->render.nodeHidden && i < m->numNodes; ++i)
                if (t->render.nodeHidden[i]) veskNetMsg_PutI16(&w, (int16_t)i);
        }
        if (isActorType(t->type)) {
            const tActorInfo& a = t->typeInfo.actor;
            veskNetMsg_PutU32(&w, a.typeFlags);
            veskNetMsg_PutF32(&w, a.health);
            veskNetMsg_PutF32(&w, a.extraSpeed);
            veskSync_PutVec(&w, a.headAngles);
            veskNetMsg_PutF32(&w, a.light2Intensity);
            veskNetMsg_PutF32(&w, a.lightIntensity);
            veskNetMsg_PutI32(&w, (int32_t)a.voiceBusyTime);
            // The player slot is found by comparing addresses, since a pointer means nothing to
            // the receiver. For -1 the two effect numbers are left out, and the reader leaves them
            // out on the same ground.
            int slot = -1;
            if (t->player)
                for (int i = 0; i < VESKPLAYER_MAX_SLOTS; ++i)
                    if (&veskPlayer_aSlots[i] == t->player) slot = i;
            veskNetMsg_PutI32(&w, slot);
            if (slot >= 0) {
                veskNetMsg_PutI32(&w, veskPlayer_aSlots[slot].tintEffect);
                veskNetMsg_PutI32(&w, veskPlayer_aSlots[slot].flashEffect);
            }
            // The weapon is a pointer and cannot travel. This flag only says whether there was
            // one, and the receiver clears the one its template supplied when the flag is 0.
            veskNetMsg_PutI16(&w, a.weapon ? 1 : 0);
        } else if (t->type == THING_WEAPON) {
            veskNetMsg_PutU32(&w, t->typeInfo.weapon.typeFlags);
            veskNetMsg_PutF32(&w, t->typeInfo.weapon.checkValue);
            veskNetMsg_PutI16(&w, (int16_t)t->typeInfo.weapon.bounces);
        } else if (t->type == THING_EXPLOSION) {
            veskNetMsg_PutU32(&w, t->typeInfo.explosion.typeFlags);
        }
        if (t->moveType == MOVE_PHYSICS) {
            const tPhysicsInfo& p = t->moveInfo.physics;
            veskNetMsg_PutU32(&w, p.flags);
            veskSync_PutVec(&w, p.velocity);
            veskSync_PutVec(&w, p.angularVelocity);
        } else if (t->moveType == MOVE_PATH) {
            const tPathInfo& p = t->moveInfo.path;
            veskNetMsg_PutI16(&w, (int16_t)p.flags);
            veskSync_PutVec(&w, p.legDirection);
            veskNetMsg_PutF32(&w, p.legTime);
            veskNetMsg_PutF32(&w, p.speed);
            veskNetMsg_PutF32(&w, p.rotationRate);
            veskSync_PutVec(&w, p.pivot);
            veskSync_PutVec(&w, p.totalRotation);
            veskNetMsg_PutF32(&w, p.rotationProgress);
            veskNetMsg_PutI16(&w, (int16_t)p.blockedTicks);
            veskNetMsg_PutI16(&w, (int16_t)p.curFrame);
            veskNetMsg_PutI16(&w, (int16_t)p.nextFrame);
            veskNetMsg_PutI16(&w, (int16_t)p.goalFrame);
            veskSync_PutVec(&w, p.startOrient.right);
            veskSync_PutVec(&w, p.startOrient.forward);
            veskSync_PutVec(&w, p.startOrient.up);
            veskSync_PutVec(&w, p.startOrient.pos);
            veskSync_PutVec(&w, p.targetAngles);
            // A path without a frame array is written with a count of 0, so the loop does not
            // touch the null pointer. Each frame then takes 24 bytes, two vectors of three floats.
            const uint32_t m = p.frames ? p.numFrames : 0;
            veskNetMsg_PutI16(&w, (int16_t)m);
            for (uint32_t i = 0; i < m; ++i) {
                veskSync_PutVec(&w, p.frames[i].pos);
                veskSync_PutVec(&w, p.frames[i].angles);
            }
        }
    }
    veskSync_End(&w, NETMSG_THINGFULL, target, modes, 1);
}

namespace {

// The body of a full description, read whole before the slot is touched.
struct Full {
    int16_t index, type, templ, sector, collide, classCog, captureCog;
    uint32_t signature, flags, timer, nextPulse, pulsePeriod, gameFlags;
    int32_t thingId, lifetime;
    tVector3 pos;
    tMatrix34 orient;
    float userData, moveSize, light;
    uint8_t geo;
    bool hasModelPart;
    int16_t modelChanged;
    char modelName[kModelName];
    bool modelPlain;
    int16_t numHidden;
    // Room for 256 hidden node numbers. A longer list makes readFull refuse the body.
    int16_t hidden[256];
    uint32_t typeFlags;
    float health, extraSpeed, glow, headlight, checkValue;
    tVector3 head;
    int32_t voice, slot, tint, flash;
    int16_t weaponFlag, hits;
    uint32_t physFlags;
    tVector3 vel, angVel;
    int16_t pathFlags, blocked, cur, next, goal, numFrames;
    // Two of these go to differently named fields: pivotOffset is the position of the path's start
    // orientation, and workRotation is its target angles.
    tVector3 legDir, pivot, rotation, pivotOffset, workRotation;
    float legTime, speed, rotRate, rotElapsed;
    tMatrix34 startOrient;
};

// Reads in the exact order in which veskSync_SendThingFull writes. The type block follows the type
// in the message, while the model part and the move block follow the template, so a thing must
// agree with its template in these for its description to be read back.
bool readFull(tBinReader* r, Full* f, const tTemplate* templ) {
    stdBinReader_U32(r, &f->signature);
    stdBinReader_I32(r, &f->thingId);
    if (!veskSync_ReadVec(r, &f->pos) || !veskSync_ReadVec(r, &f->orient.right) ||
        !veskSync_ReadVec(r, &f->orient.forward) || !veskSync_ReadVec(r, &f->orient.up))
        return false;
    stdBinReader_I16(r, &f->sector);
    stdBinReader_U32(r, &f->flags);
    stdBinReader_I32(r, &f->lifetime);
    stdBinReader_U32(r, &f->timer);
    stdBinReader_U32(r, &f->nextPulse);
    stdBinReader_U32(r, &f->pulsePeriod);
    stdBinReader_F32(r, &f->userData);
    stdBinReader_U8(r, &f->geo);
    stdBinReader_I16(r, &f->collide);
    stdBinReader_F32(r, &f->moveSize);
    stdBinReader_F32(r, &f->light);
    stdBinReader_U32(r, &f->gameFlags);
    // Both cogs default to -1, since zero would name the first cog when the message does not carry
    // them.
    f->classCog = f->captureCog = -1;
    if (f->flags & THINGF_CLASS_COG) {
        stdBinReader_I16(r, &f->classCog);
        stdBinReader_I16(r, &f->captureCog);
    }
    // The fixed part is checked here before its values steer further reading. A failure in any of
    // the plain reads above shows up at this point.
    if (stdBinReader_Failed(r) || f->geo > 4 || f->collide < 0 || f->collide > 3 ||
        !veskSync_Finite(f->moveSize) || !veskSync_Finite(f->light))
        return false;
    // The model part is there when the template's render object shows a
    // model, as it was when the sender built it.
    const tModel* m = templ ? shownModel(templ) : nullptr;
    f->hasModelPart = m != nullptr;
    if (m) {
        stdBinReader_I16(r, &f->modelChanged);
        if (f->modelChanged != 0 && f->modelChanged != 1) return false;
        if (f->modelChanged && !readModelName(r, f->modelName, &f->modelPlain)) return false;
        if (!stdBinReader_I16(r, &f->numHidden) || f->numHidden < 0 ||
            f->numHidden > (int16_t)(sizeof f->hidden / sizeof f->hidden[0]) ||
            !stdBinReader_Fits(r, f->numHidden, 2))
            return false;
        for (int i = 0; i < f->numHidden; ++i) stdBinReader_I16(r, &f->hidden[i]);
    }
    const int type = f->type;
    if (isActorType(type)) {
        stdBinReader_U32(r, &f->typeFlags);
        stdBinReader_F32(r, &f->health);
        stdBinReader_F32(r, &f->extraSpeed);
        if (!veskSync_ReadVec(r, &f->head)) return false;
        stdBinReader_F32(r, &f->glow);
        stdBinReader_F32(r, &f->headlight);
        stdBinReader_I32(r, &f->voice);
        stdBinReader_I32(r, &f->slot);
        f->tint = f->flash = -1;
        // The effect numbers follow just for a slot in range, as the builder writes them for a
        // slot it found. They may be -1 for none or 0 to 31, and stay -1 when they are absent.
        if (f->slot >= 0 && f->slot < VESKPLAYER_MAX_SLOTS) {
            stdBinReader_I32(r, &f->tint);
            stdBinReader_I32(r, &f->flash);
            if (f->tint < -1 || f->tint > 31 || f->flash < -1 || f->flash > 31) return false;
        }
        stdBinReader_I16(r, &f->weaponFlag);
        if (!veskSync_Finite(f->health) || !veskSync_Finite(f->extraSpeed) ||
            !veskSync_Finite(f->glow) || !veskSync_Finite(f->headlight))
            return false;
    } else if (type == THING_WEAPON) {
        stdBinReader_U32(r, &f->typeFlags);
        stdBinReader_F32(r, &f->checkValue);
        stdBinReader_I16(r, &f->hits);
    } else if (type == THING_EXPLOSION) {
        stdBinReader_U32(r, &f->typeFlags);
    }
    const int moveType = templ ? templ->moveType : MOVE_NONE;
    if (moveType == MOVE_PHYSICS) {
        stdBinReader_U32(r, &f->physFlags);
        if (!veskSync_ReadVec(r, &f->vel) || !veskSync_ReadVec(r, &f->angVel)) return false;
    } else if (moveType == MOVE_PATH) {
        stdBinReader_I16(r, &f->pathFlags);
        if (!veskSync_ReadVec(r, &f->legDir)) return false;
        stdBinReader_F32(r, &f->legTime);
        stdBinReader_F32(r, &f->speed);
        stdBinReader_F32(r, &f->rotRate);
        if (!veskSync_ReadVec(r, &f->pivot) || !veskSync_ReadVec(r, &f->rotation)) return false;
        stdBinReader_F32(r, &f->rotElapsed);
        stdBinReader_I16(r, &f->blocked);
        stdBinReader_I16(r, &f->cur);
        stdBinReader_I16(r, &f->next);
        stdBinReader_I16(r, &f->goal);
        if (!veskSync_ReadVec(r, &f->startOrient.right) ||
            !veskSync_ReadVec(r, &f->startOrient.forward) ||
            !veskSync_ReadVec(r, &f->startOrient.up) || !veskSync_ReadVec(r, &f->pivotOffset) ||
            !veskSync_ReadVec(r, &f->workRotation))
            return false;
        // Each frame is 24 bytes: a count beyond the body is refused.
        if (!stdBinReader_I16(r, &f->numFrames) || f->numFrames < 0 ||
            !stdBinReader_Fits(r, f->numFrames, 24))
            return false;
        if (!veskSync_Finite(f->legTime) || !veskSync_Finite(f->speed) ||
            !veskSync_Finite(f->rotRate) || !veskSync_Finite(f->rotElapsed))
            return false;
        // The frames place the thing: numbers only.
        const int64_t at = stdBinReader_Tell(r);
        for (int i = 0; i < f->numFrames * 2; ++i) {
            tVector3 v;
            if (!veskSync_ReadVec(r, &v)) return false;
        }
        stdBinReader_Seek(r, at);
        // Frame numbers index the frames.
        const int n = f->numFrames;
        // With 5 frames the numbers -1 to 4 pass. With none, -1 and 0 pass, so that a path left at
        // frame 0 without frames can still be loaded.
        for (int16_t fr : {f->cur, f->next, f->goal})
            if (fr < -1 || (fr >= n && !(fr == 0 && n == 0))) return false;
    }
    return !stdBinReader_Failed(r);
}

} // namespace

int veskSync_HandleThingFull(tNetMsg* msg) {
    // A full description rebuilds a slot outright, so in a network game it is accepted only while
    // the engine is in its paused submode. A single-player load passes at once.
    if (V.multiplayer && !(veskMain_state.submodeFlags & ENGINE_SUBMODE_PAUSED)) return 0;
    tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->things) return 0;
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    // The body is kept static because of its size, so this handler must not be entered again while
    // it runs. It is cleared for each message: fields the body does not carry then read as zero,
    // such as the frame count of a thing with no path.
    static Full f;
    f = Full{};
    stdBinReader_I16(&r, &f.index);
    stdBinReader_I16(&r, &f.type);
    if (stdBinReader_Failed(&r) || f.index < 0 || (uint32_t)f.index >= w->sizeThings ||
        f.type < 0 || f.type >= THING_NUM_TYPES)
        return 0;
    tTemplate* templ = nullptr;
    if (f.type != THING_FREE) {
        stdBinReader_I16(&r, &f.templ);
        templ = templateAt(f.templ);
        if (!templ || !readFull(&r, &f, templ)) return 0;
    }
    // The reader stands at the first path frame here, because readFull went back to it. Five
    // frames skip 120 bytes, and the body must end right there. A free slot or a thing without a
    // path skips nothing.
    const int64_t framesAt = stdBinReader_Tell(&r);
    if (!stdBinReader_Skip(&r, (int64_t)f.numFrames * 24) || !veskSync_Done(&r)) return 0;

    tThing* t = &w->things[f.index];
    if (f.type == THING_FREE) {
        veskThing_Free(t);
        if (w->lastThing < f.index) w->lastThing = f.index;
        return 1;
    }
    // Up to here the slot has not been touched. Its old parts are released first, while it still
    // refers to them, then it is reset and filled from the template, and the recorded values are
    // laid over that.
    veskThing_ReleaseParts(t);

    veskThing_Reset(t);
    veskThing_ApplyTemplate(t, templ);
    t->signature = f.signature;
    t->thingId = f.thingId;
    // A level thing's baked light is its level line's: the description
    // does not carry it.
    t->archLight = veskThing_LineArchLight(f.thingId);
    // A type of another block than the template's (a player of an actor
    // template, a corpse, a changed type) reads its block afresh: the
    // template's numbers of another kind would stand for its pointers.
    if (veskThing_TypeBlock(f.type) != veskThing_TypeBlock(t->type))
        memset(&t->typeInfo, 0, sizeof t->typeInfo);
    t->type = f.type;
    t->orient = f.orient;
    t->orient.pos = {};
    // The position must be set before the move into the sector. The flags and the other recorded
    // fields come afterwards, so they stand over anything the move may change.
    t->pos = f.pos;
    if (tSector* s = veskSync_Sector(f.sector)) veskThing_MoveToSector(t, s, 1);
    t->flags = f.flags;
    t->lifetime = (uint32_t)f.lifetime;
    t->timerTime = f.timer;
    t->nextPulse = f.nextPulse;
    t->pulsePeriod = f.pulsePeriod;
    t->userData = f.userData;
    t->render.geometryMode = f.geo;
    t->collideType = f.collide;
    t->moveSize = f.moveSize;
    t->gameFlags = f.gameFlags;
    t->light = f.light;
    if (f.flags & THINGF_CLASS_COG) {
        t->classCog = f.classCog == -1 ? nullptr : veskCog_GetCog((uint16_t)f.classCog);
        t->captureCog = f.captureCog == -1 ? nullptr : veskCog_GetCog((uint16_t)f.captureCog);
    }
    if (f.hasModelPart) {
        // The template's model stays in place when the name is not plain or the model cannot be
        // loaded. The rest of the description is still applied.
        if (f.modelChanged && f.modelPlain)
            if (tModel* m = veskModel_Load(f.modelName, 0)) veskThing_SetModel(t, m);
        t->renderChanged = f.modelChanged ? 1u : 0u;
        // The shown model is asked for again because it may just have been replaced. Node numbers
        // are tested against its node count, and those that do not fit are passed over.
        const tModel* m = shownModel(t);
        for (int i = 0; i < f.numHidden; ++i)
            if (m && t->render.nodeHidden && f.hidden[i] >= 0 &&
                (uint32_t)f.hidden[i] < m->numNodes)
                t->render.nodeHidden[f.hidden[i]] = 1;
    }
    if (isActorType(f.type)) {
        tActorInfo& a = t->typeInfo.actor;
        a.typeFlags = f.typeFlags;
        a.health = f.health;
        a.extraSpeed = f.extraSpeed;
        a.headAngles = f.head;
        a.light2Intensity = f.glow;
        a.lightIntensity = f.headlight;
        a.voiceBusyTime = (uint32_t)f.voice;
        if (f.slot >= 0 && f.slot < VESKPLAYER_MAX_SLOTS) {
            tPlayerInfo& p = veskPlayer_aSlots[f.slot];
            // The thing and its player slot refer to each other, so both links are set together.
            // The slot would otherwise keep pointing at the thing it had before.
            t->player = &p;
            p.thing = t;
            p.tintEffect = f.tint;
            p.flashEffect = f.flash;
        }
        if (!f.weaponFlag) a.weapon = nullptr;
    } else if (f.type == THING_WEAPON) {
        t->typeInfo.weapon.typeFlags = f.typeFlags;
        t->typeInfo.weapon.checkValue = f.checkValue;
        t->typeInfo.weapon.bounces = (uint16_t)f.hits;
    } else if (f.type == THING_EXPLOSION) {
        t->typeInfo.explosion.typeFlags = f.typeFlags;
    }
    if (t->moveType == MOVE_PHYSICS) {
        tPhysicsInfo& p = t->moveInfo.physics;
        p.flags = f.physFlags;
        p.velocity = f.vel;
        p.angularVelocity = f.angVel;
    } else if (t->moveType == MOVE_PATH) {
        tPathInfo& p = t->moveInfo.path;
        p.flags = (uint16_t)f.pathFlags;
        p.legDirection = f.legDir;
        p.legTime = f.legTime;
        p.speed = f.speed;
        p.rotationRate = f.rotRate;
        p.pivot = f.pivot;
        p.totalRotation = f.rotation;
        p.rotationProgress = f.rotElapsed;
        p.blockedTicks = (uint16_t)f.blocked;
        p.curFrame = f.cur;
        p.nextFrame = f.next;
        p.goalFrame = f.goal;
        p.startOrient = f.startOrient;
        // The position of the start orientation travels as a vector of its own and has to be put
        // in after the matrix is copied, which would overwrite it.
        p.startOrient.pos = f.pivotOffset;
        p.targetAngles = f.workRotation;
        // The template's frames were copied with it; the message's replace
        // them.
        if (p.frames) veskMain_pHS->memFree(p.frames);
        p.frames = nullptr;
        // The counts are cleared along with the pointer and set again only when the new frames
        // have been filled in, so they do not claim frames that are not there.
        p.sizeFrames = p.numFrames = 0;
        if (f.numFrames > 0) {
            p.frames = static_cast<tPathFrame*>(
                veskMain_pHS->memAlloc((size_t)f.numFrames * sizeof(tPathFrame)));
            if (!p.frames) return 0;
            tBinReader fr;
            // The frames are read from the message body a second time, at the place noted earlier.
            // The steps before this must therefore leave msg->data intact, which a message built
            // in the shared record would not do.
            stdBinReader_InitMemory(&fr, msg->data + framesAt, (size_t)f.numFrames * 24);
            for (int i = 0; i < f.numFrames; ++i) {
                tPathFrame& pf = p.frames[i];
                veskSync_ReadVec(&fr, &pf.pos);
                veskSync_ReadVec(&fr, &pf.angles);
            }
            p.sizeFrames = p.numFrames = (uint32_t)f.numFrames;
        }
    }
    // The slot is taken: the free-index stack must not hand it out again.
    veskThing_RebuildFreeList();
    // The highest used index is raised to take in this slot, and it is not lowered here.
    // Descriptions may thus arrive in any order of index.
    if (w->lastThing < f.index) w->lastThing = f.index;
    // The type's own start runs last, when the fields, the move block and the player link are in
    // place for it to work from.
    veskThing_SetupType(t);
    // The type's start looks for the floor, which clears the state bits of
    // the physics flags; the thing keeps them as they were saved.
    if (t->moveType == MOVE_PHYSICS) t->moveInfo.physics.flags = f.physFlags;
    return 1;
}
