// The in-game keys that act on the view and the game: quicksave, camera,
// view size, gamma, screenshot. A control handler of the control layer,
// read once a frame.
#pragma once

struct tThing;

void vxHotkeys_Startup();
void vxHotkeys_Shutdown();
// The control handler for the local player's thing: 0, so the next one runs.
int vxHotkeys_Handle(tThing* player, float frameSecs);
