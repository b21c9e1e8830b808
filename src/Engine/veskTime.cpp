#include "Engine/veskTime.h"

#include "Engine/veskMain.h"
#include "General/stdPlatform.h"

uint32_t veskTime_frameMs;
float veskTime_frameSecs;
float veskTime_invFrameSecs;
uint32_t veskTime_gameMs;
float veskTime_gameSecs;

namespace {

uint32_t g_lastStamp;
uint32_t g_minMs = 10;
uint32_t g_maxMs = 500;
uint32_t g_pauseStart;
int g_paused;

constexpr uint32_t kSlowMotion = 0x400; // debug mode flag

uint32_t now() {
    return veskMain_pHS->clockMs();
}

uint32_t clamp(uint32_t ms) {
    // Unsigned, so a clock that went backwards gives the maximum.
    if (ms < g_minMs) return g_minMs;
    if (ms > g_maxMs) return g_maxMs;
    return ms;
}

void advance(uint32_t ms) {
    veskTime_frameMs = ms;
    veskTime_gameMs += ms;
    veskTime_frameSecs = (float)ms * 0.001f;
    // A 0 ms frame (slow motion under a tiny minimum) keeps a finite inverse.
    veskTime_invFrameSecs = ms ? 1.0f / veskTime_frameSecs : 0.0f;
    veskTime_gameSecs = (float)veskTime_gameMs * 0.001f;
}

void setTotal(uint32_t ms) {
    veskTime_frameMs = 0;
    veskTime_frameSecs = 0.0f;
    veskTime_invFrameSecs = 0.0f;
    veskTime_gameMs = ms;
    veskTime_gameSecs = (float)ms * 0.001f;
    g_lastStamp = now();
}

} // namespace
void veskTime_Tick() {
    uint32_t t = now();
    uint32_t ms = clamp(t - g_lastStamp);
    g_lastStamp = t;
    // Slow motion: a fifth, rounded down; the minimum no longer applies.
    if (veskMain_state.debugModeFlags & kSlowMotion) ms /= 5;
    advance(ms);
}

void veskTime_Reset() {
    setTotal(0);
}

void veskTime_SetTotal(uint32_t ms) {
    setTotal(ms);
}

void veskTime_Pause() {
    if (g_paused) return;
    g_pauseStart = now();
    g_paused = 1;
}

void veskTime_Resume() {
    if (!g_paused) return;
    g_paused = 0;
    g_lastStamp += now() - g_pauseStart;
}

void veskTime_SetLimits(uint32_t minMs, uint32_t maxMs) {
    if (maxMs < minMs) return;
    g_minMs = minMs;
    g_maxMs = maxMs;
}

void veskTime_ForceDelta(uint32_t ms) {
    g_lastStamp = now();
    advance(clamp(ms));
}

uint32_t veskTime_LastStamp() {
    return g_lastStamp;
}
