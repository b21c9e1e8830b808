/*
 * Runs the game from its command line to its exit code. vxMain_Run enters the user folder,
 * installs the engine's services, script verbs and screens, and hands the window layer three
 * hooks: start-up, tick and shutdown. Start-up resets the options, parses the words, opens the
 * chosen debug output and then starts the modules in a fixed order, since later ones rely on
 * earlier ones. Each tick drives the game mode, which does the actual play. Shutdown closes the
 * current mode and its level first and the debug output last. The host services record, the
 * options and the exit code are shared by all these steps.
 */
#include "Main/vxMain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Ai/veskAI.h"
#include "Ai/veskCogVerbsAI.h"
#include "Cog/veskCog.h"
#include "Engine/veskMain.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskCogVerbsPlayer.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskNet.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdConsole.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "General/stdRegistry.h"
#include "General/stdString.h"
#include "Main/vxAI.h"
#include "Main/vxBubble.h"
#include "Main/vxCogVerbs.h"
#include "Main/vxDevConsole.h"
#include "Main/vxGame.h"
#include "Main/vxHotkeys.h"
#include "Main/vxHudInventory.h"
#include "Main/vxMode.h"
#include "Main/vxMulti.h"
#include "Main/vxPlayer.h"
#include "Main/vxRes.h"
#include "Main/vxStrings.h"
#include "Main/vxWin.h"
#include "Movie/stdVideo.h"
#include "Platform/stdApp.h"
#include "Platform/stdBackEnds.h"
#include "Platform/stdWindow.h"
#include "Raster/rastEntries.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxRender.h"

tMainOptions vxMain_options;
tPlayerOptions vxMain_playerOptions;
char vxMain_resourcePath[VXMAIN_PATH_SIZE];
char vxMain_startLevel[VXMAIN_PATH_SIZE];
char vxMain_startEpisode[VXMAIN_PATH_SIZE];
tHostServices* vxMain_pHS = nullptr;

namespace {

tHostServices g_hs;
std::vector<std::string> g_words; // the command line as the shell split it
// Kept apart from g_words being empty: a run with no arguments has an empty list that still counts
// as the command line.
bool g_haveWords = false;
// Set to 3 or 1 by a start-up that gives up; vxMain_Run prefers it to the window loop's own
// status.
int g_exitCode = 0;
int g_cogLog = 0; // "-coglog": the script trace opens once the files are searched
FILE* g_debugLog = nullptr;
// Non-zero while the back ends are up, so that they are shut down once and not when they failed to
// start.
int g_backEnds = 0;
int g_vxSection = 0;
void (*g_idleHook)() = nullptr;
void (*g_hostSetup)(tHostServices*) = nullptr;
void (*g_stepHook)(const char*, int) = nullptr;

constexpr char kUsage[] =
    "usage: orvane [OPTION]...\n"
    "\n"
    "Duskmarch II: Talvane, the game: the opening movie, the menus, the sample\n"
    "episode and network games. Run it in the folder that holds the game's data\n"
    "(scripts/run does so in build/sample); what it writes goes into\n"
    "$XDG_DATA_HOME/orvane. Options are taken in any case, with \"-\" or \"/\"\n"
    "(-devMode also as devMode, but not as /devMode):\n"
    "\n"
    "  -path DIR          look for the game's files in DIR first\n"
    "  -episode NAME      start the episode NAME as a new game, past the menus\n"
    "  -level FILE        start the level FILE as a new game, past the menus\n"
    "  -devMode           developer mode: the developer's console commands, the\n"
    "                     debug play and the cut-scene list in the menus\n"
    "  -windowGUI         menus and movies in a window; with -devMode, console\n"
    "                     lines are read from this terminal\n"
    "  -displayConfig     the display screen's advanced page\n"
    "  -frameRate         the frame-rate line\n"
    "  -dispStats         the statistics line\n"
    "  -noHUD             no HUD\n"
    "  -debug con|log|none  messages on the terminal, in debug.log, or nowhere\n"
    "  -verbose 0..2      how many: errors, status too, debug lines too\n"
    "  -record            83 ms a frame and a screenshot of every frame\n"
    "  -fixed             83 ms a frame\n"
    "  -fail              fail.log lists every file that is not found\n"
    "  -coglog            cog.log traces every script message\n"
    "  -?                 the version; ends with 3, as a bad option does\n"
    "  -h, --help         this text\n";

// "-h" or "--help" anywhere on the line.
bool wantsHelp(int argc, char** argv) {
    // The whole line is searched, in exact case, before any option is parsed. A help word is
    // therefore found even where another option would take it as its argument, as in "-path -h".
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) return true;
    return false;
}

