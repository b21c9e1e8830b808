/*
 * Carries the game's own state between machines and into saved games, using the same message
 * formats for both. Sending functions write their fields between veskSync_Begin and veskSync_End
 * in the order the matching handler reads them, and handlers check a message before they change
 * the world. vxMulti_Startup has to run first, since it registers the handlers, the save hooks,
 * the join hook and the timer task. The local player's model travels as a request to the host,
 * which settles the names and broadcasts the result. Until that answer arrives, g_announce keeps
 * the request and the timer task repeats it.
 */
#include "Main/vxMulti.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Engine/veskEvent.h"
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSave.h"
#include "Gameplay/veskSync.h"
#include "General/stdBinReader.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "Main/vxBubble.h"
#include "Main/vxCogVerbs.h"
#include "Main/vxDevConsole.h"
#include "Main/vxEpisode.h"
#include "Main/vxHud.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "Main/vxRes.h"
#include "Main/vxSaber.h"
#include "Main/vxScreens.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"

// The player models of the game data (orvane-mkdata writes the files and
// lists the same names in "misc\models.dat"): every personality shows the
// sample figure, each team in its own skin. Rows 0 and 1 are alike.
const char vxMulti_defaultModel[] = "figure.3do";
// Goes together with the default model: when a requested model does not load, applyPlayerModel
// replaces both names, not just the model's.
const char vxMulti_defaultSoundClass[] = "player.snd";

