/*
 * Manages pixel buffers in memory, palettes with gamma, and the display devices with their modes.
 * The usual order is driver, startup, device, mode, then drawing and presenting; closing runs the
 * other way. A frame reaches the screen through showBuffer, which locks a frame of the driver,
 * converts the buffer into it and presents it. The state record g, the palettes and the pixel
 * blocks are shared by all functions, and the window device and the full-screen devices differ in
 * when a change becomes visible.
 */
#include "General/stdDisplay.h"

#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "General/std3D.h"
#include "General/stdColor.h"
#include "General/stdPlatform.h"

namespace {

// Null until a driver is set, and its entries are optional too: each call through it first tests
// both the driver and the entry.
const tDisplayDriver* g_driver = nullptr;

// The colours as the caller gave them, 256 entries of three bytes, before gamma. The working
// palette below is derived from them, so a change of gamma never loses precision.
uint8_t g_masterPalette[768];
uint8_t g_workingPalette[768];
// Level 0 means no gamma and level n uses table entry n - 1, so valid levels run from 0 to this
// count inclusive.
int g_numGammaLevels = 0;
// Borrowed from the caller of stdDisplay_SetGammaTable, who must keep the table alive.
const double* g_gammaTable = nullptr;
int g_gammaLevel = 0;

// The device and mode half.
tDisplayState g;
uint8_t g_screenPalette[768]; // the colours the screen shows
uint32_t g_screenWords[256];  // the same as XRGB8888 words
// The second block is null unless a full-screen mode has a back buffer. Presenting swaps the
// pointers in the front and back buffers but not these, so the blocks are freed through here.
uint8_t* g_pixels[2];         // the mode's pixel blocks (owned)
// Set once the driver has opened the screen and cleared when it is closed, so that CloseMode after
// a shutdown does not close it again.
int g_screenOpen = 0;
int g_showing = 0; // a frame is on its way to the screen
// Side length in pixels of one font dot; set with the mode.
int g_fontScale = 1;

bool supportedDepth(int bpp) {
    return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// The colour mode on screen, -1 when there is no screen.
int screenColorMode() {
    // The mode pointer is not cleared when a mode is closed, so modeSet decides whether it may be
    // used.
    return g.modeSet ? g.mode->format.colorFormat.colorMode : -1;
}

bool palettizedScreen() {
    return screenColorMode() == STDCOLOR_PALETTIZED;
}

// Gives false once deviceOpen is cleared, which is why the closing functions release the output
// before they clear that flag.
bool fullscreenDevice() {
    return g.deviceOpen && g.device->desc.kind == STDDISPLAY_DEVICE_FULLSCREEN;
}

// Puts one buffer of the mode on the screen.
int showBuffer(const tVBuffer* buffer) {
    // Without a mode, an open screen or a driver that can lock and present, nothing is shown and
    // the result is 0.
    if (!g.modeSet || !g_screenOpen || !g_driver || !g_driver->lockFrame || !g_driver->presentFrame)
        return 0;
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!g_driver->lockFrame(&pixels, &pitch) || !pixels) return 0;
    // Marks the time between locking and presenting, so that frontWritten does not start a second
    // show inside this one.
    g_showing = 1;
    int format = stdDisplay_FrameFormat(&g.mode->format.colorFormat);
    // Passing g_screenPalette itself lets the conversion use the ready-made words instead of
    // building a table for each frame.
    stdDisplay_ConvertFrame(pixels, pitch, format, buffer, g_screenPalette);
    int ok = g_driver->presentFrame();
    g_showing = 0;
    return ok;
}

// What is written into the front buffer of a full-screen mode is seen at
// once, as on a screen that scans the buffer out; a window shows only what
// is presented. A writer holding a lock (a count above the 1 a buffer
// starts with) shows it once, as the lock ends, not after every piece.
void frontWritten(const tVBuffer* buffer) {
    // The comparison is by pixel block, not by buffer. In a full-screen mode without a back buffer
    // both buffers share one block, so drawing into the back buffer is also shown at once.
    if (g.modeSet && !g_showing && fullscreenDevice() && buffer->pixels &&
        buffer->pixels == g.frontBuffer.pixels && buffer->lockCount <= 1)
        showBuffer(&g.frontBuffer);
}

// Updates the colour bytes and the matching words together; frame conversion reads the words. The
// entry 255, 128, 0 becomes 0xFFFF8000. The caller must have checked that first and count stay
// within 256.
void setScreenEntries(const uint8_t* entries, int first, int count) {
    memmove(g_screenPalette + first * 3, entries, (size_t)count * 3);
    for (int i = first; i < first + count; ++i)
        g_screenWords[i] = 0xFF000000u | (uint32_t)g_screenPalette[i * 3] << 16 |
                           (uint32_t)g_screenPalette[i * 3 + 1] << 8 | g_screenPalette[i * 3 + 2];
}

// Sends a whole palette to the screen: what it shows changes at once.
int sendPalette(const uint8_t* palette) {
    // Has no effect outside a palettized mode.
    if (!palettizedScreen()) return 0;
    setScreenEntries(palette, 0, 256);
    // Colours are baked into the frame during conversion, so new ones appear only when the front
    // buffer is shown again. For a window the result tells whether that worked; a full-screen
    // device reports 1 either way.
    if (!fullscreenDevice()) return showBuffer(&g.frontBuffer);
    showBuffer(&g.frontBuffer);
    return 1;
}

// Holds a level to 0 up to the number of levels: with 10 levels, 12 becomes 10 and -1 becomes 0.
int clampLevel(int level) {
    if (level < 0) return 0;
    return level > g_numGammaLevels ? g_numGammaLevels : level;
}

// Working palette entries [first, first + count) from the given master ones.
void gammaEntries(uint8_t* dst, const uint8_t* src, int count) {
    // Held to the table again here, because a shorter table may have been set after the level was
    // chosen.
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
    // A negative start shortens the size by the part cut off, then the far end is cut. For x = -5,
    // w = 20 and width 10, w becomes 15 and then 10. A start beyond the far edge makes the size
    // negative, which the last line reports as empty.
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
    // When all bytes of the pixel are equal, as in 0 or the 16-bit value 0x7F7F, the row is a
    // plain memset.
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
    // Three-byte pixels do not divide sixteen, so a repeated vector would drift out of step; they
    // take the doubling path below.
    if (bytes != 3) {
        __m128i v = bytes == 2 ? _mm_set1_epi16((short)value) : _mm_set1_epi32((int)value);
        for (; done + 16 <= total; done += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + done), v);
        // Sixteen is a multiple of 2 and 4, so the vector loop stops on a pixel boundary and the
        // rest is whole pixels.
        for (; done < total; done += bytes) memcpy(p + done, pixel, (size_t)bytes);
        return;
    }
#endif
    int64_t seed = total < 96 ? total : 96; // a whole number of pixels of 1, 2, 3 or 4 bytes
    for (; done < seed; done += bytes) memcpy(p + done, pixel, (size_t)bytes);
    while (done < total) {
        // Copies no more than is already written, so source and target do not overlap. A row of
        // 300 bytes grows from 96 to 192 and then to 300.
        int64_t n = done < total - done ? done : total - done;
        memcpy(p + done, p, (size_t)n);
        done += n;
    }
}

