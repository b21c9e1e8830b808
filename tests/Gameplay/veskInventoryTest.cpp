#include "Gameplay/veskInventory.h"

#include "Engine/veskTemplate.h"
#include "GameplayFixture.h"

namespace {

using play::g_actions;
using play::g_answers;
using play::g_messages;
using play::g_refused;

class veskInventoryTest : public play::PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        player = makePlayer();
    }
    // A bin of the kind, available to the player with the value.
    void give(int bin, const char* script, uint32_t flags, float value = 1.0f) {
        veskInventory_DefineBin(bin, script ? play::cog(script) : nullptr, script, 0.0f, 100.0f,
                                flags);
        veskInventory_SetAvailable(player, bin, 1);
        veskInventory_SetBinAmount(player, bin, value);
    }
    static std::string msg(const char* cog, int message, int senderKind, int sender, int link = 0) {
        return std::string(cog) + " " + std::to_string(message) + " " + std::to_string(senderKind) +
               ":" + std::to_string(sender) + " 3:0 " + std::to_string(link);
    }
    std::vector<std::string> messages() { return take(&g_messages); }
    std::vector<std::string> actions() { return take(&g_actions); }

    tThing* player = nullptr;
};

// Values keep to the bounds and tell the script when they change; bins
// outside the table, undefined bins and things without a slot count as
// nothing.
TEST_F(veskInventoryTest, ValuesBoundsAndTheChangeMessage) {
    veskInventory_DefineBin(5, play::cog("ammo"), "ammo", 0.0f, 50.0f, 0);
    EXPECT_EQ(veskInventory_SetBinAmount(player, 5, 80.0f), 50.0f);
    EXPECT_EQ(messages(), std::vector<std::string>{msg("ammo", INVMSG_CHANGED, 0, 0, 5)});
    EXPECT_EQ(veskInventory_SetBinAmount(player, 5, 50.0f), 50.0f);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(veskInventory_ChangeBinAmount(player, 5, -15.0f), 35.0f);
    EXPECT_TRUE(veskInventory_GetBinState(player, 5)->flags & BIN_CHANGED);
    messages();

    tThing stranger{};
    stranger.type = THING_ACTOR;
    for (int bin : {-1, 6, 200, 5000}) {
        EXPECT_EQ(veskInventory_SetBinAmount(player, bin, 3.0f), 0.0f) << bin;
        EXPECT_EQ(veskInventory_ActivateBin(player, play::cog("caller"), 1.0f, bin), 0) << bin;
        EXPECT_EQ(veskInventory_DeactivateBin(player, nullptr, bin), 0.0f) << bin;
        veskInventory_SetBinWait(player, bin, 3.0f);
        veskInventory_SetAvailable(player, bin, 1);
        EXPECT_EQ(veskInventory_IsAvailable(player, bin), 0) << bin;
    }
    EXPECT_EQ(veskInventory_SetBinAmount(&stranger, 5, 3.0f), 0.0f);
    EXPECT_EQ(veskInventory_GetBinAmount(&stranger, 5), 0.0f);
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

// "activatebin" at rate 0 never fires; at rate 2 it does not fire at once,
// but a force power's repeat fire does on the next frame and then every
// 2 s; a wait set before fires the caller once it has passed.
TEST_F(veskInventoryTest, ActivationAndRepeatFire) {
    give(22, "push", BINDEF_POWER);
    give(40, "medkit", BINDEF_ITEM);
    tCog* caller = play::cog("caller");
    messages();
    auto fireAt = [&](float t) {
        veskTime_gameSecs = t;
        veskInventory_TickFire(player);
        return messages();
    };
    ASSERT_EQ(veskInventory_ActivateBin(player, caller, 0.0f, 22), 1);
    EXPECT_TRUE(fireAt(0.02f).empty());
    EXPECT_TRUE(fireAt(5.0f).empty());

    veskTime_gameSecs = 10.0f;
    ASSERT_EQ(veskInventory_ActivateBin(player, caller, 2.0f, 22), 1);
    EXPECT_TRUE(messages().empty());
    const std::vector<std::string> fire = {msg("push", INVMSG_FIRE, 1, 22)};
    EXPECT_EQ(fireAt(10.02f), fire);
    EXPECT_TRUE(fireAt(11.5f).empty());
    EXPECT_EQ(fireAt(12.02f), fire);
    EXPECT_FLOAT_EQ(veskInventory_DeactivateBin(player, caller, 22), 2.02f);
    EXPECT_TRUE(fireAt(20.0f).empty());
    EXPECT_EQ(veskInventory_DeactivateBin(player, caller, 22), 0.0f);

    // An item never repeats; its wait makes "activatebin" fire the caller.
    veskInventory_SetBinWait(player, 40, 1.0f); // until 21 s
    veskTime_gameSecs = 20.5f;
    EXPECT_EQ(veskInventory_UseBin(player, 40), 0);
    veskInventory_ActivateBin(player, caller, 0.5f, 40);
    EXPECT_TRUE(messages().empty());
    veskTime_gameSecs = 21.0f;
    veskInventory_ActivateBin(player, caller, 0.5f, 40);
    EXPECT_EQ(messages(), std::vector<std::string>{msg("caller", INVMSG_FIRE, 1, 40)});
    EXPECT_TRUE(fireAt(30.0f).empty());
}

// Powers cycle in their fixed order, next from the bin and previous from
// nobody; a bin outside the order counts as the first place, which is
// never the answer.
TEST_F(veskInventoryTest, PowersCycleInTheirOrder) {
    for (int bin : {39, 25, 36, 22}) give(bin, ("p" + std::to_string(bin)).c_str(), BINDEF_POWER);
    messages();
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        veskInventory_SelectNextPower(player);
        seen.push_back(veskInventory_GetCurPower(player));
    }
    EXPECT_EQ(seen, (std::vector<int>{22, 36, 25, 39, 22}));
    messages();
    veskInventory_SelectPrevPower(player);
    EXPECT_EQ(veskInventory_GetCurPower(player), 39);
    EXPECT_EQ(messages(), (std::vector<std::string>{msg("p22", INVMSG_DESELECTED, 0, 22),
                                                    msg("p39", INVMSG_SELECTED, 0, 39)}));

    // Only bin 21 held, and no current power: nothing either way.
    veskInventory_ClearDefinitions();
    give(21, "p21", BINDEF_POWER);
    veskInventory_SetCurPower(player, 0);
    EXPECT_EQ(veskInventory_NextPower(player), -1);
    EXPECT_EQ(veskInventory_PrevPower(player), -1);
    // A current power given up becomes the next one held.
    give(33, "p33", BINDEF_POWER);
    veskInventory_SetCurPower(player, 21);
    veskInventory_SetAvailable(player, 21, 0);
    EXPECT_EQ(veskInventory_GetCurPower(player), 33);
}

