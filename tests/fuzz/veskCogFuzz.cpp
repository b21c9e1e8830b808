// ".cog" scripts over arbitrary text: a script that compiles is made into a
// cog and every handler runs under a budget of jumps, so a mutated loop
// cannot hang; nothing may crash, hang or read outside its arrays.
#include <cstdlib>

#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "FuzzFiles.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
