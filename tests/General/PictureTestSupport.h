// Helpers of the picture readers' tests: test pictures that exercise the
// encoders, a palette, and the pixels of a loaded frame.
#pragma once

#include <cstring>
#include <random>
#include <string>

#include <vector>

#include "General/stdImage.h"
#include "TestHost.h"
#include "dgBytes.h"

namespace pictures {

inline const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The frame's rows, `width` pixels of each (the whole row when negative).
inline std::string pixelsOf(const tBitmap* bm, int width = -1) {
    const tVBuffer* b = bm->frames[0];
    int w = width < 0 ? b->format.width : width;
    int bytes = b->format.colorFormat.bpp / 8;
    std::string s;
    for (int y = 0; y < b->format.height; ++y)
        s.append(reinterpret_cast<const char*>(b->pixels) + y * b->format.strideBytes,
                 (size_t)w * bytes);
    return s;
}

// Pictures that exercise the encoders: noise, flat areas, long runs.
inline std::string picture(int w, int h, int kind) {
    std::mt19937 rng((unsigned)(w * 31 + h + kind));
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            switch (kind) {
            case 0:
                s.push_back((char)(rng() % 256));
                break;
            case 1:
                s.push_back((char)((x / 7 + y / 5) % 6 + 0xBE));
                break;
            default:
                s.push_back((char)(x < w / 2 ? 0xC3 : y));
                break;
            }
        }
    return s;
}

inline std::string testPalette() {
    std::string p(768, '\0');
    for (int i = 0; i < 768; ++i) p[i] = (char)(i * 5 + 1);
    return p;
}

// An 8-bit one-frame bitmap of the pixels with the test palette.
inline tBitmap* newPicture(int w, int h, const std::string& px) {
    tBitmap* bm = stdImage_NewBitmap(w, h, &k8, 0, 0, nullptr);
    memcpy(bm->frames[0]->pixels, px.data(), px.size());
    std::string pal = testPalette();
    memcpy(bm->palette, pal.data(), 768);
    return bm;
}

// The bytes the writer makes of a 9 x 7 noise picture at `path`.
inline std::string writtenPicture(int (*write)(const char* name, tBitmap* bitmap),
                                  const std::string& path) {
    tBitmap* bm = newPicture(9, 7, picture(9, 7, 0));
    int ok = write(path.c_str(), bm);
    stdBitmap_Free(bm);
    return ok ? testReadFile(path) : std::string();
}

// A 16-bit field put into a copy of the bytes, little- or big-endian.
inline std::string set16(std::string s, size_t at, uint16_t v, bool big = false) {
    s[at + (big ? 1 : 0)] = (char)(v & 0xFF);
    s[at + (big ? 0 : 1)] = (char)(v >> 8);
    return s;
}

// A broken file of a table, and the check that the loader refuses every one
// with a message through the error sink (each written to `path` in turn).
struct Broken {
    const char* what;
    std::string bytes;
};
using tPictureLoader = tBitmap* (*)(const char* name, int surface, int videoMemory);
inline void expectRefused(const std::string& path, const std::vector<Broken>& cases,
                          tPictureLoader load) {
    for (const Broken& c : cases) {
        testSinks().clear();
        ASSERT_TRUE(dg::writeFile(path, c.bytes));
        tBitmap* got = load(path.c_str(), 0, 0);
        EXPECT_EQ(got, nullptr) << c.what;
        if (got) stdBitmap_Free(got);
        EXPECT_NE(testSinks().error, "") << c.what;
    }
}

} // namespace pictures