// Items: the search never answers the current bin, so a single item stays
// current in silence; selection tells the old and the new bin.
TEST_F(veskInventoryTest, ItemSelection) {
    give(40, "medkit", BINDEF_ITEM);
    give(41, nullptr, BINDEF_WEAPON);
    veskInventory_SelectItem(player, 40);
    messages();
    veskInventory_SelectNextItem(player);
    veskInventory_SelectPrevItem(player);
    EXPECT_EQ(veskInventory_GetCurItem(player), 40);
    EXPECT_TRUE(messages().empty());
    give(45, "goggles", BINDEF_ITEM);
    messages();
    veskInventory_SelectNextItem(player);
    EXPECT_EQ(veskInventory_GetCurItem(player), 45);
    EXPECT_EQ(messages(), (std::vector<std::string>{msg("medkit", INVMSG_DESELECTED, 1, 40),
                                                    msg("goggles", INVMSG_SELECTED, 1, 45)}));
    EXPECT_EQ(veskInventory_GetWeaponBin(0), 41);
    EXPECT_EQ(veskInventory_GetWeaponNum(41), 0);
    EXPECT_EQ(veskInventory_GetWeaponNum(200), -1);
}

// Every available bin of the mask hears the message in turn, each answer
// passed on to the next; the sum adds the answers of bins whose state
// meets the mask.
TEST_F(veskInventoryTest, MessagesToTheBins) {
    give(3, "shield", BINDEF_DAMAGE);
    give(7, "armour", BINDEF_DAMAGE);
    give(9, "pad", BINDEF_DAMAGE);
    give(12, "other", 0);
    veskInventory_SetActivated(player, 9, 1);
    g_answers["shield 10"] = 6.0f;
    g_answers["pad 10"] = 2.0f;
    messages();
    EXPECT_EQ(veskInventory_SendToBins(player, 3, 5, 10, BINDEF_DAMAGE, 10.0f, 2, 0, 0), 2.0f);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"shield 10 3:0 3:5 -1 10", "armour 10 3:0 3:5 -1 6",
                                        "pad 10 3:0 3:5 -1 6"}));
    g_answers["armour 10"] = 1.0f;
    EXPECT_EQ(veskInventory_SumFromBins(player, 3, 5, 10, BIN_AVAILABLE, 0, 0, 0, 0), 9.0f);
    EXPECT_EQ(veskInventory_SumFromBins(player, 3, 5, 10, BIN_ACTIVATED, 0, 0, 0, 0), 2.0f);
    messages();
    veskInventory_KillBins(player, nullptr);
    EXPECT_EQ(messages().size(), 4u);
}

