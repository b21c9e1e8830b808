// The display's video buffers, palettes, gamma and blits.
//
// A video buffer (tVBuffer) is the one pixel store of the whole program: the
// display's front and back buffers, bitmap frames, font strips, textures and
// the renderer's canvas. Every buffer lives in system memory; the placement
// flags that once asked for a hardware surface are accepted and ignored, so
// blits and fills between any two buffers are plain memory copies.
//
// The display keeps the 256-colour palette twice: the master palette as
// given, and the working palette after gamma correction, and a third time as
// the screen shows it. Frames reach the screen through a display driver
// record that a back end registers; with no driver there is no screen.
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

// ---------------------------------------------------------------------------
// Devices and modes.
//
// The device list holds the window device first (a window of the mode's
// size) and then one full-screen device for each output (monitor) the back
// end reports: the frame is shown on the whole output, scaled to fit with its
// aspect kept. Every mode is a system-memory frame of 8-bit palettized or
// 16-bit RGB pixels; presenting converts it into the screen's pixels.

constexpr int STDDISPLAY_MAX_DEVICES = 16;
constexpr int STDDISPLAY_MAX_MODES = 64;

enum { STDDISPLAY_DEVICE_WINDOW = 0, STDDISPLAY_DEVICE_FULLSCREEN = 1 };

// The five words by which callers ask for a kind of device.
struct tDisplayDeviceDesc {
    int32_t kind;         // STDDISPLAY_DEVICE_WINDOW or _FULLSCREEN
    int32_t hasGuid;      // 1 for a secondary output
    int32_t hardware3D;   // the output can run the 3-D device
    int32_t primary;      // the primary output, and the window device
    int32_t has3DDevices; // 1 for every full-screen device
};

struct tDisplayDevice {
    char name[128];
    char description[128];
    tDisplayDeviceDesc desc;
    uint32_t totalVideoMemory;
    uint32_t freeVideoMemory;
    uint8_t guid[16];
    int32_t output; // the back end's output behind a full-screen device; -1 for the window
};

struct tDisplayMode {
    int32_t modeX; // always 0: there are no planar modes here
    float aspect;  // 0.75 for 320 x 200, else 1.0
    tVBufferFormat format;
};

struct t3DDevice;

// The complete device list for the display settings, from
// stdDisplay_BuildDeviceList; every array is owned by the environment.
struct tDisplayEnvEntry {
    tDisplayDevice device;
    int32_t numModes;
    tDisplayMode* modes;
    int32_t num3DDevices;
    t3DDevice* devices3D;
};

struct tDisplayEnvironment {
    int32_t numDevices;
    tDisplayEnvEntry* entries;
};

// The module's state, read directly by the game, the menus and the movie
// player; only this module writes it.
struct tDisplayState {
    int32_t started;
    int32_t numDevices;
    tDisplayDevice devices[STDDISPLAY_MAX_DEVICES];
    int32_t deviceOpen;
    int32_t deviceIndex;
    tDisplayDevice* device; // the open device's entry
    int32_t numModes;
    tDisplayMode modes[STDDISPLAY_MAX_MODES];
    int32_t modeSet;
    int32_t modeIndex;
    tDisplayMode* mode; // the current mode's entry
    int32_t backBufferFlag;
    // The shown buffer and the one drawn into. The window device's two
    // share their pixels; a full-screen mode set without a back buffer has
    // a back buffer record that is a copy of the front one.
    tVBuffer frontBuffer;
    tVBuffer backBuffer;
    tRect clip; // left, top, right + 1, bottom + 1
};

// The screen pixel layouts a back end shows.
enum {
    STDDISPLAY_FRAME_XRGB8888 = 0, // 32-bit words, blue in the low byte
    STDDISPLAY_FRAME_RGB565 = 1,
    STDDISPLAY_FRAME_XRGB1555 = 2,
};

// The window rather than an output.
constexpr int STDDISPLAY_WINDOW_OUTPUT = -1;

// What the back end reports of one output.
struct tDisplayOutput {
    char name[128];
    int32_t hardware3D;
    uint32_t videoMemory; // bytes
    int32_t numSizes;     // the frame sizes the output shows natively
    int32_t sizes[STDDISPLAY_MAX_MODES][2];
};

