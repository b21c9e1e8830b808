/*
 * Exercises the camera slots against a live level: which slots can be used, how a view follows its
 * focus, and how zoom, shake, lean, orbit and chase place the eye. The first group of tests runs
 * in one plain room with a viewer standing at its centre; the second uses the sample level, where
 * walls and a second sector matter. A test usually changes the viewer or a slot, steps the camera
 * by hand and reads the slot back. Steps depend on a forced frame time in milliseconds, and the
 * slot table and current camera are globals, so several tests restore what they overwrite.
 */
#include "Engine/veskCamera.h"

#include <cmath>

#include "Engine/veskCollision.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "EngineFake.h"
#include "SceneFixture.h"
#include "TestCanvas.h"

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
    // The shake and the forced frame time belong to no slot, so without this they would carry over
    // into the next test.
    void TearDown() override {
        const tVector3 none = {0, 0, 0};
        veskCamera_SetShake(&none, &none, 0.0f, 0.0f);
        veskTime_ForceDelta(0);
        SceneTest::TearDown();
    }
    tCameraSlot* first() { return &veskCamera_aSlots[0]; }
};

// Slots 0 to 6 are usable except 3. The unused slot lies inside the table, yet it has to be
// refused like a number outside it: no number, never current, and a focus set on it is dropped.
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
    // The viewer moves a unit after the view was saved, so an update that still followed it would
    // show x = 5 and not 4.
    viewer->pos = {5, 5, 1};
    for (tThing* focus : {(tThing*)nullptr, viewer}) {
        veskCamera_SetFocus(slot, focus, nullptr);
        // The pointer stays valid and only the type marks the record as free, so the update has to
        // look at the type as well as for null.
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
    // A step returns 0 when it reaches the target, so that last one is not counted by the loop. At
    // 10 ms a step the run takes about 123 steps; the bound of 1000 keeps a zoom that never ends
    // from hanging the test.
    int steps = 0;
    while (veskCamera_ZoomStep(slot) && steps < 1000) ++steps;
    ++steps; // the step that reached it
    EXPECT_EQ(slot->render.fov, slot->zoomTarget);
    // 36.87 degrees at 30 a second.
    EXPECT_NEAR(steps * 0.01f, 1.23f, 0.011f);
    // The scale kept is one over the magnification, 1 / 2 here.
    EXPECT_EQ(slot->zoomScale, 0.5f);
    // At once for rate 0.
    veskCamera_SetZoom(slot, 1.0f, 0.0f);
    EXPECT_NEAR(slot->render.fov, 90.0f, 0.2f);
    EXPECT_EQ(slot->zoomActive, 0);
}

// Both rates are tried because rate 0 sets the field of view at once, while another rate would
// only start a zoom.
TEST_F(veskCameraTest, AMagnificationThatIsNotANumberAboveNothingIsRefused) {
    tCameraSlot* slot = first();
    for (float m : {0.0f, -2.0f, NAN, INFINITY, -INFINITY}) {
        veskCamera_SetZoom(slot, m, 0.0f);
        EXPECT_EQ(slot->render.fov, 90.0f) << m;
        veskCamera_SetZoom(slot, m, 30.0f);
        EXPECT_EQ(slot->zoomActive, 0) << m;
    }
}

// The cycle remembers its own position apart from the current camera. Slot 1 is refused while its
// priority is below the current slot's, but the position moves on, so the second call goes to slot
// 0. Had the refusal not counted, that call would have switched to slot 1.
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
    // The offset falls by 0.5 a second, so one 200 ms frame takes off 0.1, which is all of it. The
    // next update must then give exactly the still position.
    veskCamera_SetShake(&offset, &none, 0.5f, 0.0f);
    veskTime_ForceDelta(200);
    veskCamera_Update(slot); // shaken, then decayed by 0.1
    EXPECT_NEAR(slot->pos.x - still.x, 0.1f, 1e-5f);
    veskCamera_Update(slot);
    EXPECT_EQ(slot->pos.x, still.x);
}

// The roll is 5 degrees for each unit of sideways speed: speed 2 would give 10 and is held to 8. A
// speed that is not a number ends on the lower limit and does not reach the angles.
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
    // Yaw is 0 along +y and grows counter-clockwise, so east is -90.
    float yaw = std::atan2(-out.x, out.y) * 57.29578f;
    float heading = std::atan2(-viewer->orient.forward.x, viewer->orient.forward.y) * 57.29578f;
    // The remainder brings the difference into -180 to 180, so 315 and -45 compare alike.
    EXPECT_NEAR(std::remainder(yaw - heading, 360.0f), -45.0f, 0.02f);
    EXPECT_EQ(orbit->sector, viewer->sector);
}

} // namespace