namespace {

// Indexed by team: entry 0 is the figure without a team, and 1 to 4 are the teams that applyTeam
// accepts.
constexpr const char* kTeamModels[VXMULTI_NUM_TEAMS] = {"figure.3do", "figred.3do", "figgold.3do",
                                                        "figblue.3do", "figgreen.3do"};
constexpr int kNameSize = VXMULTI_NAME_SIZE;
// A blade set up by a model announcement.
constexpr float kBaseRadius = 0.0032f;
constexpr float kTipRadius = 0.0018f;
constexpr float kBladeLength = 0.12f;
// Lengths of the records with a fixed size.
constexpr uint32_t kSaberInfoBlade = 114, kSaberInfoPlain = 42;
constexpr uint32_t kPlayerModelSize = 4 + 4 * kNameSize + 2;
// sendEndLevel repeats its message this many times. A receiver may handle every copy, because each
// one only selects the same level and sets the end time again.
constexpr int kEndLevelCopies = 3;

// The local model announcement, repeated by task 5 until the host answers.
struct Announcement {
    // Raised by vxMulti_AnnounceModel and cleared in applyPlayerModel when the host's answer about
    // the local thing arrives.
    int pending;
    // An id and not a pointer, so that each repeat looks the thing up afresh and does not touch
    // one that has gone since.
    int32_t thingId;
    char model[kNameSize], soundClass[kNameSize], side[kNameSize], tip[kNameSize];
    int value;
};
// There is room for one announcement: a newer one overwrites the older, and the repeats then carry
// the new names.
Announcement g_announce;

const tPlayerValues* players() {
    return veskServices_Players();
}

bool hosting() {
    return players()->multiplayer && players()->isHost;
}

bool multiplayer() {
    return players()->multiplayer != 0;
}

// At most 31 characters, always terminated, the rest of the field zero.
void copyName(char* out, const char* name) {
    // putName sends the whole field, so the bytes after the name must be zero; otherwise leftover
    // stack contents would go into the message. A null name leaves the field empty.
    memset(out, 0, kNameSize);
    if (name) snprintf(out, kNameSize, "%s", name);
}

void putName(tNetWriter* w, const char* name) {
    char field[kNameSize];
    copyName(field, name);
    veskNetMsg_PutBytes(w, field, kNameSize);
}

// A name field from a peer or a file: it ends within its 32 bytes and, when
// not empty, is a plain file name (it becomes a model, sound-class or
// material path).
bool readName(tBinReader* r, char* out) {
    if (!stdBinReader_Bytes(r, out, kNameSize)) return false;
    // The terminator is looked for before the field is used as a string, since the name check and
    // the later copies read up to it.
    if (!memchr(out, 0, kNameSize)) return false;
    return !out[0] || stdPath_IsPlainName(out, kNameSize - 1);
}

int32_t modelIndex(const tRenderThing& rt) {
    // The type is tested before shown is read as a model. The -1 for no model is what modelAt
    // turns back into a null pointer at the other end.
    return rt.type == RENDERTHING_MODEL && rt.shown.model ? rt.shown.model->index : -1;
}

int32_t templateIndex(const tTemplate* t) {
    return t ? (int32_t)t->index : -1;
}

tTemplate* templateAt(int32_t index) {
    // Indices arrive as 32-bit numbers from a message, so they are held to 0 to 65535 before the
    // lookup: -1 and 65536 both give null.
    return index < 0 || index > 0xFFFF ? nullptr : veskTemplate_GetByIndex(index);
}

tModel* modelAt(int32_t index) {
    return index < 0 || index > 0xFFFF ? nullptr : veskModel_GetByIndex(index);
}

const char* materialName(const tFace& face) {
    return face.material ? face.material->name : "";
}

bool hasBlade(const tGamePlayerInfo* r) {
    return r->bladeRender.shown.any != nullptr;
}

// A used slot of the current world's thing array.
tThing* usedThingAt(uint32_t index) {
    const tWorld* w = veskWorld_pCurWorld;
    // Takes a slot number in the thing array, not a thingId; some messages carry the one, some the
    // other. Being inside the array is not enough: with lastThing 40, slot 41 is refused even if
    // the array has 100.
    if (!w || !w->things || index >= w->sizeThings || (int32_t)index > w->lastThing) return nullptr;
    tThing* t = &w->things[index];
    return t->type == THING_FREE ? nullptr : t;
}

bool isPlayerOrActor(const tThing* t) {
    return t->type == THING_PLAYER || t->type == THING_ACTOR;
}

bool finite(float f) {
    return veskSync_Finite(f);
}

int slotCount() {
    // Clamped to 0 to VESKPLAYER_MAX_SLOTS, so a number below the result can index
    // veskPlayer_aSlots.
    const int n = players()->numSlots;
    return n < VESKPLAYER_MAX_SLOTS ? (n < 0 ? 0 : n) : VESKPLAYER_MAX_SLOTS;
}

// The slot a network sender plays in; -1 for none.
int senderSlot(const tNetMsg* msg) {
    return veskPlayer_GetSlotById((uint32_t)msg->sender);
}

// Saved games are single-player games: in a network game every record
// came from the network and is held to who may send it; records read from
// a saved game pass.
bool fromNetwork() {
    return multiplayer();
}

// ---- Saber enable (48) ----

int handleSaberEnable(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint16_t index = 0;
    float damage = 0, reach = 0, third = 0;
    stdBinReader_U16(&r, &index);
    stdBinReader_F32(&r, &damage);
    stdBinReader_F32(&r, &reach);
    stdBinReader_F32(&r, &third);
    // The reads above are not tested one by one; this single test comes before any of their values
    // is used. The same pattern serves the other handlers.
    if (!veskSync_Done(&r) || !finite(damage) || !finite(reach) || !finite(third)) return 0;
    tThing* t = usedThingAt(index);
    // A thing without a record is refused here, whereas handleWeaponMesh attaches one.
    if (!t || !t->gameInfo || !isPlayerOrActor(t)) return 0;
    vxSaber_Enable(t, damage, reach, third);
    return 1;
}

// ---- Saber info (49) ----

// The table a thing's record lies in (0 players, 1 saber actors) and its
// place there; 0 for an on-demand record or none.
bool recordPlace(const tGamePlayerInfo* r, int* table, int* index) {
    if (r >= vxPlayer_aPlayerRecords && r < vxPlayer_aPlayerRecords + VXPLAYER_MAX_PLAYER_RECORDS) {
        *table = 0;
        *index = (int)(r - vxPlayer_aPlayerRecords);
        return true;
    }
    // The place is the distance from the start of the array: a pointer to
    // vxPlayer_aSaberRecords[3] gives table 1, index 3.
    if (r >= vxPlayer_aSaberRecords && r < vxPlayer_aSaberRecords + VXPLAYER_MAX_SABER_RECORDS) {
        *table = 1;
        *index = (int)(r - vxPlayer_aSaberRecords);
        return true;
    }
    // vxMulti_SendSaberInfo sends nothing in this case, as a receiver could not find the record by
    // table and index.
    return false;
}

// The message is unpacked here in full first, so a bad one leaves the player's record untouched.
// For a record without a blade, the blade fields keep the zeros the caller put there.
struct SaberInfo {
    uint16_t table, index;
    int32_t thingId, mesh;
    int16_t twinkleMin, twinkleMax;
    float fullLength, baseRadius, tipRadius, length;
    char side[kNameSize], tip[kNameSize];
    int32_t templates[3];
    int16_t superFlags[3];
};

int readSaberInfo(tNetMsg* msg, SaberInfo* s) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    stdBinReader_U16(&r, &s->table);
    stdBinReader_U16(&r, &s->index);
    stdBinReader_I32(&r, &s->thingId);
    stdBinReader_I32(&r, &s->mesh);
    stdBinReader_I16(&r, &s->twinkleMin);
    stdBinReader_I16(&r, &s->twinkleMax);
    stdBinReader_F32(&r, &s->fullLength);
    stdBinReader_F32(&r, &s->baseRadius);
    if (stdBinReader_Failed(&r) || !finite(s->fullLength) || !finite(s->baseRadius)) return 0;
    // The radius says which of the two lengths the record has.
    const bool blade = s->baseRadius != 0.0f;
    // Plain: 2+2+4+4+2+2+4+4 = 24 bytes of head, 12 of templates and 6 of flags make 42. A blade
    // adds a radius, two 32-byte names and a length, 72 more, hence 114. A field added to the
    // message must change these lengths too.
    if (msg->length != (blade ? kSaberInfoBlade : kSaberInfoPlain)) return 0;
    if (blade) {
        stdBinReader_F32(&r, &s->tipRadius);
        if (!readName(&r, s->side) || !readName(&r, s->tip)) return 0;
        stdBinReader_F32(&r, &s->length);
        if (!finite(s->tipRadius) || !finite(s->length)) return 0;
    }
    // Both forms end with this tail; only the part before it depends on the blade.
    for (int32_t& t : s->templates) stdBinReader_I32(&r, &t);
    for (int16_t& f : s->superFlags) stdBinReader_I16(&r, &f);
    return veskSync_Done(&r);
}

int handleSaberInfo(tNetMsg* msg) {
    SaberInfo s{};
    if (!readSaberInfo(msg, &s)) return 0;
    tGamePlayerInfo* rec = nullptr;
    // A player record must lie below both the slots in use and the size of the record table, while
    // a saber actor's is bounded by its table alone.
    if (s.table == 0 && s.index < slotCount() && s.index < VXPLAYER_MAX_PLAYER_RECORDS)
        rec = &vxPlayer_aPlayerRecords[s.index];
    else if (s.table == 1 && s.index < VXPLAYER_MAX_SABER_RECORDS)
        rec = &vxPlayer_aSaberRecords[s.index];
    // A well-formed message about an unknown record or thing is passed over with 1; the 0 above is
    // for one that could not be read.
    if (!rec) return 1;
    tThing* t = veskThing_GetById(s.thingId);
    if (!t) return 1;
    // Thing and record point at each other, so both links are set together before the calls below,
    // which work through them.
    t->gameInfo = rec;
    rec->thing = t;
    // A save restores the tables' extent with their records.
    if (s.table == 0 && vxPlayer_numPlayerRecords <= s.index)
        vxPlayer_numPlayerRecords = s.index + 1;
    // Records may come in any order, so the count only grows: index 4 with a count of 2 makes it
    // 5. writeRecords walks up to this count, and a record beyond it would be missing from the
    // next save.
    if (s.table == 1 && vxPlayer_numSaberRecords <= s.index) vxPlayer_numSaberRecords = s.index + 1;
    // An index that names no model keeps the weapon mesh the record already has.
    if (tModel* mesh = modelAt(s.mesh)) vxPlayer_SetWeaponMesh(rec, mesh);
    rec->twinkleMin = s.twinkleMin;
    rec->twinkleMax = s.twinkleMax;
    rec->bladeFullLength = s.fullLength;
    // A zero radius skips the setup and leaves the blade as it is. The spark templates are passed
    // as null because they are set from their indices just below, and the current length is stored
    // only after a setup that worked.
    if (s.baseRadius != 0.0f && vxSaber_Setup(t, s.side, s.tip, s.baseRadius, s.tipRadius,
                                              s.fullLength, nullptr, nullptr, nullptr))
        rec->blade.length = s.length;
    // Unlike the mesh, an index of -1 does take effect here: it clears the template.
    rec->wallSparks = templateAt(s.templates[0]);
    rec->bloodSparks = templateAt(s.templates[1]);
    rec->saberSparks = templateAt(s.templates[2]);
    for (int i = 0; i < 3; ++i) rec->superFlags[i] = s.superFlags[i];
    return 1;
}

