// orvane-mkdata: builds the game's sample content from the project's own
// writers. Everything here is generated; nothing comes from elsewhere.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dgBm.h"
#include "dgBytes.h"
#include "dgCharacterLists.h"
#include "dgEpisode.h"
#include "dgFrontEnd.h"
#include "dgGui.h"
#include "dgHud.h"
#include "dgItems.h"
#include "dgMovie.h"
#include "dgMulti.h"
#include "dgOgg.h"
#include "dgSample.h"
#include "dgScene.h"
#include "dgSft.h"
#include "dgWav.h"
#include "toolArgs.h"

namespace {

constexpr char kUsage[] =
    "usage: orvane-mkdata OUTDIR\n"
    "\n"
    "Writes the game's sample content into OUTDIR (made when missing): fonts, menu\n"
    "bitmaps and sounds, materials, colormaps, models and their animations, sounds, music,\n"
    "string tables, scripts, the static world and the sample level, the opening\n"
    "movie, and the sample episode (episode/sample: its sequence, movies, second level\n"
    "and script texts), all made by the project's own writers.\n";

// Music: CD tracks 2 and 3 (track 1 of a game disc is its data), the
// level's two pieces: a rising arpeggio of 16 s, and a slower falling one
// of 7.5 s that the level plays after it.
int writeTrack(const std::string& out, int track, const std::vector<double>& notes,
               uint32_t noteFrames, int rounds) {
    const uint32_t rate = 22050;
    std::vector<float> samples;
    for (int round = 0; round < rounds; ++round) {
        for (double hz : notes) {
            std::vector<float> note = dg::toneSamples(2, rate, noteFrames, hz, 0.4);
            for (size_t i = 0; i < note.size() / 2; ++i) {
                float fade = 1.0f - (float)i / (float)(note.size() / 2); // plucked
                note[2 * i] *= fade;
                note[2 * i + 1] *= fade;
            }
            samples.insert(samples.end(), note.begin(), note.end());
        }
    }
    std::string ogg = dg::oggVorbis(samples, 2, rate, 0.3f);
    char name[32];
    snprintf(name, sizeof name, "/music/track%02d.ogg", track);
    return !ogg.empty() && dg::writeFile(out + name, ogg);
}

int writeMusic(const std::string& out) {
    return writeTrack(out, 2, {261.63, 329.63, 392.00, 523.25}, 22050 / 2, 8) &&
           writeTrack(out, 3, {523.25, 392.00, 329.63, 261.63, 196.00}, 22050 * 3 / 4, 2) &&
           writeTrack(out, 6, {392.00, 493.88, 587.33, 783.99, 587.33, 493.88}, 22050, 4);
}

// The opening movie "video\\vxrintro.san": the moving scene at the size of
// the cut-scene rectangle, 15 frames a second for twelve seconds, codec 47
// for its first half and codec 48 for the second, a fade in and out, two
// subtitle numbers, and a chord with a click at every white flash, to judge
// picture and sound together.
int writeMovie(const std::string& out) {
    dg::MovieSceneSpec spec;
    spec.width = 640;
    spec.height = 350;
    spec.rate = 15;
    spec.seconds = 12.0;
    spec.chord = true;
    dg::MovieScene scene = dg::movieScene(spec);
    dg::MovieEncodeSpec enc;
    enc.codec = 47;
    enc.switchFrame = scene.frames / 2;
    enc.subtitles = {{20, 65, 1}, {110, 155, 2}};
    dg::MovieEncoded movie;
    if (!dg::encodeMovie(scene, enc, &movie)) return 0;
    return dg::writeFile(out + "/video/vxrintro.san", movie.file);
}

// Sounds: a short mono beep, and the level's sounds and sound classes.
int writeSounds(const std::string& out) {
    dg::WavSpec spec;
    spec.samples = dg::wavTone16(1, 22050, 22050 / 4, 880.0, 0.5);
    if (!dg::writeFile(out + "/sound/beep.wav", dg::wav(spec))) return 0;
    for (const dg::SampleFile& f : dg::sampleSounds())
        if (!dg::writeFile(out + "/" + f.path, f.bytes)) return 0;
    return 1;
}

} // namespace

