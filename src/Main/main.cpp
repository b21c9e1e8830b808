// Program entry. Until the game layer exists this starts the platform
// library, reports what it found and stops it again.
#include <cstdio>

#include "General/stdCpu.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"

static tHostServices g_hostServices;

int main() {
    tHostServices* hs = stdHost_Initialize(&g_hostServices);
    stdPlatform_Startup(hs);
    if (!stdPlatform_IsStarted()) {
        hs->printError("The platform library did not start.\n");
        return 1;
    }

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

    stdPlatform_Shutdown();
    hs->printStatus("Orvane: platform library stopped.\n");
    return 0;
}
