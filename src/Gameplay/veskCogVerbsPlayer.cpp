// The player verbs. Each pops its arguments last first and pushes at most
// one result; a player thing is a thing of type 10 with a slot record.
#include "Gameplay/veskCogVerbsPlayer.h"

#include "Ai/veskCogVerbsAI.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskActor.h"
#include "Engine/veskItem.h"
#include "Engine/veskThing.h"
#include "Engine/veskWeapon.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdMath.h"

namespace {

// Goal g keeps its flags in bin 100 + g, so goals 0 to 99 take bins 100 to 199.
constexpr int kFirstGoalBin = 100;
constexpr int kNumGoals = 100;
// Team numbers the score sums hold.
constexpr int kNumTeams = 5;

// A reference, not a copy: each verb sees the slot count, host state and game kind as they stand
// when it runs.
const tPlayerValues& V = veskPlayer_values;

// Pops one thing and gives its slot record, or null when veskPlayer_GetInfo finds none. `thing` is
// written in both cases and may then be null or no player, so callers test the returned record
// before they touch the thing.
tPlayerInfo* popPlayer(tCog* cog, tThing** thing = nullptr) {
    tThing* t = veskCogVM_PopThing(cog);
    if (thing) *thing = t;
    return veskPlayer_GetInfo(t);
}

// Bin numbers come straight from scripts, so negative ones and those past the last bin are refused
// before the inventory is called.
bool validBin(int32_t bin) {
    return bin >= 0 && bin < VESKINVENTORY_NUM_BINS;
}

// The item flags are read only once the type says item; for other types that part of typeInfo says
// nothing about backpacks.
bool isBackpack(const tThing* t) {
    return t && t->type == THING_ITEM && (t->typeInfo.item.typeFlags & ITEM_BACKPACK);
}

// The slots below the slot count.
template <typename F> void forSlots(F f) {
    // The count is held against the array size as well, so a larger numSlots cannot run past the
    // array. `f` also gets slots nobody uses; callers test PLAYERSLOT_ACTIVE themselves.
    for (int i = 0; i < V.numSlots && i < VESKPLAYER_MAX_SLOTS; ++i) f(veskPlayer_aSlots[i]);
}

// Host-only changes: none on a client; the host sends the scores on.
bool mayChangeScores() {
    return !V.multiplayer || V.isHost;
}
// Asks the multiplayer code to send the scores; in single player it does nothing. Setters call it
// after the record is written, so the new value is what goes out.
void scoresChanged() {
    if (V.multiplayer) veskServices_Tell(veskServices_cur.game.multiRequestScoreSync);
}

// A script passes player, bin, value, and the pops run backwards. All three come off the stack
// before any check, so a refused call leaves the stack as balanced as a successful one. Any
// non-zero value counts as on and reaches `set` as 1.
void verbSetInvFlag(tCog* cog, void (*set)(tThing*, int, int)) {
    const int32_t on = veskCogVM_PopInt(cog);
    const int32_t bin = veskCogVM_PopInt(cog);
    tThing* t;
    if (popPlayer(cog, &t) && validBin(bin)) set(t, bin, on != 0);
}
void verbSetInvActivated(tCog* cog) {
    verbSetInvFlag(cog, veskInventory_SetActivated);
}
void verbSetInvAvailable(tCog* cog) {
    verbSetInvFlag(cog, veskInventory_SetAvailable);
}

// Brings any non-zero answer of `test` down to 1. Without a player record or with a bin out of
// range, nothing is pushed.
void verbIsInvFlag(tCog* cog, int (*test)(tThing*, int)) {
    const int32_t bin = veskCogVM_PopInt(cog);
    tThing* t;
    if (popPlayer(cog, &t) && validBin(bin)) veskCogVM_PushInt(cog, test(t, bin) ? 1 : 0);
}
void verbIsInvActivated(tCog* cog) {
    verbIsInvFlag(cog, veskInventory_IsActivated);
}
void verbIsInvAvailable(tCog* cog) {
    verbIsInvFlag(cog, veskInventory_IsAvailable);
}

// The flag word is stored as the bin's float amount, so it is cut to an integer, changed and
// stored as a float again. With 5.0 in the bin, setting flags 2 gives 7.0, while clearing flags 4
// gives 1.0.
void verbGoalFlags(tCog* cog, bool set) {
    const uint32_t flags = (uint32_t)veskCogVM_PopInt(cog);
    const int32_t goal = veskCogVM_PopInt(cog);
    tThing* t;
    // The goal check also bounds the bin computed below, which is why validBin is not needed here.
    if (!popPlayer(cog, &t) || goal < 0 || goal >= kNumGoals) return;
    const int bin = kFirstGoalBin + goal;
    const uint32_t old = (uint32_t)stdMath_TruncToInt(veskInventory_GetBinAmount(t, bin));
    veskInventory_SetBinAmount(t, bin, (float)(set ? old | flags : old & ~flags));
}
void verbSetGoalFlags(tCog* cog) {
    verbGoalFlags(cog, true);
}
void verbClearGoalFlags(tCog* cog) {
    verbGoalFlags(cog, false);
}

// Counts only slots in use, unlike verbGetMaxPlayers, which gives the number of slots this game
// has.
void verbGetNumPlayers(tCog* cog) {
    int n = 0;
    forSlots([&](const tPlayerInfo& p) { n += (p.flags & PLAYERSLOT_ACTIVE) ? 1 : 0; });
    veskCogVM_PushInt(cog, n);
}
void verbGetMaxPlayers(tCog* cog) {
    veskCogVM_PushInt(cog, V.numSlots);
}
// The size of the slot array, the same in every game however many slots it opened.
void verbGetAbsoluteMaxPlayers(tCog* cog) {
    veskCogVM_PushInt(cog, VESKPLAYER_MAX_SLOTS);
}
// Things go to scripts as their index, and -1 stands for no thing.
void verbGetLocalPlayerThing(tCog* cog) {
    const tThing* t = veskPlayer_GetLocalThing();
    veskCogVM_PushInt(cog, t ? (int32_t)t->index : -1);
}
void verbGetPlayerThing(tCog* cog) {
    // The cast turns a negative slot into a huge number, so the upper bounds refuse it too: -1
    // becomes 4294967295.
    const uint32_t slot = (uint32_t)veskCogVM_PopInt(cog);
    const tThing* t = slot < (uint32_t)V.numSlots && slot < VESKPLAYER_MAX_SLOTS
                          ? veskPlayer_aSlots[slot].thing
                          : nullptr;
    veskCogVM_PushInt(cog, t ? (int32_t)t->index : -1);
}
// Tests the type itself instead of using popPlayer, since it needs the slot number and not the
// record. Anything but a player gives -1.
void verbGetPlayerNum(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t && t->type == THING_PLAYER ? veskPlayer_GetSlotByThing(t) : -1);
}

