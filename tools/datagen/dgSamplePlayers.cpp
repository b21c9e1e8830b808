// The team variants of the sample figure: the same joints and meshes, the
// textured parts in a skin of the team's colour.
#include "dgPlayerModels.h"

namespace dg {

namespace {

// Sample palette entries of the pure colours, one per team (none for 0).
constexpr char kTeamColours[kNumPlayerTeams] = {0, 1, 4, 3, 2};

// Bands of the team's colour across a grey weave, so that the shape of the
// figure still reads under the colour. One level: averaged indices of the
// sample palette would not keep the colour.
std::string skinTexels(char colour) {
    constexpr uint32_t side = 32;
    std::string px(side * side, 0);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            px[y * side + x] = (y / 4) % 2 ? colour : (char)(140 + ((x + y) % 4) * 12);
    return px;
}

} // namespace

std::vector<SampleFile> samplePlayerTeamFiles() {
    std::vector<SampleFile> files;
    for (int team = 1; team < kNumPlayerTeams; ++team) {
        ThreeDoFile model = sampleFigure();
        model.materials[0] = kPlayerTeamSkins[team];
        files.push_back({std::string("3do/") + kPlayerTeamModels[team], threeDoText(model)});
        MatFile skin;
        skin.type = 2;
        skin.cels = {matTextureCel(0), matSolidCel((uint32_t)(uint8_t)kTeamColours[team])};
        skin.textures = {matMipTexture(32, 32, 1, skinTexels(kTeamColours[team]), 1)};
        files.push_back({std::string("mat/") + kPlayerTeamSkins[team], matBytes(skin)});
    }
    return files;
}

} // namespace dg
