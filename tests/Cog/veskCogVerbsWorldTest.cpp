// The general verbs of the world, the screen and the game on the sample
// level, with recording players and game groups: world values, resources
// by name, cel animations, cameras, colour effects, weapons, the multiplayer
// values and the autosave.
#include <climits>

#include "Cog/veskCogVerbsGeneral.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskCamera.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskWeapon.h"
#include "General/stdPalEffects.h"
#include "Render/gfxMaterial.h"
#include "WorldVerbFixture.h"

namespace {

using veskCogVerbsGeneralWorldTest = WorldVerbTest;

// Runs script snippets on the sample level and compares three kinds of outcome: values the script
// records, calls that reach the recording player and game groups, and engine state read directly.
// Where the type of a result or the lack of one matters, call() invokes a single verb with
// prepared cells and returns what it pushed. The tests lean on process-wide state such as the file
// hooks, colour effect slots, weapon selection and network mode. They therefore set it before use
// and put back much of it at the end, and that order must be kept.
int g_opens;

TEST_F(veskCogVerbsGeneralWorldTest, WorldValuesAndResources) {
    // Static because the replacement hook is a plain function pointer and its lambda can capture
    // nothing, yet it still has to reach the real open function.
    static stdFile_t (*open)(const char*, const char*);
    open = hs->fileOpen;
    // Files other than the runner's script.
    hs->fileOpen = [](const char* name, const char* mode) {
        // Adds 1 for a name without ".cog" and 0 otherwise, then passes the call on so that
        // loading still works.
        g_opens += !strstr(name, ".cog");
        return open(name, mode);
    };
    const tTemplate* crateTemplate = veskTemplate_Find("crate");
    const int crate = (int)crateTemplate->index;
    // The expected count is worked out from the thing table rather than written as a number, so it
    // follows changes to the sample level.
    int crates = 0;
    for (int32_t k = 0; k <= w->lastThing; ++k)
        crates += w->things[k].type != THING_FREE && w->things[k].templ == crateTemplate;
    ASSERT_GE(crates, 3);
    const std::string c = std::to_string(crate);
    // A template already loaded is found by name without touching the disk. A number where a name
    // belongs yields -1, as does an unknown name. Only the missing model gets as far as opening a
    // file, because its name is plain and has to be looked for.
    const struct {
        std::string code;
        std::vector<float> values;
        bool opensFiles;
    } cases[] = {
        {"record(getthingcount()); setgravity(2.5); record(getgravity());", {256, 2.5f}, false},
        {"record(getthingtemplatecount(" + c + ")); record(loadtemplate(\"crate\"));",
         {(float)crates, (float)crate},
         false},
        {"record(loadtemplate(\"nosuch\")); record(loadtemplate(5)); record(loadmodel(5));",
         {-1, -1, -1},
         false},
        // Names that are not plain push -1 before any file is opened.
        {"record(loadkeyframe(\"..\\\\wave.key\")); record(loadmodel(\"x/crate.3do\"));"
         "record(loadkeyframe(\"c:wave.key\"));",
         {-1, -1, -1},
         false},
        // No default model stands in for a missing one.
        {"record(loadmodel(\"nosuch.3do\"));", {-1}, true},
        {"k = loadkeyframe(\"figure.key\"); record(k >= 0); record(getkeylen(k) > 0);"
         "record(getkeylen(-1));",
         {1, 1, 0},
         false},
    };
    for (const auto& tc : cases) {
        g_opens = 0;
        ASSERT_EQ(run(tc.code), 1) << tc.code;
        EXPECT_EQ(recorded(), tc.values) << tc.code;
        // Only whether a file was opened is compared, not how often, since one lookup may try
        // several places.
        EXPECT_EQ(g_opens > 0, tc.opensFiles) << tc.code;
    }
    // The hook is put back here, before the remaining checks, as the services outlive this test.
    hs->fileOpen = open;
    // A missing template pushes nothing.
    EXPECT_TRUE(call("getthingtemplatecount", {i(-1)}).empty());
    // A corpse is not counted; the thing at the highest used index is.
    w->things[3].type = THING_CORPSE;
    ASSERT_EQ(run("record(getthingtemplatecount(" + c + "));"), 1);
    EXPECT_EQ(recorded(), std::vector<float>{(float)crates - 1});
    w->things[3].type = THING_ACTOR;
    // Cuts the scan down to things 0 to 3. The one crate among them is thing 3, so a scan that
    // stopped short of the last index would count 0.
    w->lastThing = 3;
    ASSERT_EQ(run("record(getthingtemplatecount(" + c + "));"), 1);
    EXPECT_EQ(recorded(), std::vector<float>{1});
}

TEST_F(veskCogVerbsGeneralWorldTest, CelAnimations) {
    const int sw = dg::sampleSwitchSurface(dg::sampleLevel1());
    const std::string s = std::to_string(sw);
    // Five values are recorded: the new animation's id, its slot as seen from the surface, then -1
    // for starting and for asking on surface 6, and -1 for a surface that does not exist.
    ASSERT_EQ(run("a = surfaceanim(" + s + ", 0, 1); record(a); record(getsurfaceanim(" + s +
                  ")); record(surfaceanim(6, 10, 1)); record(getsurfaceanim(6));"
                  "record(surfaceanim(-1, 10, 1));"),
              1);
    const std::vector<float> v = recorded();
    ASSERT_EQ(v.size(), 5u);
    // surfaceanim returns a full id, which this lookup accepts.
    tAnimation* slot = veskAnimate_GetById((int32_t)v[0]);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->surface, &w->surfaces[sw]);
    EXPECT_EQ(slot->interval, 1000u / 15); // fps 0 runs at 15
    // The slot number is the low 16 bits of the id: an id of 0x10002 would be reported as slot 2.
    EXPECT_EQ(v[1], (float)((int32_t)v[0] & 0xFFFF));
    EXPECT_EQ(v[2], -1.0f); // a surface without material
    EXPECT_EQ(v[3], -1.0f);
    EXPECT_EQ(v[4], -1.0f);
    // The slot number is no id: stopanim leaves it; the id stops it.
    ASSERT_EQ(run("stopanim(getsurfaceanim(" + s + ")); record(getsurfaceanim(" + s +
                  ")); stopanim(" + std::to_string((int)v[0]) + "); record(getsurfaceanim(" + s +
                  ")); record(surfaceanim(" + s + ", 5, 1)); stopsurfaceanim(" + s +
                  "); record(getsurfaceanim(" + s + "));"),
              1);
    const std::vector<float> after = recorded();
    // In order: the slot is unchanged after stopanim was given the slot number, -1 once the id has
    // stopped it, the id of a fresh animation, and -1 again after stopsurfaceanim.
    EXPECT_EQ(after[0], v[1]);
    EXPECT_EQ(after[1], -1.0f);
    EXPECT_GE(after[2], 0.0f);
    EXPECT_EQ(after[3], -1.0f);
    // Material cels: -1 always; the cel count is refused.
    tMaterial* noise = &w->materials[1];
    ASSERT_EQ(noise->numCels, 2u);
    // The accepted and the refused setmaterialcel both record -1, so only reading back tells them
    // apart: 1 after the first call, and still 1 after the refused 2.
    ASSERT_EQ(run("record(setmaterialcel(1, 1)); record(getmaterialcel(1));"
                  "record(setmaterialcel(1, 2)); record(getmaterialcel(1)); "
                  "record(getmaterialcel(-1)); record(materialanim(1, 10, 1) >= 0);"
                  "record(materialanim(-1, 10, 1));"),
              1);
    EXPECT_EQ(recorded(), (std::vector<float>{-1, 1, -1, 1, -1, 1, -1}));
}