// A counter of the player's slot: read, or -1 for anything else.
template <int32_t tPlayerInfo::*Field> void verbGetCounter(tCog* cog) {
    // The field is a template argument, so this one body serves team, score, kills, killed and
    // suicides.
    const tPlayerInfo* p = popPlayer(cog);
    veskCogVM_PushInt(cog, p ? p->*Field : -1);
}
// Written on the host (or in single player) only, then sent on.
template <int32_t tPlayerInfo::*Field> void verbSetScore(tCog* cog) {
    // The value was passed last and so lies on top. Both arguments are popped before the host
    // check, so a client's stack ends up the same as the host's.
    const int32_t value = veskCogVM_PopInt(cog);
    tPlayerInfo* p = popPlayer(cog);
    if (!p || !mayChangeScores()) return;
    p->*Field = value;
    scoresChanged();
}

// Kept apart from verbSetScore because a team must lie in a fixed range, while the other counters
// take any value. A team out of range leaves the old one in place and sends nothing.
void verbSetPlayerTeam(tCog* cog) {
    const int32_t team = veskCogVM_PopInt(cog);
    tPlayerInfo* p = popPlayer(cog);
    // The team sums hold teams 0..4 only.
    if (!p || !mayChangeScores() || team < 0 || team >= kNumTeams) return;
    p->team = team;
    scoresChanged();
}

// Every machine keeps its own copy, and a network game sends it on.
void verbSetPlayerSuicides(tCog* cog) {
    const int32_t n = veskCogVM_PopInt(cog);
    tPlayerInfo* p = popPlayer(cog);
    if (!p) return;
    p->suicides = n;
    scoresChanged();
}

