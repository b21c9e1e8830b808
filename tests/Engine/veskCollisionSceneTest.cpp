// Scenes in the sample level: things falling, walking, pushed by a door,
// and random moves that must never leave the level's walls.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CollisionFixture.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "General/stdRand.h"
#include "Render/gfxModel.h"
#include "TestPng.h"

namespace {

using fake::dist;
using fake::g_sounds;
using Strings = std::vector<std::string>;

class veskCollisionSceneTest : public fake::CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        w = veskWorld_New();
        veskWorld_SetCurrent(w);
        ASSERT_EQ(veskWorld_Load(w, "level1.vxl"), 1) << testSinks().error;
        g_sounds.clear();
    }
    tThing* named(const char* name) {
        for (uint32_t i = 0; i < w->sizeThings; ++i)
            if (w->things[i].type != THING_FREE && strcmp(w->things[i].name, name) == 0)
                return &w->things[i];
        ADD_FAILURE() << name;
        return nullptr;
    }
    tWorld* w = nullptr;
};

// The distance of a point from a polygon of the level.
float distanceToSurface(const tWorld* w, const tSurface& s, const tVector3& p) {
    tVector3 closest;
    const tVector3& p0 = w->vertices[s.face.vertexIndices[0]];
    tVector3 d = {p.x - p0.x, p.y - p0.y, p.z - p0.z};
    float h = gfxVector_Dot3(&d, &s.face.normal);
    tVector3 onPlane = {p.x - s.face.normal.x * h, p.y - s.face.normal.y * h,
                        p.z - s.face.normal.z * h};
    if (veskIntersect_FaceEdges(&onPlane, 0, &s.face, w->vertices, nullptr)) return std::fabs(h);
    float best = 1e30f;
    for (uint32_t i = 0; i < s.face.numVertices; ++i) {
        const tVector3& a = w->vertices[s.face.vertexIndices[i]];
        const tVector3& b = w->vertices[s.face.vertexIndices[(i + 1) % s.face.numVertices]];
        tVector3 e = {b.x - a.x, b.y - a.y, b.z - a.z};
        tVector3 ap = {p.x - a.x, p.y - a.y, p.z - a.z};
        float len2 = gfxVector_Dot3(&e, &e);
        float k = len2 > 0 ? std::clamp(gfxVector_Dot3(&ap, &e) / len2, 0.0f, 1.0f) : 0.0f;
        closest = {a.x + e.x * k, a.y + e.y * k, a.z + e.z * k};
        best = std::min(best, dist(p, closest));
    }
    return best;
}

bool solid(const tSurface& s) {
    return s.adjoin ? !(s.adjoin->flags & ADJOIN_PASSABLE) : (s.flags & SURFACE_BOUNDARY) != 0;
}

