// orvane-display: the program's window with the sample menu background, a
// button and text drawn by the bitmap and font loaders, switching between
// the window and full screen. The usage below says what it takes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdFont.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "LeakCheck.h"
#include "Platform/stdApp.h"
#include "Platform/stdBackEnds.h"
#include "Platform/stdWindow.h"
#include "toolArgs.h"
#include "toolShot.h"
#include "toolWindow.h"

namespace {

constexpr char kUsage[] =
    "usage: orvane-display [-frames N] [-cycle N] [-full] [-shot FILE.bmp] SAMPLE_FOLDER\n"
    "\n"
    "Opens the program's window and shows the sample content's menu background, a\n"
    "button and a line of text in the sample font (as orvane-mkdata writes them),\n"
    "with the display's own diagnostic text on top.\n"
    "\n"
    "  F or Enter  switch between the window and full screen\n"
    "  Escape      close, as the window's close button does\n"
    "\n"
    "-frames N ends after N frames, -cycle N switches every N frames and -full\n"
    "starts in full screen: for trying it without a keyboard. -shot FILE.bmp\n"
    "writes the last frame as a BMP picture (3 frames unless -frames says) and\n"
    "takes no single-instance lock.\n";

tHostServices g_hs;

std::string g_folder, g_shot;
// Zero stands for not given: no frame limit and no switching. The options are read with a lowest
// value of 1, which keeps zero free for this.
long g_maxFrames = 0, g_cycle = 0, g_frame = 0;
int g_startFull = 0;
tBitmap* g_background = nullptr;
tBitmap* g_button = nullptr;
tFont* g_font = nullptr;
int g_fullscreen = 0;

// The 640 x 480 palettized mode on the window or on the primary output.
int openScreen(int fullscreen) {
    // The old device goes first, so after a 0 from any step below the earlier screen is gone;
    // startup and onMessage then try again in the window.
    stdDisplay_CloseDevice();
    const tDisplayDeviceDesc wanted = {1, 0, 0, 1, fullscreen};
    int device = stdDisplay_FindDevice(&wanted);
    // The device found may be of another kind than the one wanted, so a full screen request is
    // checked before opening: a window device here gives 0 and is not passed off as full screen.
    if (fullscreen &&
        stdDisplay_GetState()->devices[device].desc.kind != STDDISPLAY_DEVICE_FULLSCREEN)
        return 0;
    if (!stdDisplay_OpenDevice(device)) return 0;
    tDisplayMode mode{};
    mode.format.width = 640;
    mode.format.height = 480;
    mode.format.colorFormat.bpp = 8;
    const tDisplayState* st = stdDisplay_GetState();
    int index = stdDisplay_FindMode(&mode, st->modes, st->numModes);
    // The mode takes the background's palette, so that bitmap must be loaded before the first
    // call. g_fullscreen changes only after this succeeds.
    if (!stdDisplay_SetMode(index, g_background->palette, 1)) return 0;
    g_fullscreen = fullscreen;
    return 1;
}

void draw() {
    tVBuffer* back = stdDisplay_GetBackBuffer();
    if (!back) return;
    stdDisplay_Blit(back, g_background->frames[0], 0, 0, nullptr, 0);
    // The button picture changes every 30 frames: frames 0 to 29 give 0, 30 to 59 give 1, and 60
    // gives 0 again. The remainder by numFrames keeps a button with a single picture at 0.
    int state = (int)(g_frame / 30) & 1;
    stdDisplay_Blit(back, g_button->frames[state % g_button->numFrames], 272, 300, nullptr, 0);
    stdFont_Draw(back, g_font, 40, 60, 560, u"Orvane: the display, a bitmap and a font", 1);
    stdFont_Draw(back, g_font, 40, 100, 560, g_fullscreen ? u"Full screen" : u"In a window", 1);
    char line[96];
    snprintf(line, sizeof line, "frame %ld  F: switch  Esc: close", g_frame);
    stdDisplay_TextOut(line, 40, 420);
    stdDisplay_Present();
}

int onMessage(tWindowHandle window, uint32_t message, tMsgWParam wParam, tMsgLParam, int32_t*) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) stdWindow_PostMessage(window, WM_CLOSE, 0, 0);
    // WM_KEYDOWN carries a key code, which for F is the capital letter with or without Shift. When
    // the switch fails, the window is opened in its place, since openScreen has already closed the
    // old device.
    if (message == WM_KEYDOWN && (wParam == 'F' || wParam == VK_RETURN))
        if (!openScreen(!g_fullscreen)) openScreen(0);
    if (message == WM_PAINT) draw();
    return 0;
}

