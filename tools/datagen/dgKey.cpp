/*
 * Turns a keyframe description held in memory into the text of a ".key" file: header, optional
 * markers, then the nodes with two lines for each entry. keyText builds the whole text and
 * writeKey passes it to writeFile. Values go out unchecked, and an override replaces a printed
 * count without changing the lines that follow it.
 */
#include "dgKey.h"

#include <cstdio>

#include "dgBytes.h"

namespace dg {

std::string keyText(const KeyFile& key) {
    std::string out;
    const char* eol = key.crlf ? "\r\n" : "\n";
    // One buffer serves all formatted lines, so each must go through put before the next snprintf.
    // Longer text is cut at 511 characters, which leaves 501 for a mesh name after "MESH NAME ".
    char line[512];
    auto put = [&](const char* text) { (out += text) += eol; };
    put("# KEY file made by the project's data writer");
    put("");
    put("###############");
    put("SECTION: HEADER");
    put("");
    snprintf(line, sizeof line, "FLAGS  %d", key.flags);
    put(line);
    snprintf(line, sizeof line, "TYPE   0x%X", key.type);
    put(line);
    snprintf(line, sizeof line, "FRAMES %d", key.frames);
    put(line);
    snprintf(line, sizeof line, "FPS    %.3f", key.fps);
    put(line);
    snprintf(line, sizeof line, "JOINTS %d", key.joints);
    put(line);
    put("");
    if (key.markerSection) {
        put("SECTION: MARKERS");
        // The override wins even when it is 0 or negative. The cast is there because "%lld" needs
        // a long long on every platform.
        snprintf(line, sizeof line, "MARKERS %lld",
                 (long long)key.markerCountOverride.value_or((int64_t)key.markers.size()));
        put(line);
        for (const KeyMarker& m : key.markers) {
            snprintf(line, sizeof line, "%.6f %d", m.frame, m.type);
            put(line);
        }
        put("");
    }
    put("SECTION: KEYFRAME NODES");
    put("");
    snprintf(line, sizeof line, "NODES %lld",
             (long long)key.nodeCountOverride.value_or((int64_t)key.nodes.size()));
    put(line);
    for (const KeyNode& n : key.nodes) {
        put("");
        snprintf(line, sizeof line, "NODE %d", n.number);
        put(line);
        snprintf(line, sizeof line, "MESH NAME %s", n.mesh.c_str());
        put(line);
        snprintf(line, sizeof line, "ENTRIES %lld",
                 (long long)n.entryCountOverride.value_or((int64_t)n.entries.size()));
        put(line);
        put("");
        put("# num:   frame   flags           x           y           z           p"
            "           y           r");
        put("#                               dx          dy          dz          dp"
            "          dy          dr");
        // Entry numbers start again at 0 in each node and come from the position in the vector,
        // not from the frame.
        int number = 0;
        for (const KeyEntry& e : n.entries) {
            snprintf(line, sizeof line,
                     "%5d: %8.6f 0x%04X %11.6f %11.6f %11.6f %11.6f %11.6f %11.6f", number++,
                     e.frame, e.flags, e.pos[0], e.pos[1], e.pos[2], e.rot[0], e.rot[1], e.rot[2]);
            put(line);
            snprintf(line, sizeof line, "%27s%11.6f %11.6f %11.6f %11.6f %11.6f %11.6f", "",
                     e.dpos[0], e.dpos[1], e.dpos[2], e.drot[0], e.drot[1], e.drot[2]);
            put(line);
        }
    }
    return out;
}

int writeKey(const std::string& path, const KeyFile& key) {
    return writeFile(path, keyText(key));
}

} // namespace dg
