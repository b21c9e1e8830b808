// A player's profile "player/NAME/NAME.plr": "version", "diff", the six
// option lines, ten "taunt" lines, the seven weapon preference lines, the
// bindings section ("flags=", "bind" lines, "end.") and the watched
// cut-scenes ("numCutscenes n" and "name number" lines).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dg {

struct ProfileFile {
    int version = 2;
    int difficulty = 1;
    // fullsubtitles, disablecutscenes, rotateoverlaymap, drawstatus,
    // crosshair, sabercam.
    std::array<int, 6> options = {0, 0, 1, 1, 0, 0};
    std::array<std::optional<std::string>, 10> taunts;
    // autoPickup, autoSwitch, autoReload and the three multiplayer ones,
    // autoAim.
    std::array<int, 7> weaponPrefs = {1, 1, 1, 1, 1, 1, 0};
    unsigned controlFlags = 0;
    std::vector<std::string> bindLines; // "bind function input 0xflags"
    std::vector<std::pair<std::string, int>> watched;
    int declaredWatched = -1;              // the "numCutscenes" number; -1: the real count
    std::vector<std::string> replaceLines; // whole lines in place of the options: a broken file
};

std::string profileText(const ProfileFile& profile);

} // namespace dg
