// The general verbs of the world, the screen and the game. Each pops its
// arguments last first and pushes at most one result.
#include <cstdio>

#include "Cog/veskCogVM.h"
#include "Cog/veskCogVerbsGeneral.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskCamera.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskRender.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWeapon.h"
#include "Engine/veskWorld.h"
#include "General/stdMath.h"
#include "General/stdPalEffects.h"
#include "General/stdPath.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"

namespace {

// Wraps the float triple in a tVector3. A caller that has to tell a failed pop from a real vector
// passes popped and tests it before using the result, as verbSetPovShake does.
tVector3 popVector(tCog* cog, int* popped = nullptr) {
    float v[3];
    const int ok = veskCogVM_PopVector(cog, v);
    if (popped) *popped = ok;
    return {v[0], v[1], v[2]};
}

// ---- World values ---------------------------------------------------------

void verbGetThingCount(tCog* cog) {
    // sizeThings bounds the slot index in the loop of verbGetThingTemplateCount, so this is the
    // size of the thing table with its free slots included, not the number of things in play.
    // Without a world it is -1.
    const tWorld* w = veskWorld_pCurWorld;
    veskCogVM_PushInt(cog, w ? (int32_t)w->sizeThings : -1);
}

// Things made from the template, corpses aside; nothing for no template.
void verbGetThingTemplateCount(tCog* cog) {
    const tTemplate* templ = veskCogVM_PopTemplate(cog);
    const tWorld* w = veskWorld_pCurWorld;
    if (!templ || !w) return;
    int32_t n = 0;
    // lastThing is itself a slot to look at, hence the <=; with lastThing at -1 the loop does not
    // run and the count is 0. The second test keeps the index inside the table.
    for (int32_t i = 0; i <= w->lastThing && i < (int32_t)w->sizeThings; ++i) {
        const tThing& t = w->things[i];
        // The whole condition adds 0 or 1. A free slot is ruled out by its type, whatever its
        // templ field still holds.
        n += t.type != THING_FREE && t.type != THING_CORPSE && t.templ == templ;
    }
    veskCogVM_PushInt(cog, n);
}

void verbGetGravity(tCog* cog) {
    const tWorld* w = veskWorld_pCurWorld;
    // Without a world the script reads 0 rather than getting no result.
    veskCogVM_PushFlex(cog, w ? w->gravity : 0.0f);
}
void verbSetGravity(tCog* cog) {
    const float g = veskCogVM_PopFlex(cog);
    if (tWorld* w = veskWorld_pCurWorld) w->gravity = g;
}

// ---- Resources by name ----------------------------------------------------

// A resource named by the script's string: -1 for no string, and for a name
// that would reach outside its folder, before any file is opened.
template <typename Find> void pushLoaded(tCog* cog, bool isFile, Find find) {
    // The shared body of the three load verbs. isFile is true where find may open a file by that
    // name; a template is looked up in memory, so its name skips the folder test. find returns the
    // resource's index, or -1 when it has none.
    const char* name = veskCogVM_PopString(cog);
    // The null test has to come first, since the name test reads the string. The limit of
    // COG_NAME_SIZE - 1 characters leaves room for the terminator.
    if (!name || (isFile && !stdPath_IsPlainName(name, COG_NAME_SIZE - 1))) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    veskCogVM_PushInt(cog, find(name));
}

// Only the templates the worlds already hold: there is no list of further
// ones to read.
void verbLoadTemplate(tCog* cog) {
    pushLoaded(cog, false, [](const char* name) {
        const tTemplate* t = veskTemplate_Find(name);
        return t ? (int32_t)t->index : -1;
    });
}
void verbLoadKeyframe(tCog* cog) {
    pushLoaded(cog, true, [](const char* name) {
        const tKeyframe* k = veskPuppet_LoadKeyframe(name);
        return k ? k->index : -1;
    });
}
void verbLoadModel(tCog* cog) {
    pushLoaded(cog, true, [](const char* name) {
        const tModel* m = veskModel_Load(name, 1);
        return m ? m->index : -1;
    });
}

void verbGetKeyLen(tCog* cog) {
    const tKeyframe* k = veskCogVM_PopKeyframe(cog);
    // Frames divided by frames per second gives seconds: 45 frames at 15 fps are 3.0. A missing
    // keyframe or a rate of 0 gives 0 instead of a division by zero.
    veskCogVM_PushFlex(cog, k && k->fps != 0.0f ? (float)k->numFrames / k->fps : 0.0f);
}

// ---- Cel animations -------------------------------------------------------

float celRate(float fps) {
    // Zero and negative rates become 15, and so does a NaN, because the comparison fails for it. A
    // rate of 8 stays 8.
    return fps > 0.0f ? fps : 15.0f;
}

// Hands the script the animation's id, the same number verbStopAnim later looks the slot up by; -1
// stands for no animation.
void pushAnimation(tCog* cog, const tAnimation* slot) {
    veskCogVM_PushInt(cog, slot ? slot->id : -1);
}

void verbSurfaceAnim(tCog* cog) {
    // The script writes surface, rate, flags, so the flags come off first. All three are popped
    // before the surface is tested, which keeps the stack balanced when there is none.
    const uint32_t flags = (uint32_t)veskCogVM_PopInt(cog);
    const float fps = veskCogVM_PopFlex(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    pushAnimation(cog, s ? veskAnimate_SurfaceCel(s, celRate(fps), flags) : nullptr);
}

void verbMaterialAnim(tCog* cog) {
    const uint32_t flags = (uint32_t)veskCogVM_PopInt(cog);
    const float fps = veskCogVM_PopFlex(cog);
    tMaterial* m = veskCogVM_PopMaterial(cog);
    pushAnimation(cog, m ? veskAnimate_MaterialCel(m, celRate(fps), flags) : nullptr);
}

// The other machines hear of the stop whenever a network game runs, whatever
// the cog: the slot's id with flags 0. A stopped slot is cleared whole, so
// the record sent keeps the id the peers find theirs by.
void stopAnimation(tAnimation* slot) {
    // Null is accepted here so that the stop verbs can pass a lookup's result straight on.
    if (!slot) return;
    tAnimation stopped{};
    // The id has to be copied before veskAnimate_Stop, which clears the slot it is read from. The
    // other fields of the record stay zero from its initialiser.
    stopped.id = slot->id;
    veskAnimate_Stop(slot);
    if (veskServices_Players()->netMode)
        veskServices_Tell(veskServices_cur.game.syncSendAnimation, &stopped, -1, 0xFFu);
}

void verbStopAnim(tCog* cog) {
    // An id that finds no slot needs no test of its own, as stopAnimation ignores null.
    stopAnimation(veskAnimate_GetById(veskCogVM_PopInt(cog)));
}
void verbStopSurfaceAnim(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    if (s) stopAnimation(veskAnimate_FindSurfaceAnim(s));
}
void verbGetSurfaceAnim(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    veskCogVM_PushInt(cog, s ? veskAnimate_GetSurfaceAnim(s) : -1);
}

void verbGetMaterialCel(tCog* cog) {
    const tMaterial* m = veskCogVM_PopMaterial(cog);
    veskCogVM_PushInt(cog, m ? m->curCel : -1);
}
// -1 whether or not the cel was set.
void verbSetMaterialCel(tCog* cog) {
    const int32_t cel = veskCogVM_PopInt(cog);
    tMaterial* m = veskCogVM_PopMaterial(cog);
    // Cels run from 0 to numCels - 1: with 4 cels, 3 is taken and 4 is ignored. A refused number
    // leaves the material on the cel it had.
    if (m && cel >= 0 && cel < (int32_t)m->numCels) m->curCel = cel;
    veskCogVM_PushInt(cog, -1);
}

// ---- Cameras --------------------------------------------------------------

// Slot 3 and numbers outside 0..6 are none.
tCameraSlot* popCamera(tCog* cog) {
    // The result can be null, so each camera verb tests it before use. The camera is the first
    // argument of those verbs and therefore the last one popped.
    return veskCamera_GetSlot(veskCogVM_PopInt(cog));
}

void pushThing(tCog* cog, const tThing* t) {
    // Scripts know a thing by its index; -1 stands for none, which also covers a missing camera in
    // the focus verbs.
    veskCogVM_PushInt(cog, t ? (int32_t)t->index : -1);
}

void verbSetCameraFocus(tCog* cog) {
    // Both arguments are popped before either is tested, so a missing thing does not leave the
    // camera number behind on the stack.
    tThing* t = veskCogVM_PopThing(cog);
    tCameraSlot* slot = popCamera(cog);
    if (slot && t) veskCamera_SetFocus(slot, t, nullptr);
}
void verbGetPrimaryFocus(tCog* cog) {
    const tCameraSlot* slot = popCamera(cog);
    pushThing(cog, slot ? veskCamera_GetPrimaryFocus(slot) : nullptr);
}
void verbGetSecondaryFocus(tCog* cog) {
    const tCameraSlot* slot = popCamera(cog);
    pushThing(cog, slot ? veskCamera_GetSecondaryFocus(slot) : nullptr);
}
void verbSetCurrentCamera(tCog* cog) {
    if (tCameraSlot* slot = popCamera(cog)) veskCamera_MakeCurrent(slot);
}
void verbGetCurrentCamera(tCog* cog) {
    veskCogVM_PushInt(cog, veskCamera_GetSlotNumber(veskCamera_pCurCamera));
}
void verbCycleCamera(tCog*) {
    veskCamera_Cycle();
}
// The value is a magnification, as the camera's zoom takes it.
void verbSetCameraZoom(tCog* cog) {
    // The script's order is camera, magnification, rate. The camera is popped inside the
    // condition, so it leaves the stack even when its number names no slot.
    const float rate = veskCogVM_PopFlex(cog);
    const float magnification = veskCogVM_PopFlex(cog);
    if (tCameraSlot* slot = popCamera(cog)) veskCamera_SetZoom(slot, magnification, rate);
}
// A failed angle pop leaves the offset on the stack.
void verbSetPovShake(tCog* cog) {
    // The script's order is offset, angles, offset rate, angle rate. veskCamera_SetShake takes the
    // same order, so the locals are filled from the end backwards.
    const float angleRate = veskCogVM_PopFlex(cog);
    const float offsetRate = veskCogVM_PopFlex(cog);
    int popped;
    const tVector3 angles = popVector(cog, &popped);
    if (!popped) return;
    // popped is reused here and now speaks for the offset alone; the angles were already checked
    // above. The shake is set when both vectors came off whole.
    const tVector3 offset = popVector(cog, &popped);
    if (popped) veskCamera_SetShake(&offset, &angles, offsetRate, angleRate);
}
void verbSetCameraStateFlags(tCog* cog) {
    veskCamera_SetStateFlags((uint32_t)veskCogVM_PopInt(cog));
}
void verbGetCameraStateFlags(tCog* cog) {
    veskCogVM_PushInt(cog, (int32_t)veskCamera_GetStateFlags());
}

// ---- Screen effects -------------------------------------------------------

enum { kScriptEffectOwner = 1 };

// Popped last first; applied to a slot of the table only.
struct ColorEffect {
    // The ten values that verbNewColorEffect and verbModifyColorEffect share. filter and add are
    // integers and tint is floats, so each has to be popped with its own kind of call.
    int32_t filter[3];
    float tint[3];
    int32_t add[3];
    float fade;

    void pop(tCog* cog) {
        fade = veskCogVM_PopFlex(cog);
        // Counting down from 2 puts the script's first component in element 0: for an add of 10,
        // 20, 30 the 30 comes off first and lands in add[2].
        for (int i = 2; i >= 0; --i) add[i] = veskCogVM_PopInt(cog);
        for (int i = 2; i >= 0; --i) tint[i] = veskCogVM_PopFlex(cog);
        for (int i = 2; i >= 0; --i) filter[i] = veskCogVM_PopInt(cog);
    }
    // The slot is not checked here. Callers must pass one they have tested, either with
    // isEffectSlot or as a non-negative result of stdPalEffects_NewEffect.
    void apply(int slot) const {
        stdPalEffects_SetFilter(slot, filter[0], filter[1], filter[2]);
        stdPalEffects_SetTint(slot, tint[0], tint[1], tint[2]);
        stdPalEffects_SetAdd(slot, add[0], add[1], add[2]);
        stdPalEffects_SetFade(slot, fade);
    }
};

bool isEffectSlot(int32_t slot) {
    // A range test alone: it does not tell whether the slot currently holds an effect.
    return slot >= 0 && slot < STDPALEFFECTS_MAX_SLOTS;
}

void verbNewColorEffect(tCog* cog) {
    ColorEffect e;
    // The arguments are popped before a slot is asked for, so the stack comes out the same whether
    // or not one is free.
    e.pop(cog);
    const int slot = stdPalEffects_NewEffect(kScriptEffectOwner);
    if (slot >= 0) e.apply(slot);
    // A negative answer from stdPalEffects_NewEffect goes to the script unchanged. Otherwise this
    // is the number the modify and free verbs take.
    veskCogVM_PushInt(cog, slot);
}
void verbModifyColorEffect(tCog* cog) {
    ColorEffect e;
    e.pop(cog);
    // The slot is the script's first argument, so it lies beneath the ten effect values and can be
    // read once they are off.
    const int32_t slot = veskCogVM_PopInt(cog);
    if (isEffectSlot(slot)) e.apply(slot);
}
void verbFreeColorEffect(tCog* cog) {
    const int32_t slot = veskCogVM_PopInt(cog);
    if (isEffectSlot(slot)) stdPalEffects_FreeEffect(slot);
}

bool isLocalPlayer(const tThing* t) {
    // The null test on t also settles the case of no local player: a thing that exists cannot
    // equal a null one.
    return t && t->type == THING_PLAYER && t == veskCogVerbsGeneral_LocalPlayer();
}

void verbAddDynamicTint(tCog* cog) {
    // Declarators in one declaration are evaluated left to right, so blue, green and red leave the
    // stack in that order. Popping them directly in the argument list below would leave the order
    // to the compiler.
    const float b = veskCogVM_PopFlex(cog), g = veskCogVM_PopFlex(cog), r = veskCogVM_PopFlex(cog);
    if (isLocalPlayer(veskCogVM_PopThing(cog)))
        veskServices_Tell(veskServices_cur.players.addTint, r, g, b);
}
void verbAddDynamicAdd(tCog* cog) {
    // The same left-to-right popping as in verbAddDynamicTint, here with integers. The thing is
    // popped in the condition, after the colours.
    const int32_t b = veskCogVM_PopInt(cog), g = veskCogVM_PopInt(cog), r = veskCogVM_PopInt(cog);
    if (isLocalPlayer(veskCogVM_PopThing(cog)))
        veskServices_Tell(veskServices_cur.players.addRGB, (int)r, (int)g, (int)b);
}

void verbWorldFlash(tCog* cog) {
    // The rate needs a variable of its own: two pops inside one argument list would have no fixed
    // order. With one already done, the second can stand in the call.
    const float rate = veskCogVM_PopFlex(cog);
    veskRender_SetFlash(veskCogVM_PopFlex(cog), rate);
}
void verbEnableIRMode(tCog* cog) {
    // The thing light is the last argument and must come off first, for the same reason as the
    // rate in verbWorldFlash.
    const float thingLight = veskCogVM_PopFlex(cog);
    veskRender_EnableIR(veskCogVM_PopFlex(cog), thingLight);
}
void verbDisableIRMode(tCog*) {
    veskRender_DisableIR();
}

// ---- Weapons --------------------------------------------------------------

// 0..10 name weapons, turned into their bins (-1 for none); larger values
// are bins as they stand.
int32_t weaponBin(int32_t n) {
    // Both ends are included, so a script cannot name bins 0 to 10 directly: 10 is looked up as a
    // weapon, while 11 is taken as bin 11. Negative numbers also come back unchanged, so callers
    // must check the range of the result.
    if (n >= 0 && n <= 10)
        return veskServices_Ask(veskServices_cur.players.getWeaponBin, -1, (int)n);
    return n;
}
bool isBin(int32_t bin) {
    // The test to make before a bin is used as an index; it refuses both -1 for none and numbers
    // past the table.
    return bin >= 0 && bin < VESKWEAPON_NUM_BINS;
}
int32_t weaponNum(int32_t bin) {
    // The reverse of weaponBin, for results going back to scripts. A negative bin means none and
    // is answered without asking the players' service.
    return bin < 0 ? -1 : veskServices_Ask(veskServices_cur.players.getWeaponNum, -1, (int)bin);
}
bool isPlayerThing(const tThing* t) {
    // Wider than isLocalPlayer: other players' things pass as well, provided they carry a player
    // record.
    return t && t->type == THING_PLAYER && t->player;
}

// The ten arguments of the fire verbs, popped last first.
struct Shot {
    tThing* shooter;
    tTemplate* projectile;
    tSound* sound;
    int32_t submode;
    tVector3 offset, errorAngles;
    float scale;
    uint32_t flags;
    float aim1, aim2;

    void pop(tCog* cog) {
        // The script's order is the order of the fields, shooter first and aim2 last. Reordering
        // these pops would hand values to the wrong fields, because nothing here checks what was
        // meant.
        aim2 = veskCogVM_PopFlex(cog);
        aim1 = veskCogVM_PopFlex(cog);
        flags = (uint32_t)veskCogVM_PopInt(cog);
        scale = veskCogVM_PopFlex(cog);
        errorAngles = popVector(cog);
        offset = popVector(cog);
        submode = veskCogVM_PopInt(cog);
        sound = veskCogVM_PopSound(cog);
        projectile = veskCogVM_PopTemplate(cog);
        shooter = veskCogVM_PopThing(cog);
    }
    void fire(tCog* cog, int data) {
        // A missing shooter fires nothing and the script gets -1. The projectile and the sound are
        // passed on as popped, without a test here.
        const tThing* p = shooter ? veskWeapon_FireEx(shooter, projectile, sound, submode, &offset,
                                                      &errorAngles, scale, flags, aim1, aim2, data)
                                  : nullptr;
        pushThing(cog, p);
    }
};

void verbFireProjectile(tCog* cog) {
    Shot s;
    s.pop(cog);
    s.fire(cog, 0);
}
void verbFireProjectileData(tCog* cog) {
    // The data value follows the ten shared arguments in the script, so it has to come off before
    // Shot::pop starts.
    const int32_t data = veskCogVM_PopInt(cog);
    Shot s;
    s.pop(cog);
    s.fire(cog, data);
}
// The engine sees a game without network messages for the one shot.
void verbFireProjectileLocal(tCog* cog) {
    Shot s;
    s.pop(cog);
    // A copy, so that clearing netMode does not touch the real values. The other fields keep what
    // they held at this moment for the length of the shot.
    tPlayerValues quiet = *veskServices_Players();
    quiet.netMode = 0;
    const tPlayerValues* kept = veskServices_cur.players.values;
    // From here until the pointer is put back, code that reads the players' values through the
    // services sees netMode 0.
    veskServices_cur.players.values = &quiet;
    s.fire(cog, 0);
    // quiet ends with this function, so the kept pointer must be restored on every way out. An
    // early return added between the two assignments would leave the services pointing at a dead
    // local.
    veskServices_cur.players.values = kept;
}

void verbActivateWeapon(tCog* cog) {
    const int32_t mode = veskCogVM_PopInt(cog);
    const float wait = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // A negative or NaN wait, or a mode other than 0 and 1, is ignored without a word to the
    // script, as the verb has no result.
    if (t && wait >= 0.0f && (mode == 0 || mode == 1)) veskWeapon_Activate(t, cog, wait, mode);
}
void verbDeactivateWeapon(tCog* cog) {
    const int32_t mode = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // Pushes exactly one flex in both cases, -1 when the thing is missing or the mode is not 0 or
    // 1.
    veskCogVM_PushFlex(cog,
                       t && (mode == 0 || mode == 1) ? veskWeapon_Deactivate(t, cog, mode) : -1.0f);
}

// One body for setmountwait, setfirewait and changefirerate. The setter and the test its value
// must pass are template arguments, so each table entry gets its own plain function. Things other
// than the local player are left alone.
template <void (*Set)(tThing*, float), bool (*Accepts)(float)> void verbLocalWait(tCog* cog) {
    const float value = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (isLocalPlayer(t) && Accepts(value)) Set(t, value);
}
bool atLeastMinusOne(float v) {
    // -1 itself is accepted and -1.5 is not. NaN fails the comparison and is refused.
    return v >= -1.0f;
}
bool positive(float v) {
    // Zero is refused here, unlike in atLeastMinusOne.
    return v > 0.0f;
}

// Bins past the table are refused, as the weapons' own selection does.
template <int Flag, int32_t Lowest> void verbSelectWeapon(tCog* cog) {
    const int32_t n = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // Negative numbers are all folded into -1, which weaponBin returns unchanged and the test
    // below then refuses.
    const int32_t bin = weaponBin(n < 0 ? -1 : n);
    // Lowest is 0 for selectweapon and 1 for assignweapon, so bin 0 can be selected but not
    // assigned.
    if (t && bin >= Lowest && isBin(bin)) veskWeapon_SelectWeapon(t, bin, Flag);
}

void verbAutoSelectWeapon(tCog* cog) {
    const int32_t mode = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // veskWeapon_AutoSelect answers with a bin, which weaponNum turns into the weapon number
    // scripts use. Modes outside 0..2 give -1.
    veskCogVM_PushInt(cog,
                      t && mode >= 0 && mode <= 2 ? weaponNum(veskWeapon_AutoSelect(t, mode)) : -1);
}

void verbGetWeaponPriority(tCog* cog) {
    const int32_t mode = veskCogVM_PopInt(cog);
    const int32_t bin = weaponBin(veskCogVM_PopInt(cog));
    tThing* t = veskCogVM_PopThing(cog);
    // The thing is judged before the mode, and the mode before the bin. A bad mode is answered
    // with an integer -1, the other refusals with a flex.
    if (!isPlayerThing(t))
        veskCogVM_PushFlex(cog, -1.0f);
    else if (mode < 0 || mode > 2)
        veskCogVM_PushInt(cog, -1);
    else
        veskCogVM_PushFlex(cog, isBin(bin) ? veskWeapon_GetPriority(t, bin, mode) : -1.0f);
}

void verbGetCurWeapon(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    // The service gives the current bin, so it passes through weaponNum on its way to the script.
    veskCogVM_PushInt(cog, isPlayerThing(t) ? weaponNum(veskServices_Ask(
                                                  veskServices_cur.players.getCurWeapon, -1, t))
                                            : -1);
}

// The current bin indexes the bin tables: one past them is refused, and
// anything below -1 (none) is none.
void verbSetCurWeapon(tCog* cog) {
    int32_t bin = weaponBin(veskCogVM_PopInt(cog));
    tThing* t = veskCogVM_PopThing(cog);
    if (!isPlayerThing(t) || bin >= VESKWEAPON_NUM_BINS) return;
    // By this point larger bins are already refused, so what goes to the service lies between -1
    // and VESKWEAPON_NUM_BINS - 1; a -5 is sent as -1.
    if (bin < -1) bin = -1;
    veskServices_Tell(veskServices_cur.players.setCurWeapon, t, (int)bin);
}

void verbGetCurWeaponMode(tCog* cog) {
    veskCogVM_PushInt(cog, veskWeapon_GetCurMode());
}
void verbGetWeaponBin(tCog* cog) {
    const int32_t n = veskCogVM_PopInt(cog);
    // Asks about the number exactly as given. weaponBin would hand 11 and above, and negatives,
    // straight back instead of asking.
    veskCogVM_PushInt(cog, veskServices_Ask(veskServices_cur.players.getWeaponBin, -1, (int)n));
}
void verbSetInvFlags(tCog* cog) {
    const uint32_t flags = (uint32_t)veskCogVM_PopInt(cog);
    // The argument goes through weaponBin, so 0 to 10 are taken as weapon numbers here too, not as
    // bins.
    const int32_t bin = weaponBin(veskCogVM_PopInt(cog));
    tThing* t = veskCogVM_PopThing(cog);
    if (isPlayerThing(t) && isBin(bin))
        veskServices_Tell(veskServices_cur.players.setBinFlags, t, (int)bin, flags);
}

// ---- The multiplayer game and saving ---------------------------------------

const tGameServices& game() {
    return veskServices_cur.game;
}
uint32_t multiFlags() {
    return veskServices_Ask(game().getMultiFlags, 0u);
}

void verbSetMultiModeFlags(tCog* cog) {
    // Reads the word, adds the bits and writes it back whole, so bits set earlier survive: 0x5
    // with an argument of 0x2 becomes 0x7.
    veskServices_Tell(game().setMultiFlags, multiFlags() | (uint32_t)veskCogVM_PopInt(cog));
}
void verbClearMultiModeFlags(tCog* cog) {
    // The complement keeps all bits but the named ones: 0x7 with an argument of 0x2 becomes 0x5.
    veskServices_Tell(game().setMultiFlags, multiFlags() & ~(uint32_t)veskCogVM_PopInt(cog));
}
void verbGetMultiModeFlags(tCog* cog) {
    veskCogVM_PushInt(cog, (int32_t)multiFlags());
}
void verbIsMulti(tCog* cog) {
    veskCogVM_PushInt(cog, veskServices_Players()->multiplayer ? 1 : 0);
}
void verbIsServer(tCog* cog) {
    veskCogVM_PushInt(cog, veskServices_Players()->isHost ? 1 : 0);
}

bool isTeam(int32_t team) {
    // Teams are numbered from 1, so 0 is refused along with negatives and 5 upward.
    return team >= 1 && team <= 4;
}
void verbGetTeamScore(tCog* cog) {
    const int32_t team = veskCogVM_PopInt(cog);
    // -999999 marks a team number out of range, which lets a script tell it from a score of 0.
    veskCogVM_PushInt(cog,
                      isTeam(team) ? veskServices_Ask(game().getTeamScore, 0, (int)team) : -999999);
}
void verbSetTeamScore(tCog* cog) {
    const int32_t score = veskCogVM_PopInt(cog);
    const int32_t team = veskCogVM_PopInt(cog);
    if (isTeam(team)) veskServices_Tell(game().setTeamScore, (int)team, (int)score);
}

void verbGetTimeLimit(tCog* cog) {
    // The limit is held in milliseconds and the factor is 1/60000, so 600000 reads as 10 minutes.
    veskCogVM_PushFlex(cog, (float)veskServices_Ask(game().getTimeLimit, 0u) * 1.6666667e-05f);
}
// Minutes to milliseconds, held to the int range.
void verbSetTimeLimit(tCog* cog) {
    const float minutes = veskCogVM_PopFlex(cog);
    // 2.5 minutes become 150000. A negative or NaN value leaves the limit as it was.
    if (minutes >= 0.0f)
        veskServices_Tell(game().setTimeLimit, (uint32_t)stdMath_TruncToInt(minutes * 60000.0f));
}
void verbGetScoreLimit(tCog* cog) {
    veskCogVM_PushInt(cog, veskServices_Ask(game().getScoreLimit, 0));
}
void verbSetScoreLimit(tCog* cog) {
    veskServices_Tell(game().setScoreLimit, (int)veskCogVM_PopInt(cog));
}

// The save layer refuses it in a multiplayer game or with the player dead.
void verbAutoSaveGame(tCog*) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!w) return;
    char name[128];
    // snprintf cuts a long world name to fit and still terminates it.
    snprintf(name, sizeof name, "%s%s", "_VXAUTO_", w->fileName);
    // Swaps the world file's own extension for the save's: a world "a.b" is saved as
    // "_VXAUTO_a.vxs".
    stdPath_ChangeExtension(name, (int)sizeof name, "vxs");
    veskServices_Ask(game().saveSave, 0, (const char*)name, 1, 0, 0);
}

