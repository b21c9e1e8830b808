// ".par" particle clouds over arbitrary text: every loaded particle is
// reachable, counts and cels stay within their limits, a failed parse leaves
// no arrays, the allocating entry point agrees with the parse, and a cloud
// that loads is written and read back alike. Every material name finds one
// four-cel material.
#include <cstdlib>
#include <cstring>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxParticle.h"
#include "dgPar.h"

namespace {

tMaterial* anyMaterial(const char*, int, int) {
    static tMaterialCel cels[4];
    static tMaterial material = [] {
        tMaterial m;
        memset(&m, 0, sizeof m);
        strcpy(m.name, "sparks.mat");
        m.numCels = 4;
        for (int i = 0; i < 4; ++i) m.cels[i] = &cels[i];
        return m;
    }();
    return &material;
}

} // namespace

std::vector<std::string> fuzzSeeds() {
    dg::ParFile f;
    f.size = 0.5f;
    f.lightingMode = 1;
    f.radius = 2.0f;
    for (int i = 0; i < 6; ++i) f.particles.push_back({(float)i, 0.5f, -1.0f, i % 5 - 1});
    dg::ParFile crlf = f;
    crlf.crlf = true;
    crlf.particles.resize(2);
    return {dg::parText(f), dg::parText(crlf)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    gfxMaterial_SetLoadHook(anyMaterial);
    tParticleCloud cloud;
    int ok = gfxParticle_Parse("fuzz.par", &cloud);
    if (!ok && (cloud.positions || cloud.cels || cloud.numParticles)) abort();
    if (cloud.numParticles > (uint32_t)GFXPARTICLE_MAX) abort();
    volatile float sum = 0;
    for (uint32_t i = 0; i < cloud.numParticles; ++i) {
        if (cloud.cels[i] >= 4) abort();
        sum = sum + cloud.positions[i].x;
    }
    if (ok) {
        if (!gfxParticle_Write("copy.par", &cloud, "fuzz.par")) abort();
        tParticleCloud back;
        if (!gfxParticle_Parse("copy.par", &back) || back.numParticles != cloud.numParticles)
            abort();
        for (uint32_t i = 0; i < back.numParticles; ++i)
            if (back.cels[i] != cloud.cels[i]) abort();
        gfxParticle_FreeEntry(&back);
    }
    uint32_t count = cloud.numParticles;
    gfxParticle_FreeEntry(&cloud);
    if (tParticleCloud* loaded = gfxParticle_Load("fuzz.par")) {
        if (!ok || loaded->numParticles != count) abort();
        gfxParticle_Free(loaded);
    } else if (ok) {
        abort();
    }
    return 0;
}
