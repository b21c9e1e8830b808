/*
 * Draws batches of textured triangles through a replaceable driver table and keeps their textures
 * in a cache with a texel budget. One file-wide state record holds the device, the batch and the
 * cache. Startup lists the devices; OpenDevice, which needs a display mode already set, allocates
 * the batch arrays and picks the texture formats. A batch runs from StartBatch through
 * AddVertices, AddProcessVertices and AddTriangles to ExecuteBatch, which passes the recorded
 * instructions to the driver in one call. StartBatch also advances the frame stamp, by which
 * LoadTexture tells textures it may evict from those the current batch uses.
 */
#include "General/std3D.h"

#include <cmath>
#include <cstring>

#include "General/stdColor.h"
#include "General/stdPalEffects.h"
#include "General/stdPlatform.h"

namespace {

// Only the pointer is kept, so the table has to outlive its use here.
const t3DDriver* g_driver = nullptr;

struct State {
    int started;
    int deviceOpen;
    t3DDevice devices[STD3D_MAX_DEVICES];
    int numDevices;
    int deviceIndex;
    t3DDevice* device;

    uint32_t options = STD3D_DEFAULT_OPTIONS;
    // The flags that the states recorded so far amount to. SetStateFlags records just the
    // difference from these, and they carry over from one batch to the next.
    uint32_t flagsInForce;
    int zBufferInUse = 1;
    int zCompare = STD3D_CMPCAPS_GREATER;
    uint32_t fogColor;
    uint32_t fogStart, fogEnd;

    t3DTextureFormat formats[STD3D_MAX_TEXTURE_FORMATS];
    int numFormats;
    int displayFormat, keyedFormat, translucentFormat; // -1: none
    // Texels for the 256 palette indices: table 0 in the display format, 1 in the keyed format, 2
    // in the translucent one. SetPalette fills them and LoadTexture reads them for 8-bit sources.
    uint16_t tables[3][256];
    uint8_t translucentAlpha = 255; // of the translucent table's texels
    tVBuffer* overlayBuffer;
    int minWidth = 1, minHeight = 1, maxWidth = 256, maxHeight = 256;
    tRect view;
    // Two triangles covering the view rectangle, kept ready for DrawOverlay.
    t3DVertex quad[4];
    t3DTriangle quadTriangles[2];

    // The batch.
    int vertexLimit;
    int maxInstructions, maxPairs, maxTriangles;
    t3DVertex* vertices;
    t3DInstruction* instructions;
    t3DStatePair* pairs;
    uint16_t* triangles;
    int numVertices, numInstructions, numPairs, numTriangles;
    int batchOpen;
    int triangleTotal;
    const t3DTexture* textureInForce;

