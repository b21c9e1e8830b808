// The sample level played through the controls, with its scripts.
#include <cmath>
#include <cstring>

#include "Ai/veskAIMove.h"
#include "Engine/veskTemplate.h"
#include "SampleGameplay.h"
#include "dgBytes.h"
#include "dgCog.h"
#include "dgItems.h"

#include <set>

namespace {

using play::SampleGameplayTest;

tVector3 minus(const tVector3& a, const tVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// W walks the player along its heading (+x at the start), A strafes it to
// its left (+y); turning alone leaves it where it stands.
TEST_F(SampleGameplayTest, WalkingStrafingAndTurning) {
    frames(10);
    tVector3 before = player->pos;
    frames(60, {DIK_W});
    tVector3 d = minus(player->pos, before);
    EXPECT_GT(d.x, 0.5f);
    EXPECT_NEAR(d.y, 0.0f, 0.05f);
    frames(60); // to a stop
    before = player->pos;
    frames(60, {DIK_A});
    d = minus(player->pos, before);
    EXPECT_GT(d.y, 0.3f);
    EXPECT_NEAR(d.x, 0.0f, 0.05f);
    frames(60);
    before = player->pos;
    tVector3 heading = player->orient.forward;
    frames(30, {DIK_LEFT});
    frames(30);
    d = minus(player->pos, before);
    EXPECT_LT(gfxVector_Len3(&d), 0.05f);
    EXPECT_LT(gfxVector_Dot3(&heading, &player->orient.forward), 0.9f);
}

// The level's player-action script refuses jumps in the store, and only
// there.
TEST_F(SampleGameplayTest, JumpRefusedOnlyInTheStore) {
    struct Case {
        const char* room;
        tVector3 pos;
        bool rises;
    } cases[] = {
        {"store", {20.0f, 11.0f, 0.9f}, false},
        {"hall", {3.0f, 3.0f, 0.9f}, true},
        {"court", {20.0f, 2.0f, 0.9f}, true},
    };
    for (const Case& c : cases) {
        ASSERT_NE(placeAt(c.pos, 0.0f), nullptr) << c.room;
        // Set down at its height, the body drops until its sphere's reach
        // finds the floor and then climbs back to its height: it stands
        // once it no longer moves.
        float last = player->pos.z;
        for (int i = 0, still = 0; i < 300 && still < 5; ++i) {
            frame();
            still = player->attachFlags && std::fabs(player->pos.z - last) < 1e-4f ? still + 1 : 0;
            last = player->pos.z;
        }
        ASSERT_NE(player->attachFlags, 0u) << c.room;
        ASSERT_NEAR(player->pos.z, c.pos.z, 1e-3f) << c.room;
        const float floor = player->pos.z;
        float top = floor;
        frame({DIK_X});
        for (int i = 0; i < 30; ++i) {
            frame();
            top = std::fmax(top, player->pos.z);
        }
        EXPECT_EQ(top > floor + 0.05f, c.rises) << c.room << " " << top - floor;
    }
}

// A fall into the pit kills the player; the death asks for the last save
// to be loaded, or the level's automatic save; in developer mode the player
// respawns at its start instead.
TEST_F(SampleGameplayTest, PitDeathRestores) {
    // Saves whose headers read: a load in play checks the header first.
    std::string save(VESKSAVE_HEADER_SIZE, '\0');
    memcpy(save.data(), &VESKSAVE_VERSION, sizeof VESKSAVE_VERSION);
    dg::writeFile(tempPath("player/Player/_VXAUTO_level1.vxs"), save);
    dg::writeFile(tempPath("player/Player/msav0001.vxs"), save);
    struct Case {
        const char* last;
        bool developer;
        const char* requested; // none: a respawn
    } cases[] = {
        {"", false, "player\\Player\\_VXAUTO_level1.vxs"},
        {"msav0001.vxs", false, "player\\Player\\msav0001.vxs"},
        {"gone.vxs", false, "player\\Player\\_VXAUTO_level1.vxs"},
        {"msav0001.vxs", true, nullptr},
    };
    for (const Case& c : cases) {
        veskSave_request = tSaveRequest{};
        veskSave_SetLastName(c.last);
        veskMain_state.debugModeFlags = c.developer ? 0x100 : 0;
        const tSector* pit = placeAt({29.75f, 9.5f, 1.0f}, 0.0f);
        ASSERT_NE(pit, nullptr);
        ASSERT_TRUE(pit->flags & 0x40);
        int n = 0;
        for (; n < 300 && !veskSave_request.request &&
               (player->flags & THINGF_DEAD || player->sector == pit);
             ++n)
            frame();
        ASSERT_LT(n, 300) << c.last;
        if (c.requested) {
            EXPECT_EQ(veskSave_request.request, SAVE_REQUEST_LOAD) << c.last;
            EXPECT_STREQ(veskSave_request.path, c.requested) << c.last;
            EXPECT_TRUE(player->flags & THINGF_DEAD) << c.last;
            // The load is the save layer's: here the player is given back.
            veskPlayer_Respawn(player);
        } else {
            EXPECT_EQ(veskSave_request.request, SAVE_REQUEST_NONE);
            EXPECT_FALSE(player->flags & THINGF_DEAD);
            EXPECT_FALSE(player->typeInfo.actor.typeFlags & ACTOR_PIT_FALL);
            tVector3 d = minus(player->pos, start);
            EXPECT_LT(gfxVector_Len3(&d), 0.05f); // at its start, on the floor
        }
    }
    veskMain_state.debugModeFlags = 0;
}

// Left Ctrl fires the bolter through the bindings, the weapon keys and bin
// 1's script: a bolt at once, then one every 0.4 s while it is held.
TEST_F(SampleGameplayTest, LeftCtrlFiresTheBolter) {
    std::set<uint32_t> bolts;
    auto look = [&] {
        const tWorld* w = veskWorld_pCurWorld;
        for (int32_t i = 0; i <= w->lastThing; ++i)
            if (w->things[i].type == THING_WEAPON) bolts.insert(w->things[i].signature);
    };
    frames(5);
    look();
    EXPECT_TRUE(bolts.empty());
    frame({DIK_LCONTROL});
    look();
    EXPECT_EQ(bolts.size(), 1u);
    for (int i = 0; i < 45; ++i) {
        frame({DIK_LCONTROL});
        look();
    }
    EXPECT_EQ(bolts.size(), 3u);
    for (int i = 0; i < 50; ++i) {
        frame();
        look();
    }
    EXPECT_EQ(bolts.size(), 3u);
}

// The bolter's shot meets a figure whose head is in the crosshair, a little
// to its side: the shot leaves the muzzle by the eye, above the figure's
// sphere at its hips, and auto aim turns it to the body. With auto aim off
// the same shot passes over it.
class SampleAimTest : public SampleGameplayTest {
protected:
    // The engine's view search, which auto aim asks for the bodies near the
    // crosshair; the enemies' minds stay off.
    void addServices(tEngineServices* s) override {
        s->ai.moveFirstThingInView = veskAIMove_FirstThingInView;
    }
};

TEST_F(SampleAimTest, TheBolterMeetsAFigureNearTheCrosshair) {
    const tWorld* w = veskWorld_pCurWorld;
    tThing* gunner = nullptr;
    for (int32_t i = 0; i <= w->lastThing; ++i)
        if (!strcmp(w->things[i].name, "gunner1")) gunner = &w->things[i];
    ASSERT_NE(gunner, nullptr);
    const float full = gunner->typeInfo.actor.health;
    for (const int autoAim : {1, 0}) {
        veskWeapon_prefs.autoAim = autoAim;
        gunner->typeInfo.actor.health = full;
        // Three units south-east of the gunner (clear of the plaque on the
        // wall by it), the crosshair 0.3 to the side of its head.
        const float yaw = 45.0f + std::atan2(0.3f, 3.0f) * 180.0f / 3.14159265f;
        const float r = 3.0f / std::sqrt(2.0f);
        ASSERT_NE(placeAt({gunner->pos.x + r, gunner->pos.y - r, gunner->pos.z}, yaw), nullptr);
        // Standing on the floor, its eye level with the gunner's.
        frames(60);
        ASSERT_NEAR(player->pos.z, gunner->pos.z, 0.01f);
        frame({DIK_LCONTROL});
        frames(60);
        EXPECT_EQ(gunner->typeInfo.actor.health, autoAim ? full - 10.0f : full) << autoAim;
    }
    veskWeapon_prefs.autoAim = 1;
}

// The sample's weapon bins as its item list has them (the weapon numbers
// follow the bins), the grenade with the sample's script; the level's own
// script gives the player both weapons and ten thermals as play begins.
class SampleWeaponsTest : public SampleGameplayTest {
protected:
    static constexpr int kGrenadeBin = 2, kThermals = 11;
    void defineBins() override {
        for (const auto& [path, bytes] : dg::sampleInventoryFiles())
            if (path == "cog/grenade.cog") ASSERT_EQ(dg::writeFile(tempPath(path), bytes), 1);
        tCog* grenade = veskCog_NewCogFromScript("grenade.cog");
        ASSERT_NE(grenade, nullptr);
        veskInventory_DefineBin(0, nullptr, "fists", 0.0f, 1.0f,
                                BINDEF_WEAPON | BINDEF_RESET_AVAILABLE);
        veskInventory_DefineBin(kGrenadeBin, grenade, "grenade", 0.0f, 1.0f, BINDEF_WEAPON);
        veskInventory_DefineBin(kThermals, nullptr, "thermals", 0.0f, 30.0f, 0);
    }
    int current() const { return veskInventory_GetCurWeapon(player); }
    // Things of the template flying now.
    int flying(const char* name) const {
        const tWorld* w = veskWorld_pCurWorld;
        int n = 0;
        for (int32_t i = 0; i <= w->lastThing; ++i)
            n += w->things[i].type == THING_WEAPON && w->things[i].templ &&
                 strcmp(w->things[i].templ->name, name) == 0;
        return n;
    }
};

// The weapon keys pick each weapon through its script's answer, and the
// script it selects makes itself current, so the trigger reaches it.
TEST_F(SampleWeaponsTest, TheWeaponKeysPickTheBolterAndTheGrenade) {
    EXPECT_EQ(veskInventory_GetBinAmount(player, kGrenadeBin), 1.0f);
    EXPECT_EQ(veskInventory_GetBinAmount(player, kThermals), 10.0f);
    // The level's start makes the bolter current at once, before the
    // autosave that follows it: the fixture's own choice put aside, the
    // start's script does it again.
    veskInventory_SetCurWeapon(player, 0);
    const tWorld* w = veskWorld_pCurWorld;
    for (uint32_t i = 0; i < w->numCogs; ++i)
        if (strcmp(w->cogs[i].script->name, "arms.cog") == 0)
            veskCog_SendMessage(&w->cogs[i], COGMSG_STARTUP, COGTYPE_NONE, 0, COGTYPE_NONE, 0, 0);
    EXPECT_EQ(current(), kBolterBin);
    frames(5);

    frame({DIK_2});
    frames(5);
    EXPECT_EQ(current(), kGrenadeBin);
    frame({DIK_LCONTROL});
    frame();
    EXPECT_EQ(flying("grenade"), 1);
    EXPECT_EQ(veskInventory_GetBinAmount(player, kThermals), 9.0f);

    frames(60);
    frame({DIK_1});
    frames(5);
    EXPECT_EQ(current(), kBolterBin);

    // Without thermals the grenade is not offered; the bolter stays.
    veskInventory_SetBinAmount(player, kThermals, 0.0f);
    frame({DIK_2});
    frames(5);
    EXPECT_EQ(current(), kBolterBin);
}

// The default cycle keys reach the selections: G and "." step the
// weapons, R and "[" the items, E and Q the powers.
TEST_F(SampleWeaponsTest, TheCycleKeysStepWeaponsItemsAndPowers) {
    constexpr int kMedkits = 40, kShields = 41, kJump = 21, kSpeed = 22;
    veskInventory_DefineBin(kMedkits, nullptr, "medkits", 0.0f, 5.0f, BINDEF_ITEM);
    veskInventory_DefineBin(kShields, nullptr, "shields", 0.0f, 5.0f, BINDEF_ITEM);
    veskInventory_DefineBin(kJump, nullptr, "jump", 0.0f, 4.0f, BINDEF_POWER);
    veskInventory_DefineBin(kSpeed, nullptr, "speed", 0.0f, 4.0f, BINDEF_POWER);
    for (int bin : {kMedkits, kShields, kJump, kSpeed}) {
        veskInventory_SetBinAmount(player, bin, 1.0f);
        veskInventory_SetAvailable(player, bin, 1);
    }
    frames(5);
    ASSERT_EQ(current(), kBolterBin);
    const struct {
        int key;
        int (*current)(tThing*);
        int expected;
    } steps[] = {
        {DIK_G, veskInventory_GetCurWeapon, kGrenadeBin},
        {DIK_PERIOD, veskInventory_GetCurWeapon, kBolterBin},
        {DIK_R, veskInventory_GetCurItem, kMedkits},
        {DIK_R, veskInventory_GetCurItem, kShields},
        {DIK_LBRACKET, veskInventory_GetCurItem, kMedkits},
        // No power yet counts as the first of the order, so E goes past it.
        {DIK_E, veskInventory_GetCurPower, kSpeed},
        {DIK_E, veskInventory_GetCurPower, kJump},
        {DIK_Q, veskInventory_GetCurPower, kSpeed},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        frame({step.key});
        frames(5);
        EXPECT_EQ(step.current(player), step.expected);
    }
}

// USEINV uses the current item: a medkit bin whose script heals the player
// and takes one medkit.
class SampleHealingTest : public SampleGameplayTest {
protected:
    static constexpr int kMedkits = 40;
    void defineBins() override {
        dg::CogFile heal;
        heal.symbols = {{"int", "player", std::nullopt, {"local"}},
                        {"message", "activated", std::nullopt, {}}};
        heal.code = "activated:\n"
                    "    player = getsourceref();\n"
                    "    healthing(player, 25);\n"
                    "    changeinv(player, 40, -1);\n"
                    "    return;\n";
        ASSERT_EQ(dg::writeCog(tempPath("cog/heal.cog"), heal), 1);
        tCog* cog = veskCog_NewCogFromScript("heal.cog");
        ASSERT_NE(cog, nullptr);
        veskInventory_DefineBin(kMedkits, cog, "medkits", 0.0f, 5.0f,
                                BINDEF_ITEM | BINDEF_RESET_AVAILABLE);
    }
};

TEST_F(SampleHealingTest, UseInvHeals) {
    veskInventory_SetBinAmount(player, kMedkits, 2.0f);
    veskInventory_SelectItem(player, kMedkits);
    player->typeInfo.actor.health = 40.0f;
    frame({DIK_RETURN});
    frames(10, {DIK_RETURN});
    frame();
    EXPECT_EQ(player->typeInfo.actor.health, 65.0f);
    EXPECT_EQ(veskInventory_GetBinAmount(player, kMedkits), 1.0f);
    frame({DIK_RETURN});
    frame();
    EXPECT_EQ(player->typeInfo.actor.health, 90.0f);
    EXPECT_EQ(veskInventory_GetBinAmount(player, kMedkits), 0.0f);
}

// Thirty seconds without input bring the idle camera; a key brings back the
// view of the cycle.
TEST_F(SampleGameplayTest, IdleCamera) {
    frame();
    ASSERT_EQ(veskCamera_GetSlotNumber(veskCamera_pCurCamera), 0);
    for (int i = 0; i < 298; ++i) frame({}, 100);
    EXPECT_EQ(veskCamera_GetSlotNumber(veskCamera_pCurCamera), 0);
    frames(4, {});
    frame({}, 100);
    frame({}, 100);
    EXPECT_EQ(veskCamera_GetSlotNumber(veskCamera_pCurCamera), 4);
    frame({DIK_W});
    frame({DIK_W});
    EXPECT_EQ(veskCamera_GetSlotNumber(veskCamera_pCurCamera), 0);
}

// A key pressed while the player is dead (the restart) is input: the
// player given back does not meet the idle camera at once, which would
// show it the enemies behind it and wake them.
TEST_F(SampleGameplayTest, AKeyWhileDeadClearsTheIdleTime) {
    frame();
    for (int i = 0; i < 310; ++i) frame({}, 100);
    ASSERT_EQ(veskCamera_GetSlotNumber(veskCamera_pCurCamera), 4);
    player->flags |= THINGF_DEAD;
    frames(3);
    EXPECT_EQ(veskCamera_GetSlotNumber(veskCamera_pCurCamera), 0);
    tap(DIK_SPACE); // down and up again before the frame reads the keys
    frames(3);
    player->flags &= ~THINGF_DEAD;
    frames(5);
    EXPECT_EQ(veskCamera_GetSlotNumber(veskCamera_pCurCamera), 0);
    for (int i = 0; i < 310; ++i) frame({}, 100);
    EXPECT_EQ(veskCamera_GetSlotNumber(veskCamera_pCurCamera), 4);
}

} // namespace
