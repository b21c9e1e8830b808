// Shared main for the benchmark programs: runs the benchmarks, then prints
// the time ratio of each registered pair measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

// Prints "ratio <ours> / <peer>" after the run: below 1 means ours is faster.
void benchRatio(const char* ours, const char* peer);
