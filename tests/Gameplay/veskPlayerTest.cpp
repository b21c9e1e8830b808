#include "Gameplay/veskPlayer.h"

#include "Engine/veskSector.h"
#include "Engine/veskStrings.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNet.h"
#include "GameplayFixture.h"
#include "General/stdRand.h"
#include "General/stdString.h"

namespace {

using play::g_game;

class veskPlayerTest : public play::PlayersTest {
protected:
    tPalEffect* tint() { return stdPalEffects_GetEffect(veskPlayer_pLocal->tintEffect); }
};

// Only the first 32 player things get slots; the local one is the world's
// player, the others are marked as another machine's.
TEST_F(veskPlayerTest, SlotsOfTheLevel) {
    dg::VxlFile level = dg::sampleLevel1();
    const dg::VxlThing start = level.things[0];
    for (int i = 0; i < 32; ++i) {
        dg::VxlThing t = start;
        t.index = (int)level.things.size();
        t.name = "extra" + std::to_string(i);
        t.pos = {1.0f + 0.2f * (float)(i % 30), 1.0f + (float)(i / 30), 0.2f};
        level.things.push_back(t);
    }
    writeLevel("crowd.vxl", level);
    // The local slot takes the lobby's player name as its second text.
    stdString_WideCopy(veskNet_state.lobbyPlayerName, VESKNET_NAME_SIZE, u"Lobby Kira");
    ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
    const bool opened = veskMain_OpenLevel("crowd.vxl") == 1;
    veskNet_state.lobbyPlayerName[0] = 0;
    ASSERT_TRUE(opened) << testSinks().error;
    const tWorld* w = veskWorld_pCurWorld;
    EXPECT_EQ(veskPlayer_values.numSlots, 32);
    tThing* first = veskPlayer_aSlots[0].thing;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(w->playerThing, first);
    EXPECT_EQ(w->cameraFocus, first);
    EXPECT_EQ(veskPlayer_values.localThing, first);
    EXPECT_FALSE(first->flags & THINGF_REMOTE);
    const tThing* last = veskPlayer_aSlots[31].thing;
    EXPECT_TRUE(last->flags & THINGF_REMOTE);
    EXPECT_EQ(last->player, &veskPlayer_aSlots[31]);
    EXPECT_TRUE(veskPlayer_aSlots[31].flags & PLAYERSLOT_OPEN);
    EXPECT_EQ(veskPlayer_aSlots[31].startSector, last->sector);
    int without = 0;
    for (int32_t i = 0; i <= w->lastThing; ++i)
        without += w->things[i].type == THING_PLAYER && !w->things[i].player;
    EXPECT_EQ(without, 1);
    EXPECT_EQ(std::u16string(veskPlayer_pLocal->name), u"Player");
    EXPECT_EQ(std::u16string(veskPlayer_pLocal->secondText), u"Lobby Kira");
    EXPECT_EQ(veskPlayer_aSlots[31].secondText[0], 0);

    // In single player every player thing is slot 0, without a look.
    EXPECT_EQ(veskPlayer_GetSlotByThing(veskPlayer_aSlots[5].thing), 0);
    EXPECT_EQ(veskPlayer_GetSlotByThing(nullptr), -1);
    EXPECT_EQ(veskPlayer_GetSlotByThing(&w->things[1]), -1);
    veskPlayer_values.multiplayer = 1;
    ASSERT_EQ(veskPlayer_JoinSlot(5, 77), 1);
    EXPECT_EQ(veskPlayer_GetSlotByThing(veskPlayer_aSlots[5].thing), 5);
    EXPECT_EQ(veskPlayer_GetSlotByThing(veskPlayer_aSlots[6].thing), -1);
    EXPECT_EQ(veskPlayer_GetSlotById(77), 5);
    EXPECT_EQ(veskPlayer_GetSlotById(0), -1);
    EXPECT_EQ(veskPlayer_JoinSlot(32, 78), 0);
    veskPlayer_values.multiplayer = 0;
}

// Names match ignoring the case of A to Z only.
TEST_F(veskPlayerTest, SlotsByName) {
    makePlayer(0);
    makePlayer(1, false);
    veskPlayer_aSlots[1].flags |= PLAYERSLOT_ACTIVE;
    stdString_WideCopy(veskPlayer_aSlots[1].name, VESKPLAYER_NAME_SIZE, u"Kira\u00C9");
    struct Case {
        const char16_t* name;
        int slot;
    } cases[] = {{u"kira\u00C9", 1}, {u"KIRA\u00C9", 1}, {u"kira\u00E9", -1}, {u"kir", -1}};
    for (const Case& c : cases) EXPECT_EQ(veskPlayer_GetSlotByName(c.name), c.slot);
    EXPECT_EQ(veskPlayer_GetSlotByName(nullptr), -1);
    veskPlayer_aSlots[1].flags = 0;
    EXPECT_EQ(veskPlayer_GetSlotByName(u"kira\u00C9"), -1);
}

// A respawn takes a start slot the player's mask leaves: the one, any of
// several, or slot 0 when it leaves none.
TEST_F(veskPlayerTest, StartPointsLeftByTheMask) {
    tThing* player = makePlayer(0);
    for (int i = 1; i < 4; ++i) makePlayer(i, false);
    struct Case {
        uint32_t mask;
        std::vector<int> allowed;
    } cases[] = {{0xFFFFFFFFu, {0}}, {0x7u, {3}}, {0x5u, {1, 3}}, {0x0u, {0, 1, 2, 3}}};
    for (const Case& c : cases) {
        veskPlayer_aSlots[0].respawnMask = c.mask;
        std::set<int> seen;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            stdRand_Seed(seed);
            seen.insert(veskMulti_ChooseStartPoint(player));
        }
        EXPECT_EQ(seen, std::set<int>(c.allowed.begin(), c.allowed.end())) << c.mask;
    }
}