// A picture of the level from above, a pixel every eighth of a unit: the
// sectors at the height given, walls in white and the paths in red.
void writeMap(const tWorld* w, float z, const std::vector<std::vector<tVector3>>& paths,
              const std::string& name) {
    const int scale = 8, width = 36 * scale, height = 16 * scale;
    std::vector<uint8_t> px(width * height, 0);
    auto at = [&](float x, float y) -> uint8_t* {
        int ix = (int)std::floor((x + 1) * scale), iy = (int)std::floor((15 - y) * scale);
        if (ix < 0 || iy < 0 || ix >= width || iy >= height) return nullptr;
        return &px[iy * width + ix];
    };
    for (int iy = 0; iy < height; ++iy)
        for (int ix = 0; ix < width; ++ix) {
            tVector3 p = {(ix + 0.5f) / scale - 1, 15 - (iy + 0.5f) / scale, z};
            const tSector* s = veskSector_FindAtPos(w, &p);
            if (s) px[iy * width + ix] = (uint8_t)(2 + s->index);
        }
    for (uint32_t i = 0; i < w->numSurfaces; ++i) {
        const tSurface& s = w->surfaces[i];
        if (!solid(s) || std::fabs(s.face.normal.z) > 0.9f) continue;
        for (uint32_t k = 0; k < s.face.numVertices; ++k) {
            const tVector3& a = w->vertices[s.face.vertexIndices[k]];
            const tVector3& b = w->vertices[s.face.vertexIndices[(k + 1) % s.face.numVertices]];
            for (int t = 0; t <= 64; ++t)
                if (uint8_t* q = at(a.x + (b.x - a.x) * t / 64, a.y + (b.y - a.y) * t / 64)) *q = 1;
        }
    }
    for (const auto& path : paths)
        for (size_t i = 1; i < path.size(); ++i)
            for (int t = 0; t <= 8; ++t)
                if (uint8_t* q = at(path[i - 1].x + (path[i].x - path[i - 1].x) * t / 8,
                                    path[i - 1].y + (path[i].y - path[i - 1].y) * t / 8))
                    *q = 9;
    uint8_t palette[768] = {};
    const uint8_t colours[10][3] = {{10, 10, 10}, {240, 240, 240}, {70, 60, 50}, {50, 60, 80},
                                    {60, 80, 50}, {80, 70, 40},    {70, 50, 80}, {50, 80, 80},
                                    {90, 90, 90}, {250, 40, 40}};
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 3; ++c) palette[i * 3 + c] = colours[i][c];
    testWritePng8(testPictureDir() + "/" + name, px.data(), width, height, width, palette, 3);
}

// The crate over the court falls, lands hard and comes to rest on the
// floor, its height over it.
TEST_F(veskCollisionSceneTest, CrateFallsAndLands) {
    tThing* crate = named("crate_falling");
    ASSERT_NE(crate, nullptr);
    tSector* court = crate->sector;
    const float height = crate->moveInfo.physics.height;
    ASSERT_GT(height, 0.0f);
    float lowest = crate->pos.z;
    for (int i = 0; i < 150; ++i) {
        frames(1);
        lowest = std::min(lowest, crate->pos.z);
    }
    EXPECT_NEAR(crate->pos.z, height, 1e-3);
    EXPECT_GE(lowest, height - 1e-3);
    EXPECT_NEAR(crate->pos.x, 18, 1e-4);
    EXPECT_LT(std::fabs(crate->moveInfo.physics.velocity.z), 1e-5);
    EXPECT_EQ(crate->sector, court);
    const std::string who = fake::who(crate);
    EXPECT_EQ(std::count(g_sounds.begin(), g_sounds.end(), "hitdamaged " + who), 1);
    EXPECT_EQ(std::count(g_sounds.begin(), g_sounds.end(), "hithard " + who + " 1"), 1);
}

// The player walks into the hall's north wall at an angle and slides along
// it to the corner.
TEST_F(veskCollisionSceneTest, PlayerSlidesAlongAWall) {
    tThing* player = named("start");
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->attachFlags, (uint32_t)ATTACH_SURFACE);
    tSector* hall = player->sector;
    tVector3 world = {3, 5.196f, 0}, local;
    gfxMatrix_InvTransformVector(&local, &world, &player->orient);
    std::vector<tVector3> path = {player->pos};
    const float reach = player->moveSize, height = player->moveInfo.physics.height;
    float touchedAtX = -1;
    for (int i = 0; i < 450; ++i) {
        player->moveInfo.physics.thrust = local;
        frames(1);
        path.push_back(player->pos);
        if (touchedAtX < 0 && player->pos.y > 8 - reach - 1e-3) touchedAtX = player->pos.x;
        ASSERT_EQ(player->sector, hall) << i;
    }
    writeMap(w, 1, {path}, "collision-slide.png");
    ASSERT_GT(touchedAtX, 0);
    EXPECT_NEAR(player->pos.y, 8 - reach, 1e-3);
    // It went on along the wall to the corner.
    EXPECT_GT(player->pos.x, touchedAtX + 1);
    EXPECT_NEAR(player->pos.x, 8 - reach, 1e-3);
    EXPECT_NEAR(player->pos.z, height, 1e-3);
    EXPECT_EQ(player->attachFlags, (uint32_t)ATTACH_SURFACE);
}

