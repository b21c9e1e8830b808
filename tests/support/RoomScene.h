// The reference room of tools/datagen (dgScene) for drawing tests: its
// materials and colormap written by the project's writers and read back by
// the renderer's loaders, and its polygons clipped to a camera's view and
// projected into draw polygons the way the engine's drawers queue them (top
// and bottom vertex, minimum depth, winding by the projected outline).
// Header-only; the rasterizer tests, the benchmarks and the 3-D device path
// share it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Render/gfxCamera.h"
#include "Render/gfxClip.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxMaterial.h"
#include "dgScene.h"

// The room's materials and colormap, loaded from files written into `dir`.
// Needs the host services in place.
class RoomData {
public:
    explicit RoomData(const std::string& dir) {
        memset(&colormap_, 0, sizeof colormap_);
        if (!dg::writeRoomData(dir)) return;
        std::vector<dg::SampleFile> files = dg::roomMaterials();
        for (const dg::SampleFile& f : files) {
            tMaterial* m = gfxMaterial_Load((dir + "/" + f.path).c_str(), 0, 0);
            if (!m) return;
            materials_.push_back(m);
        }
        loaded_ = gfxColormap_Load((dir + "/" + dg::roomColormap().path).c_str(), &colormap_) &&
                  colormap_.colorTable16 && strcmp(colormap_.name, COLORMAP_GREYRAMP_NAME) != 0;
    }
    ~RoomData() {
        for (tMaterial* m : materials_) gfxMaterial_Free(m);
        gfxColormap_FreeEntry(&colormap_);
    }
    RoomData(const RoomData&) = delete;
    RoomData& operator=(const RoomData&) = delete;

    bool ok() const { return loaded_ && materials_.size() == dg::ROOM_MATERIAL_COUNT; }
    const std::vector<tMaterial*>& materials() const { return materials_; }
    tColormap* colormap() { return &colormap_; }
    const uint8_t* palette() const { return colormap_.palette; }

private:
    std::vector<tMaterial*> materials_;
    tColormap colormap_;
    bool loaded_ = false;
};

