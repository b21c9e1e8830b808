// Draw polygons made by hand for rasterizer and draw list tests: canvas-space
// vertices with depth, texture vertices and light, and the solid materials
// they draw.
// Header-only.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "Render/gfxDrawList.h"
#include "Render/gfxMaterial.h"

// Queues a polygon into the draw list with every field set, so that nothing
// is left over from an earlier polygon of the slot: the corners as (x, y,
// depth), the texture vertices given (0 for those not given), no light, no
// own functions. The polygon, or null when the list refuses it.
inline tDrawPoly* testQueuePoly(const std::vector<tVector3>& corners, tMaterial* material,
                                int32_t cel, int32_t geometry, int32_t lighting, int32_t texture,
                                uint32_t faceFlags = 0, const std::vector<tVector2>& uvs = {}) {
    tDrawPoly* p = gfxDrawList_NewPoly();
    if (!p) return nullptr;
    for (size_t i = 0; i < corners.size(); ++i) {
        p->vertices[i] = corners[i];
        p->texVertices[i] = i < uvs.size() ? uvs[i] : tVector2{0.0f, 0.0f};
        p->redIntensities[i] = p->greenIntensities[i] = p->blueIntensities[i] = 0.0f;
    }
    p->faceFlags = faceFlags;
    p->geometryMode = geometry;
    p->lightingMode = lighting;
    p->textureMode = texture;
    p->drawFunc = nullptr;
    p->spanFunc = nullptr;
    p->material = material;
    p->cel = cel;
    p->minLight = p->faceLight = p->extraLight = 0.0f;
    p->winding = 0;
    const uint32_t format =
        DRAWPOLY_FORMAT_POSITIONS | DRAWPOLY_FORMAT_TEXVERTICES | DRAWPOLY_FORMAT_INTENSITIES;
    return gfxDrawList_AddPoly(0, (uint32_t)corners.size(), format) ? p : nullptr;
}

// One solid cel of a palette index per material, or several cels.
class TestMaterial {
public:
    explicit TestMaterial(std::initializer_list<uint32_t> colors) {
        memset(&mat_, 0, sizeof mat_);
        cels_.resize(colors.size());
        int i = 0;
        for (uint32_t c : colors) {
            memset(&cels_[i], 0, sizeof cels_[i]);
            cels_[i].color = c;
            mat_.cels[i] = &cels_[i];
            ++i;
        }
        mat_.numCels = (uint32_t)colors.size();
    }
    tMaterial* get() { return &mat_; }
    tMaterialCel* cel(int i) { return &cels_[i]; }

private:
    tMaterial mat_;
    std::vector<tMaterialCel> cels_;
};

// A material of one textured cel (and a solid second cel of colour 9): a
// texture of w x h texels (powers of two) and `levels` mip levels, each an
// 8-bit buffer whose stride is its width, texel (x, y) of level k given by
// `texel(k, x, y)`.
class TestTexture {
public:
    template <class F> TestTexture(int w, int h, int levels, bool key, F texel) {
        memset(&mat_, 0, sizeof mat_);
        memset(&tex_, 0, sizeof tex_);
        memset(cels_, 0, sizeof cels_);
        tex_.flags = key ? MATERIAL_TEXTURE_COLORKEY : 0;
        int shift = 0;
        while ((1 << shift) < w) ++shift;
        tex_.widthShift = (uint32_t)shift;
        tex_.uMask = (uint32_t)w - 1;
        tex_.vMask = (uint32_t)h - 1;
        tex_.numLevels = (uint32_t)levels;
        pixels_.resize(levels);
        for (int k = 0; k < levels; ++k) {
            int lw = w >> k, lh = h >> k;
            pixels_[k].resize((size_t)lw * lh);
            for (int y = 0; y < lh; ++y)
                for (int x = 0; x < lw; ++x) pixels_[k][(size_t)y * lw + x] = texel(k, x, y);
            tVBuffer& b = levelBuffers_[k];
            memset(&b, 0, sizeof b);
            b.lockCount = 1;
            b.format.width = lw;
            b.format.height = lh;
            b.format.strideBytes = lw;
            b.format.stridePixels = lw;
            b.format.size = lw * lh;
            b.format.colorFormat.bpp = 8;
            b.pixels = pixels_[k].data();
            tex_.levels[k] = &b;
        }
        cels_[0].flags = MATERIAL_CEL_TEXTURED;
        cels_[0].color = 8;
        cels_[0].texture = &tex_;
        cels_[1].color = 9;
        mat_.numCels = 2;
        mat_.cels[0] = &cels_[0];
        mat_.cels[1] = &cels_[1];
        mat_.type = MATERIAL_TEXTURED;
    }
    TestTexture(const TestTexture&) = delete;
    TestTexture& operator=(const TestTexture&) = delete;

