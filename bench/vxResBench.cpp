// Opens through the search lists: a member of the 64th archive of the
// resource list (every list before it searched on the way), and a name that
// nothing holds (every list searched), against the platform's own open of a
// loose file; each open closed again.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Main/vxRes.h"
#include "dgBytes.h"
#include "dgGob.h"

namespace {

namespace fs = std::filesystem;

int quiet(const char*, ...) {
    return 0;
}

struct Setup {
    tHostServices hs;
    std::string dir, old;

    Setup() {
        stdHost_Initialize(&hs);
        hs.printStatus = hs.printInfo = hs.printWarning = quiet;
        stdPlatform_Startup(&hs);
        dir = (fs::temp_directory_path() / ("orvane-bench-vxres-" + std::to_string(getpid())))
                  .string();
        // The program folder: a "-path" folder, an episode folder and
        // archive, and 64 archives of 40 members each in "resource"; the
        // member asked for is in the last.
        for (int a = 0; a < 64; ++a) {
            std::vector<dg::GobMember> members;
            for (int m = 0; m < 40; ++m)
                members.push_back({"misc\\member" + std::to_string(a * 40 + m) + ".txt", "data"});
            char name[32];
            snprintf(name, sizeof name, "/resource/a%02d.gob", a);
            dg::writeFile(dir + "/program" + name, dg::gobArchive(members));
        }
        dg::writeFile(dir + "/program/extra/x.txt", "x");
        dg::writeFile(dir + "/program/episode/story/x.txt", "x");
        dg::writeFile(dir + "/program/episode/story.goo",
                      dg::gobArchive({{"misc\\story.txt", "story"}}));
        dg::writeFile(dir + "/user/loose.txt", "loose");
        old = fs::current_path().string();
        fs::current_path(dir + "/user");
        vxRes_SetProgramFolder((dir + "/program").c_str());
        vxRes_StartupArchives(&hs);
        vxRes_Startup(&hs, "extra");
        vxRes_MountEpisode("story");
    }
    ~Setup() {
        vxRes_Shutdown();
        vxRes_ShutdownArchives();
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(dir, ec);
        stdPlatform_Shutdown();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void open(benchmark::State& state, const char* name) {
    tHostServices& hs = setup().hs;
    int opened = 0;
    for (auto _ : state) {
        const stdFile_t f = hs.fileOpen(name, "r");
        opened += f != 0;
        if (f) hs.fileClose(f);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["opened"] = (double)opened / (double)state.iterations();
}

void BM_OpenMember64(benchmark::State& state) {
    open(state, "misc\\member2559.txt");
}

void BM_OpenMiss(benchmark::State& state) {
    open(state, "misc\\nothing.txt");
}

void BM_OpenLoose(benchmark::State& state) {
    setup();
    int opened = 0;
    for (auto _ : state) {
        const stdFile_t f = stdHost_FileOpen("loose.txt", "r");
        opened += f != 0;
        if (f) stdHost_FileClose(f);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["opened"] = (double)opened / (double)state.iterations();
}

BENCHMARK(BM_OpenMember64);
BENCHMARK(BM_OpenMiss);
BENCHMARK(BM_OpenLoose);

const bool kRatios = [] {
    benchRatio("BM_OpenMember64", "BM_OpenLoose");
    benchRatio("BM_OpenMiss", "BM_OpenLoose");
    return true;
}();

} // namespace
