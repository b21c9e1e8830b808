#include "Platform/stdDisplaySdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "General/std3D.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "Platform/std3DGL.h"
#include "Platform/stdApp.h"
#include "Platform/stdWindow.h"

namespace {

struct SdlScreen {
    int started;
    int glState; // 0 not tried, 1 loaded, -1 not available
    SDL_Window* ownWindow;
    SDL_Window* window; // the window the renderer belongs to
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int width, height, format;
    int fullscreen;
};

SdlScreen s;

// Nominal: SDL cannot tell how much video memory an output has.
constexpr uint32_t kVideoMemory = 64u << 20;

Uint32 sdlFormat(int frameFormat) {
    switch (frameFormat) {
    case STDDISPLAY_FRAME_RGB565:
        return SDL_PIXELFORMAT_RGB565;
    case STDDISPLAY_FRAME_XRGB1555:
        return SDL_PIXELFORMAT_RGB555;
    default:
        return SDL_PIXELFORMAT_RGB888;
    }
}

int haveGL() {
    if (!s.glState) s.glState = SDL_GL_LoadLibrary(nullptr) == 0 ? 1 : -1;
    return s.glState > 0;
}

void dropRenderer() {
    if (s.texture) SDL_DestroyTexture(s.texture);
    s.texture = nullptr;
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    s.renderer = nullptr;
    s.window = nullptr;
}

// The window layer's window when there is one, else our own.
SDL_Window* screenWindow(int width, int height) {
    if (SDL_Window* w = stdApp_GetWindow()) return w;
    if (s.ownWindow) return s.ownWindow;
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (haveGL()) {
        s.ownWindow = SDL_CreateWindow("Orvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, flags | SDL_WINDOW_OPENGL);
    }
    if (!s.ownWindow)
        s.ownWindow = SDL_CreateWindow("Orvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, flags);
    if (!s.ownWindow) STD_ERROR("Unable to make a window: %s\n", SDL_GetError());
    return s.ownWindow;
}

bool isWindowLayers(SDL_Window* w) {
    return w && w == stdApp_GetWindow();
}

void makeWindowed(SDL_Window* w, int width, int height) {
    // The window layer keeps its full-screen flag for its activation rules.
    if (isWindowLayers(w)) stdWindow_SetFullscreen(0, width, height);
    if (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(w, 0);
    SDL_SetWindowBordered(w, SDL_TRUE);
    SDL_SetWindowSize(w, width, height);
    SDL_ShowWindow(w);
    s.fullscreen = 0;
}

// SDL's X11 back end waits for the window manager's answer to a move and
// reports where the window went.
int moveWindow(void* ctx, int x, int y, int* atX, int* atY) {
    SDL_Window* w = static_cast<SDL_Window*>(ctx);
    SDL_SetWindowPosition(w, x, y);
    SDL_PumpEvents();
    SDL_GetWindowPosition(w, atX, atY);
    return 1;
}

// A borderless window over the output that a window manager framed in
// spite of it (only X11 managers place windows) is moved so that the frame
// shows the whole output, the title bar above it. 1 when it was framed and
// now covers the output; 0 when the window stands where it was put.
int coverFramed(SDL_Window* w, const SDL_Rect& bounds) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || strcmp(driver, "x11") != 0) return 0;
    SDL_PumpEvents(); // the manager's notice of where it put the window
    int x = bounds.x, y = bounds.y;
    SDL_GetWindowPosition(w, &x, &y);
    if (x == bounds.x && y == bounds.y) return 0;
    if (!stdDisplaySdl_AlignWindow(bounds.x, bounds.y, x, y, moveWindow, w))
        STD_ERROR("The window manager keeps the window off the display's corner\n");
    return 1;
}

int makeFullscreen(SDL_Window* w, int output, int width, int height) {
    if (isWindowLayers(w)) stdWindow_SetFullscreen(1, width, height);
    // Moving a full-screen window to another output goes through a window.
    if ((SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) && SDL_GetWindowDisplayIndex(w) != output)
        SDL_SetWindowFullscreen(w, 0);
    // First a borderless window over the whole output, as the window layer
    // makes at start: a window manager that ignores the full-screen request
    // (one without the desktop hints, such as twm) still shows the whole
    // frame, where it would otherwise keep the smaller window that the
    // renderer, told the output's size, draws only a corner of.
    SDL_Rect bounds;
    const bool windowed = !(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) &&
                          SDL_GetDisplayBounds(output, &bounds) == 0;
    if (windowed) {
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowResizable(w, SDL_FALSE);
        SDL_SetWindowPosition(w, bounds.x, bounds.y);
        SDL_SetWindowSize(w, bounds.w, bounds.h);
    } else {
        SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED_DISPLAY(output),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(output));
    }
    SDL_ShowWindow(w);
    // Such a manager also ignores the full-screen request, and SDL would
    // put the framed window back at the corner, its title bar over the top
    // of the picture: the window that covers the output stays as it is.
    if (windowed && coverFramed(w, bounds)) {
        SDL_RaiseWindow(w);
        s.fullscreen = 1;
        return 1;
    }
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        STD_ERROR("Unable to cover display %d: %s\n", output, SDL_GetError());
        return 0;
    }
    s.fullscreen = 1;
    return 1;
}

int getNumOutputs() {
    return SDL_GetNumVideoDisplays();
}