    tMaterial* get() { return &mat_; }
    tMaterialTexture* texture() { return &tex_; }
    uint8_t texel(int level, int x, int y) const {
        return pixels_[level][(size_t)y * ((tex_.uMask + 1) >> level) + x];
    }

private:
    tMaterial mat_;
    tMaterialTexture tex_;
    tMaterialCel cels_[2];
    tVBuffer levelBuffers_[MATERIAL_MAX_LEVELS];
    std::vector<std::vector<uint8_t>> pixels_;
};

class TestPolys {
public:
    TestPolys() { polys_.reserve(8192); }

    struct Vertex {
        float x, y, z;
        float u = 0, v = 0;
        float light = 0;
    };

    // A polygon with the vertex order given; winding set when the vertices
    // run clockwise on the screen (x right, y down), so that it is drawn
    // whichever way round it was given. Geometry 3, lighting 0, the solid
    // colour `color` and the current colormap.
    tDrawPoly& add(std::initializer_list<Vertex> verts, uint32_t color = 1) {
        return add(std::vector<Vertex>(verts), color);
    }
    tDrawPoly& add(const std::vector<Vertex>& verts, uint32_t color = 1) {
        store_.emplace_back();
        Storage& s = store_.back();
        tDrawPoly p;
        memset(&p, 0, sizeof p);
        p.geometryMode = GEOMETRY_SOLID;
        p.lightingMode = LIGHTING_FULL;
        p.textureMode = TEXTURE_AFFINE;
        p.vertices = s.pos;
        p.texVertices = s.tex;
        p.intensities = p.redIntensities = s.light;
        p.greenIntensities = s.green;
        p.blueIntensities = s.blue;
        p.material = solid(color);
        p.colormap = colormap;
        p.orderKey = orderKey;
        uint32_t n = 0;
        for (const Vertex& v : verts) {
            if (n >= DRAWLIST_MAX_VERTICES) break;
            s.pos[n] = {v.x, v.y, v.z};
            s.tex[n] = {v.u, v.v};
            s.light[n] = v.light;
            ++n;
        }
        p.numVertices = n;
        finish(&p);
        polys_.push_back(p);
        return polys_.back();
    }

    // Top and bottom vertex, minimum depth and winding, as queueing sets them.
    static void finish(tDrawPoly* p) {
        p->topVertex = p->bottomVertex = 0;
        p->minDepth = p->numVertices ? p->vertices[0].z : 0.0f;
        double area = 0;
        for (uint32_t i = 0; i < p->numVertices; ++i) {
            const tVector3& v = p->vertices[i];
            if (v.y < p->vertices[p->topVertex].y) p->topVertex = i;
            if (v.y > p->vertices[p->bottomVertex].y) p->bottomVertex = i;
            if (v.z < p->minDepth) p->minDepth = v.z;
            const tVector3& w = p->vertices[i + 1 == p->numVertices ? 0 : i + 1];
            area += (double)v.x * w.y - (double)w.x * v.y;
        }
        p->winding = area > 0 ? 1 : 0;
    }

    tMaterial* solid(uint32_t color) {
        auto it = solids_.find(color);
        if (it != solids_.end()) return it->second->get();
        auto m = std::make_unique<TestMaterial>(std::initializer_list<uint32_t>{color});
        tMaterial* out = m->get();
        solids_[color] = std::move(m);
        return out;
    }

    std::vector<tDrawPoly>& polys() { return polys_; }
    tDrawPoly* data() { return polys_.data(); }
    uint32_t count() const { return (uint32_t)polys_.size(); }
    void clear() {
        polys_.clear();
        store_.clear();
    }

    tColormap* colormap = nullptr; // given to every polygon added after it is set
    uint32_t orderKey = 0;

private:
    struct Storage {
        tVector3 pos[DRAWLIST_MAX_VERTICES];
        tVector2 tex[DRAWLIST_MAX_VERTICES];
        float light[DRAWLIST_MAX_VERTICES];
        float green[DRAWLIST_MAX_VERTICES];
        float blue[DRAWLIST_MAX_VERTICES];
    };
    std::vector<tDrawPoly> polys_;
    std::deque<Storage> store_;
    std::map<uint32_t, std::unique_ptr<TestMaterial>> solids_;
};
