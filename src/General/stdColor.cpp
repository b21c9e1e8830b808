/*
 * Does colour arithmetic on palette triples and on packed pixels, keeping no state between calls.
 * Palette colours start as full 8-bit channels and go through pack, which uses a format's loss and
 * shift fields. Pixels go through stdColor_ConvertPixels, which instead extracts channels by shift
 * and bit count and resizes them, so a format needs both sets of fields to agree. The conversions
 * lean on the guarded shift helpers, and stdColor_IsValidFormat tests the ranges that make a
 * format usable.
 */
#include "General/stdColor.h"

#include <cmath>
#include <cstring>

#include "General/stdMath.h"
#include "General/stdPlatform.h"

namespace {

// Shifts that a bad format could push to 32 or beyond give 0, not undefined
// behaviour.
inline uint32_t shl(uint32_t v, int32_t n) {
    return (n >= 0 && n < 32) ? v << n : 0;
}
inline uint32_t shr(uint32_t v, int32_t n) {
    return (n >= 0 && n < 32) ? v >> n : 0;
}
// Five bits give 31. A full 32 is handled apart because 1u << 32 is undefined.
inline uint32_t mask(int32_t bits) {
    if (bits <= 0) return 0;
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// Takes 8-bit channels and drops each one's low bits before placing it. In a 5-6-5 format with
// losses 3, 2, 3 and shifts 11, 5, 0, (255, 128, 0) becomes 31 << 11 | 32 << 5 = 0xFC00. Alpha is
// left to the caller.
inline uint32_t pack(const tColorFormat* f, uint32_t r, uint32_t g, uint32_t b) {
    return shl(shr(r, f->redLoss), f->redShift) | shl(shr(g, f->greenLoss), f->greenShift) |
           shl(shr(b, f->blueLoss), f->blueShift);
}

// A channel of `from` bits resized to `to` bits: cut, or shifted up with the
// new low bits zero.
inline uint32_t resize(uint32_t v, int32_t from, int32_t to) {
    // 8 to 5 bits turns 255 into 31; 5 to 8 bits turns 31 into 248, so full white does not survive
    // a round trip.
    return from > to ? shr(v, from - to) : shl(v, to - from);
}

// Assembled byte by byte, so pixels need no alignment. Bytes 11 22 33 (hex) read as 0x112233 at 24
// bits, while 34 12 reads as 0x1234 at 16. The default case reads four bytes, so the depth must be
// checked beforehand.
inline uint32_t readPixel(const uint8_t* p, int bpp) {
    switch (bpp) {
    case 8:
        return p[0];
    case 16:
        return (uint32_t)p[0] | (uint32_t)p[1] << 8;
    case 24:
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    default:
        return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    }
}

// Mirrors readPixel's byte orders; an unsupported depth writes nothing.
inline void writePixel(uint8_t* p, int bpp, uint32_t v) {
    switch (bpp) {
    case 8:
        p[0] = (uint8_t)v;
        break;
    case 16:
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
        break;
    case 24:
        p[0] = (uint8_t)(v >> 16);
        p[1] = (uint8_t)(v >> 8);
        p[2] = (uint8_t)v;
        break;
    case 32:
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
        p[2] = (uint8_t)(v >> 16);
        p[3] = (uint8_t)(v >> 24);
        break;
    default:
        break;
    }
}

bool supportedDepth(int bpp) {
    return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

} // namespace

int stdColor_LoadPalette(const char* name, uint8_t* palette) {
    return stdPlatform_ReadWholeFile(name, palette, 768);
}

void stdColor_GammaPalette(uint8_t* dst, const uint8_t* src, int count, double gamma) {
    for (int i = 0; i < count * 3; ++i) {
        // For example, 64 with gamma 0.5 gives 255 * sqrt(0.251) = 127.75, stored as 127. A gamma
        // below 1 brightens, one above 1 darkens.
        double v = 255.0 * pow(src[i] / 255.0, gamma);
        // Limited before the integer conversion, since a zero byte with a negative gamma yields
        // infinity.
        if (v > 255.0) v = 255.0;
        int32_t c = stdMath_TruncDoubleToInt(v); // NaN gives 0
        dst[i] = (uint8_t)(c < 0 ? 0 : c);
    }
}

// Returns 0 when count is zero or less. The index is returned as a byte, so count should not
// exceed 256.
uint8_t stdColor_FindClosest(const uint8_t* palette, int count, float r, float g, float b) {
    float best = 3.4e38f;
    int result = 0;
    for (int i = 0; i < count && best > 0.0f; ++i) {
        float dr = (float)palette[i * 3] - r;
        float dg = (float)palette[i * 3 + 1] - g;
        float db = (float)palette[i * 3 + 2] - b;
        // Green errors weigh most: being off by 10 in green costs 58.7, by 20 in blue only 45.6,
        // so the latter counts as nearer.
        float d = 0.299f * dr * dr + 0.587f * dg * dg + 0.114f * db * db;
        if (d < best) {
            best = d;
            result = i;
        }
    }
    return (uint8_t)result;
}

void stdColor_RGBToHSV(float r, float g, float b, float* h, float* s, float* v) {
    r /= 255.0f;
    g /= 255.0f;
    b /= 255.0f;
    float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    *v = max;
    *s = max != 0.0f ? (max - min) / max : 0.0f;
    // Greys and black have no hue, and returning here also avoids dividing by a zero range below.
    if (*s == 0.0f) {
        *h = 0.0f;
        return;
    }
    float range = max - min;
    float rc = (max - r) / range, gc = (max - g) / range, bc = (max - b) / range;
    float hue;
    if (r == max)
        hue = bc - gc;
    else if (g == max)
        hue = 2.0f + rc - bc;
    else
        hue = 4.0f + gc - rc;
    // The hue so far counts sixths of a turn from red at 0, green at 2 and blue at 4. Between red
    // and blue it is negative: (255, 0, 128) gives about -0.5, so -30 degrees, which wraps to 330.
    hue *= 60.0f;
    if (hue < 0.0f) hue += 360.0f;
    *h = hue;
}

void stdColor_HSVToRGB(float h, float s, float v, float* r, float* g, float* b) {
    if (s == 0.0f) {
        *r = *g = *b = v * 255.0f;
        return;
    }
    // Any hue, including negative ones and those past a full turn, is taken
    // modulo 360 so that every call writes its three outputs.
    if (!std::isfinite(h)) h = 0.0f;
    h = fmodf(h, 360.0f);
    // fmodf keeps the sign, so -30 becomes 330. A tiny negative hue can round up to exactly 360
    // here, which the next line takes back to 0.
    if (h < 0.0f) h += 360.0f;
    if (h >= 360.0f) h = 0.0f;
    h /= 60.0f;
    int i = stdMath_TruncToInt(h);
    // Keeps the index inside the six rows of out should the division round up to 6.
    if (i > 5) i = 5;
    float f = h - (float)i;
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    // One row per 60-degree sector. Hue 90 at full saturation and value gives i = 1, f = 0.5, q =
    // 0.5, p = 0, so row 1 yields (127.5, 255, 0).
    float out[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    *r = out[i][0] * 255.0f;
    *g = out[i][1] * 255.0f;
    *b = out[i][2] * 255.0f;
}

int stdColor_BuildPalette16(const uint8_t* palette, uint16_t* out, const tColorFormat* format) {
    for (int i = 0; i < 256; ++i)
        out[i] = (uint16_t)pack(format, palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
    return 1;
}

int stdColor_BuildPalette16Alpha(const uint8_t* palette, uint16_t* out,
                                 const tColorFormat* format) {
    return stdColor_BuildPalette16Translucent(palette, out, format, 255);
}

int stdColor_BuildPalette16Translucent(const uint8_t* palette, uint16_t* out,
                                       const tColorFormat* format, uint8_t alpha) {
    // Alpha 128 with loss 4 and shift 12 becomes 8 << 12 = 0x8000.
    uint32_t a = shl(shr(alpha, format->alphaLoss), format->alphaShift);
    for (int i = 0; i < 256; ++i) {
        uint32_t v = pack(format, palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
        // Entry 0 keeps its colour bits but gets no alpha bits.
        out[i] = (uint16_t)(i == 0 ? v : v | a);
    }
    return 1;
}

// Works on bit fields only: a palettized source is not looked up in a palette. Each pixel is read
// whole before its result is written, so converting in place works when the destination pixel is
// no wider than the source one.
void stdColor_ConvertPixels(void* dst, const tColorFormat* dstFormat, const void* src,
                            const tColorFormat* srcFormat, int count) {
    if (!supportedDepth(srcFormat->bpp)) {
        stdPlatform_pHS->assertFailed("Unsupported pixel depth.  Only 8, 16, 24, & 32 bits per "
                                      "pixel supported at the moment.",
                                      __FILE__, __LINE__);
        return;
    }
    const tColorFormat& s = *srcFormat;
    const tColorFormat& d = *dstFormat;
    uint32_t rm = mask(s.redBits), gm = mask(s.greenBits), bm = mask(s.blueBits);
    int srcStep = s.bpp / 8, dstStep = d.bpp / 8;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint8_t* out = static_cast<uint8_t*>(dst);
    for (int i = 0; i < count; ++i) {
        uint32_t p = readPixel(in, s.bpp);
        uint32_t r = resize(shr(p, s.redShift) & rm, s.redBits, d.redBits);
        uint32_t g = resize(shr(p, s.greenShift) & gm, s.greenBits, d.greenBits);
        uint32_t b = resize(shr(p, s.blueShift) & bm, s.blueBits, d.blueBits);
        writePixel(out, d.bpp, shl(r, d.redShift) | shl(g, d.greenShift) | shl(b, d.blueShift));
        in += srcStep;
        out += dstStep;
    }
}

uint32_t stdColor_ConvertColor(const tColorFormat* dstFormat, uint32_t value,
                               const tColorFormat* srcFormat) {
    uint8_t in[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16),
                     (uint8_t)(value >> 24)};
    // Zeroed so that bytes beyond a narrower destination pixel come back as 0.
    uint8_t out[4] = {0, 0, 0, 0};
    stdColor_ConvertPixels(out, dstFormat, in, srcFormat, 1);
    return (uint32_t)out[0] | (uint32_t)out[1] << 8 | (uint32_t)out[2] << 16 |
           (uint32_t)out[3] << 24;
}

// The mask wraps the index: 256 selects entry 0 and -1 entry 255. The result is the packed value
// itself, not the memory-order bytes that stdColor_ConvertColor returns for 24-bit formats.
uint32_t stdColor_EncodeRGB(int entry, const uint8_t* palette, const tColorFormat* format) {
    const uint8_t* e = palette + (entry & 255) * 3;
    return pack(format, e[0], e[1], e[2]);
}

int stdColor_IsValidFormat(const tColorFormat* f) {
    if (f->colorMode < STDCOLOR_PALETTIZED || f->colorMode > STDCOLOR_RGBA) return 0;
    if (!supportedDepth(f->bpp)) return 0;
    // A size of 32 is allowed because mask handles it, whereas a shift or loss of 32 would make
    // the helpers return 0.
    const int32_t counts[] = {f->redBits, f->greenBits, f->blueBits, f->alphaBits};
    for (int32_t c : counts)
        if (c < 0 || c > 32) return 0;
    const int32_t moves[] = {f->redShift, f->greenShift, f->blueShift, f->alphaShift,
                             f->redLoss,  f->greenLoss,  f->blueLoss,  f->alphaLoss};
    for (int32_t m : moves)
        if (m < 0 || m >= 32) return 0;
    return 1;
}
