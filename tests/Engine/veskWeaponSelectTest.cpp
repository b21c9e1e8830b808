// The weapon selection: key presses and the bins' script answers as tables,
// the messages the scripts hear in order, the mount wait and the fire
// interval, and the preference lines of the profile.
#include <map>
#include <string>
#include <vector>

#include "Engine/veskMain.h"
#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWeapon.h"
#include "General/stdConffile.h"
#include "TestHost.h"

namespace {

using Strings = std::vector<std::string>;

// Weapon bins: weapon number n is bin 100 + n; each has a script named
// "w<n>" that answers "autoselect" with its priority.
struct Bin {
    // A default bin is usable: it holds something, is available, is a weapon and has a script with
    // a positive answer. A test then spoils one field; an amount of 0, for instance, makes
    // veskWeapon_SelectWeapon refuse the bin.
    float amount = 1.0f;
    int available = 1;
    // The script's answer to the autoselect message. A negative value is a refusal; among the
    // others veskWeapon_AutoSelect takes the highest.
    float priority = 1.0f;
    bool weapon = true;
    // When false, getBinCog gives null and veskWeapon_GetPriority is expected to answer -1 without
    // asking.
    bool hasCog = true;
};
// Keyed by bin number, not weapon number. Indexing with [] creates a usable default bin, so the
// fakes that may be handed an unknown bin check count first.
std::map<int, Bin> g_bins;
// The bin in hand, -1 for none. During a change it moves when the fake script hears the selected
// message, so it shows the finished change and not the pending one.
int g_curBin = -1;
Strings g_heard;
int g_asks = 0;
// Controls: held state and presses of this frame.
std::map<int, std::pair<int, int>> g_keys;
// An absent entry reads as false through [], so an action is allowed until a test refuses it.
std::map<int, bool> g_refusedActions; // action << 8 | a
int32_t g_switchSeen = -1;            // the auto switch value while "autoselect" is asked

// The handles are numbers dressed as pointers and must not be dereferenced. Bin 102 becomes 0x1000
// + 1632 = 0x1660, and binOf turns that back into 102.
tCog* cogOf(int bin) {
    return reinterpret_cast<tCog*>((uintptr_t)(0x1000 + bin * 16));
}
int binOf(const tCog* cog) {
    return (int)(((uintptr_t)cog - 0x1000) / 16);
}
// Definitions start from another base than the scripts. Even for bin 250, the highest used here, a
// script handle is 0x1fa0, so the two ranges do not meet.
tBinDef* defOf(int bin) {
    return reinterpret_cast<tBinDef*>((uintptr_t)(0x9000 + bin * 16));
}
int binOfDef(const tBinDef* def) {
    return (int)(((uintptr_t)def - 0x9000) / 16);
}

// A message without a name here comes out as its number, so an unexpected one still shows up in
// the comparison of the heard lines.
std::string msgName(int m) {
    switch (m) {
    case WEAPONMSG_ACTIVATED:
        return "activated";
    case WEAPONMSG_SELECTED:
        return "selected";
    case WEAPONMSG_DESELECTED:
        return "deselected";
    case WEAPONMSG_DEACTIVATED:
        return "deactivated";
    case WEAPONMSG_FIRE:
        return "fire";
    default:
        return std::to_string(m);
    }
}

// The lambdas capture nothing and work on the globals above, which is why SetUp has to clear
// those. Services not set here stay null.
tEngineServices selectServices() {
    tEngineServices s{};
    s.script.sendMessage = [](tCog* c, int m, int kind, int sender, int, int, int) {
        EXPECT_EQ(kind, COGREF_BIN);
        const int bin = binOf(c);
        // The line reads weapon, message, sender: bin 112 hearing the selected message from sender
        // 0 gives "w12 selected 0".
        g_heard.push_back("w" + std::to_string(bin - 100) + " " + msgName(m) + " " +
                          std::to_string(sender));
        // A weapon's script makes itself current when selected.
        if (m == WEAPONMSG_SELECTED) g_curBin = bin;
    };
    s.script.sendMessageEx = [](tCog* c, int m, int, int, int, int, int, float, float, float,
                                float) {
        EXPECT_EQ(m, WEAPONMSG_AUTOSELECT);
        ++g_asks;
        // Taken in the middle of the question, because veskWeapon_SelectWeapon changes the
        // preference only while the script answers and has put it back by the time it returns.
        g_switchSeen = veskWeapon_prefs.autoSwitch;
        return g_bins[binOf(c)].priority;
    };
    s.script.checkPlayerAction = [](int action, int a, float) {
        return g_refusedActions[action << 8 | a] ? 0 : 1;
    };
    s.players.getBinDef = [](int bin) { return g_bins.count(bin) ? defOf(bin) : nullptr; };
    // Flag 0x4 is what marks a bin as a weapon for the selection code.
    s.players.getBinFlags = [](const tBinDef* d) { return g_bins[binOfDef(d)].weapon ? 0x4u : 0u; };
    s.players.getBinCog = [](const tBinDef* d) {
        return g_bins[binOfDef(d)].hasCog ? cogOf(binOfDef(d)) : nullptr;
    };
    s.players.getBinAmount = [](tThing*, int bin) {
        return g_bins.count(bin) ? g_bins[bin].amount : 0.0f;
    };
    s.players.isAvailable = [](tThing*, int bin) {
        return g_bins.count(bin) ? g_bins[bin].available : 0;
    };
    s.players.getCurWeapon = [](tThing*) { return g_curBin; };
    s.players.getWeaponBin = [](int n) { return g_bins.count(100 + n) ? 100 + n : -1; };
    s.players.getWeaponNum = [](int bin) { return g_bins.count(bin) ? bin - 100 : -1; };
    // The return value is the held state and presses go out through the pointer. For a key without
    // an entry presses is left as the caller set it.
    s.players.controlReadKey = [](int function, int* presses) {
        auto it = g_keys.find(function);
        if (it == g_keys.end()) return 0;
        *presses = it->second.second;
        return it->second.first;
    };
    return s;
}

// Runs the selection code against the fake bins above. Each test starts at game time 10 with no
// weapon in hand and an empty message log.
class veskWeaponSelectTest : public ::testing::Test {
protected:
    // The table tests also call this by hand between rows, so it must bring back the whole
    // starting state and not rely on a fresh fixture.
    void SetUp() override {
        g_bins.clear();
        g_curBin = -1;
        g_heard.clear();
        g_asks = 0;
        g_keys.clear();
        g_refusedActions.clear();
        tEngineServices s = selectServices();
        veskMain_SetServices(&s);
        veskWeapon_Startup();
        veskWeapon_Open();
        veskTime_gameSecs = 10.0f;
        player = tThing{};
        player.type = THING_PLAYER;
    }
    void TearDown() override { veskMain_SetServices(nullptr); }

