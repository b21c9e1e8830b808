#include "General/stdDisplay.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "General/stdColor.h"
#include "General/stdPlatform.h"

namespace {

const tDisplayDriver* g_driver = nullptr;

uint8_t g_masterPalette[768];
uint8_t g_workingPalette[768];
int g_numGammaLevels = 0;
const double* g_gammaTable = nullptr;
int g_gammaLevel = 0;

bool supportedDepth(int bpp) {
    return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// The colour mode on screen, -1 when there is no screen.
int screenColorMode() {
    return (g_driver && g_driver->getColorMode) ? g_driver->getColorMode() : -1;
}

bool palettizedScreen() {
    return screenColorMode() == STDCOLOR_PALETTIZED;
}

int sendPalette(const uint8_t* palette) {
    return (g_driver && g_driver->setPalette) ? g_driver->setPalette(palette) : 0;
}

int clampLevel(int level) {
    if (level < 0) return 0;
    return level > g_numGammaLevels ? g_numGammaLevels : level;
}

// Working palette entries [first, first + count) from the given master ones.
void gammaEntries(uint8_t* dst, const uint8_t* src, int count) {
    int level = clampLevel(g_gammaLevel);
    if (g_gammaTable && level > 0)
        stdColor_GammaPalette(dst, src, count, g_gammaTable[level - 1]);
    else
        memmove(dst, src, (size_t)count * 3);
}

void rebuildWorkingPalette() {
    gammaEntries(g_workingPalette, g_masterPalette, 256);
}

// A rectangle cut to [0, width) x [0, height), in 64 bits so that no sum of
// caller values can overflow. False when nothing is left.
bool clipRect(int64_t& x, int64_t& y, int64_t& w, int64_t& h, int64_t width, int64_t height) {
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > width) w = width - x;
    if (y + h > height) h = height - y;
    return w > 0 && h > 0;
}

// One row of `count` pixels of `bytes` bytes each, the value's low bytes
// lowest first: sixteen bytes a store with SSE2, else a 96-byte pattern and
// then copies of what is already written, doubling.
void fillRow(uint8_t* p, uint32_t value, int bytes, int64_t count) {
    int64_t total = count * bytes;
    uint32_t b0 = value & 0xFF;
    bool uniform = bytes == 1 || (bytes == 2 && (value & 0xFFFF) == b0 * 0x0101u) ||
                   (bytes == 3 && (value & 0xFFFFFF) == b0 * 0x010101u) ||
                   (bytes == 4 && value == b0 * 0x01010101u);
    if (uniform) {
        memset(p, (int)(value & 0xFF), (size_t)total);
        return;
    }
    uint8_t pixel[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16),
                        (uint8_t)(value >> 24)};
    int64_t done = 0;
#if defined(__SSE2__)
    if (bytes != 3) {
        __m128i v = bytes == 2 ? _mm_set1_epi16((short)value) : _mm_set1_epi32((int)value);
        for (; done + 16 <= total; done += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + done), v);
        for (; done < total; done += bytes) memcpy(p + done, pixel, (size_t)bytes);
        return;
    }
#endif
    int64_t seed = total < 96 ? total : 96; // a whole number of pixels of 1, 2, 3 or 4 bytes
    for (; done < seed; done += bytes) memcpy(p + done, pixel, (size_t)bytes);
    while (done < total) {
        int64_t n = done < total - done ? done : total - done;
        memcpy(p + done, p, (size_t)n);
        done += n;
    }
}

// The exact per-lane "equals zero" test, without branches: the high bit of
// each lane of the result is set where that lane of x is zero.
inline uint64_t zeroLanes8(uint64_t x) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((x & low7) + low7) | x | low7);
}
inline uint64_t zeroLanes16(uint64_t x) {
    const uint64_t low15 = 0x7FFF7FFF7FFF7FFFull;
    return ~(((x & low15) + low15) | x | low15);
}

// Keyed row copies: sixteen bytes at a time with SSE2, else eight, each lane
// taken from the source or kept from the destination by a mask, so that the
// mix of clear and solid pixels costs no mispredicted branches.
void keyedRow8(uint8_t* d, const uint8_t* s, int64_t n, uint8_t key) {
    const uint64_t keys = key * 0x0101010101010101ull;
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi8((char)key);
    for (; i + 16 <= n; i += 16) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i keep = _mm_cmpeq_epi8(sv, k);
        __m128i out = _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, sv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t sw, dw;
        memcpy(&sw, s + i, 8);
        memcpy(&dw, d + i, 8);
        uint64_t keep = (zeroLanes8(sw ^ keys) >> 7) * 0xFF;
        uint64_t out = (sw & ~keep) | (dw & keep);
        memcpy(d + i, &out, 8);
    }
    for (; i < n; ++i)
        if (s[i] != key) d[i] = s[i];
}

