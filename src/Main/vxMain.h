// The top of the game: the program's life from its command line to its
// exit, the ordered start-up and shutdown of every module, the process
// options, and the level section "vx".
#pragma once

#include <cstdint>

#include "General/stdHost.h"
#include "Main/vxScreens.h"

struct tWorld;

// The process options, set from the command line.
struct tMainOptions {
    int32_t bDevMode;       // "-devMode" (or "devMode"): developer console and debug play
    int32_t bDisplayConfig; // "-displayConfig" or "-devMode": the display screen's advanced page
    int32_t bWindowGUI;     // "-windowGUI": menus and movies in a window
    int32_t bFrameRate;     // "-frameRate": the frame-rate line
    int32_t bDispStats;     // "-dispStats": the statistics line
    int32_t bNoHUD;         // "-noHUD"
    int32_t debugChannel;   // "-debug": 0 none, 1 the text console, 2 "debug.log"
    int32_t verbose;        // "-verbose": 0..2
    int32_t bRecord;        // "-record": a screenshot after every drawn frame
};

// The six display options of the player profile.
struct tPlayerOptions {
    int32_t rotateOverlayMap;
    int32_t drawStatus;
    int32_t crosshair;
    int32_t saberCam;
    int32_t fullSubtitles;
    int32_t disableCutscenes;
};

enum { VXMAIN_VERSION_MAJOR = 1, VXMAIN_VERSION_MINOR = 0 };
constexpr char VXMAIN_VERSION_LETTER = ' ';
constexpr int VXMAIN_PATH_SIZE = 128; // "-path" and "-level": at most 127 characters

extern tMainOptions vxMain_options;
extern tPlayerOptions vxMain_playerOptions;
extern char vxMain_resourcePath[VXMAIN_PATH_SIZE]; // "-path"; empty when not given
extern char vxMain_startLevel[VXMAIN_PATH_SIZE];   // "-level"; empty when not given
extern char vxMain_startEpisode[VXMAIN_PATH_SIZE]; // "-episode"; empty when not given
// The game's host services record, handed to every layer; its sinks are the
// ones the options chose.
extern tHostServices* vxMain_pHS;

// The program: the folder it starts in is the program folder, which holds
// the game's data; it enters the user folder ($XDG_DATA_HOME/orvane, made
// when missing), where everything it writes goes; it registers the
// rasterizers and fills the engine's neighbours and script verbs, lets the
// installer fill the screens (null: every screen stands in) and runs the
// window layer's loop with the start-up, the game-mode tick and the
// shutdown. The arguments are the shell's words. The exit code: 0 at a
// normal end, 3 after the banner, 1 when the program could not start. "-h"
// or "--help" anywhere prints the usage and gives 0 before anything starts.
int vxMain_Run(int argc, char** argv, tGameScreensInstall install);

// Every module in order; 1 when the program may run. The words given to
// vxMain_Run are the command line; without them, the text is split at
// blanks and tabs.
int vxMain_Startup(const char* commandLine);
void vxMain_Shutdown();
// The exit code a failed start-up asks for (3 after the banner), else 0.
int vxMain_GetExitCode();

// Sets the options from the words. 1, or 0 after a bad word or "-?" (the
// banner was printed; the process ends with 3).
int vxMain_ParseOptions(int count, const char* const* words);
// The debug output the options chose: the text console ("Debug",
// minimised at verbose level 0) or "debug.log", taking the error sink of the
// game's record, at level 1 the status sink too, at level 2 the debug sink.
void vxMain_OpenDebugChannel();
void vxMain_CloseDebugChannel();
// The debug log's sink: the text into "debug.log", flushed.
int vxMain_LogPrintf(const char* format, ...) STD_PRINTF_LIKE(1, 2);
void vxMain_ResetPlayerOptions();

int vxMain_StartupVxSection();
void vxMain_ShutdownVxSection();
// Accepts the section on the first pass without reading a line of it.
int vxMain_ParseVxSection(tWorld* world, int pass);

// Called with the game's host services record right after the start-up
// filled it, before anything uses it (a test counts its allocations or
// holds its clock). Null: none.
void vxMain_SetHostSetup(void (*setup)(tHostServices* hs));
// Called after every idle pass of the loop, for programs that drive the
// game from outside (tests, scripted input). Null: none.
void vxMain_SetIdleHook(void (*hook)());
// Called as each module of the start-up (starting 1) and of the shutdown
// (starting 0) comes, with the module's name; the menus name theirs too.
// Null: none.
void vxMain_SetStepHook(void (*hook)(const char* module, int starting));
void vxMain_Step(const char* module, int starting);
