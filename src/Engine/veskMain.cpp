/*
 * Drives the whole engine from tables of named steps, one or more for each phase from start-up to
 * shutdown. The public functions pick the tables, and runStep tests a step's condition, runs it
 * and reports it to the trace. Steps are plain functions without arguments, so what they need
 * travels in file-level state: the open kind and file name, the installed services and the engine
 * state block. A level must be opened before play begins and ticks run. The order of rows within a
 * table is the order of calls, and several steps depend on it.
 */
#include "Engine/veskMain.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Engine/veskAnimate.h"
#include "Engine/veskCDMusic.h"
#include "Engine/veskCamera.h"
#include "Engine/veskCollision.h"
#include "Engine/veskEvent.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskParticle.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskRender.h"
#include "Engine/veskSky.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskSprite.h"
#include "Engine/veskStrings.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWeapon.h"
#include "Engine/veskWorld.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"

tHostServices* veskMain_pHS;
tEngineState veskMain_state;
uint32_t veskMain_frameCount;
uint32_t veskMain_visitStamp;
int veskMain_started;
int veskMain_levelOpen;
int veskMain_advanceRequest;
char veskMain_worldTitle[VESKMAIN_TITLE_SIZE];

namespace {

// ---- Steps ----

struct tStep {
    const char* name;
    int (*run)();            // null: the module is not built yet
    int (*when)() = nullptr; // null: always
};

tMainStepTrace g_trace;
int g_ran; // cleared by a step that found nothing to run

// Answers 1 so that an empty step passes both the start-up check and any caller that tests for
// success. The cleared g_ran is the only sign that nothing ran.
int absent() {
    g_ran = 0;
    return 1;
}

// A neighbour's entry; an empty one makes the step empty and succeed.
template <typename R, typename... P, typename... A> int call(R (*entry)(P...), A... args) {
    // The entry is a pointer read from the services at the moment of the call. Arguments are
    // deduced apart from the parameters, so they may convert, and a void entry counts as success.
    if (!entry) return absent();
    if constexpr (std::is_void_v<R>) {
        entry(args...);
        return 1;
    } else {
        return (int)entry(args...);
    }
}

// The step's result; a step whose condition does not hold is not run and
// not told.
int runStep(const char* order, const tStep& step) {
    if (step.when && !step.when()) return 1;
    // Set before the step so that absent(), perhaps deep inside it, can clear it for the trace
    // below. There is one flag for all steps, so a step must not call runStep itself.
    g_ran = 1;
    int result = step.run ? step.run() : absent();
    if (g_trace) g_trace(order, step.name, g_ran);
    return result;
}

// Results are dropped and a failing step does not stop the later ones. Steps whose answer matters,
// such as the world load, go through runStep directly.
template <size_t N> void runAll(const char* order, const tStep (&steps)[N]) {
    for (const tStep& s : steps) runStep(order, s);
}

const tEngineServices& svc() {
    return veskServices_cur;
}
const tPlayerValues& players() {
    return *veskServices_Players();
}

// ---- Start-up and shutdown ----

constexpr int kCheckedStartups = 19;

// Rows are checked by position: the first kCheckedStartups, "strings" to "animate", decide whether
// start-up succeeded. A new row above "sound" needs that constant raised too, or "animate" slips
// out of the check.
const tStep kStartup[] = {
    {"strings", [] { return veskStrings_Startup(); }},
    {"event", [] { return veskEvent_Startup(); }},
    {"world", [] { return veskWorld_Startup(); }},
    {"render", [] { return veskRender_Startup(); }},
    {"collision", [] { return veskCollision_Startup(); }},
    {"thing", [] { return veskThing_Startup(); }},
    {"netmsg", [] { return call(svc().game.netMsgStartup); }},
    {"net", [] { return call(svc().game.netStartup); }},
    {"cog", [] { return call(svc().script.startup); }},
    {"ai", [] { return call(svc().ai.startup); }},
    {"sprite", [] { return veskSprite_Startup(); }},
    {"particle", [] { return veskParticle_Startup(); }},
    {"puppet", [] { return veskPuppet_Startup(); }},
    {"aiclass", [] { return call(svc().ai.classStartup); }},
    {"soundclass", [] { return veskSoundClass_Startup(); }},
    {"material", [] { return veskMaterial_Startup(); }},
    {"template", [] { return veskTemplate_Startup(); }},
    {"model", [] { return veskModel_Startup(); }},
    {"animate", [] { return veskAnimate_Startup(); }},
    // Results ignored from here on.
    {"sound", [] { return veskSound_Startup(); }},
    {"cdmusic", [] { return veskCDMusic_Startup(); }},
    {"weapon", [] { return veskWeapon_Startup(); }},
};
static_assert(sizeof kStartup / sizeof kStartup[0] == 22);

// The start-ups in reverse; weapons have no shutdown.
const tStep kShutdown[] = {
    {"cdmusic",
     [] {
         veskCDMusic_Shutdown();
         return 1;
     }},
    {"sound", [] { return veskSound_Shutdown(); }},
    {"animate",
     [] {
         veskAnimate_Shutdown();
         return 1;
     }},
    {"model",
     [] {
         veskModel_Shutdown();
         return 1;
     }},
    {"template",
     [] {
         veskTemplate_Shutdown();
         return 1;
     }},
    {"material",
     [] {
         veskMaterial_Shutdown();
         return 1;
     }},
    {"soundclass",
     [] {
         veskSoundClass_Shutdown();
         return 1;
     }},
    {"aiclass", [] { return call(svc().ai.classShutdown); }},
    {"puppet",
     [] {
         veskPuppet_Shutdown();
         return 1;
     }},
    {"particle",
     [] {
         veskParticle_Shutdown();
         return 1;
     }},
    {"sprite",
     [] {
         veskSprite_Shutdown();
         return 1;
     }},
    {"ai", [] { return call(svc().ai.shutdown); }},
    {"cog", [] { return call(svc().script.shutdown); }},
    {"net", [] { return call(svc().game.netShutdown); }},
    {"netmsg", [] { return call(svc().game.netMsgShutdown); }},
    {"thing", [] { return veskThing_Shutdown(); }},
    {"collision", [] { return veskCollision_Shutdown(); }},
    {"render",
     [] {
         veskRender_Shutdown();
         return 1;
     }},
    {"world",
     [] {
         veskWorld_Shutdown();
         return 1;
     }},
    {"event",
     [] {
         veskEvent_Shutdown();
         return 1;
     }},
    {"strings",
     [] {
         veskStrings_Shutdown();
         return 1;
     }},
};

// ---- Level open and close ----

enum OpenKind { kOpenSingle, kOpenSaved, kOpenMulti, kOpenRestart };
// Set by openLevel and the restart for the conditions in the open tables, which take no arguments.
// g_openName is the caller's own pointer, not a copy, so the string must outlive the load.
OpenKind g_openKind;
const char* g_openName;

int timeReset() {
    veskTime_Reset();
    return 1;
}

// A new world becomes current before loading, so that the sections fill it.
int worldLoad() {
    tWorld* w = veskWorld_New();
    if (!w) return 0;
    veskWorld_SetCurrent(w);
    return veskWorld_Load(w, g_openName);
}

// Runs between the world load and the module opens, and only for a plain single-player level. That
// kind gets a second clock reset in kOpenAfter; a multiplayer level gets just the later one, and a
// saved level none, to keep its time.
const tStep kOpenBefore[] = {
    {"time", timeReset, [] { return (int)(g_openKind == kOpenSingle); }},
    {"players", [] { return veskWorld_SetupSinglePlayer(veskWorld_pCurWorld); },
     [] { return (int)(g_openKind == kOpenSingle); }},
};

// Also the whole of a restart.
const tStep kOpenCalls[] = {
    {"stamps",
     [] {
         // The counter goes back to 1, so stamps left on the world's records must be cleared with
         // it. On a restart a record still marked 1 would otherwise pass for already visited.
         veskMain_frameCount = 0;
         veskMain_visitStamp = 1;
         veskWorld_ClearStamps(veskWorld_pCurWorld);
         return 1;
     }},
    {"event",
     [] {
         veskEvent_Open();
         return 1;
     }},
    {"animate",
     [] {
         veskAnimate_Open();
         return 1;
     }},
    {"ai", [] { return call(svc().ai.open); }},
    {"soundmixer", [] { return veskSoundMixer_Open(); }},
    {"cog", [] { return call(svc().script.openLevel); }},
    {"control", [] { return call(svc().players.controlOpen); }},
    {"aihearing", [] { return call(svc().ai.hearingOpen); }},
    {"render", [] { return veskRender_Open(); }},
    {"weapon", [] { return veskWeapon_Open(); }},
};

// After the level-open flag is set.
const tStep kOpenAfter[] = {
    {"time", timeReset, [] { return (int)(g_openKind != kOpenSaved); }},
    {"net", [] { return call(svc().game.netStartGame); },
     [] { return (int)(g_openKind == kOpenMulti); }},
};

int openLevel(const char* fileName, OpenKind kind) {
    g_openKind = kind;
    g_openName = fileName;
    // A failed load opens no module and leaves the level-open flag alone.
    if (!runStep("open", {"world", worldLoad})) return 0;
    runAll("open", kOpenBefore);
    runAll("open", kOpenCalls);
    // Set before the last table, so the clock reset and the network start already see an open
    // level. The running mode follows only when they are done.
    veskMain_levelOpen = 1;
    runAll("open", kOpenAfter);
    veskMain_state.mode = ENGINE_MODE_RUNNING;
    return 1;
}

// Not a plain reverse of the open order. Rendering, controls and scripts close while the world is
// still there; the rows after "world" must not count on its things.
const tStep kClose[] = {
    {"cdmusic",
     [] {
         veskCDMusic_Stop();
         return 1;
     }},
    {"render",
     [] {
         veskRender_Close();
         return 1;
     }},
    {"aihearing", [] { return call(svc().ai.hearingClose); }},
    {"control", [] { return call(svc().players.controlClose); }},
    {"cog", [] { return call(svc().script.closeLevel); }},
    {"soundmixer",
     [] {
         veskSoundMixer_Close();
         return 1;
     }},
    {"world",
     [] {
         // The cameras' focus things are the world's records.
         veskCamera_Close();
         veskWorld_Close();
         return 1;
     }},
    {"ai", [] { return call(svc().ai.close); }},
    {"animate",
     [] {
         veskAnimate_Close();
         return 1;
     }},
    {"event",
     [] {
         veskEvent_Close();
         return 1;
     }},
    {"player", [] { return call(svc().players.close); }},
    {"weapon",
     [] {
         veskWeapon_Close();
         return 1;
     }},
};

// ---- Begin of play ----

int multiplayer() {
    return players().multiplayer != 0;
}
int singlePlayer() {
    return !multiplayer();
}

int joinAccept() {
    const tPlayerValues& p = players();
    return call(svc().game.multiSendJoinAccept, p.localSlot, p.localPlayerId, -1);
}

// "_VXAUTO_" and the level file name, with the extension "vxs".
int autosave() {
    char name[128];
    const tWorld* w = veskWorld_pCurWorld;
    // A level "tower.vxl" gives "_VXAUTO_tower.vxl" and then "_VXAUTO_tower.vxs". Without a world
    // only the prefix is left, and an overlong name is cut to fit the buffer.
    snprintf(name, sizeof name, "%s%s", "_VXAUTO_", w ? w->fileName : "");
    stdPath_ChangeExtension(name, (int)sizeof name, "vxs");
    // Written at once: left to the first tick's save step, the file held
    // the level a frame into play, its enemies moved and its scripts run on.
    const int requested = call(svc().game.saveSave, (const char*)name, 1, 0, 0);
    // call() answers 1 for an empty entry as well, so the pointer is tested again: saveTick runs
    // only after a real request that was accepted.
    if (requested == 1 && svc().game.saveSave) call(svc().game.saveTick);
    return requested;
}

// "created" to every thing's class script; actors are scaled by the
// difficulty.
int beginPlayThings() {
    const tWorld* w = veskWorld_pCurWorld;
    for (uint32_t i = 0; w && w->things && i < w->sizeThings; ++i) {
        tThing& t = w->things[i];
        // The loop covers every slot of the thing array, used or not, so free ones are skipped
        // here. An actor's script gets "created" before the actor is scaled.
        if (t.type != THING_FREE && t.classCog)
            veskServices_Tell(svc().script.sendMessage, t.classCog, (int)COGMSG_CREATED,
                              (int)COGREF_THING, (int)t.index, 0, 0, 0);
        if (t.type == THING_ACTOR) veskActor_ScaleBySkill(&t);
    }
    return 1;
}

// Scripts hear the startup broadcast before any thing's "created" message. The autosave comes
// after both, so its file holds the level as they left it. The join message has two rows and is
// sent twice in multiplayer. The clock is reset at both ends, so a new step belongs between the
// two resets.
const tStep kBeginPlay[] = {
    {"time", timeReset},
    {"inventory", [] { return call(svc().players.inventoryResetLevel, players().localThing); }},
    {"cog", [] { return call(svc().script.broadcastMessage, (int)COGMSG_STARTUP, 0, 0, 0, 0); }},
    {"thing", beginPlayThings},
    {"respawn", [] { return call(svc().players.respawn, players().localThing); }, multiplayer},
    {"joinaccept", joinAccept, multiplayer},
    {"joinaccept", joinAccept, multiplayer},
    {"autosave", autosave, singlePlayer},
    {"time", timeReset},
};

// ---- Ticks and drawing ----

int timeTick() {
    veskTime_Tick();
    return 1;
}
int thingTick() {
    veskThing_TickAll(veskTime_frameSecs, veskTime_frameMs);
    return 1;
}
int animateTick() {
    veskAnimate_Tick(veskTime_frameSecs);
    return 1;
}
int consoleSkip() {
    return call(svc().players.consoleSkipLines);
}
int netReceive() {
    return call(svc().game.netMsgReceive);
}

// "time" must stay ahead of the steps that pass on veskTime_frameSecs or veskTime_frameMs, which
// would otherwise get the previous tick's length. Each condition is tested just before its step,
// so a mode or debug flag changed earlier in the tick counts at once. "save" comes last, so a save
// request made during the tick is served after the other steps have finished.
const tStep kTick[] = {
    {"cdmusic",
     [] {
         veskCDMusic_Update(0);
         return 1;
     }},
    {"time", timeTick},
    {"soundmixer",
     [] {
         veskSoundMixer_Tick(veskTime_frameSecs);
         return 1;
     }},
    {"event",
     [] {
         veskEvent_Tick();
         return 1;
     }},
    {"netmsg", netReceive, [] { return (int)(players().sessionActive != 0); }},
    {"ai", [] { return call(svc().ai.tick, veskTime_frameSecs); },
     [] { return (int)!(veskMain_state.debugModeFlags & ENGINE_DEBUG_AI_OFF); }},
    {"animate", animateTick},
    {"control",
     [] { return call(svc().players.controlTick, veskTime_frameSecs, veskTime_frameMs); },
     [] { return (int)(veskMain_state.mode != ENGINE_MODE_NO_CONTROLS); }},
    {"thing", thingTick},
    {"playeraction", [] { return call(svc().script.checkPlayerAction, 31, 0, 0.0f); }},
    {"cog", [] { return call(svc().script.tick); }},
    {"console", consoleSkip},
    {"multi", [] { return call(svc().game.multiUpdate, veskTime_frameMs); }},
    {"save", [] { return call(svc().game.saveTick); }},
};

// While paused, the clock, network messages, animations and things go on, but AI, controls,
// scripts, events and saving wait. Messages are received here without the session test of the full
// tick.
const tStep kPausedTick[] = {
    {"time", timeTick},   {"netmsg", netReceive},   {"animate", animateTick},
    {"thing", thingTick}, {"console", consoleSkip},
};

int drawCamera() {
    tCameraSlot* slot = veskCamera_pCurCamera;
    // No current camera is not an error: the renderer keeps the camera it had, and the sky and
    // scene steps still run.
    if (!slot) return 1;
    veskCamera_Update(slot);
    gfxCamera_SetCurrent(&slot->render);
    gfxCamera_SetViewMatrix(&slot->view);
    return 1;
}

const tStep kDraw[] = {
    {"stamp",
     [] {
         // A fresh stamp for drawing, so that records marked during the tick do not count as
         // already visited by the draw.
         veskMain_NextVisitStamp();
         return 1;
     }},
    // The current engine camera becomes the renderer's.
    {"camera", drawCamera},
    {"sky",
     [] {
         veskSky_Tick();
         return 1;
     }},
    {"scene",
     [] {
         veskRender_Draw();
         return 1;
     }},
};

void clearWorldStamps() {
    veskWorld_ClearStamps(veskWorld_pCurWorld);
}

} // namespace

