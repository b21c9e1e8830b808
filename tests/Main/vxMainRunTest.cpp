// The program as a player starts it, in this process on SDL's dummy video
// driver: the opening movie, Escape past it, the level from "-level" drawn,
// the player walked by a held key through the default bindings, F9's quick
// save, and Escape out again, with every allocation given back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Engine/veskMain.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "EngineFake.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskSave.h"
#include "General/stdDisplay.h"
#include "Main/vxAI.h"
#include "Main/vxCogVerbs.h"
#include "Main/vxDevConsole.h"
#include "Main/vxEpisode.h"
#include "Main/vxGame.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "Platform/stdSound.h"
#include "Platform/stdWindow.h"
#include "Render/gfxVector.h"
#include "TestHost.h"
#include "dgBytes.h"
#include "dgEpisode.h"
#include "dgMovie.h"
#include "dgSample.h"

namespace {

namespace fs = std::filesystem;

// The run's script, one step per idle pass.
struct tRun {
    int passes = 0;
    int phase = 0;
    int playPasses = 0;
    std::vector<int> modes;              // each mode as it became current
    std::vector<std::string> verbsKnown; // of those the program's scripts should know
    uint32_t walkStart = 0;              // game ms when the forward key went down
    tVector3 startPos{};
    float walked = 0.0f;
    bool drawn = false; // a frame showed more than the clear colour
};
tRun g_run;

void pushKey(SDL_Scancode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&e);
}

void tap(SDL_Scancode key) {
    pushKey(key, true);
    pushKey(key, false);
}

bool anythingDrawn() {
    const tVBuffer* frame = vxGame_GetDrawBuffer();
    if (!frame) return false;
    int lit = 0;
    for (int y = 0; y < frame->format.height; ++y)
        for (int x = 0; x < frame->format.width; ++x)
            lit += frame->pixels[(size_t)y * (size_t)frame->format.strideBytes + (size_t)x] != 0;
    return lit > frame->format.width * frame->format.height / 2;
}

// The start of a run's idle pass: the mode noted as it becomes current,
// and a run that is lost (beyond `most` passes) ended without waiting for
// it. Whether the pass goes on: no change is pending and the run is not
// lost.
template <typename Run> bool passBegins(Run& r, int most) {
    const int mode = vxMode_GetMode();
    if (r.modes.empty() || r.modes.back() != mode) r.modes.push_back(mode);
    if (++r.passes > most) {
        ADD_FAILURE() << "the run did not end, phase " << r.phase << ", mode " << mode;
        r.phase = 99;
        stdWindow_DestroyWindow();
        return false;
    }
    return !vxMode_state.pending;
}

void step() {
    tRun& r = g_run;
    const int mode = vxMode_GetMode();
    if (!passBegins(r, 20000)) return;
    switch (r.phase) {
    case 0: // the movie plays: Escape skips it
        if (mode == VXMODE_INTRO) {
            tap(SDL_SCANCODE_ESCAPE);
            r.phase = 1;
        }
        break;
    case 1: // the level is shown
        if (mode == VXMODE_PLAY && vxMode_state.displayOpen) {
            for (const char* verb : {"aisetmode", "getlocalplayerthing"})
                if (veskCogParse_FindSymbol(veskCog_pGlobals, verb)) r.verbsKnown.push_back(verb);
            r.phase = 2;
        }
        break;
    case 2: // a few frames, then the forward key held
        if (++r.playPasses == 10) {
            r.drawn = anythingDrawn();
            r.startPos = veskWorld_pCurWorld->playerThing->pos;
            r.walkStart = veskTime_gameMs;
            pushKey(SDL_SCANCODE_UP, true);
            r.phase = 3;
        }
        break;
    case 3: // half a second's walk on the game's clock, then F9
        if (veskTime_gameMs - r.walkStart >= 500) {
            pushKey(SDL_SCANCODE_UP, false);
            const tVector3& at = veskWorld_pCurWorld->playerThing->pos;
            // Across the floor: a player still settling falls without a key.
            const tVector2 d = {at.x - r.startPos.x, at.y - r.startPos.y};
            r.walked = gfxVector_Len2(&d);
            tap(SDL_SCANCODE_F9);
            r.phase = 4;
        }
        break;
    case 4: // once the game says the save is written (at a tick to come),
            // Escape leaves
        if (veskSave_request.request != SAVE_REQUEST_SAVE &&
            std::string(veskSave_GetLastName()) == "quicksave.vxs") {
            tap(SDL_SCANCODE_ESCAPE);
            r.phase = 5;
        }
        break;
    default:
        break;
    }
}

