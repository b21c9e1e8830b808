/*
 * Keeps a table of camera slots, each pairing a renderer camera with the thing it follows, and
 * works out a slot's view from that thing. Making a slot current is decided by priority; updating
 * it picks a view builder by the slot's type, which sets the view matrix and normally the sector
 * the eye is in. The sound mixer gets the current view through a callback. The shake, the orbit
 * matrix and the fixed direction and matrix belong to the module, not to a slot, and the shake
 * fades with each update that has a focus, so a second update in one frame fades it twice.
 */
#include "Engine/veskCamera.h"

#include <cmath>
#include <initializer_list>

#include "Engine/veskCollision.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "General/stdMath.h"
#include "Render/gfxCanvas.h"

tCameraSlot veskCamera_aSlots[VESKCAMERA_NUM_SLOTS];
tCameraSlot* veskCamera_pCurCamera;
// 1 after a switch of camera, 2 after a passed priority check, 0 when a level is opened and no
// switch has followed.
int32_t veskCamera_changed;
uint32_t veskCamera_stateFlags;

namespace {

constexpr float kNear = 1.0f / 64.0f;
constexpr float kFar = 64.0f;
constexpr float kAttenuation1 = 0.4f;
constexpr float kAttenuation2 = 0.8f;
constexpr float kEyeRadius = 0.02f;
constexpr uint32_t kEyeSearch = 0x2200;

// The slot types of the table; slot 3 has none.
constexpr int32_t kTypes[VESKCAMERA_NUM_SLOTS] = {
    CAMERA_FIRST_PERSON, CAMERA_CHASE,           CAMERA_EXTERNAL,     0,
    CAMERA_ORBIT,        CAMERA_FIXED_DIRECTION, CAMERA_FIXED_MATRIX,
};
// The slots that cycling alternates between, first person and chase; g_cyclePos is an index into
// this array.
constexpr int kCycle[2] = {0, 1};

int g_started;
int g_canvasSet;
int g_cyclePos;
// Carried over from one update to the next, as the orbit turns it a little further each time.
tMatrix34 g_orbit = gfxMatrix_identity;
// Points from the focus to the eye. Equal y and z parts of 1/sqrt(2) give length 1 and a rise of
// 45 degrees.
tVector3 g_fixedDirection = {0.0f, 0.70710677f, 0.70710677f};
tMatrix34 g_fixedMatrix = gfxMatrix_identity;
tVector3 g_shakeOffset, g_shakeAngles;
float g_shakeOffsetRate, g_shakeAngleRate;

// Passes just the table's slots, without the unused one. Null and slots from veskCamera_New have
// no number, so making current, updating and zooming refuse them.
bool usable(const tCameraSlot* slot) {
    int n = veskCamera_GetSlotNumber(slot);
    return n >= 0;
}

// Unlike usable(), this includes the unused slot: its memory is part of the table too and must
// never go to memFree.
bool inTable(const tCameraSlot* slot) {
    return slot >= veskCamera_aSlots && slot < veskCamera_aSlots + VESKCAMERA_NUM_SLOTS;
}

bool isPerson(const tThing* t) {
    return t->type == THING_ACTOR || t->type == THING_PLAYER;
}

// A focus that can be followed: there, and not a released record.
bool followable(const tThing* t) {
    return t && t->type != THING_FREE;
}

float signOf(float x) {
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

// Each component moves towards 0 by `step`, never past it.
void decay(tVector3* v, float step) {
    for (float* c : {&v->x, &v->y, &v->z}) {
        if (*c > 0.0f)
            *c = *c > step ? *c - step : 0.0f;
        else if (*c < 0.0f)
            *c = -*c > step ? *c + step : 0.0f;
    }
}

// The renderer camera of a slot from scratch; an earlier one's frustum is
// freed first.
int initRender(tCameraSlot* slot, float fov, float aspect) {
    if (slot->render.frustum) gfxCamera_FreeEntry(&slot->render);
    if (!gfxCamera_Init(&slot->render, fov, 0, kNear, kFar, aspect)) return 0;
    gfxCamera_SetAttenuation(&slot->render, kAttenuation1, kAttenuation2);
    return 1;
}

int initSlot(tCameraSlot* slot, int32_t priority, int32_t type, float fov, float aspect,
             tCanvas* canvas, tThing* primary, tThing* secondary) {
    slot->priority = priority;
    slot->type = type;
    slot->fov = fov;
    slot->aspect = aspect;
    slot->primaryFocus = primary;
    slot->secondaryFocus = secondary;
    slot->sector = nullptr;
    // The renderer camera comes first: when it fails, the position, offset and zoom fields below
    // keep their earlier values.
    if (!initRender(slot, fov, aspect)) return 0;
    if (canvas) gfxCamera_SetCanvas(&slot->render, canvas);
    slot->pos = slot->angles = slot->offset = tVector3{};
    slot->extra[0] = slot->extra[1] = slot->extra[2] = 0.0f;
    slot->view = gfxMatrix_identity;
    slot->zoomActive = 0;
    slot->zoomMagnification = slot->zoomScale = 1.0f;
    slot->zoomTarget = fov;
    slot->zoomRate = 0.0f;
    return 1;
}

// The mixer hears from the current camera.
int soundCamera(tSoundCamera* out) {
    const tCameraSlot* slot = veskCamera_pCurCamera;
    if (!slot) return 0;
    out->view = slot->view;
    out->sector = slot->sector;
    out->firstPerson = slot->type == CAMERA_FIRST_PERSON;
    return 1;
}

void firstPerson(tCameraSlot* slot, tThing* f) {
    // Zooms advance here and not in the other view builders, so a zoom stands still while another
    // type of camera is being updated.
    if (slot->zoomActive) veskCamera_ZoomStep(slot);
    gfxCamera_SetMipScale(slot->zoomScale);
    const tRenderThing& r = f->render;
    // Such a thing is seen through its model's node 0 as it stands; head angles, lean, eye offset
    // and shake are not applied.
    if (f->moveType == MOVE_PATH && r.type == RENDERTHING_MODEL && r.nodeMatrices) {
        slot->view = r.nodeMatrices[0];
        return;
    }
    slot->view = f->orient;
    tVector3 angles = isPerson(f) ? f->typeInfo.actor.headAngles : tVector3{};
    if (f->moveType == MOVE_PHYSICS) {
        // Lean follows the sideways part of the velocity: 0.4 to the right gives 5 * 0.4 = 2,
        // before the limits. The negated test below also sends NaN to the lower limit.
        float lean = 5.0f * gfxVector_Dot3(&f->orient.right, &f->moveInfo.physics.velocity);
        if (!(lean > -VESKCAMERA_MAX_LEAN)) lean = -VESKCAMERA_MAX_LEAN;
        if (lean > VESKCAMERA_MAX_LEAN) lean = VESKCAMERA_MAX_LEAN;
        angles.z = lean;
    }
    gfxVector_Add3InPlace(&angles, &g_shakeAngles);
    // The order matters: the view is turned first, then moved to the thing, and only then shifted
    // by the eye and shake offsets, which therefore follow the turned head and not the world's
    // axes.
    gfxMatrix_PostRotate(&slot->view, &angles);
    gfxMatrix_PreTranslate(&slot->view, &f->pos);
    if (isPerson(f)) gfxMatrix_PostTranslate(&slot->view, &f->typeInfo.actor.eyeOffset);
    gfxMatrix_PostTranslate(&slot->view, &g_shakeOffset);
    gfxMatrix_Normalize(&slot->view);
    tVector3 eye = slot->view.pos;
    // The eye can lie across a sector boundary from the thing, so its sector is traced from the
    // thing's own.
    slot->sector = veskCollision_TraceSector(f->sector, &f->pos, &eye, 0.0f);
}

void chase(tCameraSlot* slot, tThing* f) {
    tVector3 angles = isPerson(f) ? f->typeInfo.actor.headAngles : tVector3{};
    gfxVector_Add3InPlace(&angles, &g_shakeAngles);
    tMatrix34 m = f->orient;
    gfxMatrix_PostRotate(&m, &angles);
    gfxMatrix_PreTranslate(&m, &f->pos);
    if (isPerson(f)) gfxMatrix_PostTranslate(&m, &f->typeInfo.actor.eyeOffset);
    // The eye is placed in two stages, from the thing to the head and then from the head back to
    // the camera, so that the second search starts from a position and sector already settled.
    tSector* head = veskCamera_PlaceEye(f, f->sector, &f->pos, &m.pos, kEyeRadius, kEyeSearch);
    const tVector3 headPos = m.pos;
    slot->view = m;
    // The shake offset moves the eye alone. The point looked at comes from `m`, which has only the
    // shake angles, so the offset also tilts the view a little.
    gfxMatrix_PostTranslate(&slot->view, &g_shakeOffset);
    // The view looks at a point just ahead of the head, from behind it.
    const tVector3 ahead = {0.0f, 0.3f, 0.0f};
    gfxMatrix_PostTranslate(&m, &ahead);
    gfxMatrix_PostTranslate(&slot->view, &slot->offset);
    const tVector3 from = slot->view.pos;
    gfxMatrix_BuildLookAt(&slot->view, &from, &m.pos, 0.0f);
    tVector3 eye = slot->view.pos;
    // Placing may move the eye, but the view was aimed before that, so its direction stays and
    // only the position is replaced.
    slot->sector = veskCamera_PlaceEye(f, head, &headPos, &eye, kEyeRadius, kEyeSearch);
    slot->view.pos = eye;
}

void orbit(tCameraSlot* slot, tThing* f) {
    tVector3 base = f->pos;
    base.z += 0.05f;
    const tVector3 out = {0.0f, 0.2f, 0.0f};
    tVector3 eye;
    // The eye sits 0.2 along the orbit matrix's y axis, measured from a point 0.05 above the
    // focus, which is also the point looked at.
    gfxMatrix_TransformVector(&eye, &out, &g_orbit);
    gfxVector_Add3InPlace(&eye, &base);
    gfxMatrix_BuildLookAt(&slot->view, &eye, &base, 0.0f);
    slot->sector = veskCamera_PlaceEye(f, f->sector, &f->pos, &eye, kEyeRadius, kEyeSearch);
    slot->view.pos = eye;
    // Scaled by the frame time, so the speed does not depend on the frame rate: a frame of 0.05
    // seconds turns it by 8 * 0.05 = 0.4.
    const tVector3 turn = {0.0f, 8.0f * veskTime_frameSecs, 0.0f};
    gfxMatrix_PostRotate(&g_orbit, &turn);
    // The matrix is turned again and again without being rebuilt, so rounding errors would
    // otherwise add up and distort the view.
    gfxMatrix_Normalize(&g_orbit);
}

void fixedDirection(tCameraSlot* slot, tThing* f) {
    // Normalized in place, so the eye is 0.2 from the focus whatever length the caller gave the
    // direction.
    gfxVector_Normalize3InPlace(&g_fixedDirection);
    tVector3 back;
    gfxVector_Neg3(&back, &g_fixedDirection);
    gfxMatrix_BuildLookAlong(&slot->view, &back);
    tVector3 eye;
    gfxVector_Scale3(&eye, &g_fixedDirection, 0.2f);
    gfxVector_Add3InPlace(&eye, &f->pos);
    slot->sector = veskCamera_PlaceEye(f, f->sector, &f->pos, &eye, kEyeRadius, kEyeSearch);
    slot->view.pos = eye;
}

void fixedMatrix(tCameraSlot* slot, tThing* f) {
    slot->view = g_fixedMatrix;
    // Only the orientation comes from the fixed matrix; its position is replaced by that of the
    // focus.
    slot->view.pos = f->pos;
    tVector3 eye = slot->view.pos;
    slot->sector = veskCollision_TraceSector(f->sector, &f->pos, &eye, 0.0f);
}

} // namespace

int veskCamera_Startup() {
    for (int i = 0; i < VESKCAMERA_NUM_SLOTS; ++i) {
        tCameraSlot* slot = &veskCamera_aSlots[i];
        if (i == VESKCAMERA_UNUSED_SLOT) {
            *slot = tCameraSlot{};
            continue;
        }
        // The slots start without canvas or focus: veskCamera_SetCanvas and veskCamera_Open supply
        // them. Until then zoom requests are refused and updates do nothing.
        veskCamera_Init(slot, 0, kTypes[i], 90.0f, 1.0f, nullptr, nullptr, nullptr);
    }
    // Has to follow the loop, because initialising a slot clears its offset. This puts the chase
    // eye 0.2 behind the head and 0.06 above it.
    veskCamera_aSlots[1].offset = {0.0f, -0.2f, 0.06f};
    g_cyclePos = 0;
    g_canvasSet = 0;
    g_started = 1;
    veskSoundMixer_SetCameraFunc(soundCamera);
    return 1;
}

void veskCamera_Shutdown() {
    for (tCameraSlot& slot : veskCamera_aSlots)
        if (slot.render.frustum) gfxCamera_FreeEntry(&slot.render);
    veskCamera_pCurCamera = nullptr;
    g_canvasSet = 0;
    g_started = 0;
    veskSoundMixer_SetCameraFunc(nullptr);
}

tCameraSlot* veskCamera_GetSlot(int number) {
    if (number < 0 || number >= VESKCAMERA_NUM_SLOTS || number == VESKCAMERA_UNUSED_SLOT)
        return nullptr;
    return &veskCamera_aSlots[number];
}

// Null matches no element and gives -1, which is why functions that test with usable() accept a
// null slot.
int veskCamera_GetSlotNumber(const tCameraSlot* slot) {
    for (int i = 0; i < VESKCAMERA_NUM_SLOTS; ++i)
        if (slot == &veskCamera_aSlots[i]) return i == VESKCAMERA_UNUSED_SLOT ? -1 : i;
    return -1;
}

int veskCamera_Init(tCameraSlot* slot, int32_t priority, int32_t type, float fov, float aspect,
                    tCanvas* canvas, tThing* primary, tThing* secondary) {
    if (!usable(slot)) return 0;
    return initSlot(slot, priority, type, fov, aspect, canvas, primary, secondary);
}

// The caller owns the slot and gives it back with veskCamera_Free. It is cleared before
// initialising because initRender frees any frustum it finds, and uncleared memory could look like
// one.
tCameraSlot* veskCamera_New(int32_t type, int32_t priority, float fov, float aspect,
                            tCanvas* canvas, tThing* primary, tThing* secondary) {
    auto* slot = static_cast<tCameraSlot*>(veskMain_pHS->memAlloc(sizeof(tCameraSlot)));
    if (!slot) return nullptr;
    *slot = tCameraSlot{};
    if (!initSlot(slot, priority, type, fov, aspect, canvas, primary, secondary)) {
        veskCamera_Free(slot);
        return nullptr;
    }
    return slot;
}

void veskCamera_Free(tCameraSlot* slot) {
    // The table's slots are the module's own.
    if (!slot || inTable(slot)) return;
    // Otherwise the sound callback and the next priority test would read freed memory.
    if (veskCamera_pCurCamera == slot) veskCamera_pCurCamera = nullptr;
    veskCamera_ReleaseRender(slot);
    veskMain_pHS->memFree(slot);
}

void veskCamera_ReleaseRender(tCameraSlot* slot) {
    if (slot && slot->render.frustum) gfxCamera_FreeEntry(&slot->render);
}

int veskCamera_Reset(tCameraSlot* slot, float aspect, tCanvas* canvas) {
    // Slots from veskCamera_New are accepted here, although they have no number; in the table only
    // the unused one is refused.
    if (!slot || (inTable(slot) && !usable(slot))) return 0;
    // Re-initialised with the field of view it has now (zoomed or not).
    const float fov = slot->render.frustum ? slot->render.fov : slot->fov;
    // Noted before the renderer camera is rebuilt, so that it can be made current again with its
    // new frustum and canvas.
    const bool current = gfxCamera_pCurCamera == &slot->render;
    if (!initRender(slot, fov, aspect)) return 0;
    if (canvas) gfxCamera_SetCanvas(&slot->render, canvas);
    if (current) gfxCamera_SetCurrent(&slot->render);
    return 1;
}

int veskCamera_SetCanvas(tCanvas* canvas, float aspect) {
    // The first canvas holds until veskCamera_ReleaseCanvas; calls in between change nothing and
    // give 0.
    if (g_canvasSet) return 0;
    for (int i = 0; i < VESKCAMERA_NUM_SLOTS; ++i) {
        tCameraSlot* slot = veskCamera_GetSlot(i);
        if (!slot) continue;
        slot->aspect = aspect;
        veskCamera_Reset(slot, aspect, canvas);
    }
    if (veskCamera_pCurCamera) veskCamera_Update(veskCamera_pCurCamera);
    g_canvasSet = 1;
    return 1;
}

void veskCamera_ReleaseCanvas() {
    g_canvasSet = 0;
}

void veskCamera_Open() {
    veskCamera_stateFlags &= ~1u;
    const tWorld* w = veskWorld_pCurWorld;
    tThing* focus = w ? w->cameraFocus : nullptr;
    for (int i = 0; i < VESKCAMERA_NUM_SLOTS; ++i)
        if (tCameraSlot* slot = veskCamera_GetSlot(i)) {
            slot->primaryFocus = focus;
            // The first person and chase slots get no secondary focus; the others get the level's
            // camera focus as both.
            slot->secondaryFocus = i <= 1 ? nullptr : focus;
            // The last level's sector went with it; the first update finds
            // the eye's.
            slot->sector = nullptr;
        }
    veskCamera_changed = 0;
    // This passes the usual priority test, so a current camera of higher priority left from before
    // stays. When slot 0 is taken, the change word cleared above becomes 1 again.
    veskCamera_MakeCurrent(&veskCamera_aSlots[0]);
    g_cyclePos = 0;
}

// Drops the pointers into the level before its things and sectors go. The current camera stays
// selected, but without a focus its updates do nothing.
void veskCamera_Close() {
    for (tCameraSlot& slot : veskCamera_aSlots) {
        slot.primaryFocus = slot.secondaryFocus = nullptr;
        slot.sector = nullptr;
    }
}

int veskCamera_MakeCurrent(tCameraSlot* slot) {
    if (!usable(slot)) return 0;
    // Equal priority is enough: a current camera of priority 5 gives way to 5 or 6 but not to 4.
    if (veskCamera_pCurCamera && slot->priority < veskCamera_pCurCamera->priority) return 0;
    veskCamera_pCurCamera = slot;
    veskCamera_changed = 1;
    gfxCamera_SetCurrent(&slot->render);
    if (slot->type == CAMERA_ORBIT && followable(slot->primaryFocus)) {
        // The orbit starts from the way the focus faces, turned by -45. Its position is cleared
        // because orbit() adds that of the focus itself, and all this must come before the update
        // below.
        g_orbit = slot->primaryFocus->orient;
        g_orbit.pos = tVector3{};
        const tVector3 turn = {0.0f, -45.0f, 0.0f};
        gfxMatrix_PreRotate(&g_orbit, &turn);
    }
    veskCamera_Update(slot);
    return 1;
}

void veskCamera_Cycle() {
    // The position moves on even when priority refuses the switch; veskCamera_ReselectCycle can
    // then try the same slot again later.
    g_cyclePos = (g_cyclePos + 1) % 2;
    veskCamera_MakeCurrent(&veskCamera_aSlots[kCycle[g_cyclePos]]);
}

void veskCamera_ReselectCycle() {
    veskCamera_MakeCurrent(&veskCamera_aSlots[kCycle[g_cyclePos]]);
}

// Makes the same test as veskCamera_MakeCurrent but switches nothing; passing it only sets the
// change word to 2.
int veskCamera_CheckPriority(tCameraSlot* slot) {
    if (!usable(slot)) return 0;
    if (veskCamera_pCurCamera && slot->priority < veskCamera_pCurCamera->priority) return 0;
    veskCamera_changed = 2;
    return 1;
}

void veskCamera_SetFocus(tCameraSlot* slot, tThing* primary, tThing* secondary) {
    if (!usable(slot)) return;
    slot->primaryFocus = primary;
    slot->secondaryFocus = secondary;
}

tThing* veskCamera_GetPrimaryFocus(const tCameraSlot* slot) {
    return usable(slot) ? slot->primaryFocus : nullptr;
}

tThing* veskCamera_GetSecondaryFocus(const tCameraSlot* slot) {
    return usable(slot) ? slot->secondaryFocus : nullptr;
}

void veskCamera_SetZoom(tCameraSlot* slot, float magnification, float rate) {
    if (!usable(slot) || !slot->render.canvas) return;
    // A magnification of 0, below it or not a number has no field of view.
    if (!(magnification > 0.0f) || !std::isfinite(magnification)) return;
    const tCanvas* c = slot->render.canvas;
    // Half the canvas width. Both edges are included, so columns 0 to 639 give 640 * 0.5 = 320.
    float w = (float)(c->x2 - c->x1 + 1) * 0.5f;
    float fov = -2.0f * stdMath_ArcTan4(w * magnification, w);
    if (fov == slot->render.fov) return;
    // A rate of 0 jumps to the new field of view and ends any zoom under way; another rate only
    // records the target for veskCamera_ZoomStep to approach.
    if (rate != 0.0f) {
        slot->zoomActive = 1;
        slot->zoomMagnification = magnification;
        slot->zoomScale = 1.0f / magnification;
        slot->zoomTarget = fov;
        slot->zoomRate = rate;
    } else {
        gfxCamera_SetFOV(&slot->render, fov);
        slot->zoomRate = 0.0f;
        slot->zoomActive = 0;
    }
}

int veskCamera_ZoomStep(tCameraSlot* slot) {
    if (!usable(slot) || !slot->render.canvas || !slot->zoomActive) return 0;
    const float c = slot->render.fov, t = slot->zoomTarget;
    // The direction comes from the target, so the rate is a plain speed: from 90 to 60 at 30 a
    // second, a frame of 0.1 seconds gives 87.
    float n = c + slot->zoomRate * veskTime_frameSecs * signOf(t - c);
    // The target is reached when the step lands on it or crosses it. From 61 to 58 with target 60
    // the sign goes from 1 to -1, and the value is set to exactly 60.
    bool reached = signOf(c - t) != signOf(n - t);
    if (reached) n = t;
    gfxCamera_SetFOV(&slot->render, n);
    // Held at 5 or 179 degrees, the view does not change any more.
    if (reached || slot->render.fov == c) {
        slot->zoomActive = 0;
        slot->zoomRate = 0.0f;
    }
    return slot->zoomActive;
}

void veskCamera_Update(tCameraSlot* slot) {
    if (!usable(slot)) return;
    tThing* f = slot->primaryFocus;
    // Returning here also holds the shake: it does not fade while there is nothing to follow.
    if (!followable(f)) return;
    switch (slot->type) {
    case CAMERA_FIRST_PERSON:
        firstPerson(slot, f);
        break;
    case CAMERA_CHASE:
        chase(slot, f);
        break;
    case CAMERA_ORBIT:
        orbit(slot, f);
        break;
    case CAMERA_FIXED_DIRECTION:
        fixedDirection(slot, f);
        break;
    case CAMERA_FIXED_MATRIX:
        fixedMatrix(slot, f);
        break;
    // A type without a builder, such as the external camera, keeps the view it has; position and
    // angles are still taken from it below.
    default:
        break;
    }
    slot->pos = slot->view.pos;
    gfxMatrix_ExtractAngles(&slot->view, &slot->angles);
    // Faded after the view is built, so a new shake shows at full strength in its first update.
    decay(&g_shakeOffset, g_shakeOffsetRate * veskTime_frameSecs);
    decay(&g_shakeAngles, g_shakeAngleRate * veskTime_frameSecs);
}

tSector* veskCamera_PlaceEye(tThing* ignore, tSector* sector, const tVector3* from, tVector3* to,
                             float radius, uint32_t searchFlags) {
    return veskCollision_PlaceEye(ignore, sector, from, to, radius, searchFlags);
}

// Replaces a running shake instead of adding to it. The rates are the amounts by which each
// component shrinks towards 0 in a second.
void veskCamera_SetShake(const tVector3* offset, const tVector3* angles, float offsetRate,
                         float angleRate) {
    g_shakeOffset = *offset;
    g_shakeAngles = *angles;
    g_shakeOffsetRate = offsetRate;
    g_shakeAngleRate = angleRate;
}

void veskCamera_GetShake(tVector3* offset, tVector3* angles, float* offsetRate, float* angleRate) {
    *offset = g_shakeOffset;
    *angles = g_shakeAngles;
    *offsetRate = g_shakeOffsetRate;
    *angleRate = g_shakeAngleRate;
}

int veskCamera_GetCyclePos() {
    return g_cyclePos;
}

void veskCamera_SetCyclePos(int pos) {
    // Anything but 1 becomes 0, which keeps the index inside kCycle. The camera itself changes
    // only with the next reselect or cycle.
    g_cyclePos = pos == 1 ? 1 : 0;
}

void veskCamera_SetStateFlags(uint32_t flags) {
    veskCamera_stateFlags = flags;
}

uint32_t veskCamera_GetStateFlags() {
    return veskCamera_stateFlags;
}

void veskCamera_SetFixedDirection(const tVector3* direction) {
    // Any length will do except zero, which has no direction; fixedDirection() normalizes it when
    // the view is built.
    g_fixedDirection = *direction;
}

void veskCamera_SetFixedMatrix(const tMatrix34* matrix) {
    g_fixedMatrix = *matrix;
}
