/*
 * Draws the horizontal spans of textured polygons on 8-bit and 16-bit targets and writes their
 * 16-bit depth. One set of templates, keyed by pixel size, lighting, affine or perspective mapping
 * and texture width, is turned into named functions, and the lookup functions near the end hand
 * these out by kind, bpp and light. A drawer takes a span's start values and the polygon's shared
 * state. Perspective drawers pass a run object to rastPersp_Span, and that object carries the
 * pixel pointer and light from run to run. Opaque perspective and key drawers write depth
 * themselves; opaque affine drawers leave it to a separate call.
 */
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
template <int kShift>
[[gnu::always_inline]] inline void writeDepth(const tSpan& span, const tSpanDrawState& st) {
    // A kShift of 0 or more becomes a compile-time constant and st.depthShift is then ignored, so
    // the caller has to pick the instantiation that matches the state.
    const int32_t shift = kShift >= 0 ? kShift : st.depthShift;
    // The row offset is added before the cast and x after it, so depthStride counts in st.depth's
    // own units while x counts 16-bit values. The 64-bit product keeps a large y times stride from
    // overflowing.
    uint16_t* out = (uint16_t*)(st.depth + (int64_t)span.y * st.depthStride) + span.x;
    const int32_t n = span.count;
    const int64_t z0 = rastFixed_FromFloat(span.invZ);
    const int64_t dz = st.zStepFixed;
    // Depth is linear along the span, so if the first and last values are in range, those between
    // are too. This one test replaces a test per pixel.
    const int64_t z1 = z0 + dz * (n - 1);
    // The largest value that still gives 0xFFFF after the shift. With shift 6 it is 0x3FFFC0 |
    // 0x3F = 0x3FFFFF, and one more would shift down to 0x10000, which no longer fits.
    const int64_t top = ((int64_t)0xFFFF << shift) | (((int64_t)1 << shift) - 1);
    if (z0 >= 0 && z1 >= 0 && z0 <= top && z1 <= top) {
        // A falling depth works in unsigned arithmetic because additions wrap modulo 2^32: a step
        // of -3 becomes 0xFFFFFFFD, and adding it lowers z by 3. The results are exact as long as
        // top itself fits 32 bits, that is for shifts up to 16.
        const uint32_t d = (uint32_t)dz;
        uint32_t z = (uint32_t)z0;
        int32_t i = 0;
#if defined(__SSE2__)
        // Eight at a time: each value's low 16 bits sign-extended, so that
        // the saturating pack keeps them exactly. The last eight end on the
        // span's last pixel, overlapping the ones before.
        if (n >= 8) {
            // The two vectors hold pixels 0 to 3 and, with half added, 4 to 7 of a block.
            const __m128i ramp = _mm_setr_epi32(0, (int)d, (int)(2 * d), (int)(3 * d));
            const __m128i half = _mm_set1_epi32((int)(4 * d));
            const __m128i count = _mm_cvtsi32_si128(shift);
            // A block's start is computed from its index rather than carried over from the block
            // before, so blocks can start at any pixel. The overlapping last block depends on
            // this.
            auto eight = [&](int32_t at) {
                const __m128i a = _mm_add_epi32(_mm_set1_epi32((int)(z + (uint32_t)at * d)), ramp);
                const __m128i b = _mm_add_epi32(a, half);
                // The pack saturates as signed: 0xFFFF taken as 65535 would come out as 0x7FFF.
                // Shifted up and back down by 16 it becomes -1, which packs to 0xFFFF unchanged.
                const __m128i x = _mm_srai_epi32(_mm_slli_epi32(_mm_srl_epi32(a, count), 16), 16);
                const __m128i y = _mm_srai_epi32(_mm_slli_epi32(_mm_srl_epi32(b, count), 16), 16);
                _mm_storeu_si128((__m128i*)(out + at), _mm_packs_epi32(x, y));
            };
            for (; i + 8 <= n; i += 8) eight(i);
            // With n = 11 the loop writes pixels 0 to 7 and this call writes 3 to 10. Pixels 3 to
            // 7 get the same values twice, and nothing past the span is touched. It needs n >= 8,
            // or the block would start before the span.
            if (i < n) eight(n - 8);
            return;
        }
#endif
        // With SSE2 this handles spans of up to 7 pixels; without it, whole spans.
        for (; i < n; ++i, z += d) out[i] = (uint16_t)(z >> shift);
        return;
    }
    // An end of the span lies outside the 16-bit range, so the full 64-bit value is stepped and
    // rastFixed_Depth converts it pixel by pixel.
    int64_t z = z0;
    for (int32_t i = 0; i < n; ++i, z += dz) out[i] = rastFixed_Depth(z, shift);
}

} // namespace

// The shift is fixed at 6 whatever st.depthShift says, so this is for states whose shift is 6.
// Neither this nor rastSpanBuffer_WriteDepth tests st.depth for null; the caller must, as perspOne
// does.
void rastSpanBuffer_WriteDepth6(const tSpan& span, const tSpanDrawState& st) {
    writeDepth<6>(span, st);
}

// The form for other shifts, read from the state at run time. With a shift of 6 it stores the same
// values as rastSpanBuffer_WriteDepth6.
void rastSpanBuffer_WriteDepth(const tSpan& span, const tSpanDrawState& st) {
    writeDepth<-1>(span, st);
}

// ---------------------------------------------------------------------------
// Textured spans.

