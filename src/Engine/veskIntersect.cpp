#include "Engine/veskIntersect.h"

#include <cmath>

#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskWorld.h"

namespace {

// The one tolerance of the geometric tests.
constexpr float kEpsilon = 0.00001f;

bool strictlyInside(const tVector3& c, float r, const tBox3& b) {
    return b.min.x < c.x - r && c.x + r < b.max.x && b.min.y < c.y - r && c.y + r < b.max.y &&
           b.min.z < c.z - r && c.z + r < b.max.z;
}

} // namespace

int veskIntersect_SphereInSector(const tVector3* center, float radius, const tSector* sector) {
    if ((sector->flags & SECTOR_HAS_COLLIDE_BOX) &&
        strictlyInside(*center, radius, sector->collideBox))
        return 1;
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->vertices) return 0;
    for (uint32_t i = 0; i < sector->numSurfaces; ++i) {
        const tSurface& s = sector->surfaces[i];
        bool boundary =
            (s.flags & SURFACE_BOUNDARY) || (s.adjoin && (s.adjoin->flags & ADJOIN_BOUNDARY));
        if (!boundary || !s.face.numVertices) continue;
        const tVector3& p = w->vertices[s.face.vertexIndices[0]];
        tVector3 d = {center->x - p.x, center->y - p.y, center->z - p.z};
        float dist = gfxVector_Dot3(&d, &s.face.normal);
        if (std::fabs(dist) <= kEpsilon) dist = 0.0f;
        if (dist < radius) return 0;
    }
    return 1;
}

int veskIntersect_SweepPlane(const tVector3* start, const tVector3* dir, float length, float radius,
                             const tVector3* normal, const tVector3* point, float* tOut,
                             uint32_t flags) {
    tVector3 d = {start->x - point->x, start->y - point->y, start->z - point->z};
    float h = gfxVector_Dot3(&d, normal);
    if (std::fabs(h) <= kEpsilon) h = 0.0f;
    if (h < 0.0f) return 0; // starts behind it
    float g = h - radius;
    if (g > length) return 0;
    if (g < 0.0f) {
        // Already touching.
        *tOut = (flags & INTERSECT_STATIC) ? h : 0.0f;
        return 1;
    }
    float a = -gfxVector_Dot3(normal, dir);
    if (a <= 0.0f || a * length < g) return 0;
    float t = g / a;
    *tOut = t > 0.0f ? t : 0.0f;
    return 1;
}
