// The item list and the inventory HUD: the sample list read in the start-up
// mode into the static world, broken lines refused, and the column and bar
// drawn into a memory buffer (with a guard band round it) over a player's
// bins.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Cog/veskCog.h"
#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "GameFixture.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "Main/vxHudInventory.h"
#include "Main/vxPlayer.h"
#include "Main/vxRes.h"
#include "TestCanvas.h"
#include "TestHost.h"
#include "dgBm.h"
#include "dgBytes.h"
#include "dgItems.h"

namespace {

// Tests the item list and the inventory HUD with two fixtures. The first starts the engine, loads
// misc/items.dat and looks at the bin definitions that result; the second builds a bare player
// record by hand, draws into a canvas in memory and counts pixels. Both write the sample files
// into the temporary folder and clear the global bin definitions before and after each test, so
// that no bin carries over. The drawing tests define their bins before vxHudInventory_Open and
// then run Clear and Draw as a frame does.
void writeInventoryFiles(const std::string& dir) {
    for (const auto& [path, bytes] : dg::sampleInventoryFiles())
        ASSERT_EQ(dg::writeFile(dir + "/" + path, bytes), 1) << path;
}

// ---- The item list, over the engine and the sample's static world ----

class vxHudInventoryListTest : public game::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        veskInventory_ClearDefinitions();
        writeInventoryFiles(tempDir());
    }
    void TearDown() override {
        vxHudInventory_Shutdown();
        veskInventory_ClearDefinitions();
        GameTest::TearDown();
    }
    // The engine with its script system (so the bins' scripts compile), the
    // game view and the mode machine.
    void startWithScripts() {
        // The script functions have to be in the service table before it is handed to the engine,
        // since the bins' cogs are compiled through them.
        tEngineServices s = game::services(false);
        veskCog_FillServices(&s.script);
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        vxGame_ResetDisplaySettings();
        vxGame_Startup();
        vxMode_Startup();
        game::activate(1);
    }
    // The engine started and the static world loaded, being loaded into.
    void startStatic() {
        startWithScripts();
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
        veskWorld_pLoadWorld = veskWorld_pStaticWorld;
    }
    void writeList(const std::vector<std::string>& lines) {
        dg::ItemsFile f;
        f.extraLines = lines;
        ASSERT_EQ(dg::writeItems(tempPath("misc/items.dat"), f), 1);
    }
};

// Mode 2 reads the list after static.vxl: the bins' scripts are cogs of the
// static world that run on every machine.
TEST_F(vxHudInventoryListTest, TheStartUpModeReadsTheSampleList) {
    vxRes_SetProgramFolder(nullptr);
    vxRes_StartupArchives(hs);
    vxRes_Startup(hs, "");
    startWithScripts();
    // The main menu must be reached even with this intro name, and without an error; the item list
    // is read on the way there.
    vxMode_PlayIntro("missing.san");
    ASSERT_TRUE(reach(VXMODE_MAIN_MENU));
    EXPECT_EQ(testSinks().error, "");

    struct Bin {
        int bin;
        const char* name;
        float min, max;
        uint32_t flags;
        const char* script;
    };
    const Bin bins[] = {
        {0, "fists", 0, 1, BINDEF_WEAPON | BINDEF_RESET_AVAILABLE, nullptr},
        {1, "bolter", 0, 1, BINDEF_WEAPON, "bolter.cog"},
        {2, "grenade", 0, 1, BINDEF_WEAPON, "grenade.cog"},
        {40, "medkits", 0, 5, BINDEF_ITEM | BINDEF_HOTKEY, "medkits.cog"},
        {60, "shields", 0, 200, 0, nullptr},
        {19, "defense", 0, 4, BINDEF_POWER, nullptr},
        {75, "alignment", -100, 100, 0, nullptr},
        {149, "goal49", 0, 1000, 0, nullptr},
    };
    for (const Bin& b : bins) {
        SCOPED_TRACE(b.name);
        const tBinDef* def = veskInventory_GetBinDef(b.bin);
        EXPECT_STREQ(def->name, b.name);
        EXPECT_EQ(def->min, b.min);
        EXPECT_EQ(def->max, b.max);
        EXPECT_EQ(vxHudInventory_GetListedMax(b.bin), b.max);
        // Loading adds BINDEF_DEFINED to the flags of the line, so it is masked out here. Bin 3
        // below has no flags at all, not even that one, which shows that it was never defined.
        EXPECT_EQ(def->flags & ~BINDEF_DEFINED, b.flags);
        if (!b.script) {
            EXPECT_EQ(def->script, nullptr);
            continue;
        }
        ASSERT_NE(def->script, nullptr);
        EXPECT_STREQ(def->script->script->name, b.script);
        // The bit in the index marks a cog that belongs to the static world and not to a level.
        EXPECT_NE(def->script->index & COG_STATIC_INDEX, 0);
        EXPECT_NE(def->script->flags & COGFLAG_ALL_MACHINES, 0u);
    }
    EXPECT_EQ(veskInventory_GetBinDef(3)->flags, 0u);
    // The powers in bin order: 19 and 21..39.
    std::vector<int32_t> powers(vxHudInventory_GetPowers(),
                                vxHudInventory_GetPowers() + vxHudInventory_GetNumPowers());
    std::vector<int32_t> expected = {19};
    // Bin 20 is no power, so the list jumps from 19 to 21 and holds 20 entries.
    for (int b = 21; b <= 39; ++b) expected.push_back(b);
    EXPECT_EQ(powers, expected);
    EXPECT_EQ(veskInventory_GetHotKeyBin(0), 40);

    vxRes_Shutdown();
    vxRes_ShutdownArchives();
}