// The exact per-lane "equals zero" test, without branches: the high bit of
// each lane of the result is set where that lane of x is zero.
inline uint64_t zeroLanes8(uint64_t x) {
    // Adding 0x7F to the low seven bits sets the high bit when any of them is set, and the sum is
    // at most 0xFE, so no carry enters the next lane. Or-ing in x covers the high bit itself.
    // After the inversion a lane of 0x00 gives 0x80, while 0x01 and 0x80 both give 0.
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((x & low7) + low7) | x | low7);
}
inline uint64_t zeroLanes16(uint64_t x) {
    // The same test with four 16-bit lanes: a zero lane gives 0x8000, any other lane 0.
    const uint64_t low15 = 0x7FFF7FFF7FFF7FFFull;
    return ~(((x & low15) + low15) | x | low15);
}

// Keyed row copies: sixteen bytes at a time with SSE2, else eight, each lane
// taken from the source or kept from the destination by a mask, so that the
// mix of clear and solid pixels costs no mispredicted branches.
void keyedRow8(uint8_t* d, const uint8_t* s, int64_t n, uint8_t key) {
    // The key in each of the eight byte lanes; xor with the source then turns exactly the lanes
    // that match the key into zero.
    const uint64_t keys = key * 0x0101010101010101ull;
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi8((char)key);
    for (; i + 16 <= n; i += 16) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i keep = _mm_cmpeq_epi8(sv, k);
        // Where the mask is set the old destination byte stays, elsewhere the source byte is
        // taken.
        __m128i out = _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, sv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i + 8 <= n; i += 8) {
        // The copies through memcpy allow rows that start at any address.
        uint64_t sw, dw;
        memcpy(&sw, s + i, 8);
        memcpy(&dw, d + i, 8);
        // Each matching lane holds 0x80; shifted down it is 1, and times 0xFF it fills its own
        // lane and no other.
        uint64_t keep = (zeroLanes8(sw ^ keys) >> 7) * 0xFF;
        uint64_t out = (sw & ~keep) | (dw & keep);
        memcpy(d + i, &out, 8);
    }
    // The last pixels, fewer than eight, one at a time, so that nothing beyond the row is read or
    // written.
    for (; i < n; ++i)
        if (s[i] != key) d[i] = s[i];
}

// As keyedRow8 with two-byte pixels: n counts pixels, so the byte offsets are doubled and one step
// of the vector loop covers eight pixels, one of the word loop four.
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
        // A matching lane holds 0x8000, which becomes 1 and then 0xFFFF.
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

// Each pixel is written in any case, with either the source or its own old value, so the loop
// needs no branch. All 32 bits are compared, so the top byte must match the key as well.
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

// Creates a buffer with tightly packed rows; any stride in the caller's format is ignored. Gives
// null, after logging, when the depth is unsupported, a side is negative, the size is over the
// limit or memory runs out. Release it with stdDisplay_FreeVBuffer.
tVBuffer* stdDisplay_NewVBuffer(const tVBufferFormat* format, int surface, int videoMemory,
                                const uint8_t* palette) {
    (void)surface; // every buffer lives in memory
    (void)videoMemory;
    tHostServices* hs = stdPlatform_pHS;
    int bpp = format->colorFormat.bpp;
    // Worked out in 64 bits so that the limit test sees the true size: 65536 x 65536 bytes would
    // wrap to 0 in 32 bits.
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
    // Only the pointer is kept. The palette must outlive the buffer, and freeing the buffer does
    // not free it.
    buffer->palette = palette;
    buffer->kind = STDVBUFFER_SYSTEM;
    // An empty buffer still gets a block, so that pixels is never null.
    buffer->pixels = static_cast<uint8_t*>(hs->memAlloc(size > 0 ? (size_t)size : 1));
    if (!buffer->pixels) {
        hs->memFree(buffer);
        STD_ERROR("Unable to allocate memory for new tVBuffer");
        return nullptr;
    }
    // The resting count is 1, not 0: frontWritten takes a higher count to mean that a writer is
    // still at work.
    buffer->lockCount = 1;
    return buffer;
}

// Frees the pixels but keeps the record. The pointer is cleared, so a later stdDisplay_FreeVBuffer
// does not free them twice.
void stdDisplay_ReleaseVBufferSurface(tVBuffer* buffer) {
    if (!buffer) return;
    if (buffer->pixels) stdPlatform_pHS->memFree(buffer->pixels);
    buffer->pixels = nullptr;
}

// For buffers made by stdDisplay_NewVBuffer. The mode's front and back buffers are part of the
// state record and their pixels belong to the mode, so they must not be passed here.
void stdDisplay_FreeVBuffer(tVBuffer* buffer) {
    if (!buffer) return;
    stdDisplay_ReleaseVBufferSurface(buffer);
    stdPlatform_pHS->memFree(buffer);
}

// Does nothing but count: pixels can be reached without a lock. The count holds back showing the
// front buffer until the matching unlock.
int stdDisplay_LockVBuffer(tVBuffer* buffer) {
    ++buffer->lockCount;
    return 1;
}

int stdDisplay_UnlockVBuffer(tVBuffer* buffer) {
    // Lowered before frontWritten looks at it, so that the last unlock, from 2 to 1, is the one
    // that shows the frame. It never goes below 0.
    if (buffer->lockCount > 0) --buffer->lockCount;
    frontWritten(buffer);
    return 1;
}

// Fills a rectangle, or the whole buffer when rect is null. A rectangle wholly outside and an
// unsupported depth count as done and give 1; 0 means the buffer has no pixels.
int stdDisplay_FillVBuffer(tVBuffer* buffer, uint32_t value, const tRect* rect) {
    const tVBufferFormat& f = buffer->format;
    int64_t x = 0, y = 0, w = f.width, h = f.height;
    if (rect) x = rect->x, y = rect->y, w = rect->width, h = rect->height;
    // Clipped to the buffer: a rectangle that reaches outside can never
    // write past the pixels.
    if (!clipRect(x, y, w, h, f.width, f.height)) return 1;
    if (!supportedDepth(f.colorFormat.bpp)) return 1;
    if (!buffer->pixels) return 0;
    int bytes = f.colorFormat.bpp / 8;
    // Whole rows of a buffer without padding are one run.
    if (x == 0 && w == f.width && f.strideBytes == f.width * bytes) {
        // A 640 x 480 buffer of 8 bits thus becomes one run of 307200 pixels, and the row copies
        // below have nothing to do.
        w *= h;
        h = 1;
    }
    uint8_t* first = buffer->pixels + y * f.strideBytes + x * bytes;
    fillRow(first, value, bytes, w);
    // Every further row is a copy of the first.
    for (int64_t row = 1; row < h; ++row)
        memcpy(first + row * f.strideBytes, first, (size_t)(w * bytes));
    frontWritten(buffer);
    return 1;
}

