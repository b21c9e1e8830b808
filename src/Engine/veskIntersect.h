// Sweep and containment tests: a sphere (or a point, radius 0) moving along
// a straight line against another sphere, a plane, a polygon with its edges
// and vertices, and a thing; and whether a sphere lies inside a convex
// sector. Pure functions of their arguments, in world units, in single
// precision.
//
// A sweep starts at S and runs along the unit direction D for the length L
// with the radius r. A hit reports the distance t along D at which the
// sphere first touches (0 <= t <= L), a kind and, where asked, the contact
// normal pointing from the obstacle towards the sweep. A contact that exists
// at the start is reported at 0, or, with INTERSECT_STATIC, at the distance
// the static test measured. A plane distance or dot product within 0.00001
// of 0 counts as 0.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tFace;
struct tModelMesh;
struct tSector;
struct tThing;
struct tWorld;

// Hit kinds (the collision search adds 0x1 for things and 0x2 for
// surfaces).
enum : uint32_t {
    INTERSECT_FACE = 0x4,   // the interior of a polygon
    INTERSECT_EDGE = 0x8,   // an edge
    INTERSECT_VERTEX = 0x10 // a vertex
};

// The search flags these tests read.
enum : uint32_t {
    INTERSECT_SPHERES_ONLY = 0x80, // things are spheres, never their models
    INTERSECT_STATIC = 0x400,      // contacts at the start count, with their distance
};

constexpr float VESKINTERSECT_EPSILON = 0.00001f;

// Against the sphere (C, R). A sphere entered only beyond L is no hit. When
// the sweep points away from C (or L is 0) only the static fallback, when
// asked for, tests for an overlap at the start.
int veskIntersect_SweepSphere(const tVector3* start, const tVector3* dir, float length,
                              float radius, const tVector3* center, float centerRadius, float* tOut,
                              int staticFallback, uint32_t flags);
// Against the plane through `point` with the unit normal N, met from its
// front side only.
int veskIntersect_SweepPlane(const tVector3* start, const tVector3* dir, float length, float radius,
                             const tVector3* normal, const tVector3* point, float* tOut,
                             uint32_t flags);
// Against a polygon whose vertex indices index `vertices`: the kind, or 0.
// Without INTERSECT_STATIC a face met from behind or edge-on is no hit. The
// polygon is tested where the sphere reaches its plane; a sphere reaching
// the plane beside it, or coming out from behind the plane beside it, is
// swept on against its edges and vertices while its centre is in front
// (normal from the contact towards the centre there).
uint32_t veskIntersect_SweepSurface(const tVector3* start, const tVector3* dir, float length,
                                    float radius, const tFace* face, const tVector3* vertices,
                                    float* tOut, tVector3* normalOut, uint32_t flags);
// The test of an adjoin's polygon: a sphere only against its plane (kind
// INTERSECT_FACE), a point also against its edges.
uint32_t veskIntersect_SweepSurfaceEx(const tVector3* start, const tVector3* dir, float length,
                                      float radius, const tFace* face, const tVector3* vertices,
                                      float* tOut, uint32_t flags);
// Whether the point P of the polygon's plane lies inside the polygon, or,
// with a radius and a mask, within the radius outside some of its edges,
// whose bits are set in the mask. Polygons are projected on the plane of
// the two axes that leave out their normal's largest component, wound the
// same way whichever side they face. A point on an edge line is inside.
int veskIntersect_FaceEdges(const tVector3* point, float radius, const tFace* face,
                            const tVector3* vertices, uint32_t* edgeMask);
// The nearest point of the masked edges (or their end vertices) within the
// radius of P: INTERSECT_EDGE or INTERSECT_VERTEX, or 0.
uint32_t veskIntersect_EdgeVertex(const tVector3* point, float radius, const tFace* face,
                                  const tVector3* vertices, uint32_t edgeMask,
                                  tVector3* closestOut);
// The contact test of a point of the polygon's plane: INTERSECT_FACE inside,
// else the edge or vertex within the radius, else 0.
uint32_t veskIntersect_PointInFace(const tVector3* point, float radius, const tFace* face,
                                   const tVector3* vertices, tVector3* closestOut);
// Against the faces of a mesh: a hit nearer than the best so far, a face hit
// over an edge or vertex hit, or a face met more head-on wins. Faces met
// from behind never count. The kind, or 0.
uint32_t veskIntersect_SweepFaces(const tVector3* start, const tVector3* dir, float length,
                                  float radius, const tFace* faces, uint32_t numFaces,
                                  const tVector3* vertices, float* tOut, const tFace** faceOut,
                                  tVector3* normalOut);
// The sweep of `mover` (none allowed) against the thing `target`: the kind
// with 0x1 set, or 0. A thing is met as the sphere of its size. Unless the
// flags ask for spheres only, a model owner (the target when its collide
// type is 2 or 3, else a mover of such a type standing at the start, met
// backwards from the target, the normal still pointing from the target
// towards the sweep) is met by the model it shows: by the faces of its first geoset
// (collide type 3; faces met from behind never count; the face and mesh are
// given) or by spheres of 0.75 its mesh radii at its visible nodes (collide
// type 2), once the sweep reaches its size (type 2: its tree size). An owner
// that shows no model is met as its sphere.
uint32_t veskIntersect_SweepThing(const tThing* mover, const tVector3* start, const tVector3* dir,
                                  float length, float radius, const tThing* target, uint32_t flags,
                                  float* tOut, const tFace** faceOut, tModelMesh** meshOut,
                                  tVector3* normalOut);
// 1 when the sphere lies inside the convex sector: strictly inside its
// collide box when it has one, else not closer than its radius to the wrong
// side of any boundary plane (surfaces flagged as boundaries, adjoins flagged
// so). A point on a boundary plane is inside.
int veskIntersect_SphereInSector(const tVector3* center, float radius, const tSector* sector);
// The length left once the sweep is stopped by every plane of the sector's
// surfaces met within it.
float veskIntersect_SweepSectorFaces(const tSector* sector, const tWorld* world,
                                     const tVector3* start, const tVector3* dir, float length,
                                     float radius);