void keyedRow16(uint8_t* d, const uint8_t* s, int64_t n, uint16_t key) {
    const uint64_t keys = key * 0x0001000100010001ull;
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi16((short)key);
    for (; i + 8 <= n; i += 8) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 2));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 2));
        __m128i keep = _mm_cmpeq_epi16(sv, k);
        __m128i out = _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, sv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 2), out);
    }
#endif
    for (; i + 4 <= n; i += 4) {
        uint64_t sw, dw;
        memcpy(&sw, s + i * 2, 8);
        memcpy(&dw, d + i * 2, 8);
        uint64_t keep = (zeroLanes16(sw ^ keys) >> 15) * 0xFFFF;
        uint64_t out = (sw & ~keep) | (dw & keep);
        memcpy(d + i * 2, &out, 8);
    }
    for (; i < n; ++i) {
        uint16_t v;
        memcpy(&v, s + i * 2, 2);
        if (v != key) memcpy(d + i * 2, &v, 2);
    }
}

void keyedRow32(uint8_t* d, const uint8_t* s, int64_t n, uint32_t key) {
    for (int64_t i = 0; i < n; ++i) {
        uint32_t v, w;
        memcpy(&v, s + i * 4, 4);
        memcpy(&w, d + i * 4, 4);
        uint32_t out = v == key ? w : v;
        memcpy(d + i * 4, &out, 4);
    }
}

} // namespace

void stdDisplay_SetDriver(const tDisplayDriver* driver) {
    g_driver = driver;
}

const tDisplayDriver* stdDisplay_GetDriver() {
    return g_driver;
}

int stdDisplay_GetColorFormat(tColorFormat* format) {
    if (!g_driver || !g_driver->getColorFormat) return 0;
    tColorFormat f;
    if (!g_driver->getColorFormat(&f)) return 0;
    *format = f;
    return 1;
}

tVBuffer* stdDisplay_NewVBuffer(const tVBufferFormat* format, int surface, int videoMemory,
                                const uint8_t* palette) {
    (void)surface; // every buffer lives in memory
    (void)videoMemory;
    tHostServices* hs = stdPlatform_pHS;
    int bpp = format->colorFormat.bpp;
    int64_t stride = (int64_t)format->width * (bpp / 8);
    int64_t size = stride * format->height;
    if (!supportedDepth(bpp) || format->width < 0 || format->height < 0 ||
        size > STDDISPLAY_MAX_BUFFER_BYTES) {
        STD_ERROR("Unable to make a %d x %d buffer of %d bits per pixel\n", format->width,
                  format->height, bpp);
        return nullptr;
    }
    auto* buffer = static_cast<tVBuffer*>(hs->memAlloc(sizeof(tVBuffer)));
    if (!buffer) {
        STD_ERROR("Unable to allocate memory for new tVBuffer");
        return nullptr;
    }
    memset(buffer, 0, sizeof *buffer);
    buffer->format = *format;
    buffer->format.strideBytes = (int32_t)stride;
    buffer->format.stridePixels = format->width;
    buffer->format.size = (int32_t)size;
    buffer->palette = palette;
    buffer->kind = STDVBUFFER_SYSTEM;
    // An empty buffer still gets a block, so that pixels is never null.
    buffer->pixels = static_cast<uint8_t*>(hs->memAlloc(size > 0 ? (size_t)size : 1));
    if (!buffer->pixels) {
        hs->memFree(buffer);
        STD_ERROR("Unable to allocate memory for new tVBuffer");
        return nullptr;
    }
    buffer->lockCount = 1;
    return buffer;
}

void stdDisplay_ReleaseVBufferSurface(tVBuffer* buffer) {
    if (!buffer) return;
    if (buffer->pixels) stdPlatform_pHS->memFree(buffer->pixels);
    buffer->pixels = nullptr;
}

void stdDisplay_FreeVBuffer(tVBuffer* buffer) {
    if (!buffer) return;
    stdDisplay_ReleaseVBufferSurface(buffer);
    stdPlatform_pHS->memFree(buffer);
}

int stdDisplay_LockVBuffer(tVBuffer* buffer) {
    ++buffer->lockCount;
    return 1;
}

