// Windows BMP pictures.
#include <cstdlib>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdBmp.h"
#include "dgBm.h"
#include "dgBmp.h"

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (int bpp : {8, 24}) {
        dg::BmpImage im;
        im.width = 5;
        im.height = 3;
        im.bpp = bpp;
        im.topDown = bpp == 24;
        // Fifteen pixels take 15 bytes at 8 bits and 45 at 24, with no row padding counted.
        im.pixels = std::string(5 * 3 * bpp / 8, '\x42');
        im.palette = dg::samplePalette();
        seeds.push_back(dg::bmpBytes(im));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    tBitmap* bm = stdBmp_LoadNew("fuzz.bmp", 0, 0);
    // The record-filling entry point agrees with the allocating one.
    tBitmap rec;
    int loaded = stdBmp_Load("fuzz.bmp", &rec, 0, 0);
    // An int is compared with a bool, so a successful load must return exactly 1; another nonzero
    // value would abort as well.
    if (loaded != (bm != nullptr)) abort();
    // The record lives on the stack, so only its frames are released, and only after a successful
    // load.
    if (loaded) stdBitmap_FreeFrames(&rec);
    if (bm) stdBitmap_Free(bm);
    return 0;
}
