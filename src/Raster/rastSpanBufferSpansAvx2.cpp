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
// GCC switches the target for the rest of the file; clang ignores that
// pragma and takes the target as an attribute of every function declared
// between its push and pop instead (the lambdas of the templates too).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif
#define RAST_SPAN_AVX2 1
#include "Raster/rastSpanBufferPersp.h"

const tSpanListDrawer* rastSpanBufferSpans_PerspListsAvx2(int32_t bpp, int32_t light) {
    return perspListsOf(bpp, light);
}
#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
const tSpanListDrawer* rastSpanBufferSpans_PerspListsAvx2(int32_t, int32_t) {
    return nullptr;
}
#endif