    // The cache.
    int cacheCount;
    uint32_t cacheTexels;
    // Ends of a doubly linked list in order of last use. The entries belong to the callers and
    // carry the links themselves.
    t3DTexture* oldest;
    t3DTexture* newest;
    // Entries with this stamp are in use by the current batch and are not evicted. It starts at 1
    // because a cleared entry carries 0.
    int frameStamp = 1;
    uint32_t budget = STD3D_DEFAULT_TEXEL_BUDGET;
};

State g;

// Matches no cache entry: the texture in force at a batch's start.
const t3DTexture kNoTextureYet = {};

// A caps bit other than GREATER gives LESS, in line with the fallback OpenDevice picks.
int compareFunction(int capsBit) {
    return capsBit == STD3D_CMPCAPS_GREATER ? STD3D_CMP_GREATER : STD3D_CMP_LESS;
}

// Copes with a partly allocated set, and nulling the pointers makes a second call harmless.
void freeBatchArrays() {
    tHostServices* hs = stdPlatform_pHS;
    if (g.vertices) hs->memFree(g.vertices);
    if (g.instructions) hs->memFree(g.instructions);
    if (g.pairs) hs->memFree(g.pairs);
    if (g.triangles) hs->memFree(g.triangles);
    g.vertices = nullptr;
    g.instructions = nullptr;
    g.pairs = nullptr;
    g.triangles = nullptr;
}

// Room for the worst a batch can hold: every triangle its own run, each
// with four state groups and a texture change.
int allocBatchArrays(int limit) {
    tHostServices* hs = stdPlatform_pHS;
    g.maxTriangles = limit;
    // Six instructions a triangle: four state groups, one texture change and the triangle run
    // itself. The spare 8 leave room for the process and exit instructions.
    g.maxInstructions = limit * 6 + 8;
    // Thirteen pairs a triangle: 1 for mono, 4 for blending, 2 for depth, 5 for fog and 1 for the
    // texture. The spare 32 hold the 25 pairs of InitRenderStates even when the limit is 1.
    g.maxPairs = limit * 13 + 32;
    g.vertices = static_cast<t3DVertex*>(hs->memAlloc(sizeof(t3DVertex) * limit));
    g.instructions =
        static_cast<t3DInstruction*>(hs->memAlloc(sizeof(t3DInstruction) * g.maxInstructions));
    g.pairs = static_cast<t3DStatePair*>(hs->memAlloc(sizeof(t3DStatePair) * g.maxPairs));
    g.triangles = static_cast<uint16_t*>(hs->memAlloc(sizeof(uint16_t) * 3 * limit));
    if (!g.vertices || !g.instructions || !g.pairs || !g.triangles) {
        freeBatchArrays();
        return 0;
    }
    return 1;
}

// Only the counts go back; the arrays keep their storage and flagsInForce its value. The marker
// texture differs from null too, so the first triangle of a batch records its handle even when it
// has no texture.
void resetBatch() {
    g.numVertices = g.numInstructions = g.numPairs = g.numTriangles = 0;
    g.triangleTotal = 0;
    g.textureInForce = &kNoTextureYet;
}

// One render-state instruction of `count` pairs.
int addStates(const t3DStatePair* pairs, int count) {
    // Both limits are tested before anything is written, so a refused group leaves the batch as it
    // was.
    if (g.numInstructions >= g.maxInstructions || g.numPairs + count > g.maxPairs) return 0;
    // The last field is the index of the group's first pair, so it must be taken before numPairs
    // grows.
    g.instructions[g.numInstructions++] = {STD3D_OP_STATE, count, g.numPairs};
    memcpy(g.pairs + g.numPairs, pairs, sizeof(t3DStatePair) * count);
    g.numPairs += count;
    return 1;
}

// Closes the instruction list and hands over pointers to the batch arrays, not copies. The result
// is the driver's, or 0 when there is no driver or no room for the closing instruction.
int execute() {
    if (g.numInstructions >= g.maxInstructions) return 0;
    g.instructions[g.numInstructions++] = {STD3D_OP_EXIT, 0, 0};
    t3DBatch batch = {g.vertices,        g.numVertices, g.instructions,
                      g.numInstructions, g.pairs,       g.triangles};
    return (g_driver && g_driver->execute) ? g_driver->execute(&batch) : 0;
}

// Cache list.
void link(t3DTexture* e) {
    e->prev = g.newest;
    e->next = nullptr;
    if (g.newest)
        g.newest->next = e;
    else
        g.oldest = e;
    g.newest = e;
}

// The entry must be in the list. One with both links null is taken for the sole entry, and both
// ends of the list are reset.
void unlink(t3DTexture* e) {
    if (e->prev)
        e->prev->next = e->next;
    else
        g.oldest = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        g.newest = e->prev;
    e->prev = e->next = nullptr;
}

// Gives up the driver's texture but leaves the links and the texel count alone; taking the entry
// out of the list is a separate step. A second call does no harm, because texture is 0 by then.
void releaseEntry(t3DTexture* e) {
    if (e->texture && g_driver && g_driver->releaseTexture) g_driver->releaseTexture(e->texture);
    e->texture = 0;
    e->handle = 0;
    e->loaded = 0;
}

void clearEntry(t3DTexture* e) {
    releaseEntry(e);
    e->frameStamp = 0;
}

// Channels run from 0 to 255; the loss drops the low bits and the shift puts the rest in place.
// With a loss of 3 and a shift of 11, 200 becomes 25 and lands as 0xC800.
uint32_t packColor(const tColorFormat& f, int r, int g2, int b, int a) {
    auto ch = [](int v, int loss, int shift) { return ((uint32_t)v >> loss) << shift; };
    uint32_t v = ch(r, f.redLoss, f.redShift) | ch(g2, f.greenLoss, f.greenShift) |
                 ch(b, f.blueLoss, f.blueShift);
    if (f.alphaBits) v |= ch(a, f.alphaLoss, f.alphaShift);
    return v;
}

// The alpha shift counts only where there are alpha bits, since without them it has no effect on a
// texel.
bool sameLayout(const tColorFormat& a, const tColorFormat& b) {
    return a.redBits == b.redBits && a.greenBits == b.greenBits && a.blueBits == b.blueBits &&
           a.redShift == b.redShift && a.greenShift == b.greenShift && a.blueShift == b.blueShift &&
           a.alphaBits == b.alphaBits && (!a.alphaBits || a.alphaShift == b.alphaShift);
}

// One 16-bit RGB texel in the texture's format, its channels moved to where
// the format keeps them.
uint32_t texel16(uint16_t v, const tColorFormat& from, const tColorFormat& to) {
    if (sameLayout(from, to)) return v;
    return stdColor_ConvertColor(&to, v, &from) & 0xFFFF;
}

// A row of 16-bit RGB texels into the texture's format. A format with alpha
// gets the alpha its texel table gives (opaque for the keyed one), and a
// keyed source's key becomes a clear texel.
void copyTexels16(uint16_t* out, const uint8_t* row, int w, const tColorFormat& from,
                  const tColorFormat& to, int table, int keyed, uint16_t key) {
    // Equal layouts need no conversion, so the bits pass through with whatever alpha they hold.
    if (sameLayout(from, to)) {
        memcpy(out, row, (size_t)w * 2);
        return;
    }
    stdColor_ConvertPixels(out, &to, row, &from, w);
    if (!to.alphaBits) return;
    // Table 2 takes the alpha last given to SetPalette, so that 16-bit textures come out as
    // translucent as palettized ones.
    const uint8_t alpha = table == 2 ? g.translucentAlpha : 255;
    // With alpha 128, a loss of 4 and a shift of 12 this is 8 << 12, or 0x8000.
    const uint16_t alphaBits =
        (uint16_t)(((uint32_t)alpha >> to.alphaLoss) << to.alphaShift & 0xFFFF);
    for (int x = 0; x < w; ++x) {
        uint16_t v;
        // The row is a byte pointer that need not be aligned for 16-bit reads, hence the memcpy.
        memcpy(&v, row + (size_t)x * 2, 2);
        // The key is compared with the source texel, because conversion can turn distinct colours
        // into one. The clear texel has alpha 0, which the alpha test set up in InitRenderStates
        // drops.
        out[x] = keyed && v == key ? 0 : (uint16_t)(out[x] | alphaBits);
    }
}

} // namespace

