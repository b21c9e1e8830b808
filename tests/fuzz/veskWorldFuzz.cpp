// ".vxl" level files: every input is loaded into a world over the sample
// materials, colormap, sounds, shared templates and the models, sprites and
// clouds a level names; a loaded world is searched, its normals computed and
// checksummed, its things run for a few frames and made and removed, then it
// is closed. A refused one must leave the world empty.
#include <cstdlib>
#include <filesystem>

#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "FuzzFiles.h"
#include "FuzzTarget.h"
#include "Platform/stdSound.h"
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
    // Sounds and sound classes, listed with the load word, missing or twice.
    f.sounds = {{"hum.wav", true}, {"jump.wav"}, {"missing.wav", true}, {"jump.wav", true}};
    f.soundCount = 6;
    f.soundClasses = {"walker.snd", "none", "gone.snd", "walker.snd"};
    seeds.push_back(dg::vxlText(f));
    // Templates on templates and things with the lines a loader must
    // survive: bad indices, sectors and templates, a repeated slot, short
    // lines.
    f.sectors[1].flags = 0x6;
    f.templates = {{"spark", "none", "type=debris timer=0.05 light=0.3 orient=(0/45/0)", ""},
                   {"chain", "spark", "creatething=spark move=physics", ""},
                   {"bad", "chain", "collide=9 move=fly size=-1 thingflags=0x8000000", ""}};
    f.thingCapacity = 6;
    auto line = [](int index, const char* templ, int sector, const char* params) {
        dg::VxlThing t;
        t.index = index;
        t.templ = templ;
        t.name = "t";
        t.pos = {2, 2, 1};
        t.sector = sector;
        t.params = params;
        return t;
    };
    f.things = {line(0, "player", 0, ""),     line(1, "chain", 1, "thingflags=0x2000"),
                line(5, "bad", 0, "timer=1"), line(9, "spark", 0, ""),
                line(2, "missing", 0, ""),    line(3, "crate", 7, ""),
                line(1, "spark", 2, "")};
    f.things[0].archLight = 3;
    // The resource sections: a missing model, a sprite, and light baked for
    // an object of two vertices beside a skipped object and mesh.
    f.models = {"crate.3do", "missing.3do"};
    f.sprites = {"plates.spr"};
    f.spriteCount = 3;
    dg::VxlArchObject baked, skipped;
    baked.meshes.resize(2);
    baked.meshes[0].vertices = {{0.5f, 0.4f, 0.3f, 0.2f}, {1, 1, 1, 1}};
    baked.meshes[1].countLine = "vertices: 1";
    skipped.countLine = "meshes: 1";
    f.archLights = {baked, skipped};
    f.things.push_back(dg::VxlThing{});
    f.things.back().raw = "4 spark short 1 1 1 0 0";
    seeds.push_back(dg::vxlText(f));
    // Words that switch a block's kind after words of the old kind: a
    // velocity before "move=path" (it must not become path frames to free)
    // and an actor's words before "type=explosion" (nor debris to make), on
    // a template, on one built on it and on a thing line.
    f.templates = {{"bolt", "none", "type=weapon move=physics vel=(0/6/0) move=path", ""},
                   {"stray", "bolt", "move=physics vel=(0/6/0) move=path", ""},
                   {"husk", "none", "type=actor health=10 jumpspeed=3 type=explosion", ""}};
    f.things = {line(0, "player", 0, "vel=(0/6/0) move=path"), line(1, "husk", 0, ""),
                line(2, "bolt", 0, "move=physics vel=(0/6/0) move=path")};
    seeds.push_back(dg::vxlText(f));
    return seeds;
}

namespace {

// The loaded sample data of the static world, which stays.
uint32_t g_staticBytes;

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
    for (const dg::SampleFile& f : dg::sampleWorldResources())
        dg::writeFile(dir + "/" + f.path, f.bytes);
    for (const dg::SampleFile& f : dg::sampleSounds()) dg::writeFile(dir + "/" + f.path, f.bytes);
    // The sample level's keyframes and puppet class.
    for (const dg::SampleFile& f : dg::sampleModels()) dg::writeFile(dir + "/" + f.path, f.bytes);
    for (const dg::SampleFile& f : dg::sampleAnimation())
        dg::writeFile(dir + "/" + f.path, f.bytes);
    dg::writeFile(dir + "/misc/cmp/sample.cmp",
                  dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false)));
    dg::VxlFile shared = dg::sampleStaticWorld();
    shared.materials = {{"dflt.mat"}, {"bricks.mat"}, {"plates.mat"}, {"noise.mat"}, {"grate.mat"}};
    dg::writeFile(dir + "/vxl/static.vxl", dg::vxlText(shared));
    std::filesystem::current_path(dir);
    stdSound_UseLoopback(22050);
    if (!veskMain_Startup(stdPlatform_pHS) || !veskMain_LoadStatic("static.vxl")) abort();
    g_staticBytes = veskSound_loadedBytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUp();
    fuzzfiles::put("vxl/input.vxl", data, size);
    tWorld* w = veskWorld_New();
    veskWorld_SetCurrent(w);
    if (!veskWorld_Load(w, "input.vxl")) {
        if (w->sectors || w->surfaces || w->adjoins || w->vertices || w->colormaps ||
            w->materials || w->things || w->templates || w->models || w->sprites || w->archLights ||
            w->particles || w->sounds || w->soundClasses || veskSound_loadedBytes != g_staticBytes)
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
    // Every used thing stands in the list of its sector, once.
    for (uint32_t i = 0; i < w->sizeThings; ++i) {
        const tThing& t = w->things[i];
        if (t.type == THING_FREE) continue;
        int n = 0;
        for (const tThing* s = t.sector ? t.sector->things : nullptr; s; s = s->nextInSector)
            n += s == &t;
        if (n != 1) abort();
    }
    for (int frame = 0; frame < 3; ++frame) {
        veskThing_TickAll(0.02f, 20);
        if (w->numSectors) {
            tVector3 at = w->sectors[0].center;
            for (uint32_t i = 0; i < w->numTemplates; ++i)
                veskThing_Create(&w->templates[i], &at, &gfxMatrix_identity, &w->sectors[0],
                                 nullptr);
        }
        if (tThing* t = veskThing_GetByIndex(frame)) veskThing_Free(t);
    }
    veskWorld_Close();
    if (veskSound_loadedBytes != g_staticBytes) abort();
    return 0;
}