namespace {

inline tTexLevel levelOf(const tSpanDrawState& st) {
    // Filled by position, so the order has to follow the fields of tTexLevel. The masks become
    // unsigned here because they are combined with unsigned coordinates.
    return {st.texels, st.widthShift, (uint32_t)st.uMask, (uint32_t)st.vMask};
}

inline tTexLight lightOf(const tSpanDrawState& st) {
    // Both rows are passed along whatever the target; the pixel type picks the one for its depth.
    return {st.lightRow, st.colorRow16};
}

inline tPerspSteps stepsOf(const tSpanDrawState& st) {
    // Nine values by position: swapping two of the same type would still compile and bend the
    // texture, so keep the order in step with tPerspSteps.
    return {st.zStep,    st.uzStep,   st.vzStep, st.zStep16, st.uzStep16,
            st.vzStep16, st.mipLevel, st.uBias,  st.vBias};
}

// The span's first pixel on the target.
template <int kBpp>
inline typename rastTexel_Pixel<kBpp, 0>::Type* firstPixel(const tSpanDrawState& st,
                                                           const tSpan& s) {
    typedef typename rastTexel_Pixel<kBpp, 0>::Type T;
    // The stride is in bytes and is turned into pixels: 1280 bytes are 640 pixels on a 16-bit
    // target. The cast of sizeof to a signed type keeps the division signed; in size_t a negative
    // stride would become a huge positive one.
    return (T*)st.pixels + (int64_t)s.y * (st.stride / (int32_t)sizeof(T)) + s.x;
}

// Affine: the coordinates step linearly from the span's first pixel, the
// biases added once.
template <int kBpp, int kLight, int kLog2W> void affine(const tSpan& s, const tSpanDrawState& st) {
    typedef rastTexel_Pixel<kBpp, kLight> Px;
    // Writes colour and no depth, unlike persp; a target with a depth buffer needs a separate call
    // such as rastSpanBuffer_WriteDepth for the same span.
    typename Px::Type* d = firstPixel<kBpp>(st, s);
    const tTexLevel t = levelOf(st);
    const tTexLight lt = lightOf(st);
    // Coordinates are stepped unsigned so that running past the 32-bit range wraps, as a repeating
    // texture needs, where signed overflow would be undefined.
    uint32_t u = (uint32_t)s.u + (uint32_t)st.uBias, v = (uint32_t)s.v + (uint32_t)st.vBias;
    uint32_t l = (uint32_t)s.light;
    const uint32_t du = (uint32_t)s.uStep, dv = (uint32_t)s.vStep, dl = (uint32_t)s.lightStep;
    const int32_t n = s.count;
    for (int32_t i = 0; i < n; ++i) {
        d[i] = Px::of(lt, rastTexel_Fetch<kLog2W>(t, (int32_t)u, (int32_t)v), (int32_t)l);
        u += du, v += dv;
        // For unlit and flat spans the light stays at its start value and the addition is compiled
        // out.
        if constexpr (kLight == RASTLIGHT_GOURAUD) l += dl;
    }
}

#if defined(__SSE2__)
template <int k> inline __m128i broadcast(__m128i c) {
    // The shuffle control holds four 2-bit lane numbers, and multiplying by 0x55 puts k into each
    // of them: k = 2 gives 0xAA, so lane 2 fills the whole vector. k must be 0 to 3.
    return _mm_shuffle_epi32(c, k * 0x55);
}

// [0, d, 2d, 3d] of a broadcast d.
inline __m128i ramp(__m128i d) {
    // SSE2 has no 32-bit low multiply, so the multiples are put together from masks. For d = 5 the
    // parts are [0, 5, 0, 5] and [0, 0, 10, 10], which add up to [0, 5, 10, 15].
    const __m128i odd = _mm_setr_epi32(0, -1, 0, -1), high = _mm_setr_epi32(0, 0, -1, -1);
    return _mm_add_epi32(_mm_and_si128(d, odd), _mm_and_si128(_mm_add_epi32(d, d), high));
}

// The texel offsets of `groups` groups of four pixels of a run: the
// coordinates of four pixels stepped together, each masked and shifted into
// a row offset and a column.
template <int kLog2W>
[[gnu::always_inline]] inline void texelOffsets(const tTexLevel& t, tPerspRun c, int32_t groups,
                                                uint32_t* out) {
    // The lanes of c are u, v, u step and v step, in that order, with 16 fraction bits in the
    // coordinates. out must be 16-byte aligned and have room for 4 * groups entries.
    const __m128i du = broadcast<2>(c), dv = broadcast<3>(c);
    __m128i U = _mm_add_epi32(broadcast<0>(c), ramp(du));
    __m128i V = _mm_add_epi32(broadcast<1>(c), ramp(dv));
    // The four lanes cover neighbouring pixels, so a group advances by four steps.
    const __m128i dU = _mm_slli_epi32(du, 2), dV = _mm_slli_epi32(dv, 2);
    // A kLog2W of 0 stands for a width known only at run time, not for a width of 1. For a width
    // of 64 the built mask is 63 << 16, which keeps the whole part of u and wraps it at the width.
    const __m128i uMask = _mm_set1_epi32((int)(kLog2W ? ((1u << kLog2W) - 1) << 16 : t.uMask));
    const __m128i vMask = _mm_set1_epi32((int)t.vMask);
    // Shifting v by 16 less the width's log2 gives v times the width in one step. For a width of
    // 64 and v = 3.5 (0x38000), a shift of 10 gives 224; vMask then drops the fraction's share and
    // leaves 192, the start of row 3.
    const __m128i shift = _mm_cvtsi32_si128(kLog2W ? 16 - kLog2W : 16 - t.widthShift);
    for (int32_t g = 0; g < groups; ++g) {
        const __m128i col = _mm_srli_epi32(_mm_and_si128(U, uMask), 16);
        const __m128i row = _mm_and_si128(_mm_srl_epi32(V, shift), vMask);
        // The OR works as an addition because row has its low width bits clear, which vMask must
        // ensure. Row offset 192 and u = 5.25 give texel 197.
        _mm_store_si128((__m128i*)(out + 4 * g), _mm_or_si128(row, col));
        U = _mm_add_epi32(U, dU);
        V = _mm_add_epi32(V, dV);
    }
}

// The light-table row offsets (row x 256) of `groups` groups of four from
// light l stepping d a group member.
[[gnu::always_inline]] inline void lightRows(uint32_t l, uint32_t d, int32_t groups,
                                             uint32_t* out) {
    // The light has 16 fraction bits. Shifting by 8 rather than 16 and masking leaves the row
    // already multiplied by 256: light 10.5 (0xA8000) becomes 0xA80 and then 0xA00, or 2560, the
    // start of row 10.
    const __m128i D = _mm_set1_epi32((int)d);
    __m128i L = _mm_add_epi32(_mm_set1_epi32((int)l), ramp(D));
    const __m128i dL = _mm_slli_epi32(D, 2);
    // Keeps six bits of row number, so a light that steps past row 63 or below row 0 wraps within
    // 64 rows instead of reading outside them.
    const __m128i mask = _mm_set1_epi32(63 << 8);
    for (int32_t g = 0; g < groups; ++g) {
        _mm_store_si128((__m128i*)(out + 4 * g), _mm_and_si128(_mm_srli_epi32(L, 8), mask));
        L = _mm_add_epi32(L, dL);
    }
}

// The pixels of a perspective span, run by run, and its depth after them.
// 8-bit targets convert by truncation and light gouraud full runs in pixel
// pairs; 16-bit targets floor and light every pixel.
template <int kBpp, int kLight, int kLog2W> struct PerspDrawer {
    // Runs must arrive from left to right and without gaps, since d and l are moved on by each
    // runFixed call and nothing else says where a run starts. Texture coordinates come afresh with
    // each run in c.
    typedef rastTexel_Pixel<kBpp, kLight> Px;
    typedef typename Px::Type T;
    // Flat light does not step, so its row is chosen before the span and table points straight at
    // it. With gouraud, table is the base to which row offsets are added.
    static constexpr bool kGouraud = kLight == RASTLIGHT_GOURAUD;
    static constexpr bool kPairs = kBpp == 8 && kGouraud;

    T* d;
    tTexLevel t;
    const void* table; // light row or table (8-bit), colour row or table (16-bit)
    // Light at the next run's first pixel and its step per pixel, unsigned so that falling light
    // wraps cleanly.
    uint32_t l, dl;

    // n pixels, 1..16.
    [[gnu::always_inline]] inline void runFixed(int32_t n, tPerspRun c, bool full) {
        // Aligned because texelOffsets and lightRows use aligned stores. Sixteen entries hold the
        // longest run.
        alignas(16) uint32_t at[16];
        alignas(16) uint32_t rows[16];
        // The members are read into locals first. An 8-bit pixel store may alias any object, so
        // reading them through this would force a reload after each store.
        T* const out = d;
        const uint8_t* const texels = t.texels;
        const T* const tab = (const T*)table;
        // d moves on by n, but the full branch writes 16 pixels whatever n is, so full may be set
        // only when n is 16.
        d = out + n;
        if (full) {
            texelOffsets<kLog2W>(t, c, 4, at);
            if constexpr (kGouraud) {
                // Pairs need eight rows, from two groups at twice the step: l, l + 2dl and so on
                // to l + 14dl. Without pairs there are sixteen rows one step apart.
                lightRows(l, kPairs ? 2 * dl : dl, kPairs ? 2 : 4, rows);
                // The light moves on by all 16 pixels even when only eight rows were worked out,
                // so the next run starts at the right value.
                l += 16 * dl;
            }
#pragma GCC unroll 16
            for (int32_t i = 0; i < 16; ++i) out[i] = pixel(tab, texels[at[i]], rows, i);
            return;
        }
        // Rounded up to whole groups of four: n = 5 works out 8 offsets, and the last 3 are not
        // used to read a texel.
        texelOffsets<kLog2W>(t, c, (n + 3) >> 2, at);
        if constexpr (kGouraud) {
            // A short run lights pixel by pixel even on 8-bit targets. Its second pixel uses l +
            // dl, where a full run's second pixel reuses the row of l.
            lightRows(l, dl, (n + 3) >> 2, rows);
            l += (uint32_t)n * dl;
        }
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            out[i] = pixelEach(tab, texels[at[i]], rows, i);
            out[i + 1] = pixelEach(tab, texels[at[i + 1]], rows, i + 1);
            out[i + 2] = pixelEach(tab, texels[at[i + 2]], rows, i + 2);
            out[i + 3] = pixelEach(tab, texels[at[i + 3]], rows, i + 3);
        }
        // One to three pixels may be left, written from the last one down: for n = 7, i is 4 and
        // pixels 6, 5 and 4 follow. When n is a multiple of four no case matches.
        switch (n - i) {
        case 3:
            out[i + 2] = pixelEach(tab, texels[at[i + 2]], rows, i + 2);
            [[fallthrough]];
        case 2:
            out[i + 1] = pixelEach(tab, texels[at[i + 1]], rows, i + 1);
            [[fallthrough]];
        case 1:
            out[i] = pixelEach(tab, texels[at[i]], rows, i);
        }
    }

