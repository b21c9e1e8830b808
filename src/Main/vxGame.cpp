/*
 * Puts the game view on the screen: it picks a display mode, opens it with the buffers, canvas and
 * renderer a frame needs, draws and shows frames, and writes screenshots. Startup comes first,
 * then opening the display with a palette; until that succeeds, drawing and presenting return at
 * once. A frame is drawn into one draw buffer, which is either the display's back buffer or a
 * system-memory one, and presenting then flips or copies it. The stored display settings drive all
 * of this, and a copy of them is kept after a successful open. Closing undoes the open but leaves
 * the display device open for the next one.
 */
#include "Main/vxGame.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskRender.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "General/std3D.h"
#include "General/stdBitmap.h"
#include "General/stdBmp.h"
#include "General/stdColor.h"
#include "General/stdDisplay.h"
#include "General/stdPalEffects.h"
#include "General/stdPcx.h"
#include "General/stdPlatform.h"
#include "Main/vxDevConsole.h"
#include "Main/vxHud.h"
#include "Main/vxHudInventory.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxOverlay.h"
#include "Main/vxPlayer.h"
#include "Main/vxWin.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxRender.h"

tDisplaySettings vxGame_displaySettings;
// Written after a successful vxGame_OpenDisplay and by vxGame_ChooseDisplay, so a failed open
// leaves the earlier values here.
tDisplaySettings vxGame_lastGoodSettings;
// While this is 0, vxGame_Startup chooses a default display, which overwrites the device, mode and
// view sizes in the settings.
int32_t vxGame_bSettingsRead = 0;
// Counts from 0 again at each successful open; statistics() takes differences of it, so its own
// start value is reset with it.
uint32_t vxGame_numFrames = 0;
// The next number to try, not the last one used. It is not reset when the display closes, so names
// already passed are not probed again.
int32_t vxGame_shotCounter = 0;

