// The engine started with the recording neighbours and the static world
// loaded, and small levels made with the project's level writer.
#pragma once

#include <string>

#include "Engine/veskMaterial.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskWorld.h"
#include "EngineFake.h"
#include "dgVxl.h"

namespace fake {

enum { kBricks, kPlates, kNoise, kGrate, kDefault };

// Two rooms side by side, joined by a doorway of the given material and
// adjoin flags, over the sample materials and colormap.
inline dg::VxlFile twoRooms(int doorMaterial = -1,
                            uint32_t adjoinFlags = dg::VXL_ADJOIN_OPEN | dg::VXL_ADJOIN_BOUNDARY) {
    dg::VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}, {"grate.mat"}, {"dflt.mat"}};
    f.colormaps = {"sample.cmp"};
    dg::VxlBox west{{0, 0, 0}, {4, 4, 3}, kBricks, kPlates, kNoise};
    dg::VxlBox east{{4, 0, 0}, {8, 4, 3}, kBricks, kPlates, kNoise};
    dg::VxlDoor door{0, 1, 1, 3, 0, 2, doorMaterial, adjoinFlags};
    return dg::vxlFromBoxes(f, {west, east}, {door});
}

class WorldTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        start(true);
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
    }
    // Writes the file as "vxl/test.vxl" and loads it into a new current
    // world; the world, or null after a refused load.
    tWorld* load(const dg::VxlFile& file, const char* name = "test.vxl") {
        writeLevel(name, file);
        tWorld* w = veskWorld_New();
        veskWorld_SetCurrent(w);
        return veskWorld_Load(w, name) ? w : nullptr;
    }
};

// The sample static world that also lists the crate model and the flare
// sprite, and the two rooms listing the door model and the plate sprite, with
// room for two more sprites.
inline dg::VxlFile resourceStatic() {
    dg::VxlFile f = dg::sampleStaticWorld();
    f.models = {"crate.3do"};
    f.sprites = {"flare.spr"};
    return f;
}
inline dg::VxlFile resourceRooms() {
    dg::VxlFile f = twoRooms();
    f.models = {"door.3do"};
    f.sprites = {"plates.spr"};
    f.spriteCount = 3;
    return f;
}

// The engine started over the static world of resourceStatic().
class ResourceTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        writeLevel("resources.vxl", resourceStatic());
        ASSERT_EQ(veskMain_LoadStatic("resources.vxl"), 1) << testSinks().error;
    }
};

} // namespace fake
