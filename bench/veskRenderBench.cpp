// The scene driver drawing the sample level at 640 x 480 through the
// engine's draw entry, as orvane-view draws it, from the sample views (the
// player start, the court's corner under the ceiling sky, the store through
// the grate, the landing and its lift): in software (8-bit, the span buffer on one thread) against
// the 3-D device path through OpenGL on Mesa's llvmpipe with one rasterizer
// thread (LP_NUM_THREADS=1) and with its default threads, each in a child
// process (BenchGLChild.h) on the X display given or an Xvfb started here.
//
// And the walk's worst case: n x n lattices of rooms with a doorway between
// every two neighbours, seen from a corner along the diagonal, in software,
// with the revisit cut and without: adjoins walked a frame and frames/s.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchGLChild.h"
#include "General/stdColor.h"
#include "General/stdPlatform.h"
#include "Raster/rastEntries.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxDrawList.h"
#include "SampleLevel.h"
#include "TestCanvas.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

std::string latticeName(int n) {
    return "lattice" + std::to_string(n) + ".vxl";
}

struct Setup {
    tHostServices hs;
    std::string dir, oldDir;
    std::string level; // the open level's file name
    tThing* player = nullptr;
    std::unique_ptr<TestCanvas> canvas; // the software screen
    pid_t xvfb = 0;
    void (*stopChildren)() = nullptr; // before the X server they draw on

