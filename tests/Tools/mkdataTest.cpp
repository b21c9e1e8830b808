// The sample content: orvane-mkdata writes it, the game's own loaders read
// and draw it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/veskArchLighting.h"
#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskParticle.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskStrings.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"

#include "General/stdBitmap.h"
#include "General/stdFont.h"
#include "Platform/stdSound.h"
#include "Render/gfxColormap.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"
#include "Render/gfxParticle.h"
#include "Render/gfxSprite.h"
#include "Render/gfxVector.h"
#include "TestHost.h"
#include "TestPng.h"
#include "dgBm.h"
#include "dgEpisode.h"
#include "dgSample.h"

namespace {

// The sample content made by the real program into the test's folder.
class mkdataTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        std::string command = std::string(ORVANE_MKDATA) + " " + tempDir() + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
};

// An 8-bit screen in memory.
tVBuffer* newScreen(int width, int height) {
    tVBufferFormat vf{};
    vf.width = width;
    vf.height = height;
    vf.colorFormat = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
}

// Text in every sample font, drawn over the game's palette (the menu
// background's), comes out in clean shades: every pixel of the line is the
// background, the text colour or a mix of the two.
TEST_F(mkdataTest, SampleFontsDrawInCleanShades) {
    tBitmap* bg = stdBitmap_Load(tempPath("ui/bm/background.bm").c_str(), 0, 0);
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->palette, nullptr);
    const uint8_t* pal = bg->palette;
    tVBuffer* screen = newScreen(600, 40);
    ASSERT_NE(screen, nullptr);
    const uint8_t background = 0;
    for (const char* name : {"small.sft", "large.sft"}) {
        SCOPED_TRACE(name);
        tFont* font = stdFont_Load(tempPath(std::string("ui/sft/") + name).c_str(), 0, 0);
        ASSERT_NE(font, nullptr) << testSinks().error;
        stdDisplay_FillVBuffer(screen, background, nullptr);
        stdFont_Draw(screen, font, 4, 4, 590, u"Orvane: the display, a bitmap and a font", 1);
        // The text colour: the drawn colour farthest from the background.
        const uint8_t* b = pal + background * 3;
        auto distance = [&](int index) {
            const uint8_t* c = pal + index * 3;
            return abs(c[0] - b[0]) + abs(c[1] - b[1]) + abs(c[2] - b[2]);
        };
        int text = background;
        for (int i = 0; i < screen->format.size; ++i)
            if (distance(screen->pixels[i]) > distance(text)) text = screen->pixels[i];
        ASSERT_NE(text, background);
        const uint8_t* t = pal + text * 3;
        int stray = 0;
        for (int i = 0; i < screen->format.size; ++i) {
            const uint8_t* c = pal + screen->pixels[i] * 3;
            // The one mix of background and text every channel agrees on.
            double mix = -1.0;
            bool clean = true;
            for (int k = 0; k < 3 && clean; ++k) {
                if (t[k] == b[k]) {
                    clean = c[k] == b[k];
                    continue;
                }
                double m = (double)(c[k] - b[k]) / (t[k] - b[k]);
                clean = m >= -0.01 && m <= 1.01 && (mix < 0 || std::abs(m - mix) < 0.02);
                mix = m;
            }
            stray += clean ? 0 : 1;
        }
        if (stray) {
            std::string png =
                std::string(::testing::UnitTest::GetInstance()->original_working_dir()) +
                "/mkdataTest-" + name + ".png";
            testWritePng8(png, screen->pixels, 600, 40, 600, pal, 2);
            ADD_FAILURE() << stray << " pixels are no shade of the text; written to " << png;
        }
        stdFont_Free(font);
    }
    stdDisplay_FreeVBuffer(screen);
    stdBitmap_Free(bg);
}

TEST_F(mkdataTest, SampleFontsAndBitmapsLoadAndDraw) {

    tVBuffer* screen = newScreen(640, 480);
    ASSERT_NE(screen, nullptr);

    for (const char* name : {"background.bm", "gauge.bm", "button.bm"}) {
        tBitmap* bm = stdBitmap_Load(tempPath(std::string("ui/bm/") + name).c_str(), 0, 0);
        ASSERT_NE(bm, nullptr) << name << ": " << testSinks().error;
        EXPECT_NE(bm->palette, nullptr) << name;
        for (uint32_t i = 0; i < bm->numFrames; ++i)
            EXPECT_EQ(stdDisplay_Blit(screen, bm->frames[i], bm->xPos, bm->yPos, nullptr,
                                      bm->flags & STDBITMAP_HAS_KEY),
                      1);
        if (std::string(name) == "gauge.bm") {
            EXPECT_EQ(bm->xPos, 8);
            EXPECT_EQ(bm->yPos, 456);
        }
        stdBitmap_Free(bm);
    }
    EXPECT_EQ(screen->pixels[479 * 640 + 639], 16 + 208); // the background, bottom right

    for (const char* name : {"small.sft", "large.sft"}) {
        tFont* font = stdFont_Load(tempPath(std::string("ui/sft/") + name).c_str(), 0, 0);
        ASSERT_NE(font, nullptr) << name << ": " << testSinks().error;
        stdDisplay_FillVBuffer(screen, 0, nullptr);
        int advance = stdFont_Draw(screen, font, 10, 10, 600, u"Sample text, 0123!", 1);
        EXPECT_GT(advance, 60) << name;
        int inked = 0;
        for (int i = 0; i < screen->format.size; ++i) inked += screen->pixels[i] != 0;
        EXPECT_GT(inked, 100) << name;
        stdFont_Free(font);
    }
    stdDisplay_FreeVBuffer(screen);
}