    // A pixel of a full run; pairs share a row.
    static T pixel(const T* tab, uint32_t texel, const uint32_t* rows, int32_t i) {
        // With pairs, pixels 6 and 7 both read rows[3]. Only full runs may come here, as a short
        // run fills rows pixel by pixel.
        if constexpr (kPairs)
            return tab[rows[i >> 1] + texel];
        else
            return pixelEach(tab, texel, rows, i);
    }
    // How a texel becomes a pixel. Gouraud adds the pixel's row offset, 8-bit unlit stores the
    // texel itself, and the rest look it up in the one row already chosen. rows is read for
    // gouraud only, and runFixed leaves it unfilled otherwise.
    static T pixelEach(const T* tab, uint32_t texel, const uint32_t* rows, int32_t i) {
        if constexpr (kGouraud)
            return tab[rows[i] + texel];
        else if constexpr (kBpp == 8 && kLight == RASTLIGHT_UNLIT)
            return (T)texel;
        else
            return tab[texel];
    }
};

template <int kBpp, int kLight, int kLog2W>
[[gnu::always_inline]] inline void perspOne(const tSpan& s, const tSpanDrawState& st) {
    constexpr int kConv = kBpp == 8 ? RASTCONV_TRUNC : RASTCONV_FLOOR;
    // Initialised by position in the order d, t, table, l, dl. The light source follows the
    // target: lightRow for 8-bit and colorRow16 for 16-bit.
    PerspDrawer<kBpp, kLight, kLog2W> out = {firstPixel<kBpp>(st, s), levelOf(st),
                                             kBpp == 8 ? (const void*)st.lightRow
                                                       : (const void*)st.colorRow16,
                                             (uint32_t)s.light, (uint32_t)s.lightStep};
    rastPersp_Span<kConv>(s.x, s.count, s.invZ, s.uOverZ, s.vOverZ, stepsOf(st), out);
    // A null depth means that no depth is wanted. Otherwise the whole span gets depth without
    // looking at texels, which suits opaque spans only; keySpan has its own way.
    if (st.depth) {
        // Both branches give the same values for a shift of 6; the first merely lets the compiler
        // use a constant shift.
        if (st.depthShift == 6)
            writeDepth<6>(s, st);
        else
            writeDepth<-1>(s, st);
    }
}

