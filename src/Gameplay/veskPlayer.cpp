/*
 * Ties the player things of a world to a fixed table of slots, keeps one slot as the local player,
 * and carries that player through screen colours, death and respawn. veskPlayer_BuildSlots comes
 * first, because veskPlayer_SetLocal takes the slot's thing and the slot count from it. The
 * per-tick effects fade the tint and can end a pit fall in veskPlayer_Die, which for the local
 * thing leads on to a respawn or a loaded save. The engine reaches all this through the table
 * filled at the end, and shares veskPlayer_values with it by pointer.
 */
#include "Gameplay/veskPlayer.h"

#include <cstring>
#include <initializer_list>

#include "Engine/veskActor.h"
#include "Engine/veskCDMusic.h"
#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWeapon.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNet.h"
#include "Gameplay/veskSave.h"
#include "General/stdMath.h"
#include "General/stdPalEffects.h"
#include "General/stdString.h"

tPlayerInfo veskPlayer_aSlots[VESKPLAYER_MAX_SLOTS];
tPlayerValues veskPlayer_values;
tPlayerInfo* veskPlayer_pLocal;

namespace {

// Lives apart from the slots: veskPlayer_SetLocal copies it into the slot made local, so a later
// change shows in the slot only after the next such call.
char16_t g_currentName[VESKPLAYER_NAME_SIZE] = u"Player";
// The slot last made local: its bins outlive the level, and the screens
// between two levels (the tally, the force powers) read and spend them.
// Before any level the first slot holds them, so that a character made in
// the menus keeps its rank and powers until it is written.
tPlayerInfo* g_binsOwner = &veskPlayer_aSlots[0];

// The palette effect owners of the local player's tint and flash.
constexpr int32_t kTintOwner = 1, kFlashOwner = 2;
// A full tint of 1.0 is gone after 2.5 seconds.
constexpr float kTintFade = 0.4f;     // a second
constexpr float kPitFade = 0.7f;      // a second
constexpr float kPitSpeed = -3.0f;    // falling faster dies in a pit sector
constexpr uint32_t kPitSector = 0x40; // sector flag
constexpr uint32_t kRespawnDelayMs = 3000;
constexpr int kCycleCameras[] = {0, 1};
constexpr int kExternalCamera = 1;
// Actor type flag cleared by a death.
constexpr uint32_t kDeathClears = ACTOR_DEFLECTS;
// Physics flags of a dead body.
constexpr uint32_t kDeadSets = PHYSICS_GRAVITY | PHYSICS_ALIGN_TO_FLOOR;
constexpr uint32_t kDeadClears = PHYSICS_ALIGNED | PHYSICS_UPRIGHT;
constexpr uint32_t kCrouched = PHYSICS_CROUCHING;
// A template's physics flag that keeps a respawned body upright.
constexpr uint32_t kUpright = PHYSICS_UPRIGHT;
// The message number veskPlayer_Respawn broadcasts to the scripts once the body stands at its
// start.
constexpr int kNewPlayer = 35;

tPlayerValues& V = veskPlayer_values;

const tGameServices& game() {
    return veskServices_cur.game;
}

bool multiplayer() {
    return V.multiplayer != 0;
}

// The null test matters: with no local player localThing is null too, and a null thing would
// otherwise count as local.
bool isLocal(const tThing* t) {
    return t && t == V.localThing;
}

tPalEffect* effect(int32_t handle) {
    return stdPalEffects_GetEffect(handle);
}

// Frees every palette effect and gives the local slot its two.
void takeEffects() {
    // This drops the effects of every owner, not just the local slot's two, so handles kept
    // elsewhere are stale afterwards. With no local slot nothing is allocated in their place.
    stdPalEffects_FreeAll();
    if (!veskPlayer_pLocal) return;
    veskPlayer_pLocal->tintEffect = stdPalEffects_NewEffect(kTintOwner);
    veskPlayer_pLocal->flashEffect = stdPalEffects_NewEffect(kFlashOwner);
}

void resetBinTimes(tPlayerInfo& p) {
    for (tBinState& b : p.bins) b.activationTime = b.repeatRate = b.nextTime = -1.0f;
}

float clamp(float v, float low, float high) {
    return v < low ? low : v > high ? high : v;
}

// Host clock time, not game time; 0 without a host, so a respawn time set then is simply 3000.
uint32_t hostNow() {
    return veskMain_pHS ? veskMain_pHS->clockMs() : 0;
}

void zeroHead(tThing* thing) {
    const tVector3 zero{};
    veskActor_SetHeadAngles(thing, &zero);
}

// What dying does to the body whatever killed it.
void deadBody(tThing* thing, uint32_t physicsClears) {
    // Shared by veskPlayer_Kill and veskPlayer_Die; only the latter also passes the crouch flag to
    // be cleared. The physics fields are touched only for a thing that moves by physics.
    if (thing->moveType == MOVE_PHYSICS) {
        tPhysicsInfo& p = thing->moveInfo.physics;
        // The clears are applied after the sets, so a flag in both would end up cleared.
        p.flags = (p.flags | kDeadSets) & ~physicsClears;
    }
    thing->typeInfo.actor.typeFlags &= ~kDeathClears;
    if (thing->moveType == MOVE_PHYSICS) veskPhysics_ResetState(thing);
    veskWeapon_DeactivateCurrent(thing);
}

// Folds only A to Z, so "Bob" equals "BOB" but accented letters must match exactly. The end is
// tested after equality, so a name that is a prefix of the other is unequal.
bool sameAscii(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        char16_t x = *a, y = *b;
        if (x >= u'A' && x <= u'Z') x = (char16_t)(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = (char16_t)(y - u'A' + u'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

tPlayerInfo* info(tThing* t) {
    return veskPlayer_GetInfo(t);
}

} // namespace

// ---- The current player ----

void veskPlayer_SetCurrentName(const char16_t* name) {
    stdString_WideCopy(g_currentName, VESKPLAYER_NAME_SIZE, name ? name : u"");
}

const char16_t* veskPlayer_GetCurrentName() {
    return g_currentName;
}

void veskPlayer_GetCurrentName8(char* out, int size) {
    if (size <= 0) return;
    // The limit is the smaller of both sizes. The zero that follows goes to the last byte of the
    // caller's buffer, so size must be its true size even when it exceeds the name's.
    stdString_WideToChar(out, g_currentName,
                         size < VESKPLAYER_NAME_SIZE ? size : VESKPLAYER_NAME_SIZE);
    out[size - 1] = 0;
}

// ---- Slots ----

void veskPlayer_BuildSlots(tWorld* world) {
    // A null world leaves the slots and their count as they were.
    if (!world) return;
    int n = 0;
    // lastThing is an index, not a count, hence the <=. Player things beyond the last slot get no
    // slot and keep their flags and player pointer.
    for (int32_t i = 0; world->things && i <= world->lastThing && n < VESKPLAYER_MAX_SLOTS; ++i) {
        tThing* t = &world->things[i];
        if (t->type != THING_PLAYER) continue;
        tPlayerInfo& p = veskPlayer_aSlots[n++];
        // Every player thing starts out remote; veskPlayer_SetLocal clears the flag on the one
        // that is played here.
        t->flags |= THINGF_REMOTE;
        t->player = &p;
        p.thing = t;
        p.flags |= PLAYERSLOT_OPEN;
        // The start place is where the thing stands at this moment, so the slots must be built
        // before anything moves it. The position is written over the one in the copied matrix.
        p.startPlace = t->orient;
        p.startPlace.pos = t->pos;
        p.startSector = t->sector;
        resetBinTimes(p);
    }
    // With three player things, slots 0 to 2 are bound and the rest lose their thing and sector,
    // so none points into an earlier world. Their other fields, bins included, stay.
    for (int i = n; i < VESKPLAYER_MAX_SLOTS; ++i) {
        veskPlayer_aSlots[i].thing = nullptr;
        veskPlayer_aSlots[i].startSector = nullptr;
    }
    V.numSlots = n;
}

void veskPlayer_Close() {
    // The handles become -1 once freed so that nobody uses them again. g_binsOwner is left alone
    // on purpose: the bin functions below go on working with the closed slot's bins.
    if (veskPlayer_pLocal) {
        stdPalEffects_FreeEffect(veskPlayer_pLocal->tintEffect);
        stdPalEffects_FreeEffect(veskPlayer_pLocal->flashEffect);
        veskPlayer_pLocal->tintEffect = veskPlayer_pLocal->flashEffect = -1;
    }
    veskPlayer_pLocal = nullptr;
    V.localThing = nullptr;
}

// Empties the slot for a new occupant: scores, id and names are cleared, and the active flag
// drops. The slot stays bound to its thing and keeps its open flag.
void veskPlayer_InitSlot(int slot) {
    if (slot < 0 || slot >= VESKPLAYER_MAX_SLOTS) return;
    tPlayerInfo& p = veskPlayer_aSlots[slot];
    p.team = p.kills = p.killed = p.suicides = p.score = 0;
    p.respawnMask = 0;
    p.netId = 0;
    p.name[0] = p.secondText[0] = 0;
    // Resetting the inventory needs both a loaded world and a bound thing; otherwise the bins stay
    // as they are.
    if (veskWorld_pCurWorld && p.thing) veskInventory_ResetPlayer(p.thing);
    if (&p == veskPlayer_pLocal) takeEffects();
    p.flags &= ~(PLAYERSLOT_ACTIVE | PLAYERSLOT_ID_KNOWN);
}

// The body is not removed from the world: it gets its template's model back and is frozen until
// veskPlayer_JoinSlot thaws it. Clearing the id also hides the slot from veskPlayer_GetSlotById.
void veskPlayer_FreeSlot(int slot) {
    if (slot < 0 || slot >= VESKPLAYER_MAX_SLOTS) return;
    tPlayerInfo& p = veskPlayer_aSlots[slot];
    p.flags &= ~PLAYERSLOT_ACTIVE;
    p.netId = 0;
    if (p.thing && veskWorld_pCurWorld) {
        if (p.thing->templ) veskThing_SetModel(p.thing, p.thing->templ->render.shown.model);
        p.thing->flags |= THINGF_FROZEN;
    }
}

int veskPlayer_JoinSlot(int slot, uint32_t netId) {
    if (slot < 0 || slot >= VESKPLAYER_MAX_SLOTS) return 0;
    tPlayerInfo& p = veskPlayer_aSlots[slot];
    // A slot without a body cannot be joined; nothing has been changed when 0 is returned.
    if (!p.thing) return 0;
    p.flags |= PLAYERSLOT_ACTIVE | PLAYERSLOT_ID_KNOWN;
    p.netId = netId;
    p.thing->flags &= ~THINGF_FROZEN;
    return 1;
}

// Makes the slot the source of the local thing, the camera focus and the bins. It allocates no
// palette effects; takeEffects does that, through veskPlayer_NewScreenEffects or
// veskPlayer_InitSlot.
void veskPlayer_SetLocal(int slot) {
    if (slot < 0 || slot >= VESKPLAYER_MAX_SLOTS) return;
    tPlayerInfo& p = veskPlayer_aSlots[slot];
    V.localSlot = slot;
    veskPlayer_pLocal = &p;
    g_binsOwner = &p;
    V.localThing = p.thing;
    if (tWorld* w = veskWorld_pCurWorld) w->cameraFocus = w->playerThing = p.thing;
    if (p.thing) p.thing->flags &= ~THINGF_REMOTE;
    stdString_WideCopy(p.name, VESKPLAYER_NAME_SIZE, g_currentName);
    stdString_WideCopy(p.secondText, VESKPLAYER_NAME_SIZE, veskNet_state.lobbyPlayerName);
    // Marks the other bodies remote again, so that after a change of slot the previous one does
    // not stay flagged as played here.
    for (int i = 0; i < V.numSlots; ++i)
        if (i != slot && veskPlayer_aSlots[i].thing)
            veskPlayer_aSlots[i].thing->flags |= THINGF_REMOTE;
}

void veskPlayer_NewScreenEffects() {
    takeEffects();
}

// ---- Screen colours ----

void veskPlayer_TickEffects(tPlayerInfo* player, float dt) {
    // Only the local slot has screen colours, and the weapon, inventory and pit steps below are
    // likewise skipped for others.
    if (!player || player != veskPlayer_pLocal) return;
    if (tPalEffect* e = effect(player->tintEffect)) {
        for (float* c : {&e->tintRed, &e->tintGreen, &e->tintBlue})
            if (*c != 0.0f) *c = clamp(*c - kTintFade * dt, 0.0f, 1.0f);
        // The added colours fall by about 256 a second in whole steps: a tick of 0.05 s gives 12.8
        // - 0.5 = 12.3, so 12 is taken off each channel.
        const int32_t d = stdMath_TruncToInt(256.0f * dt - 0.5f);
        for (int32_t* c : {&e->addRed, &e->addGreen, &e->addBlue})
            if (*c != 0) {
                // The subtraction is done in 64 bits so that it cannot overflow before the result
                // is held to 0..255.
                int64_t v = (int64_t)*c - d;
                *c = (int32_t)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
    }
    tThing* thing = player->thing;
    if (!thing) return;
    veskWeapon_FinishSelect(thing);
    veskInventory_TickFire(thing);

    tActorInfo& a = thing->typeInfo.actor;
    // A pit death starts only for an unattached body falling faster than 3 units in a pit sector.
    // ACTOR_PIT_FALL latches it, so the switch to the external camera happens once and leaving the
    // sector does not stop the fall.
    if (!thing->attachFlags && !(a.typeFlags & ACTOR_PIT_FALL) && thing->moveType == MOVE_PHYSICS &&
        thing->moveInfo.physics.velocity.z < kPitSpeed && thing->sector &&
        (thing->sector->flags & kPitSector)) {
        a.typeFlags |= ACTOR_PIT_FALL;
        thing->flags |= THINGF_DEAD;
        tCameraSlot* external = veskCamera_GetSlot(kExternalCamera);
        veskCamera_SetFocus(external, thing, nullptr);
        veskCamera_MakeCurrent(external);
    }
    // Runs from the same tick the fall began. A fade of 1.0 reaches 0 after about 1.4 s, and then
    // the player dies; without a palette effect there is nothing to fade and death comes at once.
    if (a.typeFlags & ACTOR_PIT_FALL) {
        tPalEffect* e = effect(player->tintEffect);
        if (e) e->fade -= kPitFade * dt;
        if (!e || e->fade <= 0.0f) veskPlayer_Die(thing);
    }
}

// Adds to the present tint; negative amounts lower it, down to 0. Blue stops at 0.5 where red and
// green reach 1.0, so 0.4 and 0.3 more give 0.5.
void veskPlayer_AddTint(float r, float g, float b) {
    if (!veskPlayer_pLocal) return;
    tPalEffect* e = effect(veskPlayer_pLocal->tintEffect);
    if (!e) return;
    e->tintRed = clamp(e->tintRed + r, 0.0f, 1.0f);
    e->tintGreen = clamp(e->tintGreen + g, 0.0f, 1.0f);
    e->tintBlue = clamp(e->tintBlue + b, 0.0f, 0.5f);
}

void veskPlayer_AddRGB(uint32_t r, uint32_t g, uint32_t b) {
    if (!veskPlayer_pLocal) return;
    tPalEffect* e = effect(veskPlayer_pLocal->tintEffect);
    if (!e) return;
    auto add = [](int32_t* c, uint32_t v) {
        // Summed in 64 bits so that a huge amount saturates instead of wrapping: 200 + 100 is 300
        // and becomes 255.
        const uint64_t sum = (uint64_t)(uint32_t)*c + v;
        *c = sum >= 256 ? 255 : (int32_t)sum;
    };
    add(&e->addRed, r);
    add(&e->addGreen, g);
    add(&e->addBlue, b);
}

// Replaces the flash colour rather than adding to it, in an effect apart from the tint;
// veskPlayer_TickEffects fades the tint alone. It depends on what the camera is focused on, which
// need not be the local body.
void veskPlayer_SetFlashRGB(float r, float g, float b) {
    if (!veskPlayer_pLocal) return;
    const tWorld* w = veskWorld_pCurWorld;
    const tThing* viewed = w ? w->cameraFocus : nullptr;
    // Bodies only: actors (2) and players (10) among them.
    if (!viewed || !(viewed->type & 0xA)) return;
    if (tPalEffect* e = effect(veskPlayer_pLocal->flashEffect)) {
        e->tintRed = clamp(r, 0.0f, 1.0f);
        e->tintGreen = clamp(g, 0.0f, 1.0f);
        e->tintBlue = clamp(b, 0.0f, 1.0f);
    }
}

// ---- Death and respawn ----

void veskPlayer_Kill(tThing* thing, tThing* killer) {
    // Death by a killer leaves the body lying: nothing is respawned here, the local player only
    // gets a respawn time. At host time 10000 that is 13000.
    if (!thing) return;
    thing->flags |= THINGF_DEAD;
    deadBody(thing, kDeadClears);
    veskInventory_KillBins(thing, killer);
    if (multiplayer()) veskServices_Tell(game().multiReportKill, info(thing), thing, killer);
    if (isLocal(thing)) veskControl_state.respawnTime = hostNow() + kRespawnDelayMs;
}

void veskPlayer_Die(tThing* thing) {
    if (!thing) return;
    // Kind 1: the others take the player-death branch, not an actor kill.
    if (isLocal(thing)) veskServices_Tell(game().syncSendDeath, thing, thing, 1, -1, 0xFFu);
    // Things with a class cog have their bins and the cog told of the death, with the thing itself
    // named as the killer.
    if (thing->flags & THINGF_CLASS_COG) {
        veskInventory_KillBins(thing, thing);
        veskServices_Tell(veskServices_cur.script.sendMessageToThing, thing, thing,
                          (int)COGMSG_KILLED);
    }
    veskSoundMixer_StopThingSounds(thing, nullptr);
    veskThing_DetachChildren(thing);
    zeroHead(thing);
    // A crouch is cleared here as well, since the local thing goes straight on to be restored.
    deadBody(thing, kDeadClears | kCrouched);
    if (multiplayer()) veskServices_Tell(game().multiReportKill, info(thing), thing, thing);
    // This has to come last: a respawn undoes the dead flags, and deadBody run after it would put
    // them on the living body.
    if (isLocal(thing)) veskPlayer_RestoreAfterDeath(thing);
}

void veskPlayer_RestoreAfterDeath(tThing* thing) {
    if (!thing) return;
    // Multiplayer and developer games respawn in the running level. Otherwise the last save is
    // loaded, and the automatic save only when that load returns 0.
    if ((veskMain_state.submodeFlags & ENGINE_SUBMODE_MULTIPLAYER) ||
        (veskMain_state.debugModeFlags & ENGINE_DEBUG_DEVELOPER)) {
        veskPlayer_Respawn(thing);
    } else if (!veskSave_Load(veskSave_GetLastName(), 0, 0)) {
        char name[VESKSAVE_PATH_SIZE];
        veskSave_GetAutoName(name, sizeof name);
        veskSave_Load(name, 0, 0);
    }
    veskCDMusic_Update(1);
    thing->type = THING_PLAYER;
    thing->lifetime = 0;
}

void veskPlayer_Respawn(tThing* thing) {
    if (!thing) return;
    // Stopped before the remote check below, so a remote body also drops its death animation; that
    // is all this function does for it in multiplayer.
    if (thing->puppet && thing->puppet->deathTrack >= 0 && thing->render.puppet)
        veskPuppet_StopKey(thing->render.puppet, thing->puppet->deathTrack, 0.0f);
    if (multiplayer() && (thing->flags & THINGF_REMOTE)) return;

    tActorInfo& a = thing->typeInfo.actor;
    a.airTime = 0;
    // Health comes back from the template; a thing without one keeps the health it has.
    if (const tTemplate* t = thing->templ) {
        a.health = t->typeInfo.actor.health;
        if (thing->moveType == MOVE_PHYSICS && t->moveType == MOVE_PHYSICS &&
            (t->moveInfo.physics.flags & kUpright)) {
            tPhysicsInfo& p = thing->moveInfo.physics;
            // Undoes the floor alignment deadBody set, or the upright body would still be laid
            // along the floor. Gravity stays on.
            p.flags = (p.flags | kUpright) & ~(PHYSICS_ALIGN_TO_FLOOR | PHYSICS_ALIGNED);
        }
    }
    zeroHead(thing);
    if (isLocal(thing)) {
        for (int slot : kCycleCameras)
            veskCamera_SetFocus(veskCamera_GetSlot(slot), thing, nullptr);
        veskCamera_ReselectCycle();
        if (veskPlayer_pLocal)
            if (tPalEffect* e = effect(veskPlayer_pLocal->tintEffect)) stdPalEffects_ResetEffect(e);
    }
    // Both flags and the pit latch must go, or the next veskPlayer_TickEffects would carry on the
    // old fall.
    thing->flags &= ~(THINGF_REMOVE | THINGF_DEAD);
    a.typeFlags &= ~ACTOR_PIT_FALL;
    thing->lifetime = 0;
    if (multiplayer() && !isLocal(thing)) return;

    // From here on the body is moved and announced, which in multiplayer is done only for the
    // local thing.
    const tPlayerInfo& start = veskPlayer_aSlots[veskMulti_ChooseStartPoint(thing)];
    // The thing leaves its old sector before it is moved and enters the new one after, so that
    // sector membership matches the position. A start without a sector leaves it where it died.
    if (start.startSector) {
        veskThing_LeaveSector(thing);
        veskThing_SetPosOrient(thing, &start.startPlace.pos, &start.startPlace);
        veskThing_EnterSector(thing, start.startSector, 0, 0);
    }
    // Updated after the move, so the view already starts from the new place.
    if (veskCamera_pCurCamera) veskCamera_Update(veskCamera_pCurCamera);
    if (thing->moveType == MOVE_PHYSICS) veskPhysics_ResetState(thing);
    veskWeapon_DeactivateCurrent(thing);
    const int self = (int)thing->index;
    veskServices_Tell(veskServices_cur.script.broadcastMessage, kNewPlayer, (int)COGREF_THING, self,
                      (int)COGREF_THING, self);
    // Sent last, so that the state carries the restored health, flags and position.
    if (V.netMode) veskServices_Tell(game().syncSendThingState, thing, -1, 0xFFu);
}

// ---- Lookups ----

int veskPlayer_IsSameTeam(const tThing* a, const tThing* b) {
    // Teams count only while bit 0x1 of gameFlags is set. A thing is not its own team mate, and
    // two players on team 0 are not a team.
    if (!(V.gameFlags & 0x1) || !a || !b || a == b) return 0;
    const tPlayerInfo* pa = veskPlayer_GetInfo(a);
    const tPlayerInfo* pb = veskPlayer_GetInfo(b);
    return pa && pb && pa->team != 0 && pa->team == pb->team;
}

// Only active slots are searched, since a freed slot keeps its old name. With equal names the
// lowest slot wins.
int veskPlayer_GetSlotByName(const char16_t* name) {
    if (!name) return -1;
    for (int i = 0; i < VESKPLAYER_MAX_SLOTS; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        if ((p.flags & PLAYERSLOT_ACTIVE) && sameAscii(p.name, name)) return i;
    }
    return -1;
}

int veskPlayer_GetSlotById(uint32_t netId) {
    // Free slots hold id 0, so looking for 0 would find one of them. The active flag is not
    // tested: freeing a slot clears its id.
    if (!netId) return -1;
    for (int i = 0; i < V.numSlots; ++i)
        if (veskPlayer_aSlots[i].netId == netId) return i;
    return -1;
}

int veskPlayer_GetSlotByThing(const tThing* thing) {
    if (!thing || thing->type != THING_PLAYER) return -1;
    // Outside multiplayer every player thing is slot 0, whatever the active flags say.
    if (!multiplayer()) return 0;
    for (int i = 0; i < VESKPLAYER_MAX_SLOTS; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        if ((p.flags & PLAYERSLOT_ACTIVE) && p.thing == thing) return i;
    }
    return -1;
}

int veskPlayer_GetSlotByThingIndex(int index) {
    // Outside multiplayer the answer is 0 for any index, even one that names no player.
    if (!multiplayer()) return 0;
    for (int i = 0; i < VESKPLAYER_MAX_SLOTS; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        if ((p.flags & PLAYERSLOT_ACTIVE) && p.thing && (int)p.thing->index == index) return i;
    }
    return -1;
}

// The type is tested first because veskPlayer_BuildSlots sets the player pointer on player things
// only.
tPlayerInfo* veskPlayer_GetInfo(const tThing* thing) {
    return thing && thing->type == THING_PLAYER ? thing->player : nullptr;
}

tThing* veskPlayer_GetLocalThing() {
    return V.localThing;
}

// ---- The local slot's bins ----

namespace {
tBinState* localBin(int bin) {
    // After veskPlayer_Close the slot last made local still answers, which keeps the bins usable
    // between levels. A bin out of range gives null: reads then return 0 and writes are dropped.
    tPlayerInfo* p = veskPlayer_pLocal ? veskPlayer_pLocal : g_binsOwner;
    if (!p || bin < 0 || bin >= VESKINVENTORY_NUM_BINS) return nullptr;
    return &p->bins[bin];
}
void setFlag(tBinState* b, uint32_t flag, int on) {
    if (!b) return;
    if (on)
        b->flags |= flag;
    else
        b->flags &= ~flag;
}
} // namespace

float veskPlayer_GetBinValue(int bin) {
    const tBinState* b = localBin(bin);
    return b ? b->value : 0.0f;
}

void veskPlayer_SetBinValue(int bin, float value) {
    // Stored as given, with no check here against the bin's minimum or maximum.
    if (tBinState* b = localBin(bin)) b->value = value;
}

void veskPlayer_SetLocalAvailable(int bin, int on) {
    setFlag(localBin(bin), BIN_AVAILABLE, on);
}

int veskPlayer_IsLocalAvailable(int bin) {
    const tBinState* b = localBin(bin);
    return b && (b->flags & BIN_AVAILABLE) ? 1 : 0;
}

void veskPlayer_SetLocalBinMark(int bin, int on) {
    setFlag(localBin(bin), BIN_MARKED, on);
}

int veskPlayer_IsLocalBinMarked(int bin) {
    const tBinState* b = localBin(bin);
    return b && (b->flags & BIN_MARKED) ? 1 : 0;
}

// ---- The engine's services ----

void veskPlayer_FillServices(tPlayerServices* s) {
    // The whole table is assigned at once, so an entry not named below is reset rather than kept.
    if (!s) return;
    *s = tPlayerServices{
        .values = &veskPlayer_values,
        .buildSlots = veskPlayer_BuildSlots,
        .freeSlot = veskPlayer_FreeSlot,
        .setLocal = veskPlayer_SetLocal,
        .respawn = veskPlayer_Respawn,
        .kill = veskPlayer_Kill,
        .close = veskPlayer_Close,
        .newScreenEffects = veskPlayer_NewScreenEffects,
        .tickEffects = veskPlayer_TickEffects,
        .addRGB =
            [](int r, int g, int b) {
                // Negative amounts become 0 before the cast; as unsigned, -5 would be a huge
                // number and saturate the channel at 255.
                auto channel = [](int v) { return v < 0 ? 0u : (uint32_t)v; };
                veskPlayer_AddRGB(channel(r), channel(g), channel(b));
            },
        .addTint = veskPlayer_AddTint,
        .setFlashRGB = veskPlayer_SetFlashRGB,
        .isSameTeam = [](tThing* a, tThing* b) { return veskPlayer_IsSameTeam(a, b); },
        .getSlot = [](int slot) -> tPlayerInfo* {
            // Bounded by the slots in use, so callers do not get one that veskPlayer_BuildSlots
            // left without a thing.
            return slot >= 0 && slot < V.numSlots && slot < VESKPLAYER_MAX_SLOTS
                       ? &veskPlayer_aSlots[slot]
                       : nullptr;
        },
        .getSlotFlags = [](const tPlayerInfo* p) { return p ? p->flags : 0u; },
        .getStartPlace =
            [](const tPlayerInfo* p, tMatrix34* placement, tSector** sector) {
                // Each output is optional, and without a player neither is written, so the
                // caller's values stay.
                if (!p) return;
                if (placement) *placement = p->startPlace;
                if (sector) *sector = p->startSector;
            },
        .getTeam = [](const tPlayerInfo* p) { return p ? p->team : 0; },
        .getNetId = [](const tPlayerInfo* p) { return p ? (int)p->netId : 0; },
        .inventoryResetLevel = veskInventory_ResetLevel,
        .getBinDef = veskInventory_GetBinDef,
        .getDefinedBinDef = veskInventory_GetDefinedBinDef,
        .getBinAmount = veskInventory_GetBinAmount,
        .isAvailable = veskInventory_IsAvailable,
        .getCurWeapon = veskInventory_GetCurWeapon,
        .getWeaponBin = veskInventory_GetWeaponBin,
        .getWeaponNum = veskInventory_GetWeaponNum,
        .sendToBins =
            [](tThing* player, int senderKind, int source, int message, uint32_t mask, float amount,
               uint32_t damageClass, float p2, float p3) {
                return veskInventory_SendToBins(player, senderKind, source, message, mask, amount,
                                                (int)damageClass, p2, p3);
            },
        .getBinFlags = [](const tBinDef* d) { return d ? d->flags : 0u; },
        .getBinCog = [](const tBinDef* d) { return d ? d->script : nullptr; },
        .controlOpen = veskControl_Open,
        .controlClose = [] { veskControl_Close(); },
        .controlTick = veskControl_Tick,
        .controlIdleMs = [] { return veskControl_state.idleMs; },
        .controlReadKey = veskControl_ReadKey,
        .consolePrint = veskConsole_Print,
        .consoleLog = veskConsole_Log,
        .consoleSkipLines = veskConsole_SkipLines,
        .getBinMin = veskInventory_GetBinMin,
        .getBinMax = veskInventory_GetBinMax,
        .setBinAmount = veskInventory_SetBinAmount,
        .changeBinAmount = veskInventory_ChangeBinAmount,
        .setCurWeapon = veskInventory_SetCurWeapon,
        .setBinFlags = veskInventory_SetBinFlags,
    };
}
