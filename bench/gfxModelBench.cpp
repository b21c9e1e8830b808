// Model faces per second through gfxModel_Draw and the flush into a record
// whose fillers only count: one mesh of 512 vertices and 512 triangles,
// every one facing the camera, lit per vertex (lighting 3) by 0, 8 or 64
// point lights that all reach every vertex and are too dim to saturate it.
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "Render/gfxLight.h"
#include "Render/gfxModel.h"
#include "Render/gfxThing.h"
#include "RenderBenchScene.h"
#include "dg3do.h"
#include "dgBytes.h"

namespace {

using benchscene::scene;

// The grid has 32 * 16 = 512 vertices. Its 31 * 15 = 465 squares could give 930 triangles, so
// kFaces stops it after 256 squares: eight full rows and 8 squares of the ninth.
constexpr int kColumns = 32, kRows = 16, kFaces = 512;

// A gently rippled sheet across the view, wound to face -y.
dg::ThreeDoFile sheet() {
    dg::ThreeDoMesh m;
    m.name = "sheet";
    m.radius = 2.0f;
    m.geometryMode = 3;
    m.lightingMode = 3;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            float x = -1.5f + 3.0f * (float)c / (kColumns - 1);
            float z = -0.9f + 1.8f * (float)r / (kRows - 1);
            float y = 0.05f * std::sin(4.0f * x) * std::cos(3.0f * z);
            m.vertices.push_back({x, y, z, 0.1f});
            m.normals.push_back({0.1f * std::sin(4.0f * x), -1.0f, 0.0f});
        }
    for (int r = 0; r + 1 < kRows && (int)m.faces.size() < kFaces; ++r)
        for (int c = 0; c + 1 < kColumns && (int)m.faces.size() < kFaces; ++c) {
            // Corners of one grid square. For r = 1 and c = 2 they are a = 34, b = 35, d = 66, e =
            // 67, giving triangles 34 35 67 and 34 67 66, both wound to match f.normal.
            int32_t a = r * kColumns + c, b = a + 1, d = a + kColumns, e = d + 1;
            for (auto tri : {std::array<int32_t, 3>{a, b, e}, std::array<int32_t, 3>{a, e, d}}) {
                if ((int)m.faces.size() == kFaces) break;
                dg::ThreeDoFace f;
                f.material = 0;
                f.geometryMode = 3;
                f.lightingMode = 3;
                f.entries = {{tri[0], 0}, {tri[1], 0}, {tri[2], 0}};
                f.normal = {0, -1, 0};
                m.faces.push_back(f);
            }
        }
    dg::ThreeDoFile f;
    f.materials = {"solid.mat"};
    f.radius = 2.0f;
    f.geosets = {{m}};
    f.nodes.resize(1);
    f.nodes[0].mesh = 0;
    return f;
}

// Answers every material name with the scene's own material, so solid.mat need not exist on disk.
tMaterial* benchMaterial(const char*, int, int) {
    return &scene().material;
}

void BM_ModelDraw(benchmark::State& state) {
    const int numLights = (int)state.range(0);
    scene();
    tMaterialLoadHook oldHook = gfxMaterial_SetLoadHook(benchMaterial);
    std::string path = benchFolder() + "/sheet.3do";
    dg::writeFile(path, dg::threeDoText(sheet()));
    tModel* model = gfxModel_Load(path.c_str());
    std::filesystem::remove(path);
    // The hook is put back before the result is checked, so a failed load does not leave it in
    // place for other benchmarks.
    gfxMaterial_SetLoadHook(oldHook);
    if (!model) {
        state.SkipWithError("the model did not load");
        return;
    }
    tRenderThing thing;
    gfxThing_Init(&thing, nullptr);
    gfxThing_SetModel(&thing, model);
    tMatrix34 placement = gfxMatrix_identity;
    placement.pos = {0.0f, 3.0f, 0.0f};

    tCamera* cam = scene().camera;
    // Sized once and never grown: the camera is given pointers to the elements, which a
    // reallocation would leave dangling.
    std::vector<tLight> lights(numLights);
    gfxCamera_ClearLights(cam);
    for (int i = 0; i < numLights; ++i) {
        gfxLight_Init(&lights[i]);
        lights[i].intensity = 0.01f;
        // Divides by 64 whatever the number of lights, so 8 lights cluster at one end, from x =
        // -1.5 to about -1.17, while 64 reach about 1.45.
        const tVector3 at = {-1.5f + 3.0f * (float)i / 64, 1.0f + 0.01f * (float)i, 0.2f};
        gfxCamera_AddLight(cam, &lights[i], &at);
        lights[i].reach1 = lights[i].reach2 = 100.0f;
    }

    benchscene::drawn = 0;
    for (auto _ : state) {
        gfxRender_BeginFrame();
        gfxModel_Draw(&thing, &placement);
        gfxDrawList_Flush();
    }
    // A face culled or dropped on the way would be missing from the count, so the rate stands only
    // if the passes drew 512 faces each.
    if (benchscene::drawn != (uint64_t)state.iterations() * kFaces)
        state.SkipWithError("faces lost");
    state.SetItemsProcessed(state.iterations() * kFaces);
    state.SetLabel("faces/s");
    // The camera outlives this call but the lights do not, so its list must be emptied before
    // returning. The thing is then released before the model it refers to.
    gfxCamera_ClearLights(cam);
    gfxThing_FreeEntry(&thing);
    gfxModel_FreeData(model);
    stdPlatform_pHS->memFree(model);
}
BENCHMARK(BM_ModelDraw)->ArgName("lights")->Arg(0)->Arg(8)->Arg(64);

} // namespace
