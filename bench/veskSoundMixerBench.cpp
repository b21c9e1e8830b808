// The sound mixer on a loopback output: the per-frame tick with all 32
// channels taken by looping sounds, 16 positioned and 16 attached to things
// that move, 16 of them holding the voices and the others waiting for one
// (µs per tick); and the loading of sample data into sound buffers (MB/s),
// measured against fread of the same files, into one buffer read again and
// again and into a new buffer each time (as a load makes one).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Platform/stdSound.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"
#include "dgWav.h"

namespace {

// Sets up a game folder, a loopback output and 32 looping sounds, then times the mixer's tick and
// the reading of sample data. Each benchmark calls setUp() first, and the first call does the work
// for all of them. BM_MixerTick drives the mixer through shared state: it turns g_camera, which
// the mixer fetches through camera(), and moves the actors in g_things to which half of the sounds
// are attached. The three loading benchmarks cycle through the same generated files and count the
// same bytes, so their rates can be compared.
tHostServices g_hs;
std::string g_dir;
std::vector<tThing*> g_things;
tSoundCamera g_camera;
int g_frame;

constexpr int kLoadFiles = 16;
constexpr uint32_t kLoadBytes = 256 * 1024;

// Stands in for the host's status, info and warning printers, so their messages stay out of the
// benchmark's output.
int quiet(const char*, ...) {
    return 0;
}

// The mixer's camera callback: copies the current g_camera out and returns 1. Changing g_camera
// before a tick is enough to move the listener.
int camera(tSoundCamera* out) {
    *out = g_camera;
    return 1;
}

std::string loadName(int i) {
    return "load" + std::to_string(i) + ".wav";
}

dg::VxlFile level() {
    dg::VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
    f.colormaps = {"sample.cmp"};
    dg::VxlBox west{{0, 0, 0}, {8, 8, 3}, 0, 1, 2};
    dg::VxlBox east{{8, 0, 0}, {16, 8, 3}, 0, 1, 2};
    f = dg::vxlFromBoxes(f, {west, east}, {{0, 1, 1, 3, 0, 2}});
    f.sounds = {{"hum.wav"}, {"stepmetal.wav"}, {"fire.wav"}, {"explode.wav"}};
    // The load files are listed in the level beside the four sounds that play, under the names the
    // benchmarks ask for.
    for (int i = 0; i < kLoadFiles; ++i) f.sounds.push_back({loadName(i)});
    dg::VxlTemplate walker;
    walker.name = "walker";
    walker.params = "type=actor move=physics size=0.2";
    f.templates = {walker};
    f.thingCapacity = 64;
    return f;
}

struct Setup {
    Setup() {
        stdHost_Initialize(&g_hs);
        g_hs.printStatus = g_hs.printInfo = g_hs.printWarning = quiet;
        stdPlatform_Startup(&g_hs);
        g_dir = benchFolder() + "/sound";
        for (const dg::SampleFile& f : dg::sampleMaterials())
            dg::writeFile(g_dir + "/" + f.path, f.bytes);
        for (const dg::SampleFile& f : dg::sampleSounds())
            dg::writeFile(g_dir + "/" + f.path, f.bytes);
        dg::writeFile(g_dir + "/misc/cmp/sample.cmp",
                      dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false)));
        for (const dg::SampleFile& f : dg::sampleLevels())
            dg::writeFile(g_dir + "/" + f.path, f.bytes);
        for (int i = 0; i < kLoadFiles; ++i) {
            dg::WavSpec spec;
            // The count is in samples of two bytes: 131072 of them make the 262144 bytes of
            // kLoadBytes. The added i gives each file a different tone.
            spec.samples = dg::wavTone16(1, 22050, kLoadBytes / 2, 300.0 + i, 0.5);
            dg::writeFile(g_dir + "/sound/" + loadName(i), dg::wav(spec));
        }
        dg::writeFile(g_dir + "/vxl/sounds.vxl", dg::vxlText(level()));
        std::filesystem::current_path(g_dir);
        // The output is chosen before the engine starts; the check after opening the level then
        // requires the mixer to be open.
        stdSound_UseLoopback(22050);
        veskMain_Startup(&g_hs);
        veskMain_LoadStatic("static.vxl");
        if (!veskMain_OpenLevel("sounds.vxl") || !veskSoundMixer_IsOpen()) {
            std::printf("the level did not load\n");
            return;
        }
        tWorld* w = veskWorld_pCurWorld;
        // The camera stands at the middle of the west room, which is 8 by 8 by 3.
        g_camera.view = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 4, 1.5f}};
        g_camera.sector = &w->sectors[0];
        veskSoundMixer_SetCameraFunc(camera);
        veskSoundMixer_numChannels = 16;
        const char* names[] = {"hum.wav", "stepmetal.wav", "fire.wav", "explode.wav"};
        for (int i = 0; i < 16; ++i) {
            // A 4 by 4 grid two units apart, which keeps the places within the room: i = 6 gives x
            // = 1 + 2 * 2 = 5 and y = 1 + 1 * 2 = 3.
            tVector3 pos = {1.0f + (float)(i % 4) * 2.0f, 1.0f + (float)(i / 4) * 2.0f, 1.0f};
            veskSoundMixer_PlayAtPos(veskSound_Load(names[i % 4], 0), &pos, &w->sectors[0], 1.0f,
                                     1.0f, 12.0f, SOUNDF_LOOP);
            tThing* t = veskThing_Create(veskTemplate_Find("walker"), &pos, &gfxMatrix_identity,
                                         &w->sectors[0], nullptr);
            g_things.push_back(t);
            // Takes the next name in the list, so the two sounds started at one place differ: i =
            // 3 has explode.wav at the position and hum.wav on the thing.
            veskSoundMixer_PlayAtThing(veskSound_Load(names[(i + 1) % 4], 0), t, 1.0f, 1.0f, 12.0f,
                                       SOUNDF_LOOP | SOUNDF_VELOCITY);
        }
        // One tick before the count is printed, so that it shows the channels after the mixer has
        // worked through them.
        veskSoundMixer_Tick(0.02f);
        std::printf("32 channels, %d sounding\n", veskSoundMixer_GetSoundingCount());
        benchRatio("BM_LoadData", "BM_Fread");
        benchRatio("BM_LoadData", "BM_FreadFresh");
    }
    ~Setup() {
        // The callback is taken away first, then the level, the static data and the engine go in
        // the reverse of the order they were brought up. The folder is removed last.
        veskSoundMixer_SetCameraFunc(nullptr);
        veskMain_CloseLevel();
        veskMain_FreeStatic();
        veskMain_Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    }
};

