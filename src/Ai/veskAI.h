// The AI of actors: one block from a pool of 256 for every thing driven by
// an AI class, the registry of named instincts, the scheduler that runs
// each block's instincts on their own timers once an engine frame, the
// delivery of events (damage, noises, touches, mode changes, walks that
// stop) as bits to the instincts that asked for them, the distractor, the
// alignment priority and the console's "ailist" and "aistatus".
//
// The engine reaches all of the AI through its services record, which
// veskAI_FillServices fills. The AI tells an actor's scripts "aievent",
// "arrived" and "fire" through the script system.
#pragma once

#include <cstdint>

#include "Ai/veskAIClass.h"
#include "Engine/veskServices.h"
#include "Render/gfxVector.h"

struct tAIServices;
struct tConffileArg;
struct tConsoleCmd; // the console's command record
struct tThing;

constexpr int AI_MAX_BLOCKS = 256;
constexpr int AI_MAX_INSTINCTS = 32;
constexpr int AI_INSTINCT_NAME_SIZE = 32;
// How often a scheduled pass starts again, and an event's delivery repeats,
// because handlers changed the mode word; two instincts that keep toggling
// a bit would otherwise hold the tick for ever.
constexpr int AI_MAX_MODE_ROUNDS = 16;

// The mode word of a block.
enum : uint32_t {
    AI_MODE_MOVING = 0x1,
    AI_MODE_ATTACKING = 0x2,
    AI_MODE_SEARCHING = 0x4,
    AI_MODE_TURNING = 0x8,
    AI_MODE_SIGHTED = 0x10,
    AI_MODE_HASTARGET = 0x20,
    AI_MODE_NOLEDGECHECK = 0x40,
    AI_MODE_ALERTED = 0x200,
    AI_MODE_ENGAGED = 0x400,
    AI_MODE_FLEEING = 0x800,
    AI_MODE_ASLEEP = 0x1000,
    AI_MODE_DISABLED = 0x2000,
    AI_MODE_NEW = AI_MODE_ASLEEP | AI_MODE_SEARCHING,
};

// Event bits.
enum : uint32_t {
    AI_EVENT_DAMAGED = 0x1,
    AI_EVENT_HEARD = 0x2,
    AI_EVENT_TOUCHED = 0x4,
    AI_EVENT_MODECHANGED = 0x100,
    AI_EVENT_HITSURFACE = 0x200,
    AI_EVENT_BLOCKED = 0x400,
    AI_EVENT_ARRIVED = 0x800,
    AI_EVENT_FIREDUPON = 0x1000,
};

// The script messages the AI sends to an actor's scripts.
enum { AI_MSG_ARRIVED = COGMSG_ARRIVED, AI_MSG_AIEVENT = 24, AI_MSG_FIRE = 36 };

// Sight results of a target record.
enum {
    AI_TARGET_SEEN = 0,
    AI_TARGET_TOOFAR = 1,
    AI_TARGET_OUTSIDEVIEW = 2,
    AI_TARGET_BLOCKED = 3,
};

struct tAIInstinct {
    char name[AI_INSTINCT_NAME_SIZE];
    tAIInstinctFunc handler;
    uint32_t enableMask;  // runs while the mode has one of these bits
    uint32_t disableMask; // and none of these
    uint32_t eventMask;
};

enum : uint32_t { AI_INSTINCT_DISABLED = 0x1 };

struct tAIInstinctState {
    uint32_t flags;
    uint32_t nextRun; // engine ms
    float work[4];    // the instinct's own
};

// What a block knows of a target: a thing, or a position when it has none.
struct tAITargetTrack {
    tThing* thing;
    tVector3 pos;        // the target record copies its thing's position here
    uint32_t frameStamp; // the engine frame of the last refresh
    tVector3 dir;        // unit, from the viewing point
    float distance;
    int32_t sight; // AI_TARGET_*
    tVector3 lastSeenPos;
    uint32_t lastSeenMs;
};

