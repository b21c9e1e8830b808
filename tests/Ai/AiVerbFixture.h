// The AI tests with the AI verb table registered: script code runs as the
// "user0" handler of a cog outside the worlds, and the verb "out" notes the
// values it is given.
#pragma once

#include <string>
#include <vector>

#include "Ai/veskCogVerbsAI.h"
#include "AiFixture.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"

namespace aitest {

inline std::vector<tCogValue> g_out;

inline void outVerb(tCog* c) {
    tCogValue v{};
    veskCogVM_PopValue(c, &v);
    g_out.push_back(v);
}

class AiVerbTest : public AiTest {
protected:
    void SetUp() override {
        const tCogVerbTables tables = veskCogVerbsAI_Tables();
        veskCog_SetVerbTables(&tables);
        AiTest::SetUp();
        veskCog_RegisterVerb(veskCog_pGlobals, outVerb, "out");
        g_out.clear();
    }
    void TearDown() override {
        freeRunner();
        veskCogVerbsAI_ClearPriorities();
        AiTest::TearDown();
        veskCog_SetVerbTables(nullptr);
    }
    // Compiles and runs the code; what "out" got. Empty when it does not
    // compile.
    std::vector<tCogValue> run(const std::string& code) {
        g_out.clear();
        dg::CogFile f;
        f.symbols.push_back({"message", "user0", std::nullopt, {}});
        f.code = "user0:\n" + code + "\n  return;\n";
        EXPECT_EQ(dg::writeCog(tempPath("cog/run.cog"), f), 1);
        freeRunner();
        if (!veskCogParse_LoadScript(tempPath("cog/run.cog").c_str(), &script_, 0) ||
            !veskCog_InitCog(&runner_, &script_)) {
            ADD_FAILURE() << code;
            return {};
        }
        runner_.index = 100;
        veskCogVM_StartMessage(&runner_, script_.numHandlers - 1);
        return g_out;
    }
    // The verb called with the values pushed in order: the cells it left.
    std::vector<tCogValue> call(const char* verb, const std::vector<tCogValue>& args) {
        const tCogSymbol* s = veskCogParse_FindSymbol(veskCog_pGlobals, verb);
        EXPECT_TRUE(s && s->value.type == COGVALUE_VERB) << verb;
        if (!s || s->value.type != COGVALUE_VERB) return {};
        runner_.stackCount = 0;
        for (const tCogValue& v : args) veskCogVM_PushValue(&runner_, &v);
        runner_.runState = COGRUN_RUNNING;
        veskCog_GetVerb(s->value.i)(&runner_);
        runner_.runState = COGRUN_IDLE;
        return std::vector<tCogValue>(runner_.stack, runner_.stack + runner_.stackCount);
    }
    void freeRunner() {
        veskCog_FreeCog(&runner_);
        veskCog_FreeScript(&script_);
        runner_ = tCog{};
        script_ = tCogScript{};
    }
    static std::string n(int32_t v) { return std::to_string(v); }

    tCogScript script_{};
    tCog runner_{};
};

// An int the verbs left, or -9999 when it is not one.
inline int32_t intOf(const tCogValue& v) {
    return v.type == COGVALUE_INT ? v.i : -9999;
}
inline float flexOf(const tCogValue& v) {
    return v.type == COGVALUE_FLEX ? v.f : v.type == COGVALUE_INT ? (float)v.i : -9999.0f;
}

} // namespace aitest