// Sends the whole set of states that follow from the options, where SetStateFlags sends only
// changes. It does nothing until OpenDevice has marked the device as open.
void std3D_InitRenderStates() {
    if (!g.deviceOpen) return;
    const uint32_t o = g.options;
    const bool blend = o & (STD3D_ALPHA_BLEND | STD3D_ALPHA_MODULATE);
    const t3DStatePair states[25] = {
        {STD3D_RS_TEXTUREPERSPECTIVE, o & STD3D_PERSPECTIVE ? 1u : 0u},
        {STD3D_RS_TEXTUREMAG, o & STD3D_LINEAR_MAG ? 2u : 1u},
        {STD3D_RS_TEXTUREMIN, o & STD3D_LINEAR_MIN ? 2u : 1u},
        {STD3D_RS_SUBPIXEL, o & STD3D_SUBPIXEL ? 1u : 0u},
        {STD3D_RS_SUBPIXELX, o & STD3D_SUBPIXELX ? 1u : 0u},
        {STD3D_RS_WRAPU, 0},
        {STD3D_RS_WRAPV, 0},
        {STD3D_RS_ALPHABLENDENABLE, blend ? 1u : 0u},
        {STD3D_RS_TEXTUREMAPBLEND, o & STD3D_ALPHA_MODULATE ? 4u : 2u},
        {STD3D_RS_SRCBLEND, blend ? (uint32_t)STD3D_BLEND_SRCALPHA : (uint32_t)STD3D_BLEND_ONE},
        {STD3D_RS_DESTBLEND,
         blend ? (uint32_t)STD3D_BLEND_INVSRCALPHA : (uint32_t)STD3D_BLEND_ZERO},
        {STD3D_RS_ALPHATESTENABLE, 1},
        // The reference stays 0: texels of alpha 0 are dropped.
        {STD3D_RS_ALPHAFUNC, STD3D_CMP_NOTEQUAL},
        {STD3D_RS_STIPPLEDALPHA, (uint32_t)g.device->stippledAlphaOnly},
        {STD3D_RS_SHADEMODE, 2},
        {STD3D_RS_MONOENABLE, o & STD3D_MONO_OFF ? 0u : 1u},
        {STD3D_RS_SPECULARENABLE, o & STD3D_SPECULAR ? 1u : 0u},
        {STD3D_RS_FOGENABLE, o & STD3D_FOG ? 1u : 0u},
        {STD3D_RS_FILLMODE, 3},
        {STD3D_RS_DITHERENABLE, o & STD3D_DITHER ? 1u : 0u},
        {STD3D_RS_ANTIALIAS, o & STD3D_ANTIALIAS ? 1u : 0u},
        {STD3D_RS_ZENABLE, (uint32_t)g.zBufferInUse},
        {STD3D_RS_ZWRITEENABLE, (uint32_t)g.zBufferInUse},
        {STD3D_RS_ZFUNC, (uint32_t)compareFunction(g.zCompare)},
        {STD3D_RS_CULLMODE, 1},
    };
    // A batch of its own, so that one being built is not disturbed.
    int savedInstructions = g.numInstructions, savedPairs = g.numPairs;
    int savedVertices = g.numVertices;
    g.numInstructions = 0;
    g.numPairs = 0;
    g.numVertices = 0;
    // The count must match the size of the table above.
    addStates(states, 25);
    if (g_driver->beginScene) g_driver->beginScene();
    execute();
    if (g_driver->endScene) g_driver->endScene();
    g.numInstructions = savedInstructions;
    g.numPairs = savedPairs;
    g.numVertices = savedVertices;
    // From here on SetStateFlags works out its changes against the options just sent.
    g.flagsInForce = g.options;
}

// Has to come before Startup, which fails without a driver.
void std3D_SetDriver(const t3DDriver* driver) {
    g_driver = driver;
}

const t3DDriver* std3D_GetDriver() {
    return g_driver;
}

// Succeeds only if the driver starts and reports at least one device. It also puts the options
// back to their defaults, so SetRenderOptions belongs after it.
int std3D_Startup() {
    g.options = STD3D_DEFAULT_OPTIONS;
    g.zBufferInUse = 1;
    g.numDevices = 0;
    // The 3-D device draws on a full-screen display device only.
    const tDisplayState* display = stdDisplay_GetState();
    if (!display->deviceOpen || display->device->desc.kind != STDDISPLAY_DEVICE_FULLSCREEN)
        return 0;
    if (!g_driver || !g_driver->startup || !g_driver->startup()) return 0;
    memset(g.devices, 0, sizeof g.devices);
    int n = g_driver->enumDevices ? g_driver->enumDevices(g.devices, STD3D_MAX_DEVICES) : 0;
    // A driver that started but has no device is shut down again before the failure is reported.
    if (n <= 0) {
        if (g_driver->shutdown) g_driver->shutdown();
        return 0;
    }
    // The driver's count may exceed the array, so it is cut to the room there is.
    g.numDevices = n < STD3D_MAX_DEVICES ? n : STD3D_MAX_DEVICES;
    for (int i = 0; i < g.numDevices; ++i) {
        // Ends the text here should the driver have filled the field this far.
        g.devices[i].name[127] = 0;
        g.devices[i].description[127] = 0;
    }
    g.started = 1;
    return 1;
}

// The device goes first, since closing it still calls the driver.
void std3D_Shutdown() {
    if (g.deviceOpen) std3D_CloseDevice();
    if (g.started && g_driver && g_driver->shutdown) g_driver->shutdown();
    g.started = 0;
}

int std3D_IsStarted() {
    return g.started;
}

int std3D_GetNumDevices() {
    return g.numDevices;
}

// Points at the live array: a later Startup overwrites it, and the open device's free memory
// figure changes as textures come and go.
const t3DDevice* std3D_GetDevices() {
    return g.devices;
}

