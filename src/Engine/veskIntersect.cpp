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