// The entry for a single span, with the signature the drawer tables need. perspList calls perspOne
// directly so that the body is inlined into its loop.
template <int kBpp, int kLight, int kLog2W> void persp(const tSpan& s, const tSpanDrawState& st) {
    perspOne<kBpp, kLight, kLog2W>(s, st);
}

// A polygon's whole span list, the state held in a copy of its own that no
// pixel store can change, so that it is read once rather than again after
// every store.
template <int kBpp, int kLight, int kLog2W>
void perspList(const tSpan* first, const tSpanDrawState& state) {
    const tSpanDrawState st = state;
    // Follows next until null, so a null first draws nothing. A node is read again for its next
    // pointer after its pixels are written, so nodes must stay alive for the whole call.
    for (const tSpan* s = first; s; s = s->next) perspOne<kBpp, kLight, kLog2W>(*s, st);
}
#else
// The pixels of perspective runs. With kPairs (8-bit gouraud), a full run
// lights pixel pairs through eight rows taken every second pixel.
template <int kBpp, int kLight, int kLog2W, bool kPairs> struct OpaqueRuns {
    // Does the work of PerspDrawer without SSE2. d and light carry over between runs, which
    // therefore have to come in order from left to right.
    typedef rastTexel_Pixel<kBpp, kLight> Px;
    typename Px::Type* d;
    tTexLevel t;
    tTexLight lt;
    uint32_t light, lightStep;

    // Draws n pixels from (u0, v0). With kPairs, full must mean n is 16, because that branch draws
    // 16 pixels while d moves on by n.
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
                // The row for pixels 2k and 2k + 1 is taken at the even one: k = 3 uses l + 6dl
                // for pixels 6 and 7, the same pairing as in the SSE2 drawer.
                for (int k = 0; k < 8; ++k)
                    rows[k] = li.lightRow + rastFixed_LightRow((int32_t)(l + 2u * k * dl)) * 256;
                for (int32_t i = 0; i < 16; ++i) {
                    out[i] = rows[i >> 1][rastTexel_Fetch<kLog2W>(tl, (int32_t)u, (int32_t)v)];
                    u += (uint32_t)du, v += (uint32_t)dv;
                }
                // Brings the light to where sixteen single steps would have left it, ready for the
                // next run.
                light = l + 16u * dl;
                return;
            }
        }
        // Short runs, and full runs without pairs, light each pixel at its own value.
        for (int32_t i = 0; i < n; ++i) {
            out[i] = Px::of(li, rastTexel_Fetch<kLog2W>(tl, (int32_t)u, (int32_t)v), (int32_t)l);
            u += (uint32_t)du, v += (uint32_t)dv;
            if constexpr (kLight == RASTLIGHT_GOURAUD) l += dl;
        }
        light = l;
    }
};

// Declared ahead because perspList below calls it before its definition.
template <int kBpp, int kLight, int kLog2W> void persp(const tSpan& s, const tSpanDrawState& st);
template <int kBpp, int kLight, int kLog2W>
void perspList(const tSpan* first, const tSpanDrawState& st) {
    // Draws span by span through persp, with the caller's state used directly.
    for (const tSpan* s = first; s; s = s->next) persp<kBpp, kLight, kLog2W>(*s, st);
}
template <int kBpp, int kLight, int kLog2W> void persp(const tSpan& s, const tSpanDrawState& st) {
    constexpr bool kPairs = kBpp == 8 && kLight == RASTLIGHT_GOURAUD;
    OpaqueRuns<kBpp, kLight, kLog2W, kPairs> out = {firstPixel<kBpp>(st, s), levelOf(st),
                                                    lightOf(st), (uint32_t)s.light,
                                                    (uint32_t)s.lightStep};
    // The conversion has to match that of perspOne, truncation for 8-bit and floor for 16-bit, or
    // the two builds would pick different texels.
    rastPersp_Span<kBpp == 8 ? RASTCONV_TRUNC : RASTCONV_FLOOR>(s.x, s.count, s.invZ, s.uOverZ,
                                                                s.vOverZ, stepsOf(st), out);
    if (st.depth) {
        if (st.depthShift == 6)
            writeDepth<6>(s, st);
        else
            writeDepth<-1>(s, st);
    }
}
#endif

