// The thing, surface and sound verbs the sample scripts call, on the sample
// level; and every registered verb over sentinel cells.
#include <cmath>
#include <map>

#include "Cog/veskCogVerbsGeneral.h"
#include "CogLevel.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTrackThing.h"
#include "Render/gfxMaterial.h"
#include "WorldVerbShapes.h"

namespace {

// Runs short script snippets against the sample level and checks what the thing, surface and sound
// verbs leave behind. The level's own cogs are replaced by one recorder cog, so values passed to
// record() and the messages its thing receives collect in g_records. Tests read those records, the
// cells left on the runner's stack and the engine's structures through w. Records and engine state
// last between runs within a test, so loops clear or reset what the next case compares. The last
// test bypasses scripts and calls the registered verb functions directly on the runner.
class VerbLevelTest : public CogLevelTest {
protected:
    void SetUp() override {
        CogLevelTest::SetUp();
        // The script has to be written before the level is opened, because the level's cog list
        // names it.
        writeScript("recorder.cog", recorderScript(""));
        startScripts();
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        // Replacing both cog lists keeps the sample level's own scripts from moving things or
        // playing sounds while a verb is being measured.
        dg::VxlFile f = dg::sampleLevel1();
        f.cogScripts = {"recorder.cog"};
        // Hears its thing's "damaged": the player.
        f.cogs = {{"recorder.cog", {"0", "-1", "-1", "0", "0"}, ""}};
        writeLevel("verbs.vxl", f);
        ASSERT_EQ(veskMain_OpenLevel("verbs.vxl"), 1) << testSinks().error;
        w = veskWorld_pCurWorld;
    }
    // The cell the run left on top, popped.
    tCogValue top() {
        // The type is preset to -2 so that a pop that writes nothing shows as that, not as the
        // zero type of a cleared cell.
        tCogValue v{};
        v.type = -2;
        veskCogVM_PopRawValue(&runner, &v);
        return v;
    }

