// The local player's weapon selection and trigger handling, and the weapon
// preferences of the player profile. The weapons themselves are inventory
// bins whose scripts fire; this half only tells them when.
#include <cstdio>
#include <cstring>

#include "Engine/veskActor.h"
#include "Engine/veskMain.h"
#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWeapon.h"
#include "General/stdConffile.h"

// The automatic bits in here are masked for a moment by veskWeapon_SelectWeapon, so a reader
// called from the script during that query sees them cleared.
tWeaponPrefs veskWeapon_prefs;
// One selection and trigger state, shared by all the functions below. A change runs in stages:
// veskWeapon_SelectWeapon fills pendingBin, veskWeapon_FinishSelect tells the new script once the
// mount wait is over, and a later call of it resumes a trigger still held. In pendingBin, curMode
// and fireStart, -1 means none.
tWeaponSelectState veskWeapon_sel;

namespace {

// The values are positional and follow the order in which tWeaponPrefs declares its fields, so a
// field added or moved there shifts them.
constexpr tWeaponPrefs kDefaultPrefs = {1, 3, 0, 15, 3, 3, 1};
// Auto switch bit the new weapon's script must not act on while it answers
// "autoselect" for a selection already decided.
constexpr int32_t kAutoSwitchBit = 0x2;
constexpr uint32_t kBinIsWeapon = 0x4;

// Player-action checks of the controls.
constexpr int kActionFire = 3;
constexpr int kActionWeapon = 7;

struct PrefLine {
    const char* written;
    const char* read; // as the line reader lower-cases it
    int32_t tWeaponPrefs::*field;
};
// The order is part of the profile format: veskWeapon_ReadPrefs expects line i to carry the key of
// entry i. Moving, adding or dropping an entry makes profiles written before fail to read.
constexpr PrefLine kPrefLines[] = {
    {"autoPickup", "autopickup", &tWeaponPrefs::autoPickup},
    {"autoSwitch", "autoswitch", &tWeaponPrefs::autoSwitch},
    {"autoReload", "autoreload", &tWeaponPrefs::autoReload},
    {"multiAutoPickup", "multiautopickup", &tWeaponPrefs::multiAutoPickup},
    {"multiAutoSwitch", "multiautoswitch", &tWeaponPrefs::multiAutoSwitch},
    {"multiAutoReload", "multiautoreload", &tWeaponPrefs::multiAutoReload},
    {"autoAim", "autoaim", &tWeaponPrefs::autoAim},
};

const tPlayerServices& inv() {
    return veskServices_cur.players;
}

float now() {
    return veskTime_gameSecs;
}

bool validBin(int bin) {
    return bin >= 0 && bin < VESKWEAPON_NUM_BINS;
}

// The bin's script, when the bin is a weapon bin; else none.
tCog* weaponCog(int bin) {
    if (!validBin(bin)) return nullptr;
    tBinDef* def = veskServices_Ask(inv().getBinDef, (tBinDef*)nullptr, bin);
    if (!def || !(veskServices_Ask(inv().getBinFlags, 0u, (const tBinDef*)def) & kBinIsWeapon))
        return nullptr;
    return veskServices_Ask(inv().getBinCog, (tCog*)nullptr, (const tBinDef*)def);
}

// The bin's script whatever the bin holds.
tCog* binCog(int bin) {
    if (!validBin(bin)) return nullptr;
    tBinDef* def = veskServices_Ask(inv().getBinDef, (tBinDef*)nullptr, bin);
    return def ? veskServices_Ask(inv().getBinCog, (tCog*)nullptr, (const tBinDef*)def) : nullptr;
}

// The sender slot carries a small number that depends on the message: the fire mode for activated,
// deactivated and fire, the pending flag for selected, and -1 for deselected.
void send(tCog* cog, int message, int sender, tThing* player) {
    if (!cog) return;
    veskServices_Tell(veskServices_cur.script.sendMessage, cog, message, (int)COGREF_BIN, sender,
                      (int)COGREF_THING, player ? (int)player->index : -1, -1);
}

float ask(tCog* cog, int message, int sender, tThing* player) {
    return veskServices_Ask(veskServices_cur.script.sendMessageEx, VESK_NO_ANSWER, cog, message,
                            (int)COGREF_BIN, sender, (int)COGREF_THING,
                            player ? (int)player->index : -1, -1, 0.0f, 0.0f, 0.0f, 0.0f);
}

int curBin(tThing* player) {
    return veskServices_Ask(inv().getCurWeapon, -1, player);
}

int weaponBin(int number) {
    return veskServices_Ask(inv().getWeaponBin, -1, number);
}

// A bin with something in it that the player may have.
bool usable(tThing* player, int bin) {
    return validBin(bin) && veskServices_Ask(inv().getBinAmount, 0.0f, player, bin) != 0.0f &&
           veskServices_Ask(inv().isAvailable, 0, player, bin);
}

bool allowed(int action, int a, float b) {
    return veskServices_Ask(veskServices_cur.script.checkPlayerAction, 1, action, a, b) != 0;
}

// Held now, and the presses of this frame.
bool readKey(int function, int* presses) {
    *presses = 0;
    return veskServices_Ask(inv().controlReadKey, 0, function, presses) != 0;
}

// Next and previous in the order 1, 11, 2, 12, ..., 10, 20.
int nextNumber(int n) {
    // With 20 weapons: 1 gives 11, 11 gives 2, 10 gives 20, and 20 wraps to 1.
    if (n == VESKWEAPON_NUM_WEAPONS) return 1;
    return n > 10 ? n - 9 : n + 10;
}
int prevNumber(int n) {
    // The exact reverse: 2 gives 11, 11 gives 1, 20 gives 10, and 1 wraps to 20.
    if (n == 1) return VESKWEAPON_NUM_WEAPONS;
    return n > 10 ? n - 10 : n + 9;
}

// The first weapon along the order that may be selected; at most one
// round, since none may qualify, not even the current one.
void stepWeapons(tThing* player, int n, int (*step)(int)) {
    for (int i = 0; i < VESKWEAPON_NUM_WEAPONS; ++i) {
        n = step(n);
        int bin = weaponBin(n);
        if (!usable(player, bin)) continue;
        // The script answers -1 for a weapon it does not want chosen now, even when the bin is
        // filled.
        if (veskWeapon_GetPriority(player, bin, 0) == -1.0f) continue;
        // The walk ends here whether or not the selection is accepted. If it has come round to the
        // current weapon, the call refuses and nothing changes.
        veskWeapon_SelectWeapon(player, bin, 0);
        return;
    }
}

// The mode is used as an index into the two-entry fireStart, so it must be checked first.
bool validMode(int mode) {
    return mode == 0 || mode == 1;
}

} // namespace