// Fills, then lets the driver finish its work if it can wait; the result is then the driver's.
int stdDisplay_FillVBufferWait(tVBuffer* buffer, uint32_t value, const tRect* rect) {
    if (!stdDisplay_FillVBuffer(buffer, value, rect)) return 0;
    if (g_driver && g_driver->waitIdle) return g_driver->waitIdle();
    return 1;
}

// Copies a rectangle between buffers of equal depth; no conversion takes place. Gives 0 for a
// missing buffer, unequal or unsupported depths or missing pixels, and 1 when clipping leaves
// nothing to copy.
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
    // For a 32-pixel-wide source drawn at x = -10, this first cut changes nothing; the second
    // gives dx = 0 and w = 22, and the source start then moves right by 10.
    if (!clipRect(sx, sy, w, h, src->format.width, src->format.height)) return 1;
    dx += sx - sx0;
    dy += sy - sy0;
    int64_t dx0 = dx, dy0 = dy;
    if (!clipRect(dx, dy, w, h, dst->format.width, dst->format.height)) return 1;
    if (!src->pixels || !dst->pixels) return 0;
    // The destination's start may have moved during the second cut, so the source follows by the
    // same amount.
    sx += dx - dx0;
    sy += dy - dy0;

    int bytes = bpp / 8;
    int64_t rowBytes = w * bytes;
    int64_t srcStride = src->format.strideBytes, dstStride = dst->format.strideBytes;
    const uint8_t* s = src->pixels + sy * srcStride + sx * bytes;
    uint8_t* d = dst->pixels + dy * dstStride + dx * bytes;
    // Onto itself further down: copy the rows from the bottom up.
    if (src == dst && dy > sy) {
        // Starting at the last row with negative strides, each source row is read before it is
        // overwritten. Overlap within one row is left to memmove.
        s += (h - 1) * srcStride;
        d += (h - 1) * dstStride;
        srcStride = -srcStride;
        dstStride = -dstStride;
    }
    // 24-bit buffers have no keyed copy, so the flag is ignored there and every pixel is copied.
    bool keyed = (flags & STDDISPLAY_BLIT_KEY) && bpp != 24;
    // The key comes from the source buffer and is cut to the pixel's width in the calls below.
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
    frontWritten(dst);
    return 1;
}

// The value is in the buffer's own pixel format and matters only when this buffer is the source of
// a blit with the key flag.
int stdDisplay_SetColorKey(tVBuffer* buffer, uint32_t value) {
    buffer->colorKey = value;
    return 1;
}

// Converts a buffer and takes it over: the caller goes on with the returned one, which may be the
// same buffer or a new one that replaces the freed original. On null the original still exists.
tVBuffer* stdDisplay_ConvertVBuffer(const tColorFormat* format, tVBuffer* buffer) {
    const tColorFormat& from = buffer->format.colorFormat;
    if (memcmp(&from, format, sizeof(tColorFormat)) == 0) return buffer;
    // Between two palettized formats the indices stay as they are, so there is nothing to convert.
    if (from.colorMode == STDCOLOR_PALETTIZED && format->colorMode == STDCOLOR_PALETTIZED)
        return buffer;
    tVBuffer* result = buffer;
    // With equal depth the pixels are rewritten in place; a new buffer is needed only when the
    // pixel size changes. It gets the original's palette pointer.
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
    // The key must be converted before the format is stored: when converting in place, `from`
    // refers to the very field the next line overwrites.
    result->colorKey = stdColor_ConvertColor(format, buffer->colorKey, &from);
    result->format.colorFormat = *format;
    if (result != buffer) stdDisplay_FreeVBuffer(buffer);
    return result;
}

// Turns 8-bit indices into 16-bit pixels through a table built once per call. Gives 0 without a
// palette or when the depths are not 8 and 16.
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

// Changes what the screen shows and nothing else; the master and working palettes keep their
// colours.
int stdDisplay_SetPalette(const uint8_t* palette) {
    return sendPalette(palette);
}

// The counterpart of stdDisplay_SetPalette: it stores the colours and applies gamma, but the
// screen does not change until a palette is sent.
void stdDisplay_StorePalette(const uint8_t* palette) {
    memmove(g_masterPalette, palette, 768);
    rebuildWorkingPalette();
}

// Replaces part of the master palette and brings the working entries up to date with gamma.
// Refused outside a palettized mode.
int stdDisplay_SetPaletteRange(const uint8_t* entries, int first, int count) {
    if (!palettizedScreen()) return 0;
    // Comparing count with 256 - first avoids a sum that could overflow. First 250 allows 6
    // entries; 7 are refused.
    if (first < 0 || count < 0 || first > 256 || count > 256 - first) return 0;
    memmove(g_masterPalette + first * 3, entries, (size_t)count * 3);
    gammaEntries(g_workingPalette + first * 3, g_masterPalette + first * 3, count);
    // A window shows the entries at once; a full-screen device keeps them
    // for the next whole palette.
    if (!fullscreenDevice()) {
        setScreenEntries(g_workingPalette + first * 3, first, count);
        showBuffer(&g.frontBuffer);
    }
    return 1;
}

// Keeps the pointer and leaves the working palette alone: the new table takes effect when the
// palette is next rebuilt, as by stdDisplay_StorePalette or stdDisplay_SetGammaLevel.
void stdDisplay_SetGammaTable(int numLevels, const double* table) {
    g_numGammaLevels = numLevels > 0 ? numLevels : 0;
    g_gammaTable = table;
}

int stdDisplay_SetGammaLevel(int level) {
    // Without a table the working palette falls back to the plain colours, the stored level stays
    // and the result is 0.
    if (!g_gammaTable) {
        memcpy(g_workingPalette, g_masterPalette, 768);
        return 0;
    }
    // A level beyond the table would read past it: it is held to the table.
    g_gammaLevel = clampLevel(level);
    rebuildWorkingPalette();
    // The result is ignored, since the level holds even when there is no palettized screen to show
    // it.
    sendPalette(g_workingPalette);
    return 1;
}

