// Lines and circles drawn straight into a canvas's video buffer, without the
// draw list, in the buffer's own pixel format (8-bit index or 16-bit value),
// with a 32-bit dash pattern whose bit 31 comes first; and world points,
// lines and circles projected through the current camera and drawn the same
// way. A pattern of all ones draws a solid line.
//
// Nothing here writes outside the video buffer, whatever the coordinates:
// an end on a view edge can project one pixel past the buffer.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tCanvas;
struct tScreenPoint;

// A 4-connected line from (x1, y1) to (x2, y2), not clipped to the canvas's
// clip rectangle (only kept inside its buffer).
void gfxPrimitive_DrawLine(const tCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           uint32_t color, uint32_t pattern);
// The line cut to the clip rectangle; 0 when none of it is inside.
int gfxPrimitive_DrawClippedLine(const tCanvas* canvas, int32_t x1, int32_t y1, int32_t x2,
                                 int32_t y2, uint32_t color, uint32_t pattern);
// Clipped segments through the points at angles 0, step, 2 step, ... up to
// 360 degrees, clockwise on screen from the rightmost point. Nothing for a
// circle wholly outside the clip rectangle, or a step that is not a number,
// not above 0, above 360, or too fine to finish (more than 65536 segments).
void gfxPrimitive_DrawCircle(const tCanvas* canvas, int32_t cx, int32_t cy, float radius,
                             float step, uint32_t color, uint32_t pattern);
// Four clipped lines: top, right, left, bottom. The last line's result.
int gfxPrimitive_DrawRect(const tCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          uint32_t color, uint32_t pattern);
// Three clipped lines round the triangle. The last line's result.
int gfxPrimitive_DrawTriangle(const tCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              int32_t x3, int32_t y3, uint32_t color, uint32_t pattern);

// The world point in canvas pixels (truncated towards zero) and its depth
// through the current camera; 0 when it is outside the view (or there is no
// camera). `out` may be null.
int gfxPrimitive_ProjectPoint(const tVector3* point, tScreenPoint* out);
// The same, then the pixel written into the current camera's canvas.
int gfxPrimitive_DrawProjectedPoint(const tVector3* point, tScreenPoint* out, uint32_t color);
// The world segment clipped to the view, projected and drawn; the flags (may
// be null) are set to 1 for an end the clip moved. 0 when nothing is left.
int gfxPrimitive_DrawProjectedLine(const tVector3* a, const tVector3* b, tScreenPoint* outA,
                                   tScreenPoint* outB, int* movedA, int* movedB, uint32_t color,
                                   uint32_t pattern);
// The outline a sphere makes on screen, drawn when its centre lies in front
// of the camera.
void gfxPrimitive_DrawProjectedCircle(const tVector3* center, float radius, float step,
                                      uint32_t color, uint32_t pattern);
