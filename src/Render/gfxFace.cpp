/*
 * Builds, draws and releases single polygon records. A new face starts with its modes at 0; modes
 * and material have to be set before gfxFace_BuildQuad, which decides from them which index arrays
 * to allocate. gfxFace_DrawQuad then gathers the four corners through the face preparation
 * functions, projects them with the current camera and queues the result in the draw list. The
 * index arrays belong to the face and go back to the host allocator with it.
 */
#include "Render/gfxFace.h"

#include "General/stdPlatform.h"
#include "Render/gfxCamera.h"
#include "Render/gfxClip.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxFacePrep.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"

namespace {

int32_t least(int32_t a, int32_t b, int32_t c) {
    int32_t m = a < b ? a : b;
    return m < c ? m : c;
}

} // namespace

tFace* gfxFace_New() {
    auto* face = static_cast<tFace*>(stdPlatform_pHS->memAlloc(sizeof(tFace)));
    if (!face) return nullptr;
    // A new face has no modes to keep.
    face->geometryMode = face->lightingMode = face->textureMode = 0;
    gfxFace_Init(face);
    return face;
}

// Drops both array pointers without freeing them, so a face that already owns arrays must go
// through gfxFace_FreeEntry first.
int gfxFace_Init(tFace* face) {
    face->index = 0;
    face->flags = 0;
    face->numVertices = 0;
    face->vertexIndices = nullptr;
    face->texVertexIndices = nullptr;
    face->material = nullptr;
    face->cel = -1;
    face->texOffset = {0.0f, 0.0f};
    face->extraLight = 0.0f;
    face->normal = {0.0f, 0.0f, 0.0f};
    return 1;
}

void gfxFace_FreeEntry(tFace* face) {
    tHostServices* hs = stdPlatform_pHS;
    if (face->vertexIndices) hs->memFree(face->vertexIndices);
    if (face->texVertexIndices) hs->memFree(face->texVertexIndices);
    // With the pointers cleared, a second call or a later gfxFace_Free finds nothing left to
    // release.
    face->vertexIndices = nullptr;
    face->texVertexIndices = nullptr;
}

void gfxFace_Free(tFace* face) {
    if (!face) return;
    gfxFace_FreeEntry(face);
    stdPlatform_pHS->memFree(face);
}

// Expects a face without index arrays, since the old pointers are overwritten. If the second
// allocation fails, the first array stays with the face until gfxFace_FreeEntry releases it.
int gfxFace_BuildQuad(tFace* face, const tMaterialTexture** texture) {
    tHostServices* hs = stdPlatform_pHS;
    *texture = nullptr;
    face->numVertices = 4;
    face->vertexIndices = static_cast<int32_t*>(hs->memAlloc(sizeof(int32_t) * 4));
    if (!face->vertexIndices) return 0;
    for (int32_t i = 0; i < 4; ++i) face->vertexIndices[i] = i;
    if (face->geometryMode <= 3) return 1;
    const tMaterial* material = face->material;
    const tMaterialCel* cel = material && material->numCels ? material->cels[0] : nullptr;
    // Texture vertices are laid on the first cel's texture; without one the
    // face can only be drawn in its colour.
    if (!cel || !cel->texture || !cel->texture->numLevels) {
        face->geometryMode = 3;
        return 1;
    }
    face->texVertexIndices = static_cast<int32_t*>(hs->memAlloc(sizeof(int32_t) * 4));
    if (!face->texVertexIndices) return 0;
    for (int32_t i = 0; i < 4; ++i) face->texVertexIndices[i] = i;
    *texture = cel->texture;
    return 1;
}

int gfxFace_DrawQuad(const tRenderThing* thing, const tFace* face, const tVector3* corners,
                     const tVector2* texVertices, int wholeInside) {
    const tCamera* camera = gfxCamera_pCurCamera;
    if (!camera) return 0;
    tDrawPoly* poly = gfxDrawList_NewPoly();
    if (!poly) return 0;
    const tRenderOptions& o = gfxRender_options;
    const bool minLightOn = (o.options & RENDER_OPT_MINLIGHT) != 0;
    // The most restrictive limit wins: a thing at 4, a render maximum of 3 and a face at 4 give
    // geometry 3.
    const int32_t geometry = least(thing->drawGeometryMode, o.maxGeometryMode, face->geometryMode);
    int32_t lighting = minLightOn && camera->ambientLight >= 1.0f
                           ? LIGHTING_FULL
                           : least(thing->drawLightingMode, o.maxLightingMode, face->lightingMode);
    const int32_t texture = least(thing->drawTextureMode, o.maxTextureMode, face->textureMode);

    // Sprites and beams receive no light from the camera's lights.
    static float noLight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    tVertexList src = {};
    src.count = 4;
    src.vertexIndices = face->vertexIndices;
    src.texVertexIndices = face->texVertexIndices;
    // The casts only satisfy the non-const members of tVertexList; the preparation reads the
    // source arrays and writes to dst alone.
    src.positions = const_cast<tVector3*>(corners);
    src.texVertices = const_cast<tVector2*>(texVertices);
    // Intensities are looked up by vertex index, and a quad's indices are 0..3, so four zeros
    // cover each lookup.
    src.intensities = noLight;
    tVector3 view[GFXCLIP_MAX_VERTICES];
    tVertexList dst = {};
    // Positions go to a local array because they are still in view space; projectList turns them
    // into the polygon's own vertices. Texture vertices and intensities are written straight into
    // the polygon.
    dst.positions = view;
    dst.texVertices = poly->texVertices;
    dst.intensities = poly->intensities;
    if (wholeInside)
        gfxFacePrep_CopyPoly(geometry, lighting, texture, &src, &dst, face->texOffset.x,
                             face->texOffset.y);
    else
        gfxFacePrep_ClipPoly(camera->frustum, geometry, lighting, texture, &src, &dst,
                             face->texOffset.x, face->texOffset.y);
    // Clipping can leave nothing of the quad, and an unsupported pair of modes yields a count of
    // 0; fewer than three vertices enclose no area.
    if (dst.count < 3) return 0;
    camera->projectList(poly->vertices, view, dst.count);

    poly->minLight = minLightOn ? camera->ambientLight : 0.0f;
    poly->faceLight = 0.0f;
    // The simplified mode replaces the requested one before the format is built, so intensities
    // are announced only when the final mode still uses them.
    lighting = gfxDrawList_SimplifyLight(poly, lighting, dst.count);
    poly->geometryMode = geometry;
    poly->lightingMode = lighting;
    poly->textureMode = texture;
    poly->drawFunc = nullptr;
    poly->spanFunc = nullptr;
    poly->winding = 0;
    poly->cel = thing->cel;
    poly->faceFlags = face->flags;
    poly->extraLight = face->extraLight;
    poly->material = face->material;
    uint32_t format = geometry < GEOMETRY_TEXTURE
                          ? DRAWPOLY_FORMAT_POSITIONS
                          : DRAWPOLY_FORMAT_POSITIONS | DRAWPOLY_FORMAT_TEXVERTICES;
    if (lighting >= LIGHTING_GOURAUD) format |= DRAWPOLY_FORMAT_INTENSITIES;
    return gfxDrawList_AddPoly(0, dst.count, format);
}