int stdDisplay_GetGammaLevel() {
    return g_gammaLevel;
}

// Applies a level to the caller's 256 colours without touching the module's own palettes. Without
// a table the colours are copied unchanged and the result is 0.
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

// Hands out the live working palette, not a copy; whatever is written there lasts until the next
// rebuild.
uint8_t* stdDisplay_GetPalette() {
    return g_workingPalette;
}

const uint8_t* stdDisplay_GetMasterPalette() {
    return g_masterPalette;
}

// Blackens the picture without losing colours: the master and working palettes are untouched, so
// sending the working palette brings it back.
int stdDisplay_SetBlackPalette() {
    static const uint8_t black[768] = {};
    return sendPalette(black);
}

// Differs from stdDisplay_SetPalette in modes without a palette, where it reports success because
// there is nothing to do.
int stdDisplay_SetSurfacePalette(const uint8_t* palette) {
    if (!palettizedScreen()) return 1;
    return sendPalette(palette);
}

// ---------------------------------------------------------------------------
// Devices and modes.

namespace {

// {92A69F00-13FA-11D1-97C0-00A024293005} as it lies in memory.
constexpr uint8_t kWindowGuid[16] = {0x00, 0x9F, 0xA6, 0x92, 0xFA, 0x13, 0xD1, 0x11,
                                     0x97, 0xC0, 0x00, 0xA0, 0x24, 0x29, 0x30, 0x05};
// A fixed figure, reported as both the total and the free memory of the window device; nothing is
// measured.
constexpr uint32_t kWindowVideoMemory = 2000000;

constexpr tColorFormat kFormat8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The loss of a channel is 8 minus its bits, the shift that brings an 8-bit value down to size:
// 255 >> 3 is 31, the largest 5-bit value.
constexpr tColorFormat kFormat555 = {STDCOLOR_RGB, 16, 5, 5, 5, 10, 5, 0, 3, 3, 3, 0, 0, 0};
constexpr tColorFormat kFormat565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};

// One line of the mode table below. The format is a pointer to one of the constants above.
struct ModeSpec {
    int32_t width, height;
    const tColorFormat* format;
};

// The window device's modes, in this order before sorting.
constexpr ModeSpec kWindowModes[] = {
    {320, 200, &kFormat8},   {320, 240, &kFormat8},   {400, 400, &kFormat8},
    {512, 384, &kFormat8},   {640, 480, &kFormat8},   {1024, 768, &kFormat8},
    {1280, 1024, &kFormat8}, {320, 240, &kFormat555}, {640, 480, &kFormat555},
    {640, 480, &kFormat565},
};

// The target must hold 128 bytes. Longer names are cut and still terminated, and null gives an
// empty name.
void copyName(char* dst, const char* src) {
    snprintf(dst, 128, "%s", src ? src : "");
}

// Builds a mode with packed rows. Width times height is not checked here, so sizes from outside
// are tested by addOutputModes first.
tDisplayMode makeMode(int32_t width, int32_t height, const tColorFormat& format) {
    tDisplayMode m;
    memset(&m, 0, sizeof m);
    m.modeX = 0;
    // 320 x 200 is the one size given an aspect other than 1.
    m.aspect = (width == 320 && height == 200) ? 0.75f : 1.0f;
    m.format.width = width;
    m.format.height = height;
    m.format.strideBytes = width * (format.bpp / 8);
    m.format.stridePixels = width;
    m.format.size = m.format.strideBytes * height;
    m.format.colorFormat = format;
    return m;
}

// Sizes alone do not decide: the same size counts as another mode when any field of the colour
// format differs.
bool haveMode(int32_t width, int32_t height, const tColorFormat& format) {
    for (int i = 0; i < g.numModes; ++i) {
        const tDisplayMode& m = g.modes[i];
        if (m.format.width == width && m.format.height == height &&
            memcmp(&m.format.colorFormat, &format, sizeof format) == 0)
            return true;
    }
    return false;
}

// Duplicates, and modes beyond the table's end, are dropped without notice.
void addMode(int32_t width, int32_t height, const tColorFormat& format) {
    if (g.numModes >= STDDISPLAY_MAX_MODES || haveMode(width, height, format)) return;
    g.modes[g.numModes++] = makeMode(width, height, format);
}

// A full-screen device scales any frame to its output, so it offers the
// window device's frame sizes as well as the output's own, each as an 8-bit
// palettized and a 16-bit 5-6-5 mode.
void addOutputModes(const tDisplayOutput& out) {
    // The table lists 320 x 240 and 640 x 480 more than once; addMode drops the repeats, so its
    // seven distinct sizes give 14 modes.
    for (const ModeSpec& m : kWindowModes) {
        addMode(m.width, m.height, kFormat8);
        addMode(m.width, m.height, kFormat565);
    }
    // The driver's count is held to the limit, so a larger one does not lengthen the loop.
    int n = out.numSizes < STDDISPLAY_MAX_MODES ? out.numSizes : STDDISPLAY_MAX_MODES;
    for (int i = 0; i < n; ++i) {
        int32_t w = out.sizes[i][0], h = out.sizes[i][1];
        // Frames a buffer could not hold are left out.
        if (w <= 0 || h <= 0 || (int64_t)w * h * 2 > STDDISPLAY_MAX_BUFFER_BYTES) continue;
        // The size test above reckons with two bytes a pixel, the larger of the two depths, so
        // both modes fit.
        addMode(w, h, kFormat8);
        addMode(w, h, kFormat565);
    }
}

// A stable identifier for a secondary output, from its place and name.
void outputGuid(uint8_t* guid, int index, const char* name) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Mixes the bytes of the name, in order, into 64 bits; the same name gives the same value on
    // each run.
    for (const char* p = name; *p; ++p) h = (h ^ (uint8_t)*p) * 0x100000001b3ull;
    // The index is part of the identifier, so two outputs with the same name still differ.
    const uint8_t head[8] = {'N', 'V', 'R', 'O', 'P', 'D', (uint8_t)index, (uint8_t)(index >> 8)};
    memcpy(guid, head, 8);
    for (int i = 0; i < 8; ++i) guid[8 + i] = (uint8_t)(h >> (8 * i));
}

void freeModePixels() {
    // Freed through g_pixels because both buffers may share one block, which would otherwise be
    // freed twice. The buffers' own pointers are cleared too, so that none is left pointing at
    // freed memory.
    for (uint8_t*& p : g_pixels) {
        if (p) stdPlatform_pHS->memFree(p);
        p = nullptr;
    }
    g.frontBuffer.pixels = nullptr;
    g.backBuffer.pixels = nullptr;
}

// Must run while the device still counts as open, or the full-screen test fails and the output is
// not released.
void releaseOutput() {
    if (fullscreenDevice() && g_driver && g_driver->leaveFullscreen) g_driver->leaveFullscreen();
}