// ---- Settings ----

void veskWeapon_ResetPrefs() {
    veskWeapon_prefs = kDefaultPrefs;
    // The two aim values are not in kPrefLines, so they are not stored with the profile.
    veskWeapon_aimMinDistance = 0.0f;
    veskWeapon_aimWalkLimit = 5.0f;
}

int veskWeapon_Startup() {
    veskWeapon_ResetPrefs();
    return 1;
}

int veskWeapon_Open() {
    tWeaponSelectState& s = veskWeapon_sel;
    s.pendingBin = -1;
    s.pendingFlag = 0;
    s.curWeapon = -1;
    // Key 1 starts out preferring weapon 11 over weapon 1; keys 2 to 10 start with their own
    // number.
    s.keyWeapons[0] = 11;
    for (int k = 2; k <= 10; ++k) s.keyWeapons[k - 1] = k;
    s.firing[0] = s.firing[1] = 0;
    s.selectedSent = 0;
    s.curMode = -1;
    s.mountWaitEnd = 0.0f;
    s.fireStart[0] = s.fireStart[1] = -1.0f;
    s.nextFireTime = -1.0f;
    s.fireInterval = -1.0f;
    s.lastShotTime = -1.0f;
    s.netValue = -1.0f;
    return 1;
}

void veskWeapon_Close() {}

// ---- Selection ----