// Refuses a second device while one is open. The driver's device and its texture formats must both
// be there before the device counts as open, and the failures before that point free the batch
// arrays again.
int std3D_OpenDevice(int index, int zBuffer) {
    if (!g.started || g.deviceOpen || index < 0 || index >= g.numDevices) return 0;
    const tDisplayState* display = stdDisplay_GetState();
    if (!display->modeSet) return 0;
    const tVBufferFormat& mode = display->mode->format;
    g.deviceIndex = index;
    g.device = &g.devices[index];
    t3DDevice& d = *g.device;

    // Greater is preferred when the device offers both. The choice also decides the value
    // ClearZBuffer fills with.
    g.zCompare =
        (d.zCompareCaps & STD3D_CMPCAPS_GREATER) ? STD3D_CMPCAPS_GREATER : STD3D_CMPCAPS_LESS;
    // Settled once per opening: the caller must want a depth buffer, the device must have one and
    // the options must test or write depth. Later option changes do not alter it.
    g.zBufferInUse = zBuffer && d.zBuffer && (g.options & (STD3D_Z_TEST | STD3D_Z_WRITE)) ? 1 : 0;

    // A device reporting 0 or more than 511 vertices gets the default limit. The same number caps
    // the triangles of a batch.
    g.vertexLimit = (d.maxVertexCount >= 1 && d.maxVertexCount <= 511) ? (int)d.maxVertexCount
                                                                       : STD3D_DEFAULT_VERTEX_LIMIT;
    if (!allocBatchArrays(g.vertexLimit)) return 0;
    if (!g_driver->openDevice ||
        !g_driver->openDevice(&d, mode.width, mode.height, g.zBufferInUse)) {
        freeBatchArrays();
        return 0;
    }
    memset(g.formats, 0, sizeof g.formats);
    int n = g_driver->enumTextureFormats
                ? g_driver->enumTextureFormats(g.formats, STD3D_MAX_TEXTURE_FORMATS)
                : 0;
    if (n <= 0) {
        g_driver->closeDevice();
        freeBatchArrays();
        return 0;
    }
    g.numFormats = n < STD3D_MAX_TEXTURE_FORMATS ? n : STD3D_MAX_TEXTURE_FORMATS;
    // Must come before InitRenderStates, which returns at once while the device counts as closed.
    g.deviceOpen = 1;
    std3D_SetViewRect(0, 0, mode.width, mode.height);
    std3D_InitRenderStates();
    resetBatch();

    // An empty cache.
    g.oldest = g.newest = nullptr;
    g.cacheCount = 0;
    g.cacheTexels = 0;
    g.frameStamp = 1;

    g.displayFormat = std3D_FindTextureFormat(&mode.colorFormat, g.formats, g.numFormats);
    g.keyedFormat = g.translucentFormat = -1;
    if (d.alphaTextures) {
        // FindTextureFormat compares only the mode, the depth and the channel widths, so the
        // remaining fields can stay 0.
        const tColorFormat keyed = {STDCOLOR_RGBA, 16, 5, 5, 5, 0, 0, 0, 0, 0, 0, 1, 0, 0};
        g.keyedFormat = std3D_FindTextureFormat(&keyed, g.formats, g.numFormats);
        // A device that blends needs no translucent texels: translucentFormat stays -1,
        // LoadTexture picks another format and DrawOverlay colours its vertices instead.
        if (!d.alphaBlending) {
            const tColorFormat trans = {STDCOLOR_RGBA, 16, 4, 4, 4, 0, 0, 0, 0, 0, 0, 4, 0, 0};
            g.translucentFormat = std3D_FindTextureFormat(&trans, g.formats, g.numFormats);
            tVBufferFormat vf;
            memset(&vf, 0, sizeof vf);
            vf.width = vf.height = 32;
            vf.colorFormat = g.formats[g.translucentFormat].format;
            g.overlayBuffer = stdDisplay_NewVBuffer(&vf, 1, 0, nullptr);
        }
    }

    uint32_t total = 0, free = 0;
    if (g_driver->getTextureMemory && g_driver->getTextureMemory(&total, &free) && total) {
        d.totalTextureMemory = total;
        d.freeTextureMemory = free;
    } else {
        // Nothing reported: the budget is all there is.
        d.totalTextureMemory = d.freeTextureMemory = g.budget * 2;
    }
    return 1;
}

// The cache is emptied before the driver's device closes, because releasing textures goes through
// the driver. Entries stay with their owners, marked as not loaded. A batch still open is dropped
// without being executed.
void std3D_CloseDevice() {
    if (!g.deviceOpen) return;
    if (g.overlayBuffer) stdDisplay_FreeVBuffer(g.overlayBuffer);
    g.overlayBuffer = nullptr;
    std3D_FreeTextureCache();
    if (g_driver->closeDevice) g_driver->closeDevice();
    freeBatchArrays();
    g.deviceOpen = 0;
    g.batchOpen = 0;
}

const t3DDevice* std3D_GetOpenDevice() {
    return g.deviceOpen ? g.device : nullptr;
}

// Is 0 before the first opening and keeps its last value after the device is closed.
int std3D_GetVertexLimit() {
    return g.vertexLimit;
}

int std3D_GetZCompare() {
    return g.zCompare;
}

uint32_t std3D_GetRenderOptions() {
    return g.options;
}

// Without a device the options are only stored. With one, the states go out at once in a driver
// call of their own.
int std3D_SetRenderOptions(uint32_t options) {
    g.options = options;
    std3D_InitRenderStates();
    return 1;
}

// Only stores the colour; it is recorded when SetStateFlags next switches fog on. Each channel
// keeps its low 8 bits, so 255, 128, 0 gives 0xFF8000 and a channel of 256 would count as 0.
void std3D_SetFogParams(int red, int green, int blue) {
    g.fogColor =
        (uint32_t)(red & 255) << 16 | (uint32_t)(green & 255) << 8 | (uint32_t)(blue & 255);
}

// Kept as raw 32-bit values and passed on unchanged at the same moment as the fog colour.
void std3D_SetRangeParams(uint32_t start, uint32_t end) {
    g.fogStart = start;
    g.fogEnd = end;
}

void std3D_SetTextureLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    // The maximums are settled first because the minimums are held against them: a minimum of 512
    // with a maximum of 256 becomes 256.
    g.maxWidth = maxWidth > 0 ? maxWidth : 1;
    g.maxHeight = maxHeight > 0 ? maxHeight : 1;
    // A minimum from the settings above the maximum would make textures
    // larger than the device takes.
    g.minWidth = minWidth < 1 ? 1 : (minWidth > g.maxWidth ? g.maxWidth : minWidth);
    g.minHeight = minHeight < 1 ? 1 : (minHeight > g.maxHeight ? g.maxHeight : minHeight);
}

int std3D_BeginScene() {
    return (g.deviceOpen && g_driver->beginScene) ? g_driver->beginScene() : 0;
}

int std3D_EndScene() {
    return (g.deviceOpen && g_driver->endScene) ? g_driver->endScene() : 0;
}

// Advancing the stamp frees the previous batch's textures for eviction. Textures for the new batch
// are therefore to be loaded or touched after this call, and before AddTriangles records their
// handles. Anything in a batch still open is discarded.
int std3D_StartBatch() {
    ++g.frameStamp;
    if (!g.deviceOpen) return 0;
    resetBatch();
    g.batchOpen = 1;
    return 1;
}

int std3D_AddVertices(const t3DVertex* vertices, int count) {
    // All or nothing: a set that would pass the limit is refused whole, so the caller can execute
    // the batch and start another.
    if (!g.batchOpen || count < 0 || g.numVertices + count > g.vertexLimit) return 0;
    // Vertices already in place at the end of the batch array are only counted. memmove allows a
    // source that overlaps the destination.
    if (vertices != g.vertices + g.numVertices)
        memmove(g.vertices + g.numVertices, vertices, sizeof(t3DVertex) * count);
    g.numVertices += count;
    return 1;
}

// Records the number of vertices present at the time of the call, so it belongs after the
// AddVertices calls it is to cover.
int std3D_AddProcessVertices() {
    if (!g.batchOpen || g.numInstructions >= g.maxInstructions) return 0;
    g.instructions[g.numInstructions++] = {STD3D_OP_PROCESS, g.numVertices, 0};
    return 1;
}

