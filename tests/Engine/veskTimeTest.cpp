/*
 * Drives the engine clock through a fake millisecond counter and checks the frame length, its
 * inverse and the running game time. A tick measures from the last reset or tick, holds the result
 * to the limits, then applies slow motion. The clock, limits and debug flags are shared globals,
 * so they are put back around tests and before each table case.
 */
#include "Engine/veskTime.h"

#include <functional>

#include "EngineFake.h"

namespace {

using fake::g_clock;

class veskTimeTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        veskMain_pHS = hs;
        veskMain_state = tEngineState{};
        veskTime_SetLimits(10, 500);
        veskTime_Reset();
    }
    void TearDown() override {
        // Ends a pause that a test left running, which would otherwise carry over into the next
        // test.
        veskTime_Resume();
        veskTime_SetLimits(10, 500);
        veskMain_state = tEngineState{};
        EngineTest::TearDown();
    }
};

void tickAt(uint32_t t) {
    g_clock = t;
    veskTime_Tick();
}

void slowMotion() {
    veskMain_state.debugModeFlags |= ENGINE_DEBUG_SLOW_MOTION;
}

TEST_F(veskTimeTest, FrameLengthIsHeldToTheLimits) {
    // Each case starts from a reset at clock 1000.
    struct Case {
        const char* name;
        std::function<void()> run;
        // A clock that steps back counts as too long a frame, not too short: 990 after 1000 gives
        // the maximum of 500.
        uint32_t frameMs;
    } cases[] = {
        {"3 ms", [] { tickAt(1003); }, 10},
        {"2 s", [] { tickAt(3000); }, 500},
        {"clock stepping back", [] { tickAt(990); }, 500},
        {"fixed 83",
         [] {
             veskTime_SetLimits(83, 83);
             tickAt(1001);
         },
         83},
        {"fixed 83 in slow motion",
         [] {
             veskTime_SetLimits(83, 83);
             // Slow motion takes a fifth in whole milliseconds, after the limits: 83 / 5 gives 16,
             // below the minimum of 83.
             slowMotion();
             tickAt(5000);
         },
         16},
        {"slow motion of the minimum",
         [] {
             slowMotion();
             tickAt(1001);
         },
         2},
        {"limits 20, 10 ignored",
         [] {
             // A minimum above the maximum leaves the old 10 to 500 in force, so 15 ms passes
             // unchanged.
             veskTime_SetLimits(20, 10);
             tickAt(1015);
         },
         15},
        {"paused span left out",
         [] {
             veskTime_Pause();
             g_clock = 6000;
             veskTime_Resume();
             tickAt(6030);
         },
         30},
        {"a second pause keeps the first start",
         [] {
             veskTime_Pause();
             g_clock = 3000;
             // Were the start moved to 3000, 2030 ms would remain and be cut to 500.
             veskTime_Pause();
             g_clock = 6000;
             veskTime_Resume();
             tickAt(6030);
         },
         30},
        {"forced, held to the minimum", [] { veskTime_ForceDelta(3); }, 10},
        {"forced, held to the maximum", [] { veskTime_ForceDelta(9000); }, 500},
        {"forced, no slow motion",
         [] {
             slowMotion();
             veskTime_ForceDelta(100);
         },
         100},
    };
    for (const Case& c : cases) {
        veskTime_SetLimits(10, 500);
        veskMain_state.debugModeFlags = 0;
        // The clock must be set before the reset, which takes it as the start of the first frame.
        g_clock = 1000;
        veskTime_Reset();
        c.run();
        EXPECT_EQ(veskTime_frameMs, c.frameMs) << c.name;
        // Game time equals the frame because each case runs a single frame after the reset.
        EXPECT_EQ(veskTime_gameMs, c.frameMs) << c.name;
        EXPECT_FLOAT_EQ(veskTime_frameSecs, c.frameMs * 0.001f) << c.name;
        EXPECT_FLOAT_EQ(veskTime_invFrameSecs, 1.0f / (c.frameMs * 0.001f)) << c.name;
    }
}

TEST_F(veskTimeTest, GameTimeSumsTheFramesAndRestarts) {
    tickAt(1020);
    tickAt(1050);
    EXPECT_EQ(veskTime_gameMs, 50u);
    EXPECT_FLOAT_EQ(veskTime_gameSecs, 0.05f);
    // The forced tick measures from its own moment on.
    g_clock = 2000;
    veskTime_ForceDelta(40);
    // 50 + 40 + 25 = 115; measured from 1050, this frame would be 975 ms, cut to 500.
    tickAt(2025);
    EXPECT_EQ(veskTime_gameMs, 115u);

    veskTime_SetTotal(5000);
    EXPECT_EQ(veskTime_gameMs, 5000u);
    EXPECT_FLOAT_EQ(veskTime_gameSecs, 5.0f);
    EXPECT_EQ(veskTime_frameMs, 0u);
    EXPECT_EQ(veskTime_invFrameSecs, 0.0f);
    tickAt(2045);
    EXPECT_EQ(veskTime_gameMs, 5020u);

    veskTime_Reset();
    EXPECT_EQ(veskTime_gameMs, 0u);
    EXPECT_EQ(veskTime_gameSecs, 0.0f);
    EXPECT_EQ(veskTime_frameSecs, 0.0f);
    EXPECT_EQ(veskTime_invFrameSecs, 0.0f);
}

TEST_F(veskTimeTest, ZeroFrameInSlowMotionKeepsAFiniteInverse) {
    // With a minimum of 2, a fifth rounds down to 0, and the inverse must then be 0, not infinite.
    veskTime_SetLimits(2, 500);
    slowMotion();
    tickAt(1002);
    EXPECT_EQ(veskTime_frameMs, 0u);
    EXPECT_EQ(veskTime_invFrameSecs, 0.0f);
}

} // namespace
