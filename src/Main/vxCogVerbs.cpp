// The game's script verbs: game flags, the level end, texts by number and
// the script string buffer, view models and weapon meshes, blades, the HUD
// target, super flags, cut-scenes, personalities and bubbles. Verbs pop
// their arguments last first; the ones that change what the other machines
// of a network game see tell them under the script system's sync test.
#include "Main/vxCogVerbs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskMain.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdString.h"
#include "Main/vxBubble.h"
#include "Main/vxDevConsole.h"
#include "Main/vxGame.h"
#include "Main/vxHud.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxMulti.h"
#include "Main/vxPlayer.h"
#include "Main/vxRes.h"
#include "Main/vxSaber.h"
#include "Main/vxStrings.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"
#include "Render/gfxPolyline.h"

// Script verbs are registered as one table; each pops its arguments from the calling cog, acts on
// the game and pushes its result, if it has one. Texts by number come from the episode's table
// here, with the game's general strings behind it. The string verbs build up one shared buffer
// that lasts across calls until it is cleared. The index of the cut-scene cog is kept between its
// begin and end verbs so that the game can send it an escape. Start-up must follow the creation of
// the script globals.
tStrTable vxCogVerbs_strings;

namespace {

// One more than the text limit, for the closing zero.
constexpr int kBufferSize = VXCOGVERBS_BUFFER_CHARS + 1;
constexpr int kMsgEscaped = 42;
// Destinations that are no thing: this machine, and this machine and
// everyone.
constexpr int kHere = -1;
constexpr int kEveryone = -3;
// Actor flags the verbs set.
constexpr uint32_t kActorInvulnerable = 0x8;
constexpr uint32_t kActorHudHidden = 0x800000;
// What the saber's set-up announces with its blade: the model stays.
constexpr int kKeepModel = 1000;

// Set by start-up and cleared by shutdown.
int g_started = 0;

// The engine's local-player verb, which "vxgetlocalplayer" shares.
tCogVerbFunc g_localPlayer = nullptr;

// The text is zero-terminated at g_bufferLength after each change, so it can be read at any time.
char16_t g_buffer[kBufferSize];
int g_bufferLength = 0;

// The cut-scene cog by its index, so that nothing reaches a freed cog.
int32_t g_cutsceneCog = -1;

const tPlayerValues& players() {
    return *veskServices_Players();
}

// Takes null, so verbs can look up the record of a popped thing without testing it first.
tGamePlayerInfo* recordOf(tThing* t) {
    return t ? t->gameInfo : nullptr;
}

bool isPlayer(const tThing* t) {
    return t && t->type == THING_PLAYER;
}

bool isPlayerOrActor(const tThing* t) {
    return t && (t->type == THING_PLAYER || t->type == THING_ACTOR);
}

// A destination or sender argument: a thing becomes its player slot
// (-1 when it is none), a negative code stays.
int popSlot(tCog* cog) {
    // Codes such as -1 and -3 pass through unchanged. A thing that is no player also becomes -1,
    // which as a destination means this machine.
    const int32_t v = veskCogVM_PopInt(cog);
    return v < 0 ? v : veskPlayer_GetSlotByThingIndex(v);
}

bool isShownHere(int slot) {
    return slot == kHere || slot == kEveryone || slot == players().localSlot;
}

// Another player that a message can reach.
bool isOtherPlayer(int slot) {
    // The range tests come before the slot is read, so a number from a script cannot index past
    // the table.
    return slot >= 0 && slot != players().localSlot && slot < players().numSlots &&
           slot < VESKPLAYER_MAX_SLOTS && (veskPlayer_aSlots[slot].flags & PLAYERSLOT_ACTIVE);
}

// Callers change the thing first and queue it afterwards; nothing is queued when the cog does not
// sync.
void queueState(tCog* cog, tThing* t) {
    if (veskCog_Syncs(cog)) veskThing_QueueSync(t, THINGSYNC_STATE);
}

// ---- Game flags and the level end -----------------------------------------

void verbGetLocalPlayer(tCog* cog) {
    // The engine's verb pushes the result itself; without it -1 keeps the script's stack in step.
    if (g_localPlayer)
        g_localPlayer(cog);
    else
        veskCogVM_PushInt(cog, -1);
}

void verbSetFlags(tCog* cog) {
    const uint32_t flags = (uint32_t)veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !flags) return;
    const uint32_t before = t->gameFlags;
    t->gameFlags |= flags;
    // Setting a flag that is already set changes nothing and so costs no network message.
    if (t->gameFlags != before) queueState(cog, t);
}

