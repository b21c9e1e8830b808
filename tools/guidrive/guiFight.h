// The steps of the script player that a fight through a level needs beside
// the play steps of guiPlay.h: reaching a wall's switch, taking an item,
// fighting with a blade, waiting for a thing to come to a place in all
// three axes (a lift at its floor), and walking out through the level's
// exit.
//
//   activate X Y        walks towards X, Y (a point on a wall: a switch),
//                       steering with the arrows, until the body stands
//                       against the wall; turns to face the point and
//                       presses Space (activate) once; prints "activated at
//                       X Y"
//   take NAME [HEAL]    walks onto the item of that name until it is taken;
//                       prints "took NAME: health A to B"; with HEAL, fails
//                       unless health rose by HEAL (or to its most)
//   wait-at NAME X Y Z R
//                       until a live thing of that name stands within R of
//                       X, Y, Z (a lift at its floor, a rider on it)
//   walk-out X Y        Up, steering towards X, Y, until play ends (the
//                       level's exit takes the player away)
//   melee NAME [REACH]  walks up to the first live thing of that name until
//                       it stands within REACH (1.2 when left out) and holds
//                       Fire (Left Ctrl) while it stands there before the
//                       player, closing in again when it steps back or the
//                       player is thrown, until none of that name is left;
//                       fails when the player dies
//   actors              prints "actor TEMPLATE at X Y Z" for every live
//                       actor of the level (a restored level's things keep
//                       their templates, not their names)
//
// Like the play steps, the walking waits while a menu runs over the level
// and fails past the player's wait limit.
#pragma once

#include <cstdint>
#include <string>

namespace gui {

struct Step;
struct PlayState;

bool isFightVerb(const std::string& verb);
// Empty, or why the step's argument is wrong.
std::string checkFightStep(const Step& step);
// 1 done, 0 waiting, -1 failed with *why.
int fightStep(const Step& step, PlayState* state, uint32_t waited, uint32_t limit, std::string* why,
              std::string* print);

} // namespace gui
