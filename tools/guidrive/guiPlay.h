// The steps of the script player that play a level: they read the local
// player and the level's things, and press the keys a player would.
//
//   health [OP N]       prints "health N at X Y" (the local player's health,
//                       whole, and where it stands);
//                       with OP (< <= = >= >) and N, fails unless it holds
//   wait-health OP N    until the local player's health holds OP N
//   wait-gone NAME      until no live thing of that name is left (killed,
//                       taken or removed)
//   wait-players N      until the game holds N players (a network game's
//                       joiner has come, or has left)
//   face X Y [D]        the arrows turn the player until it looks at X, Y
//                       within D degrees (6 when left out)
//   face-player NAME [D]
//                       the same, at where the player of that name stands
//   walk-to X Y [R]     Up, steering with the arrows, until the player
//                       stands within R (0.3 when left out) of X, Y
//   console LINE        a developer console line, as typed there
//   where NAME          prints "NAME at X Y Z" of the first live thing of
//                       that name, or "NAME gone"
//   weapon [N]          prints "weapon N" (the local player's current weapon
//                       bin); with N, fails unless it is N
//   world stop|go       the world stands still (no world tick, no new frame:
//                       the last one stays on the screen) or goes on; it
//                       stays still through modes and levels until "go".
//                       The menus, the saves and the loads still work, so a
//                       game saved right after a load holds the loaded moment
//   walk-into X Y MS    Up for MS milliseconds of the game's clock, steering
//                       towards X, Y (a point beyond a wall: the player
//                       keeps pushing)
//   wait-near NAME X Y R  until a live thing of that name stands within R
//                       of X, Y (a door opened, a lift arrived)
//   attack NAME         turns to the first live thing of that name and
//                       holds Fire (Left Ctrl) while it is in the sights,
//                       until none of that name is left
//   wait-kills N        until the local player has N kills
//   wait-dead           until the local player is dead
//   fire-until-kills N  Left Ctrl (fire) held until the local player has
//                       N kills
//   respawn             the dead player presses Space (activate) until it
//                       stands alive again; prints "respawned at X Y"
//   scores              prints "score NAME S kills K killed D" for every
//                       player in the game, as the scores board counts them
//
// The waits fail past the player's wait limit; the steps that hold keys
// release them when they end. The steps that press keys for the player
// wait while a menu runs over the level.
#pragma once

#include <cstdint>
#include <string>

#include "guiWaits.h"

struct tThing;

namespace gui {

struct Step;

// The state one step keeps from pass to pass.
struct PlayState {
    bool started = false;
    bool left = false, right = false, up = false, fire = false; // keys held down
    uint32_t lastPress = 0; // respawn: when Space last went down
    GameClock clock;        // walk-into: the game's time since its first pass
    float health = 0;       // take: the health the step began with
};

// The local player's thing, or the world's player thing before a slot
// holds one.
tThing* localPlayer();
// The first live thing of that name, or null.
tThing* liveThing(const std::string& name);
// Degrees the point lies to the thing's left (negative: to its right).
float bearing(const tThing* t, float x, float y);
// NAME and an optional positive number (face-player's degrees, take's
// heal), which is left as it was when the argument has none.
bool parseNameDegrees(const std::string& arg, std::string* name, float* degrees);
// Presses or releases the key when `want` differs from what `held` says.
void setKey(bool* held, bool want, const char* name);

bool isPlayVerb(const std::string& verb);
// Empty, or why the step's argument is wrong.
std::string checkPlayStep(const Step& step);
// 1 done, 0 waiting, -1 failed with *why; `waited` is the milliseconds
// since the step's first pass, `limit` the wait limit.
int playStep(const Step& step, PlayState* state, uint32_t waited, uint32_t limit, std::string* why,
             std::string* print);
// Lets go of the keys a step held (a failed run).
void releasePlayKeys(PlayState* state);

} // namespace gui
