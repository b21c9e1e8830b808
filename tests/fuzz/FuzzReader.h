// A reader of a fuzz input's fields: little-endian values taken in order,
// 0 once the input runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct FuzzReader {
    const uint8_t* p;
    size_t left;
    bool take(void* out, size_t n) {
        if (left < n) return false;
        memcpy(out, p, n);
        p += n, left -= n;
        return true;
    }
    uint8_t u8() {
        uint8_t v = 0;
        take(&v, 1);
        return v;
    }
    float f32() {
        float v = 0;
        take(&v, 4);
        return v;
    }
    uint32_t u32() {
        uint32_t v = 0;
        take(&v, 4);
        return v;
    }
};
