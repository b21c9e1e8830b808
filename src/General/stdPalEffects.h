// Whole-screen colour effects: channel filters, tints, additive flashes and
// fades. Up to 32 owners hold an effect slot each; once a frame the slots are
// added up, and when the sum changed the effect is laid over a copy of the
// display's palette and handed to the set-palette callback.
//
// The slot table, the slot count and the combined state are read and written
// directly by the game-state records (network and saved games), which call
// stdPalEffects_Invalidate after writing them.
#pragma once

#include <cstdint>

constexpr int STDPALEFFECTS_MAX_SLOTS = 32;

struct tPalEffect {
    int32_t filterRed, filterGreen, filterBlue; // 0: that channel is divided by 4
    float tintRed, tintGreen, tintBlue;         // 0 = none
    int32_t addRed, addGreen, addBlue;
    float fade; // 1.0 = none
};

struct tPalEffectSlot {
    int32_t inUse;
    int32_t owner; // the caller's value, not interpreted
    tPalEffect effect;
};

struct tPalEffectState {
    int32_t changed; // the palette last sent differs from the source
    int32_t filterOn, tintOn, addOn, fadeOn;
    tPalEffect combined;
    int32_t filterChanged, tintChanged, addChanged, fadeChanged;
};

typedef int (*tSetPaletteFunc)(const uint8_t* palette);

extern tPalEffectSlot stdPalEffects_aSlots[STDPALEFFECTS_MAX_SLOTS];
extern int32_t stdPalEffects_numSlots;
extern tPalEffectState stdPalEffects_state;

void stdPalEffects_Startup(tSetPaletteFunc setPalette);
void stdPalEffects_Shutdown();
void stdPalEffects_SetCallback(tSetPaletteFunc setPalette);

// A free slot for the owner, its effect reset; -1 when all are taken.
int stdPalEffects_NewEffect(int32_t owner);
void stdPalEffects_FreeEffect(int slot);
// The slot's effect, changed in place by its owner; null for a slot number
// outside the table.
tPalEffect* stdPalEffects_GetEffect(int slot);
void stdPalEffects_FreeAll();

// Marks every stage changed so that the next update rebuilds and sends the
// palette, and counts the slots in use again from their flags (the slot
// table may just have been written from a record).
void stdPalEffects_Invalidate();
void stdPalEffects_ResetState(tPalEffectState* state);
void stdPalEffects_ResetEffect(tPalEffect* effect);
void stdPalEffects_EnableStages(int filter, int tint, int add, int fade);

// Once a frame, with the palette the effects start from.
// Adds up the slots in use into the combined effect: filter flags or-ed,
// tints and adds summed, the smallest fade; sets the stage-changed flag of
// each value that moved. The first step of every update.
void stdPalEffects_CombineSlots();
void stdPalEffects_Update(const uint8_t* palette);

// Setters ignore slot numbers outside the table.
void stdPalEffects_SetFilter(int slot, int32_t red, int32_t green, int32_t blue);
void stdPalEffects_SetTint(int slot, float red, float green, float blue);
void stdPalEffects_SetAdd(int slot, int32_t red, int32_t green, int32_t blue);
void stdPalEffects_SetFade(int slot, float fade);

// The four stages on a 768-byte palette in place.
void stdPalEffects_ApplyFilter(uint8_t* palette, int32_t red, int32_t green, int32_t blue);
void stdPalEffects_ApplyTint(uint8_t* palette, float red, float green, float blue);
void stdPalEffects_ApplyAdd(uint8_t* palette, int32_t red, int32_t green, int32_t blue);
void stdPalEffects_ApplyFade(uint8_t* palette, float fade);