void copyBounded(char* out, const char* text) {
    // The text goes through "%s", so a percent sign in a path stays plain text. Longer text is cut
    // to 127 characters and terminated.
    snprintf(out, VXMAIN_PATH_SIZE, "%s", text);
}

void banner() {
    tPrintFunc print = vxMain_pHS->printStatus;
    print("\n");
    // Minor takes two digits, so version 1, 0 prints as "v1.00" followed by the letter, here a
    // blank.
    print("Duskmarch II: Talvane v%d.%02d%c\n", VXMAIN_VERSION_MAJOR, VXMAIN_VERSION_MINOR,
          VXMAIN_VERSION_LETTER);
    print("Built %s %s\n", __DATE__, __TIME__);
    print("\n");
    print("\n");
}

int badArguments() {
    vxMain_pHS->printError("Error in arguments.\n");
    banner();
    // The 0 is the parser's failure result, so a caller can return this call directly.
    return 0;
}

// The option `name` written with either prefix, in any case.
bool isOption(const char* word, const char* name) {
    // An empty word fails the prefix test first, so the text after its terminator is not read.
    return (word[0] == '-' || word[0] == '/') && strcasecmp(word + 1, name) == 0;
}

} // namespace

void vxMain_OpenDebugChannel() {
    // Runs after the options are parsed, so errors in the options themselves still go to the
    // host's own sinks. With no channel chosen those sinks stay in place.
    const int v = vxMain_options.verbose;
    tPrintFunc sink = nullptr;
    if (vxMain_options.debugChannel == 1) {
        stdConsole_Open("Debug", 7, v == 0);
        sink = stdHost_ConsolePrintf;
    } else if (vxMain_options.debugChannel == 2) {
        g_debugLog = fopen("debug.log", "w+");
        sink = vxMain_LogPrintf;
    }
    if (!sink) return;
    vxMain_pHS->printError = sink;
    // The levels add up: 0 redirects errors alone, 1 adds status and 2 adds debug lines. Sinks
    // below the chosen level keep the host's functions.
    if (v >= 1) vxMain_pHS->printStatus = sink;
    if (v >= 2) vxMain_pHS->printDebug = sink;
}

void vxMain_CloseDebugChannel() {
    // Relies on debugChannel still holding the value it had when the channel was opened.
    if (vxMain_options.debugChannel == 1) stdConsole_Close();
    if (g_debugLog) fclose(g_debugLog);
    g_debugLog = nullptr;
}

namespace {

void setDefaults() {
    // Everything here has to run before the words are parsed, or it would wipe what they set.
    vxGame_ResetDisplaySettings();
    vxMain_resourcePath[0] = 0;
    vxMain_startLevel[0] = 0;
    vxMain_startEpisode[0] = 0;
    vxMain_ResetPlayerOptions();
    // The record flag is carried over the reset, so a value set before start-up survives; parsing
    // can turn it on but not off.
    const int32_t record = vxMain_options.bRecord;
    vxMain_options = tMainOptions{};
    vxMain_options.bRecord = record;
}

std::string userFolder() {
    const char* data = getenv("XDG_DATA_HOME");
    // Only an absolute path counts. An empty or relative value falls through to HOME, and without
    // HOME the folder is made under the current one.
    if (data && data[0] == '/') return std::string(data) + "/orvane";
    const char* home = getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.local/share/orvane";
}

bool makeFolders(const std::string& path) {
    // Makes each leading part in turn: "/a/b" gives "/a" at index 2 and "/a/b" at the end.
    // Starting at 1 skips the root slash, which would give an empty part.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        // A part that exists already is fine, but EEXIST is also the answer for a plain file,
        // which is why the finished path is checked to be a folder below.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void splitWords(const char* line, std::vector<std::string>* out) {
    std::string word;
    for (const char* p = line ? line : "";; ++p) {
        // The terminator is handled like a blank, so the last word is stored before the loop ends.
        // Runs of blanks give no empty words, and quotes have no special meaning.
        if (*p == 0 || *p == ' ' || *p == '\t') {
            if (!word.empty()) out->push_back(word);
            word.clear();
            if (*p == 0) break;
        } else {
            word += *p;
        }
    }
}

void tick() {
    // Terminal lines are taken before the mode runs, so their effects are there in the same pass;
    // the outside hook sees the state after it.
    vxDevConsole_PollTerminal();
    vxMode_Tick();
    if (g_idleHook) g_idleHook();
}

} // namespace

