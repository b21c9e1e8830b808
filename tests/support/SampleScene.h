// The stage of the end-to-end drawing tests: the real rasterizers registered
// in the draw list, the renderer opened for software, the sample colormap
// current and chosen sample materials behind the material load hook. A test
// draws into a TestCanvas, takes the picture's CRC, and has it written as
// PNG when it changes (or always, with ORVANE_SAVE_PICTURES set).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Raster/rastEntries.h"
#include "Render/gfxCamera.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxRender.h"
#include "TestCanvas.h"
#include "TestHost.h"
#include "TestMaterials.h"
#include "TestPng.h"
#include "dgSample.h"

class SampleSceneTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        saved = gfxRender_options;
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        gfxRender_Close();
        gfxRender_Open(0);
        materials = std::make_unique<TestMaterials>(tempDir());
        dg::SampleFile cmp = dg::sampleColormap();
        writeFile("sample.cmp", cmp.bytes);
        ASSERT_EQ(gfxColormap_Load(tempPath("sample.cmp").c_str(), &colormap), 1);
        gfxColormap_pPalColormap = nullptr;
        gfxColormap_SetCurrent(&colormap);
        gfxCamera_SetMipScale(1.0f);
    }
    void TearDown() override {
        gfxDrawList_Reset();
        gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
        gfxColormap_FreeEntry(&colormap);
        materials.reset();
        gfxRender_Close();
        gfxDrawList_SetRasterEntries(nullptr);
        gfxRender_options = saved;
        HostTest::TearDown();
    }

    // Shelves the sample materials of these file names.
    void addSampleMaterials(const std::vector<std::string>& names) {
        for (const dg::SampleFile& f : dg::sampleMaterials()) {
            std::string name = f.path.substr(f.path.rfind('/') + 1);
            for (const std::string& wanted : names)
                if (name == wanted) {
                    ASSERT_NE(materials->addBytes(name, f.bytes), nullptr) << name;
                }
        }
    }

    // The picture's CRC once its guard bands are checked; written as PNG
    // when the CRC is not the one expected.
    uint32_t picture(TestCanvas& canvas, const std::string& name, uint32_t expected) {
        EXPECT_TRUE(canvas.guardsIntact()) << name;
        std::vector<uint8_t> img = canvas.image8();
        uint32_t crc = testCrc32(img.data(), img.size());
        if (crc != expected || getenv("ORVANE_SAVE_PICTURES"))
            testWritePng8(testPictureDir() + "/" + name + ".png", img.data(), canvas.width(),
                          canvas.height(), canvas.width(), colormap.palette, 2);
        return crc;
    }

    static tMatrix34 placed(float x, float y, float z, float pitch, float yaw, float roll) {
        tMatrix34 m;
        const tVector3 angles = {pitch, yaw, roll}, pos = {x, y, z};
        gfxMatrix_BuildAnglesPos(&m, &angles, &pos);
        return m;
    }

    tRenderOptions saved;
    std::unique_ptr<TestMaterials> materials;
    tColormap colormap;
};