void verbGetFlags(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? (int32_t)t->gameFlags : 0);
}

void verbClearFlags(tCog* cog) {
    const uint32_t flags = (uint32_t)veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    const uint32_t before = t->gameFlags;
    t->gameFlags &= ~flags;
    // As with setting, clearing flags that were not set queues nothing.
    if (t->gameFlags != before) queueState(cog, t);
}

void verbEndLevel(tCog* cog) {
    const int32_t success = veskCogVM_PopInt(cog);
    // In a network game only the host ends the level; on the other machines the verb has no
    // effect, and the success value is not used.
    if (!players().multiplayer)
        vxMode_EndLevel(success != 0);
    else if (players().isHost)
        vxMulti_EndLevel();
}

// ---- Texts by number --------------------------------------------------------

void printText(tCog* cog, int slot, int32_t number) {
    // Showing and sending are separate: code -3 does both, -1 only shows, and another player's
    // slot only sends. The number is sent, not the text, so each machine looks it up in its own
    // strings.
    if (isShownHere(slot)) vxDevConsole_AddMessage(vxCogVerbs_GetString(number));
    if (!veskCog_Syncs(cog)) return;
    if (slot == kEveryone)
        vxMulti_SendText((uint32_t)number, -1);
    else if (isOtherPlayer(slot))
        vxMulti_SendText((uint32_t)number, slot);
}

void verbPrintUniString(tCog* cog) {
    const int32_t number = veskCogVM_PopInt(cog);
    // The number is popped in a statement of its own because C++ does not fix the order in which
    // call arguments are evaluated.
    printText(cog, popSlot(cog), number);
}

void verbPrintUniVoice(tCog* cog) {
    const int32_t number = veskCogVM_PopInt(cog);
    const int slot = popSlot(cog);
    // Both arguments are popped before the option is tested, so turning subtitles off leaves the
    // stack the same.
    if (vxMain_playerOptions.fullSubtitles) printText(cog, slot, number);
}

// ---- View model, weapon mesh and blade ------------------------------------

