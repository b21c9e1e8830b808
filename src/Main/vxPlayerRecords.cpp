// The game player records: the three tables, their life cycle from level
// start to level end, the on-demand records, and what the records draw (the
// weapon mesh and blades of every linked thing, the twinkles of a thing
// under persuasion, the first-person view model and its sway).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Engine/veskCamera.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdMath.h"
#include "General/stdRand.h"
#include "Main/vxPlayer.h"
#include "Main/vxSaber.h"
#include "Render/gfxCamera.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxRender.h"

// Entry i belongs to veskPlayer_aSlots[i], so a record keeps its place for as long as the slot
// numbers do.
tGamePlayerInfo vxPlayer_aPlayerRecords[VXPLAYER_MAX_PLAYER_RECORDS];
// Filled from the front by vxPlayer_LinkThings in the order of the level's thing array; a saber
// actor met after the table is full gets no record here.
tGamePlayerInfo vxPlayer_aSaberRecords[VXPLAYER_MAX_SABER_RECORDS];
// An entry is free while its thing is null, so releaseRecord gives one back simply by zeroing it.
tGamePlayerInfo vxPlayer_aOnDemand[VXPLAYER_MAX_ON_DEMAND];
int32_t vxPlayer_numPlayerRecords;
int32_t vxPlayer_numSaberRecords;
// Amplitude and speed start at zero, so the view model does not sway until vxPlayer_SetWaggle
// gives it values.
tWaggle vxPlayer_waggle = {gfxMatrix_identity, {}, 0.0f, 0.0f};