// The script passes the player, then the backpack. Both must be what they claim to be, or the call
// has no effect.
void verbPickupBackpack(tCog* cog) {
    tThing* pack = veskCogVM_PopThing(cog);
    tThing* t;
    if (popPlayer(cog, &t) && isBackpack(pack)) veskInventory_PickupBackpack(t, pack);
}
// Pushes the new thing's index, or -1 when the inventory made no backpack. A thing without a slot
// record pushes nothing.
void verbCreateBackpack(tCog* cog) {
    tThing* t;
    if (!popPlayer(cog, &t)) return;
    const tThing* pack = veskInventory_CreateBackpack(t);
    veskCogVM_PushInt(cog, pack ? (int32_t)pack->index : -1);
}
// The backpack is the only thing argument, so no player is needed to look into it. Anything that
// is not a backpack pushes nothing.
void verbNthBackpackBin(tCog* cog) {
    const int32_t n = veskCogVM_PopInt(cog);
    const tThing* pack = veskCogVM_PopThing(cog);
    if (isBackpack(pack)) veskCogVM_PushInt(cog, veskInventory_GetBackpackBin(pack, n));
}
// Pushes a flex because bin amounts are floats; its sibling above pushes the bin number as an int.
void verbNthBackpackValue(tCog* cog) {
    const int32_t n = veskCogVM_PopInt(cog);
    const tThing* pack = veskCogVM_PopThing(cog);
    if (isBackpack(pack)) veskCogVM_PushFlex(cog, veskInventory_GetBackpackValue(pack, n));
}
void verbNumBackpackItems(tCog* cog) {
    const tThing* pack = veskCogVM_PopThing(cog);
    if (isBackpack(pack)) veskCogVM_PushInt(cog, veskInventory_GetBackpackCount(pack));
}

// A weapon preference of the kind of game running.
template <int32_t tWeaponPrefs::*Single, int32_t tWeaponPrefs::*Multi> int32_t& preference() {
    // Returns a reference into the preferences, so the getter and the setter share this choice. It
    // is made at each call: "setautoswitch" in a network game writes multiAutoSwitch and leaves
    // autoSwitch alone.
    return veskWeapon_prefs.*(V.multiplayer ? Multi : Single);
}
template <int32_t tWeaponPrefs::*Single, int32_t tWeaponPrefs::*Multi>
void verbGetPreference(tCog* cog) {
    veskCogVM_PushInt(cog, preference<Single, Multi>());
}
template <int32_t tWeaponPrefs::*Single, int32_t tWeaponPrefs::*Multi>
void verbSetPreference(tCog* cog) {
    preference<Single, Multi>() = veskCogVM_PopInt(cog);
}

// The mask goes out as a signed int with its bits unchanged, and verbSetRespawnMask casts it back
// the same way.
void verbGetRespawnMask(tCog* cog) {
    const tPlayerInfo* p = popPlayer(cog);
    veskCogVM_PushInt(cog, p ? (int32_t)p->respawnMask : -1);
}
void verbSetRespawnMask(tCog* cog) {
    const uint32_t mask = (uint32_t)veskCogVM_PopInt(cog);
    if (tPlayerInfo* p = popPlayer(cog)) p->respawnMask = mask;
}

// The script's order is player, rate, bin. The running script instance is handed on with the call.
// A negative rate is refused, and so is a NaN, which fails the comparison.
void verbActivateBin(tCog* cog) {
    const int32_t bin = veskCogVM_PopInt(cog);
    const float rate = veskCogVM_PopFlex(cog);
    tThing* t;
    if (popPlayer(cog, &t) && rate >= 0.0f) veskInventory_ActivateBin(t, cog, rate, bin);
}
// Pushes a flex in every case, -1.0 when the thing has no slot record, so a script can always use
// the result.
void verbDeactivateBin(tCog* cog) {
    const int32_t bin = veskCogVM_PopInt(cog);
    tThing* t;
    veskCogVM_PushFlex(cog, popPlayer(cog, &t) ? veskInventory_DeactivateBin(t, cog, bin) : -1.0f);
}
// Here the delay is the last argument and the bin the one before it, the other way round from
// verbActivateBin. Delays from -1 up are accepted, -1 itself included.
void verbSetBinWait(tCog* cog) {
    const float delay = veskCogVM_PopFlex(cog);
    const int32_t bin = veskCogVM_PopInt(cog);
    tThing* t;
    if (popPlayer(cog, &t) && delay >= -1.0f) veskInventory_SetBinWait(t, bin, delay);
}

// A slot not in use is skipped whatever team number it holds; a team nobody is in gives 0.
void verbGetNumPlayersInTeam(tCog* cog) {
    const int32_t team = veskCogVM_PopInt(cog);
    int n = 0;
    forSlots([&](const tPlayerInfo& p) {
        n += (p.flags & PLAYERSLOT_ACTIVE) && p.team == team ? 1 : 0;
    });
    veskCogVM_PushInt(cog, n);
}
// Each active member gets the full score: 10 for a team of three adds 30 in all. Only the records
// here change; verbSyncScores is what asks for them to be sent.
void verbAddScoreToTeamMembers(tCog* cog) {
    const int32_t score = veskCogVM_PopInt(cog);
    const int32_t team = veskCogVM_PopInt(cog);
    forSlots([&](tPlayerInfo& p) {
        if ((p.flags & PLAYERSLOT_ACTIVE) && p.team == team) p.score += score;
    });
}
void verbSyncScores(tCog*) {
    scoresChanged();
}
// Acts on the local player of the machine that runs the script, with no thing named as the killer.
// Without a local thing nothing happens.
void verbKillPlayerQuietly(tCog*) {
    if (tThing* t = veskPlayer_GetLocalThing()) veskActor_Kill(t, nullptr, DAMAGE_SILENT_KILL);
}

