// orvane-soundtour: the sample level's sounds as the sound mixer plays them
// to a listener walking through it. The usage below says what it does.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Platform/stdSound.h"
#include "dgBytes.h"
#include "dgWav.h"
#include "toolArgs.h"

namespace {

// Plays a fixed 17-second script against the loaded level and records the result. Each 20 ms step
// places the listener in g_camera, starts the sounds due at that tick, advances the mixer and
// renders that step's samples into one interleaved stereo buffer. The mixer reads the listener
// through a callback, so g_camera must be set before the mixer runs. Only the mixer is ticked, not
// the engine, so the walker's steps and shot are started by hand. The finished buffer then yields
// the table of levels and the WAV file.
constexpr char kUsage[] =
    "usage: orvane-soundtour [SAMPLE_FOLDER [OUT.wav]]\n"
    "\n"
    "Opens the sample level (SAMPLE_FOLDER, build/sample when not given) with its\n"
    "sound rendered into memory, walks a listener through it tick by tick (20 ms)\n"
    "and writes what the sound mixer plays into OUT.wav (soundtour.wav when not\n"
    "given), 16-bit stereo, for listening to the level's sounds and measuring them\n"
    "with an audio tool. The tour, from the player's start in the hall facing east:\n"
    "\n"
    "   0.0 s  a shot panned hard left, at 1.0 s one panned hard right\n"
    "   2.0 s  walk east through the corridor into the court, a unit west of\n"
    "          the walker, which steps (left, right) every half second\n"
    "   7.0 s  turn to face north: the walker's steps move to the right\n"
    "  10.0 s  walk north into the store: its hum fades in\n"
    "  13.0 s  the walker fires behind the listener (it stays where it was fired)\n"
    "  14.0 s  walk back into the court: the hum fades out\n"
    "  17.0 s  end\n"
    "\n"
    "A table of levels per half second goes to the standard output.\n";

constexpr uint32_t kRate = 22050;
constexpr int kTicksPerSecond = 50;
// 22050 / 50 = 441 divides evenly; a rate that did not would make the rendered sound shorter than
// the tour.
constexpr uint32_t kFramesPerTick = kRate / kTicksPerSecond;
constexpr int kHall = 0, kCourt = 2, kStore = 3;

tSoundCamera g_camera;

int camera(tSoundCamera* out) {
    *out = g_camera;
    return 1;
}

// Clamping t lets a leg of the tour end before its time slot does: the listener arrives and then
// stands still.
float lerp(float a, float b, float t) {
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return a + (b - a) * t;
}

// The listener at tour time t: position, the angle it faces (0 east, 90
// north) and the room the position lies in.
void place(float t, tVector3* pos, float* facing) {
    // Each leg starts where the previous one ended, so the position never jumps. The walk east
    // takes 4 of its 5 seconds: at t = 4 x is 2 + 15 * 0.5 = 9.5, and from t = 6 it stays at 17.
    if (t < 2.0f) {
        *pos = {2, 4, 1};
        *facing = 0;
    } else if (t < 7.0f) {
        *pos = {lerp(2, 17, (t - 2.0f) / 4.0f), 4, 1};
        *facing = 0;
    } else if (t < 10.0f) {
        *pos = {17, 4, 1};
        *facing = lerp(0, 90, (t - 7.0f) / 1.0f);
    } else if (t < 14.0f) {
        *pos = {lerp(17, 18, t - 10.0f), lerp(4, 11, (t - 10.0f) / 2.0f), 1};
        *facing = 90;
    } else {
        *pos = {18, lerp(11, 4, (t - 14.0f) / 2.0f), 1};
        *facing = 90;
    }
}

void setCamera(float t) {
    tVector3 pos;
    float facing;
    place(t, &pos, &facing);
    const float a = facing * 3.14159265f / 180.0f;
    const tVector3 forward = {std::cos(a), std::sin(a), 0};
    // Right is forward turned a quarter clockwise: facing east (0) it points south, facing north
    // (90) it points east.
    const tVector3 right = {std::sin(a), -std::cos(a), 0};
    g_camera.view = {right, forward, {0, 0, 1}, pos};
    g_camera.sector = veskSector_FindAtPos(veskWorld_pCurWorld, &pos);
    // A position outside every sector falls back to the hall, so that the camera still names a
    // room.
    if (!g_camera.sector) g_camera.sector = veskSector_GetByIndex(kHall);
}

// from and to count stereo frames, to excluded; channel 0 is left, 1 right. An empty range gives 0
// instead of dividing by zero.
double rms(const std::vector<float>& s, size_t from, size_t to, int channel) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += (double)s[2 * i + channel] * s[2 * i + channel];
    return to > from ? std::sqrt(sum / (double)(to - from)) : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    tool::Args args(argc, argv, "orvane-soundtour", kUsage);
    std::vector<std::string> words;
    while (args.more()) args.words(&words, 2);
    const std::string folder = words.size() > 0 ? words[0] : "build/sample";
    // Made absolute before the working folder changes below; otherwise a relative name would land
    // in the sample folder.
    const std::string out =
        std::filesystem::absolute(words.size() > 1 ? words[1] : "soundtour.wav").string();
    if (!tool::folderThere(folder)) return 1;
    std::error_code ec;
    if (!std::filesystem::exists(folder + "/vxl/level1.vxl", ec)) {
        tool::fail("cannot open %s/vxl/level1.vxl", folder.c_str());
        return 1;
    }
    std::filesystem::current_path(folder);

