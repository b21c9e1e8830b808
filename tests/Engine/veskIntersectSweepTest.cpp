// The geometric tests on hand-made polygons and spheres.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/veskIntersect.h"
#include "Engine/veskThing.h"
#include "Render/gfxFace.h"
#include "Render/gfxMatrix.h"
#include "Render/gfxModel.h"

namespace {

// A polygon of its own vertex array, its normal given.
struct Poly {
    Poly(std::vector<tVector3> v, tVector3 n) : vertices(std::move(v)) {
        for (size_t i = 0; i < vertices.size(); ++i) indices.push_back((int32_t)i);
        face = tFace{};
        face.numVertices = (uint32_t)vertices.size();
        face.vertexIndices = indices.data();
        face.normal = n;
    }
    Poly(const Poly& o) : Poly(o.vertices, o.face.normal) {}
    std::vector<tVector3> vertices;
    std::vector<int32_t> indices;
    tFace face;
};

// The unit square of the floor z = 0, wound counter-clockwise from above.
Poly floorSquare() {
    return Poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1});
}

const tVector3 kDown = {0, 0, -1};

TEST(veskIntersectSweepTest, SweepSphere) {
    const tVector3 c = {5, 0, 0};
    struct Case {
        const char* name;
        tVector3 start, dir;
        float length, r, R;
        int fallback;
        uint32_t flags;
        int hit;
        float t;
    } cases[] = {
        {"head on", {0, 0, 0}, {1, 0, 0}, 10, 1, 1, 0, 0, 1, 3},
        {"grazing beside", {0, 0.5f, 0}, {1, 0, 0}, 10, 0.5f, 0.5f, 0, 0, 1, 5 - std::sqrt(0.75f)},
        {"passing by", {0, 2, 0}, {1, 0, 0}, 10, 1, 1, 0, 0, 0, 0},
        // Reached only after the end of the sweep: no contact this move.
        {"entered beyond the end", {0, 0, 0}, {1, 0, 0}, 2.5f, 1, 1, 0, 0, 0, 0},
        {"entered at the end", {0, 0, 0}, {1, 0, 0}, 3, 1, 1, 0, 0, 1, 3},
        {"overlapping at the start", {4, 0, 0}, {1, 0, 0}, 1, 1, 1, 0, 0, 1, 0},
        {"leaving, no fallback", {4, 0, 0}, {-1, 0, 0}, 1, 1, 1, 0, 0, 0, 0},
        {"leaving, fallback", {4, 0, 0}, {-1, 0, 0}, 1, 1, 1, 1, 0, 1, 0},
        {"leaving, fallback, static", {4, 0, 0}, {-1, 0, 0}, 1, 1, 1, 1, 0x400, 1, 1},
        {"still, fallback", {5.5f, 0, 0}, {1, 0, 0}, 0, 1, 1, 1, 0x400, 1, 0.5f},
    };
    for (const Case& k : cases) {
        float t = -1;
        EXPECT_EQ(veskIntersect_SweepSphere(&k.start, &k.dir, k.length, k.r, &c, k.R, &t,
                                            k.fallback, k.flags),
                  k.hit)
            << k.name;
        if (k.hit) {
            EXPECT_FLOAT_EQ(t, k.t) << k.name;
        }
    }
}

TEST(veskIntersectSweepTest, SweepPlane) {
    const tVector3 n = {0, 0, 1}, p = {0, 0, 0};
    struct Case {
        const char* name;
        float z;
        tVector3 dir;
        float length, r;
        uint32_t flags;
        int hit;
        float t;
    } cases[] = {
        {"falling onto it", 3, kDown, 5, 1, 0, 1, 2},
        {"short of it", 3, kDown, 1.5f, 1, 0, 0, 0},
        // Already reaching the plane: at the start, or the centre's distance.
        {"0.5 from it, r 1", 0.5f, kDown, 1, 1, 0, 1, 0},
        {"0.5 from it, r 1, static", 0.5f, kDown, 1, 1, 0x400, 1, 0.5f},
        {"rising away", 3, {0, 0, 1}, 5, 1, 0, 0, 0},
        {"alongside", 3, {1, 0, 0}, 5, 1, 0, 0, 0},
        {"behind it", -0.5f, kDown, 5, 1, 0, 0, 0},
        {"within the tolerance behind", -0.000005f, kDown, 5, 0, 0, 1, 0},
    };
    for (const Case& k : cases) {
        tVector3 s = {0, 0, k.z};
        float t = -1;
        EXPECT_EQ(veskIntersect_SweepPlane(&s, &k.dir, k.length, k.r, &n, &p, &t, k.flags), k.hit)
            << k.name;
        if (k.hit) {
            EXPECT_FLOAT_EQ(t, k.t) << k.name;
        }
    }
}