// Made at the first benchmark: the host's file functions are not ready
// while static records are made.
void setUp() {
    // A function-local static is built on the first call and destroyed at program exit; later
    // calls do nothing.
    static Setup setup;
}

void BM_MixerTick(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        // The camera turns and the things walk in circles.
        const float a = 0.01f * (float)g_frame;
        // Right and forward stay unit length and at right angles for any angle. At 0.01 radians a
        // frame, a full turn takes about 628 frames.
        g_camera.view.right = {std::cos(a), -std::sin(a), 0};
        g_camera.view.forward = {std::sin(a), std::cos(a), 0};
        for (size_t i = 0; i < g_things.size(); ++i) {
            // One radian between neighbours spreads the things around a circle of radius 3 about
            // (4, 4). Their x and y stay between 1 and 7, inside the west room, so pos can be
            // written without changing their sector.
            const float b = a + (float)i;
            g_things[i]->pos = {4.0f + 3.0f * std::cos(b), 4.0f + 3.0f * std::sin(b), 1.0f};
        }
        // A global, so the motion carries on when the library calls the benchmark again with
        // another iteration count.
        ++g_frame;
        veskSoundMixer_Tick(0.02f);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["sounding"] = veskSoundMixer_GetSoundingCount();
}

void BM_LoadData(benchmark::State& state) {
    setUp();
    int i = 0;
    for (auto _ : state) {
        tSound* s = veskSound_Load(loadName(i).c_str(), 0);
        // Drops the data first, so that LoadData has to fetch it again instead of finding it
        // already there.
        veskSound_Unload(s);
        if (!veskSound_LoadData(s)) {
            state.SkipWithError("no data");
            break;
        }
        i = (i + 1) % kLoadFiles;
    }
    // Counts the sample data without the file header, as the two fread benchmarks do.
    state.SetBytesProcessed(state.iterations() * kLoadBytes);
}

void BM_Fread(benchmark::State& state) {
    setUp();
    // The 64 extra bytes leave room for the header that precedes the samples in a WAV file.
    std::vector<char> buffer(kLoadBytes + 64);
    int i = 0;
    for (auto _ : state) {
        FILE* f = std::fopen((g_dir + "/sound/" + loadName(i)).c_str(), "rb");
        if (!f) {
            state.SkipWithError("no file");
            break;
        }
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
        std::fclose(f);
        i = (i + 1) % kLoadFiles;
    }
    state.SetBytesProcessed(state.iterations() * kLoadBytes);
}

void BM_FreadFresh(benchmark::State& state) {
    setUp();
    int i = 0;
    for (auto _ : state) {
        FILE* f = std::fopen((g_dir + "/sound/" + loadName(i)).c_str(), "rb");
        // malloc does not clear the block, so the cost of first touching fresh memory falls in the
        // read, with no separate fill before it.
        char* buffer = static_cast<char*>(std::malloc(kLoadBytes + 64));
        if (!f || !buffer) {
            state.SkipWithError("no file");
            break;
        }
        benchmark::DoNotOptimize(std::fread(buffer, 1, kLoadBytes + 64, f));
        // Makes the buffer count as used, so the compiler cannot drop the allocation.
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
        std::fclose(f);
        i = (i + 1) % kLoadFiles;
    }
    state.SetBytesProcessed(state.iterations() * kLoadBytes);
}

BENCHMARK(BM_MixerTick);
BENCHMARK(BM_LoadData);
BENCHMARK(BM_Fread);
BENCHMARK(BM_FreadFresh);

} // namespace
