/*
 * Drives the event module by hand: a test binds callbacks to slots, adds timers, sets the game
 * clock and ticks, then compares the log the callbacks left in g_runs. A payload marks a call as a
 * timer's delivery, a null payload as a periodic task's run. The module, the clock and the log are
 * global, so the fixture resets them before each test.
 */
#include "Engine/veskEvent.h"

#include <string>
#include <vector>

#include "Engine/veskTime.h"
#include "EngineFake.h"

namespace {

std::vector<std::string> g_runs;

int record(uint32_t elapsed, const uint32_t* payload) {
    g_runs.push_back(payload ? "timer " + std::to_string(payload[0])
                             : "task " + std::to_string(elapsed));
    return 1;
}

int refuse(uint32_t elapsed, const uint32_t*) {
    g_runs.push_back("refused " + std::to_string(elapsed));
    return 0;
}

// Adds the timer again with a negative delay every time it is delivered.
int again(uint32_t, const uint32_t* payload) {
    g_runs.push_back("again");
    // Adds from inside the tick that is delivering, so the new timer has to wait for a later tick
    // or that tick would never end.
    veskEvent_AddTimer(1, payload, -5);
    return 1;
}

class veskEventTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_runs.clear();
        // Startup answers 0 while the module is up, so it is shut down first and the assertion
        // below sees a fresh start.
        veskEvent_Shutdown();
        ASSERT_EQ(veskEvent_Startup(), 1);
        veskTime_gameMs = 0;
    }
    void TearDown() override {
        veskEvent_Shutdown();
        EngineTest::TearDown();
    }
    static int add(int slot, uint32_t tag, int32_t delay) {
        uint32_t payload[4] = {tag, 0, 0, 0};
        return veskEvent_AddTimer(slot, payload, delay);
    }
    static void tickAt(uint32_t gameMs) {
        veskTime_gameMs = gameMs;
        veskEvent_Tick();
    }
};

TEST_F(veskEventTest, StartsOnce) {
    EXPECT_EQ(veskEvent_Startup(), 0);
}

TEST_F(veskEventTest, TimersComeInDueOrderAndEqualDueTimesInAddOrder) {
    veskEvent_SetTask(4, record, 0, EVENT_MODE_TIMERS);
    add(4, 1, 30);
    add(4, 2, 10);
    add(4, 3, 30);
    add(4, 4, 10);
    tickAt(100);
    EXPECT_EQ(g_runs, (std::vector<std::string>{"timer 2", "timer 4", "timer 1", "timer 3"}));
}

TEST_F(veskEventTest, TimerDueNowWaitsATick) {
    veskEvent_SetTask(4, record, 0, EVENT_MODE_TIMERS);
    veskTime_gameMs = 50;
    add(4, 7, 0);
    // Due at 50 with the clock at 50: a timer goes out only once the clock has passed its due
    // time.
    tickAt(50);
    EXPECT_TRUE(g_runs.empty());
    tickAt(51);
    EXPECT_EQ(g_runs, (std::vector<std::string>{"timer 7"}));
}

TEST_F(veskEventTest, NegativeDelayCountsAsZero) {
    // Unsigned, the due time lay before now, and a callback adding such a
    // timer again kept the tick going for ever.
    veskEvent_SetTask(1, again, 0, EVENT_MODE_TIMERS);
    veskTime_gameMs = 50;
    add(1, 0, -20);
    tickAt(50);
    EXPECT_TRUE(g_runs.empty());
    tickAt(60);
    EXPECT_EQ(g_runs, (std::vector<std::string>{"again"}));
    ASSERT_NE(veskEvent_pTimers, nullptr);
    // Delivered at 60 and added again with -5, which counts as 0: due at 60, not 55, and so still
    // pending after the tick.
    EXPECT_EQ(veskEvent_pTimers->due, 60u);
}