// Every level start selects the personality: "single" for a new game.
TEST_F(vxHudInventoryListTest, ALevelStartLoadsTheSinglePlayerPersonality) {
    startStatic();
    ASSERT_EQ(vxHudInventory_LoadItemList(), 1);
    veskWorld_pLoadWorld = nullptr;
    // The personality and the maximum of bin 60 are spoiled first, so the 60 and 200 checked below
    // can only come from the level start.
    memset(&vxPlayer_personality, 0, sizeof vxPlayer_personality);
    veskInventory_aBins[60].max = 1.0f;
    vxMode_StartNewGame("level1.vxl");
    ASSERT_TRUE(reach(VXMODE_PLAY)) << testSinks().error;
    EXPECT_EQ(vxPlayer_personality.aParams[50], 60.0f);
    EXPECT_EQ(veskInventory_aBins[60].max, 200.0f);
}

TEST_F(vxHudInventoryListTest, BadLinesFailTheList) {
    startStatic();
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int result;
    };
    // A line is name, bin, minimum, maximum, then optional hexadecimal flags and cog= scripts.
    // "ammo 11 0 30" is complete with four fields, while "ammo 11 0" lacks its maximum and fails
    // the load.
    const Case cases[] = {
        {"four fields, flags 0", {"ammo 11 0 30"}, 1},
        {"lines after end are not read", {"ammo 11 0 30", "end", "oops"}, 1},
        {"three fields", {"ammo 11 0"}, 0},
        {"bin 200", {"ammo 200 0 30 0"}, 0},
        {"bin -1", {"ammo -1 0 30 0"}, 0},
        {"a word for a number", {"ammo eleven 0 30 0"}, 0},
        {"a maximum that is no finite number", {"ammo 11 0 nan 0"}, 0},
        {"an infinite minimum", {"ammo 11 -inf 30 0"}, 0},
        {"flags not hexadecimal", {"ammo 11 0 30 0xzz"}, 0},
        {"a script outside the folder", {"ammo 11 0 30 0 cog=..\\bolter.cog"}, 0},
        {"a script in a sub-folder", {"ammo 11 0 30 0 cog=sub/bolter.cog"}, 0},
        {"a script that does not load", {"ammo 11 0 30 0 cog=missing.cog"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, bins 5 and 11 could still hold the definitions of the case before.
        veskInventory_ClearDefinitions();
        // A good line goes ahead of each case: a failing line ends the load with 0 but does not
        // undo the bins defined before it.
        std::vector<std::string> lines = {"first 5 0 9 0x2"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        writeList(lines);
        testSinks().clear();
        EXPECT_EQ(vxHudInventory_LoadItemList(), c.result);
        // An error is reported exactly when the load fails.
        EXPECT_EQ(testSinks().error.empty(), c.result == 1) << testSinks().error;
        EXPECT_STREQ(veskInventory_GetBinDef(5)->name, "first"); // kept either way
        if (c.result) EXPECT_EQ(veskInventory_GetBinDef(11)->max, 30.0f);
    }
    // The last script of a line is the bin's; a missing file fails.
    veskInventory_ClearDefinitions();
    writeList({"twice 7 0 1 0x4 cog=grenade.cog cog=bolter.cog"});
    ASSERT_EQ(vxHudInventory_LoadItemList(), 1);
    EXPECT_STREQ(veskInventory_GetBinDef(7)->script->script->name, "bolter.cog");
    std::filesystem::remove(tempPath("misc/items.dat"));
    EXPECT_EQ(vxHudInventory_LoadItemList(), 0);
}

TEST_F(vxHudInventoryListTest, DefaultKeysBindOnlyAssignedHotKeys) {
    startStatic();
    ASSERT_EQ(veskControl_Startup(), 1);
    // Starts from no bindings, so what is found below was bound by vxHudInventory_BindDefaultKeys.
    veskControl_ClearBindings();
    ASSERT_EQ(vxHudInventory_LoadItemList(), 1); // one hot-key bin: ACTIVATE0
    vxHudInventory_BindDefaultKeys();
    std::set<std::pair<int, int>> bound;
    veskControl_EnumBindings(
        [](int function, const char*, uint32_t, int binding, uint32_t input, uint32_t,
           tControlBinding*, void* user) {
            // A negative binding number is a function without a binding. Of the inputs 59 to 66
            // just 59 and 63 may turn up: with a single hot-key bin, the other activate functions
            // must stay unbound.
            if (binding >= 0 && input >= 59 && input <= 66)
                static_cast<std::set<std::pair<int, int>>*>(user)->insert({function, (int)input});
            return 1;
        },
        1, 0, 0, &bound);
    EXPECT_EQ(bound,
              (std::set<std::pair<int, int>>{{CONTROL_CAMERAMODE, 59}, {CONTROL_ACTIVATE0, 63}}));
    veskControl_Shutdown();
}

// ---- The HUD, over a player's bins in memory ----

uint32_t g_now = 0;

class vxHudInventoryDrawTest : public HostTest {
protected:
    static constexpr uint8_t kInk = 4; // the number font's colour
    static constexpr int kMedkits = 40;

    void SetUp() override {
        HostTest::SetUp();
        // The HUD's time comes from g_now, so a test moves the clock by hand and can hit the exact
        // millisecond at which the bar goes.
        hs->clockMs = [] { return g_now; };
        g_now = 1000;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(tempDir());
        writeInventoryFiles(tempDir());
        veskInventory_ClearDefinitions();
        memset(&slot_, 0, sizeof slot_);
        memset(&player_, 0, sizeof player_);
        player_.type = THING_PLAYER;
        player_.player = &slot_;
        // The cleared record would say bin 0, which is a real bin; -1 means no item is selected.
        slot_.curItem = -1;
        ASSERT_EQ(vxHudInventory_Startup(), 1);
    }
    void TearDown() override {
        vxHudInventory_Shutdown();
        veskInventory_ClearDefinitions();
        std::filesystem::current_path(old_);
        HostTest::TearDown();
    }
    // Items of the sample's icon names, defined before the HUD opens.
    void defineItems(const std::vector<std::pair<int, const char*>>& items, uint32_t flags) {
        for (const auto& [bin, name] : items)
            veskInventory_DefineBin(bin, nullptr, name, 0, 500, flags);
    }
    // Writes the bin directly. Flags are only added, so giving again without activated leaves an
    // active bin active.
    void give(int bin, float amount, bool activated = false) {
        slot_.bins[bin].value = amount;
        slot_.bins[bin].flags |= BIN_AVAILABLE | (activated ? BIN_ACTIVATED : 0);
    }
    // As the inventory's control handler marks a step through the items.
    static void stepItems() {
        // The key state is handed out as const, hence the cast. Drawing has to use up the mark: if
        // it stayed set, each frame would restart the bar's five seconds.
        const_cast<tInventoryKeys*>(veskInventory_GetKeyState())->itemCycled = 1;
    }
    // Counts the pixels of one colour in a rectangle, or with any set those that are not 0, in
    // which case colour is ignored.
    static int count(TestCanvas& c, int x0, int y0, int w, int h, uint8_t colour,
                     bool any = false) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const uint32_t p = c.pixel(x, y);
                n += any ? p != 0 : p == colour;
            }
        return n;
    }
    void draw(TestCanvas& c) {
        vxHudInventory_Clear(c.vbuffer(), c.canvas());
        vxHudInventory_Draw(c.vbuffer(), &player_);
    }

    tPlayerInfo slot_;
    tThing player_;
    std::filesystem::path old_;
};