TEST_F(mkdataTest, SampleMaterialsColormapAndKeyframeLoad) {

    for (const char* name :
         {"bricks", "plates", "noise", "grate", "dflt", "crate", "door", "doorknob", "medkit",
          "lift", "barrel", "lamp", "lampglow", "switch"}) {
        std::string path = tempPath(std::string("mat/") + name + ".mat");
        tMaterial* mat = gfxMaterial_Load(path.c_str(), 0, 0);
        ASSERT_NE(mat, nullptr) << name << ": " << testSinks().error;
        EXPECT_GE(mat->numCels, 1u);
        for (uint32_t t = 0; t < mat->numTextures; ++t) {
            const tMaterialTexture& tex = mat->textures[t];
            EXPECT_GE(tex.numLevels, 3u) << name;
            // Every further level is half the one above.
            for (uint32_t i = 1; i < tex.numLevels; ++i)
                EXPECT_EQ(tex.levels[i]->format.width * 2, tex.levels[i - 1]->format.width);
        }
        gfxMaterial_Free(mat);
    }

    tColormap cm;
    ASSERT_EQ(gfxColormap_Load(tempPath("misc/cmp/sample.cmp").c_str(), &cm), 1);
    EXPECT_STREQ(cm.name, "sample.cmp"); // not the grey ramp
    EXPECT_EQ(cm.flags, (uint32_t)(COLORMAP_TRANSLUCENT | COLORMAP_16BIT));
    EXPECT_NE(cm.indexTable16, nullptr);
    // Full light keeps every colour; no light fades a grey to the darkest.
    EXPECT_EQ(cm.lightTable[63 * 256 + 200], 200);
    EXPECT_LT(cm.lightTable[0 * 256 + 200], 8);
    gfxColormap_FreeEntry(&cm);

    tKeyframe* kf = gfxKeyframe_Load(tempPath("3do/key/wave.key").c_str());
    ASSERT_NE(kf, nullptr) << testSinks().error;
    EXPECT_EQ(kf->numMarkers, 2u);
    EXPECT_EQ(kf->nodes[1].numEntries, 0u);
    EXPECT_EQ(kf->nodes[2].numEntries, 2u);
    gfxKeyframe_Free(kf);
}

// The pixels of an 8-bit buffer that hold the index.
int countIndex(const tVBuffer* b, uint8_t index) {
    if (!b || b->format.colorFormat.bpp != 8) return 0;
    int n = 0;
    for (int y = 0; y < b->format.height; ++y)
        for (int x = 0; x < b->format.width; ++x)
            n += b->pixels[(size_t)y * b->format.strideBytes + x] == index;
    return n;
}

// The crosshair's light green is the crosshair's alone: no texture, no
// solid face and no picture drawn over the game's palette holds its entry
// (the menus' pictures carry palettes of their own).
TEST_F(mkdataTest, NoSamplePictureUsesTheCrosshairsEntry) {
    const std::string palette = dg::samplePalette();
    const auto index = (uint8_t)dg::kSampleCrosshairIndex;
    EXPECT_EQ(palette.substr(index * 3, 3), std::string("\x60\xff\x60"));
    const auto gamePalette = [&](const tBitmap* bm) {
        return !bm->palette || memcmp(bm->palette, palette.data(), 768) == 0;
    };
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tempDir())) {
        const std::string path = entry.path().string();
        const std::string ext = entry.path().extension().string();
        int used = 0;
        if (ext == ".mat") {
            tMaterial* mat = gfxMaterial_Load(path.c_str(), 0, 0);
            ASSERT_NE(mat, nullptr) << path;
            for (uint32_t c = 0; c < mat->numCels; ++c)
                used += !mat->cels[c]->texture && (mat->cels[c]->color & 0xFF) == index;
            for (uint32_t t = 0; t < mat->numTextures; ++t)
                for (uint32_t l = 0; l < mat->textures[t].numLevels; ++l)
                    used += countIndex(mat->textures[t].levels[l], index);
            gfxMaterial_Free(mat);
        } else if (ext == ".bm") {
            tBitmap* bm = stdBitmap_Load(path.c_str(), 0, 0);
            ASSERT_NE(bm, nullptr) << path;
            for (uint32_t f = 0; gamePalette(bm) && f < bm->numFrames; ++f)
                used += countIndex(bm->frames[f], index);
            stdBitmap_Free(bm);
        } else if (ext == ".sft") {
            tFont* font = stdFont_Load(path.c_str(), 0, 0);
            ASSERT_NE(font, nullptr) << path;
            for (uint32_t f = 0; gamePalette(font->strip) && f < font->strip->numFrames; ++f)
                used += countIndex(font->strip->frames[f], index);
            stdFont_Free(font);
        } else {
            continue;
        }
        ++files;
        EXPECT_EQ(used, 0) << path;
    }
    EXPECT_GT(files, 50);
}