int vxMain_Run(int argc, char** argv, tGameScreensInstall install) {
    // As every tool of the project answers it, before anything starts.
    if (wantsHelp(argc, argv)) {
        fputs(kUsage, stdout);
        return 0;
    }
    g_words.clear();
    for (int i = 1; i < argc; ++i) g_words.push_back(argv[i]);
    g_haveWords = true;
    g_exitCode = 0;

    char programFolder[PATH_MAX];
    // Must be read before the chdir below: it is the game's data folder, and the place to return
    // to at the end.
    if (!getcwd(programFolder, sizeof programFolder)) {
        fprintf(stderr, "Orvane: the folder it was started in cannot be read\n");
        return 1;
    }
    const std::string user = userFolder();
    if (!makeFolders(user) || chdir(user.c_str()) != 0) {
        fprintf(stderr, "Orvane: cannot enter the user folder %s\n", user.c_str());
        return 1;
    }
    vxRes_SetProgramFolder(programFolder);

    // The software renderer's rasterizers, and the engine's neighbours and
    // script verbs, before anything starts.
    gfxDrawList_SetRasterEntries(rastEntries_Get());
    tEngineServices services{};
    veskCog_FillServices(&services.script);
    // The cut-scene cog is forgotten with the level's cogs.
    services.script.closeLevel = vxCogVerbs_CloseLevel;
    veskAI_FillServices(&services.ai);
    veskPlayer_FillServices(&services.players);
    veskNetMsg_FillServices(&services.game);
    // Both network modules write into the same game record, each after the other.
    veskNet_FillServices(&services.game);
    veskMain_SetServices(&services);
    tCogVerbTables verbs = veskCog_ownVerbTables;
    verbs.ai = veskCogVerbsAI_Register;
    verbs.player = veskCogVerbsPlayer_Register;
    veskCog_SetVerbTables(&verbs);
    vxScreens_Install(install);

    std::string commandLine;
    // Joining loses the word boundaries: a level named "my level" would come back as two words.
    // That is why start-up reads g_words and not this text when it runs from here.
    for (const std::string& w : g_words) commandLine += (commandLine.empty() ? "" : " ") + w;
    const tWindowGameHooks hooks = {vxMain_Startup, tick, vxMain_Shutdown};
    stdWindow_SetGameHooks(&hooks);
    const int status =
        stdWindow_Main(nullptr, nullptr, commandLine.c_str(), SW_SHOWNORMAL, "Orvane");
    // The hooks, services and verb tables are locals of this function, so each is withdrawn before
    // it returns.
    stdWindow_SetGameHooks(nullptr);

    vxScreens_Install(nullptr);
    veskCog_SetVerbTables(nullptr);
    veskMain_SetServices(nullptr);
    gfxDrawList_SetRasterEntries(nullptr);
    g_haveWords = false;
    if (chdir(programFolder) != 0) fprintf(stderr, "Orvane: cannot go back to %s\n", programFolder);
    return g_exitCode ? g_exitCode : status;
}