    static tHostServices hs;
    stdHost_Initialize(&hs);
    stdPlatform_Startup(&hs);
    stdSound_UseLoopback(kRate);
    stdSound_masterVolume = 1.0f;
    if (!veskMain_Startup(&hs) || !veskMain_LoadStatic("static.vxl") ||
        !veskMain_OpenLevel("level1.vxl") || !veskSoundMixer_IsOpen()) {
        tool::fail("the sample level did not open with sound");
        return 1;
    }
    tWorld* w = veskWorld_pCurWorld;
    tThing* walker = nullptr;
    // The class pointer is tested before its name is read, as a thing may have none. With several
    // matches the last one is kept.
    for (uint32_t i = 0; i < w->sizeThings; ++i)
        if (w->things[i].type != THING_FREE && w->things[i].soundClass &&
            !std::strcmp(w->things[i].soundClass->name, "walker.snd"))
            walker = &w->things[i];
    if (!walker) {
        tool::fail("the level has no walker");
        return 1;
    }
    veskSoundMixer_SetCameraFunc(camera);

    const int ticks = 17 * kTicksPerSecond;
    // 850 ticks of 441 frames with two samples each: 749700 floats.
    std::vector<float> mix((size_t)ticks * kFramesPerTick * 2);
    tSound* shot = veskSound_Load("fire.wav", 1);
    int step = 0;
    for (int tick = 0; tick < ticks; ++tick) {
        const float t = (float)tick / kTicksPerSecond;
        setCamera(t);
        if (tick == 0) veskSoundMixer_Play(shot, 1.0f, -1.0f, 0);
        if (tick == kTicksPerSecond) veskSoundMixer_Play(shot, 1.0f, 1.0f, 0);
        // Every 25th tick from 100 to 475 starts a step, 16 in all; step counts them, so even ones
        // are left and odd ones right.
        if (t >= 2.0f && t < 10.0f && tick % (kTicksPerSecond / 2) == 0)
            veskSoundClass_PlayMode(walker, step++ % 2 ? SOUNDMODE_RWALKHARD : SOUNDMODE_LWALKHARD);
        if (tick == 13 * kTicksPerSecond) veskSoundClass_PlayMode(walker, SOUNDMODE_FIRE1);
        veskSoundMixer_Tick(1.0f / kTicksPerSecond);
        stdSound_RenderLoopback(&mix[(size_t)tick * kFramesPerTick * 2], kFramesPerTick);
    }

    std::printf("  time   left rms  right rms   peak\n");
    const size_t half = kRate / 2;
    for (size_t from = 0; from + half <= mix.size() / 2; from += half) {
        double peak = 0.0;
        // Here i counts single samples, so the peak covers both channels. It is taken before
        // clipping and can exceed 1.
        for (size_t i = 2 * from; i < 2 * (from + half); ++i)
            peak = std::fmax(peak, std::fabs(mix[i]));
        std::printf("%5.1f s  %9.4f  %9.4f  %6.3f\n", (double)from / kRate,
                    rms(mix, from, from + half, 0), rms(mix, from, from + half, 1), peak);
    }

    dg::Bytes b;
    for (float v : mix) {
        // Without the clamp a loud sample would not fit 16 bits: 1.5 would scale to about 49150,
        // past 32767.
        const float c = v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
        b.i16((int16_t)std::lround(c * 32767.0f));
    }
    dg::WavSpec spec;
    spec.channels = 2;
    spec.rate = kRate;
    spec.samples = b.take();
    if (dg::writeFile(out, dg::wav(spec)))
        std::printf("wrote %s\n", out.c_str());
    else
        tool::fail("cannot write %s", out.c_str());

    // The callback goes first, since g_camera still points at a sector of the level closed next.
    veskSoundMixer_SetCameraFunc(nullptr);
    veskMain_CloseLevel();
    veskMain_FreeStatic();
    veskMain_Shutdown();
    stdPlatform_Shutdown();
    return tool::exitStatus(0);
}
