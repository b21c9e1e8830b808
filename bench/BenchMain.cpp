#include "BenchMain.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>>& pairs() {
    static std::vector<std::pair<std::string, std::string>> p;
    return p;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // CPU time: a busy machine stretches wall-clock time unevenly.
            // A benchmark timed by hand (its work done elsewhere, in another
            // process) gives the time it measured.
            const std::string name = r.run_name.str();
            const std::string manual = "/manual_time";
            const bool byHand =
                name.size() > manual.size() &&
                name.compare(name.size() - manual.size(), manual.size(), manual) == 0;
            double t = (byHand ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime()) /
                       benchmark::GetTimeUnitMultiplier(r.time_unit);
            Times& times = seconds[name];
            if (r.run_type == Run::RT_Iteration) {
                times.runs.push_back(t);
            } else if (r.aggregate_name == "median") {
                times.median = t;
                times.repetitions = r.iterations; // an aggregate counts the repetitions
            }
        }
    }
    struct Times {
        std::vector<double> runs; // every repetition shown
        double median = 0;        // the median aggregate, when shown
        int64_t repetitions = 0;
    };
    std::map<std::string, Times> seconds;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

void benchRatio(const char* ours, const char* peer) {
    pairs().emplace_back(ours, peer);
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [ours, peer] : pairs()) {
        auto a = reporter.seconds.find(ours), b = reporter.seconds.find(peer);
        if (a == reporter.seconds.end() || b == reporter.seconds.end()) continue;
        const RatioReporter::Times& x = a->second;
        const RatioReporter::Times& y = b->second;
        if (!x.runs.empty() && !y.runs.empty()) {
            double fastest = *std::min_element(y.runs.begin(), y.runs.end());
            if (fastest <= 0) continue;
            std::printf("ratio %s / %s = %.3f", ours.c_str(), peer.c_str(),
                        *std::min_element(x.runs.begin(), x.runs.end()) / fastest);
            if (x.runs.size() > 1 || y.runs.size() > 1)
                std::printf(" (median %.3f, %zu / %zu runs)", median(x.runs) / median(y.runs),
                            x.runs.size(), y.runs.size());
            std::printf("\n");
        } else if (x.median > 0 && y.median > 0) {
            // Only the aggregates were shown.
            std::printf("ratio %s / %s = %.3f (median of %lld / %lld runs)\n", ours.c_str(),
                        peer.c_str(), x.median / y.median, (long long)x.repetitions,
                        (long long)y.repetitions);
        }
    }
    benchmark::Shutdown();
    return 0;
}