void veskMain_SetServices(const tEngineServices* services) {
    veskServices_cur = services ? *services : tEngineServices{};
}

void veskMain_SetStepTrace(tMainStepTrace trace) {
    g_trace = trace;
}

int veskMain_Startup(tHostServices* hs) {
    // Set before the first step because the modules allocate and print through it. A null argument
    // falls back to the platform's own services.
    veskMain_pHS = hs ? hs : stdPlatform_pHS;
    int ok = 1;
    for (int i = 0; i < (int)(sizeof kStartup / sizeof kStartup[0]); ++i) {
        int result = runStep("startup", kStartup[i]);
        // Bit 0: a start-up answering 2 has failed.
        if (i < kCheckedStartups && !(result & 1)) ok = 0;
    }
    // Cleared after the steps, so whatever a module wrote there while starting is lost. Settings
    // such as the difficulty have to be made after this call.
    veskMain_state = tEngineState{};
    veskMain_started = ok;
    return ok;
}

void veskMain_Shutdown() {
    runAll("shutdown", kShutdown);
    veskMain_started = 0;
}

int veskMain_LoadStatic(const char* fileName) {
    g_openName = fileName;
    return runStep("static", {"world", [] {
                                  tWorld* w = veskWorld_New();
                                  if (!w) return 0;
                                  // Marked static and installed as the static world before the
                                  // load, so the loader can already tell it from a level. The
                                  // current world is not replaced.
                                  w->flags |= WORLD_STATIC;
                                  veskWorld_SetStatic(w);
                                  return veskWorld_Load(w, g_openName);
                              }});
}