TEST_F(veskEventTest, PeriodicTaskRunsWhenMoreThanItsRateHasPassed) {
    veskEvent_SetTask(2, record, 1000, EVENT_MODE_PERIODIC);
    // At 1000 the elapsed time only equals the rate; at 1001 the task runs and counts anew from
    // there, so 2001 (1000 elapsed) waits and 2002 runs.
    for (uint32_t t : {1000u, 1001u, 2001u, 2002u}) tickAt(t);
    EXPECT_EQ(g_runs, (std::vector<std::string>{"task 1001", "task 1001"}));
}

TEST_F(veskEventTest, TaskAnsweringZeroRunsEveryFrameAndSlotZeroNever) {
    veskEvent_SetTask(0, record, 0, EVENT_MODE_PERIODIC);
    veskEvent_SetTask(3, refuse, 10, EVENT_MODE_PERIODIC);
    veskEvent_SetTask(5, record, 0, EVENT_MODE_TIMERS);
    // Slot 3 passes its rate of 10 at 11. Its answer of 0 leaves the last run time alone, so at 12
    // it is called with 12 elapsed, not 1.
    for (uint32_t t : {5u, 11u, 12u}) tickAt(t);
    EXPECT_EQ(g_runs, (std::vector<std::string>{"refused 11", "refused 12"}));
}

TEST_F(veskEventTest, SlotsOutsideTheTableAreRefused) {
    // Saved and received timers carry their slot.
    EXPECT_EQ(veskEvent_SetTask(-1, record, 0, EVENT_MODE_TIMERS), 0);
    EXPECT_EQ(veskEvent_SetTask(6, record, 0, EVENT_MODE_TIMERS), 0);
    EXPECT_EQ(add(-1, 0, 0), 0);
    EXPECT_EQ(add(6, 0, 0), 0);
    EXPECT_EQ(veskEvent_pTimers, nullptr);
}

TEST_F(veskEventTest, TimerOfASlotWithoutCallbackIsReleasedUncalled) {
    for (int i = 0; i < VESKEVENT_MAX_TIMERS; ++i) ASSERT_EQ(add(1, i, 0), 1);
    EXPECT_EQ(add(1, 999, 0), 0) << "the 513th";
    tickAt(1);
    EXPECT_EQ(veskEvent_pTimers, nullptr);
    // A second full round fits only if the tick gave every record back, though no callback took
    // the timers.
    for (int i = 0; i < VESKEVENT_MAX_TIMERS; ++i) ASSERT_EQ(add(1, i, 0), 1);
}

TEST_F(veskEventTest, ResetAndKillGiveRecordsBack) {
    add(1, 1, 10);
    tTimer* first = veskEvent_pTimers;
    add(1, 2, 20);
    add(1, 3, 5);
    veskEvent_Reset();
    EXPECT_EQ(veskEvent_pTimers, nullptr);
    add(1, 4, 10);
    EXPECT_EQ(veskEvent_pTimers, first) << "record 0 first";

    // A neighbour unlinks a pending timer itself and releases it.
    tTimer* t = veskEvent_pTimers;
    veskEvent_pTimers = t->next;
    veskEvent_KillTimer(t);
    // Release clears the payload, which held tag 4.
    EXPECT_EQ(t->payload[0], 0u);
    add(1, 5, 10);
    EXPECT_EQ(veskEvent_pTimers, first);
    // Records of elsewhere, and more than were taken, are not put back.
    tTimer stray{};
    veskEvent_KillTimer(&stray);
    veskEvent_KillTimer(nullptr);
}

TEST_F(veskEventTest, CloseClearsTimersOnlyWhenOpen) {
    veskEvent_SetTask(4, record, 0, EVENT_MODE_TIMERS);
    add(4, 1, 10);
    veskEvent_Close();
    EXPECT_NE(veskEvent_pTimers, nullptr);
    veskEvent_Open();
    veskEvent_Close();
    EXPECT_EQ(veskEvent_pTimers, nullptr);
    // The tasks stay set.
    add(4, 2, 0);
    tickAt(1);
    EXPECT_EQ(g_runs, (std::vector<std::string>{"timer 2"}));
}

} // namespace