// This file's verbs; the table's order places them.
constexpr tCogVerb kVerbs[] = {
    {"getthingcount", verbGetThingCount},
    {"getgravity", verbGetGravity},
    {"setgravity", verbSetGravity},
    {"getthingtemplatecount", verbGetThingTemplateCount},
    {"materialanim", verbMaterialAnim},
    {"stopanim", verbStopAnim},
    {"stopsurfaceanim", verbStopSurfaceAnim},
    {"getsurfaceanim", verbGetSurfaceAnim},
    {"surfaceanim", verbSurfaceAnim},
    {"getkeylen", verbGetKeyLen},
    {"loadtemplate", verbLoadTemplate},
    {"loadkeyframe", verbLoadKeyframe},
    {"loadmodel", verbLoadModel},
    {"fireprojectile", verbFireProjectile},
    {"fireprojectiledata", verbFireProjectileData},
    {"fireprojectilelocal", verbFireProjectileLocal},
    {"activateweapon", verbActivateWeapon},
    {"deactivateweapon", verbDeactivateWeapon},
    {"setmountwait", verbLocalWait<veskWeapon_SetMountWait, atLeastMinusOne>},
    {"setfirewait", verbLocalWait<veskWeapon_SetFireWait, atLeastMinusOne>},
    {"selectweapon", verbSelectWeapon<0, 0>},
    {"assignweapon", verbSelectWeapon<1, 1>},
    {"autoselectweapon", verbAutoSelectWeapon},
    {"getweaponpriority", verbGetWeaponPriority},
    {"setcurweapon", verbSetCurWeapon},
    {"getcurweapon", verbGetCurWeapon},
    {"getcurweaponmode", verbGetCurWeaponMode},
    {"getweaponbin", verbGetWeaponBin},
    {"changefirerate", verbLocalWait<veskWeapon_ChangeFireRate, positive>},
    {"worldflash", verbWorldFlash},
    {"enableirmode", verbEnableIRMode},
    {"disableirmode", verbDisableIRMode},
    {"setinvflags", verbSetInvFlags},
    {"newcoloreffect", verbNewColorEffect},
    {"freecoloreffect", verbFreeColorEffect},
    {"modifycoloreffect", verbModifyColorEffect},
    {"adddynamictint", verbAddDynamicTint},
    {"adddynamicadd", verbAddDynamicAdd},
    {"getmaterialcel", verbGetMaterialCel},
    {"setmaterialcel", verbSetMaterialCel},
    {"setcamerafocus", verbSetCameraFocus},
    {"getprimaryfocus", verbGetPrimaryFocus},
    {"getsecondaryfocus", verbGetSecondaryFocus},
    {"setcurrentcamera", verbSetCurrentCamera},
    {"getcurrentcamera", verbGetCurrentCamera},
    {"cyclecamera", verbCycleCamera},
    {"setpovshake", verbSetPovShake},
    {"setcamerastateflags", verbSetCameraStateFlags},
    {"getcamerastateflags", verbGetCameraStateFlags},
    {"setcamerazoom", verbSetCameraZoom},
    {"setmultimodeflags", verbSetMultiModeFlags},
    {"getmultimodeflags", verbGetMultiModeFlags},
    {"clearmultimodeflags", verbClearMultiModeFlags},
    {"ismulti", verbIsMulti},
    {"isserver", verbIsServer},
    {"setteamscore", verbSetTeamScore},
    {"getteamscore", verbGetTeamScore},
    {"settimelimit", verbSetTimeLimit},
    {"gettimelimit", verbGetTimeLimit},
    {"setscorelimit", verbSetScoreLimit},
    {"getscorelimit", verbGetScoreLimit},
    {"autosavegame", verbAutoSaveGame},
};

} // namespace

std::span<const tCogVerb> veskCogVerbsGeneral_WorldVerbs() {
    // The span points at the table itself, not at a copy. The table has static storage, so the
    // span stays valid after the return.
    return kVerbs;
}