// The pixels of key spans: texel 0 is skipped; depth follows every pixel.
template <int kBpp, int kLight> struct KeyRuns {
    // Pixel pointer, depth pointer, depth and light all move together from run to run, because
    // depth has to be decided in the same loop that looks at the texel.
    typedef rastTexel_Pixel<kBpp, kLight> Px;
    typename Px::Type* d;
    uint16_t* depth; // null: none written
    int32_t shift;
    // Depth stays in 64 bits here, with no range test for the whole span as in writeDepth;
    // rastFixed_Depth converts each value that is stored.
    int64_t z, dz;
    tTexLevel t;
    tTexLight lt;
    uint32_t light, lightStep;

    // The last argument, the full flag, is ignored: runs of any length take one loop and gouraud
    // light is worked out per pixel, without pairs.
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
            // Width 0 makes the fetch take the width from the level, so there are no key drawers
            // for single widths.
            uint8_t texel = rastTexel_Fetch<0>(tl, (int32_t)u, (int32_t)v);
            // A skipped texel leaves both colour and depth as they were, so whatever lies behind
            // the hole stays visible and later spans are still tested against its depth.
            if (texel) {
                out[i] = Px::of(li, texel, (int32_t)l);
                if (zOut) zOut[i] = rastFixed_Depth(zz, sh);
            }
            // The steps stand outside the test: a skipped pixel still uses up its share of
            // texture, depth and light. Inside it, everything after a hole would shift.
            u += (uint32_t)du, v += (uint32_t)dv;
            zz += dZ;
            if constexpr (kLight == RASTLIGHT_GOURAUD) l += dl;
        }
        d = out + n;
        // Moved only when there is a depth buffer, so that a null pointer stays null for the next
        // run's test.
        if (zOut) depth = zOut + n;
        z = zz;
        light = l;
    }
};

template <int kBpp, int kLight, bool kPersp>
void keySpan(const tSpan& s, const tSpanDrawState& st) {
    // Initialised by position in the order of the KeyRuns fields. The depth pointer is worked out
    // as in writeDepth, or left null when the state has no depth.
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
    // Perspective key spans convert with floor on both target depths, where opaque 8-bit spans
    // truncate. An affine span goes through as a single run, since run sets no upper limit on n.
    if constexpr (kPersp)
        rastPersp_Span<RASTCONV_FLOOR>(s.x, s.count, s.invZ, s.uOverZ, s.vOverZ, stepsOf(st), out);
    else
        out.run(s.count, s.u, s.uStep, s.v, s.vStep, false);
}

// 16-bit unlit and flat spans are one routine: only their colour rows differ.
constexpr int light16(int light) {
    // Applies to 16-bit targets only. On 8-bit ones unlit stores the texel as it is while flat
    // looks it up in a row, so they stay apart.
    return light == RASTLIGHT_GOURAUD ? RASTLIGHT_GOURAUD : RASTLIGHT_UNLIT;
}

// Picks the template instance at compile time, so the named functions call it without a run-time
// choice. For 16-bit, RASTLIGHT_FLAT and RASTLIGHT_UNLIT give the same instance.
template <int kBpp, int kLight, bool kPersp, int kLog2W> constexpr tSpanDrawer member() {
    constexpr int kL = kBpp == 16 ? light16(kLight) : kLight;
    if constexpr (kPersp)
        return persp<kBpp, kL, kLog2W>;
    else
        return affine<kBpp, kL, kLog2W>;
}

} // namespace

// A member of a family by name: the drawer of its kind, target depth and
// lighting for levels of any width (log2 width 0) or one width.
#define RAST_MEMBER(name, bpp, light, isPersp, log2w)                                              \
    void name(const tSpan& s, const tSpanDrawState& st) {                                          \
        member<bpp, light, isPersp, log2w>()(s, st);                                               \
    }