// Adds a running camera system to the world fixture, with the player as its focus. The cameras are
// started after the world exists and shut down before it goes.
class veskCogVerbsGeneralCameraTest : public WorldVerbTest {
protected:
    void SetUp() override {
        WorldVerbTest::SetUp();
        ASSERT_EQ(veskCamera_Startup(), 1);
        // Set before the cameras are opened, so that camera 0 starts out looking at the player;
        // the test relies on that.
        w->cameraFocus = w->playerThing = &w->things[0];
        veskCamera_Open();
    }
    void TearDown() override {
        // The cameras point at things of the world, so they go before the base class tears it
        // down.
        veskCamera_Shutdown();
        WorldVerbTest::TearDown();
    }
};

// Camera 3 and numbers outside 0..6 are no camera.
TEST_F(veskCogVerbsGeneralCameraTest, Cameras) {
    // Camera 2 accepts thing 3 and keeps it when given thing -1, so its focus reads 3 both times
    // while its secondary focus stays -1. Choosing camera 3 is refused and leaves camera 1
    // current.
    ASSERT_EQ(run("setcamerafocus(7, 3); setcamerafocus(3, 3); record(getprimaryfocus(7));"
                  "setcamerafocus(2, 3); record(getprimaryfocus(2)); record(getsecondaryfocus(2));"
                  "setcamerafocus(2, -1); record(getprimaryfocus(2));"
                  "setcurrentcamera(1); record(getcurrentcamera()); setcurrentcamera(3);"
                  "record(getcurrentcamera()); setcamerastateflags(1);"
                  "record(getcamerastateflags()); setcamerazoom(7, 2, 0);"),
              1);
    EXPECT_EQ(recorded(), (std::vector<float>{-1, 3, -1, 3, 1, 1, 1}));
    EXPECT_EQ(veskCamera_aSlots[0].primaryFocus, &w->things[0]);
    // Arguments come off the stack last first. The first call meets the bad angles 5 and gives up
    // with its offset still below them; the second takes its good angles and then the bad offset,
    // leaving nothing more.
    ASSERT_EQ(run("setpovshake('1 0 0', 5, 1, 1); setpovshake(5, '0 9 0', 1, 1);"), 1);
    EXPECT_EQ(runner.stackCount, 1); // the offset behind the failed angles stays
}

