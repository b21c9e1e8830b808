// Shared main for the benchmark programs: runs the benchmarks, then prints
// the time ratio of each registered pair measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

// Prints "ratio <ours> / <peer> = x (median y, n / m runs)" after the run,
// from CPU time (the measured time of benchmarks timed by hand,
// "NAME/manual_time"): x is the ratio of the fastest runs of each, y of the
// medians; below 1 means ours is faster. A program with ratios repeats every
// benchmark five times unless --benchmark_repetitions says otherwise, and
// only-the-aggregates options only thin what is shown. When the peer counts
// the CPU time of a process of its own ("cpu_ms", see BenchGLChild.h), a
// second line gives the ratio to that CPU time.
void benchRatio(const char* ours, const char* peer);

// A fresh folder of this run of the program under the temporary folder
// ("orvane-bench-PROGRAM-XXXXXX", made on first use by mkdtemp, so that two
// runs on one machine never share or delete each other's files), removed
// with everything in it when the program ends; every benchmark writes its
// files below it. Aborts the program when it cannot be made.
const std::string& benchFolder();

// A program's set-up (the engine started, the sample content written), run
// by main before anything else and undone after the benchmarks, the last
// registered undone first. Set-up never runs in static initialisation: the
// writers it calls keep tables of their own that may not exist yet then.
void benchAtStart(void (*start)(), void (*stop)());

// T made by main before the benchmarks and destroyed after them.
template <class T> bool benchSetUp() {
    static std::unique_ptr<T> made;
    benchAtStart([] { made = std::make_unique<T>(); }, [] { made.reset(); });
    return true;
}
