// The thing verbs that move path things along their frames, play keys and
// puppet submodes, change models and joints, and use player things' bins.
// Each pops its arguments last first and pushes at most one result.
#include "Cog/veskCogVM.h"
#include "Cog/veskCogVerbsThing.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Engine/veskTrackThing.h"
#include "Engine/veskWorld.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxModel.h"

namespace {

const tGameServices& game() {
    return veskServices_cur.game;
}
const tPlayerServices& inventory() {
    return veskServices_cur.players;
}

bool onPath(const tThing* t) {
    return t && t->moveType == MOVE_PATH;
}
tPathInfo& path(tThing* t) {
    return t->moveInfo.path;
}

// Frame numbers are compared without sign, so negative ones are refused.
const tPathFrame* frameOf(tThing* t, int32_t frame) {
    if (!onPath(t) || !path(t).frames || (uint32_t)frame >= path(t).numFrames) return nullptr;
    return &path(t).frames[frame];
}

bool moving(const tThing* t) {
    return onPath(t) && (t->moveInfo.path.flags & (PATH_MOVING | PATH_ROTATING));
}

// ---- Paths ----

// A script's speed is a tenth of the path's; 0 is a slow default.
template <int kKind> void verbMoveFrame(tCog* cog) {
    float speed = veskCogVM_PopFlex(cog) * 0.1f;
    const int32_t frame = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!frameOf(t, frame)) return;
    if (speed == 0.0f) speed = 0.5f;
    if (kKind == 0)
        veskTrackThing_MoveToFrame(t, frame, speed);
    else
        veskTrackThing_SkipToFrame(t, frame, speed);
    if (veskCog_Syncs(cog))
        veskServices_Tell(game().syncSendPathMove, t, (int)frame, speed, kKind, -1, 0xFFu);
}

// Without its sector, the first sector holding the frame; none holds it:
// nothing changes.
void verbJumpToFrame(tCog* cog) {
    tSector* sector = veskCogVM_PopSector(cog);
    const int32_t frame = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    const tPathFrame* f = frameOf(t, frame);
    if (!f) return;
    if (!sector) sector = veskSector_FindAtPos(veskWorld_pCurWorld, &f->pos);
    if (!sector) return;
    if (t->sector && t->sector != sector) veskThing_LeaveSector(t);
    if (t->attachFlags) veskThing_Detach(t);
    gfxMatrix_BuildAngles(&t->orient, &f->angles);
    t->orient.pos = tVector3{};
    t->pos = f->pos;
    if (!t->sector) veskThing_EnterSector(t, sector, 0, 0);
}

// The frame's angles over the time about the frame's place; a negative time
// turns the other way.
void verbRotatePivot(tCog* cog) {
    float time = veskCogVM_PopFlex(cog);
    const int32_t frame = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    const tPathFrame* f = frameOf(t, frame);
    if (!f) return;
    if (time == 0.0f) time = 1.0f;
    tVector3 angles = f->angles;
    if (time < 0.0f) {
        time = -time;
        gfxVector_Neg3InPlace(&angles);
    }
    veskTrackThing_RotatePivot(t, &f->pos, &angles, time);
}

void verbRotate(tCog* cog) {
    const tPoppedVector rates = veskCogVerbsThing_PopVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (onPath(t)) veskTrackThing_Rotate(t, &rates.v);
}

// The per-frame pass runs the cog on once the thing has stopped.
void verbWaitForStop(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    if (!moving(t)) return;
    if (cog->flags & COGFLAG_TRACE)
        veskCog_Print("Cog %s: Waiting for stop on object %d.\n", cog->name, (int)t->index);
    cog->runState = COGRUN_WAITING;
    cog->waitWord = t->index;
}

void verbGetCurFrame(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, onPath(t) ? t->moveInfo.path.curFrame : 0);
}

void verbGetGoalFrame(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, onPath(t) ? t->moveInfo.path.goalFrame : 0);
}

template <int (*Change)(tThing*)> void verbPathPause(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, onPath(t) && Change(t) ? (int32_t)t->index : -1);
}

// ---- Keys, puppets, models and joints ----

tPuppet* tracksOf(tThing* t) {
    return t ? t->render.puppet : nullptr;
}

// The local player does not act while it lies dead.
bool playable(const tThing* t) {
    return t && !(t == veskCogVerbsThing_LocalPlayer() &&
                  (t->type == THING_ACTOR || t->type == THING_PLAYER) &&
                  t->typeInfo.actor.health < 1.0f);
}

// A path thing's key carries it from where it stands.
void startRootMotion(tThing* t) {
    if (!onPath(t)) return;
    if (moving(t)) veskTrackThing_Stop(t);
    path(t).basePos = t->pos;
}

