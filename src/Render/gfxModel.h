// 3-D models: materials, up to four geosets (levels of detail) of meshes,
// and a hierarchy of nodes, each placing one mesh of the drawn geoset
// relative to its parent. Models are read from ".3do" text files, drawn for
// a render thing node by node, mesh by mesh, face by face into the draw
// list, and asked for the world matrix of a node.
//
// The ".3do" file is read through the text-file reader (lower-cased, '#'
// and ';' lines skipped), one logical line per item, in this order:
//   section: NAME
//   3do X.Y                    version, not checked
//   section: NAME
//   materials M                then M lines "N: NAME" (plain file names)
//   section: NAME
//   radius R
//   insert offset X Y Z
//   geosets G                  1..4
//   per geoset: "geoset N", "meshes C", and per mesh:
//     mesh N / name S / radius R / geometrymode D / lightingmode D /
//     texturemode D
//     vertices V               at most 512; V lines "N: X Y Z INTENSITY"
//     texture vertices T       at most 768; T lines "N: U V"
//     a heading line, then V lines "N: X Y Z" (vertex normals)
//     faces F                  at most 512; F lines
//       "N: MATERIAL FLAGS(hex) GEO LIGHT TEX EXTRALIGHT COUNT V,T V,T ..."
//       with 1..24 entries; T is dropped for an untextured material
//     a heading line, then F lines "N: X Y Z" (face normals)
//   section: NAME
//   hierarchy nodes H          at least 1; H lines
//     "N: FLAGS(hex) TYPE(hex) MESH PARENT CHILD SIBLING CHILDREN
//      X Y Z PITCH YAW ROLL PIVOTX PIVOTY PIVOTZ NAME"
// Every index is checked against what it indexes, and the hierarchy must be
// a tree hanging from parent links; its child lists are made exact at load
// (each ends at a null sibling after at most its child count), so that every
// walk over it ends.
#pragma once

#include <cstdint>

#include "Render/gfxFace.h"
#include "Render/gfxMatrix.h"

struct tMaterial;
struct tRenderThing;

constexpr uint32_t MODEL_MAX_GEOSETS = 4;
constexpr uint32_t MODEL_MAX_VERTICES = 512;
constexpr uint32_t MODEL_MAX_TEXVERTICES = 768;
constexpr uint32_t MODEL_MAX_FACES = 512;
constexpr uint32_t MODEL_MAX_FACE_VERTICES = 24;

enum {
    // The node's mesh takes the light level of the nearest ancestor whose
    // flags lack this bit.
    MODEL_NODE_ANCESTOR_LIGHT = 0x2,
};

// Lighting mode drawing gives the mesh of an MODEL_NODE_ANCESTOR_LIGHT node:
// every face takes the mesh's light level as its own.
constexpr int32_t MODEL_LIGHTING_INHERITED = 6;

struct tModelMesh {
    uint32_t index; // position in its geoset
    int32_t geometryMode;
    int32_t lightingMode; // MODEL_LIGHTING_INHERITED once drawn under such a node
    int32_t textureMode;
    tVector3* vertices;       // owned
    tVector2* texVertices;    // u, v in texels; owned
    float* vertexIntensities; // each vertex's own light; owned
    // Colour light handed to face preparation with the vertex light option;
    // each points at vertexLight unless the owner gives its own. Not owned.
    float* redLight;
    float* greenLight;
    float* blueLight;
    float* vertexLight; // written by per-vertex lighting; owned
    tFace* faces;       // owned, with their index arrays
    tVector3* vertexNormals;
    uint32_t numVertices;
    uint32_t numTexVertices;
    uint32_t numFaces;
    float lightLevel; // mean vertex light of the last per-vertex lighting
    float radius;     // about the node's origin
};

struct tModelGeoset {
    uint32_t numMeshes;
    tModelMesh* meshes; // owned
};

