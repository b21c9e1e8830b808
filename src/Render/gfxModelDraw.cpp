// Drawing a model for a render thing: node by node, mesh by mesh, face by
// face into the draw list.
#include <cmath>

#include "Render/gfxCamera.h"
#include "Render/gfxClip.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxFacePrep.h"
#include "Render/gfxLight.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"

namespace {

// Per-vertex light that differs from the first vertex's by no more than
// this is drawn as one level.
constexpr float kEvenLight = 1.0f / 64.0f;

// What drawing the current model shares between its steps: one model is
// drawn at a time.
struct Scratch {
    tRenderThing* thing;
    tModel* model;
    uint32_t geoset;
    // The mode fields are compared as plain numbers throughout, so a lower value is always the
    // cheaper or more limited way to draw.
    tDrawModes modes; // the model's, capped by the maxima
    // The model's lights, taken from the camera's list.
    uint32_t numLights;
    // Filled from the camera's list without a bounds check, so the camera must never hold more
    // than GFXCAMERA_MAX_LIGHTS. The mesh arrays below hold a subset of these and need no larger
    // size.
    tLight* lights[GFXCAMERA_MAX_LIGHTS];
    tVector3 lightPositions[GFXCAMERA_MAX_LIGHTS]; // world
    // The current mesh's lights, in mesh space.
    uint32_t numMeshLights;
    tLight* meshLights[GFXCAMERA_MAX_LIGHTS];
    tVector3 meshLightPositions[GFXCAMERA_MAX_LIGHTS];
    tVector3 meshSpotDirs[GFXCAMERA_MAX_LIGHTS]; // negated spot axes
    // The current mesh, its vertices in view space, its modes and clipping.
    tModelMesh* mesh;
    // Indexed by the face's vertex indices, just like the mesh's own vertices. The fixed size
    // relies on no mesh having more than MODEL_MAX_VERTICES.
    tVector3 viewVertices[MODEL_MAX_VERTICES];
    tDrawModes meshModes;
    bool clip;
};
// Valid only while gfxModel_Draw runs. It sets the model part, gfxModel_DrawMesh sets the mesh
// part, and gfxModel_DrawFace reads both, so the steps cannot be called on their own.
Scratch g_draw;
uint32_t g_numDrawn = 0; // models drawn this frame

int32_t lesser(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// The mesh index is checked against the drawn geoset, since geosets may differ in mesh count. A
// node whose index is -1 or too high for this geoset simply has no mesh.
tModelMesh* meshOf(const tModelNode* node) {
    const tModelGeoset& g = g_draw.model->geosets[g_draw.geoset];
    if (node->meshIndex < 0 || (uint32_t)node->meshIndex >= g.numMeshes) return nullptr;
    return &g.meshes[node->meshIndex];
}

// The light simplification: a polygon whose light is even is drawn with a
// cheaper lighting mode. Full minimum light comes first, whatever the mode;
// then vertex light within 1/64 of the first vertex's counts as even here
// (the draw list's own rule takes only equal levels), unless the colour
// vertex light is on.
int32_t simplifyLight(tDrawPoly* poly, int32_t lighting, uint32_t count) {
    if (poly->minLight >= 1.0f) {
        // Returning here skips the vertex light altogether, because no light could raise a polygon
        // that is already at full level. Under a colormap other than the palette's, it is drawn as
        // diffuse with a face light of 1.
        if (gfxColormap_pCurColormap == gfxColormap_pPalColormap) return LIGHTING_FULL;
        poly->faceLight = 1.0f;
        return LIGHTING_DIFFUSE;
    }
    if (lighting == LIGHTING_GOURAUD) {
        if (gfxRender_options.vertexLightOption) return lighting;
        // Each vertex is compared with the first, not with its neighbour. With first = 0.50,
        // levels 0.49 and 0.51 both pass (0.01 is below 0.015625) although they differ by 0.02
        // from each other; 0.52 keeps the polygon Gouraud.
        const float first = poly->intensities[0];
        for (uint32_t i = 1; i < count; ++i)
            if (std::fabs(poly->intensities[i] - first) > kEvenLight) return lighting;
        // Levelled to exactly equal values, because the draw list's rule called below accepts
        // nothing less.
        for (uint32_t i = 1; i < count; ++i) poly->intensities[i] = first;
    }
    return gfxDrawList_SimplifyLight(poly, lighting, count);
}

} // namespace

// Clips or copies the face in view space, lights it in mesh space, projects it, then hands it to
// the draw list. An early return leaves the polygon record without adding it.
void gfxModel_DrawFace(tFace* face, int backSide) {
    tDrawPoly* poly = gfxDrawList_NewPoly();
    if (!poly) return;
    tModelMesh* mesh = g_draw.mesh;
    const tCamera* cam = gfxCamera_pCurCamera;
    // A face may lower the mesh's mode but never raise it.
    int32_t geometry = lesser(g_draw.meshModes.geometry, face->geometryMode);
    int32_t lighting = lesser(g_draw.meshModes.lighting, face->lightingMode);
    if (face->flags & FACE_FLAG_LIGHTCAP) lighting = LIGHTING_NONE;
    int32_t texture = lesser(face->textureMode, g_draw.meshModes.texture);

    tVertexList src = {};
    src.count = face->numVertices;
    src.vertexIndices = face->vertexIndices;
    src.texVertexIndices = face->texVertexIndices;
    // View-space positions, because the camera frustum is given to the clipper in that space.
    src.positions = g_draw.viewVertices;
    src.texVertices = mesh->texVertices;
    src.intensities = mesh->vertexLight;
    tVertexList dst = {};
    dst.positions = poly->vertices;
    dst.texVertices = poly->texVertices;
    dst.intensities = poly->intensities;
    const float u = face->texOffset.x, v = face->texOffset.y;
    // Diffuse faces get one level for the whole polygon, so they carry no colour channels even
    // with the option on.
    if (gfxRender_options.vertexLightOption && lighting != LIGHTING_DIFFUSE) {
        src.red = mesh->redLight;
        src.green = mesh->greenLight;
        src.blue = mesh->blueLight;
        dst.red = poly->redIntensities;
        dst.green = poly->greenIntensities;
        dst.blue = poly->blueIntensities;
        if (g_draw.clip)
            gfxFacePrep_ClipPolyMesh(cam->frustum, geometry, lighting, texture, &src, &dst, u, v);
        else
            gfxFacePrep_CopyPolyMesh(geometry, lighting, texture, &src, &dst, u, v);
    } else if (g_draw.clip) {
        gfxFacePrep_ClipPoly(cam->frustum, geometry, lighting, texture, &src, &dst, u, v);
    } else {
        gfxFacePrep_CopyPoly(geometry, lighting, texture, &src, &dst, u, v);
    }
    // Clipping can cut a face down to nothing, and fewer than three vertices enclose no area.
    if (dst.count < 3) return;

    poly->faceLight = 0.0f;
    if (lighting == LIGHTING_DIFFUSE) {
        tVector3 normal = face->normal;
        // Seen from behind, the side facing the viewer has the opposite normal. Without the flip,
        // the face would be lit by lights on its far side.
        if (backSide) gfxVector_Neg3InPlace(&normal);
        poly->faceLight = gfxLight_LightFace(g_draw.meshLights, g_draw.meshLightPositions,
                                             g_draw.meshSpotDirs, g_draw.numMeshLights, face,
                                             &normal, mesh->vertices, cam->attenuation1);
    }
    // Projected in place, so it must follow clipping, which needs the view-space positions.
    cam->projectList(poly->vertices, poly->vertices, dst.count);

    poly->minLight = (gfxRender_options.options & RENDER_OPT_MINLIGHT) ? cam->ambientLight : 0.0f;
    poly->cel = face->cel;
    // A cel of -1 on the face means it follows its material's current cel; any other value pins
    // the face to that cel.
    if (poly->cel == -1 && face->material) poly->cel = face->material->curCel;
    // Needs minLight and faceLight already set, since it reads the first and may overwrite the
    // second. It must also come before the format is chosen, which depends on the final lighting
    // mode.
    lighting = simplifyLight(poly, lighting, dst.count);

    poly->flags = 0;
    poly->geometryMode = geometry;
    poly->lightingMode = lighting;
    poly->textureMode = texture;
    poly->winding = backSide;
    poly->faceFlags = face->flags;
    poly->extraLight = face->extraLight;
    poly->material = face->material;
    uint32_t format = DRAWPOLY_FORMAT_POSITIONS;
    if (geometry >= GEOMETRY_TEXTURE) format |= DRAWPOLY_FORMAT_TEXVERTICES;
    if (lighting >= LIGHTING_GOURAUD) format |= DRAWPOLY_FORMAT_INTENSITIES;
    gfxDrawList_AddPoly(0, dst.count, format);
}

// Tests the mesh against the view, brings its vertices to view space, and its lights and the eye
// to mesh space, then draws the faces that show.
void gfxModel_DrawMesh(tModelMesh* mesh, const tMatrix34* nodeMatrix) {
    if (mesh->geometryMode == GEOMETRY_NONE) return;
    const tCamera* cam = gfxCamera_pCurCamera;
    g_draw.mesh = mesh;
    // Without the sphere test nothing is known about where the mesh lies, so its faces are
    // clipped.
    g_draw.clip = true;
    if (gfxRender_options.modelOptions & RENDER_MODELOPT_MESHSPHERE) {
        tVector3 center;
        gfxMatrix_TransformPoint(&center, &nodeMatrix->pos, &cam->viewMatrix);
        int where = gfxClip_SphereInFrustum(cam->frustum, &center, mesh->radius);
        if (where == CLIP_OUTSIDE) return;
        // A mesh wholly inside the frustum lets its faces take the cheaper copy path.
        g_draw.clip = where != CLIP_INSIDE;
    }
    tMatrix34 toView, toMesh;
    // Node matrix first, then view: the product takes a mesh point straight to view space in one
    // transform.
    gfxMatrix_Multiply(&toView, &cam->viewMatrix, nodeMatrix);
    gfxMatrix_TransformPointList(&toView, mesh->vertices, g_draw.viewVertices, mesh->numVertices);
    // Moving the few lights and the eye into mesh space spares transforming every vertex and face
    // normal to world space.
    gfxMatrix_InvertOrtho(&toMesh, nodeMatrix);

    const tDrawModes& model = g_draw.modes;
    g_draw.meshModes.geometry = lesser(mesh->geometryMode, model.geometry);
    g_draw.meshModes.texture = lesser(mesh->textureMode, model.texture);
    // The inherited mode is kept out of the cap. A lower cap would replace it, and the case below
    // that passes on the light level would not be reached.
    g_draw.meshModes.lighting = mesh->lightingMode == MODEL_LIGHTING_INHERITED
                                    ? MODEL_LIGHTING_INHERITED
                                    : lesser(mesh->lightingMode, model.lighting);

    switch (g_draw.meshModes.lighting) {
    case LIGHTING_DIFFUSE:
    case LIGHTING_GOURAUD: {
        // The model's lights that reach the mesh's sphere, in mesh space.
        g_draw.numMeshLights = 0;
        for (uint32_t i = 0; i < g_draw.numLights; ++i) {
            tLight* light = g_draw.lights[i];
            tVector3 d;
            gfxVector_Sub3(&d, &g_draw.lightPositions[i], &nodeMatrix->pos);
            // A light matters if its reach touches the sphere. With reach1 3 and radius 1, the
            // squared distance must be below 16: a light 3.9 away (15.21) is kept, one exactly 4
            // away is dropped.
            float reach = light->reach1 + mesh->radius;
            if (!(gfxVector_Dot3(&d, &d) < reach * reach)) continue;
            uint32_t k = g_draw.numMeshLights++;
            g_draw.meshLights[k] = light;
            gfxMatrix_TransformPoint(&g_draw.meshLightPositions[k], &g_draw.lightPositions[i],
                                     &toMesh);
            // Point lights have no axis, so their slot in meshSpotDirs is left unwritten and may
            // hold an earlier light's value.
            if (light->type > LIGHT_TYPE_POINT) {
                tVector3 back;
                gfxVector_Neg3(&back, &light->direction);
                gfxMatrix_TransformVector(&g_draw.meshSpotDirs[k], &back, &toMesh);
            }
        }
        if (g_draw.meshModes.lighting == LIGHTING_GOURAUD)
            mesh->lightLevel = gfxLight_LightVertices(
                g_draw.meshLights, g_draw.meshLightPositions, g_draw.meshSpotDirs,
                g_draw.numMeshLights, mesh->vertexNormals, mesh->vertices, mesh->vertexIntensities,
                mesh->vertexLight, mesh->numVertices, cam->attenuation1);
        break;
    }
    case MODEL_LIGHTING_INHERITED:
        // Written into the model's own faces, replacing the extra light they had.
        for (uint32_t f = 0; f < mesh->numFaces; ++f) mesh->faces[f].extraLight = mesh->lightLevel;
        break;
    default:
        break;
    }

    // Faces seen from behind are skipped unless two-sided or culling is off.
    tVector3 eye;
    gfxMatrix_TransformPoint(&eye, &gfxCamera_camMatrix.pos, &toMesh);
    const bool cull = gfxRender_options.options & RENDER_OPT_BACKFACE;
    for (uint32_t f = 0; f < mesh->numFaces; ++f) {
        tFace* face = &mesh->faces[f];
        tVector3 d;
        // Any vertex of the face would do, as all lie in its plane. With the eye at (0,0,5), a
        // vertex at the origin and normal (0,0,1), the dot product is 5: seen from the front.
        // Edge-on gives 0 and counts as behind.
        gfxVector_Sub3(&d, &eye, &mesh->vertices[face->vertexIndices[0]]);
        if (gfxVector_Dot3(&d, &face->normal) > 0.0f)
            gfxModel_DrawFace(face, 0);
        else if ((face->flags & FACE_FLAG_TWOSIDED) || !cull)
            gfxModel_DrawFace(face, 1);
    }
}

void gfxModel_DrawNode(tModelNode* node) {
    const uint32_t* hidden = g_draw.thing->nodeHidden;
    // Parents come before children, so a lender's mesh has had its turn before a descendant
    // borrows its light level.
    for (tModelNode* n = node; n; n = gfxModel_NextNode(node, n, hidden)) {
        tModelMesh* mesh = meshOf(n);
        // Only this node is passed over; the walk still goes on to its children.
        if (!mesh) continue;
        if (n->flags & MODEL_NODE_ANCESTOR_LIGHT) {
            // The nearest ancestor that lights itself lends its mesh's light;
            // none, or one without a mesh, leaves the node its own.
            const tModelNode* a = n->parent;
            while (a && (a->flags & MODEL_NODE_ANCESTOR_LIGHT)) a = a->parent;
            if (const tModelMesh* lender = a ? meshOf(a) : nullptr) {
                mesh->lightingMode = MODEL_LIGHTING_INHERITED;
                mesh->lightLevel = lender->lightLevel;
            }
        }
        gfxModel_DrawMesh(mesh, &g_draw.thing->nodeMatrices[n->index]);
    }
}

int gfxModel_Draw(tRenderThing* thing, const tMatrix34* placement) {
    tModel* model = gfxModel_OfThing(thing);
    const tCamera* cam = gfxCamera_pCurCamera;
    if (!model || !cam) return 0;
    const tRenderOptions& o = gfxRender_options;
    if (o.modelOptions & RENDER_MODELOPT_THINGSPHERE) {
        tVector3 origin;
        gfxMatrix_TransformPoint(&origin, &placement->pos, &cam->viewMatrix);
        // The model's sphere is centred on the placement, so model->radius must cover all its
        // meshes from there.
        if (gfxClip_SphereInFrustum(cam->frustum, &origin, model->radius) == CLIP_OUTSIDE) return 0;
    } else if (thing->clipState == CLIP_OUTSIDE) {
        return 0;
    }

    g_draw.thing = thing;
    g_draw.model = model;
    int32_t geoset = thing->geoset != -1 ? thing->geoset : model->curGeoset;
    // A geoset the model does not have draws its first.
    g_draw.geoset = geoset >= 0 && (uint32_t)geoset < model->numGeosets ? (uint32_t)geoset : 0;
    // Done after the visibility tests, so things out of view cost no matrices. If the stamp is
    // already this frame's, the matrices are used as they stand and the placement is not applied
    // again.
    if (thing->frameStamp != gfxRender_GetFrameNumber())
        gfxPuppet_BuildNodeMatrices(thing, placement);

    g_draw.modes.geometry = lesser(thing->drawGeometryMode, o.maxGeometryMode);
    // At full ambient minimum light, the thing's and the options' lighting modes no longer matter.
    if ((o.options & RENDER_OPT_MINLIGHT) && cam->ambientLight >= 1.0f)
        g_draw.modes.lighting = LIGHTING_FULL;
    else
        g_draw.modes.lighting = lesser(thing->drawLightingMode, o.maxLightingMode);
    g_draw.modes.texture = lesser(thing->drawTextureMode, o.maxTextureMode);

    g_draw.numLights = 0;
    if (g_draw.modes.lighting > LIGHTING_NONE)
        for (uint32_t i = 0; i < cam->numLights; ++i) {
            tVector3 d;
            gfxVector_Sub3(&d, &cam->lightPositions[i], &placement->pos);
            // The same reach test as for a mesh, on the whole model, so each mesh has only the
            // surviving lights to check.
            float reach = cam->lights[i]->reach1 + model->radius;
            if (!(gfxVector_Dot3(&d, &d) < reach * reach)) continue;
            g_draw.lights[g_draw.numLights] = cam->lights[i];
            g_draw.lightPositions[g_draw.numLights++] = cam->lightPositions[i];
        }

    gfxModel_DrawNode(&model->nodes[0]);
    // Counts models that passed the visibility test, even when no face of theirs reached the draw
    // list.
    ++g_numDrawn;
    return 1;
}

void gfxModel_ResetFrame() {
    g_numDrawn = 0;
}

uint32_t gfxModel_GetDrawnCount() {
    return g_numDrawn;
}
