// ".3do" models over arbitrary text: every index a loaded model holds points
// inside what it indexes, every walk of its hierarchy ends, and a failed
// parse leaves only what FreeEntry releases.
#include <cstdlib>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Render/gfxModel.h"
#include "TestModels.h"
#include "dgSample.h"

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds = {dg::threeDoText(testmodels::smallModel())};
    dg::ThreeDoFile figure = dg::sampleFigure();
    figure.materials = {"tex.mat", "solid.mat"};
    seeds.push_back(dg::threeDoText(figure));
    dg::ThreeDoFile door = dg::sampleDoor();
    door.materials = {"tex.mat", "solid.mat"};
    door.crlf = true;
    seeds.push_back(dg::threeDoText(door));
    for (const dg::ThreeDoBroken& b : dg::threeDoBrokenForms(testmodels::smallModel()))
        if (b.what.find("cycle") != std::string::npos || b.what.find("parent") != std::string::npos)
            seeds.push_back(b.text);
    return seeds;
}

namespace {

void check(tModel& m) {
    if (m.numGeosets < 1 || m.numGeosets > MODEL_MAX_GEOSETS || m.numNodes < 1) abort();
    volatile float sum = 0;
    for (uint32_t g = 0; g < m.numGeosets; ++g)
        for (uint32_t i = 0; i < m.geosets[g].numMeshes; ++i) {
            const tModelMesh& mesh = m.geosets[g].meshes[i];
            for (uint32_t f = 0; f < mesh.numFaces; ++f) {
                const tFace& face = mesh.faces[f];
                for (uint32_t k = 0; k < face.numVertices; ++k) {
                    sum = sum + mesh.vertices[face.vertexIndices[k]].x;
                    if (face.texVertexIndices)
                        sum = sum + mesh.texVertices[face.texVertexIndices[k]].x;
                }
            }
        }
    // Each node once at most in a walk of the whole tree.
    uint32_t visited = 0;
    tModelNode* root = &m.nodes[0];
    for (tModelNode* n = root; n; n = gfxModel_NextNode(root, n, nullptr))
        if (++visited > m.numNodes) abort();
    gfxModel_PostLoad(&m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    // The models name "tex.mat" and "solid.mat", found without files.
    static testmodels::FakeMaterials* materials = new testmodels::FakeMaterials;
    (void)materials;
    tModel m;
    int ok = gfxModel_Parse("fuzz.3do", &m);
    if (ok) check(m);
    gfxModel_FreeEntry(&m);
    // The allocating entry point frees what a failed parse leaves.
    tModel* loaded = gfxModel_Load("fuzz.3do");
    if ((loaded != nullptr) != (ok != 0)) abort();
    gfxModel_Free(loaded);
    return 0;
}