int stdDisplay_UnlockVBuffer(tVBuffer* buffer) {
    if (buffer->lockCount > 0) --buffer->lockCount;
    return 1;
}

int stdDisplay_FillVBuffer(tVBuffer* buffer, uint32_t value, const tRect* rect) {
    const tVBufferFormat& f = buffer->format;
    int64_t x = 0, y = 0, w = f.width, h = f.height;
    if (rect) x = rect->x, y = rect->y, w = rect->width, h = rect->height;
    // Clipped to the buffer: a rectangle that reaches outside can never
    // write past the pixels.
    if (!clipRect(x, y, w, h, f.width, f.height)) return 1;
    if (!supportedDepth(f.colorFormat.bpp)) return 1;
    int bytes = f.colorFormat.bpp / 8;
    // Whole rows of a buffer without padding are one run.
    if (x == 0 && w == f.width && f.strideBytes == f.width * bytes) {
        w *= h;
        h = 1;
    }
    uint8_t* first = buffer->pixels + y * f.strideBytes + x * bytes;
    fillRow(first, value, bytes, w);
    // Every further row is a copy of the first.
    for (int64_t row = 1; row < h; ++row)
        memcpy(first + row * f.strideBytes, first, (size_t)(w * bytes));
    return 1;
}

int stdDisplay_FillVBufferWait(tVBuffer* buffer, uint32_t value, const tRect* rect) {
    if (!stdDisplay_FillVBuffer(buffer, value, rect)) return 0;
    if (g_driver && g_driver->waitIdle) return g_driver->waitIdle();
    return 1;
}

int stdDisplay_Blit(tVBuffer* dst, tVBuffer* src, int x, int y, const tRect* srcRect, int flags) {
    if (!dst || !src) return 0;
    int bpp = src->format.colorFormat.bpp;
    if (bpp != dst->format.colorFormat.bpp || !supportedDepth(bpp)) return 0;
    int64_t sx = 0, sy = 0, w = src->format.width, h = src->format.height;
    if (srcRect) sx = srcRect->x, sy = srcRect->y, w = srcRect->width, h = srcRect->height;
    int64_t dx = x, dy = y;

    // Clip the source rectangle to the source, moving the destination with
    // it, then the result to the destination, moving the source with it.
    int64_t sx0 = sx, sy0 = sy;
    if (!clipRect(sx, sy, w, h, src->format.width, src->format.height)) return 1;
    dx += sx - sx0;
    dy += sy - sy0;
    int64_t dx0 = dx, dy0 = dy;
    if (!clipRect(dx, dy, w, h, dst->format.width, dst->format.height)) return 1;
    sx += dx - dx0;
    sy += dy - dy0;

    int bytes = bpp / 8;
    int64_t rowBytes = w * bytes;
    int64_t srcStride = src->format.strideBytes, dstStride = dst->format.strideBytes;
    const uint8_t* s = src->pixels + sy * srcStride + sx * bytes;
    uint8_t* d = dst->pixels + dy * dstStride + dx * bytes;
    // Onto itself further down: copy the rows from the bottom up.
    if (src == dst && dy > sy) {
        s += (h - 1) * srcStride;
        d += (h - 1) * dstStride;
        srcStride = -srcStride;
        dstStride = -dstStride;
    }
    bool keyed = (flags & STDDISPLAY_BLIT_KEY) && bpp != 24;
    uint32_t key = src->colorKey;
    for (int64_t row = 0; row < h; ++row, s += srcStride, d += dstStride) {
        if (!keyed) {
            memmove(d, s, (size_t)rowBytes);
            continue;
        }
        switch (bpp) {
        case 8:
            keyedRow8(d, s, w, (uint8_t)key);
            break;
        case 16:
            keyedRow16(d, s, w, (uint16_t)key);
            break;
        default:
            keyedRow32(d, s, w, key);
            break;
        }
    }
    return 1;
}

int stdDisplay_SetColorKey(tVBuffer* buffer, uint32_t value) {
    buffer->colorKey = value;
    return 1;
}

