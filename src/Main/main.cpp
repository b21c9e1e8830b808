// Program entry. Until the game layer exists this starts the platform
// library, reports what it found and stops it again. With "-window" it opens
// the program's window and runs the message loop until the window is closed
// (close button or Escape); nothing is drawn yet.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "General/stdCpu.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Platform/stdBackEnds.h"
#include "Platform/stdWindow.h"

static tHostServices g_hostServices;

// The leak checker reads this in sanitizer builds: the desktop-bus library SDL
// opens on a desktop keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

static void reportPlatform(tHostServices* hs) {
    tCpuInfo cpu;
    int hasCpuid = stdCpu_Identify(&cpu);
    static const char* const kVendors[] = {"Intel", "AMD", "Cyrix", "other"};
    hs->printStatus("Orvane: platform library started.\n");
    if (hasCpuid)
        hs->printStatus("CPU: %s (%s), class %d, MMX %s\n", cpu.vendorText,
                        kVendors[cpu.vendor & 3], cpu.cpuClass, (cpu.features & 1) ? "yes" : "no");
    else
        hs->printStatus("CPU: no identification available\n");
    hs->printStatus("Clock: %.0f ticks per second, %u ms since start\n", (double)hs->ticksPerSecond,
                    (unsigned)hs->clockMs());
    hs->printStatus(
        "Rounding words: default %04X, down %04X, truncate %04X, up %04X\n",
        stdPlatform_aFpuWords[STD_FPU_DEFAULT], stdPlatform_aFpuWords[STD_FPU_ROUND_DOWN],
        stdPlatform_aFpuWords[STD_FPU_TRUNCATE], stdPlatform_aFpuWords[STD_FPU_ROUND_UP]);
}

// A stand-in for the game layer while the window is tried out.
static int windowKeys(tWindowHandle window, uint32_t message, tMsgWParam wParam, tMsgLParam,
                      int32_t*) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) stdWindow_PostMessage(window, WM_CLOSE, 0, 0);
    return 0;
}

static int windowStartup(const char*) {
    tHostServices* hs = stdHost_Initialize(&g_hostServices);
    stdPlatform_Startup(hs);
    if (!stdPlatform_IsStarted()) return 0;
    reportPlatform(hs);
    if (!stdBackEnds_Startup()) return 0;
    stdWindow_AddMsgHandler(windowKeys);
    stdWindow_SetFullscreen(0, 640, 480);
    return 1;
}

static void windowTick() {
    // Nothing is drawn yet; do not spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

static void windowShutdown() {
    stdWindow_RemoveMsgHandler(windowKeys);
    stdBackEnds_Shutdown();
    stdPlatform_Shutdown();
    g_hostServices.printStatus("Orvane: platform library stopped.\n");
}

int main(int argc, char** argv) {
    bool window = false;
    std::string commandLine;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-window") == 0) window = true;
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += argv[i];
    }

    if (window) {
        const tWindowGameHooks hooks = {
            .startup = windowStartup, .tick = windowTick, .shutdown = windowShutdown};
        stdWindow_SetGameHooks(&hooks);
        stdWindow_Main(nullptr, nullptr, commandLine.c_str(), SW_SHOWNORMAL, "Orvane");
        return 0;
    }

    tHostServices* hs = stdHost_Initialize(&g_hostServices);
    stdPlatform_Startup(hs);
    if (!stdPlatform_IsStarted()) {
        hs->printError("The platform library did not start.\n");
        return 1;
    }
    reportPlatform(hs);
    stdPlatform_Shutdown();
    hs->printStatus("Orvane: platform library stopped.\n");
    return 0;
}
