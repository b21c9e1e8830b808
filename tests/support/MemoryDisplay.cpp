/*
 * Implements the display driver on plain memory: opening a screen sizes a frame, locking hands out
 * its bytes, and presenting copies it to the picture that `pixel` reads. The driver's functions
 * carry no context, so they all work on the one record given to memoryDisplay_Install, which must
 * stay alive while installed.
 */
#include "MemoryDisplay.h"

#include <cstdio>
#include <cstring>

namespace {

MemoryDisplay* g_md = nullptr;

int bytesPerPixel(int format) {
    return format == STDDISPLAY_FRAME_XRGB8888 ? 4 : 2;
}

const tDisplayDriver kDriver = {
    .getNumOutputs = []() { return (int)g_md->outputs.size(); },
    .getOutput =
        [](int index, tDisplayOutput* out) {
            if (index < 0 || index >= (int)g_md->outputs.size()) return 0;
            *out = g_md->outputs[index];
            return 1;
        },
    .openScreen =
        [](int output, int width, int height, int format) {
            if (g_md->failOpen) return 0;
            g_md->open = 1;
            g_md->output = output;
            g_md->width = width;
            g_md->height = height;
            g_md->format = format;
            // A negative output number means a window, any other a full screen on that output.
            g_md->fullscreen = output >= 0;
            // For example, a 16-bit screen 640 wide has a pitch of 1288 bytes, not 1280, so a
            // drawer has to step rows by the pitch.
            g_md->pitch = width * bytesPerPixel(format) + 8; // rows padded, as a texture's may be
            g_md->frame.assign((size_t)g_md->pitch * height, 0xCD);
            // Until the first present on the new screen, `pixel` has nothing to read and returns
            // 0xDEAD.
            g_md->shown.clear();
            ++g_md->opens;
            return 1;
        },
    .closeScreen =
        []() {
            g_md->open = 0;
            ++g_md->closes;
        },
    .leaveFullscreen =
        []() {
            g_md->fullscreen = 0;
            ++g_md->leaves;
        },
    .lockFrame =
        [](uint8_t** pixels, int32_t* pitch) {
            if (!g_md->open) return 0;
            *pixels = g_md->frame.data();
            *pitch = g_md->pitch;
            return 1;
        },
    .presentFrame =
        []() {
            // A copy, so drawing into the frame afterwards does not change what counts as shown.
            g_md->shown = g_md->frame;
            ++g_md->presents;
            return 1;
        },
    .suspend =
        [](int suspended) {
            g_md->suspended = suspended;
            return 1;
        },
    .waitIdle =
        []() {
            ++g_md->waits;
            return 1;
        },
};

} // namespace

// Returns 0xDEAD outside the screen or before a present. Channels of 16-bit layouts are shifted up
// with their low bits left zero, so white in 565 (0xFFFF) reads as 0xF8FCF8, not 0xFFFFFF.
uint32_t MemoryDisplay::pixel(int x, int y) const {
    if (shown.empty() || x < 0 || y < 0 || x >= width || y >= height) return 0xDEAD;
    const uint8_t* p = shown.data() + (size_t)y * pitch + (size_t)x * bytesPerPixel(format);
    if (format == STDDISPLAY_FRAME_XRGB8888) {
        uint32_t v;
        memcpy(&v, p, 4);
        return v & 0xFFFFFF;
    }
    uint16_t v;
    memcpy(&v, p, 2);
    uint32_t r, g, b;
    if (format == STDDISPLAY_FRAME_RGB565) {
        r = (v >> 11) << 3;
        g = ((v >> 5) & 63) << 2;
        b = (v & 31) << 3;
    } else {
        r = ((v >> 10) & 31) << 3;
        g = ((v >> 5) & 31) << 3;
        b = (v & 31) << 3;
    }
    return r << 16 | g << 8 | b;
}

void memoryDisplay_Install(MemoryDisplay* display) {
    g_md = display;
    stdDisplay_SetDriver(display ? &kDriver : nullptr);
}

tDisplayOutput memoryDisplay_Output(const char* name, std::vector<std::pair<int, int>> sizes,
                                    int hardware3D) {
    tDisplayOutput out;
    memset(&out, 0, sizeof out);
    snprintf(out.name, sizeof out.name, "%s", name);
    out.hardware3D = hardware3D;
    out.videoMemory = 8 << 20;
    for (auto [w, h] : sizes) {
        // Sizes beyond the table's capacity are dropped.
        if (out.numSizes >= STDDISPLAY_MAX_MODES) break;
        out.sizes[out.numSizes][0] = w;
        out.sizes[out.numSizes][1] = h;
        ++out.numSizes;
    }
    return out;
}