// Models name their materials by file name; the game finds them in "mat".
std::string g_sampleDir;
tMaterial* sampleMaterial(const char* name, int surface, int videoMemory) {
    auto* mat = static_cast<tMaterial*>(stdPlatform_pHS->memAlloc(sizeof(tMaterial)));
    std::string path = g_sampleDir + "/mat/" + name;
    if (mat && gfxMaterial_Parse(path.c_str(), mat, surface, videoMemory)) return mat;
    stdPlatform_pHS->memFree(mat);
    return nullptr;
}

TEST_F(mkdataTest, SampleModelsAndWalkLoad) {
    std::string command = std::string(ORVANE_MKDATA) + " " + tempDir() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    g_sampleDir = tempDir();
    tMaterialLoadHook old = gfxMaterial_SetLoadHook(sampleMaterial);

    struct {
        const char* name;
        uint32_t geosets, nodes;
    } models[] = {{"crate.3do", 1, 1}, {"door.3do", 2, 2},   {"medkit.3do", 1, 1},
                  {"lift.3do", 1, 1},  {"barrel.3do", 1, 1}, {"lamp.3do", 1, 1},
                  {"figure.3do", 1, 9}};
    for (const auto& want : models) {
        tModel* m = gfxModel_Load(tempPath(std::string("3do/") + want.name).c_str());
        ASSERT_NE(m, nullptr) << want.name << ": " << testSinks().error;
        EXPECT_EQ(m->numGeosets, want.geosets) << want.name;
        EXPECT_EQ(m->numNodes, want.nodes) << want.name;
        EXPECT_EQ(gfxModel_Validate(m), 1) << want.name;
        // The radius holds every vertex at rest (the meshes of these models
        // sit in model space).
        float farthest = 0.0f;
        for (uint32_t i = 0; i < m->geosets[0].numMeshes; ++i)
            for (uint32_t v = 0; v < m->geosets[0].meshes[i].numVertices; ++v)
                farthest = std::max(farthest, gfxVector_Len3(&m->geosets[0].meshes[i].vertices[v]));
        EXPECT_GT(farthest, 0.1f) << want.name;
        EXPECT_GE(m->radius, farthest) << want.name;
        if (want.nodes == 9) {
            // The head takes the torso's light; the shins hang below the
            // thighs.
            EXPECT_EQ(m->nodes[2].flags, (uint32_t)MODEL_NODE_ANCESTOR_LIGHT);
            EXPECT_EQ(m->nodes[2].parent, &m->nodes[1]);
            EXPECT_EQ(m->nodes[7].depth, 2u);
            EXPECT_EQ(m->nodes[0].numChildren, 3u);
            // Limbs are solid, so their faces keep no texture vertices.
            EXPECT_EQ(m->geosets[0].meshes[3].faces[0].texVertexIndices, nullptr);
            EXPECT_NE(m->geosets[0].meshes[1].faces[0].texVertexIndices, nullptr);
        }
        gfxModel_Free(m);
    }
    gfxMaterial_SetLoadHook(old);

    tKeyframe* walk = gfxKeyframe_Load(tempPath("3do/key/figure.key").c_str());
    ASSERT_NE(walk, nullptr) << testSinks().error;
    EXPECT_EQ(walk->numNodes, 9u);
    EXPECT_EQ(walk->numMarkers, 2u);
    EXPECT_EQ(walk->type, 0x18u);
    EXPECT_EQ(walk->nodes[8].numEntries, 3u);
    gfxKeyframe_Free(walk);
}

TEST_F(mkdataTest, SampleCloudAndSpriteMaterialsLoad) {
    std::string command = std::string(ORVANE_MKDATA) + " " + tempDir() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    tMaterial* flare = gfxMaterial_Load(tempPath("mat/flare.mat").c_str(), 0, 0);
    ASSERT_NE(flare, nullptr) << testSinks().error;
    ASSERT_EQ(flare->numCels, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_NE(flare->cels[i]->texture, nullptr) << i;
        EXPECT_EQ(flare->cels[i]->texture->flags & MATERIAL_TEXTURE_COLORKEY, 1u) << i;
        EXPECT_EQ(flare->cels[i]->texture->levels[0]->pixels[0], 0) << i; // a keyed corner
    }
    tMaterial* beam = gfxMaterial_Load(tempPath("mat/beam.mat").c_str(), 0, 0);
    ASSERT_NE(beam, nullptr) << testSinks().error;
    EXPECT_NE(beam->cels[0]->texture, nullptr);
    gfxMaterial_Free(beam);

    // The cloud names its material as the engine finds it: by name.
    static tMaterial* shelf;
    shelf = flare;
    tMaterialLoadHook previous = gfxMaterial_SetLoadHook(
        [](const char* name, int, int) { return strcmp(name, "flare.mat") ? nullptr : shelf; });
    tParticleCloud* cloud = gfxParticle_Load(tempPath("misc/par/sample.par").c_str());
    gfxMaterial_SetLoadHook(previous);
    ASSERT_NE(cloud, nullptr) << testSinks().error;
    EXPECT_EQ(cloud->material, flare);
    EXPECT_EQ(cloud->numParticles, 96u);
    for (uint32_t i = 0; i < cloud->numParticles; ++i) {
        EXPECT_LT(cloud->cels[i], 4) << i;
        EXPECT_LE(std::fabs(cloud->positions[i].x), cloud->radius) << i;
    }
    gfxParticle_Free(cloud);
    gfxMaterial_Free(flare);
}

