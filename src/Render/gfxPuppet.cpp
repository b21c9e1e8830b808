/*
 * Plays keyframe animation on a model's node hierarchy and turns it into world matrices, in two
 * halves that share the track records. The tick moves track time on, calls the marker and end
 * callbacks and runs the fades. Building the matrices then finds each keyframe slot's entry for
 * that time, blends the playing tracks per node and places the nodes, parents before children. A
 * track is free while its flags are zero, and a new one starts at weight 0, so it adds nothing to
 * the pose until it is played or faded in.
 */
#include "Render/gfxPuppet.h"

#include <cmath>
#include <cstring>

#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxModel.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"

namespace {

constexpr float kEndFadeRate = 4.0f; // PUPPET_TRACK_ENDFADE fades out in 0.25 s

// The shared range check: a null puppet or a number outside the table gives null, which the
// setters answer with 0.
tPuppetTrack* trackOf(tPuppet* puppet, int track) {
    return puppet && track >= 0 && track < PUPPET_MAX_TRACKS ? &puppet->tracks[track] : nullptr;
}

void* ownerOf(const tPuppet* puppet) {
    return puppet->thing ? puppet->thing->owner : nullptr;
}

void notify(tPuppet* puppet, int track, tPuppetCallback callback, int event) {
    if (callback) callback(ownerOf(puppet), track, event);
}

// The track goes free: its callback hears event 0 first.
void endTrack(tPuppet* puppet, int track) {
    tPuppetTrack& t = puppet->tracks[track];
    // The callback runs while the keyframe is still set; anything it writes to the flags, keyframe
    // or callback is wiped by the next three lines. Time, weight and entries stay until AddTrack
    // resets them.
    notify(puppet, track, t.callback, 0);
    t.flags = 0;
    t.keyframe = nullptr;
    t.callback = nullptr;
}

// Slots a track's entries cover: the keyframe's, at most 64.
uint32_t slotsOf(const tKeyframe* kf) {
    return kf->numNodes < PUPPET_MAX_NODES ? kf->numNodes : PUPPET_MAX_NODES;
}

// Moves each slot's entry index forward to the last entry at or before the
// track's time. An index past its slot's entries (left by another keyframe)
// starts again at 0.
void findEntries(tPuppetTrack& t) {
    const tKeyframe* kf = t.keyframe;
    for (uint32_t k = 0, n = slotsOf(kf); k < n; ++k) {
        const tKeyframeNode& node = kf->nodes[k];
        if (node.numEntries == 0) continue;
        // The search runs forward only, so code that sets time back must also zero the entries, as
        // the loop wrap does. With entries at frames 0, 10 and 20, time 12 moves index 0 to 1 and
        // stops there.
        uint32_t e = t.nodeEntries[k];
        if (e >= node.numEntries) e = 0;
        while (e + 1 < node.numEntries && node.entries[e + 1].frame <= t.time) ++e;
        t.nodeEntries[k] = e;
    }
}

// The sum of the offsets at one priority, each already multiplied by its track's weight, and the
// sum of those weights. Priority starts at 0, so tracks at 0 join the empty top layer and negative
// priorities are passed over in blendNode.
struct Layer {
    int32_t priority = 0;
    tVector3 pos = {0.0f, 0.0f, 0.0f};
    tVector3 rot = {0.0f, 0.0f, 0.0f};
    float weight = 0.0f;

