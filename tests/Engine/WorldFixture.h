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

} // namespace fake
