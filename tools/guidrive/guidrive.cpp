// orvane-guidrive: the program as orvane starts it, played by a script, one
// step per idle pass, with screenshots of the menus.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Gameplay/veskNet.h"
#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIBuildLoad.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIMulti.h"
#include "Gui/vxGUISetup.h"
#include "LeakCheck.h"
#include "Main/vxMain.h"
#include "Main/vxScreens.h"
#include "Main/vxStrings.h"
#include "Platform/stdApp.h"
#include "Platform/stdComm.h"
#include "Platform/stdWindow.h"
#include "guiDemo.h"
#include "guiScript.h"
#include "toolArgs.h"

namespace {

constexpr char kUsage[] =
    "usage: orvane-guidrive [-shots DIR] [-screen message|yesno|demo|setup|characters] SCRIPT\n"
    "                       [GAME OPTIONS]\n"
    "\n"
    "Starts the program as orvane does, with the GAME OPTIONS (-path, -windowGUI,\n"
    "...), and plays SCRIPT into it, one step per idle pass:\n"
    "  click KEY|ID   the centre of the current menu's first visible, enabled\n"
    "                 element of that key or id that is not a text (a list box's\n"
    "                 first shown row)\n"
    "  move X Y       the mouse to X, Y\n"
    "  key NAME       a key pressed and released (an SDL key name; Shift+NAME);\n"
    "                 one that prints a character types it too\n"
    "  hold NAME MS   a key held down for MS milliseconds of the game's clock, or\n"
    "                 until the mode it went down in is left (NAME may hold spaces)\n"
    "  type TEXT      the rest of the line typed\n"
    "  wait-menu KEY  until the innermost running menu shows that key\n"
    "  wait-mode N    until game mode N has become current since the last\n"
    "                 wait-mode: left again, or current with no change pending\n"
    "  wait MS        until MS milliseconds have passed on the host clock (a\n"
    "                 hand's pace; a check waits on what the game shows instead)\n"
    "  wait-game-ms MS  until MS milliseconds have passed on the game's clock\n"
    "  wait-scene on|off, wait-chat open|closed, wait-dialog, wait-capture on|off,\n"
    "  wait-preview, wait-subtitle, wait-credits N, wait-saved NAME\n"
    "                 until an in-level cut-scene runs (or none), the chat line\n"
    "                 is open (closed), a message or question box runs, the\n"
    "                 keyboard tab awaits a key (or no longer), the character\n"
    "                 preview shows the model chosen, the cut-scene shows a\n"
    "                 subtitle, the credits have scrolled N rows, the save NAME\n"
    "                 is written\n"
    "  shot NAME      the screen as DIR/NAME.png; prints \"shot NAME CRC\"\n"
    "  close          closes the window, as the window manager does\n"
    "  weapon [N]     prints \"weapon N\", the local player's current weapon;\n"
    "                 with N, fails unless it is N\n"
    "  world stop|go  the world stands still (no world tick, the last frame\n"
    "                 stays shown; menus, saves and loads still work) or goes on\n"
    "  set-entry N TEXT  the menu's Nth text entry emptied and TEXT typed\n"
    "  row WORDS      fails unless the menu shows a row of texts reading WORDS\n"
    "                 from left to right; prints \"row WORDS\"\n"
    "  (and health, wait-health, wait-gone, wait-players, face, walk-to and\n"
    "  console, which play a level; activate, take, melee, wait-at, walk-out and\n"
    "  actors, which fight through one)\n"
    "It prints \"menu KEY\" (the menu's first key) for every menu run, \"result N\"\n"
    "for every menu loop ended and \"mode N\" as each game mode becomes current. A\n"
    "wait (or hold) that passes 120 s of the host's clock fails the run. After the\n"
    "last step the window is closed.\n"
    "\n"
    "-shots DIR  where the shots go (the current folder by default)\n"
    "-screen S   the main menu is that screen alone over the GUI display: a\n"
    "            message dialog, a yes/no question, or a demonstration menu of\n"
    "            every element type, setup with its tabs, or the multiplayer\n"
    "            characters with the editor; the program ends after it\n"
    "-port N     the network games are hosted and looked for on port N\n";

// Empty means the program's own main menu; otherwise one of the names main accepts for -screen.
std::string g_screen;
// 0 means no -port was given, as the option itself starts at 1.
long g_port = 0;

// A menu's loop ends the program with exit() once the window has closed,
// which a failed step does: the failure is reported and the status made
// non-zero there too.
const gui::Player* g_player = nullptr;
// A global, so that the exit handler can still read it: the handler is registered in main, after
// this string was built, and so runs before it is destroyed.
std::string g_script;
void failAtExit() {
    // main clears g_player once the run has returned, so a failure it reports itself is not
    // reported here a second time.
    if (!g_player || !g_player->failed()) return;
    tool::fail("%s: %s", g_script.c_str(), g_player->error().c_str());
    // _exit skips the flushing of stdio, so lines still buffered would be lost without this. It is
    // _exit because calling exit again from an exit handler is undefined.
    fflush(nullptr);
    _exit(1);
}

// The screen in place of the main menu: over the main background, then the
// program closes.
int runScreen() {
    const tBitmap* main = vxGUI_aBitmaps[VXGUI_BM_MAIN];
    const int opened = vxGUI_OpenDisplay(main ? main->palette : nullptr);
    // The background is drawn only when there is a buffer and a bitmap with at least one frame;
    // without them the screen still runs.
    if (tVBuffer* draw = vxGUIRender_GetDrawBuffer(); draw && main && main->numFrames) {
        stdDisplay_Blit(draw, main->frames[0], 0, 0, nullptr, 0);
        vxGUIRender_Present(nullptr, nullptr);
    }
    // Stays 0 for the message and setup screens, which give no result of their own.
    int result = 0;
    // Missing keys share one buffer: the title is copied first.
    char16_t title[64];
    if (g_screen == "message") {
        stdString_WideCopy(title, 64, vxStrings_Get("ERROR"));
        vxGUIDialog_Message(title, vxStrings_Get("ERR_CANNOT_LOAD_LEVEL"));
    } else if (g_screen == "yesno") {
        stdString_WideCopy(title, 64, vxStrings_Get("GUI_QUIT_CONFIRM"));
        result = vxGUIDialog_YesNo(title, vxStrings_Get("ERR_CHANGING_VIDEO_DESC"));
    } else if (g_screen == "setup") {
        vxGUISetup_Show();
    } else if (g_screen == "characters") {
        result = vxGUIBuildLoad_ShowEdit();
    } else {
        // Only "demo" gets here, since main refuses every other name before the program starts.
        result = guiDemo_Run();
    }
    // Closes the display only if the call above opened it.
    if (opened) vxGUI_CloseDisplay();
    // The close is queued as an event, so it takes effect when the window layer next handles
    // events, after this function has returned its result.
    gui::pushClose();
    return result;
}

// Handed to vxMain_Run as its callback. The toolkit's own screens go in first, so that the
// replacement of mainMenu is the last write and stands.
void install(tGameScreens* screens) {
    vxGUI_Install(screens);
    if (!g_screen.empty()) screens->mainMenu = runScreen;
    // The reset comes before openConnection is replaced, so that it cannot undo the replacement.
    if (g_port) vxGUIMulti_ResetNet();
    if (g_port)
        vxGUIMulti_net.openConnection = [](int n) {
            // The port is set anew before each connection is opened through this hook. The lambda
            // captures nothing and reads the global g_port.
            stdComm_SetPort((int)g_port);
            return veskNet_OpenConnection(n);
        };
}

} // namespace