    // Weapons by number, all usable.
    void weapons(std::initializer_list<int> numbers) {
        // Assigning a new Bin also repairs one that a test had spoiled before.
        for (int n : numbers) g_bins[100 + n] = Bin{};
    }
    // The weapon made current through a full selection.
    void holding(int n) {
        // Both halves are written directly, so no message is sent: the bin as the players' side
        // reports it, and the weapon number kept by the selection state.
        g_curBin = 100 + n;
        veskWeapon_sel.curWeapon = n;
    }
    // One frame of the weapon keys with these presses, then the sequencing.
    void press(int function) {
        // The pair is held state and presses. The entry is removed again before the sequencing
        // runs, so the next frame does not see the key still down.
        g_keys[function] = {1, 1};
        veskWeapon_LocalKeys(&player);
        g_keys.erase(function);
        // Without this step a change would stay pending: veskWeapon_LocalKeys gets as far as the
        // deselected message, and the selected one comes from here.
        veskWeapon_FinishSelect(&player);
    }
    // Empties the log as it returns it, so each check sees just what happened since the last one.
    // Some tests call it merely to throw messages away.
    Strings heard() {
        Strings h = g_heard;
        g_heard.clear();
        return h;
    }
    tThing player;
};

TEST_F(veskWeaponSelectTest, DefaultsAndLevelOpen) {
    const tWeaponPrefs& p = veskWeapon_prefs;
    // The values are compared in one vector in this field order, so a failure prints the whole set
    // at once.
    EXPECT_EQ((std::vector<int>{p.autoPickup, p.autoSwitch, p.autoReload, p.multiAutoPickup,
                                p.multiAutoSwitch, p.multiAutoReload, p.autoAim}),
              (std::vector<int>{1, 3, 0, 15, 3, 3, 1}));
    EXPECT_EQ(veskWeapon_aimMinDistance, 0.0f);
    EXPECT_EQ(veskWeapon_aimWalkLimit, 5.0f);
    const tWeaponSelectState& s = veskWeapon_sel;
    EXPECT_EQ(s.pendingBin, -1);
    EXPECT_EQ(s.curWeapon, -1);
    EXPECT_EQ(s.curMode, -1);
    // The array is indexed by key minus 1. Key 1 starts with weapon 11, keys 2 to 10 with the
    // weapon of their own number.
    EXPECT_EQ(s.keyWeapons[0], 11);
    for (int k = 2; k <= 10; ++k) EXPECT_EQ(s.keyWeapons[k - 1], k);
    // For the times, -1 means not set; 0 would be a valid game time.
    EXPECT_EQ(s.fireStart[0], -1.0f);
    EXPECT_EQ(s.lastShotTime, -1.0f);
    EXPECT_EQ(veskWeapon_GetCurMode(), -1);
}

TEST_F(veskWeaponSelectTest, TheKeyOfTheCurrentWeaponPicksItsSecondAndBack) {
    weapons({2, 12});
    holding(2);
    press(WEAPONKEY_SELECT1 + 1);
    // A key covers weapon n and weapon n + 10, here 2 and 12. The old weapon is deselected with
    // sender -1 before the new one is selected with sender 0.
    EXPECT_EQ(heard(), (Strings{"w2 deselected -1", "w12 selected 0"}));
    EXPECT_EQ(g_curBin, 112);
    EXPECT_EQ(veskWeapon_sel.curWeapon, 12);
    // Key 2 again, now with weapon 12 in hand, so the press goes back to weapon 2.
    press(WEAPONKEY_SELECT1 + 1);
    EXPECT_EQ(heard(), (Strings{"w12 deselected -1", "w2 selected 0"}));
    EXPECT_EQ(g_curBin, 102);
}

TEST_F(veskWeaponSelectTest, KeyPressesAsATable) {
    struct Case {
        const char* what;
        std::vector<int> weapons;
        int holding;
        int key;
        float firstAmount; // of the key's first weapon
        float secondPriority;
        int remembered; // the key's weapon before the press, 0: as at open
        int selected;   // weapon number, 0 for none
        int rememberedAfter;
    } cases[] = {
        {"first weapon of another key", {2, 3}, 2, 3, 1, 1, 0, 3, 3},
        {"an empty first weapon gives the second", {2, 3, 13}, 2, 3, 0, 1, 0, 13, 13},
        {"the key's last choice is kept", {2, 3, 13}, 2, 3, 1, 1, 13, 13, 13},
        {"a refused second falls back to the first", {3, 13}, 3, 3, 1, -1, 0, 0, 3},
        {"key 1 starts at weapon 11", {2, 1, 11}, 2, 1, 1, 1, 0, 11, 11},
        {"a number without a bin is unusable", {2}, 2, 4, 1, 1, 0, 0, 4},
    };
    // In the refusal row key 3 is pressed with weapon 3 in hand. Its second weapon 13 answers -1,
    // so bin 103 stays current and the key still remembers 3. In the last row key 4 has neither
    // bin 104 nor 114, so bin 102 stays.
    for (const Case& c : cases) {
        SetUp();
        for (int n : c.weapons) g_bins[100 + n] = Bin{};
        // The count check matters: indexing a missing bin would create it and make the row about a
        // missing weapon meaningless.
        if (g_bins.count(100 + c.key)) g_bins[100 + c.key].amount = c.firstAmount;
        if (g_bins.count(100 + c.key + 10)) g_bins[100 + c.key + 10].priority = c.secondPriority;
        if (c.remembered) veskWeapon_sel.keyWeapons[c.key - 1] = c.remembered;
        holding(c.holding);
        press(WEAPONKEY_SELECT1 + c.key - 1);
        // A row that selects nothing must leave the held weapon current.
        EXPECT_EQ(g_curBin, c.selected ? 100 + c.selected : 100 + c.holding) << c.what;
        EXPECT_EQ(veskWeapon_sel.keyWeapons[c.key - 1], c.rememberedAfter) << c.what;
    }
}

TEST_F(veskWeaponSelectTest, AKeyRefusedByThePlayerActionScriptDoesNothing) {
    weapons({2, 3});
    holding(2);
    // The weapon keys ask the player-action script about action 7 with argument 0.
    g_refusedActions[7 << 8 | 0] = true;
    press(WEAPONKEY_SELECT1 + 2);
    // Not even the deselected message may go out, since the current weapon stays in hand.
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(g_curBin, 102);
}

TEST_F(veskWeaponSelectTest, SelectRefusalsAndAPendingChange) {
    weapons({2, 3, 4, 5});
    holding(2);
    g_bins[104].amount = 0;
    g_bins[105].available = 0;
    EXPECT_EQ(veskWeapon_SelectWeapon(&player, 102, 0), 0); // current
    EXPECT_EQ(veskWeapon_SelectWeapon(&player, 104, 0), 0); // empty
    EXPECT_EQ(veskWeapon_SelectWeapon(&player, 105, 0), 0); // not available
    EXPECT_EQ(veskWeapon_SelectWeapon(&player, -1, 0), 0);  // a number without a bin
    EXPECT_EQ(veskWeapon_SelectWeapon(&player, 200, 0), 0);
    g_bins[103].priority = -0.5f;
    EXPECT_EQ(veskWeapon_SelectWeapon(&player, 103, 0), 0); // its script says no
    // None of the six refusals may have told the current weapon that it is being put away.
    EXPECT_TRUE(heard().empty());
    g_bins[103].priority = 2.0f;

    // The script answers with auto switch bit 0x2 cleared; it comes back.
    veskWeapon_prefs.autoSwitch = 3;
    veskWeapon_prefs.multiAutoSwitch = 2;
    // The preference is 3 before the call and the script sees 3 without 0x2, which is 1. The last
    // argument 1 comes back as the sender of the selected message.
    EXPECT_EQ(veskWeapon_SelectWeapon(&player, 103, 1), 1);
    EXPECT_EQ(g_switchSeen, 1);
    EXPECT_EQ(veskWeapon_prefs.autoSwitch, 3);
    EXPECT_EQ(veskWeapon_prefs.multiAutoSwitch, 2);
    EXPECT_EQ(veskWeapon_sel.pendingBin, 103);
    // The selection state already names the new weapon here, although the script of weapon 3 has
    // not been told and bin 102 is still current.
    EXPECT_EQ(veskWeapon_sel.curWeapon, 3);
    // A pending change blocks others until it is through.
    g_bins[102].amount = 1;
    EXPECT_EQ(veskWeapon_SelectWeapon(&player, 105, 0), 0);
    g_bins[105].available = 1;
    // Bin 105 is usable now, so this refusal can come just from the pending change; the call
    // before had two reasons to fail.
    EXPECT_EQ(veskWeapon_SelectWeapon(&player, 105, 0), 0);
    veskWeapon_FinishSelect(&player);
    EXPECT_EQ(heard(), (Strings{"w2 deselected -1", "w3 selected 1"}));
    EXPECT_EQ(veskWeapon_SelectWeapon(&player, 105, 0), 1);
}

TEST_F(veskWeaponSelectTest, DeactivatingHoldsAChangeForOneInterval) {
    weapons({2, 3});
    holding(2);
    veskWeapon_Activate(&player, cogOf(102), 0.5f, 0);
    veskTime_gameSecs = 11.0f;
    // Activated at 10 and deactivated at 11, mode 0 was held for 1 second, which is the return
    // value.
    EXPECT_FLOAT_EQ(veskWeapon_Deactivate(&player, cogOf(102), 0), 1.0f);
    EXPECT_EQ(veskWeapon_sel.fireInterval, 0.0f);
    EXPECT_EQ(veskWeapon_GetCurMode(), -1);
    ASSERT_EQ(veskWeapon_SelectWeapon(&player, 103, 0), 1);
    // Drops what the selection itself sent, so that the loop sees the sequencing alone.
    heard();
    // The interval of 0.5 counts from the deactivation at 11, so the change may go through at 11.5
    // and not at 11.49.
    for (float t : {11.1f, 11.3f, 11.49f}) {
        veskTime_gameSecs = t;
        veskWeapon_FinishSelect(&player);
        EXPECT_TRUE(heard().empty()) << t;
    }
    veskTime_gameSecs = 11.5f;
    veskWeapon_FinishSelect(&player);
    EXPECT_EQ(heard(), (Strings{"w3 selected 0"}));
    // A mode never activated was held for no time.
    EXPECT_EQ(veskWeapon_Deactivate(&player, cogOf(103), 1), 0.0f);
}

TEST_F(veskWeaponSelectTest, ModesOutsideZeroAndOneAreRefused) {
    veskWeapon_Activate(&player, cogOf(102), 0.5f, 2);
    veskWeapon_Activate(&player, cogOf(102), 0.5f, -1);
    EXPECT_EQ(veskWeapon_GetCurMode(), -1);
    // The interval keeps the -1 it had after opening, so a refused mode leaves no trace in the
    // state.
    EXPECT_EQ(veskWeapon_sel.fireInterval, -1.0f);
    EXPECT_EQ(veskWeapon_Deactivate(&player, cogOf(102), 2), 0.0f);
    EXPECT_EQ(veskWeapon_Deactivate(&player, cogOf(102), 7), 0.0f);
}

TEST_F(veskWeaponSelectTest, FireRepeatsAtTheInterval) {
    weapons({2});
    holding(2);
    veskWeapon_SetFireWait(&player, 0.25f); // next fire at 10.25
    veskWeapon_Activate(&player, cogOf(102), 0.25f, 1);
    EXPECT_TRUE(heard().empty()); // not yet
    Strings fired;
    for (int frame = 1; frame <= 30; ++frame) {
        // Frames are 0.02 s apart. The first at or past 10.25 is frame 13 at 10.26; thirteen more
        // frames make 0.26 s, the first multiple to cover the interval, hence frame 26.
        veskTime_gameSecs = 10.0f + frame * 0.02f;
        veskWeapon_FinishSelect(&player);
        for (const std::string& h : heard()) fired.push_back(h + " @" + std::to_string(frame));
    }
    EXPECT_EQ(fired, (Strings{"w2 fire 1 @13", "w2 fire 1 @26"}));
    // Activating after the next fire time fires at once.
    veskTime_gameSecs = 11.0f;
    veskWeapon_Activate(&player, cogOf(102), 0.25f, 0);
    EXPECT_EQ(heard(), (Strings{"w2 fire 0"}));
    EXPECT_FLOAT_EQ(veskWeapon_sel.nextFireTime, 11.25f);
    // No interval: no repeat, and the next fire time is forgotten.
    veskWeapon_Activate(&player, cogOf(102), 0.0f, 0);
    EXPECT_EQ(veskWeapon_sel.nextFireTime, -1.0f);
    veskWeapon_SetFireWait(&player, -1.0f);
    EXPECT_EQ(veskWeapon_sel.fireInterval, -1.0f);
    veskWeapon_ChangeFireRate(&player, 0.1f);
    // Changing the rate sets the interval itself, also when none was running before.
    EXPECT_EQ(veskWeapon_sel.fireInterval, 0.1f);
    veskWeapon_SetMountWait(&player, 2.0f);
    EXPECT_FLOAT_EQ(veskWeapon_sel.mountWaitEnd, 13.0f);
}

TEST_F(veskWeaponSelectTest, BothFireModesInTheirOrder) {
    weapons({2});
    holding(2);
    // Presses stay 0 in both entries, since the triggers follow the held state. The result is what
    // this one frame caused.
    auto frame = [&](int fire1, int fire2) {
        g_keys[WEAPONKEY_FIRE1] = {fire1, 0};
        g_keys[WEAPONKEY_FIRE2] = {fire2, 0};
        veskWeapon_LocalKeys(&player);
        return heard();
    };
    EXPECT_EQ(frame(1, 0), (Strings{"w2 activated 0"}));
    EXPECT_EQ(frame(1, 0), Strings{});
    // Mode 1 takes over while the first trigger is still held: the running mode ends before the
    // other starts.
    EXPECT_EQ(frame(1, 1), (Strings{"w2 deactivated 0", "w2 activated 1"}));
    // Letting go of the second trigger hands the weapon back to mode 0, because its trigger is
    // still down.
    EXPECT_EQ(frame(1, 0), (Strings{"w2 deactivated 1", "w2 activated 0"}));
    EXPECT_EQ(frame(0, 0), (Strings{"w2 deactivated 0"}));
    // A fire control the player-action script refuses starts nothing.
    g_refusedActions[3 << 8 | 0] = true;
    EXPECT_EQ(frame(1, 0), Strings{});
    g_refusedActions.clear();
    // A pending change keeps the triggers as they are.
    weapons({3});
    ASSERT_EQ(veskWeapon_SelectWeapon(&player, 103, 0), 1);
    heard();
    // The trigger is held, yet nothing is activated while bin 103 is pending.
    EXPECT_EQ(frame(1, 0), Strings{});
    // Weapons held back: whatever fires stops, nothing else happens.
    veskWeapon_FinishSelect(&player);
    heard();
    // Both pressed in one frame: mode 1 first, then mode 0 takes over.
    EXPECT_EQ(frame(1, 1), (Strings{"w3 activated 1", "w3 deactivated 1", "w3 activated 0"}));
    player.typeInfo.actor.typeFlags = 0x200000;
    // Both modes are told to stop, mode 0 first, although mode 1 had already heard its
    // deactivation in the frame before.
    EXPECT_EQ(frame(1, 1), (Strings{"w3 deactivated 0", "w3 deactivated 1"}));
    EXPECT_EQ(frame(0, 0), Strings{});
}

// The order puts each weapon next to its second: 1, 11, 2, 12 and so on to 10, 20, then round to
// 1. So next from 20 gives 1, previous from 1 gives 20, and previous from 5 with just 5 and 6 goes
// all the way round to 6.
TEST_F(veskWeaponSelectTest, NextAndPreviousOrder) {
    struct Case {
        std::vector<int> weapons;
        int holding;
        bool next;
        int selected; // 0: none
    } cases[] = {
        {{1, 11, 2}, 1, true, 11}, {{1, 11, 2}, 11, true, 2},   {{1, 20}, 20, true, 1},
        {{1, 3}, 1, true, 3},      {{1, 11, 2}, 2, false, 11},  {{1, 11}, 11, false, 1},
        {{1, 20}, 1, false, 20},   {{10, 20, 3}, 3, false, 20}, {{5}, 5, true, 0},
        {{5, 6}, 5, false, 0 + 6},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int n : c.weapons) g_bins[100 + n] = Bin{};
        holding(c.holding);
        if (c.next)
            veskWeapon_NextWeapon(&player);
        else
            veskWeapon_PrevWeapon(&player);
        // The sequencing is not run here, so the choice is read from the pending bin, with -1
        // where no other weapon was found.
        EXPECT_EQ(veskWeapon_sel.pendingBin, c.selected ? 100 + c.selected : -1)
            << c.holding << (c.next ? " next" : " prev");
    }
}