// The inventory keys: hot keys select and use their bins through the
// player-action script, which may refuse the use; USEINV uses the current
// item while held.
TEST_F(veskInventoryTest, HotKeysAndUseKeys) {
    give(40, "medkit", BINDEF_ITEM | BINDEF_HOTKEY);
    give(22, "push", BINDEF_POWER | BINDEF_HOTKEY);
    // In bin order: the power takes ACTIVATE0, the item ACTIVATE1.
    EXPECT_EQ(veskControl_BindKey(CONTROL_ACTIVATE1, DIK_K, 0), nullptr);
    ASSERT_EQ(veskInventory_AssignHotKeys(), 2);
    EXPECT_EQ(veskInventory_GetHotKeyBin(0), 22);
    EXPECT_EQ(veskInventory_GetHotKeyBin(1), 40);
    EXPECT_EQ(veskInventory_GetHotKeyBin(2), -1);
    veskControl_SetDefaults();
    ASSERT_NE(veskControl_BindKey(CONTROL_ACTIVATE1, DIK_K, 0), nullptr);
    messages();
    auto frame = [&](int dik, bool down) {
        key(dik, down, fake::g_clock);
        read(fake::g_clock + 20);
        veskInventory_Tick(player, 0.02f);
    };
    g_refused = {12};
    frame(DIK_K, true);
    EXPECT_EQ(actions(), (std::vector<std::string>{"10 0 40", "12 1 40"}));
    EXPECT_EQ(messages(), std::vector<std::string>{msg("medkit", INVMSG_SELECTED, 1, 40)});
    EXPECT_EQ(veskInventory_GetKeyState()->hotKeyUsed, 1);
    frame(DIK_K, true);
    EXPECT_EQ(actions(), std::vector<std::string>{"12 2 40"});
    frame(DIK_K, false);
    EXPECT_EQ(actions(), std::vector<std::string>{"12 0 40"});
    EXPECT_EQ(messages(), std::vector<std::string>{msg("medkit", INVMSG_DEACTIVATED, 0, 40)});

    // Allowed, the item is selected again and used.
    g_refused.clear();
    frame(DIK_K, true);
    actions();
    EXPECT_EQ(messages(), (std::vector<std::string>{msg("medkit", INVMSG_DESELECTED, 1, 40),
                                                    msg("medkit", INVMSG_SELECTED, 1, 40),
                                                    msg("medkit", INVMSG_ACTIVATED, 1, 40)}));
    frame(DIK_K, false);
    messages(), actions();

    // USEINV: once when it goes down and is allowed, "deactivated" when it
    // comes up.
    frame(DIK_RETURN, true);
    EXPECT_EQ(actions(), std::vector<std::string>{"12 1 40"});
    EXPECT_EQ(messages(), std::vector<std::string>{msg("medkit", INVMSG_ACTIVATED, 1, 40)});
    EXPECT_EQ(veskInventory_GetKeyState()->itemInUse, 1);
    frame(DIK_RETURN, true);
    EXPECT_TRUE(actions().empty());
    EXPECT_TRUE(messages().empty());
    frame(DIK_RETURN, false);
    EXPECT_EQ(actions(), std::vector<std::string>{"12 0 40"});
    EXPECT_EQ(messages(), std::vector<std::string>{msg("medkit", INVMSG_DEACTIVATED, 0, 40)});

    // A player who may not act lets go of what it uses.
    frame(DIK_RETURN, true);
    messages(), actions();
    player->typeInfo.actor.typeFlags |= ACTOR_WEAPONS_HELD;
    veskInventory_Tick(player, 0.02f);
    EXPECT_EQ(actions(), std::vector<std::string>{"12 0 40"});
    EXPECT_EQ(messages(), std::vector<std::string>{msg("medkit", INVMSG_DEACTIVATED, 0, 40)});
    EXPECT_EQ(veskInventory_GetKeyState()->itemInUse, 0);
}