// ---- View model (50) and its keys (51) ----

int handlePovModel(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint32_t index = 0;
    int32_t modelIndexRead = -1;
    stdBinReader_U32(&r, &index);
    stdBinReader_I32(&r, &modelIndexRead);
    if (stdBinReader_Failed(&r)) return 0;
    // The index is unsigned, so a negative number in the message reads as a huge one and is
    // refused as well.
    if (index >= (uint32_t)slotCount() || index >= VXPLAYER_MAX_PLAYER_RECORDS) return 0;
    tModel* model = modelAt(modelIndexRead);
    // With -1 the sender had no model and the message must end here. Any other index without a
    // model is passed over with 1, its tracks unread.
    if (!model) return modelIndexRead == -1 ? veskSync_Done(&r) : 1;
    // The tracks are read into a local array and checked before the record changes, so a damaged
    // message cannot leave a new model with half its animation.
    tSyncTrack tracks[PUPPET_MAX_TRACKS];
    if (!veskSync_ReadTracks(&r, tracks) || !veskSync_Done(&r)) return 0;
    tGamePlayerInfo* rec = &vxPlayer_aPlayerRecords[index];
    // The model comes first, then the tracks, because they go into the puppet that belongs to the
    // record's view model.
    vxPlayer_SetPovModel(rec, model);
    if (tPuppet* p = rec->povModel.puppet) veskSync_SetTracks(p, &rec->povModel, tracks, nullptr);
    return 1;
}

int handlePovKey(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint16_t index = 0, key = 0;
    int16_t priority = 0;
    uint32_t flags = 0;
    stdBinReader_U16(&r, &index);
    stdBinReader_U16(&r, &key);
    stdBinReader_I16(&r, &priority);
    stdBinReader_U32(&r, &flags);
    if (!veskSync_Done(&r)) return 0;
    tThing* t = usedThingAt(index);
    if (!t || !isPlayerOrActor(t) || !t->gameInfo || !t->gameInfo->povModel.puppet) return 0;
    tKeyframe* kf = veskPuppet_GetKeyframe(key);
    if (!kf) return 0;
    // The message holds one priority and the second is derived from it: a 1 is passed on as 1 and
    // 3.
    veskPuppet_PlayKey(t->gameInfo->povModel.puppet, kf, priority, priority + 2, flags, nullptr);
    return 1;
}

// ---- HUD target (53) and bubbles (54) ----

int handleHudTarget(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t set = 0, index = -1, colors[3] = {};
    stdBinReader_I16(&r, &set);
    stdBinReader_I16(&r, &index);
    for (int16_t& c : colors) stdBinReader_I16(&r, &c);
    if (!veskSync_Done(&r)) return 0;
    const tWorld* w = veskWorld_pCurWorld;
    // Only -1 may stand for no target. Other negative numbers, slots past the array and, without a
    // world, any slot at all are refused before the HUD changes.
    if (index != -1 && (index < 0 || !w || (uint32_t)index >= w->sizeThings)) return 0;
    vxHud_SetTargetColors(colors[0], colors[1], colors[2]);
    // A slot inside the array may have been freed; it then counts as no target and the current one
    // is cleared. The colours are taken over either way.
    tThing* t = index == -1 ? nullptr : usedThingAt((uint32_t)index);
    if (set && t)
        vxHud_SetTarget(t);
    else
        vxHud_ClearTarget();
    return 1;
}

int handleBubbles(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    tVector3 amplitude{};
    float speed = 0;
    int16_t count = 0;
    veskSync_ReadVec(&r, &amplitude);
    stdBinReader_F32(&r, &speed);
    stdBinReader_I16(&r, &count);
    if (stdBinReader_Failed(&r) || !finite(speed) || !finite(amplitude.x) || !finite(amplitude.y) ||
        !finite(amplitude.z))
        return 0;
    // The 18 bytes are the vector (12), the speed (4) and the count (2); each bubble takes 12, and
    // the closing fields 2+4+4 = 10. Two bubbles make 18+24+10 = 52. The count is checked first,
    // since it bounds the local array.
    if (count < 0 || count > VXBUBBLE_MAX || msg->length != 18u + 12u * (uint32_t)count + 10u)
        return 0;
    // Bubbles are gathered here first, so one unknown thing refuses the message while the live
    // table is still whole.
    tBubble bubbles[VXBUBBLE_MAX] = {};
    for (int i = 0; i < count; ++i) {
        int32_t id = 0;
        stdBinReader_I32(&r, &id);
        stdBinReader_I32(&r, &bubbles[i].type);
        stdBinReader_F32(&r, &bubbles[i].radius2);
        if (stdBinReader_Failed(&r) || !finite(bubbles[i].radius2)) return 0;
        bubbles[i].thing = veskThing_GetById(id);
        if (!bubbles[i].thing) return 0;
    }
    int16_t inBubble = 0;
    int32_t type = 0;
    float dist2 = 0;
    stdBinReader_I16(&r, &inBubble);
    stdBinReader_I32(&r, &type);
    stdBinReader_F32(&r, &dist2);
    if (!veskSync_Done(&r) || !finite(dist2)) return 0;
    vxPlayer_waggle.amplitude = amplitude;
    vxPlayer_waggle.speed = speed;
    // The table is emptied before it is refilled, so that older entries beyond the new count do
    // not survive.
    vxBubble_Reset();
    for (int i = 0; i < count; ++i) {
        vxBubble_aBubbles[i] = bubbles[i];
        // The flag belongs to the entry: vxMulti_SendBubbles leaves out a bubble whose thing lacks
        // it.
        bubbles[i].thing->gameFlags |= GAMEF_BUBBLE;
    }
    tThing* local = veskPlayer_GetLocalThing();
    if (tGamePlayerInfo* rec = local ? local->gameInfo : nullptr) {
        rec->inBubble = inBubble;
        rec->bubbleType = type;
        rec->bubbleDist2 = dist2;
    }
    return 1;
}