int veskWeapon_SelectWeapon(tThing* player, int bin, int flag) {
    tWeaponSelectState& s = veskWeapon_sel;
    if (!player || !validBin(bin)) return 0;
    const int cur = curBin(player);
    if (bin == cur || !usable(player, bin) || s.pendingBin != -1) return 0;
    if (tCog* cog = binCog(bin)) {
        // The script answers for a choice already made: it must not switch
        // on its own while it does.
        tWeaponPrefs& p = veskWeapon_prefs;
        // Just this bit is saved and put back with OR, so other bits the script may change
        // meanwhile are kept. A value of 3 saves 2, reads as 1 during the query, and ends as 3
        // again.
        const int32_t single = p.autoSwitch & kAutoSwitchBit;
        const int32_t multi = p.multiAutoSwitch & kAutoSwitchBit;
        p.autoSwitch &= ~kAutoSwitchBit;
        p.multiAutoSwitch &= ~kAutoSwitchBit;
        float answer = ask(cog, WEAPONMSG_AUTOSELECT, 0, player);
        p.autoSwitch |= single;
        p.multiAutoSwitch |= multi;
        // A negative answer is a refusal. It is tested before the old weapon is told anything, so
        // a refused change leaves that weapon as it was.
        if (answer < 0.0f) return 0;
    }
    if (tCog* old = binCog(cur)) {
        send(old, WEAPONMSG_DESELECTED, -1, player);
        // A mode with a start time is still active, so the old script has to be told to stop it as
        // well.
        for (int mode = 0; mode < 2; ++mode)
            if (s.fireStart[mode] != -1.0f) send(old, WEAPONMSG_DEACTIVATED, mode, player);
    }
    s.pendingBin = bin;
    s.pendingFlag = flag ? 1 : 0;
    // Set already while the change is pending, so it can run ahead of the player's current bin.
    s.curWeapon = veskServices_Ask(inv().getWeaponNum, -1, bin);
    return 1;
}

// Does at most one step a call, in this order: selected, then activated, then automatic fire. The
// early returns keep a new weapon from firing in the same call that draws it.
void veskWeapon_FinishSelect(tThing* player) {
    tWeaponSelectState& s = veskWeapon_sel;
    const float t = now();
    if (s.pendingBin != -1 && t >= s.mountWaitEnd) {
        if (tCog* cog = weaponCog(s.pendingBin)) {
            s.lastShotTime = -1.0f;
            send(cog, WEAPONMSG_SELECTED, s.pendingFlag, player);
            s.selectedSent = 1;
        }
        // Cleared even when the bin has no weapon script; otherwise every later selection would be
        // refused.
        s.pendingBin = -1;
        return;
    }
    // The new weapon's script set a fresh mount wait while it drew.
    if (s.selectedSent && t >= s.mountWaitEnd) {
        tCog* cog = weaponCog(curBin(player));
        // The trigger was held through the change, so the new weapon starts in the same mode.
        if (cog && s.curMode != -1) send(cog, WEAPONMSG_ACTIVATED, s.curMode, player);
        s.selectedSent = 0;
        return;
    }
    if (s.curMode != -1 && s.fireInterval > 0.0f && t >= s.nextFireTime) {
        if (tCog* cog = weaponCog(curBin(player))) {
            // Set before the message goes out, so that a fire wait the script sets in answer is
            // not overwritten.
            s.nextFireTime = t + s.fireInterval;
            send(cog, WEAPONMSG_FIRE, s.curMode, player);
        }
    }
}

void veskWeapon_SetMountWait(tThing*, float secs) {
    veskWeapon_sel.mountWaitEnd = now() + secs;
}

void veskWeapon_SetFireWait(tThing*, float secs) {
    tWeaponSelectState& s = veskWeapon_sel;
    // An interval of -1 fails the test for a positive one in veskWeapon_FinishSelect, which stops
    // automatic fire.
    if (secs == -1.0f) {
        s.fireInterval = s.nextFireTime = -1.0f;
        return;
    }
    s.fireInterval = secs;
    s.nextFireTime = now() + secs;
}

void veskWeapon_ChangeFireRate(tThing*, float secs) {
    // The shot already scheduled keeps its time; the new interval counts from that shot on.
    veskWeapon_sel.fireInterval = secs;
}