// The mixer hears from a point in the court, a unit west of the walker,
// facing east.
int courtCamera(tSoundCamera* cam) {
    cam->view = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {17, 4, 0.5f}};
    cam->sector = veskSector_GetByIndex(2);
    cam->firstPerson = 0;
    return 1;
}

TEST_F(mkdataTest, SampleLevelsLoadIntoTheEngine) {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(tempDir());
    veskMain_SetServices(nullptr);
    // What models and sprites name is found in the worlds, as the scene
    // driver's start-up has it.
    tMaterialLoadHook oldMaterials = gfxMaterial_SetLoadHook(veskMaterial_Load);
    tModelLoadHook oldModels = gfxModel_SetLoadHook(veskModel_Load);
    stdSound_UseLoopback(22050);
    stdSound_masterVolume = 1.0f;
    ASSERT_EQ(veskMain_Startup(hs), 1);
    EXPECT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
    EXPECT_EQ(testSinks().error, "");
    const tWorld* w = veskWorld_pCurWorld;
    EXPECT_EQ(w->numSectors, 8u);

    // A map seen from above at knee height, a pixel every eighth of a unit:
    // each pixel shows the sector found there, which must be the first room
    // of the level's plan that holds the point (above a ramp's floor and
    // short of a corner cut off).
    std::vector<dg::VxlBox> plan = {{{0, 0, 0}, {8, 8, 4}},        {{8, 3, 0}, {14, 5, 3}},
                                    {{14, 0, 0}, {22, 8, 5}},      {{14, 8, 0}, {22, 14, 4}},
                                    {{22, 2, 0}, {28, 6, 5}},      {{28, 0, 1.5f}, {34, 8, 6}},
                                    {{28.5f, 8, -4}, {31, 11, 6}}, {{0, -2, 0}, {8, 0, 4}}};
    plan[4].floorRise = 1.5f;
    plan[5].cornerCut = 2.5f;
    auto holds = [](const dg::VxlBox& b, const tVector3& p) {
        if (p.x < b.min.x || p.x > b.max.x || p.y < b.min.y || p.y > b.max.y) return false;
        float floor = b.min.z + b.floorRise * (p.x - b.min.x) / (b.max.x - b.min.x);
        if (p.z < floor || p.z > b.max.z) return false;
        return b.cornerCut <= 0 || p.x + p.y <= b.max.x + b.max.y - b.cornerCut;
    };
    const int width = 36 * 8, height = 16 * 8;
    for (float z : {1.0f, 2.0f}) {
        std::vector<uint8_t> found(width * height), expected(width * height);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                tVector3 p = {-1.0f + px / 8.0f + 1 / 16.0f, -1.0f + py / 8.0f + 1 / 16.0f, z};
                const tSector* s = veskSector_FindAtPos(w, &p);
                found[py * width + px] = s ? (uint8_t)(1 + s->index) : 0;
                for (size_t i = 0; i < plan.size(); ++i) {
                    if (holds(plan[i], p)) {
                        expected[py * width + px] = (uint8_t)(1 + i);
                        break;
                    }
                }
            }
        if (found != expected) {
            uint8_t palette[768] = {20,  20,  20,  200, 80,  80, 80,  200, 80,  80, 80,
                                    200, 200, 200, 80,  200, 80, 200, 80,  200, 200};
            testWritePng8(tempPath("found.png"), found.data(), width, height, width, palette, 3);
            testWritePng8(tempPath("expected.png"), expected.data(), width, height, width, palette,
                          3);
            ADD_FAILURE() << "sectors found at height " << z
                          << " differ from the plan; pictures in " << tempDir();
        }
    }

    // Its things stand in the sectors that hold them; at difficulty 0 the
    // crate left out at that difficulty is missing.
    ASSERT_EQ(w->sizeThings, 256u);
    std::vector<int> used;
    for (uint32_t i = 0; i < w->sizeThings; ++i) {
        const tThing& t = w->things[i];
        if (t.type == THING_FREE) continue;
        used.push_back((int)i);
        EXPECT_EQ(veskSector_FindAtPos(w, &t.pos), t.sector) << t.name;
    }
    EXPECT_EQ(used, (std::vector<int>{0,  1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12,
                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
    EXPECT_EQ(w->things[0].type, THING_PLAYER);
    EXPECT_STREQ(w->things[3].templ->name, "crate");
    // The medkits come back; the barrel bursts into a blast with three chips.
    EXPECT_EQ(w->things[1].typeInfo.item.typeFlags,
              (uint32_t)ITEM_RESPAWNS_MULTI | ITEM_RESPAWNS_SINGLE);
    EXPECT_EQ(w->things[1].typeInfo.item.respawn, 30.0f);
    const tActorInfo& barrel = w->things[14].typeInfo.actor;
    EXPECT_EQ(barrel.typeFlags, (uint32_t)ACTOR_EXPLODES | ACTOR_NO_BREATH);
    ASSERT_NE(barrel.explode, nullptr);
    EXPECT_EQ(barrel.explode->typeInfo.explosion.debris[2], veskTemplate_Find("chip"));
    EXPECT_EQ(barrel.explode->typeInfo.explosion.blastTime, 800u);

    // The walker's left step on hard ground is heard from a unit away while
    // the step lasts (an eighth of a second), and then nothing.
    tThing* walker = &w->things[9];
    ASSERT_NE(walker->soundClass, nullptr);
    EXPECT_STREQ(walker->soundClass->name, "walker.snd");
    EXPECT_EQ(w->numSoundClasses, 2u);
    veskSoundMixer_SetCameraFunc(courtCamera);
    veskSoundMixer_Tick(0.02f);
    std::vector<float> quiet(2 * 2205);
    stdSound_RenderLoopback(quiet.data(), 2205);
    ASSERT_NE(veskSoundClass_PlayMode(walker, SOUNDMODE_LWALKHARD), nullptr);
    veskSoundMixer_Tick(0.02f);
    std::vector<float> out(2 * 4410);
    stdSound_RenderLoopback(out.data(), 4410);
    auto rms = [&](const std::vector<float>& s, size_t from, size_t to) {
        double sum = 0;
        for (size_t i = 2 * from; i < 2 * to; ++i) sum += (double)s[i] * s[i];
        return std::sqrt(sum / (double)(2 * (to - from)));
    };
    EXPECT_LT(rms(quiet, 0, 2205), 1e-4); // the store's hum is out of earshot
    EXPECT_GT(rms(out, 0, 1100), 0.01);
    EXPECT_LT(rms(out, 2900, 4410), 1e-4);
    veskSoundMixer_SetCameraFunc(nullptr);

    // Every thing that stands for something seen shows a model of its own,
    // on materials of its own.
    struct Shown {
        int thing;
        const char* model;
        std::vector<std::string> materials;
    } shown[] = {
        {1, "medkit.3do", {"medkit.mat"}},
        {3, "crate.3do", {"crate.mat"}},
        {4, "lamp.3do", {"lamp.mat", "lampglow.mat"}},
        {10, "door.3do", {"door.mat", "doorknob.mat"}},
        {13, "lift.3do", {"lift.mat"}},
        {14, "barrel.3do", {"barrel.mat"}},
    };
    for (const Shown& s : shown) {
        const tRenderThing& r = w->things[s.thing].render;
        ASSERT_EQ(r.type, (uint32_t)RENDERTHING_MODEL) << s.model;
        EXPECT_STREQ(r.shown.model->name, s.model);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < r.shown.model->numMaterials; ++i)
            names.push_back(r.shown.model->materials[i]->name);
        EXPECT_EQ(names, s.materials) << s.model;
    }
    // The door is met by the faces of its leaf; the switch on the wall is
    // a surface on a material of its own.
    EXPECT_EQ(w->things[10].collideType, 3);
    const tSurface& button = w->surfaces[dg::sampleSwitchSurface(dg::sampleLevel1())];
    ASSERT_NE(button.face.material, nullptr);
    EXPECT_STREQ(button.face.material->name, "switch.mat");

    // Every resource the level names: the plate sprite, the scattered embers
    // and the sparks of the cloud file, each a cloud of its own, and the
    // crate with light baked for its one mesh.
    const tRenderThing& plaque = w->things[15].render;
    ASSERT_EQ(plaque.type, (uint32_t)RENDERTHING_SPRITE);
    EXPECT_STREQ(plaque.shown.sprite->name, "plates.spr");
    EXPECT_STREQ(plaque.shown.sprite->face.material->name, "plates.mat");
    for (int i : {16, 17}) {
        const tRenderThing& r = w->things[i].render;
        ASSERT_EQ(r.type, (uint32_t)RENDERTHING_PARTICLES) << i;
        EXPECT_EQ(veskParticle_IsLoaded(r.shown.cloud), 0) << i;
        EXPECT_STREQ(r.shown.cloud->material->name, "flare.mat") << i;
        EXPECT_EQ(r.shown.cloud->numParticles, i == 16 ? 48u : 96u) << i;
    }
    ASSERT_EQ(w->numParticles, 1u);
    EXPECT_STREQ(w->particles[0].name, "sample.par");
    // The crate's model came with the static world's template.
    const tThing& crate = w->things[18];
    tModel* crateModel = &veskWorld_pStaticWorld->models[0];
    ASSERT_EQ(crate.render.type, (uint32_t)RENDERTHING_MODEL);
    EXPECT_EQ(crate.render.shown.model, crateModel);
    EXPECT_STREQ(crateModel->name, "crate.3do");
    ASSERT_EQ(crate.archLight, 0);
    EXPECT_NE(crate.flags & THINGF_SECTOR_PASS, 0u); // drawn with the architecture
    tArchLighting* baked = veskArchLighting_Get(w, crate.archLight);
    ASSERT_NE(baked, nullptr);
    EXPECT_EQ(veskArchLighting_Lend(baked, crateModel, 0), 1);
    veskArchLighting_Return(baked, crateModel);
    EXPECT_EQ(std::u16string(veskStrings_Get("%s_IS_%s")), u"%s is %s.");

    veskMain_CloseLevel();
    veskMain_FreeStatic();
    veskMain_Shutdown();
    gfxMaterial_SetLoadHook(oldMaterials);
    gfxModel_SetLoadHook(oldModels);
    stdSound_UseLoopback(0);
    stdSound_masterVolume = 0.8f;
    std::filesystem::current_path(old);
}

} // namespace