TEST_F(veskWeaponSelectTest, NextAndPreviousStopAfterOneRoundWhenNothingQualifies) {
    weapons({1, 2, 3, 12});
    for (auto& [bin, b] : g_bins) b.priority = -1.0f; // every script refuses
    holding(2);
    veskWeapon_NextWeapon(&player);
    EXPECT_EQ(veskWeapon_sel.pendingBin, -1);
    // There are twenty weapon numbers, so more than twenty questions would mean that the search
    // went round again.
    EXPECT_LE(g_asks, 20);
    g_asks = 0;
    veskWeapon_PrevWeapon(&player);
    EXPECT_LE(g_asks, 20);
    // No current weapon at all: next starts as from weapon 0.
    g_bins.clear();
    weapons({10});
    g_curBin = -1;
    veskWeapon_NextWeapon(&player);
    EXPECT_EQ(veskWeapon_sel.pendingBin, 110);
    // Without any weapon both return.
    SetUp();
    veskWeapon_NextWeapon(&player);
    veskWeapon_PrevWeapon(&player);
    EXPECT_EQ(veskWeapon_sel.pendingBin, -1);
}

TEST_F(veskWeaponSelectTest, NextAndPreviousKeys) {
    weapons({1, 2});
    holding(1);
    press(WEAPONKEY_NEXT);
    EXPECT_EQ(g_curBin, 102);
    press(WEAPONKEY_PREV);
    EXPECT_EQ(g_curBin, 101);
}