void verbSetPovModel(tCog* cog) {
    tModel* model = veskCogVM_PopModel(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // Things without a player record have no view model to set.
    if (isPlayerOrActor(t) && recordOf(t)) vxPlayer_SetPovModel(recordOf(t), model);
}

// The view model's puppet of a player or actor, or none.
tPuppet* povPuppet(tThing* t) {
    tGamePlayerInfo* r = isPlayerOrActor(t) ? recordOf(t) : nullptr;
    return r ? r->povModel.puppet : nullptr;
}

void verbPlayPovKey(tCog* cog) {
    const uint32_t flags = (uint32_t)veskCogVM_PopInt(cog);
    const int32_t priority = veskCogVM_PopInt(cog);
    tKeyframe* key = veskCogVM_PopKeyframe(cog);
    tPuppet* puppet = povPuppet(veskCogVM_PopThing(cog));
    // The key gets two priorities, the script's and one two higher: 1 gives 1 and 3. A missing
    // puppet or key gives track -1.
    const int track = puppet && key
                          ? veskPuppet_PlayKey(puppet, key, priority, priority + 2, flags, nullptr)
                          : -1;
    veskCogVM_PushInt(cog, track);
}

void verbStopPovKey(tCog* cog) {
    const float fade = veskCogVM_PopFlex(cog);
    const int32_t track = veskCogVM_PopInt(cog);
    tPuppet* puppet = povPuppet(veskCogVM_PopThing(cog));
    // The track comes from the script; only 0 to 3 reach the puppet, so the -1 of a failed play is
    // ignored.
    if (puppet && track >= 0 && track <= 3) veskPuppet_StopKey(puppet, track, fade);
}

void verbSetWeaponMesh(tCog* cog) {
    tModel* model = veskCogVM_PopModel(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    // A thing with no record is given one here, so things other than the player can carry a weapon
    // mesh.
    tGamePlayerInfo* r = recordOf(t) ? recordOf(t) : vxPlayer_AttachRecord(t);
    // Drawn at one joint, the mesh must be the model's one mesh.
    if (!r || !model || model->numGeosets != 1 || model->geosets[0].numMeshes != 1) return;
    vxPlayer_SetWeaponMesh(r, model);
    if (veskCog_Syncs(cog)) vxMulti_SendWeaponMesh(t);
}

void verbEnableSaber(tCog* cog) {
    const float third = veskCogVM_PopFlex(cog);
    const float reach = veskCogVM_PopFlex(cog);
    const float damage = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // Only players pass; the blades of AI actors are switched on by their instincts, not through
    // this verb.
    if (!isPlayer(t) || !recordOf(t)) return;
    vxSaber_Enable(t, damage, reach, third);
    if (players().netMode) vxMulti_SendSaberEnable(t);
}

void verbDisableSaber(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    // No record is asked for here, unlike in the enabling verb.
    if (isPlayer(t)) vxSaber_Disable(t);
}

void verbSetSaberInfo(tCog* cog) {
    // Nine arguments in reverse: the script gives the thing, side and tip materials, base radius,
    // tip radius, length, then wall, blood and saber sparks.
    tTemplate* saberSparks = veskCogVM_PopTemplate(cog);
    tTemplate* bloodSparks = veskCogVM_PopTemplate(cog);
    tTemplate* wallSparks = veskCogVM_PopTemplate(cog);
    const float length = veskCogVM_PopFlex(cog);
    const float tipRadius = veskCogVM_PopFlex(cog);
    const float baseRadius = veskCogVM_PopFlex(cog);
    const tMaterial* tip = veskCogVM_PopMaterial(cog);
    const tMaterial* side = veskCogVM_PopMaterial(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!recordOf(t)) return;
    // A missing material fails the blade's load, which leaves it without one.
    vxSaber_Setup(t, side ? side->name : "", tip ? tip->name : "", baseRadius, tipRadius, length,
                  wallSparks, bloodSparks, saberSparks);
    if (!veskCog_Syncs(cog)) return;
    // The model message goes out ahead of the blade's, with the number that tells the receiver to
    // keep the model it has.
    vxMulti_SendPlayerModel(t, kKeepModel);
    vxMulti_SendSaberInfo(t);
}

void verbGetSaberSideMat(tCog* cog) {
    tGamePlayerInfo* r = recordOf(veskCogVM_PopThing(cog));
    if (!r) return;
    // The side material counts only while the blade has something to show; otherwise the script
    // gets -1.
    const tMaterial* m = r->bladeRender.shown.any ? r->blade.sideFace.material : nullptr;
    veskCogVM_PushInt(cog, m ? m->index : -1);
}

void verbSetPersuasionInfo(tCog* cog) {
    // The maximum is the script's last argument and so comes off first.
    const int32_t maximum = veskCogVM_PopInt(cog);
    const int32_t minimum = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    tGamePlayerInfo* r = recordOf(t);
    if (!r) return;
    r->twinkleMin = minimum;
    r->twinkleMax = maximum;
    if (veskCog_Syncs(cog)) vxMulti_SendWeaponMesh(t);
}

// ---- The player's thing ---------------------------------------------------

void verbSetForceSpeed(tCog* cog) {
    const float value = veskCogVM_PopFlex(cog);
    // Acts on the local player alone; the verb takes no thing.
    if (tThing* local = veskPlayer_GetLocalThing()) local->typeInfo.actor.extraSpeed = value;
}

void verbSetInvis(tCog* cog) {
    const int32_t on = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    // Only the drawn mode changes. The thing's own geometryMode stays untouched, which is what
    // lets a value of 0 or less bring the old look back.
    t->render.drawGeometryMode = on > 0 ? 1 : t->render.geometryMode;
    queueState(cog, t);
}

void verbSetInvulnerable(tCog* cog) {
    const int32_t on = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // Only an actor's block has actor flags.
    if (!isPlayerOrActor(t)) return;
    // Zero and negative values both clear the flag.
    if (on > 0)
        t->typeInfo.actor.typeFlags |= kActorInvulnerable;
    else
        t->typeInfo.actor.typeFlags &= ~kActorInvulnerable;
    queueState(cog, t);
}

void verbSyncForcePowers(tCog*) {
    // Applies the present rank again, with the rules for single or network play.
    vxPlayer_ApplyForceRank(vxPlayer_GetRank(), players().multiplayer);
}

void verbSetWaggle(tCog* cog) {
    const float speed = veskCogVM_PopFlex(cog);
    float v[3];
    veskCogVM_PopVector(cog, v);
    tThing* t = veskCogVM_PopThing(cog);
    const tVector3 amplitude = {v[0], v[1], v[2]};
    // The speed comes off first, then the three amplitudes, then the thing.
    if (isPlayer(t)) vxPlayer_SetWaggle(t, &amplitude, speed);
}

// The super flags of the local player's record: bits 1, 2 and 4.
tGamePlayerInfo* localRecord() {
    return recordOf(veskPlayer_GetLocalThing());
}

void changeSuperFlags(tCog* cog, int32_t value) {
    // Popped before the record is looked up, so the stack stays right when there is no local
    // player.
    const int32_t bits = veskCogVM_PopInt(cog);
    tGamePlayerInfo* r = localRecord();
    if (!r) return;
    // Bit i stands for entry i: a value of 5, bits 1 and 4, changes entries 0 and 2 and leaves
    // entry 1 alone.
    for (int i = 0; i < 3; ++i)
        if (bits & (1 << i)) r->superFlags[i] = value;
}

void verbSetSuperFlags(tCog* cog) {
    changeSuperFlags(cog, 1);
}

void verbClearSuperFlags(tCog* cog) {
    changeSuperFlags(cog, 0);
}

void verbGetSuperFlags(tCog* cog) {
    const tGamePlayerInfo* r = localRecord();
    int32_t bits = 0;
    // The reverse of the setting loop: entries 0 and 2 set give 5. Without a record the result is
    // 0.
    for (int i = 0; r && i < 3; ++i)
        if (r->superFlags[i]) bits |= 1 << i;
    veskCogVM_PushInt(cog, bits);
}

// ---- HUD target -----------------------------------------------------------

void verbSetTarget(tCog* cog) {
    vxHud_SetTarget(veskCogVM_PopThing(cog));
}

void verbEndTarget(tCog*) {
    vxHud_ClearTarget();
}

void verbSetTargetColors(tCog* cog) {
    const int32_t c3 = veskCogVM_PopInt(cog);
    const int32_t c2 = veskCogVM_PopInt(cog);
    const int32_t c1 = veskCogVM_PopInt(cog);
    // Passed on in the order they were popped, so the script's last colour is the first argument
    // here.
    vxHud_SetTargetColors(c3, c2, c1);
}

// ---- The script string buffer ---------------------------------------------

// A piece is dropped whole when the buffer cannot take all of it.
void append(const char16_t* piece) {
    const int n = stdString_WideLength(piece);
    // The closing zero is not counted, because the array has one place more than the limit. A
    // dropped piece leaves the earlier text intact, and a shorter one may still fit later.
    if (g_bufferLength + n > VXCOGVERBS_BUFFER_CHARS) return;
    for (int i = 0; i < n; ++i) g_buffer[g_bufferLength++] = piece[i];
    g_buffer[g_bufferLength] = 0;
}

template <typename... A> void appendFormatted(const char16_t* format, A... args) {
    // As large as the whole buffer, so a piece that fills an empty buffer still fits here.
    char16_t piece[kBufferSize];
    stdString_WideFormat(piece, kBufferSize, format, args...);
    append(piece);
}

// The script's format when it holds exactly one conversion of one of the
// letters, else the default: a format never comes from data unchecked.
const char16_t* scriptFormat(const char* format, const char* letters, char16_t* out, int size,
                             const char16_t* fallback) {
    // The result is either out or the fallback, so out must live until the text is formatted.
    if (!format || !stdString_CharToWide(out, format, size)) return fallback;
    // Cut short, it is not the script's format.
    if (stdString_WideLength(out) != (int)strlen(format)) return fallback;
    // The letters are tried one at a time: "%5d" matches d and is used, while "%s" matches no
    // number letter and gives way to the default, so it cannot read a number as a pointer.
    for (const char* l = letters; *l; ++l) {
        const char one[2] = {*l, 0};
        if (stdString_WideFormatMatches(out, one)) return out;
    }
    return fallback;
}

void verbStringClear(tCog*) {
    g_bufferLength = 0;
    // The length and the first character go together, or a reader would still see the old text.
    g_buffer[0] = 0;
}

void verbStringConcatSpace(tCog*) {
    append(u" ");
}

void verbStringConcatUniString(tCog* cog) {
    // The text is an argument and never the format, so a percent sign in it is copied as it is.
    appendFormatted(u"%s", vxCogVerbs_GetString(veskCogVM_PopInt(cog)));
}

void verbStringConcatAsciiString(tCog* cog) {
    // Script strings are narrow, hence the capital S; a null string adds nothing.
    if (const char* text = veskCogVM_PopString(cog)) appendFormatted(u"%S", text);
}

void verbStringConcatPlayerName(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    // A thing that is no player adds nothing.
    if (const tPlayerInfo* p = veskPlayer_GetInfo(t)) appendFormatted(u"%s", p->name);
}

// A number in the default format, or in the script's when it gives one
// that holds a conversion of the number's kind.
template <auto Pop, typename Passed>
void concatNumber(tCog* cog, bool formatted, const char* letters, const char16_t* fallback) {
    // The format is the script's last argument, so it must come off before the number.
    const char* format = formatted ? veskCogVM_PopString(cog) : nullptr;
    // Passed is int or double, the types that the accepted letters read from a variable argument
    // list.
    const Passed value = (Passed)Pop(cog);
    char16_t wide[256];
    appendFormatted(scriptFormat(format, letters, wide, 256, fallback), value);
}
constexpr char kIntLetters[] = "diuxXoc";
constexpr char kFlexLetters[] = "fFeEgGaA";

void verbStringConcatInt(tCog* cog) {
    concatNumber<veskCogVM_PopInt, int>(cog, false, kIntLetters, u"%d");
}

void verbStringConcatFormattedInt(tCog* cog) {
    concatNumber<veskCogVM_PopInt, int>(cog, true, kIntLetters, u"%d");
}

void verbStringConcatFlex(tCog* cog) {
    concatNumber<veskCogVM_PopFlex, double>(cog, false, kFlexLetters, u"%f");
}

void verbStringConcatFormattedFlex(tCog* cog) {
    concatNumber<veskCogVM_PopFlex, double>(cog, true, kFlexLetters, u"%f");
}

void verbStringConcatVector(tCog* cog) {
    float v[3];
    // A failed pop leaves v unfit to print, so a fixed marker goes into the text instead.
    if (veskCogVM_PopVector(cog, v))
        appendFormatted(u"<%f %f %f>", (double)v[0], (double)v[1], (double)v[2]);
    else
        append(u"<Bad Vector>");
}

void verbStringOutput(tCog* cog) {
    // The sender is the last argument, so it is popped before the destination.
    const int sender = popSlot(cog);
    const int slot = popSlot(cog);
    if (isShownHere(slot)) vxDevConsole_AddMessage(g_buffer);
    // The local slot and code -1 stop here, since the line has already been shown. The buffer
    // keeps its text after sending.
    if (!veskCog_Syncs(cog) || (slot != kEveryone && !isOtherPlayer(slot))) return;
    // A chat line: the first 127 characters, narrowed.
    char line[VXCOGVERBS_BUFFER_CHARS];
    stdString_WideToChar(line, g_buffer, (int)sizeof line);
    veskMulti_SendChat(line, slot == kEveryone ? -1 : slot, sender);
}

// ---- Options, force choice and cut-scenes -----------------------------------

void verbGetSaberCam(tCog* cog) {
    veskCogVM_PushInt(cog, vxMain_playerOptions.saberCam);
}

void verbGetChoice(tCog* cog) {
    // The choice is kept in an inventory bin of the local player, so it is read like any other bin
    // value.
    veskCogVM_PushInt(cog, (int32_t)veskPlayer_GetBinValue(VXFORCE_BIN_CHOICE));
}

void setHudHidden(bool hidden) {
    tThing* local = veskPlayer_GetLocalThing();
    // With no local player there is nothing to hide, and the cut-scene itself goes on.
    if (!local) return;
    if (hidden)
        local->typeInfo.actor.typeFlags |= kActorHudHidden;
    else
        local->typeInfo.actor.typeFlags &= ~kActorHudHidden;
}

void verbBeginCutscene(tCog* cog) {
    // The cog that runs the verb becomes the one to receive an escape; a later begin replaces it.
    g_cutsceneCog = cog->index;
    setHudHidden(true);
}

void verbEndCutscene(tCog*) {
    // Any cog may end the cut-scene; the caller is not compared with the one that began it.
    g_cutsceneCog = -1;
    setHudHidden(false);
}

void verbStartupCutscene(tCog* cog) {
    const char* movie = veskCogVM_PopString(cog);
    if (movie) vxMode_SetOpeningCutscene(movie);
}

void verbGetMultiParam(tCog* cog) {
    const int32_t index = veskCogVM_PopInt(cog);
    // An index outside the table gives 0 instead of reading past it.
    veskCogVM_PushFlex(cog, index >= 0 && index < VXPLAYER_NUM_PARAMS
                                ? vxPlayer_personality.aParams[index]
                                : 0.0f);
}

void verbInsideNerra(tCog* cog) {
    // The answer is always 0, and the verb pops nothing.
    veskCogVM_PushInt(cog, 0);
}

// ---- Bubbles ----------------------------------------------------------------

// The thing's first bubble entry, or none.
tBubble* bubbleOf(const tThing* t) {
    if (!t) return nullptr;
    for (tBubble& b : vxBubble_aBubbles)
        if (b.thing == t) return &b;
    return nullptr;
}

int32_t bubbleThingIndex(int entry) {
    // A walk returns only entries that hold a thing, so anything but -1 can be followed without a
    // further test.
    return entry >= 0 ? (int32_t)vxBubble_aBubbles[entry].thing->index : -1;
}

void verbCreateBubble(tCog* cog) {
    const int32_t type = veskCogVM_PopInt(cog);
    const float radius = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // Squaring would turn a radius of -2 into a valid 4, so the sign is tested here. A refused
    // call leaves the thing's present bubble in place.
    if (t && radius > 0.0f) vxBubble_Create(t, radius, type);
}

void verbDestroyBubble(tCog* cog) {
    vxBubble_Destroy(veskCogVM_PopThing(cog));
}

void verbGetBubbleDistance(tCog* cog) {
    // Two answers mean no distance: a million for a thing outside every bubble, and -1 for no
    // thing at all.
    constexpr float kNone = 1000000.0f;
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) {
        veskCogVM_PushFlex(cog, -1.0f);
        return;
    }
    // The local player's is the state its tick stored.
    float d2 = 0.0f;
    int found;
    // The stored state agrees with the enter and exit messages already sent, and saves a search of
    // the table. Other things have no such state and are searched for now.
    if (t == veskPlayer_GetLocalThing() && recordOf(t)) {
        found = recordOf(t)->inBubble;
        d2 = recordOf(t)->bubbleDist2;
    } else {
        found = vxBubble_FindNearest(t, nullptr, nullptr, &d2);
    }
    veskCogVM_PushFlex(cog, found ? std::sqrt(d2) : kNone);
}

void verbThingInBubble(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    tThing* bubble = nullptr;
    // The search may also drop stale entries, so even this question can change the table.
    if (t && !vxBubble_FindNearest(t, nullptr, &bubble, nullptr)) bubble = nullptr;
    veskCogVM_PushInt(cog, bubble ? (int32_t)bubble->index : -1);
}

void verbGetFirstBubble(tCog* cog) {
    veskCogVM_PushInt(cog, bubbleThingIndex(vxBubble_GetFirst()));
}

void verbGetNextBubble(tCog* cog) {
    veskCogVM_PushInt(cog, bubbleThingIndex(vxBubble_GetNext()));
}

void verbGetBubbleType(tCog* cog) {
    const tBubble* b = bubbleOf(veskCogVM_PopThing(cog));
    // -1 means no bubble. The entry asked about is the thing's own, not one it stands in.
    veskCogVM_PushInt(cog, b ? b->type : -1);
}

void verbGetBubbleRadius(tCog* cog) {
    const tBubble* b = bubbleOf(veskCogVM_PopThing(cog));
    // The table holds the square, so a stored 9 gives the script 3.
    veskCogVM_PushFlex(cog, b ? std::sqrt(b->radius2) : 0.0f);
}

void verbSetBubbleType(tCog* cog) {
    const int32_t type = veskCogVM_PopInt(cog);
    // The type changes in place; the local player's next tick sees it and sends exit and enter if
    // that bubble is still the nearest.
    if (tBubble* b = bubbleOf(veskCogVM_PopThing(cog))) b->type = type;
}

void verbSetBubbleRadius(tCog* cog) {
    const float radius = veskCogVM_PopFlex(cog);
    // Squared like a new bubble's, as the search compares squares. A thing without a bubble is not
    // given one.
    if (tBubble* b = bubbleOf(veskCogVM_PopThing(cog))) b->radius2 = radius * radius;
}

// ---- The game view ----------------------------------------------------------

void verbScreenshot(tCog*) {
    vxGame_Screenshot();
}

void verbGetOpenFrames(tCog* cog) {
    // Pushes the game's running frame count.
    veskCogVM_PushInt(cog, (int32_t)vxGame_numFrames);
}

// The table's order fixes the verbs' ids.
const tCogVerb kVerbs[] = {
    {"vxgetlocalplayer", verbGetLocalPlayer},
    {"vxsetflags", verbSetFlags},
    {"vxgetflags", verbGetFlags},
    {"vxclearflags", verbClearFlags},
    {"vxendlevel", verbEndLevel},
    {"vxprintunistring", verbPrintUniString},
    {"vxprintunivoice", verbPrintUniVoice},
    {"vxsetpovmodel", verbSetPovModel},
    {"vxplaypovkey", verbPlayPovKey},
    {"vxstoppovkey", verbStopPovKey},
    {"vxsetweaponmesh", verbSetWeaponMesh},
    {"vxenablesaber", verbEnableSaber},
    {"vxdisablesaber", verbDisableSaber},
    {"vxsetsaberinfo", verbSetSaberInfo},
    {"vxgetsabersidemat", verbGetSaberSideMat},
    {"vxsetpersuasioninfo", verbSetPersuasionInfo},
    {"vxsetforcespeed", verbSetForceSpeed},
    {"vxsetinvis", verbSetInvis},
    {"vxsetinvulnerable", verbSetInvulnerable},
    {"vxsyncforcepowers", verbSyncForcePowers},
    {"vxsetwaggle", verbSetWaggle},
    {"vxsetsuperflags", verbSetSuperFlags},
    {"vxclearsuperflags", verbClearSuperFlags},
    {"vxgetsuperflags", verbGetSuperFlags},
    {"vxsettarget", verbSetTarget},
    {"vxendtarget", verbEndTarget},
    {"vxsettargetcolors", verbSetTargetColors},
    {"vxstringclear", verbStringClear},
    {"vxstringconcatspace", verbStringConcatSpace},
    {"vxstringconcatunistring", verbStringConcatUniString},
    {"vxstringconcatasciistring", verbStringConcatAsciiString},
    {"vxstringconcatplayername", verbStringConcatPlayerName},
    {"vxstringconcatint", verbStringConcatInt},
    {"vxstringconcatformattedint", verbStringConcatFormattedInt},
    {"vxstringconcatflex", verbStringConcatFlex},
    {"vxstringconcatformattedflex", verbStringConcatFormattedFlex},
    {"vxstringconcatvector", verbStringConcatVector},
    {"vxstringoutput", verbStringOutput},
    {"vxgetsabercam", verbGetSaberCam},
    {"vxgetchoice", verbGetChoice},
    {"vxbegincutscene", verbBeginCutscene},
    {"vxendcutscene", verbEndCutscene},
    {"vxstartupcutscene", verbStartupCutscene},
    {"vxgetmultiparam", verbGetMultiParam},
    {"insidenerra", verbInsideNerra},
    {"vxcreatebubble", verbCreateBubble},
    {"vxdestroybubble", verbDestroyBubble},
    {"vxgetbubbledistance", verbGetBubbleDistance},
    {"vxthinginbubble", verbThingInBubble},
    {"vxgetfirstbubble", verbGetFirstBubble},
    {"vxgetnextbubble", verbGetNextBubble},
    {"vxgetbubbletype", verbGetBubbleType},
    {"vxgetbubbleradius", verbGetBubbleRadius},
    {"vxsetbubbletype", verbSetBubbleType},
    {"vxsetbubbleradius", verbSetBubbleRadius},
    {"vxscreenshot", verbScreenshot},
    {"vxgetopenframes", verbGetOpenFrames},
};
// A verb added or removed must change this number as well, a reminder that a place in the table is
// an id.
static_assert(sizeof kVerbs / sizeof kVerbs[0] == 57);

} // namespace

