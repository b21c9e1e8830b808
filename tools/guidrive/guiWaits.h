// The steps of the script player that wait on what the game shows, or on
// the game's own clock, never on the host's alone:
//
//   wait-game-ms MS     until MS milliseconds have passed on the game's
//                       clock (the level's time: it stands still in the
//                       menus, while paused and with the world stopped)
//   wait-scene on|off   until an in-level cut-scene runs, or none does
//   wait-chat open|closed
//                       until the chat line over the level is open, or
//                       closed
//   wait-dialog         until a message or question box is the innermost
//                       running menu
//   wait-capture on|off until the keyboard tab awaits a key to bind, or no
//                       longer does (the key bound, or refused)
//   wait-preview        until the character editor's preview shows the
//                       model chosen (an arrow's choice loads only after a
//                       while)
//   wait-subtitle       until the cut-scene playing shows a subtitle
//   wait-credits N      until the credits have scrolled N rows
//   wait-saved NAME     until no save is pending and NAME is the save last
//                       written or loaded (a quick save is in place)
//
// They fail past the player's wait limit, as the others do.
#pragma once

#include <cstdint>
#include <string>

namespace gui {

struct Step;

// Game milliseconds since the first look. Only a pass's forward step
// counts: a jump back or of more than a second (a new level's clock, a
// loaded game's) starts the count again from where the clock stands.
struct GameClock {
    bool started = false;
    uint32_t last = 0;
    uint32_t passed = 0;
    uint32_t look();
};

bool isWaitVerb(const std::string& verb);
// Empty, or why the step's argument is wrong.
std::string checkWaitStep(const Step& step);
// 1 once what the step waits for holds, 0 while it waits; `clock` is the
// step's own, new at its first pass.
int waitStep(const Step& step, GameClock* clock);

} // namespace gui
