// The world messages: surfaces, sectors, inventory bins, animations, puppet
// tracks, timers, cameras, palette effects, engine-wide values, script
// instances and script messages.
#include <cstring>
#include <initializer_list>

#include "Ai/veskAI.h"
#include "Ai/veskAIClass.h"
#include "Ai/veskCogVerbsAI.h"
#include "Cog/veskCog.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskCDMusic.h"
#include "Engine/veskCamera.h"
#include "Engine/veskEvent.h"
#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskRender.h"
#include "Engine/veskSector.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWeapon.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSave.h"
#include "Gameplay/veskSync.h"
#include "General/stdPalEffects.h"
#include "Render/gfxColormap.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxSprite.h"

namespace {

tPlayerValues& V = veskPlayer_values;
tNetMsg& M = veskNetMsg_msg;

// The sender writes this many hot-key words and the receiver skips the same number, 128 bytes in
// all, so a change here alters the record layout at both ends.
constexpr int kNumHotKeys = 32;
// These are the highest accepted values, not counts: veskSync_HandleSurface refuses only what lies
// above them or below zero, so geometry mode 4 passes and 5 does not.
constexpr int kMaxGeometryMode = 4, kMaxLightingMode = 3, kMaxTextureMode = 1;

// The surface's own index goes to veskSync_WorldIndex along with the static world's array, so that
// a surface of either world can be named. Without a static world the array is null and its count
// 0, and a null surface offers -1. The cast through uint16_t keeps the low 16 bits as they are,
// which the reader undoes with the opposite cast.
int16_t surfaceIndex(const tSurface* s) {
    const tWorld* st = veskWorld_pStaticWorld;
    return (int16_t)(uint16_t)veskSync_WorldIndex(
        s, st ? st->surfaces : nullptr, st ? st->numSurfaces : 0, s ? (int32_t)s->index : -1);
}

// Built like surfaceIndex, but the result stays 32 bits wide, and the record carries it in a
// 32-bit field.
int32_t materialIndex(const tMaterial* m) {
    const tWorld* st = veskWorld_pStaticWorld;
    return veskSync_WorldIndex(m, st ? st->materials : nullptr, st ? st->numMaterials : 0,
                               m ? m->index : -1);
}

int32_t keyframeIndex(const tKeyframe* k) {
    const tWorld* st = veskWorld_pStaticWorld;
    return veskSync_WorldIndex(k, st ? st->keyframes : nullptr, st ? st->numKeyframes : 0,
                               k ? k->index : -1);
}

// A thing a record names by its slot; a released one is none.
int32_t thingIndex(const tThing* t) {
    // The slot of a freed thing may be handed to another thing later, so sending its index could
    // name the wrong one; -1 stands for none instead.
    return t && t->type != THING_FREE ? (int32_t)t->index : -1;
}

// Null becomes -1, which veskSync_HandleWorldGlobals reads back as no cog.
int32_t cogIndex(const tCog* c) {
    return c ? c->index : -1;
}

// A thing by its slot in the current world's array: -1 is none (allowed),
// anything else must name a used slot.
bool thingAt(int32_t index, tThing** out) {
    *out = nullptr;
    // Success with a null result is possible here. A caller that needs a real thing must test the
    // pointer as well as the return value, as veskSync_HandleAnimation does.
    if (index == -1) return true;
    *out = veskThing_GetByIndex(index);
    return *out != nullptr;
}

} // namespace

// ---- Surfaces and sectors ----

void veskSync_SendSurface(tSurface* s, int target, uint32_t modes) {
    tNetWriter w;
    // The null test comes first, so the writer is not begun for a missing surface. If
    // veskSync_Begin refuses, the call ends with nothing written.
    if (!s || !veskSync_Begin(&w, modes)) return;
    // The fields carry no tags, so their order and widths are the format. veskSync_HandleSurface
    // reads them in the same sequence, and the two functions must change together.
    veskNetMsg_PutI16(&w, surfaceIndex(s));
    veskNetMsg_PutU32(&w, s->flags);
    veskNetMsg_PutI32(&w, materialIndex(s->face.material));
    veskNetMsg_PutI16(&w, (int16_t)s->face.cel);
    veskNetMsg_PutF32(&w, s->face.texOffset.x);
    veskNetMsg_PutF32(&w, s->face.texOffset.y);
    veskNetMsg_PutF32(&w, s->face.extraLight);
    veskNetMsg_PutU32(&w, s->face.flags);
    veskNetMsg_PutI32(&w, s->face.geometryMode);
    veskNetMsg_PutI32(&w, s->face.lightingMode);
    veskNetMsg_PutI32(&w, s->face.textureMode);
    // No marker says whether this word is present. The receiver decides by whether its own copy of
    // the surface has an adjoin, so both ends must have the same level geometry loaded.
    if (s->adjoin) veskNetMsg_PutU32(&w, s->adjoin->flags);
    veskSync_End(&w, NETMSG_SURFACE, target, modes, 1);
}

// Everything is read into locals and checked before the surface is touched, so a refused message
// leaves it as it was. The result is 1 when applied and 0 when refused.
int veskSync_HandleSurface(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t index = -1, cel = -1;
    uint32_t flags = 0, faceFlags = 0, adjoinFlags = 0;
    int32_t material = -1, geo = 0, light = 0, tex = 0;
    float u = 0, v = 0, extra = 0;
    stdBinReader_I16(&r, &index);
    // The index was narrowed to 16 bits on sending, so a high one arrives negative: -32768 must
    // become 32768 again. The test for -1 has to come before that cast, which would turn it into
    // 65535.
    tSurface* s = index == -1 ? nullptr : veskSync_Surface((uint16_t)index);
    if (!s) return 0;
    stdBinReader_U32(&r, &flags);
    stdBinReader_I32(&r, &material);
    stdBinReader_I16(&r, &cel);
    stdBinReader_F32(&r, &u);
    stdBinReader_F32(&r, &v);
    stdBinReader_F32(&r, &extra);
    stdBinReader_U32(&r, &faceFlags);
    stdBinReader_I32(&r, &geo);
    stdBinReader_I32(&r, &light);
    stdBinReader_I32(&r, &tex);
    if (s->adjoin) stdBinReader_U32(&r, &adjoinFlags);
    // The modes are checked for range and the floats for being finite here, ahead of the first
    // write to the surface.
    if (!veskSync_Done(&r) || geo < 0 || geo > kMaxGeometryMode || light < 0 ||
        light > kMaxLightingMode || tex < 0 || tex > kMaxTextureMode || !veskSync_Finite(u) ||
        !veskSync_Finite(v) || !veskSync_Finite(extra))
        return 0;
    // A null material does not refuse the message: the face is then left without a material, and
    // its cel falls back to -1 below.
    tMaterial* m = veskMaterial_GetByIndex(material);
    s->flags = flags;
    s->face.material = m;
    // A cel is kept only if the material has it. With 4 cels, 3 is kept and 4 becomes -1; without
    // a material the result is -1 too. The sign test guards the unsigned comparison, where a
    // negative cel would look huge.
    s->face.cel = cel != -1 && m && cel >= 0 && (uint32_t)cel < m->numCels ? cel : -1;
    s->face.texOffset = {u, v};
    s->face.extraLight = extra;
    s->face.flags = faceFlags;
    s->face.geometryMode = geo;
    s->face.lightingMode = light;
    s->face.textureMode = tex;
    if (s->adjoin) s->adjoin->flags = adjoinFlags;
    return 1;
}

