// Arch lighting: light baked for the models placed in a level, one value a
// vertex (and a red, a green and a blue one for the 3-D device), read from
// the level section "archlighting". A thing names its object by the
// arch-lighting index of its level line; the object's meshes follow, in
// order, the meshes of geoset 0 of the thing's model, and while the thing is
// drawn with the architecture they take the place of the model's own light.
//
// The section:
//   num archobjects N
//   then per object: a line (its number), "nummeshes: M", and per mesh a
//   line (its number), "numvertices: V" and V lines "i light red green blue"
// An object or mesh whose count line is not what it should be is skipped
// (left empty) and reading goes on with the next one's lines.
#pragma once

#include <cstdint>

struct tModel;
struct tWorld;

struct tArchLightMesh {
    float* light; // without a 3-D device
    float* red;
    float* green;
    float* blue;
    uint32_t numVertices;
    // What the model's mesh had while the object is lent to it.
    float* kept[3];
};

struct tArchLighting {
    uint32_t numMeshes;
    tArchLightMesh* meshes;
    int32_t lent; // 0 none, 1 the light array, 2 the colour arrays
};

// The section; a non-zero pass flag first frees the world's objects. 1 or 0.
int veskArchLighting_ParseArchlighting(tWorld* world, int pass);
// A zeroed array of n objects for the world, replacing none. 1 or 0.
int veskArchLighting_NewArray(tWorld* world, uint32_t n);
// Frees every object and the array; count 0.
void veskArchLighting_FreeAll(tWorld* world);
// Frees the object's meshes and their arrays.
void veskArchLighting_Free(tArchLighting* object);
// One mesh a mesh of the model's geoset 0, of its vertex count, with zeroed
// arrays. 1, or 0 with the object left empty.
int veskArchLighting_NewMeshes(tArchLighting* object, const tModel* model);
// Copies the arrays of every mesh the two objects have alike in size.
void veskArchLighting_Copy(tArchLighting* to, const tArchLighting* from);

// The object of a thing's arch-lighting index in the world, or null.
tArchLighting* veskArchLighting_Get(const tWorld* world, int32_t index);
// Lends the object's light to the model's geoset 0 for one draw: without a
// 3-D device its light array stands in for each mesh's own vertex light,
// with one its colour arrays become the meshes' red, green and blue. Only
// an object whose mesh and vertex counts match the model's is lent: 1, else
// 0 and the model keeps its own light.
int veskArchLighting_Lend(tArchLighting* object, tModel* model, int device);
// Gives the model back its own arrays after the draw.
void veskArchLighting_Return(tArchLighting* object, tModel* model);