namespace {

constexpr uint32_t kClear = 0; // palette index of a cleared screen
constexpr int kDepthShift = 6;

struct tGameView {
    int started;
    int open;
    int device3D; // the 3-D device is open
    tVBuffer* display;
    // Where the frame is drawn: the back buffer, or sysDraw when there is one. It is an alias and
    // is not freed through this pointer.
    tVBuffer* draw;
    tVBuffer* sysDraw; // a draw buffer of its own (bSysBackbuffer in software)
    tVBuffer* depth;   // software only
    tCanvas* canvas;
    tColorFormat format;
    // The palette as given to vxGame_OpenDisplay, 256 entries of three bytes. Screenshots take the
    // display's working palette instead.
    uint8_t palette[768];
    // The statistics line.
    uint32_t statsTime;
    // The value of vxGame_numFrames when the last statistics line was made.
    uint32_t statsFrames;
    float frameRate;
    char statsLine[160];
};

tGameView g;

uint32_t now() {
    return stdPlatform_pHS->clockMs();
}

// The stored settings come from the settings file; indices outside their
// tables are held to them.
void holdSettings() {
    // Just the two values used as table indices are held, so -3 becomes 0 and 99 becomes the last
    // entry. The device and mode numbers pass through unchecked.
    tDisplaySettings& ds = vxGame_displaySettings;
    if (ds.viewSize < 0) ds.viewSize = 0;
    if (ds.viewSize >= VXGAME_NUM_VIEW_SIZES) ds.viewSize = VXGAME_NUM_VIEW_SIZES - 1;
    if (ds.gammaLevel < 0) ds.gammaLevel = 0;
    if (ds.gammaLevel >= VXGAME_NUM_GAMMA_LEVELS) ds.gammaLevel = VXGAME_NUM_GAMMA_LEVELS - 1;
}

// An 8-bit buffer takes the palette index itself; a deeper one needs that palette entry encoded in
// its own format. The result therefore depends on g.palette, which must be filled before a clear.
uint32_t clearValue(const tVBuffer* buffer) {
    const tColorFormat& f = buffer->format.colorFormat;
    return f.bpp == 8 ? kClear : stdColor_EncodeRGB(kClear, g.palette, &f);
}

// Both pages of the display cleared.
void clearPages() {
    const tDisplayState* st = stdDisplay_GetState();
    if (!st->modeSet) return;
    tVBuffer* back = stdDisplay_GetBackBuffer();
    stdDisplay_FillVBuffer(back, clearValue(back), nullptr);
    stdDisplay_Present();
    // The first fill has just been sent to the front. The second must wait for the flip to finish,
    // or it could write to the page still being shown instead of the other one.
    stdDisplay_WaitFlip();
    stdDisplay_FillVBuffer(back, clearValue(back), nullptr);
}

void freeCanvas() {
    // The camera gives up the canvas before it is freed, so it is not left holding a dead pointer.
    veskCamera_ReleaseCanvas();
    gfxCanvas_Free(g.canvas);
    g.canvas = nullptr;
}

void freeBuffers() {
    if (g.sysDraw) stdDisplay_FreeVBuffer(g.sysDraw);
    if (g.depth) stdDisplay_FreeVBuffer(g.depth);
    // Cleared so that a later close or failed open does not free the same buffers twice.
    g.sysDraw = g.depth = nullptr;
}

// Gives up a half-made open.
int failOpen() {
    // vxGame_CloseDisplay returns at once while g.open is 0, so an open that fails midway must be
    // undone here. The renderer is not closed here: a caller that has already opened it closes it
    // first.
    if (g.device3D) {
        std3D_CloseDevice();
        std3D_Shutdown();
    }
    g.device3D = 0;
    freeBuffers();
    return 0;
}

void statistics() {
    if (!vxMain_options.bDispStats && !vxMain_options.bFrameRate) return;
    const uint32_t t = now();
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 5
    // gives 21.
    const uint32_t elapsed = t - g.statsTime;
    if (elapsed <= 1000) return;
    const uint32_t frames = vxGame_numFrames - g.statsFrames;
    // An average over the whole interval: 52 frames in 1040 ms give 50.0.
    g.frameRate = (float)frames * 1000.0f / (float)elapsed;
    if (vxMain_options.bDispStats) {
        const tWorld* w = veskWorld_pCurWorld;
        const tThing* focus = w ? w->cameraFocus : nullptr;
        // The product is formed in 64 bits because 32 bits would overflow at about 42.9 million ms
        // of draw time. For example, 260 ms of drawing in 1040 ms gives 25.
        const int sector = focus && focus->sector ? (int)focus->sector->index : -1;
        // The share of the time since the last line that went into drawing.
        const int drawShare = (int)((uint64_t)vxMode_state.drawTime * 100u / elapsed);
        int n = snprintf(g.statsLine, sizeof g.statsLine,
                         "%02.3f (%02d%%)f %3ds %3da %3dz %4dp %3d curSector %3d fo",
                         (double)g.frameRate, drawShare, (int)veskRender_scene.numSectorsDrawn,
                         (int)veskRender_scene.walkSteps, (int)veskRender_scene.numThingsDrawn,
                         (int)gfxDrawList_GetDrawnCount(), sector, w ? (int)(w->lastThing + 1) : 0);
        const tPlayerValues* players = veskServices_Players();
        // snprintf returns the length the full text would have had, so n can exceed the buffer.
        // The test keeps the append inside it and the remaining size from wrapping around.
        if (players && players->multiplayer && n > 0 && n < (int)sizeof g.statsLine)
            snprintf(g.statsLine + n, sizeof g.statsLine - (size_t)n, " %d m %d b",
                     (int)veskNetMsg_stats.datagramsSent, (int)veskNetMsg_stats.bytesSent);
        // These counters cover one interval, so they start again once they are printed. The branch
        // that shows the frame rate alone does not use them and leaves them running.
        vxMode_state.updateTime = vxMode_state.drawTime = 0;
        veskNetMsg_stats.datagramsSent = veskNetMsg_stats.bytesSent = 0;
    } else {
        snprintf(g.statsLine, sizeof g.statsLine, "%02.3f", (double)g.frameRate);
    }
    vxDevConsole_SetMessageNarrow(VXMSG_STATS, g.statsLine);
    g.statsTime = t;
    g.statsFrames = vxGame_numFrames;
}

// What is drawn over the scene, by the local player's actor flags: the
// sight overlay, then the HUD overlay in place of the HUD unless the HUD is
// hidden; then the message lines and the inventory HUD.
void drawOver() {
    const tThing* player = veskPlayer_GetLocalThing();
    // The actor part of typeInfo is read for players and actors only; for another type, or with no
    // local player, the flags are 0 and the plain HUD is drawn.
    const uint32_t flags = player && (player->type == THING_PLAYER || player->type == THING_ACTOR)
                               ? player->typeInfo.actor.typeFlags
                               : 0;
    if (flags & 0x20000000u) vxOverlay_DrawSight();
    // This flag is tested first, so with both it and 0x800000 set the overlay is still drawn.
    if (flags & 0x80000000u)
        vxOverlay_DrawHud();
    else if (!(flags & 0x800000u))
        vxHud_Draw();
    vxDevConsole_DrawLines();
    vxHudInventory_Draw(g.draw, veskPlayer_GetLocalThing());
}

void present() {
    // A system-memory frame is copied straight to the front buffer; without one the display
    // presents its back buffer.
    if (g.sysDraw) {
        stdDisplay_Blit(g.display, g.sysDraw, 0, 0, nullptr, 0);
        return;
    }
    stdDisplay_Present();
}

// The overlays are unloaded around the change and loaded again once the new canvas exists. The
// size must be stored before vxGame_SetupView, which reads it from the settings.
void setViewSize(int32_t size) {
    vxOverlay_UnloadSight();
    vxOverlay_UnloadHud();
    freeCanvas();
    vxGame_displaySettings.viewSize = size;
    vxGame_SetupView();
    vxOverlay_LoadSight();
    vxOverlay_LoadHud();
}

// The open device's 8-bit mode of the size, or -1.
int modeOfSize(int width, int height) {
    // The list belongs to whichever device is open, so the index returned is meaningful for that
    // device alone.
    const tDisplayState* st = stdDisplay_GetState();
    for (int i = 0; i < st->numModes; ++i) {
        const tVBufferFormat& f = st->modes[i].format;
        if (f.width == width && f.height == height && f.colorFormat.bpp == 8 &&
            f.colorFormat.colorMode == STDCOLOR_PALETTIZED)
            return i;
    }
    return -1;
}

// The window device's 8-bit mode of the chosen mode's size (the size the
// full-screen entries of the view-size table were built for), else its
// 640 x 480, for which the view sizes are then built.
int windowMode() {
    tDisplaySettings& ds = vxGame_displaySettings;
    // The last table entry is the full screen, so its size is that of the mode the table was built
    // for, and the mode itself need not be looked up on another device.
    const tViewSize& whole = ds.viewSizes[VXGAME_NUM_VIEW_SIZES - 1];
    const int mode = modeOfSize((int)whole.width, (int)whole.height);
    if (mode >= 0) return mode;
    vxGame_BuildViewSizes(640, 480, ds.viewSizes);
    return modeOfSize(640, 480);
}

// A frame of more than 8 bits per pixel as a 24-bit picture.
tBitmap* wideShot() {
    tVBuffer* copy = stdDisplay_NewVBuffer(&g.display->format, 0, 0, nullptr);
    if (!copy) return nullptr;
    stdDisplay_Blit(copy, g.draw, 0, 0, nullptr, 0);
    const tColorFormat rgb = {STDCOLOR_RGB, 24, 8, 8, 8, 16, 8, 0, 0, 0, 0, 0, 0, 0};
    tVBuffer* wide = stdDisplay_ConvertVBuffer(&rgb, copy);
    if (!wide) {
        stdDisplay_FreeVBuffer(copy);
        return nullptr;
    }
    tBitmap* shot = stdBitmap_NewFromVBuffer(wide, 0, 0);
    stdDisplay_FreeVBuffer(wide);
    return shot;
}

} // namespace