// ---- Texts (55) and the level end (56) ----

int handleText(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint32_t number = 0;
    stdBinReader_U32(&r, &number);
    if (!veskSync_Done(&r)) return 0;
    // Only the number of the text is sent; the receiver looks the words up in its own strings.
    vxDevConsole_AddMessage(vxCogVerbs_GetString((int)number));
    return 1;
}

void armGameEnd() {
    // Starts the countdown over from the present time. onJoin uses it so that a player who joins
    // during the level end and the host count the same span.
    veskMulti_state.endKind = GAMEEND_ADVANCE;
    veskMulti_state.endTime = veskTime_gameMs + VXMULTI_END_MS;
}

int handleEndLevel(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint32_t level = 0;
    stdBinReader_U32(&r, &level);
    // Only the host may end the level; the same message from another player is refused.
    if (!veskSync_Done(&r) || !veskSync_FromHost(msg)) return 0;
    // The episode is set to the host's level before the end is scheduled, so that the advance
    // starts from the host's entry.
    vxEpisode_SelectByLevel(&vxEpisode_cur, (int)level);
    veskMulti_SetGameEnd(veskTime_gameMs + VXMULTI_END_MS, GAMEEND_ADVANCE);
    return 1;
}

void sendEndLevel() {
    const tEpisodeEntry* e = vxEpisode_GetCurrent(&vxEpisode_cur);
    // Without a current entry the level is sent as 0.
    const uint32_t level = e ? (uint32_t)e->levelNumber : 0;
    for (int i = 0; i < kEndLevelCopies; ++i) {
        tNetWriter w;
        if (!veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
        veskNetMsg_PutU32(&w, level);
        veskSync_End(&w, NETMSG_ENDLEVEL, -1, NETMSG_MODE_ALL, 1);
    }
}

// ---- Player models (57, 58) ----

struct PlayerModel {
    int32_t thingId;
    char model[kNameSize], soundClass[kNameSize], side[kNameSize], tip[kNameSize];
    // The personality row. The host uses it to look up the team model, and it travels as 16 bits.
    int16_t value;
};

void buildPlayerModel(tNetWriter* w, const PlayerModel& m) {
    veskNetMsg_PutI32(w, m.thingId);
    putName(w, m.model);
    putName(w, m.soundClass);
    putName(w, m.side);
    putName(w, m.tip);
    veskNetMsg_PutI16(w, m.value);
}

// A target of -1 addresses everyone; otherwise it is the network id of one machine.
void sendPlayerModel(uint16_t id, const PlayerModel& m, int target, int reliable) {
    tNetWriter w;
    if (!veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    buildPlayerModel(&w, m);
    veskSync_End(&w, id, target, NETMSG_MODE_ALL, reliable);
}

// The model of the table's row for the team, loaded; none when the table
// gives none or it does not load.
tModel* loadTableModel(int row, int team) {
    const char* name = vxMulti_GetPlayerModel(row, team);
    return name ? veskModel_Load(name, 1) : nullptr;
}

// A 57 or 58 about the thing, read and checked already (the host handles
// its own announcement at once, as a 57).
int applyPlayerModel(uint16_t id, PlayerModel m) {
    tThing* t = veskThing_GetById(m.thingId);
    // The thing must already be a player with a record. In a saved game the saber info is
    // therefore written before the model, as reading it attaches the record.
    if (!t || !t->player || !t->gameInfo) return 0;
    const uint32_t flags = players()->gameFlags;
    if (id == NETMSG_PLAYERMODELREQ) {
        // The host may replace the requested names. Because m is a copy that is broadcast at the
        // end, the others receive the replaced names and not the ones asked for.
        if (flags & 0x20) {
            copyName(m.model, vxMulti_defaultModel);
            copyName(m.soundClass, vxMulti_defaultSoundClass);
        }
        // Comes after the block above and so wins when both flags are set. Row 1 with team 2, for
        // example, gives "figgold.3do", whatever model was asked for.
        if (flags & MULTI_TEAMS_BY_PARITY) {
            copyName(m.soundClass, vxMulti_defaultSoundClass);
            const char* name = vxMulti_GetPlayerModel(m.value, t->player->team);
            copyName(m.model, name ? name : vxMulti_defaultModel);
        }
    } else if (t == veskPlayer_GetLocalThing()) {
        // The host has answered for the local player, so the next run of the announcement task
        // does nothing and sets no new timer.
        g_announce.pending = 0;
    }
    // An empty name keeps what the thing has (a single-player save's
    // player shows no model).
    if (m.model[0]) {
        tModel* model = veskModel_Load(m.model, 1);
        // The names in m are changed along with the model, so the host's broadcast names what is
        // really shown.
        if (!model) {
            copyName(m.model, vxMulti_defaultModel);
            copyName(m.soundClass, vxMulti_defaultSoundClass);
            model = veskModel_Load(m.model, 0);
        }
        if (model) veskThing_SetModel(t, model);
    }
    if (m.soundClass[0])
        if (tSoundClass* sc = veskSoundClass_Load(m.soundClass)) t->soundClass = sc;
    vxSaber_Setup(t, m.side, m.tip, kBaseRadius, kTipRadius, kBladeLength,
                  veskTemplate_Find("+ssparks_wall"), veskTemplate_Find("+ssparks_blood"),
                  veskTemplate_Find("+ssparks_saber"));
    // Only a request is answered. If the broadcast were answered as well, each answer would cause
    // another.
    if (id == NETMSG_PLAYERMODELREQ) sendPlayerModel(NETMSG_PLAYERMODEL, m, -1, 1);
    return 1;
}

int readPlayerModel(tNetMsg* msg, PlayerModel* m) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    stdBinReader_I32(&r, &m->thingId);
    if (!readName(&r, m->model) || !readName(&r, m->soundClass) || !readName(&r, m->side) ||
        !readName(&r, m->tip))
        return 0;
    stdBinReader_I16(&r, &m->value);
    return veskSync_Done(&r);
}

int handlePlayerModel(tNetMsg* msg) {
    const uint16_t id = msg->id;
    // Requests concern the host alone; elsewhere they are ignored without counting as an error.
    if (id == NETMSG_PLAYERMODELREQ && !hosting()) return 1;
    PlayerModel m{};
    if (!readPlayerModel(msg, &m)) return 0;
    if (fromNetwork()) {
        // In a network game the final word on a player's look comes from the host.
        if (id == NETMSG_PLAYERMODEL && !veskSync_FromHost(msg)) return 0;
        if (id == NETMSG_PLAYERMODELREQ) {
            // A player announces only its own player thing.
            const int slot = senderSlot(msg);
            tThing* t = veskThing_GetById(m.thingId);
            if (slot < 0 || !t || veskPlayer_aSlots[slot].thing != t) return 0;
        }
    }
    return applyPlayerModel(id, m);
}

void fillPlayerModel(PlayerModel* m, tThing* t, int value) {
    // Parts the thing lacks stay empty names, and for the model and sound class the receiver takes
    // an empty name as "keep what you have".
    memset(m, 0, sizeof *m);
    m->thingId = t->thingId;
    tModel* model = gfxModel_OfThing(&t->render);
    copyName(m->model, model ? model->name : "");
    copyName(m->soundClass, t->soundClass ? t->soundClass->name : "");
    if (const tGamePlayerInfo* r = t->gameInfo; r && hasBlade(r)) {
        copyName(m->side, materialName(r->blade.sideFace));
        copyName(m->tip, materialName(r->blade.tipFace));
    }
    m->value = (int16_t)value;
}

// ---- Weapon mesh (59) and teams (60) ----

int handleWeaponMesh(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0, mesh = -1;
    int16_t tmin = 0, tmax = 0;
    stdBinReader_I32(&r, &id);
    stdBinReader_I32(&r, &mesh);
    stdBinReader_I16(&r, &tmin);
    stdBinReader_I16(&r, &tmax);
    if (!veskSync_Done(&r)) return 0;
    tThing* t = veskThing_GetById(id);
    if (!t) return 0;
    // The thing may not have a record yet, so one is attached on demand.
    tGamePlayerInfo* rec = t->gameInfo ? t->gameInfo : vxPlayer_AttachRecord(t);
    if (!rec) return 0;
    if (tModel* model = modelAt(mesh)) vxPlayer_SetWeaponMesh(rec, model);
    rec->twinkleMin = tmin;
    rec->twinkleMax = tmax;
    return 1;
}

int applyTeam(int slot, int team, int row) {
    // Teams run from 1 to 4 here; 0, the entry without a team in the model table, cannot be
    // chosen.
    if (slot < 0 || slot >= slotCount() || team < 1 || team > 4) return 0;
    const uint32_t flags = players()->gameFlags;
    // Both flags are needed for a change of team. Without them the request is accepted but the
    // team stays as it was.
    if (!(flags & MULTI_TEAMS) || !(flags & MULTI_TEAMS_BY_PARITY)) return 1;
    tPlayerInfo& p = veskPlayer_aSlots[slot];
    // The team is stored even when the slot has no thing or the model does not load; only the new
    // look and its broadcast depend on those.
    p.team = team;
    if (tThing* t = p.thing)
        if (tModel* model = loadTableModel(row, team)) {
            veskThing_SetModel(t, model);
            vxMulti_SendPlayerModel(t, row);
        }
    veskMulti_RequestScoreSync();
    return 1;
}

int handleSetTeam(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t slot = 0, team = 0, row = 0;
    stdBinReader_I16(&r, &slot);
    stdBinReader_I16(&r, &team);
    stdBinReader_I16(&r, &row);
    // Team changes are decided on the host only, and its model broadcast and score sync tell the
    // others.
    if (!veskSync_Done(&r) || !hosting()) return 0;
    // A player changes only its own team.
    if (fromNetwork() && senderSlot(msg) != slot) return 0;
    return applyTeam(slot, team, row);
}

// ---- The announcement task and the join hook ----

int announceTask(uint32_t, const uint32_t*) {
    // The timer does not have to be renewed here: announcing again sets the next one.
    vxMulti_Reannounce();
    return 1;
}

void onJoin(int) {
    tThing* local = veskPlayer_GetLocalThing();
    if (!local) return;
    // The level end may already be running when somebody joins. The message is sent again and the
    // host's own countdown restarts, so the newcomer does not miss it.
    if (hosting() && veskMulti_state.endKind != GAMEEND_NONE) {
        sendEndLevel();
        armGameEnd();
    }
    vxMulti_SendSaberInfo(local);
    vxMulti_SendPlayerModel(local, vxPlayer_GetCharacterPersonality());
}

// ---- Saved games ----

void writeRecords() {
    // The order matters on loading: the saber info ties the local thing to its record, which the
    // model message requires and the bubble message fills in.
    tThing* local = veskPlayer_GetLocalThing();
    if (local) {
        vxMulti_SendSaberInfo(local);
        vxMulti_SendPlayerModel(local, 0);
        if (local->gameInfo) vxMulti_SendPovModel(local->gameInfo);
    }
    vxMulti_SendBubbles();
    for (int i = 0; i < vxPlayer_numSaberRecords && i < VXPLAYER_MAX_SABER_RECORDS; ++i)
        if (tThing* t = vxPlayer_aSaberRecords[i].thing) vxMulti_SendSaberInfo(t);
    vxMulti_SendHudTarget();
}

void beforeRecords() {
    const int mode = vxMode_GetMode();
    if (mode == VXMODE_PLAY || mode == VXMODE_IN_GAME_MENU) vxPlayer_FreeRecords();
}

int writeBlock(stdFile_t f) {
    tHostServices* hs = stdPlatform_pHS;
    uint8_t block[VXEPISODE_NAME_SIZE + 4] = {};
    const char* name = vxRes_GetEpisodeName();
    snprintf((char*)block, VXEPISODE_NAME_SIZE, "%s", name ? name : "");
    const tEpisode& ep = vxEpisode_cur;
    // Without an episode the entry is written as 0, the only value readBlock then accepts.
    const uint32_t entry = block[0] && ep.count > 0 ? (uint32_t)ep.current : 0;
    // Written byte by byte, lowest first, so the file does not depend on the machine's byte order:
    // entry 300 becomes 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) block[VXEPISODE_NAME_SIZE + i] = (uint8_t)(entry >> (8 * i));
    return hs->fileWrite(f, block, sizeof block) == sizeof block;
}

int readBlock(stdFile_t f) {
    tBinReader r;
    stdBinReader_InitFileUnmeasured(&r, f, stdPlatform_pHS);
    char name[VXEPISODE_NAME_SIZE];
    uint32_t entry = 0;
    if (!stdBinReader_Bytes(&r, name, sizeof name) || !stdBinReader_U32(&r, &entry)) return 0;
    if (!memchr(name, 0, sizeof name)) return 0;
    // The name is used to mount an episode, so it must be a plain file name; an empty one means
    // that the game belongs to no episode.
    if (name[0] && !stdPath_IsPlainName(name, VXEPISODE_NAME_SIZE - 1)) return 0;
    const char* mounted = vxRes_GetEpisodeName();
    // Has to be worked out before the mount, which changes the mounted name it compares with. It
    // saves reading the sequence again when the episode is already loaded.
    const bool same = mounted && strcmp(mounted, name) == 0 && vxEpisode_cur.count > 0;
    vxRes_MountEpisode(name);
    // Another episode's sequence is read, so that the entry names one of
    // its own.
    if (name[0] && !same) vxEpisode_Load(&vxEpisode_cur);
    const int count = name[0] ? vxEpisode_cur.count : 0;
    // With 12 entries, 0 to 11 are accepted and 12 is refused; with none, only 0 is.
    if (count == 0 ? entry != 0 : entry >= (uint32_t)count) return 0;
    if (count) vxEpisode_cur.current = (int32_t)entry;
    return 1;
}

} // namespace

