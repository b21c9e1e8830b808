#include "Raster/rastSpanBufferSpans.h"

#include <cstring>

#include "Raster/Common/rastFixed.h"
#include "Raster/Common/rastPersp.h"
#include "Raster/rastSpanBufferPersp.h"

void rastSpanBuffer_WriteDepth6(const tSpan& span, const tSpanDrawState& st) {
    writeDepth<6>(span, st);
}

void rastSpanBuffer_WriteDepth(const tSpan& span, const tSpanDrawState& st) {
    writeDepth<-1>(span, st);
}

// ---------------------------------------------------------------------------
// Textured spans.

namespace {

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
const tSpanDrawerFamily rastSpanBufferSpans_aPerspFlat16 = {
    rastSpanBufferSpans_Persp16,    rastSpanBufferSpans_Persp16W8,  rastSpanBufferSpans_Persp16W16,
    rastSpanBufferSpans_Persp16W32, rastSpanBufferSpans_Persp16W64, rastSpanBufferSpans_Persp16W128,
    rastSpanBufferSpans_Persp16W256};
const tSpanDrawerFamily rastSpanBufferSpans_aPerspGouraud16 = {
    rastSpanBufferSpans_PerspGouraud16,    rastSpanBufferSpans_PerspGouraud16W8,
    rastSpanBufferSpans_PerspGouraud16W16, rastSpanBufferSpans_PerspGouraud16W32,
    rastSpanBufferSpans_PerspGouraud16W64, rastSpanBufferSpans_PerspGouraud16W128,
    rastSpanBufferSpans_PerspGouraud16W256};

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

const tSpanListDrawer* rastSpanBufferSpans_PerspListsBase(int32_t bpp, int32_t light) {
    return perspListsOf(bpp, light);
}

bool rastSpanBufferSpans_HasAvx2() {
#if defined(__GNUC__) && defined(__x86_64__) && defined(__SSE2__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

namespace {
bool g_allowAvx2 = true;
} // namespace

void rastSpanBufferSpans_AllowAvx2(bool allow) {
    g_allowAvx2 = allow;
}

const tSpanListDrawer* rastSpanBufferSpans_PerspLists(int32_t bpp, int32_t light) {
    if (g_allowAvx2 && rastSpanBufferSpans_HasAvx2())
        if (const tSpanListDrawer* wide = rastSpanBufferSpans_PerspListsAvx2(bpp, light))
            return wide;
    return rastSpanBufferSpans_PerspListsBase(bpp, light);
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
