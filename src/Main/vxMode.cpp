#include "Main/vxMode.h"

#include <cstdio>
#include <cstring>

#include "Engine/veskCDMusic.h"
#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNet.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSave.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Main/vxBubble.h"
#include "Main/vxEpisode.h"
#include "Main/vxGame.h"
#include "Main/vxHudInventory.h"
#include "Main/vxMain.h"
#include "Main/vxMulti.h"
#include "Main/vxPlayer.h"
#include "Main/vxRes.h"
#include "Main/vxScreens.h"
#include "Main/vxWin.h"
#include "Platform/stdComm.h"
#include "Platform/stdInput.h"
#include "Platform/stdWindow.h"
#include "Render/gfxColormap.h"

tModeState vxMode_state;

namespace {

tModeState& S = vxMode_state;
int g_started = 0;

// The pair of entries of the last advance (indices, -1 none), and whether
// the next advance recomputes it from the current entry.
int g_prevEntry = -1;
int g_nextEntry = -1;
int g_takeNext = 1;

uint32_t now() {
    return stdPlatform_pHS->clockMs();
}

// At most 127 characters, always terminated.
void copyName(char* out, const char* name) {
    const size_t n = name ? strnlen(name, VXMODE_NAME_SIZE - 1) : 0;
    memmove(out, name ? name : "", n);
    out[n] = 0;
}

bool multiplayer() {
    return veskServices_Players()->multiplayer != 0;
}

void request(int mode) {
    S.next = mode;
    S.pending = 1;
    if (vxScreens_MenuDepth() > 0) vxScreens_SetMenuAbort(1);
}

// "video\NAME" through the search, into the buffer: 1 when it is there.
int findMovie(const char* movie, char* out) {
    char name[VXMODE_NAME_SIZE];
    const int n = snprintf(name, sizeof name, "video%c%s", '\\', movie ? movie : "");
    return n > 0 && n < (int)sizeof name && vxRes_GetFilePath(name, out, VXMODE_NAME_SIZE);
}

const uint8_t* worldPalette() {
    const tWorld* w = veskWorld_pCurWorld;
    return w && w->numColormaps ? w->colormaps[0].palette : nullptr;
}

// ---- Level play ----

// The world's update, and the frame when the program is shown and the mode
// draws. The world advances at most every 20 ms; the frame is drawn on
// every pass.
void worldUpdate(int mode) {
    if (S.waiting || !S.gameRunning) return;
    const uint32_t start = now();
    // Told apart by the difference, so that the clock's wrap never stalls it.
    if (start - S.lastTick > 20) {
        S.lastTick = start;
        if (veskMain_Tick() != 0) return;
    }
    if (veskMain_state.mode == ENGINE_MODE_ENDED) {
        vxMode_RequestMainMenu();
        return;
    }
    // A time or score limit was reached: the host ends the level for all.
    if (veskMulti_state.gameOver) {
        veskMulti_state.gameOver = 0;
        if (veskServices_Players()->isHost) vxMulti_EndLevel();
    }
    if (veskMain_advanceRequest) {
        veskMain_advanceRequest = 0;
        // A network level is over for everyone: its scores show as it is
        // left, and the world stands still until then.
        if (multiplayer()) S.waiting = 1;
        vxPlayer_UpdateRank();
        vxMode_AdvanceEpisode(0, 1);
    }
    vxPlayer_Tick();
    const uint32_t updated = now();
    S.updateTime += updated - start;
    if (stdWindow_IsAppActive() && mode != VXMODE_IN_GAME_MENU) {
        vxGame_Draw();
        S.drawTime += now() - updated;
    }
}

// A network game this machine leaves: the others hear it go, and the
// connection is free for the next game.
void stopNetworkGame() {
    veskMulti_UpdateLobby();
    veskNet_StopGame();
}

// The host's session is open to joiners while a level is played, named by
// the level they are to open: the parts of its name after the game's are
// the episode and the level. The player limit is no more than the level's
// player slots.
void markSession() {
    const tPlayerValues* players = veskServices_Players();
    if (!players->isHost) return;
    stdComm_SetSessionFlag(1);
    tCommSession s{};
    if (!stdComm_GetSession(&s)) return;
    char text[32];
    const int n = snprintf(text, sizeof text, "%s:%s", s.text1, S.levelName);
    // A longer text would not fit the name: the joiners keep the old one.
    if (n < 0 || n >= (int)sizeof text) return;
    const int limit = veskMulti_state.playerLimit;
    stdComm_RenameSession(text, limit < players->numSlots ? limit : players->numSlots);
}

int openLevel() {
    switch (S.startKind) {
    case VXMODE_START_NEW:
        return veskMain_OpenLevel(S.levelName);
    case VXMODE_START_MULTI:
        return veskMain_OpenMultiLevel(S.levelName);
    case VXMODE_START_SAVED:
        // The save opens its own level; the player chose it by its title.
        return veskSave_Load(S.saveFile, 0, 1);
    default:
        return 0;
    }
}

void playEnter(int, int previous) {
    if (previous == VXMODE_OPENING) {
        copyName(S.levelName, S.savedLevelName);
    } else if (previous == VXMODE_IN_GAME_MENU) {
        veskSoundMixer_ResumeAll();
        veskCDMusic_Update(1);
    } else {
        S.openingCutscene[0] = 0;
        vxScreens_SetLevelFile(S.startKind == VXMODE_START_SAVED ? S.saveFile : S.levelName);
        vxScreens_ShowLevel(S.levelName, nullptr);
        // Single player and saved games play "single"; multiplayer the
        // chosen character's personality.
        vxPlayer_LoadPersonality(
            S.startKind == VXMODE_START_MULTI ? vxPlayer_GetCharacterPersonality() : 0);
        vxBubble_Reset();
        const int opened = openLevel();
        vxScreens_CloseLoading();
        if (!opened) {
            vxMode_CloseDisplay();
            vxMode_RequestMainMenu();
            // A saved game that does not load says why.
            if (S.startKind == VXMODE_START_SAVED && veskSave_GetLoadFailure()[0])
                vxScreens_DialogWhy("ERROR", "GAME_NOT_LOADED", veskSave_GetLoadFailure());
            else
                vxScreens_Dialog("ERROR", "ERR_CANNOT_LOAD_LEVEL");
            return;
        }
        if (multiplayer() && !veskServices_Players()->isHost) {
            S.waiting = 1;
            stdInput_SetMouseActive(0);
            if (vxScreens_Synchronizing() != 1) {
                veskMain_CloseLevel();
                stopNetworkGame();
                vxMode_RequestMainMenu();
                S.waiting = 0;
                return;
            }
            S.waiting = 0;
            stdInput_SetMouseActive(1);
        }
        if (multiplayer()) {
            veskInventory_ResetPlayer(veskPlayer_GetLocalThing());
            vxPlayer_LoadLocalCharacter();
        }
        vxPlayer_MarkAvailablePowers();
        vxPlayer_SetupRecords();
        S.levelOpen = 1;
        if (S.startKind != VXMODE_START_SAVED) {
            veskCamera_Open();
            vxPlayer_InitPlayers();
            veskMain_BeginPlay();
        }
        if (multiplayer()) {
            markSession();
            vxMulti_StartLevel();
        }
        veskPlayer_SetBinValue(VXFORCE_BIN_STARS_EARNED, 0.0f);
        if (S.openingCutscene[0]) {
            copyName(S.savedLevelName, S.levelName);
            copyName(S.levelName, S.openingCutscene);
            request(VXMODE_OPENING);
            return;
        }
    }
    if (vxMode_OpenDisplay()) {
        stdInput_SetMouseActive(1);
        stdInput_ResetKeys();
        vxGame_Draw();
    } else {
        vxMode_RequestMainMenu();
    }
    S.gameRunning = 1;
}

void playUpdate(int mode) {
    worldUpdate(mode);
}

// Leaving play or the in-game menu for `next`: the display closes, and the
// level too unless the in-game menu comes.
void leavePlay(int next) {
    if (next == VXMODE_IN_GAME_MENU) {
        stdInput_SetMouseActive(0);
        veskSoundMixer_PauseAll();
    }
    vxMode_CloseDisplay();
    if (next == VXMODE_IN_GAME_MENU) return;
    if (S.levelOpen) {
        vxPlayer_FreeRecords();
        veskMain_CloseLevel();
        S.levelOpen = 0;
        S.gameRunning = 0;
    }
    if (multiplayer()) {
        S.gameRunning = 0;
        // No one joins a level that is over.
        if (veskServices_Players()->isHost) stdComm_SetSessionFlag(0);
        bool stop = next == VXMODE_MAIN_MENU;
        if (S.waiting) {
            // The scores first, while the game still counts as a network
            // one: its tally counts down.
            const int r = vxScreens_MultiTally();
            S.waiting = 0;
            if (r == -1) {
                stop = true;
                vxMode_RequestMainMenu();
            }
        }
        if (stop) stopNetworkGame();
    }
}

void playLeave(int, int next) {
    if (next == VXMODE_OPENING) return;
    leavePlay(next);
}

void menuEnter(int, int) {
    if (!multiplayer()) veskTime_Pause();
    vxScreens_OpenMenuDisplay("bkEsc");
    vxScreens_InGameMenu();
}

void menuUpdate(int mode) {
    if (multiplayer()) worldUpdate(mode);
}

void menuLeave(int, int next) {
    if (!multiplayer()) veskTime_Resume();
    if (next != VXMODE_PLAY && next != VXMODE_OPENING) leavePlay(next);
    vxScreens_CloseMenuDisplay();
}

// ---- Movies ----

void movieNext(int mode) {
    switch (mode) {
    case VXMODE_INTRO:
        request(VXMODE_STARTUP);
        break;
    case VXMODE_REPLAY:
        request(VXMODE_REPLAY_LIST);
        break;
    // A movie that does not play ends as one that ended: the leave
    // advances the episode once either way.
    case VXMODE_CUTSCENE_PLAY:
        request(VXMODE_LEVEL_END);
        break;
    case VXMODE_CUTSCENE:
        request(VXMODE_PLAY);
        break;
    case VXMODE_OPENING:
        request(VXMODE_PLAY);
        break;
    default:
        request(VXMODE_MAIN_MENU);
        break;
    }
}

void movieEnter(int mode, int) {
    if (vxScreens_PlayCutscene(S.levelName)) return;
    char16_t name[VXMODE_NAME_SIZE];
    stdString_CharToWide(name, S.levelName, VXMODE_NAME_SIZE);
    vxWin_ErrorBox("ERR_CANNOT_LOAD_FILE", "s", name);
    movieNext(mode);
}

void movieUpdate(int mode) {
    if (vxScreens_TickCutscene()) movieNext(mode);
}

void movieLeave(int mode, int) {
    vxScreens_StopCutscene();
    if (mode == VXMODE_CUTSCENE_PLAY || mode == VXMODE_CUTSCENE) vxMode_AdvanceEpisode(0, 1);
}

// ---- The others ----

void startupEnter(int, int) {
    vxScreens_ShowVersion();
    veskMain_LoadStatic("static.vxl");
    // The bins' scripts become cogs of the static world and outlive levels.
    tWorld* loading = veskWorld_pLoadWorld;
    veskWorld_pLoadWorld = veskWorld_pStaticWorld;
    vxHudInventory_LoadItemList();
    veskWorld_pLoadWorld = loading;
}

void startupUpdate(int) {
    vxScreens_CloseLoading();
    request(VXMODE_MAIN_MENU);
}

void mainMenuEnter(int, int) {
    // "-episode" or "-level": the first main menu starts that as a new game,
    // played as the current player; an episode that cannot start leaves the
    // main menu.
    if ((vxMain_startEpisode[0] || vxMain_startLevel[0]) && !S.startLevelUsed) {
        S.startLevelUsed = 1;
        vxPlayer_StartCurrent();
        if (vxMain_startEpisode[0]) {
            if (vxMode_StartEpisode(vxMain_startEpisode) || S.pending) return;
        } else {
            vxMode_StartNewGame(vxMain_startLevel);
            return;
        }
    }
    vxScreens_MainMenu();
}

void advanceEnter(int, int) {
    vxMode_AdvanceEpisode(1, 1);
}

void levelEndEnter(int, int) {
    // A network game of an episode made for it goes straight on.
    if (S.startKind == VXMODE_START_MULTI && vxEpisode_cur.type != 1) {
        vxMode_AdvanceEpisode(0, 1);
        return;
    }
    if (vxScreens_Tally() == -1) {
        vxMode_RequestMainMenu();
        return;
    }
    // Stars earned here, or left from before, are spent before the
    // episode goes on.
    if (veskPlayer_GetBinValue(VXFORCE_BIN_STARS_EARNED) > 0.0f ||
        veskPlayer_GetBinValue(VXFORCE_BIN_STARS) > 0.0f) {
        vxPlayer_UpdateRank();
        if (vxScreens_ForcePowers(1) == -1) {
            vxMode_RequestMainMenu();
            return;
        }
    }
    vxMode_AdvanceEpisode(0, 1);
}

void decisionEnter(int, int) {
    if (vxScreens_ForcePowers(0) == -1)
        vxMode_RequestMainMenu();
    else
        vxMode_AdvanceEpisode(0, 1);
}

void replayListEnter(int, int) {
    vxScreens_CutsceneList();
}

void creditsEnter(int, int) {
    if (!vxScreens_OpenCredits()) vxMode_RequestMainMenu();
}

void creditsUpdate(int) {
    if (vxScreens_TickCredits()) vxMode_RequestMainMenu();
}

void creditsLeave(int, int) {
    vxScreens_CloseCredits();
}

void loadGameUpdate(int) {
    vxRes_MountEpisode(S.saveEpisode);
    S.startKind = VXMODE_START_SAVED;
    request(VXMODE_PLAY);
}

bool isMovieMode(int mode) {
    return mode == VXMODE_INTRO || mode == VXMODE_REPLAY || mode == VXMODE_CUTSCENE_PLAY ||
           mode == VXMODE_CUTSCENE || mode == VXMODE_OPENING;
}

} // namespace

