/*
 * Builds the puppet-class text as one string, the modes and their entries in list order and then
 * the joints, without checking any row, name or slot.
 */
#include "dgPup.h"

#include <cstdio>

namespace dg {

std::string pupText(const PupFile& f) {
    std::string out = "# Orvane puppet class, written by the project's own generator\n";
    for (const PupMode& m : f.modes) {
        if (m.header) {
            out += "\nmode=" + std::to_string(m.row);
            if (m.basedOn) out += "\tbasedon=" + std::to_string(*m.basedOn);
            out += "\n";
        }
        for (const PupEntry& e : m.entries) {
            if (!e.raw.empty()) {
                out += e.raw + "\n";
                continue;
            }
            out += e.submode + "\t" + e.keyframe;
            // The last value given sets the count, as columns go by position: with only high = 5
            // it is 3, and the line ends in 0x0, 0, 5.
            const int fields = e.high ? 3 : e.low ? 2 : e.flags ? 1 : 0;
            if (fields >= 1) {
                char hex[16];
                snprintf(hex, sizeof hex, "0x%x", e.flags.value_or(0));
                out += std::string("\t") + hex;
            }
            if (fields >= 2) out += "\t" + std::to_string(e.low.value_or(0));
            if (fields >= 3) out += "\t" + std::to_string(*e.high);
            out += "\n";
        }
    }
    // Without joints the section is left out, unless jointsEnd is false: then a lone "joints" line
    // is written.
    if (!f.joints.empty() || !f.jointsEnd) {
        out += "\njoints\n";
        for (const auto& [slot, node] : f.joints)
            out += std::to_string(slot) + "=" + std::to_string(node) + "\n";
        if (f.jointsEnd) out += "end\n";
    }
    return out;
}

} // namespace dg