// What a display back end does. Every entry may be null; a missing entry
// behaves as "no screen".
struct tDisplayDriver {
    // Outputs: their number (-1 when they cannot be listed) and each one's
    // description. 1 / 0.
    int (*getNumOutputs)();
    int (*getOutput)(int index, tDisplayOutput* out);
    // Makes the screen for frames of width x height in the given layout: a
    // window of that size for STDDISPLAY_WINDOW_OUTPUT, else the whole
    // output. 1 / 0.
    int (*openScreen)(int output, int width, int height, int frameFormat);
    // Forgets the screen's frame; the window stays as it is.
    void (*closeScreen)();
    // Gives the window back to the desktop when it covers an output.
    void (*leaveFullscreen)();
    // Memory for the next frame in the screen's layout; presentFrame shows
    // it. 1 / 0.
    int (*lockFrame)(uint8_t** pixels, int32_t* pitch);
    int (*presentFrame)();
    // Hides a full-screen window while the program is not active (1) and
    // brings it back (0). 1 / 0.
    int (*suspend)(int suspended);
    // Waits until drawing queued for the screen is done. 1 / 0.
    int (*waitIdle)();
};

// Registers the back end's record (kept by pointer), or none with null.
void stdDisplay_SetDriver(const tDisplayDriver* driver);
const tDisplayDriver* stdDisplay_GetDriver();
// The pixel format of the mode on screen. 1, or 0 (format untouched) when
// no mode is set.
int stdDisplay_GetColorFormat(tColorFormat* format);

// Builds the device list. 1, or 0 when the outputs cannot be listed.
int stdDisplay_Startup();
// Clears the started flag and gives an output back to the desktop.
void stdDisplay_Shutdown();
const tDisplayState* stdDisplay_GetState();
tVBuffer* stdDisplay_GetFrontBuffer(); // null while no mode is set
tVBuffer* stdDisplay_GetBackBuffer();

// Opens a listed device and fills its mode list. 0 when a device is open
// already or the index is outside the list.
int stdDisplay_OpenDevice(int index);
// Releases the mode and closes the device; nothing when none is open.
void stdDisplay_CloseDevice();
// Sets a mode of the open device: makes the buffers, opens the screen,
// clears it and keeps the palette (null: black) as the master palette.
// 0 when the index is outside the mode list or the screen cannot be made.
int stdDisplay_SetMode(int index, const uint8_t* palette, int backBuffer);
void stdDisplay_CloseMode();
// Releases mode and device and leaves the started state, whatever the
// state is: before a fatal message box.
void stdDisplay_CloseForFatal();
// Shows the back buffer; with a separate back buffer the two swap roles.
int stdDisplay_Present();
// Status words: 0 done, -1 for the window device (or no device), 1 failed.
int stdDisplay_WaitFlip();
int stdDisplay_WaitVBlank();
int stdDisplay_Deactivate();
int stdDisplay_Activate();

// The device whose descriptor agrees longest with the wanted one, in the
// order has 3-D devices, kind, primary, hardware 3-D, has GUID; 0 by default.
int stdDisplay_FindDevice(const tDisplayDeviceDesc* wanted);
// The mode that agrees longest in colour mode, bits per pixel, width,
// height and (RGB) the three channel widths; 0 by default.
int stdDisplay_FindMode(const tDisplayMode* wanted, const tDisplayMode* modes, int count);
// Mode list order: bits per pixel, then width, then height.
int stdDisplay_CompareModes(const tDisplayMode* a, const tDisplayMode* b);

// Draws 8-bit text in yellow with the built-in font into the buffer being
// drawn: glyphs 8 pixels high, twice that in modes 640 wide or more. 1 / 0.
int stdDisplay_TextOut(const char* text, int x, int y);
int stdDisplay_SetClip(int left, int top, int right, int bottom);

tDisplayEnvironment* stdDisplay_BuildDeviceList();
void stdDisplay_FreeDeviceList(tDisplayEnvironment* env);

// The layout presenting uses for a mode's pixel format; -1 for none.
int stdDisplay_FrameFormat(const tColorFormat* format);
// Converts `height` rows of a buffer into screen pixels of the layout, an
// 8-bit buffer through the palette's colours. 1 / 0.
int stdDisplay_ConvertFrame(uint8_t* dst, int32_t dstPitch, int frameFormat, const tVBuffer* src,
                            const uint8_t* palette);
// The palette the screen shows (as last sent).
const uint8_t* stdDisplay_GetScreenPalette();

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