const tGameModeOps vxMode_aOps[VXMODE_COUNT] = {
    {nullptr, nullptr, nullptr},
    {movieEnter, movieUpdate, movieLeave},
    {startupEnter, startupUpdate, nullptr},
    {mainMenuEnter, nullptr, nullptr},
    {movieEnter, movieUpdate, movieLeave},
    {playEnter, playUpdate, playLeave},
    {menuEnter, menuUpdate, menuLeave},
    {advanceEnter, nullptr, nullptr},
    {movieEnter, movieUpdate, movieLeave},
    {levelEndEnter, nullptr, nullptr},
    {movieEnter, movieUpdate, movieLeave},
    {decisionEnter, nullptr, nullptr},
    {replayListEnter, nullptr, nullptr},
    {creditsEnter, creditsUpdate, creditsLeave},
    {nullptr, loadGameUpdate, nullptr},
    {movieEnter, movieUpdate, movieLeave},
};

void vxMode_Startup() {
    S = tModeState{};
    g_started = 1;
}

void vxMode_Shutdown() {
    // A program that ends in play gives its level back too.
    vxMode_CloseDisplay();
    if (S.levelOpen) {
        vxPlayer_FreeRecords();
        veskMain_CloseLevel();
    }
    S.levelOpen = S.gameRunning = 0;
    vxEpisode_Free(&vxEpisode_cur);
    g_prevEntry = g_nextEntry = -1;
    g_takeNext = 1;
    g_started = 0;
}

