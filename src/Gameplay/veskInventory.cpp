/*
 * Runs a player's inventory as numbered bins and passes what happens to them to the scripts
 * attached to the bins. A shared table describes the bins, while amounts, flags and times sit in
 * the player info of a thing; most calls join the two through one lookup that yields nothing for
 * an undefined bin. The per-frame pass reads the controls, asks the level's script for permission,
 * changes the selection and sends messages, and a second pass repeats running powers. Key state
 * exists once, not per thing. Bins have to be defined before hot keys are assigned, since the
 * assignment reads their flags.
 */
#include "Gameplay/veskInventory.h"

#include <cstdio>
#include <cstring>

#include "Engine/veskItem.h"
#include "Engine/veskServices.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdConffile.h"

tBinDef veskInventory_aBins[VESKINVENTORY_NUM_BINS];
// Asks for one full player reset at the next single-player ResetLevel, which then clears it;
// multiplayer resets leave it as it is.
int32_t veskInventory_fullReset = 1;
// Cycling order of the powers, which is not the numeric order of their bins: after 23 comes 36,
// then 38, then 24.
const int32_t veskInventory_aPowerOrder[VESKINVENTORY_NUM_POWERS] = {
    21, 22, 23, 36, 38, 24, 31, 35, 37, 25, 26, 27, 39, 28, 29, 33, 34};