namespace {

using veskCameraSampleTest = fake::SampleLevelTest;

TEST_F(veskCameraSampleTest, TheChaseEyeOfAPlayerByAWallStaysInTheRoom) {
    // 0.1 from the hall's west wall, looking east: the eye wanted 0.2 behind
    // the player lies beyond the wall.
    const SampleView byTheWall = {"wall", {0.1f, 4.0f, 0.2f}, 0.0f, -90.0f};
    ASSERT_EQ(sampleLevel_Place(player, byTheWall), 1);
    tCameraSlot* chase = &veskCamera_aSlots[1];
    // No update follows before the checks, so making the slot current must itself place the eye.
    // Unhindered it would stand at x = 0.1 - 0.2 = -0.1; it has to stop about 0.02 inside the wall
    // and still behind the player.
    ASSERT_EQ(veskCamera_MakeCurrent(chase), 1);
    tSector* hall = &veskWorld_pCurWorld->sectors[0];
    EXPECT_EQ(chase->sector, hall);
    EXPECT_GE(chase->pos.x, 0.02f - 1e-4f);
    EXPECT_LT(chase->pos.x, player->pos.x);
    EXPECT_EQ(veskIntersect_SphereInSector(&chase->pos, 0.0f, hall), 1);
    // Away from the walls it stands where it is wanted.
    ASSERT_EQ(sampleLevel_Place(player, kSampleViews[0]), 1);
    veskCamera_Update(chase);
    EXPECT_NEAR(chase->pos.x, player->pos.x - 0.2f, 1e-5f);
}

TEST_F(veskCameraSampleTest, AScreenPointPicksTheSurfaceUnderIt) {
    TestCanvas canvas(64, 48, 8);
    ASSERT_EQ(veskCamera_SetCanvas(canvas.canvas(), 1.0f), 1);
    // In the hall (8 x 8, 4 high), 2 up and 2 from its east wall, looking
    // west: its right hand is north.
    const SampleView west = {"west", {6.0f, 4.0f, 2.0f}, 0.0f, 90.0f};
    ASSERT_EQ(sampleLevel_Place(player, west), 1);
    veskCamera_Update(veskCamera_pCurCamera);
    const tWorld* w = veskWorld_pCurWorld;
    const tCanvas* c = veskCamera_pCurCamera->render.canvas;
    struct Case {
        const char* where;
        float x, y;
        tVector3 normal; // of the surface picked, into the hall
        int sector = 0;
    } cases[] = {
        {"centre", c->centerX, c->centerY, {1, 0, 0}},
        {"right edge", (float)c->x2, c->centerY, {0, -1, 0}},
        // The hall's south side is open to the exit bay: its far wall.
        {"left edge", (float)c->x1, c->centerY, {0, 1, 0}, 7},
        {"top edge", c->centerX, (float)c->y1, {0, 0, -1}},
        {"bottom edge", c->centerX, (float)c->y2, {0, 0, 1}},
    };
    // The west wall is 6 away, but the north wall is only 4 to the side and floor and ceiling 2 up
    // or down, so the edge points meet those first.
    for (const Case& k : cases) {
        tSurface* s = veskCollision_PickScreen(k.x, k.y);
        ASSERT_NE(s, nullptr) << k.where;
        EXPECT_EQ(s->sector, &w->sectors[k.sector]) << k.where;
        EXPECT_NEAR(s->face.normal.x, k.normal.x, 1e-5f) << k.where;
        EXPECT_NEAR(s->face.normal.y, k.normal.y, 1e-5f) << k.where;
        EXPECT_NEAR(s->face.normal.z, k.normal.z, 1e-5f) << k.where;
    }
    // Without a camera nothing is picked.
    tCameraSlot* current = veskCamera_pCurCamera;
    veskCamera_pCurCamera = nullptr;
    EXPECT_EQ(veskCollision_PickScreen(c->centerX, c->centerY), nullptr);
    veskCamera_pCurCamera = current;
}

TEST_F(veskCameraSampleTest, ASlotOfTheCallersOwn) {
    tCameraSlot* slot = veskCamera_New(CAMERA_CHASE, 3, 60.0f, 1.0f, nullptr, player, nullptr);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(veskCamera_GetSlotNumber(slot), -1);
    EXPECT_EQ(slot->priority, 3);
    EXPECT_EQ(slot->render.fov, 60.0f);
    // Reset keeps the field of view it has now and takes the aspect and
    // canvas; a current renderer camera stays current.
    TestCanvas canvas(64, 48, 8);
    // Differs from the 60 the slot was made with, so the check after the reset can tell a kept
    // value from a restored one.
    gfxCamera_SetFOV(&slot->render, 45.0f);
    gfxCamera_SetCurrent(&slot->render);
    ASSERT_EQ(veskCamera_Reset(slot, 0.75f, canvas.canvas()), 1);
    EXPECT_EQ(slot->render.fov, 45.0f);
    EXPECT_EQ(slot->render.aspect, 0.75f);
    EXPECT_EQ(slot->render.canvas, canvas.canvas());
    EXPECT_EQ(gfxCamera_pCurCamera, &slot->render);
    // The slot is still the renderer's current camera, so the release must clear that pointer too,
    // or it would point into freed memory after the call below.
    veskCamera_ReleaseRender(slot);
    EXPECT_EQ(slot->render.frustum, nullptr);
    EXPECT_EQ(gfxCamera_pCurCamera, nullptr);
    veskCamera_Free(slot);
    // The table's slots are not the caller's to free; slot 3 has nothing to
    // reset.
    veskCamera_Free(&veskCamera_aSlots[1]);
    // A frustum still in place shows that the call left the table's slot alone.
    EXPECT_NE(veskCamera_aSlots[1].render.frustum, nullptr);
    EXPECT_EQ(veskCamera_Reset(&veskCamera_aSlots[VESKCAMERA_UNUSED_SLOT], 1.0f, nullptr), 0);
}

} // namespace