// The last argument is the log2 of the width in the name: W8 passes 3 and W256 passes 8. A
// single-width drawer takes the column mask from that number, so it must be used only with levels
// of exactly that width; the names without W take any width.
RAST_MEMBER(rastSpanBufferSpans_Affine8, 8, RASTLIGHT_UNLIT, false, 0)
RAST_MEMBER(rastSpanBufferSpans_Affine8W8, 8, RASTLIGHT_UNLIT, false, 3)
RAST_MEMBER(rastSpanBufferSpans_Affine8W16, 8, RASTLIGHT_UNLIT, false, 4)
RAST_MEMBER(rastSpanBufferSpans_Affine8W32, 8, RASTLIGHT_UNLIT, false, 5)
RAST_MEMBER(rastSpanBufferSpans_Affine8W64, 8, RASTLIGHT_UNLIT, false, 6)
RAST_MEMBER(rastSpanBufferSpans_Affine8W128, 8, RASTLIGHT_UNLIT, false, 7)
RAST_MEMBER(rastSpanBufferSpans_Affine8W256, 8, RASTLIGHT_UNLIT, false, 8)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat8, 8, RASTLIGHT_FLAT, false, 0)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat8W8, 8, RASTLIGHT_FLAT, false, 3)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat8W16, 8, RASTLIGHT_FLAT, false, 4)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat8W32, 8, RASTLIGHT_FLAT, false, 5)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat8W64, 8, RASTLIGHT_FLAT, false, 6)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat8W128, 8, RASTLIGHT_FLAT, false, 7)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat8W256, 8, RASTLIGHT_FLAT, false, 8)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud8, 8, RASTLIGHT_GOURAUD, false, 0)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud8W8, 8, RASTLIGHT_GOURAUD, false, 3)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud8W16, 8, RASTLIGHT_GOURAUD, false, 4)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud8W32, 8, RASTLIGHT_GOURAUD, false, 5)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud8W64, 8, RASTLIGHT_GOURAUD, false, 6)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud8W128, 8, RASTLIGHT_GOURAUD, false, 7)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud8W256, 8, RASTLIGHT_GOURAUD, false, 8)
RAST_MEMBER(rastSpanBufferSpans_Affine16, 16, RASTLIGHT_UNLIT, false, 0)
RAST_MEMBER(rastSpanBufferSpans_Affine16W8, 16, RASTLIGHT_UNLIT, false, 3)
RAST_MEMBER(rastSpanBufferSpans_Affine16W16, 16, RASTLIGHT_UNLIT, false, 4)
RAST_MEMBER(rastSpanBufferSpans_Affine16W32, 16, RASTLIGHT_UNLIT, false, 5)
RAST_MEMBER(rastSpanBufferSpans_Affine16W64, 16, RASTLIGHT_UNLIT, false, 6)
RAST_MEMBER(rastSpanBufferSpans_Affine16W128, 16, RASTLIGHT_UNLIT, false, 7)
RAST_MEMBER(rastSpanBufferSpans_Affine16W256, 16, RASTLIGHT_UNLIT, false, 8)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat16, 16, RASTLIGHT_FLAT, false, 0)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat16W8, 16, RASTLIGHT_FLAT, false, 3)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat16W16, 16, RASTLIGHT_FLAT, false, 4)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat16W32, 16, RASTLIGHT_FLAT, false, 5)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat16W64, 16, RASTLIGHT_FLAT, false, 6)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat16W128, 16, RASTLIGHT_FLAT, false, 7)
RAST_MEMBER(rastSpanBufferSpans_AffineFlat16W256, 16, RASTLIGHT_FLAT, false, 8)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud16, 16, RASTLIGHT_GOURAUD, false, 0)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud16W8, 16, RASTLIGHT_GOURAUD, false, 3)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud16W16, 16, RASTLIGHT_GOURAUD, false, 4)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud16W32, 16, RASTLIGHT_GOURAUD, false, 5)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud16W64, 16, RASTLIGHT_GOURAUD, false, 6)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud16W128, 16, RASTLIGHT_GOURAUD, false, 7)
RAST_MEMBER(rastSpanBufferSpans_AffineGouraud16W256, 16, RASTLIGHT_GOURAUD, false, 8)
RAST_MEMBER(rastSpanBufferSpans_Persp8, 8, RASTLIGHT_UNLIT, true, 0)
RAST_MEMBER(rastSpanBufferSpans_Persp8W8, 8, RASTLIGHT_UNLIT, true, 3)
RAST_MEMBER(rastSpanBufferSpans_Persp8W16, 8, RASTLIGHT_UNLIT, true, 4)
RAST_MEMBER(rastSpanBufferSpans_Persp8W32, 8, RASTLIGHT_UNLIT, true, 5)
RAST_MEMBER(rastSpanBufferSpans_Persp8W64, 8, RASTLIGHT_UNLIT, true, 6)
RAST_MEMBER(rastSpanBufferSpans_Persp8W128, 8, RASTLIGHT_UNLIT, true, 7)
RAST_MEMBER(rastSpanBufferSpans_Persp8W256, 8, RASTLIGHT_UNLIT, true, 8)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat8, 8, RASTLIGHT_FLAT, true, 0)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat8W8, 8, RASTLIGHT_FLAT, true, 3)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat8W16, 8, RASTLIGHT_FLAT, true, 4)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat8W32, 8, RASTLIGHT_FLAT, true, 5)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat8W64, 8, RASTLIGHT_FLAT, true, 6)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat8W128, 8, RASTLIGHT_FLAT, true, 7)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat8W256, 8, RASTLIGHT_FLAT, true, 8)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud8, 8, RASTLIGHT_GOURAUD, true, 0)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud8W8, 8, RASTLIGHT_GOURAUD, true, 3)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud8W16, 8, RASTLIGHT_GOURAUD, true, 4)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud8W32, 8, RASTLIGHT_GOURAUD, true, 5)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud8W64, 8, RASTLIGHT_GOURAUD, true, 6)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud8W128, 8, RASTLIGHT_GOURAUD, true, 7)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud8W256, 8, RASTLIGHT_GOURAUD, true, 8)
RAST_MEMBER(rastSpanBufferSpans_Persp16, 16, RASTLIGHT_UNLIT, true, 0)
RAST_MEMBER(rastSpanBufferSpans_Persp16W8, 16, RASTLIGHT_UNLIT, true, 3)
RAST_MEMBER(rastSpanBufferSpans_Persp16W16, 16, RASTLIGHT_UNLIT, true, 4)
RAST_MEMBER(rastSpanBufferSpans_Persp16W32, 16, RASTLIGHT_UNLIT, true, 5)
RAST_MEMBER(rastSpanBufferSpans_Persp16W64, 16, RASTLIGHT_UNLIT, true, 6)
RAST_MEMBER(rastSpanBufferSpans_Persp16W128, 16, RASTLIGHT_UNLIT, true, 7)
RAST_MEMBER(rastSpanBufferSpans_Persp16W256, 16, RASTLIGHT_UNLIT, true, 8)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat16, 16, RASTLIGHT_FLAT, true, 0)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat16W8, 16, RASTLIGHT_FLAT, true, 3)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat16W16, 16, RASTLIGHT_FLAT, true, 4)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat16W32, 16, RASTLIGHT_FLAT, true, 5)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat16W64, 16, RASTLIGHT_FLAT, true, 6)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat16W128, 16, RASTLIGHT_FLAT, true, 7)
RAST_MEMBER(rastSpanBufferSpans_PerspFlat16W256, 16, RASTLIGHT_FLAT, true, 8)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud16, 16, RASTLIGHT_GOURAUD, true, 0)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud16W8, 16, RASTLIGHT_GOURAUD, true, 3)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud16W16, 16, RASTLIGHT_GOURAUD, true, 4)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud16W32, 16, RASTLIGHT_GOURAUD, true, 5)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud16W64, 16, RASTLIGHT_GOURAUD, true, 6)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud16W128, 16, RASTLIGHT_GOURAUD, true, 7)
RAST_MEMBER(rastSpanBufferSpans_PerspGouraud16W256, 16, RASTLIGHT_GOURAUD, true, 8)
#undef RAST_MEMBER

