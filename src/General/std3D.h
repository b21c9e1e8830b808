// The 3-D device: lists the 3-D devices of the open full-screen display
// device, opens one on the display's back buffer, turns the render options
// word into render states, and takes batches of transformed-and-lit
// vertices and triangles grouped by texture and state. It also builds the
// 16-bit texel tables from the palette, clears the depth buffer of the view
// and draws the palette effect's additive colour over the view.
//
// The texture cache holds the device textures in one list ordered by last
// use and evicts the least recently used ones that the current batch has not
// used when a new texture does not fit. What fits is decided against a texel
// budget, since a device may never report running out of memory.
//
// A batch is built here as a stream of instructions (render-state pairs,
// process vertices, triangle runs) and handed whole to the back end that
// draws it: the OpenGL one, or a recording one in the tests.
#pragma once

#include <cstdint>

#include "General/stdDisplay.h"

constexpr int STD3D_MAX_DEVICES = 4;
constexpr int STD3D_MAX_TEXTURE_FORMATS = 8;
constexpr int STD3D_DEFAULT_VERTEX_LIMIT = 512;
constexpr uint32_t STD3D_DEFAULT_TEXEL_BUDGET = 8u << 20;

struct t3DDevice {
    int32_t hardware;            // 0 for an emulated device
    int32_t perspectiveTextures; //
    int32_t zBuffer;             // any depth buffer
    int32_t transparentTextures; //
    int32_t alphaTextures;       // textures with alpha texels
    int32_t stippledAlphaOnly;   // translucency only by stippling
    int32_t alphaBlending;       //
    int32_t squareOnly;          // textures must be square
    int32_t colorModels;         // bit 0 mono, bit 1 RGB
    int32_t renderDepths;        // bits 0..6: 1, 2, 4, 8, 16, 24, 32 bits per pixel
    int32_t zCompareCaps;        // STD3D_CMPCAPS_ bits
    int32_t minTexWidth, minTexHeight;
    int32_t maxTexWidth, maxTexHeight;
    uint32_t maxBatchBytes;  // 0: no limit given
    uint32_t maxVertexCount; // 0: no limit given
    char name[128];
    char description[128];
    uint32_t totalTextureMemory; // bytes
    uint32_t freeTextureMemory;  // lowered and raised by the cache, in texels
    uint8_t guid[16];
};

// Depth compare capabilities, one bit per function.
enum {
    STD3D_CMPCAPS_NEVER = 0x01,
    STD3D_CMPCAPS_LESS = 0x02,
    STD3D_CMPCAPS_EQUAL = 0x04,
    STD3D_CMPCAPS_LESSEQUAL = 0x08,
    STD3D_CMPCAPS_GREATER = 0x10,
    STD3D_CMPCAPS_NOTEQUAL = 0x20,
    STD3D_CMPCAPS_GREATEREQUAL = 0x40,
    STD3D_CMPCAPS_ALWAYS = 0x80,
};

// Depth compare functions as render-state values.
enum {
    STD3D_CMP_NEVER = 1,
    STD3D_CMP_LESS = 2,
    STD3D_CMP_EQUAL = 3,
    STD3D_CMP_LESSEQUAL = 4,
    STD3D_CMP_GREATER = 5,
    STD3D_CMP_NOTEQUAL = 6,
    STD3D_CMP_GREATEREQUAL = 7,
    STD3D_CMP_ALWAYS = 8,
};

struct t3DTextureFormat {
    tColorFormat format; // colour mode 0, 1 or 2 (RGB with alpha)
    int32_t backEnd;     // the back end's own number for the format
};

// One texture cache entry; the owner (a material's level, the overlay)
// holds the record, the cache only links it.
struct t3DTexture {
    uint32_t texture; // the back end's texture; 0 while not loaded
    uint32_t handle;  // how a batch names the texture; 0 when the device gave none
    int32_t loaded;
    int32_t alphaFormat; // uploaded in the keyed or translucent format
    uint32_t width, height;
    uint32_t texels; // width x height: the unit of the cache's accounting
    int32_t frameStamp;
    t3DTexture* prev; // toward the least recently used end
    t3DTexture* next; // toward the most recently used end
};

// A transformed-and-lit vertex: screen position, depth, 1/w, colour as
// alpha-red-green-blue bytes of a word, specular, texture coordinates.
struct t3DVertex {
    float x, y, z, rhw;
    uint32_t color;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(t3DVertex) == 32, "eight words");

struct t3DTriangle {
    int32_t v1, v2, v3;  // vertex numbers within the batch (low 16 bits)
    uint32_t flags;      // the render options layout
    t3DTexture* texture; // null: untextured
};