TEST_F(veskCogVerbsGeneralWorldTest, ColorEffects) {
    // The slots are global; starting empty makes the slot count checked below depend on this
    // script alone.
    stdPalEffects_FreeAll();
    // The ten values are three filters, three tints, three adds and the fade; modifycoloreffect
    // takes the slot in front of them. The modify changes green from 0 to 1 and the fade from 0.75
    // to 0.5, so the checks below see the second set.
    ASSERT_EQ(run("e = newcoloreffect(1, 0, 1, 0.5, 0.25, 0, 10, 20, 30, 0.75); record(e);"
                  "modifycoloreffect(e, 0, 1, 0, 0, 0, 0.5, 1, 2, 3, 0.5);"
                  "modifycoloreffect(40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); freecoloreffect(-1);"
                  "freecoloreffect(40); freecoloreffect(32);"),
              1);
    const std::vector<float> slot = recorded();
    ASSERT_EQ(slot.size(), 1u);
    const tPalEffectSlot& e = stdPalEffects_aSlots[(int)slot[0]];
    EXPECT_EQ(e.inUse, 1);
    EXPECT_EQ(e.owner, 1);
    EXPECT_EQ(e.effect.filterGreen, 1);
    EXPECT_EQ(e.effect.tintBlue, 0.5f);
    EXPECT_EQ(e.effect.addBlue, 3);
    EXPECT_EQ(e.effect.fade, 0.5f);
    // Modifying or freeing the numbers -1, 32 and 40 has neither added a slot nor released the one
    // in use.
    EXPECT_EQ(stdPalEffects_numSlots, 1);
    // With every slot taken a new effect is -1 and sets nothing.
    for (int k = 1; k < STDPALEFFECTS_MAX_SLOTS; ++k) ASSERT_GE(stdPalEffects_NewEffect(7), 0);
    // The full table refuses the new effect but still lets the script's own slot be freed.
    ASSERT_EQ(run("record(newcoloreffect(1, 1, 1, 9, 9, 9, 9, 9, 9, 9));"
                  "freecoloreffect(" +
                  std::to_string((int)slot[0]) + ");"),
              1);
    EXPECT_EQ(recorded(), std::vector<float>{-1});
    EXPECT_EQ(stdPalEffects_aSlots[(int)slot[0]].inUse, 0);
    stdPalEffects_FreeAll();
    // Tints and adds reach the local player only.
    ASSERT_EQ(run("adddynamictint(0, 0.5, 0, 1); adddynamictint(3, 1, 1, 1);"
                  "adddynamicadd(0, 1, 2, 3); adddynamicadd(-1, 1, 2, 3);"),
              1);
    // Of the four calls only the two aimed at thing 0 arrive; thing 3 and the missing thing are
    // dropped without a message.
    EXPECT_EQ(told(), (std::vector<std::string>{"tint 0.5 0 1", "rgb 1 2 3"}));
}

