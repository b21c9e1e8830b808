#include "BenchMain.h"

#include <errno.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>>& pairs() {
    static std::vector<std::pair<std::string, std::string>> p;
    return p;
}

struct SetUp {
    void (*start)();
    void (*stop)();
};
std::vector<SetUp>& setUps() {
    static std::vector<SetUp> s;
    return s;
}

constexpr int kRepetitions = 5;

class RatioReporter : public benchmark::ConsoleReporter {
public:
    bool aggregatesOnly = false; // shown; every run still counts

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        // A single run has no aggregates to stand for it.
        for (const Run& r : runs)
            if (!aggregatesOnly || r.run_type == Run::RT_Aggregate || r.repetitions <= 1)
                shown.push_back(r);
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
        for (const Run& r : runs) {
            if (r.error_occurred) failed.push_back(r.run_name.str() + ": " + r.error_message);
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            // CPU time: a busy machine stretches wall-clock time unevenly.
            // A benchmark timed by hand (its work done elsewhere, in another
            // process) gives the time it measured.
            const std::string name = r.run_name.str();
            const std::string manual = "/manual_time";
            const bool byHand =
                name.size() > manual.size() &&
                name.compare(name.size() - manual.size(), manual.size(), manual) == 0;
            const double unit = benchmark::GetTimeUnitMultiplier(r.time_unit);
            Times& times = seconds[name];
            times.runs.push_back((byHand ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime()) /
                                 unit);
            auto cpu = r.counters.find("cpu_ms");
            if (cpu != r.counters.end())
                times.childCpu.push_back(cpu->second.value * 1e-3);
            else
                times.childCpu.push_back(r.GetAdjustedCPUTime() / unit);
        }
    }
    struct Times {
        std::vector<double> runs;     // every repetition
        std::vector<double> childCpu; // its process's CPU seconds, or ours
    };
    std::map<std::string, Times> seconds;
    std::vector<std::string> failed; // the benchmarks that reported an error
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Whether the ratio could be printed (the peer took some time).
bool printRatio(const std::string& ours, const std::string& peer, const char* what,
                const std::vector<double>& x, const std::vector<double>& y) {
    double fastest = *std::min_element(y.begin(), y.end());
    if (fastest <= 0 || median(y) <= 0) return false;
    std::printf("ratio %s / %s%s = %.3f (median %.3f, %zu / %zu runs)\n", ours.c_str(),
                peer.c_str(), what, *std::min_element(x.begin(), x.end()) / fastest,
                median(x) / median(y), x.size(), y.size());
    return true;
}

// The flags the program handles itself, taken out of the arguments.
bool takeFlag(int* argc, char** argv, const char* name, std::string* value) {
    bool found = false;
    size_t n = strlen(name);
    int out = 1;
    for (int i = 1; i < *argc; ++i) {
        if (strncmp(argv[i], name, n) == 0 && (argv[i][n] == '=' || argv[i][n] == 0)) {
            found = true;
            *value = argv[i][n] == '=' ? argv[i] + n + 1 : "true";
            continue;
        }
        argv[out++] = argv[i];
    }
    *argc = out;
    return found;
}

bool isTrue(const std::string& v) {
    return v == "true" || v == "1" || v == "yes";
}

struct Folder {
    std::string path;
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

} // namespace

void benchAtStart(void (*start)(), void (*stop)()) {
    setUps().push_back({start, stop});
}

void benchRatio(const char* ours, const char* peer) {
    pairs().emplace_back(ours, peer);
}

const std::string& benchFolder() {
    static Folder folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() /
             ("orvane-bench-" + std::string(program_invocation_short_name) + "-XXXXXX"))
                .string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data())) {
            std::fprintf(stderr, "benchmark: cannot make a folder %s: %s\n", pattern.c_str(),
                         strerror(errno));
            abort();
        }
        return Folder{name.data()};
    }();
    return folder.path;
}

int main(int argc, char** argv) {
    // The set-ups name their ratios: they run before the repetitions are
    // chosen.
    for (const SetUp& s : setUps()) s.start();
    std::vector<char*> args(argv, argv + argc);
    std::string value;
    bool aggregatesOnly = false;
    for (const char* flag :
         {"--benchmark_report_aggregates_only", "--benchmark_display_aggregates_only"})
        if (takeFlag(&argc, args.data(), flag, &value))
            aggregatesOnly = aggregatesOnly || isTrue(value);
    // Ratios come from repeated runs: a busy machine makes single runs lie.
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(kRepetitions);
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || strncmp(args[i], "--benchmark_repetitions", 23) == 0;
    args.resize((size_t)argc);
    if (!given && !pairs().empty()) args.push_back(repetitions.data());
    args.push_back(nullptr);
    argc = (int)args.size() - 1;
    benchmark::Initialize(&argc, args.data());
    if (benchmark::ReportUnrecognizedArguments(argc, args.data())) return 1;
    RatioReporter reporter;
    reporter.aggregatesOnly = aggregatesOnly;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A run fails when a benchmark reported an error or a pair that both
    // ran has no ratio; a pair the filter left out is no failure.
    int status = 0;
    for (const std::string& f : reporter.failed) {
        std::fprintf(stderr, "benchmark failed: %s\n", f.c_str());
        status = 1;
    }
    for (const auto& [ours, peer] : pairs()) {
        auto a = reporter.seconds.find(ours), b = reporter.seconds.find(peer);
        if (a == reporter.seconds.end() || b == reporter.seconds.end()) continue;
        const RatioReporter::Times& x = a->second;
        const RatioReporter::Times& y = b->second;
        if (x.runs.empty() || y.runs.empty()) continue;
        if (!printRatio(ours, peer, "", x.runs, y.runs)) {
            std::fprintf(stderr, "no ratio %s / %s: %s took no time\n", ours.c_str(), peer.c_str(),
                         peer.c_str());
            status = 1;
        }
        // A peer timed by hand in a process of its own: its CPU time too,
        // which counts every thread it drew with.
        if (y.childCpu != y.runs) printRatio(ours, peer, " (CPU)", x.childCpu, y.childCpu);
    }
    benchmark::Shutdown();
    for (auto s = setUps().rbegin(); s != setUps().rend(); ++s) s->stop();
    return status;
}
