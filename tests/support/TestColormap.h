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

    // A translucency table T[s][d] = f(s, d), 256-byte aligned.
    template <class F> void setTrans(F f) {
        trans_.assign(256 * 256 + 256, 0);
        cm_.transBlock = trans_.data();
        uintptr_t at = ((uintptr_t)trans_.data() + 255) & ~(uintptr_t)255;
        cm_.transTable = (uint8_t*)at;
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) cm_.transTable[s * 256 + d] = (uint8_t)f(s, d);
        cm_.flags |= COLORMAP_TRANSLUCENT;
    }
    // A 16-bit-to-index table I[D] = f(D).
    template <class F> void setIndex16(F f) {
        index16_.resize(65536);
        for (int d = 0; d < 65536; ++d) index16_[d] = (uint8_t)f(d);
        cm_.indexTable16 = index16_.data();
    }
    // Light row r maps c to f(r, c).
    template <class F> void setLight(F f) {
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 256; ++c) cm_.lightTable[r * 256 + c] = (uint8_t)f(r, c);
    }

    tColormap* get() { return &cm_; }

private:
    tColormap cm_;
    std::vector<uint8_t> light_;
    std::vector<uint16_t> color16_;
    std::vector<uint8_t> trans_, index16_;
};

// The palette colormap (whose translucency table every translucent filler
// blends through) set for the life of the object, and back after.
class TestPalette {
public:
    explicit TestPalette(tColormap* cm) : saved_(gfxColormap_pPalColormap) {
        gfxColormap_pPalColormap = cm;
    }
    ~TestPalette() { gfxColormap_pPalColormap = saved_; }
    TestPalette(const TestPalette&) = delete;
    TestPalette& operator=(const TestPalette&) = delete;

private:
    tColormap* saved_;
};
