// The span buffer's perspective list drawers built a second time for
// processors with AVX2 (rastSpanBufferSpans_PerspLists hands them out where
// the processor has it). Every header the templates need is included before
// the target switch, so that only the templates themselves, which have
// internal linkage, are built for it.
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Raster/Common/rastFixed.h"
#include "Raster/Common/rastPersp.h"
#include "Raster/Common/rastTexel.h"
#include "Raster/rastSpanBufferSpans.h"
#include "Raster/rastTables.h"

#if defined(__GNUC__) && defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#pragma GCC target("avx2")
#define RAST_SPAN_AVX2 1
#include "Raster/rastSpanBufferPersp.h"

namespace {
constexpr tSpanListFamily kPerspListsAvx2[2][3] = {
    {perspLists<8, RASTLIGHT_UNLIT>(), perspLists<8, RASTLIGHT_FLAT>(),
     perspLists<8, RASTLIGHT_GOURAUD>()},
    {perspLists<16, RASTLIGHT_UNLIT>(), perspLists<16, RASTLIGHT_FLAT>(),
     perspLists<16, RASTLIGHT_GOURAUD>()}};
} // namespace

const tSpanListDrawer* rastSpanBufferSpans_PerspListsAvx2(int32_t bpp, int32_t light) {
    if ((bpp != 8 && bpp != 16) || light < 0 || light > 2) return nullptr;
    return kPerspListsAvx2[bpp == 16][light].data();
}
#else
const tSpanListDrawer* rastSpanBufferSpans_PerspListsAvx2(int32_t, int32_t) {
    return nullptr;
}
#endif
