// Puppet-class files: every input is read into a class while the sample
// level is open (its keyframe list has room); every entry must name no
// keyframe or one of the level's list, entry 0 of each row stays empty, and
// a keyframe the file names joins the list only when it is on disk.
#include <cstdio>
#include <cstdlib>

#include "Engine/veskPuppet.h"
#include "Engine/veskWorld.h"
#include "FuzzSampleLevel.h"
#include "FuzzTarget.h"
#include "Render/gfxKeyframe.h"
#include "dgSample.h"

std::vector<std::string> fuzzSeeds() {
    dg::PupFile odd;
    dg::PupMode lead;
    lead.header = false;
    lead.entries = {{"stand", "figstand.key", 0x3f, -4, {}, ""},
                    {"nosuchmode", "figrun.key", {}, {}, {}, ""},
                    {"", "", {}, {}, {}, "walk missing.key zz 1 two"},
                    {"", "", {}, {}, {}, "mode=9 basedon=2"},
                    {"fire", "figfire.key", {}, {}, {}, ""}};
    dg::PupMode based;
    based.row = 5;
    based.basedOn = 0;
    based.entries = {{"death", "none", 0x4, 9, 1, ""}};
    odd.modes = {lead, based};
    odd.joints = {{-1, 3}, {9, 2147483647}, {10, 1}};
    odd.jointsEnd = false;
    return {dg::pupText(dg::sampleWalkerPuppet()), dg::pupText(odd)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsample::openLevel1();
    fuzzfiles::put("misc/pup/input.pup", data, size);
    const tWorld* w = veskWorld_pCurWorld;
    const uint32_t keys = w->numKeyframes;
    static tPuppetClass c;
    c = tPuppetClass{};
    snprintf(c.name, sizeof c.name, "input.pup");
    if (!veskPuppet_ReadClass(&c, "misc\\pup\\input.pup")) abort();
    for (const auto& row : c.modes) {
        if (row[0].keyframe) abort();
        for (const tPuppetEntry& e : row)
            if (e.keyframe &&
                (e.keyframe < w->keyframes || e.keyframe >= w->keyframes + w->numKeyframes))
                abort();
    }
    // A keyframe the file named joins the level's list only from disk.
    for (uint32_t i = keys; i < w->numKeyframes; ++i)
        if (!fuzzsample::onDisk("3do/key", w->keyframes[i].name)) abort();
    return 0;
}
