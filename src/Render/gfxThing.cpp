/*
 * Ties an owner's record to the one object it shows and sends each draw request to the drawer for
 * that kind. A thing starts empty, a setter then stores the type together with the matching
 * pointer, and gfxThing_Draw switches on that type. Only a model needs storage of its own, three
 * arrays with an entry per node, which are released while the type still says model. The objects
 * shown are borrowed and are not freed here.
 */
#include "Render/gfxThing.h"

#include <cstring>

#include "General/stdPlatform.h"
#include "Render/gfxModel.h"
#include "Render/gfxParticle.h"
#include "Render/gfxPolyline.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxRender.h"
#include "Render/gfxSprite.h"

tRenderThing* gfxThing_New(void* owner) {
    auto* thing = static_cast<tRenderThing*>(stdPlatform_pHS->memAlloc(sizeof(tRenderThing)));
    if (!thing) return nullptr;
    gfxThing_Init(thing, owner);
    return thing;
}

// Overwrites every pointer without freeing it, so it is meant for a fresh record, or for one
// already emptied by gfxThing_FreeEntry.
int gfxThing_Init(tRenderThing* thing, void* owner) {
    thing->type = RENDERTHING_NONE;
    thing->shown.any = nullptr;
    thing->puppet = nullptr;
    thing->freeze = 0;
    thing->frameStamp = 0;
    thing->nodeMatrices = nullptr;
    thing->nodeRotations = nullptr;
    thing->nodeHidden = nullptr;
    thing->cel = -1;
    thing->geoset = -1;
    // Textured and Gouraud are the highest named modes, and 2 lies above the highest named texture
    // mode, so a new thing sets no limit of its own below the renderer's maxima.
    thing->geometryMode = thing->drawGeometryMode = 4;
    thing->lightingMode = thing->drawLightingMode = 3;
    thing->textureMode = thing->drawTextureMode = 2;
    thing->clipState = 0;
    thing->owner = owner;
    return 1;
}

void gfxThing_FreeEntry(tRenderThing* thing) {
    tHostServices* hs = stdPlatform_pHS;
    // The type decides whether the arrays are looked at, so this must run before another setter
    // replaces a model.
    if (thing->type == RENDERTHING_MODEL) {
        if (thing->nodeMatrices) hs->memFree(thing->nodeMatrices);
        if (thing->nodeRotations) hs->memFree(thing->nodeRotations);
        if (thing->nodeHidden) hs->memFree(thing->nodeHidden);
        thing->nodeMatrices = nullptr;
        thing->nodeRotations = nullptr;
        thing->nodeHidden = nullptr;
    }
    // The puppet is released whatever the type, unlike the node arrays.
    gfxPuppet_FreeMem(thing->puppet);
    thing->puppet = nullptr;
}

void gfxThing_Free(tRenderThing* thing) {
    if (!thing) return;
    gfxThing_FreeEntry(thing);
    stdPlatform_pHS->memFree(thing);
}

int gfxThing_SetModel(tRenderThing* thing, tModel* model) {
    // The type is stored before anything is allocated, so that gfxThing_FreeEntry also finds the
    // arrays of a set-up that stopped halfway.
    thing->type = RENDERTHING_MODEL;
    thing->shown.model = model;
    thing->geoset = -1;
    // The new model's matrices are built at their first use, even within the
    // frame that built an earlier model's.
    thing->frameStamp = gfxRender_GetFrameNumber() - 1;
    // A set-up that fails halfway keeps what it allocated for FreeEntry; the
    // model is not drawn until all three arrays exist.
    tHostServices* hs = stdPlatform_pHS;
    // A model without nodes still gets one entry per array, so the size asked for is never zero
    // and a null result can only mean failure.
    const size_t n = model->numNodes ? model->numNodes : 1;
    thing->nodeMatrices = static_cast<tMatrix34*>(hs->memAlloc(sizeof(tMatrix34) * n));
    if (!thing->nodeMatrices) return 0;
    memset(thing->nodeMatrices, 0, sizeof(tMatrix34) * n);
    thing->nodeRotations = static_cast<tVector3*>(hs->memAlloc(sizeof(tVector3) * n));
    if (!thing->nodeRotations) return 0;
    // Zero angles mean that no node has an extra turn until someone writes one.
    memset(thing->nodeRotations, 0, sizeof(tVector3) * n);
    thing->nodeHidden = static_cast<uint32_t*>(hs->memAlloc(sizeof(uint32_t) * n));
    if (!thing->nodeHidden) return 0;
    // Zero means shown, so every node starts visible.
    memset(thing->nodeHidden, 0, sizeof(uint32_t) * n);
    // The base matrices depend on the model alone, so things that share it
    // write the same values.
    for (uint32_t i = 0; i < model->numNodes; ++i) {
        // A reference, so the matrix is written into the shared model and not into a copy. The
        // loop runs to the real node count, so an empty model has no node touched.
        tModelNode& node = model->nodes[i];
        gfxMatrix_BuildAnglesPos(&node.baseMatrix, &node.rot, &node.pos);
    }
    return 1;
}

// Like the setters below, this replaces the type and pointer but frees nothing and leaves the node
// arrays and puppet as they were.
int gfxThing_SetCamera(tRenderThing* thing, tCamera* camera) {
    thing->type = RENDERTHING_CAMERA;
    thing->shown.camera = camera;
    return 1;
}

int gfxThing_SetReserved(tRenderThing* thing, void* shown) {
    thing->type = RENDERTHING_RESERVED;
    thing->shown.any = shown;
    return 1;
}

int gfxThing_SetSprite(tRenderThing* thing, tSprite* sprite) {
    thing->type = RENDERTHING_SPRITE;
    thing->shown.sprite = sprite;
    // Drops a cel chosen for whatever was shown before, which might not exist in this sprite's
    // material.
    thing->cel = -1;
    return 1;
}

int gfxThing_SetParticles(tRenderThing* thing, tParticleCloud* cloud) {
    thing->type = RENDERTHING_PARTICLES;
    thing->shown.cloud = cloud;
    return 1;
}

int gfxThing_SetPolyline(tRenderThing* thing, tPolyline* polyline) {
    thing->type = RENDERTHING_POLYLINE;
    thing->shown.polyline = polyline;
    thing->cel = -1;
    return 1;
}

int gfxThing_Draw(tRenderThing* thing, const tMatrix34* placement) {
    // Tested before the type, so a maximum of none stops every kind of thing without entering its
    // drawer.
    if (gfxRender_options.maxGeometryMode == GEOMETRY_NONE) return 0;
    switch (thing->type) {
    case RENDERTHING_MODEL:
        return gfxModel_Draw(thing, placement);
    case RENDERTHING_SPRITE:
        return gfxSprite_Draw(thing, placement);
    case RENDERTHING_PARTICLES:
        return gfxParticle_Draw(thing, placement);
    case RENDERTHING_POLYLINE:
        return gfxPolyline_Draw(thing, placement);
    default: // cameras and the reserved kind are never drawn
        return 0;
    }
}
