/*
 * Runs small scripts with no world behind them and keeps what they report. A test's code goes
 * through the .cog writer into a temporary file, is compiled from there, and starts as a cog's
 * first handler. While it runs, the test verbs pop values into static lists shared by the whole
 * fixture, so set-up empties these before each test.
 */
#include "CogTestSupport.h"

#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskTime.h"

std::vector<float> CogTest::out;
std::vector<tCogValue> CogTest::outValues;
std::string CogTest::printed;

namespace {

void verbOut(tCog* cog) {
    CogTest::out.push_back(veskCogVM_PopFlex(cog));
}
void verbOutV(tCog* cog) {
    tCogValue v{};
    v.type = 99; // nothing popped
    veskCogVM_PopRawValue(cog, &v);
    CogTest::outValues.push_back(v);
}
// Starts handler n of the running cog's own script: a nested message.
void verbSend(tCog* cog) {
    // The handler number leaves the stack before the nested message starts, so the new handler
    // doesn't find it there.
    veskCogVM_StartMessage(cog, veskCogVM_PopInt(cog));
}
void verbDepth(tCog* cog) {
    veskCogVM_PushInt(cog, cog->depth);
}
void verbState(tCog* cog) {
    veskCogVM_PushInt(cog, cog->runState);
}
void print(const char* text) {
    CogTest::printed += text;
}

} // namespace

void CogTest::SetUp() {
    HostTest::SetUp();
    veskCog_SetVerbTables(nullptr);
    ASSERT_EQ(veskCog_Startup(), 1);
    // Needs the started core, because the verbs go into its global symbol table.
    registerTestVerbs();
    veskMain_state = tEngineState{};
    veskTime_gameMs = 0;
    veskTime_gameSecs = 0.0f;
    veskCogVM_pWakeCog = nullptr;
    veskCog_SetConsolePrint(print);
    veskCog_SetTraceFile(0);
    out.clear();
    outValues.clear();
    printed.clear();
}

void CogTest::registerTestVerbs() {
    veskCog_RegisterVerb(veskCog_pGlobals, verbOut, "out");
    veskCog_RegisterVerb(veskCog_pGlobals, verbOutV, "outv");
    veskCog_RegisterVerb(veskCog_pGlobals, verbSend, "send");
    veskCog_RegisterVerb(veskCog_pGlobals, verbDepth, "depth");
    veskCog_RegisterVerb(veskCog_pGlobals, verbState, "state");
}

void CogTest::TearDown() {
    // The cog goes before the script it was made from, and both before the core shuts down.
    veskCog_FreeCog(&cog);
    veskCog_FreeScript(&script);
    veskCog_Shutdown();
    veskCog_SetConsolePrint(nullptr);
    veskCogVM_SetJumpBudget(0);
    HostTest::TearDown();
}

int CogTest::load(const dg::CogFile& file, tCogScript* s, int keepDescriptions) {
    std::string path = tempPath("test.cog");
    dg::writeCog(path, file);
    return veskCogParse_LoadScript(path.c_str(), s, keepDescriptions);
}

int CogTest::compile(const std::string& code, tCogScript* s,
                     const std::vector<dg::CogSymbol>& symbols) {
    dg::CogFile f;
    f.symbols = symbols;
    f.code = code;
    return load(f, s);
}

int CogTest::run(const std::string& code, const std::vector<dg::CogSymbol>& symbols) {
    // "startup" is declared ahead of the caller's symbols, making it handler 0, the one started
    // below; a message among those symbols comes after it, so send(1) reaches the first.
    std::vector<dg::CogSymbol> all = {{"message", "startup", std::nullopt, {}}};
    all.insert(all.end(), symbols.begin(), symbols.end());
    // Frees what an earlier run left, so one test can call this repeatedly.
    veskCog_FreeCog(&cog);
    veskCog_FreeScript(&script);
    if (!compile("startup:\n" + code, &script, all)) return 0;
    if (!veskCog_InitCog(&cog, &script)) return 0;
    veskCogVM_StartMessage(&cog, 0);
    return 1;
}

const tCogValue* CogTest::value(const char* name) const {
    // Names come from the script's table and values from the cog's own, matched by index; a cog
    // without a table gives null.
    for (int32_t i = 0; cog.symbols && i < cog.symbols->count; ++i)
        if (script.symbols->symbols[i].name && !strcmp(script.symbols->symbols[i].name, name))
            return &cog.symbols->symbols[i].value;
    return nullptr;
}