namespace {

// Fonts drawn from DejaVu Sans: a small one for the HUD and lists, a large
// one for titles.
int writeFonts(const std::string& out) {
    struct {
        const char* name;
        int height;
    } fonts[] = {{"small.sft", 11}, {"large.sft", 20}};
    for (const auto& f : fonts) {
        dg::SftFile font;
        std::string error;
        if (!dg::sftFromTrueType(dg::dejavuSansPath(), f.height, 32, 126, &font, &error)) {
            fprintf(stderr, "orvane-mkdata: %s\n", error.c_str());
            return 0;
        }
        if (!dg::writeSft(out + "/ui/sft/" + f.name, font)) return 0;
    }
    return 1;
}

// Menu pictures drawn procedurally: a 640x480 background (run-length), a HUD
// gauge with its screen position and a transparent colour, and a two-frame
// button (normal and highlighted).
int writeBitmaps(const std::string& out) {
    std::string palette = dg::samplePalette();

    dg::BmFile bg;
    bg.encoding = 1;
    bg.flags = 2;
    bg.width = 640;
    bg.height = 480;
    bg.palette = palette;
    dg::BmFrame f{640, 480, {}};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            f.pixels.push_back((char)dg::sampleGrey(16 + (y * 200 / 480 + x / 64) % 240));
    bg.frames = {f};

    dg::BmFile gauge;
    gauge.flags = 1 | 2;
    gauge.width = 64;
    gauge.height = 16;
    gauge.x = 8;
    gauge.y = 456;
    gauge.palette = palette;
    dg::BmFrame g{64, 16, std::string(64 * 16, '\0')};
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 62; ++x) g.pixels[y * 64 + x] = (char)(x < 40 ? 1 : 200);
    gauge.frames = {g};

    dg::BmFile button;
    button.encoding = 1;
    button.flags = 2;
    button.width = 96;
    button.height = 24;
    button.palette = palette;
    for (int state = 0; state < 2; ++state) {
        dg::BmFrame b{96, 24, {}};
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 96; ++x) {
                bool edge = x == 0 || y == 0 || x == 95 || y == 23;
                b.pixels.push_back((char)(edge ? (state ? 4 : 255) : 64 + state * 64));
            }
        button.frames.push_back(b);
    }
    return dg::writeBm(out + "/ui/bm/background.bm", bg) &&
           dg::writeBm(out + "/ui/bm/gauge.bm", gauge) &&
           dg::writeBm(out + "/ui/bm/button.bm", button);
}

} // namespace

namespace {

// The HUD's panels, gauges, digit and message fonts and overlays.
int writeHud(const std::string& out) {
    std::vector<dg::SampleFile> files;
    std::string error;
    if (!dg::hudFiles(true, &files, &error)) {
        fprintf(stderr, "orvane-mkdata: %s\n", error.c_str());
        return 0;
    }
    for (const dg::SampleFile& f : files)
        if (!dg::writeFile(out + "/" + f.path, f.bytes)) return 0;
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    tool::Args args(argc, argv, "orvane-mkdata", kUsage);
    std::string out;
    while (args.more()) args.word(&out, "OUTDIR");
    args.require(out, "OUTDIR");
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        tool::fail("cannot create %s: %s", out.c_str(), ec.message().c_str());
        return 1;
    }
    int ok = 1;
    // Each format adds its sample files here as it lands.
    ok = ok && writeMusic(out);
    ok = ok && writeSounds(out);
    ok = ok && dg::writeSampleArchive(out);
    ok = ok && writeFonts(out);
    ok = ok && writeBitmaps(out);
    std::string guiError;
    if (ok && !dg::writeGuiData(out, true, &guiError)) {
        fprintf(stderr, "orvane-mkdata: %s\n", guiError.c_str());
        ok = 0;
    }
    ok = ok && writeHud(out);
    ok = ok && dg::writeSampleRenderData(out);
    for (const dg::SampleFile& f : dg::sampleAnimation())
        ok = ok && dg::writeFile(out + "/" + f.path, f.bytes);
    for (const dg::SampleFile& f : dg::sampleLevels())
        ok = ok && dg::writeFile(out + "/" + f.path, f.bytes);
    for (const dg::SampleFile& f : dg::sampleAiClasses())
        ok = ok && dg::writeFile(out + "/" + f.path, f.bytes);
    const dg::SampleFile strings = dg::sampleEngineStrings();
    ok = ok && dg::writeFile(out + "/" + strings.path, strings.bytes);
    ok = ok && dg::writeRoomData(out);
    ok = ok && writeMovie(out);
    for (const auto& [path, bytes] : dg::sampleInventoryFiles())
        ok = ok && dg::writeFile(out + "/" + path, bytes);
    // The front end's texts and fonts.
    std::vector<dg::SampleFile> frontEnd;
    std::string frontEndError;
    if (ok && !dg::frontEndFiles(&frontEnd, &frontEndError)) {
        fprintf(stderr, "orvane-mkdata: %s\n", frontEndError.c_str());
        ok = 0;
    }
    for (const dg::SampleFile& f : frontEnd) ok = ok && dg::writeFile(out + "/" + f.path, f.bytes);
    for (const dg::SampleFile& f : dg::sampleEpisodeFiles(false))
        ok = ok && dg::writeFile(out + "/" + f.path, f.bytes);
    for (const dg::SampleFile& f : dg::sampleMultiEpisodeFiles())
        ok = ok && dg::writeFile(out + "/" + f.path, f.bytes);
    // The character editor's lists and what they name.
    for (const dg::SampleFile& f : dg::sampleCharacterFiles())
        ok = ok && dg::writeFile(out + "/" + f.path, f.bytes);
    if (!ok) {
        tool::fail("writing the sample content into %s failed", out.c_str());
        return 1;
    }
    printf("orvane-mkdata: sample content written to %s\n", out.c_str());
    return 0;
}
