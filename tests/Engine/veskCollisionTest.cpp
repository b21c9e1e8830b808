// The collision table, the search and the line tests.
#include <cmath>
#include <string>
#include <vector>

#include "CollisionFixture.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "General/stdRand.h"

namespace {

using fake::dist;
using Strings = std::vector<std::string>;

class veskCollisionTest : public fake::CollisionTest {};

const tVector3 kEast = {1, 0, 0}, kWest = {-1, 0, 0}, kDown = {0, 0, -1};

// Every hit of a search, nearest first.
std::vector<tCollisionHit> allHits(tSector* sector, tThing* mover, tVector3 start, tVector3 dir,
                                   float length, float r, uint32_t flags) {
    std::vector<tCollisionHit> hits;
    if (veskCollision_SearchStart(sector, mover, &start, &dir, length, r, flags) >= 0.0f)
        while (tCollisionHit* h = veskCollision_SearchNext()) hits.push_back(*h);
    veskCollision_SearchEnd();
    return hits;
}

TEST_F(veskCollisionTest, TableOfPairs) {
    struct Case {
        int a, b;
        tThingHitFunc handler;
        uint32_t swapped;
    } cases[] = {
        {THING_PLAYER, THING_PLAYER, veskCollision_ThingResponse, 0},
        {THING_PLAYER, THING_COG, veskCollision_ThingResponse, 0},
        {THING_COG, THING_PLAYER, veskCollision_ThingResponse, 1},
        {THING_DEBRIS, THING_PLAYER, veskCollision_DebrisHit, 0},
        {THING_ACTOR, THING_DEBRIS, veskCollision_DebrisHit, 1},
        {THING_DEBRIS, THING_DEBRIS, veskCollision_ThingResponse, 0},
        {THING_ACTOR, THING_ACTOR, veskActor_HitThing, 0},
        {THING_PLAYER, THING_ACTOR, veskActor_HitThing, 1},
        {THING_ACTOR, THING_COG, veskActor_HitThing, 0},
        {THING_ITEM, THING_PLAYER, veskItem_Touched, 0},
        {THING_PLAYER, THING_ITEM, veskItem_Touched, 1},
        // Weapons against actors, players, debris, cogs and items; cogs meet
        // no cogs, items no actors, weapons no weapons.
        {THING_WEAPON, THING_PLAYER, veskWeapon_HitThing, 0},
        {THING_ITEM, THING_WEAPON, veskWeapon_HitThing, 1},
        {THING_COG, THING_COG, nullptr, 0},
        {THING_ITEM, THING_ACTOR, nullptr, 0},
        {THING_WEAPON, THING_WEAPON, nullptr, 0},
    };
    for (const Case& c : cases) {
        const tCollisionHandler* e = veskCollision_GetHandler(c.a, c.b);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->handler, c.handler) << c.a << " " << c.b;
        EXPECT_EQ(e->swapped, c.swapped) << c.a << " " << c.b;
    }
    EXPECT_EQ(veskCollision_GetSurfaceHandler(THING_ACTOR), veskActor_HitSurface);
    EXPECT_EQ(veskCollision_GetSurfaceHandler(THING_WEAPON), veskWeapon_HitSurface);
    EXPECT_EQ(veskCollision_GetSurfaceHandler(THING_PLAYER), nullptr);
    EXPECT_EQ(veskCollision_GetHandler(12, 0), nullptr);
    EXPECT_EQ(veskCollision_GetHandler(0, -1), nullptr);
    EXPECT_EQ(veskCollision_Startup(), 0); // once
}

TEST_F(veskCollisionTest, CogThingsOnlyMeetsNoOtherThing) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tSector* west = &w->sectors[0];
    tThing* post = make("post", west, {1.5f, 2, 1});
    tThing* gem = make("gem", west, {2.5f, 2, 1});
    tThing* hero = make("player", west, {3.2f, 2, 1});
    auto thingsMet = [&](uint32_t flags) {
        std::vector<tThing*> met;
        for (const tCollisionHit& h : allHits(west, nullptr, {0.5f, 2, 1}, kEast, 3, 0.1f, flags))
            if (h.kind & HIT_THING) met.push_back(h.thing);
        return met;
    };
    EXPECT_EQ(thingsMet(0), (std::vector<tThing*>{post, gem, hero}));
    EXPECT_EQ(thingsMet(SEARCH_COG_THINGS), (std::vector<tThing*>{post}));
    // A mover meets only the things its type has a routine for.
    tThing* ball = make("ball", west, {0.5f, 2, 1});
    std::vector<tThing*> met;
    for (const tCollisionHit& h : allHits(west, ball, {0.5f, 2, 1}, kEast, 3, 0.2f, 0))
        if (h.kind & HIT_THING) met.push_back(h.thing);
    EXPECT_EQ(met, (std::vector<tThing*>{hero}));
}