namespace {

constexpr float kBaseRadius = 0.0032f;
constexpr float kTipRadius = 0.0018f;
constexpr float kBladeLength = 0.12f;
constexpr int32_t kBurstMs = 2000;
constexpr int32_t kTwinkleMs = 40;
constexpr float kMaxWaggleStep = 0.02f;
// A speed of 0.65 gives the full amplitude; half of it halves the sway, and a higher speed goes
// beyond it.
constexpr float kWaggleSpeedScale = 1.0f / 0.65f;

float randomFraction() {
    return (float)stdRand_Next() / (float)STDRAND_MAX;
}

// A random integer below n: a fraction of exactly 1 would give n itself.
int randomBelow(int n) {
    // An empty range still answers 0, which is no valid index into an empty array, so twinkleSpark
    // tests its counts before it asks.
    if (n <= 0) return 0;
    const int i = (int)(randomFraction() * (float)n);
    return i < n ? i : n - 1;
}

int32_t gameNow() {
    return (int32_t)veskTime_gameMs;
}

// Ties the two both ways. A thing has one gameInfo, so a later link to another record takes the
// thing over while the earlier record still names it.
void link(tThing* thing, tGamePlayerInfo* record) {
    thing->gameInfo = record;
    thing->flags |= THINGF_DRAW_CALLBACK;
    record->thing = thing;
}

void defaultBlade(tThing* thing, const char* side, const char* tip) {
    vxSaber_Setup(thing, side, tip, kBaseRadius, kTipRadius, kBladeLength,
                  veskTemplate_Find("+ssparks_wall"), veskTemplate_Find("+ssparks_blood"),
                  veskTemplate_Find("+ssparks_saber"));
}

// Everything a record owns: the blade, and the weapon mesh's and the view
// model's node arrays and puppet.
void releaseRecord(tGamePlayerInfo* r) {
    // A blade has been set up once shown.any is not null. The two model entries below are freed
    // without a test, so gfxThing_FreeEntry has to accept an entry that is all zero.
    if (r->bladeRender.shown.any) {
        gfxThing_FreeEntry(&r->bladeRender);
        gfxPolyline_FreeEntry(&r->blade);
    }
    gfxThing_FreeEntry(&r->weaponMesh);
    gfxThing_FreeEntry(&r->povModel);
    // Zeroing marks the entry as free and leaves nothing for a second release to free. The thing
    // is not touched, because vxPlayer_Tick also releases records whose thing can no longer be
    // read.
    memset(r, 0, sizeof *r);
}

void releaseTable(tGamePlayerInfo* table, int count) {
    for (int i = 0; i < count; ++i) releaseRecord(&table[i]);
}

// Shows the model in the render thing; none clears it. The same model
// again keeps what runs on it.
void showModel(tRenderThing* rt, void* owner, tModel* model, bool puppet) {
    if (rt->type == RENDERTHING_MODEL && rt->shown.model == model) return;
    // The old model's node arrays and puppet go first, before the init and the new model take
    // their place. With no model the entry ends up empty but has its owner set.
    gfxThing_FreeEntry(rt);
    gfxThing_Init(rt, owner);
    if (!model) return;
    gfxThing_SetModel(rt, model);
    if (puppet) gfxPuppet_New(rt);
}

// A thing keeps its position apart from its orientation, so a copy joins the two and the thing
// itself stays unchanged.
tMatrix34 placementOf(const tThing* thing) {
    tMatrix34 m = thing->orient;
    m.pos = thing->pos;
    return m;
}

// The world matrix of one of the thing's model nodes; 0 when it has none
// of that number.
int nodeMatrix(tThing* thing, int node, tMatrix34* out) {
    // jointMatrix passes the puppet class's joint number straight on, so a negative entry means
    // that the joint is missing and nothing is drawn there.
    if (node < 0) return 0;
    const tMatrix34 place = placementOf(thing);
    return gfxModel_GetNodeMatrix(&thing->render, &place, node, out);
}

int jointMatrix(tThing* thing, int joint, tMatrix34* out) {
    return thing->puppetClass && nodeMatrix(thing, thing->puppetClass->joints[joint], out);
}

void drawWeaponMesh(tThing* thing, tGamePlayerInfo* r) {
    tMatrix34 m;
    if (r->weaponMesh.type == RENDERTHING_MODEL && r->weaponMesh.shown.model &&
        jointMatrix(thing, VXSABER_JOINT_PRIMARY, &m))
        gfxThing_Draw(&r->weaponMesh, &m);
}

// One render thing serves both hands: it is drawn at the primary joint and again at the secondary
// one, and m is reused in between. The flicker runs once before both draws, so the two blades
// match.
void drawBlades(tThing* thing, tGamePlayerInfo* r) {
    if (!(thing->gameFlags & GAMEF_BLADE) || !r->bladeRender.shown.any) return;
    tMatrix34 m;
    vxSaber_Flicker(&r->bladeRender);
    if (jointMatrix(thing, VXSABER_JOINT_PRIMARY, &m)) gfxThing_Draw(&r->bladeRender, &m);
    if ((thing->gameFlags & GAMEF_SECOND_BLADE) && jointMatrix(thing, VXSABER_JOINT_SECONDARY, &m))
        gfxThing_Draw(&r->bladeRender, &m);
}

// A clock deadline moved on by a period; one left far behind (a thing
// persuaded long after the level began) restarts from now instead of
// firing every frame until it catches up.
void advance(int32_t* deadline, int32_t period, int32_t now) {
    *deadline += period;
    // With a period of 40, a deadline of 1000 met at 1010 becomes 1040 and keeps its rhythm; met
    // at 1100, 1040 is already past, so it becomes 1140.
    if (*deadline <= now) *deadline = now + period;
}

// Picks a random node, then a random vertex of that node's mesh, and puts the spark at the
// vertex's place in the world, so sparks follow the animated body.
void twinkleSpark(tThing* thing) {
    tModel* model = gfxModel_OfThing(&thing->render);
    if (!model || !model->numNodes) return;
    const int node = randomBelow((int)model->numNodes);
    // A negative geoset on the thing means that it has no choice of its own, and the model's
    // current one is used.
    const int geoset = thing->render.geoset >= 0 ? thing->render.geoset : model->curGeoset;
    if (geoset < 0 || geoset >= (int)model->numGeosets) return;
    const tModelGeoset& g = model->geosets[geoset];
    const int32_t meshIndex = model->nodes[node].meshIndex;
    // A node need not carry a mesh. Such a pick makes no spark, yet twinkle still counts it as one
    // of the burst.
    if (meshIndex < 0 || meshIndex >= (int32_t)g.numMeshes) return;
    const tModelMesh& mesh = g.meshes[meshIndex];
    if (!mesh.numVertices) return;
    tMatrix34 m;
    if (!nodeMatrix(thing, node, &m)) return;
    tVector3 pos;
    gfxMatrix_TransformPoint(&pos, &mesh.vertices[randomBelow((int)mesh.numVertices)], &m);
    veskThing_Create(veskTemplate_Find("+twinkle"), &pos, &gfxMatrix_identity, thing->sector,
                     nullptr);
}

// Two clocks drive this: nextBurst starts a burst about every 2000 ms, and nextTwinkle spaces its
// sparks at least 40 ms apart. A call makes one spark at most, so 16 sparks need some 640 ms and
// more when frames are slow. It runs from the draw path, so a thing that is not drawn makes no
// sparks.
void twinkle(tThing* thing, tGamePlayerInfo* r) {
    const int32_t now = gameNow();
    if (now > r->nextBurst) {
        r->twinkling = 1;
        // A burst has from the minimum to the maximum of sparks: the second
        // fraction alone could make one of none.
        int burst = r->twinkleMin;
        // Two separate random numbers are used. With 8 and 16, a first fraction above 0.5 lets the
        // second count: 0.75 then gives 12, while 0.25 gives 4 and the burst stays at 8.
        if (randomFraction() * (float)r->twinkleMax > (float)r->twinkleMin) {
            const int n = (int)(randomFraction() * (float)r->twinkleMax);
            if (n > burst) burst = n;
        }
        r->sparksLeft = burst;
        advance(&r->nextBurst, kBurstMs, now);
    }
    if (!r->twinkling || now <= r->nextTwinkle) return;
    advance(&r->nextTwinkle, kTwinkleMs, now);
    twinkleSpark(thing);
    // The count drops after the spark, so a record whose minimum and maximum are both 0 still
    // makes one spark a burst.
    if (--r->sparksLeft <= 0) r->twinkling = 0;
}

tThing* localThing() {
    return veskPlayer_GetLocalThing();
}

// Whether the thing is one of the open level's: a record's thing from a
// level closed without the records freed (its array freed with it) is not,
// and is never read.
bool ofOpenLevel(const tThing* thing) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->things) return false;
    // Addresses are compared as integers, because the pointer may lead into an array that is gone.
    // The remainder test refuses an address inside an element. A new level's array can lie at the
    // old address, which is why vxPlayer_Tick also compares thingId.
    const auto at = (uintptr_t)thing, first = (uintptr_t)w->things;
    return at >= first && at < first + (uintptr_t)w->sizeThings * sizeof(tThing) &&
           (at - first) % sizeof(tThing) == 0;
}

