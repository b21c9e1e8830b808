#include "Raster/rastSpanBufferSpans.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Raster/Common/rastFixed.h"

namespace {


// kShift < 0: the state's shift. While both ends of the span fit 16 bits,
// which is every span of a world farther than the near plane, the values
// step in 32 bits without a test per pixel.
template <int kShift> void writeDepth(const tSpan& span, const tSpanDrawState& st) {
    const int32_t shift = kShift >= 0 ? kShift : st.depthShift;
    uint16_t* out = (uint16_t*)(st.depth + (int64_t)span.y * st.depthStride) + span.x;
    const int32_t n = span.count;
    const int64_t z0 = rastFixed_FromFloat(span.invZ);
    const int64_t dz = st.zStepFixed;
    const int64_t z1 = z0 + dz * (n - 1);
    const int64_t top = ((int64_t)0xFFFF << shift) | (((int64_t)1 << shift) - 1);
    if (z0 >= 0 && z1 >= 0 && z0 <= top && z1 <= top) {
        const uint32_t d = (uint32_t)dz;
        uint32_t z = (uint32_t)z0;
        int32_t i = 0;
#if defined(__SSE2__)
        // Eight at a time: each value's low 16 bits sign-extended, so that
        // the saturating pack keeps them exactly.
        if (n >= 8) {
            __m128i a = _mm_setr_epi32((int)z, (int)(z + d), (int)(z + 2 * d), (int)(z + 3 * d));
            __m128i b = _mm_add_epi32(a, _mm_set1_epi32((int)(4 * d)));
            const __m128i step = _mm_set1_epi32((int)(8 * d));
            const __m128i count = _mm_cvtsi32_si128(shift);
            for (; i + 8 <= n; i += 8) {
                __m128i x = _mm_srai_epi32(_mm_slli_epi32(_mm_srl_epi32(a, count), 16), 16);
                __m128i y = _mm_srai_epi32(_mm_slli_epi32(_mm_srl_epi32(b, count), 16), 16);
                _mm_storeu_si128((__m128i*)(out + i), _mm_packs_epi32(x, y));
                a = _mm_add_epi32(a, step);
                b = _mm_add_epi32(b, step);
            }
            z += (uint32_t)i * d;
        }
#endif
        for (; i < n; ++i, z += d) out[i] = (uint16_t)(z >> shift);
        return;
    }
    int64_t z = z0;
    for (int32_t i = 0; i < n; ++i, z += dz) out[i] = rastFixed_Depth(z, shift);
}

} // namespace

void rastSpanBuffer_WriteDepth6(const tSpan& span, const tSpanDrawState& st) {
    writeDepth<6>(span, st);
}

void rastSpanBuffer_WriteDepth(const tSpan& span, const tSpanDrawState& st) {
    writeDepth<-1>(span, st);
}
