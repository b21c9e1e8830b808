// The engine started with the real AI and script system in its services and
// the other neighbours recording; the actors' class script "aiwatch.cog"
// notes what the AI tells them through a verb of the tests. Instincts of the
// tests' own are registered by name, classes written with the project's
// ".ai" writer and small levels with the level writer.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Ai/veskAI.h"
#include "Ai/veskAIClass.h"
#include "Ai/veskAIHearing.h"
#include "Ai/veskAIMove.h"
#include "Cog/veskCog.h"
#include "CollisionFixture.h"
#include "Engine/veskMain.h"
#include "Engine/veskTime.h"
#include "dgAi.h"
#include "dgCog.h"

namespace aitest {

using Strings = std::vector<std::string>;

// What the actors' scripts were told: "aievent 3 4100", "arrived 3",
// "fire 3 7" (message, actor, then the source, or the parameter).
inline Strings g_told;
// What the tests' instincts saw: "<name> <block> <event> <argument>".
inline Strings g_runs;

// A test instinct's behaviour: its answer, given the call.
using Behaviour = std::function<int(tAIBlock*, tAIInstinctState*, uint32_t, tAIEventArg)>;
constexpr int kTestInstincts = 4;
inline Behaviour g_behave[kTestInstincts];

inline std::string name(int n) {
    return "test" + std::to_string(n);
}

template <int N>
int testInstinct(tAIBlock* b, tAIClassEntry*, tAIInstinctState* s, uint32_t event,
                 tAIEventArg arg) {
    const int32_t block = (int32_t)(b - veskAI_aBlocks);
    std::string what = name(N) + " " + std::to_string(block) + " " + std::to_string(event);
    if (event == AI_EVENT_MODECHANGED) what += " " + std::to_string(arg.oldMode);
    if (arg.thing) what += " " + std::to_string(arg.thing->index);
    g_runs.push_back(what);
    return g_behave[N] ? g_behave[N](b, s, event, arg) : 0;
}

inline const tAIInstinctFunc kHandlers[kTestInstincts] = {testInstinct<0>, testInstinct<1>,
                                                          testInstinct<2>, testInstinct<3>};

inline std::string said(int message) {
    switch (message) {
    case AI_MSG_AIEVENT:
        return "aievent";
    case AI_MSG_ARRIVED:
        return "arrived";
    case AI_MSG_FIRE:
        return "fire";
    default:
        return std::to_string(message);
    }
}

// The class script of the tests' actors: every message the AI sends goes to
// the verb "record".
inline dg::CogFile watchScript() {
    dg::CogFile f;
    for (const char* m : {"aievent", "arrived", "fire"})
        f.symbols.push_back({"message", m, std::nullopt, {}});
    f.code = "aievent: arrived: fire:\n  record();\n  return;\n";
    return f;
}

// The verb "record": the running cog's message, sender and source.
inline void recordVerb(tCog* c) {
    std::string text = said(c->message) + " " + std::to_string(c->senderIndex);
    if (c->sourceType == COGTYPE_THING) text += " " + std::to_string(c->sourceIndex);
    if (c->message == AI_MSG_AIEVENT) text += " " + fake::num(c->params[0]);
    g_told.push_back(text);
}

// A class file's instinct line.
inline dg::AiInstinctLine line(const std::string& instinct, std::vector<float> params = {}) {
    dg::AiInstinctLine l;
    l.name = instinct;
    l.params = std::move(params);
    return l;
}

// A class of the given instinct lines and header words.
inline dg::AiFile aiClass(std::vector<dg::AiInstinctLine> lines,
                          std::vector<std::pair<std::string, std::string>> header = {
                              {"alignment", "-1"}}) {
    dg::AiFile f;
    f.header = std::move(header);
    f.instincts = std::move(lines);
    return f;
}

// An actor that walks by physics and is driven by the class.
inline dg::VxlTemplate actorTemplate(const std::string& name, const std::string& aiClassName,
                                     const std::string& more = "") {
    return fake::templ(name, "none",
                       "type=actor collide=1 move=physics size=0.18 movesize=0.18 mass=60 "
                       "physflags=0x4a4f height=0.2 health=40 maxhealth=40 maxthrust=2 "
                       "maxrotthrust=180 cog=aiwatch.cog aiclass=" +
                           aiClassName + (more.empty() ? "" : " " + more));
}

class AiTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_told.clear();
        g_runs.clear();
        for (Behaviour& b : g_behave) b = nullptr;
        fake::g_messages.clear();
        fake::g_answer = __builtin_nanf("");
        tEngineServices s = fake::thingServices();
        veskAI_FillServices(&s.ai);
        s.script = {};
        veskCog_FillServices(&s.script);
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        veskCog_RegisterVerb(veskCog_pGlobals, recordVerb, "record");
        ASSERT_EQ(dg::writeCog(tempPath("cog/aiwatch.cog"), watchScript()), 1);
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        fake::g_calls.clear();
    }
    void TearDown() override {
        for (Behaviour& b : g_behave) b = nullptr;
        EngineTest::TearDown();
    }
    // The tests' instincts "test0".."test3" with the masks given.
    static void registerTests(uint32_t enable, uint32_t disable, uint32_t events) {
        for (int i = 0; i < kTestInstincts; ++i)
            veskAI_RegisterInstinct(name(i).c_str(), kHandlers[i], enable, disable, events);
    }
    void writeClass(const std::string& file, const dg::AiFile& f) {
        ASSERT_EQ(dg::writeFile(tempPath("misc/ai/" + file), dg::aiText(f)), 1);
    }
    // Opened as a level by the engine: the AI and its hearing open with it.
    // Room is left for the actors' class scripts.
    bool open(dg::VxlFile f, const char* file = "test.vxl") {
        if (f.cogScriptCount < 0) f.cogScriptCount = 4;
        if (f.cogCount < 0) f.cogCount = 16;
        writeLevel(file, f);
        return veskMain_OpenLevel(file) != 0;
    }
    tThing* make(const char* templ, int sector, tVector3 pos, float yaw = 0.0f) {
        tWorld* w = veskWorld_pCurWorld;
        const tVector3 angles = {0.0f, yaw, 0.0f};
        tMatrix34 orient;
        gfxMatrix_BuildAngles(&orient, &angles);
        orient.pos = {};
        tThing* t =
            veskThing_Create(veskTemplate_Find(templ), &pos, &orient, &w->sectors[sector], nullptr);
        EXPECT_NE(t, nullptr) << templ;
        return t;
    }
    // Engine ticks of the given length on the test's clock.
    static void ticks(int n, uint32_t ms = 20) {
        for (int i = 0; i < n; ++i) {
            fake::g_clock += ms;
            veskMain_Tick();
        }
    }
};

inline float dist(const tVector3& a, const tVector3& b) {
    return fake::dist(a, b);
}

} // namespace aitest
