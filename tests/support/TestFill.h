// The per-polygon dispatch of the draw list as the filler tests and
// benchmarks need it: a polygon's modes capped, its cel chosen, its light
// turned into colormap rows and its filler slot picked by geometry,
// lighting, mapping, colour key and translucency. Header-only.
#pragma once

#include <string>

#include "Render/gfxDrawList.h"
#include "Render/gfxFace.h"

// The slot of the filler that draws the polygon, with its cel and light
// row; -1 when it draws nothing.
inline int testFillerSlot(tDrawPoly* p, tMaterialCel** cel, float* light) {
    tDrawModes m = gfxDrawList_CapModes(p);
    *cel = nullptr;
    *light = 0.0f;
    if (m.geometry <= GEOMETRY_NONE || m.geometry > GEOMETRY_TEXTURE) return -1;
    *cel = gfxDrawList_GetCel(p, &m);
    if (!*cel) return -1; // no material: nothing to draw with
    if (m.geometry == GEOMETRY_VERTEX || m.geometry == GEOMETRY_WIREFRAME)
        return m.lighting >= 0 && m.lighting <= 4
                   ? (m.geometry == GEOMETRY_VERTEX ? FILLER_POINTS : FILLER_WIRE)
                   : -1;
    if (m.lighting < 0 || m.lighting > LIGHTING_GOURAUD) return -1;
    if (m.geometry == GEOMETRY_TEXTURE && (m.texture < 0 || m.texture > 1)) return -1;
    *light = gfxDrawList_PrepareLight(p, m.lighting);
    const int light3 = m.lighting == LIGHTING_FULL ? 0 : m.lighting == LIGHTING_GOURAUD ? 2 : 1;
    const int trans = (p->faceFlags & FACE_FLAG_TRANSLUCENT) ? 1 : 0;
    if (m.geometry == GEOMETRY_SOLID) return FILLER_SOLID + 2 * light3 + trans;
    const int key =
        ((*cel)->texture && ((*cel)->texture->flags & MATERIAL_TEXTURE_COLORKEY)) ? 1 : 0;
    return FILLER_AFFINE + 12 * m.texture + 4 * light3 + 2 * key + trans;
}

// Draws the polygons through one family's fillers (the draw list's
// `direct` or `zbuffer` slots), in order.
inline void testFillPolys(const tFillerFunc* family, tDrawPoly* polys, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        tMaterialCel* cel;
        float light;
        int slot = testFillerSlot(&polys[i], &cel, &light);
        if (slot >= 0 && family[slot]) family[slot](&polys[i], cel, light);
    }
}

// A filler slot's name without its family.
inline std::string testSlotName(int slot) {
    static const char* const kVariants[4] = {"", "Trans", "Key", "KeyTrans"};
    static const char* const kLights[3] = {"", "Flat", "Gouraud"};
    if (slot == FILLER_POINTS) return "Points";
    if (slot == FILLER_WIRE) return "Wire";
    if (slot < FILLER_AFFINE) {
        int k = slot - FILLER_SOLID;
        return std::string("Solid") + kLights[k / 2] + kVariants[k % 2];
    }
    int k = slot - FILLER_AFFINE;
    return std::string(k >= 12 ? "Persp" : "Affine") + kLights[(k % 12) / 4] + kVariants[k % 4];
}
