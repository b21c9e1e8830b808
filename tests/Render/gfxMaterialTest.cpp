/*
 * Checks how materials are read, looked up, written back and uploaded, with files made by the dg
 * helpers. A test describes a file as a dg::MatFile, turns it into bytes with dg::matBytes, writes
 * them to a temporary path and passes that path to gfxMaterial_Load, so the loaded record can be
 * compared with the description. The device fixture takes the same path, then follows single
 * texture levels through the std3D cache by means of a recording device. Hooks, the installed
 * display and the installed device are global state, so the tests that set them also put them
 * back.
 */
#include "Render/gfxMaterial.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MemoryDisplay.h"
#include "Recording3D.h"
#include "TestHost.h"
#include "dgMat.h"

namespace {

using gfxMaterialTest = HostTest;

// The bytes step by 7 modulo 251, so the sequence repeats after 251 bytes rather than after a
// power of two, and data taken from a wrong row or level does not match by chance. Seed 0 starts
// 0, 7, 14; seed 1 starts 1, 8, 15.
std::string pattern(size_t bytes, int seed) {
    std::string s;
    for (size_t i = 0; i < bytes; ++i) s.push_back((char)((i * 7 + seed) % 251));
    return s;
}

// A texture with made-up pixels in every level (not a real mip chain, so
// that each level's bytes are told apart).
dg::MatTexture texture(uint32_t w, uint32_t h, uint32_t levels, int bytesPerPixel, int seed) {
    // Both sides halve from one level to the next while the seed goes up by one. A 64 x 64 texture
    // with one byte per pixel gets levels of 4096, 1024, 256 and 64 bytes.
    dg::MatTexture t;
    t.width = w;
    t.height = h;
    for (uint32_t i = 0; i < levels; ++i)
        t.levels.push_back(pattern((size_t)(w >> i) * (h >> i) * bytesPerPixel, seed + (int)i));
    return t;
}

// 8-bit, with a palette: a textured cel, a solid cel and a cel on the second
// texture; the second texture is keyed.
dg::MatFile sampleFile() {
    dg::MatFile f;
    f.type = 3;
    dg::MatCel solid = dg::matSolidCel(0x1234);
    solid.extra = {1, 2, 3, 4};
    dg::MatCel second = dg::matTextureCel(1);
    // An arbitrary value that no default is likely to match, so a reader that drops or misplaces
    // the field is noticed. The second word of texture 0 below serves the same end.
    second.linkWord = 77;
    // A cel names its texture by index into f.textures, here 0, none and 1. Tests rely on this
    // order, for example when they edit cels[2] or expect the solid colour in cel 1.
    f.cels = {dg::matTextureCel(0), solid, second};
    f.textures = {texture(64, 64, 4, 1, 0), texture(16, 8, 2, 1, 50)};
    f.textures[0].secondWord = 0xABCD;
    f.textures[1].flags = 1;
    f.textures[1].colorKey = 9;
    f.palette = pattern(768, 3);
    return f;
}

// Rows in memory are strideBytes apart, which may be more than their pixels fill. Copying width *
// bpp / 8 bytes from each row gives the packed form of the file description: 64 pixels at 8 bits
// are 64 bytes.
std::string levelBytes(const tVBuffer* b) {
    std::string s;
    int rowBytes = b->format.width * b->format.colorFormat.bpp / 8;
    for (int y = 0; y < b->format.height; ++y)
        s.append(reinterpret_cast<const char*>(b->pixels) + y * b->format.strideBytes, rowBytes);
    return s;
}

TEST_F(gfxMaterialTest, ReadsTheWritersFiles) {
    dg::MatFile f = sampleFile();
    writeFile("walls.mat", dg::matBytes(f));
    tMaterial* mat = gfxMaterial_Load(tempPath("walls.mat").c_str(), 1, 1);
    ASSERT_NE(mat, nullptr) << testSinks().error;
    EXPECT_STREQ(mat->name, "walls.mat");
    EXPECT_EQ(mat->type, 3u);
    EXPECT_EQ(mat->colorFormat.bpp, 8);
    EXPECT_EQ(mat->curCel, 0);
    ASSERT_EQ(mat->numCels, 3u);
    ASSERT_EQ(mat->numTextures, 2u);
    // The texture index in the file becomes a pointer into the material's own texture array, and a
    // solid cel has a null pointer instead.
    EXPECT_EQ(mat->cels[0]->texture, &mat->textures[0]);
    EXPECT_EQ(mat->cels[1]->texture, nullptr);
    EXPECT_EQ(mat->cels[1]->color, 0x1234u);
    EXPECT_EQ(mat->cels[1]->extra[3], 4u);
    EXPECT_EQ(mat->cels[2]->texture, &mat->textures[1]);
    EXPECT_EQ(mat->cels[2]->linkWord, 77u);

    // 64 x 64 with four levels: 4096 + 1024 + 256 + 64 texels, each level
    // holding its own bytes.
    const tMaterialTexture& big = mat->textures[0];
    EXPECT_EQ(big.numLevels, 4u);
    // The shift is the base-two logarithm of the width and the masks are the sides less one, which
    // works because sides are powers of two: 64 gives 6 and 63, while the 16 x 8 texture below
    // gives 4, 15 and 7.
    EXPECT_EQ(big.widthShift, 6u);
    EXPECT_EQ(big.uMask, 63u);
    EXPECT_EQ(big.vMask, 63u);
    EXPECT_EQ(big.secondWord, 0xABCDu);
    int texels = 0;
    for (uint32_t i = 0; i < big.numLevels; ++i) {
        texels += big.levels[i]->format.width * big.levels[i]->format.height;
        EXPECT_EQ(levelBytes(big.levels[i]), f.textures[0].levels[i]) << "level " << i;
        EXPECT_EQ(big.levels[i]->colorKey, 0u);
    }
    EXPECT_EQ(texels, 4096 + 1024 + 256 + 64);

    const tMaterialTexture& keyed = mat->textures[1];
    EXPECT_EQ(keyed.widthShift, 4u);
    EXPECT_EQ(keyed.uMask, 15u);
    EXPECT_EQ(keyed.vMask, 7u);
    ASSERT_EQ(keyed.numLevels, 2u);
    EXPECT_EQ(keyed.levels[1]->format.width, 8);
    EXPECT_EQ(keyed.levels[1]->format.height, 4);
    // The file holds one key per texture, and loading copies it to the buffer of each level.
    for (uint32_t i = 0; i < keyed.numLevels; ++i) EXPECT_EQ(keyed.levels[i]->colorKey, 9u);
    ASSERT_NE(mat->palette, nullptr);
    // The length is passed because the pattern contains zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mat->palette), 768), f.palette);
    gfxMaterial_Free(mat);
}

TEST_F(gfxMaterialTest, WritingAndReadingBackGivesTheSameFile) {
    dg::MatFile eight = sampleFile();
    dg::MatFile sixteen;
    sixteen.type = 2;
    sixteen.format = dg::bmFormat565();
    sixteen.cels = {dg::matTextureCel(0), dg::matSolidCel(5)};
    // Two bytes per pixel and unequal sides. The smaller side, 8, halves to 4, 2 and 1, so four
    // levels are as many as this shape can have.
    sixteen.textures = {texture(8, 32, 4, 2, 7)};
    sixteen.textures[0].flags = 1;
    sixteen.textures[0].colorKey = 0xF81F;
    for (const dg::MatFile& f : {eight, sixteen}) {
        std::string bytes = dg::matBytes(f);
        writeFile("in.mat", bytes);
        tMaterial* mat = gfxMaterial_Load(tempPath("in.mat").c_str(), 0, 0);
        ASSERT_NE(mat, nullptr) << testSinks().error;
        ASSERT_EQ(gfxMaterial_Write(tempPath("out.mat").c_str(), mat), 1);
        // Comparing whole files also covers fields that no test reads one by one. The comparison
        // sits inside EXPECT_TRUE so that a failure does not print the binary contents.
        EXPECT_TRUE(testReadFile(tempPath("out.mat")) == bytes);
        gfxMaterial_Free(mat);
    }
}

TEST_F(gfxMaterialTest, SolidMaterialsAndWhatFollowsTheLastTexture) {
    // No textures and no palette flag: the bytes after the cels are never
    // read, so trailing bytes do not matter.
    dg::MatFile f;
    f.cels = {dg::matSolidCel(12), dg::matSolidCel(13)};
    f.palette = std::string(768, 'x');
    writeFile("solid.mat", dg::matBytes(f) + "trailing bytes");
    tMaterial* mat = gfxMaterial_Load(tempPath("solid.mat").c_str(), 0, 0);
    ASSERT_NE(mat, nullptr) << testSinks().error;
    EXPECT_EQ(mat->numTextures, 0u);
    EXPECT_EQ(mat->textures, nullptr);
    EXPECT_EQ(mat->palette, nullptr);
    EXPECT_EQ(mat->cels[0]->texture, nullptr);
    EXPECT_EQ(mat->cels[1]->color, 13u);
    gfxMaterial_Free(mat);
}

TEST_F(gfxMaterialTest, BrokenFilesAreRefused) {
    struct Case {
        // Each case edits a fresh copy of the sample, so one row's damage does not reach the next.
        // The edits capture nothing, which lets them convert to plain function pointers.
        const char* what;
        void (*edit)(dg::MatFile&);
        size_t cut; // bytes cut from the end
    } cases[] = {
        {"version 49", [](dg::MatFile& f) { f.version = 49; }, 0},
        {"no cels", [](dg::MatFile& f) { f.celCountOverride = 0; }, 0},
        {"17 cels",
         [](dg::MatFile& f) {
             f.cels.assign(17, dg::matSolidCel(1));
             f.cels[0] = dg::matTextureCel(0);
         },
         0},
        {"no levels", [](dg::MatFile& f) { f.textures[0].levelCountOverride = 0; }, 0},
        {"5 levels",
         [](dg::MatFile& f) {
             // A side of 64 could be halved six times, so the rule about the smaller side would
             // allow five levels; it is the limit of four that refuses this file.
             f.textures[0].levels.push_back("");
             f.textures[0].levelCountOverride = 5;
         },
         0},
        {"link past the textures", [](dg::MatFile& f) { f.cels[2].texture = 2; }, 0},
        {"link far out", [](dg::MatFile& f) { f.cels[0].texture = 0xFFFFFFFF; }, 0},
        {"width 0", [](dg::MatFile& f) { f.textures[1].width = 0; }, 0},
        {"width 48", [](dg::MatFile& f) { f.textures[1].width = 48; }, 0},
        {"height 3", [](dg::MatFile& f) { f.textures[1].height = 3; }, 0},
        {"huge side", [](dg::MatFile& f) { f.textures[1].width = 0x80000000u; }, 0},
        {"levels past the smaller side",
         [](dg::MatFile& f) {
             // 16 x 2 keeps two levels at most.
             f.textures[1] = texture(16, 2, 2, 1, 0);
             // Halving 16 x 2 gives 8 x 1, and another halving would leave a height of 0.
             f.textures[1].levels.push_back(std::string(4, 'a'));
             f.textures[1].levelCountOverride = 3;
         },
         0},
        {"huge texture count", [](dg::MatFile& f) { f.textureCountOverride = 0xFFFFFFFF; }, 0},
        {"colour format", [](dg::MatFile& f) { f.format[1] = 12; }, 0},
        {"short palette", [](dg::MatFile&) {}, 1},
        {"short pixels",
         [](dg::MatFile& f) {
             // Type 2 with an empty palette makes the last texture's pixels the end of the file,
             // so the one byte cut off is missing from the pixels and not from the palette.
             f.type = 2;
             f.palette.clear();
         },
         1},
        {"short header", [](dg::MatFile&) {}, 768 + 30000},
    };
    for (const Case& c : cases) {
        dg::MatFile f = sampleFile();
        c.edit(f);
        std::string bytes = dg::matBytes(f);
        // A cut of 1 drops the last byte. The header case asks for 30768 bytes, far more than the
        // sample's 6368 bytes of pixels and palette with their headers, so the file is shortened
        // to 40 bytes instead.
        if (c.cut) bytes.resize(bytes.size() > c.cut ? bytes.size() - c.cut : 40);
        writeFile("bad.mat", bytes);
        // Without this, a message left by an earlier case would satisfy the check for an error
        // below.
        testSinks().clear();
        EXPECT_EQ(gfxMaterial_Load(tempPath("bad.mat").c_str(), 0, 0), nullptr) << c.what;
        EXPECT_NE(testSinks().error, "") << c.what;
        // Parse leaves the record empty.
        tMaterial rec;
        // The record starts full of non-zero bytes, so the zero count and null pointers below must
        // have been written by Parse.
        memset(&rec, 0x5A, sizeof rec);
        EXPECT_EQ(gfxMaterial_Parse(tempPath("bad.mat").c_str(), &rec, 0, 0), 0) << c.what;
        EXPECT_EQ(rec.numCels, 0u);
        EXPECT_EQ(rec.textures, nullptr);
        EXPECT_EQ(rec.palette, nullptr);
    }
    // A magic that differs from "MAT " in any one byte.
    for (int i = 0; i < 4; ++i) {
        dg::MatFile f = sampleFile();
        // Flipping this bit turns 'M' (0x4D) into 'm' (0x6D) and the closing space into 0, so the
        // check has to be case-sensitive and cover all four bytes.
        f.magic[i] ^= 0x20;
        writeFile("bad.mat", dg::matBytes(f));
        EXPECT_EQ(gfxMaterial_Load(tempPath("bad.mat").c_str(), 0, 0), nullptr) << i;
    }
    EXPECT_EQ(gfxMaterial_Load(tempPath("missing.mat").c_str(), 0, 0), nullptr);
}

TEST_F(gfxMaterialTest, CelLookupClampsAndColoursUseTheLowByte) {
    dg::MatFile f = sampleFile();
    writeFile("walls.mat", dg::matBytes(f));
    tMaterial* mat = gfxMaterial_Load(tempPath("walls.mat").c_str(), 0, 0);
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(gfxMaterial_GetCel(mat, -1), mat->cels[0]);
    // Index -1 stands for the material's current cel.
    mat->curCel = 2;
    EXPECT_EQ(gfxMaterial_GetCel(mat, -1), mat->cels[2]);
    struct {
        int32_t cel, current;
        int expected;
    } cases[] = {{1, 0, 1}, {3, 0, 2}, {99, 0, 2}, {-5, 0, 0}, {-1, 7, 2}, {-1, -3, 0}};
    // The current cel is clamped like an index passed in: with three cels, -1 gives cel 2 when
    // curCel is 7 and cel 0 when it is -3.
    for (const auto& c : cases) {
        mat->curCel = c.current;
        EXPECT_EQ(gfxMaterial_GetCel(mat, c.cel), mat->cels[c.expected]) << c.cel;
    }
    EXPECT_EQ(gfxMaterial_GetCelColor(mat->cels[1]), 0x34);
    EXPECT_EQ(gfxMaterial_GetCel(nullptr, 0), nullptr);
    gfxMaterial_Free(mat);
}

// Hooks are plain function pointers and cannot capture, so the record they return and the log they
// write to live at namespace scope.
tMaterial g_hooked;
std::vector<std::string> g_hookCalls;

TEST_F(gfxMaterialTest, HooksStandInForLoadingAndFreeing) {
    tMaterialLoadHook load = [](const char* name, int surface, int videoMemory) -> tMaterial* {
        g_hookCalls.push_back(std::string("load ") + name + " " + std::to_string(surface) +
                              std::to_string(videoMemory));
        return &g_hooked;
    };
    tMaterialFreeHook release = [](tMaterial* m) {
        g_hookCalls.push_back(m == &g_hooked ? "free hooked" : "free other");
        // The hook replaces the normal freeing, so a material that came from the heap has to be
        // released here, contents first and then the record. g_hooked has static storage and must
        // not reach memFree.
        if (m != &g_hooked) {
            gfxMaterial_FreeEntry(m);
            stdPlatform_pHS->memFree(m);
        }
    };
    g_hookCalls.clear();
    EXPECT_EQ(gfxMaterial_SetLoadHook(load), nullptr);
    EXPECT_EQ(gfxMaterial_Load("x.mat", 1, 0), &g_hooked);
    // Setting a hook returns the one it replaces. The load hook has to go before the missing file
    // is tried, or it would answer that call with g_hooked as well.
    EXPECT_EQ(gfxMaterial_SetLoadHook(nullptr), load);

    EXPECT_EQ(gfxMaterial_SetFreeHook(release), nullptr);
    gfxMaterial_Free(&g_hooked);
    // A failed load hands what it made to the free hook.
    EXPECT_EQ(gfxMaterial_Load(tempPath("missing.mat").c_str(), 0, 0), nullptr);
    EXPECT_EQ(gfxMaterial_SetFreeHook(nullptr), release);
    std::vector<std::string> expected = {"load x.mat 10", "free hooked", "free other"};
    EXPECT_EQ(g_hookCalls, expected);
}

TEST_F(gfxMaterialTest, WriterRefusesWhatWouldReadBackWrong) {
    dg::MatFile f = sampleFile();
    writeFile("walls.mat", dg::matBytes(f));
    tMaterial* mat = gfxMaterial_Load(tempPath("walls.mat").c_str(), 0, 0);
    ASSERT_NE(mat, nullptr);
    std::string out = tempPath("out.mat");

    tMaterialTexture* linked = mat->cels[0]->texture;
    tMaterialTexture stray = {};
    // A texture outside the material's own array has no index that could be written for the cel.
    mat->cels[0]->texture = &stray;
    EXPECT_EQ(gfxMaterial_Write(out.c_str(), mat), 0);
    mat->cels[0]->texture = linked;

    uint8_t* palette = mat->palette;
    mat->palette = nullptr;
    EXPECT_EQ(gfxMaterial_Write(out.c_str(), mat), 0);
    mat->palette = palette;

    // Levels 1 and 2 are 32 and 16 wide, so after the swap the sizes no longer halve in order.
    std::swap(mat->textures[0].levels[1], mat->textures[0].levels[2]);
    EXPECT_EQ(gfxMaterial_Write(out.c_str(), mat), 0);
    std::swap(mat->textures[0].levels[1], mat->textures[0].levels[2]);

    EXPECT_EQ(gfxMaterial_Write(tempPath("no/such/dir.mat").c_str(), mat), 0);
    // The same record is accepted once each change is undone, which shows that the refusals above
    // came from the changes themselves.
    EXPECT_EQ(gfxMaterial_Write(out.c_str(), mat), 1);
    gfxMaterial_Free(mat);
}

// Levels on a recording 3-D device over a full-screen mode in memory.
class gfxMaterialDeviceTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(recording3D_Open640(&display, &device), 1);
        std3D_SetTextureLimits(1, 1, 256, 256);
        writeFile("walls.mat", dg::matBytes(sampleFile()));
        mat = gfxMaterial_Load(tempPath("walls.mat").c_str(), 0, 0);
        ASSERT_NE(mat, nullptr);
    }
    // The material goes first, while the device and cache its entries belong to still exist. It is
    // null here if a test has already freed it or if SetUp stopped early, since TearDown runs then
    // too. The recorders are uninstalled before the members they point to are destroyed.
    void TearDown() override {
        gfxMaterial_Free(mat);
        std3D_Shutdown();
        stdDisplay_CloseForFatal();
        recording3D_Install(nullptr);
        memoryDisplay_Install(nullptr);
        HostTest::TearDown();
    }
    MemoryDisplay display;
    Recording3D device;
    tMaterial* mat = nullptr;
};