TEST_F(veskCollisionTest, CollideBoxSkipsTheSurfaces) {
    // A box larger than the room: an end inside it is trusted to need no
    // surface tests, even past the wall.
    dg::VxlFile f = fake::twoRooms();
    f.sectors[0].hasCollideBox = true;
    f.sectors[0].collideMin = {-5, -5, -5};
    f.sectors[0].collideMax = {3.9f, 9, 9};
    tWorld* w = loadRooms(f);
    ASSERT_NE(w, nullptr);
    tSector* west = &w->sectors[0];
    auto surfaces = [&](tVector3 start, tVector3 dir, float length) {
        int n = 0;
        for (const tCollisionHit& h : allHits(west, nullptr, start, dir, length, 0.1f, 0))
            n += (h.kind & HIT_SURFACE) != 0;
        return n;
    };
    EXPECT_EQ(surfaces({1, 2, 1}, kWest, 3), 0);
    // An end outside the box sweeps the walls.
    EXPECT_EQ(surfaces({1, 3.5f, 1}, kEast, 3.5f), 1);
    west->flags &= ~SECTOR_HAS_COLLIDE_BOX;
    EXPECT_EQ(surfaces({1, 2, 1}, kWest, 3), 1);
}

TEST_F(veskCollisionTest, InteriorBeforeEdgeAtTheSameDistance) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    // Towards the wall over the doorway, just beside the wall piece at its
    // side: the lintel is met in its interior, the piece at its edge.
    std::vector<tCollisionHit> hits =
        allHits(&w->sectors[0], nullptr, {2, 1.01f, 2.5f}, kEast, 3, 0.3f, 0);
    std::vector<tCollisionHit> walls;
    for (const tCollisionHit& h : hits)
        if (h.kind & HIT_SURFACE) walls.push_back(h);
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_EQ(walls[0].kind, HIT_SURFACE | HIT_FACE);
    EXPECT_EQ(walls[1].kind, HIT_SURFACE | HIT_EDGE);
    EXPECT_FLOAT_EQ(walls[0].distance, 1.7f);
    EXPECT_EQ(walls[0].distance, walls[1].distance);
    EXPECT_LT(walls[1].surface->index, walls[0].surface->index); // gathered first
}

TEST_F(veskCollisionTest, AdjoinsWidenTheSearchAndAreCrossed) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tSector* west = &w->sectors[0];
    tSector* east = &w->sectors[1];
    tThing* post = make("post", east, {6, 2, 1});
    std::vector<tCollisionHit> hits = allHits(west, nullptr, {2, 2, 1}, kEast, 10, 0.1f, 0);
    // The doorway crossed by the centre, the post behind it, the far wall.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].kind, (uint32_t)HIT_ADJOIN);
    EXPECT_FLOAT_EQ(hits[0].distance, 2);
    EXPECT_EQ(hits[1].thing, post);
    EXPECT_FLOAT_EQ(hits[1].distance, 3.6f);
    EXPECT_FLOAT_EQ(hits[1].normal.x, -1);
    EXPECT_EQ(hits[2].kind & HIT_SURFACE, (uint32_t)HIT_SURFACE);
    EXPECT_FLOAT_EQ(hits[2].distance, 5.9f);
    // Without crossings the doorway only widens the search.
    hits = allHits(west, nullptr, {2, 2, 1}, kEast, 10, 0.1f, SEARCH_NO_CROSSINGS);
    EXPECT_EQ(hits.size(), 2u);
    // Too short to reach the doorway: the room behind is not searched.
    hits = allHits(west, nullptr, {2, 2, 1}, kEast, 1.5f, 0.1f, 0);
    EXPECT_TRUE(hits.empty());
}

// A sphere coming through the doorway at a slant passes the wall piece
// beside it in the room behind near enough to meet its edge, though the
// sweep starts behind that wall's plane and ends far in front of it.
TEST_F(veskCollisionTest, ASlantThroughADoorwayMeetsTheWallBesideIt) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    const float k = std::sqrt(0.5f);
    std::vector<tCollisionHit> hits =
        allHits(&w->sectors[0], nullptr, {3.6f, 1.75f, 1}, {k, -k, 0}, 2, 0.3f, 0);
    const tCollisionHit* edge = nullptr;
    for (const tCollisionHit& h : hits)
        if ((h.kind & HIT_SURFACE) && h.surface->sector == &w->sectors[1]) {
            edge = &h;
            break;
        }
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->kind, HIT_SURFACE | HIT_EDGE);
    // Past the doorway's plane (crossed at 0.57), before the edge's nearest
    // point (at 0.74).
    EXPECT_GT(edge->distance, 0.57f);
    EXPECT_LT(edge->distance, 0.74f);
}