void vxGame_ResetDisplaySettings() {
    vxGame_displaySettings = tDisplaySettings{};
}

// Chooses without setting a mode: it stores the device, the mode index and matching view sizes,
// and returns the depth of the mode found, or 0 when the device cannot be opened. The depth can
// differ from the one asked for, so callers check it. If another device was open, it is closed and
// not reopened.
int vxGame_SelectDisplay(const tDisplayDeviceDesc* wanted, int width, int height, int bpp) {
    tDisplaySettings& ds = vxGame_displaySettings;
    const int device = stdDisplay_FindDevice(wanted);
    const tDisplayState* st = stdDisplay_GetState();
    const bool wasOpen = st->deviceOpen && st->deviceIndex == device;
    if (!wasOpen) {
        stdDisplay_CloseDevice();
        if (!stdDisplay_OpenDevice(device)) return 0;
    }
    tDisplayMode want{};
    want.format.width = width;
    want.format.height = height;
    want.format.colorFormat.bpp = bpp;
    if (bpp > 8) {
        want.format.colorFormat.colorMode = STDCOLOR_RGB;
        want.format.colorFormat.redBits = 5;
        want.format.colorFormat.greenBits = 6;
        want.format.colorFormat.blueBits = 5;
    }
    const int mode = stdDisplay_FindMode(&want, st->modes, st->numModes);
    // Copied by value, because the device may be closed on the next line and the mode list belongs
    // to its state.
    const tVBufferFormat found = st->modes[mode].format;
    if (!wasOpen) stdDisplay_CloseDevice();
    ds.device = device;
    ds.mode = mode;
    vxGame_BuildViewSizes(found.width, found.height, ds.viewSizes);
    return found.colorFormat.bpp;
}

