// The frame clock: the host's millisecond clock turned into the game time the
// simulation runs on. One tick a running engine tick; the frame length is
// held to the limits so that a stall never makes one huge step and a fast
// frame never a zero one. Game time stands still while paused.
#pragma once

#include <cstdint>

extern uint32_t veskTime_frameMs;   // the current frame's length
extern float veskTime_frameSecs;    // frameMs * 0.001
extern float veskTime_invFrameSecs; // 1 / frameSecs; 0 for a 0 ms frame
extern uint32_t veskTime_gameMs;    // since the level started
extern float veskTime_gameSecs;     // gameMs * 0.001

void veskTime_Tick();
// The host clock's milliseconds at the last tick (or reset).
uint32_t veskTime_LastStamp();
// Game time and frame values := 0; the last stamp := now.
void veskTime_Reset();
// For a saved game: game time := ms, frame values 0, last stamp := now.
void veskTime_SetTotal(uint32_t ms);
// The paused span never enters a frame. A second pause keeps the first start.
void veskTime_Pause();
void veskTime_Resume();
// Both are kept only when maximum >= minimum (10 and 500 at program start).
void veskTime_SetLimits(uint32_t minMs, uint32_t maxMs);
// A tick of the given length (held to the limits, no slow motion).
void veskTime_ForceDelta(uint32_t ms);
