// orvane-movieplay FILE [-wav OUT.wav] [-shot OUT.bmp]
//
// Plays a movie in the program's window (640 x 480, 8-bit), centred, with
// its sound, through the display glue as the game's cut-scene screen does:
// one tick per pass, the window presented after each.
//
//   Space   pause and resume
//   Escape  end, as the window's close button does
//
// -wav OUT.wav plays through a loopback output instead of the sound card, as
// fast as it can, the clock following the sound rendered, and writes what
// was heard at full volume (16-bit stereo, 22050 Hz). -shot OUT.bmp writes the screen when
// the middle frame is shown.
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "General/stdBinReader.h"
#include "General/stdBmp.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "Movie/stdVideo.h"
#include "Platform/stdApp.h"
#include "Platform/stdDisplaySdl.h"
#include "Platform/stdSound.h"
#include "Platform/stdWindow.h"
#include "dgBytes.h"
#include "dgWav.h"

// The leak checker reads this in sanitizer builds: the desktop bus and the
// driver libraries keep allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:_dri.so\nleak:libLLVM\nleak:libX11.so\n"
           "leak:libopenal.so\nleak:libpulse\n";
}

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kStepMs = 20; // a pass when rendering the sound ourselves

tHostServices g_hs;
std::string g_movie, g_wavPath, g_shotPath;
int g_paused = 0, g_shotTaken = 0, g_open = 0;
std::vector<int16_t> g_heard;
uint32_t g_virtualClock = 0;

uint32_t virtualClock() {
    return g_virtualClock;
}

// The size of the movie's first frame object, to centre it: the header
// chunk, then the first frame chunk's sub-chunks up to its first "FOBJ".
void movieSize(const char* name, int* w, int* h) {
    *w = 640;
    *h = 480;
    stdFile_t f = stdHost_FileOpen(name, "rb");
    if (!f) return;
    tBinReader r;
    uint32_t tag = 0, size = 0;
    if (stdBinReader_InitFile(&r, f, &g_hs) && stdBinReader_Skip(&r, 8) &&
        stdBinReader_U32Be(&r, &tag) && stdBinReader_U32Be(&r, &size) &&
        stdBinReader_Skip(&r, size) && stdBinReader_U32Be(&r, &tag) &&
        stdBinReader_U32Be(&r, &size)) {
        int64_t start = stdBinReader_Tell(&r), end = start + size;
        while (stdBinReader_Tell(&r) + 8 <= end) {
            if ((stdBinReader_Tell(&r) - start) & 1) stdBinReader_Skip(&r, 1);
            uint16_t ow = 0, oh = 0;
            if (!stdBinReader_U32Be(&r, &tag) || !stdBinReader_U32Be(&r, &size)) break;
            if (tag == 0x464F424A) { // FOBJ
                if (stdBinReader_Skip(&r, 6) && stdBinReader_U16(&r, &ow) &&
                    stdBinReader_U16(&r, &oh) && ow > 0 && oh > 0 && ow <= 640 && oh <= 480) {
                    *w = ow;
                    *h = oh;
                }
                break;
            }
            if (!stdBinReader_Skip(&r, size)) break;
        }
    }
    stdHost_FileClose(f);
}

void writeShot() {
    tVBuffer* front = stdDisplay_GetFrontBuffer();
    uint8_t palette[768];
    memcpy(palette, stdDisplay_GetScreenPalette(), sizeof palette);
    tVBuffer* frames[1] = {front};
    tBitmap shot{};
    shot.flags = STDBITMAP_HAS_PALETTE;
    shot.palette = palette;
    shot.numFrames = 1;
    shot.frames = frames;
    shot.width = (uint32_t)front->format.width;
    shot.height = (uint32_t)front->format.height;
    shot.colorFormat = front->format.colorFormat;
    if (!stdBmp_Write(g_shotPath.c_str(), &shot))
        fprintf(stderr, "orvane-movieplay: cannot write %s\n", g_shotPath.c_str());
}

int onMessage(tWindowHandle window, uint32_t message, tMsgWParam wParam, tMsgLParam, int32_t*) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) stdWindow_PostMessage(window, WM_CLOSE, 0, 0);
    if (message == WM_KEYDOWN && wParam == VK_SPACE) {
        g_paused = !g_paused;
        stdVideo_PauseMovie(g_paused);
    }
    if (message == WM_PAINT) stdDisplay_Present();
    return 0;
}

