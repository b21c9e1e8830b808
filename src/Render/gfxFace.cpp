#include "Render/gfxFace.h"

#include "General/stdPlatform.h"
#include "Render/gfxMaterial.h"

tFace* gfxFace_New() {
    auto* face = static_cast<tFace*>(stdPlatform_pHS->memAlloc(sizeof(tFace)));
    if (!face) return nullptr;
    // A new face has no modes to keep.
    face->geometryMode = face->lightingMode = face->textureMode = 0;
    gfxFace_Init(face);
    return face;
}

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
    face->vertexIndices = nullptr;
    face->texVertexIndices = nullptr;
}

void gfxFace_Free(tFace* face) {
    if (!face) return;
    gfxFace_FreeEntry(face);
    stdPlatform_pHS->memFree(face);
}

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
