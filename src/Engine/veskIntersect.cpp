#include "Engine/veskIntersect.h"

#include <cmath>

#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdMath.h"
#include "Render/gfxFace.h"
#include "Render/gfxMatrix.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxThing.h"

namespace {

constexpr float kEpsilon = VESKINTERSECT_EPSILON;

tVector3 sub(const tVector3& a, const tVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
tVector3 along(const tVector3& s, const tVector3& d, float t) {
    return {s.x + d.x * t, s.y + d.y * t, s.z + d.z * t};
}
float dot(const tVector3& a, const tVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float len(const tVector3& v) {
    return gfxVector_Len3(&v);
}
float zeroed(float x) {
    return std::fabs(x) <= kEpsilon ? 0.0f : x;
}

bool strictlyInside(const tVector3& c, float r, const tBox3& b) {
    return b.min.x < c.x - r && c.x + r < b.max.x && b.min.y < c.y - r && c.y + r < b.max.y &&
           b.min.z < c.z - r && c.z + r < b.max.z;
}

// The plane test, telling also whether the sphere reached the plane at the
// start.
struct PlaneHit {
    bool hit;
    bool atStart;
    float t;
};

PlaneHit planeTest(const tVector3& s, const tVector3& d, float length, float r, const tVector3& n,
                   const tVector3& point, uint32_t flags) {
    float h = zeroed(dot(sub(s, point), n));
    if (h < 0.0f) return {false, false, 0.0f}; // behind it
    float g = h - r;
    if (g > length) return {false, false, 0.0f};
    if (g < 0.0f) return {true, true, (flags & INTERSECT_STATIC) ? h : 0.0f};
    float a = -dot(n, d);
    if (a <= 0.0f || a * length < g) return {false, false, 0.0f};
    float t = g / a;
    return {true, false, t > 0.0f ? t : 0.0f};
}

const tVector3& vertexOf(const tFace* face, const tVector3* vertices, uint32_t i) {
    return vertices[face->vertexIndices[i]];
}

// Projected (u, v) of a point for the face's plane of projection.
struct Projection {
    int u, v;
};

float axis(const tVector3& p, int a) {
    return a == 0 ? p.x : a == 1 ? p.y : p.z;
}

Projection projectionOf(const tVector3& n) {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    Projection p;
    float dominant;
    if (ax <= ay && az < ay) {
        p = {0, 2}; // y: (x, z)
        dominant = n.y;
    } else if (ax > ay && az < ax) {
        p = {2, 1}; // x: (z, y)
        dominant = n.x;
    } else {
        p = {1, 0}; // z: (y, x)
        dominant = n.z;
    }
    // Faces seen from the other side wind the same way.
    if (dominant <= 0.0f) p = {p.v, p.u};
    return p;
}

// The earliest t in [from, length] at which the sweep of radius r meets an
// edge or a vertex of the face with its centre on the front of the plane:
// the sphere has reached the plane beside the polygon and, going on, meets
// its rim. The kind, or 0.
uint32_t sweepRim(const tVector3& s, const tVector3& d, float from, float length, float r,
                  const tFace* face, const tVector3* vertices, float* tOut, tVector3* closestOut) {
    const tVector3& n = face->normal;
    const tVector3& p0 = vertexOf(face, vertices, 0);
    uint32_t kind = 0;
    float best = length;
    auto take = [&](float t, const tVector3& q, uint32_t k) {
        if (!(t >= from && t <= best)) return;
        if (zeroed(dot(sub(along(s, d, t), p0), n)) < 0.0f) return;
        best = t;
        kind = k;
        *closestOut = q;
    };
    // The first root of |w + d t|^2 = r^2 with the parts along u taken out.
    auto firstRoot = [&](const tVector3& w, const tVector3& dd, float* t) {
        const float a = dot(dd, dd), b = dot(w, dd), c = dot(w, w) - r * r;
        if (a <= 0.0f || b >= 0.0f) return false;
        const float disc = b * b - a * c;
        if (disc < 0.0f) return false;
        *t = (-b - stdMath_Sqrt(disc)) / a;
        return true;
    };
    const uint32_t count = face->numVertices;
    for (uint32_t i = 0; i < count; ++i) {
        const tVector3& a = vertexOf(face, vertices, i);
        const tVector3& b = vertexOf(face, vertices, i + 1 < count ? i + 1 : 0);
        tVector3 u = sub(b, a);
        const float edgeLen = gfxVector_Normalize3InPlace(&u);
        const tVector3 w = sub(s, a);
        float t;
        if (edgeLen > 0.0f) {
            const tVector3 wp = sub(w, {u.x * dot(w, u), u.y * dot(w, u), u.z * dot(w, u)});
            const tVector3 dp = sub(d, {u.x * dot(d, u), u.y * dot(d, u), u.z * dot(d, u)});
            if (firstRoot(wp, dp, &t)) {
                const float at = dot(sub(along(s, d, t), a), u);
                if (at >= 0.0f && at <= edgeLen) take(t, along(a, u, at), INTERSECT_EDGE);
            }
        }
        if (firstRoot(w, d, &t)) take(t, a, INTERSECT_VERTEX);
    }
    *tOut = best;
    return kind;
}

} // namespace

int veskIntersect_SweepSphere(const tVector3* start, const tVector3* dir, float length,
                              float radius, const tVector3* center, float centerRadius, float* tOut,
                              int staticFallback, uint32_t flags) {
    const float sum = radius + centerRadius;
    const tVector3 v = sub(*center, *start);
    if (length != 0.0f) {
        float p = dot(*dir, v);
        if (p >= 0.0f && p <= sum + length) {
            float d = len(sub(*center, along(*start, *dir, p)));
            if (d >= sum) return 0;
            float t = p - stdMath_Sqrt(sum * sum - d * d);
            if (t < 0.0f) { // overlapping at the start
                *tOut = 0.0f;
                return 1;
            }
            // Entered only beyond the end: a mover would stop, bounce or be
            // hurt a frame's travel early.
            if (t > length) return 0;
            *tOut = t;
            return 1;
        }
        if (!staticFallback) return 0;
    }
    float d = len(v);
    if (d >= sum) return 0;
    *tOut = (flags & INTERSECT_STATIC) ? d : 0.0f;
    return 1;
}

int veskIntersect_SweepPlane(const tVector3* start, const tVector3* dir, float length, float radius,
                             const tVector3* normal, const tVector3* point, float* tOut,
                             uint32_t flags) {
    PlaneHit h = planeTest(*start, *dir, length, radius, *normal, *point, flags);
    if (!h.hit) return 0;
    *tOut = h.t;
    return 1;
}

int veskIntersect_FaceEdges(const tVector3* point, float radius, const tFace* face,
                            const tVector3* vertices, uint32_t* edgeMask) {
    if (edgeMask) *edgeMask = 0;
    const Projection pr = projectionOf(face->normal);
    const uint32_t n = face->numVertices;
    for (uint32_t i = 0; i < n; ++i) {
        const tVector3& a3 = vertexOf(face, vertices, i);
        const tVector3& b3 = vertexOf(face, vertices, i + 1 < n ? i + 1 : 0);
        float au = axis(*point, pr.u) - axis(a3, pr.u), av = axis(*point, pr.v) - axis(a3, pr.v);
        float eu = axis(b3, pr.u) - axis(a3, pr.u), ev = axis(b3, pr.v) - axis(a3, pr.v);
        float c = au * ev - av * eu;
        if (c >= 0.0f) continue;
        if (radius == 0.0f || !edgeMask) return 0;
        float e = stdMath_Sqrt(eu * eu + ev * ev);
        if (e == 0.0f) return 0;
        eu /= e;
        ev /= e;
        c = au * ev - av * eu;
        if (c < -radius) return 0;
        // Polygons of the level hold at most 24 vertices; a model face no
        // more.
        if (i < 32) *edgeMask |= 1u << i;
    }
    return 1;
}

uint32_t veskIntersect_EdgeVertex(const tVector3* point, float radius, const tFace* face,
                                  const tVector3* vertices, uint32_t edgeMask,
                                  tVector3* closestOut) {
    float best = radius + 1.0f;
    uint32_t kind = 0;
    const uint32_t n = face->numVertices;
    for (uint32_t i = 0; i < n && i < 32 && (edgeMask >> i); ++i) {
        if (!(edgeMask & (1u << i))) continue;
        const tVector3& a = vertexOf(face, vertices, i);
        const tVector3& b = vertexOf(face, vertices, i + 1 < n ? i + 1 : 0);
        tVector3 u = sub(b, a);
        float edgeLen = gfxVector_Normalize3InPlace(&u);
        float s = dot(u, sub(*point, a));
        if (!(-radius <= s && s - radius <= edgeLen)) continue;
        tVector3 q;
        uint32_t k;
        if (s >= 0.0f && s <= edgeLen) {
            q = along(a, u, s);
            k = INTERSECT_EDGE;
        } else {
            q = s < 0.0f ? a : b;
            k = INTERSECT_VERTEX;
        }
        float d = len(sub(*point, q));
        if (d <= radius && d < best) {
            best = d;
            kind = k;
            if (closestOut) *closestOut = q;
        }
    }
    return kind;
}

uint32_t veskIntersect_PointInFace(const tVector3* point, float radius, const tFace* face,
                                   const tVector3* vertices, tVector3* closestOut) {
    uint32_t mask = 0;
    if (!veskIntersect_FaceEdges(point, radius, face, vertices, &mask)) return 0;
    if (!mask) return INTERSECT_FACE;
    return veskIntersect_EdgeVertex(point, radius, face, vertices, mask, closestOut);
}

uint32_t veskIntersect_SweepSurface(const tVector3* start, const tVector3* dir, float length,
                                    float radius, const tFace* face, const tVector3* vertices,
                                    float* tOut, tVector3* normalOut, uint32_t flags) {
    const tVector3& n = face->normal;
    const tVector3& p0 = vertexOf(face, vertices, 0);
    const bool moving = radius > 0.0f && !(flags & INTERSECT_STATIC);
    PlaneHit h = planeTest(*start, *dir, length, radius, n, p0, flags);
    if (!h.hit && moving) {
        // A centre coming out from behind the plane beside the polygon (the
        // sphere entering through an adjoin beside this wall) meets its rim
        // from the front.
        const float behind = zeroed(dot(sub(*start, p0), n)), a = dot(n, *dir);
        if (!(behind < 0.0f && a > 0.0f) || -behind > a * length) return 0;
        float t;
        tVector3 closest;
        const uint32_t kind =
            sweepRim(*start, *dir, -behind / a, length, radius, face, vertices, &t, &closest);
        if (!kind) return 0;
        *tOut = t;
        if (normalOut) {
            *normalOut = sub(along(*start, *dir, t), closest);
            gfxVector_Normalize3InPlace(normalOut);
        }
        return kind;
    }
    if (!h.hit) return 0;
    // The contact point, moved onto the plane.
    tVector3 p = h.atStart ? *start : along(*start, *dir, h.t);
    float off = dot(sub(p, p0), n);
    p = along(p, n, -off);
    tVector3 closest = p;
    uint32_t kind = veskIntersect_PointInFace(&p, radius, face, vertices, &closest);
    if (!(flags & INTERSECT_STATIC) && dot(n, *dir) >= 0.0f) {
        // Moving along the plane or away from it, a sphere that already
        // reaches through it beside the polygon (standing in a doorway next
        // to this wall) may still run into the polygon's rim sideways.
        if (!moving || !h.atStart || kind) return 0;
        float t;
        kind = sweepRim(*start, *dir, 0.0f, length, radius, face, vertices, &t, &closest);
        if (!kind) return 0;
        *tOut = t;
        if (normalOut) {
            *normalOut = sub(along(*start, *dir, t), closest);
            gfxVector_Normalize3InPlace(normalOut);
        }
        return kind;
    }
    float t = h.t;
    tVector3 from = *start;
    // Reaching the plane beside the polygon, a moving sphere may still meet
    // its rim further on (a ball rising past a lintel): without this it
    // would sink into the wall.
    if (!kind && moving) {
        kind = sweepRim(*start, *dir, h.t, length, radius, face, vertices, &t, &closest);
        from = along(*start, *dir, t);
    }
    if (!kind) return 0;
    *tOut = t;
    if (normalOut) {
        if (kind == INTERSECT_FACE) {
            *normalOut = n;
        } else {
            *normalOut = sub(from, closest);
            gfxVector_Normalize3InPlace(normalOut);
        }
    }
    return kind;
}

uint32_t veskIntersect_SweepSurfaceEx(const tVector3* start, const tVector3* dir, float length,
                                      float radius, const tFace* face, const tVector3* vertices,
                                      float* tOut, uint32_t flags) {
    const tVector3& p0 = vertexOf(face, vertices, 0);
    PlaneHit h = planeTest(*start, *dir, length, radius, face->normal, p0, flags);
    if (!h.hit) return 0;
    *tOut = h.t;
    if (radius != 0.0f) return INTERSECT_FACE;
    tVector3 p = along(*start, *dir, h.t);
    return veskIntersect_PointInFace(&p, 0.0f, face, vertices, nullptr);
}

uint32_t veskIntersect_SweepFaces(const tVector3* start, const tVector3* dir, float length,
                                  float radius, const tFace* faces, uint32_t numFaces,
                                  const tVector3* vertices, float* tOut, const tFace** faceOut,
                                  tVector3* normalOut) {
    float bestT = length, bestDot = 1.0f;
    uint32_t kind = 0;
    for (uint32_t i = 0; i < numFaces; ++i) {
        const tFace* f = &faces[i];
        if (f->numVertices < 3) continue;
        float t;
        tVector3 n;
        uint32_t k = veskIntersect_SweepSurface(start, dir, length, radius, f, vertices, &t, &n, 0);
        if (!k) continue;
        float d = dot(f->normal, *dir);
        // A farther face never wins: the mover would pass through the
        // nearer one. At the same distance the interior of a face wins over
        // an edge or vertex, and a face met more head-on wins.
        if (t > bestT) continue;
        bool better = t < bestT || (k == INTERSECT_FACE && kind != INTERSECT_FACE) || d < bestDot;
        if (!better) continue;
        bestT = t;
        bestDot = d;
        kind = k;
        *tOut = t;
        if (faceOut) *faceOut = f;
        if (normalOut) *normalOut = n;
    }
    return kind;
}

namespace {

// The sweep against the faces of the first geoset of the owner's model
// standing at `at`, in the owner's frame. The kind, or 0.
uint32_t sweepModelFaces(const tThing* owner, const tVector3& at, const tModel* model,
                         const tVector3& s, const tVector3& d, float length, float r, float* tOut,
                         const tFace** faceOut, tModelMesh** meshOut, tVector3* normalOut) {
    tVector3 ls, ld, rel = sub(s, at);
    gfxMatrix_InvTransformVector(&ls, &rel, &owner->orient);
    gfxMatrix_InvTransformVector(&ld, &d, &owner->orient);
    const tModelGeoset& g = model->geosets[0];
    uint32_t kind = 0;
    for (uint32_t m = 0; m < g.numMeshes; ++m) {
        tModelMesh* mesh = &g.meshes[m];
        float t = 0.0f;
        const tFace* face = nullptr;
        tVector3 n{};
        uint32_t k = veskIntersect_SweepFaces(&ls, &ld, length, r, mesh->faces, mesh->numFaces,
                                              mesh->vertices, &t, &face, &n);
        if (!k) continue;
        // Later meshes must come nearer to replace it.
        length = t;
        kind = k;
        *tOut = t;
        if (faceOut) *faceOut = face;
        if (meshOut) *meshOut = mesh;
        if (normalOut) gfxMatrix_TransformVector(normalOut, &n, &owner->orient);
    }
    return kind;
}

// The sweep against spheres of 0.75 the mesh radius at the origins of the
// visible nodes that carry a mesh, of the owner standing at `at`. 1 with the
// centre hit, or 0.
int sweepNodeSpheres(const tThing* owner, const tVector3& at, const tModel* model,
                     const tVector3& s, const tVector3& d, float length, float r, uint32_t flags,
                     float* tOut, tVector3* centerOut) {
    // The node matrices are a cache of the render object, built for where the
    // owner stands now.
    auto* render = const_cast<tRenderThing*>(&owner->render);
    tMatrix34 placement = owner->orient;
    placement.pos = at;
    gfxPuppet_BuildNodeMatrices(render, &placement);
    int32_t geoset = render->geoset != -1 ? render->geoset : model->curGeoset;
    if (geoset < 0 || (uint32_t)geoset >= model->numGeosets) geoset = 0;
    const tModelGeoset& g = model->geosets[geoset];
    float best = 3.4e38f;
    int hit = 0;
    tModelNode* root = &model->nodes[0];
    for (tModelNode* n = root; n; n = gfxModel_NextNode(root, n, render->nodeHidden)) {
        if (n->meshIndex < 0 || (uint32_t)n->meshIndex >= g.numMeshes) continue;
        const tVector3& c = render->nodeMatrices[n->index].pos;
        float t = 0.0f;
        if (!veskIntersect_SweepSphere(&s, &d, length, r, &c, 0.75f * g.meshes[n->meshIndex].radius,
                                       &t, 1, flags) ||
            !(t < best))
            continue;
        best = t;
        *centerOut = c;
        hit = 1;
    }
    if (hit) *tOut = best;
    return hit;
}

// The model a thing is met by its faces: the one it shows, when it shows
// one with a first geoset.
const tModel* shownModel(const tThing* t) {
    const tRenderThing& r = t->render;
    if (r.type != RENDERTHING_MODEL || !r.shown.model || !r.shown.model->numGeosets) return nullptr;
    return r.shown.model;
}

} // namespace

uint32_t veskIntersect_SweepThing(const tThing* mover, const tVector3* start, const tVector3* dir,
                                  float length, float radius, const tThing* target, uint32_t flags,
                                  float* tOut, const tFace** faceOut, tModelMesh** meshOut,
                                  tVector3* normalOut) {
    if (faceOut) *faceOut = nullptr;
    if (meshOut) *meshOut = nullptr;
    // The owner of the model: the target when it has one of the model types;
    // else the mover standing at the start, met backwards: the target's
    // sphere swept along -D from where it stands. Faces need the model's
    // first geoset, node spheres its nodes placed; an owner without them is
    // met as a sphere.
    const bool models = !(flags & INTERSECT_SPHERES_ONLY);
    const bool faces = models && (target->collideType == 3 || (mover && mover->collideType == 3));
    const bool targetOwns = target->collideType == 2 || target->collideType == 3;
    const tThing* owner = targetOwns ? target : mover;
    const tModel* model = nullptr;
    if (faces)
        model = shownModel(owner);
    else if (models && (target->collideType == 2 || (mover && mover->collideType == 2)))
        model = gfxModel_OfThing(&owner->render);
    // The bounding test: the node spheres lie within the owner's tree size.
    float r1 = radius, r2 = target->size;
    if (model && !faces) {
        if (targetOwns)
            r2 = target->treeSize;
        else
            r1 = mover->treeSize, r2 = radius;
    }
    float t = 0.0f;
    if (!veskIntersect_SweepSphere(start, dir, length, r1, &target->pos, r2, &t, model ? 1 : 0,
                                   flags))
        return 0;
    if (!model) {
        *tOut = t;
        if (normalOut) {
            *normalOut = sub(along(*start, *dir, t), target->pos);
            gfxVector_Normalize3InPlace(normalOut);
        }
        return 0x1;
    }
    const tVector3 at = targetOwns ? target->pos : *start;
    tVector3 s = *start, d = *dir;
    float r = radius;
    if (!targetOwns) {
        s = target->pos;
        d = {-dir->x, -dir->y, -dir->z};
        r = target->size;
    }
    tVector3 normal{};
    uint32_t kind = 0;
    if (faces) {
        kind = sweepModelFaces(owner, at, model, s, d, length, r, &t, faceOut, meshOut, &normal);
        if (!kind) return 0;
    } else {
        tVector3 center;
        if (!sweepNodeSpheres(owner, at, model, s, d, length, r, flags, &t, &center)) return 0;
        normal = sub(along(s, d, t), center);
        gfxVector_Normalize3InPlace(&normal);
    }
    if (!targetOwns) normal = {-normal.x, -normal.y, -normal.z};
    *tOut = t;
    if (normalOut) *normalOut = normal;
    return kind | 0x1;
}

int veskIntersect_SphereInSector(const tVector3* center, float radius, const tSector* sector) {
    if ((sector->flags & SECTOR_HAS_COLLIDE_BOX) &&
        strictlyInside(*center, radius, sector->collideBox))
        return 1;
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->vertices) return 0;
    for (uint32_t i = 0; i < sector->numSurfaces; ++i) {
        const tSurface& s = sector->surfaces[i];
        bool boundary =
            (s.flags & SURFACE_BOUNDARY) || (s.adjoin && (s.adjoin->flags & ADJOIN_PASSABLE));
        if (!boundary || !s.face.numVertices) continue;
        const tVector3& p = w->vertices[s.face.vertexIndices[0]];
        float dist = zeroed(dot(sub(*center, p), s.face.normal));
        if (dist < radius) return 0;
    }
    return 1;
}

float veskIntersect_SweepSectorFaces(const tSector* sector, const tWorld* world,
                                     const tVector3* start, const tVector3* dir, float length,
                                     float radius) {
    if (!world || !world->vertices) return length;
    for (uint32_t i = 0; i < sector->numSurfaces; ++i) {
        const tSurface& s = sector->surfaces[i];
        if (!s.face.numVertices) continue;
        float t;
        if (veskIntersect_SweepPlane(start, dir, length, radius, &s.face.normal,
                                     &world->vertices[s.face.vertexIndices[0]], &t, 0))
            length = t;
    }
    return length;
}