// The tint fades by 0.4 a second, the additive colour by whole steps of
// 256 a second less a half; sums keep to their ranges.
TEST_F(veskPlayerTest, ScreenColours) {
    makePlayer();
    veskPlayer_NewScreenEffects();
    ASSERT_NE(tint(), nullptr);
    veskPlayer_AddRGB(200, 10, 0);
    veskPlayer_AddRGB(100, 245, 0);
    EXPECT_EQ(tint()->addRed, 255);
    EXPECT_EQ(tint()->addGreen, 255);
    veskPlayer_AddTint(0.4f, 0.7f, 0.4f);
    veskPlayer_AddTint(0.0f, 0.7f, 0.3f);
    EXPECT_FLOAT_EQ(tint()->tintBlue, 0.5f);
    EXPECT_FLOAT_EQ(tint()->tintGreen, 1.0f);
    veskPlayer_TickEffects(veskPlayer_pLocal, 0.001f);
    EXPECT_EQ(tint()->addRed, 255);
    EXPECT_FLOAT_EQ(tint()->tintRed, 0.4f - 0.0004f);
    veskPlayer_TickEffects(veskPlayer_pLocal, 0.1f);
    EXPECT_EQ(tint()->addRed, 230);
    EXPECT_EQ(tint()->addBlue, 0);
    veskPlayer_TickEffects(&veskPlayer_aSlots[3], 5.0f); // not the local one
    EXPECT_EQ(tint()->addRed, 230);
}

// Falling faster than 3 a second in a pit sector starts the pit death; its
// fade ends in the death, which asks for the restore.
TEST_F(veskPlayerTest, PitFall) {
    tThing* player = makePlayer();
    veskPlayer_NewScreenEffects();
    tSector pit{};
    pit.flags = 0x40;
    player->sector = &pit;
    player->moveInfo.physics.velocity.z = -3.0f;
    veskPlayer_TickEffects(veskPlayer_pLocal, 0.02f);
    EXPECT_FALSE(player->typeInfo.actor.typeFlags & ACTOR_PIT_FALL);
    player->moveInfo.physics.velocity.z = -3.01f;
    pit.flags = 0;
    veskPlayer_TickEffects(veskPlayer_pLocal, 0.02f);
    EXPECT_FALSE(player->typeInfo.actor.typeFlags & ACTOR_PIT_FALL);
    pit.flags = 0x40;
    veskPlayer_TickEffects(veskPlayer_pLocal, 0.02f);
    EXPECT_TRUE(player->typeInfo.actor.typeFlags & ACTOR_PIT_FALL);
    EXPECT_TRUE(player->flags & THINGF_DEAD);
    EXPECT_TRUE(g_game.empty());
    veskPlayer_TickEffects(veskPlayer_pLocal, 1.0f);
    EXPECT_NEAR(tint()->fade, 1.0f - 0.7f * 1.02f, 1e-5); // from the frame it began
    EXPECT_TRUE(g_game.empty());
    veskPlayer_TickEffects(veskPlayer_pLocal, 0.5f);
    EXPECT_EQ(g_game, std::vector<std::string>{"death 0 0"});
}