// The door goes from frame 0 to frame 2, its leaf pushing the crate in its
// way ahead along the corridor and sweeping it aside as the door turns. The
// crate meets the faces of the leaf, never its sphere. Cogs do not meet cogs
// in the engine's table; a level's rules add the pair.
TEST_F(veskCollisionSceneTest, DoorPushesTheCrate) {
    tThing* door = named("door1");
    tThing* crate = named("crate_in_door");
    ASSERT_TRUE(door && crate);
    ASSERT_EQ(door->collideType, 3);
    ASSERT_EQ(door->render.type, (uint32_t)RENDERTHING_MODEL);
    // The leaf: the box of the first mesh, in the door's frame.
    const tModelMesh& leaf = door->render.shown.model->geosets[0].meshes[0];
    tVector3 lo = leaf.vertices[0], hi = leaf.vertices[0];
    for (uint32_t i = 1; i < leaf.numVertices; ++i) {
        const tVector3& v = leaf.vertices[i];
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    auto fromLeaf = [&](const tVector3& p) {
        const tVector3 off = {p.x - door->pos.x, p.y - door->pos.y, p.z - door->pos.z};
        tVector3 l;
        gfxMatrix_InvTransformVector(&l, &off, &door->orient);
        const tVector3 nearest = {std::clamp(l.x, lo.x, hi.x), std::clamp(l.y, lo.y, hi.y),
                                  std::clamp(l.z, lo.z, hi.z)};
        return dist(l, nearest);
    };

    veskCollision_SetHandler(THING_COG, THING_COG, veskCollision_ThingResponse, nullptr);
    veskTrackThing_MoveToFrame(door, 2, 1);
    std::vector<tVector3> doorPath = {door->pos}, cratePath = {crate->pos};
    const float startX = crate->pos.x;
    float nearest = 1e30f;
    for (int i = 0; i < 400 && door->moveInfo.path.flags; ++i) {
        frames(1);
        doorPath.push_back(door->pos);
        cratePath.push_back(crate->pos);
        nearest = std::min(nearest, fromLeaf(crate->pos));
        // A turn is not swept: the leaf's tip may turn into the crate by what
        // it turns in a frame (under a degree, a unit from the hinge) before
        // the next step's contact pushes it out.
        EXPECT_GE(fromLeaf(crate->pos), crate->size - 0.02f) << i;
    }
    writeMap(w, 1, {doorPath, cratePath}, "collision-door.png");
    EXPECT_EQ(door->moveInfo.path.flags, 0u);
    EXPECT_EQ(door->moveInfo.path.curFrame, 2);
    EXPECT_NEAR(door->pos.x, 13, 1e-3);
    tVector3 a;
    gfxMatrix_ExtractAngles(&door->orient, &a);
    EXPECT_NEAR(a.y, 90, 0.05);
    // Pushed ahead along the corridor, touching the leaf on the way, and
    // resting on the floor.
    EXPECT_GT(crate->pos.x, startX + 1.5f);
    EXPECT_LT(nearest, crate->size + 0.01f);
    EXPECT_NEAR(crate->pos.z, crate->moveInfo.physics.height, 1e-2);
    // Without the pair the door passes through it.
    veskCollision_Startup();
}

// The player walking along the corridor is stopped by the door's leaf where
// it stands and passes beside it, well inside the door's sphere.
TEST_F(veskCollisionSceneTest, TheDoorBlocksWhereItsLeafStands) {
    tThing* player = named("start");
    tThing* door = named("door1");
    ASSERT_TRUE(player && door);
    const tVector3 east = {1, 0, 0};
    struct Case {
        float y;
        float endX;
    } cases[] = {
        {3.4f, 9.0f - 0.05f - player->size}, // into the leaf (y 3 .. 4.3)
        {4.7f, 9.3f},                        // beside it
    };
    for (const Case& c : cases) {
        const tVector3 from = {8.3f, c.y, 0.2f};
        veskThing_SetPosOrient(player, &from, &player->orient);
        veskThing_MoveToSector(player, door->sector, 1);
        veskCollision_MoveThing(player, &east, 1.0f, 0);
        EXPECT_NEAR(player->pos.x, c.endX, 1e-3) << c.y;
        EXPECT_NEAR(player->pos.y, c.y, 1e-3) << c.y;
    }
}

// Random moves of spheres of several sizes through the sample level never
// end with the centre outside its sector, the sphere into a solid wall, or
// the thing listed in another sector than the one that holds its centre.
TEST_F(veskCollisionSceneTest, RandomMovesStayInside) {
    stdRand_Seed(2929);
    auto rnd = [] { return (float)stdRand_Next() / (float)STDRAND_MAX; };
    const float sizes[] = {0.02f, 0.18f, 0.4f};
    std::vector<tThing*> movers;
    for (float r : sizes) {
        tThing* t = make("crate", &w->sectors[0], {4, 4, 1});
        t->size = t->moveSize = r;
        movers.push_back(t);
    }
    std::vector<const tSurface*> walls;
    for (uint32_t i = 0; i < w->numSurfaces; ++i)
        if (solid(w->surfaces[i])) walls.push_back(&w->surfaces[i]);
    int moves = 0, crossed = 0, blocked = 0;
    std::vector<std::vector<tVector3>> shown;
    while (moves < 10000) {
        tThing* t = movers[stdRand_Next() % movers.size()];
        const float r = t->moveSize;
        // A random place the sphere fits, or the place it reached.
        if (stdRand_Next() % 8 == 0) {
            tSector* s = &w->sectors[stdRand_Next() % w->numSectors];
            const tBox3& b = s->boundBox;
            tVector3 p = {b.min.x + (b.max.x - b.min.x) * rnd(),
                          b.min.y + (b.max.y - b.min.y) * rnd(),
                          b.min.z + (b.max.z - b.min.z) * rnd()};
            if (!veskIntersect_SphereInSector(&p, r, s)) continue;
            t->pos = p;
            veskThing_MoveToSector(t, s, 1);
        }
        t->moveInfo.physics.flags = stdRand_Next() % 2 ? PHYSICS_BOUNCE : 0;
        tVector3 dir = {rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f};
        if (gfxVector_Normalize3InPlace(&dir) < 0.01f) continue;
        t->moveInfo.physics.velocity = {dir.x * 2, dir.y * 2, dir.z * 2};
        const float length = 6 * rnd();
        const tVector3 from = t->pos;
        const tSector* before = t->sector;
        const float covered = veskCollision_MoveThing(t, &dir, length, 0);
        ++moves;
        crossed += t->sector != before;
        blocked += covered < length;
        if (shown.size() < 40) shown.push_back({from, t->pos});
        ASSERT_TRUE(veskIntersect_SphereInSector(&t->pos, 0, t->sector))
            << moves << " r " << r << " at " << t->pos.x << " " << t->pos.y << " " << t->pos.z;
        ASSERT_EQ(veskSector_FindAtPos(w, &t->pos), t->sector) << moves;
        for (const tSurface* s : walls)
            ASSERT_GE(distanceToSurface(w, *s, t->pos), r - 0.001f)
                << "from " << from.x << " " << from.y << " " << from.z << " dir " << dir.x << " "
                << dir.y << " " << dir.z << " len " << length << " sector " << before->index
                << " flags " << t->moveInfo.physics.flags << " " << moves << " r " << r
                << " surface " << s->index << " at " << t->pos.x << " " << t->pos.y << " "
                << t->pos.z;
    }
    writeMap(w, 1, shown, "collision-moves.png");
    EXPECT_GT(crossed, 300);
    EXPECT_GT(blocked, 2000);
}

} // namespace
