// The draw list's 3-D device path: queued polygons as transformed-and-lit
// vertices and triangles, in batches through std3D.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "General/std3D.h"
#include "General/stdMath.h"
#include "Render/gfxCamera.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxFace.h"

namespace {

// The most a batch can hold on any device; a device may allow fewer.
constexpr int kMaxBatchVertices = STD3D_DEFAULT_VERTEX_LIMIT;

// Flags that change no batch state (perspective, dithering, sub-pixel in
// both directions), the base of every triangle's flags.
constexpr uint32_t kBaseFlags = STD3D_PERSPECTIVE | STD3D_DITHER | STD3D_SUBPIXEL | STD3D_SUBPIXELX;

constexpr uint32_t kTranslucentAlpha = 90;

// The path's batch, emptied at each batch start. A polygon of n vertices
// makes n - 2 triangles, so neither list can outgrow the vertices.
struct HwBatch {
    t3DVertex vertices[kMaxBatchVertices];
    t3DTriangle solid[kMaxBatchVertices];
    t3DTriangle textured[kMaxBatchVertices];
    int numVertices;
    int numSolid;
    int numTextured;
};

HwBatch g_batch;

// What a flush works out once for all its polygons.
struct FlushState {
    const t3DDevice* device;
    int limit; // a batch holds fewer vertices than this
    uint32_t baseFlags;
    bool tint, filter;
    float tintFactor[3];
    float q;             // 1 / the far distance
    bool compareGreater; // the device keeps the larger depth
    float mipScale;
};

// How one polygon's vertices are coloured.
struct Shade {
    bool solid;
    int32_t lighting;
    bool vertexColors; // lighting 3 with the vertex light option: a light per channel
    const uint8_t* palette;
    const uint8_t* lightTable;
    uint8_t celColor;
    bool tinted; // the colormap is not the palette's: its tint colours the light
    tVector3 tint;
    uint32_t alpha;
};

FlushState startFlush() {
    const tRenderOptions& o = gfxRender_options;
    FlushState s;
    s.device = std3D_GetOpenDevice();
    s.limit = std3D_GetVertexLimit();
    if (s.limit > kMaxBatchVertices) s.limit = kMaxBatchVertices;
    s.baseFlags = kBaseFlags;
    if (o.zMode == RENDER_ZMODE_WRITE) s.baseFlags |= STD3D_Z_WRITE;
    if (o.zMode == RENDER_ZMODE_TEST) s.baseFlags |= STD3D_Z_TEST | STD3D_Z_WRITE;
    if (o.zMode == RENDER_ZMODE_TEST_ONLY) s.baseFlags |= STD3D_Z_TEST;
    const tPalEffect& fx = o.palEffect;
    s.tint = fx.tintRed > 0.0f || fx.tintGreen > 0.0f || fx.tintBlue > 0.0f;
    s.tintFactor[0] = fx.tintRed - (fx.tintBlue * 0.5f + fx.tintGreen * 0.5f);
    s.tintFactor[1] = fx.tintGreen - (fx.tintRed * 0.5f + fx.tintBlue * 0.5f);
    s.tintFactor[2] = fx.tintBlue - (fx.tintRed * 0.5f + fx.tintGreen * 0.5f);
    s.filter = fx.filterRed || fx.filterGreen || fx.filterBlue;
    // Mono lighting would take one channel for all three.
    if (s.tint || s.filter || o.vertexLightOption == 1) s.baseFlags |= STD3D_MONO_OFF;
    s.q = 1.0f / gfxCamera_pCurCamera->frustum->farDist;
    s.compareGreater = std3D_GetZCompare() == STD3D_CMPCAPS_GREATER;
    s.mipScale = gfxCamera_GetMipScale();
    return s;
}

// The level a polygon at that distance draws: each level serves up to its
// distance, two-level textures switching only at the second.
int mipLevel(const tMaterialTexture* texture, float minDepth, float mipScale) {
    const float* dist = gfxRender_options.mipDistances;
    const float d = mipScale * minDepth;
    switch (texture->numLevels) {
    case 0:
    case 1:
        return 0;
    case 2:
        return d > dist[1] ? 1 : 0;
    case 3:
        return d <= dist[0] ? 0 : (d <= dist[1] ? 1 : 2);
    default:
        return d <= dist[0] ? 0 : (d <= dist[1] ? 1 : (d <= dist[2] ? 2 : 3));
    }
}

// Light levels as the vertex colours take them: rows 0..63 for the solid
// path's light table, 0..255 for the textured path's white light.
void prepareLight(tDrawPoly* p, int32_t lighting, bool solid) {
    const float m = gfxDrawList_MinLight(p);
    const float scale = solid ? 63.0f : 255.0f;
    switch (lighting) {
    case LIGHTING_NONE:
        p->faceLight = gfxDrawList_LimitLight(p->extraLight, m) * scale;
        break;
    case LIGHTING_DIFFUSE:
        p->faceLight = gfxDrawList_LimitLight(p->extraLight + p->faceLight, m) * scale;
        break;
    case LIGHTING_GOURAUD:
        if (gfxRender_options.vertexLightOption == 1) {
            // Solid colours add the light to the palette colour later, on
            // the 0..1 scale.
            const float channelScale = solid ? 1.0f : 255.0f;
            float* channels[3] = {p->redIntensities, p->greenIntensities, p->blueIntensities};
            for (float* c : channels)
                for (uint32_t i = 0; i < p->numVertices; ++i)
                    c[i] = gfxDrawList_LimitLight(c[i] + p->extraLight, m) * channelScale;
        } else {
            for (uint32_t i = 0; i < p->numVertices; ++i)
                p->intensities[i] =
                    gfxDrawList_LimitLight(p->intensities[i] + p->extraLight, m) * scale;
        }
        break;
    default:
        break;
    }
}

// Holds a channel far from overflow; the final clamp to 0..255 gives the
// same result for any value beyond this.
int32_t channelOf(float v) {
    return std::clamp(stdMath_TruncToInt(v), -65536, 65536);
}

void paletteColor(const uint8_t* palette, uint8_t index, int32_t c[3]) {
    c[0] = palette[index * 3];
    c[1] = palette[index * 3 + 1];
    c[2] = palette[index * 3 + 2];
}

// The light of vertex i as three channels, before tint and palette effect.
void litChannels(const tDrawPoly* p, uint32_t i, const Shade& sh, int32_t c[3]) {
    if (sh.solid) {
        int32_t row;
        switch (sh.lighting) {
        case LIGHTING_FULL:
            paletteColor(sh.palette, sh.celColor, c);
            return;
        case LIGHTING_GOURAUD:
            if (sh.vertexColors) {
                paletteColor(sh.palette, sh.lightTable[sh.celColor], c);
                const float* light[3] = {p->redIntensities, p->greenIntensities,
                                         p->blueIntensities};
                for (int k = 0; k < 3; ++k)
                    c[k] = std::clamp(c[k] + channelOf(light[k][i] * 255.0f + 0.5f), 0, 255);
                return;
            }
            row = stdMath_TruncToInt(p->intensities[i]) & 63;
            break;
        default:
            row = stdMath_TruncToInt(p->faceLight) & 63;
            break;
        }
        paletteColor(sh.palette, sh.lightTable[row * 256 + sh.celColor], c);
        return;
    }
    switch (sh.lighting) {
    case LIGHTING_FULL:
        c[0] = c[1] = c[2] = 255;
        break;
    case LIGHTING_GOURAUD:
        if (sh.vertexColors) {
            c[0] = channelOf(p->redIntensities[i]);
            c[1] = channelOf(p->greenIntensities[i]);
            c[2] = channelOf(p->blueIntensities[i]);
        } else {
            c[0] = c[1] = c[2] = channelOf(p->intensities[i]);
        }
        break;
    default:
        c[0] = c[1] = c[2] = channelOf(p->faceLight);
        break;
    }
}

uint32_t vertexColor(const tDrawPoly* p, uint32_t i, const Shade& sh, const FlushState& s) {
    int32_t c[3];
    litChannels(p, i, sh, c);
    if (sh.tinted) {
        // A brighter tint saturates rather than wrapping round.
        const float tint[3] = {sh.tint.x, sh.tint.y, sh.tint.z};
        for (int k = 0; k < 3; ++k) c[k] = std::min(channelOf((float)c[k] * tint[k]), 255);
    }
    const tPalEffect& fx = gfxRender_options.palEffect;
    if (s.filter) {
        if (!fx.filterRed) c[0] = 0;
        if (!fx.filterGreen) c[1] = 0;
        if (!fx.filterBlue) c[2] = 0;
    }
    if (s.tint)
        for (int k = 0; k < 3; ++k) c[k] += channelOf((float)c[k] * s.tintFactor[k]);
    if (fx.fade < 1.0f)
        for (int& ch : c) ch = channelOf((float)ch * fx.fade);
    for (int& ch : c) ch = std::clamp(ch, 0, 255);
    return sh.alpha << 24 | (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | (uint32_t)c[2];
}

// Triangles over the polygon's vertices b .. b + n - 1, zig-zagging from
// both ends so that no triangle is a sliver fanned from one corner.
void addTriangles(int b, int n, uint32_t flags, t3DTexture* texture) {
    t3DTriangle* list = texture ? g_batch.textured : g_batch.solid;
    int& count = texture ? g_batch.numTextured : g_batch.numSolid;
    if (n <= 3) {
        list[count++] = {b + 2, b + 1, b, flags, texture};
        return;
    }
    int hi = n - 1, lo = 1, prev = 0;
    for (int t = 0; t < n - 2; ++t) {
        list[count++] = {b + hi, b + lo, b + prev, flags, texture};
        if (t % 2 == 0) {
            prev = lo;
            ++lo;
        } else {
            prev = hi;
            --hi;
        }
    }
}

void emitPolygon(tDrawPoly* p, const Shade& sh, const FlushState& s, float su, float sv,
                 uint32_t flags, t3DTexture* texture) {
    const int b = g_batch.numVertices;
    const int n = (int)p->numVertices;
    for (int i = 0; i < n; ++i) {
        const tVector3& in = p->vertices[i];
        t3DVertex& v = g_batch.vertices[b + i];
        // Pixels from ceil(x0) to ceil(x1) - 1 are the software fillers' too.
        v.x = std::ceil(in.x);
        v.y = std::ceil(in.y);
        const float w = in.z != 0.0f ? 1.0f / in.z : 0.0f;
        const float d = w * s.q;
        v.z = s.compareGreater ? d : 1.0f - d;
        v.rhw = w * 0.03125f;
        v.color = vertexColor(p, (uint32_t)i, sh, s);
        v.specular = 0;
        if (texture) {
            v.u = p->texVertices[i].x / su;
            v.v = p->texVertices[i].y / sv;
        } else {
            v.u = v.v = 0.0f;
        }
    }
    g_batch.numVertices += n;
    addTriangles(b, n, flags, texture);
}

// One polygon into the batch. False when its texture could not be put on
// the device even after the pending batch was drawn.
bool drawPolygon(tDrawPoly* p, const FlushState& s) {
    const int n = (int)p->numVertices;
    // Fewer than three vertices make no triangle; a polygon at the limit
    // cannot fit into any batch.
    if (n < 3 || n >= s.limit) return true;
    uint32_t flags = s.baseFlags;
    if (g_batch.numVertices + n >= s.limit) {
        gfxDrawList_FlushBatch();
        gfxDrawList_StartBatch();
    }
    tDrawModes modes = gfxDrawList_CapModes(p);
    Shade sh;
    sh.alpha = 255;
    bool second = false;
    if (p->faceFlags & FACE_FLAG_TRANSLUCENT) {
        sh.alpha = kTranslucentAlpha;
        flags |= STD3D_ALPHA_BLEND;
        // A device that can neither blend nor stipple draws the texture's
        // translucent copy, whose texels carry the alpha.
        if (!s.device->alphaBlending && !s.device->stippledAlphaOnly) {
            sh.alpha = 255;
            second = true;
        }
    }
    // The colours come from the material's cel through the colormap.
    if (!p->material || !p->colormap || !p->colormap->lightTable) return true;
    if (modes.geometry != GEOMETRY_SOLID && modes.geometry != GEOMETRY_TEXTURE) return true;
    tMaterialCel* cel = gfxDrawList_GetCel(p, &modes);
    if (!cel) return true;
    tMaterialTexture* texture = cel->texture;
    if (!texture) modes.geometry = GEOMETRY_SOLID;

    t3DTexture* entry = nullptr;
    float su = 1.0f, sv = 1.0f;
    if (texture) {
        const int level = mipLevel(texture, p->minDepth, s.mipScale);
        if ((texture->flags & MATERIAL_TEXTURE_COLORKEY) && s.device->alphaTextures)
            flags |= STD3D_ALPHA_MODULATE;
        if (!gfxMaterial_LoadTextureLevel(p->material, texture, level, second)) {
            // Only the textures of the batch being built are safe from
            // eviction: drawing it frees room.
            gfxDrawList_FlushBatch();
            gfxDrawList_StartBatch();
            if (!gfxMaterial_LoadTextureLevel(p->material, texture, level, second)) return false;
        }
        entry = second ? &texture->secondEntries[level] : &texture->deviceEntries[level];
        int w, h;
        const tVBufferFormat& f = texture->levels[level]->format;
        std3D_GetTextureSize(f.width, f.height, &w, &h);
        const float scale = (float)(1 << level);
        su = (float)w * scale;
        sv = (float)h * scale;
    }

    sh.solid = modes.geometry == GEOMETRY_SOLID;
    sh.lighting = modes.lighting;
    sh.vertexColors =
        modes.lighting == LIGHTING_GOURAUD && gfxRender_options.vertexLightOption == 1;
    sh.palette = p->colormap->palette;
    sh.lightTable = p->colormap->lightTable;
    sh.celColor = gfxMaterial_GetCelColor(cel);
    sh.tinted = p->colormap != gfxColormap_pPalColormap;
    sh.tint = p->colormap->tint;
    prepareLight(p, modes.lighting, sh.solid);
    // Solid colours and tinted light are in colour: mono lighting would
    // take one channel for all three.
    if (sh.solid || sh.tinted) flags |= STD3D_MONO_OFF;
    emitPolygon(p, sh, s, su, sv, flags, sh.solid ? nullptr : entry);
    return true;
}

} // namespace

int gfxDrawList_StartBatch() {
    g_batch.numVertices = g_batch.numSolid = g_batch.numTextured = 0;
    return std3D_StartBatch();
}

int gfxDrawList_FlushBatch() {
    if (g_batch.numVertices == 0) return 1;
    if (!std3D_AddVertices(g_batch.vertices, g_batch.numVertices)) {
        // Executing closes the batch: the vertices go into a new one.
        std3D_ExecuteBatch();
        std3D_StartBatch();
        if (!std3D_AddVertices(g_batch.vertices, g_batch.numVertices)) return 0;
    }
    std3D_AddProcessVertices();
    // With depth test and write the order does not decide what is seen, so
    // the textured triangles go by texture: one change per texture.
    if (gfxRender_options.zMode == RENDER_ZMODE_TEST)
        std::sort(g_batch.textured, g_batch.textured + g_batch.numTextured,
                  [](const t3DTriangle& a, const t3DTriangle& b) {
                      return gfxDrawList_SortCompareHw(&a, &b) < 0;
                  });
    if (g_batch.numSolid) std3D_AddTriangles(g_batch.solid, g_batch.numSolid);
    if (g_batch.numTextured) std3D_AddTriangles(g_batch.textured, g_batch.numTextured);
    std3D_ExecuteBatch();
    return 1;
}

int gfxDrawList_SortCompareHw(const t3DTriangle* a, const t3DTriangle* b) {
    const int alphaA = a->texture && a->texture->alphaFormat ? 1 : 0;
    const int alphaB = b->texture && b->texture->alphaFormat ? 1 : 0;
    if (alphaA != alphaB) return alphaA - alphaB;
    const uintptr_t ta = reinterpret_cast<uintptr_t>(a->texture);
    const uintptr_t tb = reinterpret_cast<uintptr_t>(b->texture);
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

int gfxDrawList_FlushHardware() {
    // Nothing to draw on, or nothing projected for it.
    if (!std3D_GetOpenDevice() || !gfxCamera_pCurCamera || !gfxCamera_pCurCamera->frustum) return 1;
    uint32_t count;
    tDrawPoly* polys = gfxDrawList_GetQueued(&count);
    const FlushState s = startFlush();
    gfxDrawList_StartBatch();
    for (uint32_t i = 0; i < count; ++i)
        if (!drawPolygon(&polys[i], s)) return 0;
    gfxDrawList_FlushBatch();
    return 1;
}