const char* vxMulti_GetPlayerModel(int row, int team) {
    if (row < 0 || row >= VXMULTI_NUM_ROWS || team < 0 || team >= VXMULTI_NUM_TEAMS) return nullptr;
    // The row is checked for range but does not affect the choice, which depends on the team
    // alone.
    const char* name = kTeamModels[team];
    return name && name[0] ? name : nullptr;
}

int vxMulti_Startup() {
    veskNetMsg_SetHandler(NETMSG_SABERENABLE, handleSaberEnable);
    veskNetMsg_SetHandler(NETMSG_SABERINFO, handleSaberInfo);
    veskNetMsg_SetHandler(NETMSG_WEAPONMESH, handleWeaponMesh);
    veskNetMsg_SetHandler(NETMSG_POVMODEL, handlePovModel);
    veskNetMsg_SetHandler(NETMSG_POVKEY, handlePovKey);
    veskNetMsg_SetHandler(NETMSG_HUDTARGET, handleHudTarget);
    veskNetMsg_SetHandler(NETMSG_BUBBLES, handleBubbles);
    veskNetMsg_SetHandler(NETMSG_PRINTTEXT, handleText);
    veskNetMsg_SetHandler(NETMSG_ENDLEVEL, handleEndLevel);
    veskNetMsg_SetHandler(NETMSG_PLAYERMODELREQ, handlePlayerModel);
    veskNetMsg_SetHandler(NETMSG_PLAYERMODEL, handlePlayerModel);
    veskNetMsg_SetHandler(NETMSG_SETTEAM, handleSetTeam);
    // The function pointer is copied now, so vxScreens_cur must be filled in before this runs, and
    // a later change there does not reach the message table.
    veskNetMsg_SetHandler(NETMSG_JOINSTATUS, vxScreens_cur.joinStatus);
    veskSave_SetHooks(writeRecords, beforeRecords, nullptr, writeBlock, readBlock);
    veskMulti_SetJoinHook(onJoin);
    veskWorld_SetChecksumCallback(vxPlayer_PersonalityChecksum);
    veskEvent_SetTask(VXMULTI_ANNOUNCE_TASK, announceTask, 0, EVENT_MODE_TIMERS);
    // Drops an announcement left from before, so that the new task has nothing stale to repeat.
    g_announce = Announcement{};
    return 1;
}

