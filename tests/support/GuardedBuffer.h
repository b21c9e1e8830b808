// A memory video buffer framed by guard bytes: rows above and below and
// columns past the right edge (inside the stride) hold a known value, so a
// test can tell that a drawer never wrote outside the buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "General/stdDisplay.h"

class GuardedBuffer {
public:
    static constexpr int kGuardRows = 4;
    static constexpr int kGuardColumns = 8;
    static constexpr uint8_t kGuard = 0xA5;

    GuardedBuffer(int width, int height, int bpp) {
        memset(&buffer, 0, sizeof buffer);
        const int bytesPerPixel = bpp / 8;
        tVBufferFormat& f = buffer.format;
        f.width = width;
        f.height = height;
        f.stridePixels = width + kGuardColumns;
        f.strideBytes = f.stridePixels * bytesPerPixel;
        f.size = f.strideBytes * height;
        f.colorFormat.bpp = bpp;
        f.colorFormat.colorMode = bpp == 8 ? STDCOLOR_PALETTIZED : STDCOLOR_RGB;
        if (bpp == 16) {
            f.colorFormat.redBits = 5, f.colorFormat.greenBits = 6, f.colorFormat.blueBits = 5;
            f.colorFormat.redShift = 11, f.colorFormat.greenShift = 5;
            f.colorFormat.redLoss = 3, f.colorFormat.greenLoss = 2, f.colorFormat.blueLoss = 3;
        }
        buffer.lockCount = 1;
        memory.assign((size_t)f.strideBytes * (height + 2 * kGuardRows), kGuard);
        buffer.pixels = memory.data() + (size_t)f.strideBytes * kGuardRows;
        clear(0);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // Sets every pixel inside the buffer, leaving the guards.
    void clear(uint8_t byte) {
        const tVBufferFormat& f = buffer.format;
        for (int y = 0; y < f.height; ++y)
            memset(buffer.pixels + (size_t)y * f.strideBytes, byte,
                   (size_t)f.width * (f.colorFormat.bpp / 8));
    }

    // True while every guard byte holds its value.
    bool guardsIntact() const {
        const tVBufferFormat& f = buffer.format;
        const int bytesPerPixel = f.colorFormat.bpp / 8;
        for (size_t i = 0; i < memory.size(); ++i) {
            long row = (long)(i / f.strideBytes) - kGuardRows;
            long column = (long)(i % f.strideBytes) / bytesPerPixel;
            bool inside = row >= 0 && row < f.height && column < f.width;
            if (!inside && memory[i] != kGuard) return false;
        }
        return true;
    }

    uint32_t pixel(int x, int y) const {
        const tVBufferFormat& f = buffer.format;
        const uint8_t* row = buffer.pixels + (size_t)y * f.strideBytes;
        if (f.colorFormat.bpp == 16) return (uint32_t)row[2 * x] | (uint32_t)row[2 * x + 1] << 8;
        return row[x];
    }

    // The number of pixels holding other than the value.
    int countNot(uint32_t value) const {
        int n = 0;
        for (int y = 0; y < buffer.format.height; ++y)
            for (int x = 0; x < buffer.format.width; ++x) n += pixel(x, y) != value;
        return n;
    }

    tVBuffer buffer;

private:
    std::vector<uint8_t> memory;
};
