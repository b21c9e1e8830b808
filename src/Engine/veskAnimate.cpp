/*
 * Runs timed changes from a fixed pool of slots: sliding textures and skies, cel animation, and
 * ramps of light on surfaces, things and sectors. A start call takes a free slot, fills in its
 * target and rates and returns it, or returns null when nothing is left to run or the pool is
 * empty. The tick then walks the used slots, adds to their values and writes the result straight
 * into the surface, thing, sector, material or world. The kind bits in a slot's flags choose both
 * the step and the place written. Startup or a reset must come before the first start, since that
 * is what fills the list of free slots.
 */
#include "Engine/veskAnimate.h"

#include <cmath>
#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "General/stdMath.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxSprite.h"

namespace {

tAnimation g_slots[VESKANIMATE_MAX_SLOTS];
bool g_used[VESKANIMATE_MAX_SLOTS];
int32_t g_free[VESKANIMATE_MAX_SLOTS]; // free slot numbers, the lowest on top
int g_numFree;
int g_highest = -1; // the highest slot number in use
int g_open;

// Surface flags that choose the texture's scale: texels a world unit.
enum : uint32_t { kScaleHalf = 0x20, kScaleDouble = 0x10, kScaleEighth = 0x40 };
constexpr float kTexelsPerUnit = 320.0f;
// A second vertex closer than this to the first gives no edge.
constexpr float kMinEdge = 0.0001f;
// Offsets are brought back below this every 16th frame of a slot.
constexpr float kOffsetWrap = 1024.0f;

// The pointer must point into g_slots; the subtraction means nothing for any other.
int numberOf(const tAnimation* a) {
    return (int)(a - g_slots);
}

// Empties the pool without touching the surfaces, things or sectors the slots pointed to, so
// offsets, levels and flags already written to them stay.
void clearAll() {
    memset(g_slots, 0, sizeof g_slots);
    memset(g_used, 0, sizeof g_used);
    g_numFree = 0;
    // Pushed from the highest number down, so the first take() pops slot 0 and the used slots stay
    // packed at the low end, which keeps the walks up to g_highest short.
    for (int i = VESKANIMATE_MAX_SLOTS - 1; i >= 0; --i) g_free[g_numFree++] = i;
    g_highest = -1;
}

tAnimation* take() {
    if (g_numFree == 0) return nullptr;
    int i = g_free[--g_numFree];
    if (i > g_highest) g_highest = i;
    tAnimation* a = &g_slots[i];
    *a = tAnimation{};
    g_used[i] = true;
    // The slot number is in the low 16 bits and the local player's slot plus one above it: slot 5
    // with localSlot 0 gives 0x10005. The plus one keeps the upper half from being 0 for player 0.
    a->id = (int32_t)((uint32_t)i | (uint32_t)(veskServices_Players()->localSlot + 1) << 16);
    return a;
}

// Wipes the slot, so a caller must read what it still needs from it first. The number goes on top
// of the free list and is the next one handed out. If it was the highest in use, g_highest drops
// past any free slots below it, down to -1 when none is left.
void release(tAnimation* a) {
    int i = numberOf(a);
    *a = tAnimation{};
    g_used[i] = false;
    g_free[g_numFree++] = i;
    while (g_highest >= 0 && !g_used[g_highest]) --g_highest;
}

// Adding the slot number spreads the wrapping over 16 frames, so that slots do not all do it in
// the same one.
bool wrapFrame(int slotNumber) {
    return (uint32_t)(slotNumber + veskMain_frameCount) % 16 == 0;
}

// Keeps offsets small, as a float that grows without end loses the fine steps of a slow slide.
// fmod keeps the sign, so 1030 becomes 6 and -1030 becomes -6.
void wrapOffsets(tVector2* v) {
    v->x = std::fmod(v->x, kOffsetWrap);
    v->y = std::fmod(v->y, kOffsetWrap);
}

// Milliseconds a cel: the integer part of 1000 / fps, or 0 when the rate
// gives none that fits.
uint32_t intervalOf(float fps) {
    // Written as a negated test so that NaN also gives 0, as do zero and negative rates. A rate of
    // 15 gives 66.67, cut to 66; one above 1000 is cut to 0, which stepCels takes as no animation.
    if (!(fps > 0.0f)) return 0;
    float ms = 1000.0f / fps;
    if (!(ms < 2147483648.0f)) return 0;
    return (uint32_t)stdMath_TruncToInt(ms);
}

// Also the cel a loop returns to. When both flags are set, cel 2 wins.
int32_t startCel(uint32_t flags) {
    return flags & ANIMF_FROM_CEL2 ? 2 : flags & ANIMF_FROM_CEL1 ? 1 : 0;
}

tAnimation* startCels(uint32_t kind, tMaterial* material, float fps, uint32_t flags) {
    tAnimation* a = take();
    if (!a) return nullptr;
    a->material = material;
    a->cel = startCel(flags);
    // The caller's flags are cut to their low 16 bits so that they cannot bring in kind bits of
    // their own.
    a->flags = (flags & 0xFFFF) | kind;
    a->interval = intervalOf(fps);
    a->nextTime = veskTime_gameMs + a->interval;
    return a;
}

// When several scale flags are set the first tested wins: half gives 160, double 640, eighth 40.
float texelsPerUnit(uint32_t surfaceFlags) {
    if (surfaceFlags & kScaleHalf) return kTexelsPerUnit * 0.5f;
    if (surfaceFlags & kScaleDouble) return kTexelsPerUnit * 2.0f;
    if (surfaceFlags & kScaleEighth) return kTexelsPerUnit / 8.0f;
    return kTexelsPerUnit;
}

// The velocity in the surface's texture axes, in texels a second: along its
// first edge, turned by that edge's angle in the texture. 0 when the
// surface has no edge from its first vertex.
bool textureRates(const tSurface* s, const tVector3* velocity, float* u, float* v) {
    const tWorld* w = veskWorld_pCurWorld;
    const tFace& f = s->face;
    if (!w || !w->vertices || f.numVertices < 2) return false;
    const tVector3& v0 = w->vertices[f.vertexIndices[0]];
    // Looks for the first vertex far enough from vertex 0 to give a direction. The same j is used
    // for the texture vertices below, so both describe one edge.
    uint32_t j = 1;
    tVector3 edge{};
    for (; j < f.numVertices; ++j) {
        gfxVector_Sub3(&edge, &w->vertices[f.vertexIndices[j]], &v0);
        if (gfxVector_Len3(&edge) >= kMinEdge) break;
    }
    if (j == f.numVertices) return false;
    tVector3 x, z, y;
    gfxVector_Normalize3(&x, &edge);
    gfxVector_Normalize3(&z, &f.normal);
    // x runs along the edge and y lies in the surface at right angles to it, so the part of the
    // velocity along the normal drops out.
    gfxVector_Cross3(&y, &z, &x);
    const float lx = gfxVector_Dot3(velocity, &x), ly = gfxVector_Dot3(velocity, &y);
    float angle = 0.0f;
    if (f.texVertexIndices && w->texVertices) {
        const tVector2& t0 = w->texVertices[f.texVertexIndices[0]];
        const tVector2& tj = w->texVertices[f.texVertexIndices[j]];
        const float du = tj.x - t0.x, dv = tj.y - t0.y;
        // An edge with no length in the texture keeps angle 0. Otherwise the angle is in degrees:
        // an edge running straight up v (du 0, dv 64) gives 90, and a velocity of 1 along it
        // becomes u 0, v 320 at the plain scale.
        if (du != 0.0f || dv != 0.0f) angle = std::atan2(dv, du) * (180.0f / (float)M_PI);
    }
    float sine, cosine;
    stdMath_SinCos(angle, &sine, &cosine);
    const float scale = texelsPerUnit(s->flags);
    *u = (lx * cosine - ly * sine) * scale;
    *v = (lx * sine + ly * cosine) * scale;
    return true;
}

// The light's level, written where the slot's kind says.
void applyLight(tAnimation* a) {
    if ((a->flags & ANIM_SURFACE) && a->surface)
        a->surface->face.extraLight = a->value;
    else if ((a->flags & ANIM_THING_LIGHT) && a->thing)
        a->thing->light = a->value;
    else if ((a->flags & ANIM_SECTOR_LIGHT) && a->sector)
        a->sector->ambientLight = a->value;
}

// A rate that is not finite would give NaN at the first step: such a ramp,
// and one of no time at all, sets the level at once.
bool rampAtOnce(float difference, float secs, float* rate) {
    // Zero, negative and NaN times end here. A tiny positive time can still overflow the division,
    // which the second test catches.
    if (!(secs > 0.0f) || !std::isfinite(secs)) return true;
    *rate = difference / secs;
    return !std::isfinite(*rate);
}

// A ramp of the level towards the target: none when it is there already,
// or (set at once) when the time gives no ramp.
tAnimation* startRamp(uint32_t kind, float* level, float target, float secs) {
    // Null has three meanings here: the level was already at the target, it was set at once, or no
    // slot was free. Only in the last case is the level left short of the target.
    const float difference = target - *level;
    float rate = 0.0f;
    if (difference == 0.0f) return nullptr;
    if (rampAtOnce(difference, secs, &rate)) {
        *level = target;
        return nullptr;
    }
    tAnimation* a = take();
    if (!a) return nullptr;
    a->flags = kind;
    // The start is kept because a looping ramp swaps it with the target at each end.
    a->value = a->start = *level;
    a->target = target;
    a->rate = rate;
    return a;
}

void stepSlide(tAnimation* a, int i, float secs) {
    if (a->flags & ANIM_SURFACE) {
        if (!a->surface) return;
        tVector2& o = a->surface->face.texOffset;
        o.x += a->rateU * secs;
        o.y += a->rateV * secs;
        if (wrapFrame(i)) wrapOffsets(&o);
    } else if (a->flags & (ANIM_HORIZON_SKY | ANIM_CEILING_SKY)) {
        veskAnimate_SkyStep(a, a->flags & (ANIM_HORIZON_SKY | ANIM_CEILING_SKY), secs, i);
    }
}

// 1 when the run has ended.
bool stepCels(tAnimation* a) {
    const uint32_t now = veskTime_gameMs;
    // The signed difference keeps the comparison right when the millisecond clock wraps past 32
    // bits.
    if (!a->material || !a->interval || (int32_t)(now - a->nextTime) < 0) return false;
    const uint32_t elapsed = now - a->nextTime;
    // Catches up after a long frame in one go. With interval 100, nextTime 1000 and now 1250,
    // elapsed is 250, so the cel moves on by 3 and nextTime becomes 1300, still on the 100 ms
    // grid.
    int64_t cel = (int64_t)a->cel + elapsed / a->interval + 1;
    a->nextTime = now - elapsed % a->interval + a->interval;
    const int64_t count = a->material->numCels;
    bool ended = false;
    if (cel >= count) {
        if (a->flags & ANIMF_LOOP) {
            // Cels below the base are left out of the loop. With 5 cels and base 1, cel 5 wraps to
            // 1 and cel 6 to 2.
            const int64_t base = startCel(a->flags);
            // A material with no cel past the base holds its last.
            cel = count > base ? (cel - base) % (count - base) + base : count - 1;
            if (cel > count - 1) cel = count - 1;
        } else {
            cel = a->flags & ANIMF_END_ON_CEL0 ? 0 : count - 1;
            ended = true;
        }
    }
    // A material with no cels gives -1 above, which must not be written out as a cel number.
    if (cel < 0) cel = 0;
    a->cel = (int32_t)cel;
    if ((a->flags & ANIM_THING_CEL) && a->thing) {
        a->thing->render.cel = a->cel;
    } else if ((a->flags & ANIM_SURFACE) && a->surface) {
        a->surface->face.cel = a->cel;
        a->surface->flags |= SURFACE_CHANGED;
    } else if (a->flags & ANIM_MATERIAL) {
        a->material->curCel = a->cel;
    }
    return ended;
}

// 1 when the ramp has ended.
bool stepLight(tAnimation* a, float secs) {
    a->value += a->rate * secs;
    // The sign of the rate tells from which side the target is passed. The value is then set
    // exactly to the target, so a long frame never overshoots.
    const bool reached = a->rate > 0.0f ? a->value >= a->target : a->value <= a->target;
    if (reached) a->value = a->target;
    applyLight(a);
    if (!reached) return false;
    if (!(a->flags & ANIMF_LOOP)) return true;
    // A loop runs back at the same speed: a ramp from 0 to 1 in 2 s has rate 0.5, then -0.5 with
    // target 0, and so on until it is stopped.
    a->rate = -a->rate;
    const float t = a->target;
    a->target = a->start;
    a->start = t;
    return false;
}

} // namespace

