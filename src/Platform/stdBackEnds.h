// The program's back ends, registered in one place: the display over SDL2
// and the 3-D device over OpenGL on the display's window. The game's
// start-up and every tool and test that draws on a real screen start them
// here, so that none of them can miss a registration the game makes.
#pragma once

// Starts SDL's video for the display and registers the display's and the
// 3-D device's back ends. 1, or 0 (nothing registered) when the display
// cannot start.
int stdBackEnds_Startup();
// Closes the 3-D device, unregisters both back ends and stops SDL's video.
void stdBackEnds_Shutdown();