// Weapon numbers 0..10 become bins (two weapons here: bins 20 and 21); bins
// past the 200 of the tables are refused, and a current bin below -1 is -1.
TEST_F(veskCogVerbsGeneralWorldTest, Weapons) {
    // The verbs need a thing with a non-null player record. Only the address counts: behind it is
    // a single int, so nothing run here may read through it as a tPlayerInfo.
    static int s_record;
    w->things[0].player = reinterpret_cast<tPlayerInfo*>(&s_record);
    // Weapon 1 becomes bin 21, weapon 3 does not exist and becomes -1, and 150 is past the weapon
    // numbers and is used as a bin itself. setcurweapon tells the player group at once, whereas
    // selectweapon and assignweapon only leave a pending bin, the latter with the flag set to 1.
    const struct {
        const char* code;
        std::vector<std::string> told;
        int pendingBin, pendingFlag;
    } cases[] = {
        {"setcurweapon(0, 1);", {"curweapon 21"}, -1, 0},
        {"setcurweapon(0, 3);", {"curweapon -1"}, -1, 0},
        {"setcurweapon(0, -5);", {"curweapon -1"}, -1, 0},
        {"setcurweapon(0, 150);", {"curweapon 150"}, -1, 0},
        {"setcurweapon(0, 200); setcurweapon(0, 0x7fffffff); setcurweapon(3, 1);", {}, -1, 0},
        {"selectweapon(0, 0);", {}, 20, 0},
        {"selectweapon(0, 3); selectweapon(0, 200); selectweapon(0, -4);", {}, -1, 0},
        {"assignweapon(0, 150);", {}, 150, 1},
        {"assignweapon(0, 3); assignweapon(0, 250); selectweapon(-1, 1);", {}, -1, 0},
        {"setinvflags(0, 1, 4); setinvflags(0, 5, 4); setinvflags(0, 250, 4);"
         "setinvflags(3, 20, 4);",
         {"binflags 21 4"},
         -1,
         0},
    };
    for (const auto& c : cases) {
        // The selection is global, and the refused rows expect it untouched, so each case starts
        // from no pending bin.
        veskWeapon_sel.pendingBin = -1;
        veskWeapon_sel.pendingFlag = 0;
        ASSERT_EQ(run(c.code), 1) << c.code;
        EXPECT_EQ(told(), c.told) << c.code;
        EXPECT_EQ(veskWeapon_sel.pendingBin, c.pendingBin) << c.code;
        EXPECT_EQ(veskWeapon_sel.pendingFlag, c.pendingFlag) << c.code;
    }
    // Gives getcurweapon a bin to map back: 21 is weapon 1.
    g_world.curBin = 21;
    const struct {
        const char* verb;
        std::vector<tCogValue> args;
        tCogValue result;
    } getters[] = {
        {"getcurweapon", {i(0)}, i(1)},
        {"getcurweapon", {i(3)}, i(-1)},
        {"getweaponbin", {i(1)}, i(21)},
        {"getweaponbin", {i(2)}, i(-1)},
        {"getweaponpriority", {i(0), i(0), i(3)}, i(-1)},
        {"getweaponpriority", {i(0), i(250), i(1)}, f(-1.0f)},
        {"getweaponpriority", {i(3), i(0), i(1)}, f(-1.0f)},
        {"deactivateweapon", {i(0), i(2)}, f(-1.0f)},
        {"deactivateweapon", {i(-1), i(0)}, f(-1.0f)},
        {"autoselectweapon", {i(0), i(3)}, i(-1)},
    };
    for (const auto& g : getters) {
        const std::vector<tCogValue> out = call(g.verb, g.args);
        ASSERT_EQ(out.size(), 1u) << g.verb;
        // The type matters as much as the value: getweaponpriority reports an unknown weapon as
        // the int -1 but a bin past the tables as the flex -1.
        EXPECT_EQ(out[0].type, g.result.type) << g.verb;
        EXPECT_EQ(out[0].i, g.result.i) << g.verb;
    }
    w->things[0].player = nullptr;
}

