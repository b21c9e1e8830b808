// The reference room (about 1,150 polygons of the hall and the things in
// it, textured and lit per vertex) at 640 x 480, from frame begin to the
// pixels in the back buffer: queued into the draw list and drawn by the
// span buffer in software (16-bit, and 8-bit for comparison), and by the
// 3-D device path through OpenGL on Mesa's llvmpipe with one rasterizer
// thread (LP_NUM_THREADS=1) and with its default threads, which read back
// the frame at scene end.
//
// llvmpipe reads its thread count once, when its first context is made, so
// each OpenGL configuration draws in a child process of its own (on the X
// display given, or an Xvfb started here), one frame at a time when asked;
// its wall-clock time per frame is the benchmark's manual time, and its
// CPU time (all its threads) a counter.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Raster/rastEntries.h"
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
        dir = (std::filesystem::temp_directory_path() /
               ("orvane-bench-drawlisthw-" + std::to_string(getpid())))
                  .string();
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

double seconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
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

// One OpenGL configuration drawing in its child: a byte asks for a frame,
// the wall-clock and CPU seconds of the frame come back.
struct GLChild {
    pid_t pid = 0;
    int ask = -1, answer = -1;
    std::string error;

    ~GLChild() { stop(); }
    void stop() {
        if (!pid) return;
        close(ask);
        close(answer);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
    // The child's part: opens the display and the device, draws a few
    // frames so that every texture is on the device, then draws on demand.
    [[noreturn]] static void serve(int in, int out, const char* threads) {
        if (threads)
            setenv("LP_NUM_THREADS", threads, 1);
        else
            unsetenv("LP_NUM_THREADS");
        Setup& s = setup();
        auto fail = [&](const std::string& why) {
            const double no[2] = {-1.0, -1.0};
            if (write(out, no, sizeof no) < 0) _exit(1);
            fprintf(stderr, "orvane_bench_gfxdrawlisthw: %s\n", why.c_str());
            _exit(1);
        };
        const std::string opened = testGL_OpenDisplay(kWidth, kHeight);
        if (!opened.empty()) fail(opened);
        gfxRender_Close();
        gfxRender_Open(1);
        roomOptions(s.data->colormap());
        gfxRender_SetZMode(RENDER_ZMODE_TEST);
        TestCanvas canvas(kWidth, kHeight, 16);
        canvas.setView(90.0f, 0.05f);
        canvas.camera()->frustum->farDist = 32.0f;
        canvas.canvas()->flags |= CANVAS_FLAG_ZBUFFER;
        ProjectedScene scene(dg::roomScene(), *s.data);
        tVBuffer* back = stdDisplay_GetBackBuffer();
        auto frame = [&] {
            stdDisplay_FillVBuffer(back, 0, nullptr);
            gfxRender_BeginFrame();
            scene.queueAll();
            gfxRender_EndFrame();
        };
        for (int i = 0; i < 3; ++i) frame();
        const double ready[2] = {0.0, 0.0};
        if (write(out, ready, sizeof ready) != sizeof ready) _exit(1);
        char c;
        while (read(in, &c, 1) == 1) {
            const double wall = seconds(CLOCK_MONOTONIC), cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
            frame();
            const double took[2] = {seconds(CLOCK_MONOTONIC) - wall,
                                    seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
            if (write(out, took, sizeof took) != sizeof took) break;
        }
        _exit(0);
    }
    bool start(const char* threads) {
        Setup& s = setup();
        const char* display = getenv("DISPLAY");
        if (!(display && display[0]) && !s.xvfb && !(s.xvfb = testGL_StartXvfb())) {
            error = "no X server: Xvfb could not be started";
            return false;
        }
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0) return false;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            serve(toChild[0], fromChild[1], threads);
        }
        close(toChild[0]);
        close(fromChild[1]);
        ask = toChild[1];
        answer = fromChild[0];
        double ready[2];
        if (pid < 0 || read(answer, ready, sizeof ready) != sizeof ready || ready[0] < 0) {
            error = "the OpenGL device did not open (see above)";
            stop();
            return false;
        }
        return true;
    }
    // One frame's wall-clock and CPU seconds; false when the child is gone.
    bool frame(double* wall, double* cpu) {
        double took[2];
        if (write(ask, "f", 1) != 1 || read(answer, took, sizeof took) != sizeof took) return false;
        *wall = took[0];
        *cpu = took[1];
        return true;
    }
};

GLChild g_oneThread, g_threads;

void stopChildren() {
    g_oneThread.stop();
    g_threads.stop();
}

void sceneGL(benchmark::State& state, GLChild& child, const char* threads) {
    Setup& s = setup();
    if (!s.data->ok()) {
        state.SkipWithError("the room's data did not load");
        return;
    }
    s.stopChildren = stopChildren;
    if (!child.pid && child.error.empty() && !child.start(threads)) {
        if (child.error.empty()) child.error = "no child process";
    }
    if (!child.pid) {
        state.SkipWithError(child.error.c_str());
        return;
    }
    double cpuTotal = 0;
    for (auto _ : state) {
        double wall, cpu;
        if (!child.frame(&wall, &cpu)) {
            state.SkipWithError("the drawing process ended");
            child.stop();
            return;
        }
        state.SetIterationTime(wall);
        cpuTotal += cpu;
    }
    state.counters["frames/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = cpuTotal * 1e3 / (double)state.iterations();
}

void BM_SceneGLOneThread(benchmark::State& state) {
    sceneGL(state, g_oneThread, "1");
}
BENCHMARK(BM_SceneGLOneThread)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SceneGLThreads(benchmark::State& state) {
    sceneGL(state, g_threads, nullptr);
}
BENCHMARK(BM_SceneGLThreads)->UseManualTime()->Unit(benchmark::kMillisecond);

const int g_ratios = [] {
    benchRatio("BM_SceneSoftware/bpp:16", "BM_SceneGLOneThread/manual_time");
    benchRatio("BM_SceneSoftware/bpp:16", "BM_SceneGLThreads/manual_time");
    return 0;
}();

} // namespace
