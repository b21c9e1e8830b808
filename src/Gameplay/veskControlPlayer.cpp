// The local player from the controls: turning, walking, strafing, jumping,
// crouching, head pitch, activation and the overlay map keys; while dead,
// the offer to respawn or restore; in developer mode a free orbit camera.
// Every movement intent is first put to the level's player-action script,
// which may refuse it. The engine's physics then moves the thing by the
// thrust set here.
#include <cmath>

#include "Engine/veskActor.h"
#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskMap.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPlayerAction.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskStrings.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSave.h"
#include "General/stdMath.h"

namespace {

// Player actions put to the level's player-action script.
enum {
    // These numbers go to the script unchanged, so renumbering one would change which action the
    // script is asked about.
    kActionJump = 0,
    kActionCrouch = 1,
    kActionActivate = 2,
    kActionStrafe = 4,
    kActionTurn = 5,
    kActionForward = 6,
    kActionPitch = 8,
    kActionCentre = 9,
};

// Actor type flags read and written here.
constexpr uint32_t kHeadPitches = 0x1;
// Centring in progress: set by the CENTER key or by walking forward, and carried over frames until
// the head is level or the player pitches the view.
constexpr uint32_t kCentring = 0x2;
constexpr uint32_t kCentred = ACTOR_HEAD_MOVED;
constexpr uint32_t kMayNotAct = ACTOR_WEAPONS_HELD;
constexpr uint32_t kNoCrouch = ACTOR_FROZEN | ACTOR_HELD;
// Physics flags: flying, slowed.
constexpr uint32_t kFlying = 0x2000;
constexpr uint32_t kSlowed = 0x200000;
constexpr uint32_t kSlowSurfaces = 0x20000 | 0x100000;
constexpr float kStrafeShare = 0.7f;
constexpr float kPitchRate = 90.0f;   // degrees a second at full deflection
constexpr float kCentreRate = 180.0f; // degrees a second
constexpr int kDeveloperCameraSlot = 6;

// What was active last frame, each reported once as ended; the developer
// camera's view.
struct Intents {
    // A flag records that the control was active, not that the script agreed: it is set before the
    // script's answer is known.
    bool crouch, strafe, turn, forward, jump;
    tVector3 devDir = {0.0f, -1.0f, 0.0f};
    float devDistance = 1.0f;
    bool devCamera;
};
Intents g;

bool developer() {
    return (veskMain_state.debugModeFlags & ENGINE_DEBUG_DEVELOPER) != 0;
}

// Any non-zero answer grants the action. For most actions b carries the amount and a is 0; pitch
// uses both.
bool allowed(int action, int a, float b) {
    return veskServices_Ask(veskServices_cur.script.checkPlayerAction, 1, action, a, b) != 0;
}

// An intent that was active and is not now is reported once as ended.
void endIntent(bool* active, int action) {
    // The amount 0 tells the script the intent has ended. Its answer is ignored, since there is
    // nothing left to refuse.
    if (*active) allowed(action, 0, 0.0f);
    *active = false;
}

bool held(int function) {
    return veskControl_ReadKey(function, nullptr) != 0;
}

// The count covers presses since the last read, so a second call for the same function in a frame
// would miss those already returned. Keep the result if it is needed twice.
int presses(int function) {
    int n = 0;
    veskControl_ReadKey(function, &n);
    return n;
}

bool isBody(const tThing* t) {
    return t->type == THING_ACTOR || t->type == THING_PLAYER;
}

// With free look off and MLOOK held, the forward axis pitches the view in veskControl_TurnPlayer,
// so walking must ignore it.
bool lookEnabled() {
    return (veskControl_state.flags & CONTROL_FREE_LOOK) || !held(CONTROL_MLOOK);
}

float maxThrust(const tThing* t) {
    return t->typeInfo.actor.maxThrust + t->typeInfo.actor.extraSpeed;
}

// Turn and slide are added together when turning becomes strafing, so their sum can reach 2 either
// way; 0.8 and 0.6 give 1.4, cut to 1.
float clampUnit(float v) {
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

// A strafe of side thrust `a`, put to the script first.
void strafe(tThing* thing, float a, float s, bool cancelsTurn) {
    tPhysicsInfo& p = thing->moveInfo.physics;
    if (a == 0.0f) {
        p.thrust.x = 0.0f;
        endIntent(&g.strafe, kActionStrafe);
        return;
    }
    g.strafe = true;
    // The script is told the final thrust a * s, but only a is stored, because
    // veskControl_MovePlayer multiplies the thrust by s at its end. Storing a * s here would scale
    // it twice.
    if (allowed(kActionStrafe, 0, a * s)) {
        p.thrust.x = a;
        if (cancelsTurn) p.rotThrust.y = 0.0f;
    } else {
        p.thrust.x = 0.0f;
        if (cancelsTurn) p.rotThrust.y = 0.0f;
    }
}

void developerCamera(tThing* thing, float dt) {
    veskPhysics_ResetState(thing);
    // Relies on SELECT1 to SELECT9 and SELECT0 having consecutive numbers, 13 to 22. The first one
    // found pressed ends the frame's work here.
    for (int i = 0; i < 10; ++i)
        if (presses(CONTROL_SELECT1 + i) > 0) {
            // SELECT1..SELECT9 are starts 0..8, SELECT0 start 9.
            veskPlayerAction_MoveToStart(thing, i);
            return;
        }
    if (presses(CONTROL_JUMP) > 0) {
        veskActor_Damage(thing, thing, 200.0f, DAMAGE_IMPACT);
        return;
    }
    if (presses(CONTROL_ACTIVATE) > 0) {
        // Flips once however many presses came in since the last read.
        g.devCamera = !g.devCamera;
        if (g.devCamera)
            veskCamera_MakeCurrent(veskCamera_GetSlot(kDeveloperCameraSlot));
        else
            veskCamera_ReselectCycle();
    }
    // Yaw and pitch of the view direction from the raw turn and pitch.
    const float yaw = veskControl_GetAxisRaw(CONTROL_TURN) * kPitchRate * dt;
    const float pitch = veskControl_GetAxisRaw(CONTROL_PITCH) * kPitchRate * dt;
    if (yaw != 0.0f || pitch != 0.0f) {
        tMatrix34 r;
        const tVector3 angles = {pitch, yaw, 0.0f};
        gfxMatrix_BuildAngles(&r, &angles);
        gfxMatrix_TransformVectorInPlace(&g.devDir, &r);
    }
    // The direction is rotated in place frame after frame, so it is brought back to unit length to
    // keep rounding errors from building up and altering the distance.
    gfxVector_Normalize3InPlace(&g.devDir);
    // Pushing forward moves the camera closer, by 0.1 units a second at full deflection.
    if (lookEnabled()) g.devDistance -= veskControl_GetAxis(CONTROL_FORWARD) * dt * 0.1f;
    if (g.devDistance < thing->moveSize) g.devDistance = thing->moveSize;
    if (g.devDistance > 3.0f) g.devDistance = 3.0f;
    tVector3 back;
    // The camera sits at devDir times the distance and looks the opposite way, back at the point
    // it orbits.
    gfxVector_Neg3(&back, &g.devDir);
    tMatrix34 m;
    gfxMatrix_BuildLookAlong(&m, &back);
    gfxMatrix_Normalize(&m);
    gfxVector_Scale3(&m.pos, &g.devDir, g.devDistance);
    veskCamera_SetFixedMatrix(&m);
    if (presses(CONTROL_MAP) > 0) veskMain_state.mapModeFlags ^= 0x42;
}

// The dead local player: the offer once the respawn time has passed, then
// ACTIVATE (or FIRE1) restores.
void dead(tThing* thing) {
    if (thing->typeInfo.actor.typeFlags & ACTOR_PIT_FALL) return;
    // A reference, so that clearing it below marks the offer as made.
    uint32_t& at = veskControl_state.respawnTime;
    if (at) {
        const uint32_t now = veskMain_pHS ? veskMain_pHS->clockMs() : 0;
        // The signed difference stays right when the millisecond clock wraps: with at = 0x10 and
        // now = 0xFFFFFFF0 it is -32, so the wait goes on. Until the time is reached the restore
        // keys are not looked at either.
        if ((int32_t)(now - at) < 0) return;
        const char* key = veskServices_Players()->multiplayer ? "PRESS_ACTIVATE_TO_RESPAWN"
                          : veskSave_RestoreIsAutomatic()     ? "PRESS_ACTIVATE_TO_RESTART"
                                                              : "PRESS_ACTIVATE_TO_RESTORE";
        veskConsole_PrintUni(veskStrings_Get(key));
        veskConsole_PlaySound();
        // With the time cleared the message is shown once, and later frames go straight to the key
        // check.
        at = 0;
    }
    if (presses(CONTROL_ACTIVATE) > 0 || presses(CONTROL_FIRE1) > 0)
        veskPlayer_RestoreAfterDeath(thing);
}

} // namespace

void veskControl_ResetPlayerActions() {
    // Intents still active are dropped without telling the script that they ended.
    g = Intents{};
}

int veskControl_PlayerActions(tThing* thing, float dt) {
    if (!thing || thing->moveType != MOVE_PHYSICS) return 0;
    // Tested before the dead check, so the developer camera also works for a dead player.
    // Returning 1 keeps the remaining handlers from running this frame.
    if (developer() && held(CONTROL_DEBUG)) {
        developerCamera(thing, dt);
        return 1;
    }
    if (thing->flags & THINGF_DEAD) {
        dead(thing);
        return 0;
    }
    if (thing->typeInfo.actor.typeFlags & kMayNotAct) return 0;
    const tCameraSlot* cam = veskCamera_pCurCamera;
    // Scales turning and pitching to the view: a 45 degree field of view gives 0.5, so the same
    // input turns half as far. It must be set before the turn and move calls, which read it.
    veskControl_state.zoom = cam ? cam->render.fov / 90.0f : 1.0f;
    veskControl_TurnPlayer(thing, dt);
    if (thing->attachFlags)
        veskControl_MovePlayer(thing);
    else
        veskControl_MovePlayerFree(thing);
    if (presses(CONTROL_ACTIVATE) > 0 && allowed(kActionActivate, 0, 1.0f))
        veskPlayerAction_Activate(thing);
    // An even number of presses within one frame cancels out, so only an odd count toggles the
    // map.
    if (presses(CONTROL_MAP) % 2) veskMap_Toggle();
    if (held(CONTROL_INCREASE)) veskMap_ZoomIn();
    if (held(CONTROL_DECREASE)) veskMap_ZoomOut();
    return 0;
}

// Movement for an attached thing. The speed factor s is settled first, then each thrust is set
// unscaled after asking the script, and s is applied to x and y near the end.
void veskControl_MovePlayer(tThing* thing) {
    tPhysicsInfo& p = thing->moveInfo.physics;
    const float t = maxThrust(thing);
    // Running doubles and SLOW halves, so both together give normal speed.
    float s = ((veskControl_state.flags & CONTROL_ALWAYS_RUN) || held(CONTROL_FAST)) ? 2.0f : 1.0f;
    if (held(CONTROL_SLOW)) s *= 0.5f;

    // Cleared every frame and set again only if crouching is still held and permitted, so a
    // release or a refusal ends it.
    p.flags &= ~(uint32_t)PHYSICS_CROUCHING;
    if (held(CONTROL_DUCK)) {
        // The script gets 1 on the first frame of a crouch and 2 while it lasts, so the old flag
        // must be read before it is set.
        const float state = g.crouch ? 2.0f : 1.0f;
        g.crouch = true;
        if (allowed(kActionCrouch, 0, state) && !(thing->typeInfo.actor.typeFlags & kNoCrouch)) {
            s = 0.5f;
            p.flags |= PHYSICS_CROUCHING;
        }
    } else {
        endIntent(&g.crouch, kActionCrouch);
    }
    // This replaces the factor, whatever running or SLOW made of it, while a slow surface below
    // halves what is left: crouching on one gives 0.25.
    if (p.flags & kSlowed) s = 0.5f;
    if ((thing->attachFlags & ATTACH_SURFACE) && thing->attachedTo.surface &&
        (thing->attachedTo.surface->flags & kSlowSurfaces))
        s *= 0.5f;
    if (!isBody(thing)) return;

    if (held(CONTROL_SLIDETOGGLE)) {
        // Turning becomes strafing.
        const float a =
            clampUnit(-veskControl_GetAxis(CONTROL_TURN) - veskControl_GetAxis(CONTROL_SLIDE)) * t *
            kStrafeShare;
        strafe(thing, a, s, true);
    } else {
        // Relative motion is an amount for this frame, so it is divided by the frame time to
        // become a rate: 2 in a 0.02 second frame is 100 a second. The held axis is already a
        // rate; s slows it below normal speed, but running does not quicken it.
        float r = veskControl_GetAxisDelta(CONTROL_TURN) * veskTime_invFrameSecs +
                  veskControl_GetAxisRaw(CONTROL_TURN) * thing->typeInfo.actor.maxRotThrust *
                      (s < 1.0f ? s : 1.0f);
        // A refused turn also stops strafing for this frame.
        bool mayStrafe = true;
        if (r != 0.0f) {
            r *= veskControl_state.zoom;
            g.turn = true;
            if (allowed(kActionTurn, 0, r)) {
                p.rotThrust.y = r;
            } else {
                p.rotThrust.y = 0.0f;
                p.thrust.x = 0.0f;
                mayStrafe = false;
            }
        } else {
            p.rotThrust.y = 0.0f;
            endIntent(&g.turn, kActionTurn);
        }
        if (mayStrafe)
            strafe(thing, -veskControl_GetAxis(CONTROL_SLIDE) * t * kStrafeShare, s, false);
    }

    const float f = lookEnabled() ? veskControl_GetAxis(CONTROL_FORWARD) : 0.0f;
    float forward = f * t;
    // Backwards is half speed.
    if (f <= 0.0f) forward *= 0.5f;
    if (forward != 0.0f) {
        g.forward = true;
        // As with strafing, the script sees the scaled value while the unscaled one is stored.
        p.thrust.y = allowed(kActionForward, 0, forward * s) ? forward : 0.0f;
    } else {
        p.thrust.y = 0.0f;
        endIntent(&g.forward, kActionForward);
    }
    tActorInfo& a = thing->typeInfo.actor;
    // veskControl_TurnPlayer has already run this frame, so it starts levelling the head on the
    // next one. Once it sets kCentred, walking on does not ask again.
    if (f > 0.2f && (veskControl_state.flags & CONTROL_VIEW_CENTRING) && !(a.typeFlags & kCentred))
        a.typeFlags |= kCentring;

    p.thrust.z = 0.0f;
    if (s != 1.0f) {
        p.thrust.x *= s;
        p.thrust.y *= s;
    }

    // Presses and holding are read separately, so a tap released before this frame still jumps. A
    // held key jumps once per press but keeps the intent active until release.
    const int jumps = presses(CONTROL_JUMP);
    if (held(CONTROL_JUMP))
        g.jump = true;
    else
        endIntent(&g.jump, kActionJump);
    if (jumps > 0 && allowed(kActionJump, 0, 1.0f)) veskPlayerAction_Jump(thing, 1.0f);
}

// Movement for a thing attached to nothing. No intent is put to the script here, and the run and
// slow keys have no effect.
void veskControl_MovePlayerFree(tThing* thing) {
    tPhysicsInfo& p = thing->moveInfo.physics;
    const float t = maxThrust(thing);
    const bool free =
        (p.flags & kFlying) || (thing->sector && (thing->sector->flags & SECTOR_UNDERWATER));
    if (!isBody(thing)) return;
    p.thrust = {0.0f, lookEnabled() ? veskControl_GetAxis(CONTROL_FORWARD) * t : 0.0f, 0.0f};
    const tVector3& head = thing->typeInfo.actor.headAngles;
    if (free && !(p.flags & PHYSICS_AT_WATER_SURFACE) && p.thrust.y != 0.0f &&
        (head.x != 0.0f || head.y != 0.0f || head.z != 0.0f)) {
        // Swimming forward follows the view's pitch.
        tMatrix34 r;
        // Pitch tips part of the forward thrust into z, which JUMP and DUCK add to below. This has
        // to come before the strafe, which overwrites x.
        gfxMatrix_BuildAngles(&r, &head);
        gfxMatrix_TransformVectorInPlace(&p.thrust, &r);
    }
    if (held(CONTROL_SLIDETOGGLE)) {
        p.thrust.x =
            clampUnit(-veskControl_GetAxis(CONTROL_TURN) - veskControl_GetAxis(CONTROL_SLIDE)) * t *
            kStrafeShare;
        p.rotThrust.y = 0.0f;
    } else {
        p.thrust.x = -veskControl_GetAxis(CONTROL_SLIDE) * t * kStrafeShare;
        p.rotThrust.y = veskControl_GetAxisDelta(CONTROL_TURN) * veskTime_invFrameSecs +
                        veskControl_GetAxisRaw(CONTROL_TURN) * thing->typeInfo.actor.maxRotThrust;
    }
    const float half = thing->typeInfo.actor.maxThrust * 0.5f;
    if (free) {
        // At the surface JUMP is a single action per press; below it, or when flying, holding JUMP
        // gives steady lift, which DUCK held at the same time cancels.
        if (p.flags & PHYSICS_AT_WATER_SURFACE) {
            if (presses(CONTROL_JUMP) > 0) veskPlayerAction_Jump(thing, 1.0f);
        } else if (held(CONTROL_JUMP)) {
            p.thrust.z += half;
        }
        if (held(CONTROL_DUCK)) p.thrust.z -= half;
    } else if (held(CONTROL_DUCK)) {
        p.flags |= PHYSICS_CROUCHING;
    } else {
        p.flags &= ~(uint32_t)PHYSICS_CROUCHING;
    }
}

void veskControl_TurnPlayer(tThing* thing, float dt) {
    if (!isBody(thing) || dt == 0.0f) return;
    tActorInfo& a = thing->typeInfo.actor;
    // An actor whose head does not pitch has its whole body turned upright instead, and takes no
    // pitch input.
    if (!(a.typeFlags & kHeadPitches)) {
        if (presses(CONTROL_CENTER) > 0 && allowed(kActionCentre, 0, 1.0f)) {
            const tVector3 up = {0.0f, 0.0f, 1.0f};
            veskPhysics_OrientToNormal(thing, &up, dt);
        }
        return;
    }
    const float zoom = veskControl_state.zoom;
    const bool mlook = held(CONTROL_MLOOK);
    const bool freeLook = (veskControl_state.flags & CONTROL_FREE_LOOK) != 0;
    if (freeLook || mlook) {
        const float relative = veskControl_GetAxisDelta(CONTROL_PITCH) * zoom;
        float axis = veskControl_GetAxisRaw(CONTROL_PITCH);
        // Without free look, the forward axis pitches the view while MLOOK
        // is held.
        if (mlook && !freeLook) axis += veskControl_GetAxis(CONTROL_FORWARD);
        // Only the axis part is a rate and needs dt: full deflection for 0.02 seconds at zoom 0.5
        // gives 0.9 degrees. The relative part is already this frame's amount.
        const float absolute = axis * dt * zoom * kPitchRate;
        if (relative != 0.0f || absolute != 0.0f) {
            const float change = relative + absolute;
            float pitch = a.headAngles.x + change;
            if (pitch < a.minHeadPitch) pitch = a.minHeadPitch;
            if (pitch > a.maxHeadPitch) pitch = a.maxHeadPitch;
            // The script gets the requested change in hundredths, 1.25 becoming 125, and the pitch
            // after limiting. The change itself is not limited, so the two can disagree at the
            // ends of the range.
            if (allowed(kActionPitch, stdMath_TruncToInt(100.0f * change), pitch)) {
                tVector3 angles = a.headAngles;
                angles.x = pitch;
                veskActor_SetHeadAngles(thing, &angles);
                a.typeFlags &= ~kCentring;
            }
            // Pitch input takes precedence over centring for this frame, even when the script
            // refused it.
            return;
        }
    }
    if (!held(CONTROL_CENTER) && !(a.typeFlags & kCentring)) return;
    // Setting the flag lets one tap of CENTER finish the job after the key is released.
    a.typeFlags |= kCentring;
    // At 0.02 seconds a frame the step is at most 3.6 degrees, so a pitch of 10 goes to 6.4, 2.8
    // and 0. The next frame finds no step left and ends the centring.
    const float most = kCentreRate * dt;
    float step = -a.headAngles.x;
    if (step > most) step = most;
    if (step < -most) step = -most;
    if (std::fabs(step) < 0.00001f) step = 0.0f;
    if (step != 0.0f) {
        tVector3 angles = a.headAngles;
        angles.x += step;
        veskActor_SetHeadAngles(thing, &angles);
    } else {
        a.typeFlags &= ~kCentring;
        a.typeFlags |= kCentred;
    }
}