const tSpanDrawerFamily rastSpanBufferSpans_aAffine8 = {
    rastSpanBufferSpans_Affine8,    rastSpanBufferSpans_Affine8W8,  rastSpanBufferSpans_Affine8W16,
    rastSpanBufferSpans_Affine8W32, rastSpanBufferSpans_Affine8W64, rastSpanBufferSpans_Affine8W128,
    rastSpanBufferSpans_Affine8W256};
// Entry order is the same in all the families: any width first, then widths 8 to 256. A width with
// log2 w from 3 to 8 is thus at index w - 2, so 64 (log2 6) is at index 4. Code that indexes a
// family relies on this.
const tSpanDrawerFamily rastSpanBufferSpans_aAffineFlat8 = {
    rastSpanBufferSpans_AffineFlat8,    rastSpanBufferSpans_AffineFlat8W8,
    rastSpanBufferSpans_AffineFlat8W16, rastSpanBufferSpans_AffineFlat8W32,
    rastSpanBufferSpans_AffineFlat8W64, rastSpanBufferSpans_AffineFlat8W128,
    rastSpanBufferSpans_AffineFlat8W256};
const tSpanDrawerFamily rastSpanBufferSpans_aAffineGouraud8 = {
    rastSpanBufferSpans_AffineGouraud8,    rastSpanBufferSpans_AffineGouraud8W8,
    rastSpanBufferSpans_AffineGouraud8W16, rastSpanBufferSpans_AffineGouraud8W32,
    rastSpanBufferSpans_AffineGouraud8W64, rastSpanBufferSpans_AffineGouraud8W128,
    rastSpanBufferSpans_AffineGouraud8W256};
const tSpanDrawerFamily rastSpanBufferSpans_aAffine16 = {
    rastSpanBufferSpans_Affine16,    rastSpanBufferSpans_Affine16W8,
    rastSpanBufferSpans_Affine16W16, rastSpanBufferSpans_Affine16W32,
    rastSpanBufferSpans_Affine16W64, rastSpanBufferSpans_Affine16W128,
    rastSpanBufferSpans_Affine16W256};
// 16-bit unlit and flat drawers are one routine: only their colour rows
// differ.
const tSpanDrawerFamily rastSpanBufferSpans_aAffineFlat16 = {
    rastSpanBufferSpans_Affine16,    rastSpanBufferSpans_Affine16W8,
    rastSpanBufferSpans_Affine16W16, rastSpanBufferSpans_Affine16W32,
    rastSpanBufferSpans_Affine16W64, rastSpanBufferSpans_Affine16W128,
    rastSpanBufferSpans_Affine16W256};
// Gouraud needs drawers of its own on 16-bit targets too, since its row changes along the span.
const tSpanDrawerFamily rastSpanBufferSpans_aAffineGouraud16 = {
    rastSpanBufferSpans_AffineGouraud16,    rastSpanBufferSpans_AffineGouraud16W8,
    rastSpanBufferSpans_AffineGouraud16W16, rastSpanBufferSpans_AffineGouraud16W32,
    rastSpanBufferSpans_AffineGouraud16W64, rastSpanBufferSpans_AffineGouraud16W128,
    rastSpanBufferSpans_AffineGouraud16W256};
const tSpanDrawerFamily rastSpanBufferSpans_aPersp8 = {
    rastSpanBufferSpans_Persp8,    rastSpanBufferSpans_Persp8W8,  rastSpanBufferSpans_Persp8W16,
    rastSpanBufferSpans_Persp8W32, rastSpanBufferSpans_Persp8W64, rastSpanBufferSpans_Persp8W128,
    rastSpanBufferSpans_Persp8W256};
const tSpanDrawerFamily rastSpanBufferSpans_aPerspFlat8 = {
    rastSpanBufferSpans_PerspFlat8,    rastSpanBufferSpans_PerspFlat8W8,
    rastSpanBufferSpans_PerspFlat8W16, rastSpanBufferSpans_PerspFlat8W32,
    rastSpanBufferSpans_PerspFlat8W64, rastSpanBufferSpans_PerspFlat8W128,
    rastSpanBufferSpans_PerspFlat8W256};
const tSpanDrawerFamily rastSpanBufferSpans_aPerspGouraud8 = {
    rastSpanBufferSpans_PerspGouraud8,    rastSpanBufferSpans_PerspGouraud8W8,
    rastSpanBufferSpans_PerspGouraud8W16, rastSpanBufferSpans_PerspGouraud8W32,
    rastSpanBufferSpans_PerspGouraud8W64, rastSpanBufferSpans_PerspGouraud8W128,
    rastSpanBufferSpans_PerspGouraud8W256};
