// Materials a test writes with the data writer and loads itself, handed to
// the drawers by name through the material load hook: what sprites, clouds
// and beams load then stays owned by the test and is freed with it.
#pragma once

#include <strings.h>

#include <string>
#include <utility>
#include <vector>

#include "Render/gfxMaterial.h"
#include "dgBytes.h"
#include "dgMat.h"

class TestMaterials {
public:
    explicit TestMaterials(std::string folder) : folder_(std::move(folder)) {
        current() = this;
        previous_ = gfxMaterial_SetLoadHook(hook);
    }
    ~TestMaterials() {
        gfxMaterial_SetLoadHook(previous_);
        current() = nullptr;
        for (auto& [name, material] : shelf_) {
            gfxMaterial_FreeEntry(material);
            delete material;
        }
    }
    TestMaterials(const TestMaterials&) = delete;
    TestMaterials& operator=(const TestMaterials&) = delete;

    // Writes the file, reads it back and shelves it under its name; null
    // when the reader refuses it.
    tMaterial* add(const std::string& name, const dg::MatFile& file) {
        return addBytes(name, dg::matBytes(file));
    }

    // The same for a file's bytes as they stand.
    tMaterial* addBytes(const std::string& name, const std::string& bytes) {
        std::string path = folder_ + "/" + name;
        if (!dg::writeFile(path, bytes)) return nullptr;
        auto* material = new tMaterial;
        if (!gfxMaterial_Parse(path.c_str(), material, 0, 0)) {
            delete material;
            return nullptr;
        }
        shelf_.emplace_back(name, material);
        return material;
    }

    tMaterial* find(const char* name) const {
        for (const auto& [shelved, material] : shelf_)
            if (!strcasecmp(shelved.c_str(), name)) return material;
        return nullptr;
    }

    // An 8-bit texture of one value, or of `key` in a checkerboard over it.
    static dg::MatTexture flatTexture(uint32_t w, uint32_t h, uint8_t value, int key = -1) {
        dg::MatTexture t;
        t.width = w;
        t.height = h;
        std::string px;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                px.push_back((char)(key >= 0 && (x + y) % 2 ? key : value));
        t.levels = {px};
        if (key >= 0) {
            t.flags = 1;
            t.colorKey = (uint32_t)key;
        }
        return t;
    }

private:
    static TestMaterials*& current() {
        static TestMaterials* shelf = nullptr;
        return shelf;
    }
    static tMaterial* hook(const char* name, int, int) {
        return current() ? current()->find(name) : nullptr;
    }

    std::string folder_;
    tMaterialLoadHook previous_ = nullptr;
    std::vector<std::pair<std::string, tMaterial*>> shelf_;
};