namespace {

// Player actions put to the level's player-action script.
enum { kActionSelectItem = 10, kActionSelectPower = 11, kActionUseItem = 12, kActionUsePower = 13 };
// Also used as the state argument when a selection is asked for: hot keys pass 0 there, cycling
// passes kPressed.
enum { kReleased = 0, kPressed = 1, kHeld = 2 };

// One hot key slot. Here inUse means that a bin is assigned to the slot, not that a use is
// running; down remembers the key between frames so that a press is seen once.
struct HotKey {
    uint32_t inUse;
    int32_t bin;
    uint32_t down;
};

// Everything remembered about the keys between frames. The two wasDown fields follow the physical
// keys, while the in-use words inside words follow whether a use was permitted, so a refused press
// sets only the former.
struct Keys {
    tInventoryKeys words;
    int32_t useItemWasDown, usePowerWasDown;
    HotKey hotKeys[VESKINVENTORY_NUM_HOTKEYS];
};
Keys g;

// Bin numbers run from 0 to VESKINVENTORY_NUM_BINS - 1; the -1 that means "no bin" in this code
// fails here, so callers can pass it on untested.
bool validBin(int bin) {
    return bin >= 0 && bin < VESKINVENTORY_NUM_BINS;
}

// The player's state of a defined bin, or none.
tBinState* stateOf(tThing* thing, int bin) {
    tPlayerInfo* p = veskPlayer_GetInfo(thing);
    // The range test has to come before the table is read. The defined flag is tested too, so
    // clearing BINDEF_DEFINED hides a bin from every call that goes through here, though the
    // player's stored state remains.
    if (!p || !validBin(bin) || !(veskInventory_aBins[bin].flags & BINDEF_DEFINED)) return nullptr;
    return &p->bins[bin];
}

tPlayerInfo* slotOf(tThing* thing) {
    return veskPlayer_GetInfo(thing);
}

bool available(tThing* thing, int bin) {
    // The state lookup covers a thing without player info, a bad number and an undefined bin, so
    // this is the one test needed before a bin is used.
    const tBinState* s = stateOf(thing, bin);
    return s && (s->flags & BIN_AVAILABLE);
}

tCog* scriptOf(int bin) {
    return validBin(bin) ? veskInventory_aBins[bin].script : nullptr;
}

float now() {
    return veskTime_gameSecs;
}

int sourceOf(const tThing* thing) {
    return thing ? (int)thing->index : -1;
}

// A message to the bin's script: from the bin (sender kind 1) or from
// nobody (kind 0), the player as source.
void send(int bin, int message, int senderKind, tThing* thing, int linkId = 0) {
    // A bin without a script drops the message silently, which is why most callers don't test for
    // a script first.
    tCog* cog = scriptOf(bin);
    if (!cog) return;
    veskServices_Tell(veskServices_cur.script.sendMessage, cog, message, senderKind, bin,
                      (int)COGREF_THING, sourceOf(thing), linkId);
}
void fromBin(int bin, int message, tThing* thing) {
    send(bin, message, COGREF_BIN, thing);
}
void fromNobody(int bin, int message, tThing* thing) {
    send(bin, message, COGREF_NONE, thing);
}

// Callers compare the result with VESK_NO_ANSWER, because 0 is a real answer and must not be
// mistaken for silence.
float ask(tCog* cog, int message, int senderKind, int sender, int sourceKind, int source,
          int linkId, float p0, float p1, float p2, float p3) {
    return veskServices_Ask(veskServices_cur.script.sendMessageEx, VESK_NO_ANSWER, cog, message,
                            senderKind, sender, sourceKind, source, linkId, p0, p1, p2, p3);
}

// Doubles as a notification: releases and holds are put through here too and their answer is
// ignored. Only for presses and selections does the answer decide anything, and any nonzero value
// permits.
bool allowed(int action, int state, float param) {
    return veskServices_Ask(veskServices_cur.script.checkPlayerAction, 1, action, state, param) !=
           0;
}

void setFlag(tBinState* s, uint32_t flag, int on) {
    // Callers hand over the result of stateOf directly, so null is an expected input and changes
    // nothing.
    if (!s) return;
    if (on)
        s->flags |= flag;
    else
        s->flags &= ~flag;
}

int testFlag(tThing* thing, int bin, uint32_t flag) {
    const tBinState* s = stateOf(thing, bin);
    return s && (s->flags & flag) ? 1 : 0;
}

// A bin that may be cycled to: defined, available, and of the kind (force
// powers are chosen by their order instead).
bool eligible(tThing* thing, int bin, uint32_t kind) {
    if (!available(thing, bin)) return false;
    // For powers the descriptor flag is not tested, because the candidates come from
    // veskInventory_aPowerOrder and not from a scan over all bins.
    return kind == BINDEF_POWER || (veskInventory_aBins[bin].flags & kind);
}

int powerPosition(int bin) {
    for (int i = 0; i < VESKINVENTORY_NUM_POWERS; ++i)
        if (veskInventory_aPowerOrder[i] == bin) return i;
    return 0; // a bin outside the order counts as the first
}

// Ready and held: a script may use it.
bool usable(tThing* thing, int bin) {
    // The exact moment of nextTime already counts as ready. The -1 written by DeactivateBin and
    // ResetLevel lies before any game time from 0 on, so it means no wait.
    const tBinState* s = stateOf(thing, bin);
    return s && (s->flags & BIN_AVAILABLE) && now() >= s->nextTime;
}

// The bin to "deactivated" when a use ends: the current item or power while
// defined and available.
void endUse(tThing* thing, int32_t* word, int action, int bin) {
    // The word is cleared before anything is sent, so a second call finds nothing to end and no
    // bin is told twice.
    if (*word != 1) return;
    *word = 0;
    allowed(action, kReleased, (float)bin);
    if (bin >= 0 && available(thing, bin)) fromNobody(bin, INVMSG_DEACTIVATED, thing);
}

// USEINV or USESKILL held: the use starts once when allowed.
void useKey(tThing* thing, int function, int32_t* inUse, int32_t* wasDown, int action, int bin) {
    // Key up. The release is reported if the key had been down, even when the press was refused;
    // the bin is told only if a use had been permitted.
    if (!veskControl_ReadKey(function, nullptr)) {
        if (*wasDown) {
            allowed(action, kReleased, (float)bin);
            *wasDown = 0;
        }
        if (*inUse == 1) {
            *inUse = 0;
            if (available(thing, bin)) fromNobody(bin, INVMSG_DEACTIVATED, thing);
        }
        return;
    }
    // A use already begun is not restarted while the key stays down. Selecting another bin sets
    // this word to 0, so a key still held starts the newly selected bin on the next pass.
    if (*inUse != 0) return;
    *wasDown = 1;
    // After a refusal the word stays 0, so the question is put again on each frame while the key
    // is held, and the use can start later without a new press.
    if (!allowed(action, kPressed, (float)bin)) return;
    *inUse = 1;
    // The use counts as begun even if the bin is still waiting. Then no activation goes out, and
    // the key must be released and pressed again to try once more.
    if (usable(thing, bin)) fromBin(bin, INVMSG_ACTIVATED, thing);
}

void hotKeys(tThing* thing) {
    tInventoryKeys& w = g.words;
    for (int n = 0; n < VESKINVENTORY_NUM_HOTKEYS; ++n) {
        HotKey& h = g.hotKeys[n];
        if (!h.inUse) continue;
        const int bin = h.bin;
        // An assigned number outside the table gets no flags, so it is treated as neither power
        // nor item.
        const uint32_t kind = validBin(bin) ? veskInventory_aBins[bin].flags : 0;
        // Power wins over item when a descriptor carries both flags, so exactly one pair of
        // actions applies to a key.
        const bool power = kind & BINDEF_POWER, item = !power && (kind & BINDEF_ITEM);
        const int useAction = power ? kActionUsePower : kActionUseItem;
        const bool down = veskControl_ReadKey(CONTROL_ACTIVATE0 + n, nullptr) != 0;
        if (down && !h.down) {
            // Set before permission is asked, so a refused hot key press is not tried again until
            // the key has been up; USEINV and USESKILL, in contrast, keep asking.
            h.down = 1;
            if (kind & BINDEF_HOTKEY) w.hotKeyUsed = 1;
            if (power) {
                if (!allowed(kActionSelectPower, 0, (float)bin)) continue;
                // Selection comes before the use, so the previous bin is deselected first and the
                // activation reaches a bin that is already current.
                veskInventory_SelectPower(thing, bin);
            } else if (item) {
                if (!allowed(kActionSelectItem, 0, (float)bin)) continue;
                veskInventory_SelectItem(thing, bin);
            } else {
                // Bins that are neither power nor item are activated without a selection and
                // without asking the level's script.
                if (usable(thing, bin)) fromBin(bin, INVMSG_ACTIVATED, thing);
                continue;
            }
            if (allowed(useAction, kPressed, (float)bin) && usable(thing, bin))
                fromBin(bin, INVMSG_ACTIVATED, thing);
        } else if (down) {
            // Reported on each frame the key stays down after the first; the answer has no effect.
            if (power || item) allowed(useAction, kHeld, (float)bin);
        } else if (h.down) {
            h.down = 0;
            if (power) {
                allowed(kActionUsePower, kReleased, (float)bin);
                // Called for its side effect: a current power that is no longer available is
                // replaced, so the comparison below sees the corrected value.
                veskInventory_GetCurPower(thing);
            } else if (item) {
                allowed(kActionUseItem, kReleased, (float)bin);
            }
            // Only a bin that is still current and available is told of the end. One that was
            // replaced while its key was down is left out here.
            const tPlayerInfo* p = slotOf(thing);
            if (p && (bin == p->curPower || bin == p->curItem) && available(thing, bin))
                fromNobody(bin, INVMSG_DEACTIVATED, thing);
        }
    }
}

// The player may not act: every use in progress ends.
void releaseAll(tThing* thing) {
    // Needs a thing with player info, since p is used below without a test; Tick checks this
    // before it calls.
    tPlayerInfo* p = slotOf(thing);
    for (HotKey& h : g.hotKeys) {
        if (!h.inUse || !h.down) continue;
        // Cleared so that a key still held afterwards counts as a new press once the player may
        // act again.
        h.down = 0;
        allowed(kActionUsePower, kReleased, (float)h.bin);
        if (available(thing, h.bin)) fromNobody(h.bin, INVMSG_DEACTIVATED, thing);
    }
    endUse(thing, &g.words.itemInUse, kActionUseItem, p->curItem);
    endUse(thing, &g.words.powerInUse, kActionUsePower, p->curPower);
}

// Selection of the current item or power.
void select(tThing* thing, int bin, int32_t* current, int32_t* inUse) {
    // A negative bin is the "nothing found" result of the cycling calls, so selecting it leaves
    // the current bin as it was, with no messages.
    if (bin < 0 || !available(thing, bin)) return;
    const int old = *current;
    // The old bin hears of its deselection before the new one hears of its selection. It needs
    // only a script, not availability, so a bin the player has just lost can still clean up.
    if (scriptOf(old)) {
        fromBin(old, INVMSG_DESELECTED, thing);
        if (*inUse == 1) fromBin(old, INVMSG_DEACTIVATED, thing);
    }
    *inUse = 0;
    // The current bin is written after the message, so a script that runs during the send still
    // reads the old selection.
    fromBin(bin, INVMSG_SELECTED, thing);
    *current = bin;
}

// Cycling of the current power, from the bin (next) or from nobody
// (previous).
void cyclePower(tThing* thing, bool next) {
    tPlayerInfo* p = slotOf(thing);
    if (!p) return;
    // Must come before the neighbour is looked up: it may replace an unavailable current power,
    // and NextPower and PrevPower start from the stored value.
    const int old = veskInventory_GetCurPower(thing);
    const int fresh = next ? veskInventory_NextPower(thing) : veskInventory_PrevPower(thing);
    // Scripts can tell the direction of cycling by the sender kind, as all messages of one step
    // carry the same kind.
    const int kind = next ? COGREF_BIN : COGREF_NONE;
    if (old >= 0 && scriptOf(old)) {
        send(old, INVMSG_DESELECTED, kind, thing);
        if (g.words.powerInUse == 1) {
            send(old, INVMSG_DEACTIVATED, kind, thing);
            g.words.powerInUse = 0;
        }
    }
    if (fresh < 0) return;
    send(fresh, INVMSG_SELECTED, kind, thing);
    p->curPower = fresh;
}

} // namespace

