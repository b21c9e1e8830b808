/*
 * Lays the summed effects of up to 32 slots over a palette and hands the result to a callback.
 * Owners take a slot and change its effect in place or through the setters; nothing is sent until
 * the next stdPalEffects_Update. That call first combines the slots, which raises a changed flag
 * for each stage whose sum moved, then runs filter, tint, add and fade in that order on a work
 * copy. The table, count and combined state are shared globals, so code that writes them directly
 * has to call stdPalEffects_Invalidate before the next update.
 */
#include "General/stdPalEffects.h"

#include <cstring>

#include "General/stdMath.h"

tPalEffectSlot stdPalEffects_aSlots[STDPALEFFECTS_MAX_SLOTS];
int32_t stdPalEffects_numSlots = 0;
tPalEffectState stdPalEffects_state;

namespace {

tSetPaletteFunc g_setPalette = nullptr;
// 256 colours of three bytes. Refilled from the source on each update that applies a stage, so
// effects do not pile up from frame to frame.
uint8_t g_work[768];

uint8_t clampByte(int64_t v) {
    return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Caps at the int32_t limits: two slots adding 2000000000 each sum to 4000000000, which becomes
// 2147483647 instead of wrapping negative.
int32_t saturate(int64_t v) {
    return (int32_t)(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

tPalEffectSlot* slotAt(int slot) {
    return (slot >= 0 && slot < STDPALEFFECTS_MAX_SLOTS) ? &stdPalEffects_aSlots[slot] : nullptr;
}

} // namespace

// Adds up the slots in use: filter flags or-ed, tints and adds summed, the
// smallest fade. Sets the stage-changed flags of the values that moved.
void stdPalEffects_CombineSlots() {
    tPalEffect sum;
    stdPalEffects_ResetEffect(&sum);
    int64_t add[3] = {0, 0, 0};
    // The scan ends once stdPalEffects_numSlots used slots have been met, so a count lower than
    // the number of inUse flags would drop the later slots.
    int seen = 0;
    for (int i = 0; i < STDPALEFFECTS_MAX_SLOTS && seen < stdPalEffects_numSlots; ++i) {
        const tPalEffectSlot& s = stdPalEffects_aSlots[i];
        if (!s.inUse) continue;
        ++seen;
        const tPalEffect& e = s.effect;
        if (e.filterRed) sum.filterRed = 1;
        if (e.filterGreen) sum.filterGreen = 1;
        if (e.filterBlue) sum.filterBlue = 1;
        sum.tintRed += e.tintRed;
        sum.tintGreen += e.tintGreen;
        sum.tintBlue += e.tintBlue;
        add[0] += e.addRed;
        add[1] += e.addGreen;
        add[2] += e.addBlue;
        // The minimum starts at 1.0 from the reset, so a slot fade above 1.0 has no effect; 0.5
        // and 0.25 together give 0.25.
        if (e.fade < sum.fade) sum.fade = e.fade;
    }
    // Summed wide: a script can put any value in a slot.
    sum.addRed = saturate(add[0]);
    sum.addGreen = saturate(add[1]);
    sum.addBlue = saturate(add[2]);
    tPalEffectState& st = stdPalEffects_state;
    const tPalEffect& old = st.combined;
    // Flags are only raised here; the update lowers them. Filters were reduced to 0 or 1 above, so
    // a slot going from 1 to 5 is no change.
    if (sum.filterRed != old.filterRed || sum.filterGreen != old.filterGreen ||
        sum.filterBlue != old.filterBlue)
        st.filterChanged = 1;
    if (sum.tintRed != old.tintRed || sum.tintGreen != old.tintGreen ||
        sum.tintBlue != old.tintBlue)
        st.tintChanged = 1;
    if (sum.addRed != old.addRed || sum.addGreen != old.addGreen || sum.addBlue != old.addBlue)
        st.addChanged = 1;
    if (sum.fade != old.fade) st.fadeChanged = 1;
    st.combined = sum;
}

void stdPalEffects_Startup(tSetPaletteFunc setPalette) {
    g_setPalette = setPalette;
    memset(stdPalEffects_aSlots, 0, sizeof stdPalEffects_aSlots);
    stdPalEffects_numSlots = 0;
    memset(&stdPalEffects_state, 0, sizeof stdPalEffects_state);
    // Matches the neutral sum. A fade left at 0 would raise fadeChanged on the first combine
    // although no slot is in use.
    stdPalEffects_state.combined.fade = 1.0f;
    stdPalEffects_EnableStages(1, 1, 1, 1);
}

void stdPalEffects_Shutdown() {}

void stdPalEffects_SetCallback(tSetPaletteFunc setPalette) {
    g_setPalette = setPalette;
}

int stdPalEffects_NewEffect(int32_t owner) {
    for (int i = 0; i < STDPALEFFECTS_MAX_SLOTS; ++i) {
        tPalEffectSlot& s = stdPalEffects_aSlots[i];
        if (s.inUse) continue;
        stdPalEffects_ResetEffect(&s.effect);
        s.inUse = 1;
        s.owner = owner;
        ++stdPalEffects_numSlots;
        return i;
    }
    return -1;
}

void stdPalEffects_FreeEffect(int slot) {
    tPalEffectSlot* s = slotAt(slot);
    if (!s || !s->inUse) return;
    // The effect values stay behind; the combine skips them by this flag, and
    // stdPalEffects_NewEffect resets them when the slot is reused.
    s->inUse = 0;
    --stdPalEffects_numSlots;
}

// Checks the range but not inUse, so a free slot's effect can be written too; it counts for
// nothing and is reset on allocation.
tPalEffect* stdPalEffects_GetEffect(int slot) {
    tPalEffectSlot* s = slotAt(slot);
    return s ? &s->effect : nullptr;
}

void stdPalEffects_FreeAll() {
    // The combined state is left alone, so the next combine sees the sum fall back to neutral and
    // the update can restore the source palette.
    memset(stdPalEffects_aSlots, 0, sizeof stdPalEffects_aSlots);
    stdPalEffects_numSlots = 0;
}

void stdPalEffects_Invalidate() {
    // The count is only ever what the flags say: a record carrying a count
    // that does not match them (or one above the table) cannot make the
    // combination skip live slots or run past the table.
    int count = 0;
    for (const tPalEffectSlot& s : stdPalEffects_aSlots)
        if (s.inUse) ++count;
    stdPalEffects_numSlots = count;
    tPalEffectState& st = stdPalEffects_state;
    // With this set, neutral stages ask for the source palette, so one is sent even when no effect
    // is active.
    st.changed = 1;
    st.filterChanged = st.tintChanged = st.addChanged = st.fadeChanged = 1;
}

void stdPalEffects_ResetState(tPalEffectState* state) {
    memset(state, 0, sizeof *state);
    state->combined.fade = 1.0f;
}

void stdPalEffects_ResetEffect(tPalEffect* effect) {
    memset(effect, 0, sizeof *effect);
    effect->fade = 1.0f;
}

void stdPalEffects_EnableStages(int filter, int tint, int add, int fade) {
    tPalEffectState& st = stdPalEffects_state;
    st.filterOn = filter;
    st.tintOn = tint;
    st.addOn = add;
    st.fadeOn = fade;
}

void stdPalEffects_Update(const uint8_t* palette) {
    stdPalEffects_CombineSlots();
    tPalEffectState& st = stdPalEffects_state;
    if (!st.filterChanged && !st.tintChanged && !st.addChanged && !st.fadeChanged) return;
    const tPalEffect& e = st.combined;

    bool applied = false, sendSource = false;
    // The first stage that applies starts from a copy of the source.
    auto work = [&]() {
        if (!applied) memcpy(g_work, palette, 768);
        applied = true;
        st.changed = 1;
    };
    // A neutral stage needs the plain source only while the display may still show an earlier
    // effect.
    auto neutral = [&]() {
        if (st.changed) sendSource = true;
    };

    if (st.filterOn) {
        if (!e.filterRed && !e.filterGreen && !e.filterBlue)
            neutral();
        else {
            work();
            stdPalEffects_ApplyFilter(g_work, e.filterRed, e.filterGreen, e.filterBlue);
        }
        // Cleared only while the stage is on, so a change made while it is off stays pending until
        // the stage is enabled.
        st.filterChanged = 0;
    }
    if (st.tintOn) {
        if (e.tintRed == 0.0f && e.tintGreen == 0.0f && e.tintBlue == 0.0f)
            neutral();
        else {
            work();
            stdPalEffects_ApplyTint(g_work, e.tintRed, e.tintGreen, e.tintBlue);
        }
        st.tintChanged = 0;
    }
    if (st.addOn) {
        if (!e.addRed && !e.addGreen && !e.addBlue)
            neutral();
        else {
            work();
            stdPalEffects_ApplyAdd(g_work, e.addRed, e.addGreen, e.addBlue);
        }
        st.addChanged = 0;
    }
    if (st.fadeOn) {
        if (e.fade >= 1.0f)
            neutral();
        else {
            work();
            stdPalEffects_ApplyFade(g_work, e.fade);
        }
        st.fadeChanged = 0;
    }

    if (g_setPalette) {
        // The work palette goes first because both can be set: an active filter sets changed, and
        // a neutral fade after it then asks for the source.
        if (applied)
            g_setPalette(g_work);
        else if (sendSource)
            g_setPalette(palette);
    }
    // Once the whole sum is neutral the source is taken as shown, and later neutral stages stop
    // asking for it.
    if (!e.filterRed && !e.filterGreen && !e.filterBlue && e.tintRed == 0.0f &&
        e.tintGreen == 0.0f && e.tintBlue == 0.0f && e.fade == 1.0f && !e.addRed && !e.addGreen &&
        !e.addBlue)
        st.changed = 0;
}

void stdPalEffects_SetFilter(int slot, int32_t red, int32_t green, int32_t blue) {
    if (tPalEffect* e = stdPalEffects_GetEffect(slot)) {
        e->filterRed = red;
        e->filterGreen = green;
        e->filterBlue = blue;
    }
}

void stdPalEffects_SetTint(int slot, float red, float green, float blue) {
    if (tPalEffect* e = stdPalEffects_GetEffect(slot)) {
        e->tintRed = red;
        e->tintGreen = green;
        e->tintBlue = blue;
    }
}

void stdPalEffects_SetAdd(int slot, int32_t red, int32_t green, int32_t blue) {
    if (tPalEffect* e = stdPalEffects_GetEffect(slot)) {
        e->addRed = red;
        e->addGreen = green;
        e->addBlue = blue;
    }
}

void stdPalEffects_SetFade(int slot, float fade) {
    if (tPalEffect* e = stdPalEffects_GetEffect(slot)) e->fade = fade;
}

void stdPalEffects_ApplyFilter(uint8_t* palette, int32_t red, int32_t green, int32_t blue) {
    const int32_t keep[3] = {red, green, blue};
    // A zero flag cuts its channel to a quarter, 200 to 50. Three zeros would darken everything,
    // but the update treats that sum as neutral and does not call this.
    for (int i = 0; i < 768; ++i)
        if (!keep[i % 3]) palette[i] >>= 2;
}

void stdPalEffects_ApplyTint(uint8_t* palette, float red, float green, float blue) {
    // Each channel gains its own tint less half of the other two. Red 1 alone gives factors 1,
    // -0.5 and -0.5, so a red byte of 100 becomes 200; equal tints cancel to 0.
    const float k[3] = {red - (green * 0.5f + blue * 0.5f), green - (red * 0.5f + blue * 0.5f),
                        blue - (red * 0.5f + green * 0.5f)};
    for (int i = 0; i < 768; ++i) {
        float c = palette[i];
        palette[i] = clampByte((int64_t)palette[i] + stdMath_TruncToInt(c * k[i % 3] + 0.5f));
    }
}

void stdPalEffects_ApplyAdd(uint8_t* palette, int32_t red, int32_t green, int32_t blue) {
    const int32_t add[3] = {red, green, blue};
    // Added in 64 bits so that an extreme add cannot overflow before the clamp: 250 + 10 gives
    // 255, and 10 - 20 gives 0.
    for (int i = 0; i < 768; ++i) palette[i] = clampByte((int64_t)palette[i] + add[i % 3]);
}

void stdPalEffects_ApplyFade(uint8_t* palette, float fade) {
    // The 0.5 rounds to nearest: 255 at fade 0.5 is 127.5 + 0.5, giving 128.
    for (int i = 0; i < 768; ++i)
        palette[i] = clampByte(stdMath_TruncToInt((float)palette[i] * fade + 0.5f));
}
