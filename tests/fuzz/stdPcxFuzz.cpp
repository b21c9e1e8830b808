// PCX pictures.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdPcx.h"
#include "dgBm.h"
#include "dgPcx.h"

// Loads each input as a PCX picture and frees any bitmap made.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (int bpl : {0, 12}) {
        dg::PcxImage im;
        im.width = 7;
        im.height = 4;
        im.bytesPerLine = bpl;
        // PCX marks a run count by a byte's two top bits; 0xC8 has both set, so it cannot be
        // stored bare as a pixel.
        for (int i = 0; i < 28; ++i) im.pixels.push_back((char)(i < 10 ? 0xC8 : i));
        im.palette = dg::samplePalette();
        seeds.push_back(dg::pcxBytes(im));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    if (tBitmap* bm = stdPcx_Load("fuzz.pcx", 0, 0)) stdBitmap_Free(bm);
    return 0;
}
