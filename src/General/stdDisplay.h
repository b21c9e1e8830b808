// The display's video buffers, palettes, gamma and blits.
//
// A video buffer (tVBuffer) is the one pixel store of the whole program: the
// display's front and back buffers, bitmap frames, font strips, textures and
// the renderer's canvas. Every buffer lives in system memory; the placement
// flags that once asked for a hardware surface are accepted and ignored, so
// blits and fills between any two buffers are plain memory copies.
//
// The display keeps the 256-colour palette twice: the master palette as
// given, and the working palette after gamma correction. Palettes reach the
// screen through a display driver record that a back end registers; with no
// driver registered there is no screen and nothing is sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "General/stdUtil.h"

// A pixel format. A channel's value is (8-bit component >> loss) << shift.
struct tColorFormat {
    int32_t colorMode; // STDCOLOR_PALETTIZED, STDCOLOR_RGB or STDCOLOR_RGBA
    int32_t bpp;       // bits per pixel
    int32_t redBits, greenBits, blueBits;
    int32_t redShift, greenShift, blueShift;
    int32_t redLoss, greenLoss, blueLoss;
    int32_t alphaBits, alphaShift, alphaLoss;
};
static_assert(sizeof(tColorFormat) == 56, "fourteen words, as in the bitmap file header");

enum { STDCOLOR_PALETTIZED = 0, STDCOLOR_RGB = 1, STDCOLOR_RGBA = 2 };

// Size and layout of a buffer.
struct tVBufferFormat {
    int32_t width, height; // pixels
    int32_t size;          // bytes
    int32_t strideBytes;
    int32_t stridePixels;
    tColorFormat colorFormat;
};

enum { STDVBUFFER_SYSTEM = 0, STDVBUFFER_SURFACE = 1 };

struct tVBuffer {
    int32_t kind;      // always STDVBUFFER_SYSTEM here
    int32_t lockCount; // starts at 1: a memory buffer is always accessible
    int32_t inVideoMemory;
    tVBufferFormat format;
    const uint8_t* palette; // 768 bytes given at creation; not owned
    uint8_t* pixels;        // first pixel; owned
    uint32_t colorKey;      // transparent value, compared in the pixel's width
};

enum { STDDISPLAY_BLIT_KEY = 1 };

// Buffers beyond this many bytes are refused.
constexpr int64_t STDDISPLAY_MAX_BUFFER_BYTES = 256 << 20;

// What a display back end does for this half of the display. Every entry may
// be null; a missing entry behaves as "no mode on screen".
struct tDisplayDriver {
    // The colour mode of the mode on screen: -1 when none is set, else
    // STDCOLOR_PALETTIZED or STDCOLOR_RGB.
    int (*getColorMode)();
    // Shows a whole 768-byte palette. 1 / 0.
    int (*setPalette)(const uint8_t* palette);
    // Shows `count` entries (3 bytes each) from entry `first` on. 1 / 0.
    int (*setPaletteRange)(const uint8_t* entries, int first, int count);
    // Waits until drawing queued for the screen is done. 1 / 0.
    int (*waitIdle)();
    // The pixel format of the mode on screen. 1, or 0 when no mode is set.
    int (*getColorFormat)(tColorFormat* format);
};

// Registers the back end's record (kept by pointer), or none with null.
void stdDisplay_SetDriver(const tDisplayDriver* driver);
const tDisplayDriver* stdDisplay_GetDriver();
// The pixel format of the mode on screen. 1, or 0 (format untouched) when
// there is no screen.
int stdDisplay_GetColorFormat(tColorFormat* format);

// Buffers. The strides and size of the given format are recomputed from the
// width and bits per pixel (8, 16, 24 or 32; other depths are refused).
tVBuffer* stdDisplay_NewVBuffer(const tVBufferFormat* format, int surface, int videoMemory,
                                const uint8_t* palette);
void stdDisplay_FreeVBuffer(tVBuffer* buffer);
// Releases the pixels but keeps the record (the display's own buffers).
void stdDisplay_ReleaseVBufferSurface(tVBuffer* buffer);
int stdDisplay_LockVBuffer(tVBuffer* buffer);
int stdDisplay_UnlockVBuffer(tVBuffer* buffer);

// Fills the rectangle (null: the whole buffer) with one pixel value; the
// rectangle is clipped to the buffer. 24-bit pixels take the value's three
// low bytes, lowest first.
int stdDisplay_FillVBuffer(tVBuffer* buffer, uint32_t value, const tRect* rect);
// The same, then waits for the screen's queued drawing.
int stdDisplay_FillVBufferWait(tVBuffer* buffer, uint32_t value, const tRect* rect);

// Copies the source rectangle (null: the whole source) to x, y of the
// destination, clipped to both buffers. With STDDISPLAY_BLIT_KEY, source
// pixels equal to the source's colour key are skipped (not for 24-bit
// pixels, which are always copied whole). Both buffers must have the same
// depth; 0 when they do not.
int stdDisplay_Blit(tVBuffer* dst, tVBuffer* src, int x, int y, const tRect* srcRect, int flags);
int stdDisplay_SetColorKey(tVBuffer* buffer, uint32_t value);

// The buffer in the wanted format: the same buffer when nothing changes or
// only the channel layout does (converted in place), else a new buffer, and
// the old one is freed. Null when the new buffer cannot be made.
tVBuffer* stdDisplay_ConvertVBuffer(const tColorFormat* format, tVBuffer* buffer);
// Writes every pixel of an 8-bit source as the 16-bit pixel of its palette
// entry in the destination's format (the area both buffers cover).
int stdDisplay_Expand8To16(tVBuffer* dst, tVBuffer* src, const uint8_t* palette);

// Palettes and gamma.
int stdDisplay_SetPalette(const uint8_t* palette);
void stdDisplay_StorePalette(const uint8_t* palette);
int stdDisplay_SetPaletteRange(const uint8_t* entries, int first, int count);
void stdDisplay_SetGammaTable(int numLevels, const double* table);
int stdDisplay_SetGammaLevel(int level);
int stdDisplay_GetGammaLevel();
int stdDisplay_ApplyGamma(uint8_t* dst, const uint8_t* src, int unused, int level);
uint8_t* stdDisplay_GetPalette();
const uint8_t* stdDisplay_GetMasterPalette();
int stdDisplay_SetBlackPalette();
int stdDisplay_SetSurfacePalette(const uint8_t* palette);
