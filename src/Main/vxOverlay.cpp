/*
 * Draws bitmap overlays over the player's view, with one shared set of static functions working on
 * two global tOverlay records. Startup ties a record to its piece table, load scales the bitmaps
 * and fixes their positions for the current view, and draw only blits what load stored. Scale and
 * position are not recomputed later, so a change of view size or colour depth takes an unload and
 * a new load.
 */
#include "Main/vxOverlay.h"

#include <cstdio>

#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "Main/vxGame.h"
#include "Main/vxMain.h"
#include "Main/vxWin.h"

namespace {

constexpr tOverlayPiece kSight[] = {{"00SiteA8.bm", "00SiteA16.bm", 'C', 320, 240}};
constexpr tOverlayPiece kHud[] = {
    {"HudA8.bm", "HudA16.bm", 'C', 50, 50},
    {"HudC8.bm", "HudC16.bm", 'C', 590, 430},
    {"HudD8.bm", "HudD16.bm", 'C', 50, 430},
    {"HudB8.bm", "HudB16.bm", 'C', 590, 50},
};

// Resets the whole record, bitmap pointers included, so a loaded overlay must be unloaded first or
// its bitmaps are lost.
void startup(tOverlay& o, const tOverlayPiece* pieces, int count) {
    o = tOverlay{};
    o.pieces = pieces;
    o.numPieces = count;
    o.started = 1;
}

// Clearing the pointers and the loaded flag lets load run again; started stays set, so no new
// startup is needed.
void unload(tOverlay& o) {
    for (tBitmap*& bm : o.bitmaps) {
        stdBitmap_Free(bm);
        bm = nullptr;
    }
    o.loaded = 0;
}

int load(tOverlay& o) {
    if (o.loaded) return 0;
    // Returns 1 with nothing loaded: the loaded flag stays 0, so draw shows nothing.
    if (vxMain_options.bNoHUD) return 1;
    const tVBuffer* draw = vxGame_GetDrawBuffer();
    if (!o.started || !draw) return 0;
    const tViewSize& v = vxGame_displaySettings.viewSizes[vxGame_displaySettings.viewSize];
    const int w = (int)v.width, h = (int)v.height;
    int sx, sy;
    vxOverlay_Scale(w, h, &sx, &sy);
    const bool eight = draw->format.colorFormat.bpp == 8;
    for (int i = 0; i < o.numPieces; ++i) {
        const tOverlayPiece& p = o.pieces[i];
        char path[128];
        snprintf(path, sizeof path, "ui\\bm\\%s", eight ? p.name8 : p.name16);
        tBitmap* bm = stdBitmap_LoadScaled(path, 0, 0, sx, sy);
        if (!bm) vxWin_FatalError("ERR_CANNOT_LOAD_FILE", "S", path);
        stdBitmap_ConvertColorFormat(&draw->format.colorFormat, bm);
        o.bitmaps[i] = bm;
        // Anchoring needs the bitmap's size after scaling, so this follows the load.
        vxOverlay_Place(p, w, h, v.centerX, v.centerY, (int)bm->width, (int)bm->height, &o.x[i],
                        &o.y[i]);
    }
    o.loaded = 1;
    return 1;
}

void draw(const tOverlay& o) {
    const tWorld* w = veskWorld_pCurWorld;
    const tThing* focus = w ? w->cameraFocus : nullptr;
    tVBuffer* buf = vxGame_GetDrawBuffer();
    // A camera focused on anything but a player hides the overlay, though its bitmaps stay loaded.
    if (!o.loaded || !buf || !focus || focus->type != THING_PLAYER) return;
    for (int i = 0; i < o.numPieces; ++i)
        if (o.bitmaps[i] && o.bitmaps[i]->numFrames)
            stdDisplay_Blit(buf, o.bitmaps[i]->frames[0], o.x[i], o.y[i], nullptr,
                            STDDISPLAY_BLIT_KEY);
}

} // namespace

tOverlay vxOverlay_sight;
tOverlay vxOverlay_hud;

// Adding half the divisor rounds to the nearest per mille: a width of 853 gives 853320 / 640 =
// 1333, where plain division gives 1332.
void vxOverlay_Scale(int w, int h, int* sx, int* sy) {
    *sx = (w * 1000 + 320) / 640;
    *sy = (h * 1000 + 240) / 480;
}

void vxOverlay_Place(const tOverlayPiece& p, int w, int h, float cx, float cy, int width,
                     int height, int* x, int* y) {
    // The first term is the view's left edge in the buffer. For an 800 x 600 view centred at (400,
    // 300), point (590, 430) lands at (737, 537); anchor 'C' with a 100 x 80 bitmap then gives the
    // corner (687, 497).
    int px = (int)(cx - (float)(w / 2)) + w * p.x / 640;
    int py = (int)(cy - (float)(h / 2)) + h * p.y / 480;
    switch (p.anchor) {
    case 'B':
        px -= width / 2;
        py -= height;
        break;
    case 'C':
        px -= width / 2;
        py -= height / 2;
        break;
    case 'L':
        py -= height / 2;
        break;
    case 'R':
        px -= width;
        py -= height / 2;
        break;
    case 'T':
        px -= width / 2;
        break;
    default:
        break;
    }
    *x = px;
    *y = py;
}

void vxOverlay_StartupSight() {
    startup(vxOverlay_sight, kSight, 1);
}

void vxOverlay_ShutdownSight() {
    unload(vxOverlay_sight);
    vxOverlay_sight.started = 0;
}

void vxOverlay_StartupHud() {
    startup(vxOverlay_hud, kHud, 4);
}

void vxOverlay_ShutdownHud() {
    unload(vxOverlay_hud);
    vxOverlay_hud.started = 0;
}

int vxOverlay_LoadSight() {
    return load(vxOverlay_sight);
}

int vxOverlay_LoadHud() {
    return load(vxOverlay_hud);
}

void vxOverlay_UnloadSight() {
    unload(vxOverlay_sight);
}

void vxOverlay_UnloadHud() {
    unload(vxOverlay_hud);
}

void vxOverlay_DrawSight() {
    draw(vxOverlay_sight);
}

void vxOverlay_DrawHud() {
    draw(vxOverlay_hud);
}
