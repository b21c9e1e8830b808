// orvane-movieplay: plays a movie in the program's window with its sound,
// through the display glue, as the game's cut-scene screen does. The usage
// below says what it takes.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "General/stdBinReader.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "LeakCheck.h"
#include "Movie/stdVideo.h"
#include "Platform/stdApp.h"
#include "Platform/stdBackEnds.h"
#include "Platform/stdSound.h"
#include "Platform/stdWindow.h"
#include "dgBytes.h"
#include "dgWav.h"
#include "toolArgs.h"
#include "toolShot.h"
#include "toolWindow.h"

namespace {

// A movie is played inside a window loop made of startup, tick and shutdown, after main has
// checked that the file looks like a movie. With -wav the program drives time itself: a tick
// renders 20 ms of sound through the loopback, stores it in g_heard and then moves g_virtualClock,
// which the player reads as its clock. Without -wav the host's clock and a short sleep set the
// pace. The key handler and tick share g_paused, and shutdown writes the collected sound.
constexpr char kUsage[] =
    "usage: orvane-movieplay [-wav OUT.wav] [-shot OUT.bmp] FILE\n"
    "\n"
    "Plays a movie in the program's window (640 x 480, 8-bit), centred, with its\n"
    "sound, through the display glue as the game's cut-scene screen does: one tick\n"
    "per pass, the window presented after each.\n"
    "\n"
    "  Space   pause and resume\n"
    "  Escape  end, as the window's close button does\n"
    "\n"
    "-wav OUT.wav plays through a loopback output instead of the sound card, as\n"
    "fast as it can, the clock following the sound rendered, and writes what was\n"
    "heard at full volume (16-bit stereo, 22050 Hz). -shot OUT.bmp writes the\n"
    "screen when the middle frame is shown. Either takes no single-instance lock.\n";

constexpr uint32_t kRate = 22050;
constexpr uint32_t kStepMs = 20; // a pass when rendering the sound ourselves

tHostServices g_hs;
std::string g_movie, g_wavPath, g_shotPath;
int g_paused = 0, g_shotTaken = 0, g_open = 0, g_ended = 0;
std::vector<int16_t> g_heard;
// Milliseconds; moved on by tick after it has rendered a pass of sound, and left at 0 without
// -wav.
uint32_t g_virtualClock = 0;

uint32_t virtualClock() {
    return g_virtualClock;
}

// Whether the file opens and begins as a movie (a header chunk, then a
// frame chunk), and the size of its first frame object, to centre it: the
// first frame chunk's sub-chunks up to its first "FOBJ". 1, 0 (cannot
// open) or -1 (no movie).
int movieShape(const char* name, int* w, int* h) {
    *w = 640;
    *h = 480;
    stdFile_t f = stdHost_FileOpen(name, "rb");
    if (!f) return 0;
    tBinReader r;
    uint32_t header = 0, tag = 0, size = 0;
    int movie = -1;
    // Past the first 8 bytes comes the header chunk's tag and size, then its body, then the next
    // chunk's tag and size. Only the top byte of the tags is compared. The second read of size
    // replaces the first, so the search below uses the frame chunk's length.
    if (stdBinReader_InitFile(&r, f, &g_hs) && stdBinReader_Skip(&r, 8) &&
        stdBinReader_U32Be(&r, &header) && stdBinReader_U32Be(&r, &size) &&
        stdBinReader_Skip(&r, size) && stdBinReader_U32Be(&r, &tag) &&
        stdBinReader_U32Be(&r, &size) && header >> 24 == 'A' && tag >> 24 == 'F') {
        movie = 1;
        int64_t start = stdBinReader_Tell(&r), end = start + size;
        // A sub-chunk needs 8 bytes for its tag and size, so a shorter rest ends the search.
        while (stdBinReader_Tell(&r) + 8 <= end) {
            // Sub-chunks start at even offsets from the frame's start. One with 5 bytes of data
            // ends at 8 + 5 = 13, so one byte is skipped to reach 14.
            if ((stdBinReader_Tell(&r) - start) & 1) stdBinReader_Skip(&r, 1);
            uint16_t ow = 0, oh = 0;
            if (!stdBinReader_U32Be(&r, &tag) || !stdBinReader_U32Be(&r, &size)) break;
            if (tag == 0x464F424A) { // FOBJ
                if (stdBinReader_Skip(&r, 6) && stdBinReader_U16(&r, &ow) &&
                    stdBinReader_U16(&r, &oh) && ow > 0 && oh > 0 && ow <= 640 && oh <= 480) {
                    *w = ow;
                    *h = oh;
                }
                // The first frame object settles the matter, even when its size is out of range
                // and the defaults stay.
                break;
            }
            if (!stdBinReader_Skip(&r, size)) break;
        }
    }
    stdHost_FileClose(f);
    return movie;
}

void writeShot() {
    if (!toolShot_Write(g_shotPath.c_str(), stdDisplay_GetFrontBuffer(),
                        stdDisplay_GetScreenPalette()))
        tool::fail("cannot write %s", g_shotPath.c_str());
}

int onMessage(tWindowHandle window, uint32_t message, tMsgWParam wParam, tMsgLParam, int32_t*) {
    // Posting the close message makes Escape end the run by the same route as the close button.
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) stdWindow_PostMessage(window, WM_CLOSE, 0, 0);
    if (message == WM_KEYDOWN && wParam == VK_SPACE) {
        // Both sides must change together: the flag stops tick from advancing the movie, and the
        // call pauses the player itself.
        g_paused = !g_paused;
        stdVideo_PauseMovie(g_paused);
    }
    if (message == WM_PAINT) stdDisplay_Present();
    return 0;
}