// Insertion sort: stable, so modes that compare equal keep their listed order.
void sortModes() {
    for (int i = 1; i < g.numModes; ++i) {
        tDisplayMode m = g.modes[i];
        int j = i;
        // Only a strictly greater mode moves. The two 16-bit 640 x 480 window modes compare equal,
        // so 5-5-5 stays ahead of 5-6-5.
        for (; j > 0 && stdDisplay_CompareModes(&g.modes[j - 1], &m) > 0; --j)
            g.modes[j] = g.modes[j - 1];
        g.modes[j] = m;
    }
}

// The built-in font: 5 x 7 glyphs for the characters 32 to 126, a row a
// byte from the top, the left pixel in bit 4. Others draw as '?'.
constexpr uint8_t kGlyphs[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // ' '
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}, // !
    {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}, // "
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}, // #
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}, // $
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}, // %
    {0x08, 0x14, 0x14, 0x08, 0x15, 0x12, 0x0D}, // &
    {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, // '
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, // (
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}, // )
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}, // *
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}, // +
    {0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x08}, // ,
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}, // -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, // .
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}, // /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, // :
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}, // ;
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, // <
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}, // =
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, // >
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}, // ?
    {0x0E, 0x11, 0x17, 0x15, 0x17, 0x10, 0x0E}, // @
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, // C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, // X
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, // Z
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}, // [
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, // backslash
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}, // ]
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}, // ^
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}, // _
    {0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, // `
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}, // a
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}, // b
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}, // c
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}, // d
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}, // e
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}, // f
    {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}, // g
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}, // h
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}, // i
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}, // j
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}, // k
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, // l
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}, // m
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}, // n
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}, // o
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}, // p
    {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}, // q
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}, // r
    {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}, // s
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}, // t
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}, // u
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}, // v
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}, // w
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}, // x
    {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}, // y
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}, // z
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02}, // {
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // |
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08}, // }
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}, // ~
};
constexpr int kGlyphAdvance = 6; // five columns and a gap

// Writes one 8-bit or 16-bit pixel, the two depths the modes here have. Positions outside the
// buffer are skipped, so text may hang over any edge.
void putPixel(tVBuffer* b, int64_t x, int64_t y, uint32_t value) {
    if (x < 0 || y < 0 || x >= b->format.width || y >= b->format.height) return;
    uint8_t* p = b->pixels + y * b->format.strideBytes + x * (b->format.colorFormat.bpp / 8);
    if (b->format.colorFormat.bpp == 8)
        *p = (uint8_t)value;
    else {
        uint16_t v = (uint16_t)value;
        memcpy(p, &v, 2);
    }
}

} // namespace

// Keeps the pointer only, so the driver record must stay valid while it is set. Set it before
// stdDisplay_Startup, which asks it for the outputs.
void stdDisplay_SetDriver(const tDisplayDriver* driver) {
    g_driver = driver;
}

const tDisplayDriver* stdDisplay_GetDriver() {
    return g_driver;
}

int stdDisplay_GetColorFormat(tColorFormat* format) {
    if (!g.modeSet) return 0;
    *format = g.mode->format.colorFormat;
    return 1;
}

// Builds the device list anew: the window device at index 0, then one full-screen device for each
// output the driver can describe.
int stdDisplay_Startup() {
    g.started = 1;
    g.numDevices = 0;
    // The window device comes first.
    tDisplayDevice& w = g.devices[g.numDevices++];
    memset(&w, 0, sizeof w);
    copyName(w.name, "Window Display Device");
    copyName(w.description, "DIBsection windowed display");
    w.desc = {STDDISPLAY_DEVICE_WINDOW, 0, 0, 1, 0};
    w.totalVideoMemory = w.freeVideoMemory = kWindowVideoMemory;
    memcpy(w.guid, kWindowGuid, 16);
    w.output = STDDISPLAY_WINDOW_OUTPUT;

    // Without a driver, or one that cannot count outputs, the window device is the only one. A
    // negative count makes the start fail.
    int outputs = (g_driver && g_driver->getNumOutputs) ? g_driver->getNumOutputs() : 0;
    if (outputs < 0) return 0;
    for (int i = 0; i < outputs && g.numDevices < STDDISPLAY_MAX_DEVICES; ++i) {
        tDisplayOutput out;
        memset(&out, 0, sizeof out);
        // An output that cannot be described is left out, so a device's place in the list may
        // differ from the output's number; that number is kept in d.output for later calls to the
        // driver.
        if (!g_driver->getOutput || !g_driver->getOutput(i, &out)) continue;
        // Ends the name even if the driver filled the whole field, before it is read as a string.
        out.name[sizeof out.name - 1] = 0;
        tDisplayDevice& d = g.devices[g.numDevices++];
        memset(&d, 0, sizeof d);
        copyName(d.name, out.name);
        char description[128];
        snprintf(description, sizeof description, "Full screen on display %d", i + 1);
        copyName(d.description, description);
        // The first output is the primary one and has no identifier of its own.
        d.desc = {STDDISPLAY_DEVICE_FULLSCREEN, i > 0, out.hardware3D ? 1 : 0, i == 0, 1};
        d.totalVideoMemory = d.freeVideoMemory = out.videoMemory;
        if (i > 0) outputGuid(d.guid, i, out.name);
        d.output = i;
    }
    return 1;
}

void stdDisplay_Shutdown() {
    g.started = 0;
    // Only a full-screen device gives up its screen here. The pixel blocks stay until
    // stdDisplay_CloseMode frees them, and that call then finds the screen already closed.
    if (g.modeSet && fullscreenDevice()) {
        if (g_screenOpen && g_driver && g_driver->closeScreen) g_driver->closeScreen();
        g_screenOpen = 0;
        releaseOutput();
    }
}

// A read-only view of the live state, not a copy: it changes with later calls.
const tDisplayState* stdDisplay_GetState() {
    return &g;
}

// Keep the buffer pointer rather than its pixels: presenting a flipping mode exchanges the pixel
// pointers inside the two buffers. Null when no mode is set.
tVBuffer* stdDisplay_GetFrontBuffer() {
    return g.modeSet ? &g.frontBuffer : nullptr;
}

tVBuffer* stdDisplay_GetBackBuffer() {
    return g.modeSet ? &g.backBuffer : nullptr;
}

