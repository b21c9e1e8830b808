// The drawing target the cameras project onto: a colour buffer, an optional
// depth buffer and the clip rectangle. Only the record lives here so far; the
// buffers belong to the display layer.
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
