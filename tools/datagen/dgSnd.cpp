/*
 * Writes sound classes as text, one line per variant, with no more optional fields than the values
 * given call for.
 */
#include "dgSnd.h"

#include <cstdio>

namespace dg {

namespace {

std::string num(float v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%g", (double)v);
    return buf;
}

} // namespace

std::string sndText(const SndFile& f) {
    std::string out = "# Orvane sound class, written by the project's own generator\n";
    out += "# mode\tsound\tflags\tmin\tmax\tvolume\n";
    for (const SndVariant& v : f.variants) {
        if (!v.raw.empty()) {
            out += v.raw + "\n";
            continue;
        }
        out += v.mode + "\t" + v.sound;
        // The last field given decides how many are written, since a field is known only by its
        // position. With just maxDistance set, to 4, there are three: 0x40, 0.5 and 4.
        const int fields = v.volume ? 4 : v.maxDistance ? 3 : v.minDistance ? 2 : v.flags ? 1 : 0;
        if (fields >= 1) {
            char hex[16];
            snprintf(hex, sizeof hex, "0x%x", v.flags.value_or(kSndDefaultFlags));
            out += std::string("\t") + hex;
        }
        if (fields >= 2) out += "\t" + num(v.minDistance.value_or(kSndDefaultMinDistance));
        if (fields >= 3) out += "\t" + num(v.maxDistance.value_or(kSndDefaultMaxDistance));
        if (fields >= 4) out += "\t" + num(v.volume.value_or(kSndDefaultVolume));
        out += "\n";
    }
    return out;
}

} // namespace dg