const tInventoryKeys* veskInventory_GetKeyState() {
    return &g.words;
}

void veskInventory_ClearCycleRequests() {
    // Leaves hotKeyUsed and the in-use words alone, so a running use goes on.
    g.words.itemCycled = g.words.powerCycled = 0;
}

// ---- Descriptors ----

void veskInventory_DefineBin(int bin, tCog* script, const char* name, float min, float max,
                             uint32_t flags) {
    if (!validBin(bin)) return;
    tBinDef& d = veskInventory_aBins[bin];
    // Longer names are cut to fit and always terminated; a null name is stored as empty.
    snprintf(d.name, sizeof d.name, "%s", name ? name : "");
    d.script = script;
    d.min = min;
    d.max = max;
    // Flags are replaced, not merged, when a bin is defined again, and the defined flag is added
    // whatever the caller passes. The amounts of players are not clamped to the new range here;
    // that happens at the next SetBinAmount.
    d.flags = flags | BINDEF_DEFINED;
}

void veskInventory_ClearDefinitions() {
    // Zeroed flags make every bin undefined, so stateOf gives null from here on. Hot key
    // assignments go as well, as they refer to bins by number.
    memset(veskInventory_aBins, 0, sizeof veskInventory_aBins);
    g = Keys{};
}

tBinDef* veskInventory_GetBinDef(int bin) {
    return validBin(bin) ? &veskInventory_aBins[bin] : nullptr;
}

tBinDef* veskInventory_GetDefinedBinDef(tThing* thing, int bin) {
    // Unlike GetBinDef, this also needs player info on the thing, since it goes through the state
    // lookup.
    return stateOf(thing, bin) ? &veskInventory_aBins[bin] : nullptr;
}

tBinState* veskInventory_GetBinState(tThing* thing, int bin) {
    return stateOf(thing, bin);
}

float veskInventory_GetBinMin(tThing*, int bin) {
    return validBin(bin) ? veskInventory_aBins[bin].min : 0.0f;
}

float veskInventory_GetBinMax(tThing*, int bin) {
    return validBin(bin) ? veskInventory_aBins[bin].max : 0.0f;
}

