// ".bm" files at full size and scaled, then converted to a 16-bit format.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdBitmap.h"
#include "dgBm.h"

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (int enc : {0, 1}) {
        dg::BmFile f;
        f.encoding = enc;
        f.flags = 3;
        f.width = 12;
        f.height = 5;
        f.x = 4;
        f.palette = dg::samplePalette();
        std::string px;
        // The first 30 bytes repeat one value and the rest change at each step, wrapping past 255:
        // i = 30 gives 270, stored as 14.
        for (int i = 0; i < 60; ++i) px.push_back((char)(i < 30 ? 0xC4 : i * 9));
        f.frames = {{12, 5, px}, {3, 1, "\xC0\xBF\x01"}};
        seeds.push_back(dg::bmBytes(f));
        f.format = dg::bmFormat565();
        f.flags = 1;
        // The same 60 bytes now fill a 6 by 5 frame, since a 16-bit pixel takes two bytes: 6 * 5 *
        // 2 = 60.
        f.frames = {{6, 5, px}};
        seeds.push_back(dg::bmBytes(f));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    static const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
    if (tBitmap* bm = stdBitmap_Load("fuzz.bm", 0, 0)) {
        stdBitmap_ConvertColorFormat(&k565, bm);
        stdBitmap_Free(bm);
    }
    // The first bitmap is converted and freed by now, so the scaled load reads the input again
    // from memory.
    if (tBitmap* bm = stdBitmap_LoadScaled("fuzz.bm", 0, 0, 700, 1900)) stdBitmap_Free(bm);
    return 0;
}
