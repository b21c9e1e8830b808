// ".vxl" level files: every input is loaded into a world over the sample
// materials and colormap; a loaded world is searched, its normals computed
// and checksummed, then closed. A refused one must leave the world empty.
#include <cstdlib>
#include <filesystem>

#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskWorld.h"
#include "FuzzFiles.h"
#include "FuzzTarget.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (const dg::SampleFile& f : dg::sampleLevels()) seeds.push_back(f.bytes);
    // The optional sector lines, and a closed, a keyed and an opaque doorway.
    dg::VxlFile f;
    f.materials = {{"bricks.mat"}, {"grate.mat"}, {"dflt.mat"}};
    f.colormaps = {"sample.cmp"};
    dg::VxlBox a{{0, 0, 0}, {4, 4, 3}, 0, 2, 2};
    dg::VxlBox b{{4, 0, 0}, {8, 4, 3}, 0, 2, 2};
    dg::VxlBox c{{0, 4, 0}, {4, 8, 3}, 0, 2, 2};
    dg::VxlBox d{{-4, 0, 0}, {0, 4, 3}, 0, 2, 2};
    a.coloredLight = true;
    f = dg::vxlFromBoxes(
        f, {a, b, c, d},
        {{0, 1, 1, 3, 0, 2, 1}, {0, 2, 1, 3, 0, 2, -1, 0x2}, {0, 3, 1, 3, 0, 2, 0}});
    f.sectors[1].ambient = {0.5f, 0.1f, 0.2f, 0.3f};
    f.sectors[1].hasTint = true;
    f.sectors[1].hasCollideBox = true;
    f.sectors[1].collideMin = {4.5f, 0.5f, 0.5f};
    f.sectors[1].collideMax = {7.5f, 3.5f, 2.5f};
    f.sectors[2].sound = "hum.wav";
    seeds.push_back(dg::vxlText(f));
    return seeds;
}

namespace {

// The sample files in the scratch folder, which becomes the working folder;
// the engine started and the static world holding every sample material,
// so that inputs find them loaded.
void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string dir = fuzzfiles::scratchDir();
    for (const dg::SampleFile& f : dg::sampleMaterials())
        dg::writeFile(dir + "/" + f.path, f.bytes);
    dg::writeFile(dir + "/misc/cmp/sample.cmp",
                  dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false)));
    dg::VxlFile shared = dg::sampleStaticWorld();
    shared.materials = {{"dflt.mat"}, {"bricks.mat"}, {"plates.mat"}, {"noise.mat"}, {"grate.mat"}};
    dg::writeFile(dir + "/vxl/static.vxl", dg::vxlText(shared));
    std::filesystem::current_path(dir);
    if (!veskMain_Startup(stdPlatform_pHS) || !veskMain_LoadStatic("static.vxl")) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUp();
    fuzzfiles::put("vxl/input.vxl", data, size);
    tWorld* w = veskWorld_New();
    veskWorld_SetCurrent(w);
    if (!veskWorld_Load(w, "input.vxl")) {
        if (w->sectors || w->surfaces || w->adjoins || w->vertices || w->colormaps || w->materials)
            abort();
        return 0;
    }
    for (uint32_t i = 0; i < w->numSectors; ++i) veskSector_FindAtPos(w, &w->sectors[i].center);
    for (uint32_t i = 0; i < w->numSurfaces; ++i) {
        tVector3 c;
        veskSurface_GetCenter(&w->surfaces[i], &c);
    }
    veskWorld_ComputeSurfaceNormals(w);
    veskWorld_Checksum(w, 1);
    veskWorld_Close();
    return 0;
}
