// Animations: the level's changes over time that are not things moving.
// Textures slide along a surface and the skies scroll; a surface's, a
// material's or a thing's sprite steps through its cels; the light of a
// surface, a sector or a thing ramps towards a level, once or back and
// forth. Each runs in one of 256 slots, advanced once a frame by the engine
// tick; scripts start and stop them, and the network and save layers copy
// them by id.
//
// A slot's id is its number in the low 16 bits and the local player slot + 1
// in the high 16; a slot made from a peer's record keeps the peer's id, so
// slots are found by the id they hold.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tMaterial;
struct tSector;
struct tSurface;
struct tThing;

constexpr int VESKANIMATE_MAX_SLOTS = 256;

// Kind bits of a slot's flags; the low 16 bits hold the caller's flags.
enum : uint32_t {
    ANIM_MATERIAL = 0x10000,
    ANIM_SURFACE = 0x20000,
    ANIM_THING_LIGHT = 0x40000,
    ANIM_THING_CEL = 0x80000,
    ANIM_SLIDE = 0x100000,
    ANIM_CELS = 0x200000,
    ANIM_LIGHT = 0x400000,
    ANIM_HORIZON_SKY = 0x800000,
    ANIM_CEILING_SKY = 0x1000000,
    ANIM_SECTOR_LIGHT = 0x2000000,
};

// Caller's flags: cels loop, start (and loop) from cel 1 or 2, or end on cel
// 0; sector and thing lights ramp back and forth without end.
enum : uint32_t {
    ANIMF_LOOP = 0x1,
    ANIMF_FROM_CEL1 = 0x2,
    ANIMF_FROM_CEL2 = 0x4,
    ANIMF_END_ON_CEL0 = 0x8,
};

// The sky kinds of veskAnimate_SlideSky.
enum { ANIM_SKY_HORIZON = 512, ANIM_SKY_CEILING = 1024 };

struct tAnimation {
    int32_t id;
    uint32_t flags;
    tThing* thing;
    uint32_t thingSignature;
    tMaterial* material;
    tSurface* surface;
    tSector* sector;
    float rateU, rateV; // slides: texture or sky offset units a second
    tVector3 direction; // a surface slide's world velocity, as given
    uint32_t nextTime;  // cels: game ms the next cel is due
    uint32_t interval;  // cels: ms a cel; 0 never steps
    int32_t cel;
    float value; // lights: the current level
    float target;
    float rate; // level change a second
    float start;
};

// Every slot free.
int veskAnimate_Startup();
void veskAnimate_Reset();
void veskAnimate_Shutdown();
void veskAnimate_Open();
// Frees every slot.
void veskAnimate_Close();

// Each start gives its slot, or null when all 256 are used or it cannot run.

// Slides a surface's texture with the world velocity, in the surface's plane.
// Null for a surface without a textured material or without two vertices
// apart.
tAnimation* veskAnimate_SlideSurface(tSurface* surface, const tVector3* velocity);
// Scrolls the horizon (512) or ceiling (1024) sky offsets by (u, v) a second.
tAnimation* veskAnimate_SlideSky(int kind, float u, float v);
// Steps the cels of the thing's sprite material; the thing's cel starts at 0.
// A slot whose rate gives no interval stays but never steps.
tAnimation* veskAnimate_Cel(tThing* thing, float fps, uint32_t flags);
// Steps the surface's own cel; null without a material or an interval.
tAnimation* veskAnimate_SurfaceCel(tSurface* surface, float fps, uint32_t flags);
// Steps the material's current cel, wherever it is used.
tAnimation* veskAnimate_MaterialCel(tMaterial* material, float fps, uint32_t flags);
// Ramps the light to the target over the seconds. Null when the light is
// the target already; a time that is not above 0 or gives no finite rate
// sets the light at once, also null. Surface ramps never loop: their flags
// are taken and ignored. The thing gives light from then on.
tAnimation* veskAnimate_SurfaceLight(tSurface* surface, float target, float secs, uint32_t flags);
tAnimation* veskAnimate_SectorLight(tSector* sector, float target, float secs, uint32_t flags);
tAnimation* veskAnimate_ThingLight(tThing* thing, float target, float secs, uint32_t flags);

// Frees a used slot (a free one is left alone). A surface slide stops: the
// surface's sliding flag, the rates and the velocity are cleared; the
// offsets stay where they are.
void veskAnimate_Stop(tAnimation* slot);
// The slots in use.
int veskAnimate_CountUsed();
// The used slot holding the id, or null.
tAnimation* veskAnimate_GetById(int32_t id);
// The first used slot animating the surface, or null; its number, or -1.
tAnimation* veskAnimate_FindSurfaceAnim(const tSurface* surface);
int veskAnimate_GetSurfaceAnim(const tSurface* surface);
// The velocity of the surface's first slot when it slides, else zero.
void veskAnimate_GetSurfaceMotion(const tSurface* surface, tVector3* out);
// A cleared used slot with a new id, for a network or save record; null when
// none is free.
tAnimation* veskAnimate_NewSlot();
// When the modes meet the network mode word: every used slot to every
// player, but those of things a save or a full sync does not carry.
void veskAnimate_SendAll(uint32_t modeMask);

// The frame's step of every used slot.
void veskAnimate_Tick(float frameSecs);
// One step of a sky slide; `slotNumber` with the frame count chooses the
// frames the offsets are brought back below 1024.
void veskAnimate_SkyStep(tAnimation* slot, uint32_t kind, float frameSecs, int slotNumber);
