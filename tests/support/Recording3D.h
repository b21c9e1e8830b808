// A 3-D back end for tests that records every batch, state change, upload
// and release, with the devices and texture formats a test gives it.
#pragma once

#include <cstdint>
#include <vector>

#include "General/std3D.h"

struct Recording3D {
    struct Batch {
        std::vector<t3DVertex> vertices;
        std::vector<t3DInstruction> instructions;
        std::vector<t3DStatePair> pairs;
        std::vector<uint16_t> triangles;
        int scene; // the scene it was drawn in, 0 outside one
    };
    struct Upload {
        int format;
        int width, height;
        std::vector<uint16_t> texels;
        int32_t colorKey;
        uint32_t texture;
    };

    std::vector<t3DDevice> devices;
    std::vector<t3DTextureFormat> formats;
    int failStartup = 0;
    int outOfMemory = 0; // uploads still to refuse as out of memory

    int open = 0, width = 0, height = 0, zBuffer = 0;
    int scenes = 0, inScene = 0;
    std::vector<Batch> batches;
    std::vector<Upload> uploads;
    std::vector<uint32_t> releases;
    std::vector<uint32_t> live; // textures made and not released
    std::vector<std::pair<tRect, uint32_t>> depthClears;
    uint32_t nextTexture = 100;

    // Every state pair of every batch since the last clear, in order.
    std::vector<t3DStatePair> allPairs() const;
    // The last value a batch gave the state, or -1.
    int64_t lastState(uint32_t state) const;

    // A triangle as drawn: its vertices, and the per-triangle state bits
    // (STD3D_MONO_OFF, _ALPHA_BLEND, _ALPHA_MODULATE, _Z_TEST, _Z_WRITE) and
    // texture handle the batches had set when it came. The state is followed
    // from the first batch recorded, so a test that keeps every batch of the
    // device's open sees the states exactly.
    struct Triangle {
        t3DVertex v[3];
        uint16_t index[3]; // vertex numbers within the batch
        uint32_t flags;
        uint32_t handle; // 0: untextured
        size_t batch;
    };
    std::vector<Triangle> triangles(size_t fromBatch = 0) const;
};

void recording3D_Install(Recording3D* device);
// A device with the given capabilities; the rest as an ordinary hardware one.
t3DDevice recording3D_Device(int alphaTextures, int alphaBlending, int stippled = 0,
                             int squareOnly = 0);
// 5-6-5, 5-5-5-1 and 4-4-4-4 as the formats a device gives.
std::vector<t3DTextureFormat> recording3D_Formats();

struct MemoryDisplay;
// The usual 3-D set-up of the tests: the display in memory with one output
// of 640 x 480 in its 16-bit mode, and the recording device (one ordinary
// device and the three formats, unless the test gave its own) started and
// its first device opened with a depth buffer. Both records are installed;
// 1 / 0.
int recording3D_Open640(MemoryDisplay* display, Recording3D* device);
