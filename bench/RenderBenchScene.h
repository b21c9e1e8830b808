// The stage of the drawing benchmarks: the renderer opened for software
// drawing onto a 320 x 200 8-bit canvas (no pixels behind it), a 90-degree
// camera at the origin looking along +y, the grey-ramp colormap, a one-cel
// solid material, and a rasterizer record whose fillers only count.
#pragma once

#include <cstdint>

#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxRender.h"

namespace benchscene {

// Polygons the fillers were handed.
inline uint64_t drawn = 0;

inline void countFiller(tDrawPoly*, tMaterialCel*, float) {
    ++drawn;
}

struct Scene {
    tHostServices hs;
    tVBuffer buffer = {};
    tCanvas canvas = {};
    tCamera* camera = nullptr;
    tColormap colormap = {};
    tMaterialCel cel = {};
    tMaterial material = {};
    tRasterEntries counting = {};

    Scene() {
        stdHost_Initialize(&hs);
        stdPlatform_Startup(&hs);
        buffer.format.width = 320, buffer.format.height = 200;
        buffer.format.colorFormat.bpp = 8;
        gfxCanvas_Init(&canvas, 0, &buffer, nullptr, 0, 0, 0, 0, 6);
        camera = gfxCamera_New(90, 0, 1.0f / 64.0f, 64.0f, 1.0f);
        gfxCamera_SetCanvas(camera, &canvas);
        gfxCamera_SetCurrent(camera);
        gfxCamera_SetViewMatrix(&gfxMatrix_identity);
        gfxColormap_BuildDefault(&colormap);
        gfxColormap_SetCurrent(&colormap);
        material.numCels = 1;
        material.cels[0] = &cel;
        for (tFillerFunc& f : counting.direct) f = countFiller;
        for (tFillerFunc& f : counting.zbuffer) f = countFiller;
        gfxDrawList_SetRasterEntries(&counting);
        gfxRender_Startup(&hs);
        gfxRender_Open(0);
    }
};

inline Scene& scene() {
    static Scene s;
    return s;
}

} // namespace benchscene