void vxGame_ChooseDisplay() {
    const tDisplayDeviceDesc fullscreen = {STDDISPLAY_DEVICE_FULLSCREEN, 0, 0, 1, 1};
    const int bpp = vxGame_SelectDisplay(&fullscreen, 640, 480, 8);
    // A depth of 0 means the device did not open and is let pass here; a mode that was found but
    // is not 8-bit stops the game.
    if (bpp != 0 && bpp != 8) vxWin_FatalError("ERR_NEED_256_COLOR", "");
    vxGame_lastGoodSettings = vxGame_displaySettings;
}

// Calling this again once started does nothing and returns 1. The display library comes first
// because the gamma table, the buffers and the mode choice all go through it.
int vxGame_Startup() {
    if (g.started) return 1;
    if (!stdDisplay_Startup()) return 0;
    static const double kGamma[VXGAME_NUM_GAMMA_LEVELS] = {
        1.0, 1 / 1.1, 1 / 1.2, 1 / 1.4, 1 / 1.6, 1 / 1.8, 1 / 1.9, 1 / 2.0, 1 / 2.1, 1 / 2.3};
    stdDisplay_SetGammaTable(VXGAME_NUM_GAMMA_LEVELS, kGamma);
    vxHud_Startup();
    vxOverlay_StartupSight();
    vxOverlay_StartupHud();
    g.display = stdDisplay_GetFrontBuffer();
    g.draw = stdDisplay_GetBackBuffer();
    stdPalEffects_Startup(stdDisplay_SetPalette);
    veskCamera_Startup();
    if (!vxGame_bSettingsRead) vxGame_ChooseDisplay();
    g.started = 1;
    return 1;
}

void vxGame_Shutdown() {
    if (!g.started) return;
    // The view is closed while the device and the display library still exist, since closing
    // clears the pages and frees buffers through them.
    vxGame_CloseDisplay();
    veskCamera_Shutdown();
    vxHud_Shutdown();
    vxOverlay_ShutdownSight();
    vxOverlay_ShutdownHud();
    stdPalEffects_Shutdown();
    stdDisplay_CloseDevice();
    stdDisplay_Shutdown();
    gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
    // Also clears the started flag and the buffer pointers, so a new startup begins from nothing
    // and a screenshot taken now returns 0.
    g = tGameView{};
}

