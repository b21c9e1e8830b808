/*
 * Drives path things through a small state machine kept in the flags of their tPathInfo.
 * MoveToFrame, SkipToFrame, RotatePivot and Rotate set up a leg, a rotation or both, and Tick
 * advances them by the frame's seconds, rotation first. When neither is left running, Arrive makes
 * the next frame the current one and either asks NextLeg for another leg or ends the sequence. A
 * pause only holds Tick back, so a leg or rotation goes on from where it stood. Frame lists come
 * from ParseParams or CopyFrames and belong to the thing.
 */
#include "Engine/veskTrackThing.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Engine/veskCollision.h"
#include "Engine/veskMain.h"
#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdMath.h"

namespace {

// Distances and times up to this size count as zero, so that rounding remainders cannot keep a leg
// alive.
constexpr float kZero = 0.00001f;
// Angles closer than this to the wanted ones are not turned.
constexpr float kLeastTurn = 2.5f;
// A frame-by-frame leg turns over at least this many seconds.
constexpr float kLeastTurnSecs = 1.0f;
// Steps held back before "blocked" is sent on every step.
constexpr uint32_t kBlockedSteps = 2;
// The shortest "frame=(x/y/z:p/y/r)" word, for the frames a file can hold.
constexpr int kFrameWordBytes = 19;
// The moves of a path thing: through walls, never the things it carries.
constexpr uint32_t kPathMoveFlags = SEARCH_ADJOINS_ONLY | SEARCH_SKIP_ATTACHED;

tHostServices* hs() {
    return veskMain_pHS;
}

// The block shares moveInfo with the other move types and means something only for MOVE_PATH.
// MoveToFrame, Rotate, Stop and the like test that first; NextLeg, Step, Tick, Arrive and
// CopyFrames rely on their caller.
tPathInfo& path(tThing* t) {
    return t->moveInfo.path;
}

// Tests against the frames read, not the capacity: with room for 8 and 3 read, 0 to 2 pass. The
// mark -1 for no frame fails.
bool validFrame(const tThing* t, int n) {
    return n >= 0 && (uint32_t)n < t->moveInfo.path.numFrames && t->moveInfo.path.frames;
}

bool finite(const tVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool validSpeed(float speed) {
    return speed > 0.0f && std::isfinite(speed);
}

float zeroed(float x) {
    return std::fabs(x) <= kZero ? 0.0f : x;
}

void tell(tThing* t, int message) {
    if ((t->flags & THINGF_CLASS_COG) && !(t->flags & THINGF_REMOTE))
        veskServices_Tell(veskServices_cur.script.sendMessageToThing, t, (tThing*)nullptr, message);
}

void startSounds(tThing* t) {
    veskCollision_PlaySound(t, SOUNDMODE_STARTMOVE, 1.0f);
    veskCollision_PlaySound(t, SOUNDMODE_MOVING, 1.0f);
}

// The state is cleared before the arrived message goes out, so a script that orders a new move in
// reply starts from a stopped thing. curFrame is kept, as the next journey counts from it.
void stopSequence(tThing* t) {
    tPathInfo& p = path(t);
    p.flags &= ~(PATH_MOVING | PATH_ROTATING | PATH_TO_GOAL | PATH_PIVOT | PATH_FREE);
    p.speed = 0.0f;
    p.goalFrame = 0;
    p.nextFrame = 0;
    p.blockedTicks = 0;
    veskCollision_StopSound(t, SOUNDMODE_MOVING);
    veskCollision_PlaySound(t, SOUNDMODE_STOPMOVE, 1.0f);
    tell(t, COGMSG_ARRIVED);
}

// A leg towards the point; false when the thing is there already, which is
// no leg at all.
bool startLeg(tThing* t, const tVector3& point) {
    tPathInfo& p = path(t);
    tVector3 d = {point.x - t->pos.x, point.y - t->pos.y, point.z - t->pos.z};
    float len = gfxVector_Normalize3InPlace(&d);
    if (len == 0.0f) {
        p.flags &= ~PATH_MOVING;
        p.legTime = 0.0f;
        return false;
    }
    p.legDirection = d;
    p.blockedTicks = 0;
    p.flags |= PATH_MOVING;
    // A leg is measured in time: 5 units at speed 2 take 2.5 seconds. The speed must have been
    // checked before, as it divides here.
    p.legTime = len / p.speed;
    return true;
}

// The start orientation turned further by the rotation made so far: the
// orientation of rotations that have no frame to start from.
void turnedStart(const tPathInfo& p, float progress, tMatrix34* out) {
    *out = p.startOrient;
    out->pos = tVector3{};
    tVector3 made = {p.totalRotation.x * progress, p.totalRotation.y * progress,
                     p.totalRotation.z * progress};
    gfxMatrix_PostRotate(out, &made);
}

// Progress is a fraction of the whole rotation, and each step rebuilds the orientation from the
// start instead of adding to the last one, so rounding errors do not pile up. At a rate of 0.5 a
// frame of 0.1 s adds 0.05; from 0.98 only 0.02 is left to add.
void rotateStep(tThing* t, float secs) {
    tPathInfo& p = path(t);
    float step = p.rotationRate * secs;
    float progress = p.rotationProgress + step;
    if (progress > 1.0f) {
        step = 1.0f - p.rotationProgress;
        progress = 1.0f;
    }
    // A turn between frames starts from the angles stored for the current frame; a pivot or free
    // turn, or one with no current frame, starts from startOrient.
    const bool ownFrame = !(p.flags & (PATH_PIVOT | PATH_FREE)) && validFrame(t, p.curFrame);
    tMatrix34 m;
    if (ownFrame) {
        const tVector3& base = p.frames[p.curFrame].angles;
        tVector3 a = {stdMath_NormalizeAngleSigned(base.x + p.totalRotation.x * progress),
                      stdMath_NormalizeAngleSigned(base.y + p.totalRotation.y * progress),
                      stdMath_NormalizeAngleSigned(base.z + p.totalRotation.z * progress)};
        gfxMatrix_BuildAngles(&m, &a);
    } else {
        turnedStart(p, progress, &m);
    }
    if (p.flags & PATH_PIVOT) {
        // A rigid turn about the pivot: the offset at the start turned as
        // the orientation has turned since.
        tVector3 local, off;
        tMatrix34 start = p.startOrient;
        start.pos = tVector3{};
        gfxMatrix_InvTransformVector(&local, &p.startOrient.pos, &start);
        gfxMatrix_TransformVector(&off, &local, &m);
        tVector3 d = {p.pivot.x + off.x - t->pos.x, p.pivot.y + off.y - t->pos.y,
                      p.pivot.z + off.z - t->pos.z};
        float dist = gfxVector_Normalize3InPlace(&d);
        if (dist > kZero) {
            float covered = veskCollision_MoveThing(t, &d, dist, kPathMoveFlags);
            if (covered < dist) {
                ++p.blockedTicks;
                // Only the share of the turn that matches the distance covered counts: from 0.5
                // with a step of 0.1, half the distance gives 0.55. The orientation is rebuilt for
                // it, so that place and angle stay together.
                progress = p.rotationProgress + step * covered / dist;
                turnedStart(p, progress, &m);
            }
        }
    }
    p.rotationProgress = progress;
    veskCollision_RotateChildren(t, &m);
    if (progress >= 1.0f) {
        // A turn towards a frame ends exactly at the frame's angles.
        if (!(p.flags & (PATH_PIVOT | PATH_FREE))) {
            // This also takes up the small differences that Step left out of totalRotation.
            gfxMatrix_BuildAngles(&m, &p.targetAngles);
            veskCollision_RotateChildren(t, &m);
        }
        p.flags &= ~(PATH_ROTATING | PATH_PIVOT);
    }
}

void moveStep(tThing* t, float secs) {
    tPathInfo& p = path(t);
    float dt = p.legTime < secs ? p.legTime : secs;
    const float dist = zeroed(p.speed * dt);
    if (dist != 0.0f) {
        const float covered = veskCollision_MoveThing(t, &p.legDirection, dist, kPathMoveFlags);
        if (covered < dist) {
            ++p.blockedTicks;
            // Time is charged only for the distance covered, so a held thing keeps the rest of its
            // leg. With 0.2 units wanted in 0.1 s and 0.05 covered, 0.025 s is taken off.
            dt = std::fabs(covered) <= kZero ? 0.0f : dt * covered / dist;
        }
    }
    p.legTime = zeroed(p.legTime - dt);
    // A free step does not reset blockedTicks; a new leg, a pivot or free rotation, or a stop
    // does. The message therefore begins with the third held step.
    if (p.legTime == 0.0f)
        p.flags &= ~PATH_MOVING;
    else if (p.blockedTicks > kBlockedSteps)
        veskTrackThing_Blocked(t);
}

} // namespace

// An order given halfway counts from the last frame reached: between 1 and 2, a new goal of 0
// leads straight from the present place to frame 0.
void veskTrackThing_MoveToFrame(tThing* thing, int frame, float speed) {
    if (thing->moveType != MOVE_PATH || !validFrame(thing, frame) || !validSpeed(speed)) return;
    tPathInfo& p = path(thing);
    p.flags |= PATH_TO_GOAL;
    p.speed = speed;
    p.goalFrame = frame;
    // Comes before NextLeg, which can end the sequence at once; the stop sound then follows the
    // start sounds.
    startSounds(thing);
    veskTrackThing_NextLeg(thing);
}

void veskTrackThing_SkipToFrame(tThing* thing, int frame, float speed) {
    if (thing->moveType != MOVE_PATH || !validFrame(thing, frame) || !validSpeed(speed)) return;
    tPathInfo& p = path(thing);
    // With next equal to goal and PATH_TO_GOAL off, Arrive ends the sequence after this one leg.
    p.goalFrame = p.nextFrame = frame;
    p.flags &= ~PATH_TO_GOAL;
    p.speed = speed;
    startSounds(thing);
    // Already there: it has arrived.
    if (!startLeg(thing, p.frames[frame].pos)) stopSequence(thing);
}

void veskTrackThing_NextLeg(tThing* thing) {
    tPathInfo& p = path(thing);
    if (!validFrame(thing, p.goalFrame)) {
        stopSequence(thing);
        return;
    }
    const int cur = p.curFrame;
    float secs = 0.0f;
    if (!validFrame(thing, cur)) {
        // From no frame straight to the goal.
        p.nextFrame = p.goalFrame;
        if (startLeg(thing, p.frames[p.nextFrame].pos)) secs = p.legTime;
    } else if (cur == p.goalFrame) {
        // The goal was the last frame reached, but the thing may have left it, as when it is
        // ordered back halfway. Only when there is no distance to cover does the sequence end
        // here.
        p.nextFrame = p.goalFrame;
        if (!startLeg(thing, p.frames[p.nextFrame].pos)) {
            stopSequence(thing);
            return;
        }
        secs = p.legTime;
    } else {
        // One frame at a time in either direction: from 2 towards 5 the next is 3, from 2 towards
        // 0 it is 1.
        p.nextFrame = p.goalFrame > cur ? cur + 1 : cur - 1;
        if (startLeg(thing, p.frames[p.nextFrame].pos)) secs = p.legTime;
    }
    // Frames at the same place give no leg, and a turn then takes this least time. With nothing to
    // turn either, PATH_TO_GOAL keeps the flags non-zero, so the next Tick still reaches Arrive.
    if (secs < kLeastTurnSecs) secs = kLeastTurnSecs;
    veskTrackThing_Step(thing, &p.frames[p.nextFrame].angles, secs);
}

void veskTrackThing_Step(tThing* thing, const tVector3* angles, float secs) {
    tPathInfo& p = path(thing);
    tVector3 now;
    gfxMatrix_ExtractAngles(&thing->orient, &now);
    tVector3 d = {stdMath_NormalizeAngleSigned(angles->x - now.x),
                  stdMath_NormalizeAngleSigned(angles->y - now.y),
                  stdMath_NormalizeAngleSigned(angles->z - now.z)};
    // Each axis is judged alone: with 2 degrees of pitch and 30 of yaw to go, only the yaw turns
    // gradually, and the last step of rotateStep sets the pitch.
    if (std::fabs(d.x) < kLeastTurn) d.x = 0.0f;
    if (std::fabs(d.y) < kLeastTurn) d.y = 0.0f;
    if (std::fabs(d.z) < kLeastTurn) d.z = 0.0f;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return;
    p.startOrient = thing->orient;
    p.startOrient.pos = tVector3{};
    p.rotationRate = 1.0f / secs;
    p.totalRotation = d;
    p.rotationProgress = 0.0f;
    p.targetAngles = *angles;
    p.flags &= ~(PATH_PIVOT | PATH_FREE);
    p.flags |= PATH_ROTATING;
}

void veskTrackThing_RotatePivot(tThing* thing, const tVector3* pivot, const tVector3* rotation,
                                float secs) {
    if (thing->moveType != MOVE_PATH || !(secs > 0.0f) || !std::isfinite(secs) || !finite(*pivot) ||
        !finite(*rotation))
        return;
    tPathInfo& p = path(thing);
    p.flags = (p.flags & ~PATH_FREE) | PATH_ROTATING | PATH_PIVOT;
    startSounds(thing);
    p.pivot = *pivot;
    // From no frame, to none.
    p.curFrame = -1;
    p.nextFrame = -1;
    p.startOrient = thing->orient;
    p.startOrient.pos = {thing->pos.x - pivot->x, thing->pos.y - pivot->y, thing->pos.z - pivot->z};
    p.totalRotation = *rotation;
    p.rotationProgress = 0.0f;
    p.blockedTicks = 0;
    p.rotationRate = 1.0f / secs;
}

void veskTrackThing_Rotate(tThing* thing, const tVector3* rates) {
    if (thing->moveType != MOVE_PATH || !finite(*rates)) return;
    // One revolution of the slowest turning axis.
    float secs = 0.0f;
    // Rates of 90 and 45 degrees a second need 4 and 8 seconds, so 8 is taken and the faster axis
    // turns twice. A negative rate has no say in the time but turns along when another axis is
    // positive.
    const float r[3] = {rates->x, rates->y, rates->z};
    for (float rate : r)
        if (rate > 0.0f && 360.0f / rate > secs) secs = 360.0f / rate;
    if (secs == 0.0f) return;
    tPathInfo& p = path(thing);
    // PATH_TO_GOAL is left as it is: after the spin, Arrive then calls NextLeg, which with no
    // current frame heads straight for the goal.
    p.flags = (p.flags & ~PATH_PIVOT) | PATH_ROTATING | PATH_FREE;
    p.startOrient = thing->orient;
    p.startOrient.pos = tVector3{};
    p.totalRotation = {rates->x * secs, rates->y * secs, rates->z * secs};
    p.rotationRate = 1.0f / secs;
    p.rotationProgress = 0.0f;
    p.blockedTicks = 0;
    p.curFrame = -1;
    p.nextFrame = -1;
}

// Does not ask whether anything was moving, so an idle path thing plays the stop sound and sends
// the message too.
void veskTrackThing_Stop(tThing* thing) {
    if (thing->moveType == MOVE_PATH) stopSequence(thing);
}

int veskTrackThing_Pause(tThing* thing) {
    if (thing->moveType != MOVE_PATH) return 0;
    tPathInfo& p = path(thing);
    if (!(p.flags & (PATH_MOVING | PATH_ROTATING))) return 0;
    veskCollision_StopSound(thing, SOUNDMODE_MOVING);
    p.flags |= PATH_PAUSED;
    return 1;
}

int veskTrackThing_Resume(tThing* thing) {
    if (thing->moveType != MOVE_PATH) return 0;
    tPathInfo& p = path(thing);
    if (!(p.flags & PATH_PAUSED)) return 0;
    veskCollision_PlaySound(thing, SOUNDMODE_MOVING, 1.0f);
    p.flags &= ~PATH_PAUSED;
    return 1;
}

void veskTrackThing_Tick(tThing* thing, float secs) {
    tPathInfo& p = path(thing);
    if (!(secs > 0.0f) || !p.flags || (p.flags & PATH_PAUSED)) return;
    if (p.flags & PATH_ROTATING) rotateStep(thing, secs);
    if (p.flags & PATH_MOVING) moveStep(thing, secs);
    // Arrival waits for both parts: a leg of 0.25 s with a one-second turn lasts the full second.
    // Time left over in this frame is not carried into the next leg.
    if (!(p.flags & (PATH_MOVING | PATH_ROTATING))) veskTrackThing_Arrive(thing);
}

void veskTrackThing_Arrive(tThing* thing) {
    tPathInfo& p = path(thing);
    // Must be set before NextLeg, which picks the neighbouring frame from curFrame.
    p.curFrame = p.nextFrame;
    if ((p.flags & PATH_TO_GOAL) && p.nextFrame != p.goalFrame)
        veskTrackThing_NextLeg(thing);
    else
        stopSequence(thing);
}

void veskTrackThing_Blocked(tThing* thing) {
    tell(thing, COGMSG_BLOCKED);
}

// A stopped thing has speed 0, so it gets 0 here and no leg is started.
float veskTrackThing_LegTime(tThing* thing, const tVector3* point) {
    if (thing->moveType != MOVE_PATH || !validSpeed(path(thing).speed)) return 0.0f;
    return startLeg(thing, *point) ? path(thing).legTime : 0.0f;
}

int veskTrackThing_CopyFrames(tThing* thing, const tThing* other, const tVector3* offset) {
    const tPathInfo& o = other->moveInfo.path;
    tPathInfo& p = path(thing);
    // The larger of the two, so that the loop over numFrames stays inside the new block and spare
    // capacity is kept.
    const uint32_t n = o.sizeFrames > o.numFrames ? o.sizeFrames : o.numFrames;
    if (!o.frames || !n) return 1;
    auto* frames = static_cast<tPathFrame*>(hs()->memAlloc(n * sizeof(tPathFrame)));
    if (!frames) return 0;
    memset(frames, 0, n * sizeof(tPathFrame));
    for (uint32_t i = 0; i < o.numFrames; ++i) {
        frames[i] = o.frames[i];
        tVector3 off;
        gfxVector_Rotate3(&off, offset, &frames[i].angles);
        gfxVector_Add3InPlace(&frames[i].pos, &off);
    }
    // Freed only once the new list is complete, so a failed allocation leaves the thing unchanged.
    // The old list must be the thing's own, not a pointer still shared with the other.
    if (p.frames) hs()->memFree(p.frames);
    p.frames = frames;
    p.sizeFrames = n;
    p.numFrames = o.numFrames;
    return 1;
}

int veskTrackThing_ParseParams(tConffileArg* arg, tThing* thing, int wordId) {
    tPathInfo& p = path(thing);
    const char* value = arg->value;
    if (wordId == PATHWORD_NUMFRAMES) {
        int n = 0;
        // Accepted once only, since a second block would replace the first without freeing it.
        if (p.sizeFrames || sscanf(value, "%d", &n) != 1 || n <= 0) return 0;
        // Frames no file could give are never allocated: the line holds at
        // most its words, and the rest must be in what is left of the file.
        if (n > STDCONFFILE_MAX_ARGS &&
            !veskWorld_CountFits(n - STDCONFFILE_MAX_ARGS, kFrameWordBytes))
            return 0;
        auto* frames = static_cast<tPathFrame*>(hs()->memAlloc((size_t)n * sizeof(tPathFrame)));
        if (!frames) return 0;
        memset(frames, 0, (size_t)n * sizeof(tPathFrame));
        p.frames = frames;
        p.sizeFrames = (uint32_t)n;
        p.numFrames = 0;
        return 1;
    }
    if (wordId == PATHWORD_FRAME) {
        tPathFrame f;
        // All six numbers are required, or the list stays untouched. The format also reads words
        // such as inf and nan, hence the test that follows.
        if (sscanf(value, "(%f/%f/%f:%f/%f/%f)", &f.pos.x, &f.pos.y, &f.pos.z, &f.angles.x,
                   &f.angles.y, &f.angles.z) != 6)
            return 0;
        if (!finite(f.pos) || !finite(f.angles)) return 0;
        // Frames beyond the capacity are taken and dropped.
        if (p.frames && p.numFrames < p.sizeFrames) p.frames[p.numFrames++] = f;
        return 1;
    }
    return 0;
}