// The sample episode's run: past the opening movies, level1 left sideways
// into its exit, past the cut-scene, and out of level2.
struct tEpisodeRun {
    int phase = 0;
    int passes = 0;
    std::vector<int> modes;
    std::vector<int> levelEntries; // the current entry's number as each level shows
    uint32_t walkStart = 0;
    std::vector<std::string> verbsMissing; // of the game's verbs
    int cutsceneModes = 0;   // the mode each episode movie played in, as a sum of bits
    bool levelScene = false; // level2 opened on its in-level cut-scene
    // Level2's saber guard: its blade shown by its script, and how many of
    // its class's instincts are the game's.
    bool guardBlade = false;
    int guardGameInstincts = 0;
};
tEpisodeRun g_episode;

int currentEntry() {
    const tEpisodeEntry* e = vxEpisode_GetCurrent(&vxEpisode_cur);
    return e ? e->number : -1;
}

void noteSaberGuard(tEpisodeRun& r) {
    const tWorld* w = veskWorld_pCurWorld;
    const tTemplate* fencer = veskTemplate_Find("fencer");
    for (int32_t i = 0; w && fencer && i <= w->lastThing; ++i) {
        const tThing& t = w->things[i];
        if (t.templ != fencer || !t.aiClass) continue;
        r.guardBlade = t.gameFlags & GAMEF_BLADE;
        for (int k = 0; k < t.aiClass->numInstincts; ++k) {
            const tAIInstinctFunc h = t.aiClass->instincts[k].handler;
            r.guardGameInstincts += h == vxAI_SaberFighting || h == vxAI_SpecialAttack ||
                                    h == vxAI_ForcePowers || h == vxAI_SaberMove;
        }
    }
}

void episodeStep() {
    tEpisodeRun& r = g_episode;
    const int mode = vxMode_GetMode();
    if (!passBegins(r, 40000)) return;
    const bool shown = mode == VXMODE_PLAY && vxMode_state.displayOpen;
    switch (r.phase) {
    case 0: // the program's opening movie
        if (mode == VXMODE_INTRO) tap(SDL_SCANCODE_ESCAPE), r.phase = 1;
        break;
    case 1: // the episode's opening cut-scene, from the menus
        if (mode == VXMODE_CUTSCENE) {
            r.cutsceneModes |= 1 << mode;
            tap(SDL_SCANCODE_ESCAPE);
            r.phase = 2;
        }
        break;
    case 2: // level1: sideways to the right into the exit
        if (shown) {
            r.levelEntries.push_back(currentEntry());
            for (const char* verb :
                 {"vxgetlocalplayer", "vxendlevel", "vxsyncforcepowers", "vxgetsabercam",
                  "vxgetchoice", "vxstartupcutscene", "vxgetmultiparam", "insidenerra",
                  "vxscreenshot", "vxgetopenframes"})
                if (!veskCogParse_FindSymbol(veskCog_pGlobals, verb))
                    r.verbsMissing.push_back(verb);
            pushKey(SDL_SCANCODE_D, true);
            r.walkStart = veskTime_gameMs;
            r.phase = 3;
        }
        break;
    case 3: // the exit ends the level; its cut-scene plays
        if (mode == VXMODE_CUTSCENE_PLAY) {
            pushKey(SDL_SCANCODE_D, false);
            r.cutsceneModes |= 1 << mode;
            tap(SDL_SCANCODE_ESCAPE);
            r.phase = 4;
        } else if (veskTime_gameMs > r.walkStart + 15000) {
            ADD_FAILURE() << "the exit was not reached";
            pushKey(SDL_SCANCODE_D, false);
            r.phase = 4;
        }
        break;
    case 4: // the tally and the decision stand in; level2 shows its scene,
            // which Escape skips
        if (shown) {
            r.levelEntries.push_back(currentEntry());
            r.levelScene = vxCogVerbs_GetCutsceneCog() != nullptr;
            noteSaberGuard(r);
            tap(SDL_SCANCODE_ESCAPE);
            r.phase = 5;
        }
        break;
    case 5: // the scene over, Escape is the in-game menu's again
        if (shown && !vxCogVerbs_GetCutsceneCog()) {
            tap(SDL_SCANCODE_ESCAPE);
            r.phase = 6;
        }
        break;
    default:
        break;
    }
}