int startup(const char*) {
    stdPlatform_Startup(stdHost_Initialize(&g_hs));
    if (!stdBackEnds_Startup() || !stdDisplay_Startup()) return tool::fail("no display");
    g_background = stdBitmap_Load((g_folder + "/ui/bm/background.bm").c_str(), 0, 0);
    g_button = stdBitmap_Load((g_folder + "/ui/bm/button.bm").c_str(), 0, 0);
    g_font = stdFont_Load((g_folder + "/ui/sft/large.sft").c_str(), 0, 0);
    if (!g_background || !g_button || !g_font || !g_background->palette)
        return tool::fail("the sample content is missing in %s", g_folder.c_str());
    // The handler is added after the content is checked, because a WM_PAINT reaches draw, which
    // uses the bitmaps and the font without testing them.
    stdWindow_AddMsgHandler(onMessage);
    stdWindow_SetActivateHandlers([] { stdDisplay_Deactivate(); }, [] { stdDisplay_Activate(); });
    return openScreen(g_startFull) || openScreen(0) || tool::fail("the screen did not open");
}

void tick() {
    ++g_frame;
    // With -cycle 3 the switch comes at frames 3, 6 and 9, ahead of the drawing, so that same
    // frame is drawn for the new screen.
    if (g_cycle && g_frame % g_cycle == 0) openScreen(!g_fullscreen);
    draw();
    // The test follows draw, so with -frames 3 the picture is taken after the third frame is
    // drawn. The close is posted, not carried out here, so this tick finishes first.
    if (g_maxFrames && g_frame >= g_maxFrames) {
        if (!g_shot.empty() &&
            !toolShot_Write(g_shot.c_str(), stdDisplay_GetBackBuffer(), g_background->palette))
            tool::fail("cannot write %s", g_shot.c_str());
        stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
}

void shutdown() {
    leakCheck_PinLibraries();
    // The handler goes first, so that no later message draws with freed content; the device is
    // closed before the bitmaps and the font are freed.
    stdWindow_RemoveMsgHandler(onMessage);
    stdDisplay_CloseDevice();
    stdDisplay_Shutdown();
    stdFont_Free(g_font);
    stdBitmap_Free(g_button);
    stdBitmap_Free(g_background);
    stdBackEnds_Shutdown();
    stdPlatform_Shutdown();
}

} // namespace

int main(int argc, char** argv) {
    tool::Args args(argc, argv, "orvane-display", kUsage);
    while (args.more())
        if (args.flag("-full"))
            g_startFull = 1;
        else if (!args.number("-frames", &g_maxFrames, 1, 1000000) &&
                 !args.number("-cycle", &g_cycle, 1, 1000000) && !args.value("-shot", &g_shot))
            args.word(&g_folder, "SAMPLE_FOLDER");
    args.require(g_folder, "SAMPLE_FOLDER");
    if (!g_shot.empty()) {
        if (!g_maxFrames) g_maxFrames = 3;
        stdWindow_SetSingleInstance(0);
    }
    if (!tool::folderThere(g_folder)) return 1;
    return toolWindow_Run("Orvane display",
                          {.startup = startup, .tick = tick, .shutdown = shutdown});
}
