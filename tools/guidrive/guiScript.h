// The scripted player of orvane-guidrive, shared with the menus' tests: one
// step a line, played one step per idle pass of the running program, with
// SDL events pushed as a player's hand would make them.
//
//   click KEY|ID   the centre of the current menu's first visible, enabled
//                  element (not a text) of that key or id; a list box's
//                  first shown row
//   move X Y       the mouse to X, Y
//   key NAME       a key pressed and released: an SDL key name ("Return",
//                  "Tab", "A"), "Shift+NAME" with Shift held; one
//                  that prints a character types it too
//   hold NAME MS   a key held down for MS milliseconds of the game's clock,
//                  or until the game leaves the mode it went down in (the
//                  level ended)
//   type TEXT      the text typed (the rest of the line)
//   wait-menu KEY  until the innermost running menu shows that key
//   wait-mode N    until mode N has become current since the last wait-mode
//                  ended: left again, or current with no change pending
//   wait-rows KEY|ID N
//                  until the current menu's list box of that key or id
//                  holds at least N rows (a game listed, a file found)
//   wait MS        until MS milliseconds have passed on the host clock:
//                  for a hand's pace alone, never before a check (the
//                  tests wait on what the game shows, or on its clock)
//   shot NAME      the screen as NAME.png in the shots folder; prints
//                  "shot NAME CRC"
//   close          the window closed, as a player closes it outside play
//   (and the level-playing steps of guiPlay.h, and the waits of guiWaits.h)
//
// Blank lines and lines starting with '#' are skipped. It prints "menu KEY"
// (the menu's first key) for every menu run, "result N" for every loop
// ended and "mode N" as each mode becomes current.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "guiPlay.h"
#include "guiWaits.h"

struct tGUIMenu;

namespace gui {

struct Step {
    std::string verb, arg;
    int line = 0;
};

// 1, or 0 with "line N: why" in *error.
int parseScript(const std::string& text, std::vector<Step>* out, std::string* error);

struct PlayerOptions {
    std::string shotDir = ".";
    FILE* out = stdout;
    uint32_t waitLimitMs = 120000; // wait-menu and wait-mode fail past it
    bool closeWhenDone = true;     // the window closes after the last step or a failure
};

class Player {
public:
    Player(std::vector<Step> steps, PlayerOptions options);

    // One idle pass: 1 while steps remain, 0 once the last step was played,
    // -1 after a failure (error() says which). After the last step, or a
    // failure, the window is closed (unless the options say not to).
    int pass();
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Everything printed, line by line, and the shots' CRCs by order.
    const std::vector<std::string>& lines() const { return lines_; }

    // The watch of the toolkit's loops and of the game modes.
    void menuStarted(tGUIMenu* menu);
    void menuEnded(int result);
    void checkMode();

private:
    int play(const Step& step);
    int fail(const Step& step, const std::string& why);
    void print(const std::string& line);
    void finish();
    bool modeReached(int mode);
    int hold(const Step& step);

    std::vector<Step> steps_;
    PlayerOptions options_;
    size_t at_ = 0;
    bool waiting_ = false;
    uint32_t waitStart_ = 0;
    int lastMode_ = -1;
    std::vector<int> modesSeen_; // every mode change a pass saw, in order
    size_t modeCursor_ = 0;      // where the next wait-mode looks from
    bool finished_ = false;
    PlayState playState_; // of the level-playing step under way
    GameClock gameClock_; // of the hold or game-clock wait under way
    int holdMode_ = -1;   // the mode a held key went down in
    std::string error_;
    std::vector<std::string> lines_;
};

// Makes the player the program's idle hook and the toolkit's watch (one
// player at a time); null removes it. `alsoEachPass` runs first on every
// idle pass (null: nothing).
void install(Player* player, void (*alsoEachPass)() = nullptr);

// The SDL events of a player's hand, pushed for the window layer.
void pushMove(int x, int y);
void pushClick(int x, int y);
// The left button alone, pressed or released at x, y.
void pushButton(int x, int y, bool down);
// 0 when the name is no key.
int pushKey(const std::string& name);
// The key alone pressed (with its character) or released.
int pushKeyDown(const std::string& name, bool down);
void pushText(const std::string& text);
void pushClose();

} // namespace gui