int vxCogVerbs_Startup() {
    tCogSymbolTable* globals = veskCog_pGlobals;
    if (!globals) return 0;
    const tCogSymbol* local = veskCogParse_FindSymbol(globals, "getlocalplayerthing");
    // The symbol's value is the verb's id in the script system; without the symbol the shared verb
    // answers -1.
    g_localPlayer = local ? veskCog_GetVerb(local->value.i) : nullptr;
    veskCog_RegisterIntSymbol(globals, VXBUBBLE_MSG_ENTER, "enterbubble");
    veskCog_RegisterIntSymbol(globals, VXBUBBLE_MSG_EXIT, "exitbubble");
    veskCog_RegisterVerbs(globals, kVerbs);
    // The clearing verb does not use its cog, so null will do here.
    verbStringClear(nullptr);
    g_cutsceneCog = -1;
    g_started = 1;
    return 1;
}

void vxCogVerbs_Shutdown() {
    // The shared pointer must let go before the table is freed, or later lookups would read freed
    // memory. A table set by someone else is left alone.
    if (vxStrings_pScriptTable == &vxCogVerbs_strings) vxStrings_pScriptTable = nullptr;
    stdStrTable_Free(&vxCogVerbs_strings);
    g_localPlayer = nullptr;
    g_cutsceneCog = -1;
    g_started = 0;
}

