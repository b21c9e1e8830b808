// A windowed tool's life, as the program lives its own: the window layer's
// loop with the tool's start-up, tick and shutdown, and the tool's exit
// status.
#pragma once

#include "Platform/stdWindow.h"

// Runs the loop. The shutdown runs also after a start-up that failed half
// way (the window layer runs it only after a start-up that succeeded), so
// it must take what it finds. The exit status: 1 after a tool::fail, else
// the loop's.
int toolWindow_Run(const char* title, const tWindowGameHooks& hooks);