struct tModelNode {
    uint32_t flags; // MODEL_NODE_ANCESTOR_LIGHT
    uint32_t index;
    uint32_t type;     // matched against a keyframe's type mask
    int32_t meshIndex; // in the drawn geoset; -1 none
    uint32_t depth;    // number of ancestors
    tModelNode* parent;
    uint32_t numChildren;
    tModelNode* firstChild;
    tModelNode* nextSibling;
    tVector3 pivot;
    tVector3 pos; // offset from the parent
    tVector3 rot; // pitch, yaw, roll in degrees
    tMatrix34 baseMatrix;
};

struct tModel {
    char name[32]; // file name without folders; "UNKNOWN" until set
    int32_t index; // the owner's list index
    tModelGeoset geosets[MODEL_MAX_GEOSETS];
    uint32_t numGeosets;
    tMaterial** materials; // in file order
    uint32_t numMaterials;
    int32_t curGeoset; // drawn for a render thing's geoset -1
    uint32_t numNodes;
    tModelNode* nodes; // node 0 is the root; owned
    float radius;
    tVector3 insertOffset;
};

typedef tModel* (*tModelLoadHook)(const char* name, int flag);
typedef void (*tModelFreeHook)(tModel* model);

// Both give the hook they replace.
tModelLoadHook gfxModel_SetLoadHook(tModelLoadHook hook);
tModelFreeHook gfxModel_SetFreeHook(tModelFreeHook hook);

// With a load hook, the hook's model for (name, 0); otherwise a new model
// read from the file, or null.
tModel* gfxModel_Load(const char* name);
// Reads the file into the record (cleared first). 1, or 0 with a message;
// on failure what was built stays in the record for the caller to release.
int gfxModel_Parse(const char* name, tModel* model);
// Clears the record, names it "UNKNOWN". 1.
int gfxModel_Init(tModel* model);
// Through the free hook when one is set, else FreeEntry and the record.
// Null is allowed.
void gfxModel_Free(tModel* model);
// Frees the meshes, faces, nodes, every material and the material array;
// keeps the record.
void gfxModel_FreeEntry(tModel* model);
// The same, but the materials themselves are left to their owner.
void gfxModel_FreeData(tModel* model);
// Recomputes mesh radii (geoset 0), the model radius, face and vertex
// normals and node depths. 1, or 0 when memory runs out.
int gfxModel_PostLoad(tModel* model);
// Copies the mesh record into a slot. 1, or 0 for a slot outside the model.
int gfxModel_CopyMesh(tModel* model, int geoset, int meshIndex, const tModelMesh* mesh);
// 0 when a face lacks a material for its geometry mode, or has an untextured
// material with a textured geometry mode; else 1.
int gfxModel_Validate(const tModel* model);

// The next node after `node` in a walk of the subtree of `root` that visits
// each node before its children, skipping the subtrees of nodes whose hidden
// flag is non-zero (hidden may be null); null at the end.
tModelNode* gfxModel_NextNode(tModelNode* root, tModelNode* node, const uint32_t* hidden);

// The model a render thing shows, or null when it shows none or its model
// set-up failed halfway (a node array missing): such a thing is not drawn.
tModel* gfxModel_OfThing(const tRenderThing* thing);

// The node's world matrix for the render thing at the placement, its node
// matrices rebuilt first unless they are this frame's. 1, or 0 when the
// thing shows no complete model or the node is not one of its nodes.
int gfxModel_GetNodeMatrix(tRenderThing* thing, const tMatrix34* placement, int node,
                           tMatrix34* out);
// Draws the render thing's model at the placement through the current
// camera into the draw list: 1, or 0 when it lies wholly outside the view or
// the thing shows no complete model.
int gfxModel_Draw(tRenderThing* thing, const tMatrix34* placement);
// The steps of drawing, for the model gfxModel_Draw is drawing: a node and
// its visible descendants; a mesh under its node's world matrix; a face,
// seen from behind when backSide is 1.
void gfxModel_DrawNode(tModelNode* node);
void gfxModel_DrawMesh(tModelMesh* mesh, const tMatrix34* nodeMatrix);
void gfxModel_DrawFace(tFace* face, int backSide);
// The count of models drawn this frame starts again at 0.
void gfxModel_ResetFrame();
uint32_t gfxModel_GetDrawnCount();