void veskInventory_SetBinFlags(tThing*, int bin, uint32_t flags) {
    // Adds to the flags already set; taking some away needs ClearBinFlags. The descriptor is
    // shared, so the change holds for all players.
    if (validBin(bin)) veskInventory_aBins[bin].flags |= flags;
}

uint32_t veskInventory_GetBinFlags(tThing*, int bin) {
    return validBin(bin) ? veskInventory_aBins[bin].flags : 0;
}

void veskInventory_ClearBinFlags(tThing*, int bin, uint32_t flags) {
    if (validBin(bin)) veskInventory_aBins[bin].flags &= ~flags;
}

int veskInventory_IsBackpackBin(int bin) {
    if (!validBin(bin)) return 0;
    const uint32_t f = veskInventory_aBins[bin].flags;
    return (f & BINDEF_DEFINED) && (f & BINDEF_BACKPACK) ? 1 : 0;
}

// ---- Values and flags ----

float veskInventory_GetBinAmount(tThing* thing, int bin) {
    const tBinState* s = stateOf(thing, bin);
    return s ? s->value : 0.0f;
}

float veskInventory_SetBinAmount(tThing* thing, int bin, float value) {
    tBinState* s = stateOf(thing, bin);
    if (!s) return 0.0f;
    const tBinDef& d = veskInventory_aBins[bin];
    // The maximum is applied last. With a range of 0 to 100, a request for 115 stores 100 and one
    // for -5 stores 0.
    if (value < d.min) value = d.min;
    if (value > d.max) value = d.max;
    // Compared after clamping, so adding to a full bin neither marks it changed nor sends a
    // message. This also ends the chain when a script answers the message by setting the same
    // amount again.
    if (value != s->value) {
        // Stored before the message, so a script that reads the amount in response gets the new
        // one. The bin number travels as the link id, since the sender is nobody.
        s->value = value;
        s->flags |= BIN_CHANGED;
        if (d.script)
            veskServices_Tell(veskServices_cur.script.sendMessage, d.script, (int)INVMSG_CHANGED,
                              (int)COGREF_NONE, 0, (int)COGREF_THING, sourceOf(thing), bin);
    }
    return s->value;
}

float veskInventory_ChangeBinAmount(tThing* thing, int bin, float delta) {
    const tBinState* s = stateOf(thing, bin);
    // The sum goes through SetBinAmount, so the limits and the change message apply here too.
    return s ? veskInventory_SetBinAmount(thing, bin, s->value + delta) : 0.0f;
}

void veskInventory_SetActivated(tThing* thing, int bin, int on) {
    setFlag(stateOf(thing, bin), BIN_ACTIVATED, on);
}
int veskInventory_IsActivated(tThing* thing, int bin) {
    return testFlag(thing, bin, BIN_ACTIVATED);
}
void veskInventory_SetAvailable(tThing* thing, int bin, int on) {
    setFlag(stateOf(thing, bin), BIN_AVAILABLE, on);
}
int veskInventory_IsAvailable(tThing* thing, int bin) {
    return testFlag(thing, bin, BIN_AVAILABLE);
}
void veskInventory_SetBinMark(tThing* thing, int bin, int on) {
    setFlag(stateOf(thing, bin), BIN_MARKED, on);
}
int veskInventory_IsBinMarked(tThing* thing, int bin) {
    return testFlag(thing, bin, BIN_MARKED);
}

void veskInventory_SetBinWait(tThing* thing, int bin, float delay) {
    // Replaces any earlier wait instead of extending it: a delay of 2 set at time 10 makes the bin
    // ready at 12.
    if (tBinState* s = stateOf(thing, bin)) s->nextTime = now() + delay;
}

// ---- Use ----

int veskInventory_ActivateBin(tThing* thing, tCog* caller, float rate, int bin) {
    tBinState* s = stateOf(thing, bin);
    if (!s) return 0;
    const float t = now();
    s->activationTime = t;
    s->repeatRate = rate;
    // Without a repeat rate there is nothing to schedule, so nextTime gets the no-wait mark and
    // the next line returns.
    if (rate <= 0.0f) s->nextTime = -1.0f;
    // With the mark set, no message is sent from here. If the rate is positive and the bin is a
    // power, TickFire finds it due and sends the first one.
    if (s->nextTime == -1.0f) return 1;
    // For a time that has passed, the caller fires at once. With a rate of 0.5 at time 10 and
    // nextTime at 9, the message goes out and nextTime becomes 10.5; with nextTime at 11, only the
    // start and the rate are recorded.
    if (t >= s->nextTime) {
        if (caller)
            veskServices_Tell(veskServices_cur.script.sendMessage, caller, (int)INVMSG_FIRE,
                              (int)COGREF_BIN, bin, (int)COGREF_THING, sourceOf(thing), 0);
        s->nextTime = t + rate;
    }
    return 1;
}

float veskInventory_DeactivateBin(tThing* thing, tCog*, int bin) {
    tBinState* s = stateOf(thing, bin);
    if (!s) return 0.0f;
    // Seconds since activation: started at 10 and ended at 12.5 gives 2.5. The -1 mark means no
    // activation is running and gives 0, so a second call in a row returns 0.
    const float active = s->activationTime != -1.0f ? now() - s->activationTime : 0.0f;
    // A rate of -1 takes the bin out of TickFire, and the cleared nextTime also drops any wait set
    // by SetBinWait.
    s->activationTime = s->repeatRate = s->nextTime = -1.0f;
    return active;
}