TEST_F(vxHudInventoryDrawTest, TheBarShowsAmountsOfTwoAndMore) {
    defineItems({{kMedkits, "medkits"}}, BINDEF_ITEM);
    TestCanvas c(640, 480, 8, -1);
    ASSERT_EQ(vxHudInventory_Open(c.vbuffer()), 1);
    // The selected item's 24-pixel icon is centred at the bottom: x = 308, y = 444 on this screen.
    const int x = (640 - 24) / 2, y = 480 - 36;
    struct Case {
        float amount;
        int inkFrom; // first column of the number; -1 none
    };
    // An amount of 1 shows the icon without a number. A single digit starts 4 columns further
    // right than three digits do, at x + 18 instead of x + 14.
    for (const Case k : {Case{1, -1}, Case{150, x + 14}, Case{9, x + 18}, Case{2, x + 18}}) {
        SCOPED_TRACE(k.amount);
        c.clear(0, 0);
        give(kMedkits, k.amount);
        slot_.curItem = kMedkits;
        stepItems();
        draw(c);
        // The icon square has 576 pixels; more than 100 that are not 0 count as an icon drawn.
        EXPECT_GT(count(c, x, y, 24, 24, 0, true), 100) << "the icon";
        // The strip is 40 wide, 16 more than the icon, so ink to the right of the icon is counted
        // too.
        const int ink = count(c, x, y, 40, 24, kInk);
        if (k.inkFrom < 0) {
            EXPECT_EQ(ink, 0);
            continue;
        }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(count(c, x, y, k.inkFrom - x, 24, kInk), 0) << "nothing left of the number";
        EXPECT_GT(count(c, k.inkFrom, y + 2, 4, 5, kInk), 0);
    }
    // Three digits at most: 1500 reads "150".
    c.clear(0, 0);
    give(kMedkits, 150);
    draw(c);
    std::vector<uint8_t> at150 = c.image8();
    c.clear(0, 0);
    // The bins were defined with a maximum of 500, so the limit is raised before 1500 is given.
    // The clock has not moved since the last step, so the bar is still showing.
    veskInventory_aBins[kMedkits].max = 5000;
    give(kMedkits, 1500);
    draw(c);
    EXPECT_EQ(c.image8(), at150);
    // An amount of 0 hides the bar.
    c.clear(0, 0);
    give(kMedkits, 0);
    draw(c);
    EXPECT_EQ(count(c, 0, 0, 640, 480, 0, true), 0);
    EXPECT_TRUE(c.guardsIntact());
}

