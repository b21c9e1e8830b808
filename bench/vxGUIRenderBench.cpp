// The menu toolkit's drawing on the display in memory (640 x 480, 8-bit, the
// sample's GUI fonts from DejaVu): the whole demonstration menu redrawn and
// presented, and one button's redraw with its present, against a bare blit
// of the full-screen background in the same run.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchMain.h"
#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIRender.h"
#include "MemoryDisplay.h"
#include "Platform/stdWindow.h"
#include "dgGui.h"
#include "guiDemo.h"

namespace {

// Brings up the platform, the display in memory, the toolkit and the demonstration menu in the
// order they depend on each other. Any step that fails leaves ok at 0, and the benchmarks then
// skip.
struct Setup {
    tHostServices hs{};
    std::string old;
    MemoryDisplay display;
    // Null until the GUI display is open; the destructor closes and releases the menu only if it
    // was prepared.
    tGUIMenu* menu = nullptr;
    int ok = 0;

    Setup() {
        old = std::filesystem::current_path().string();
        std::string error;
        if (!dg::writeGuiData(benchFolder(), true, &error)) return;
        std::filesystem::current_path(benchFolder());
        stdHost_Initialize(&hs);
        stdPlatform_Startup(&hs);
        stdWindow_WndProc(nullptr, WM_ACTIVATEAPP, 1, 0);
        stdWindow_WndProc(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
        display.outputs = {memoryDisplay_Output("Screen", {{640, 480}})};
        memoryDisplay_Install(&display);
        vxGUIRender_waitMs = 0;
        vxGUIRender_Startup();
        if (!stdDisplay_Startup() || !vxGUI_Startup()) return;
        // The palette comes from a bitmap of the toolkit, so vxGUI_Startup has to succeed before
        // this line.
        if (!vxGUI_OpenDisplay(vxGUI_aBitmaps[VXGUI_BM_MAIN]->palette)) return;
        menu = guiDemo_Prepare();
        vxGUIRender_Open(menu);
        ok = 1;
    }
    // Takes things down in reverse, the menu before the display it is drawn on. It runs after a
    // partial setup too.
    ~Setup() {
        if (menu) {
            vxGUIRender_Close(menu);
            guiDemo_Release();
        }
        vxGUI_CloseDisplay();
        vxGUI_Shutdown();
        vxGUIRender_Shutdown();
        stdDisplay_CloseDevice();
        stdDisplay_Shutdown();
        memoryDisplay_Install(nullptr);
        stdPlatform_Shutdown();
        std::filesystem::current_path(old);
    }
};

// The first benchmark to call this pays for the setup outside its timed loop; the later ones share
// the same open menu and display.
Setup& setup() {
    static Setup s;
    return s;
}

void BM_MenuRedraw(benchmark::State& state) {
    if (!setup().ok) return state.SkipWithError("the GUI display did not open");
    for (auto _ : state) vxGUIRender_Redraw(setup().menu);
    state.SetItemsProcessed(state.iterations() * 640 * 480); // pixels
    // The display's count as it stands after the loop; nothing is subtracted for presents made
    // before it.
    state.counters["presents"] = setup().display.presents;
}

void BM_ElementRedraw(benchmark::State& state) {
    if (!setup().ok) return state.SkipWithError("the GUI display did not open");
    // Looked up once, so the loop times the drawing and not the search for the button.
    tGUIElement* button = &setup().menu->elements[GUIDEMO_BUTTON];
    for (auto _ : state) vxGUIRender_DrawElement(button, setup().menu, 1);
    // Counted per element, unlike the two other benchmarks, so its rate is not to be read against
    // their pixels.
    state.SetItemsProcessed(state.iterations()); // elements
}

// Blits the main background into the toolkit's own draw buffer and presents nothing. That makes it
// the floor for a full redraw.
void BM_BackgroundBlit(benchmark::State& state) {
    if (!setup().ok) return state.SkipWithError("the GUI display did not open");
    tVBuffer* draw = vxGUIRender_GetDrawBuffer();
    tVBuffer* background = vxGUI_aBitmaps[VXGUI_BM_MAIN]->frames[0];
    for (auto _ : state) stdDisplay_Blit(draw, background, 0, 0, nullptr, 0);
    state.SetItemsProcessed(state.iterations() * 640 * 480); // pixels
}

BENCHMARK(BM_MenuRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ElementRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackgroundBlit)->Unit(benchmark::kMicrosecond);

// Only the whole redraw is set against the blit, as both count the same 307200 pixels per pass.
const bool kRatio = [] {
    benchRatio("BM_MenuRedraw", "BM_BackgroundBlit");
    return true;
}();

} // namespace