int veskInventory_UseBin(tThing* thing, int bin) {
    // The script is tested here, although sending would tolerate its absence, so that 1 is
    // returned only when a message was really sent.
    if (!usable(thing, bin) || !scriptOf(bin)) return 0;
    fromBin(bin, INVMSG_ACTIVATED, thing);
    return 1;
}

void veskInventory_DeactivateBinCog(tThing* thing, int bin) {
    if (available(thing, bin)) fromNobody(bin, INVMSG_DEACTIVATED, thing);
}

void veskInventory_KillBins(tThing* thing, tThing* killer) {
    // Sender is the thing that holds the bins and source is the killer, which becomes -1 when
    // there is none.
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin)
        if (available(thing, bin) && scriptOf(bin))
            veskServices_Tell(veskServices_cur.script.sendMessage, scriptOf(bin),
                              (int)INVMSG_KILLED, (int)COGREF_THING, sourceOf(thing),
                              (int)COGREF_THING, sourceOf(killer), 0);
}

float veskInventory_SendToBins(tThing* thing, int sourceKind, int source, int message,
                               uint32_t mask, float p0, int p1, float p2, float p3) {
    // Each answer becomes the p0 of the next bin, in rising bin order. Starting with 40, a first
    // script that answers 30 and a second that answers 15 give 15, the second having been asked
    // with 30. A silent script passes the value on unchanged.
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin) {
        if (!available(thing, bin) || !(veskInventory_aBins[bin].flags & mask) || !scriptOf(bin))
            continue;
        const float answer = ask(scriptOf(bin), message, COGREF_THING, sourceOf(thing), sourceKind,
                                 source, -1, p0, (float)p1, p2, p3);
        if (answer != VESK_NO_ANSWER) p0 = answer;
    }
    return p0;
}

float veskInventory_SumFromBins(tThing* thing, int sourceKind, int source, int message,
                                uint32_t stateMask, float p0, float p1, float p2, float p3) {
    float sum = 0.0f;
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin) {
        const tBinState* s = stateOf(thing, bin);
        // The mask is tested against the player's state flags here, while SendToBins tests the
        // descriptor's flags.
        if (!s || !(s->flags & BIN_AVAILABLE) || !(s->flags & stateMask) || !scriptOf(bin))
            continue;
        // Every script is asked with the same p0, and the answers are added up, so the order of
        // the bins doesn't influence what each one is asked.
        const float answer = ask(scriptOf(bin), message, COGREF_THING, sourceOf(thing), sourceKind,
                                 source, -1, p0, p1, p2, p3);
        if (answer != VESK_NO_ANSWER) sum += answer;
    }
    return sum;
}

int veskInventory_CountBins(tThing* thing, uint32_t mask) {
    int n = 0;
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin)
        if (available(thing, bin) && (veskInventory_aBins[bin].flags & mask)) ++n;
    return n;
}

// ---- Cycling and selection ----

int veskInventory_NextBin(tThing* thing, int current, uint32_t kind) {
    if (kind == BINDEF_POWER) {
        // The search runs through positions in the power order. From 23, at position 2, the first
        // candidate is 36 at position 3, and the remainder wraps past the end to 21. Starting at 1
        // keeps the entry at the starting position out of the result.
        const int at = powerPosition(current);
        for (int i = 1; i < VESKINVENTORY_NUM_POWERS; ++i) {
            const int bin = veskInventory_aPowerOrder[(at + i) % VESKINVENTORY_NUM_POWERS];
            if (eligible(thing, bin, kind)) return bin;
        }
        return -1;
    }
    // After the current bin up to the last, then from the first up to it.
    for (int bin = current + 1; bin < VESKINVENTORY_NUM_BINS; ++bin)
        if (bin >= 0 && eligible(thing, bin, kind)) return bin;
    // Stops short of the current bin, so -1 means that no other bin qualifies, even if the current
    // one does. A current of -1 makes the first loop cover the whole table and this one do
    // nothing.
    for (int bin = 0; bin < current && bin < VESKINVENTORY_NUM_BINS; ++bin)
        if (eligible(thing, bin, kind)) return bin;
    return -1;
}

int veskInventory_PrevBin(tThing* thing, int current, uint32_t kind) {
    if (kind == BINDEF_POWER) {
        const int at = powerPosition(current);
        for (int i = 1; i < VESKINVENTORY_NUM_POWERS; ++i) {
            // The count is added before the remainder because at - i can be negative, and a
            // negative remainder would index before the array. At position 0 the first step gives
            // the last entry.
            const int bin = veskInventory_aPowerOrder[(at - i + VESKINVENTORY_NUM_POWERS) %
                                                      VESKINVENTORY_NUM_POWERS];
            if (eligible(thing, bin, kind)) return bin;
        }
        return -1;
    }
    for (int bin = current - 1; bin >= 0; --bin)
        if (bin < VESKINVENTORY_NUM_BINS && eligible(thing, bin, kind)) return bin;
    // Wraps to the top and goes down to just above the current bin. With a current of -1 the first
    // loop is empty and this one covers everything.
    for (int bin = VESKINVENTORY_NUM_BINS - 1; bin > current; --bin)
        if (bin >= 0 && eligible(thing, bin, kind)) return bin;
    return -1;
}

