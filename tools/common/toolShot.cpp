/*
 * Copies a video buffer into a bitmap and writes that as a BMP. An 8-bit buffer is copied as it
 * stands and given the caller's palette, while any other depth first goes through a temporary
 * 24-bit buffer. The bitmap and the temporary buffer are freed here; the caller's buffer and
 * palette are only read.
 */
#include "toolShot.h"

#include <cstring>

#include "General/stdBitmap.h"
#include "General/stdBmp.h"
#include "General/stdColor.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"

namespace {

// The file holds 8-bit pictures with their palette, or 24-bit ones.
tBitmap* shotOf(tVBuffer* buffer, const uint8_t* palette) {
    if (buffer->format.colorFormat.bpp == 8) {
        // The colours the screen shows, which need not be the buffer's own.
        tBitmap* shot = stdBitmap_NewFromVBuffer(buffer, 0, 0);
        if (shot && palette) {
            // The copy may come without a palette, so room is made for 256 entries of 3 bytes, 768
            // in all.
            if (!shot->palette)
                shot->palette = static_cast<uint8_t*>(stdPlatform_pHS->memAlloc(768));
            if (shot->palette) {
                memcpy(shot->palette, palette, 768);
                shot->flags |= STDBITMAP_HAS_PALETTE;
            }
        }
        return shot;
    }
    tVBufferFormat rgb = buffer->format;
    rgb.colorFormat = {STDCOLOR_RGB, 24, 8, 8, 8, 16, 8, 0, 0, 0, 0, 0, 0, 0};
    tVBuffer* wide = stdDisplay_NewVBuffer(&rgb, 0, 0, nullptr);
    if (!wide) return nullptr;
    stdDisplay_LockVBuffer(buffer);
    // Each side steps by its own stride, since row lengths in bytes differ between the two
    // formats.
    for (int y = 0; y < rgb.height; ++y)
        stdColor_ConvertPixels(wide->pixels + (int64_t)y * wide->format.strideBytes,
                               &wide->format.colorFormat,
                               buffer->pixels + (int64_t)y * buffer->format.strideBytes,
                               &buffer->format.colorFormat, rgb.width);
    stdDisplay_UnlockVBuffer(buffer);
    tBitmap* shot = stdBitmap_NewFromVBuffer(wide, 0, 0);
    stdDisplay_FreeVBuffer(wide);
    return shot;
}

} // namespace

int toolShot_Write(const char* path, tVBuffer* buffer, const uint8_t* palette) {
    if (!buffer) return 0;
    tBitmap* shot = shotOf(buffer, palette);
    const int ok = shot && stdBmp_Write(path, shot);
    stdBitmap_Free(shot);
    return ok;
}
