// Materials: the surface looks of faces, sprites, particles and polylines.
//
// A material is a list of cels (the frames an animated surface steps
// through) and a list of textures. A cel is a solid colour (a palette index)
// or a link to one texture; a texture is a chain of up to four mip levels,
// each a video buffer in the material's pixel format, level i being
// (width >> i) x (height >> i). Sides are powers of two so that the
// rasterizers wrap and address texels with masks and a shift.
//
// The ".mat" file, every number 32-bit little-endian:
//   0   "MAT "          12  cel count      20  colour format, 14 words
//   4   version 50      16  texture count
//   8   type (1 palette, 2 textured)
// then the cels, 24 bytes each (flags, colour, four words), a cel with flag
// 8 followed at once by a 16-byte link (a word, two zero words, the texture
// index); then the textures, each a 24-byte header (width, height, flags,
// second word, colour key, level count) and its levels largest first, rows
// top first with no padding; then the 768-byte palette with type flag 1.
#pragma once

#include <cstdint>

#include "General/std3D.h"
#include "General/stdDisplay.h"

enum {
    MATERIAL_HAS_PALETTE = 0x1,
    MATERIAL_TEXTURED = 0x2, // faces using it carry texture-vertex indices
};

enum { MATERIAL_CEL_TEXTURED = 0x8 };     // a link follows the cel in the file
enum { MATERIAL_TEXTURE_COLORKEY = 0x1 }; // the key pixel value is transparent

constexpr int MATERIAL_VERSION = 50;
constexpr int MATERIAL_HEADER_SIZE = 76;
constexpr int MATERIAL_MAX_CELS = 16;
constexpr int MATERIAL_MAX_LEVELS = 4;
// The widest side a texture may have.
constexpr uint32_t MATERIAL_MAX_SIDE = 65536;

struct tMaterialTexture {
    uint32_t flags;                        // MATERIAL_TEXTURE_COLORKEY
    uint32_t secondWord;                   // as read; written back
    uint32_t colorKey;                     // in the material's colour format
    uint32_t widthShift;                   // log2 of the level-0 width
    uint32_t uMask;                        // level-0 width - 1
    uint32_t vMask;                        // level-0 height - 1
    uint32_t numLevels;                    // 1..4
    tVBuffer* levels[MATERIAL_MAX_LEVELS]; // owned
    // Each level's place in the 3-D device's texture cache, and the second
    // copy the device path uses for translucent faces on a device that
    // cannot blend. Unloaded until the device path puts a level on it.
    t3DTexture deviceEntries[MATERIAL_MAX_LEVELS];
    t3DTexture secondEntries[MATERIAL_MAX_LEVELS];
};

struct tMaterialCel {
    uint32_t flags; // MATERIAL_CEL_TEXTURED
    uint32_t color; // palette index of a solid face; only its low byte counts
    uint32_t extra[4];
    uint32_t linkWord;         // textured cels: the link's first word, as read
    tMaterialTexture* texture; // textured cels: the linked texture, else null
};

struct tMaterial {
    uint32_t type; // MATERIAL_HAS_PALETTE | MATERIAL_TEXTURED
    char name[32]; // file name without folders
    int32_t index; // the owner's list index
    tColorFormat colorFormat;
    uint8_t* palette;                      // 768 bytes with MATERIAL_HAS_PALETTE, else null; owned
    uint32_t numCels;                      // 1..16
    int32_t curCel;                        // drawn for cel -1
    tMaterialCel* cels[MATERIAL_MAX_CELS]; // owned
    uint32_t numTextures;
    tMaterialTexture* textures; // owned
};

typedef tMaterial* (*tMaterialLoadHook)(const char* name, int surface, int videoMemory);
typedef void (*tMaterialFreeHook)(tMaterial* material);

// Both give the hook they replace.
tMaterialLoadHook gfxMaterial_SetLoadHook(tMaterialLoadHook hook);
tMaterialFreeHook gfxMaterial_SetFreeHook(tMaterialFreeHook hook);

// With a load hook, the hook's material; otherwise a new material read from
// the file, or null. The placement flags go to every level's video buffer.
tMaterial* gfxMaterial_Load(const char* name, int surface, int videoMemory);
// Reads the file into the record (cleared first). 1, or 0 with a message and
// the record left empty.
int gfxMaterial_Parse(const char* name, tMaterial* material, int surface, int videoMemory);
// Through the free hook when one is set, else FreeEntry and the record.
void gfxMaterial_Free(tMaterial* material);
// Frees the cels, level buffers, textures and palette; keeps the record.
void gfxMaterial_FreeEntry(tMaterial* material);
// Writes a ".mat" file; the material is not changed. 1, or 0 when the file
// does not open or the material does not hold what its counts promise.
int gfxMaterial_Write(const char* name, const tMaterial* material);

// Puts a level on the 3-D device: touches its cache entry (the second copy
// with `second`) when loaded, else uploads it with the texture's colour key.
// 1, or 0 when the device cannot take it.
int gfxMaterial_LoadTextureLevel(tMaterial* material, tMaterialTexture* texture, int level,
                                 int second);
// Takes every level of every texture off the device, so that the next use
// uploads it again.
void gfxMaterial_ReleaseTextures(tMaterial* material);

// The cel a face draws: cel -1 means the current cel, and any number is held
// to 0..cel count - 1. Null only for a material without cels.
tMaterialCel* gfxMaterial_GetCel(const tMaterial* material, int32_t cel);
// The palette index (and light-table column) of a solid cel.
inline uint8_t gfxMaterial_GetCelColor(const tMaterialCel* cel) {
    return (uint8_t)(cel->color & 0xFF);
}
