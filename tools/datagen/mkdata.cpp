// orvane-mkdata OUTDIR: builds the game's sample content from the project's
// own writers. Everything here is generated; nothing comes from elsewhere.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dgBytes.h"
#include "dgOgg.h"
#include "dgSample.h"
#include "dgWav.h"

namespace {

// Music: a short rising arpeggio as CD track 2 (track 1 of a game disc is
// its data).
int writeMusic(const std::string& out) {
    const uint32_t rate = 22050;
    const double notes[] = {261.63, 329.63, 392.00, 523.25};
    std::vector<float> samples;
    for (int round = 0; round < 2; ++round) {
        for (double hz : notes) {
            std::vector<float> note = dg::toneSamples(2, rate, rate / 2, hz, 0.4);
            for (size_t i = 0; i < note.size() / 2; ++i) {
                float fade = 1.0f - (float)i / (float)(note.size() / 2); // plucked
                note[2 * i] *= fade;
                note[2 * i + 1] *= fade;
            }
            samples.insert(samples.end(), note.begin(), note.end());
        }
    }
    std::string ogg = dg::oggVorbis(samples, 2, rate, 0.3f);
    return !ogg.empty() && dg::writeFile(out + "/music/track02.ogg", ogg);
}

// Sounds: a short mono beep.
int writeSounds(const std::string& out) {
    dg::WavSpec spec;
    spec.samples = dg::wavTone16(1, 22050, 22050 / 4, 880.0, 0.5);
    return dg::writeFile(out + "/sound/beep.wav", dg::wav(spec));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: orvane-mkdata OUTDIR\n");
        return 2;
    }
    std::string out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        fprintf(stderr, "orvane-mkdata: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    int ok = 1;
    // Each format adds its sample files here as it lands.
    ok = ok && writeMusic(out);
    ok = ok && writeSounds(out);
    ok = ok && dg::writeSampleArchive(out);
    if (!ok) {
        fprintf(stderr, "orvane-mkdata: writing the sample content failed\n");
        return 1;
    }
    printf("orvane-mkdata: sample content written to %s\n", out.c_str());
    return 0;
}
