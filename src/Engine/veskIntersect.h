// Containment and sweep tests of spheres against the level geometry.
#pragma once

#include "Render/gfxVector.h"

struct tSector;

// 1 when the sphere lies inside the convex sector: strictly inside its
// collide box when it has one, else not closer than its radius to the wrong
// side of any boundary plane (surfaces flagged as boundaries, adjoins flagged
// so). A point on a boundary plane is inside.
int veskIntersect_SphereInSector(const tVector3* center, float radius, const tSector* sector);