int veskInventory_NextItem(tThing* thing, int bin) {
    const tPlayerInfo* p = slotOf(thing);
    if (!p) return -1;
    // A negative bin means "start from the current item".
    return veskInventory_NextBin(thing, bin < 0 ? p->curItem : bin, BINDEF_ITEM);
}

int veskInventory_PrevItem(tThing* thing, int bin) {
    const tPlayerInfo* p = slotOf(thing);
    if (!p) return -1;
    return veskInventory_PrevBin(thing, bin < 0 ? p->curItem : bin, BINDEF_ITEM);
}

void veskInventory_SelectItem(tThing* thing, int bin) {
    if (tPlayerInfo* p = slotOf(thing)) select(thing, bin, &p->curItem, &g.words.itemInUse);
}

void veskInventory_SelectNextItem(tThing* thing) {
    // With no other item the lookup gives -1, which the selection ignores, so the current item is
    // kept and gets no messages.
    veskInventory_SelectItem(thing, veskInventory_NextItem(thing, -1));
}

void veskInventory_SelectPrevItem(tThing* thing) {
    veskInventory_SelectItem(thing, veskInventory_PrevItem(thing, -1));
}

int veskInventory_GetCurItem(tThing* thing) {
    const tPlayerInfo* p = slotOf(thing);
    return p ? p->curItem : -1;
}

void veskInventory_SetCurItem(tThing* thing, int bin) {
    // Writes the value only, without messages or an availability test; SelectItem is the call that
    // does both.
    if (tPlayerInfo* p = slotOf(thing)) p->curItem = bin;
}

void veskInventory_SelectPower(tThing* thing, int bin) {
    if (tPlayerInfo* p = slotOf(thing)) select(thing, bin, &p->curPower, &g.words.powerInUse);
}

void veskInventory_SelectNextPower(tThing* thing) {
    cyclePower(thing, true);
}

void veskInventory_SelectPrevPower(tThing* thing) {
    cyclePower(thing, false);
}

int veskInventory_GetCurPower(tThing* thing) {
    tPlayerInfo* p = slotOf(thing);
    if (!p) return -1;
    // Not a plain getter: an unavailable power is replaced by the next available one, or by 0, and
    // no script is told. The value 0 stands for no power and is left alone.
    if (p->curPower != 0 && !available(thing, p->curPower)) {
        const int next = veskInventory_NextBin(thing, p->curPower, BINDEF_POWER);
        p->curPower = next < 0 ? 0 : next;
    }
    return p->curPower;
}

void veskInventory_SetCurPower(tThing* thing, int bin) {
    if (tPlayerInfo* p = slotOf(thing)) p->curPower = bin;
}

int veskInventory_NextPower(tThing* thing) {
    const tPlayerInfo* p = slotOf(thing);
    return p ? veskInventory_NextBin(thing, p->curPower, BINDEF_POWER) : -1;
}

int veskInventory_PrevPower(tThing* thing) {
    const tPlayerInfo* p = slotOf(thing);
    return p ? veskInventory_PrevBin(thing, p->curPower, BINDEF_POWER) : -1;
}

int veskInventory_GetWeaponBin(int weaponNum) {
    if (weaponNum < 0) return -1;
    // The count goes down only on weapon bins, because the flag is tested first. If bins 2, 3 and
    // 5 are weapons, number 0 gives 2 and number 2 gives 5.
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin)
        if ((veskInventory_aBins[bin].flags & BINDEF_WEAPON) && weaponNum-- == 0) return bin;
    return -1;
}

int veskInventory_GetWeaponNum(int bin) {
    if (!validBin(bin) || !(veskInventory_aBins[bin].flags & BINDEF_WEAPON)) return -1;
    int n = 0;
    // The reverse of GetWeaponBin: the number is the count of weapon bins below this one. With
    // weapons in 2, 3 and 5, bin 5 gives 2. Numbers shift when the weapon flag of a lower bin
    // changes.
    for (int i = 0; i < bin; ++i)
        if (veskInventory_aBins[i].flags & BINDEF_WEAPON) ++n;
    return n;
}

int veskInventory_GetCurWeapon(tThing* thing) {
    const tPlayerInfo* p = slotOf(thing);
    return p ? p->curWeapon : -1;
}

void veskInventory_SetCurWeapon(tThing* thing, int bin) {
    if (tPlayerInfo* p = slotOf(thing)) p->curWeapon = bin;
}

int veskInventory_NextWeapon(tThing* thing) {
    const tPlayerInfo* p = slotOf(thing);
    return p ? veskInventory_NextBin(thing, p->curWeapon, BINDEF_WEAPON) : -1;
}

int veskInventory_PrevWeapon(tThing* thing) {
    const tPlayerInfo* p = slotOf(thing);
    return p ? veskInventory_PrevBin(thing, p->curWeapon, BINDEF_WEAPON) : -1;
}

// ---- The per-frame passes ----

void veskInventory_TickFire(tThing* thing) {
    tPlayerInfo* p = slotOf(thing);
    if (!p) return;
    const float t = now();
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin) {
        tBinState& s = p->bins[bin];
        // Written as a negated comparison so that a NaN rate is skipped along with zero and
        // negative ones.
        if (!(s.repeatRate > 0.0f) || !(veskInventory_aBins[bin].flags & BINDEF_POWER) ||
            !scriptOf(bin) || t < s.nextTime)
            continue;
        // Counted from the current time, not from the moment it was due, so a slow frame causes
        // one message and no backlog: due at 10 with a rate of 0.5 and reached at 10.2, the next
        // is at 10.7. It is set before the message so that a script which stops the power or sets
        // a wait in response isn't overwritten.
        s.nextTime = t + s.repeatRate;
        fromBin(bin, INVMSG_FIRE, thing);
    }
}