// Makes a device current and lists its modes. One device is open at a time, so a second open is
// refused until stdDisplay_CloseDevice.
int stdDisplay_OpenDevice(int index) {
    if (g.deviceOpen || index < 0 || index >= g.numDevices) return 0;
    g.deviceIndex = index;
    g.device = &g.devices[index];
    g.numModes = 0;
    if (g.device->desc.kind == STDDISPLAY_DEVICE_WINDOW) {
        for (const ModeSpec& m : kWindowModes)
            g.modes[g.numModes++] = makeMode(m.width, m.height, *m.format);
    } else {
        tDisplayOutput out;
        memset(&out, 0, sizeof out);
        // The output is asked again for its sizes. If that fails, deviceOpen is still 0 and the
        // device does not count as open.
        if (!g_driver || !g_driver->getOutput || !g_driver->getOutput(g.device->output, &out))
            return 0;
        addOutputModes(out);
    }
    // Mode indices refer to the sorted list, so sorting has to come before anyone picks a mode.
    sortModes();
    g.deviceOpen = 1;
    return 1;
}

void stdDisplay_CloseDevice() {
    if (!g.deviceOpen) return;
    // The order matters: the mode and its screen go first, then the output, and the open flag last
    // because releaseOutput depends on it.
    stdDisplay_CloseMode();
    releaseOutput();
    g.deviceOpen = 0;
}

void stdDisplay_CloseMode() {
    if (!g.modeSet) return;
    // The screen is closed before the pixels behind it are freed. g.mode keeps pointing at the old
    // mode, so modeSet is what tells that none is active.
    if (g_screenOpen && g_driver && g_driver->closeScreen) g_driver->closeScreen();
    g_screenOpen = 0;
    freeModePixels();
    g.modeSet = 0;
}

// Closes whatever is open and marks the module as not started, in one call that can be made in any
// state.
void stdDisplay_CloseForFatal() {
    if (g.deviceOpen) {
        stdDisplay_CloseMode();
        releaseOutput();
    }
    g.deviceOpen = 0;
    g.started = 0;
}

// Sets up the pixel blocks, both buffers, the palette and the driver's screen for one mode of the
// open device. An earlier mode is closed first, so after a failure from there on no mode is set. A
// null palette means black.
int stdDisplay_SetMode(int index, const uint8_t* palette, int backBuffer) {
    if (!g.deviceOpen || index < 0 || index >= g.numModes) return 0;
    if (g.modeSet) stdDisplay_CloseMode();
    g.backBufferFlag = backBuffer;
    g.modeIndex = index;
    g.mode = &g.modes[index];
    const tVBufferFormat& f = g.mode->format;
    int format = stdDisplay_FrameFormat(&f.colorFormat);
    // A format the driver's frames have no layout for is refused before anything is allocated.
    if (format < 0) return 0;

    // The window device's two buffers share one block; a full-screen mode
    // with a back buffer flips between two.
    bool separate = fullscreenDevice() && backBuffer;
    size_t size = f.size > 0 ? (size_t)f.size : 1;
    g_pixels[0] = static_cast<uint8_t*>(stdPlatform_pHS->memAlloc(size));
    g_pixels[1] = separate ? static_cast<uint8_t*>(stdPlatform_pHS->memAlloc(size)) : nullptr;
    // If just one of the two blocks was allocated, it is given back here.
    if (!g_pixels[0] || (separate && !g_pixels[1])) {
        freeModePixels();
        return 0;
    }
    if (palette) {
        memmove(g_masterPalette, palette, 768);
        // The screen starts with the colours as given; gamma goes only into the working palette,
        // further down, and shows when that palette is sent.
        setScreenEntries(palette, 0, 256);
    } else {
        memset(g_masterPalette, 0, 768);
        setScreenEntries(g_masterPalette, 0, 256);
    }
    tVBuffer& front = g.frontBuffer;
    memset(&front, 0, sizeof front);
    front.kind = STDVBUFFER_SYSTEM;
    front.lockCount = 1;
    front.format = f;
    // The buffers point at the module's copy, which outlives the caller's.
    front.palette = g_masterPalette;
    front.pixels = g_pixels[0];
    // The back buffer starts as a copy of the front one, pixels included, and gets a block of its
    // own only in a flipping mode.
    g.backBuffer = front;
    if (separate) g.backBuffer.pixels = g_pixels[1];

    if (!g_driver || !g_driver->openScreen ||
        !g_driver->openScreen(g.device->output, f.width, f.height, format)) {
        freeModePixels();
        return 0;
    }
    // Both flags must be set before the first frame below, because showBuffer refuses to work
    // without them.
    g_screenOpen = 1;
    g.modeSet = 1;

    // Both buffers start cleared, and the screen shows the clear frame.
    memset(g_pixels[0], 0, size);
    if (separate) {
        memset(g_pixels[1], 0, size);
        // Presenting shows one cleared block and makes it the front buffer, leaving the other
        // cleared one for drawing.
        stdDisplay_Present();
    } else {
        showBuffer(&g.frontBuffer);
    }

    rebuildWorkingPalette();
    // Modes narrower than 640 draw the font at its natural size, others at double size.
    g_fontScale = f.width < 640 ? 1 : 2;
    // The right and bottom limits are one past the last pixel, as in stdDisplay_SetClip.
    g.clip = {0, 0, f.width, f.height};
    return 1;
}

int stdDisplay_Present() {
    if (!g.modeSet) return 0;
    // If the frame could not be shown the buffers are not exchanged, so the drawing is still in
    // the back buffer.
    if (!showBuffer(&g.backBuffer)) return 0;
    // A flip: what was drawn is now the front buffer.
    if (g.backBuffer.pixels != g.frontBuffer.pixels) {
        // After the exchange the back buffer holds the frame shown before, not a copy of the new
        // one, so a caller that draws only changes must allow for that. With one shared block
        // there is nothing to exchange.
        uint8_t* shown = g.backBuffer.pixels;
        g.backBuffer.pixels = g.frontBuffer.pixels;
        g.frontBuffer.pixels = shown;
    }
    return 1;
}

// Waits for nothing; the result only tells a full-screen device (0) from a window or no device
// (-1).
int stdDisplay_WaitFlip() {
    return fullscreenDevice() ? 0 : -1;
}

int stdDisplay_WaitVBlank() {
    return fullscreenDevice() ? 0 : -1;
}

// Blanks a full-screen mode and suspends the driver. Gives 0 when done or when no mode is set, -1
// for a window, and 1 when the driver fails to suspend.
int stdDisplay_Deactivate() {
    if (!g.deviceOpen || !g.modeSet) return 0;
    if (!fullscreenDevice()) return -1;
    // Without a back buffer this fill already reaches the screen, since both buffers share the
    // block frontWritten watches.
    stdDisplay_FillVBuffer(&g.backBuffer, 0, nullptr);
    if (g.backBufferFlag) {
        // Shows the blank frame; the flip brings the old picture into the back buffer, so that one
        // is cleared as well.
        stdDisplay_Present();
        stdDisplay_FillVBuffer(&g.backBuffer, 0, nullptr);
    }
    if (g_driver && g_driver->suspend) return g_driver->suspend(1) ? 0 : 1;
    return 0;
}