int vxCogVerbs_LoadStrings() {
    // Repeated loads are allowed: the old table is unhooked and freed first, so no text pointer
    // taken from it may be kept across this call.
    if (vxStrings_pScriptTable == &vxCogVerbs_strings) vxStrings_pScriptTable = nullptr;
    stdStrTable_Free(&vxCogVerbs_strings);
    // The mounted episode's own texts, not a copy the program folder holds
    // for play outside an episode.
    vxRes_SetEpisodeFirst(1);
    const int loaded = stdStrTable_Load(&vxCogVerbs_strings, "misc\\cogStrings.uni");
    // Switched back before the result is tested, so a failed load does not leave the search order
    // changed.
    vxRes_SetEpisodeFirst(0);
    if (!loaded) {
        // Clears whatever a failed load left behind; with the shared pointer still null, texts
        // then come from the general strings.
        stdStrTable_Free(&vxCogVerbs_strings);
        return 0;
    }
    vxStrings_pScriptTable = &vxCogVerbs_strings;
    return 1;
}

const char16_t* vxCogVerbs_GetString(int number) {
    char key[16];
    // Number 42 becomes "COG_00042". The key has room for the longest int, 11 characters with its
    // sign, after the four of the prefix and before the closing zero.
    snprintf(key, sizeof key, "COG_%05d", number);
    const char16_t* text = stdStrTable_Find(&vxCogVerbs_strings, key);
    // The episode's own text wins over a general one with the same key.
    return text ? text : vxStrings_Get(key);
}

tCog* vxCogVerbs_GetCutsceneCog() {
    // The index is looked up anew each time, and only while the script system is open.
    return g_cutsceneCog >= 0 && veskCog_opened ? veskCog_GetCog(g_cutsceneCog) : nullptr;
}

int vxCogVerbs_EscapeCutscene() {
    tCog* cog = vxCogVerbs_GetCutsceneCog();
    if (!cog) return 0;
    // The cog is only told. The cut-scene lasts until a script runs the end verb, so a second
    // escape before then sends the message again.
    veskCog_SendMessage(cog, kMsgEscaped, COGTYPE_NONE, 0, COGTYPE_NONE, 0, 0);
    return 1;
}

void vxCogVerbs_CloseLevel() {
    // Forgotten first, so the index cannot name a cog of the next level.
    g_cutsceneCog = -1;
    veskCog_CloseLevel();
}

const char16_t* vxCogVerbs_GetBuffer() {
    // This is the live buffer, not a copy: later string verbs change what the caller sees.
    return g_buffer;
}
