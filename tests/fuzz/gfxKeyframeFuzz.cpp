// ".key" keyframes over arbitrary text: every loaded entry of every node is
// reachable, and a failed parse leaves only what FreeEntry releases.
#include <cstdlib>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Render/gfxKeyframe.h"
#include "dgKey.h"

std::vector<std::string> fuzzSeeds() {
    dg::KeyFile k;
    k.frames = 12;
    k.joints = 5;
    k.markerSection = true;
    k.markers = {{1.0f, 1}, {11.0f, 2}};
    dg::KeyNode a;
    a.number = 4;
    dg::KeyEntry e;
    e.flags = 3;
    e.drot = {1, 2, 3};
    dg::KeyEntry later = e;
    later.frame = 6;
    a.entries = {e, later};
    dg::KeyNode b;
    b.number = 0;
    b.entries = {e};
    k.nodes = {a, b};
    dg::KeyFile plain = k;
    plain.markerSection = false;
    plain.crlf = true;
    return {dg::keyText(k), dg::keyText(plain)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    tKeyframe kf;
    int ok = gfxKeyframe_Parse("fuzz.key", &kf);
    if (ok && (kf.numFrames == 0 || kf.numMarkers > KEYFRAME_MAX_MARKERS)) abort();
    volatile float sum = 0;
    for (uint32_t i = 0; i < kf.numNodes; ++i) {
        if (kf.nodes[i].nodeNum != (int32_t)i) abort();
        for (uint32_t j = 0; j < kf.nodes[i].numEntries; ++j)
            sum = sum + kf.nodes[i].entries[j].frame;
    }
    uint32_t numNodes = kf.numNodes;
    gfxKeyframe_FreeEntry(&kf);
    // The allocating entry point frees what a failed parse leaves.
    if (tKeyframe* loaded = gfxKeyframe_Load("fuzz.key")) {
        if (!ok || loaded->numNodes != numNodes) abort();
        gfxKeyframe_Free(loaded);
    } else if (ok) {
        abort();
    }
    return 0;
}
