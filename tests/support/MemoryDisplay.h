// A display back end in memory for tests: reports the outputs a test gives
// it, keeps the last frame presented and counts what the display asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "General/stdDisplay.h"

struct MemoryDisplay {
    std::vector<tDisplayOutput> outputs;
    int failOpen = 0; // openScreen refuses

    // The screen.
    int open = 0;
    int output = -2, width = 0, height = 0, format = -1;
    int fullscreen = 0;
    std::vector<uint8_t> frame; // being written
    std::vector<uint8_t> shown; // last presented
    int32_t pitch = 0;

    int opens = 0, closes = 0, leaves = 0, presents = 0, waits = 0;
    int suspended = 0;

    // The colour of a shown pixel as 0xRRGGBB, whatever the layout.
    uint32_t pixel(int x, int y) const;
};

// Registers the record as the display back end; null removes it.
void memoryDisplay_Install(MemoryDisplay* display);
// An output of the given name whose native sizes are listed.
tDisplayOutput memoryDisplay_Output(const char* name, std::vector<std::pair<int, int>> sizes,
                                    int hardware3D = 0);
