// ".spr" sprite files: every input is loaded as a sprite of a world whose
// list has room for one, over the static world's sample materials, then the
// list is freed. A loaded sprite's modes must be within the renderer's
// tables; a refused one must leave the list empty.
#include <cstdlib>
#include <filesystem>

#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskSprite.h"
#include "Engine/veskWorld.h"
#include "FuzzFiles.h"
#include "FuzzTarget.h"
#include "Render/gfxMaterial.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (const dg::SampleFile& f : dg::sampleSprites()) seeds.push_back(f.bytes);
    dg::SprFile crlf;
    crlf.crlf = true;
    crlf.material = "flare.mat";
    seeds.push_back(dg::sprText(crlf));
    for (const dg::SprBroken& b : dg::sprBrokenForms(dg::SprFile{})) seeds.push_back(b.text);
    return seeds;
}

namespace {

tWorld* g_world;

// The sample materials and a static world holding them in the scratch
// folder, which becomes the working folder; materials that sprites name are
// found there, as the scene driver's load hook has it.
void setUp() {
    if (g_world) return;
    std::string dir = fuzzfiles::scratchDir();
    for (const dg::SampleFile& f : dg::sampleMaterials())
        dg::writeFile(dir + "/" + f.path, f.bytes);
    dg::writeFile(dir + "/misc/cmp/sample.cmp",
                  dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false)));
    dg::VxlFile shared = dg::sampleStaticWorld();
    shared.materials = {{"dflt.mat"}, {"plates.mat"}, {"flare.mat"}};
    dg::writeFile(dir + "/vxl/static.vxl", dg::vxlText(shared));
    std::filesystem::create_directories(dir + "/misc/spr");
    std::filesystem::current_path(dir);
    gfxMaterial_SetLoadHook(veskMaterial_Load);
    if (!veskMain_Startup(stdPlatform_pHS) || !veskMain_LoadStatic("static.vxl")) abort();
    g_world = veskWorld_New();
    if (!g_world) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUp();
    fuzzfiles::put("misc/spr/input.spr", data, size);
    veskWorld_pLoadWorld = g_world;
    if (!veskSprite_NewArray(g_world, 1)) abort();
    const tSprite* s = veskSprite_Load("input.spr");
    if (s) {
        if (s != &g_world->sprites[0] || g_world->numSprites != 1) abort();
        if ((uint32_t)s->face.geometryMode > 4 || (uint32_t)s->face.lightingMode > 3 ||
            (uint32_t)s->face.textureMode > 1 || !s->face.material)
            abort();
    } else if (g_world->numSprites != 0) {
        abort();
    }
    veskSprite_FreeAll(g_world);
    return 0;
}