int veskAnimate_Startup() {
    clearAll();
    g_open = 0;
    return 1;
}

void veskAnimate_Reset() {
    clearAll();
}

void veskAnimate_Shutdown() {}

void veskAnimate_Open() {
    g_open = 1;
}

void veskAnimate_Close() {
    clearAll();
    g_open = 0;
}

// Returns null for a surface with no textured material or no usable edge. The velocity itself is
// kept in the slot for veskAnimate_GetSurfaceMotion, while the offset runs at the negated texture
// rates.
tAnimation* veskAnimate_SlideSurface(tSurface* surface, const tVector3* velocity) {
    const tMaterial* m = surface->face.material;
    if (!m || !(m->type & MATERIAL_TEXTURED)) return nullptr;
    float u = 0.0f, v = 0.0f;
    if (!textureRates(surface, velocity, &u, &v)) return nullptr;
    tAnimation* a = take();
    if (!a) return nullptr;
    a->flags = ANIM_SLIDE | ANIM_SURFACE;
    a->surface = surface;
    a->direction = *velocity;
    a->rateU = -u;
    a->rateV = -v;
    surface->flags |= SURFACE_ANIMATED;
    return a;
}

tAnimation* veskAnimate_SlideSky(int kind, float u, float v) {
    uint32_t flags = kind == ANIM_SKY_HORIZON   ? ANIM_SLIDE | ANIM_HORIZON_SKY
                     : kind == ANIM_SKY_CEILING ? ANIM_SLIDE | ANIM_CEILING_SKY
                                                : 0;
    if (!flags) return nullptr;
    tAnimation* a = take();
    if (!a) return nullptr;
    a->flags = flags;
    a->rateU = u;
    a->rateV = v;
    return a;
}

