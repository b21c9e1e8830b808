// Hearing: noises queued where they happen (shots, hits, blasts, deaths,
// sounds at the player, the cries of other actors) and, once a second, a
// pass that spreads each from its sector through every adjoin, losing the
// adjoins' distances as it goes, keeps in each sector reached the loudest
// noise of each kind, and wakes the AI blocks standing there with
// AI_EVENT_HEARD. Listening instincts then read their sector's record.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tSector;
struct tThing;

constexpr int AIHEARING_MAX_NOISES = 32;
constexpr int AIHEARING_NUM_KINDS = 3;
// The periodic task slot of the engine's events that runs the pass.
constexpr int AIHEARING_TASK = 3;
constexpr uint32_t AIHEARING_PERIOD_MS = 1000;

struct tAINoise {
    tSector* sector;
    tThing* source; // may be none
    tVector3 pos;
    int32_t kind; // 0..2
    float loudness;
};

// What a sector heard in one pass. A record whose stamp is not the current
// pass number is out of date and reads as empty.
struct tAIHearingRecord {
    uint32_t stamp;
    float loudness[AIHEARING_NUM_KINDS];
    tVector3 origin[AIHEARING_NUM_KINDS];  // where the noise was made
    tVector3 arrival[AIHEARING_NUM_KINDS]; // where it entered the sector
    tThing* source[AIHEARING_NUM_KINDS];
};

extern uint32_t veskAIHearing_pass;

// Records for every sector of the current world, the queue emptied and the
// pass set as periodic task 3. 0 when that fails.
int veskAIHearing_Open();
void veskAIHearing_Close();
// 1 queued; 0 when the hearing is not open, the noise has no sector or a
// kind outside 0..2, or 32 wait already.
int veskAIHearing_AddNoise(tSector* sector, const tVector3* pos, int kind, float loudness,
                           tThing* source);
// The pass: spreads the queued noises, wakes the blocks that heard one and
// empties the queue. 1.
int veskAIHearing_Pass();
// The pass as the engine's periodic task runs it.
int veskAIHearing_Wake(uint32_t elapsedMs, const uint32_t* payload);
// The sector's record when it holds this pass's noises, else none.
const tAIHearingRecord* veskAIHearing_GetRecord(const tSector* sector);