void verbPlayKey(tCog* cog) {
    const uint32_t flags = (uint32_t)veskCogVM_PopInt(cog);
    const int32_t priority = veskCogVM_PopInt(cog);
    tKeyframe* key = veskCogVM_PopKeyframe(cog);
    tThing* t = veskCogVM_PopThing(cog);
    tPuppet* tracks = tracksOf(t);
    const int track = playable(t) && tracks && key
                          ? veskPuppet_PlayKey(tracks, key, priority, priority + 2, flags, nullptr)
                          : -1;
    veskCogVM_PushInt(cog, track);
    if (track < 0) return;
    startRootMotion(t);
    if (veskCog_Syncs(cog))
        veskServices_Tell(game().syncSendPlayKey, t, key, flags, (int)priority,
                          tracks->tracks[track].ownerWord, -1, 0xFFu);
}

void verbStopKey(tCog* cog) {
    const float fade = veskCogVM_PopFlex(cog);
    const int32_t track = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    tPuppet* tracks = tracksOf(t);
    if (!tracks || track < 0 || track >= PUPPET_MAX_TRACKS || !(fade >= 0.0f)) return;
    const uint32_t id = tracks->tracks[track].ownerWord;
    if (veskPuppet_StopKey(tracks, track, fade) && veskCog_Syncs(cog))
        veskServices_Tell(game().syncSendStopKey, t, id, fade, -1, 0xFFu);
}

void verbPlayMode(tCog* cog) {
    const int32_t submode = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    const int track = playable(t) && t->puppetClass && tracksOf(t) && submode < PUPPET_NUM_SUBMODES
                          ? veskPuppet_PlaySubmode(t, submode, nullptr)
                          : -1;
    veskCogVM_PushInt(cog, track);
    if (track >= 0 && veskCog_Syncs(cog))
        veskServices_Tell(game().syncSendPuppetMode, t, (int)submode,
                          tracksOf(t)->tracks[track].ownerWord, -1, 0xFFu);
}

void verbGetMajorMode(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog,
                      t && t->puppetClass && t->puppet && t->render.puppet ? t->puppet->row : -1);
}

void verbSetArmedMode(tCog* cog) {
    const int32_t mode = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || mode < 0 || mode > 2) return;
    veskPuppet_SetArmedMode(t, mode);
    if (veskCog_Syncs(cog)) veskServices_Tell(game().syncSendThingState, t, -1, 0xFFu);
}

tModel* shownModel(const tThing* t) {
    return t && t->render.type == RENDERTHING_MODEL ? t->render.shown.model : nullptr;
}

void verbSetThingModel(tCog* cog) {
    tModel* model = veskCogVM_PopModel(cog);
    tThing* t = veskCogVM_PopThing(cog);
    const tModel* before = shownModel(t);
    if (!t || !model || !veskThing_SetModel(t, model)) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    veskCogVM_PushInt(cog, before ? before->index : -1);
    if (veskCog_Syncs(cog)) veskServices_Tell(game().syncSendSetModel, t, -1);
}

void verbGetThingModel(tCog* cog) {
    const tModel* m = shownModel(veskCogVM_PopThing(cog));
    veskCogVM_PushInt(cog, m ? m->index : -1);
}

// The model node a joint of the thing's class stands for, when the thing
// shows a model that has it; else -1.
int32_t jointNode(const tThing* t, int32_t joint) {
    if (!t || !t->puppetClass || joint < 0 || joint >= PUPPET_NUM_JOINTS) return -1;
    const tModel* m = gfxModel_OfThing(&t->render);
    const int32_t node = t->puppetClass->joints[joint];
    return m && node >= 0 && (uint32_t)node < m->numNodes ? node : -1;
}

void verbAmputateJoint(tCog* cog) {
    const int32_t joint = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    const int32_t node = jointNode(t, joint);
    if (node >= 0) t->render.nodeHidden[node] = 1;
}

void verbSetThingJointAngle(tCog* cog) {
    const float angle = veskCogVM_PopFlex(cog);
    const int32_t joint = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    const int32_t node = jointNode(t, joint);
    if (node >= 0) t->render.nodeRotations[node].x = angle;
}

void verbGetThingJointAngle(tCog* cog) {
    const int32_t joint = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    const int32_t node = jointNode(t, joint);
    veskCogVM_PushFlex(cog, node >= 0 ? t->render.nodeRotations[node].x : -1.0f);
}

// ---- Bins ----

constexpr int32_t kNumBins = 200;

