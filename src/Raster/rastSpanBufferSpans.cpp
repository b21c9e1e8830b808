#include "Raster/rastSpanBufferSpans.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Raster/Common/rastFixed.h"
#include "Raster/Common/rastPersp.h"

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

// ---------------------------------------------------------------------------
// Textured spans.

namespace {

inline tTexLevel levelOf(const tSpanDrawState& st) {
    return {st.texels, st.widthShift, (uint32_t)st.uMask, (uint32_t)st.vMask};
}

inline tTexLight lightOf(const tSpanDrawState& st) {
    return {st.lightRow, st.colorRow16};
}

inline tPerspSteps stepsOf(const tSpanDrawState& st) {
    return {st.zStep,    st.uzStep,   st.vzStep, st.zStep16, st.uzStep16,
            st.vzStep16, st.mipLevel, st.uBias,  st.vBias};
}

// The span's first pixel on the target.
template <int kBpp>
inline typename rastTexel_Pixel<kBpp, 0>::Type* firstPixel(const tSpanDrawState& st,
                                                           const tSpan& s) {
    typedef typename rastTexel_Pixel<kBpp, 0>::Type T;
    return (T*)st.pixels + (int64_t)s.y * (st.stride / (int32_t)sizeof(T)) + s.x;
}

// Affine: the coordinates step linearly from the span's first pixel, the
// biases added once.
template <int kBpp, int kLight, int kLog2W> void affine(const tSpan& s, const tSpanDrawState& st) {
    typedef rastTexel_Pixel<kBpp, kLight> Px;
    typename Px::Type* d = firstPixel<kBpp>(st, s);
    const tTexLevel t = levelOf(st);
    const tTexLight lt = lightOf(st);
    uint32_t u = (uint32_t)s.u + (uint32_t)st.uBias, v = (uint32_t)s.v + (uint32_t)st.vBias;
    uint32_t l = (uint32_t)s.light;
    const uint32_t du = (uint32_t)s.uStep, dv = (uint32_t)s.vStep, dl = (uint32_t)s.lightStep;
    const int32_t n = s.count;
    for (int32_t i = 0; i < n; ++i) {
        d[i] = Px::of(lt, rastTexel_Fetch<kLog2W>(t, (int32_t)u, (int32_t)v), (int32_t)l);
        u += du, v += dv;
        if constexpr (kLight == RASTLIGHT_GOURAUD) l += dl;
    }
}

// The pixels of perspective runs. With kPairs (8-bit gouraud), a full run
// lights pixel pairs through eight rows taken every second pixel.
template <int kBpp, int kLight, int kLog2W, bool kPairs> struct OpaqueRuns {
    typedef rastTexel_Pixel<kBpp, kLight> Px;
    typename Px::Type* d;
    tTexLevel t;
    tTexLight lt;
    uint32_t light, lightStep;

    // Everything the loops read is copied into locals first: the stores are
    // bytes, which may alias anything reached through a pointer.
    void run(int32_t n, int32_t u0, int32_t du, int32_t v0, int32_t dv, bool full) {
        typename Px::Type* const out = d;
        const tTexLevel tl = t;
        const tTexLight li = lt;
        uint32_t u = (uint32_t)u0, v = (uint32_t)v0, l = light;
        const uint32_t dl = lightStep;
        d = out + n;
        if constexpr (kPairs) {
            if (full) {
                const uint8_t* rows[8];
                for (int k = 0; k < 8; ++k)
                    rows[k] = li.lightRow + rastFixed_LightRow((int32_t)(l + 2u * k * dl)) * 256;
                for (int32_t i = 0; i < 16; ++i) {
                    out[i] = rows[i >> 1][rastTexel_Fetch<kLog2W>(tl, (int32_t)u, (int32_t)v)];
                    u += (uint32_t)du, v += (uint32_t)dv;
                }
                light = l + 16u * dl;
                return;
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            out[i] = Px::of(li, rastTexel_Fetch<kLog2W>(tl, (int32_t)u, (int32_t)v), (int32_t)l);
            u += (uint32_t)du, v += (uint32_t)dv;
            if constexpr (kLight == RASTLIGHT_GOURAUD) l += dl;
        }
        light = l;
    }
};

// 8-bit targets convert by truncation and light gouraud full runs in pairs;
// 16-bit targets floor and light every pixel.
template <int kBpp, int kLight, int kLog2W> void persp(const tSpan& s, const tSpanDrawState& st) {
    constexpr bool kPairs = kBpp == 8 && kLight == RASTLIGHT_GOURAUD;
    OpaqueRuns<kBpp, kLight, kLog2W, kPairs> out = {firstPixel<kBpp>(st, s), levelOf(st),
                                                    lightOf(st), (uint32_t)s.light,
                                                    (uint32_t)s.lightStep};
    rastPersp_Span<kBpp == 8 ? RASTCONV_TRUNC : RASTCONV_FLOOR>(s.x, s.count, s.invZ, s.uOverZ,
                                                                s.vOverZ, stepsOf(st), out);
}

// The pixels of key spans: texel 0 is skipped; depth follows every pixel.
template <int kBpp, int kLight> struct KeyRuns {
    typedef rastTexel_Pixel<kBpp, kLight> Px;
    typename Px::Type* d;
    uint16_t* depth; // null: none written
    int32_t shift;
    int64_t z, dz;
    tTexLevel t;
    tTexLight lt;
    uint32_t light, lightStep;

    void run(int32_t n, int32_t u0, int32_t du, int32_t v0, int32_t dv, bool) {
        typename Px::Type* const out = d;
        uint16_t* const zOut = depth;
        const tTexLevel tl = t;
        const tTexLight li = lt;
        const int32_t sh = shift;
        const int64_t dZ = dz;
        uint32_t u = (uint32_t)u0, v = (uint32_t)v0, l = light;
        const uint32_t dl = lightStep;
        int64_t zz = z;
        for (int32_t i = 0; i < n; ++i) {
            uint8_t texel = rastTexel_Fetch<0>(tl, (int32_t)u, (int32_t)v);
            if (texel) {
                out[i] = Px::of(li, texel, (int32_t)l);
                if (zOut) zOut[i] = rastFixed_Depth(zz, sh);
            }
            u += (uint32_t)du, v += (uint32_t)dv;
            zz += dZ;
            if constexpr (kLight == RASTLIGHT_GOURAUD) l += dl;
        }
        d = out + n;
        if (zOut) depth = zOut + n;
        z = zz;
        light = l;
    }
};

template <int kBpp, int kLight, bool kPersp>
void keySpan(const tSpan& s, const tSpanDrawState& st) {
    KeyRuns<kBpp, kLight> out = {
        firstPixel<kBpp>(st, s),
        st.depth ? (uint16_t*)(st.depth + (int64_t)s.y * st.depthStride) + s.x : nullptr,
        st.depthShift,
        rastFixed_FromFloat(s.invZ),
        st.zStepFixed,
        levelOf(st),
        lightOf(st),
        (uint32_t)s.light,
        (uint32_t)s.lightStep};
    if constexpr (kPersp)
        rastPersp_Span<RASTCONV_FLOOR>(s.x, s.count, s.invZ, s.uOverZ, s.vOverZ, stepsOf(st), out);
    else
        out.run(s.count, s.u, s.uStep, s.v, s.vStep, false);
}

// 16-bit unlit and flat spans are one routine: only their colour rows differ.
constexpr int light16(int light) {
    return light == RASTLIGHT_GOURAUD ? RASTLIGHT_GOURAUD : RASTLIGHT_UNLIT;
}

template <int kBpp, int kLight, bool kPersp, int kLog2W> constexpr tSpanDrawer member() {
    constexpr int kL = kBpp == 16 ? light16(kLight) : kLight;
    if constexpr (kPersp)
        return persp<kBpp, kL, kLog2W>;
    else
        return affine<kBpp, kL, kLog2W>;
}

} // namespace

#define RAST_FAMILY(name, bpp, light, isPersp)                                                     \
    const tSpanDrawerFamily name = {                                                               \
        member<bpp, light, isPersp, 0>(), member<bpp, light, isPersp, 3>(),                        \
        member<bpp, light, isPersp, 4>(), member<bpp, light, isPersp, 5>(),                        \
        member<bpp, light, isPersp, 6>(), member<bpp, light, isPersp, 7>(),                        \
        member<bpp, light, isPersp, 8>()};

RAST_FAMILY(rastSpanBufferSpans_aAffine8, 8, RASTLIGHT_UNLIT, false)
RAST_FAMILY(rastSpanBufferSpans_aAffineFlat8, 8, RASTLIGHT_FLAT, false)
RAST_FAMILY(rastSpanBufferSpans_aAffineGouraud8, 8, RASTLIGHT_GOURAUD, false)
RAST_FAMILY(rastSpanBufferSpans_aAffine16, 16, RASTLIGHT_UNLIT, false)
RAST_FAMILY(rastSpanBufferSpans_aAffineFlat16, 16, RASTLIGHT_FLAT, false)
RAST_FAMILY(rastSpanBufferSpans_aAffineGouraud16, 16, RASTLIGHT_GOURAUD, false)
RAST_FAMILY(rastSpanBufferSpans_aPersp8, 8, RASTLIGHT_UNLIT, true)
RAST_FAMILY(rastSpanBufferSpans_aPerspFlat8, 8, RASTLIGHT_FLAT, true)
RAST_FAMILY(rastSpanBufferSpans_aPerspGouraud8, 8, RASTLIGHT_GOURAUD, true)
RAST_FAMILY(rastSpanBufferSpans_aPersp16, 16, RASTLIGHT_UNLIT, true)
RAST_FAMILY(rastSpanBufferSpans_aPerspFlat16, 16, RASTLIGHT_FLAT, true)
RAST_FAMILY(rastSpanBufferSpans_aPerspGouraud16, 16, RASTLIGHT_GOURAUD, true)
#undef RAST_FAMILY

const tSpanDrawer* rastSpanBufferSpans_Family(int32_t kind, int32_t bpp, int32_t light) {
    static const tSpanDrawer* const kTable[2][2][3] = {
        {{rastSpanBufferSpans_aAffine8, rastSpanBufferSpans_aAffineFlat8,
          rastSpanBufferSpans_aAffineGouraud8},
         {rastSpanBufferSpans_aAffine16, rastSpanBufferSpans_aAffineFlat16,
          rastSpanBufferSpans_aAffineGouraud16}},
        {{rastSpanBufferSpans_aPersp8, rastSpanBufferSpans_aPerspFlat8,
          rastSpanBufferSpans_aPerspGouraud8},
         {rastSpanBufferSpans_aPersp16, rastSpanBufferSpans_aPerspFlat16,
          rastSpanBufferSpans_aPerspGouraud16}}};
    if ((bpp != 8 && bpp != 16) || light < 0 || light > 2) return nullptr;
    return kTable[kind == SPANKIND_PERSP][bpp == 16][light];
}

void rastSpanBuffer_SpanAffineUnlitKey8(const tSpan& s, const tSpanDrawState& st) {
    keySpan<8, RASTLIGHT_UNLIT, false>(s, st);
}
void rastSpanBuffer_SpanAffineUnlitKey16(const tSpan& s, const tSpanDrawState& st) {
    keySpan<16, RASTLIGHT_UNLIT, false>(s, st);
}
void rastSpanBuffer_SpanAffineFlatKey8(const tSpan& s, const tSpanDrawState& st) {
    keySpan<8, RASTLIGHT_FLAT, false>(s, st);
}
void rastSpanBuffer_SpanAffineFlatKey16(const tSpan& s, const tSpanDrawState& st) {
    keySpan<16, RASTLIGHT_UNLIT, false>(s, st);
}
void rastSpanBuffer_SpanAffineGouraudKey8(const tSpan& s, const tSpanDrawState& st) {
    keySpan<8, RASTLIGHT_GOURAUD, false>(s, st);
}
void rastSpanBuffer_SpanAffineGouraudKey16(const tSpan& s, const tSpanDrawState& st) {
    keySpan<16, RASTLIGHT_GOURAUD, false>(s, st);
}
void rastSpanBuffer_SpanPerspUnlitKey8(const tSpan& s, const tSpanDrawState& st) {
    keySpan<8, RASTLIGHT_UNLIT, true>(s, st);
}
void rastSpanBuffer_SpanPerspUnlitKey16(const tSpan& s, const tSpanDrawState& st) {
    keySpan<16, RASTLIGHT_UNLIT, true>(s, st);
}
void rastSpanBuffer_SpanPerspFlatKey8(const tSpan& s, const tSpanDrawState& st) {
    keySpan<8, RASTLIGHT_FLAT, true>(s, st);
}
void rastSpanBuffer_SpanPerspFlatKey16(const tSpan& s, const tSpanDrawState& st) {
    keySpan<16, RASTLIGHT_UNLIT, true>(s, st);
}
void rastSpanBuffer_SpanPerspGouraudKey8(const tSpan& s, const tSpanDrawState& st) {
    keySpan<8, RASTLIGHT_GOURAUD, true>(s, st);
}
void rastSpanBuffer_SpanPerspGouraudKey16(const tSpan& s, const tSpanDrawState& st) {
    keySpan<16, RASTLIGHT_GOURAUD, true>(s, st);
}

tSpanDrawer rastSpanBufferSpans_KeySpan(int32_t kind, int32_t bpp, int32_t light) {
    static const tSpanDrawer kTable[2][2][3] = {
        {{rastSpanBuffer_SpanAffineUnlitKey8, rastSpanBuffer_SpanAffineFlatKey8,
          rastSpanBuffer_SpanAffineGouraudKey8},
         {rastSpanBuffer_SpanAffineUnlitKey16, rastSpanBuffer_SpanAffineFlatKey16,
          rastSpanBuffer_SpanAffineGouraudKey16}},
        {{rastSpanBuffer_SpanPerspUnlitKey8, rastSpanBuffer_SpanPerspFlatKey8,
          rastSpanBuffer_SpanPerspGouraudKey8},
         {rastSpanBuffer_SpanPerspUnlitKey16, rastSpanBuffer_SpanPerspFlatKey16,
          rastSpanBuffer_SpanPerspGouraudKey16}}};
    if ((bpp != 8 && bpp != 16) || light < 0 || light > 2) return nullptr;
    return kTable[kind == SPANKIND_PERSP][bpp == 16][light];
}