// Only a thing drawn as a sprite supplies a material. For others the slot is still taken and
// returned, but stepCels passes over it.
tAnimation* veskAnimate_Cel(tThing* thing, float fps, uint32_t flags) {
    tRenderThing& r = thing->render;
    tMaterial* m =
        r.type == RENDERTHING_SPRITE && r.shown.sprite ? r.shown.sprite->face.material : nullptr;
    tAnimation* a = startCels(ANIM_CELS | ANIM_THING_CEL, m, fps, flags);
    if (!a) return nullptr;
    r.cel = 0;
    a->thing = thing;
    a->thingSignature = thing->signature;
    return a;
}

tAnimation* veskAnimate_SurfaceCel(tSurface* surface, float fps, uint32_t flags) {
    if (!surface->face.material) return nullptr;
    tAnimation* a = startCels(ANIM_CELS | ANIM_SURFACE, surface->face.material, fps, flags);
    if (!a) return nullptr;
    // With no interval the slot would never step, so it is given back and the caller gets null.
    if (!a->interval) {
        release(a);
        return nullptr;
    }
    a->surface = surface;
    return a;
}

tAnimation* veskAnimate_MaterialCel(tMaterial* material, float fps, uint32_t flags) {
    if (!material) return nullptr;
    tAnimation* a = startCels(ANIM_CELS | ANIM_MATERIAL, material, fps, flags);
    if (a && !a->interval) {
        release(a);
        return nullptr;
    }
    return a;
}

