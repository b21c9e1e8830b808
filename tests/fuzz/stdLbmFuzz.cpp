// IFF PBM pictures.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdLbm.h"
#include "dgBm.h"
#include "dgLbm.h"

// Loads each input as a picture and frees the bitmap if there is one. The two seeds differ in
// compression, and the compressed one carries an extra chunk.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (int compression : {0, 1}) {
        dg::LbmImage im;
        im.width = 7;
        im.height = 4;
        im.compression = compression;
        im.extraChunk = compression == 1;
        // Twelve equal pixels give a run, then 12 to 27 differ.
        for (int i = 0; i < 28; ++i) im.pixels.push_back((char)(i < 12 ? 5 : i));
        im.palette = dg::samplePalette();
        seeds.push_back(dg::lbmBytes(im));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    if (tBitmap* bm = stdLbm_Load("fuzz.lbm", 0, 0)) stdBitmap_Free(bm);
    return 0;
}