int startup(const char*) {
    stdHost_Initialize(&g_hs);
    if (!g_wavPath.empty()) {
        g_hs.clockMs = virtualClock;
        stdSound_UseLoopback(kRate);
        stdSound_masterVolume = 1.0f; // the movie's own samples
    }
    stdPlatform_Startup(&g_hs);
    if (!stdDisplaySdl_Startup() || !stdDisplay_Startup()) return 0;
    if (!stdSound_Startup()) fprintf(stderr, "orvane-movieplay: no sound output, playing silent\n");
    stdWindow_AddMsgHandler(onMessage);
    stdVideo_Startup();
    int w, h;
    movieSize(g_movie.c_str(), &w, &h);
    const tDisplayDeviceDesc window = {STDDISPLAY_DEVICE_WINDOW, 0, 0, 1, 0};
    tDisplayMode mode{};
    mode.format.width = 640;
    mode.format.height = 480;
    mode.format.colorFormat.bpp = 8;
    tRect rect = {(640 - w) / 2, (480 - h) / 2, w, h};
    if (!stdVideo_OpenMovie(g_movie.c_str(), STDVIDEO_KIND_MOVIE, &window, &mode, &rect)) {
        fprintf(stderr, "orvane-movieplay: cannot play %s\n", g_movie.c_str());
        return 0;
    }
    g_open = 1;
    return 1;
}

void tick() {
    if (!g_paused) {
        if (stdVideo_TickMovie()) {
            stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
            return;
        }
        const tFlarnMovie* m = ZBTFlarn_GetMovie();
        if (!g_shotPath.empty() && !g_shotTaken && m->framesShown >= m->frameCount / 2) {
            writeShot();
            g_shotTaken = 1;
        }
    }
    stdDisplay_Present();
    if (g_wavPath.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    // The sound of one pass, heard; the clock follows it.
    std::vector<float> out(2 * kRate * kStepMs / 1000);
    stdSound_RenderLoopback(out.data(), kRate * kStepMs / 1000);
    for (float v : out)
        g_heard.push_back(
            (int16_t)std::lround(std::fmax(-1.0f, std::fmin(v, 32767.0f / 32768.0f)) * 32768.0f));
    g_virtualClock += kStepMs;
}

// Keeps the libraries loaded so far mapped until the process ends, so that
// the leak checker can still name the driver libraries SDL unloads.
void pinLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0])
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

void shutdown() {
    pinLibraries();
    if (g_open) stdVideo_CloseMovie();
    stdVideo_Shutdown();
    stdWindow_RemoveMsgHandler(onMessage);
    if (!g_wavPath.empty()) {
        dg::WavSpec wav;
        wav.channels = 2;
        wav.rate = kRate;
        wav.bits = 16;
        wav.samples.assign(reinterpret_cast<const char*>(g_heard.data()), g_heard.size() * 2);
        if (!dg::writeFile(g_wavPath, dg::wav(wav)))
            fprintf(stderr, "orvane-movieplay: cannot write %s\n", g_wavPath.c_str());
    }
    stdSound_Shutdown();
    stdDisplay_CloseDevice();
    stdDisplay_Shutdown();
    stdDisplaySdl_Shutdown();
    stdPlatform_Shutdown();
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "-wav") && i + 1 < argc)
            g_wavPath = argv[++i];
        else if (!strcmp(argv[i], "-shot") && i + 1 < argc)
            g_shotPath = argv[++i];
        else if (argv[i][0] != '-' && g_movie.empty())
            g_movie = argv[i];
        else
            g_movie.clear(), i = argc;
    }
    if (g_movie.empty()) {
        fprintf(stderr, "usage: orvane-movieplay FILE [-wav OUT.wav] [-shot OUT.bmp]\n");
        return 2;
    }
    const tWindowGameHooks hooks = {startup, tick, shutdown};
    stdWindow_SetGameHooks(&hooks);
    return stdWindow_Main(nullptr, nullptr, "", SW_SHOWNORMAL, "Orvane movie");
}