// Compares the wanted flags with those in force and records one group of states for each kind that
// differs. Going from fog alone to fog with blending, for example, records the four blending pairs
// and nothing for fog.
void std3D_SetStateFlags(uint32_t flags) {
    const uint32_t changed = flags ^ g.flagsInForce;
    if (!changed) return;
    if (changed & STD3D_MONO_OFF) {
        const t3DStatePair p[1] = {{STD3D_RS_MONOENABLE, flags & STD3D_MONO_OFF ? 0u : 1u}};
        addStates(p, 1);
    }
    if (changed & (STD3D_ALPHA_BLEND | STD3D_ALPHA_MODULATE)) {
        const bool blend = flags & (STD3D_ALPHA_BLEND | STD3D_ALPHA_MODULATE);
        const t3DStatePair p[4] = {
            {STD3D_RS_SRCBLEND, blend ? (uint32_t)STD3D_BLEND_SRCALPHA : (uint32_t)STD3D_BLEND_ONE},
            {STD3D_RS_DESTBLEND,
             blend ? (uint32_t)STD3D_BLEND_INVSRCALPHA : (uint32_t)STD3D_BLEND_ZERO},
            {STD3D_RS_TEXTUREMAPBLEND, flags & STD3D_ALPHA_MODULATE ? 4u : 2u},
            {STD3D_RS_ALPHABLENDENABLE, blend ? 1u : 0u},
        };
        addStates(p, 4);
    }
    if (changed & (STD3D_Z_TEST | STD3D_Z_WRITE)) {
        // Depth buffering itself is not switched here. A test that always passes stands for no
        // test, so depth can still be written without being compared.
        const t3DStatePair p[2] = {
            {STD3D_RS_ZFUNC, flags & STD3D_Z_TEST ? (uint32_t)compareFunction(g.zCompare)
                                                  : (uint32_t)STD3D_CMP_ALWAYS},
            {STD3D_RS_ZWRITEENABLE, flags & STD3D_Z_WRITE ? 1u : 0u},
        };
        addStates(p, 2);
    }
    if (changed & STD3D_FOG) {
        if (flags & STD3D_FOG) {
            // Colour and range go along only when fog turns on; while it stays on, new values from
            // SetFogParams or SetRangeParams are not recorded.
            const t3DStatePair p[5] = {
                {STD3D_RS_FOGENABLE, 1},          {STD3D_RS_FOGCOLOR, g.fogColor},
                {STD3D_RS_FOGTABLEMODE, 3},       {STD3D_RS_FOGTABLESTART, g.fogStart},
                {STD3D_RS_FOGTABLEEND, g.fogEnd},
            };
            addStates(p, 5);
        } else {
            const t3DStatePair p[1] = {{STD3D_RS_FOGENABLE, 0}};
            addStates(p, 1);
        }
    }
    g.flagsInForce = flags;
}

// Cuts the list into runs of neighbours with the same texture and flags, each drawn by one
// instruction. Textures A A B B B with equal flags give runs of 2 and 3, starting at triangles 0
// and 2. Nothing is reordered, so a list sorted by texture and flags needs fewer state changes.
int std3D_AddTriangles(const t3DTriangle* triangles, int count) {
    if (!g.batchOpen || count < 0) return 0;
    // The arrays are sized for a batch of the vertex limit; a caller past
    // it is refused rather than written beyond them.
    if (g.numTriangles + count > g.maxTriangles) return 0;
    for (int i = 0; i < count;) {
        const t3DTriangle& first = triangles[i];
        int run = 1;
        while (i + run < count && triangles[i + run].texture == first.texture &&
               triangles[i + run].flags == first.flags)
            ++run;
        std3D_SetStateFlags(first.flags);
        // Entries are compared by address, and the handle is read at this moment, so a texture
        // must be loaded before its triangles are added. No texture is recorded as handle 0.
        if (first.texture != g.textureInForce) {
            const t3DStatePair p[1] = {
                {STD3D_RS_TEXTUREHANDLE, first.texture ? first.texture->handle : 0u}};
            addStates(p, 1);
            g.textureInForce = first.texture;
        }
        if (g.numInstructions >= g.maxInstructions) return 0;
        // The start is counted in triangles, not in indices.
        g.instructions[g.numInstructions++] = {STD3D_OP_TRIANGLES, run, g.numTriangles};
        for (int k = 0; k < run; ++k) {
            const t3DTriangle& t = triangles[i + k];
            // Each triangle takes three indices, so triangle 5 starts at index 15.
            uint16_t* out = g.triangles + 3 * (g.numTriangles + k);
            out[0] = (uint16_t)t.v1;
            out[1] = (uint16_t)t.v2;
            out[2] = (uint16_t)t.v3;
        }
        g.numTriangles += run;
        i += run;
    }
    g.triangleTotal += count;
    return 1;
}

int std3D_ExecuteBatch() {
    if (!g.batchOpen) return 0;
    // Closed before the driver runs, so whatever the result, the next batch needs a new
    // StartBatch.
    g.batchOpen = 0;
    return execute();
}

// Needs the formats OpenDevice picked, and must run before 8-bit textures are loaded, as
// LoadTexture copies texels out of these tables. Textures already loaded keep their old colours.
int std3D_SetPalette(const uint8_t* palette, int alpha) {
    const t3DTextureFormat* f = g.formats;
    g.translucentAlpha = (uint8_t)alpha;
    // FindTextureFormat may settle for a near match, so the mode and depth are checked before a
    // 16-bit table is built for the format.
    auto is16 = [&](int i, int mode) {
        return i >= 0 && i < g.numFormats && f[i].format.colorMode == mode && f[i].format.bpp == 16;
    };
    if (is16(g.displayFormat, STDCOLOR_RGB))
        stdColor_BuildPalette16(palette, g.tables[0], &f[g.displayFormat].format);
    if (g.device && g.device->alphaTextures && is16(g.keyedFormat, STDCOLOR_RGBA))
        stdColor_BuildPalette16Alpha(palette, g.tables[1], &f[g.keyedFormat].format);
    if (g.device && g.device->alphaTextures && !g.device->alphaBlending &&
        is16(g.translucentFormat, STDCOLOR_RGBA))
        stdColor_BuildPalette16Translucent(palette, g.tables[2], &f[g.translucentFormat].format,
                                           (uint8_t)alpha);
    return 1;
}