TEST_F(veskWeaponSelectTest, AutoSelectAndPriority) {
    weapons({1, 2, 3});
    g_bins[101].priority = 2.0f;
    g_bins[102].priority = 5.0f;
    g_bins[103].priority = 5.0f; // a tie keeps the first
    g_bins[150] = Bin{};
    g_bins[150].weapon = false; // no weapon bin: never asked
    g_bins[150].priority = 9.0f;
    EXPECT_EQ(veskWeapon_AutoSelect(&player, 0), 102);
    // Three weapons, three questions: bin 150 with its priority of 9 would win if it were asked.
    EXPECT_EQ(g_asks, 3);
    for (auto& [bin, b] : g_bins) b.priority = -1.0f;
    // The loop made every bin refuse, and then no bin is chosen at all.
    EXPECT_EQ(veskWeapon_AutoSelect(&player, 0), -1);
    EXPECT_EQ(veskWeapon_GetPriority(&player, 150, 0), -1.0f);
    g_bins[101].hasCog = false;
    EXPECT_EQ(veskWeapon_GetPriority(&player, 101, 0), -1.0f);
    EXPECT_EQ(veskWeapon_GetPriority(&player, 250, 0), -1.0f);
    g_bins[102].priority = 0.5f;
    EXPECT_EQ(veskWeapon_GetPriority(&player, 102, 0), 0.5f);
}