// Weapon numbers 0..10 name their weapon's bin (-1 without one).
int32_t binOf(int32_t n) {
    if (n >= 0 && n <= 10) return veskServices_Ask(inventory().getWeaponBin, -1, (int)n);
    return n;
}

// The player thing and its bin when both are good, else none.
tThing* playerBin(tCog* cog, int32_t* bin) {
    *bin = binOf(veskCogVM_PopInt(cog));
    tThing* t = veskCogVM_PopThing(cog);
    return veskCogVerbsThing_IsPlayer(t) && *bin >= 0 && *bin < kNumBins ? t : nullptr;
}

void verbGetInv(tCog* cog) {
    int32_t bin;
    tThing* t = playerBin(cog, &bin);
    veskCogVM_PushFlex(cog,
                       t ? veskServices_Ask(inventory().getBinAmount, 0.0f, t, (int)bin) : 0.0f);
}

void verbSetInv(tCog* cog) {
    const float value = veskCogVM_PopFlex(cog);
    int32_t bin;
    if (tThing* t = playerBin(cog, &bin))
        veskServices_Ask(inventory().setBinAmount, 0.0f, t, (int)bin, value);
}

void verbChangeInv(tCog* cog) {
    const float delta = veskCogVM_PopFlex(cog);
    int32_t bin;
    tThing* t = playerBin(cog, &bin);
    veskCogVM_PushFlex(
        cog, t ? veskServices_Ask(inventory().changeBinAmount, 0.0f, t, (int)bin, delta) : 0.0f);
}

void verbGetInvCog(tCog* cog) {
    int32_t bin;
    tThing* t = playerBin(cog, &bin);
    tBinDef* def =
        t ? veskServices_Ask(inventory().getDefinedBinDef, (tBinDef*)nullptr, t, (int)bin)
          : nullptr;
    const tCog* c =
        def ? veskServices_Ask(inventory().getBinCog, (tCog*)nullptr, (const tBinDef*)def)
            : nullptr;
    veskCogVM_PushInt(cog, c ? c->index : -1);
}

// A bin outside the table has no bounds: -1.0.
template <float (*tPlayerServices::*Bound)(tThing*, int)> void verbGetInvBound(tCog* cog) {
    int32_t bin;
    tThing* t = playerBin(cog, &bin);
    veskCogVM_PushFlex(cog, t ? veskServices_Ask(inventory().*Bound, -1.0f, t, (int)bin) : -1.0f);
}

void verbGetCurInvWeapon2(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, veskCogVerbsThing_IsPlayer(t)
                               ? veskServices_Ask(inventory().getCurWeapon, -1, t)
                               : -1);
}

// The bin tables are read by the stored bin: one outside them is refused.
void verbSetCurInvWeapon(tCog* cog) {
    const int32_t n = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    const int32_t bin = n < 0 ? -1 : binOf(n);
    if (veskCogVerbsThing_IsPlayer(t) && bin < kNumBins)
        veskServices_Tell(inventory().setCurWeapon, t, (int)bin);
}

constexpr tCogVerbEntry kVerbs[] = {
    {"movetoframe", verbMoveFrame<0>},
    {"skiptoframe", verbMoveFrame<1>},
    {"jumptoframe", verbJumpToFrame},
    {"rotatepivot", verbRotatePivot},
    {"rotate", verbRotate},
    {"waitforstop", verbWaitForStop},
    {"getcurframe", verbGetCurFrame},
    {"getgoalframe", verbGetGoalFrame},
    {"pathmovepause", verbPathPause<veskTrackThing_Pause>},
    {"pathmoveresume", verbPathPause<veskTrackThing_Resume>},
    {"playkey", verbPlayKey},
    {"stopkey", verbStopKey},
    {"playmode", verbPlayMode},
    {"getmajormode", verbGetMajorMode},
    {"setarmedmode", verbSetArmedMode},
    {"setthingmodel", verbSetThingModel},
    {"getthingmodel", verbGetThingModel},
    {"amputatejoint", verbAmputateJoint},
    {"setthingjointangle", verbSetThingJointAngle},
    {"getthingjointangle", verbGetThingJointAngle},
    {"getinv", verbGetInv},
    {"setinv", verbSetInv},
    {"changeinv", verbChangeInv},
    {"getinvcog", verbGetInvCog},
    {"getinvmin", verbGetInvBound<&tPlayerServices::getBinMin>},
    {"getinvmax", verbGetInvBound<&tPlayerServices::getBinMax>},
    {"getcurinvweapon2", verbGetCurInvWeapon2},
    {"setcurinvweapon", verbSetCurInvWeapon},
};

} // namespace

const std::span<const tCogVerbEntry> veskCogVerbsThing_path = kVerbs;