tAnimation* veskAnimate_SurfaceLight(tSurface* surface, float target, float secs, uint32_t) {
    tAnimation* a = startRamp(ANIM_LIGHT | ANIM_SURFACE, &surface->face.extraLight, target, secs);
    if (a) a->surface = surface;
    return a;
}

tAnimation* veskAnimate_SectorLight(tSector* sector, float target, float secs, uint32_t flags) {
    // Of the caller's flags only the loop bit passes, so the others cannot alter the slot's kind.
    tAnimation* a = startRamp(ANIM_LIGHT | ANIM_SECTOR_LIGHT | (flags & ANIMF_LOOP),
                              &sector->ambientLight, target, secs);
    if (a) a->sector = sector;
    return a;
}

tAnimation* veskAnimate_ThingLight(tThing* thing, float target, float secs, uint32_t flags) {
    // Tested before the flag is set, so a thing already at the target level is left untouched.
    if (thing->light == target) return nullptr;
    thing->flags |= THINGF_LIGHT;
    tAnimation* a = startRamp(ANIM_LIGHT | ANIM_THING_LIGHT | (flags & ANIMF_LOOP), &thing->light,
                              target, secs);
    if (a) {
        a->thing = thing;
        a->thingSignature = thing->signature;
    }
    return a;
}