// The template verbs are listed as instances, each a plain function of its own, so they fit the
// same pointer type as the others.
struct Verb {
    const char* name;
    tCogVerbFunc func;
};

using P = tWeaponPrefs;

// In the table's registration order.
constexpr Verb kVerbs[] = {
    {"setinvactivated", verbSetInvActivated},
    {"setinvavailable", verbSetInvAvailable},
    {"isinvactivated", verbIsInvActivated},
    {"isinvavailable", verbIsInvAvailable},
    {"setgoalflags", verbSetGoalFlags},
    {"cleargoalflags", verbClearGoalFlags},
    {"getnumplayers", verbGetNumPlayers},
    {"getmaxplayers", verbGetMaxPlayers},
    {"getabsolutemaxplayers", verbGetAbsoluteMaxPlayers},
    {"getlocalplayerthing", verbGetLocalPlayerThing},
    {"getplayerthing", verbGetPlayerThing},
    {"getplayernum", verbGetPlayerNum},
    {"getplayerteam", verbGetCounter<&tPlayerInfo::team>},
    {"setplayerteam", verbSetPlayerTeam},
    {"getplayerscore", verbGetCounter<&tPlayerInfo::score>},
    {"setplayerscore", verbSetScore<&tPlayerInfo::score>},
    {"getplayerkills", verbGetCounter<&tPlayerInfo::kills>},
    {"setplayerkills", verbSetScore<&tPlayerInfo::kills>},
    {"getplayerkilled", verbGetCounter<&tPlayerInfo::killed>},
    {"setplayerkilled", verbSetScore<&tPlayerInfo::killed>},
    {"getplayersuicides", verbGetCounter<&tPlayerInfo::suicides>},
    {"setplayersuicides", verbSetPlayerSuicides},
    {"pickupbackpack", verbPickupBackpack},
    {"createbackpack", verbCreateBackpack},
    {"nthbackpackbin", verbNthBackpackBin},
    {"nthbackpackvalue", verbNthBackpackValue},
    {"numbackpackitems", verbNumBackpackItems},
    {"getautoswitch", verbGetPreference<&P::autoSwitch, &P::multiAutoSwitch>},
    {"setautoswitch", verbSetPreference<&P::autoSwitch, &P::multiAutoSwitch>},
    {"getautopickup", verbGetPreference<&P::autoPickup, &P::multiAutoPickup>},
    {"setautopickup", verbSetPreference<&P::autoPickup, &P::multiAutoPickup>},
    {"getautoreload", verbGetPreference<&P::autoReload, &P::multiAutoReload>},
    {"setautoreload", verbSetPreference<&P::autoReload, &P::multiAutoReload>},
    {"getrespawnmask", verbGetRespawnMask},
    {"setrespawnmask", verbSetRespawnMask},
    {"activatebin", verbActivateBin},
    {"deactivatebin", verbDeactivateBin},
    {"setbinwait", verbSetBinWait},
    {"getnumplayersinteam", verbGetNumPlayersInTeam},
    {"addscoretoteammembers", verbAddScoreToTeamMembers},
    {"syncscores", verbSyncScores},
    {"killplayerquietly", verbKillPlayerQuietly},
};
// Stops the build when an entry is added or lost by accident. A deliberate change must update this
// number and the count in the header's comment.
static_assert(sizeof kVerbs / sizeof kVerbs[0] == 42);

} // namespace

// Walks the array from first to last, so the order of kVerbs is the order of registration.
void veskCogVerbsPlayer_Register(tCogSymbolTable* globals) {
    for (const Verb& v : kVerbs) veskCog_RegisterVerb(globals, v.func, v.name);
}

const tCogVerbTables* veskCogVerbsPlayer_Tables() {
    // Built once, on the first call, from a copy of the AI's tables with only the player entry
    // replaced. Being static, it outlives the call, so the returned pointer stays good.
    static tCogVerbTables tables = [] {
        tCogVerbTables t = veskCogVerbsAI_Tables();
        t.player = veskCogVerbsPlayer_Register;
        return t;
    }();
    return &tables;
}