// Expects the view to be closed: the buffers made here replace the stored pointers without freeing
// earlier ones. Returns 0 when not started, without a palette, or when a step fails; g.open is set
// near the end.
int vxGame_OpenDisplay(const uint8_t* palette) {
    if (!g.started || !palette) return 0;
    holdSettings();
    const tDisplaySettings& ds = vxGame_displaySettings;
    memcpy(g.palette, palette, 768);
    clearPages();

    const tDisplayState* st = stdDisplay_GetState();
    // The 3-D device draws on a full-screen device only: an accelerated view
    // keeps the chosen device even with the menus in a window.
    const bool windowed = vxMain_options.bWindowGUI && !ds.b3DAccel;
    int device = ds.device, mode = ds.mode;
    if (windowed) {
        const tDisplayDeviceDesc window = {STDDISPLAY_DEVICE_WINDOW, 0, 0, 1, 0};
        device = stdDisplay_FindDevice(&window);
    }
    // Worked out before anything is closed, because st points at the live display state and
    // changes with it. The same pointer describes the new mode further down.
    const bool kept = st->deviceOpen && st->deviceIndex == device;
    if (!kept) {
        stdDisplay_CloseDevice();
        if (!stdDisplay_OpenDevice(device)) return 0;
    }
    // This searches the open device's modes, so it has to follow the opening of the window device.
    if (windowed) mode = windowMode();
    // 0 only with a system back buffer in software; such frames go to sysDraw and are copied, so
    // no flipping pages are needed.
    const int flip = !(ds.bSysBackbuffer && !ds.b3DAccel);
    // With the device, mode and page arrangement unchanged, the mode switch is skipped and an
    // 8-bit mode just receives the new palette.
    if (kept && st->modeSet && st->modeIndex == mode && st->backBufferFlag == flip) {
        if (st->mode->format.colorFormat.bpp == 8) stdDisplay_StorePalette(palette);
    } else if (!stdDisplay_SetMode(mode, palette, flip)) {
        return 0;
    }

    stdDisplay_SetGammaLevel(ds.gammaLevel);
    g.format = st->mode->format.colorFormat;
    g.display = stdDisplay_GetFrontBuffer();
    g.draw = stdDisplay_GetBackBuffer();
    if (ds.bSysBackbuffer && !ds.b3DAccel) {
        g.sysDraw = stdDisplay_NewVBuffer(&st->mode->format, 0, 0, g.palette);
        if (!g.sysDraw) return failOpen();
        // Later drawing goes through g.draw, so this one assignment redirects the canvas, the HUD
        // and screenshots to the system-memory buffer.
        g.draw = g.sysDraw;
    }

    if (ds.b3DAccel) {
        if (!std3D_Startup()) return failOpen();
        // Set before the device is opened, so that if opening fails failOpen() still shuts std3D
        // down.
        g.device3D = 1;
        if (!std3D_OpenDevice(ds.device3D, 1)) return failOpen();
        const t3DDevice* device = std3D_GetOpenDevice();
        if (device && device->hardware == 0)
            std3D_SetRenderOptions(std3D_GetRenderOptions() & ~0x1B2u);
        std3D_SetTextureLimits(ds.minTextureDimension, ds.minTextureDimension, 256, 256);
        if (!gfxRender_Open(1)) return failOpen();
        gfxRender_SetOptions(gfxRender_GetOptions() | RENDER_OPT_CLEARZ);
    } else {
        if (!gfxRender_Open(0)) return failOpen();
        // Cleared explicitly, as the option is set by an accelerated open and the other options
        // are carried over.
        gfxRender_SetOptions(gfxRender_GetOptions() & ~(uint32_t)RENDER_OPT_CLEARZ);
        tVBufferFormat depth{};
        // As large as the whole mode, not the view, so one depth buffer serves the canvas at any
        // view size.
        depth.width = st->mode->format.width;
        depth.height = st->mode->format.height;
        depth.colorFormat.colorMode = STDCOLOR_RGB;
        depth.colorFormat.bpp = 16;
        g.depth = stdDisplay_NewVBuffer(&depth, 0, 0, nullptr);
        if (!g.depth) {
            // failOpen() does not close the renderer, which is already open at this point.
            gfxRender_Close();
            return failOpen();
        }
    }

    veskRender_SetThingDrawCallback(vxPlayer_DrawThing);
    // The canvas is built from g.draw and g.depth, so both must be in place by now.
    vxGame_SetupView();
    stdPalEffects_Invalidate();
    gfxColormap_pPalColormap = nullptr;
    veskRender_RefreshColormap(g.palette);
    g.open = 1; // what opens now draws into the view
    vxHudInventory_Open(g.draw);
    vxHud_Open();
    vxOverlay_LoadSight();
    vxOverlay_LoadHud();
    vxDevConsole_OpenLines();
    vxGame_numFrames = 0;
    g.statsTime = now();
    g.statsFrames = 0;
    g.statsLine[0] = 0;
    vxMode_state.updateTime = vxMode_state.drawTime = 0;
    g.open = 1;
    vxGame_lastGoodSettings = ds;
    return 1;
}