int startup(const char*) {
    if (!g_wavPath.empty()) {
        // The clock is replaced after main filled g_hs, which would overwrite it, and before the
        // platform starts with that table.
        g_hs.clockMs = virtualClock;
        stdSound_UseLoopback(kRate);
        stdSound_masterVolume = 1.0f; // the movie's own samples
    }
    stdPlatform_Startup(&g_hs);
    if (!stdBackEnds_Startup() || !stdDisplay_Startup()) return tool::fail("no display");
    // Missing sound is reported but does not stop the run, unlike a missing display.
    if (!stdSound_Startup()) fprintf(stderr, "orvane-movieplay: no sound output, playing silent\n");
    stdWindow_AddMsgHandler(onMessage);
    stdVideo_Startup();
    int w, h;
    // The result is ignored because main has already turned away files that do not open or are no
    // movie; just the size is needed.
    movieShape(g_movie.c_str(), &w, &h);
    const tDisplayDeviceDesc window = {STDDISPLAY_DEVICE_WINDOW, 0, 0, 1, 0};
    tDisplayMode mode{};
    mode.format.width = 640;
    mode.format.height = 480;
    mode.format.colorFormat.bpp = 8;
    // A 320 x 200 movie gets its corner at (160, 140).
    tRect rect = {(640 - w) / 2, (480 - h) / 2, w, h};
    if (!stdVideo_OpenMovie(g_movie.c_str(), STDVIDEO_KIND_MOVIE, &window, &mode, &rect))
        return tool::fail("cannot play %s", g_movie.c_str());
    // Tells shutdown that there is a movie to examine and close; it stays 0 when start-up fails
    // earlier.
    g_open = 1;
    return 1;
}

void tick() {
    if (!g_paused) {
        // A nonzero result ends the run; g_ended lets shutdown tell this from a window closed by
        // the user.
        if (stdVideo_TickMovie()) {
            g_ended = 1;
            stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
            return;
        }
        const tFlarnMovie* m = ZBTFlarn_GetMovie();
        // With 101 frames the shot is taken once framesShown reaches 50. The test is "at least",
        // so a skipped count cannot miss it.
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
    // Moved on even while paused, since a paused pass renders sound as well.
    g_virtualClock += kStepMs;
}

void shutdown() {
    leakCheck_PinLibraries();
    if (g_open) {
        // A movie that ended without showing anything could not be played.
        if (g_ended && !ZBTFlarn_GetMovie()->framesShown)
            tool::fail("cannot play %s", g_movie.c_str());
        stdVideo_CloseMovie();
    }
    stdVideo_Shutdown();
    stdWindow_RemoveMsgHandler(onMessage);
    if (!g_wavPath.empty()) {
        dg::WavSpec wav;
        wav.channels = 2;
        wav.rate = kRate;
        wav.bits = 16;
        // The samples are handed over as raw bytes, two for each 16-bit value.
        wav.samples.assign(reinterpret_cast<const char*>(g_heard.data()), g_heard.size() * 2);
        if (!dg::writeFile(g_wavPath, dg::wav(wav)))
            tool::fail("cannot write %s", g_wavPath.c_str());
    }
    stdSound_Shutdown();
    stdDisplay_CloseDevice();
    stdDisplay_Shutdown();
    stdBackEnds_Shutdown();
    stdPlatform_Shutdown();
}

} // namespace

int main(int argc, char** argv) {
    tool::Args args(argc, argv, "orvane-movieplay", kUsage);
    // The two options are tried first, so a word that is neither is taken as the file name.
    while (args.more())
        if (!args.value("-wav", &g_wavPath) && !args.value("-shot", &g_shotPath))
            args.word(&g_movie, "FILE");
    args.require(g_movie, "FILE");
    // A run that only writes what it played may run beside the player.
    if (!g_wavPath.empty() || !g_shotPath.empty()) stdWindow_SetSingleInstance(0);
    stdHost_Initialize(&g_hs);
    int w, h;
    // Checked before a window opens, so a wrong file gives a message on its own. The host table
    // has to be filled first, as the file calls depend on it.
    const int shape = movieShape(g_movie.c_str(), &w, &h);
    if (shape <= 0) {
        tool::fail(shape ? "cannot play %s: it is no movie" : "cannot open %s", g_movie.c_str());
        return 1;
    }
    const int status = toolWindow_Run("Orvane movie", {startup, tick, shutdown});
    // The movie may be closed before its middle frame; a requested picture that was never taken
    // then makes the run fail.
    if (!g_shotPath.empty() && !g_shotTaken && !tool::failed()) {
        tool::fail("no frame shown to write %s", g_shotPath.c_str());
        return 1;
    }
    return status;
}
