// The display glue through which the game plays a movie: the movie's display
// device and mode, the game's sound rate, the player and its sound driver;
// then, once per game frame, the player's tick, the palette changes in the
// right order around the picture copy, and the copy straight into the
// display's front buffer. The cut-scene screen reads the subtitle number it
// keeps. On a windowed display the caller presents the front buffer after
// each tick; a full-screen display shows what is written at once.
#pragma once

#include <cstdint>

#include "General/stdDisplay.h"
#include "Movie/ZBTFlarn.h"

constexpr int STDVIDEO_KIND_MOVIE = 4; // the only kind played

struct tVideoState {
    int32_t started;
    int32_t open;
    int32_t kind;
    tRect destination; // the movie's place on the front buffer
    tFlarnRect clip;   // 0, 0 and the destination's size
    int32_t textNumber;
    int32_t paused;
    uint8_t palette[768];
};

void stdVideo_Startup();
void stdVideo_Shutdown();
const tVideoState* stdVideo_GetState();

// Sets the device and mode, starts the player and plays the movie at the
// destination rectangle (left, top, width, height; cut to the front buffer).
// 1 when the movie plays (silent on the system clock when no sound output
// can be had), 0 on failure.
int stdVideo_OpenMovie(const char* name, int kind, const tDisplayDeviceDesc* device,
                       const tDisplayMode* mode, const tRect* destination);
// 1 when nothing was open or the movie is closed; 0 for a movie of another
// kind.
int stdVideo_CloseMovie();
// 1 when there is nothing to show any more or now (no movie, paused, ended);
// 0 otherwise, also when no new frame was due.
int stdVideo_TickMovie();
// Pauses (non-zero) or resumes (0) the movie; 0 for a movie of kind 4, else
// the argument.
int stdVideo_PauseMovie(int pause);