TEST_F(veskWeaponSelectTest, SelectedThenActivatedOnceTheMountWaitEnds) {
    weapons({2, 3});
    holding(2);
    veskWeapon_Activate(&player, cogOf(102), 0.0f, 0);
    // Set by hand to stand for a trigger that is held, since no key is read in this test.
    veskWeapon_sel.firing[0] = 1;
    ASSERT_EQ(veskWeapon_SelectWeapon(&player, 103, 0), 1);
    // A firing weapon hears two messages, and the deactivation follows the deselection.
    EXPECT_EQ(heard(), (Strings{"w2 deselected -1", "w2 deactivated 0"}));
    veskWeapon_FinishSelect(&player);
    EXPECT_EQ(heard(), (Strings{"w3 selected 0"}));
    // The new weapon's script draws it for half a second.
    veskWeapon_SetMountWait(&player, 0.5f);
    veskWeapon_FinishSelect(&player);
    EXPECT_TRUE(heard().empty());
    // Game time is now 10.5, the end of the mount wait. The firing mode carries over, so weapon 3
    // is activated without a new key press.
    veskTime_gameSecs += 0.5f;
    veskWeapon_FinishSelect(&player);
    EXPECT_EQ(heard(), (Strings{"w3 activated 0"}));
    veskWeapon_DeactivateCurrent(&player);
    EXPECT_EQ(heard(), (Strings{"w3 deactivated 0"}));
}

class veskWeaponPrefsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        veskWeapon_ResetPrefs();
    }
    // The writer is closed before the file is read back, so the text returned is the complete
    // file.
    std::string writePrefs() {
        std::string name = tempPath("prefs.txt");
        EXPECT_EQ(stdConffile_OpenWrite(name.c_str()), 1);
        EXPECT_EQ(veskWeapon_WritePrefs(), 1);
        stdConffile_CloseWrite();
        return testReadFile(name);
    }
    // Returns what the reader answered: 1 when the lines were all read, 0 when one was missing or
    // did not scan.
    int readPrefs(const std::string& text) {
        writeFile("in.txt", text);
        EXPECT_EQ(stdConffile_Open(tempPath("in.txt").c_str()), 1);
        int r = veskWeapon_ReadPrefs();
        stdConffile_Close();
        return r;
    }
};

TEST_F(veskWeaponPrefsTest, LinesRoundTrip) {
    veskWeapon_prefs = {4, 3, 1, 7, 0, 2, 0};
    const std::string text = writePrefs();
    EXPECT_EQ(text, "autoPickup 4\nautoSwitch 3\nautoReload 1\nmultiAutoPickup 7\n"
                    "multiAutoSwitch 0\nmultiAutoReload 2\nautoAim 0\n");
    // Back to the defaults first, or the old values would pass for values that were read.
    veskWeapon_ResetPrefs();
    EXPECT_EQ(readPrefs(text), 1);
    const tWeaponPrefs& p = veskWeapon_prefs;
    EXPECT_EQ((std::vector<int>{p.autoPickup, p.autoSwitch, p.autoReload, p.multiAutoPickup,
                                p.multiAutoSwitch, p.multiAutoReload, p.autoAim}),
              (std::vector<int>{4, 3, 1, 7, 0, 2, 0}));
    // No writer open: the write fails.
    EXPECT_EQ(veskWeapon_WritePrefs(), 0);
}