// Resumes the driver after stdDisplay_Deactivate. The blanked picture is not restored, so the
// caller has to draw again. Unlike there, no open device gives -1.
int stdDisplay_Activate() {
    if (!g.deviceOpen || !fullscreenDevice()) return -1;
    if (!g.modeSet) return 0;
    if (g_driver && g_driver->suspend) return g_driver->suspend(0) ? 0 : 1;
    return 0;
}

// Finds the device that agrees with the wanted description for the longest run of fields, in the
// order of the list below. Ties go to the earlier device, and 0 is given when none agrees on the
// first field.
int stdDisplay_FindDevice(const tDisplayDeviceDesc* wanted) {
    int best = 0, bestRun = 0;
    for (int i = 0; i < g.numDevices; ++i) {
        const tDisplayDeviceDesc& d = g.devices[i].desc;
        const bool agree[5] = {d.has3DDevices == wanted->has3DDevices, d.kind == wanted->kind,
                               d.primary == wanted->primary, d.hardware3D == wanted->hardware3D,
                               d.hasGuid == wanted->hasGuid};
        // Only agreement up to the first difference counts: a device that matches the first two
        // fields and the last two, but not the third, scores 2.
        int run = 0;
        while (run < 5 && agree[run]) ++run;
        if (run == 5) return i;
        if (run > bestRun) {
            best = i;
            bestRun = run;
        }
    }
    return best;
}

// Ranks modes as stdDisplay_FindDevice ranks devices: colour mode, depth, width, height, then
// channel bits. The answer is an index into the given list, and 0 also stands for an empty list or
// for no modes on the device.
int stdDisplay_FindMode(const tDisplayMode* wanted, const tDisplayMode* modes, int count) {
    if (!modes || count <= 0 || g.numModes <= 0) return 0;
    const tColorFormat& w = wanted->format.colorFormat;
    int best = 0, bestRun = 0;
    for (int i = 0; i < count; ++i) {
        const tColorFormat& c = modes[i].format.colorFormat;
        const bool agree[5] = {c.colorMode == w.colorMode, c.bpp == w.bpp,
                               modes[i].format.width == wanted->format.width,
                               modes[i].format.height == wanted->format.height,
                               c.redBits == w.redBits && c.greenBits == w.greenBits &&
                                   c.blueBits == w.blueBits};
        int run = 0;
        while (run < 5 && agree[run]) ++run;
        // For a palettized mode the channel bits say nothing, so agreement on the first four
        // fields is a full match.
        if (run >= 4 && w.colorMode == STDCOLOR_PALETTIZED) return i;
        if (run == 5) return i;
        if (run > bestRun) {
            best = i;
            bestRun = run;
        }
    }
    return best;
}

// Orders by depth, then width, then height, so 640 x 480 with 8 bits comes before 320 x 240 with
// 16. Channel layouts are not compared and give 0.
int stdDisplay_CompareModes(const tDisplayMode* a, const tDisplayMode* b) {
    const tVBufferFormat& x = a->format;
    const tVBufferFormat& y = b->format;
    if (x.colorFormat.bpp != y.colorFormat.bpp)
        return x.colorFormat.bpp < y.colorFormat.bpp ? -1 : 1;
    if (x.width != y.width) return x.width < y.width ? -1 : 1;
    if (x.height != y.height) return x.height < y.height ? -1 : 1;
    return 0;
}

// Draws yellow text into the back buffer with (x, y) as the top left corner. Only the dots are
// written, so the background shows through. Text is cut at the buffer's edges, and a line feed has
// no glyph and draws as a question mark.
int stdDisplay_TextOut(const char* text, int x, int y) {
    if (!g.modeSet || !text) return 0;
    tVBuffer* b = &g.backBuffer;
    const tColorFormat& f = b->format.colorFormat;
    uint32_t yellow;
    // The index is sought among the colours now on the screen. In 16-bit modes red and green are
    // set to full instead: 5-6-5 gives 0xF800 | 0x07E0 = 0xFFE0.
    if (f.colorMode == STDCOLOR_PALETTIZED)
        yellow = stdColor_FindClosest(g_screenPalette, 256, 255.0f, 255.0f, 0.0f);
    else
        yellow = ((255u >> f.redLoss) << f.redShift) | ((255u >> f.greenLoss) << f.greenShift);
    const int scale = g_fontScale;
    int64_t penX = x;
    // At double size the pen moves 12 pixels a character: text at x = 10 puts its second character
    // at 22.
    for (const char* p = text; *p; ++p, penX += kGlyphAdvance * scale) {
        unsigned c = (unsigned char)*p;
        const uint8_t* rows = kGlyphs[(c >= 32 && c <= 126 ? c : '?') - 32];
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                // Bit 4 is the leftmost column, so the mask moves right with col.
                if (!(rows[row] & (0x10 >> col))) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        putPixel(b, penX + col * scale + sx, (int64_t)y + row * scale + sy, yellow);
            }
        // Once the pen has reached the right edge no later character can be seen.
        if (penX >= b->format.width) break;
    }
    frontWritten(b);
    return 1;
}

// Takes the last column and row inside the area and stores limits one past them: 0, 0, 639, 479
// gives the same clip as setting a 640 x 480 mode.
int stdDisplay_SetClip(int left, int top, int right, int bottom) {
    g.clip = {left, top, right + 1, bottom + 1};
    return 1;
}

// Also takes a half-built list, as stdDisplay_BuildDeviceList passes it after a failure: entries
// and their lists may be null, and null itself is ignored.
void stdDisplay_FreeDeviceList(tDisplayEnvironment* env) {
    if (!env) return;
    tHostServices* hs = stdPlatform_pHS;
    if (env->entries) {
        for (int i = 0; i < env->numDevices; ++i) {
            if (env->entries[i].modes) hs->memFree(env->entries[i].modes);
            if (env->entries[i].devices3D) hs->memFree(env->entries[i].devices3D);
        }
        hs->memFree(env->entries);
    }
    hs->memFree(env);
}

