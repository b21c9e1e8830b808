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

const tSpanListDrawer* rastSpanBufferSpans_PerspListsAvx2(int32_t bpp, int32_t light) {
    return perspListsOf(bpp, light);
}
#else
const tSpanListDrawer* rastSpanBufferSpans_PerspListsAvx2(int32_t, int32_t) {
    return nullptr;
}
#endif