// The developer's run of the sample episode: in level1 the engine is in
// developer mode, each developer command is there and runs (without its
// arguments), a cheat acts, and the go-to-level cheat leaves for level 2
// through the decision that begins it; Escape ends the run there.
struct tDevRun {
    int phase = 0;
    int passes = 0;
    bool developerFlag = false;
    std::vector<std::string> notRun; // developer commands the console did not know
    bool aiOff = false;
    std::vector<int> modes;
    std::vector<int> levelEntries;
};
tDevRun g_dev;

void devStep() {
    tDevRun& r = g_dev;
    const int mode = vxMode_GetMode();
    if (!passBegins(r, 40000)) return;
    const bool shown = mode == VXMODE_PLAY && vxMode_state.displayOpen;
    switch (r.phase) {
    case 0: // the program's opening movie, then the episode's
    case 1:
        if (mode == (r.phase ? VXMODE_CUTSCENE : VXMODE_INTRO)) tap(SDL_SCANCODE_ESCAPE), ++r.phase;
        break;
    case 2: // level1
        if (shown) {
            r.levelEntries.push_back(currentEntry());
            r.developerFlag = veskMain_state.debugModeFlags & ENGINE_DEBUG_DEVELOPER;
            for (const char* name :
                 {"help",    "disableai",  "notarget",  "outline",  "disablepuppet", "cogtrace",
                  "coglist", "cogstatus",  "noaishots", "aistatus", "ailist",        "fly",
                  "mem",     "dynamicmem", "memdump",   "invul",    "cogpause",      "matlist",
                  "warp",    "activate",   "slowmo",    "jump"}) {
                std::string line = name;
                if (!veskConsole_Execute(line.data())) r.notRun.push_back(name);
            }
            vxDevConsole_RunCheat("sleepwalk on");
            r.aiOff = veskMain_state.debugModeFlags & ENGINE_DEBUG_AI_OFF;
            vxDevConsole_RunCheat("waypost 2");
            r.phase = 3;
        }
        break;
    case 3: // level2, past its opening scene
        if (shown) {
            r.levelEntries.push_back(currentEntry());
            if (vxCogVerbs_GetCutsceneCog()) tap(SDL_SCANCODE_ESCAPE);
            r.phase = 4;
        }
        break;
    case 4:
        if (shown && !vxCogVerbs_GetCutsceneCog()) tap(SDL_SCANCODE_ESCAPE), r.phase = 5;
        break;
    default:
        break;
    }
}

// Live blocks of the game's allocator.
int64_t g_live = 0;
void* (*g_alloc)(size_t);
void (*g_free)(void*);
void* (*g_realloc)(void*, size_t);

void countAllocations(tHostServices* hs) {
    g_alloc = hs->memAlloc;
    g_free = hs->memFree;
    g_realloc = hs->memRealloc;
    hs->memAlloc = [](size_t n) {
        void* p = g_alloc(n);
        g_live += p != nullptr;
        return p;
    };
    hs->memFree = [](void* p) {
        g_live -= p != nullptr;
        g_free(p);
    };
    hs->memRealloc = [](void* p, size_t n) {
        void* q = g_realloc(p, n);
        g_live += !p && q;
        return q;
    };
}

class vxMainRunTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        program_ = tempPath("program");
        for (const dg::SampleFile& f : sampleLevelFiles())
            ASSERT_TRUE(dg::writeFile(program_ + "/" + f.path, f.bytes));
        ASSERT_EQ(dg::writeSampleArchive(program_), 1);
        dg::MovieSceneSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.seconds = 2.0;
        dg::MovieEncoded movie;
        ASSERT_TRUE(dg::encodeMovie(dg::movieScene(spec), dg::MovieEncodeSpec{}, &movie));
        ASSERT_TRUE(dg::writeFile(program_ + "/video/vxrintro.san", movie.file));
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", tempPath("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", tempPath("config").c_str(), 1);
        stdWindow_SetSingleInstance(0);
        stdSound_UseLoopback(22050);
        old_ = fs::current_path();
        fs::current_path(program_);
        g_run = tRun{};
        g_live = 0;
        vxMain_SetIdleHook(step);
        vxMain_SetHostSetup(countAllocations);
    }
    void TearDown() override {
        vxMain_SetIdleHook(nullptr);
        vxMain_SetHostSetup(nullptr);
        vxMain_SetStepHook(nullptr);
        stdSound_UseLoopback(0);
        stdWindow_SetSingleInstance(1);
        // The options a run took stay with it: "-episode" or "-level" would
        // start a game at the next test's first main menu.
        vxMain_startLevel[0] = vxMain_startEpisode[0] = 0;
        fs::current_path(old_);
        testHostInstall();
        HostTest::TearDown();
    }
    int run(std::vector<std::string> words) {
        words.insert(words.begin(), "orvane");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        return vxMain_Run((int)argv.size(), argv.data(), nullptr);
    }

    std::string program_;

private:
    fs::path old_;
};

TEST_F(vxMainRunTest, TheMovieTheLevelAndOutAgain) {
    EXPECT_EQ(run({"-level", "level1.vxl"}), 0);
    EXPECT_EQ(g_run.phase, 5);
    EXPECT_TRUE(g_run.drawn) << "the level is drawn";
    EXPECT_GT(g_run.walked, 0.1f) << "the held key walks the player";
    EXPECT_TRUE(fs::is_regular_file(tempPath("data/orvane/player/Player/quicksave.vxs")))
        << "F9 saves";
    EXPECT_EQ(g_run.modes, std::vector<int>({VXMODE_INTRO, VXMODE_STARTUP, VXMODE_MAIN_MENU,
                                             VXMODE_PLAY, VXMODE_IN_GAME_MENU, VXMODE_MAIN_MENU}));
    EXPECT_EQ(g_run.verbsKnown, std::vector<std::string>({"aisetmode", "getlocalplayerthing"}));
    EXPECT_EQ(g_live, 0) << "allocations not given back";
    EXPECT_EQ(fs::current_path(), fs::path(program_)) << "back where it started";
    EXPECT_TRUE(fs::is_directory(tempPath("data/orvane"))) << "the user folder";
}

TEST_F(vxMainRunTest, TheSampleEpisodeFromItsOpeningToTheSecondLevel) {
    for (const dg::SampleFile& f : dg::sampleEpisodeFiles(true))
        ASSERT_TRUE(dg::writeFile(program_ + "/" + f.path, f.bytes));
    g_episode = tEpisodeRun{};
    vxMain_SetIdleHook(episodeStep);
    EXPECT_EQ(run({"-episode", "sample"}), 0);
    EXPECT_EQ(g_episode.phase, 6);
    EXPECT_EQ(g_episode.levelEntries, std::vector<int>({10, 40}));
    EXPECT_TRUE(g_episode.levelScene);
    EXPECT_EQ(g_episode.verbsMissing, std::vector<std::string>());
    EXPECT_TRUE(g_episode.guardBlade);
    EXPECT_EQ(g_episode.guardGameInstincts, VXAI_NUM_INSTINCTS);
    EXPECT_EQ(g_episode.cutsceneModes, (1 << VXMODE_CUTSCENE) | (1 << VXMODE_CUTSCENE_PLAY));
    EXPECT_EQ(
        g_episode.modes,
        std::vector<int>({VXMODE_INTRO, VXMODE_STARTUP, VXMODE_MAIN_MENU, VXMODE_CUTSCENE,
                          VXMODE_PLAY, VXMODE_ADVANCE, VXMODE_CUTSCENE_PLAY, VXMODE_LEVEL_END,
                          VXMODE_DECISION, VXMODE_PLAY, VXMODE_IN_GAME_MENU, VXMODE_MAIN_MENU}));
    const std::string profile = testReadFile(tempPath("data/orvane/player/Player/Player.plr"));
    EXPECT_NE(profile.find("numCutscenes 4\nvxrintro.san 1\ns1l1ocs.san 1\ns0open.san 1\n"
                           "s1mid.san 1\n"),
              std::string::npos)
        << profile;
    EXPECT_EQ(g_live, 0) << "allocations not given back";
}

