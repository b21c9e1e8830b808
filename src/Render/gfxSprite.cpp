/*
 * Builds a view-facing rectangle as one four-cornered face and queues it for drawing. Creation
 * loads the material, has the face quad built and, when the first cel has a texture, adds four
 * texture vertices; any failure undoes the earlier steps. Drawing moves the owner's position into
 * view space, rejects it by its clip state, and lays the corners out there in the same order as
 * the texture vertices. The sizes, halves and radius worked out at creation are what drawing reads
 * later.
 */
#include "Render/gfxSprite.h"

#include <cmath>
#include <cstring>

#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Render/gfxCamera.h"
#include "Render/gfxClip.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"

tSprite* gfxSprite_New(int32_t type, const char* name, const char* materialName, float width,
                       float height, int32_t geometryMode, int32_t lightingMode,
                       int32_t textureMode, float extraLight, const tVector3* offset) {
    auto* sprite = static_cast<tSprite*>(stdPlatform_pHS->memAlloc(sizeof(tSprite)));
    if (!sprite) return nullptr;
    // With the record zeroed, a null name leaves the sprite with an empty name, since the set-up
    // then skips that field.
    memset(sprite, 0, sizeof *sprite);
    if (!gfxSprite_Init(sprite, name, type, materialName, width, height, geometryMode, lightingMode,
                        textureMode, extraLight, offset)) {
        // The failed set-up has already released the texture vertices and face arrays, so only the
        // record itself is left to free.
        stdPlatform_pHS->memFree(sprite);
        return nullptr;
    }
    return sprite;
}

int gfxSprite_Init(tSprite* sprite, const char* name, int32_t type, const char* materialName,
                   float width, float height, int32_t geometryMode, int32_t lightingMode,
                   int32_t textureMode, float extraLight, const tVector3* offset) {
    if (name) stdString_Format(sprite->name, sizeof sprite->name, "%s", name);
    sprite->type = type;
    sprite->width = width;
    sprite->height = height;
    sprite->offset = *offset;
    // Cleared before the first step that can fail, because gfxSprite_FreeEntry frees any pointer
    // it finds here and the caller's record need not be zeroed.
    sprite->texVertices = nullptr;
    tFace* face = &sprite->face;
    gfxFace_Init(face);
    face->flags = FACE_FLAG_TWOSIDED;
    face->geometryMode = geometryMode;
    face->lightingMode = lightingMode;
    face->textureMode = textureMode;
    face->extraLight = extraLight;
    face->material = gfxMaterial_Load(materialName, 0, 0);
    if (!face->material) return 0;
    const tMaterialTexture* texture;
    // The quad builder is handed only the face, so the modes and the material have to be stored in
    // it first. It reports the texture through the second argument, null when there is none.
    if (!gfxFace_BuildQuad(face, &texture)) {
        gfxSprite_FreeEntry(sprite);
        return 0;
    }
    if (texture) {
        sprite->texVertices =
            static_cast<tVector2*>(stdPlatform_pHS->memAlloc(sizeof(tVector2) * 4));
        if (!sprite->texVertices) {
            gfxSprite_FreeEntry(sprite);
            return 0;
        }
        // Half a texel in from each edge, so that no corner samples the
        // texel beyond and wraps to the far side.
        float w = (float)texture->levels[0]->format.width;
        float h = (float)texture->levels[0]->format.height;
        // The order is bottom left, bottom right, top right, top left, with texture rows counted
        // downwards. A 64 by 32 texture gives (0.5, 31.5), (63.5, 31.5), (63.5, 0.5) and (0.5,
        // 0.5).
        sprite->texVertices[0] = {0.5f, h - 0.5f};
        sprite->texVertices[1] = {w - 0.5f, h - 0.5f};
        sprite->texVertices[2] = {w - 0.5f, 0.5f};
        sprite->texVertices[3] = {0.5f, 0.5f};
    }
    sprite->halfWidth = width * 0.5f;
    sprite->halfHeight = height * 0.5f;
    // Half the diagonal: a sprite 6 wide and 8 high has halves 3 and 4 and so a radius of 5.
    sprite->radius =
        std::sqrt(sprite->halfWidth * sprite->halfWidth + sprite->halfHeight * sprite->halfHeight);
    return 1;
}

// The material is not released here. Clearing the texture pointer lets a second call pass over it.
void gfxSprite_FreeEntry(tSprite* sprite) {
    if (sprite->texVertices) stdPlatform_pHS->memFree(sprite->texVertices);
    sprite->texVertices = nullptr;
    gfxFace_FreeEntry(&sprite->face);
}

void gfxSprite_Free(tSprite* sprite) {
    if (!sprite) return;
    gfxSprite_FreeEntry(sprite);
    stdPlatform_pHS->memFree(sprite);
}

int gfxSprite_Draw(tRenderThing* thing, const tMatrix34* placement) {
    const tCamera* camera = gfxCamera_pCurCamera;
    const tSprite* sprite = thing->shown.sprite;
    if (!camera || !sprite) return 0;
    tVector3 c;
    gfxMatrix_TransformPoint(&c, &placement->pos, &camera->viewMatrix);
    // Either the sphere is tested here, in view space, or the result the owner stored in the thing
    // is taken as it stands.
    uint32_t clip = (gfxRender_options.modelOptions & RENDER_MODELOPT_THINGSPHERE)
                        ? (uint32_t)gfxClip_SphereInFrustum(camera->frustum, &c, sprite->radius)
                        : thing->clipState;
    if (clip == CLIP_OUTSIDE) return 0;
    // Parallel to the view plane, so the owner's orientation plays no part.
    const float y = c.y + sprite->offset.y;
    // With a view-space centre of (10, 50, 0), an offset of (0, -2, 4) and halves 3 and 4, the
    // sprite spans x 7 to 13 and z 0 to 8 at the single depth 48.
    const float x1 = c.x + sprite->offset.x - sprite->halfWidth;
    const float x2 = c.x + sprite->offset.x + sprite->halfWidth;
    const float z1 = c.z + sprite->offset.z - sprite->halfHeight;
    const float z2 = c.z + sprite->offset.z + sprite->halfHeight;
    const tVector3 corners[4] = {{x1, y, z1}, {x2, y, z1}, {x2, y, z2}, {x1, y, z2}};
    // The texture vertices are null for an untextured sprite. The last argument tells the quad
    // drawer whether the sprite lies wholly inside the frustum.
    return gfxFace_DrawQuad(thing, &sprite->face, corners, sprite->texVertices,
                            clip == CLIP_INSIDE);
}
