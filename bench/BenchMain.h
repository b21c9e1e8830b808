// Shared main for the benchmark programs: runs the benchmarks, then prints
// the time ratio of each registered pair measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

// Prints "ratio <ours> / <peer> = x" after the run, from CPU time (the
// measured time of benchmarks timed by hand, "NAME/manual_time"): below 1
// means ours is faster. With --benchmark_repetitions=N, x is the ratio of the
// fastest runs of each, followed by the ratio of the medians (only the latter
// when only the aggregates are shown).
void benchRatio(const char* ours, const char* peer);
