// Containment and sweep tests of spheres against the level geometry.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tSector;

// 1 when the sphere lies inside the convex sector: strictly inside its
// collide box when it has one, else not closer than its radius to the wrong
// side of any boundary plane (surfaces flagged as boundaries, adjoins flagged
// so). A point on a boundary plane is inside.
int veskIntersect_SphereInSector(const tVector3* center, float radius, const tSector* sector);

// Search flag of the sweeps: a contact that exists at the start counts, with
// its distance.
enum : uint32_t { INTERSECT_STATIC = 0x400 };

// A sphere of the radius from the start along the unit direction, at most
// the length, against the plane through `point` with the unit normal, met
// from its front side only. 1 with the distance at which it first touches.
int veskIntersect_SweepPlane(const tVector3* start, const tVector3* dir, float length, float radius,
                             const tVector3* normal, const tVector3* point, float* tOut,
                             uint32_t flags);
