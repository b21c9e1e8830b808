/*
 * Plays one movie at a time into the display's front buffer, with the calls sharing the state g.
 * Opening brings the display to the movie's mode, cuts the destination to the front buffer and
 * then starts the player; the open flag goes up last. From then on a tick asks the player for a
 * frame and copies it to the destination, and closing stops the player and lets the flag down.
 * Ticking or closing with no movie open returns 1 at once.
 */
#include "Movie/stdVideo.h"

#include <cstring>

#include "General/stdPlatform.h"
#include "Movie/FlarnDS.h"
#include "Platform/stdSound.h"

namespace {

constexpr uint32_t kPlayerMemory = 1000000;
constexpr int kMaxWidth = 640, kMaxHeight = 480;

tVideoState g;

// Takes the three low bytes of a word, lowest first, and drops the top one: 0x00332211 becomes
// 0x11, 0x22, 0x33.
void paletteBytes(const uint32_t* words) {
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 3; ++b) g.palette[3 * i + b] = (uint8_t)(words[i] >> (8 * b));
}

// The player's modules are started for each movie and shut down when it
// closes (or fails to open), so that the next movie starts them afresh.
void startPlayer() {
    tHostServices* hs = stdPlatform_pHS;
    ZBTFlarn_Initialize(hs, nullptr);
    FlarnDS_Initialize(hs, nullptr);
    ZBTFlarn_SysStartup();
    FlarnDS_SysStartup();
}

// Undoes startPlayer in exactly the reverse order, the sound side going first at both steps.
void stopPlayer() {
    FlarnDS_SysShutdown();
    ZBTFlarn_SysShutdown();
    FlarnDS_Shutdown();
    ZBTFlarn_Shutdown();
}

void clearScreen() {
    tVBuffer* back = stdDisplay_GetBackBuffer();
    if (back) stdDisplay_FillVBufferWait(back, 0, nullptr);
    stdDisplay_Present();
}

} // namespace

void stdVideo_Startup() {
    g.started = 1;
}

void stdVideo_Shutdown() {
    g.started = 0;
}

const tVideoState* stdVideo_GetState() {
    return &g;
}

int stdVideo_OpenMovie(const char* name, int kind, const tDisplayDeviceDesc* device,
                       const tDisplayMode* mode, const tRect* destination) {
    g.destination = *destination;
    g.paused = 0;
    const tDisplayState* ds = stdDisplay_GetState();
    int d = stdDisplay_FindDevice(device);
    int reopened = 0;
    if (!ds->deviceOpen || ds->deviceIndex != d) {
        stdDisplay_CloseDevice();
        if (!stdDisplay_OpenDevice(d)) return 0;
        reopened = 1;
    }
    // A mode set below starts from this zeroed palette, not from the colours of an earlier movie.
    memset(g.palette, 0, sizeof g.palette);
    int m = stdDisplay_FindMode(mode, ds->modes, ds->numModes);
    if (ds->modeSet) clearScreen();
    if (reopened || !ds->modeSet || ds->modeIndex != m || !ds->backBufferFlag) {
        if (!stdDisplay_SetMode(m, g.palette, 1)) return 0;
    }
    clearScreen();
    // The movie's place, cut to the front buffer so that no copy can leave
    // it.
    const tVBuffer* front = stdDisplay_GetFrontBuffer();
    if (!front) return 0;
    tRect& r = g.destination;
    // The far edges are taken before x and y are raised to 0, so the part outside is cut off and
    // not shifted in: x = -20 with width 100 gives right = 80 and a width of 80.
    int32_t right = r.x + (r.width > 0 ? r.width : 0), bottom = r.y + (r.height > 0 ? r.height : 0);
    if (r.x < 0) r.x = 0;
    if (r.y < 0) r.y = 0;
    if (right > front->format.width) right = front->format.width;
    if (bottom > front->format.height) bottom = front->format.height;
    r.width = right > r.x ? right - r.x : 0;
    r.height = bottom > r.y ? bottom - r.y : 0;
    // Starts at 0, 0 because the surface given to the blit already begins at the destination's
    // corner.
    g.clip = {0, 0, r.width, r.height};
    if (kind != STDVIDEO_KIND_MOVIE) return 0;
    if (stdSound_bLowRate) stdSound_SetPrimaryFormat(16, 22050);
    startPlayer();
    FlarnDS_SetDirectSound(stdSound_HasOutput());
    ZBTFlarn_SetSoundDriver(FlarnDS_GetDriver());
    if (!ZBTFlarn_New(kPlayerMemory, kMaxWidth, kMaxHeight)) {
        stopPlayer();
        return 0;
    }
    if (ZBTFlarn_Play(name, 0) != 0) {
        // No sound to be had: the movie plays silent on the system clock.
        ZBTFlarn_SetSoundDriver(nullptr);
        if (ZBTFlarn_Play(name, 0) != 0) {
            ZBTFlarn_Free();
            stopPlayer();
            return 0;
        }
    }
    g.kind = STDVIDEO_KIND_MOVIE;
    g.open = 1;
    return 1;
}

int stdVideo_CloseMovie() {
    if (!g.open) return 1;
    if (g.kind != STDVIDEO_KIND_MOVIE) return 0;
    tVBuffer* front = stdDisplay_GetFrontBuffer();
    if (front) stdDisplay_FillVBufferWait(front, 0, nullptr);
    ZBTFlarn_Stop();
    ZBTFlarn_Free();
    stopPlayer();
    if (stdSound_bLowRate) stdSound_SetPrimaryFormat(16, 11025);
    g.kind = 0;
    g.open = 0;
    return 1;
}

int stdVideo_TickMovie() {
    if (!g.open || g.paused) return 1;
    if (g.kind != STDVIDEO_KIND_MOVIE) return 0;
    int32_t ready = 0, ended = 0, kind = 0;
    const uint32_t* words = nullptr;
    ZBTFlarn_Tick(&ready, &ended, &g.textNumber, &kind, &words);
    // The end of the movie leaves it open; stdVideo_CloseMovie still has to stop the player.
    if (ended) return 1;
    if (!ready) return 0;
    tVBuffer* front = stdDisplay_GetFrontBuffer();
    if (!front) return 0;
    if (kind == 2) {
        // A whole new palette: the old picture goes before the new colours
        // come, and the new picture is drawn under them.
        paletteBytes(words);
        stdDisplay_FillVBufferWait(front, 0, &g.destination);
        stdDisplay_SetPalette(g.palette);
        stdDisplay_WaitVBlank();
    }
    stdDisplay_LockVBuffer(front);
    // The x offset is added as bytes, so a pixel is one byte: with a stride of 640, a destination
    // at 10, 2 starts at byte 1290.
    tFlarnSurface surface = {front->pixels + g.destination.y * front->format.strideBytes +
                                 g.destination.x,
                             front->format.strideBytes, g.destination.height, 1};
    ZBTFlarn_Blit(&surface, &g.clip);
    stdDisplay_UnlockVBuffer(front);
    // Here the picture is already in place when its colours change; words has to stay valid across
    // the blit for this.
    if (kind == 1) {
        paletteBytes(words);
        stdDisplay_SetPalette(g.palette);
        stdDisplay_WaitVBlank();
    }
    return 0;
}

int stdVideo_PauseMovie(int pause) {
    // The flag is kept whatever the kind, and stdVideo_TickMovie returns early on it.
    g.paused = pause;
    if (g.kind != STDVIDEO_KIND_MOVIE) return pause;
    return pause ? ZBTFlarn_Pause() : ZBTFlarn_Resume();
}
