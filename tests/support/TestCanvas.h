// A drawing target for rasterizer tests: a colour buffer of 8 or 16 bits and
// an optional 16-bit depth buffer, each inside a guard band that no drawing
// may touch, made the current camera's canvas. Header-only, so that the
// benchmarks and the 3-D device tests can use it too.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "General/stdDisplay.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxRender.h"

class TestCanvas {
public:
    static constexpr int kGuard = 8; // pixels and rows round each buffer
    static constexpr uint8_t kGuardByte = 0xA5;

    // depthShift < 0: no depth buffer.
    TestCanvas(int width, int height, int bpp, int depthShift = 6)
        : width_(width), height_(height), bpp_(bpp) {
        int bytes = bpp / 8;
        colorStride_ = (width + 2 * kGuard) * bytes;
        color_.assign((size_t)colorStride_ * (height + 2 * kGuard), kGuardByte);
        setupBuffer(&vb_, color_.data() + (size_t)kGuard * colorStride_ + kGuard * bytes, width,
                    height, colorStride_, bpp);
        uint8_t* depth = nullptr;
        if (depthShift >= 0) {
            depthStride_ = (width + 2 * kGuard) * 2;
            depth_.assign((size_t)depthStride_ * (height + 2 * kGuard), kGuardByte);
            depth = depth_.data() + (size_t)kGuard * depthStride_ + kGuard * 2;
            setupBuffer(&zb_, depth, width, height, depthStride_, 16);
        }
        memset(&canvas_, 0, sizeof canvas_);
        canvas_.vbuffer = &vb_;
        canvas_.zbuffer = depth ? &zb_ : nullptr;
        canvas_.depthShift = depthShift < 0 ? 6 : depthShift;
        setClip(0, 0, width - 1, height - 1);
        memset(&frustum_, 0, sizeof frustum_);
        memset(&camera_, 0, sizeof camera_);
        camera_.canvas = &canvas_;
        camera_.frustum = &frustum_;
        camera_.aspect = 1.0f;
        camera_.projScale = 1.0f;
        camera_.projectType = PROJECT_PERSPECTIVE;
        camera_.project = gfxCamera_PerspProject;
        camera_.projectList = gfxCamera_PerspProjectList;
        clear(0, 0);
        makeCurrent();
    }
    ~TestCanvas() {
        if (gfxCamera_pCurCamera == &camera_) gfxCamera_pCurCamera = nullptr;
    }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;

    void makeCurrent() { gfxCamera_pCurCamera = &camera_; }
    void setClip(int x1, int y1, int x2, int y2) {
        canvas_.x1 = x1, canvas_.y1 = y1, canvas_.x2 = x2, canvas_.y2 = y2;
        canvas_.centerX = (float)x1 + (float)(x2 - x1 + 1) * 0.5f;
        canvas_.centerY = (float)y1 + (float)(y2 - y1 + 1) * 0.5f;
    }
    // A perspective view of the horizontal field of view over the canvas.
    void setView(float fov, float nearDist) {
        camera_.fov = fov;
        frustum_.nearDist = nearDist;
        frustum_.farDist = 1e9f;
        gfxCamera_BuildFrustum(&camera_);
    }

    // Every pixel and depth inside the buffers.
    void clear(uint32_t color, uint16_t depth) {
        for (int y = 0; y < height_; ++y) {
            if (bpp_ != 8 && bpp_ != 16)
                memset(pixel8(0, y), (int)color, (size_t)width_ * bpp_ / 8);
            for (int x = 0; x < width_; ++x) {
                if (bpp_ == 8) *pixel8(x, y) = (uint8_t)color;
                if (bpp_ == 16) *pixel16(x, y) = (uint16_t)color;
                if (!depth_.empty()) *depthAt(x, y) = depth;
            }
        }
    }

    uint8_t* pixel8(int x, int y) { return vb_.pixels + (size_t)y * colorStride_ + x * (bpp_ / 8); }
    uint16_t* pixel16(int x, int y) {
        return (uint16_t*)(vb_.pixels + (size_t)y * colorStride_) + x;
    }
    uint32_t pixel(int x, int y) { return bpp_ == 8 ? *pixel8(x, y) : *pixel16(x, y); }
    uint16_t* depthAt(int x, int y) {
        return (uint16_t*)(zb_.pixels + (size_t)y * depthStride_) + x;
    }

    // Nothing outside the buffers was written.
    bool guardsIntact() const {
        return bandIntact(color_, colorStride_, bpp_ / 8) &&
               (depth_.empty() || bandIntact(depth_, depthStride_, 2));
    }

    // The 8-bit pixels packed row by row (16-bit: the low bytes).
    std::vector<uint8_t> image8() {
        std::vector<uint8_t> out;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) out.push_back((uint8_t)pixel(x, y));
        return out;
    }
    std::vector<uint8_t> rawColor() {
        std::vector<uint8_t> out;
        for (int y = 0; y < height_; ++y)
            out.insert(out.end(), vb_.pixels + (size_t)y * colorStride_,
                       vb_.pixels + (size_t)y * colorStride_ + width_ * (bpp_ / 8));
        return out;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    int bpp() const { return bpp_; }
    tCanvas* canvas() { return &canvas_; }
    tCamera* camera() { return &camera_; }
    tVBuffer* vbuffer() { return &vb_; }
    tVBuffer* zbuffer() { return &zb_; }

private:
    static void setupBuffer(tVBuffer* b, uint8_t* pixels, int w, int h, int stride, int bpp) {
        memset(b, 0, sizeof *b);
        b->lockCount = 1;
        b->format.width = w;
        b->format.height = h;
        b->format.strideBytes = stride;
        b->format.stridePixels = stride / (bpp / 8);
        b->format.size = stride * h;
        b->format.colorFormat.colorMode = bpp == 8 ? STDCOLOR_PALETTIZED : STDCOLOR_RGB;
        b->format.colorFormat.bpp = bpp;
        b->pixels = pixels;
    }
    bool bandIntact(const std::vector<uint8_t>& buf, int stride, int bytes) const {
        for (size_t i = 0; i < buf.size(); ++i) {
            int y = (int)(i / stride), xb = (int)(i % stride);
            bool inside = y >= kGuard && y < kGuard + height_ && xb >= kGuard * bytes &&
                          xb < (kGuard + width_) * bytes;
            if (!inside && buf[i] != kGuardByte) return false;
        }
        return true;
    }

    int width_, height_, bpp_;
    int colorStride_ = 0, depthStride_ = 0;
    std::vector<uint8_t> color_, depth_;
    tVBuffer vb_{}, zb_{};
    tCanvas canvas_;
    tFrustum frustum_;
    tCamera camera_;
};

// The render options a rasterizer test starts from (every mode drawn, the
// span buffer's z mode, no option bits, mip level 0 everywhere), and back to
// what they were when it ends.
class TestRenderOptions {
public:
    TestRenderOptions() {
        gfxRender_options.options = 0;
        gfxRender_options.maxGeometryMode = 5;
        gfxRender_options.maxLightingMode = 5;
        gfxRender_options.maxTextureMode = 3;
        gfxRender_options.zMode = RENDER_ZMODE_WRITE;
        gfxCamera_SetMipScale(0.0f);
    }
    ~TestRenderOptions() {
        gfxRender_options = saved_;
        gfxCamera_SetMipScale(0.0f);
    }
    TestRenderOptions(const TestRenderOptions&) = delete;
    TestRenderOptions& operator=(const TestRenderOptions&) = delete;

private:
    tRenderOptions saved_ = gfxRender_options;
};
