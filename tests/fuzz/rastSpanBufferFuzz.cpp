// The span buffer against any polygons: whatever their vertices, modes,
// keys and lights, and whatever the canvas's depth, clip rectangle and span
// pool, nothing is written outside the canvas's buffers (their guard bands
// stay whole) and nothing is read outside the polygons' arrays.
//
// Input: a 6-byte header (bits per pixel, option bits, span pool size,
// clip rectangle inset) and polygons, each a 24-byte header (vertex count,
// geometry, lighting and texture modes, flag bits, material, cel, order
// key, extra, face and minimum light) and 24 bytes per vertex (x, y, depth,
// u, v, light). Seeds are the reference room projected onto the canvas.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FillFuzz.h"
#include "FuzzHost.h"
#include "FuzzReader.h"
#include "FuzzTarget.h"
#include "Raster/rastSpanBuffer.h"
#include "RoomScene.h"
#include "TestCanvas.h"
#include "TestColormap.h"
#include "TestPolys.h"
#include "dgBytes.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr uint32_t kMaxStored = 40; // vertices kept per polygon; counts above are refused

fillfuzz::Materials& materials() {
    return fillfuzz::materials();
}

// The canvases (8 or 16 bits, with or without depth) and colormaps (with or
// without the 16-bit table) live across inputs.
TestCanvas& canvasFor(int bpp, bool depth) {
    static TestCanvas c8(kWidth, kHeight, 8), c16(kWidth, kHeight, 16);
    static TestCanvas c8n(kWidth, kHeight, 8, -1), c16n(kWidth, kHeight, 16, -1);
    TestCanvas& c = bpp == 16 ? (depth ? c16 : c16n) : (depth ? c8 : c8n);
    c.clear(0, 0);
    c.makeCurrent();
    return c;
}

TestColormap& colormapFor(bool with16) {
    static TestColormap full(true), no16(false);
    return with16 ? full : no16;
}

} // namespace

std::vector<std::string> fuzzSeeds() {
    fuzzhost::use(nullptr, 0);
    std::vector<std::string> seeds;
    TestCanvas canvas(kWidth, kHeight, 8);
    canvas.setView(90.0f, 0.05f);
    TestColormap cm;
    ProjectedScene scene(dg::roomScene(), materials().list(), cm.get());
    // Seeds of 40 polygons each from the hall and its things, on 8- and
    // 16-bit canvases.
    for (int s = 0; s < 4; ++s) {
        dg::Bytes b;
        b.u8(s & 1 ? 16 : 8).u8((uint8_t)(s == 2 ? 0x3 : 0x1)).u16((uint16_t)(s == 2 ? 16 : 2048));
        b.u8((uint8_t)(s == 2 ? 5 : 0)).u8(0);
        uint32_t first = s == 3 ? scene.count() - 40 : (uint32_t)s * 300;
        for (uint32_t i = first; i < scene.count() && i < first + 40; ++i) {
            const tDrawPoly& p = scene.polys()[i];
            int mat = 0;
            for (size_t k = 0; k < materials().list().size(); ++k)
                if (materials().list()[k] == p.material) mat = (int)k;
            b.u8((uint8_t)p.numVertices).u8((uint8_t)p.geometryMode).u8((uint8_t)p.lightingMode);
            b.u8((uint8_t)p.textureMode).u8((uint8_t)(p.winding ? 1 : 0)).u8((uint8_t)mat);
            b.u8((uint8_t)p.cel).u8(0).u32(p.orderKey);
            b.f32(p.extraLight).f32(p.faceLight).f32(p.minLight);
            for (uint32_t k = 0; k < p.numVertices; ++k) {
                b.f32(p.vertices[k].x).f32(p.vertices[k].y).f32(p.vertices[k].z);
                b.f32(p.texVertices[k].x).f32(p.texVertices[k].y).f32(p.intensities[k]);
            }
        }
        seeds.push_back(b.take());
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    FuzzReader r{data, size};
    int bpp = (r.u8() & 1) ? 16 : 8;
    uint8_t options = r.u8();
    uint16_t limit = 0;
    r.take(&limit, 2);
    uint8_t inset = r.u8() & 15;
    r.u8();

    TestCanvas& canvas = canvasFor(bpp, !(options & 0x10));
    canvas.setClip(inset, inset / 2, kWidth - 1 - inset, kHeight - 1 - inset / 2);
    TestColormap& cm = colormapFor(!(options & 0x20));
    tRenderOptions saved = gfxRender_options;
    gfxRender_options.options = (options & 0x2) ? RENDER_OPT_MINLIGHT : 0;
    gfxRender_options.zMode = (options & 0x4) ? RENDER_ZMODE_NONE : RENDER_ZMODE_WRITE;
    gfxRender_options.maxGeometryMode = (options & 0x8) ? 3 : 5;
    gfxRender_options.maxLightingMode = 5;
    gfxRender_options.maxTextureMode = (options & 0x40) ? 0 : 3;
    rastSpanBuffer_SetSpanLimit(limit);

    std::vector<tMaterial*> mats = materials().list();
    // Arrays kept across inputs, with room for the most polygons an input
    // may give.
    constexpr uint32_t kMost = 1100;
    static std::vector<tDrawPoly> polys(kMost);
    static std::vector<tVector3> pos(kMost * kMaxStored);
    static std::vector<tVector2> tex(kMost * kMaxStored);
    static std::vector<float> light(kMost * kMaxStored);
    uint32_t count = 0;
    while (r.left >= 24 && count < kMost) {
        tDrawPoly p;
        memset(&p, 0, sizeof p);
        uint32_t n = r.u8();
        p.geometryMode = (int8_t)r.u8();
        p.lightingMode = (int8_t)r.u8();
        p.textureMode = (int8_t)r.u8();
        uint8_t flags = r.u8();
        p.winding = flags & 1;
        p.material = mats[r.u8() % mats.size()];
        p.cel = (int8_t)r.u8();
        r.u8();
        p.orderKey = r.u32();
        p.extraLight = r.f32();
        p.faceLight = r.f32();
        p.minLight = r.f32();
        p.colormap = (flags & 2) ? nullptr : cm.get();
        uint32_t stored = n < kMaxStored ? n : kMaxStored;
        p.numVertices = n <= kMaxStored ? n : 33; // beyond 32 is refused unread
        size_t at = (size_t)count * kMaxStored;
        for (uint32_t k = 0; k < kMaxStored; ++k) {
            float v[6] = {0, 0, 0, 0, 0, 0};
            if (k < stored)
                for (float& f : v) f = r.f32();
            pos[at + k] = {v[0], v[1], v[2]};
            tex[at + k] = {v[3], v[4]};
            light[at + k] = v[5];
        }
        p.vertices = &pos[at];
        p.texVertices = (flags & 4) ? nullptr : &tex[at];
        p.intensities = p.redIntensities = (flags & 8) ? nullptr : &light[at];
        TestPolys::finish(&p);
        p.numVertices = n <= kMaxStored ? n : 33;
        polys[count++] = p;
    }
    rastSpanBuffer_BeginFlush();
    rastSpanBuffer_Flush(polys.data(), count);
    gfxRender_options = saved;
    rastSpanBuffer_SetSpanLimit(RASTSPAN_MAX_SPANS);
    if (!canvas.guardsIntact()) abort();
    return 0;
}
