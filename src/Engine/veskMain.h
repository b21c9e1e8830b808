// The engine's top level: the one place that knows every engine module.
//
// The game layer starts and stops the engine here, loads the static world,
// opens a level one of three ways, begins play, ticks the simulation (at
// most once every 20 ms), draws and closes the level. Each of those is an
// order of steps, run from a table: a step of a module not built yet is
// empty (an empty start-up succeeds), and a step of a neighbour whose
// services entry is empty is empty as well.
#pragma once

#include <cstdint>

#include "Engine/veskServices.h"
#include "General/stdHost.h"

// Six words the game layer and the scripts read and set; saved whole.
struct tEngineState {
    int32_t mode;            // 0 no level, 1 running, 2 without control input, 5 ended
    uint32_t submodeFlags;   // 0x1 multiplayer game, 0x8 paused or waiting for the host
    uint32_t loadFlags;      // 0x1 keep face flag 4 of surfaces while loading
    uint32_t debugModeFlags; // 0x1 AI off, 0x100 developer commands, 0x400 slow motion
    int32_t difficulty;      // 0..2
    uint32_t mapModeFlags;
};

enum {
    ENGINE_MODE_NONE = 0,
    ENGINE_MODE_RUNNING = 1,
    ENGINE_MODE_NO_CONTROLS = 2,
    ENGINE_MODE_ENDED = 5,
};
enum { ENGINE_SUBMODE_MULTIPLAYER = 0x1, ENGINE_SUBMODE_PAUSED = 0x8 };
enum {
    ENGINE_DEBUG_AI_OFF = 0x1,
    ENGINE_DEBUG_NO_PUPPETS = 0x2,  // puppets neither choose nor advance
    ENGINE_DEBUG_DEVELOPER = 0x100, // "-devMode": the developer's console commands and camera
    ENGINE_DEBUG_SLOW_MOTION = 0x400,
};

constexpr int VESKMAIN_TITLE_SIZE = 32;

// The host services every engine module allocates, prints and reads through.
extern tHostServices* veskMain_pHS;
extern tEngineState veskMain_state;
extern uint32_t veskMain_frameCount; // 0 at level open, +1 every running tick
// 1 at level open; advanced every frame and by searches. Sectors, surfaces,
// vertices and things compare their stored stamp with it; it is never 0.
extern uint32_t veskMain_visitStamp;
extern int veskMain_started;
extern int veskMain_levelOpen;
extern int veskMain_advanceRequest; // the game layer leaves the level after the tick
extern char veskMain_worldTitle[VESKMAIN_TITLE_SIZE];

// Installs a copy of the neighbours' services; the game layer calls it before
// veskMain_Startup. Null empties every entry.
void veskMain_SetServices(const tEngineServices* services);

// Starts every module, each once even when an earlier one failed, and clears
// the state block. 1 when all of the first nineteen succeeded.
int veskMain_Startup(tHostServices* hs);
void veskMain_Shutdown();

// The static world, loaded once after the opening movie: "static.vxl".
int veskMain_LoadStatic(const char* fileName);
void veskMain_FreeStatic();

// 1, or 0 with no module opened when the level does not load.
int veskMain_OpenLevel(const char* fileName);
// For the save loader: keeps the game time it set.
int veskMain_OpenSavedLevel(const char* fileName);
// Starts the network game once the modules are open.
int veskMain_OpenMultiLevel(const char* fileName);
// Reruns the modules' level-open calls on the loaded world. 1.
int veskMain_RestartLevel();
void veskMain_BeginPlay();
// Does nothing when no level is open.
void veskMain_CloseLevel();

// One engine tick: 0 after a full tick, 1 after the reduced pass of a paused
// game.
int veskMain_Tick();
// Camera update and scene draw; nothing while paused.
void veskMain_Draw();

// Advances the visit stamp; when it wraps, every stamp of the world is
// cleared and it restarts at 1.
void veskMain_NextVisitStamp();
void veskMain_EndLevel();
void veskMain_RequestAdvance();
// Keeps at most 31 characters; copied into the next world that loads.
void veskMain_SetWorldTitle(const char* title);

// Test hook: told every step of every order as it runs. `order` is one of
// "startup", "shutdown", "open", "close", "beginplay", "tick", "pausedtick",
// "draw", "static"; `ran` is 0 for an empty step.
typedef void (*tMainStepTrace)(const char* order, const char* step, int ran);
void veskMain_SetStepTrace(tMainStepTrace trace);