// The phase advances with the distance moved and the size of the sway follows the velocity. A
// player not moved by physics leaves both at zero, so there is no sway.
void updateWaggle(tThing* player) {
    tWaggle& w = vxPlayer_waggle;
    float d = 0.0f, speed = 0.0f;
    if (player->moveType == MOVE_PHYSICS) {
        const tPhysicsInfo& p = player->moveInfo.physics;
        // The cap keeps one long step from jumping the phase: a move of 0.05 counts as 0.02.
        d = std::fmin(std::fabs(p.movedDistance), kMaxWaggleStep);
        const tVector3& v = p.velocity;
        speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    const float step = d * w.speed;
    // Standing still puts the phase back to 0, so each walk starts from the same point of the
    // swing.
    w.angle = step == 0.0f ? 0.0f : w.angle + step;
    const float s = speed * kWaggleSpeedScale;
    float sine, cosine;
    stdMath_SinCos(w.angle, &sine, &cosine);
    // The x angle uses the absolute cosine, so it stays on one side of zero and swings twice per
    // turn of the phase, while y and z swing to both sides once.
    const tVector3 angles = {-std::fabs(cosine) * w.amplitude.x * s, sine * w.amplitude.y * s,
                             sine * w.amplitude.z * s};
    gfxMatrix_BuildAngles(&w.matrix, &angles);
}

} // namespace

void vxPlayer_SetupRecords() {
    vxPlayer_LinkThings();
    vxPlayer_waggle.matrix = gfxMatrix_identity;
}

// Relies on the count set by vxPlayer_LinkThings; before that has run, the count is 0 and no
// record is set up.
void vxPlayer_InitPlayers() {
    const int n = vxPlayer_numPlayerRecords;
    for (int i = 0; i < n; ++i) {
        tThing* thing = veskPlayer_aSlots[i].thing;
        if (!thing) continue;
        tGamePlayerInfo* r = &vxPlayer_aPlayerRecords[i];
        link(thing, r);
        r->twinkleMin = 8;
        r->twinkleMax = 16;
        memset(r->superFlags, 0, sizeof r->superFlags);
        r->inBubble = r->bubbleType = 0;
        r->bubbleDist2 = 0.0f;
        defaultBlade(thing, "sabergreen1.mat", "sabergreen0.mat");
    }
}