tVBuffer* stdDisplay_ConvertVBuffer(const tColorFormat* format, tVBuffer* buffer) {
    const tColorFormat& from = buffer->format.colorFormat;
    if (memcmp(&from, format, sizeof(tColorFormat)) == 0) return buffer;
    if (from.colorMode == STDCOLOR_PALETTIZED && format->colorMode == STDCOLOR_PALETTIZED)
        return buffer;
    tVBuffer* result = buffer;
    if (from.bpp != format->bpp) {
        tVBufferFormat f = buffer->format;
        f.colorFormat = *format;
        result = stdDisplay_NewVBuffer(&f, 0, 0, buffer->palette);
        if (!result) {
            STD_ERROR("Unable to allocate memory for new tVBuffer");
            return nullptr;
        }
    }
    stdDisplay_LockVBuffer(buffer);
    stdDisplay_LockVBuffer(result);
    for (int row = 0; row < buffer->format.height; ++row)
        stdColor_ConvertPixels(result->pixels + (int64_t)row * result->format.strideBytes, format,
                               buffer->pixels + (int64_t)row * buffer->format.strideBytes, &from,
                               buffer->format.width);
    stdDisplay_UnlockVBuffer(result);
    stdDisplay_UnlockVBuffer(buffer);
    result->colorKey = stdColor_ConvertColor(format, buffer->colorKey, &from);
    result->format.colorFormat = *format;
    if (result != buffer) stdDisplay_FreeVBuffer(buffer);
    return result;
}

int stdDisplay_Expand8To16(tVBuffer* dst, tVBuffer* src, const uint8_t* palette) {
    if (!palette || src->format.colorFormat.bpp != 8 || dst->format.colorFormat.bpp != 16) return 0;
    const tColorFormat& f = dst->format.colorFormat;
    uint16_t words[256];
    stdColor_BuildPalette16(palette, words, &f);
    // Only the area both buffers hold: a smaller destination is never
    // written past.
    int w = src->format.width < dst->format.width ? src->format.width : dst->format.width;
    int h = src->format.height < dst->format.height ? src->format.height : dst->format.height;
    stdDisplay_LockVBuffer(dst);
    stdDisplay_LockVBuffer(src);
    for (int row = 0; row < h; ++row) {
        const uint8_t* s = src->pixels + (int64_t)row * src->format.strideBytes;
        uint8_t* d = dst->pixels + (int64_t)row * dst->format.strideBytes;
        for (int i = 0; i < w; ++i) memcpy(d + i * 2, &words[s[i]], 2);
    }
    stdDisplay_UnlockVBuffer(src);
    stdDisplay_UnlockVBuffer(dst);
    return 1;
}

int stdDisplay_SetPalette(const uint8_t* palette) {
    if (!palettizedScreen()) return 0;
    return sendPalette(palette);
}

void stdDisplay_StorePalette(const uint8_t* palette) {
    memmove(g_masterPalette, palette, 768);
    rebuildWorkingPalette();
}

int stdDisplay_SetPaletteRange(const uint8_t* entries, int first, int count) {
    if (!palettizedScreen()) return 0;
    if (first < 0 || count < 0 || first > 256 || count > 256 - first) return 0;
    memmove(g_masterPalette + first * 3, entries, (size_t)count * 3);
    gammaEntries(g_workingPalette + first * 3, g_masterPalette + first * 3, count);
    if (g_driver->setPaletteRange)
        g_driver->setPaletteRange(g_workingPalette + first * 3, first, count);
    return 1;
}

void stdDisplay_SetGammaTable(int numLevels, const double* table) {
    g_numGammaLevels = numLevels > 0 ? numLevels : 0;
    g_gammaTable = table;
}

int stdDisplay_SetGammaLevel(int level) {
    if (!g_gammaTable) {
        memcpy(g_workingPalette, g_masterPalette, 768);
        return 0;
    }
    // A level beyond the table would read past it: it is held to the table.
    g_gammaLevel = clampLevel(level);
    rebuildWorkingPalette();
    if (palettizedScreen()) sendPalette(g_workingPalette);
    return 1;
}

int stdDisplay_GetGammaLevel() {
    return g_gammaLevel;
}

int stdDisplay_ApplyGamma(uint8_t* dst, const uint8_t* src, int unused, int level) {
    (void)unused;
    level = clampLevel(level);
    if (!g_gammaTable || level == 0) {
        memmove(dst, src, 768);
        return g_gammaTable ? 1 : 0;
    }
    stdColor_GammaPalette(dst, src, 256, g_gammaTable[level - 1]);
    return 1;
}

uint8_t* stdDisplay_GetPalette() {
    return g_workingPalette;
}

const uint8_t* stdDisplay_GetMasterPalette() {
    return g_masterPalette;
}

int stdDisplay_SetBlackPalette() {
    if (!palettizedScreen()) return 0;
    static const uint8_t black[768] = {};
    return sendPalette(black);
}

int stdDisplay_SetSurfacePalette(const uint8_t* palette) {
    if (screenColorMode() != STDCOLOR_PALETTIZED) return 1;
    return sendPalette(palette);
}