void vxGame_CloseDisplay() {
    if (!g.open) return;
    vxDevConsole_CloseLines();
    vxHud_Close();
    vxOverlay_UnloadSight();
    vxOverlay_UnloadHud();
    vxHudInventory_Close();
    freeCanvas();
    gfxRender_Close();
    if (g.device3D) {
        std3D_CloseDevice();
        std3D_Shutdown();
    }
    g.device3D = 0;
    clearPages();
    freeBuffers();
    // The system-memory buffer g.draw may have pointed to has just been freed.
    g.draw = stdDisplay_GetBackBuffer();
    g.open = 0;
}

int vxGame_IsOpen() {
    return g.open;
}

int vxGame_Is3D() {
    return g.device3D;
}

tVBuffer* vxGame_GetDrawBuffer() {
    return g.draw;
}

tCanvas* vxGame_GetCanvas() {
    return g.canvas;
}

// Turns the chosen view size into a canvas and render settings. It clears the screen, replaces the
// canvas, and does nothing more when no mode is set.
void vxGame_SetupView() {
    clearPages();
    holdSettings();
    const tDisplaySettings& ds = vxGame_displaySettings;
    const tDisplayMode* mode = stdDisplay_GetState()->mode;
    if (!mode) return;
    const int w = mode->format.width, h = mode->format.height;
    const tViewSize& v = ds.viewSizes[ds.viewSize];
    // The table holds a centre and a size. For the smallest view at 640 x 480, 160 x 120 around
    // (320, 172.8), this gives left 240 and top 112.
    int left = (int)(v.centerX - (float)v.width * 0.5f);
    int top = (int)(v.centerY - (float)v.height * 0.5f);
    left = left < 0 ? 0 : left >= w ? w - 1 : left;
    top = top < 0 ? 0 : top >= h ? h - 1 : top;
    // Right and bottom are inclusive and cut to the screen: left 240 with width 160 ends at 399.
    // That is why the view rectangle below adds 1 to the differences.
    const int right = left + (int)v.width - 1 < w - 1 ? left + (int)v.width - 1 : w - 1;
    const int bottom = top + (int)v.height - 1 < h - 1 ? top + (int)v.height - 1 : h - 1;
    const bool whole = (int)v.width == w && (int)v.height == h;
    // A view that fills the screen needs no clip rectangle.
    const uint32_t flags = whole ? CANVAS_FLAG_ZBUFFER : CANVAS_FLAG_ZBUFFER | CANVAS_FLAG_CLIPRECT;
    gfxCanvas_Free(g.canvas);
    g.canvas = gfxCanvas_New(flags, g.draw, g.depth, left, top, right, bottom, kDepthShift);
    if (g.device3D) std3D_SetViewRect(left, top, right - left + 1, bottom - top + 1);
    uint32_t renderFlags = RENDERF_VERTEX_LIGHT;
    if (g.device3D) {
        renderFlags |= RENDERF_TRIANGLES | RENDERF_POLY_FILLERS;
        if (ds.bRGBVertex) renderFlags |= RENDERF_DEVICE_VERTEX;
    }
    veskRender_SetFlags(renderFlags);
    veskRender_SetGeometryMode(ds.geometryMode);
    veskRender_SetLightingMode(ds.lightingMode);
    veskRender_SetTextureMode(ds.textureMode);
    if (g.canvas) veskCamera_SetCanvas(g.canvas, mode->aspect);
}

