// Colormaps: the colour tables of 8-bit palettized drawing and the 16-bit
// conversions derived from them.
//
// A colormap holds a 256-colour palette, a light table of 64 rows (row 0
// darkest, row 63 full light) that maps every palette index to the index
// showing its colour at that light, and optionally a 256 x 256 translucency
// table and, for 16-bit screens, a table from 16-bit pixel values back to
// palette indices. A 16-bit colour table (the light table as pixels of the
// screen's 16-bit format) can be built from the palette.
//
// The ".cmp" file, little-endian:
//   0      "CMP "                       64      palette, 768 bytes
//   4      version 30 (not checked)     832     light table, 64 x 256
//   8      flags                        17216   translucency table, 256 x 256
//   12     tint red, green, blue        82752   index table for 5-6-5 screens
//   24     40 reserved bytes, zero      148288  index table for 5-5-5 screens
// The translucency table is there with flag 1, the index tables with flags 1
// and 4 together. A damaged file loads as the built-in grey ramp, whose name
// "GREYRAMP.CMP" is how a caller can tell.
#pragma once

#include <cstdint>

#include "General/stdDisplay.h"
#include "Render/gfxVector.h"

enum {
    COLORMAP_TRANSLUCENT = 0x1, // a translucency table is held
    COLORMAP_16BIT = 0x4,       // 16-bit tables are held
};

constexpr int COLORMAP_VERSION = 30;
constexpr int COLORMAP_HEADER_SIZE = 64;
constexpr int COLORMAP_LIGHT_ROWS = 64;
constexpr char COLORMAP_GREYRAMP_NAME[] = "GREYRAMP.CMP";

struct tColormap {
    char name[32]; // file name without folders
    uint32_t flags;
    tVector3 tint; // red, green, blue as read; the engine's
    uint8_t palette[768];
    uint8_t* lightTable; // 64 rows x 256, on a 256-byte boundary inside lightBlock
    void* lightBlock;
    uint8_t* transTable; // [s][d]: s laid over d; 256-byte aligned, or null
    void* transBlock;
    uint16_t* colorTable16; // 64 rows x 256 pixels of the screen's format, or null
    uint8_t* indexTable16;  // 65536 entries, or null
    // Which half of the file indexTable16 came from: 1 for 5-5-5 screens,
    // 0 for the others. The writer builds the half it does not hold.
    int32_t index16Is555;
};

// The colormap the rasterizers light and blend with, and the one whose
// palette is the screen's. Both null until set.
extern tColormap* gfxColormap_pCurColormap;
extern tColormap* gfxColormap_pPalColormap;

// Makes the colormap current; the first one that is not null also becomes
// the palette colormap. 1.
int gfxColormap_SetCurrent(tColormap* colormap);
// Makes it the palette colormap. 1.
int gfxColormap_SetPalette(tColormap* colormap);

// Allocates and loads one; null when the file does not open.
tColormap* gfxColormap_New(const char* name);
// Reads the file into the record (cleared first; what it held is not
// freed). 0 when the file does not open; a damaged file (wrong magic, cut
// short) or a failed allocation leaves the grey ramp in the record and gives
// 1 (0 should even the grey ramp fail to allocate).
int gfxColormap_Load(const char* name, tColormap* colormap);
void gfxColormap_Free(tColormap* colormap);
// Frees the tables, keeps the record.
void gfxColormap_FreeEntry(tColormap* colormap);
// 1, or 0 when the file does not open or the record lacks a table its flags
// promise.
int gfxColormap_Write(const char* name, const tColormap* colormap);
// The grey ramp: flags 0, tint 1, palette entry i grey i, light row r maps
// i to (i * r) >> 6. The record is cleared first. 1, or 0 when the light
// table cannot be allocated.
int gfxColormap_BuildDefault(tColormap* colormap);

// Table builders. Nearest colours are searched over palette entries 1 to
// 254; entries 0 and 255 are never chosen.
//
// Light table (64 x 256) fading every colour towards the target; entries 0
// to 31 keep their index in every row.
void gfxColormap_BuildLightTable(uint8_t* table, const uint8_t* palette, float r, float g, float b);
// 16-bit colour table (64 x 256) in the format: like the light table but as
// pixels, with row 63 already one step of 64 towards the target.
void gfxColormap_Build16BitColorTable(uint16_t* table, const uint8_t* palette, float r, float g,
                                      float b, const tColorFormat* format);
// 16-bit index table (65536 entries) for pixels of the format.
void gfxColormap_Build16BitIndexTable(uint8_t* table, const uint8_t* palette,
                                      const tColorFormat* format);
// Translucency table (256 x 256) for the opacity of the colour laid over.
void gfxColormap_BuildTranslucencyTable(uint8_t* table, const uint8_t* palette, float opacity);

// The 16-bit format the colormaps are built for: the screen's when it shows
// 16-bit RGB pixels, else 5-6-5.
void gfxColormap_GetDisplayFormat(tColorFormat* format);
