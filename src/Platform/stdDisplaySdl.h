// The display's back end over SDL2: the window device is the program's
// window sized to the mode; a full-screen device is that window covering
// one SDL display (desktop full screen), the frame scaled to fit with its
// aspect kept. Frames go through a streaming texture of SDL's renderer.
//
// The window is the window layer's when it has made one (stdApp_GetWindow),
// else one of this back end's own (tools and tests). Where OpenGL can be
// loaded the window is made for it, so that the 3-D device can put its own
// context on the same window.
#pragma once

struct SDL_Window;
struct SDL_Renderer;
struct tDisplayDriver;

// Starts SDL's video. 1 / 0. The back ends' start-up (stdBackEnds) then
// registers the back end's record with stdDisplay_SetDriver.
int stdDisplaySdl_Startup();
const tDisplayDriver* stdDisplaySdl_GetDriver();
// Releases the screen and the back end's own window, unregisters it (and
// the OpenGL device that draws on its window) and stops SDL's video.
void stdDisplaySdl_Shutdown();

// The window the screen is on and its renderer; null while there is none.
SDL_Window* stdDisplaySdl_GetWindow();
SDL_Renderer* stdDisplaySdl_GetRenderer();
// Whether OpenGL can be loaded for the screen's window.
int stdDisplaySdl_HasGL();

// A window manager without the desktop hints (twm) frames the borderless
// window with its title bar, putting the window's top-left below it, and
// ignores the full-screen request. The window is moved until its top-left
// stands at (wantX, wantY): each move asks for the place less what the last
// one missed by, `move` asking for a place and telling where the window went.
// (atX, atY) is where it stands now. 1 when it stands there after a few moves.
using tWindowMove = int (*)(void* ctx, int x, int y, int* atX, int* atY);
int stdDisplaySdl_AlignWindow(int wantX, int wantY, int atX, int atY, tWindowMove move, void* ctx);