    // Borrowed from the engine's current world; it is set only once the level is open, so it is
    // null if an earlier step of SetUp fails.
    tWorld* w = nullptr;
};

using veskCogVerbsThingTest = VerbLevelTest;

TEST_F(veskCogVerbsThingTest, DamageThing) {
    // Nothing dealt: the int -1.
    for (const char* call :
         {"damagething(0, 0, 1, 0);", "damagething(0, -3, 1, 0);", "damagething(250, 10, 1, 0);"}) {
        ASSERT_EQ(run(call), 1);
        // The count is checked before top() pops the cell: exactly one value must come back even
        // when the amount is zero or negative.
        ASSERT_EQ(runner.stackCount, 1) << call;
        const tCogValue v = top();
        EXPECT_EQ(v.type, COGVALUE_INT) << call;
        EXPECT_EQ(v.i, -1) << call;
    }
    // The recorder is tied to the player, so a "damaged" message sent by one of the refused calls
    // would have been recorded here.
    EXPECT_TRUE(g_records.empty());
    // A missing source is the target itself; the result is what the damage
    // did not absorb, as a flex.
    const float health = w->things[0].typeInfo.actor.health;
    // With source -1 the message names thing 0 as its own source and carries the full 10 as its
    // first parameter.
    ASSERT_EQ(run("damagething(0, 10, 1, -1);"), 1);
    ASSERT_EQ(g_records.size(), 1u);
    EXPECT_EQ(g_records[0].sourceType, COGTYPE_THING);
    EXPECT_EQ(g_records[0].source, 0);
    EXPECT_EQ(g_records[0].p0, 10.0f);
    // The type separates the two outcomes: damage that was dealt returns a flex, while a call that
    // deals nothing returns the int -1.
    EXPECT_EQ(top().type, COGVALUE_FLEX);
    EXPECT_LT(w->things[0].typeInfo.actor.health, health);
}

// A path thing's moves: a tenth of the script's speed, 0.5 for 0; frames
// outside the path refused.
TEST_F(veskCogVerbsThingTest, PathFrames) {
    tThing* door = &w->things[10];
    // A reference into the door itself, so each check below reads the state the latest call left.
    const tPathInfo& p = door->moveInfo.path;
    // Speed 40 becomes 4.0 and speed 0 becomes 0.5. Frames -1 and 3 lie outside the path, thing 0
    // does not move on one, and the fractional frame 1.9 is accepted. The speed 0 in the refused
    // rows is only a filler.
    const struct {
        const char* call;
        bool moves;
        float speed;
    } cases[] = {
        {"movetoframe(10, 1, 0);", true, 0.5f}, {"movetoframe(10, 1, 40);", true, 4.0f},
        {"movetoframe(10, -1, 40);", false, 0}, {"movetoframe(10, 3, 40);", false, 0},
        {"movetoframe(0, 1, 40);", false, 0},   {"movetoframe(10, 1.9, 40);", true, 4.0f},
    };
    for (const auto& c : cases) {
        // Without this stop, the moving flag set by an accepted case would still be up when a
        // refused case expects it clear.
        veskTrackThing_Stop(door);
        ASSERT_EQ(run(c.call), 1);
        EXPECT_EQ((p.flags & PATH_MOVING) != 0, c.moves) << c.call;
        if (c.moves) {
            EXPECT_EQ(p.speed, c.speed) << c.call;
        }
        EXPECT_EQ(runner.stackCount, 0) << c.call;
    }
    // Being told to move does not change the current frame, so the door still reports 0. The
    // player and a missing thing report 0 as well, so a caller cannot tell these cases apart by
    // the value.
    ASSERT_EQ(run("record(getcurframe(10)); record(getcurframe(0)); record(getcurframe(-1));"), 1);
    ASSERT_EQ(g_records.size(), 3u);
    EXPECT_EQ(g_records[0].value, 0.0f);
    EXPECT_EQ(g_records[1].value, 0.0f);
    EXPECT_EQ(g_records[2].value, 0.0f);
    // Waiting on a door standing still goes on at once.
    veskTrackThing_Stop(door);
    // Had either wait suspended the script, the run state would not be back at idle when run()
    // returns.
    ASSERT_EQ(run("waitforstop(10); waitforstop(-1); record(1);"), 1);
    EXPECT_EQ(runner.runState, COGRUN_IDLE);
}

using veskCogVerbsSurfaceTest = VerbLevelTest;

// -1 is accepted (the material's own cel); the cel count is not; a surface
// without a material has no cel.
TEST_F(veskCogVerbsSurfaceTest, WallCels) {
    const int button = dg::sampleSwitchSurface(dg::sampleLevel1());
    tSurface& s = w->surfaces[button];
    // The limits tested below depend on this count: with two cels, 1 is the last valid number and
    // 2 the first one refused.
    ASSERT_EQ(s.face.material->numCels, 2u);
    // Finds the first surface without a material; open stays -1 if there is none, which the
    // assertion below catches.
    int open = -1;
    for (uint32_t i = 0; i < w->numSurfaces && open < 0; ++i)
        if (!w->surfaces[i].face.material) open = (int)i;
    ASSERT_GE(open, 0);
    const std::string b = std::to_string(button), o = std::to_string(open);
    // setwallcel returns the cel it replaces. The switch starts at -1, so setting 1 records -1,
    // reading records 1 and setting -1 records 1. Setting 2 or -2 is refused and also records -1,
    // so the result alone does not tell a refusal from a replaced -1.
    ASSERT_EQ(run("record(setwallcel(" + b + ", 1)); record(getwallcel(" + b + "));" +
                  "record(setwallcel(" + b + ", -1)); record(setwallcel(" + b + ", 2));" +
                  "record(setwallcel(" + b + ", -2)); record(getwallcel(" + b + "));" +
                  "record(getwallcel(" + o + ")); record(setwallcel(" + o + ", 0));" +
                  "record(getwallcel(-1));"),
              1);
    std::vector<float> values;
    for (const CogRecord& r : g_records) values.push_back(r.value);
    EXPECT_EQ(values, (std::vector<float>{(float)-1, 1, 1, -1, -1, -1, -1, -1, -1}));
    // Reading the surface directly confirms that the refused 2 and -2 left the accepted -1 in
    // place.
    EXPECT_EQ(s.face.cel, -1);
}

using veskCogVerbsSoundTest = VerbLevelTest;

// Distances are tenths; -1 takes the defaults 0.5 and 2.5; a maximum below
// the minimum is raised to it. Flag 0x80 follows the thing.
TEST_F(veskCogVerbsSoundTest, PlaySoundThing) {
    // The listener stands at the thing.
    static tVector3 s_at;
    s_at = w->things[3].pos;
    // The mixer takes a plain function pointer, so the lambda cannot capture anything; that is why
    // the position is a static.
    veskSoundMixer_SetCameraFunc([](tSoundCamera* cam) {
        *cam = tSoundCamera{};
        cam->view.pos = s_at;
        return 1;
    });
    const int snd = (int)veskSound_Load("hum.wav", 0)->index;
    // The arguments follow the sound and the thing: volume, minimum, maximum, flags. In the second
    // row 40 gives 4.0 and 10 gives 1.0, which is below the minimum and so is raised to 4.0.
    const struct {
        std::string args;
        float minDist, maxDist;
        bool follows;
    } cases[] = {
        {"1, -1, -1, 0", 0.5f, 2.5f, false},
        {"1, 40, 10, 0", 4.0f, 4.0f, false},
        {"1, 5, 30, 0x80", 0.5f, 3.0f, true},
    };
    for (const auto& c : cases) {
        veskSoundMixer_StopAll();
        ASSERT_EQ(run("record(playsoundthing(" + std::to_string(snd) + ", 3, " + c.args + "));"),
                  1);
        ASSERT_EQ(g_records.size(), 1u);
        // The channel id travels through a record's float, which holds whole numbers exactly up to
        // 2 to the 24th.
        tSoundChannel* ch = veskSoundMixer_GetById((int32_t)g_records[0].value);
        ASSERT_NE(ch, nullptr) << c.args;
        EXPECT_FLOAT_EQ(ch->minDistance, c.minDist) << c.args;
        EXPECT_FLOAT_EQ(ch->maxDistance, c.maxDist) << c.args;
        EXPECT_EQ(ch->thing == &w->things[3], c.follows) << c.args;
        // The size check above expects a single record per case.
        g_records.clear();
    }
    ASSERT_EQ(run("record(playsoundthing(-1, 3, 1, -1, -1, 0));"), 1);
    EXPECT_EQ(g_records[0].value, -1.0f);
    // The camera function is global to the mixer and would otherwise go on serving this test's
    // position to later ones.
    veskSoundMixer_SetCameraFunc(nullptr);
}

// Every verb registered so far, on stacks of odd values over three sentinel
// cells: it pops all its arguments and pushes at most one value, and never
// touches the cells below them.
TEST_F(veskCogVerbsThingTest, EveryVerbPopsItsArgumentsAndPushesAtMostOne) {
    // Arguments, and results: 0 none, 1 one, 2 one or none.
    std::map<std::string, std::pair<int, int>> shape = {
        {"sleep", {1, 0}},
        {"pow", {2, 1}},
        {"wakeup", {0, 0}},
        {"rand", {0, 1}},
        {"randvec", {0, 1}},
        {"getsenderref", {0, 1}},
        {"getsendertype", {0, 1}},
        {"getsenderid", {0, 1}},
        {"getsourcetype", {0, 1}},
        {"getsourceref", {0, 1}},
        {"getleveltime", {0, 1}},
        {"getgametime", {0, 1}},
        {"getflexgametime", {0, 1}},
        {"setpulse", {1, 0}},
        {"settimer", {1, 0}},
        {"settimerex", {4, 0}},
        {"killtimerex", {1, 0}},
        {"reset", {0, 0}},
        {"print", {1, 0}},
        {"printint", {1, 0}},
        {"printflex", {1, 0}},
        {"printvector", {1, 0}},
        {"vectoradd", {2, 1}},
        {"vectorsub", {2, 1}},
        {"vectordot", {2, 1}},
        {"vectorcross", {2, 1}},
        {"vectorset", {3, 1}},
        {"vectorlen", {1, 1}},
        {"vectorscale", {2, 1}},
        {"vectordist", {2, 1}},
        {"vectorx", {1, 1}},
        {"vectory", {1, 1}},
        {"vectorz", {1, 1}},
        {"vectornorm", {1, 1}},
        {"vectorequal", {2, 1}},
        {"getveskmode", {0, 1}},
        {"getdifficulty", {0, 1}},
        {"setsubmodeflags", {1, 0}},
        {"getsubmodeflags", {0, 1}},
        {"clearsubmodeflags", {1, 0}},
        {"setdebugmodeflags", {1, 0}},
        {"getdebugmodeflags", {0, 1}},
        {"cleardebugmodeflags", {1, 0}},
        {"bitset", {2, 1}},
        {"bittest", {2, 1}},
        {"bitclear", {2, 1}},
        {"sendmessage", {2, 0}},
        {"sendmessageex", {6, 2}},
        {"sendmessageexradius", {8, 0}},
        {"returnex", {1, 0}},
        {"getparam", {1, 1}},
        {"setparam", {2, 0}},
        {"setmapmodeflags", {1, 0}},
        {"getmapmodeflags", {0, 1}},
        {"clearmapmodeflags", {1, 0}},
        {"heapnew", {1, 0}},
        {"heapset", {2, 0}},
        {"heapget", {1, 1}},
        {"heapfree", {0, 0}},
        {"getselfcog", {0, 1}},
        {"getmastercog", {0, 1}},
        {"setmastercog", {1, 0}},
        {"getactioncog", {0, 1}},
        {"setactioncog", {2, 0}},
        {"sendtrigger", {6, 0}},
        {"sin", {1, 1}},
        {"cos", {1, 1}},
        {"tan", {1, 1}},
        {"getcogflags", {1, 1}},
        {"setcogflags", {2, 0}},
        {"clearcogflags", {2, 0}},
        {"debugbreak", {0, 0}},
        {"getsysdate", {0, 1}},
        {"getsystime", {0, 1}},
        {"waitforstop", {1, 0}},
        {"getcurframe", {1, 1}},
        {"movetoframe", {3, 0}},
        {"damagething", {4, 1}},
        {"getwallcel", {1, 1}},
        {"setwallcel", {2, 1}},
        {"playsoundthing", {6, 1}},
    };
    // Inserting into a map keeps entries that already exist, so for a verb in both tables the
    // shape given above wins.
    shape.insert(kWorldVerbShapes.begin(), kWorldVerbShapes.end());
    const float nan = std::nanf("");
    // One value fills all the arguments of a call, so each verb meets wrong types, negative
    // numbers, a NaN and a vector in every argument position.
    const tCogValue odd[] = {
        veskCog_IntValue(-1),         veskCog_IntValue(45),   veskCog_IntValue(0x8003),
        veskCog_IntValue(INT32_MIN),  veskCog_FlexValue(nan), veskCog_IntValue(0),
        veskCog_VectorValue(1, 2, 3),
    };
    const tCogValue sentinel = veskCog_IntValue(0x5E47);
    ASSERT_EQ(run("return;"), 1);
    int checked = 0;
    for (int32_t i = 0; i < veskCog_pGlobals->count; ++i) {
        const tCogSymbol& s = veskCog_pGlobals->symbols[i];
        // The symbol table holds more than verbs, and record belongs to the tests, so both are
        // passed over.
        if (s.value.type != COGVALUE_VERB || !strcmp(s.name, "record")) continue;
        const auto it = shape.find(s.name);
        // A newly registered verb without a shape stops the test here by name, so registering one
        // means adding its argument and result counts.
        ASSERT_NE(it, shape.end()) << s.name << " is not in the table";
        const auto [args, results] = it->second;
        for (const tCogValue& arg : odd) {
            runner.stackCount = 0;
            for (int k = 0; k < 3; ++k) veskCogVM_PushValue(&runner, &sentinel);
            for (int k = 0; k < args; ++k) veskCogVM_PushValue(&runner, &arg);
            // The verb is called without the interpreter loop, so the running state it would find
            // inside a script is set by hand.
            runner.runState = COGRUN_RUNNING;
            veskCog_GetVerb(s.value.i)(&runner);
            // With movetoframe, three sentinels and three arguments make 6 cells; popping all
            // three leaves 3, so pushed is 0. An argument left behind makes the number too high,
            // and one pop too many makes it too low.
            const int pushed = runner.stackCount - 3;
            if (results == 2)
                EXPECT_TRUE(pushed == 0 || pushed == 1) << s.name << " left " << pushed;
            else
                EXPECT_EQ(pushed, results) << s.name;
            // The count alone would miss a verb that pops a sentinel and pushes a value in its
            // place, so the cells are compared too.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(runner.stack[k].i, 0x5E47) << s.name;
            // Verbs such as sleep can alter the run state; it is put back along with the depth and
            // flags so that no call affects the next.
            runner.runState = COGRUN_IDLE;
            runner.depth = 0;
            runner.flags = 0;
        }
        ++checked;
    }
    // This covers the other direction: a table entry whose verb is no longer registered makes the
    // table larger than the number checked.
    EXPECT_EQ(checked, (int)shape.size());
}

} // namespace
