/*
 * Fills the record that tells cameras where on a colour buffer to draw. The clip rectangle is
 * settled first because the centre is derived from it.
 */
#include "Render/gfxCanvas.h"

#include "General/stdDisplay.h"
#include "General/stdPlatform.h"

tCanvas* gfxCanvas_New(uint32_t flags, tVBuffer* vbuffer, tVBuffer* zbuffer, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, int32_t depthShift) {
    auto* canvas = static_cast<tCanvas*>(stdPlatform_pHS->memAlloc(sizeof(tCanvas)));
    if (!canvas) return nullptr;
    gfxCanvas_Init(canvas, flags, vbuffer, zbuffer, x1, y1, x2, y2, depthShift);
    return canvas;
}

int gfxCanvas_Init(tCanvas* canvas, uint32_t flags, tVBuffer* vbuffer, tVBuffer* zbuffer,
                   int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t depthShift) {
    canvas->flags = flags;
    canvas->vbuffer = vbuffer;
    canvas->zbuffer = zbuffer;
    canvas->depthShift = depthShift;
    if (flags & CANVAS_FLAG_CLIPRECT) {
        canvas->x1 = x1;
        canvas->y1 = y1;
        canvas->x2 = x2;
        canvas->y2 = y2;
    } else {
        canvas->x1 = 0;
        canvas->y1 = 0;
        // Inclusive corners, hence the minus one. The colour buffer is read here, so it may be
        // null only when the rectangle is given.
        canvas->x2 = vbuffer->format.width - 1;
        canvas->y2 = vbuffer->format.height - 1;
    }
    // Corners 100 and 299 span 200 pixels and put the centre at 200.
    canvas->centerX = (float)canvas->x1 + (float)(canvas->x2 - canvas->x1 + 1) * 0.5f;
    canvas->centerY = (float)canvas->y1 + (float)(canvas->y2 - canvas->y1 + 1) * 0.5f;
    return 1;
}

void gfxCanvas_Free(tCanvas* canvas) {
    if (canvas) stdPlatform_pHS->memFree(canvas);
}

void gfxCanvas_FreeEntry(tCanvas*) {}
