// The reference room (about 1,150 polygons of the hall and the things in
// it, textured and lit per vertex) at 640 x 480, from frame begin to the
// pixels in the back buffer: queued into the draw list and drawn by the
// span buffer in software (16-bit, and 8-bit for comparison), and by the
// 3-D device path through OpenGL on Mesa's llvmpipe with one rasterizer
// thread (LP_NUM_THREADS=1) and with its default threads, which read back
// the frame at scene end. The reference frame itself (the world through the
// span buffer, the things through the z-buffered fillers, as the
// rasterizers' benchmark draws it) is measured against the same OpenGL
// frames; each ratio to OpenGL is given to its wall-clock time and to the
// CPU time of its process (every llvmpipe thread counted).
//
// Each OpenGL configuration draws in a child process of its own (see
// BenchGLChild.h), on the X display given or an Xvfb started here.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchGLChild.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Raster/rastEntries.h"
#include "RoomBench.h"
#include "RoomScene.h"
#include "TestCanvas.h"
#include "TestGL.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Setup {
    tHostServices hs;
    std::string dir;
    std::unique_ptr<RoomData> data;
    pid_t xvfb = 0;
    void (*stopChildren)() = nullptr; // before the X server they draw on

    Setup() {
        stdPlatform_Startup(stdHost_Initialize(&hs));
        dir = benchFolder() + "/drawlisthw";
        data = std::make_unique<RoomData>(dir);
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        gfxRender_Startup(&hs);
    }
    ~Setup() {
        if (stopChildren) stopChildren();
        data.reset();
        testGL_StopXvfb(xvfb);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// The options of a frame of the room: lit no darker than the ambient
// light, at the mip levels distance picks.
void roomOptions(tColormap* colormap) {
    gfxRender_SetOptions(RENDER_OPT_MINLIGHT | RENDER_OPT_CLEARZ);
    gfxRender_SetMaxGeometryMode(GEOMETRY_TEXTURE);
    gfxRender_SetMaxLightingMode(LIGHTING_GOURAUD);
    gfxRender_SetMaxTextureMode(3);
    gfxRender_SetSortMethod(0);
    gfxCamera_SetMipScale(1.0f);
    gfxColormap_pPalColormap = nullptr;
    gfxColormap_SetCurrent(colormap);
}

// Args: bits per pixel.
void BM_SceneSoftware(benchmark::State& state) {
    Setup& s = setup();
    if (!s.data->ok()) {
        state.SkipWithError("the room's data did not load");
        return;
    }
    gfxRender_Close();
    gfxRender_Open(0);
    roomOptions(s.data->colormap());
    gfxRender_SetDrawPath(RENDER_DRAWPATH_SPANBUFFER);
    gfxRender_SetZMode(RENDER_ZMODE_WRITE);
    TestCanvas canvas(kWidth, kHeight, (int)state.range(0));
    canvas.setView(90.0f, 0.05f);
    ProjectedScene scene(dg::roomScene(), *s.data);
    for (auto _ : state) {
        gfxRender_BeginFrame();
        scene.queueAll();
        gfxRender_EndFrame();
    }
    gfxRender_Close();
    state.counters["frames/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["polys"] = scene.count();
}
BENCHMARK(BM_SceneSoftware)->Arg(16)->Arg(8)->ArgName("bpp")->Unit(benchmark::kMillisecond);

// Args: bits per pixel.
void BM_ReferenceFrame(benchmark::State& state) {
    RoomBench& s = roomBench();
    if (!s.data->ok()) {
        state.SkipWithError("the room's data did not load");
        return;
    }
    gfxRender_Close();
    RoomFrame frame(s, kWidth, kHeight, (int)state.range(0), true);
    for (auto _ : state) {
        frame.draw();
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["polys"] = frame.scene->count();
}
BENCHMARK(BM_ReferenceFrame)->Arg(16)->Arg(8)->ArgName("bpp")->Unit(benchmark::kMillisecond);

// The child's part: opens the display and the device, draws a few frames
// so that every texture is on the device, then draws on demand.
std::unique_ptr<ProjectedScene> g_childScene;
std::unique_ptr<TestCanvas> g_childCanvas;

void childFrame(int) {
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 0, nullptr);
    gfxRender_BeginFrame();
    g_childScene->queueAll();
    gfxRender_EndFrame();
}

std::string childOpen() {
    Setup& s = setup();
    const std::string opened = testGL_OpenDisplay(kWidth, kHeight);
    if (!opened.empty()) return opened;
    gfxRender_Close();
    gfxRender_Open(1);
    roomOptions(s.data->colormap());
    gfxRender_SetZMode(RENDER_ZMODE_TEST);
    g_childCanvas = std::make_unique<TestCanvas>(kWidth, kHeight, 16);
    g_childCanvas->setView(90.0f, 0.05f);
    g_childCanvas->camera()->frustum->farDist = 32.0f;
    g_childCanvas->canvas()->flags |= CANVAS_FLAG_ZBUFFER;
    g_childScene = std::make_unique<ProjectedScene>(dg::roomScene(), *s.data);
    for (int i = 0; i < 3; ++i) childFrame(0);
    return "";
}

const GLChildWork g_work = {.open = childOpen, .frame = childFrame};
GLChildren g_gl;

void sceneGL(benchmark::State& state, bool oneThread) {
    Setup& s = setup();
    if (!s.data->ok()) {
        state.SkipWithError("the room's data did not load");
        return;
    }
    s.stopChildren = [] { g_gl.stop(); };
    g_gl.measure(state, oneThread, &s.xvfb, g_work, 0);
}

void BM_SceneGLOneThread(benchmark::State& state) {
    sceneGL(state, true);
}
BENCHMARK(BM_SceneGLOneThread)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SceneGLThreads(benchmark::State& state) {
    sceneGL(state, false);
}
BENCHMARK(BM_SceneGLThreads)->UseManualTime()->Unit(benchmark::kMillisecond);

const int g_ratios = [] {
    for (const char* ours :
         {"BM_SceneSoftware/bpp:16", "BM_ReferenceFrame/bpp:16", "BM_ReferenceFrame/bpp:8"})
        for (const char* peer :
             {"BM_SceneGLOneThread/manual_time", "BM_SceneGLThreads/manual_time"})
            benchRatio(ours, peer);
    return 0;
}();

} // namespace
