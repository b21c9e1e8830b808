// A rasterizer entry-point record for tests of the draw list and its
// drawers: every filler of both sets records the polygon it was handed (its
// fields and vertices as they were then), the cel and the light value, and
// the span buffer and table entries count their calls.
#pragma once

#include <utility>
#include <vector>

#include "Render/gfxDrawList.h"

struct RecordedPoly {
    int set;  // 0 without depth buffer, 1 with it, 2 the span buffer
    int slot; // FILLER_*, or -1 for the span buffer
    tDrawPoly poly;
    std::vector<tVector3> vertices;
    std::vector<tVector2> texVertices;
    std::vector<float> intensities;
    tMaterialCel* cel;
    float light;
};

class RecordingRaster {
public:
    RecordingRaster() {
        fill(std::make_index_sequence<FILLER_COUNT>());
        entries.tablesStartup = [] { ++current()->tablesStartups; };
        entries.spanBufferStartup = [] { return ++current()->spanStartups, 1; };
        entries.spanBufferResetCount = [] { ++current()->spanResets; };
        entries.spanBufferBeginFlush = [] { ++current()->spanBegins; };
        entries.spanBufferFlush = [](tDrawPoly* polys, uint32_t count) {
            for (uint32_t i = 0; i < count; ++i) current()->record(2, -1, &polys[i], nullptr, 0);
        };
        current() = this;
        gfxDrawList_SetRasterEntries(&entries);
    }
    ~RecordingRaster() {
        gfxDrawList_SetRasterEntries(nullptr);
        current() = nullptr;
    }
    RecordingRaster(const RecordingRaster&) = delete;
    RecordingRaster& operator=(const RecordingRaster&) = delete;

    tRasterEntries entries = {};
    std::vector<RecordedPoly> calls;
    int tablesStartups = 0, spanStartups = 0, spanResets = 0, spanBegins = 0;

private:
    static RecordingRaster*& current() {
        static RecordingRaster* raster = nullptr;
        return raster;
    }
    void record(int set, int slot, tDrawPoly* poly, tMaterialCel* cel, float light) {
        RecordedPoly r{set, slot, *poly, {}, {}, {}, cel, light};
        r.vertices.assign(poly->vertices, poly->vertices + poly->numVertices);
        r.texVertices.assign(poly->texVertices, poly->texVertices + poly->numVertices);
        r.intensities.assign(poly->intensities, poly->intensities + poly->numVertices);
        calls.push_back(std::move(r));
    }
    template <int kSet, int kSlot>
    static void filler(tDrawPoly* poly, tMaterialCel* cel, float light) {
        current()->record(kSet, kSlot, poly, cel, light);
    }
    template <size_t... kSlots> void fill(std::index_sequence<kSlots...>) {
        ((entries.direct[kSlots] = filler<0, (int)kSlots>), ...);
        ((entries.zbuffer[kSlots] = filler<1, (int)kSlots>), ...);
    }
};
