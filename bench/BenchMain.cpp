#include "BenchMain.h"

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
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            seconds[r.benchmark_name()] =
                r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
    }
    std::map<std::string, double> seconds;
};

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
        if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0) continue;
        std::printf("ratio %s / %s = %.3f\n", ours.c_str(), peer.c_str(), a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
