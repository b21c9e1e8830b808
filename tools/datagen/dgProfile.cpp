/*
 * Builds a profile's text line by line: version and difficulty, options and taunts, weapon
 * preferences, control flags and bindings, "end.", then the watched cutscenes. The caller can swap
 * in its own lines or declare another cutscene count.
 */
#include "dgProfile.h"

#include <cstdio>

namespace dg {

std::string profileText(const ProfileFile& p) {
    std::string s = "version " + std::to_string(p.version) + "\n";
    s += "diff " + std::to_string(p.difficulty) + "\n";
    if (!p.replaceLines.empty()) {
        // These lines stand in for both the options and the taunts.
        for (const std::string& line : p.replaceLines) s += line + "\n";
    } else {
        // Names pair with p.options by index, so reordering them would put values under the wrong
        // names.
        static const char* const kOptions[] = {"fullsubtitles",    "disablecutscenes",
                                               "rotateoverlaymap", "drawstatus",
                                               "crosshair",        "sabercam"};
        for (size_t i = 0; i < p.options.size(); ++i)
            s += std::string(kOptions[i]) + " " + std::to_string(p.options[i]) + "\n";
        // An unset taunt 2 gives "taunt 2"; one set to hello gives "taunt 2:hello".
        for (size_t i = 0; i < p.taunts.size(); ++i)
            s += "taunt " + std::to_string(i) + (p.taunts[i] ? ":" + *p.taunts[i] : "") + "\n";
    }
    static const char* const kPrefs[] = {"autoPickup",      "autoSwitch",      "autoReload",
                                         "multiAutoPickup", "multiAutoSwitch", "multiAutoReload",
                                         "autoAim"};
    for (size_t i = 0; i < p.weaponPrefs.size(); ++i)
        s += std::string(kPrefs[i]) + " " + std::to_string(p.weaponPrefs[i]) + "\n";
    char flags[32];
    snprintf(flags, sizeof flags, "flags=%x\n", p.controlFlags);
    s += flags;
    for (const std::string& line : p.bindLines) s += line + "\n";
    s += "end.\n";
    // A declared count of 0 or more is written even when it differs from the number of entries
    // below.
    const int count = p.declaredWatched >= 0 ? p.declaredWatched : (int)p.watched.size();
    s += "numCutscenes " + std::to_string(count) + "\n";
    for (const auto& [name, number] : p.watched) s += name + " " + std::to_string(number) + "\n";
    return s;
}

} // namespace dg