    Setup() {
        stdPlatform_Startup(stdHost_Initialize(&hs));
        dir = benchFolder() + "/veskrender";
        oldDir = std::filesystem::current_path().string();
        bool written = sampleLevel_Write(dir);
        for (int n : {4, 8, 12}) {
            dg::VxlFile f = sampleLattice(n);
            dg::VxlThing viewer;
            viewer.templ = "player";
            viewer.name = "viewer";
            viewer.pos = {0.3f, 0.3f, 1.0f};
            viewer.angles = {0.0f, -45.0f, 0.0f};
            f.things = {viewer};
            f.thingCapacity = 8;
            written = written && dg::writeVxl(dir + "/vxl/" + latticeName(n), f);
        }
        if (!written) return;
        std::filesystem::current_path(dir);
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        gfxRender_Startup(&hs);
        if (!(player = sampleLevel_Open(&hs))) return;
        level = "level1.vxl";
        canvas = std::make_unique<TestCanvas>(kWidth, kHeight, 8);
        veskCamera_SetCanvas(canvas->canvas(), 1.0f);
        sampleLevel_OpenRenderer(false);
    }
    ~Setup() {
        if (stopChildren) stopChildren();
        if (player) sampleLevel_Close();
        gfxRender_Close();
        gfxRender_Shutdown();
        canvas.reset();
        testGL_StopXvfb(xvfb);
        std::filesystem::current_path(oldDir);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The level open with its player taken: 1, or 0 when it did not load.
    int use(const std::string& name) {
        if (name == level) return player != nullptr;
        veskCamera_ReleaseCanvas();
        veskMain_CloseLevel();
        level = name;
        player = veskMain_OpenLevel(name.c_str()) ? sampleLevel_TakePlayer() : nullptr;
        if (player && canvas) veskCamera_SetCanvas(canvas->canvas(), 1.0f);
        return player != nullptr;
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Args: the view.
void BM_SampleSoftware(benchmark::State& state) {
    Setup& s = setup();
    const SampleView& view = kSampleViews[state.range(0)];
    if (!s.use("level1.vxl") || !sampleLevel_Place(s.player, view)) {
        state.SkipWithError("the sample level did not load");
        return;
    }
    veskRender_SetWalkCut(1);
    for (auto _ : state) {
        s.canvas->clear(0, 0);
        sampleLevel_Frame();
    }
    state.SetLabel(view.name);
    // What the frame drew, to show that it drew the level.
    std::vector<uint8_t> img = s.canvas->image8();
    state.counters["covered%"] = sampleLevel_Coverage(img.data(), kWidth, kHeight, kWidth, 8, 0);
    state.counters["frames/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["sectors"] = veskRender_scene.numVisible;
    state.counters["polys"] = gfxDrawList_GetDrawnCount();
}
BENCHMARK(BM_SampleSoftware)
    ->DenseRange(0, kNumSampleViews - 1)
    ->ArgName("view")
    ->Unit(benchmark::kMillisecond);

// The child's part: the display and the device opened as orvane-view -gl
// opens them, the sample level drawn from every view until its textures are
// on the device; then a frame from the view asked for.
tCanvas g_childCanvas;
uint32_t g_childClear;

void childFrame(int view) {
    Setup& s = setup();
    sampleLevel_Place(s.player, kSampleViews[view]);
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), g_childClear, nullptr);
    sampleLevel_Frame();
}

std::string childOpen() {
    Setup& s = setup();
    const std::string opened = testGL_OpenDisplay(kWidth, kHeight);
    if (!opened.empty()) return opened;
    if (!s.use("level1.vxl")) return "the sample level did not load";
    sampleLevel_OpenRenderer(true);
    tVBuffer* back = stdDisplay_GetBackBuffer();
    g_childClear =
        stdColor_EncodeRGB(0, veskWorld_pCurWorld->colormaps[0].palette, &back->format.colorFormat);
    gfxCanvas_Init(&g_childCanvas, CANVAS_FLAG_ZBUFFER, back, nullptr, 0, 0, 0, 0, 6);
    veskCamera_ReleaseCanvas();
    veskCamera_SetCanvas(&g_childCanvas, 1.0f);
    for (int i = 0; i < 3 * kNumSampleViews; ++i) childFrame(i % kNumSampleViews);
    return "";
}

const GLChildWork g_work = {.open = childOpen, .frame = childFrame};
GLChildren g_gl;

void sampleGL(benchmark::State& state, bool oneThread) {
    Setup& s = setup();
    if (!s.player) {
        state.SkipWithError("the sample level did not load");
        return;
    }
    s.stopChildren = [] { g_gl.stop(); };
    g_gl.measure(state, oneThread, &s.xvfb, g_work, (int)state.range(0));
    state.SetLabel(kSampleViews[state.range(0)].name);
}

void BM_SampleGLOneThread(benchmark::State& state) {
    sampleGL(state, true);
}
BENCHMARK(BM_SampleGLOneThread)
    ->DenseRange(0, kNumSampleViews - 1)
    ->ArgName("view")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SampleGLThreads(benchmark::State& state) {
    sampleGL(state, false);
}
BENCHMARK(BM_SampleGLThreads)
    ->DenseRange(0, kNumSampleViews - 1)
    ->ArgName("view")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Args: the lattice's side, the cut on (1) or off.
void BM_LatticeWalk(benchmark::State& state) {
    Setup& s = setup();
    if (!s.use(latticeName((int)state.range(0)))) {
        state.SkipWithError("the lattice did not load");
        return;
    }
    veskRender_SetWalkCut((int)state.range(1));
    for (auto _ : state) {
        s.canvas->clear(0, 0);
        sampleLevel_Frame();
    }
    veskRender_SetWalkCut(1);
    state.counters["frames/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["steps"] = veskRender_scene.walkSteps;
    state.counters["cuts"] = veskRender_scene.walkCuts;
    state.counters["sectors"] = veskRender_scene.numVisible;
}
BENCHMARK(BM_LatticeWalk)
    ->ArgsProduct({{4, 8, 12}, {1, 0}})
    ->ArgNames({"n", "cut"})
    ->Unit(benchmark::kMillisecond);

const int g_ratios = [] {
    for (std::string view : {"view:0", "view:1", "view:2"}) {
        const std::string ours = "BM_SampleSoftware/" + view;
        benchRatio(ours.c_str(), ("BM_SampleGLOneThread/" + view + "/manual_time").c_str());
        benchRatio(ours.c_str(), ("BM_SampleGLThreads/" + view + "/manual_time").c_str());
    }
    for (std::string n : {"4", "8", "12"})
        benchRatio(("BM_LatticeWalk/n:" + n + "/cut:1").c_str(),
                   ("BM_LatticeWalk/n:" + n + "/cut:0").c_str());
    return 0;
}();

} // namespace
