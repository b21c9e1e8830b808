// The two full-view overlays level scripts switch on through the local
// player's actor flags: the sight (a scope picture in the middle) and the
// HUD overlay (four corner pieces). Each piece is a bitmap scaled to the
// view and placed by an anchor letter at a point of a 640 x 480 space laid
// over the view.
#pragma once

#include <cstdint>

constexpr int VXOVERLAY_MAX_PIECES = 4;

struct tBitmap;

struct tOverlayPiece {
    const char* name8;  // in 8-bit modes
    const char* name16; // in others
    char anchor;        // 'B', 'C', 'L', 'R', 'T'; anything else places the corner
    int32_t x, y;       // in 640 x 480
};

struct tOverlay {
    int32_t started;
    int32_t loaded;
    int32_t numPieces;
    const tOverlayPiece* pieces;
    tBitmap* bitmaps[VXOVERLAY_MAX_PIECES];
    int32_t x[VXOVERLAY_MAX_PIECES], y[VXOVERLAY_MAX_PIECES];
};

extern tOverlay vxOverlay_sight;
extern tOverlay vxOverlay_hud;

void vxOverlay_StartupSight();
void vxOverlay_ShutdownSight();
void vxOverlay_StartupHud();
void vxOverlay_ShutdownHud();
// Loads the pieces for the current view; 0 when already loaded. A missing
// file ends the program with "ERR_CANNOT_LOAD_FILE".
int vxOverlay_LoadSight();
int vxOverlay_LoadHud();
void vxOverlay_UnloadSight();
void vxOverlay_UnloadHud();
// Over the draw buffer, while the view follows a player.
void vxOverlay_DrawSight();
void vxOverlay_DrawHud();

// Where a piece of the given size goes in a view of width w and height h
// centred at (cx, cy): the scale (per mille) and the corner.
void vxOverlay_Place(const tOverlayPiece& piece, int w, int h, float cx, float cy, int width,
                     int height, int* x, int* y);
void vxOverlay_Scale(int w, int h, int* sx, int* sy);
