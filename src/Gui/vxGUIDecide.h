// The decision screen between two levels of an episode. What the player
// sees there is the force-power screen shown without spending
// (run by the game mode through its screens); this module holds only its place
// among the screens that start and stop with the program.
#pragma once

// 1; marks the module started.
int vxGUIDecide_Startup();
void vxGUIDecide_Shutdown();
