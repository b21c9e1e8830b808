// ".cog" scripts over arbitrary text: a script that compiles is made into a
// cog and every handler runs under a budget of jumps, so a mutated loop
// cannot hang; nothing may crash, hang or read outside its arrays. Then the
// input's bytes pick verbs and stacks of odd values (-1, 45, static indices,
// INT_MIN, NaN, ...) to call them with on a cog of the sample level, whose
// scripts run: each verb pops its arguments and pushes at most one value.
#include <cmath>
#include <cstdlib>

#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskMain.h"
#include "Engine/veskWorld.h"
#include "FuzzFiles.h"
#include "FuzzSampleLevel.h"
#include "FuzzTarget.h"
#include "dgCog.h"

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (uint32_t seed = 1; seed <= 3; ++seed)
        seeds.push_back(dg::cogText(dg::cogRandomScript(seed, 40)));
    for (const auto& [name, file] : dg::sampleCogScripts()) seeds.push_back(dg::cogText(file));
    dg::CogFile crlf = dg::cogRandomScript(9, 20);
    crlf.crlf = true;
    seeds.push_back(dg::cogText(crlf));
    return seeds;
}

namespace {

// The sample level open with the script system's group, play begun.
void openLevel() {
    static bool done = false;
    if (done) return;
    done = true;
    static tEngineServices services{};
    veskCog_FillServices(&services.script);
    veskMain_SetServices(&services);
    fuzzsample::openLevel1();
    veskMain_BeginPlay();
}

// Bytes of the input as verb calls on the level's first cog.
void callVerbs(const uint8_t* data, size_t size) {
    tCog* cog = veskCog_GetCog(0);
    if (!cog || !veskCog_numVerbs) abort();
    for (size_t at = 0; at + 2 <= size && at < 96; at += 2) {
        const uint8_t pick = data[at], shape = data[at + 1];
        tCogValue cell;
        cog->stackCount = 0;
        const int args = shape % 9;
        for (int k = 0; k < args; ++k) {
            switch ((shape / 9 + k) % 8) {
            case 0:
                cell = veskCog_IntValue(-1);
                break;
            case 1:
                cell = veskCog_IntValue(45);
                break;
            case 2:
                cell = veskCog_IntValue(0x8000 | (pick & 15));
                break;
            case 3:
                cell = veskCog_IntValue(INT32_MIN);
                break;
            case 4:
                cell = veskCog_FlexValue(std::nanf(""));
                break;
            case 5:
                cell = veskCog_IntValue(k);
                break;
            case 6:
                cell = veskCog_VectorValue(1e30f, -1, 0);
                break;
            default:
                cell = veskCog_SymbolValue(pick);
                break;
            }
            veskCogVM_PushValue(cog, &cell);
        }
        cog->runState = COGRUN_RUNNING;
        veskCogVM_SetJumpBudget(2000);
        veskCog_GetVerb(pick % veskCog_numVerbs)(cog);
        if (cog->stackCount < 0 || cog->stackCount > args + 1) abort();
        if (cog->depth < 0 || cog->depth > COG_MAX_FRAMES) abort();
        cog->runState = COGRUN_IDLE;
        cog->depth = 0;
        cog->flags &= ~(uint32_t)(COGFLAG_DISABLED | COGFLAG_PAUSED);
    }
    veskCogVM_SetJumpBudget(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    openLevel();
    callVerbs(data, size);
    std::string path = fuzzfiles::put("input.cog", data, size);
    if (!veskCog_started && !veskCog_Startup()) abort();
    tCogScript script;
    if (!veskCogParse_LoadScript(path.c_str(), &script, size & 1)) {
        if (script.code || script.symbols || script.refs) abort();
        return 0;
    }
    if (script.codeLength < 1 || script.code[script.codeLength - 1] != COGOP_RETURN) abort();
    tCog cog;
    if (veskCog_InitCog(&cog, &script)) {
        for (int32_t h = 0; h < script.numHandlers; ++h) {
            veskCogVM_SetJumpBudget(2000);
            cog.runState = COGRUN_IDLE;
            cog.depth = 0;
            veskCogVM_StartMessage(&cog, h);
            if (cog.stackCount < 0 || cog.stackCount > COG_STACK_SIZE) abort();
            if (cog.depth < 0 || cog.depth > COG_MAX_FRAMES) abort();
        }
        veskCogVM_SetJumpBudget(0);
        veskCog_FreeCog(&cog);
    }
    veskCog_FreeScript(&script);
    return 0;
}
