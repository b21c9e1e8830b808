// The WAVE header parser on hostile bytes.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Platform/stdSound.h"
#include "dgWav.h"

// Parses each input as a WAVE header. The seeds build on one spec, so the last is also stereo with
// a list chunk.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    tWaveFormat f{};
    uint32_t n = stdSound_ParseWaveHeader(data, size, &f);
    // The sum is 64-bit because offset 44 plus size 0xFFFFFFF0 would wrap to 28 in 32 bits and
    // pass.
    if (n && ((uint64_t)f.dataOffset + n > size || f.dataOffset < 28)) __builtin_trap();
    return 0;
}