// The scene's polygons as draw polygons for the current camera (its canvas
// and frustum set), drawn with the materials by the scene's indices and the
// colormap; with `thingsLast` the hall's polygons come first and the
// things' after them. The arrays live as long as the object.
class ProjectedScene {
public:
    ProjectedScene(const dg::Scene& scene, RoomData& data, bool thingsLast = false)
        : ProjectedScene(scene, data.materials(), data.colormap(), thingsLast) {}
    ProjectedScene(const dg::Scene& scene, const std::vector<tMaterial*>& materials,
                   tColormap* colormap, bool thingsLast = false) {
        const tCamera* cam = gfxCamera_pCurCamera;
        size_t n = scene.polys.size();
        pos_.resize(n * GFXCLIP_MAX_VERTICES);
        tex_.resize(n * GFXCLIP_MAX_VERTICES);
        light_.resize(n * GFXCLIP_MAX_VERTICES);
        polys_.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const dg::ScenePoly& sp = scene.polys[i];
            tVector3* pos = &pos_[i * GFXCLIP_MAX_VERTICES];
            tVector2* tex = &tex_[i * GFXCLIP_MAX_VERTICES];
            float* light = &light_[i * GFXCLIP_MAX_VERTICES];
            uint32_t count = 0;
            for (const dg::SceneVertex& v : sp.verts) {
                if (count >= GFXCLIP_MAX_VERTICES) break;
                pos[count] = {v.x, v.y, v.z};
                tex[count] = {v.u, v.v};
                light[count] = v.light;
                ++count;
            }
            count = sp.geometry >= GEOMETRY_SOLID
                        ? gfxClip_PolyPerspTexLight(cam->frustum, pos, tex, light, count)
                        : gfxClip_PolyPersp(cam->frustum, pos, count);
            if (count < 3) continue;
            for (uint32_t k = 0; k < count; ++k) {
                tVector3 view = pos[k];
                cam->project(&pos[k], &view);
            }
            tDrawPoly p;
            memset(&p, 0, sizeof p);
            p.faceFlags = sp.faceFlags;
            p.geometryMode = sp.geometry;
            p.lightingMode = sp.lighting;
            p.textureMode = sp.texture;
            p.numVertices = count;
            p.vertices = pos;
            p.texVertices = tex;
            p.intensities = p.redIntensities = p.greenIntensities = p.blueIntensities = light;
            p.material = sp.material < (int)materials.size() ? materials[sp.material] : nullptr;
            p.cel = sp.cel;
            p.minLight = scene.ambient;
            p.faceLight = sp.faceLight;
            p.extraLight = sp.extraLight;
            p.colormap = colormap;
            if (!queue(&p)) continue;
            polys_.push_back(p);
            isThing_.push_back(sp.thing);
            (sp.thing ? things_ : world_)++;
        }
        if (thingsLast) {
            std::vector<tDrawPoly> polys;
            std::vector<float> faceLights;
            for (int pass = 0; pass < 2; ++pass)
                for (size_t i = 0; i < polys_.size(); ++i)
                    if (isThing_[i] == (pass == 1)) {
                        polys.push_back(polys_[i]);
                        faceLights.push_back(faceLights_[i]);
                    }
            polys_.swap(polys);
            faceLights_.swap(faceLights);
        }
        // The rasterizers turn light levels into rows in place; keep the
        // levels to start every drawing from them.
        levels_ = light_;
    }

    // Back to the light levels of the scene, for drawing again.
    void restoreLight() {
        light_ = levels_;
        for (tDrawPoly& p : polys_) p.faceLight = faceLights_[&p - polys_.data()];
    }

    // Queues every polygon into the draw list with the scene's light levels,
    // as the drawers do: copied into the pools at the slot NewPoly gives,
    // with the current colormap. The count queued (a full list flushes on
    // the way).
    uint32_t queueAll() {
        uint32_t queued = 0;
        for (const tDrawPoly& p : polys_) {
            tDrawPoly* d = gfxDrawList_NewPoly();
            if (!d) continue;
            const float* level = &levels_[(size_t)(p.intensities - light_.data())];
            for (uint32_t k = 0; k < p.numVertices; ++k) {
                d->vertices[k] = p.vertices[k];
                d->texVertices[k] = p.texVertices[k];
                d->intensities[k] = d->greenIntensities[k] = d->blueIntensities[k] = level[k];
            }
            d->faceFlags = p.faceFlags;
            d->geometryMode = p.geometryMode;
            d->lightingMode = p.lightingMode;
            d->textureMode = p.textureMode;
            d->drawFunc = nullptr;
            d->spanFunc = nullptr;
            d->material = p.material;
            d->cel = p.cel;
            d->minLight = p.minLight;
            d->faceLight = faceLights_[&p - polys_.data()];
            d->extraLight = p.extraLight;
            d->winding = p.winding;
            const uint32_t format = DRAWPOLY_FORMAT_POSITIONS | DRAWPOLY_FORMAT_TEXVERTICES |
                                    DRAWPOLY_FORMAT_INTENSITIES;
            queued += (uint32_t)gfxDrawList_AddPoly(0, p.numVertices, format);
        }
        return queued;
    }

    std::vector<tDrawPoly>& polys() { return polys_; }
    tDrawPoly* data() { return polys_.data(); }
    uint32_t count() const { return (uint32_t)polys_.size(); }
    int world() const { return world_; }
    int things() const { return things_; }

private:
    // What queueing does: top and bottom vertex, minimum depth, and no
    // polygon without width or height.
    bool queue(tDrawPoly* p) {
        float minX = p->vertices[0].x, maxX = minX, minY = p->vertices[0].y, maxY = minY;
        p->minDepth = p->vertices[0].z;
        double area = 0;
        for (uint32_t i = 0; i < p->numVertices; ++i) {
            const tVector3& v = p->vertices[i];
            if (v.y < p->vertices[p->topVertex].y) p->topVertex = i;
            if (v.y > p->vertices[p->bottomVertex].y) p->bottomVertex = i;
            minX = v.x < minX ? v.x : minX, maxX = v.x > maxX ? v.x : maxX;
            minY = v.y < minY ? v.y : minY, maxY = v.y > maxY ? v.y : maxY;
            if (v.z < p->minDepth) p->minDepth = v.z;
            const tVector3& w = p->vertices[i + 1 == p->numVertices ? 0 : i + 1];
            area += (double)v.x * w.y - (double)w.x * v.y;
        }
        // Seen from behind, the outline runs the other way round.
        p->winding = area > 0 ? 1 : 0;
        faceLights_.push_back(p->faceLight);
        if (!(minX < maxX && minY < maxY)) {
            faceLights_.pop_back();
            return false;
        }
        return true;
    }

    std::vector<tVector3> pos_;
    std::vector<tVector2> tex_;
    std::vector<float> light_, levels_, faceLights_;
    std::vector<tDrawPoly> polys_;
    std::vector<bool> isThing_; // in the order projected
    int world_ = 0, things_ = 0;
};