int veskInventory_Tick(tThing* thing, float) {
    tPlayerInfo* p = slotOf(thing);
    if (!p || (thing->flags & THINGF_DEAD)) return 0;
    // While this flag is set no key is read; uses in progress are ended instead.
    if (thing->typeInfo.actor.typeFlags & ACTOR_WEAPONS_HELD) {
        releaseAll(thing);
        return 0;
    }
    tInventoryKeys& w = g.words;
    // The use keys are read before the hot keys and the cycling, so they act on the selection as
    // it stood at the start of the pass.
    useKey(thing, CONTROL_USEINV, &w.itemInUse, &g.useItemWasDown, kActionUseItem, p->curItem);
    useKey(thing, CONTROL_USESKILL, &w.powerInUse, &g.usePowerWasDown, kActionUsePower,
           p->curPower);
    hotKeys(thing);

    // Cycling, once per press.
    struct Cycle {
        int function, action;
        float direction;
        void (*select)(tThing*);
        bool items;
    };
    static constexpr Cycle kCycles[] = {
        {CONTROL_NEXTINV, kActionSelectItem, 1.0f, veskInventory_SelectNextItem, true},
        {CONTROL_PREVINV, kActionSelectItem, -1.0f, veskInventory_SelectPrevItem, true},
        {CONTROL_NEXTSKILL, kActionSelectPower, 1.0f, veskInventory_SelectNextPower, false},
        {CONTROL_PREVSKILL, kActionSelectPower, -1.0f, veskInventory_SelectPrevPower, false},
    };
    for (const Cycle& c : kCycles) {
        int n = 0;
        veskControl_ReadKey(c.function, &n);
        // Several presses within one frame give as many steps, each with its own permission; a
        // refused one doesn't stop the rest.
        for (int i = 0; i < n; ++i) {
            if (!allowed(c.action, kPressed, c.direction)) continue;
            c.select(thing);
            // Only the latest kind of cycling stays marked, and the hot key mark is dropped. The
            // marks remain until ClearCycleRequests or a reset.
            w.itemCycled = c.items, w.powerCycled = !c.items, w.hotKeyUsed = 0;
        }
    }
    return 0;
}

// ---- Hot keys ----

int veskInventory_AssignHotKeys() {
    // Slots that receive no bin keep -1 and are skipped by the hot key pass.
    for (HotKey& h : g.hotKeys) h = HotKey{0, -1, 0};
    int n = 0;
    // Keys go to flagged bins in rising order until either runs out: flagged bins 4, 9 and 12 get
    // slots 0, 1 and 2. Calling this again discards assignments made through SetHotKeyBin.
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS && n < VESKINVENTORY_NUM_HOTKEYS; ++bin) {
        if (!(veskInventory_aBins[bin].flags & BINDEF_HOTKEY)) continue;
        g.hotKeys[n] = HotKey{1, bin, 0};
        veskControl_SetHotKeyFunction(CONTROL_ACTIVATE0 + n);
        ++n;
    }
    return n;
}

void veskInventory_SetHotKeyBin(int hotKey, int bin) {
    // The slot starts as not pressed, so a key held during the change counts as a new press for
    // the new bin.
    if (hotKey >= 0 && hotKey < VESKINVENTORY_NUM_HOTKEYS) g.hotKeys[hotKey] = HotKey{1, bin, 0};
}

int veskInventory_GetHotKeyBin(int hotKey) {
    if (hotKey < 0 || hotKey >= VESKINVENTORY_NUM_HOTKEYS || !g.hotKeys[hotKey].inUse) return -1;
    return g.hotKeys[hotKey].bin;
}

// ---- Resets ----

void veskInventory_ResetLevel(tThing* thing) {
    tPlayerInfo* p = slotOf(thing);
    if (!p) return;
    // Runs before the level losses below, and only once, since the flag is cleared; later levels
    // keep the amounts that aren't marked as lost.
    if (!veskServices_Players()->multiplayer && veskInventory_fullReset) {
        veskInventory_ResetPlayer(thing);
        veskInventory_fullReset = 0;
    }
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin)
        if (veskInventory_aBins[bin].flags & BINDEF_LEVEL_LOSS) {
            // Availability goes first, so a script that reacts to the amount change already sees
            // the bin as unavailable. The message is still sent, because SetBinAmount asks only
            // that the bin is defined.
            veskInventory_SetAvailable(thing, bin, 0);
            veskInventory_SetBinAmount(thing, bin, 0.0f);
        }
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin)
        if (tBinState* s = stateOf(thing, bin)) {
            // A wait that was running when the last level ended must not block the bin in the new
            // one.
            s->nextTime = -1.0f;
            s->flags &= ~BIN_ACTIVATED;
        }
    // Set directly, so no script gets a deselection message; the key words are cleared with it,
    // while the hot key assignments stay.
    p->curItem = p->curWeapon = p->curPower = 0;
    g.words = tInventoryKeys{};
}