namespace {

std::string textOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names of a world's templates: the first word of each line of its
// templates section.
std::set<std::string> templateNames(const std::string& vxl) {
    std::set<std::string> names;
    std::istringstream in(vxl);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.rfind("section:", 0) == 0) {
            inSection = line.find("templates") != std::string::npos;
            continue;
        }
        if (!inSection || line.empty() || line[0] == '#' || line.rfind("world ", 0) == 0 ||
            line == "end")
            continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        names.insert(name);
    }
    return names;
}

} // namespace

// A weapon's script fires the templates it names from the world it is in:
// every level where players take up the sample weapons (the first level,
// the second, which the player enters carrying them, and the network arena)
// holds each of them, by itself or through the static world, or a shot
// makes nothing.
TEST_F(mkdataTest, EveryArmedLevelHoldsWhatItsWeaponsFire) {
    const std::filesystem::path dir = tempDir();
    std::vector<std::string> named;
    std::istringstream items(textOf(dir / "misc/items.dat"));
    for (std::string line; std::getline(items, line);) {
        const size_t at = line.find("cog=");
        if (at == std::string::npos) continue;
        std::istringstream cog(textOf(dir / "cog" / line.substr(at + 4)));
        for (std::string symbol; std::getline(cog, symbol);) {
            if (symbol.rfind("template", 0) != 0) continue;
            const size_t eq = symbol.find('=');
            ASSERT_NE(eq, std::string::npos) << symbol;
            const size_t end = symbol.find_first_of(" \t", eq);
            named.push_back(symbol.substr(eq + 1, end == std::string::npos ? end : end - eq - 1));
        }
    }
    for (const char* wanted : {"bolt", "muzzle", "grenade"})
        EXPECT_NE(std::find(named.begin(), named.end(), wanted), named.end()) << wanted;
    const std::set<std::string> shared = templateNames(textOf(dir / "vxl/static.vxl"));
    ASSERT_FALSE(shared.empty());
    for (const char* level : {"vxl/level1.vxl", "episode/sample/vxl/level2.vxl", "vxl/arena.vxl"}) {
        SCOPED_TRACE(level);
        std::set<std::string> names = templateNames(textOf(dir / level));
        names.insert(shared.begin(), shared.end());
        for (const std::string& n : named) EXPECT_TRUE(names.count(n)) << n;
    }
}