const uint16_t* std3D_GetTexelTable(int which) {
    return (which >= 0 && which < 3) ? g.tables[which] : nullptr;
}

// Tells the size a texture should have before it is loaded. The maximum is applied first; then a
// square-only device gets the longer side for both, so 64 by 16 becomes 64 by 64, while other
// devices get the minimums.
void std3D_GetTextureSize(int width, int height, int* outWidth, int* outHeight) {
    if (width <= 0) width = 1;
    if (width > g.maxWidth) width = g.maxWidth;
    if (height <= 0) height = 1;
    if (height > g.maxHeight) height = g.maxHeight;
    if (g.device && g.device->squareOnly && width != height) {
        width = height = width > height ? width : height;
    } else {
        if (width < g.minWidth) width = g.minWidth;
        if (height < g.minHeight) height = g.minHeight;
    }
    *outWidth = width;
    *outHeight = height;
}

int std3D_FindTextureFormat(const tColorFormat* wanted, const t3DTextureFormat* formats,
                            int count) {
    // A run counts the criteria met in order, up to the first miss: colour mode, then depth, then
    // channel widths. For 16-bit RGB 5-6-5, an 8-bit palettized format scores 0, 16-bit RGB 5-5-5
    // scores 2 and an exact match 3. The first format with the highest score wins.
    int best = 0, bestRun = 0;
    for (int i = 0; i < count; ++i) {
        const tColorFormat& c = formats[i].format;
        bool channels = c.redBits == wanted->redBits && c.greenBits == wanted->greenBits &&
                        c.blueBits == wanted->blueBits;
        if (wanted->colorMode == STDCOLOR_RGBA)
            channels = channels && c.alphaBits == wanted->alphaBits;
        const bool agree[3] = {c.colorMode == wanted->colorMode, c.bpp == wanted->bpp, channels};
        int run = 0;
        while (run < 3 && agree[run]) ++run;
        // Channel widths mean nothing for palette indices, so mode and depth are enough.
        if (run >= 2 && wanted->colorMode == STDCOLOR_PALETTIZED) return i;
        if (run == 3) return i;
        if (run > bestRun) {
            best = i;
            bestRun = run;
        }
    }
    // With no agreement at all this is 0, not -1, so a caller that needs an exact format must
    // check the one it gets.
    return best;
}

int std3D_FindDevice(const t3DDevice* wanted) {
    int best = 0, bestRun = 0;
    for (int i = 0; i < g.numDevices; ++i) {
        const t3DDevice& d = g.devices[i];
        // Criteria in order of weight. One that the wanted device leaves at 0 is met by any
        // device, except the colour models, where at least one bit must be shared.
        const bool agree[4] = {
            !wanted->perspectiveTextures || d.perspectiveTextures == wanted->perspectiveTextures,
            !wanted->zBuffer || d.zBuffer == wanted->zBuffer,
            (d.colorModels & wanted->colorModels) != 0,
            !wanted->hardware || d.hardware == wanted->hardware,
        };
        int run = 0;
        while (run < 4 && agree[run]) ++run;
        if (run == 4) return i;
        // Only a longer run replaces the best, so the earlier device wins a tie; with no match the
        // answer is 0.
        if (run > bestRun) {
            best = i;
            bestRun = run;
        }
    }
    return best;
}

int std3D_ClearZBuffer() {
    if (!g.deviceOpen) return 0;
    // Having no depth buffer in use counts as success, as there is nothing to clear.
    if (!g.zBufferInUse) return 1;
    if (!g_driver->clearDepth) return 0;
    // Fills with the value farthest from passing: under a greater test everything above 0 beats 0,
    // and under a less test everything below 0xFFFF beats 0xFFFF.
    return g_driver->clearDepth(&g.view, g.zCompare == STD3D_CMPCAPS_GREATER ? 0u : 0xFFFFu);
}

// Sets the area ClearZBuffer clears and builds the overlay's quad for it. Both triangles share the
// diagonal from corner 0 to corner 2.
void std3D_SetViewRect(int x, int y, int width, int height) {
    g.view = {x, y, width, height};
    memset(g.quad, 0, sizeof g.quad);
    const float x0 = (float)x, y0 = (float)y, x1 = (float)(x + width), y1 = (float)(y + height);
    g.quad[0].x = x0;
    g.quad[0].y = y0;
    g.quad[1].x = x1;
    g.quad[1].y = y0;
    g.quad[2].x = x1;
    g.quad[2].y = y1;
    g.quad[3].x = x0;
    g.quad[3].y = y1;
    // With no depth flags, the overlay is drawn whatever the depth buffer holds and leaves it
    // unchanged.
    const uint32_t flags = STD3D_MONO_OFF | STD3D_ALPHA_BLEND;
    g.quadTriangles[0] = {0, 1, 2, flags, nullptr};
    g.quadTriangles[1] = {0, 2, 3, flags, nullptr};
}

// Turns an additive tint into a colour with alpha: the largest add sets the alpha, and the
// channels are scaled so that the largest becomes 255. Adds of 100, 50, 0 without stippling give
// alpha 89 and channels 255, 127, 0, or 0x59FF7F00. The colour is written only when the result is
// 1.
int std3D_OverlayColor(int addRed, int addGreen, int addBlue, int stippled, uint32_t* color) {
    int m = addRed > addGreen ? addRed : addGreen;
    if (addBlue > m) m = addBlue;
    // The alpha comes first: with no positive add there is nothing to draw,
    // and the colour below would divide by zero.
    const double factor = stippled ? (double)0.736f : (double)0.9f;
    double a = (double)m * factor;
    // Truncation makes an add of 1 come to alpha 0, so so faint a tint is not drawn.
    int alpha = a <= 0.0 ? 0 : (a >= 255.0 ? 255 : (int)a);
    if (alpha == 0) return 0;
    auto channel = [m](int add) {
        // A negative add comes out below 0 and is held at 0.
        int v = (int)((double)add / m * 255.0);
        return v < 0 ? 0 : (v > 255 ? 255 : v);
    };
    *color = (uint32_t)alpha << 24 | (uint32_t)channel(addRed) << 16 |
             (uint32_t)channel(addGreen) << 8 | (uint32_t)channel(addBlue);
    return 1;
}