TEST_F(vxHudInventoryDrawTest, TheColumnHoldsAsManyRowsAsFit) {
    // 14 items with icons, all active, under a screen with room for 12.
    const std::vector<std::pair<int, const char*>> items = {
        {40, "medkits"}, {21, "jump"},        {22, "speed"},    {23, "seeing"},  {24, "pull"},
        {25, "healing"}, {26, "persuasion"},  {27, "blinding"}, {28, "absorb"},  {29, "protection"},
        {31, "grip"},    {33, "destruction"}, {34, "deadly"},   {35, "farsight"}};
    defineItems(items, BINDEF_ITEM);
    TestCanvas c(640, 420, 8, -1); // (420 - 76) / 28 = 12 rows
    ASSERT_EQ(vxHudInventory_Open(c.vbuffer()), 1);
    for (const auto& [bin, name] : items) give(bin, 1, true);
    draw(c);
    const int x = 640 - 32;
    // Rows are 24 high and 28 apart: row 11 covers y 316 to 339, and a row 12 would start at 344.
    // The check after the loop wants everything from there to the bottom empty.
    for (int row = 0; row < 12; ++row)
        EXPECT_GT(count(c, x, 8 + 28 * row, 24, 24, 0, true), 100) << "row " << row;
    EXPECT_EQ(count(c, x, 8 + 28 * 12, 24, 420 - 8 - 28 * 12, 0, true), 0);
    // Rows the column no longer uses are cleared for two frames where the
    // view does not cover them.
    for (int b = 21; b <= 35; ++b) veskInventory_SetActivated(&player_, b, 0);
    // The column starts at x = 608, right of this clip edge, so the view does not paint over it.
    // The one item still active is bin 40, which keeps row 0.
    c.setClip(0, 0, 600, 419);
    c.clear(0, 0);
    // Draws without clearing first, so that the column shrinks here and the Clear below is the
    // first of the two. Filling with 7 then makes visible what Clear sets to 0.
    vxHudInventory_Draw(c.vbuffer(), &player_);
    c.clear(7, 0);
    vxHudInventory_Clear(c.vbuffer(), c.canvas());
    // The region also takes in the 4-pixel gaps between the rows. Exactly 24 * 24 * 11 = 6336
    // zeros therefore means that the eleven icon squares are cleared and the gaps are left alone.
    EXPECT_EQ(count(c, x, 8 + 28, 24, 28 * 11, 0), 24 * 24 * 11);
    EXPECT_EQ(count(c, x, 8, 24, 24, 7), 24 * 24) << "row 0 still in use";
    c.clear(7, 0);
    vxHudInventory_Clear(c.vbuffer(), c.canvas());
    EXPECT_EQ(count(c, x, 8 + 28, 24, 24, 0), 24 * 24);
    c.clear(7, 0);
    vxHudInventory_Clear(c.vbuffer(), c.canvas());
    EXPECT_EQ(count(c, x, 8 + 28, 24, 24, 0), 0) << "two frames only";
    EXPECT_TRUE(c.guardsIntact());
}

