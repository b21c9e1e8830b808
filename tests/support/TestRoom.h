// A test suite over the reference room: its files written and loaded once
// for all the suite's tests, in a folder of the process's own (the suites'
// tests may run side by side); every test lit no darker than the ambient
// light, at the mip levels distance picks. Header-only.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "RoomScene.h"
#include "TestCanvas.h"
#include "TestHost.h"
#include "TestPng.h"

class TestRoomSuite : public HostTest {
protected:
    static void SetUpTestSuite() {
        testHostInstall();
        dir_ = testPictureDir() + "/room-data-" + std::to_string(getpid());
        data_ = new RoomData(dir_);
    }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void SetUp() override {
        HostTest::SetUp();
        gfxRender_options.options = RENDER_OPT_MINLIGHT;
        gfxCamera_SetMipScale(1.0f);
    }

    // Writes the canvas as PNG into the pictures folder; 16-bit pictures
    // are shown through the palette index each pixel came from.
    static void savePicture(TestCanvas& canvas, RoomData& data, const std::string& name) {
        std::string path = testPictureDir() + "/" + name + ".png";
        std::vector<uint8_t> img(canvas.width() * canvas.height());
        const tColormap* cm = data.colormap();
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                uint32_t p = canvas.pixel(x, y);
                if (canvas.bpp() == 16) p = cm->indexTable16 ? cm->indexTable16[p] : p & 0xFF;
                img[y * canvas.width() + x] = (uint8_t)p;
            }
        testWritePng8(path, img.data(), canvas.width(), canvas.height(), canvas.width(),
                      data.palette(), 2);
        printf("picture: %s\n", path.c_str());
    }

    static inline RoomData* data_ = nullptr;
    static inline std::string dir_;

private:
    TestRenderOptions options_;
};
