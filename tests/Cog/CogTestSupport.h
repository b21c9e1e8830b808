// The script system's test fixture: a started script core with a few test
// verbs, scripts written with the project's own .cog writer and compiled, and
// cogs run without a world.
#pragma once

#include <string>
#include <vector>

#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "TestHost.h"
#include "dgCog.h"

class CogTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // "out", "outv", "send", "depth" and "state" into the started core.
    static void registerTestVerbs();
    // Writes the script with the .cog writer and loads it. 1 or 0.
    int load(const dg::CogFile& file, tCogScript* script, int keepDescriptions = 0);
    // A script of the code alone, its symbols declared first.
    int compile(const std::string& code, tCogScript* script,
                const std::vector<dg::CogSymbol>& symbols = {});
    // A script whose code runs as the handler of "startup" (placed first).
    // Makes the cog and runs it; the test verbs' outputs are in `out`.
    int run(const std::string& code, const std::vector<dg::CogSymbol>& symbols = {});

    // The code words of a compiled script.
    static std::vector<int32_t> words(const tCogScript& s) {
        return std::vector<int32_t>(s.code, s.code + s.codeLength);
    }
    static int32_t fbits(float f) {
        int32_t b;
        memcpy(&b, &f, 4);
        return b;
    }
    // The value of a named symbol in the cog's table.
    const tCogValue* value(const char* name) const;

    tCogScript script{};
    tCog cog{};

public:
    // What the test verbs saw, in order; "out" pops a flex, "outv" a value.
    static std::vector<float> out;
    static std::vector<tCogValue> outValues;
    static std::string printed;
};