void vxMode_Tick() {
    if (stdWindow_IsAppActive()) {
        if (!S.wasActive) {
            if (isMovieMode(S.mode)) vxScreens_DrawPaused();
            if (S.mode == VXMODE_PLAY) {
                stdInput_SetMouseActive(1);
                vxGame_ReapplyPalette();
            }
            stdInput_ResetKeys();
            S.wasActive = 1;
        }
        if (S.pending && vxScreens_MenuDepth() == 0) {
            vxScreens_SetMenuAbort(0);
            const int previous = S.mode;
            if (vxMode_aOps[previous].leave) vxMode_aOps[previous].leave(previous, S.next);
            // A leave may have asked for another mode; its request wins.
            const int next = S.next;
            S.pending = 0;
            S.mode = next;
            if (vxMode_aOps[next].enter) vxMode_aOps[next].enter(next, previous);
        }
        if (!S.pending && vxMode_aOps[S.mode].update) vxMode_aOps[S.mode].update(S.mode);
        return;
    }
    if (S.wasActive) stdInput_SetMouseActive(0);
    if (multiplayer() && S.gameRunning && !S.waiting) worldUpdate(S.mode);
    S.wasActive = 0;
}

void vxMode_RequestMainMenu() {
    request(VXMODE_MAIN_MENU);
}

