// The game-mode machine: what the program is doing at any moment (a movie,
// a menu, a level, the level-end screens, loading), 16 modes each with an
// optional enter, update and leave. Nothing changes the mode directly: a
// mode is only requested, and the idle tick carries the change out while no
// menu loop runs; a request also makes every running menu loop end, so that
// the screens return first.
#pragma once

#include <cstdint>

enum {
    VXMODE_NONE = 0,
    VXMODE_INTRO = 1,   // the opening movie
    VXMODE_STARTUP = 2, // the start-up screen and the static world
    VXMODE_MAIN_MENU = 3,
    VXMODE_REPLAY = 4, // a movie from the cut-scene replay list
    VXMODE_PLAY = 5,   // level play
    VXMODE_IN_GAME_MENU = 6,
    VXMODE_ADVANCE = 7,       // the episode goes on
    VXMODE_CUTSCENE_PLAY = 8, // an episode's cut-scene reached from play
    VXMODE_LEVEL_END = 9,
    VXMODE_CUTSCENE = 10, // an episode's cut-scene reached from the menus or the level end
    VXMODE_DECISION = 11,
    VXMODE_REPLAY_LIST = 12,
    VXMODE_CREDITS = 13,
    VXMODE_LOAD_GAME = 14, // a saved game
    VXMODE_OPENING = 15,   // the level's opening cut-scene
    VXMODE_COUNT = 16,
};

// How the next level starts.
enum { VXMODE_START_NEW = 0, VXMODE_START_SAVED = 1, VXMODE_START_MULTI = 2 };

constexpr int VXMODE_NAME_SIZE = 128; // names: at most 127 characters

struct tGameModeOps {
    void (*enter)(int mode, int previous);
    void (*update)(int mode);
    void (*leave)(int mode, int next);
};

extern const tGameModeOps vxMode_aOps[VXMODE_COUNT];

struct tModeState {
    int32_t mode;
    int32_t pending;
    int32_t next;
    int32_t startKind;
    // The level file to open, or in the movie modes the movie to play.
    char levelName[VXMODE_NAME_SIZE];
    char savedLevelName[VXMODE_NAME_SIZE]; // while the opening cut-scene plays
    char openingCutscene[VXMODE_NAME_SIZE];
    char saveEpisode[VXMODE_NAME_SIZE];
    char saveFile[VXMODE_NAME_SIZE];
    char16_t saveDescription[VXMODE_NAME_SIZE];
    // Level play.
    int32_t levelOpen;
    int32_t displayOpen;
    int32_t gameRunning;
    int32_t waiting; // the world update is skipped
    uint32_t lastTick;
    int32_t wasActive;
    // Milliseconds spent updating and drawing, for the statistics line.
    uint32_t updateTime;
    uint32_t drawTime;
    int32_t startLevelUsed; // "-level" was taken by the main menu's first entry
};

extern tModeState vxMode_state;

void vxMode_Startup();
void vxMode_Shutdown();
// The idle tick, run whenever no window message waits.
void vxMode_Tick();

void vxMode_RequestMainMenu();
void vxMode_RequestGame();
void vxMode_RequestCutsceneList();
void vxMode_RequestCredits();
// Ignored while a change is pending.
void vxMode_RequestInGameMenu();

void vxMode_StartNewGame(const char* levelFile);
void vxMode_StartSavedGame(const char* episode, const char* levelFile, const char* saveFile,
                           const char16_t* description);
void vxMode_PlayReplayCutscene(const char* movie);
// The opening movie from the folder "video", or straight to the start-up
// screen when cut-scenes are off or the movie is not there.
void vxMode_PlayIntro(const char* movie);
// The level's scripts ask for a cut-scene before play: 1 when the movie is
// there.
int vxMode_SetOpeningCutscene(const char* movie);
int vxMode_GetMode();

// The game view and its window, for play. 1 when it opened now.
int vxMode_OpenDisplay();
void vxMode_CloseDisplay();

// The episode goes on by the outcome; 0 when it ended in the main menu.
// Without an episode's entries that is at once.
int vxMode_AdvanceEpisode(int takeCurrent, int outcome);

// ---- Episode progression ----

struct tEpisodeEntry;

// Mounts the episode, reads its sequence and starts its first entry: the
// result of that advance, or 0 (after an error box) when the sequence
// cannot be read.
int vxMode_StartEpisode(const char* name);
// A multiplayer game of the episode on that level: 1, or 0 as above.
int vxMode_StartMultiplayerGame(const char* name, const char* levelFile);
// A level plays, a cut-scene shows (listed as watched first) or a decision
// comes.
void vxMode_StartEntry(const tEpisodeEntry* entry);
// The first entry of the level number, started (the go-to-level cheat).
void vxMode_JumpToEntry(int levelNumber);
// The level ends with the outcome (the end-level verb and cheat).
void vxMode_EndLevel(int outcome);
// The next advance recomputes its pair of entries from the current one.
void vxMode_SetTakeNext();
// The open level starts again from its autosave ("_VXAUTO_" and the level
// file name, extension "vxs"), loaded at the end of the tick.
void vxMode_RestartFromAutosave();
// A saved game of the open level, loaded at the end of the tick as a titled
// load: 1 when the loader took it, 0 (the game unchanged) when the save
// does not open or cannot be loaded.
int vxMode_LoadSavedGame(const char* saveFile);
