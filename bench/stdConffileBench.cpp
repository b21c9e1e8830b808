// Lines per second through the text reader: a 1 MB level-style text read
// loose and as an archive member, against a plain fgets loop over the same
// file. Items are the file's physical lines in every case.
#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchMain.h"
#include "General/stdConffile.h"
#include "General/stdGob.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "GobShim.h"
#include "dgBytes.h"
#include "dgGob.h"
#include "dgText.h"

namespace {

// Times how fast one generated text is read line by line, in three ways. Setup starts the platform
// and archive code, writes the text both as a loose file and as an archive member, and counts its
// newlines into g_lines. Each benchmark opens, reads to the end and closes once per iteration, and
// reports g_lines as its items whatever number of lines its own reader returned.
tHostServices g_hs;
std::string g_dir, g_loose, g_archive;
int64_t g_lines = 0;

constexpr char kMember[] = "vxl\\bench.vxl";

void BM_ConffileLoose(benchmark::State& state) {
    for (auto _ : state) {
        stdConffile_Open(g_loose.c_str());
        int n = 0;
        while (stdConffile_ReadLine()) ++n;
        stdConffile_Close();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * g_lines);
}

void BM_ConffileArchive(benchmark::State& state) {
    tGobFile* gob = stdGob_Load(g_archive.c_str(), 16, 0);
    {
        // The inner block ends the shim's life before stdGob_Free releases the archive it was
        // given.
        GobShim shim(&g_hs, gob);
        for (auto _ : state) {
            stdConffile_Open(kMember);
            int n = 0;
            while (stdConffile_ReadLine()) ++n;
            stdConffile_Close();
            benchmark::DoNotOptimize(n);
        }
    }
    stdGob_Free(gob);
    state.SetItemsProcessed(state.iterations() * g_lines);
}

void BM_Fgets(benchmark::State& state) {
    char buf[2048];
    for (auto _ : state) {
        FILE* f = fopen(g_loose.c_str(), "r");
        int n = 0;
        while (fgets(buf, sizeof buf, f)) ++n;
        fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * g_lines);
}

BENCHMARK(BM_ConffileLoose);
BENCHMARK(BM_ConffileArchive);
BENCHMARK(BM_Fgets);

struct Setup {
    Setup() {
        stdPlatform_Startup(stdHost_Initialize(&g_hs));
        stdGob_Startup(&g_hs);
        g_dir = benchFolder() + "/conffile";
        std::string text = dg::levelStyleText(1 << 20, 11);
        for (char c : text) g_lines += c == '\n';
        g_loose = g_dir + "/bench.vxl";
        g_archive = g_dir + "/bench.gob";
        dg::writeFile(g_loose, text);
        // Another member of 5000 bytes is listed first, so the archive holds more than the text
        // being read.
        dg::writeFile(g_archive, dg::gobArchive({{"misc\\other.txt", std::string(5000, 'o')},
                                                 {kMember, text}}));
        benchRatio("BM_ConffileLoose", "BM_Fgets");
        benchRatio("BM_ConffileArchive", "BM_Fgets");
    }
    ~Setup() {
        // Passing an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    }
};
// Stands last so that the strings above are already constructed when Setup fills them.
const bool g_setup = benchSetUp<Setup>();

} // namespace