TEST_F(vxMainRunTest, DeveloperModeHasTheDevelopersCommandsAndTheCheatsAct) {
    for (const dg::SampleFile& f : dg::sampleEpisodeFiles(true))
        ASSERT_TRUE(dg::writeFile(program_ + "/" + f.path, f.bytes));
    g_dev = tDevRun{};
    vxMain_SetIdleHook(devStep);
    EXPECT_EQ(run({"-devMode", "-episode", "sample"}), 0);
    EXPECT_EQ(g_dev.phase, 5);
    EXPECT_TRUE(g_dev.developerFlag);
    EXPECT_EQ(g_dev.notRun, std::vector<std::string>());
    EXPECT_TRUE(g_dev.aiOff);
    EXPECT_EQ(g_dev.levelEntries, std::vector<int>({10, 40}));
    EXPECT_EQ(g_dev.modes, std::vector<int>({VXMODE_INTRO, VXMODE_STARTUP, VXMODE_MAIN_MENU,
                                             VXMODE_CUTSCENE, VXMODE_PLAY, VXMODE_DECISION,
                                             VXMODE_PLAY, VXMODE_IN_GAME_MENU, VXMODE_MAIN_MENU}));
    EXPECT_EQ(g_live, 0) << "allocations not given back";
}

// Each module of the start-up and the shutdown as it came ("+" starting,
// "-" stopping), and the modes the script trace was opened with.
std::vector<std::string> g_steps;
std::vector<std::string> g_cogLogModes;
decltype(tHostServices::fileOpen) g_fileOpen = nullptr;

TEST_F(vxMainRunTest, ModulesStartAndStopInTheGamesOrder) {
    g_steps.clear();
    g_cogLogModes.clear();
    vxMain_SetStepHook([](const char* module, int starting) {
        g_steps.push_back(std::string(starting ? "+" : "-") + module);
    });
    vxMain_SetIdleHook([] { stdWindow_DestroyWindow(); });
    vxMain_SetHostSetup([](tHostServices* hs) {
        countAllocations(hs);
        g_fileOpen = hs->fileOpen;
        hs->fileOpen = [](const char* path, const char* mode) {
            if (std::string(path) == "cog.log") g_cogLogModes.push_back(mode);
            return g_fileOpen(path, mode);
        };
    });
    EXPECT_EQ(run({"-coglog"}), 0);
    vxMain_SetStepHook(nullptr);
    const std::vector<std::string> order = {
        "+stdPlatform", "+archives",       "+vxRes",        "+vxWin",        "+vxStrings",
        "+gfxRender",   "+screens",        "+stdVideo",     "+veskMain",     "+vxAI",
        "+vxCogVerbs",  "+vxBubble",       "+vxDevConsole", "+vx section",   "+vxGame",
        "+vxHotkeys",   "+vxHudInventory", "+vxMulti",      "+texts",        "+vxMode",
        "-vxMode",      "-screens",        "-vxCogVerbs",   "-static world", "-texts",
        "-vxMulti",     "-vxHudInventory", "-cut-scene",    "-vxBubble",     "-vxHotkeys",
        "-vxGame",      "-vx section",     "-vxDevConsole", "-veskMain",     "-stdVideo",
        "-menus",       "-gfxRender",      "-vxStrings",    "-vxWin",        "-vxRes",
        "-archives",    "-stdPlatform"};
    EXPECT_EQ(g_steps, order);
    EXPECT_EQ(g_cogLogModes, std::vector<std::string>({"wc"}));
    EXPECT_EQ(g_live, 0) << "allocations not given back";
}

TEST_F(vxMainRunTest, ABadCommandLineEndsWithThree) {
    EXPECT_EQ(run({"-level"}), 3);
    EXPECT_EQ(run({"-nonsense"}), 3);
    EXPECT_EQ(g_run.passes, 0);
}

} // namespace