int getOutput(int index, tDisplayOutput* out) {
    if (index < 0 || index >= SDL_GetNumVideoDisplays()) return 0;
    memset(out, 0, sizeof *out);
    const char* name = SDL_GetDisplayName(index);
    snprintf(out->name, sizeof out->name, "%s", name ? name : "Display");
    out->hardware3D = haveGL();
    out->videoMemory = kVideoMemory;
    // Every size the output has, once, the desktop's first.
    auto add = [out](int w, int h) {
        for (int i = 0; i < out->numSizes; ++i)
            if (out->sizes[i][0] == w && out->sizes[i][1] == h) return;
        if (out->numSizes >= STDDISPLAY_MAX_MODES) return;
        out->sizes[out->numSizes][0] = w;
        out->sizes[out->numSizes][1] = h;
        ++out->numSizes;
    };
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(index, &mode) == 0) add(mode.w, mode.h);
    int n = SDL_GetNumDisplayModes(index);
    for (int i = 0; i < n; ++i)
        if (SDL_GetDisplayMode(index, i, &mode) == 0) add(mode.w, mode.h);
    return 1;
}

int openScreen(int output, int width, int height, int frameFormat) {
    SDL_Window* w = screenWindow(width, height);
    if (!w) return 0;
    if (output == STDDISPLAY_WINDOW_OUTPUT)
        makeWindowed(w, width, height);
    else if (!makeFullscreen(w, output, width, height))
        return 0;
    if (s.window != w) dropRenderer();
    if (!s.renderer) {
        s.renderer = SDL_CreateRenderer(w, -1, 0);
        if (!s.renderer) {
            STD_ERROR("Unable to draw into the window: %s\n", SDL_GetError());
            return 0;
        }
        s.window = w;
    }
    // The frame fills the window, scaled with its aspect kept.
    SDL_RenderSetLogicalSize(s.renderer, width, height);
    if (s.texture) SDL_DestroyTexture(s.texture);
    s.texture = SDL_CreateTexture(s.renderer, sdlFormat(frameFormat), SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    if (!s.texture) {
        STD_ERROR("Unable to make a %d x %d frame: %s\n", width, height, SDL_GetError());
        return 0;
    }
    s.width = width;
    s.height = height;
    s.format = frameFormat;
    return 1;
}

void closeScreen() {
    if (s.texture) SDL_DestroyTexture(s.texture);
    s.texture = nullptr;
}

void leaveFullscreen() {
    SDL_Window* w = s.window;
    if (!w || !s.fullscreen) return;
    if (isWindowLayers(w)) stdWindow_SetFullscreen(0, s.width, s.height);
    SDL_SetWindowFullscreen(w, 0);
    s.fullscreen = 0;
}

int lockFrame(uint8_t** pixels, int32_t* pitch) {
    if (!s.texture) return 0;
    void* p = nullptr;
    int n = 0;
    if (SDL_LockTexture(s.texture, nullptr, &p, &n) != 0) return 0;
    *pixels = static_cast<uint8_t*>(p);
    *pitch = n;
    return 1;
}

int presentFrame() {
    if (!s.texture) return 0;
    SDL_UnlockTexture(s.texture);
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    int ok = SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr) == 0;
    SDL_RenderPresent(s.renderer);
    return ok;
}

int suspend(int suspended) {
    if (!s.window || !s.fullscreen) return 1;
    if (suspended)
        SDL_MinimizeWindow(s.window);
    else
        SDL_RestoreWindow(s.window);
    return 1;
}

const tDisplayDriver kDriver = {
    .getNumOutputs = getNumOutputs,
    .getOutput = getOutput,
    .openScreen = openScreen,
    .closeScreen = closeScreen,
    .leaveFullscreen = leaveFullscreen,
    .lockFrame = lockFrame,
    .presentFrame = presentFrame,
    .suspend = suspend,
    .waitIdle = nullptr,
};

} // namespace

int stdDisplaySdl_Startup() {
    if (s.started) return 1;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        STD_ERROR("Unable to start the display: %s\n", SDL_GetError());
        return 0;
    }
    s.started = 1;
    return 1;
}

int stdDisplaySdl_AlignWindow(int wantX, int wantY, int atX, int atY, tWindowMove move, void* ctx) {
    // A frame moves the window by its borders and title: two moves meet it,
    // one more for a manager that places the first move otherwise.
    constexpr int kMoves = 4;
    int askX = wantX, askY = wantY;
    for (int i = 0; i < kMoves && (atX != wantX || atY != wantY); ++i) {
        askX -= atX - wantX;
        askY -= atY - wantY;
        if (!move(ctx, askX, askY, &atX, &atY)) return 0;
    }
    return atX == wantX && atY == wantY;
}

const tDisplayDriver* stdDisplaySdl_GetDriver() {
    return &kDriver;
}

void stdDisplaySdl_Shutdown() {
    if (!s.started) return;
    if (stdDisplay_GetDriver() == &kDriver) stdDisplay_SetDriver(nullptr);
    // The OpenGL device draws on this back end's window: it closes first.
    if (std3D_GetDriver() == std3DGL_GetDriver()) {
        std3D_Shutdown();
        std3D_SetDriver(nullptr);
    }
    dropRenderer();
    if (s.ownWindow) SDL_DestroyWindow(s.ownWindow);
    if (s.glState > 0) SDL_GL_UnloadLibrary();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s = SdlScreen{};
}

SDL_Window* stdDisplaySdl_GetWindow() {
    return s.window;
}

SDL_Renderer* stdDisplaySdl_GetRenderer() {
    return s.renderer;
}

int stdDisplaySdl_HasGL() {
    return s.started && haveGL();
}