namespace {

// A level keeps the first template of a name, the static world's before
// its own: a second one of the same name is never used, and whatever
// names it gets the first instead (a shot's flash that turned into a
// barrel's blast).
TEST(mkdataTemplatesTest, NoSampleTemplateIsNamedTwice) {
    const dg::VxlFile shared = dg::sampleStaticWorld();
    for (const dg::VxlFile& level : {dg::sampleLevel1(), dg::sampleLevel2(), dg::sampleArena()}) {
        std::vector<std::string> names;
        for (const dg::VxlFile* f : {&shared, &level})
            for (const dg::VxlTemplate& t : f->templates) {
                EXPECT_EQ(std::count(names.begin(), names.end(), t.name), 0) << t.name;
                names.push_back(t.name);
            }
    }
}

} // namespace

namespace {

// The words of a template line, its bases' first: "walker" under "gunner".
std::map<std::string, std::string> templateWords(const std::vector<const dg::VxlFile*>& files,
                                                 const std::string& name) {
    for (const dg::VxlFile* f : files)
        for (const dg::VxlTemplate& t : f->templates) {
            if (t.name != name) continue;
            std::map<std::string, std::string> words;
            if (t.base != "none" && !t.base.empty()) words = templateWords(files, t.base);
            std::istringstream in(t.params);
            for (std::string w; in >> w;) {
                const size_t eq = w.find('=');
                if (eq != std::string::npos) words[w.substr(0, eq)] = w.substr(eq + 1);
            }
            return words;
        }
    return {};
}

float wordValue(const std::map<std::string, std::string>& words, const char* key) {
    const auto it = words.find(key);
    return it == words.end() ? 0.0f : std::strtof(it->second.c_str(), nullptr);
}

// The last of the three values of a "(x/y/z)" word.
float wordZ(const std::map<std::string, std::string>& words, const char* key) {
    const auto it = words.find(key);
    if (it == words.end()) return 0.0f;
    const size_t slash = it->second.rfind('/');
    return slash == std::string::npos ? 0.0f : std::strtof(it->second.c_str() + slash + 1, nullptr);
}

struct Opening {
    int sector;
    float width, sill, top;
    float midX, midY;
};

// The level's doorways, once from each side: the walls with an adjoin.
std::vector<Opening> openingsOf(const dg::VxlFile& level) {
    std::vector<Opening> out;
    for (int s = 0; s < (int)level.sectors.size(); ++s) {
        const dg::VxlSector& sector = level.sectors[s];
        for (int i = sector.firstSurface; i < sector.firstSurface + sector.numSurfaces; ++i) {
            const dg::VxlSurface& surface = level.surfaces[i];
            if (surface.adjoin < 0 || std::fabs(surface.normal.z) > 0.5f) continue;
            float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
            for (int v : surface.vertices) {
                const dg::VxlVec3& p = level.vertices[v];
                const float c[3] = {p.x, p.y, p.z};
                for (int k = 0; k < 3; ++k)
                    lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
            }
            const float width = std::max(hi[0] - lo[0], hi[1] - lo[1]);
            out.push_back({s, width, lo[2], hi[2], (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2});
        }
    }
    return out;
}

// The height of the sector's floor under the point.
float floorUnder(const dg::VxlFile& level, int s, float x, float y) {
    const dg::VxlSector& sector = level.sectors[s];
    for (int i = sector.firstSurface; i < sector.firstSurface + sector.numSurfaces; ++i) {
        const dg::VxlSurface& f = level.surfaces[i];
        if (f.normal.z < 0.5f || f.vertices.empty()) continue;
        const dg::VxlVec3& p = level.vertices[f.vertices[0]];
        return p.z - (f.normal.x * (x - p.x) + f.normal.y * (y - p.y)) / f.normal.z;
    }
    return NAN;
}

// The height of the surface's lowest and highest corners.
std::pair<float, float> heightsOf(const dg::VxlFile& level, int surface) {
    float lo = 1e9f, hi = -1e9f;
    for (int v : level.surfaces.at(surface).vertices)
        lo = std::min(lo, level.vertices[v].z), hi = std::max(hi, level.vertices[v].z);
    return {lo, hi};
}

std::pair<float, float> modelHeights(const dg::ThreeDoFile& model) {
    float lo = 1e9f, hi = -1e9f;
    for (const auto& mesh : model.geosets.at(0))
        for (const auto& v : mesh.vertices) lo = std::min(lo, v[2]), hi = std::max(hi, v[2]);
    return {lo, hi};
}

const char* const kBodies[] = {"player", "walker", "gunner", "brawler", "fencer", "fighter"};

} // namespace

// The figures, the rooms and the bodies that move through them are of one
// scale: the figure stands on the floor its body keeps under it, the eye in
// its head, the lowest door about 1.3 times its height; every body passes
// every doorway and the gap a closed door leaves in the corridor, and stands
// at its height over the floor where the level puts it.
TEST(mkdataScaleTest, FiguresBodiesAndDoorsAreOfOneScale) {
    const dg::VxlFile shared = dg::sampleStaticWorld();
    const dg::VxlFile level1 = dg::sampleLevel1(), level2 = dg::sampleLevel2();
    const dg::VxlFile arena = dg::sampleArena();
    const auto [feet, crown] = modelHeights(dg::sampleFigure());
    float lowestDoor = 1e9f, narrowest = 1e9f;
    for (const dg::VxlFile* level : {&level1, &level2, &arena})
        for (const Opening& o : openingsOf(*level)) {
            lowestDoor = std::min(lowestDoor, o.top - o.sill);
            narrowest = std::min(narrowest, o.width);
        }
    for (const dg::VxlFile* level : {&level1, &level2, &arena})
        for (const char* name : kBodies) {
            const auto words = templateWords({&shared, level}, name);
            if (words.empty()) continue;
            SCOPED_TRACE(name);
            const float height = wordValue(words, "height");
            const float moveSize = wordValue(words, "movesize");
            const float eye = height + wordZ(words, "eyeoffset");
            const float figure = crown + height;
            EXPECT_NEAR(feet + height, 0.0f, 0.02f) << "the feet on the floor";
            EXPECT_GT(eye, figure - 0.3f) << "the eye in the head";
            EXPECT_LT(eye, figure);
            EXPECT_GT(lowestDoor / figure, 1.2f);
            EXPECT_LT(lowestDoor / figure, 1.45f);
            EXPECT_LT(height + moveSize, lowestDoor);
            EXPECT_LT(2 * moveSize, narrowest);
            EXPECT_GE(wordValue(words, "size"), moveSize);
        }
    // The corridor's door leaf leaves a gap beside it wherever it stands.
    const dg::ThreeDoFile door = dg::sampleDoor();
    float leafLo = 1e9f, leafHi = -1e9f;
    for (const auto& v : door.geosets[0][0].vertices)
        leafLo = std::min(leafLo, v[1]), leafHi = std::max(leafHi, v[1]);
    const dg::VxlThing& leaf = level1.things.at(10);
    ASSERT_EQ(leaf.templ, "door");
    const dg::VxlSector& corridor = level1.sectors.at(leaf.sector);
    const float gap = std::max(corridor.boundMax.y - (leaf.pos.y + leafHi),
                               (leaf.pos.y + leafLo) - corridor.boundMin.y);
    EXPECT_GT(gap, 2 * wordValue(templateWords({&shared}, "player"), "movesize"));
    // Each body starts standing at its height over the floor.
    for (const dg::VxlFile* level : {&level1, &level2, &arena})
        for (const dg::VxlThing& t : level->things) {
            const auto words = templateWords({&shared, level}, t.templ);
            const std::string type = words.count("type") ? words.at("type") : "";
            if (type != "player" && !(type == "actor" && words.count("puppet"))) continue;
            SCOPED_TRACE(t.name);
            EXPECT_NEAR(t.pos.z - floorUnder(*level, t.sector, t.pos.x, t.pos.y),
                        wordValue(words, "height"), 0.01f);
        }
}

// Every body with a mind walks and turns by its own thrusts, more slowly
// than the player walks: one without them stands where it was placed
// while its instincts ask it to move.
TEST(mkdataScaleTest, EveryBodyWithAMindWalksAndTurns) {
    const dg::VxlFile shared = dg::sampleStaticWorld();
    const dg::VxlFile level1 = dg::sampleLevel1(), level2 = dg::sampleLevel2();
    const auto player = templateWords({&shared, &level1}, "player");
    const float playerPace = wordValue(player, "maxthrust") / wordValue(player, "surfdrag");
    int minds = 0;
    for (const dg::VxlFile* level : {&level1, &level2})
        for (const dg::VxlTemplate& t : level->templates) {
            const auto words = templateWords({&shared, level}, t.name);
            if (!words.count("aiclass")) continue;
            SCOPED_TRACE(t.name);
            ++minds;
            EXPECT_GT(wordValue(words, "maxrotthrust"), 0.0f);
            const float pace = wordValue(words, "maxthrust") / wordValue(words, "surfdrag");
            EXPECT_GT(pace, 0.0f);
            EXPECT_LT(pace, playerPace);
        }
    EXPECT_EQ(minds, 3); // the gunner, the brawler and the fencer
}

// A body climbs every step of the levels (the AI's step too), reaches each
// switch at its eye, takes an item it walks over and is stopped by a crate
// or a barrel in its way; it walks across the hall in a few seconds and
// jumps about half a unit.
TEST(mkdataScaleTest, StepsSwitchesItemsAndPaceFitTheBody) {
    const dg::VxlFile shared = dg::sampleStaticWorld();
    const dg::VxlFile level1 = dg::sampleLevel1(), level2 = dg::sampleLevel2();
    const auto player = templateWords({&shared, &level1}, "player");
    const float height = wordValue(player, "height");
    const float moveSize = wordValue(player, "movesize");
    const float eye = height + wordZ(player, "eyeoffset");
    float aiStep = 0.0f;
    for (const dg::AiFile& ai : {dg::sampleBrawlerClass(), dg::sampleSaberGuardClass()})
        for (const auto& [key, value] : ai.header)
            if (key == "maxstep") aiStep = std::max(aiStep, std::strtof(value.c_str(), nullptr));
    EXPECT_LE(aiStep, height - moveSize);
    float highestStep = 0.0f;
    for (const dg::VxlFile* level : {&level1, &level2})
        for (const Opening& o : openingsOf(*level)) {
            if (level->sectors[o.sector].flags & 0x40) continue; // a deadly pit
            highestStep =
                std::max(highestStep, o.sill - floorUnder(*level, o.sector, o.midX, o.midY));
        }
    EXPECT_LE(highestStep, aiStep);
    // The lift's top at its lower frame and the landing's floor.
    const dg::VxlThing& lift = level1.things.at(13);
    ASSERT_EQ(lift.templ, "lift");
    const float liftHalf = modelHeights(dg::sampleLift()).second;
    // Its last frame, "frame=(x/y/z:pitch/yaw/roll)", is the lower.
    const size_t lower = lift.params.rfind("frame=(");
    ASSERT_NE(lower, std::string::npos);
    const std::string place = lift.params.substr(lower, lift.params.find(':', lower) - lower);
    const float lowerZ = std::strtof(place.c_str() + place.rfind('/') + 1, nullptr);
    const float landing = floorUnder(level1, lift.sector, lift.pos.x, lift.pos.y);
    EXPECT_LE(std::fabs(lowerZ + liftHalf - landing), aiStep);
    // Switches at the eye: the corridor's over its floor, the lift's over
    // the landing's floor and over the lift's top at its upper frame.
    const auto [lowerSwitch, upperSwitch] = dg::sampleLiftSwitches(level1);
    const std::pair<int, float> switches[] = {
        {dg::sampleSwitchSurface(level1), floorUnder(level1, 1, 8.2f, 4.0f)},
        {lowerSwitch, landing},
        {upperSwitch, lift.pos.z + liftHalf}};
    for (const auto& [surface, floor] : switches) {
        SCOPED_TRACE(surface);
        ASSERT_GE(surface, 0);
        const auto [lo, hi] = heightsOf(level1, surface);
        EXPECT_LT(lo, floor + eye);
        EXPECT_GT(hi, floor + eye);
    }
    // Items are touched by a body passing over them; crates and barrels
    // stop one.
    for (const dg::VxlThing& t : level1.things) {
        const auto words = templateWords({&shared, &level1}, t.templ);
        const std::string type = words.count("type") ? words.at("type") : "";
        const bool item = type == "item",
                   crate = words.count("model3d") && (words.at("model3d") == "crate.3do" ||
                                                      words.at("model3d") == "barrel.3do");
        if (!item && !(crate && t.pos.z < 1.0f)) continue;
        SCOPED_TRACE(t.name);
        const float floor = floorUnder(level1, t.sector, t.pos.x, t.pos.y);
        EXPECT_LT(floor + height - t.pos.z, moveSize + wordValue(words, "size") - 0.05f);
    }
    // Walking: thrust over surface drag, across the hall's 8 units.
    const float walk = wordValue(player, "maxthrust") / wordValue(player, "surfdrag");
    EXPECT_GT(8.0f / walk, 2.5f);
    EXPECT_LT(8.0f / walk, 6.0f);
    const float jump = wordValue(player, "jumpspeed");
    const float rise = jump * jump / (2 * level1.header.gravity);
    EXPECT_GT(rise, 0.3f);
    EXPECT_LT(rise, 0.8f);
}
