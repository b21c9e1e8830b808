// The names of the draw list's filler slots, for the filler tests and
// benchmarks. Header-only.
#pragma once

#include <string>

#include "Render/gfxDrawList.h"

// A filler slot's name without its family.
inline std::string testSlotName(int slot) {
    static const char* const kVariants[4] = {"", "Trans", "Key", "KeyTrans"};
    static const char* const kLights[3] = {"", "Flat", "Gouraud"};
    if (slot == FILLER_POINTS) return "Points";
    if (slot == FILLER_WIRE) return "Wire";
    if (slot < FILLER_AFFINE) {
        int k = slot - FILLER_SOLID;
        return std::string("Solid") + kLights[k / 2] + kVariants[k % 2];
    }
    int k = slot - FILLER_AFFINE;
    return std::string(k >= 12 ? "Persp" : "Affine") + kLights[(k % 12) / 4] + kVariants[k % 4];
}