// The local shot makes no network message in a network game; a missing
// shooter fires nothing.
TEST_F(veskCogVerbsGeneralWorldTest, FiringProjectiles) {
    static int s_sent;
    // A static is initialised once per process, so it is zeroed here for repeated runs of the
    // test.
    s_sent = 0;
    veskServices_cur.game.syncSendFireProjectile =
        [](tThing*, tTemplate*, const tVector3*, const tVector3*, tSound*, int, float, uint32_t,
           float, int, int, uint32_t, int) { ++s_sent; };
    // A nonzero mode makes this a network game; without it the count of messages would prove
    // nothing about the local verb.
    fake::g_players.netMode = 1;
    const std::string bolt = std::to_string((int)veskTemplate_Find("bolt")->index);
    // The tail the four calls share, from the projectile on; each call puts its shooter in front,
    // and fireprojectiledata adds its data value behind.
    const std::string args = ", " + bolt + ", -1, -1, '0 0.1 0', '0 0 0', 1, 0, 0, 0";
    ASSERT_EQ(run("record(fireprojectile(0" + args + ")); record(fireprojectilelocal(0" + args +
                  ")); record(fireprojectile(-1" + args + ")); record(fireprojectiledata(0" + args +
                  ", 7));"),
              1);
    const std::vector<float> v = recorded();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_GE(v[0], 0.0f);
    EXPECT_GE(v[1], 0.0f);
    EXPECT_EQ(v[2], -1.0f);
    ASSERT_GE(v[3], 0.0f);
    // The extra last argument of fireprojectiledata ends up on the projectile that was created.
    EXPECT_EQ(w->things[(int)v[3]].userData, 7.0f);
    // The two messages come from fireprojectile and fireprojectiledata; the local shot and the
    // missing shooter add none.
    EXPECT_EQ(s_sent, 2);
    // Firing locally must not leave the network mode changed, or later shots would go unannounced.
    EXPECT_EQ(fake::g_players.netMode, 1u);
    fake::g_players.netMode = 0;
}

TEST_F(veskCogVerbsGeneralWorldTest, MultiplayerValuesAndAutosave) {
    fake::g_players.multiplayer = 1;
    ASSERT_EQ(run("setmultimodeflags(0x205); clearmultimodeflags(1); record(getmultimodeflags());"
                  "record(ismulti()); record(isserver());"
                  "record(getteamscore(0)); record(getteamscore(5)); setteamscore(2, 7);"
                  "setteamscore(5, 9); setteamscore(0, 9); record(getteamscore(2));"
                  "settimelimit(2.5); record(gettimelimit()); settimelimit(-1);"
                  "record(gettimelimit()); setscorelimit(30); record(getscorelimit());"
                  "autosavegame();"),
              1);
    // 0x205 with bit 1 cleared is 0x204. Teams 0 and 5 have no score and read -999999, team 2
    // reads back 7, and the limit of -1 is ignored, so 2.5 is read twice.
    EXPECT_EQ(recorded(), (std::vector<float>{0x204, 1, 0, -999999, -999999, 7, 2.5f, 2.5f, 30}));
    // Setting team 0 to 9 was refused without writing to its entry.
    EXPECT_EQ(g_world.teamScores[0], 0);
    // The limit is given in minutes and kept in milliseconds: 2.5 times 60000 is 150000.
    EXPECT_EQ(g_world.timeLimit, 150000u);
    EXPECT_EQ(told(), std::vector<std::string>{"save _VXAUTO_verbs.vxs 1"});
    // Minutes past the millisecond range are held to it.
    ASSERT_EQ(run("settimelimit(1e30);"), 1);
    // The value has to be capped while it is still a float, since converting one outside the
    // integer's range is undefined in C++.
    EXPECT_EQ(g_world.timeLimit, (uint32_t)INT32_MAX);
    fake::g_players.multiplayer = 0;
}

} // namespace
