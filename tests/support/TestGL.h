// OpenGL drawing for real, for the GL pixel tests and the benchmarks that
// measure Mesa's software rasterizer: an X display given by the environment
// is used when OpenGL works on it; otherwise an Xvfb of our own is started
// on a free display number. Then the display opens full screen in the 16-bit
// 5-6-5 mode and the OpenGL 3-D device on it. Header-only, so that the
// benchmarks can use it too.
#pragma once

#include <SDL.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "General/std3D.h"
#include "General/stdDisplay.h"
#include "LeakCheck.h"
#include "Platform/stdBackEnds.h"

// Starts Xvfb on display n; it writes the number to the pipe once it takes
// connections, and ends at once when another server holds the number. It
// must not reset when the probing client leaves: connections made during a
// reset are refused. Sets DISPLAY and gives the server's process, or 0.
inline pid_t testGL_StartXvfbOn(int n) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        char display[16], fd[16];
        snprintf(display, sizeof display, ":%d", n);
        snprintf(fd, sizeof fd, "%d", fds[1]);
        execlp("Xvfb", "Xvfb", display, "-displayfd", fd, "-noreset", "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return 0;
    }
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number != std::to_string(n)) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 0;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

// Programs run side by side, so each tries its own numbers first.
inline pid_t testGL_StartXvfb() {
    const int base = 100 + (int)(getpid() % 400) * 16;
    for (int i = 0; i < 40; ++i)
        if (pid_t pid = testGL_StartXvfbOn(base + i)) return pid;
    return 0;
}

inline void testGL_StopXvfb(pid_t pid) {
    if (!pid) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Whether SDL loads OpenGL on the X display. Only the library is loaded:
// the drivers read their settings when the first context is made.
inline bool testGL_Works() {
    SDL_setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    bool ok = SDL_GL_LoadLibrary(nullptr) == 0;
    leakCheck_PinLibraries();
    if (ok) SDL_GL_UnloadLibrary();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

// An X display with OpenGL: the environment's, or an Xvfb started into
// *xvfb. Empty, or why there is none.
inline std::string testGL_Prepare(pid_t* xvfb) {
    *xvfb = 0;
    const char* display = getenv("DISPLAY");
    if (display && display[0] && testGL_Works()) return "";
    if (!(*xvfb = testGL_StartXvfb()))
        return "no X server: Xvfb could not be started (install xvfb)";
    if (!testGL_Works()) return "no OpenGL on the X server (install libgl1-mesa-dri)";
    return "";
}

// The SDL display full screen at width x height in 5-6-5 with a back buffer,
// and the OpenGL 3-D device opened on it with a depth buffer. Empty, or what
// failed.
inline std::string testGL_OpenDisplay(int width, int height) {
    if (!stdBackEnds_Startup()) return "the SDL display did not start";
    if (!stdDisplay_Startup()) return "the display did not start";
    const tDisplayDeviceDesc wanted = {1, 1, 1, 1, 1};
    const int device = stdDisplay_FindDevice(&wanted);
    if (stdDisplay_GetState()->devices[device].desc.kind != STDDISPLAY_DEVICE_FULLSCREEN)
        return "no full-screen display device";
    if (!stdDisplay_OpenDevice(device)) return "the display device did not open";
    tDisplayMode mode = {};
    mode.format.width = width;
    mode.format.height = height;
    mode.format.colorFormat = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
    const tDisplayState* st = stdDisplay_GetState();
    if (!stdDisplay_SetMode(stdDisplay_FindMode(&mode, st->modes, st->numModes), nullptr, 1))
        return "no 16-bit mode";
    if (stdDisplay_GetBackBuffer()->format.colorFormat.greenBits != 6) return "no 5-6-5 mode";
    if (!std3D_Startup()) return "the 3-D layer did not start";
    if (!std3D_OpenDevice(0, 1)) return "the OpenGL device did not open";
    return "";
}

inline void testGL_CloseDisplay() {
    leakCheck_PinLibraries();
    std3D_Shutdown();
    stdDisplay_CloseForFatal();
    stdBackEnds_Shutdown();
}
