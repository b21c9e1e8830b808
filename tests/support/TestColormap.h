// Colormaps whose tables tell a test which row and colour a rasterizer
// looked up: by default light row r maps index c to r (8-bit) and the 16-bit
// colour table holds r << 8 | c. Header-only.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Render/gfxColormap.h"

class TestColormap {
public:
    explicit TestColormap(bool with16 = true) {
        memset(&cm_, 0, sizeof cm_);
        strcpy(cm_.name, "test.cmp");
        light_.assign(64 * 256 + 256, 0);
        cm_.lightBlock = light_.data();
        uintptr_t at = ((uintptr_t)light_.data() + 255) & ~(uintptr_t)255;
        cm_.lightTable = (uint8_t*)at;
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 256; ++c) cm_.lightTable[r * 256 + c] = (uint8_t)r;
        if (with16) {
            color16_.resize(64 * 256);
            for (int r = 0; r < 64; ++r)
                for (int c = 0; c < 256; ++c) color16_[r * 256 + c] = (uint16_t)(r << 8 | c);
            cm_.colorTable16 = color16_.data();
            cm_.flags = COLORMAP_16BIT;
        }
        for (int i = 0; i < 256; ++i) cm_.palette[3 * i] = cm_.palette[3 * i + 1] = (uint8_t)i;
    }
    TestColormap(const TestColormap&) = delete;
    TestColormap& operator=(const TestColormap&) = delete;

    // Light rows that keep the colour: row r maps c to c (every row alike).
    void identityLight() {
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 256; ++c) cm_.lightTable[r * 256 + c] = (uint8_t)c;
    }

    tColormap* get() { return &cm_; }

private:
    tColormap cm_;
    std::vector<uint8_t> light_;
    std::vector<uint16_t> color16_;
};