// A kill by another lets the local player restore only 3 s later, with the
// offer printed once; ACTIVATE then restores, here in developer mode by a
// respawn.
TEST_F(veskPlayerTest, RestoreWaitsThreeSecondsAfterAKill) {
    static std::vector<std::string> printed;
    printed.clear();
    ASSERT_EQ(veskConsole_Startup(16), 1);
    veskConsole_SetHooks(nullptr, [](const char16_t* text) {
        std::string s;
        for (; *text; ++text) s += (char)*text;
        printed.push_back(s);
    });
    veskControl_SetDefaults();
    tThing* player = makePlayer();
    tThing killer{};
    killer.index = 7;
    veskMain_state.debugModeFlags |= 0x100;
    const uint32_t killed = fake::g_clock;
    veskPlayer_Kill(player, &killer);
    EXPECT_TRUE(player->flags & THINGF_DEAD);
    EXPECT_EQ(veskControl_state.respawnTime, killed + 3000);
    // Space pressed and let go within the frame that ends at the time.
    auto pressAt = [&](uint32_t t) {
        key(DIK_SPACE, true, t - 10);
        key(DIK_SPACE, false, t - 5);
        read(t);
        veskControl_PlayerActions(player, 0.02f);
    };
    pressAt(killed + 1000);
    pressAt(killed + 2990);
    EXPECT_TRUE(player->flags & THINGF_DEAD);
    EXPECT_TRUE(printed.empty());
    pressAt(killed + 3010);
    EXPECT_FALSE(player->flags & THINGF_DEAD);
    EXPECT_EQ(printed, std::vector<std::string>{"Press Activate to start the level again."});
    EXPECT_EQ(veskControl_state.respawnTime, 0u);
    EXPECT_EQ(play::g_messages, std::vector<std::string>{"all 35 0"});
    veskMain_state.debugModeFlags = 0;
}

} // namespace

namespace {

// The screens between two levels read and spend the local player's stars:
// its bins stay reachable once the level has closed, and the next level's
// local slot finds what was spent.
TEST_F(veskPlayerTest, TheLocalBinsOutliveTheLevel) {
    ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
    writeLevel("one.vxl", dg::sampleLevel1());
    ASSERT_EQ(veskMain_OpenLevel("one.vxl"), 1) << testSinks().error;
    veskPlayer_SetBinValue(16, 3.0f);
    veskMain_CloseLevel();
    EXPECT_EQ(veskPlayer_pLocal, nullptr);
    EXPECT_EQ(veskPlayer_GetBinValue(16), 3.0f);
    veskPlayer_SetBinValue(16, 0.0f);
    veskPlayer_SetBinValue(17, 3.0f);
    ASSERT_EQ(veskMain_OpenLevel("one.vxl"), 1) << testSinks().error;
    EXPECT_EQ(veskPlayer_GetBinValue(16), 0.0f);
    EXPECT_EQ(veskPlayer_GetBinValue(17), 3.0f);
}

// A character is made in the menus before any level has run: its rank and
// powers are held until it is written.
TEST(veskPlayerBins, HoldBeforeAnyLevel) {
    veskPlayer_SetBinValue(20, 7.0f);
    EXPECT_EQ(veskPlayer_GetBinValue(20), 7.0f);
    veskPlayer_SetBinValue(20, 0.0f);
}

} // namespace