// Level start: a full reset only when it is asked for, the level-loss bins
// always.
TEST_F(veskInventoryTest, LevelStartResets) {
    give(40, "medkit", BINDEF_ITEM | BINDEF_RESET_AVAILABLE, 3.0f);
    give(41, "key", BINDEF_ITEM | BINDEF_LEVEL_LOSS, 1.0f);
    give(42, "map", BINDEF_ITEM, 1.0f);
    veskInventory_SetCurItem(player, 42);
    veskInventory_fullReset = 0;
    veskInventory_ResetLevel(player);
    EXPECT_EQ(veskInventory_GetBinAmount(player, 40), 3.0f);
    EXPECT_EQ(veskInventory_GetBinAmount(player, 41), 0.0f);
    EXPECT_EQ(veskInventory_IsAvailable(player, 41), 0);
    EXPECT_EQ(veskInventory_GetCurItem(player), 0);
    veskInventory_fullReset = 1;
    veskInventory_ResetLevel(player);
    EXPECT_EQ(veskInventory_fullReset, 0);
    EXPECT_EQ(veskInventory_GetBinAmount(player, 40), 0.0f);
    EXPECT_EQ(veskInventory_IsAvailable(player, 40), 1);
    EXPECT_EQ(veskInventory_IsAvailable(player, 42), 0);
}

// A dead multiplayer player's backpack: the first 16 of its backpack bins,
// from bin 120 on; what is picked up keeps to the backpack bins, whatever
// numbers the pairs carry.
class veskInventoryBackpackTest : public play::PlayersTest {};

TEST_F(veskInventoryBackpackTest, SixteenPairsFromBin120On) {
    dg::VxlFile level = dg::sampleLevel1();
    dg::VxlTemplate pack;
    pack.name = "+backpack";
    pack.base = "item";
    level.templates.push_back(pack);
    writeLevel("pack.vxl", level);
    ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
    ASSERT_EQ(veskMain_OpenLevel("pack.vxl"), 1) << testSinks().error;
    tThing* player = veskPlayer_GetLocalThing();
    ASSERT_NE(player, nullptr);
    veskPlayer_values.multiplayer = 1;
    std::vector<int> bins;
    for (int b = 101; b <= 110; ++b) bins.push_back(b);
    for (int b = 120; b <= 129; ++b) bins.push_back(b);
    for (int b : bins) {
        veskInventory_DefineBin(b, nullptr, "ammo", 0.0f, 500.0f, BINDEF_BACKPACK);
        veskInventory_SetBinAmount(player, b, (float)b);
    }
    tThing* packThing = veskInventory_CreateBackpack(player);
    ASSERT_NE(packThing, nullptr);
    ASSERT_EQ(veskInventory_GetBackpackCount(packThing), 16);
    std::vector<int> kept;
    for (int n = 0; n < 16; ++n) {
        kept.push_back(veskInventory_GetBackpackBin(packThing, n));
        EXPECT_EQ(veskInventory_GetBackpackValue(packThing, n), (float)kept.back());
    }
    std::vector<int> want(bins.begin() + 10, bins.end());
    want.insert(want.end(), bins.begin(), bins.begin() + 6);
    EXPECT_EQ(kept, want);
    for (int n : {-1, 16, 1000}) {
        EXPECT_EQ(veskInventory_GetBackpackBin(packThing, n), -1) << n;
        EXPECT_EQ(veskInventory_GetBackpackValue(packThing, n), -1.0f) << n;
    }
    EXPECT_EQ(play::g_game, std::vector<std::string>{"state " + std::to_string(packThing->index)});
    // A pair from a peer names a bin past the table.
    packThing->typeInfo.item.pairs[0].bin = 300;
    for (int b : bins) veskInventory_SetBinAmount(player, b, 0.0f);
    veskInventory_PickupBackpack(player, packThing);
    EXPECT_EQ(veskInventory_GetBinAmount(player, 121), 121.0f);
    EXPECT_EQ(veskInventory_GetBinAmount(player, 120), 0.0f);
    EXPECT_EQ(veskInventory_GetBinAmount(player, 107), 0.0f);
    veskPlayer_values.multiplayer = 0;
    EXPECT_EQ(veskInventory_CreateBackpack(player), nullptr);
}

} // namespace
