// Timed events: periodic tasks and one-shot timers run from the engine tick
// on game time, so both stand still while the game is paused and follow slow
// motion.
//
// Six task slots, each a callback with a mode: periodic (run whenever more
// than its rate of milliseconds has passed since its last counted run) or a
// timer handler only. Slots of the neighbours: 2 the multiplayer tick, 3 the
// AI hearing pass, 4 script timers, 5 a game-layer timer handler; 1 is free.
// A timer is due at a game time and is handed, with its 16-byte payload, to
// the callback of its slot; at most 512 are pending, in due order.
#pragma once

#include <cstdint>

constexpr int VESKEVENT_NUM_TASKS = 6;
constexpr int VESKEVENT_MAX_TIMERS = 512;

enum { EVENT_MODE_OFF = 0, EVENT_MODE_PERIODIC = 1, EVENT_MODE_TIMERS = 2 };

// Periodic runs get (elapsed ms, null), timers (0, their four payload words).
// A periodic run counts as done when the callback answers non-zero.
typedef int (*tEventTaskFunc)(uint32_t elapsedMs, const uint32_t* payload);

struct tPeriodicTask {
    tEventTaskFunc callback;
    int32_t mode;
    uint32_t rate;    // ms between runs
    uint32_t lastRun; // game time of the last counted run
};

struct tTimer {
    uint32_t due; // game time in ms
    int32_t task; // slot 0..5
    uint32_t payload[4];
    tTimer* next; // in due order
};

extern tPeriodicTask veskEvent_aTasks[VESKEVENT_NUM_TASKS];
// The first pending timer. A neighbour that removes pending timers (a
// script's "killtimerex") walks and unlinks the list itself and releases each
// record with veskEvent_KillTimer.
extern tTimer* veskEvent_pTimers;

// 0 when started already.
int veskEvent_Startup();
void veskEvent_Shutdown();
void veskEvent_Open();
// Clears every timer when a level is open.
void veskEvent_Close();
// Clears every timer and record; the next timer added uses record 0.
void veskEvent_Reset();
// 0 for a slot outside 0..5. The slot's last run := the game time.
int veskEvent_SetTask(int slot, tEventTaskFunc callback, uint32_t rate, int mode);
// Due after `delayMs` (a negative delay counts as 0), after every pending
// timer due at or before then. 0 for a slot outside 0..5 or with 512
// pending.
int veskEvent_AddTimer(int slot, const uint32_t payload[4], int32_t delayMs);
// Releases a timer the caller has unlinked already.
void veskEvent_KillTimer(tTimer* timer);
// Due periodic tasks, then due timers (those due before the game time).
void veskEvent_Tick();
