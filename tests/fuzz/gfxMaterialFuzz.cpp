// ".mat" materials: load, look up every cel, write back and load the copy.
#include <cstdlib>

#include "FuzzFiles.h"
#include "FuzzTarget.h"
#include "Render/gfxMaterial.h"
#include "dgMat.h"
#include "dgSample.h"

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
    std::string path = fuzzfiles::put("input.mat", data, size);
    tMaterial* mat = gfxMaterial_Load(path.c_str(), 0, 0);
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
    std::string copy = fuzzfiles::scratchDir() + "/copy.mat";
    if (!gfxMaterial_Write(copy.c_str(), mat)) abort();
    tMaterial* again = gfxMaterial_Load(copy.c_str(), 0, 0);
    if (!again || again->numCels != mat->numCels || again->numTextures != mat->numTextures) abort();
    gfxMaterial_Free(again);
    gfxMaterial_Free(mat);
    return 0;
}
