// ".par" particle clouds: text, one item a line, keywords in any case. A
// header section ("PAR major.minor", "SIZE s", "MATERIAL name",
// "LIGHTINGMODE n") and a geometry section ("RADIUS r", "INSERT OFFSET x y
// z", "VERTICES n", then one "i: x y z cel" line per particle).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dg {

struct ParParticle {
    float x = 0, y = 0, z = 0;
    int32_t cel = -1; // -1: the material's current cel
};

struct ParFile {
    std::string headerSection = "HEADER";
    std::string version = "1.0";
    float size = 0.05f;
    std::string material = "dflt.mat";
    int32_t lightingMode = 0;
    std::string geometrySection = "GEOMETRYDEF";
    float radius = 0;
    std::array<float, 3> insertOffset{};
    std::vector<ParParticle> particles;
    std::optional<int64_t> countOverride; // another count than particles.size()
    bool crlf = false;
};

std::string parText(const ParFile& par);
int writePar(const std::string& path, const ParFile& par);

} // namespace dg