int vxMain_Startup(const char* commandLine) {
    g_exitCode = 0;
    vxMain_pHS = stdHost_Initialize(&g_hs);
    // The hook gets the record before the options, the debug sinks or any module touch it.
    if (g_hostSetup) g_hostSetup(&g_hs);
    setDefaults();

    std::vector<std::string> split;
    if (!g_haveWords) splitWords(commandLine, &split);
    const std::vector<std::string>& words = g_haveWords ? g_words : split;
    std::vector<const char*> argv;
    // These pointers borrow the strings' storage, so the list must not change while they are in
    // use; the parser copies the text it keeps.
    for (const std::string& w : words) argv.push_back(w.c_str());
    if (!vxMain_ParseOptions((int)argv.size(), argv.data())) {
        g_exitCode = 3;
        return 0;
    }
    vxMain_OpenDebugChannel();

    stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE,
                     "Software\\Brenvale Entertainment Company LLC\\Orvane\\v1.0", "0.1");
    vxMain_Step("stdPlatform", 1);
    stdPlatform_Startup(&g_hs);
    g_backEnds = stdBackEnds_Startup();
    // Back ends may be up and still have no window, so both are tested. What has started so far is
    // undone here in reverse, before the failure is reported with exit code 1.
    if (!g_backEnds || !stdApp_GetWindow()) {
        g_hs.printError("Orvane: the display could not start.\n");
        if (g_backEnds) stdBackEnds_Shutdown();
        g_backEnds = 0;
        stdPlatform_Shutdown();
        stdRegistry_Close();
        vxMain_CloseDebugChannel();
        g_exitCode = 1;
        return 0;
    }
    vxMain_Step("archives", 1);
    vxRes_StartupArchives(&g_hs);
    vxMain_Step("vxRes", 1);
    // Takes the "-path" folder, which is why the options must be parsed by now; it is empty when
    // none was given.
    vxRes_Startup(&g_hs, vxMain_resourcePath);
    // "wc": written through to the disc as it goes, where the C library
    // knows the letter.
    if (g_cogLog) veskCog_SetTraceFile(g_hs.fileOpen("cog.log", "wc"));
    vxMain_Step("vxWin", 1);
    vxWin_Install();
    vxMain_Step("vxStrings", 1);
    vxStrings_Startup();
    vxWin_CheckColorDepth();
    vxMain_Step("gfxRender", 1);
    gfxRender_Startup(&g_hs);
    vxMain_Step("screens", 1);
    vxScreens_Startup();
    vxMain_Step("stdVideo", 1);
    stdVideo_Startup();
    vxMain_Step("veskMain", 1);
    veskMain_Startup(&g_hs);
    // Developer mode is a flag of the engine's state, which the engine's
    // start-up clears: it is set after it and before the console starts and
    // registers the developer's commands.
    if (vxMain_options.bDevMode) veskMain_state.debugModeFlags |= ENGINE_DEBUG_DEVELOPER;
    // The game's instincts, before any level's class file names them.
    vxMain_Step("vxAI", 1);
    vxAI_Startup();
    vxMain_Step("vxCogVerbs", 1);
    vxCogVerbs_Startup();
    vxMain_Step("vxBubble", 1);
    vxBubble_Startup();
    vxMain_Step("vxDevConsole", 1);
    vxDevConsole_Startup();
    veskCog_SetConsolePrint(veskConsole_Print);
    vxMain_Step("vx section", 1);
    // Registers the level section before any level is read.
    vxMain_StartupVxSection();
    vxMain_Step("vxGame", 1);
    vxGame_Startup();
    vxMain_Step("vxHotkeys", 1);
    vxHotkeys_Startup();
    vxMain_Step("vxHudInventory", 1);
    vxHudInventory_Startup();
    vxMain_Step("vxMulti", 1);
    vxMulti_Startup();
    veskWorld_SetChecksumCallback(vxPlayer_PersonalityChecksum);
    // Until the menus choose a player every game is played as "Player".
    veskPlayer_SetCurrentName(VXPLAYER_DEFAULT_NAME);
    vxMain_Step("texts", 1);
    vxScreens_LoadTexts();
    vxMain_Step("vxMode", 1);
    vxMode_Startup();
    // Only requests a mode, which a later tick enters. It has to follow vxMode_Startup, which
    // clears the mode state and would drop the request. Without the movie, or with cut-scenes off,
    // the start-up mode is requested instead.
    vxMode_PlayIntro("vxrintro.san");
    stdWindow_SetActivateHandlers([] { stdDisplay_Deactivate(); }, [] { stdDisplay_Activate(); });
    return 1;
}

