// orvane-mkdata OUTDIR: builds the game's sample content from the project's
// own writers. Everything here is generated; nothing comes from elsewhere.
#include <cstdio>
#include <filesystem>
#include <string>

#include "dgBm.h"
#include "dgSft.h"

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
            f.pixels.push_back((char)(16 + (y * 200 / 480 + x / 64) % 240));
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
    ok = ok && writeFonts(out);
    ok = ok && writeBitmaps(out);
    if (!ok) {
        fprintf(stderr, "orvane-mkdata: writing the sample content failed\n");
        return 1;
    }
    printf("orvane-mkdata: sample content written to %s\n", out.c_str());
    return 0;
}