struct tAIBlock {
    tThing* thing;     // none: a free block
    tAIClass* aiClass; // none stops all of its AI
    uint32_t mode;
    tAIInstinctState states[AICLASS_MAX_INSTINCTS];
    uint32_t numInstincts;
    uint32_t nextUpdate; // engine ms of the next scheduled pass
    tThing* interest;    // preferred target; none: the local player
    tVector3 lookDir;    // horizontal, unit
    tVector3 moveTarget;
    tVector3 moveDir;
    float moveDistance;
    float moveSpeed; // factor of the thrust; 1313 marks a running charge
    tThing* fledFrom;
    tVector3 noisePos;
    tAITargetTrack target;
    tVector3 fireOrigin;   // where the target record was seen from
    tAITargetTrack second; // the move thing, tracked without a view cone
    tVector3 homePos;
    tVector3 homeLook;
    // An attack waiting for its animation's marker.
    float attackValue;
    uint32_t attackFlags;
    int32_t attackNumber;
    int32_t moods[3];
    uint32_t nextAttack;  // engine ms before which attacks are refused
    uint32_t moveHold;    // engine ms before which no new move target is taken
    tVector3* pathPoints; // owned
    uint32_t numPathPoints;
    uint32_t sizePathPoints;
    uint32_t warned; // the mode-round limit was reported for this block
};

extern tAIBlock veskAI_aBlocks[AI_MAX_BLOCKS];
extern int32_t veskAI_highestBlock; // -1 when none is used
extern tThing* veskAI_pDistractor;
extern float veskAI_alignmentPriority;
extern int veskAI_open;
// Projectiles AI actors fired since start-up.
extern uint32_t veskAI_numShots;

// Start-up empties the registry and resets the pool; 0 when started
// already.
int veskAI_Startup();
void veskAI_Shutdown();
// 0 when not started or already open.
int veskAI_Open();
void veskAI_Close();

// The engine's AI group: every entry.
void veskAI_FillServices(tAIServices* services);

// A block for an AI-controlled thing, from its class; a thing without a
// class, or none free, loses its AI controller.
void veskAI_NewBlock(tThing* thing);
void veskAI_FreeBlock(tThing* thing);
// Moves the thing's block to pool slot `index` (a saved game keeps its
// numbering); a block in that slot takes the thing's old slot. 0 when the
// thing has no block or the slot is outside the pool.
int veskAI_MoveBlock(tThing* thing, int index);
// The class's instincts run in the block from now on.
void veskAI_SetBlockClass(tAIBlock* block, tAIClass* aiClass);
// The AI's words of things: "numframes" n and "frame" (x/y/z), the points
// of a thing that has a block. 1 when taken.
int veskAI_ParseThingParam(tConffileArg* arg, tThing* thing, int wordId);

void veskAI_Tick(float frameSecs);
void veskAI_RunInstincts(tAIBlock* block);
// Delivers an event bit with its thing (none allowed).
void veskAI_SendEvent(tAIBlock* block, uint32_t event, tThing* other);
// Delivers AI_EVENT_MODECHANGED with the mode word before the change.
void veskAI_SendModeChanged(tAIBlock* block, uint32_t oldMode);

// None when 32 are registered. The name is cut to 31 characters.
tAIInstinct* veskAI_RegisterInstinct(const char* name, tAIInstinctFunc handler, uint32_t enableMask,
                                     uint32_t disableMask, uint32_t eventMask);
// Exact, byte for byte.
tAIInstinct* veskAI_FindInstinct(const char* name);
int veskAI_NumInstincts();

void veskAI_SetDistractor(tThing* thing);
void veskAI_SetAlignmentPriority(float priority);

// The message to the thing's scripts (class script, capture script and the
// scripts linked to it) through the script system, with the source thing
// (none allowed) and the first parameter; the others are 0.
void veskAI_TellScripts(tThing* thing, tThing* source, int message, float param);

// The local player's thing, or the world's player when no players layer
// names one.
tThing* veskAI_LocalPlayer();
// Engine ms.
uint32_t veskAI_Now();
// now + ms, held at the clock's end rather than wrapping.
uint32_t veskAI_After(uint32_t now, float ms);

// Console commands; they print through the players layer's console. 1 when
// done, 0 when refused.
int veskAI_ListCommand(tConsoleCmd* entry, const char* args);
int veskAI_StatusCommand(tConsoleCmd* entry, const char* args);