void vxMode_RequestGame() {
    request(VXMODE_PLAY);
}

void vxMode_RequestCutsceneList() {
    request(VXMODE_REPLAY_LIST);
}

void vxMode_RequestCredits() {
    request(VXMODE_CREDITS);
}

void vxMode_RequestInGameMenu() {
    if (S.pending) return;
    request(VXMODE_IN_GAME_MENU);
}

void vxMode_StartNewGame(const char* levelFile) {
    veskInventory_fullReset = 1;
    copyName(S.levelName, levelFile);
    S.startKind = VXMODE_START_NEW;
    request(VXMODE_PLAY);
}

void vxMode_StartSavedGame(const char* episode, const char* levelFile, const char* saveFile,
                           const char16_t* description) {
    veskInventory_fullReset = 0;
    g_takeNext = 1;
    copyName(S.saveEpisode, episode);
    copyName(S.levelName, levelFile);
    copyName(S.saveFile, saveFile);
    stdString_WideCopy(S.saveDescription, VXMODE_NAME_SIZE, description ? description : u"");
    request(VXMODE_LOAD_GAME);
}

void vxMode_PlayReplayCutscene(const char* movie) {
    if (!vxRes_GetFilePath(movie, S.levelName, VXMODE_NAME_SIZE)) copyName(S.levelName, movie);
    request(VXMODE_REPLAY);
}

