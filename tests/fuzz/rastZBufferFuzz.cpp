// The z-buffered fillers against any polygons (see FillFuzz.h).
#include "FillFuzz.h"
#include "FuzzTarget.h"
#include "Raster/rastEntries.h"

std::vector<std::string> fuzzSeeds() {
    return fillfuzz::seeds();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fillfuzz::run(rastEntries_Get()->zbuffer, data, size);
}