void veskInventory_ResetLevelBins(tThing* thing) {
    // Only the amounts are lost here; availability stays, unlike in ResetLevel.
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin)
        if (veskInventory_aBins[bin].flags & BINDEF_LEVEL_LOSS)
            veskInventory_SetBinAmount(thing, bin, 0.0f);
}

void veskInventory_ResetPlayer(tThing* thing) {
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin) {
        // The limits still apply, so a bin with a minimum of 5 ends at 5, not at 0.
        veskInventory_SetBinAmount(thing, bin, 0.0f);
        tBinState* s = stateOf(thing, bin);
        if (!s) continue;
        // Availability is set either way, so a bin without the reset flag is taken from the
        // player.
        setFlag(s, BIN_AVAILABLE, (veskInventory_aBins[bin].flags & BINDEF_RESET_AVAILABLE) != 0);
        s->flags &= ~(BIN_ACTIVATED | BIN_MARKED);
    }
}

// ---- Backpacks ----

tThing* veskInventory_CreateBackpack(tThing* thing) {
    if (!slotOf(thing) || !veskServices_Players()->multiplayer) return nullptr;
    tTemplate* templ = veskTemplate_Find("+backpack");
    if (!templ) return nullptr;
    tThing* pack = veskThing_Create(templ, &thing->pos, &thing->orient, thing->sector, nullptr);
    if (!pack) return nullptr;
    tItemInfo& item = pack->typeInfo.item;
    item.numPairs = 0;
    // Added to the flags that are already there, not put in their place.
    item.typeFlags |= ITEM_BACKPACK;
    // The ammunition bins first, so that a full pack keeps them.
    auto visit = [&](int first, int last) {
        // The limit on pairs is tested before each bin, so it holds across all three calls and
        // later ranges get only the room that is left. Both ends of a range are included, and bins
        // 0 to 10 are in none of them.
        for (int bin = first; bin <= last && item.numPairs < VESKITEM_MAX_PAIRS; ++bin) {
            const tBinState* s = stateOf(thing, bin);
            if (!s || !(veskInventory_aBins[bin].flags & BINDEF_BACKPACK) || !(s->value > 0.0f))
                continue;
            // The amount is copied; the player's own bin is not emptied here.
            item.pairs[item.numPairs++] = {(int16_t)bin, s->value};
        }
    };
    visit(120, 140);
    visit(11, 119);
    visit(141, VESKINVENTORY_NUM_BINS - 1);
    const tGameServices& game = veskServices_cur.game;
    tVector3 facing;
    gfxMatrix_ExtractAngles(&thing->orient, &facing);
    // Sent after the pack is filled, so the state that follows is taken from the finished
    // contents.
    veskServices_Tell(game.syncSendCreateThing, templ, pack, thing, thing->sector, &thing->pos,
                      &facing, 0xFFu, 1);
    veskServices_Tell(game.syncSendThingState, pack, -1, 0xFFu);
    return pack;
}

void veskInventory_PickupBackpack(tThing* thing, tThing* backpack) {
    if (!backpack || backpack->type != THING_ITEM) return;
    const tItemInfo& item = backpack->typeInfo.item;
    // Both limits are needed: numPairs is data carried by the item, and the array ends at
    // VESKITEM_MAX_PAIRS. Bins that may not be in a backpack are skipped, and ChangeBinAmount cuts
    // the rest at the player's maximum.
    for (int n = 0; n < item.numPairs && n < VESKITEM_MAX_PAIRS; ++n)
        if (veskInventory_IsBackpackBin(item.pairs[n].bin))
            veskInventory_ChangeBinAmount(thing, item.pairs[n].bin, item.pairs[n].value);
}

int veskInventory_GetBackpackCount(const tThing* backpack) {
    return backpack ? backpack->typeInfo.item.numPairs : 0;
}

int veskInventory_GetBackpackBin(const tThing* backpack, int n) {
    // The same double limit as in PickupBackpack; -1 is no valid bin, so a caller can loop until
    // it appears.
    if (!backpack || n < 0 || n >= backpack->typeInfo.item.numPairs || n >= VESKITEM_MAX_PAIRS)
        return -1;
    return backpack->typeInfo.item.pairs[n].bin;
}

float veskInventory_GetBackpackValue(const tThing* backpack, int n) {
    // CreateBackpack stores only amounts above 0, so -1 can't be confused with the content of a
    // pack it made.
    if (!backpack || n < 0 || n >= backpack->typeInfo.item.numPairs || n >= VESKITEM_MAX_PAIRS)
        return -1.0f;
    return backpack->typeInfo.item.pairs[n].value;
}

int veskInventory_DumpBins(tThing* thing) {
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin) {
        const tBinState* s = stateOf(thing, bin);
        // Undefined bins leave no gap and no number in the output, so a reader has to know which
        // bins are defined to match the records.
        if (!s) continue;
        uint32_t valueBits;
        // Copies the bits of the float; a cast would convert the value to a whole number instead.
        memcpy(&valueBits, &s->value, 4);
        const uint32_t words[3] = {valueBits, s->reserved, s->flags};
        uint8_t bytes[12];
        // Lowest byte first, whatever the byte order of the machine: 0x00000102 is written as 02
        // 01 00 00.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = (uint8_t)(words[i] >> (8 * k));
        // Stops at the first failed write; records written before it remain in the output.
        if (!stdConffile_Write(bytes, sizeof bytes)) return 0;
    }
    return 1;
}