void vxGame_DrawScene() {
    if (!g.open) return;
    const tDisplaySettings& ds = vxGame_displaySettings;
    // Without this fill the buffer keeps its old contents wherever the frame does not draw over
    // them.
    if (ds.bClearDisplay || ds.geometryMode <= 2)
        stdDisplay_FillVBuffer(g.draw, clearValue(g.draw), nullptr);
    vxDevConsole_RenderLines();
    vxHudInventory_Clear(g.draw, g.canvas);
    vxHud_Prepare();
    stdPalEffects_Update(g.palette);
    if (g.device3D) gfxRender_SetPalEffect(&stdPalEffects_state.combined);
    gfxRender_BeginFrame();
    if (!g.device3D) {
        // The software renderer writes straight into both buffers, so they stay locked for the
        // scene and are unlocked in reverse order before the frame ends.
        stdDisplay_LockVBuffer(g.draw);
        stdDisplay_LockVBuffer(g.depth);
    }
    veskMain_Draw();
    // Flushes into the draw buffer, so inside the lock.
    vxPlayer_DrawPov();
    if (!g.device3D) {
        stdDisplay_UnlockVBuffer(g.depth);
        stdDisplay_UnlockVBuffer(g.draw);
    }
    gfxRender_EndFrame();
    ++vxGame_numFrames;
    // Runs after the frame is counted. A statistics line set here comes after this frame's
    // vxDevConsole_RenderLines, so its text is put into the message buffer with the next frame.
    statistics();
    drawOver();
}

void vxGame_Present() {
    if (!g.open) return;
    if (g.device3D) std3D_DrawOverlay();
    // Taken before the frame is shown, because the shot reads the draw buffer and a flip may
    // exchange its contents. With recording on, each presented frame uses up one screenshot name.
    if (vxMain_options.bRecord) vxGame_Screenshot();
    present();
}

void vxGame_Draw() {
    vxGame_DrawScene();
    vxGame_Present();
}

void vxGame_BuildViewSizes(int width, int height, tViewSize* table) {
    static const double kShare[VXGAME_NUM_VIEW_SIZES] = {
        0.25, 0.34375, 0.4375, 0.53125, 0.625, 0.71875, 0.8125, 0.875, 0.9375, 1.0, 1.0};
    for (int i = 0; i < VXGAME_NUM_VIEW_SIZES; ++i) {
        tViewSize& v = table[i];
        // Adding 0.5 rounds to the nearest pixel: 0.34375 of 480 is 165, and of 600 it is 206.25,
        // stored as 206.
        v.width = (uint32_t)(kShare[i] * width + 0.5);
        v.height = (uint32_t)(kShare[i] * height + 0.5);
        v.centerX = (float)width * 0.5f;
        // Small views sit above the middle. Entry 5 is the last that fits there: at 480 lines it
        // is 345 high around 172.8, so its top is 0.3. Entry 6 is 390 high and would start above
        // the screen, so from there on the centre is the middle.
        v.centerY = i <= 5 ? (float)height * 0.36f : (float)height * 0.5f;
    }
}