void vxMode_PlayIntro(const char* movie) {
    if (!vxMain_playerOptions.disableCutscenes && findMovie(movie, S.levelName))
        request(VXMODE_INTRO);
    else
        request(VXMODE_STARTUP);
}

int vxMode_SetOpeningCutscene(const char* movie) {
    if (movie) vxPlayer_AddWatchedCutscene(movie, 1);
    return findMovie(movie, S.openingCutscene);
}

int vxMode_GetMode() {
    return S.mode;
}

int vxMode_OpenDisplay() {
    if (S.displayOpen) return 0;
    const uint8_t* palette = worldPalette();
    if (!vxGame_OpenDisplay(palette)) {
        if (!multiplayer()) {
            S.waiting = 1;
            vxScreens_Dialog("ERR_CHANGING_VIDEO_MODE", "ERR_CHANGING_VIDEO_DESC");
            S.waiting = 0;
        }
        vxGame_displaySettings = vxGame_lastGoodSettings;
        if (!vxGame_OpenDisplay(palette)) {
            vxMode_RequestMainMenu();
            vxScreens_Dialog("ERR_CHANGING_VIDEO_MODE", "ERR_CHANGING_VIDEO_ABORT");
            return 0;
        }
    }
    const tDisplayState* st = stdDisplay_GetState();
    vxWin_EnterGameWindow(st->device && st->device->desc.kind == STDDISPLAY_DEVICE_FULLSCREEN,
                          st->mode ? st->mode->format.width : 0,
                          st->mode ? st->mode->format.height : 0);
    S.displayOpen = 1;
    return 1;
}

void vxMode_CloseDisplay() {
    if (!S.displayOpen) return;
    vxWin_LeaveGameWindow();
    vxGame_CloseDisplay();
    S.displayOpen = 0;
}

namespace {

// Mounts the episode and reads its sequence; the error box when it cannot.
bool loadEpisode(const char* name) {
    vxRes_MountEpisode(name);
    if (vxEpisode_Load(&vxEpisode_cur)) return true;
    char16_t wide[VXMODE_NAME_SIZE];
    stdString_CharToWide(wide, name ? name : "", VXMODE_NAME_SIZE);
    vxWin_ErrorBox("ERR_CANNOT_LOAD_FILE", "s", wide);
    return false;
}

const tEpisodeEntry* entryAt(int index) {
    const tEpisode& ep = vxEpisode_cur;
    return ep.entries && index >= 0 && index < ep.count ? &ep.entries[index] : nullptr;
}

} // namespace