// Render options word; the bits marked (*) are also per-triangle state.
enum {
    STD3D_PERSPECTIVE = 0x1,
    STD3D_DITHER = 0x2,
    STD3D_SPECULAR = 0x4,
    STD3D_ANTIALIAS = 0x8,
    STD3D_SUBPIXEL = 0x10,
    STD3D_SUBPIXELX = 0x20,
    STD3D_FOG = 0x40, // (*)
    STD3D_LINEAR_MAG = 0x80,
    STD3D_LINEAR_MIN = 0x100,
    STD3D_ALPHA_BLEND = 0x200,    // (*) source alpha over, texture blend modulate
    STD3D_ALPHA_MODULATE = 0x400, // (*) the same with texture blend modulate-alpha
    STD3D_Z_TEST = 0x800,         // (*)
    STD3D_Z_WRITE = 0x1000,       // (*)
    STD3D_MONO_OFF = 0x8000,      // (*) vertex colours used as they are
};
constexpr uint32_t STD3D_DEFAULT_OPTIONS = 0x19B3;

// Render states, with the values the back ends understand.
enum {
    STD3D_RS_TEXTUREHANDLE = 1,
    STD3D_RS_TEXTUREPERSPECTIVE,
    STD3D_RS_TEXTUREMAG, // 1 nearest, 2 linear
    STD3D_RS_TEXTUREMIN,
    STD3D_RS_SUBPIXEL,
    STD3D_RS_SUBPIXELX,
    STD3D_RS_WRAPU,
    STD3D_RS_WRAPV,
    STD3D_RS_ALPHABLENDENABLE,
    STD3D_RS_TEXTUREMAPBLEND, // 2 modulate, 4 modulate-alpha
    STD3D_RS_SRCBLEND,        // STD3D_BLEND_
    STD3D_RS_DESTBLEND,
    STD3D_RS_ALPHATESTENABLE,
    STD3D_RS_ALPHAFUNC, // STD3D_CMP_
    STD3D_RS_STIPPLEDALPHA,
    STD3D_RS_SHADEMODE, // 2 Gouraud
    STD3D_RS_MONOENABLE,
    STD3D_RS_SPECULARENABLE,
    STD3D_RS_FOGENABLE,
    STD3D_RS_FILLMODE, // 3 solid
    STD3D_RS_DITHERENABLE,
    STD3D_RS_ANTIALIAS,
    STD3D_RS_ZENABLE,
    STD3D_RS_ZWRITEENABLE,
    STD3D_RS_ZFUNC,         // STD3D_CMP_
    STD3D_RS_CULLMODE,      // 1 none
    STD3D_RS_FOGCOLOR,      // 0x00RRGGBB
    STD3D_RS_FOGTABLEMODE,  // 3 linear
    STD3D_RS_FOGTABLESTART, // 32-bit values handed on as they are
    STD3D_RS_FOGTABLEEND,
};

enum {
    STD3D_BLEND_ZERO = 1,
    STD3D_BLEND_ONE = 2,
    STD3D_BLEND_SRCALPHA = 5,
    STD3D_BLEND_INVSRCALPHA = 6,
};

// A batch as the back end receives it.
enum {
    STD3D_OP_STATE = 1,     // count pairs from statePairs[first]
    STD3D_OP_PROCESS = 2,   // the batch's first `count` vertices are in place
    STD3D_OP_TRIANGLES = 3, // count triangles from triangles[first]
    STD3D_OP_EXIT = 4,
};

struct t3DInstruction {
    int32_t op;
    int32_t count;
    int32_t first;
};

struct t3DStatePair {
    uint32_t state;
    uint32_t value;
};

struct t3DBatch {
    const t3DVertex* vertices;
    int32_t numVertices;
    const t3DInstruction* instructions;
    int32_t numInstructions;
    const t3DStatePair* statePairs;
    const uint16_t* triangles; // three vertex numbers each
};

// Results of a texture upload.
enum { STD3D_UPLOAD_OK = 1, STD3D_UPLOAD_FAILED = 0, STD3D_UPLOAD_OUT_OF_MEMORY = -1 };

