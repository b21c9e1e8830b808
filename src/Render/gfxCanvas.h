// The drawing target the cameras project onto: a colour buffer, an optional
// depth buffer and the clip rectangle. The buffers belong to the display
// layer; freeing a canvas frees only the record.
#pragma once

#include <cstdint>

struct tVBuffer;

enum {
    CANVAS_FLAG_CLIPRECT = 0x1, // the clip rectangle was given explicitly
    CANVAS_FLAG_ZBUFFER = 0x2,  // the depth buffer is cleared at frame begin
};

struct tCanvas {
    uint32_t flags;
    tVBuffer* vbuffer; // not owned
    float centerX;     // x1 + (x2 - x1 + 1) * 0.5
    float centerY;     // y1 + (y2 - y1 + 1) * 0.5
    tVBuffer* zbuffer; // 16-bit depth, may be null; not owned
    int32_t depthShift;
    // Clip rectangle in pixels, both corners inclusive.
    int32_t x1, y1, x2, y2;
};

// Allocates a canvas and fills it as Init does; null when memory runs out.
tCanvas* gfxCanvas_New(uint32_t flags, tVBuffer* vbuffer, tVBuffer* zbuffer, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, int32_t depthShift);
// Without CANVAS_FLAG_CLIPRECT the clip rectangle is the whole colour
// buffer and the corners given are ignored. 1.
int gfxCanvas_Init(tCanvas* canvas, uint32_t flags, tVBuffer* vbuffer, tVBuffer* zbuffer,
                   int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t depthShift);
// Null: nothing.
void gfxCanvas_Free(tCanvas* canvas);
// The record owns nothing; kept for symmetry with the other records.
void gfxCanvas_FreeEntry(tCanvas* canvas);
