// ".cmp" colormaps: any input gives either the file's tables or the whole
// grey ramp, never a record with a table missing.
#include <cstdlib>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Render/gfxColormap.h"
#include "dgCmp.h"

std::vector<std::string> fuzzSeeds() {
    std::string palette = dg::samplePalette();
    dg::CmpFile plain = dg::cmpFromPalette(palette, false);
    dg::CmpFile trans = plain;
    trans.flags = 1;
    trans.translucency = std::string(65536, 'T');
    dg::CmpFile full = trans;
    full.flags = 5;
    full.index565 = std::string(65536, '6');
    full.index555 = std::string(65536, '5');
    dg::CmpFile colour = plain;
    colour.flags = 4;
    return {dg::cmpBytes(plain), dg::cmpBytes(trans), dg::cmpBytes(full), dg::cmpBytes(colour)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    tColormap* cm = gfxColormap_New("fuzz.cmp");
    if (!cm || !cm->lightTable) abort();
    if ((cm->flags & COLORMAP_TRANSLUCENT) && !cm->transTable) abort();
    if ((cm->flags & COLORMAP_16BIT) && !cm->colorTable16) abort();
    // Touch the last entry of every table.
    volatile uint32_t sum = cm->lightTable[64 * 256 - 1];
    if (cm->transTable) sum = sum + cm->transTable[65535];
    if (cm->colorTable16) sum = sum + cm->colorTable16[64 * 256 - 1];
    if (cm->indexTable16) sum = sum + cm->indexTable16[65535];
    gfxColormap_Free(cm);
    return 0;
}
