// The WAVE header parser on hostile bytes.
#include "FuzzTarget.h"
#include "General/stdPlatform.h"
#include "Platform/stdSound.h"
#include "dgWav.h"

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    dg::WavSpec s;
    s.samples = dg::wavTone16(1, 22050, 64, 440.0, 0.5);
    seeds.push_back(dg::wav(s));
    s.fmtSize = 18;
    s.listChunk = true;
    s.channels = 2;
    seeds.push_back(dg::wav(s));
    s.bits = 8;
    s.dataChunk = false;
    seeds.push_back(dg::wav(s));
    return seeds;
}

namespace {
int quiet(const char*, ...) {
    return 0;
}
tHostServices g_hs;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        stdHost_Initialize(&g_hs);
        g_hs.printError = quiet;
        stdPlatform_Startup(&g_hs);
        return true;
    }();
    (void)started;
    tWaveFormat f{};
    uint32_t n = stdSound_ParseWaveHeader(data, size, &f);
    if (n && ((uint64_t)f.dataOffset + n > size || f.dataOffset < 28)) __builtin_trap();
    return 0;
}
