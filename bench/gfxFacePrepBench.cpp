// Face preparation and frustum clipping: polygons per second for textured,
// per-vertex lit faces of 3, 8 and 24 vertices, wholly inside the view and
// cut by one, two and three planes.
#include <cmath>
#include <vector>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxClip.h"
#include "Render/gfxFacePrep.h"

namespace {

struct Scene {
    tHostServices hs;
    tCanvas canvas = {};
    tCamera* camera = nullptr;

    Scene() {
        stdHost_Initialize(&hs);
        stdPlatform_Startup(&hs);
        canvas.x2 = 319, canvas.y2 = 199, canvas.centerX = 160, canvas.centerY = 100;
        camera = gfxCamera_New(90, 0, 1.0f, 64.0f, 1.0f);
        gfxCamera_SetCanvas(camera, &canvas);
        gfxCamera_SetCurrent(camera);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// A regular polygon lying flat (constant z) so that it spans depths, placed
// so that it crosses the wanted planes of a 90-degree view: none; left;
// left and top; left, top and near.
struct Face {
    std::vector<tVector3> positions;
    std::vector<tVector2> tex;
    std::vector<float> light;
    std::vector<int32_t> indices;
};

Face makeFace(int n, int planes) {
    static const float centres[4][3] = {{0, 10, 0}, {-8, 10, 0}, {-8, 10, 6}, {-1.2f, 1.6f, 1.2f}};
    const float* c = centres[planes];
    Face f;
    for (int i = 0; i < n; ++i) {
        double a = 2 * 3.14159265358979 * i / n;
        f.positions.push_back(
            {c[0] + (float)(3 * std::cos(a)), c[1] + (float)(3 * std::sin(a)), c[2]});
        f.tex.push_back({(float)std::cos(a), (float)std::sin(a)});
        f.light.push_back(0.5f + 0.4f * (float)std::sin(3 * a));
        f.indices.push_back(i);
    }
    return f;
}

void BM_PrepareAndClip(benchmark::State& state) {
    Scene& s = scene();
    int n = (int)state.range(0), planes = (int)state.range(1);
    Face face = makeFace(n, planes);
    tVertexList src = {};
    src.count = (uint32_t)n;
    src.vertexIndices = face.indices.data();
    src.texVertexIndices = face.indices.data();
    src.positions = face.positions.data();
    src.texVertices = face.tex.data();
    src.intensities = face.light.data();

    tVector3 pos[GFXCLIP_MAX_VERTICES];
    tVector2 tex[GFXCLIP_MAX_VERTICES];
    float light[GFXCLIP_MAX_VERTICES];
    tVertexList dst = {};
    dst.positions = pos, dst.texVertices = tex, dst.intensities = light;

    // Check once that the face meets the planes it is meant to.
    gfxFacePrep_ClipPoly(s.camera->frustum, 4, 3, 0, &src, &dst, 0, 0);
    int cut = __builtin_popcount(gfxClip_clipFlags & 0x3F);
    if (cut != planes || dst.count < 3) {
        state.SkipWithError("the face does not meet the planes it should");
        return;
    }

    constexpr int kBatch = 256;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            gfxFacePrep_ClipPoly(s.camera->frustum, 4, 3, 0, &src, &dst, 0.25f, 0.5f);
            benchmark::DoNotOptimize(dst.count);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["outVerts"] = dst.count;
}

BENCHMARK(BM_PrepareAndClip)
    ->ArgNames({"verts", "planes"})
    ->ArgsProduct({{3, 8, 24}, {0, 1, 2, 3}});

} // namespace