// Draws the tint over the view in a scene and batch of its own. StartBatch discards an open batch,
// so the picture's batches must have been executed before this.
void std3D_DrawOverlay() {
    if (!g.deviceOpen) return;
    const tPalEffectState& fx = stdPalEffects_state;
    const tPalEffect& c = fx.combined;
    if (!fx.changed || (!c.addRed && !c.addGreen && !c.addBlue)) return;
    uint32_t color;
    if (!std3D_OverlayColor(c.addRed, c.addGreen, c.addBlue, g.device->stippledAlphaOnly, &color))
        return;
    // Works on copies, so that the stored quad keeps no colour or texture from this call.
    t3DVertex quad[4];
    memcpy(quad, g.quad, sizeof quad);
    t3DTriangle tris[2] = {g.quadTriangles[0], g.quadTriangles[1]};

    std3D_BeginScene();
    if (g.device->alphaBlending) {
        for (t3DVertex& v : quad) v.color = color;
        if (std3D_StartBatch()) {
            std3D_AddVertices(quad, 4);
            std3D_AddProcessVertices();
            std3D_AddTriangles(tris, 2);
            std3D_ExecuteBatch();
        }
        std3D_EndScene();
        return;
    }
    // Without blending, the tint is carried by a small texture filled with one translucent colour.
    // The batch is started before the load so that the texture gets the current stamp.
    if (!g.overlayBuffer || !std3D_StartBatch()) {
        std3D_EndScene();
        return;
    }
    const tColorFormat& f = g.overlayBuffer->format.colorFormat;
    stdDisplay_FillVBuffer(
        g.overlayBuffer,
        packColor(f, (color >> 16) & 255, (color >> 8) & 255, color & 255, (int)(color >> 24)),
        nullptr);
    t3DTexture overlay;
    // LoadTexture unloads the entry first and reads its fields, so they must be zero rather than
    // undefined.
    memset(&overlay, 0, sizeof overlay);
    if (std3D_LoadTexture(g.overlayBuffer, &overlay, 0, 1)) {
        for (t3DVertex& v : quad) v.color = 0xFFFFFFFFu;
        tris[0].texture = tris[1].texture = &overlay;
        std3D_AddVertices(quad, 4);
        std3D_AddProcessVertices();
        std3D_AddTriangles(tris, 2);
        std3D_ExecuteBatch();
        // The entry lives on the stack and must be out of the cache list before this function
        // returns.
        std3D_UnloadTexture(&overlay);
    } else {
        // Nothing was recorded, so the batch is closed without a driver call.
        g.batchOpen = 0;
    }
    std3D_EndScene();
}

// ---------------------------------------------------------------------------
// The texture cache.

int std3D_LoadTexture(tVBuffer* source, t3DTexture* entry, int keyed, int translucent) {
    if (!g.deviceOpen || !source || !entry || !source->pixels) return 0;
    // Loading an entry that is still in the list would link it twice.
    std3D_UnloadTexture(entry);
    tHostServices* hs = stdPlatform_pHS;
    const t3DDevice& d = *g.device;
    int w = source->format.width, h = source->format.height;
    // Larger sources are cut rather than scaled: only the first 256 columns and rows are used.
    w = w < 1 ? 1 : (w > 256 ? 256 : w);
    h = h < 1 ? 1 : (h > 256 ? 256 : h);

    // Small and non-square textures are repeated to the size the device takes.
    tVBuffer* tiled = nullptr;
    tVBuffer* src = source;
    const bool square = d.squareOnly && w != h;
    if (square || w < g.minWidth || h < g.minHeight) {
        int tw, th;
        if (square) {
            tw = th = w > h ? w : h;
        } else {
            tw = w < g.minWidth ? g.minWidth : w;
            th = h < g.minHeight ? g.minHeight : h;
        }
        // Whole copies only, rounded to the nearest count. On a square-only device a 64 by 16
        // source gets 1 by 4 copies, which makes 64 by 64.
        int nx = (int)std::floor((double)tw / w + 0.5), ny = (int)std::floor((double)th / h + 0.5);
        tVBufferFormat vf = source->format;
        vf.width = nx * w;
        vf.height = ny * h;
        tiled = stdDisplay_NewVBuffer(&vf, 0, 0, source->palette);
        if (!tiled) return 0;
        tRect whole = {0, 0, w, h};
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) stdDisplay_Blit(tiled, source, x * w, y * h, &whole, 0);
        src = tiled;
        w = vf.width;
        h = vf.height;
    }
    const uint32_t texels = (uint32_t)w * (uint32_t)h;

    int format, table;
    // Keyed textures get a format with alpha where the device has one, and translucent ones the
    // translucent format if it was set. Otherwise the display format is used, and a key is left to
    // the driver.
    if (keyed && d.alphaTextures && g.keyedFormat >= 0) {
        const bool t = translucent && g.translucentFormat >= 0;
        format = t ? g.translucentFormat : g.keyedFormat;
        table = t ? 2 : 1;
        entry->alphaFormat = 1;
    } else if (translucent && g.translucentFormat >= 0) {
        format = g.translucentFormat;
        table = 2;
        entry->alphaFormat = 1;
    } else {
        format = g.displayFormat;
        table = 0;
        entry->alphaFormat = 0;
    }

    // The entry is not in the list at this point, so clearing it is enough and no cache counts
    // change.
    auto fail = [&]() {
        if (tiled) stdDisplay_FreeVBuffer(tiled);
        clearEntry(entry);
        return 0;
    };
    const tColorFormat& sf = src->format.colorFormat;
    // Conversion covers 8-bit palettized and 16-bit sources only.
    if (!(sf.bpp == 8 && sf.colorMode == STDCOLOR_PALETTIZED) && sf.bpp != 16) return fail();
    auto* texelData = static_cast<uint16_t*>(hs->memAlloc(sizeof(uint16_t) * texels));
    if (!texelData) return fail();
    const tColorFormat& tf = g.formats[format].format;
    const uint16_t sourceKey = (uint16_t)(src->colorKey & 0xFFFF);
    stdDisplay_LockVBuffer(src);
    for (int y = 0; y < h; ++y) {
        // Source rows lie strideBytes apart, while the rows for the driver are packed to w texels.
        const uint8_t* row = src->pixels + (int64_t)y * src->format.strideBytes;
        uint16_t* out = texelData + (int64_t)y * w;
        if (sf.bpp == 8)
            for (int x = 0; x < w; ++x) out[x] = g.tables[table][row[x]];
        else
            copyTexels16(out, row, w, sf, tf, table, keyed, sourceKey);
    }
    stdDisplay_UnlockVBuffer(src);
    int32_t key = -1;
    // Without alpha in the texels, the driver gets the key as a texel of the uploaded format: for
    // 8-bit sources the one for palette index 0, otherwise the converted source key. -1 means no
    // key.
    if (keyed && !d.alphaTextures)
        key = sf.bpp == 8 ? g.tables[0][0] : (int32_t)(uint16_t)texel16(sourceKey, sf, tf);

    // Against the budget: on running out, free the least recently used
    // textures the current batch has not used, and try again.
    uint32_t texture = 0, handle = 0;
    auto attempt = [&]() {
        // A full budget is reported like a device out of memory, so both lead into the same
        // eviction loop.
        if (g.cacheTexels + texels > g.budget) return (int)STD3D_UPLOAD_OUT_OF_MEMORY;
        if (!g_driver->createTexture) return (int)STD3D_UPLOAD_FAILED;
        return g_driver->createTexture(g.formats[format].backEnd, w, h, texelData, key, &texture,
                                       &handle);
    };
    int result = attempt();
    // Kept outside the loop, so that when the driver still lacks room after one round, the next
    // goes on where the last one stopped.
    t3DTexture* walk = g.oldest;
    while (result == STD3D_UPLOAD_OUT_OF_MEMORY) {
        uint32_t freed = 0;
        // Entries of the current batch sit at the newest end, so the first one met ends the walk.
        // Freeing stops once the new texture's own size is covered: for 65536 texels, sixteen
        // textures of 4096 are enough.
        while (walk && walk->frameStamp != g.frameStamp && freed < texels) {
            t3DTexture* next = walk->next;
            // Next and texels are read before the entry leaves the list, because unlinking clears
            // its links.
            freed += walk->texels;
            std3D_RemoveTextureFromCache(walk);
            releaseEntry(walk);
            walk = next;
        }
        // Too little was left to free, so another attempt is not made and the load fails.
        if (freed < texels) break;
        result = attempt();
    }
    hs->memFree(texelData);
    if (result != STD3D_UPLOAD_OK) return fail();
    if (tiled) stdDisplay_FreeVBuffer(tiled);

    entry->texture = texture;
    entry->handle = handle;
    entry->width = (uint32_t)w;
    entry->height = (uint32_t)h;
    entry->texels = texels;
    entry->frameStamp = g.frameStamp;
    entry->loaded = 1;
    // Has to follow the assignments above, as the cache totals take entry->texels.
    std3D_AddTextureToCache(entry);
    return 1;
}