const tSpanDrawerFamily rastSpanBufferSpans_aPersp16 = {
    rastSpanBufferSpans_Persp16,    rastSpanBufferSpans_Persp16W8,  rastSpanBufferSpans_Persp16W16,
    rastSpanBufferSpans_Persp16W32, rastSpanBufferSpans_Persp16W64, rastSpanBufferSpans_Persp16W128,
    rastSpanBufferSpans_Persp16W256};
// Holds the unlit drawers on purpose, as the affine flat family above does; the flat light comes
// in through the state's colour row.
const tSpanDrawerFamily rastSpanBufferSpans_aPerspFlat16 = {
    rastSpanBufferSpans_Persp16,    rastSpanBufferSpans_Persp16W8,  rastSpanBufferSpans_Persp16W16,
    rastSpanBufferSpans_Persp16W32, rastSpanBufferSpans_Persp16W64, rastSpanBufferSpans_Persp16W128,
    rastSpanBufferSpans_Persp16W256};
const tSpanDrawerFamily rastSpanBufferSpans_aPerspGouraud16 = {
    rastSpanBufferSpans_PerspGouraud16,    rastSpanBufferSpans_PerspGouraud16W8,
    rastSpanBufferSpans_PerspGouraud16W16, rastSpanBufferSpans_PerspGouraud16W32,
    rastSpanBufferSpans_PerspGouraud16W64, rastSpanBufferSpans_PerspGouraud16W128,
    rastSpanBufferSpans_PerspGouraud16W256};

// Returns the first entry of a family with static lifetime, to be indexed by width. The table is
// laid out by kind, target depth and light, and relies on unlit, flat and gouraud being 0, 1 and
// 2.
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
    // Checked before indexing: bpp == 16 alone would send a depth such as 24 to the 8-bit drawers.
    // kind is not checked, and any value other than SPANKIND_PERSP gets the affine ones.
    if ((bpp != 8 && bpp != 16) || light < 0 || light > 2) return nullptr;
    return kTable[kind == SPANKIND_PERSP][bpp == 16][light];
}

namespace {
// Builds the list drawers of one lighting in the same width order as the single-span families, so
// one index serves both.
template <int kBpp, int kLight> constexpr tSpanListFamily perspLists() {
    constexpr int kL = kBpp == 16 ? light16(kLight) : kLight;
    return {perspList<kBpp, kL, 0>, perspList<kBpp, kL, 3>, perspList<kBpp, kL, 4>,
            perspList<kBpp, kL, 5>, perspList<kBpp, kL, 6>, perspList<kBpp, kL, 7>,
            perspList<kBpp, kL, 8>};
}
// Indexed by target depth and then light, like the inner part of the table in
// rastSpanBufferSpans_Family.
constexpr tSpanListFamily kPerspLists[2][3] = {
    {perspLists<8, RASTLIGHT_UNLIT>(), perspLists<8, RASTLIGHT_FLAT>(),
     perspLists<8, RASTLIGHT_GOURAUD>()},
    {perspLists<16, RASTLIGHT_UNLIT>(), perspLists<16, RASTLIGHT_FLAT>(),
     perspLists<16, RASTLIGHT_GOURAUD>()}};
} // namespace

// There is no kind argument, as list drawers exist for perspective spans only. The result points
// into a constant table and stays valid; null means an unsupported bpp or light.
const tSpanListDrawer* rastSpanBufferSpans_PerspLists(int32_t bpp, int32_t light) {
    if ((bpp != 8 && bpp != 16) || light < 0 || light > 2) return nullptr;
    return kPerspLists[bpp == 16][light].data();
}

// The key drawers get plain functions so that the table below can hold their addresses. The
// template arguments are target depth, light and whether the span is perspective.
void rastSpanBuffer_SpanAffineUnlitKey8(const tSpan& s, const tSpanDrawState& st) {
    keySpan<8, RASTLIGHT_UNLIT, false>(s, st);
}
void rastSpanBuffer_SpanAffineUnlitKey16(const tSpan& s, const tSpanDrawState& st) {
    keySpan<16, RASTLIGHT_UNLIT, false>(s, st);
}
void rastSpanBuffer_SpanAffineFlatKey8(const tSpan& s, const tSpanDrawState& st) {
    keySpan<8, RASTLIGHT_FLAT, false>(s, st);
}
// Uses the unlit instance, as light16 would choose: the colour row in the state already carries
// the flat light.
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
// Unlit instance again, for the same reason as in the affine form.
void rastSpanBuffer_SpanPerspFlatKey16(const tSpan& s, const tSpanDrawState& st) {
    keySpan<16, RASTLIGHT_UNLIT, true>(s, st);
}
void rastSpanBuffer_SpanPerspGouraudKey8(const tSpan& s, const tSpanDrawState& st) {
    keySpan<8, RASTLIGHT_GOURAUD, true>(s, st);
}
void rastSpanBuffer_SpanPerspGouraudKey16(const tSpan& s, const tSpanDrawState& st) {
    keySpan<16, RASTLIGHT_GOURAUD, true>(s, st);
}

// Returns one drawer rather than a family, because key drawers handle any width themselves. The
// indices work as in rastSpanBufferSpans_Family.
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
    // Callers have to test for null before calling the result. As above, a kind other than
    // SPANKIND_PERSP selects an affine drawer.
    if ((bpp != 8 && bpp != 16) || light < 0 || light > 2) return nullptr;
    return kTable[kind == SPANKIND_PERSP][bpp == 16][light];
}