int main(int argc, char** argv) {
    // The words after SCRIPT are the game's own.
    int ours = 1;
    // Finds SCRIPT, the first word that is neither an option nor an option's value. For "-shots
    // out a.txt -path x" the index goes from 1 to 3, where a.txt stands.
    while (ours < argc && argv[ours][0] == '-')
        ours += !strcmp(argv[ours], "-shots") || !strcmp(argv[ours], "-screen") ||
                        !strcmp(argv[ours], "-port")
                    ? 2
                    : 1;
    // An option that lacks its value as the last word moves the index one past argc, so it is
    // brought back.
    if (ours > argc) ours = argc;
    // The parser sees the words up to and including SCRIPT, or all of them when there is no
    // script. The game's options are kept from it, as it would not know them.
    tool::Args args(ours < argc ? ours + 1 : argc, argv, "orvane-guidrive", kUsage);
    std::string shots = ".", script;
    while (args.more())
        if (!args.value("-shots", &shots) && !args.value("-screen", &g_screen) &&
            !args.number("-port", &g_port, 1, 65535))
            args.word(&script, "SCRIPT");
    args.require(script, "SCRIPT");
    if (g_screen != "" && g_screen != "message" && g_screen != "yesno" && g_screen != "demo" &&
        g_screen != "setup" && g_screen != "characters")
        args.refuse("-screen takes message, yesno, demo, setup or characters");
    // The game gets the program's name and the words after SCRIPT, in their order. The pointers
    // are argv's own, which last as long as the process.
    std::vector<char*> game = {argv[0]};
    for (int i = ours + 1; i < argc; ++i) game.push_back(argv[i]);

    std::ifstream in(script);
    if (!in) return tool::fail("cannot open %s", script.c_str()), 1;
    std::stringstream text;
    text << in.rdbuf();
    std::vector<gui::Step> steps;
    std::string error;
    // The script is parsed whole before the program starts, so a mistake in its last line is
    // reported before any step is played.
    if (!gui::parseScript(text.str(), &steps, &error))
        return tool::fail("%s: %s", script.c_str(), error.c_str()), 1;
    std::error_code ec;
    std::filesystem::create_directories(shots, ec);
    // The error code is not looked at: what counts is that a folder is there now, whether just
    // made or from before.
    if (!std::filesystem::is_directory(shots))
        return tool::fail("cannot make the shots folder %s", shots.c_str()), 1;

    gui::PlayerOptions options;
    // Made absolute, so the shots land in the same folder even if the working directory changes
    // during the run.
    options.shotDir = std::filesystem::absolute(shots).string();
    gui::Player player(steps, options);
    // The player is a local of main. An exit() from inside the run does not unwind main's stack,
    // so the pointer still holds when the exit handler reads it.
    g_player = &player;
    g_script = script;
    std::atexit(failAtExit);
    // The leak checker names what the libraries SDL loads keep only while
    // they are mapped; by the first idle pass every one the start-up needs is.
    gui::install(&player, [] {
        // The hook runs on every idle pass, but a static local is initialised once, so the
        // libraries are pinned on the first pass alone.
        static const bool pinned = (leakCheck_PinLibraries(), true);
        (void)pinned;
    });
    // A scripted run may go beside a copy of the program.
    stdWindow_SetSingleInstance(0);
    // argv ends in a null pointer that argc does not count, hence the size less one in the call
    // below.
    game.push_back(nullptr);
    const int status = vxMain_Run((int)game.size() - 1, game.data(), install);
    // The hook and the pointer are both taken away before main returns and the player is
    // destroyed.
    gui::install(nullptr);
    g_player = nullptr;
    // A failed step decides the exit status, whatever status the program itself returned.
    if (player.failed()) return tool::fail("%s: %s", script.c_str(), player.error().c_str()), 1;
    return status;
}
