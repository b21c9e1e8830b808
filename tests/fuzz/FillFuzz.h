// What the one-polygon fillers' fuzz targets share: any polygons, through
// any filler of a family, on 8- or 16-bit canvases with or without depth,
// colormaps with or without their tables, and any clip rectangle; nothing
// may be written outside the canvas's buffers (their guard bands stay
// whole) nor read outside the polygons' arrays.
//
// Input: a 4-byte header (bits per pixel, option bits, clip rectangle
// inset, depth shift) and polygons, each a 16-byte header (vertex count,
// filler slot, flag bits, material, cel, a spare byte, the light row as a
// float, the texture's flags and a spare) and 24 bytes per vertex (x, y,
// depth, u, v, light row). Seeds are the reference room's polygons through
// the draw list's choice of filler.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzHost.h"
#include "FuzzReader.h"
#include "RecordingRaster.h"
#include "RoomScene.h"
#include "TestCanvas.h"
#include "TestColormap.h"
#include "TestPolys.h"
#include "dgBytes.h"

namespace fillfuzz {

constexpr int kWidth = 64, kHeight = 48;
constexpr uint32_t kMaxStored = 40; // vertices kept per polygon; counts above are refused

struct Materials {
    TestMaterial solid{3, 17, 200};
    TestTexture plain{64, 64, 4, false,
                      [](int k, int x, int y) { return (uint8_t)(k * 64 + x + y); }};
    TestTexture keyed{32, 16, 3, true,
                      [](int, int x, int y) { return (uint8_t)((x ^ y) & 3 ? x : 0); }};
    TestTexture odd{8, 2, 1, false, [](int, int x, int) { return (uint8_t)(x + 1); }};
    TestTexture wide{512, 4, 2, false, [](int, int x, int y) { return (uint8_t)(x ^ y); }};
    std::vector<tMaterial*> list() {
        return {solid.get(), plain.get(), keyed.get(), odd.get(), wide.get(), nullptr};
    }
};

inline Materials& materials() {
    static Materials m;
    return m;
}

inline TestColormap& colormap(int which) {
    static TestColormap full, no16(false), noTables;
    static bool made = false;
    if (!made) {
        made = true;
        full.setTrans([](int s, int d) { return (s + d) >> 1; });
        full.setIndex16([](int d) { return d & 0xFF; });
    }
    return which == 0 ? full : which == 1 ? no16 : noTables;
}

// Seeds of 40 polygons each from the hall and its things, on 8- and 16-bit
// canvases.
inline std::vector<std::string> seeds() {
    fuzzhost::use(nullptr, 0);
    std::vector<std::string> out;
    TestRenderOptions options;
    TestCanvas canvas(kWidth, kHeight, 8);
    canvas.setView(90.0f, 0.05f);
    ProjectedScene scene(dg::roomScene(), materials().list(), colormap(0).get());
    for (int s = 0; s < 4; ++s) {
        dg::Bytes b;
        b.u8(s & 1 ? 16 : 8).u8((uint8_t)(s == 2 ? 0x3 : 0)).u8((uint8_t)(s == 2 ? 5 : 0)).u8(6);
        uint32_t first = s == 3 ? scene.count() - 40 : (uint32_t)s * 300;
        for (uint32_t i = first; i < scene.count() && i < first + 40; ++i) {
            // The slot and light the draw list's dispatch picks.
            tDrawPoly& p = scene.polys()[i];
            RecordingRaster chosen;
            gfxDrawList_DrawPolyZ(&p);
            const int slot = chosen.calls.empty() ? -1 : chosen.calls[0].slot;
            const float light = chosen.calls.empty() ? 0.0f : chosen.calls[0].light;
            int mat = 0;
            for (size_t k = 0; k < materials().list().size(); ++k)
                if (materials().list()[k] == p.material) mat = (int)k;
            b.u8((uint8_t)p.numVertices).u8((uint8_t)(slot < 0 ? 0 : slot));
            b.u8((uint8_t)(p.winding ? 1 : 0)).u8((uint8_t)mat).u8((uint8_t)p.cel).u8(0);
            b.f32(light).u8(0).u8(0).u8(0).u8(0);
            for (uint32_t k = 0; k < p.numVertices; ++k) {
                b.f32(p.vertices[k].x).f32(p.vertices[k].y).f32(p.vertices[k].z);
                b.f32(p.texVertices[k].x).f32(p.texVertices[k].y).f32(p.intensities[k]);
            }
        }
        out.push_back(b.take());
    }
    return out;
}

// Draws the input's polygons through the family's fillers.
inline int run(const tFillerFunc* family, const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    FuzzReader r{data, size};
    const int bpp = (r.u8() & 1) ? 16 : 8;
    const uint8_t options = r.u8();
    const uint8_t inset = r.u8() & 15;
    const uint8_t shift = r.u8();
    // Canvases kept across inputs: 8 or 16 bits, with or without depth.
    static TestCanvas c8(kWidth, kHeight, 8), c16(kWidth, kHeight, 16);
    static TestCanvas c8n(kWidth, kHeight, 8, -1), c16n(kWidth, kHeight, 16, -1);
    const bool depth = !(options & 0x4);
    TestCanvas& canvas = bpp == 16 ? (depth ? c16 : c16n) : (depth ? c8 : c8n);
    canvas.clear(0, 0);
    canvas.makeCurrent();
    canvas.setClip(inset, inset / 2, kWidth - 1 - inset, kHeight - 1 - inset / 2);
    canvas.canvas()->depthShift = (options & 0x8) ? (int8_t)shift : 6;
    TestColormap& cm = colormap(options & 0x3);
    TestPalette pal((options & 0x10) ? nullptr : colormap(0).get());
    tRenderOptions saved = gfxRender_options;
    gfxRender_options.maxGeometryMode = 5;
    gfxRender_options.maxLightingMode = 5;
    gfxRender_options.maxTextureMode = 3;
    std::vector<tMaterial*> mats = materials().list();
    static std::vector<tVector3> pos(kMaxStored);
    static std::vector<tVector2> tex(kMaxStored);
    static std::vector<float> light(kMaxStored);
    while (r.left >= 16) {
        tDrawPoly p;
        memset(&p, 0, sizeof p);
        uint32_t n = r.u8();
        int slot = r.u8() % FILLER_COUNT;
        uint8_t flags = r.u8();
        p.winding = flags & 1;
        p.material = mats[r.u8() % mats.size()];
        p.cel = (int8_t)r.u8();
        r.u8();
        float row = r.f32();
        uint8_t texFlags = r.u8();
        r.u8(), r.u8(), r.u8();
        p.colormap = (flags & 2) ? nullptr : cm.get();
        uint32_t stored = n < kMaxStored ? n : kMaxStored;
        for (uint32_t k = 0; k < kMaxStored; ++k) {
            float v[6] = {0, 0, 0, 0, 0, 0};
            if (k < stored)
                for (float& f : v) f = r.f32();
            pos[k] = {v[0], v[1], v[2]};
            tex[k] = {v[3], v[4]};
            light[k] = v[5];
        }
        p.numVertices = n <= kMaxStored ? n : 33; // beyond 32 is refused unread
        p.vertices = pos.data();
        p.texVertices = (flags & 4) ? nullptr : tex.data();
        p.intensities = p.redIntensities = (flags & 8) ? nullptr : light.data();
        TestPolys::finish(&p);
        if (flags & 0x10) p.topVertex = (uint32_t)(n + (flags >> 5));
        p.numVertices = n <= kMaxStored ? n : 33;
        tMaterialCel* cel = p.material ? gfxMaterial_GetCel(p.material, p.cel) : nullptr;
        tMaterialTexture* t = cel ? cel->texture : nullptr;
        uint32_t keep = t ? t->flags : 0;
        if (t) t->flags = texFlags & 1;
        family[slot](&p, cel, row);
        if (t) t->flags = keep;
    }
    gfxRender_options = saved;
    if (!canvas.guardsIntact()) abort();
    return 0;
}

} // namespace fillfuzz