    void add(const tVector3& p, const tVector3& r, float w) {
        gfxVector_Add3InPlace(&pos, &p);
        gfxVector_Add3InPlace(&rot, &r);
        weight += w;
    }
};

tVector3 normalizeAngles(const tVector3& a) {
    return {stdMath_NormalizeAngleSigned(a.x), stdMath_NormalizeAngleSigned(a.y),
            stdMath_NormalizeAngleSigned(a.z)};
}

// The node's local matrix from the playing tracks: per priority layer the
// weighted offsets from the node's rest pose, the top layer topped up by the
// second when it falls short of full weight.
void blendNode(const tPuppet* puppet, const tModelNode* node, tMatrix34* local) {
    const uint32_t i = node->index;
    Layer top, second;
    for (const tPuppetTrack& t : puppet->tracks) {
        const tKeyframe* kf = t.keyframe;
        if (!kf || !(t.flags & PUPPET_TRACK_PLAYING) || i >= kf->numNodes) continue;
        const tKeyframeNode& slot = kf->nodes[i];
        if (slot.numEntries == 0) continue;
        // One track can rank differently per node: with a keyframe mask of 6, a node of type 4
        // shares a bit and takes the high priority, a node of type 1 the low one.
        int32_t p = (node->type & kf->type) ? t.highPriority : t.lowPriority;
        // Nothing below the second layer can count, nor anything below a top layer that already
        // has full weight.
        if (p < second.priority || (p < top.priority && top.weight >= 1.0f)) continue;

        // The index is checked again because BuildNodeMatrix can be called without findEntries
        // having run for this keyframe.
        uint32_t index = t.nodeEntries[i] < slot.numEntries ? t.nodeEntries[i] : 0;
        const tKeyframeEntry& e = slot.entries[index];
        // Frames since the entry began; dpos and drot are rates per frame, so an entry at frame 10
        // with a rate of 0.5 has moved 1.25 by time 12.5.
        float d = t.time - e.frame;
        tVector3 pos = e.pos, rot = e.rot, step;
        if (e.flags & KEYFRAME_ENTRY_MOVES) {
            gfxVector_Scale3(&step, &e.dpos, d);
            gfxVector_Add3InPlace(&pos, &step);
        }
        if (e.flags & KEYFRAME_ENTRY_TURNS) {
            gfxVector_Scale3(&step, &e.drot, d);
            gfxVector_Add3InPlace(&rot, &step);
        }
        gfxVector_Sub3InPlace(&pos, &node->pos);
        gfxVector_Sub3InPlace(&rot, &node->rot);
        // Must come before the weighting: 340 and -20 degrees are the same turn, but their halves,
        // 170 and -10, are not.
        rot = normalizeAngles(rot);
        if (t.weight < 1.0f) {
            gfxVector_Scale3InPlace(&pos, t.weight);
            gfxVector_Scale3InPlace(&rot, t.weight);
        }

        if (p == top.priority) {
            top.add(pos, rot, t.weight);
        } else if (p > top.priority) {
            // A new highest priority pushes the old top into second place, and the old second
            // layer is dropped.
            second = top;
            top = Layer{p, pos, rot, t.weight};
        } else if (p > second.priority) {
            second = Layer{p, pos, rot, t.weight};
        } else {
            second.add(pos, rot, t.weight);
        }
    }
    // The second layer fills only the share the top leaves free. Say the top has weight 0.25 and a
    // weighted offset of 1, and the second has weight 2 and a sum of 8: that is averaged to 4,
    // scaled by 0.75 to 3, and the total is 4. A second layer below full weight is not averaged,
    // so the rest pose keeps the remainder.
    if (top.weight < 1.0f && second.weight > 0.0f) {
        if (second.weight > 1.0f) {
            gfxVector_Div3InPlace(&second.pos, second.weight);
            gfxVector_Div3InPlace(&second.rot, second.weight);
        }
        gfxVector_Scale3InPlace(&second.pos, 1.0f - top.weight);
        gfxVector_Scale3InPlace(&second.rot, 1.0f - top.weight);
        top.add(second.pos, second.rot, 0.0f);
    } else if (top.weight > 1.0f) {
        gfxVector_Div3InPlace(&top.pos, top.weight);
        gfxVector_Div3InPlace(&top.rot, top.weight);
    }
    tVector3 rot = normalizeAngles(top.rot), pos;
    gfxVector_Add3InPlace(&rot, &node->rot);
    gfxVector_Add3(&pos, &node->pos, &top.pos);
    gfxMatrix_BuildAnglesPos(local, &rot, &pos);
}

bool nonZero(const tVector3& v) {
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

} // namespace

tPuppet* gfxPuppet_New(tRenderThing* thing) {
    auto* puppet = static_cast<tPuppet*>(stdPlatform_pHS->memAlloc(sizeof(tPuppet)));
    if (!puppet) return nullptr;
    // Zero flags mark every track free, so no further set-up is needed.
    memset(puppet, 0, sizeof *puppet);
    puppet->thing = thing;
    if (thing) thing->puppet = puppet;
    return puppet;
}

int gfxPuppet_Reset(tPuppet* puppet, tRenderThing* thing) {
    puppet->suspended = 0;
    // Set before the tracks end, so their event 0 goes to the new thing's owner.
    puppet->thing = thing;
    for (int i = 0; i < PUPPET_MAX_TRACKS; ++i) {
        puppet->tracks[i].time = puppet->tracks[i].prevTime = 0.0f;
        endTrack(puppet, i);
    }
    return 1;
}

// Releases the memory only: no event 0 is sent, and the thing's puppet pointer stays as it was.
void gfxPuppet_FreeMem(tPuppet* puppet) {
    if (puppet) stdPlatform_pHS->memFree(puppet);
}

int gfxPuppet_AddTrack(tPuppet* puppet, tKeyframe* keyframe, int lowPriority, int highPriority) {
    if (!puppet || !keyframe) return -1;
    int chosen = -1;
    for (int i = 0; i < PUPPET_MAX_TRACKS && chosen < 0; ++i)
        if (puppet->tracks[i].flags == 0) chosen = i;
    // Reached only when no track is free. Ending the old track first tells its callback before the
    // slot gets its new keyframe.
    for (int i = 0; i < PUPPET_MAX_TRACKS && chosen < 0; ++i) {
        uint32_t f = puppet->tracks[i].flags;
        if ((f & PUPPET_TRACK_FADEOUT) && !(f & (PUPPET_TRACK_ENDHOLD | PUPPET_TRACK_FADEHOLD))) {
            endTrack(puppet, i);
            chosen = i;
        }
    }
    if (chosen < 0) return -1;
    tPuppetTrack& t = puppet->tracks[chosen];
    t.speed = keyframe->fps;
    t.keyframe = keyframe;
    t.lowPriority = lowPriority;
    t.highPriority = highPriority;
    t.weight = 0.0f;
    memset(t.nodeEntries, 0, sizeof t.nodeEntries);
    t.time = t.prevTime = 0.0f;
    t.flags = PUPPET_TRACK_INUSE | PUPPET_TRACK_PLAYING;
    return chosen;
}

int gfxPuppet_RemoveTrack(tPuppet* puppet, int track) {
    if (!trackOf(puppet, track)) return 0;
    endTrack(puppet, track);
    return 1;
}

int gfxPuppet_SetTrackFlags(tPuppet* puppet, int track, uint32_t bits) {
    tPuppetTrack* t = trackOf(puppet, track);
    if (!t) return 0;
    t->flags |= bits;
    return 1;
}

int gfxPuppet_SetTrackCallback(tPuppet* puppet, int track, tPuppetCallback callback) {
    tPuppetTrack* t = trackOf(puppet, track);
    if (!t) return 0;
    t->callback = callback;
    return 1;
}

int gfxPuppet_PlayTrack(tPuppet* puppet, int track) {
    tPuppetTrack* t = trackOf(puppet, track);
    if (!t) return 0;
    // The fade flags are left alone, so a fade under way carries on from full weight.
    t->flags = (t->flags & ~PUPPET_TRACK_PAUSED) | PUPPET_TRACK_PLAYING;
    t->weight = 1.0f;
    return 1;
}

int gfxPuppet_FadeInTrack(tPuppet* puppet, int track, float seconds) {
    tPuppetTrack* t = trackOf(puppet, track);
    if (!t) return 0;
    t->flags = (t->flags & ~PUPPET_TRACK_FADEOUT) | PUPPET_TRACK_PLAYING | PUPPET_TRACK_FADEIN;
    // The rate is for a whole 0 to 1 fade and starts from the present weight: at weight 0.4, a
    // fade of 0.5 s runs at 2 per second and is done after 0.3 s. Zero or negative seconds give a
    // rate of 1.
    t->fadeRate = seconds > 0.0f ? 1.0f / seconds : 1.0f;
    return 1;
}

int gfxPuppet_FadeOutTrack(tPuppet* puppet, int track, float seconds) {
    tPuppetTrack* t = trackOf(puppet, track);
    if (!t) return 0;
    t->flags = (t->flags & ~PUPPET_TRACK_FADEIN) | PUPPET_TRACK_FADEOUT;
    t->fadeRate = seconds > 0.0f ? 1.0f / seconds : 1.0f;
    return 1;
}

int gfxPuppet_SetTrackSpeed(tPuppet* puppet, int track, float framesPerSecond) {
    tPuppetTrack* t = trackOf(puppet, track);
    if (!t) return 0;
    t->speed = framesPerSecond;
    return 1;
}

int gfxPuppet_SetTrackPriorities(tPuppet* puppet, int track, int lowPriority, int highPriority) {
    tPuppetTrack* t = trackOf(puppet, track);
    if (!t) return 0;
    t->lowPriority = lowPriority;
    t->highPriority = highPriority;
    return 1;
}

int gfxPuppet_SetTrackLevel(tPuppet* puppet, int track, float level) {
    tPuppetTrack* t = trackOf(puppet, track);
    if (!t) return 0;
    t->level = level;
    if (level != 0.0f)
        t->flags |= PUPPET_TRACK_LEVEL;
    else
        t->flags &= ~PUPPET_TRACK_LEVEL;
    return 1;
}

// The tracks keep their time and weight meanwhile, so playback resumes where it stood.
void gfxPuppet_SetSuspended(tPuppet* puppet, uint32_t suspended) {
    puppet->suspended = suspended;
}

void gfxPuppet_Stub() {}

int gfxPuppet_RestartTrack(tPuppet* puppet, int track) {
    tPuppetTrack* t = trackOf(puppet, track);
    if (!t) return 0;
    if (const tModel* model = gfxModel_OfThing(puppet->thing)) {
        uint32_t n = model->numNodes < PUPPET_MAX_NODES ? model->numNodes : PUPPET_MAX_NODES;
        memset(t->nodeEntries, 0, sizeof(uint32_t) * n);
    }
    t->time = t->prevTime = 0.0f;
    // Replaces all the flags, so end modes, fades and a pause are dropped; weight, speed and
    // keyframe stay.
    t->flags = PUPPET_TRACK_INUSE | PUPPET_TRACK_PLAYING;
    return 1;
}

void gfxPuppet_AdvanceTrack(tPuppet* puppet, int track, float frames) {
    tPuppetTrack* t = trackOf(puppet, track);
    if (!t || !t->keyframe || frames == 0.0f) return;
    // The callbacks may clear the track; the keyframe is kept at hand.
    const tKeyframe* kf = t->keyframe;
    const float frameCount = (float)kf->numFrames;
    const float p = t->prevTime;
    float c = p + frames;
    float laps = 0.0f; // times the loop went round
    bool stop = false;
    // The end modes are tested in the order stop, hold, fade, and with none of them set the track
    // loops.
    if (c >= frameCount) {
        if (t->flags & PUPPET_TRACK_ENDSTOP) {
            c = frameCount;
            stop = true;
        } else if (t->flags & PUPPET_TRACK_ENDHOLD) {
            c = frameCount;
            t->flags |= PUPPET_TRACK_PAUSED;
        } else if (t->flags & PUPPET_TRACK_ENDFADE) {
            c = frameCount;
            t->fadeRate = kEndFadeRate;
            t->flags =
                (t->flags & ~PUPPET_TRACK_FADEIN) | PUPPET_TRACK_FADEOUT | PUPPET_TRACK_PAUSED;
        } else {
            // With 30 frames, a time of 65 gives 2 laps and leaves frame 5. The entries restart at
            // 0 because findEntries does not search backwards.
            laps = std::floor(c / frameCount);
            c -= laps * frameCount;
            memset(t->nodeEntries, 0, sizeof t->nodeEntries);
        }
    }
    // Stored before the markers fire, so a callback sees the new time.
    t->time = c;

    if (t->callback && kf->numMarkers > 0) {
        // Copied because a marker callback may remove the track and so clear the field during the
        // loop.
        tPuppetCallback callback = t->callback;
        for (uint32_t m = 0; m < kf->numMarkers && m < KEYFRAME_MAX_MARKERS; ++m) {
            float frame = kf->markerFrames[m];
            bool fire;
            if (laps == 0.0f) {
                // Stopping here relies on the markers being in rising frame order.
                if (frame > c) break;
                // The interval leaves out its start, so a marker does not fire again on the next
                // advance; the test for 0 lets a marker at frame 0 fire at the start.
                fire = (p < frame && frame <= c) || p == 0.0f;
            } else if (laps == 1.0f) {
                // One wrap covers the tail and the new head: from frame 28 of 30, 5 frames on is
                // frame 3, so markers at 29 and 2 fire and one at 10 does not.
                fire = frame > p || frame <= c;
            } else {
                // Two or more laps pass every marker, yet each fires once.
                fire = true;
            }
            if (fire) callback(ownerOf(puppet), track, kf->markerTypes[m]);
        }
    }
    if (stop)
        endTrack(puppet, track);
    else
        t->prevTime = t->time;
}

int gfxPuppet_Tick(tPuppet* puppet, float seconds) {
    if (puppet->suspended) return 0;
    int inUse = 0;
    for (int i = 0; i < PUPPET_MAX_TRACKS; ++i) {
        tPuppetTrack& t = puppet->tracks[i];
        if (!(t.flags & PUPPET_TRACK_INUSE) || (t.flags & PUPPET_TRACK_NOTICK)) {
            if (t.flags & PUPPET_TRACK_INUSE) ++inUse;
            continue;
        }
        // Comes before the fades, so a track reaching its end with ENDFADE starts fading in this
        // same tick. A pause stops time only, which is why such a track still fades.
        if (!(t.flags & PUPPET_TRACK_PAUSED)) gfxPuppet_AdvanceTrack(puppet, i, t.speed * seconds);
        if (t.flags & PUPPET_TRACK_FADEIN) {
            t.weight += seconds * t.fadeRate;
            if (t.weight >= 1.0f) {
                t.weight = 1.0f;
                t.flags &= ~PUPPET_TRACK_FADEIN;
            }
        }
        if (t.flags & PUPPET_TRACK_FADEOUT) {
            t.weight -= seconds * t.fadeRate;
            if (!(t.weight > 0.0f)) {
                if (t.flags & PUPPET_TRACK_FADEHOLD)
                    t.flags = (t.flags & ~PUPPET_TRACK_FADEOUT) | PUPPET_TRACK_PAUSED;
                else
                    endTrack(puppet, i);
            }
        }
        // Tested afresh, since the advance or the fade may just have ended the track.
        if (t.flags & PUPPET_TRACK_INUSE) ++inUse;
    }
    return inUse;
}

void gfxPuppet_BuildNodeMatrix(tRenderThing* thing, int node, const tMatrix34* parentWorld) {
    tModel* model = gfxModel_OfThing(thing);
    if (!model || node < 0 || (uint32_t)node >= model->numNodes) return;
    const tPuppet* puppet = thing->puppet;
    const bool animated = puppet && !puppet->suspended;
    tModelNode* root = &model->nodes[node];
    // The walk must reach a parent before its children, because each child reads its parent's
    // finished matrix from nodeMatrices.
    for (tModelNode* n = root; n; n = gfxModel_NextNode(root, n, thing->nodeHidden)) {
        tMatrix34 local;
        if (!animated) {
            local = n->baseMatrix;
        } else {
            if (n->index < PUPPET_MAX_NODES)
                blendNode(puppet, n, &local);
            else
                local = n->baseMatrix;
            // An extra turn kept per node in the thing, applied on top of the blended pose, also
            // for nodes too high to be animated; a suspended puppet skips it.
            const tVector3& turn = thing->nodeRotations[n->index];
            if (nonZero(turn)) gfxMatrix_PostRotate(&local, &turn);
        }
        const tMatrix34* parent = n == root ? parentWorld : &thing->nodeMatrices[n->parent->index];
        gfxPuppet_PlaceNode(&thing->nodeMatrices[n->index], n, &local, parent);
    }
}

void gfxPuppet_BuildNodeMatrices(tRenderThing* thing, const tMatrix34* placement) {
    // A frozen thing keeps its last matrices and its old frame stamp.
    if (!gfxModel_OfThing(thing) || thing->freeze) return;
    if (tPuppet* puppet = thing->puppet; puppet && !puppet->suspended)
        for (tPuppetTrack& t : puppet->tracks)
            if (t.keyframe && (t.flags & PUPPET_TRACK_PLAYING)) findEntries(t);
    gfxPuppet_BuildNodeMatrix(thing, 0, placement);
    thing->frameStamp = gfxRender_GetFrameNumber();
}

void gfxPuppet_PlaceNode(tMatrix34* world, const tModelNode* node, const tMatrix34* local,
                         const tMatrix34* parentWorld) {
    tMatrix34 pivot, m;
    gfxMatrix_BuildTranslate(&pivot, &node->pivot);
    gfxMatrix_Multiply(&m, local, &pivot);
    // The parent's world matrix already includes the parent's pivot. Without turns, a local x of
    // 5, a pivot of 1 and a parent pivot of 2 give 4 relative to the parent.
    if (node->parent) gfxVector_Sub3InPlace(&m.pos, &node->parent->pivot);
    if (parentWorld)
        gfxMatrix_Multiply(world, parentWorld, &m);
    else
        *world = m;
}