// Polygons facing each way of each axis: a point inside is inside and one
// just outside an edge is not, which holds only when each is projected on
// the right two axes and wound the same way whichever side it faces.
TEST(veskIntersectSweepTest, ProjectionAxesAndWinding) {
    struct Case {
        const char* name;
        Poly poly;
        tVector3 inside, outside;
    } cases[] = {
        {"floor, on (y, x)", floorSquare(), {0.5f, 0.5f, 0}, {1.1f, 0.5f, 0}},
        {"ceiling seen from below, on (x, y)",
         Poly({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 0, -1}),
         {0.5f, 0.5f, 0},
         {0.5f, -0.1f, 0}},
        {"wall facing +x, on (z, y)",
         Poly({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {1, 0, 0}),
         {0, 0.5f, 0.5f},
         {0, 0.5f, 1.1f}},
        {"wall facing -x",
         Poly({{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {-1, 0, 0}),
         {0, 0.5f, 0.5f},
         {0, -0.1f, 0.5f}},
        {"wall facing +y, on (x, z)",
         Poly({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {0, 1, 0}),
         {0.5f, 0, 0.5f},
         {1.1f, 0, 0.5f}},
        {"wall facing -y",
         Poly({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, -1, 0}),
         {0.5f, 0, 0.5f},
         {0.5f, 0, -0.1f}},
        // |x| equals |z|: the tie goes to z.
        {"slope with a tie",
         Poly({{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}, {-0.70710678f, 0, 0.70710678f}),
         {0.5f, 0.5f, 0.5f},
         {0.5f, 1.1f, 0.5f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            veskIntersect_FaceEdges(&c.inside, 0, &c.poly.face, c.poly.vertices.data(), nullptr), 1)
            << c.name;
        EXPECT_EQ(
            veskIntersect_FaceEdges(&c.outside, 0, &c.poly.face, c.poly.vertices.data(), nullptr),
            0)
            << c.name;
    }
}

TEST(veskIntersectSweepTest, PointOnAnEdgeLineIsInside) {
    Poly f = floorSquare();
    for (tVector3 p : {tVector3{1, 0.5f, 0}, tVector3{0, 0, 0}, tVector3{0.5f, 1, 0}}) {
        EXPECT_EQ(veskIntersect_FaceEdges(&p, 0, &f.face, f.vertices.data(), nullptr), 1);
        // A point sweep reaching the floor there hits its interior.
        tVector3 s = {p.x, p.y, 2};
        float t = -1;
        EXPECT_EQ(veskIntersect_SweepSurface(&s, &kDown, 5, 0, &f.face, f.vertices.data(), &t,
                                             nullptr, 0),
                  INTERSECT_FACE);
        EXPECT_FLOAT_EQ(t, 2);
    }
}

TEST(veskIntersectSweepTest, SweepSurfaceKindsAndNormals) {
    Poly f = floorSquare();
    struct Case {
        const char* name;
        tVector3 start;
        float r;
        uint32_t kind;
        float t;
        tVector3 normal;
    } cases[] = {
        {"interior", {0.5f, 0.5f, 2}, 0.5f, INTERSECT_FACE, 1.5f, {0, 0, 1}},
        {"past an edge", {1.2f, 0.5f, 2}, 0.5f, INTERSECT_EDGE, 1.5f, {1, 0, 0}},
        {"beyond the sphere's reach", {1.6f, 0.5f, 2}, 0.5f, 0, 0, {}},
        // Outside both edge lines of a corner by less than r.
        {"corner", {1.2f, 1.2f, 2}, 0.5f, INTERSECT_VERTEX, 1.5f, {0.2f, 0.2f, 0}},
        {"point past an edge", {1.2f, 0.5f, 2}, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        float t = -1;
        tVector3 n{};
        uint32_t kind = veskIntersect_SweepSurface(&c.start, &kDown, 5, c.r, &f.face,
                                                   f.vertices.data(), &t, &n, 0);
        EXPECT_EQ(kind, c.kind) << c.name;
        if (!kind) continue;
        EXPECT_FLOAT_EQ(t, c.t) << c.name;
        if (kind == INTERSECT_FACE) {
            EXPECT_EQ(n.z, 1.0f) << c.name;
            continue;
        }
        // From the closest edge or vertex point towards the start.
        tVector3 closest = kind == INTERSECT_EDGE ? tVector3{1, 0.5f, 0} : tVector3{1, 1, 0};
        tVector3 want = {c.start.x - closest.x, c.start.y - closest.y, c.start.z - closest.z};
        gfxVector_Normalize3InPlace(&want);
        EXPECT_NEAR(n.x, want.x, 1e-6) << c.name;
        EXPECT_NEAR(n.y, want.y, 1e-6) << c.name;
        EXPECT_NEAR(n.z, want.z, 1e-6) << c.name;
    }
    // A face met from behind counts only for static tests.
    tVector3 below = {0.5f, 0.5f, -0.2f}, up = {0, 0, 1};
    float t;
    EXPECT_EQ(veskIntersect_SweepSurface(&below, &up, 1, 0.5f, &f.face, f.vertices.data(), &t,
                                         nullptr, 0),
              0u);
}

// A sphere reaching a wall's plane beside the polygon (under a lintel, or
// coming out through a doorway beside it, or standing in the doorway and
// moving along the wall) meets the rim further on, where
// its centre is the radius from the edge or vertex, on the front side.
TEST(veskIntersectSweepTest, RimMetAfterThePlane) {
    // A lintel over a doorway in the wall x = 0 facing +x, and the wall
    // y = 0 facing -y east of a doorway, met from behind it.
    Poly lintel({{0, 0, 1}, {0, 1, 1}, {0, 1, 2}, {0, 0, 2}}, {1, 0, 0});
    Poly jamb({{1, 0, 0}, {3, 0, 0}, {3, 0, 2}, {1, 0, 2}}, {0, -1, 0});
    struct Case {
        const char* name;
        const Poly& poly;
        tVector3 start, dir;
        float r;
        uint32_t kind;
        float t;
        tVector3 closest;
    } cases[] = {
        {"rising past the lintel",
         lintel,
         {0.5f, 0.5f, 0.2f},
         {-0.6f, 0, 0.8f},
         0.5f,
         INTERSECT_EDGE,
         0.44644f,
         {0, 0.5f, 1}},
        {"beside its corner",
         lintel,
         {0.5f, 1.3f, 0.2f},
         {-0.6f, 0, 0.8f},
         0.5f,
         INTERSECT_VERTEX,
         0.54808f,
         {0, 1, 1}},
        {"out through the doorway",
         jamb,
         {-0.05f, 0.6f, 0.5f},
         {0.8f, -0.6f, 0},
         0.2f,
         INTERSECT_EDGE,
         1.06771f,
         {1, 0, 0.5f}},
        // Standing in the doorway, already through the wall's plane, and
        // moving along it.
        {"along it from the doorway",
         jamb,
         {0.5f, -0.1f, 0.5f},
         {1, 0, 0},
         0.2f,
         INTERSECT_EDGE,
         0.32679f,
         {1, 0, 0.5f}},
        {"too short to reach it", lintel, {0.5f, 0.5f, 0.2f}, {-0.6f, 0, 0.8f}, 0.5f, 0, 0.4f, {}},
    };
    for (const Case& c : cases) {
        float t = -1;
        tVector3 n{};
        const float length = c.kind ? 5.0f : c.t;
        uint32_t kind = veskIntersect_SweepSurface(&c.start, &c.dir, length, c.r, &c.poly.face,
                                                   c.poly.vertices.data(), &t, &n, 0);
        EXPECT_EQ(kind, c.kind) << c.name;
        if (!kind) continue;
        EXPECT_NEAR(t, c.t, 1e-4) << c.name;
        tVector3 centre = {c.start.x + c.dir.x * t, c.start.y + c.dir.y * t,
                           c.start.z + c.dir.z * t};
        tVector3 want = {centre.x - c.closest.x, centre.y - c.closest.y, centre.z - c.closest.z};
        EXPECT_NEAR(gfxVector_Normalize3InPlace(&want), c.r, 1e-4) << c.name;
        EXPECT_NEAR(n.x, want.x, 1e-4) << c.name;
        EXPECT_NEAR(n.y, want.y, 1e-4) << c.name;
        EXPECT_NEAR(n.z, want.z, 1e-4) << c.name;
    }
}

TEST(veskIntersectSweepTest, AdjoinTestIsThePlaneForSpheres) {
    Poly f = floorSquare();
    tVector3 outside = {1.4f, 0.5f, 2};
    float t = -1;
    EXPECT_EQ(
        veskIntersect_SweepSurfaceEx(&outside, &kDown, 5, 0.1f, &f.face, f.vertices.data(), &t, 0),
        INTERSECT_FACE);
    EXPECT_FLOAT_EQ(t, 1.9f);
    EXPECT_EQ(
        veskIntersect_SweepSurfaceEx(&outside, &kDown, 5, 0, &f.face, f.vertices.data(), &t, 0),
        0u);
}

// Two faces of one mesh both touched at the start: the one the motion meets
// more head-on is taken; a farther face never wins over a nearer one.
TEST(veskIntersectSweepTest, FacesOfAMeshTouchedAtOnce) {
    // A floor and a slope rising from its edge, sharing vertices.
    std::vector<tVector3> v = {{0, 0, 0}, {1, 0, 0},  {1, 1, 0},  {0, 1, 0},  {2, 0, 1},
                               {2, 1, 1}, {0, 0, -3}, {2, 0, -3}, {2, 1, -3}, {0, 1, -3}};
    std::vector<int32_t> floorIdx = {0, 1, 2, 3}, slopeIdx = {1, 4, 5, 2}, deepIdx = {6, 7, 8, 9};
    tFace faces[3] = {};
    const float s = 0.70710678f;
    faces[0].numVertices = 4;
    faces[0].vertexIndices = floorIdx.data();
    faces[0].normal = {0, 0, 1};
    faces[1].numVertices = 4;
    faces[1].vertexIndices = slopeIdx.data();
    faces[1].normal = {-s, 0, s};
    faces[2] = faces[0];
    faces[2].vertexIndices = deepIdx.data();
    // Standing on both at the fold, moving down and to the east: the slope
    // faces that motion more.
    tVector3 start = {1, 0.5f, 0.3f}, dir = {0.6f, 0, -0.8f};
    float t = -1;
    const tFace* hit = nullptr;
    tVector3 n;
    uint32_t kind =
        veskIntersect_SweepFaces(&start, &dir, 2, 0.4f, faces, 2, v.data(), &t, &hit, &n);
    EXPECT_NE(kind, 0u);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(hit, &faces[1]);
    // Straight down over the slope: the slope is met first; the deep face
    // below it, met more head-on, comes later and does not win.
    tVector3 above = {1.5f, 0.5f, 2}, down = {0, 0, -1};
    tFace pair[2] = {faces[1], faces[2]};
    kind = veskIntersect_SweepFaces(&above, &down, 10, 0.1f, pair, 2, v.data(), &t, &hit, &n);
    EXPECT_EQ(kind, INTERSECT_FACE);
    EXPECT_EQ(hit, &pair[0]);
    EXPECT_NEAR(t, (1.5f * s - 0.1f) / s, 1e-5);
}

} // namespace

namespace {

// A thing showing a model of one mesh: a square wall a unit across, half a
// unit along -x of the thing's centre and facing -x, in the thing's frame.
struct WallThing {
    explicit WallThing(float yaw, int32_t collideType)
        : wall({{-0.5f, 0.5f, -0.5f},
                {-0.5f, -0.5f, -0.5f},
                {-0.5f, -0.5f, 0.5f},
                {-0.5f, 0.5f, 0.5f}},
               {-1, 0, 0}) {
        mesh.faces = &wall.face;
        mesh.numFaces = 1;
        mesh.vertices = wall.vertices.data();
        mesh.numVertices = 4;
        model.geosets[0] = {1, &mesh};
        model.numGeosets = 1;
        thing.collideType = collideType;
        thing.size = 2.0f;
        thing.pos = {3, 0, 0};
        const tVector3 angles = {0, yaw, 0};
        gfxMatrix_BuildAngles(&thing.orient, &angles);
        thing.render.type = RENDERTHING_MODEL;
        thing.render.shown.model = &model;
    }
    // Where the wall's middle and its normal are in the world.
    tVector3 facing() const {
        tVector3 n;
        const tVector3 local = {-1, 0, 0};
        gfxMatrix_TransformVector(&n, &local, &thing.orient);
        return n;
    }
    Poly wall;
    tModelMesh mesh{};
    tModel model{};
    tThing thing{};
};

// A model owner (collide type 3) is met by the faces of its model inside
// its sphere, turned with it; the mover's own model is met backwards; a
// sweep beside the faces misses though it runs through the sphere; spheres
// only, an owner showing no model (for node spheres, none with its nodes
// placed), or no model type on either side meet the sphere.
TEST(veskIntersectSweepTest, ThingsMetByTheirModelsFaces) {
    const float r = 0.25f;
    for (float yaw : {0.0f, 90.0f, -30.0f}) {
        WallThing owner(yaw, 3);
        const tVector3 n = owner.facing();
        const tVector3 wallAt = {3 + n.x * 0.5f, n.y * 0.5f, n.z * 0.5f};
        // From three units in front of the wall's middle, straight at it.
        const tVector3 start = {wallAt.x + n.x * 3, wallAt.y + n.y * 3, wallAt.z};
        const tVector3 in = {-n.x, -n.y, -n.z};
        tThing mover{};
        mover.collideType = 1;
        float t = -1;
        const tFace* face = nullptr;
        tModelMesh* mesh = nullptr;
        tVector3 normal{};
        EXPECT_EQ(veskIntersect_SweepThing(&mover, &start, &in, 5, r, &owner.thing, 0, &t, &face,
                                           &mesh, &normal),
                  INTERSECT_FACE | 0x1)
            << yaw;
        EXPECT_NEAR(t, 3 - r, 1e-3) << yaw; // angles through the sine table
        EXPECT_EQ(face, &owner.wall.face) << yaw;
        EXPECT_EQ(mesh, &owner.mesh) << yaw;
        EXPECT_NEAR(normal.x, n.x, 1e-4) << yaw;
        EXPECT_NEAR(normal.y, n.y, 1e-4) << yaw;

        // Beside the wall by more than the radius: through the sphere, no
        // face.
        const tVector3 side = {n.y, -n.x, 0};
        const tVector3 beside = {start.x + side.x * 0.8f, start.y + side.y * 0.8f, start.z};
        EXPECT_EQ(veskIntersect_SweepThing(&mover, &beside, &in, 5, r, &owner.thing, 0, &t, &face,
                                           &mesh, &normal),
                  0u)
            << yaw;
    }

    // Backwards: the mover owns the wall (facing -x, half a unit in front of
    // it), a sphere stands 2 units beyond; the mover sweeps towards -x.
    WallThing moverOwns(0, 3);
    moverOwns.thing.pos = {0, 0, 0};
    tThing ball{};
    ball.collideType = 1;
    ball.size = r;
    ball.pos = {-2.5f, 0, 0};
    const tVector3 west = {-1, 0, 0};
    float t = -1;
    tVector3 normal{};
    EXPECT_EQ(veskIntersect_SweepThing(&moverOwns.thing, &moverOwns.thing.pos, &west, 5, 2.0f,
                                       &ball, 0, &t, nullptr, nullptr, &normal),
              INTERSECT_FACE | 0x1);
    EXPECT_NEAR(t, 2 - r, 1e-4);
    EXPECT_NEAR(normal.x, 1, 1e-5); // from the ball towards the mover

    // The sphere: spheres only, no model shown, neither side of type 3.
    WallThing plain(0, 3);
    const tVector3 start = {-3, 0, 0}, east = {1, 0, 0};
    tThing mover{};
    mover.collideType = 1;
    struct Case {
        const char* what;
        uint32_t flags;
        bool shown;
        int32_t type;
    } cases[] = {{"spheres only", INTERSECT_SPHERES_ONLY, true, 3},
                 {"no model shown", 0, false, 3},
                 {"collide type 1", 0, true, 1},
                 {"node spheres of a model without nodes", 0, true, 2}};
    for (const Case& c : cases) {
        plain.thing.collideType = c.type;
        plain.thing.render.type = c.shown ? RENDERTHING_MODEL : RENDERTHING_NONE;
        EXPECT_EQ(veskIntersect_SweepThing(&mover, &start, &east, 10, r, &plain.thing, c.flags, &t,
                                           nullptr, nullptr, &normal),
                  0x1u)
            << c.what;
        EXPECT_NEAR(t, 6 - 2 - r, 1e-4) << c.what;
        EXPECT_NEAR(normal.x, -1, 1e-5) << c.what;
    }
}

} // namespace
