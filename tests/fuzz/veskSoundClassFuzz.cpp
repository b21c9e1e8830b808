// ".snd" sound-class files: every input is read into a class of a level that
// lists the sample sounds; the variant lists must be well formed (modes 1 to
// 95 only, each list's count in its first variant, sounds of the level's
// list, of which those the file added are on disk), and the class is freed
// again.
#include <cstdlib>

#include "Engine/veskSound.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskWorld.h"
#include "FuzzSampleLevel.h"
#include "FuzzTarget.h"
#include "dgSample.h"

std::vector<std::string> fuzzSeeds() {
    dg::SndFile odd;
    odd.variants.push_back({"hurtimpact", "hurt1.wav", 0x4080, 1.0f, 6.0f, 0.5f, ""});
    odd.variants.push_back({"nosuchmode", "jump.wav", {}, {}, {}, {}, ""});
    odd.variants.push_back({"lwalkhard", "none", {}, {}, {}, {}, ""});
    odd.variants.push_back({"", "", {}, {}, {}, {}, "create missing.wav zz 1 two 0.25"});
    odd.variants.push_back({"", "", {}, {}, {}, {}, "reserved8"});
    return {dg::sndText(dg::samplePlayerClass()), dg::sndText(dg::sampleWalkerClass()),
            dg::sndText(odd)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsample::openLevel1();
    fuzzfiles::put("misc/snd/input.snd", data, size);
    const tWorld* w = veskWorld_pCurWorld;
    const uint32_t sounds = w->numSounds;
    tSoundClass c{};
    if (!veskSoundClass_LoadFile(&c, "misc\\snd\\input.snd")) abort();
    if (c.modes[0]) abort();
    for (const tSoundClassEntry* first : c.modes) {
        int n = 0;
        for (const tSoundClassEntry* e = first; e; e = e->next, ++n)
            if (e->sound && (e->sound < w->sounds || e->sound >= w->sounds + w->numSounds)) abort();
        if (first && first->numVariants != n) abort();
    }
    veskSoundClass_Free(&c);
    // A sound the file named joins the level's list only from disk, from
    // one of the sound folders.
    for (uint32_t i = sounds; i < w->numSounds; ++i)
        if (!fuzzsample::onDisk("sound", w->sounds[i].name) &&
            !fuzzsample::onDisk("voice", w->sounds[i].name))
            abort();
    return 0;
}
