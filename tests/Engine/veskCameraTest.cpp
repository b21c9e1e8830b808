#include "Engine/veskCamera.h"

#include <cmath>

#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "SceneFixture.h"

namespace {

using fake::box;
using fake::boxes;
using fake::withViewer;

class veskCameraTest : public fake::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_NE(open(withViewer(boxes({box({0, 0, 0}, {8, 8, 4})}, {}), {4, 4, 1}, 0, 0)),
                  nullptr);
    }
    void TearDown() override {
        const tVector3 none = {0, 0, 0};
        veskCamera_SetShake(&none, &none, 0.0f, 0.0f);
        veskTime_ForceDelta(0);
        SceneTest::TearDown();
    }
    tCameraSlot* first() { return &veskCamera_aSlots[0]; }
};

TEST_F(veskCameraTest, SlotNumbersOutsideTheTableAndTheUnusedSlotAreRefused) {
    for (int n : {-1, 3, 7, 1000}) EXPECT_EQ(veskCamera_GetSlot(n), nullptr) << n;
    for (int n : {0, 1, 2, 4, 5, 6}) {
        ASSERT_EQ(veskCamera_GetSlot(n), &veskCamera_aSlots[n]) << n;
        EXPECT_EQ(veskCamera_GetSlotNumber(&veskCamera_aSlots[n]), n);
    }
    tCameraSlot* unused = &veskCamera_aSlots[VESKCAMERA_UNUSED_SLOT];
    EXPECT_EQ(veskCamera_GetSlotNumber(unused), -1);
    EXPECT_EQ(veskCamera_MakeCurrent(unused), 0);
    EXPECT_EQ(veskCamera_Init(unused, 0, CAMERA_CHASE, 90, 1, nullptr, nullptr, nullptr), 0);
    veskCamera_SetFocus(unused, viewer, viewer);
    EXPECT_EQ(unused->primaryFocus, nullptr);
    EXPECT_EQ(veskCamera_GetPrimaryFocus(unused), nullptr);
    EXPECT_EQ(veskCamera_pCurCamera, first());
}

TEST_F(veskCameraTest, ASlotWithoutAFollowableFocusKeepsItsView) {
    tCameraSlot* slot = first();
    veskCamera_Update(slot);
    const tMatrix34 kept = slot->view;
    viewer->pos = {5, 5, 1};
    for (tThing* focus : {(tThing*)nullptr, viewer}) {
        veskCamera_SetFocus(slot, focus, nullptr);
        if (focus) focus->type = THING_FREE; // a released record
        veskCamera_Update(slot);
        EXPECT_EQ(memcmp(&slot->view, &kept, sizeof kept), 0);
        EXPECT_EQ(slot->pos.x, 4.0f);
    }
    viewer->type = THING_PLAYER;
}

TEST_F(veskCameraTest, ZoomRunsToTheMagnificationsFieldOfViewAndStopsOnIt) {
    tCameraSlot* slot = first();
    ASSERT_EQ(slot->render.fov, 90.0f);
    veskTime_ForceDelta(10);
    veskCamera_SetZoom(slot, 2.0f, 30.0f);
    ASSERT_EQ(slot->zoomActive, 1);
    // 2 atan(1 / 2), through the engine's own arctangent.
    EXPECT_NEAR(slot->zoomTarget, 53.13f, 0.01f);
    int steps = 0;
    while (veskCamera_ZoomStep(slot) && steps < 1000) ++steps;
    ++steps; // the step that reached it
    EXPECT_EQ(slot->render.fov, slot->zoomTarget);
    // 36.87 degrees at 30 a second.
    EXPECT_NEAR(steps * 0.01f, 1.23f, 0.011f);
    EXPECT_EQ(slot->zoomScale, 0.5f);
    // At once for rate 0.
    veskCamera_SetZoom(slot, 1.0f, 0.0f);
    EXPECT_NEAR(slot->render.fov, 90.0f, 0.2f);
    EXPECT_EQ(slot->zoomActive, 0);
}

TEST_F(veskCameraTest, AMagnificationThatIsNotANumberAboveNothingIsRefused) {
    tCameraSlot* slot = first();
    for (float m : {0.0f, -2.0f, NAN, INFINITY, -INFINITY}) {
        veskCamera_SetZoom(slot, m, 0.0f);
        EXPECT_EQ(slot->render.fov, 90.0f) << m;
        veskCamera_SetZoom(slot, m, 30.0f);
        EXPECT_EQ(slot->zoomActive, 0) << m;
    }
}

TEST_F(veskCameraTest, ARefusedCycleStillAdvances) {
    first()->priority = 1;
    veskCamera_aSlots[1].priority = 0;
    veskCamera_Cycle(); // to slot 1: refused
    EXPECT_EQ(veskCamera_pCurCamera, first());
    veskCamera_aSlots[1].priority = 1;
    veskCamera_Cycle(); // back to slot 0
    EXPECT_EQ(veskCamera_pCurCamera, first());
    veskCamera_Cycle();
    EXPECT_EQ(veskCamera_pCurCamera, &veskCamera_aSlots[1]);
}

TEST_F(veskCameraTest, TheShakeDecaysToNothing) {
    tCameraSlot* slot = first();
    veskTime_ForceDelta(0);
    veskCamera_Update(slot);
    const tVector3 still = slot->pos;
    const tVector3 offset = {0.1f, 0, 0}, none = {0, 0, 0};
    veskCamera_SetShake(&offset, &none, 0.5f, 0.0f);
    veskTime_ForceDelta(200);
    veskCamera_Update(slot); // shaken, then decayed by 0.1
    EXPECT_NEAR(slot->pos.x - still.x, 0.1f, 1e-5f);
    veskCamera_Update(slot);
    EXPECT_EQ(slot->pos.x, still.x);
}

TEST_F(veskCameraTest, AFirstPersonViewLeansIntoSidewaysMotionAtMostEightDegrees) {
    tCameraSlot* slot = first();
    ASSERT_EQ(viewer->moveType, MOVE_PHYSICS);
    struct Case {
        float speed, roll;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 5.0f}, {2.0f, 8.0f}, {-2.0f, -8.0f}, {NAN, -8.0f}};
    for (const Case& c : cases) {
        gfxVector_Scale3(&viewer->moveInfo.physics.velocity, &viewer->orient.right, c.speed);
        veskCamera_Update(slot);
        EXPECT_NEAR(slot->angles.z, c.roll, 0.03f) << c.speed;
    }
}

TEST_F(veskCameraTest, TheOrbitStartsFortyFiveDegreesRoundFromTheHeading) {
    tCameraSlot* orbit = &veskCamera_aSlots[4];
    veskTime_ForceDelta(0);
    ASSERT_EQ(veskCamera_MakeCurrent(orbit), 1);
    // The eye 0.2 out along the heading turned by -45 degrees of yaw.
    tVector3 out;
    gfxVector_Sub3(&out, &orbit->pos, &viewer->pos);
    float yaw = std::atan2(-out.x, out.y) * 57.29578f;
    float heading = std::atan2(-viewer->orient.forward.x, viewer->orient.forward.y) * 57.29578f;
    EXPECT_NEAR(std::remainder(yaw - heading, 360.0f), -45.0f, 0.02f);
    EXPECT_EQ(orbit->sector, viewer->sector);
}

} // namespace