// What a 3-D back end does. Entries may be null where noted.
struct t3DDriver {
    // Whether the back end can run on the open display device. 1 / 0.
    int (*startup)();
    void (*shutdown)(); // may be null
    // Fills at most max records; gives the count.
    int (*enumDevices)(t3DDevice* out, int max);
    // Opens the device for frames of width x height, with a depth buffer
    // when asked. 1 / 0.
    int (*openDevice)(const t3DDevice* device, int width, int height, int zBuffer);
    void (*closeDevice)();
    int (*enumTextureFormats)(t3DTextureFormat* out, int max);
    int (*beginScene)();
    int (*endScene)();
    int (*execute)(const t3DBatch* batch);
    // Fills the rectangle of the depth buffer with 0 (nearest of nothing
    // when the compare is "greater") or with the largest depth (0xFFFF).
    int (*clearDepth)(const tRect* rect, uint32_t depth);
    // Makes a texture of width x height 16-bit texels (rows packed) in a
    // format from enumTextureFormats; a colour key >= 0 makes those texels
    // transparent. STD3D_UPLOAD_ result; texture and handle on success.
    int (*createTexture)(int format, int width, int height, const uint16_t* texels,
                         int32_t colorKey, uint32_t* texture, uint32_t* handle);
    void (*releaseTexture)(uint32_t texture);
    // Texture memory in bytes; null or 0: not known.
    int (*getTextureMemory)(uint32_t* total, uint32_t* free);
};

void std3D_SetDriver(const t3DDriver* driver);
const t3DDriver* std3D_GetDriver();

int std3D_Startup();
void std3D_Shutdown();
int std3D_IsStarted();
int std3D_GetNumDevices();
const t3DDevice* std3D_GetDevices();
int std3D_OpenDevice(int index, int zBuffer);
void std3D_CloseDevice();
// The open device, or null.
const t3DDevice* std3D_GetOpenDevice();
// The most vertices a batch holds.
int std3D_GetVertexLimit();
// The depth compare the device uses: STD3D_CMPCAPS_GREATER or _LESS.
int std3D_GetZCompare();

uint32_t std3D_GetRenderOptions();
int std3D_SetRenderOptions(uint32_t options);
// Sends every render state the options word and the device call for (with a
// device open; nothing otherwise).
void std3D_InitRenderStates();
void std3D_SetFogParams(int red, int green, int blue);
void std3D_SetRangeParams(uint32_t start, uint32_t end);
// Minimum and maximum texture sides; a minimum above the maximum is held
// to it.
void std3D_SetTextureLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
int std3D_BeginScene();
int std3D_EndScene();

int std3D_StartBatch();
int std3D_AddVertices(const t3DVertex* vertices, int count);
int std3D_AddProcessVertices();
int std3D_AddTriangles(const t3DTriangle* triangles, int count);
int std3D_ExecuteBatch();
void std3D_SetStateFlags(uint32_t flags);

// Texel tables from the palette; the alpha of translucent texels.
int std3D_SetPalette(const uint8_t* palette, int alpha);
const uint16_t* std3D_GetTexelTable(int which); // 0 display-like, 1 keyed, 2 translucent
void std3D_GetTextureSize(int width, int height, int* outWidth, int* outHeight);
int std3D_FindTextureFormat(const tColorFormat* wanted, const t3DTextureFormat* formats, int count);
// Agreement in perspective, depth buffer, colour model (any common bit of
// the wanted mask) and hardware; 0 in a wanted flag matches anything.
int std3D_FindDevice(const t3DDevice* wanted);
int std3D_ClearZBuffer();
void std3D_SetViewRect(int x, int y, int width, int height);
void std3D_DrawOverlay();

// The overlay's colour from the palette effect's additive colour: 0 when
// nothing is to be drawn, else 1 with the colour as alpha-red-green-blue.
int std3D_OverlayColor(int addRed, int addGreen, int addBlue, int stippled, uint32_t* color);

// The texture cache.
int std3D_LoadTexture(tVBuffer* source, t3DTexture* entry, int keyed, int translucent);
void std3D_TouchTexture(t3DTexture* entry);
// Takes a loaded entry out of the cache and releases its texture; the entry
// is left unloaded. Owners call it before they free an entry.
void std3D_UnloadTexture(t3DTexture* entry);
void std3D_FreeTextureCache();
uint32_t std3D_AddTextureToCache(t3DTexture* entry);
uint32_t std3D_RemoveTextureFromCache(t3DTexture* entry);
int std3D_GetTextureMemory(uint32_t* total, uint32_t* free);
// The texels the cache may hold (a setting).
void std3D_SetTextureBudget(uint32_t texels);
uint32_t std3D_GetTextureBudget();
// What the cache holds: the entry count, the texels, and the oldest and
// newest entries.
int std3D_GetCacheCount();
uint32_t std3D_GetCacheTexels();
t3DTexture* std3D_GetOldestTexture();
t3DTexture* std3D_GetNewestTexture();
int std3D_GetFrameStamp();