void veskMain_FreeStatic() {
    runStep("static", {"world", [] {
                           veskWorld_Release(veskWorld_pStaticWorld);
                           return 1;
                       }});
}

int veskMain_OpenLevel(const char* fileName) {
    return openLevel(fileName, kOpenSingle);
}

int veskMain_OpenSavedLevel(const char* fileName) {
    return openLevel(fileName, kOpenSaved);
}

int veskMain_OpenMultiLevel(const char* fileName) {
    return openLevel(fileName, kOpenMulti);
}

int veskMain_RestartLevel() {
    // Only the middle table runs: the world is not loaded again, players are not set up, the clock
    // is not reset and no network game is started. veskMain_BeginPlay resets the clock.
    g_openKind = kOpenRestart;
    runAll("open", kOpenCalls);
    veskMain_levelOpen = 1;
    return 1;
}

void veskMain_BeginPlay() {
    runAll("beginplay", kBeginPlay);
}

void veskMain_CloseLevel() {
    if (!veskMain_levelOpen) return;
    runAll("close", kClose);
    // The state changes only after the steps, which still see the old mode and an open level.
    // Clearing submodeFlags drops both the pause and the multiplayer bit; difficulty, debug and
    // map flags last into the next level.
    veskMain_state.mode = ENGINE_MODE_NONE;
    veskMain_state.submodeFlags = 0;
    veskMain_levelOpen = 0;
}