void vxMain_Shutdown() {
    vxMain_Step("vxMode", 0);
    // Comes first because it closes the display and a level still open, which needs the engine and
    // the player records alive.
    vxMode_Shutdown();
    // The screens, then the menu toolkit under them.
    vxMain_Step("screens", 0);
    vxScreens_Shutdown();
    vxMain_Step("vxCogVerbs", 0);
    vxCogVerbs_Shutdown();
    vxMain_Step("static world", 0);
    veskMain_FreeStatic();
    vxMain_Step("texts", 0);
    vxScreens_FreeTexts();
    vxMain_Step("vxMulti", 0);
    vxMulti_Shutdown();
    vxMain_Step("vxHudInventory", 0);
    vxHudInventory_Shutdown();
    vxMain_Step("cut-scene", 0);
    vxScreens_StopCutscene();
    vxMain_Step("vxBubble", 0);
    vxBubble_Shutdown();
    vxMain_Step("vxHotkeys", 0);
    vxHotkeys_Shutdown();
    vxMain_Step("vxGame", 0);
    vxGame_Shutdown();
    vxMain_Step("vx section", 0);
    vxMain_ShutdownVxSection();
    vxMain_Step("vxDevConsole", 0);
    // The scripts' print function is detached before the console behind it goes down.
    veskCog_SetConsolePrint(nullptr);
    vxDevConsole_Shutdown();
    vxPlayer_ShutdownProfile();
    vxMain_Step("veskMain", 0);
    veskMain_Shutdown();
    vxMain_Step("stdVideo", 0);
    stdVideo_Shutdown();
    // The menus' own shutdown keeps the player's short name.
    vxMain_Step("menus", 0);
    vxScreens_ShutdownMenus();
    vxMain_Step("gfxRender", 0);
    gfxRender_Shutdown();
    vxMain_Step("vxStrings", 0);
    vxStrings_Shutdown();
    vxMain_Step("vxWin", 0);
    vxWin_Uninstall();
    if (veskCog_traceFile) g_hs.fileClose(veskCog_traceFile);
    // Clears the handle just closed, so that no later script message is written to it.
    veskCog_SetTraceFile(0);
    vxMain_Step("vxRes", 0);
    vxRes_Shutdown();
    vxMain_Step("archives", 0);
    vxRes_ShutdownArchives();
    stdWindow_SetActivateHandlers(nullptr, nullptr);
    if (g_backEnds) stdBackEnds_Shutdown();
    g_backEnds = 0;
    vxMain_Step("stdPlatform", 0);
    stdPlatform_Shutdown();
    // Left to the end so that messages from the other modules' shutdown still reach the chosen
    // output.
    vxMain_CloseDebugChannel();
}

int vxMain_GetExitCode() {
    return g_exitCode;
}