TEST_F(vxHudInventoryDrawTest, TheBarStaysFiveSecondsAfterTheLastStep) {
    defineItems({{40, "medkits"}, {41, "jump"}, {42, "speed"}}, BINDEF_ITEM);
    TestCanvas c(640, 480, 8, -1);
    ASSERT_EQ(vxHudInventory_Open(c.vbuffer()), 1);
    give(40, 3), give(41, 3), give(42, 3);
    slot_.curItem = 40;
    const int x = (640 - 24) / 2, y = 480 - 36;
    // dx is the offset from the selected icon; neighbours sit 32 pixels apart, 24 for the icon and
    // 8 for the gap.
    auto shown = [&](int dx) { return count(c, x + dx, y, 24, 24, 0, true) > 100; };
    auto frameAt = [&](uint32_t now) {
        g_now = now;
        c.clear(0, 0);
        draw(c);
    };
    frameAt(1000);
    EXPECT_FALSE(shown(0)) << "no step yet";
    stepItems();
    frameAt(1000);
    EXPECT_TRUE(shown(0));
    // The neighbours: the walk to the left meets both others, the walk to
    // the right comes back to one already shown and stops.
    EXPECT_TRUE(shown(-32));
    EXPECT_TRUE(shown(-64));
    EXPECT_FALSE(shown(32));
    // The second step is seen by the frame at 4000 and restarts the time: the bar is up at 8999
    // and gone at 9000. Counted from the first step it would have ended at 6000.
    stepItems();
    frameAt(4000);
    frameAt(8999);
    EXPECT_TRUE(shown(0)) << "5 s after the second step";
    frameAt(9000);
    EXPECT_FALSE(shown(0));
    // Once gone its area is cleared twice where the view leaves it.
    c.setClip(0, 0, 639, 400);
    for (int i = 0; i < 3; ++i) {
        c.clear(7, 0);
        vxHudInventory_Clear(c.vbuffer(), c.canvas());
        EXPECT_EQ(count(c, x - 64, y, 184, 24, 0), i < 2 ? 184 * 24 : 0) << i;
    }
    EXPECT_TRUE(c.guardsIntact());
}

// At 16 bits the icons, brackets and number font of that depth are drawn.
TEST_F(vxHudInventoryDrawTest, SixteenBitDisplays) {
    defineItems({{kMedkits, "medkits"}}, BINDEF_ITEM);
    TestCanvas c(640, 480, 16, -1);
    tColorFormat& f = c.vbuffer()->format.colorFormat;
    // f refers to the canvas's own format, which has to be 5-6-5 before the HUD opens, because
    // opening picks the pictures for that depth.
    f = tColorFormat{STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
    ASSERT_EQ(vxHudInventory_Open(c.vbuffer()), 1);
    give(kMedkits, 42);
    slot_.curItem = kMedkits;
    stepItems();
    draw(c);
    const std::string palette = dg::samplePalette();
    // Packs a palette entry as the display does, by dropping the low 3, 2 and 3 bits: (200, 100,
    // 50) becomes 25, 25 and 6, packed as 51200 + 800 + 6 = 52006.
    auto rgb565 = [&](int i) {
        const auto* p = (const uint8_t*)palette.data() + 3 * i;
        return (uint32_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    };
    const int x = (640 - 24) / 2, y = 480 - 36;
    EXPECT_GT(count(c, x + 14, y + 2, 10, 5, 0, true), 0);
    int ink = 0;
    // The two digits of 42 are looked for in the 10 by 5 area from x + 14, y + 2. The icon lies
    // under the same area, so the exact ink colour is what tells the digits apart.
    for (int yy = y + 2; yy < y + 7; ++yy)
        for (int xx = x + 14; xx < x + 24; ++xx) ink += c.pixel(xx, yy) == rgb565(kInk);
    EXPECT_GT(ink, 0) << "the digits in the font's colour";
    // The bracket reaches 4 pixels beyond the icon, so these two rows above it hold nothing else.
    EXPECT_GT(count(c, x - 4, y - 4, 32, 2, 0, true), 0) << "the bracket";
    EXPECT_TRUE(c.guardsIntact());
}

} // namespace
