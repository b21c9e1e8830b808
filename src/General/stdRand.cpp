/*
 * Steps a wrapping 32-bit state and returns its bits 16 to 30.
 */
#include "General/stdRand.h"

namespace {
uint32_t g_state = 1;
}

void stdRand_Seed(uint32_t seed) {
    g_state = seed;
}

int32_t stdRand_Next() {
    g_state = g_state * 1103515245u + 12345u;
    return (int32_t)((g_state >> 16) & 0x7fff);
}