TEST_F(veskWeaponPrefsTest, AFailedLineKeepsTheRest) {
    struct Case {
        const char* text;
        std::vector<int> after;
    } cases[] = {
        // The fourth line missing: the multiplayer values and auto aim stay.
        {"autoPickup 4\nautoSwitch 2\nautoReload 1\nmultiAutoSwitch 0\n", {4, 2, 1, 15, 3, 3, 1}},
        {"autoPickup 4\nautoSwitch x\n", {4, 3, 0, 15, 3, 3, 1}},
        {"autoPickup\n", {1, 3, 0, 15, 3, 3, 1}},
        {"", {1, 3, 0, 15, 3, 3, 1}},
        {"AUTOPICKUP 9\nautoswitch 1\n", {9, 1, 0, 15, 3, 3, 1}},
    };
    for (const Case& c : cases) {
        veskWeapon_ResetPrefs();
        // Values are stored line by line until one fails. In the first row three lines fit; the
        // fourth should be multiAutoPickup, so reading ends and the last four fields keep 15, 3,
        // 3, 1. The last row shows that the case of the names does not matter.
        EXPECT_EQ(readPrefs(c.text), 0) << c.text;
        const tWeaponPrefs& p = veskWeapon_prefs;
        EXPECT_EQ((std::vector<int>{p.autoPickup, p.autoSwitch, p.autoReload, p.multiAutoPickup,
                                    p.multiAutoSwitch, p.multiAutoReload, p.autoAim}),
                  c.after)
            << c.text;
    }
}

} // namespace
