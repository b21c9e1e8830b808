/*
 * Formats numbers and lines for text files, and fills any requested size with level-like text
 * drawn from a seeded generator.
 */
#include "dgText.h"

#include <cstdio>
#include <random>

namespace dg {

// Seven digits hide the float's binary remainder: 0.1f prints as 0.1, not as 0.1000000015.
std::string textNumber(float v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.7g", (double)v);
    return buf;
}

std::string textFile(const std::vector<std::string>& lines, bool crlf) {
    std::string out;
    for (const std::string& line : lines) out += line + (crlf ? "\r\n" : "\n");
    return out;
}

std::string levelStyleText(size_t bytes, uint32_t seed, bool crlf) {
    static const char* const kSections[] = {"HEADER",  "SOUNDS",    "MATERIALS", "GEORESOURCE",
                                            "SECTORS", "TEMPLATES", "THINGS",    "COGS"};
    const char* eol = crlf ? "\r\n" : "\n";
    std::mt19937 rng(seed);
    // Both ends are included: num(200, 800) is 200 plus a draw modulo 601.
    auto num = [&](int lo, int hi) { return lo + (int)(rng() % (uint32_t)(hi - lo + 1)); };
    auto real = [&]() { return (float)num(-200000, 200000) / 1000.0f; };
    std::string out = std::string("# Level-style text made by the project's data writer") + eol;
    char line[512];
    int section = 0;
    // The size is tested only between sections and rows, so the text may pass `bytes` by a last
    // row and the closing "end", and the final section may hold fewer rows than its "World rows"
    // line says.
    while (out.size() < bytes) {
        snprintf(line, sizeof line, "%s########## %s%sSECTION: %s%s%s", eol, eol, eol,
                 kSections[section % 8], eol, eol);
        out += line;
        ++section;
        int rows = num(200, 800);
        snprintf(line, sizeof line, "World rows %d%s", rows, eol);
        out += line;
        for (int i = 0; i < rows && out.size() < bytes; ++i) {
            switch (rng() % 10) {
            case 0:
                snprintf(line, sizeof line, "# row %d: index x y z flags%s", i, eol);
                break;
            case 1:
                snprintf(line, sizeof line, "%s", eol);
                break;
            case 2:
                snprintf(line, sizeof line, "thing%d=actor_%d pos=%.4f,%.4f,%.4f \\%s", i,
                         num(0, 99), real(), real(), real(), eol);
                // The first half of the continued line is appended here because the buffer is
                // reused for the second half, which the shared append after the switch adds.
                out += line;
                snprintf(line, sizeof line, "    sector=%d flags=0x%x%s", num(0, 999),
                         num(0, 0xFFFF), eol);
                break;
            case 3:
                snprintf(line, sizeof line, "%d: %.6f %.6f %.6f  # trailing remark%s", i, real(),
                         real(), real(), eol);
                break;
            default:
                snprintf(line, sizeof line, "%d:\t%.6f\t%.6f\t%.6f\t0x%x\t%d\t%d\t%d%s", i, real(),
                         real(), real(), num(0, 0xFFFF), num(0, 64), num(-1, 999), num(0, 3), eol);
                break;
            }
            out += line;
        }
        out += std::string("end") + eol;
    }
    return out;
}

} // namespace dg