// Marks a texture as used by the current batch and moves it to the newest end, which keeps the
// list in order of use for the eviction walk.
void std3D_TouchTexture(t3DTexture* entry) {
    if (!entry || !entry->loaded) return;
    entry->frameStamp = g.frameStamp;
    // The stamp is already renewed, and an entry at the end has no need to move.
    if (g.newest == entry) return;
    unlink(entry);
    link(entry);
}

// Only a loaded entry is in the list, so the flag decides whether it is unlinked. The entry must
// be zeroed or have been through LoadTexture before.
void std3D_UnloadTexture(t3DTexture* entry) {
    if (!entry) return;
    if (entry->loaded) {
        std3D_RemoveTextureFromCache(entry);
        releaseEntry(entry);
    }
    clearEntry(entry);
}

void std3D_FreeTextureCache() {
    for (t3DTexture* e = g.oldest; e;) {
        // The links are cleared below, so the next entry is fetched first.
        t3DTexture* next = e->next;
        clearEntry(e);
        e->prev = e->next = nullptr;
        e = next;
    }
    // The totals are reset in one go instead of through RemoveTextureFromCache for each entry.
    g.oldest = g.newest = nullptr;
    g.cacheCount = 0;
    g.cacheTexels = 0;
    if (g.device) g.device->freeTextureMemory = g.device->totalTextureMemory;
    g.frameStamp = 1;
}

// Entry->texels must be set before this call and stay the same until the removal, which subtracts
// it again.
uint32_t std3D_AddTextureToCache(t3DTexture* entry) {
    link(entry);
    ++g.cacheCount;
    g.cacheTexels += entry->texels;
    if (g.device) g.device->freeTextureMemory -= entry->texels;
    return entry->texels;
}

uint32_t std3D_RemoveTextureFromCache(t3DTexture* entry) {
    unlink(entry);
    --g.cacheCount;
    g.cacheTexels -= entry->texels;
    if (g.device) g.device->freeTextureMemory += entry->texels;
    return entry->texels;
}

// Without figures from the driver, the budget is reported in bytes at two a texel: a budget of
// 1000 with 200 texels cached gives a total of 2000 and 1600 free.
int std3D_GetTextureMemory(uint32_t* total, uint32_t* free) {
    if (g_driver && g_driver->getTextureMemory && g_driver->getTextureMemory(total, free) && *total)
        return 1;
    *total = *free = g.budget * 2;
    if (g.cacheTexels * 2 < *free) *free -= g.cacheTexels * 2;
    return 1;
}

// Textures already cached stay; a lower budget is felt at the next load. A budget of 0 becomes 1.
void std3D_SetTextureBudget(uint32_t texels) {
    g.budget = texels ? texels : 1;
}

uint32_t std3D_GetTextureBudget() {
    return g.budget;
}

int std3D_GetCacheCount() {
    return g.cacheCount;
}

uint32_t std3D_GetCacheTexels() {
    return g.cacheTexels;
}

// The first candidate for eviction, or null when the cache is empty.
t3DTexture* std3D_GetOldestTexture() {
    return g.oldest;
}

t3DTexture* std3D_GetNewestTexture() {
    return g.newest;
}

// An entry carrying this same stamp was loaded or touched since the last StartBatch.
int std3D_GetFrameStamp() {
    return g.frameStamp;
}
