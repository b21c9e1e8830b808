// orvane-mkmovie [-codec 47|48] [-seconds N] [-size WxH] OUT
//
// Encodes the moving scene with the project's own encoder: a scrolling
// background, a moving disc, a patch of noise that only raw blocks can code,
// a white flash once a second with a click in the sound, a tone on each
// channel, a fade in and out, and two subtitle numbers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dgBytes.h"
#include "dgMovie.h"

namespace {

int usage() {
    fprintf(stderr, "usage: orvane-mkmovie [-codec 47|48] [-seconds N] [-size WxH] OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    dg::MovieSceneSpec scene;
    dg::MovieEncodeSpec encode;
    scene.seconds = 4.0;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-codec" && i + 1 < argc) {
            encode.codec = atoi(argv[++i]);
            if (encode.codec != 47 && encode.codec != 48) return usage();
        } else if (a == "-seconds" && i + 1 < argc) {
            scene.seconds = atof(argv[++i]);
            if (!(scene.seconds > 0.0 && scene.seconds <= 600.0)) return usage();
        } else if (a == "-size" && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &scene.width, &scene.height) != 2 || scene.width < 16 ||
                scene.height < 16 || scene.width > 640 || scene.height > 480)
                return usage();
        } else if (a[0] == '-' || !out.empty()) {
            return usage();
        } else {
            out = a;
        }
    }
    if (out.empty()) return usage();
    dg::MovieScene s = dg::movieScene(scene);
    int n = s.frames;
    encode.fadeInFrames = n >= 30 ? 10 : 0;
    encode.fadeOutFrames = n >= 30 ? 10 : 0;
    encode.subtitles = {{s.rate / 2, s.rate * 3 / 2, 1}, {n / 2, n / 2 + s.rate, 2}};
    dg::MovieEncoded movie;
    if (!dg::encodeMovie(s, encode, &movie)) {
        fprintf(stderr, "orvane-mkmovie: the scene does not fit the movie format\n");
        return 1;
    }
    if (!dg::writeFile(out, movie.file)) {
        fprintf(stderr, "orvane-mkmovie: cannot write %s\n", out.c_str());
        return 1;
    }
    printf("orvane-mkmovie: %s: %d frames of %dx%d, codec %d, %zu bytes\n", out.c_str(), n, s.width,
           s.height, encode.codec, movie.file.size());
    return 0;
}