// Null and slots already free are ignored. The surface's flag must be cleared before release()
// wipes the pointer to it.
void veskAnimate_Stop(tAnimation* a) {
    if (!a || !g_used[numberOf(a)]) return;
    if ((a->flags & ANIM_SLIDE) && (a->flags & ANIM_SURFACE) && a->surface)
        a->surface->flags &= ~(uint32_t)SURFACE_ANIMATED;
    release(a);
}

int veskAnimate_CountUsed() {
    return VESKANIMATE_MAX_SLOTS - g_numFree;
}

tAnimation* veskAnimate_GetById(int32_t id) {
    for (int i = 0; i <= g_highest; ++i)
        if (g_used[i] && g_slots[i].id == id) return &g_slots[i];
    return nullptr;
}

// The lowest slot on the surface wins, whatever its kind: a slide, a cel run or a light ramp.
tAnimation* veskAnimate_FindSurfaceAnim(const tSurface* surface) {
    for (int i = 0; i <= g_highest; ++i)
        if (g_used[i] && (g_slots[i].flags & ANIM_SURFACE) && g_slots[i].surface == surface)
            return &g_slots[i];
    return nullptr;
}

int veskAnimate_GetSurfaceAnim(const tSurface* surface) {
    const tAnimation* a = veskAnimate_FindSurfaceAnim(surface);
    return a ? numberOf(a) : -1;
}

void veskAnimate_GetSurfaceMotion(const tSurface* surface, tVector3* out) {
    const tAnimation* a = veskAnimate_FindSurfaceAnim(surface);
    *out = a && (a->flags & ANIM_SLIDE) ? a->direction : tVector3{};
}

tAnimation* veskAnimate_NewSlot() {
    return take();
}

// Sends nothing unless the game layer has set the callback and the mask shares a bit with the
// current net mode. Slots on things that are not lasting are left out.
void veskAnimate_SendAll(uint32_t modeMask) {
    auto send = veskServices_cur.game.syncSendAnimation;
    if (!send || !(modeMask & veskServices_Players()->netMode)) return;
    for (int i = 0; i <= g_highest; ++i) {
        tAnimation* a = &g_slots[i];
        if (!g_used[i] || (a->thing && !veskThing_IsLasting(a->thing))) continue;
        send(a, -1, modeMask);
    }
}

// Releasing during the walk is fine: slots do not move, and g_highest can only fall to a used slot
// or to -1.
void veskAnimate_Tick(float secs) {
    // The highest slot in use falls as slots end.
    for (int i = 0; i <= g_highest; ++i) {
        tAnimation* a = &g_slots[i];
        if (!g_used[i]) continue;
        // Must come before the steps, which write through the thing pointer. A changed signature
        // means the same memory now holds another thing, which must not inherit the animation.
        if (a->thing &&
            (a->thing->type == THING_FREE || a->thing->signature != a->thingSignature)) {
            release(a);
            continue;
        }
        if (a->flags & ANIM_SLIDE) stepSlide(a, i, secs);
        if ((a->flags & ANIM_CELS) && stepCels(a)) {
            release(a);
            // The slot is wiped by now, so the light step must not look at it.
            continue;
        }
        if ((a->flags & ANIM_LIGHT) && stepLight(a, secs)) veskAnimate_Stop(a);
    }
}

// Adds the rates as given, without the change of sign that surface slides get. With no current
// world it does nothing.
void veskAnimate_SkyStep(tAnimation* a, uint32_t kind, float secs, int slotNumber) {
    tWorld* w = veskWorld_pCurWorld;
    if (!w) return;
    tVector2& o = kind & ANIM_HORIZON_SKY ? w->horizonSkyOffset : w->ceilingSkyOffset;
    o.x += a->rateU * secs;
    o.y += a->rateV * secs;
    if (wrapFrame(slotNumber)) wrapOffsets(&o);
}