TEST_F(gfxMaterialDeviceTest, LevelsAreUploadedOnceAndTouchedAfter) {
    tMaterialTexture* plain = &mat->textures[0];
    tMaterialTexture* keyed = &mat->textures[1];
    for (const t3DTexture& e : plain->deviceEntries) EXPECT_EQ(e.loaded, 0);
    ASSERT_EQ(std3D_StartBatch(), 1);
    ASSERT_EQ(gfxMaterial_LoadTextureLevel(mat, plain, 1, 0), 1);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 32); // level 1 of 64 x 64
    EXPECT_EQ(plain->deviceEntries[1].loaded, 1);
    EXPECT_EQ(plain->deviceEntries[0].loaded, 0);

    // Loaded: only touched, and moved to the newest end.
    ASSERT_EQ(gfxMaterial_LoadTextureLevel(mat, keyed, 0, 0), 1);
    // Level 1 was uploaded above, so this call adds nothing to the uploads, which stay at two: one
    // for each texture.
    ASSERT_EQ(gfxMaterial_LoadTextureLevel(mat, plain, 1, 0), 1);
    EXPECT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(std3D_GetNewestTexture(), &plain->deviceEntries[1]);
    // The keyed texture went up in the keyed format; its second copy in the
    // translucent one, into its own entry.
    EXPECT_EQ(device.uploads[1].format, 1);
    EXPECT_EQ(keyed->deviceEntries[0].alphaFormat, 1);
    // The last argument picks the second copy, so the same level is uploaded again although its
    // first entry is already loaded.
    ASSERT_EQ(gfxMaterial_LoadTextureLevel(mat, keyed, 0, 1), 1);
    EXPECT_EQ(device.uploads.size(), 3u);
    EXPECT_EQ(device.uploads[2].format, 2);
    EXPECT_EQ(keyed->secondEntries[0].loaded, 1);
    // The three entries are level 1 of the plain texture and both copies of level 0 of the keyed
    // one.
    EXPECT_EQ(std3D_GetCacheCount(), 3);

    EXPECT_EQ(gfxMaterial_LoadTextureLevel(mat, keyed, 2, 0), 0); // it has two levels
    EXPECT_EQ(gfxMaterial_LoadTextureLevel(mat, keyed, -1, 0), 0);

    // Released: out of the cache and uploaded again on the next use.
    gfxMaterial_ReleaseTextures(mat);
    EXPECT_EQ(std3D_GetCacheCount(), 0);
    EXPECT_TRUE(device.live.empty());
    EXPECT_EQ(plain->deviceEntries[1].loaded, 0);
    ASSERT_EQ(gfxMaterial_LoadTextureLevel(mat, plain, 1, 0), 1);
    // The recording keeps past uploads after a release, so the new one is the fourth.
    EXPECT_EQ(device.uploads.size(), 4u);
}

TEST_F(gfxMaterialDeviceTest, AFreedMaterialLeavesTheCache) {
    ASSERT_EQ(std3D_StartBatch(), 1);
    ASSERT_EQ(gfxMaterial_LoadTextureLevel(mat, &mat->textures[0], 0, 0), 1);
    // This fills an entry for a second copy, so freeing has to clear both kinds of entry from the
    // cache.
    ASSERT_EQ(gfxMaterial_LoadTextureLevel(mat, &mat->textures[1], 1, 1), 1);
    EXPECT_EQ(std3D_GetCacheCount(), 2);
    gfxMaterial_Free(mat);
    // TearDown frees mat again, so the stale pointer must not stay.
    mat = nullptr;
    // Nothing in the list points into the freed material.
    EXPECT_EQ(std3D_GetCacheCount(), 0);
    EXPECT_EQ(std3D_GetOldestTexture(), nullptr);
    EXPECT_TRUE(device.live.empty());
    std3D_FreeTextureCache();
}

} // namespace