int veskMain_Tick() {
    if (veskMain_state.submodeFlags & ENGINE_SUBMODE_PAUSED) {
        runAll("pausedtick", kPausedTick);
        return 1;
    }
    // Counted before the steps run. veskItem_Respawn compares drawFrame + 1 with this count to
    // find items drawn in the frame before, so moving the increment would shift that test. Paused
    // ticks do not count.
    ++veskMain_frameCount;
    veskMain_NextVisitStamp();
    runAll("tick", kTick);
    return 0;
}

void veskMain_Draw() {
    if (veskMain_state.submodeFlags & ENGINE_SUBMODE_PAUSED) return;
    runAll("draw", kDraw);
}

void veskMain_NextVisitStamp() {
    // After 0xFFFFFFFF the increment gives 0. Without the clearing, a record last stamped 1 long
    // ago would seem visited as soon as the counter came back to 1.
    if (++veskMain_visitStamp == 0) {
        clearWorldStamps();
        veskMain_visitStamp = 1;
    }
}

void veskMain_EndLevel() {
    // Changes the mode only: the level stays open and ticks go on until veskMain_CloseLevel.
    veskMain_state.mode = ENGINE_MODE_ENDED;
}

void veskMain_RequestAdvance() {
    veskMain_advanceRequest = 1;
}

void veskMain_SetWorldTitle(const char* title) {
    // A title of 40 characters gives n = 31, and the closing zero lands in the last byte. A null
    // title empties the stored one.
    size_t n = title ? strnlen(title, VESKMAIN_TITLE_SIZE - 1) : 0;
    if (n) memcpy(veskMain_worldTitle, title, n);
    veskMain_worldTitle[n] = 0;
}