// Starts a mode and limits quick presses. With an interval of 0.5 and the next shot due at 10.5, a
// press at 10.2 sends nothing here, and veskWeapon_FinishSelect fires at 10.5. With nextFireTime
// at -1 and a positive interval, the first shot is left to that function too.
void veskWeapon_Activate(tThing* player, tCog* cog, float interval, int mode) {
    if (!validMode(mode)) return;
    tWeaponSelectState& s = veskWeapon_sel;
    const float t = now();
    s.fireInterval = interval;
    s.curMode = mode;
    s.fireStart[mode] = t;
    if (!(interval > 0.0f)) s.nextFireTime = -1.0f;
    if (s.nextFireTime != -1.0f && t >= s.nextFireTime) {
        send(cog, WEAPONMSG_FIRE, mode, player);
        s.nextFireTime = t + interval;
    }
}

// Returns how many seconds the mode was held, or 0 if it was not active. nextFireTime is left
// alone, so letting go and pressing again does not bring the next shot forward.
float veskWeapon_Deactivate(tThing*, tCog*, int mode) {
    if (!validMode(mode)) return 0.0f;
    tWeaponSelectState& s = veskWeapon_sel;
    const float t = now();
    const float held = s.fireStart[mode] != -1.0f ? t - s.fireStart[mode] : 0.0f;
    s.fireStart[mode] = -1.0f;
    // No change of weapon until one interval has passed.
    if (s.fireInterval > 0.0f) s.mountWaitEnd = t + s.fireInterval;
    s.lastShotTime = -1.0f;
    s.fireInterval = 0.0f;
    // The firing flags come from veskWeapon_LocalKeys, which updates them before it sends its
    // messages. If the other trigger is still down, the mode stays set.
    if (!s.firing[0] && !s.firing[1]) s.curMode = -1;
    return held;
}

void veskWeapon_DeactivateCurrent(tThing* player) {
    const int mode = veskWeapon_sel.curMode;
    tCog* cog = binCog(curBin(player));
    // This just sends the message; the timers and curMode change when veskWeapon_Deactivate is
    // called.
    if (cog && mode != -1) send(cog, WEAPONMSG_DEACTIVATED, mode, player);
}

// Asks each weapon script for its rating and returns the bin with the highest, or -1 if none
// answers above -1. On a tie the lower bin stays. The bin's amount is not looked at here, so a
// script has to rate an empty weapon low itself.
int veskWeapon_AutoSelect(tThing* player, int senderValue) {
    int best = -1;
    float bestAnswer = -1.0f;
    for (int bin = 0; bin < VESKWEAPON_NUM_BINS; ++bin) {
        tCog* cog = weaponCog(bin);
        if (!cog) continue;
        float answer = ask(cog, WEAPONMSG_AUTOSELECT, senderValue, player);
        if (answer > bestAnswer) {
            best = bin;
            bestAnswer = answer;
        }
    }
    return best;
}

float veskWeapon_GetPriority(tThing* player, int bin, int senderValue) {
    tCog* cog = weaponCog(bin);
    return cog ? ask(cog, WEAPONMSG_AUTOSELECT, senderValue, player) : -1.0f;
}

int veskWeapon_GetCurMode() {
    return veskWeapon_sel.curMode;
}

void veskWeapon_NextWeapon(tThing* player) {
    int n = veskServices_Ask(inv().getWeaponNum, -1, curBin(player));
    if (weaponBin(n) < 0) n = 0;
    stepWeapons(player, n, nextNumber);
}

void veskWeapon_PrevWeapon(tThing* player) {
    stepWeapons(player, veskServices_Ask(inv().getWeaponNum, -1, curBin(player)), prevNumber);
}