void vxPlayer_LinkThings() {
    int slots = veskPlayer_values.numSlots;
    // The count is held between 0 and the table size, since later loops index both the slots and
    // the records with it.
    if (slots < 0) slots = 0;
    if (slots > VXPLAYER_MAX_PLAYER_RECORDS) slots = VXPLAYER_MAX_PLAYER_RECORDS;
    vxPlayer_numPlayerRecords = slots;
    for (int i = 0; i < slots; ++i)
        if (tThing* t = veskPlayer_aSlots[i].thing) link(t, &vxPlayer_aPlayerRecords[i]);

    int n = 0;
    tWorld* w = veskWorld_pCurWorld;
    // lastThing is the index of the last thing, not a count, hence the "<=".
    for (int32_t i = 0; w && w->things && i <= w->lastThing && n < VXPLAYER_MAX_SABER_RECORDS;
         ++i) {
        tThing* t = &w->things[i];
        // The type is tested first, because the actor part of typeInfo has meaning for actors
        // alone.
        if (t->type != THING_ACTOR || !(t->typeInfo.actor.typeFlags & VXPLAYER_ACTOR_SABER))
            continue;
        tGamePlayerInfo* r = &vxPlayer_aSaberRecords[n++];
        link(t, r);
        // Records are dealt out from the first entry again on each call, so the mesh left by an
        // earlier holder is cleared. A blade already set up is kept.
        showModel(&r->weaponMesh, t, nullptr, false);
        if (!r->bladeRender.shown.any) defaultBlade(t, "saberred1.mat", "saberred0.mat");
    }
    vxPlayer_numSaberRecords = n;
}

// Takes the first free entry and answers null when there is none, so callers have to expect a
// thing without a record.
tGamePlayerInfo* vxPlayer_AttachRecord(tThing* thing) {
    if (!thing) return nullptr;
    for (tGamePlayerInfo& r : vxPlayer_aOnDemand) {
        if (r.thing) continue;
        link(thing, &r);
        // Things are reused in place, so the id is kept for vxPlayer_Tick to tell this thing from
        // a later one at the same address.
        r.thingId = thing->thingId;
        showModel(&r.weaponMesh, thing, nullptr, false);
        return &r;
    }
    return nullptr;
}

void vxPlayer_Tick() {
    if (tThing* local = localThing()) local->gameFlags |= GAMEF_LOCAL_PLAYER;
    for (tGamePlayerInfo& r : vxPlayer_aOnDemand) {
        tThing* t = r.thing;
        if (!t) continue;
        // This test comes before the thing is read, as the pointer may outlive its level.
        if (!ofOpenLevel(t)) {
            releaseRecord(&r);
            continue;
        }
        // A freed record is dropped too, before anything reuses it.
        if (t->type != THING_FREE && t->thingId == r.thingId) continue;
        // The thing may have been linked to another record since; that link must stay.
        if (t->gameInfo == &r) t->gameInfo = nullptr;
        releaseRecord(&r);
    }
}

// Goes over the full tables, not the counts: a relink can lower a count while entries past it
// still own meshes.
void vxPlayer_FreeRecords() {
    releaseTable(vxPlayer_aPlayerRecords, VXPLAYER_MAX_PLAYER_RECORDS);
    releaseTable(vxPlayer_aSaberRecords, VXPLAYER_MAX_SABER_RECORDS);
    releaseTable(vxPlayer_aOnDemand, VXPLAYER_MAX_ON_DEMAND);
    vxPlayer_numPlayerRecords = vxPlayer_numSaberRecords = 0;
}

void vxPlayer_ApplyPersonality(int personality) {
    tThing* local = localThing();
    if (local && local->gameInfo) local->gameInfo->personality = personality;
}

// The view model gets a puppet, which vxPlayer_DrawPov advances; the weapon mesh gets none and
// just follows the hand joint. A null model clears either.
void vxPlayer_SetPovModel(tGamePlayerInfo* record, tModel* model) {
    if (record) showModel(&record->povModel, record->thing, model, true);
}

