// ".ai" class files over arbitrary text: a class read from any input holds
// at most sixteen instinct entries, each of a registered instinct with its
// masks, and every integer parameter is the floor of its float one.
#include <cstdlib>

#include "Ai/veskAI.h"
#include "Ai/veskAIClass.h"
#include "Ai/veskAIInstincts.h"
#include "Engine/veskMain.h"
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdMath.h"
#include "dgAi.h"

namespace {

int instinct(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg) {
    return 0;
}

// Names of the fuzzer's own: the engine's instincts are registered first.
const char* const kNames[] = {"sniff", "peer", "shoot", "trail", "rush"};

void start() {
    static bool started = false;
    if (started) return;
    started = true;
    veskMain_pHS = fuzzhost::install();
    if (!veskAI_Startup()) abort();
    uint32_t mask = 1;
    for (const char* name : kNames) {
        veskAI_RegisterInstinct(name, instinct, mask, mask << 1, mask << 2);
        mask <<= 3;
    }
}

// An entry of one of the engine's instincts, with that instinct's masks.
bool engineEntry(const tAIClassEntry& e) {
    for (const tAIInstinctDef& d : veskAIInstincts_aTable)
        if (d.handler == e.handler)
            return d.enableMask == e.enableMask && d.disableMask == e.disableMask &&
                   d.eventMask == e.eventMask;
    return false;
}

} // namespace

std::vector<std::string> fuzzSeeds() {
    dg::AiFile gunner;
    gunner.comments = {"a class of the seeds"};
    gunner.header = {{"fov", "120"},      {"alignment", "-1"}, {"accuracy", "0.8"},
                     {"sightdist", "12"}, {"heardist", "6"},   {"maxstep", "0.3"},
                     {"rank", "2"},       {"wakeupdist", "1"}};
    for (const char* name : kNames) {
        dg::AiInstinctLine l;
        l.name = name;
        for (int p = 0; p < 17; ++p) l.params.push_back(0.5f * (float)p - 2.0f);
        gunner.instincts.push_back(l);
    }
    gunner.instincts[1].comment = "after the numbers";
    dg::AiFile odd;
    odd.headerRaw = "alignment=nan fov=1e30 accuracy";
    odd.instincts.push_back({"nosuch", {1, 2}, "", ""});
    odd.instincts.push_back({"", {}, "", "sniff 1e30 -1e30 nan inf - 3,4"});
    for (int i = 0; i < 18; ++i) odd.instincts.push_back({"rush", {(float)i}, "", ""});
    dg::AiFile bare;
    bare.withHeader = false;
    return {dg::aiText(gunner), dg::aiText(odd), dg::aiText(bare)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    start();
    tAIClass c{};
    if (!veskAIClass_ReadFile("misc\\ai\\fuzz.ai", &c)) return 0;
    if (c.numInstincts < 0 || c.numInstincts > AICLASS_MAX_INSTINCTS) abort();
    for (int i = 0; i < c.numInstincts; ++i) {
        const tAIClassEntry& e = c.instincts[i];
        if (e.handler == instinct) {
            if (!e.enableMask || e.disableMask != e.enableMask << 1) abort();
        } else if (!engineEntry(e)) {
            abort();
        }
        for (int p = 0; p < AICLASS_NUM_PARAMS; ++p)
            if (e.intParams[p] != stdMath_FloorToInt(e.params[p])) abort();
    }
    return 0;
}
