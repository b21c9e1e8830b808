// The credits' tick at 640 x 480 on the display in memory (one new row a
// tick: the scroll of the whole screen, the edges kept and faded, the
// present), against a bare copy of the frame's bytes.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUICredits.h"
#include "Gui/vxGUIRender.h"
#include "MemoryDisplay.h"
#include "Platform/stdWindow.h"
#include "dgBytes.h"
#include "dgFrontEnd.h"
#include "dgGui.h"

namespace {

// Moves only when it is read, so the credits scroll by the same amount per tick however fast the
// machine is.
uint32_t g_clock = 1000;

struct Setup {
    tHostServices hs{};
    std::string old;
    MemoryDisplay display;
    // Stays 0 on each early return of the constructor; the benchmark tests it and skips instead of
    // ticking credits that are not open.
    int ok = 0;

    Setup() {
        // Saved before the first early return, because the destructor restores it in any case.
        old = std::filesystem::current_path().string();
        std::string error;
        std::vector<dg::SampleFile> files;
        if (!dg::writeGuiData(benchFolder(), true, &error) || !dg::frontEndFiles(&files, &error))
            return;
        for (const dg::SampleFile& f : files) dg::writeFile(benchFolder() + "/" + f.path, f.bytes);
        std::filesystem::current_path(benchFolder());
        stdHost_Initialize(&hs);
        // Each tick reads the clock once: 25 ms, one row.
        hs.clockMs = [] { return g_clock += 25; };
        stdPlatform_Startup(&hs);
        // The activation messages are passed straight to the window procedure, with a null window
        // handle, before the display starts.
        stdWindow_WndProc(nullptr, WM_ACTIVATEAPP, 1, 0);
        stdWindow_WndProc(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
        display.outputs = {memoryDisplay_Output("Screen", {{640, 480}})};
        memoryDisplay_Install(&display);
        vxGUIRender_waitMs = 0;
        vxGUIRender_Startup();
        if (!stdDisplay_Startup() || !vxGUI_Startup()) return;
        if (!vxGUICredits_Startup("ui\\credits.uni") || !vxGUICredits_Open()) return;
        ok = 1;
    }
    // Undoes the constructor in reverse; it also runs after a setup that stopped halfway. The
    // display in memory is taken out only after stdDisplay has shut down.
    ~Setup() {
        vxGUICredits_Shutdown();
        vxGUI_Shutdown();
        vxGUIRender_Shutdown();
        stdDisplay_CloseDevice();
        stdDisplay_Shutdown();
        memoryDisplay_Install(nullptr);
        stdPlatform_Shutdown();
        std::filesystem::current_path(old);
    }
};

// Built at the first call, which comes before the timed loop, and destroyed at program exit. A
// failed setup is kept and not tried again.
Setup& setup() {
    static Setup s;
    return s;
}

void BM_CreditsTick(benchmark::State& state) {
    if (!setup().ok) return state.SkipWithError("the credits did not open");
    for (auto _ : state)
        if (vxGUICredits_Tick()) {
            // A non-zero tick means the credits have ended. They are opened again with the clock
            // stopped, so that the reopening is not counted as a tick.
            state.PauseTiming();
            vxGUICredits_Close();
            vxGUICredits_Open();
            state.ResumeTiming();
        }
    state.SetItemsProcessed(state.iterations() * 640 * 480); // pixels
}

void BM_FrameCopy(benchmark::State& state) {
    // One byte a pixel, 307200 in all, as in the 8-bit frame.
    std::vector<uint8_t> from(640 * 480, 7), to(640 * 480);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so that no copy is dropped as a dead
        // store.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480); // pixels
}

BENCHMARK(BM_CreditsTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

// The lambda runs while the program's statics are initialised, which names the pair to compare
// before any benchmark starts.
const bool kRatio = [] {
    benchRatio("BM_CreditsTick", "BM_FrameCopy");
    return true;
}();

} // namespace