void vxGame_ViewSizeUp() {
    holdSettings();
    // At the largest size nothing is done, which spares rebuilding the canvas and reloading the
    // overlays.
    if (vxGame_displaySettings.viewSize < VXGAME_NUM_VIEW_SIZES - 1)
        setViewSize(vxGame_displaySettings.viewSize + 1);
}

void vxGame_ViewSizeDown() {
    holdSettings();
    if (vxGame_displaySettings.viewSize > 0) setViewSize(vxGame_displaySettings.viewSize - 1);
}

void vxGame_GammaStep() {
    holdSettings();
    tDisplaySettings& ds = vxGame_displaySettings;
    // Steps upward and wraps from the last level to 0; holding the settings first keeps a bad
    // stored level out of the sum.
    ds.gammaLevel = (ds.gammaLevel + 1) % VXGAME_NUM_GAMMA_LEVELS;
    stdDisplay_SetGammaLevel(ds.gammaLevel);
    stdPalEffects_Invalidate();
    if (g.device3D) veskRender_RefreshColormap(g.palette);
}

int vxGame_Screenshot() {
    if (!g.draw) return 0;
    tHostServices* hs = stdPlatform_pHS;
    const char* pattern = g.draw->format.colorFormat.bpp == 8 ? "SHOT%04d.PCX" : "SHOT%04d.BMP";
    char name[32];
    bool found = false;
    for (; vxGame_shotCounter <= VXGAME_MAX_SHOT && !found;) {
        // The counter moves on whether or not the name is free. With SHOT0000 and SHOT0001 taken,
        // SHOT0002 is written and the counter stands at 3.
        snprintf(name, sizeof name, pattern, vxGame_shotCounter++);
        // Opening for reading is the test for existence; a name that cannot be opened counts as
        // free.
        const stdFile_t f = hs->fileOpen(name, "r");
        if (f)
            hs->fileClose(f);
        else
            found = true;
    }
    if (!found) {
        STD_WARNING("Every screenshot name up to SHOT%04d is taken; no screenshot written.\n",
                    VXGAME_MAX_SHOT);
        return 0;
    }
    return vxGame_WriteShot(name);
}

int vxGame_WriteShot(const char* name) {
    if (!g.draw || !name) return 0;
    const size_t n = strlen(name);
    const bool eight = g.draw->format.colorFormat.bpp == 8;
    // The length test keeps name + n - 4 inside the string. PCX is written for an 8-bit frame with
    // that extension; other names, and deeper frames whatever their name, give a BMP.
    const bool pcx = eight && n >= 4 && strcasecmp(name + n - 4, ".pcx") == 0;
    if (!eight) {
        tBitmap* shot = wideShot();
        const int ok = shot && stdBmp_Write(name, shot);
        stdBitmap_Free(shot);
        return ok;
    }
    tBitmap* shot = stdBitmap_NewFromVBuffer(g.draw, 0, 0);
    if (!shot) return 0;
    // The colours on screen: the working palette, gamma applied.
    uint8_t* own = shot->palette;
    const int32_t ownFlags = shot->flags;
    // The display's palette is only lent to the picture. Its own pointer and flags must be back
    // before the free below, which would otherwise work on the display's palette.
    shot->palette = stdDisplay_GetPalette();
    shot->flags |= STDBITMAP_HAS_PALETTE;
    const int ok = pcx ? stdPcx_Write(name, shot) : stdBmp_Write(name, shot);
    shot->palette = own;
    shot->flags = ownFlags;
    stdBitmap_Free(shot);
    return ok;
}

void vxGame_ReapplyPalette() {
    if (!g.open) return;
    // Needs an open view, whose palette is still in g.palette; the screen is blanked and the
    // colormap rebuilt from that copy.
    clearPages();
    gfxColormap_pPalColormap = nullptr;
    veskRender_RefreshColormap(g.palette);
}

const uint8_t* vxGame_GetPalette() {
    return g.palette;
}

const char* vxGame_GetStatsLine() {
    // Empty after an open until more than a second has passed with a statistics option on. The
    // text is overwritten in place by the next line.
    return g.statsLine;
}