int vxMain_ParseOptions(int count, const char* const* words) {
    // Lets the parser be called without a start-up: errors and the banner print through this
    // record.
    if (!vxMain_pHS) vxMain_pHS = stdHost_Initialize(&g_hs);
    g_cogLog = 0;
    for (int i = 0; i < count; ++i) {
        const char* w = words[i];
        // The next word, for an option that takes one; none makes it bad.
        const auto argument = [&]() -> const char* { return i + 1 < count ? words[++i] : nullptr; };
        if (isOption(w, "path") || isOption(w, "level")) {
            const char* a = argument();
            if (!a) return badArguments();
            // Only two names reach this line, so the first letter tells them apart in either case:
            // "/LEVEL" gives 'l' and fills the start level.
            copyBounded(tolower(w[1]) == 'p' ? vxMain_resourcePath : vxMain_startLevel, a);
        } else if (isOption(w, "episode")) {
            const char* a = argument();
            if (!a) return badArguments();
            copyBounded(vxMain_startEpisode, a);
        } else if (isOption(w, "fail")) {
            vxRes_OpenFailLog(vxMain_pHS);
        } else if ((w[0] == '-' && strcasecmp(w + 1, "devMode") == 0) ||
                   strcasecmp(w, "devMode") == 0) {
            vxMain_options.bDevMode = vxMain_options.bDisplayConfig = 1;
        } else if (isOption(w, "dispStats")) {
            vxMain_options.bDispStats = 1;
        } else if (isOption(w, "frameRate")) {
            vxMain_options.bFrameRate = 1;
        } else if (isOption(w, "windowGUI")) {
            vxMain_options.bWindowGUI = 1;
        } else if (isOption(w, "displayConfig")) {
            vxMain_options.bDisplayConfig = 1;
        } else if (isOption(w, "?")) {
            banner();
            return 0;
        } else if (isOption(w, "debug")) {
            const char* a = argument();
            if (!a) return badArguments();
            if (strcasecmp(a, "con") == 0) {
                vxMain_options.debugChannel = 1;
            } else if (strcasecmp(a, "log") == 0) {
                vxMain_options.debugChannel = 2;
            } else if (strcasecmp(a, "none") == 0) {
                vxMain_options.debugChannel = 0;
            } else {
                // An unknown channel name prints the banner without the error line, yet fails like
                // any bad word.
                banner();
                return 0;
            }
        } else if (isOption(w, "verbose")) {
            const char* a = argument();
            if (!a) return badArguments();
            const int v = atoi(a);
            // Clamped to 0..2: "7" gives 2 and "-1" gives 0. Text that is no number also gives 0,
            // as atoi does.
            vxMain_options.verbose = v < 0 ? 0 : v > 2 ? 2 : v;
        } else if (isOption(w, "noHUD")) {
            vxMain_options.bNoHUD = 1;
        } else if (isOption(w, "record") || isOption(w, "fixed")) {
            // Equal lower and upper limits fix the frame time whatever the real clock does, about
            // 12 frames to a second of game time.
            veskTime_SetLimits(83, 83);
            if (tolower(w[1]) == 'r') vxMain_options.bRecord = 1;
        } else if (isOption(w, "coglog")) {
            g_cogLog = 1;
        } else {
            // Stops at the first unknown word; the options set by the words before it stay set.
            return badArguments();
        }
    }
    return 1;
}

int vxMain_LogPrintf(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    // Text beyond 2047 characters is cut, not overrun.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The sinks may still point here when the log did not open or is closed already; the text is
    // then dropped.
    if (g_debugLog) {
        fputs(text, g_debugLog);
        // Flushed at every call, so the last messages are in the file even if the program dies
        // right after.
        fflush(g_debugLog);
    }
    return 0;
}

void vxMain_ResetPlayerOptions() {
    // The values go by position: the map rotation and the status display are on, the other four
    // off. Reordering the struct's fields would silently change these defaults.
    vxMain_playerOptions = {1, 1, 0, 0, 0, 0};
}

int vxMain_StartupVxSection() {
    veskWorld_RegisterSection("vx", vxMain_ParseVxSection);
    g_vxSection = 1;
    return 1;
}

void vxMain_ShutdownVxSection() {
    g_vxSection = 0;
}

int vxMain_ParseVxSection(tWorld*, int pass) {
    // The world is not touched; any pass but the first gives 0.
    return pass == 0 ? 1 : 0;
}

void vxMain_SetHostSetup(void (*setup)(tHostServices* hs)) {
    // Must be set before vxMain_Startup, the one place that calls it; a record made by
    // vxMain_ParseOptions on its own does not pass through the hook.
    g_hostSetup = setup;
}

void vxMain_SetIdleHook(void (*hook)()) {
    g_idleHook = hook;
}

void vxMain_SetStepHook(void (*hook)(const char* module, int starting)) {
    g_stepHook = hook;
}

void vxMain_Step(const char* module, int starting) {
    // Called before the named module's own start or stop, so the last name reported is the one
    // being worked on.
    if (g_stepHook) g_stepHook(module, starting);
}
