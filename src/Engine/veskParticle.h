// Particle things: clouds of squares that grow, step their cels and thin
// out. For now the per-type block of particle things.
#pragma once

#include <cstdint>

struct tMaterial;

// The per-type block of particle things.
struct tParticleInfo {
    uint32_t typeFlags;
    int32_t count;
    tMaterial* material;
    float elementSize;
    float growthRate; // scale change a second
    float minRadius;
    float maxRadius;  // also the cloud's radius
    float pitchRange; // degrees; 0 spreads all round
    float yawRange;
    float rate; // thinning rate
    float scale;
    float elapsed; // seconds
};
