#include <initializer_list>

#include "Engine/veskActor.h"
#include "Engine/veskThing.h"
#include "GameplayFixture.h"

namespace {

// The local player standing on a floor, the default bindings, keys held
// for whole frames of 20 ms.
class veskControlPlayerTest : public play::PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        veskControl_SetDefaults();
        player = makePlayer();
        player->attachFlags = ATTACH_SURFACE;
        player->typeInfo.actor.typeFlags = 0x1; // the head pitches
    }
    // Exactly these keys held through the next frame.
    void frame(std::initializer_list<int> keys) {
        for (int k = 0; k < 256; ++k) {
            bool want = false;
            for (int h : keys) want |= h == k;
            if (want != (stdInput_state.keyDown[k] != 0)) key(k, want, fake::g_clock);
        }
        read(fake::g_clock + 20);
    }
    const tPhysicsInfo& physics() const { return player->moveInfo.physics; }
    tThing* player = nullptr;
};

// Thrust from the keys: FAST and SLOW together walk at the normal speed,
// backwards is half, crouching half; a refused move or turn cancels only
// itself, a refused turn the strafe of that frame too.
TEST_F(veskControlPlayerTest, WalkingThrust) {
    struct Case {
        const char* name;
        std::initializer_list<int> keys;
        std::initializer_list<int> refused;
        float forward, side, turn;
    } cases[] = {
        {"forward", {DIK_W}, {}, 2.0f, 0.0f, 0.0f},
        {"running", {DIK_W, DIK_LSHIFT}, {}, 4.0f, 0.0f, 0.0f},
        {"fast and slow", {DIK_W, DIK_LSHIFT, DIK_CAPITAL}, {}, 2.0f, 0.0f, 0.0f},
        {"backwards", {DIK_S}, {}, -1.0f, 0.0f, 0.0f},
        {"crouching", {DIK_W, DIK_C}, {}, 1.0f, 0.0f, 0.0f},
        {"strafing left", {DIK_A}, {}, 0.0f, -1.4f, 0.0f},
        {"turning left", {DIK_LEFT}, {}, 0.0f, 0.0f, 100.0f},
        {"turning becomes strafing", {DIK_LEFT, DIK_LMENU}, {}, 0.0f, -1.4f, 0.0f},
        {"no walking", {DIK_W, DIK_LEFT}, {6}, 0.0f, 0.0f, 100.0f},
        {"no turning", {DIK_W, DIK_LEFT, DIK_A}, {5}, 2.0f, 0.0f, 0.0f},
        {"no strafing", {DIK_LEFT, DIK_A}, {4}, 0.0f, 0.0f, 100.0f},
    };
    for (const Case& c : cases) {
        play::g_refused = c.refused;
        frame(c.keys);
        veskControl_MovePlayer(player);
        EXPECT_FLOAT_EQ(physics().thrust.y, c.forward) << c.name;
        EXPECT_FLOAT_EQ(physics().thrust.x, c.side) << c.name;
        EXPECT_FLOAT_EQ(physics().rotThrust.y, c.turn) << c.name;
        frame({});
        veskControl_MovePlayer(player);
    }
}

// Each intent goes to the player-action script while it lasts and is
// reported once as ended; a jump is asked for once per press.
TEST_F(veskControlPlayerTest, IntentsReportedOnceEnded) {
    frame({DIK_W, DIK_C});
    veskControl_MovePlayer(player);
    frame({DIK_W, DIK_C});
    veskControl_MovePlayer(player);
    frame({DIK_X});
    veskControl_MovePlayer(player);
    frame({});
    veskControl_MovePlayer(player);
    frame({});
    veskControl_MovePlayer(player);
    EXPECT_EQ(play::g_actions, (std::vector<std::string>{"1 0 1", "6 0 1", "1 0 2", "6 0 1",
                                                         "1 0 0", "6 0 0", "0 0 1", "0 0 0"}));
}

// Without free look, MLOOK makes the forward axis pitch the head instead of
// moving the player.
TEST_F(veskControlPlayerTest, MouseLookPitchesWithTheForwardAxis) {
    veskControl_state.flags = CONTROL_NO_JOYSTICK;
    frame({DIK_V, DIK_W});
    veskControl_PlayerActions(player, 0.02f);
    EXPECT_FLOAT_EQ(physics().thrust.y, 0.0f);
    EXPECT_FLOAT_EQ(player->typeInfo.actor.headAngles.x, 1.8f);
    frame({DIK_W});
    veskControl_PlayerActions(player, 0.02f);
    EXPECT_FLOAT_EQ(physics().thrust.y, 2.0f);
    EXPECT_FLOAT_EQ(player->typeInfo.actor.headAngles.x, 1.8f);
}

// Pitch held at the top stays there; walking forward with view centring
// brings it back at 180 degrees a second, and the view then counts as
// centred.
TEST_F(veskControlPlayerTest, PitchHeldAtItsLimitThenCentred) {
    veskControl_state.flags = CONTROL_FREE_LOOK | CONTROL_VIEW_CENTRING | CONTROL_NO_JOYSTICK;
    tActorInfo& a = player->typeInfo.actor;
    for (int i = 0; i < 60; ++i) {
        frame({DIK_NEXT});
        veskControl_PlayerActions(player, 0.02f);
    }
    EXPECT_FLOAT_EQ(a.headAngles.x, 80.0f);
    frame({DIK_W});
    veskControl_PlayerActions(player, 0.02f);
    EXPECT_TRUE(a.typeFlags & 0x2);
    EXPECT_FLOAT_EQ(a.headAngles.x, 80.0f);
    for (int i = 1; i <= 10; ++i) {
        frame({DIK_W});
        veskControl_PlayerActions(player, 0.02f);
    }
    EXPECT_NEAR(a.headAngles.x, 80.0f - 36.0f, 1e-3);
    for (int i = 0; i < 20; ++i) {
        frame({});
        veskControl_PlayerActions(player, 0.02f);
    }
    EXPECT_EQ(a.headAngles.x, 0.0f);
    EXPECT_FALSE(a.typeFlags & 0x2);
    EXPECT_TRUE(a.typeFlags & ACTOR_HEAD_MOVED);
}

} // namespace
