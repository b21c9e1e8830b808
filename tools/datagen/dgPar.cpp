/*
 * Formats a particle cloud as PAR text, the header section first, then the geometry with one
 * numbered line per particle, and can write it out through writeFile.
 */
#include "dgPar.h"

#include <cstdio>

#include "dgBytes.h"

namespace dg {

std::string parText(const ParFile& par) {
    std::string out;
    const char* eol = par.crlf ? "\r\n" : "\n";
    // The formatted lines share this buffer, and snprintf cuts each at 511 characters, so a very
    // long material name would lose its end.
    char line[512];
    auto put = [&](const char* text) { (out += text) += eol; };
    put("# PAR file made by the project's data writer");
    put("");
    snprintf(line, sizeof line, "SECTION: %s", par.headerSection.c_str());
    put(line);
    put("");
    snprintf(line, sizeof line, "PAR %s", par.version.c_str());
    put(line);
    snprintf(line, sizeof line, "SIZE %.6f", par.size);
    put(line);
    snprintf(line, sizeof line, "MATERIAL %s", par.material.c_str());
    put(line);
    snprintf(line, sizeof line, "LIGHTINGMODE %d", par.lightingMode);
    put(line);
    put("");
    snprintf(line, sizeof line, "SECTION: %s", par.geometrySection.c_str());
    put(line);
    put("");
    snprintf(line, sizeof line, "RADIUS %.6f", par.radius);
    put(line);
    snprintf(line, sizeof line, "INSERT OFFSET %.6f %.6f %.6f", par.insertOffset[0],
             par.insertOffset[1], par.insertOffset[2]);
    put(line);
    put("");
    // countOverride replaces only the announced number: 3 particles with an override of 5 give
    // "VERTICES 5" above 3 lines, numbered 0 to 2.
    snprintf(line, sizeof line, "VERTICES %lld",
             (long long)par.countOverride.value_or((int64_t)par.particles.size()));
    put(line);
    put("# num:  x  y  z  cel");
    int number = 0;
    for (const ParParticle& p : par.particles) {
        snprintf(line, sizeof line, "%4d: %10.6f %10.6f %10.6f %d", number++, p.x, p.y, p.z, p.cel);
        put(line);
    }
    return out;
}

int writePar(const std::string& path, const ParFile& par) {
    return writeFile(path, parText(par));
}

} // namespace dg