// Handles the keys in a fixed order: number keys, next and previous, then the triggers. A
// selection made by the earlier keys holds back the triggers.
void veskWeapon_LocalKeys(tThing* player) {
    if (!player || (player->flags & THINGF_DEAD)) return;
    tWeaponSelectState& s = veskWeapon_sel;
    if (player->typeInfo.actor.typeFlags & ACTOR_WEAPONS_HELD) {
        tCog* cog = binCog(curBin(player));
        for (int mode = 0; mode < 2; ++mode)
            if (s.firing[mode]) {
                // Cleared before the message, so that veskWeapon_Deactivate, if called in answer,
                // can see that no trigger is left and reset curMode.
                s.firing[mode] = 0;
                send(cog, WEAPONMSG_DEACTIVATED, mode, player);
            }
        return;
    }
    int presses = 0;
    if (now() >= s.mountWaitEnd) {
        for (int key = 1; key <= 10; ++key) {
            const int function = WEAPONKEY_SELECT1 + key - 1;
            readKey(function, &presses);
            if (presses <= 0 || !allowed(kActionWeapon, 0, (float)function)) continue;
            const int first = key, second = key + 10;
            int n = key;
            int& remembered = s.keyWeapons[key - 1];
            // Coming from another key's pair, go back to the one of this pair used last. With
            // weapon 3 out and 11 remembered, key 1 picks 11. With 1 or 11 out, n stays 1 and the
            // next test decides.
            if (n % 10 != s.curWeapon % 10 && remembered == second) n = second;
            const int bin = weaponBin(n);
            // Pressing the key again switches within the pair: with 1 out, n becomes 11; with 11
            // out, n stays 1 if that is usable. An unusable first weapon also gives way to the
            // second.
            if (bin == curBin(player) || (n <= 10 && !usable(player, bin))) n = second;
            remembered = n;
            if (veskWeapon_SelectWeapon(player, weaponBin(n), 0)) continue;
            // The choice was refused, so the other of the pair is tried, and is remembered even if
            // it is refused too.
            const int other = n == second ? first : second;
            remembered = other;
            if (veskWeapon_SelectWeapon(player, weaponBin(other), 0)) return;
        }
    }
    readKey(WEAPONKEY_NEXT, &presses);
    for (int i = 0; i < presses; ++i)
        if (allowed(kActionWeapon, 1, 1.0f)) veskWeapon_NextWeapon(player);
    readKey(WEAPONKEY_PREV, &presses);
    for (int i = 0; i < presses; ++i)
        if (allowed(kActionWeapon, 1, -1.0f)) veskWeapon_PrevWeapon(player);

    // While a change is pending, trigger changes wait. The firing flags keep their old values, so
    // a key let go meanwhile is noticed on a later call.
    if (s.pendingBin != -1) return;
    // Mode 1 goes first, so if both triggers go down together, mode 0 takes over: 1 is activated,
    // then deactivated in favour of 0.
    for (int mode = 1; mode >= 0; --mode) {
        const int other = 1 - mode;
        const bool held = readKey(mode ? WEAPONKEY_FIRE2 : WEAPONKEY_FIRE1, &presses);
        tCog* cog = binCog(curBin(player));
        if (held && !s.firing[mode]) {
            // The flag stays 0 on a refusal, so a held key asks again on the next call.
            if (!allowed(kActionFire, 0, (float)mode)) continue;
            s.firing[mode] = 1;
            if (s.firing[other]) send(cog, WEAPONMSG_DEACTIVATED, other, player);
            send(cog, WEAPONMSG_ACTIVATED, mode, player);
        } else if (!held && s.firing[mode]) {
            s.firing[mode] = 0;
            send(cog, WEAPONMSG_DEACTIVATED, mode, player);
            // The other trigger was interrupted, not released, so its mode resumes.
            if (s.firing[other]) send(cog, WEAPONMSG_ACTIVATED, other, player);
        }
    }
}

// ---- Preferences ----

int veskWeapon_WritePrefs() {
    for (const PrefLine& line : kPrefLines)
        if (!stdConffile_Printf("%s %d\n", line.written, (int)(veskWeapon_prefs.*line.field)))
            return 0;
    return 1;
}

// Reads the lines in table order and stops with 0 at the first that is missing, has another key or
// holds no number. Fields read before that keep their new values; the rest are left as they were.
int veskWeapon_ReadPrefs() {
    for (const PrefLine& line : kPrefLines) {
        if (!stdConffile_ReadArgs()) return 0;
        const tConffileArgList& args = stdConffile_cur.args;
        if (args.numArgs < 2 || strcmp(args.args[0].key, line.read) != 0) return 0;
        int value = 0;
        if (sscanf(args.args[1].value, "%d", &value) != 1) return 0;
        veskWeapon_prefs.*line.field = value;
    }
    return 1;
}