void vxMulti_Shutdown() {}

void vxMulti_SendSaberEnable(tThing* thing) {
    tNetWriter w;
    const tGamePlayerInfo* r = thing ? thing->gameInfo : nullptr;
    // The record is tested first, so that no message is begun when there is nothing to send.
    if (!r || !veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    veskNetMsg_PutU16(&w, (uint16_t)thing->index);
    veskNetMsg_PutF32(&w, r->hits.damage);
    veskNetMsg_PutF32(&w, r->hits.reach);
    veskNetMsg_PutF32(&w, r->hits.thirdValue);
    // Sent without the reliable mark, unlike the saber info, which passes 1.
    veskSync_End(&w, NETMSG_SABERENABLE, -1, NETMSG_MODE_ALL, 0);
}

void vxMulti_SendSaberInfo(tThing* thing) {
    const tGamePlayerInfo* r = thing ? thing->gameInfo : nullptr;
    if (!r ||
        (thing->type != THING_PLAYER && thing->type != THING_ACTOR && thing->type != THING_CORPSE))
        return;
    int table = 0, index = 0;
    tNetWriter w;
    if (!recordPlace(r, &table, &index) || !veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    veskNetMsg_PutU16(&w, (uint16_t)table);
    veskNetMsg_PutU16(&w, (uint16_t)index);
    veskNetMsg_PutI32(&w, thing->thingId);
    veskNetMsg_PutI32(&w, modelIndex(r->weaponMesh));
    veskNetMsg_PutI16(&w, (int16_t)r->twinkleMin);
    veskNetMsg_PutI16(&w, (int16_t)r->twinkleMax);
    veskNetMsg_PutF32(&w, r->bladeFullLength);
    // A blade of no width is no blade to the receiver.
    const bool blade = hasBlade(r) && r->blade.baseRadius != 0.0f;
    // The radius also tells the reader which form follows: 0 means that the blade fields are
    // absent. It must agree with the condition below or the length check fails.
    veskNetMsg_PutF32(&w, blade ? r->blade.baseRadius : 0.0f);
    if (blade) {
        veskNetMsg_PutF32(&w, r->blade.tipRadius);
        putName(&w, materialName(r->blade.sideFace));
        putName(&w, materialName(r->blade.tipFace));
        veskNetMsg_PutF32(&w, r->blade.length);
    }
    veskNetMsg_PutI32(&w, templateIndex(r->wallSparks));
    veskNetMsg_PutI32(&w, templateIndex(r->bloodSparks));
    veskNetMsg_PutI32(&w, templateIndex(r->saberSparks));
    for (int32_t f : r->superFlags) veskNetMsg_PutI16(&w, (int16_t)f);
    veskSync_End(&w, NETMSG_SABERINFO, -1, NETMSG_MODE_ALL, 1);
}

void vxMulti_SendPovModel(tGamePlayerInfo* record) {
    if (record < vxPlayer_aPlayerRecords ||
        record >= vxPlayer_aPlayerRecords + VXPLAYER_MAX_PLAYER_RECORDS)
        return;
    tNetWriter w;
    if (!veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    veskNetMsg_PutU32(&w, (uint32_t)(record - vxPlayer_aPlayerRecords));
    const int32_t model = modelIndex(record->povModel);
    veskNetMsg_PutI32(&w, model);
    // No tracks follow a model index of -1, which matches the early return in handlePovModel.
    if (model != -1 && record->povModel.puppet) veskSync_PutTracks(&w, record->povModel.puppet);
    veskSync_End(&w, NETMSG_POVMODEL, -1, NETMSG_MODE_ALL, 1);
}

void vxMulti_SendPovKey(tThing* thing, int keyframe, uint32_t flags, int priority) {
    // Its mode bit is never set: the message is never produced.
    constexpr uint32_t kModes = 0x2;
    tNetWriter w;
    if (!thing || !veskSync_Begin(&w, kModes)) return;
    veskNetMsg_PutU16(&w, (uint16_t)thing->index);
    veskNetMsg_PutU16(&w, (uint16_t)keyframe);
    veskNetMsg_PutI16(&w, (int16_t)priority);
    veskNetMsg_PutU32(&w, flags);
    veskSync_End(&w, NETMSG_POVKEY, -1, kModes, 1);
}

void vxMulti_SendHudTarget() {
    tNetWriter w;
    // Begun for the file mode alone: the target and the bubbles belong to the local player and are
    // written to saved games, not sent to other players.
    if (!veskSync_Begin(&w, NETMSG_MODE_FILE)) return;
    const tThing* t = vxHud_GetTarget();
    int colors[3] = {};
    vxHud_GetTargetColors(colors);
    veskNetMsg_PutI16(&w, t ? 1 : 0);
    veskNetMsg_PutI16(&w, t ? (int16_t)t->index : (int16_t)-1);
    for (int c : colors) veskNetMsg_PutI16(&w, (int16_t)c);
    veskSync_End(&w, NETMSG_HUDTARGET, -1, NETMSG_MODE_FILE, 1);
}

void vxMulti_SendBubbles() {
    tNetWriter w;
    if (!veskSync_Begin(&w, NETMSG_MODE_FILE)) return;
    veskSync_PutVec(&w, vxPlayer_waggle.amplitude);
    veskNetMsg_PutF32(&w, vxPlayer_waggle.speed);
    // Entries of freed things, or of things that lost their bubble, are
    // no bubbles any more (the search drops them too).
    const tBubble* used[VXBUBBLE_MAX];
    int n = 0;
    for (const tBubble& b : vxBubble_aBubbles)
        if (b.thing && b.thing->type != THING_FREE && (b.thing->gameFlags & GAMEF_BUBBLE))
            used[n++] = &b;
    // The count stands before the entries and fixes the message's length for the reader, so the
    // live bubbles are collected first and written afterwards.
    veskNetMsg_PutI16(&w, (int16_t)n);
    for (int i = 0; i < n; ++i) {
        veskNetMsg_PutI32(&w, used[i]->thing->thingId);
        veskNetMsg_PutI32(&w, used[i]->type);
        veskNetMsg_PutF32(&w, used[i]->radius2);
    }
    const tThing* local = veskPlayer_GetLocalThing();
    const tGamePlayerInfo* r = local ? local->gameInfo : nullptr;
    veskNetMsg_PutI16(&w, r ? (int16_t)r->inBubble : 0);
    veskNetMsg_PutI32(&w, r ? r->bubbleType : 0);
    veskNetMsg_PutF32(&w, r ? r->bubbleDist2 : 0.0f);
    veskSync_End(&w, NETMSG_BUBBLES, -1, NETMSG_MODE_FILE, 1);
}

void vxMulti_SendText(uint32_t number, int slot) {
    int target = -1;
    // -1 addresses everyone. A slot outside the range, not active or without a network id gets
    // nothing, and the message is not even begun.
    if (slot != -1) {
        if (slot < 0 || slot >= slotCount()) return;
        const tPlayerInfo& p = veskPlayer_aSlots[slot];
        if (!(p.flags & PLAYERSLOT_ACTIVE) || !p.netId) return;
        target = (int)p.netId;
    }
    tNetWriter w;
    if (!veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    veskNetMsg_PutU32(&w, number);
    veskSync_End(&w, NETMSG_PRINTTEXT, target, NETMSG_MODE_ALL, 1);
}

void vxMulti_EndLevel() {
    sendEndLevel();
    // The sender schedules its own end with the same delay that receivers use when the message
    // arrives.
    veskMulti_SetGameEnd(veskTime_gameMs + VXMULTI_END_MS, GAMEEND_ADVANCE);
}

void vxMulti_AnnounceModel(tThing* thing, const char* model, const char* soundClass,
                           const char* sideMaterial, const char* tipMaterial, int value) {
    if (!thing) return;
    Announcement& a = g_announce;
    a.thingId = thing->thingId;
    copyName(a.model, model);
    copyName(a.soundClass, soundClass);
    copyName(a.side, sideMaterial);
    copyName(a.tip, tipMaterial);
    a.value = value;
    // Raised before the request goes out, so that clearing it on the answer cannot be undone here.
    a.pending = 1;
    const uint32_t payload[4] = {};
    // Each repeat passes through this function again and sets the next timer, so the chain runs on
    // until vxMulti_Reannounce finds nothing pending.
    veskEvent_AddTimer(VXMULTI_ANNOUNCE_TASK, payload, (int32_t)VXMULTI_ANNOUNCE_MS);
    PlayerModel m{};
    m.thingId = a.thingId;
    memcpy(m.model, a.model, kNameSize);
    memcpy(m.soundClass, a.soundClass, kNameSize);
    memcpy(m.side, a.side, kNameSize);
    memcpy(m.tip, a.tip, kNameSize);
    m.value = (int16_t)value;
    // The host has nobody to ask and settles its own request at once. A client sends it to the
    // host without the reliable mark, since the timer makes up for a lost one.
    if (hosting())
        applyPlayerModel(NETMSG_PLAYERMODELREQ, m);
    else
        sendPlayerModel(NETMSG_PLAYERMODELREQ, m, (int)veskNetMsg_hostId, 0);
}

void vxMulti_SendPlayerModel(tThing* thing, int value) {
    if (!thing) return;
    PlayerModel m;
    // Describes what the thing shows now, as opposed to an announcement, which carries the names
    // that are wanted.
    fillPlayerModel(&m, thing, value);
    sendPlayerModel(NETMSG_PLAYERMODEL, m, -1, 1);
}

void vxMulti_SendWeaponMesh(tThing* thing) {
    const tGamePlayerInfo* r = thing ? thing->gameInfo : nullptr;
    tNetWriter w;
    if (!r || !veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    veskNetMsg_PutI32(&w, thing->thingId);
    veskNetMsg_PutI32(&w, modelIndex(r->weaponMesh));
    veskNetMsg_PutI16(&w, (int16_t)r->twinkleMin);
    veskNetMsg_PutI16(&w, (int16_t)r->twinkleMax);
    veskSync_End(&w, NETMSG_WEAPONMESH, -1, NETMSG_MODE_ALL, 1);
}

void vxMulti_RequestTeam(int team) {
    const int slot = players()->localSlot;
    const int row = vxPlayer_GetCharacterPersonality();
    // A client changes nothing itself: it only asks, and its team and model change when the host's
    // messages come back.
    if (hosting()) {
        applyTeam(slot, team, row);
        return;
    }
    tNetWriter w;
    if (!veskSync_Begin(&w, NETMSG_MODE_ALL)) return;
    veskNetMsg_PutI16(&w, (int16_t)slot);
    veskNetMsg_PutI16(&w, (int16_t)team);
    veskNetMsg_PutI16(&w, (int16_t)row);
    veskSync_End(&w, NETMSG_SETTEAM, (int)veskNetMsg_hostId, NETMSG_MODE_ALL, 1);
}

void vxMulti_Reannounce() {
    // A copy is required: vxMulti_AnnounceModel writes into g_announce through copyName, which
    // zeroes the field first. Passing g_announce's own names would erase them before they are
    // copied.
    const Announcement a = g_announce;
    if (!a.pending) return;
    tThing* t = veskThing_GetById(a.thingId);
    // With the thing gone no new timer is set, so the repeats end here.
    if (!t) return;
    vxMulti_AnnounceModel(t, a.model, a.soundClass, a.side, a.tip, a.value);
}

int vxMulti_IsAnnouncePending() {
    return g_announce.pending;
}

void vxMulti_StartLevel() {
    tThing* local = veskPlayer_GetLocalThing();
    // A single-player game announces nothing, as there is no host to settle the model.
    if (!local || !multiplayer()) return;
    char model[kNameSize], soundClass[kNameSize], side[kNameSize], tip[kNameSize];
    // When no character can be had, the default figure and sound are used with a green blade, so
    // the player is never announced without a model.
    if (!vxPlayer_GetCharacter(nullptr, model, soundClass, side, tip)) {
        copyName(model, vxMulti_defaultModel);
        copyName(soundClass, vxMulti_defaultSoundClass);
        copyName(side, "sabergreen1.mat");
        copyName(tip, "sabergreen0.mat");
    }
    vxMulti_AnnounceModel(local, model, soundClass, side, tip, vxPlayer_GetCharacterPersonality());
}
