// ".mat" materials: load, look up every cel, put every level on a 3-D
// device, write back and load the copy.
#include <cstdlib>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "MemoryDisplay.h"
#include "Recording3D.h"
#include "Render/gfxMaterial.h"
#include "dgMat.h"
#include "dgSample.h"

namespace {

MemoryDisplay display;
Recording3D device;

// A recording 3-D device over a 16-bit mode in memory, opened once.
bool openDevice() {
    fuzzhost::install();
    if (!recording3D_Open640(&display, &device)) return false;
    std3D_SetTextureLimits(1, 1, 256, 256);
    return true;
}

} // namespace

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (const dg::SampleFile& f : dg::sampleMaterials())
        if (f.bytes.size() < 8192) seeds.push_back(f.bytes);
    dg::MatFile m;
    m.type = 3;
    m.cels = {dg::matTextureCel(1), dg::matSolidCel(0x1FF), dg::matTextureCel(0)};
    m.textures = {dg::matMipTexture(4, 8, 1, std::string(32, 'a'), 3),
                  dg::matMipTexture(2, 2, 1, "wxyz", 2)};
    m.textures[1].flags = 1;
    m.palette = dg::samplePalette();
    seeds.push_back(dg::matBytes(m));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool opened = openDevice();
    if (!opened) abort();
    fuzzhost::use(data, size);
    tMaterial* mat = gfxMaterial_Load("fuzz.mat", 0, 0);
    if (!mat) return 0;
    // Every cel, in range or not, gives a cel; a linked texture has its
    // levels, the last texel of each within its buffer.
    volatile uint32_t sum = 0;
    for (int32_t cel = -2; cel <= (int32_t)mat->numCels; ++cel) {
        tMaterialCel* c = gfxMaterial_GetCel(mat, cel);
        if (!c) abort();
        sum = sum + gfxMaterial_GetCelColor(c);
        if (!c->texture) continue;
        for (uint32_t i = 0; i < c->texture->numLevels; ++i) {
            const tVBuffer* level = c->texture->levels[i];
            sum = sum + level->pixels[level->format.size - 1];
        }
    }
    // Every level of every texture on the device, twice (the second time
    // from the cache), and the second copies.
    if (std3D_StartBatch())
        for (uint32_t t = 0; t < mat->numTextures; ++t)
            for (int level = -1; level <= (int)mat->textures[t].numLevels; ++level)
                for (int pass = 0; pass < 3; ++pass)
                    gfxMaterial_LoadTextureLevel(mat, &mat->textures[t], level, pass == 2);
    if (!gfxMaterial_Write("copy.mat", mat)) abort();
    tMaterial* again = gfxMaterial_Load("copy.mat", 0, 0);
    if (!again || again->numCels != mat->numCels || again->numTextures != mat->numTextures) abort();
    gfxMaterial_Free(again);
    gfxMaterial_Free(mat);
    // The device's record keeps every upload and release: not across runs.
    if (!device.live.empty()) abort();
    device.uploads.clear();
    device.releases.clear();
    return 0;
}