void veskSync_SendSectorFlags(tSector* s, int target, uint32_t modes) {
    tNetWriter w;
    if (!s || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI16(&w, veskSync_SectorIndex(s));
    veskNetMsg_PutU32(&w, s->flags);
    veskSync_End(&w, NETMSG_SECTORFLAGS, target, modes, (s->flags & SECTOR_ADJOINS_CLOSED) ? 0 : 1);
}

namespace {

// Acts on a change of the closed bit, not on its value: closed to closed only stores the flags,
// while open to closed also closes the adjoins. The old bit must be read before the flags are
// overwritten. The new flags are stored before the adjoin call, so whatever that call does to them
// stands.
void applySectorFlags(tSector* s, uint32_t flags) {
    const bool wasClosed = s->flags & SECTOR_ADJOINS_CLOSED;
    const bool closed = flags & SECTOR_ADJOINS_CLOSED;
    s->flags = flags;
    if (closed && !wasClosed)
        veskSector_CloseAdjoins(s);
    else if (!closed && wasClosed)
        veskSector_OpenAdjoins(s);
}

} // namespace

// Both fields are read before the sector is looked up, and the flags go through applySectorFlags
// so that the adjoins follow the closed bit rather than only the word changing.
int veskSync_HandleSectorFlags(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t index = -1;
    uint32_t flags = 0;
    stdBinReader_I16(&r, &index);
    stdBinReader_U32(&r, &flags);
    if (!veskSync_Done(&r)) return 0;
    tSector* s = veskSync_Sector(index);
    if (!s) return 0;
    applySectorFlags(s, flags);
    return 1;
}

void veskSync_SendSector(tSector* s, int target, uint32_t modes) {
    tNetWriter w;
    if (!s || !veskSync_Begin(&w, modes)) return;
    const tWorld* world = veskWorld_pCurWorld;
    int16_t colormap = 0;
    // Turns the colormap pointer into its position in the current world's array, so a pointer to
    // colormaps + 2 gives 2. A null pointer, or one outside that array, is sent as 0, since the
    // receiver accepts nothing but an index into its own world's array.
    if (world && s->colormap && s->colormap >= world->colormaps &&
        s->colormap < world->colormaps + world->numColormaps)
        colormap = (int16_t)(s->colormap - world->colormaps);
    veskNetMsg_PutI16(&w, veskSync_SectorIndex(s));
    veskNetMsg_PutI16(&w, colormap);
    veskNetMsg_PutU32(&w, s->flags);
    veskNetMsg_PutF32(&w, s->ambientLight);
    veskNetMsg_PutF32(&w, s->extraLight);
    // The thrust is sent only when the flag says there is one. The flags word must stay ahead of
    // it in the record, because the receiver uses that word to know whether to read the vector.
    if (s->flags & SECTOR_HAS_THRUST) veskSync_PutVec(&w, s->thrust);
    veskSync_PutVec(&w, s->tint);
    veskSync_End(&w, NETMSG_SECTOR, target, modes, 1);
}

int veskSync_HandleSector(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t index = -1, colormap = 0;
    uint32_t flags = 0;
    float ambient = 0, extra = 0;
    // Zeroed because the thrust may be absent from the record. The assignment to the sector is
    // unconditional, so a message without the thrust flag clears any thrust the sector had.
    tVector3 thrust{}, tint{};
    stdBinReader_I16(&r, &index);
    stdBinReader_I16(&r, &colormap);
    stdBinReader_U32(&r, &flags);
    stdBinReader_F32(&r, &ambient);
    stdBinReader_F32(&r, &extra);
    if ((flags & SECTOR_HAS_THRUST) && !veskSync_ReadVec(&r, &thrust)) return 0;
    if (!veskSync_ReadVec(&r, &tint) || !veskSync_Done(&r) || !veskSync_Finite(ambient) ||
        !veskSync_Finite(extra))
        return 0;
    tSector* s = veskSync_Sector(index);
    const tWorld* world = veskWorld_pCurWorld;
    // The sign test comes before the cast to unsigned. With 3 colormaps, indexes 0 to 2 pass; 0
    // fails too when the world has none.
    if (!s || !world || colormap < 0 || (uint32_t)colormap >= world->numColormaps) return 0;
    // The flags are not simply assigned: going through the helper opens or closes the adjoins when
    // the closed bit differs from the sector's present one.
    applySectorFlags(s, flags);
    s->colormap = &world->colormaps[colormap];
    s->ambientLight = ambient;
    s->extraLight = extra;
    s->thrust = thrust;
    s->tint = tint;
    return 1;
}

// ---- Inventory ----

void veskSync_SendInventory(tThing* player, int bin, int target, uint32_t modes) {
    tNetWriter w;
    // Bins live in the player record, which the code looks for on actors and players only. The bin
    // is checked before it indexes the array, and veskSync_Begin is reached only when all of that
    // holds.
    if (!player || (player->type != THING_ACTOR && player->type != THING_PLAYER) ||
        !player->player || bin < 0 || bin >= VESKINVENTORY_NUM_BINS || !veskSync_Begin(&w, modes))
        return;
    const tBinState& b = player->player->bins[bin];
    veskNetMsg_PutI16(&w, (int16_t)player->index);
    veskNetMsg_PutI16(&w, (int16_t)bin);
    veskNetMsg_PutF32(&w, b.value);
    veskNetMsg_PutU32(&w, b.flags);
    veskNetMsg_PutU32(&w, b.reserved);
    veskNetMsg_PutF32(&w, b.activationTime);
    veskNetMsg_PutF32(&w, b.repeatRate);
    veskNetMsg_PutF32(&w, b.nextTime);
    veskSync_End(&w, NETMSG_INVENTORY, target, modes, 1);
}

int veskSync_HandleInventory(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t index = -1, bin = -1;
    // The bin is built in a local copy and assigned whole at the end, so a short or invalid
    // message cannot leave a bin half updated.
    tBinState b{};
    stdBinReader_I16(&r, &index);
    stdBinReader_I16(&r, &bin);
    stdBinReader_F32(&r, &b.value);
    stdBinReader_U32(&r, &b.flags);
    stdBinReader_U32(&r, &b.reserved);
    stdBinReader_F32(&r, &b.activationTime);
    stdBinReader_F32(&r, &b.repeatRate);
    stdBinReader_F32(&r, &b.nextTime);
    // The bin number must be checked here because it comes from the message and is used directly
    // as an array index below. NaN or infinite times and values are refused as well.
    if (!veskSync_Done(&r) || bin < 0 || bin >= VESKINVENTORY_NUM_BINS ||
        !veskSync_Finite(b.value) || !veskSync_Finite(b.activationTime) ||
        !veskSync_Finite(b.repeatRate) || !veskSync_Finite(b.nextTime))
        return 0;
    tThing* t = veskThing_GetByIndex(index);
    // The same conditions as on the sending side: without them the player pointer could be null
    // when the bin is written.
    if (!t || (t->type != THING_ACTOR && t->type != THING_PLAYER) || !t->player) return 0;
    t->player->bins[bin] = b;
    return 1;
}

// ---- Animations ----

void veskSync_SendAnimation(tAnimation* a, int target, uint32_t modes) {
    tNetWriter w;
    if (!a || !veskSync_Begin(&w, modes)) return;
    const uint32_t f = a->flags;
    veskNetMsg_PutI32(&w, a->id);
    veskNetMsg_PutU32(&w, f);
    // From here on each group is present only if its flag bit is set, and the groups keep a fixed
    // order that veskSync_HandleAnimation repeats. The two thing bits share one group, so with
    // both set the thing is still written once.
    if (f & (ANIM_THING_LIGHT | ANIM_THING_CEL)) {
        veskNetMsg_PutI32(&w, thingIndex(a->thing));
        veskNetMsg_PutU32(&w, a->thingSignature);
    }
    // The index is widened without its sign, so a surface whose 16-bit index is 0x8002 goes out as
    // 32770. That keeps -1 free to mean no surface.
    if (f & ANIM_SURFACE)
        veskNetMsg_PutI32(&w, a->surface ? (uint16_t)surfaceIndex(a->surface) : -1);
    if (f & ANIM_SLIDE) {
        veskSync_PutVec(&w, a->direction);
        veskNetMsg_PutF32(&w, a->rateU);
        veskNetMsg_PutF32(&w, a->rateV);
    }
    if (f & ANIM_CELS) {
        veskNetMsg_PutU32(&w, a->nextTime);
        veskNetMsg_PutU32(&w, a->interval);
        veskNetMsg_PutI32(&w, a->cel);
    }
    if (f & ANIM_LIGHT) {
        veskNetMsg_PutF32(&w, a->rate);
        veskNetMsg_PutF32(&w, a->start);
        veskNetMsg_PutF32(&w, a->target);
        veskNetMsg_PutF32(&w, a->value);
    }
    if (f & ANIM_MATERIAL) veskNetMsg_PutI32(&w, materialIndex(a->material));
    if (f & ANIM_SECTOR_LIGHT)
        veskNetMsg_PutI32(&w, a->sector ? veskSync_SectorIndex(a->sector) : -1);
    veskSync_End(&w, NETMSG_ANIMATION, target, modes, 1);
}

// Works in three stages: read the groups the flags announce, resolve every index to a pointer, and
// only then find or take an animation slot. A message that fails in the first two stages therefore
// uses up no slot.
int veskSync_HandleAnimation(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    // Zeroed so that groups missing from the record have defined values. The finite check below
    // covers all six rates and levels without asking which of them were sent.
    tAnimation in{};
    int32_t thing = -1, surface = -1, material = -1, sector = -1;
    stdBinReader_I32(&r, &in.id);
    stdBinReader_U32(&r, &in.flags);
    const uint32_t f = in.flags;
    if (f & (ANIM_THING_LIGHT | ANIM_THING_CEL)) {
        stdBinReader_I32(&r, &thing);
        stdBinReader_U32(&r, &in.thingSignature);
    }
    if (f & ANIM_SURFACE) stdBinReader_I32(&r, &surface);
    if (f & ANIM_SLIDE) {
        if (!veskSync_ReadVec(&r, &in.direction)) return 0;
        stdBinReader_F32(&r, &in.rateU);
        stdBinReader_F32(&r, &in.rateV);
    }
    if (f & ANIM_CELS) {
        stdBinReader_U32(&r, &in.nextTime);
        stdBinReader_U32(&r, &in.interval);
        stdBinReader_I32(&r, &in.cel);
    }
    if (f & ANIM_LIGHT) {
        stdBinReader_F32(&r, &in.rate);
        stdBinReader_F32(&r, &in.start);
        stdBinReader_F32(&r, &in.target);
        stdBinReader_F32(&r, &in.value);
    }
    if (f & ANIM_MATERIAL) stdBinReader_I32(&r, &material);
    if (f & ANIM_SECTOR_LIGHT) stdBinReader_I32(&r, &sector);
    if (!veskSync_Done(&r)) return 0;
    for (float x : {in.rateU, in.rateV, in.rate, in.start, in.target, in.value})
        if (!veskSync_Finite(x)) return 0;
    // Every target the flags name must be there.
    tThing* t = nullptr;
    // thingAt accepts -1 as no thing, but an animation of a thing cannot do without one, hence the
    // second test on the pointer.
    if ((f & (ANIM_THING_LIGHT | ANIM_THING_CEL)) && (!thingAt(thing, &t) || !t)) return 0;
    tSurface* s = nullptr;
    if ((f & ANIM_SURFACE) && !(s = veskSync_Surface(surface))) return 0;
    tMaterial* m = nullptr;
    if ((f & ANIM_MATERIAL) && !(m = veskMaterial_GetByIndex(material))) return 0;
    tSector* sec = nullptr;
    // The range is tested before the index is narrowed to 16 bits. Otherwise 0x10005 would be cut
    // down to 5 and quietly name another sector.
    if ((f & ANIM_SECTOR_LIGHT) &&
        !(sec = sector >= 0 && sector <= 0xFFFF ? veskSync_Sector((int16_t)(uint16_t)sector)
                                                : nullptr))
        return 0;

    // The id is what the two ends share, not the slot. A known id updates the animation already
    // running; an unknown one gets a new slot under that id, or the message fails when no slot can
    // be had.
    tAnimation* a = veskAnimate_GetById(in.id);
    if (!a) {
        a = veskAnimate_NewSlot();
        if (!a) return 0;
        a->id = in.id;
    }
    // A record with no flags means the animation has ended. This test comes after the lookup, so
    // an id that was unknown takes a slot and has it stopped straight away.
    if (!f) {
        veskAnimate_Stop(a);
        return 1;
    }
    // The struct copy below replaces the whole slot, including its pointers, which are null in the
    // local copy because only indexes were read. The id is kept across the copy, and the pointers
    // are filled in afterwards from the lookups.
    const int32_t id = a->id;
    *a = in;
    a->id = id;
    // For a sprite the material is not taken from the thing but from the sprite's face, as this
    // end has it loaded. Other render types leave the material null at this point.
    if (t) {
        a->thing = t;
        if (t->render.type == RENDERTHING_SPRITE && t->render.shown.sprite)
            a->material = t->render.shown.sprite->face.material;
    }
    if (s) {
        a->surface = s;
        a->material = s->face.material;
    }
    // This comes after the thing and the surface, so a material named in the record wins over one
    // taken from a face.
    if (m) a->material = m;
    if (sec) a->sector = sec;
    return 1;
}

// ---- Puppet tracks ----

void veskSync_PutTracks(tNetWriter* w, const tPuppet* puppet) {
    // No count is written: the reader expects exactly PUPPET_MAX_TRACKS entries. An idle track
    // costs a single zero word, and the reader skips the remaining fields on seeing that zero.
    for (const tPuppetTrack& k : puppet->tracks) {
        veskNetMsg_PutU32(w, k.flags);
        if (!k.flags) continue;
        veskNetMsg_PutI32(w, keyframeIndex(k.keyframe));
        veskNetMsg_PutU32(w, k.spare);
        veskNetMsg_PutI16(w, (int16_t)k.lowPriority);
        veskNetMsg_PutI16(w, (int16_t)k.highPriority);
        veskNetMsg_PutF32(w, k.speed);
        veskNetMsg_PutF32(w, k.weight);
        veskNetMsg_PutF32(w, k.time);
        veskNetMsg_PutF32(w, k.prevTime);
    }
}

// Decodes into plain records and touches no puppet, so the caller can still refuse the message
// afterwards. Applying the result is left to veskSync_SetTracks. A return of 0 means a short read,
// a float that is not finite or an unknown keyframe.
int veskSync_ReadTracks(tBinReader* r, tSyncTrack tracks[PUPPET_MAX_TRACKS]) {
    for (int i = 0; i < PUPPET_MAX_TRACKS; ++i) {
        tSyncTrack& k = tracks[i];
        k = tSyncTrack{};
        // An idle track keeps -1, since zero is a valid keyframe index.
        k.key = -1;
        stdBinReader_U32(r, &k.flags);
        if (!k.flags) continue;
        stdBinReader_I32(r, &k.key);
        stdBinReader_U32(r, &k.spare);
        stdBinReader_I16(r, &k.low);
        stdBinReader_I16(r, &k.high);
        stdBinReader_F32(r, &k.speed);
        stdBinReader_F32(r, &k.weight);
        stdBinReader_F32(r, &k.time);
        stdBinReader_F32(r, &k.prevTime);
        // Tested before the values are used, as a failed read would leave defaults that look like
        // real data.
        if (stdBinReader_Failed(r)) return 0;
        for (float x : {k.speed, k.weight, k.time, k.prevTime})
            if (!veskSync_Finite(x)) return 0;
        // A track with flags set must have a keyframe, so an index outside 0 to 0xFFFF, or one
        // that cannot be found, fails the whole message instead of leaving a live track with a
        // null pointer.
        k.keyframe = k.key >= 0 && k.key <= 0xFFFF ? veskPuppet_GetKeyframe(k.key) : nullptr;
        if (!k.keyframe) return 0;
    }
    return !stdBinReader_Failed(r);
}

// Expects tracks that veskSync_ReadTracks has accepted and checks nothing itself. The callback is
// an argument because a function address means nothing in another process or in a saved game; the
// caller supplies its own.
void veskSync_SetTracks(tPuppet* p, tRenderThing* thing, const tSyncTrack tracks[PUPPET_MAX_TRACKS],
                        tPuppetCallback callback) {
    // The reset has to come first, because the loop fills in only the tracks in use and would
    // otherwise leave old contents in the idle ones.
    gfxPuppet_Reset(p, thing);
    for (int i = 0; i < PUPPET_MAX_TRACKS; ++i) {
        const tSyncTrack& k = tracks[i];
        tPuppetTrack& d = p->tracks[i];
        d.flags = k.flags;
        if (!k.flags) continue;
        d.keyframe = k.keyframe;
        d.spare = k.spare;
        d.lowPriority = k.low;
        d.highPriority = k.high;
        d.speed = k.speed;
        d.weight = k.weight;
        d.time = k.time;
        d.prevTime = k.prevTime;
        d.callback = callback;
    }
}

void veskSync_SendPuppetTracks(tThing* t, int target, uint32_t modes) {
    tNetWriter w;
    if (!t || !t->render.puppet || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI32(&w, (int32_t)t->index);
    veskSync_PutTracks(&w, t->render.puppet);
    // The receiver always reads these three fields, and it refuses a thing that has no puppet
    // state of its own, so the tail belongs to things that have this state at both ends.
    if (t->puppet) {
        veskNetMsg_PutI32(&w, t->puppet->mainTrack);
        veskNetMsg_PutI16(&w, (int16_t)t->puppet->armedMode);
        veskNetMsg_PutI16(&w, (int16_t)t->puppet->moveMode);
    }
    veskSync_End(&w, NETMSG_PUPPETTRACKS, target, modes, 1);
}

int veskSync_HandlePuppetTracks(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t index = -1;
    stdBinReader_I32(&r, &index);
    tThing* t = veskThing_GetByIndex(index);
    // The lookup comes before the tracks are read, and these pointers are used without further
    // tests below.
    if (!t || !t->puppetClass || !t->puppet || !t->render.puppet) return 0;
    tSyncTrack tracks[PUPPET_MAX_TRACKS];
    if (!veskSync_ReadTracks(&r, tracks)) return 0;
    int32_t mainTrack = -1;
    int16_t armed = 0, move = 0;
    stdBinReader_I32(&r, &mainTrack);
    stdBinReader_I16(&r, &armed);
    stdBinReader_I16(&r, &move);
    // A main track of -1 is allowed, meaning none; otherwise it must be a valid track position,
    // because it is handed on after the tracks are replaced.
    if (!veskSync_Done(&r) || mainTrack < -1 || mainTrack >= PUPPET_MAX_TRACKS) return 0;
    // The puppet is changed only from here on, with everything already checked. The tracks are
    // replaced first and veskPuppet_TakeTracks runs last, so the main track it is given refers to
    // the new tracks and not to the old.
    veskSync_SetTracks(t->render.puppet, &t->render, tracks, veskPuppet_MarkerHandler);
    veskPuppet_SetArmedMode(t, armed);
    veskPuppet_SetMoveMode(t, move);
    veskPuppet_TakeTracks(t, mainTrack);
    return 1;
}

// ---- Timers ----

void veskSync_SendTimer(const tTimer* timer, int target, uint32_t modes) {
    tNetWriter w;
    if (!timer || !veskSync_Begin(&w, modes)) return;
    const uint32_t now = veskTime_gameMs;
    // The time left is sent instead of the due time, since the clock at the other end may stand
    // elsewhere. Due at 5000 with the clock at 4200 sends 800. An overdue timer sends 0; without
    // the test the unsigned subtraction would wrap to a huge delay.
    veskNetMsg_PutU32(&w, timer->due > now ? timer->due - now : 0);
    for (uint32_t p : timer->payload) veskNetMsg_PutU32(&w, p);
    veskNetMsg_PutI16(&w, (int16_t)timer->task);
    veskSync_End(&w, NETMSG_TIMER, target, modes, 1);
}

int veskSync_HandleTimer(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint32_t left = 0, payload[4] = {};
    int16_t task = -1;
    stdBinReader_U32(&r, &left);
    // The payload has no count in the record, so the four words here must match the size of the
    // timer's payload array on the sending side.
    for (uint32_t& p : payload) stdBinReader_U32(&r, &p);
    stdBinReader_I16(&r, &task);
    // The task number is checked before it reaches the event code. The initial -1 is itself out of
    // range, so a message that ends early cannot pass as task 0.
    if (!veskSync_Done(&r) || task < 0 || task >= VESKEVENT_NUM_TASKS) return 0;
    // A delay past a signed range would be negative, and due at once.
    return veskEvent_AddTimer(task, payload, left > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)left);
}

// ---- Cameras ----

void veskSync_SendCameras(int target, uint32_t modes) {
    tNetWriter w;
    if (!veskSync_Begin(&w, modes)) return;
    const int cur = veskCamera_GetSlotNumber(veskCamera_pCurCamera);
    tVector3 offset, angles;
    float offsetRate, angleRate;
    veskCamera_GetShake(&offset, &angles, &offsetRate, &angleRate);
    // A current camera that is not one of the slots gives a negative number, and slot 0 is sent in
    // its place because the receiver insists on a valid slot.
    veskNetMsg_PutI16(&w, (int16_t)(cur < 0 ? 0 : cur));
    veskNetMsg_PutI32(&w, veskCamera_changed);
    veskNetMsg_PutI32(&w, veskCamera_GetCyclePos());
    veskSync_PutVec(&w, offset);
    veskSync_PutVec(&w, angles);
    veskNetMsg_PutF32(&w, offsetRate);
    veskNetMsg_PutF32(&w, angleRate);
    for (const tCameraSlot& s : veskCamera_aSlots) {
        veskNetMsg_PutI32(&w, thingIndex(s.primaryFocus));
        veskNetMsg_PutI32(&w, thingIndex(s.secondaryFocus));
        // A zoom still under way is sent as its final field of view. The receiver stores that
        // value and marks the zoom as finished, so it jumps to the end instead of continuing the
        // movement.
        veskNetMsg_PutF32(&w, s.zoomActive ? s.zoomTarget : s.fov);
    }
    const tPlayerInfo* local = veskPlayer_pLocal;
    // The effect numbers belong to the local player, so without one both go out as -1. The
    // receiver takes -1 to 31.
    veskNetMsg_PutI16(&w, (int16_t)(local ? local->tintEffect : -1));
    veskNetMsg_PutI16(&w, (int16_t)(local ? local->flashEffect : -1));
    veskSync_End(&w, NETMSG_CAMERAS, target, modes, 1);
}

int veskSync_HandleCameras(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t cur = 0, tint = -1, flash = -1;
    int32_t changed = 0, cycle = 0;
    tVector3 offset, angles;
    float offsetRate = 0, angleRate = 0;
    // Holds the decoded slots until the tail of the record has been checked; the live camera slots
    // are not written while anything can still fail.
    struct {
        int32_t primary, secondary;
        float fov;
        tThing *p, *s;
    } slots[VESKCAMERA_NUM_SLOTS];
    stdBinReader_I16(&r, &cur);
    stdBinReader_I32(&r, &changed);
    stdBinReader_I32(&r, &cycle);
    if (!veskSync_ReadVec(&r, &offset) || !veskSync_ReadVec(&r, &angles)) return 0;
    stdBinReader_F32(&r, &offsetRate);
    stdBinReader_F32(&r, &angleRate);
    for (auto& s : slots) {
        stdBinReader_I32(&r, &s.primary);
        stdBinReader_I32(&r, &s.secondary);
        stdBinReader_F32(&r, &s.fov);
        // A focus of -1 is fine and leaves the pointer null. Any other index that names no used
        // thing refuses the whole message.
        if (!thingAt(s.primary, &s.p) || !thingAt(s.secondary, &s.s)) return 0;
    }
    stdBinReader_I16(&r, &tint);
    stdBinReader_I16(&r, &flash);
    // Slot 3 has no renderer camera: it is never current.
    if (!veskSync_Done(&r) || !veskCamera_GetSlot(cur) || (cycle != 0 && cycle != 1) ||
        !veskSync_Finite(offsetRate) || !veskSync_Finite(angleRate) || tint < -1 || tint > 31 ||
        flash < -1 || flash > 31)
        return 0;
    veskCamera_pCurCamera = veskCamera_GetSlot(cur);
    veskCamera_changed = changed;
    veskCamera_SetCyclePos(cycle);
    veskCamera_SetShake(&offset, &angles, offsetRate, angleRate);
    for (int i = 0; i < VESKCAMERA_NUM_SLOTS; ++i) {
        // Slot 3 is no camera: what it carries is ignored.
        if (i == VESKCAMERA_UNUSED_SLOT) continue;
        tCameraSlot& c = veskCamera_aSlots[i];
        c.primaryFocus = slots[i].p;
        c.secondaryFocus = slots[i].s;
        float fov = slots[i].fov;
        // Written as a negated range so that NaN fails it too, since any comparison with NaN is
        // false. A value of 200 or NaN becomes 90, while 5 and 179 are kept. This is why the loop
        // above needs no finite check on this field.
        if (!(fov >= 5.0f && fov <= 179.0f)) fov = 90.0f;
        c.fov = fov;
        // The renderer's camera keeps its own field of view and has to be told separately.
        // Clearing the zoom and setting its target to the same value stops an old zoom from
        // pulling the view away again.
        gfxCamera_SetFOV(&c.render, fov);
        c.zoomActive = 0;
        c.zoomTarget = fov;
    }
    // Without a local player the two effect numbers have nowhere to go and are dropped, but the
    // message still counts as applied.
    if (veskPlayer_pLocal) {
        veskPlayer_pLocal->tintEffect = tint;
        veskPlayer_pLocal->flashEffect = flash;
    }
    return 1;
}

// ---- Palette effects ----

void veskSync_SendPalEffects(int target, uint32_t modes) {
    tNetWriter w;
    if (!veskSync_Begin(&w, modes)) return;
    const tPalEffectState& st = stdPalEffects_state;
    veskNetMsg_PutI16(&w, (int16_t)stdPalEffects_numSlots);
    veskNetMsg_PutU8(&w, (uint8_t)(st.filterChanged != 0));
    veskNetMsg_PutU8(&w, (uint8_t)(st.tintChanged != 0));
    veskNetMsg_PutU8(&w, (uint8_t)(st.addChanged != 0));
    veskNetMsg_PutU8(&w, (uint8_t)(st.fadeChanged != 0));
    // The whole slot table is written, whatever the number of slots sent above. A free slot takes
    // only its zero word, and the reader skips the rest in the same way.
    for (const tPalEffectSlot& s : stdPalEffects_aSlots) {
        veskNetMsg_PutI16(&w, (int16_t)(s.inUse != 0));
        if (!s.inUse) continue;
        const tPalEffect& e = s.effect;
        // The three filter switches share one word, with 1 for red, 2 for green and 4 for blue.
        // Red and blue together give 5, which the handler splits into the same three switches.
        veskNetMsg_PutI16(&w, (int16_t)((e.filterRed ? 1 : 0) | (e.filterGreen ? 2 : 0) |
                                        (e.filterBlue ? 4 : 0)));
        // The colours go in the order red, blue, green, here and in the added amounts below. The
        // handler reads them in this order, and swapping a pair at one end only would exchange
        // green and blue.
        veskNetMsg_PutF32(&w, e.tintRed);
        veskNetMsg_PutF32(&w, e.tintBlue);
        veskNetMsg_PutF32(&w, e.tintGreen);
        veskNetMsg_PutI32(&w, e.addRed);
        veskNetMsg_PutI32(&w, e.addBlue);
        veskNetMsg_PutI32(&w, e.addGreen);
        veskNetMsg_PutF32(&w, e.fade);
        veskNetMsg_PutI16(&w, (int16_t)s.owner);
    }
    veskSync_End(&w, NETMSG_PALEFFECTS, target, modes, 1);
}

int veskSync_HandlePalEffects(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t count = 0;
    uint8_t changed[4] = {};
    // The buffer is static, so it keeps the contents of the previous message and must be cleared
    // on each call. For the same reason the function must not be entered again while it is
    // running.
    static tPalEffectSlot slots[STDPALEFFECTS_MAX_SLOTS];
    memset(slots, 0, sizeof slots);
    stdBinReader_I16(&r, &count);
    for (uint8_t& c : changed) stdBinReader_U8(&r, &c);
    for (tPalEffectSlot& s : slots) {
        int16_t inUse = 0;
        stdBinReader_I16(&r, &inUse);
        s.inUse = inUse != 0;
        // Clearing the buffer leaves a fade of 0, so it is set to 1 here, before the test for use,
        // and free slots get it as well. For a used slot the read below replaces it.
        s.effect.fade = 1.0f;
        if (!inUse) continue;
        int16_t bits = 0, owner = 0;
        tPalEffect& e = s.effect;
        stdBinReader_I16(&r, &bits);
        stdBinReader_F32(&r, &e.tintRed);
        stdBinReader_F32(&r, &e.tintBlue);
        stdBinReader_F32(&r, &e.tintGreen);
        stdBinReader_I32(&r, &e.addRed);
        stdBinReader_I32(&r, &e.addBlue);
        stdBinReader_I32(&r, &e.addGreen);
        stdBinReader_F32(&r, &e.fade);
        stdBinReader_I16(&r, &owner);
        e.filterRed = bits & 1 ? 1 : 0;
        e.filterGreen = bits & 2 ? 1 : 0;
        e.filterBlue = bits & 4 ? 1 : 0;
        s.owner = owner;
        for (float x : {e.tintRed, e.tintGreen, e.tintBlue, e.fade})
            if (!veskSync_Finite(x)) return 0;
    }
    // The slot count comes first in the record but is judged only here, once the complete table
    // has been read. Nothing global has been changed up to this point.
    if (!veskSync_Done(&r) || count < 0 || count > STDPALEFFECTS_MAX_SLOTS) return 0;
    stdPalEffects_numSlots = count;
    stdPalEffects_state.filterChanged = changed[0];
    stdPalEffects_state.tintChanged = changed[1];
    stdPalEffects_state.addChanged = changed[2];
    stdPalEffects_state.fadeChanged = changed[3];
    memcpy(stdPalEffects_aSlots, slots, sizeof slots);
    // Called last, when both the change marks and the slots are in place, so that it works on the
    // new state.
    stdPalEffects_Invalidate();
    return 1;
}

// ---- Engine-wide values ----

void veskSync_SendWorldGlobals(int target, uint32_t modes) {
    tNetWriter w;
    if (!veskSync_Begin(&w, modes)) return;
    const tWeaponSelectState& ws = veskWeapon_sel;
    veskNetMsg_PutI32(&w, cogIndex(veskCog_pMasterCog));
    veskNetMsg_PutI32(&w, cogIndex(veskCog_pActionCog));
    veskNetMsg_PutU32(&w, veskCog_actionMask);
    veskNetMsg_PutI32(&w, ws.firing[0]);
    veskNetMsg_PutF32(&w, ws.fireStart[0]);
    veskNetMsg_PutI32(&w, ws.firing[1]);
    veskNetMsg_PutF32(&w, ws.fireStart[1]);
    veskNetMsg_PutI32(&w, ws.selectedSent);
    veskNetMsg_PutF32(&w, ws.netValue);
    veskNetMsg_PutF32(&w, ws.nextFireTime);
    veskNetMsg_PutF32(&w, ws.mountWaitEnd);
    veskNetMsg_PutF32(&w, ws.lastShotTime);
    veskNetMsg_PutF32(&w, ws.fireInterval);
    veskNetMsg_PutI32(&w, ws.curMode);
    veskNetMsg_PutI32(&w, ws.pendingBin);
    const tPlayerInfo* local = veskPlayer_pLocal;
    // The three current bins are -1 when there is no local player, and the handler accepts -1 as
    // nothing selected.
    veskNetMsg_PutI32(&w, local ? local->curItem : -1);
    veskNetMsg_PutI32(&w, local ? local->curWeapon : -1);
    veskNetMsg_PutI32(&w, local ? local->curPower : -1);
    // Hot-key states are held keys: a loaded game starts with none held.
    for (int i = 0; i < kNumHotKeys; ++i) veskNetMsg_PutU32(&w, 0);
    const tInventoryKeys* k = veskInventory_GetKeyState();
    // Six key words are written in a fixed order. The handler reads all six to keep its place but
    // uses only the third, the full reset.
    veskNetMsg_PutI32(&w, k->itemInUse);
    veskNetMsg_PutI32(&w, k->powerInUse);
    veskNetMsg_PutI32(&w, veskInventory_fullReset);
    veskNetMsg_PutI32(&w, k->hotKeyUsed);
    veskNetMsg_PutI32(&w, k->itemCycled);
    veskNetMsg_PutI32(&w, k->powerCycled);
    float irWorld = 0.0f, irThings = 0.0f;
    const int ir = veskRender_GetIR(&irWorld, &irThings);
    veskNetMsg_PutI32(&w, ir);
    veskNetMsg_PutF32(&w, irWorld);
    veskNetMsg_PutF32(&w, irThings);
    veskNetMsg_PutU32(&w, 0); // the render word is rebuilt by the view

    const tCDMusicState& cd = veskCDMusic_state;
    veskNetMsg_PutU8(&w, (uint8_t)(cd.playing != 0));
    veskNetMsg_PutF32(&w, cd.scriptVolume);
    // The track details follow only while music is playing. The playing byte and the volume stand
    // before them, so the reader already knows whether to expect three more bytes.
    if (cd.playing) {
        veskNetMsg_PutU8(&w, (uint8_t)(cd.repeat != 0));
        veskNetMsg_PutU8(&w, (uint8_t)cd.firstTrack);
        veskNetMsg_PutU8(&w, (uint8_t)cd.lastTrack);
    }
    for (int i = 0; i < COGVERBSAI_PRIORITIES; ++i) {
        // The entry is zeroed on each turn, so anything the call does not fill in is sent as zero
        // rather than as leftovers of the previous entry.
        tAlignmentPriority p = {};
        veskCogVerbsAI_GetPriority(i, &p);
        veskNetMsg_PutI32(&w, p.used);
        veskNetMsg_PutF32(&w, p.alignment);
        veskNetMsg_PutI32(&w, p.priority);
    }
    veskSync_End(&w, NETMSG_WORLDGLOBALS, target, modes, 1);
}

int veskSync_HandleWorldGlobals(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t master = -1, action = -1, cur[3] = {-1, -1, -1}, keys[6] = {};
    uint32_t mask = 0, skip = 0;
    // Starts from the current state instead of zeros. The struct is assigned back whole, so a
    // field that the record does not carry keeps its present value.
    tWeaponSelectState ws = veskWeapon_sel;
    uint8_t playing = 0, repeat = 0, first = 0, last = 0;
    float volume = 1.0f, irWorld = 0.0f, irThings = 0.0f;
    int32_t ir = 0;
    tAlignmentPriority priorities[COGVERBSAI_PRIORITIES] = {};
    stdBinReader_I32(&r, &master);
    stdBinReader_I32(&r, &action);
    stdBinReader_U32(&r, &mask);
    stdBinReader_I32(&r, &ws.firing[0]);
    stdBinReader_F32(&r, &ws.fireStart[0]);
    stdBinReader_I32(&r, &ws.firing[1]);
    stdBinReader_F32(&r, &ws.fireStart[1]);
    stdBinReader_I32(&r, &ws.selectedSent);
    stdBinReader_F32(&r, &ws.netValue);
    stdBinReader_F32(&r, &ws.nextFireTime);
    stdBinReader_F32(&r, &ws.mountWaitEnd);
    stdBinReader_F32(&r, &ws.lastShotTime);
    stdBinReader_F32(&r, &ws.fireInterval);
    stdBinReader_I32(&r, &ws.curMode);
    stdBinReader_I32(&r, &ws.pendingBin);
    for (int32_t& c : cur) stdBinReader_I32(&r, &c);
    // The words are read and thrown away, but they must be read, or every later field would be
    // taken from the wrong place.
    for (int i = 0; i < kNumHotKeys; ++i) stdBinReader_U32(&r, &skip);
    for (int32_t& k : keys) stdBinReader_I32(&r, &k);
    stdBinReader_I32(&r, &ir);
    stdBinReader_F32(&r, &irWorld);
    stdBinReader_F32(&r, &irThings);
    stdBinReader_U32(&r, &skip);
    stdBinReader_U8(&r, &playing);
    stdBinReader_F32(&r, &volume);
    if (playing) {
        stdBinReader_U8(&r, &repeat);
        stdBinReader_U8(&r, &first);
        stdBinReader_U8(&r, &last);
    }
    for (tAlignmentPriority& p : priorities) {
        stdBinReader_I32(&r, &p.used);
        stdBinReader_F32(&r, &p.alignment);
        stdBinReader_I32(&r, &p.priority);
    }
    // The volume test is a negated range, so NaN is refused along with values outside 0 to 1. The
    // mode may be -1, 0 or 1, and the pending bin -1 or a valid bin number.
    if (!veskSync_Done(&r) || !(volume >= 0.0f && volume <= 1.0f) || ws.curMode < -1 ||
        ws.curMode > 1 || ws.pendingBin < -1 || ws.pendingBin >= VESKINVENTORY_NUM_BINS)
        return 0;
    for (float x : {ws.fireStart[0], ws.fireStart[1], ws.netValue, ws.nextFireTime, ws.mountWaitEnd,
                    ws.lastShotTime, ws.fireInterval, irWorld, irThings})
        if (!veskSync_Finite(x)) return 0;
    for (const tAlignmentPriority& p : priorities)
        if (!veskSync_Finite(p.alignment)) return 0;
    for (int32_t c : cur)
        if (c < -1 || c >= VESKINVENTORY_NUM_BINS) return 0;
    // An index of -1 means no cog, while any other index has to be found. The line after next
    // tells the two kinds of null apart, so a bad index is refused instead of silently clearing
    // the pointer.
    tCog* masterCog = master == -1 ? nullptr : veskCog_GetCog(master);
    tCog* actionCog = action == -1 ? nullptr : veskCog_GetCog(action);
    if ((master != -1 && !masterCog) || (action != -1 && !actionCog)) return 0;
    // All checks are done by now and no path below returns 0, so the values are applied together
    // or not at all.
    veskCog_pMasterCog = masterCog;
    veskCog_pActionCog = actionCog;
    veskCog_actionMask = mask;
    veskWeapon_sel = ws;
    // A saved game is read before its local slot is chosen, and that slot
    // is always the first.
    tPlayerInfo* local = veskPlayer_pLocal ? veskPlayer_pLocal : &veskPlayer_aSlots[0];
    local->curItem = cur[0];
    local->curWeapon = cur[1];
    local->curPower = cur[2];
    if (ir)
        veskRender_EnableIR(irWorld, irThings);
    else
        veskRender_DisableIR();
    veskCogVerbsAI_SetPriorities(priorities, COGVERBSAI_PRIORITIES);
    // This is the third of the six key words. The other five describe keys and cycling at the
    // sending end and are not restored.
    veskInventory_fullReset = keys[2];
    veskCDMusic_SetVolume(volume);
    // When the record says nothing is playing, only the volume is applied. Otherwise the state is
    // filled in first and veskCDMusic_Update is called last, so that it sees the new tracks.
    if (playing) {
        veskCDMusic_state.playing = 1;
        veskCDMusic_state.repeat = repeat;
        veskCDMusic_state.firstTrack = first;
        veskCDMusic_state.lastTrack = last;
        veskCDMusic_Update(1);
    }
    return 1;
}

// ---- Script instances ----

void veskSync_SendCogState(tCog* cog, int target, uint32_t modes) {
    tNetWriter w;
    if (!cog || !cog->symbols || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI32(&w, cog->index);
    veskNetMsg_PutI32(&w, cog->runState);
    veskNetMsg_PutU32(&w, cog->flags);
    // The saved position, sender and source are sent only for a cog whose run state is not zero.
    // Run state and flags stand first because they tell the reader which of the following groups
    // exist.
    if (cog->runState) {
        veskNetMsg_PutU32(&w, cog->waitWord);
        veskNetMsg_PutI32(&w, cog->pc);
        veskNetMsg_PutI32(&w, cog->linkId);
        veskNetMsg_PutI32(&w, cog->senderIndex);
        veskNetMsg_PutI32(&w, cog->senderType);
        veskNetMsg_PutI32(&w, cog->sourceIndex);
        veskNetMsg_PutI32(&w, cog->sourceType);
    }
    if (cog->flags & COGFLAG_PULSE) {
        veskNetMsg_PutU32(&w, cog->pulsePeriod);
        veskNetMsg_PutU32(&w, cog->nextPulse);
    }
    if (cog->flags & COGFLAG_TIMER) veskNetMsg_PutU32(&w, cog->timerDue);
    const tCogSymbolTable* st = cog->symbols;
    // The types of all symbols come first as single bytes, then the values. For a flex, a string
    // and a vector that is 3 type bytes, then 4, 0 and 12 bytes, 19 in total. Strings send no
    // value, as their words have meaning only at this end.
    for (int i = 0; i < st->count; ++i) veskNetMsg_PutU8(&w, (uint8_t)st->symbols[i].value.type);
    for (int i = 0; i < st->count; ++i) {
        const tCogValue& v = st->symbols[i].value;
        if (v.type == COGVALUE_STRING) continue;
        veskNetMsg_PutI32(&w, v.words[0]);
        if (v.type == COGVALUE_VECTOR) {
            veskNetMsg_PutI32(&w, v.words[1]);
            veskNetMsg_PutI32(&w, v.words[2]);
        }
    }
    veskSync_End(&w, NETMSG_COGSTATE, target, modes, 1);
}

int veskSync_HandleCogState(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t index = -1;
    tCogState st{};
    stdBinReader_I32(&r, &index);
    // The index is used for a lookup right away, so a failed read is caught here and not left to
    // the check at the end. The cog's own tables are needed to make sense of the rest of the
    // record.
    tCog* cog = stdBinReader_Failed(&r) ? nullptr : veskCog_GetCog(index);
    if (!cog || !cog->symbols || !cog->script) return 0;
    stdBinReader_I32(&r, &st.runState);
    stdBinReader_U32(&r, &st.flags);
    if (st.runState) {
        stdBinReader_U32(&r, &st.waitWord);
        stdBinReader_I32(&r, &st.pc);
        stdBinReader_I32(&r, &st.linkId);
        stdBinReader_I32(&r, &st.senderIndex);
        stdBinReader_I32(&r, &st.senderType);
        stdBinReader_I32(&r, &st.sourceIndex);
        stdBinReader_I32(&r, &st.sourceType);
        // The code resumes there: it must lie inside the script's code.
        if (st.pc < 0 || st.pc >= cog->script->codeLength) return 0;
    }
    if (st.flags & COGFLAG_PULSE) {
        stdBinReader_U32(&r, &st.pulsePeriod);
        stdBinReader_U32(&r, &st.nextPulse);
    }
    if (st.flags & COGFLAG_TIMER) stdBinReader_U32(&r, &st.timerDue);
    // One type byte a symbol of the cog's own table; the values follow.
    const int n = cog->symbols->count;
    // The record holds no symbol count; it comes from the local cog. One byte for each symbol must
    // still be available, which is checked before memory is allocated.
    if (stdBinReader_Failed(&r) || !stdBinReader_Fits(&r, n, 1)) return 0;
    // Asks for at least one element, so a cog without symbols does not request zero bytes, where a
    // null result could be mistaken for lack of memory.
    tCogValue* values =
        static_cast<tCogValue*>(veskMain_pHS->memAlloc((size_t)(n ? n : 1) * sizeof(tCogValue)));
    if (!values) return 0;
    // From the allocation on, failures set this flag instead of returning, so that every path
    // reaches the memFree below.
    int ok = 1;
    for (int i = 0; i < n && ok; ++i) {
        uint8_t type = 0;
        stdBinReader_U8(&r, &type);
        values[i] = tCogValue{};
        values[i].type = type;
        // A string keeps its own words, which only a string symbol has.
        if (type < COGVALUE_FLEX || type > COGVALUE_VECTOR ||
            (type == COGVALUE_STRING && cog->symbols->symbols[i].value.type != COGVALUE_STRING))
            ok = 0;
    }
    for (int i = 0; i < n && ok; ++i) {
        tCogValue& v = values[i];
        // Must skip the same types as the sender. The value stays zeroed here, with only its type
        // set to mark it as a string.
        if (v.type == COGVALUE_STRING) continue;
        const int words = v.type == COGVALUE_VECTOR ? 3 : 1;
        for (int k = 0; k < words; ++k) stdBinReader_I32(&r, &v.words[k]);
    }
    if (ok && !veskSync_Done(&r)) ok = 0;
    if (ok) {
        // The state only borrows this buffer, which is freed straight after the call below, so the
        // pointer must not be used beyond veskCog_SetState.
        st.numSymbols = n;
        st.symbols = values;
        ok = veskCog_SetState(cog, &st);
    }
    veskMain_pHS->memFree(values);
    return ok;
}

// Takes no modes argument: a script message is always sent with NETMSG_MODE_NET. The callers use
// thing indexes, which are turned into ids here and back into indexes in
// veskSync_HandleCogMessage.
void veskSync_SendCogMessage(int cog, int message, int senderType, int sender, int sourceType,
                             int source, int linkId, float p0, float p1, float p2, float p3,
                             int target) {
    tNetWriter w;
    if (!veskSync_Begin(&w, NETMSG_MODE_NET)) return;
    // Things travel by their ids, every other reference by its index.
    auto ref = [](int type, int index) {
        if (type != COGREF_THING) return index;
        const tThing* t = veskThing_GetByIndex(index);
        // An index that names no used thing is sent as -1, and the receiver's own lookup then
        // decides what that means.
        return t ? t->thingId : -1;
    };
    veskNetMsg_PutI32(&w, linkId);
    veskNetMsg_PutI16(&w, (int16_t)cog);
    veskNetMsg_PutU8(&w, (uint8_t)senderType);
    veskNetMsg_PutU8(&w, (uint8_t)sourceType);
    veskNetMsg_PutI32(&w, ref(senderType, sender));
    veskNetMsg_PutI32(&w, ref(sourceType, source));
    veskNetMsg_PutI16(&w, (int16_t)message);
    for (float p : {p0, p1, p2, p3}) veskNetMsg_PutF32(&w, p);
    veskSync_End(&w, NETMSG_COGMESSAGE, target, NETMSG_MODE_NET, message == COGMSG_TOUCHED ? 0 : 1);
}

int veskSync_HandleCogMessage(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t linkId = 0, sender = -1, source = -1;
    int16_t cog = -1, message = 0;
    uint8_t senderType = 0, sourceType = 0;
    float params[4] = {};
    stdBinReader_I32(&r, &linkId);
    stdBinReader_I16(&r, &cog);
    stdBinReader_U8(&r, &senderType);
    stdBinReader_U8(&r, &sourceType);
    stdBinReader_I32(&r, &sender);
    stdBinReader_I32(&r, &source);
    stdBinReader_I16(&r, &message);
    for (float& p : params) stdBinReader_F32(&r, &p);
    // The range of 0 to 255 is checked on the signed 16-bit value before the message number goes
    // on to the script code.
    if (!veskSync_Done(&r) || message < 0 || message > 255) return 0;
    for (float p : params)
        if (!veskSync_Finite(p)) return 0;
    // A member speaks to scripts for its own things only.
    if (sourceType == COGREF_THING && !veskSync_FromHost(msg) &&
        !veskSync_MayChange(msg, veskThing_GetById(source)))
        return 0;
    // The reverse of the conversion made by the sender: a thing id becomes the index that the
    // thing has at this end, or -1 if it is not known here. Other references pass through
    // unchanged.
    auto local = [](int type, int32_t ref) {
        if (type != COGREF_THING) return ref;
        const tThing* t = veskThing_GetById(ref);
        return t ? (int32_t)t->index : -1;
    };
    // Only -1 means no particular cog. Any other value is widened without its sign, so an index of
    // 32768, which arrives as -32768, is restored.
    const int32_t cogIndex = cog == -1 ? -1 : (int32_t)(uint16_t)cog;
    return veskCog_ReceiveMessage(cogIndex, message, senderType, local(senderType, sender),
                                  sourceType, local(sourceType, source), linkId, params);
}

// ---- AI blocks ----

namespace {

// The track's frame stamp is left out, as it means something only at this end; applyTrack sets it
// to 0 on arrival.
void putTrack(tNetWriter* w, const tAITargetTrack& t) {
    veskNetMsg_PutI16(w, (int16_t)thingIndex(t.thing));
    veskSync_PutVec(w, t.pos);
    veskSync_PutVec(w, t.lastSeenPos);
    veskNetMsg_PutU32(w, t.lastSeenMs);
}

// Holds a decoded track until the whole AI message has been accepted. It keeps the index as read
// and the thing found for it.
struct Track {
    int16_t thing;
    tVector3 pos, lastSeenPos;
    uint32_t lastSeenMs;
    tThing* t;
};

// A track without a thing is valid and leaves the pointer null. False means a short read, a bad
// vector or an index that names no used thing.
bool readTrack(tBinReader* r, Track* k) {
    stdBinReader_I16(r, &k->thing);
    if (!veskSync_ReadVec(r, &k->pos) || !veskSync_ReadVec(r, &k->lastSeenPos)) return false;
    stdBinReader_U32(r, &k->lastSeenMs);
    return !stdBinReader_Failed(r) && thingAt(k->thing, &k->t);
}

// Cannot fail, so it can be used while the block is being changed. The stamp is cleared because
// the message brings none and the old one belonged to the previous track.
void applyTrack(tAITargetTrack* d, const Track& k) {
    d->thing = k.t;
    d->pos = k.pos;
    d->lastSeenPos = k.lastSeenPos;
    d->lastSeenMs = k.lastSeenMs;
    d->frameStamp = 0;
}

// One bit of the index selects the static world and the remaining bits are the position in that
// world's class array. The test for -1 must come first, since as an unsigned value it has that bit
// set too.
tAIClass* aiClassAt(int16_t index) {
    if (index == -1) return nullptr;
    const uint16_t u = (uint16_t)index;
    const tWorld* w = u & VESK_STATIC_INDEX ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    const uint32_t i = u & ~VESK_STATIC_INDEX;
    return w && w->aiClasses && i < w->numAIClasses ? &w->aiClasses[i] : nullptr;
}

// A class is identified by its distance from the start of the current world's array, so a current
// world must be loaded whenever the class is not null. Null gives -1, which the handler refuses.
int16_t aiClassIndex(const tAIClass* c) {
    const tWorld* st = veskWorld_pStaticWorld;
    return (int16_t)(uint16_t)veskSync_WorldIndex(
        c, st ? st->aiClasses : nullptr, st ? st->numAIClasses : 0,
        c ? (int32_t)(c - veskWorld_pCurWorld->aiClasses) : -1);
}

} // namespace

void veskSync_SendAIState(tAIBlock* b, int target, uint32_t modes) {
    tNetWriter w;
    if (!b || !b->thing || !veskSync_Begin(&w, modes)) return;
    veskNetMsg_PutI16(&w, (int16_t)b->thing->index);
    veskNetMsg_PutI16(&w, aiClassIndex(b->aiClass));
    veskNetMsg_PutU32(&w, b->mode);
    veskNetMsg_PutU32(&w, b->nextUpdate);
    putTrack(&w, b->second);
    putTrack(&w, b->target);
    veskNetMsg_PutF32(&w, b->moveSpeed);
    // These three fields depend on mode bits, so the mode has to be written earlier in the record.
    // The handler tests the same bits in the same order.
    if (b->mode & AI_MODE_MOVING) veskSync_PutVec(&w, b->moveTarget);
    if (b->mode & AI_MODE_TURNING) veskSync_PutVec(&w, b->lookDir);
    if (b->mode & AI_MODE_FLEEING) veskNetMsg_PutI16(&w, (int16_t)thingIndex(b->fledFrom));
    veskSync_PutVec(&w, b->homePos);
    veskSync_PutVec(&w, b->homeLook);
    // The number of instinct states is limited to the size of the array but is not sent. The
    // receiver takes it from the class, so the block's count must agree with its class or the
    // later fields would shift.
    const uint32_t k =
        b->numInstincts < (uint32_t)AICLASS_MAX_INSTINCTS ? b->numInstincts : AICLASS_MAX_INSTINCTS;
    for (uint32_t i = 0; i < k; ++i) {
        veskNetMsg_PutU32(&w, b->states[i].nextRun);
        for (float x : b->states[i].work) veskNetMsg_PutF32(&w, x);
    }
    veskNetMsg_PutU32(&w, b->nextAttack);
    veskNetMsg_PutU32(&w, b->moveHold);
    // A block without a path array counts as having no points, whatever its counter says, so the
    // loop below cannot read through a null pointer.
    const uint32_t c = b->pathPoints ? b->numPathPoints : 0;
    veskNetMsg_PutU32(&w, c);
    for (uint32_t i = 0; i < c; ++i) veskSync_PutVec(&w, b->pathPoints[i]);
    veskSync_End(&w, NETMSG_AISTATE, target, modes, 1);
}

int veskSync_HandleAIState(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t index = -1, cls = -1, fled = -1;
    uint32_t mode = 0, nextUpdate = 0, nextAttack = 0, moveHold = 0, c = 0;
    float speed = 0;
    Track second{}, target{};
    tVector3 moveTarget{}, look{}, home{}, homeLook{};
    stdBinReader_I16(&r, &index);
    stdBinReader_I16(&r, &cls);
    tThing* t = veskThing_GetByIndex(index);
    tAIClass* aiClass = aiClassAt(cls);
    // Only a thing under AI control that already has a block can take the state; none is created
    // here. An unknown class is refused as well, as it decides how many instinct states follow.
    if (!t || t->controller != CONTROL_AI || !t->aiBlock || !aiClass) return 0;
    stdBinReader_U32(&r, &mode);
    stdBinReader_U32(&r, &nextUpdate);
    if (!readTrack(&r, &second) || !readTrack(&r, &target)) return 0;
    stdBinReader_F32(&r, &speed);
    if ((mode & AI_MODE_MOVING) && !veskSync_ReadVec(&r, &moveTarget)) return 0;
    if ((mode & AI_MODE_TURNING) && !veskSync_ReadVec(&r, &look)) return 0;
    tThing* fledFrom = nullptr;
    if ((mode & AI_MODE_FLEEING) && (!stdBinReader_I16(&r, &fled) || !thingAt(fled, &fledFrom)))
        return 0;
    if (!veskSync_ReadVec(&r, &home) || !veskSync_ReadVec(&r, &homeLook) || !veskSync_Finite(speed))
        return 0;
    // The block runs its class's instincts: one state each.
    const int k = aiClass->numInstincts;
    // Each state takes 20 bytes: 4 for its next run and 16 for its work values. Five states thus
    // need 100 bytes still unread, and a count outside the array's size is refused first.
    if (k < 0 || k > AICLASS_MAX_INSTINCTS || !stdBinReader_Fits(&r, k, 20)) return 0;
    tAIInstinctState states[AICLASS_MAX_INSTINCTS] = {};
    for (int i = 0; i < k; ++i) {
        stdBinReader_U32(&r, &states[i].nextRun);
        for (float& x : states[i].work) stdBinReader_F32(&r, &x);
    }
    stdBinReader_U32(&r, &nextAttack);
    stdBinReader_U32(&r, &moveHold);
    // Twelve bytes a point: a count beyond the body is refused before any
    // allocation.
    if (!stdBinReader_U32(&r, &c) || !stdBinReader_Fits(&r, c, 12)) return 0;
    // The points are read twice. This position is remembered, the first pass only checks them
    // together with the end of the record, and memory is allocated afterwards, so no refusal has
    // anything to free.
    const int64_t pointsAt = stdBinReader_Tell(&r);
    for (uint32_t i = 0; i < c; ++i) {
        tVector3 v;
        if (!veskSync_ReadVec(&r, &v)) return 0;
    }
    if (!veskSync_Done(&r)) return 0;
    tVector3* points = nullptr;
    if (c) {
        points = static_cast<tVector3*>(veskMain_pHS->memAlloc((size_t)c * sizeof(tVector3)));
        // Running out of memory here still leaves the block untouched, because the first change to
        // it comes further down.
        if (!points) return 0;
        tBinReader pr;
        // A second reader covers just the points, so 3 points are 36 bytes from the remembered
        // position. The results of its reads need no test, as the first pass has already accepted
        // the same bytes.
        stdBinReader_InitMemory(&pr, msg->data + pointsAt, (size_t)c * 12);
        for (uint32_t i = 0; i < c; ++i) veskSync_ReadVec(&pr, &points[i]);
    }
    // A saved game's record names the block by its tag: the load hands the
    // blocks out anew, so each goes back to the slot it was saved from.
    const uint32_t tag = veskSave_loadingTag;
    // The upper 16 bits of the tag give the save group and the lower 16 the slot. A tag of the AI
    // group ending in 0x0005 moves the block to slot 5; any other group leaves it where it is.
    if (tag >> 16 == veskSave_Tag(SAVEGROUP_AI, 0) >> 16) veskAI_MoveBlock(t, (int)(tag & 0xFFFF));
    // Fetched only after the possible move, since the thing may then point to a different block
    // than before.
    tAIBlock* b = t->aiBlock;
    // The class goes in first, so the mode, states and times that follow are written over whatever
    // this call sets up.
    veskAI_SetBlockClass(b, aiClass);
    b->mode = mode;
    b->nextUpdate = nextUpdate;
    applyTrack(&b->second, second);
    applyTrack(&b->target, target);
    b->moveSpeed = speed;
    // The three optional fields are written only if the message carried them. Otherwise the block
    // keeps its old values, not the zeros of the locals.
    if (mode & AI_MODE_MOVING) b->moveTarget = moveTarget;
    if (mode & AI_MODE_TURNING) b->lookDir = look;
    if (mode & AI_MODE_FLEEING) b->fledFrom = fledFrom;
    b->homePos = home;
    b->homeLook = homeLook;
    for (int i = 0; i < k; ++i) {
        b->states[i].nextRun = states[i].nextRun;
        memcpy(b->states[i].work, states[i].work, sizeof states[i].work);
    }
    b->nextAttack = nextAttack;
    b->moveHold = moveHold;
    // The block owns its path. The old array is freed through the same services that allocate the
    // new one, and ownership of the new array passes to the block here. With no points the pointer
    // becomes null.
    if (b->pathPoints) veskMain_pHS->memFree(b->pathPoints);
    b->pathPoints = points;
    // The array was allocated for exactly this many points, so its capacity equals the count.
    b->numPathPoints = b->sizePathPoints = c;
    return 1;
}

// ---- The game group ----

void veskSync_FillServices(tGameServices* s) {
    // Fills a table of function pointers through which other code can reach the send functions.
    // Where the types match, the function itself is stored; the remaining entries use lambdas
    // without captures, which convert to plain function pointers.
    s->syncSendThingFull = veskSync_SendThingFull;
    s->syncSendThingState = veskSync_SendThingState;
    s->syncSendThingPos = veskSync_SendThingPos;
    s->syncSendSector = veskSync_SendSector;
    s->syncSendSectorFlags = veskSync_SendSectorFlags;
    s->syncSendSurface = veskSync_SendSurface;
    s->syncSendDeath = veskSync_SendDeath;
    s->syncSendTakeItem = veskSync_SendTakeItem;
    s->syncSendFireProjectile = veskSync_SendFireProjectile;
    s->syncSendPlaySound = veskSync_SendPlaySound;
    s->syncSendPlaySoundMode = [](tThing* t, int mode, int id, float fraction) {
        veskSync_SendPlaySoundMode(t, mode, id, fraction);
    };
    s->syncSendPuppetMode = veskSync_SendPuppetMode;
    s->syncSendAnimation = veskSync_SendAnimation;
    s->syncSendCreateThing = veskSync_SendCreateThing;
    s->syncSendCreateThingAt = veskSync_SendCreateThingAt;
    s->syncSendDestroyThing = veskSync_SendDestroyThing;
    s->syncSendAttachment = veskSync_SendAttachment;
    s->syncSendPathMove = veskSync_SendPathMove;
    s->syncSendCogMessage = veskSync_SendCogMessage;
    // The caller has a channel, but the message names the sound by its network id. The test is
    // needed because the id is read from the channel; a null channel sends nothing.
    s->syncSendStopSound = [](tSoundChannel* ch, float fade, int target, uint32_t modes) {
        if (ch) veskSync_SendStopSound(ch->networkId, fade, target, modes);
    };
    // The caller passes a keyframe pointer, which has no meaning at the other end, so its index is
    // sent instead, with -1 offered for a null keyframe.
    s->syncSendPlayKey = [](tThing* t, tKeyframe* k, uint32_t flags, int priority, uint32_t trackId,
                            int target, uint32_t modes) {
        veskSync_SendPlayKey(t, keyframeIndex(k), flags, priority, (int)trackId, target, modes);
    };
    s->syncSendStopKey = [](tThing* t, uint32_t trackId, float fade, int target, uint32_t modes) {
        veskSync_SendStopKey(t, (int)trackId, fade, target, modes);
    };
    s->syncSendSetModel = veskSync_SendSetModel;
    s->syncSendDamage = [](tThing* t, tThing* attacker, float amount, uint32_t cls, int target,
                           uint32_t modes) {
        veskSync_SendDamage(t, attacker, amount, (int)cls, target, modes);
    };
}
