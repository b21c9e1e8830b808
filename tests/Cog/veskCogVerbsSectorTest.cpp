// The sector verbs on the sample level: six sectors (0 the hall, 1 the
// corridor, tinted, 2 the court, 4 the ramp) on one colormap.
#include "Engine/veskAnimate.h"
#include "Engine/veskIntersect.h"
#include "WorldVerbFixture.h"

namespace {

using veskCogVerbsSectorTest = WorldVerbTest;

// Sets values with one verb and reads them back with another, so most expected values rest on the
// calls before them. Reordering the rows or dropping a refused call changes what later reads
// prove.
TEST_F(veskCogVerbsSectorTest, LightsTintColormapsAndThrust) {
    // Being a reference, this follows the live sector, but the first row copies the tint out while
    // the list is built, before any verb has run.
    const tSector& corridor = w->sectors[1];
    // The tint (2, -1, 0.5) reads back as (1, 0, 0.5), each part held to 0..1. A light of -0.1 is
    // refused, so sector 0 keeps 0.4 until the change to all sectors takes it to -0.1. Colormaps
    // -1 and 1 are refused, since the level has only colormap 0. Thrust (0, 2, 0) times 3 gives
    // (0, 6, 0) and sets the thrust flag; a plain number in place of the vector leaves the flag
    // off, as the final 0x40 shows.
    expectCalls({
        {"getsectortint", {i(1)}, {vec(corridor.tint.x, corridor.tint.y, corridor.tint.z)}},
        {"setsectortint", {i(1), vec(2, -1, 0.5f)}, {}},
        {"getsectortint", {i(1)}, {vec(1, 0, 0.5f)}},
        {"getsectortint", {i((int32_t)w->numSectors)}, {vec(0, 0, 0)}},
        {"setsectorlight", {i(0), f(0.4f), f(0)}, {}},
        {"sectorlight", {i(0), f(-0.1f), f(0)}, {}},
        {"getsectorlight", {i(0)}, {f(0.4f)}},
        {"getsectorlight", {i(-1)}, {f(0)}},
        {"setsectorambientlight", {i(3), f(0.7f)}, {}},
        {"setsectorambientlight", {i(3), f(-1)}, {}},
        {"getsectorambientlight", {i(3)}, {f(0.7f)}},
        // A negative change may take lights below 0.
        {"changeallsectorslight", {f(-0.5f)}, {}},
        {"getsectorlight", {i(0)}, {f(0.4f - 0.5f)}},
        {"getsectorlight", {i(5)}, {f(-0.5f)}},
        {"getcolormap", {i(2)}, {i(0)}},
        {"setcolormap", {i(2), i(-1)}, {}},
        {"setsectorcolormap", {i(2), i(1)}, {}},
        {"getsectorcolormap", {i(2)}, {i(0)}},
        {"getcolormap", {i(-1)}, {i(-1)}},
        // The direction is not normalised; the zero direction stops the thrust
        // whatever the magnitude.
        {"setsectorthrust", {i(2), vec(0, 2, 0), f(3)}, {}},
        {"getsectorthrust", {i(2)}, {vec(0, 6, 0)}},
        {"getsectorflags", {i(2)}, {i(SECTOR_HAS_THRUST)}},
        {"sectorthrust", {i(2), vec(0, 0, 0), f(3)}, {}},
        {"getsectorthrust", {i(2)}, {vec(0, 0, 0)}},
        {"getsectorflags", {i(2)}, {i(0)}},
        {"sectorthrust", {i(2), i(7), f(3)}, {}},
        {"setsectorflags", {i(2), i(0x1)}, {}},
        {"clearsectorflags", {i(2), i(0x1)}, {}},
        {"setsectorflags", {i(2), i(0x40)}, {}},
        {"getsectorflags", {i(2)}, {i(0x40)}},
        {"getsectorflags", {i(-1)}, {i(-1)}},
    });
    // A light given a time ramps there in the tick.
    call("sectorlight", {i(4), f(1), f(2)});
    // Still the -0.5 left by the change to all sectors: with a time of 2 the call itself must not
    // move the light.
    EXPECT_EQ(w->sectors[4].extraLight, -0.5f);
}

TEST_F(veskCogVerbsSectorTest, AdjoinsAndGeometry) {
    // Closed once: the second close changes nothing.
    call("setsectoradjoins", {i(1), i(0)});
    // Copied by value after the first close, so the second close can be compared with it.
    const uint32_t closed = w->surfaces[11].adjoin->flags;
    EXPECT_TRUE(w->sectors[1].flags & SECTOR_ADJOINS_CLOSED);
    EXPECT_FALSE(closed & ADJOIN_OPEN);
    call("sectoradjoins", {i(1), i(0)});
    EXPECT_EQ(w->surfaces[11].adjoin->flags, closed);
    // A value of 1 opens again, which must undo both marks: the sector's closed flag and the
    // missing open flag on the adjoin.
    call("sectoradjoins", {i(1), i(1)});
    EXPECT_FALSE(w->sectors[1].flags & SECTOR_ADJOINS_CLOSED);
    EXPECT_TRUE(w->surfaces[11].adjoin->flags & ADJOIN_OPEN);

    const tSector& ramp = w->sectors[4];
    // The sector holds indices into the level's vertices, so its last corner is found in two
    // steps; index numVertices is already out of range and reads as the zero vector.
    const tVector3 corner = w->vertices[ramp.vertexIndices[ramp.numVertices - 1]];
    const tVector3 player = w->things[0].pos;
    // Ramp surface 11 is surface 53 of the level, while 12 and -1 both give -1. A negative radius
    // is in no sector, even at the player's own position.
    expectCalls({
        {"getsectorcount", {}, {i((int32_t)w->numSectors)}},
        {"getsectorcenter", {i(4)}, {vec(ramp.center.x, ramp.center.y, ramp.center.z)}},
        {"getnumsectorvertices", {i(4)}, {i((int32_t)ramp.numVertices)}},
        {"getsectorvertexpos",
         {i(4), i((int32_t)ramp.numVertices - 1)},
         {vec(corner.x, corner.y, corner.z)}},
        {"getsectorvertexpos", {i(4), i((int32_t)ramp.numVertices)}, {vec(0, 0, 0)}},
        {"getnumsectorsurfaces", {i(4)}, {i(12)}},
        {"getsectorsurfaceref", {i(4), i(11)}, {i(53)}},
        {"getsectorsurfaceref", {i(4), i(12)}, {i(-1)}},
        {"getsectorsurfaceref", {i(4), i(-1)}, {i(-1)}},
        {"getsectorthingcount", {i(0)}, {i(veskSector_ThingCount(&w->sectors[0]))}},
        {"getsectorplayercount", {i(0)}, {i(1)}},
        {"sectorplayercount", {i(2)}, {i(0)}},
        {"sectorthingcount", {i(-1)}, {i(-1)}},
        {"findsectoratpos", {vec(player.x, player.y, player.z)}, {i(0)}},
        {"findsectoratpos", {vec(-100, 0, 0)}, {i(-1)}},
        {"issphereinsector", {vec(player.x, player.y, player.z), f(0.1f), i(0)}, {i(1)}},
        {"issphereinsector", {vec(player.x, player.y, player.z), f(-1), i(0)}, {i(0)}},
        {"issphereinsector", {vec(player.x, player.y, player.z), f(0.1f), i(3)}, {i(0)}},
        {"issphereinsector", {vec(player.x, player.y, player.z), f(0.1f), i(-1)}, {i(0)}},
    });
}

} // namespace