// Collects every device with its modes and 3-D devices in one block tree that the caller frees
// with stdDisplay_FreeDeviceList. Gives null when a device is open, a device does not open or
// memory for the list or its modes runs out.
tDisplayEnvironment* stdDisplay_BuildDeviceList() {
    // Each device is opened in turn to read its modes, which a device
    // already open would refuse.
    if (g.deviceOpen) return nullptr;
    tHostServices* hs = stdPlatform_pHS;
    auto* env = static_cast<tDisplayEnvironment*>(hs->memAlloc(sizeof(tDisplayEnvironment)));
    if (!env) return nullptr;
    // Zeroed at once, so that stdDisplay_FreeDeviceList can be called from any of the failure
    // paths below.
    memset(env, 0, sizeof *env);
    if (!stdDisplay_Startup()) {
        stdDisplay_FreeDeviceList(env);
        return nullptr;
    }
    env->entries =
        static_cast<tDisplayEnvEntry*>(hs->memAlloc(sizeof(tDisplayEnvEntry) * g.numDevices));
    if (!env->entries) {
        stdDisplay_FreeDeviceList(env);
        return nullptr;
    }
    // Entries not yet reached hold null pointers, which the freeing function skips.
    memset(env->entries, 0, sizeof(tDisplayEnvEntry) * g.numDevices);
    env->numDevices = g.numDevices;
    for (int i = 0; i < g.numDevices; ++i) {
        tDisplayEnvEntry& e = env->entries[i];
        e.device = g.devices[i];
        if (!stdDisplay_OpenDevice(i)) {
            stdDisplay_FreeDeviceList(env);
            return nullptr;
        }
        // The extra element keeps the request above zero bytes even for a device without modes.
        e.modes = static_cast<tDisplayMode*>(hs->memAlloc(sizeof(tDisplayMode) * (g.numModes + 1)));
        if (!e.modes) {
            // The device has to be closed as well on this path, or the next open would be refused.
            stdDisplay_CloseDevice();
            stdDisplay_FreeDeviceList(env);
            return nullptr;
        }
        memcpy(e.modes, g.modes, sizeof(tDisplayMode) * g.numModes);
        e.numModes = g.numModes;
        // A device whose 3-D layer does not start simply has no 3-D devices:
        // the rest of the list is still good for the settings screen.
        if (g.numModes > 0 && e.device.desc.has3DDevices && std3D_Startup()) {
            int n = std3D_GetNumDevices();
            e.devices3D = static_cast<t3DDevice*>(hs->memAlloc(sizeof(t3DDevice) * n));
            if (e.devices3D) {
                memcpy(e.devices3D, std3D_GetDevices(), sizeof(t3DDevice) * n);
                // The count is set only after the copy, so an entry without memory for the list
                // reports no 3-D devices.
                e.num3DDevices = n;
            }
            std3D_Shutdown();
        }
        stdDisplay_CloseDevice();
    }
    // The list was copied, so it outlives this; the module is left as not started.
    stdDisplay_Shutdown();
    return env;
}

// Chooses the frame layout for a mode. Palettized pixels are expanded to 32 bits, the two 16-bit
// layouts pass through unchanged, and -1 for anything else makes stdDisplay_SetMode refuse the
// mode.
int stdDisplay_FrameFormat(const tColorFormat* format) {
    if (format->colorMode == STDCOLOR_PALETTIZED && format->bpp == 8)
        return STDDISPLAY_FRAME_XRGB8888;
    if (format->colorMode == STDCOLOR_RGB && format->bpp == 16) {
        if (format->redBits == 5 && format->greenBits == 6 && format->blueBits == 5 &&
            format->redShift == 11 && format->greenShift == 5 && format->blueShift == 0)
            return STDDISPLAY_FRAME_RGB565;
        if (format->redBits == 5 && format->greenBits == 5 && format->blueBits == 5 &&
            format->redShift == 10 && format->greenShift == 5 && format->blueShift == 0)
            return STDDISPLAY_FRAME_XRGB1555;
    }
    return -1;
}

// Copies a buffer into a driver's frame, row by row with the frame's own pitch. Gives 0 when the
// pixels are missing, the buffer's depth does not suit the frame format or the format is unknown.
// The palette is used only for 8-bit buffers.
int stdDisplay_ConvertFrame(uint8_t* dst, int32_t dstPitch, int frameFormat, const tVBuffer* src,
                            const uint8_t* palette) {
    const tVBufferFormat& f = src->format;
    if (!dst || !src->pixels) return 0;
    if (frameFormat == STDDISPLAY_FRAME_XRGB8888) {
        if (f.colorFormat.bpp != 8) return 0;
        uint32_t words[256];
        const uint32_t* lut = g_screenWords;
        // Compared by address: for the screen palette the words are already kept up to date by
        // setScreenEntries, while any other palette is turned into words first.
        if (palette != g_screenPalette) {
            for (int i = 0; i < 256; ++i)
                words[i] = 0xFF000000u | (uint32_t)palette[i * 3] << 16 |
                           (uint32_t)palette[i * 3 + 1] << 8 | palette[i * 3 + 2];
            lut = words;
        }
        for (int32_t row = 0; row < f.height; ++row) {
            const uint8_t* s = src->pixels + (int64_t)row * f.strideBytes;
            uint32_t* d = reinterpret_cast<uint32_t*>(dst + (int64_t)row * dstPitch);
            int32_t i = 0;
            // Eight indices a load.
            for (; i + 8 <= f.width; i += 8) {
                uint64_t v;
                // Reads eight pixels at once and takes the low byte as the leftmost, which relies
                // on little-endian byte order.
                memcpy(&v, s + i, 8);
                d[i] = lut[v & 0xFF];
                d[i + 1] = lut[(v >> 8) & 0xFF];
                d[i + 2] = lut[(v >> 16) & 0xFF];
                d[i + 3] = lut[(v >> 24) & 0xFF];
                d[i + 4] = lut[(v >> 32) & 0xFF];
                d[i + 5] = lut[(v >> 40) & 0xFF];
                d[i + 6] = lut[(v >> 48) & 0xFF];
                d[i + 7] = lut[v >> 56];
            }
            // The last pixels of a width that is not a multiple of eight.
            for (; i < f.width; ++i) d[i] = lut[s[i]];
        }
        return 1;
    }
    if (frameFormat == STDDISPLAY_FRAME_RGB565 || frameFormat == STDDISPLAY_FRAME_XRGB1555) {
        if (f.colorFormat.bpp != 16) return 0;
        // When neither side has padding the whole picture is one block; otherwise only the visible
        // part of each row is copied.
        if (dstPitch == f.strideBytes && f.strideBytes == f.width * 2) {
            memcpy(dst, src->pixels, (size_t)f.strideBytes * f.height);
            return 1;
        }
        for (int32_t row = 0; row < f.height; ++row)
            memcpy(dst + (int64_t)row * dstPitch, src->pixels + (int64_t)row * f.strideBytes,
                   (size_t)f.width * 2);
        return 1;
    }
    return 0;
}

// The colours last sent to the screen. They can differ from the working palette, for example after
// stdDisplay_SetBlackPalette.
const uint8_t* stdDisplay_GetScreenPalette() {
    return g_screenPalette;
}