TEST_F(veskCollisionTest, LineOfSightThroughAnAdjoinOpenOnlyToView) {
    tWorld* w = loadRooms(fake::twoRooms(-1, dg::VXL_ADJOIN_OPEN));
    ASSERT_NE(w, nullptr);
    tThing* a = make("post", &w->sectors[0], {2, 2, 1});
    tThing* b = make("post", &w->sectors[1], {6, 2, 1});
    EXPECT_EQ(veskCollision_HasLineOfSight(a, b, 0), 1);
    EXPECT_EQ(veskCollision_HasLineOfSight(a, b, 1), 0);
    // A cog thing between blocks; an item does not.
    tThing* gem = make("gem", &w->sectors[0], {3, 2, 1});
    EXPECT_EQ(veskCollision_HasLineOfSight(a, b, 0), 1);
    veskThing_Free(gem);
    make("post", &w->sectors[0], {3, 2, 1});
    EXPECT_EQ(veskCollision_HasLineOfSight(a, b, 0), 0);
}

TEST_F(veskCollisionTest, TraceSectorFollowsAdjoinsAndStopsAtWalls) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tSector* west = &w->sectors[0];
    tVector3 from = {2, 2, 1}, to = {6, 2, 1};
    EXPECT_EQ(veskCollision_TraceSector(west, &from, &to, 0), &w->sectors[1]);
    EXPECT_FLOAT_EQ(to.x, 6);
    // Through the wall beside the doorway: held at the wall.
    to = {6, 0.5f, 1};
    from = {2, 0.5f, 1};
    EXPECT_EQ(veskCollision_TraceSector(west, &from, &to, 0), west);
    EXPECT_FLOAT_EQ(to.x, 4);
    // Already inside: nothing searched.
    to = {3, 3, 2};
    EXPECT_EQ(veskCollision_TraceSector(west, &from, &to, 0), west);
}

// The chase camera's eye stops short of walls and cog things, but passes
// items and weapons and things it starts inside.
TEST_F(veskCollisionTest, EyeStopsAtWalls) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tSector* west = &w->sectors[0];
    tThing* hero = make("player", west, {3, 2, 1});
    const tVector3 from = {3, 2, 1};
    tVector3 to = {-1, 2, 1};
    EXPECT_EQ(veskCollision_PlaceEye(hero, west, &from, &to, 0.02f, 0x2200), west);
    EXPECT_NEAR(to.x, 0.02f, 1e-6);
    make("gem", west, {2, 2, 1});
    make("bolt", west, {1.5f, 2, 1});
    to = {-1, 2, 1};
    veskCollision_PlaceEye(hero, west, &from, &to, 0.02f, 0x200);
    EXPECT_NEAR(to.x, 0.02f, 1e-6);
    make("post", west, {1, 2, 1});
    to = {-1, 2, 1};
    veskCollision_PlaceEye(hero, west, &from, &to, 0.02f, 0x2200);
    EXPECT_FLOAT_EQ(to.x, 1.32f);
    // Through the doorway the eye's sector is the room behind.
    to = {6, 2, 1};
    EXPECT_EQ(veskCollision_PlaceEye(hero, west, &from, &to, 0.02f, 0x2200), &w->sectors[1]);
    EXPECT_FLOAT_EQ(to.x, 6);
}