void vxPlayer_SetWeaponMesh(tGamePlayerInfo* record, tModel* model) {
    if (record) showModel(&record->weaponMesh, record->thing, model, false);
}

// There is a single sway for the single first-person view, so a call for another thing than the
// local player is ignored.
void vxPlayer_SetWaggle(tThing* thing, const tVector3* amplitude, float speed) {
    if (!thing || thing != localThing() || !amplitude) return;
    vxPlayer_waggle.amplitude = *amplitude;
    vxPlayer_waggle.speed = speed;
}

// A persuaded thing shows as twinkles alone unless the local player has the seeing bin active, in
// which case its body, weapon and blades are drawn. Otherwise the weapon and blades are drawn when
// the body's draw mode is above 0.
void vxPlayer_DrawThing(tThing* thing) {
    tGamePlayerInfo* r = thing ? thing->gameInfo : nullptr;
    if (!r || !thing->puppetClass) return;
    if (thing->gameFlags & GAMEF_PERSUADED) {
        tThing* local = localThing();
        if (!local || !veskInventory_IsActivated(local, VXPLAYER_BIN_SEEING)) {
            twinkle(thing, r);
            return;
        }
        // The seeing player sees the thing itself, in the modes it chose.
        tRenderThing& rt = thing->render;
        const int32_t saved = rt.drawGeometryMode;
        rt.drawGeometryMode = rt.geometryMode;
        // gfxThing_Draw takes one matrix, so the position is put into the orientation for the draw
        // and cleared after it. The weapon and blades do not depend on it, as placementOf adds the
        // position itself.
        thing->orient.pos = thing->pos;
        gfxThing_Draw(&rt, &thing->orient);
        thing->orient.pos = tVector3{};
        rt.drawGeometryMode = saved;
    } else if (thing->render.drawGeometryMode <= 0) {
        return;
    }
    drawWeaponMesh(thing, r);
    drawBlades(thing, r);
}

void vxPlayer_DrawPov() {
    tThing* player = localThing();
    tGamePlayerInfo* r = player ? player->gameInfo : nullptr;
    if (!r || r->povModel.type != RENDERTHING_MODEL || !r->povModel.shown.model) return;
    // Ticked ahead of the camera tests, so the view model's animation runs on while another camera
    // hides it.
    if (r->povModel.puppet) gfxPuppet_Tick(r->povModel.puppet, veskTime_frameSecs);
    tCameraSlot* slot = veskCamera_pCurCamera;
    tWorld* w = veskWorld_pCurWorld;
    if (!slot || !w || slot->type >= CAMERA_CHASE || slot->primaryFocus != w->playerThing ||
        !w->playerThing)
        return;
    updateWaggle(player);

    gfxRender_SetZMode(0);
    gfxRender_SetSortMethod(2);
    gfxRender_SetVertexLightOption(0);
    gfxRender_SetDrawPath(0);
    if (tSector* s = slot->sector) {
        // The sum is held between 0 and 1: 0.8 with an extra 0.5 gives 1.
        const float light = std::fmin(std::fmax(s->ambientLight + s->extraLight, 0.0f), 1.0f);
        gfxCamera_SetAmbientLight(&slot->render, light);
        // The sector's own colormap comes first, then the level's first one; with neither, the
        // current one stays.
        tColormap* cm = s->colormap ? s->colormap : w->numColormaps ? &w->colormaps[0] : nullptr;
        if (cm) gfxColormap_SetCurrent(cm);
    }
    tMatrix34 place = slot->view;
    // The view matrix lies at the eye, so the negated eye offset moves the model back to the
    // player's origin. The sway is applied after that and turns the model about the moved point;
    // the blade shares the matrix and sways along.
    tVector3 back = player->typeInfo.actor.eyeOffset;
    gfxVector_Neg3InPlace(&back);
    gfxMatrix_PostTranslate(&place, &back);
    gfxMatrix_PostMultiply(&place, &vxPlayer_waggle.matrix);
    if (player->gameFlags & GAMEF_BLADE) vxSaber_DrawFirstPerson(&place);
    gfxThing_Draw(&r->povModel, &place);
    gfxDrawList_Flush();
}

void vxPlayer_Empty() {}
