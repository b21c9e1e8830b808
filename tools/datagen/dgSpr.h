// ".spr" sprite files: text whose first content line describes the sprite
// in 11 arguments, in this order:
//   material type width height geometry lighting texture extralight x y z
// (type 0..2, width and height above 0, geometry 0..4, lighting 0..3,
// texture 0..1, and the offset of the rectangle from its owner in view
// space). A comment line names the writer; nothing after the line is read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dg {

struct SprFile {
    std::string material = "dflt.mat";
    int32_t type = 0;
    float width = 0.25f, height = 0.25f;
    int32_t geometry = 4, lighting = 0, texture = 0;
    float extraLight = 0.0f;
    std::array<float, 3> offset{};
    int arguments = 11; // fewer writes the line cut short
    bool crlf = false;
};

std::string sprText(const SprFile& sprite);
int writeSpr(const std::string& path, const SprFile& sprite);

// Broken forms a reader must refuse, each with what is wrong with it: a line
// of 10 arguments, a type, size or mode outside its range, an argument that
// is no number, and a file without a line.
struct SprBroken {
    std::string what;
    std::string text;
};
std::vector<SprBroken> sprBrokenForms(const SprFile& sprite);

} // namespace dg