int vxMode_StartEpisode(const char* name) {
    veskInventory_fullReset = 1;
    if (!loadEpisode(name)) return 0;
    return vxMode_AdvanceEpisode(1, 1);
}

int vxMode_StartMultiplayerGame(const char* name, const char* levelFile) {
    copyName(S.levelName, levelFile);
    S.startKind = VXMODE_START_MULTI;
    if (!loadEpisode(name)) return 0;
    vxEpisode_SelectByFile(&vxEpisode_cur, levelFile);
    g_takeNext = 1;
    request(VXMODE_PLAY);
    return 1;
}

int vxMode_AdvanceEpisode(int takeCurrent, int outcome) {
    tEpisode& ep = vxEpisode_cur;
    if (ep.count == 0) {
        vxMode_RequestMainMenu();
        return 0;
    }
    if (takeCurrent) {
        g_prevEntry = g_nextEntry = ep.current;
        g_takeNext = 0;
    } else if (g_takeNext) {
        g_prevEntry = ep.current;
        g_nextEntry = vxEpisode_SelectNext(&ep, outcome) ? ep.current : -1;
        g_takeNext = 0;
    }
    const tEpisodeEntry* prev = entryAt(g_prevEntry);
    const tEpisodeEntry* next = entryAt(g_nextEntry);
    if (!next) {
        if (prev && prev->gotoSuccess == -1) {
            vxMode_RequestCredits();
            return 1;
        }
        vxMode_RequestMainMenu();
        return 0;
    }
    if (multiplayer() && (veskServices_Players()->gameFlags & 0x80)) {
        vxMode_RequestMainMenu();
        return 0;
    }
    if ((prev && next->levelNumber == prev->levelNumber) || S.mode == VXMODE_LEVEL_END) {
        if (next->kind == VXEPISODE_CUTSCENE && S.mode == VXMODE_PLAY) {
            request(VXMODE_ADVANCE); // the level closes first
            return 1;
        }
        g_takeNext = 1;
        vxMode_StartEntry(next);
        return 1;
    }
    request(VXMODE_LEVEL_END);
    return 1;
}

void vxMode_StartEntry(const tEpisodeEntry* entry) {
    if (!entry) return;
    switch (entry->kind) {
    case VXEPISODE_LEVEL:
        copyName(S.levelName, entry->fileName);
        S.startKind = multiplayer() ? VXMODE_START_MULTI : VXMODE_START_NEW;
        request(VXMODE_PLAY);
        break;
    case VXEPISODE_CUTSCENE:
        vxPlayer_AddWatchedCutscene(entry->fileName, entry->disc);
        if (vxMain_playerOptions.disableCutscenes || !findMovie(entry->fileName, S.levelName)) {
            vxMode_AdvanceEpisode(0, 1);
            break;
        }
        // From play the level has closed first; from anywhere else (the
        // menus, the level end, a movie before) it plays on its own.
        if (S.mode == VXMODE_PLAY || S.mode == VXMODE_ADVANCE || S.mode == VXMODE_CUTSCENE_PLAY)
            request(VXMODE_CUTSCENE_PLAY);
        else
            request(VXMODE_CUTSCENE);
        break;
    default:
        request(VXMODE_DECISION);
        break;
    }
}

void vxMode_JumpToEntry(int levelNumber) {
    if (!vxEpisode_SelectByLevel(&vxEpisode_cur, levelNumber)) return;
    g_takeNext = 1;
    vxMode_StartEntry(vxEpisode_GetCurrent(&vxEpisode_cur));
}

void vxMode_EndLevel(int outcome) {
    vxPlayer_UpdateRank();
    vxMode_AdvanceEpisode(0, outcome);
}

void vxMode_SetTakeNext() {
    g_takeNext = 1;
}

int vxMode_LoadSavedGame(const char* saveFile) {
    g_takeNext = 1;
    return veskSave_Load(saveFile, 0, 1);
}

void vxMode_RestartFromAutosave() {
    g_takeNext = 1;
    char name[VXMODE_NAME_SIZE];
    veskSave_GetAutoName(name, (int)sizeof name);
    veskSave_Load(name, 0, 0);
}
