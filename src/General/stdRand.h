// The project's one pseudo-random generator: values 0..32767, seedable so
// that tests and replays repeat. A linear congruential step; its state is
// one word for the whole program.
#pragma once

#include <cstdint>

constexpr int32_t STDRAND_MAX = 32767;

void stdRand_Seed(uint32_t seed);
// The next value, 0..STDRAND_MAX.
int32_t stdRand_Next();
