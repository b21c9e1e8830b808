// orvane-mkmovie: the moving scene encoded as a movie by the project's own
// encoder. The usage below says what it holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dgBytes.h"
#include "dgMovie.h"
#include "toolArgs.h"

namespace {

constexpr char kUsage[] =
    "usage: orvane-mkmovie [-codec 47|48] [-seconds N] [-size WxH] OUT\n"
    "\n"
    "Encodes the moving scene with the project's own encoder into the movie file\n"
    "OUT: a scrolling background, a moving disc, a patch of noise that only raw\n"
    "blocks can code, a white flash once a second with a click in the sound, a tone\n"
    "on each channel, a fade in and out, and two subtitle numbers. N seconds (4\n"
    "unless given, at most 600) of W x H pixels (16 to 640 by 16 to 480).\n";

} // namespace

int main(int argc, char** argv) {
    dg::MovieSceneSpec scene;
    dg::MovieEncodeSpec encode;
    scene.seconds = 4.0;
    std::string out, text;
    tool::Args args(argc, argv, "orvane-mkmovie", kUsage);
    while (args.more()) {
        long codec = 0;
        if (args.number("-codec", &codec, 47, 48)) {
            encode.codec = (int)codec;
        } else if (args.value("-seconds", &text)) {
            char* end = nullptr;
            scene.seconds = strtod(text.c_str(), &end);
            // Three kinds of bad input end here: an empty string, for which strtod leaves end on
            // the terminator so that *end alone would pass; text after the number, such as "4s";
            // and a value outside the range. The range test is negated so that NaN, which strtod
            // can read and which fails both comparisons, is refused too.
            if (text.empty() || *end || !(scene.seconds > 0.0 && scene.seconds <= 600.0))
                args.refuse("-seconds wants a number above 0 and up to 600, not '" + text + "'");
        } else if (args.value("-size", &text)) {
            char tail = 0;
            // The %c after the height catches a tail: "320x240" converts two fields and passes,
            // "320x240p" converts three and is refused, as is "320" with one.
            if (sscanf(text.c_str(), "%dx%d%c", &scene.width, &scene.height, &tail) != 2 ||
                scene.width < 16 || scene.height < 16 || scene.width > 640 || scene.height > 480)
                args.refuse("-size wants WxH from 16x16 to 640x480, not '" + text + "'");
        } else {
            args.word(&out, "OUT");
        }
    }
    args.require(out, "OUT");
    dg::MovieScene s = dg::movieScene(scene);
    int n = s.frames;
    // Fades need 30 frames, so that 10 at each end leave at least 10 between them; a shorter scene
    // has none.
    encode.fadeInFrames = n >= 30 ? 10 : 0;
    encode.fadeOutFrames = n >= 30 ? 10 : 0;
    // Positions are in frames: with a rate of 15 and 60 frames, whole-number division gives 7 and
    // 22 for number 1, 30 and 45 for number 2.
    encode.subtitles = {{s.rate / 2, s.rate * 3 / 2, 1}, {n / 2, n / 2 + s.rate, 2}};
    dg::MovieEncoded movie;
    if (!dg::encodeMovie(s, encode, &movie)) {
        tool::fail("the scene does not fit the movie format");
        return 1;
    }
    if (!dg::writeFile(out, movie.file)) {
        tool::fail("cannot write %s", out.c_str());
        return 1;
    }
    printf("orvane-mkmovie: %s: %d frames of %dx%d, codec %d, %zu bytes\n", out.c_str(), n, s.width,
           s.height, encode.codec, movie.file.size());
    return 0;
}
