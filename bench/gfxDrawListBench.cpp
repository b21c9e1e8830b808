// The draw list's own cost: small polygons per second through NewPoly,
// AddPoly and Flush into a record whose fillers only count, in queue order
// and depth-sorted; the same polygons drawn by the real rasterizers into a
// 320 x 200 8-bit canvas, by each software path whose entries are
// registered; and particle squares per second for clouds of 256, through
// gfxParticle_Draw and the flush.
#include <cstring>
#include <string>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Raster/rastEntries.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxParticle.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"
#include "RenderBenchScene.h"
#include "TestCanvas.h"

namespace {

constexpr int kPolygons = 4000;

using benchscene::drawn;
using benchscene::scene;

// 4,000 solid 6-pixel triangles scattered over a 320 x 200 canvas, at
// depths that make the sort work.
void queueSmallPolygons() {
    for (int i = 0; i < kPolygons; ++i) {
        tDrawPoly* p = gfxDrawList_NewPoly();
        const float x = (float)((i * 37) % 310), y = (float)((i * 53) % 190);
        const float z = 1.0f + (float)((i * 7919) % 1000) * 0.01f;
        p->vertices[0] = {x, y, z};
        p->vertices[1] = {x + 4.0f, y + 1.0f, z};
        p->vertices[2] = {x + 1.0f, y + 4.0f, z};
        p->flags = 0;
        p->geometryMode = GEOMETRY_SOLID;
        p->lightingMode = LIGHTING_NONE;
        p->textureMode = TEXTURE_AFFINE;
        p->faceFlags = 0;
        p->material = &scene().material;
        p->cel = 0;
        p->minLight = p->faceLight = 0.0f;
        p->extraLight = 0.5f;
        p->winding = 0;
        gfxDrawList_AddPoly(0, 3, DRAWPOLY_FORMAT_POSITIONS);
    }
    gfxDrawList_Flush();
}

void BM_DrawListCounting(benchmark::State& state) {
    scene();
    gfxRender_SetSortMethod((int32_t)state.range(0));
    drawn = 0;
    for (auto _ : state) queueSmallPolygons();
    gfxRender_SetSortMethod(0);
    if (drawn != (uint64_t)state.iterations() * kPolygons) state.SkipWithError("polygons lost");
    state.SetItemsProcessed(state.iterations() * kPolygons);
    state.SetLabel(state.range(0) == RENDER_SORT_DEPTH ? "polygons/s, depth-sorted"
                                                       : "polygons/s, queue order");
}
BENCHMARK(BM_DrawListCounting)->Arg(0)->Arg(RENDER_SORT_DEPTH);

// Path 0: the z-buffered fillers, 1: the direct fillers, 2: the span buffer.
void BM_DrawListRasterizers(benchmark::State& state) {
    scene();
    static const char* names[] = {"z-buffered fillers", "direct fillers", "span buffer"};
    const int path = (int)state.range(0);
    const tRasterEntries* real = rastEntries_Get();
    const tFillerFunc* set = path == 0 ? real->zbuffer : path == 1 ? real->direct : nullptr;
    if (set && !set[FILLER_SOLID_FLAT]) {
        state.SkipWithError("those fillers are not registered");
        return;
    }
    TestCanvas canvas(320, 200, 8);
    canvas.setView(90.0f, 1.0f / 64.0f);
    gfxDrawList_SetRasterEntries(real);
    gfxRender_SetDrawPath(path == 2 ? RENDER_DRAWPATH_SPANBUFFER : RENDER_DRAWPATH_POLY);
    gfxRender_SetZMode(path == 0   ? RENDER_ZMODE_TEST
                       : path == 1 ? RENDER_ZMODE_NONE
                                   : RENDER_ZMODE_WRITE);
    for (auto _ : state) {
        canvas.clear(0, 0);
        queueSmallPolygons();
    }
    state.SetItemsProcessed(state.iterations() * kPolygons);
    state.SetLabel(std::string("polygons/s, ") + names[path]);
    gfxRender_SetDrawPath(RENDER_DRAWPATH_POLY);
    gfxRender_SetZMode(RENDER_ZMODE_NONE);
    gfxDrawList_SetRasterEntries(&scene().counting);
    gfxCamera_SetCurrent(scene().camera);
}
BENCHMARK(BM_DrawListRasterizers)->Arg(0)->Arg(1)->Arg(2);

void BM_ParticleSquares(benchmark::State& state) {
    scene();
    tParticleCloud* cloud = gfxParticle_New(256, 0.05f, &scene().material, 0, 1);
    for (int i = 0; i < 256; ++i) {
        cloud->positions[i] = {(float)(i % 16) * 0.1f - 0.8f, (float)(i % 7) * 0.05f,
                               (float)(i / 16) * 0.1f - 0.8f};
        cloud->cels[i] = 0;
    }
    cloud->radius = 1.5f;
    tRenderThing thing;
    gfxThing_Init(&thing, nullptr);
    gfxThing_SetParticles(&thing, cloud);
    tMatrix34 placement = gfxMatrix_identity;
    placement.pos = {0.0f, 5.0f, 0.0f};
    drawn = 0;
    for (auto _ : state) {
        gfxThing_Draw(&thing, &placement);
        gfxDrawList_Flush();
    }
    if (drawn != (uint64_t)state.iterations() * 256) state.SkipWithError("squares lost");
    state.SetItemsProcessed(state.iterations() * 256);
    state.SetLabel("squares/s");
    gfxParticle_Free(cloud);
}
BENCHMARK(BM_ParticleSquares);

} // namespace