// A fifth nested search is refused as blocked, and so is a search from no
// sector: each caller then stays where it started.
TEST_F(veskCollisionTest, FifthNestedSearchIsBlocked) {
    tWorld* w = loadRooms();
    ASSERT_NE(w, nullptr);
    tSector* west = &w->sectors[0];
    tThing* crate = make("crate", west, {2, 2, 0.25f});
    veskPhysics_FindFloor(crate, 1);
    ASSERT_TRUE(crate->attachFlags & ATTACH_SURFACE);
    tThing* a = make("post", west, {1, 1, 1});
    tThing* b = make("post", west, {3, 3, 1});
    const tVector3 start = {2, 2, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(veskCollision_SearchStart(west, nullptr, &start, &kEast, 3, 0.1f, 0), 0.0f);
    const int open = 4;

    EXPECT_EQ(veskCollision_SearchStart(west, nullptr, &start, &kEast, 3, 0.1f, 0), -1.0f);
    EXPECT_EQ(veskCollision_SearchNext(), nullptr);
    veskCollision_SearchEnd();
    // The fourth level is still open and keeps its hit: the doorway.
    tCollisionHit* h = veskCollision_SearchNext();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, (uint32_t)HIT_ADJOIN);

    tVector3 pos = crate->pos;
    EXPECT_EQ(veskCollision_MoveThing(crate, &kEast, 1, 0), 0.0f);
    EXPECT_EQ(crate->pos.x, pos.x);
    tVector3 to = {6, 2, 1};
    EXPECT_EQ(veskCollision_TraceSector(west, &start, &to, 0), west);
    EXPECT_EQ(to.x, start.x);
    EXPECT_EQ(veskCollision_HasLineOfSight(a, b, 0), 0);
    to = {-1, 2, 1};
    veskCollision_PlaceEye(nullptr, west, &start, &to, 0.02f, 0x2200);
    EXPECT_EQ(to.x, start.x);
    veskPhysics_FindFloor(crate, 0);
    EXPECT_TRUE(crate->attachFlags & ATTACH_SURFACE);
    EXPECT_EQ(veskCollision_RayHit(west, &start, &kWest, 5, 0, nullptr), nullptr);

    for (int i = 0; i < open; ++i) veskCollision_SearchEnd();
    // An unpaired end does nothing; a search from no sector is refused.
    veskCollision_SearchEnd();
    EXPECT_EQ(veskCollision_SearchStart(nullptr, nullptr, &start, &kEast, 3, 0.1f, 0), -1.0f);
    veskCollision_SearchEnd();
    EXPECT_GE(veskCollision_SearchStart(west, nullptr, &start, &kEast, 3, 0.1f, 0), 0.0f);
    EXPECT_NE(veskCollision_SearchNext(), nullptr);
    veskCollision_SearchEnd();
    // The west wall, after the floor and the ceiling.
    uint32_t kind = 0;
    EXPECT_EQ(veskCollision_RayHit(west, &start, &kWest, 5, 0, &kind), &west->surfaces[2]);
    EXPECT_EQ(kind, HIT_SURFACE | HIT_FACE);
}

// Point sweeps in the sample level meet first the wall that a test of every
// solid surface of the level finds first.
TEST_F(veskCollisionTest, PointSweepsMeetWhatBruteForceMeets) {
    tWorld* w = veskWorld_New();
    veskWorld_SetCurrent(w);
    ASSERT_EQ(veskWorld_Load(w, "level1.vxl"), 1) << testSinks().error;
    stdRand_Seed(29);
    auto rnd = [] { return (float)stdRand_Next() / (float)STDRAND_MAX; };
    int hits = 0, crossings = 0;
    for (int i = 0; i < 2000; ++i) {
        tSector* sector = &w->sectors[stdRand_Next() % w->numSectors];
        const tBox3& b = sector->boundBox;
        tVector3 start = {b.min.x + (b.max.x - b.min.x) * rnd(),
                          b.min.y + (b.max.y - b.min.y) * rnd(),
                          b.min.z + (b.max.z - b.min.z) * rnd()};
        if (!veskIntersect_SphereInSector(&start, 0.0f, sector)) continue;
        tVector3 dir = {rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f};
        if (gfxVector_Normalize3InPlace(&dir) < 0.01f) continue;
        const float length = 30.0f * rnd();
        float best = length;
        for (uint32_t s = 0; s < w->numSurfaces; ++s) {
            const tSurface& surf = w->surfaces[s];
            bool solid = !surf.adjoin ? (surf.flags & SURFACE_BOUNDARY)
                                      : !(surf.adjoin->flags & ADJOIN_PASSABLE);
            float t;
            if (solid &&
                veskIntersect_SweepSurface(&start, &dir, length, 0, &surf.face, w->vertices, &t,
                                           nullptr, 0) &&
                t < best)
                best = t;
        }
        float found = length;
        if (veskCollision_SearchStart(sector, nullptr, &start, &dir, length, 0, SEARCH_NO_THINGS) >=
            0.0f)
            while (tCollisionHit* h = veskCollision_SearchNext()) {
                if (h->kind & HIT_ADJOIN) {
                    ++crossings;
                    continue;
                }
                found = h->distance;
                break;
            }
        veskCollision_SearchEnd();
        EXPECT_NEAR(found, best, 1e-4) << i;
        hits += best < length;
    }
    // The sweeps met walls often and crossed doorways.
    EXPECT_GT(hits, 500);
    EXPECT_GT(crossings, 100);
}

} // namespace
