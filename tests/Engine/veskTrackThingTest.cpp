// Path movement: legs, turns towards frames, pivots, spins, pauses and the
// path words, with the frame numbers and speeds scripts and peers send.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CollisionFixture.h"

namespace {

using fake::g_messages;
using fake::g_sounds;
using Strings = std::vector<std::string>;

class veskTrackThingTest : public fake::CollisionTest {
protected:
    // A door (index 0) in the west room with four frames: along x with a
    // turn of 45 degrees a frame, then along y.
    void SetUp() override {
        CollisionTest::SetUp();
        dg::VxlFile f = fake::twoRooms();
        f.templates = fake::movingTemplates();
        f.things = {fake::thingLine(0, "door", 0,
                                    "numframes=4 frame=(1/2/1:0/0/0) frame=(2/2/1:0/45/0) "
                                    "frame=(3/2/1:0/90/0) frame=(3/3/1:0/90/0)",
                                    {1, 2, 1})};
        f.thingCapacity = 16;
        w = load(f);
        ASSERT_NE(w, nullptr) << testSinks().error;
        door = veskThing_GetByIndex(0);
        ASSERT_NE(door, nullptr);
        ASSERT_EQ(door->moveInfo.path.numFrames, 4u);
        g_messages.clear();
        g_sounds.clear();
    }
    tPathInfo& path() { return door->moveInfo.path; }
    float yaw() {
        tVector3 a;
        gfxMatrix_ExtractAngles(&door->orient, &a);
        return a.y;
    }
    int count(const std::vector<std::string>& list, const std::string& item) {
        return (int)std::count(list.begin(), list.end(), item);
    }
    std::string arrived() { return "thing " + fake::who(door) + " arrived none"; }
    tWorld* w = nullptr;
    tThing* door = nullptr;
};

// From frame 0 to frame 2 at speed 4: it passes frame 1, turns towards each
// frame's angles over at least a second a leg, arrives once and plays the
// stop sound once.
TEST_F(veskTrackThingTest, MovesFrameByFrame) {
    veskTrackThing_MoveToFrame(door, 2, 4);
    EXPECT_EQ(g_sounds, (Strings{"startmove 0", "moving 0"}));
    bool passedFrameOne = false;
    int framesTaken = 0;
    for (; framesTaken < 200 && path().flags; ++framesTaken) {
        frames(1);
        if (path().curFrame == 1 && !passedFrameOne) {
            passedFrameOne = true;
            EXPECT_NEAR(door->pos.x, 2, 1e-4);
            EXPECT_NEAR(yaw(), 45, 0.05);
        }
        // The first leg is walked in a quarter second, its turn takes one.
        if (framesTaken == 12) {
            EXPECT_NEAR(door->pos.x, 2, 1e-4);
            EXPECT_NEAR(yaw(), 45 * 13 / 50.0f, 0.1);
        }
    }
    EXPECT_TRUE(passedFrameOne);
    EXPECT_GE(framesTaken, 100);
    EXPECT_LE(framesTaken, 102);
    EXPECT_EQ(path().curFrame, 2);
    EXPECT_NEAR(door->pos.x, 3, 1e-4);
    EXPECT_NEAR(yaw(), 90, 0.05);
    EXPECT_EQ(g_messages, (Strings{arrived()}));
    EXPECT_EQ(g_sounds, (Strings{"startmove 0", "moving 0", "stop moving 0", "stopmove 0"}));
}

TEST_F(veskTrackThingTest, MoveToWhereItIsArrivesAtOnce) {
    veskTrackThing_MoveToFrame(door, 0, 1);
    EXPECT_EQ(path().flags, 0u);
    EXPECT_EQ(g_messages, (Strings{arrived()}));
    // Skipping to where it is stops at once too, rather than playing its
    // moving sound for ever.
    g_messages.clear();
    g_sounds.clear();
    veskTrackThing_SkipToFrame(door, 0, 1);
    EXPECT_EQ(path().flags, 0u);
    EXPECT_EQ(g_messages, (Strings{arrived()}));
    EXPECT_EQ(g_sounds, (Strings{"startmove 0", "moving 0", "stop moving 0", "stopmove 0"}));
}

// Skipping to frame 3 leaves the orientation; a later move to frame 2
// starts from frame 3.
TEST_F(veskTrackThingTest, SkipKeepsTheOrientation) {
    veskTrackThing_SkipToFrame(door, 3, 2);
    frames(100);
    EXPECT_EQ(path().curFrame, 3);
    EXPECT_NEAR(door->pos.y, 3, 1e-4);
    EXPECT_NEAR(yaw(), 0, 0.05);
    EXPECT_EQ(count(g_messages, arrived()), 1);
    veskTrackThing_MoveToFrame(door, 2, 2);
    EXPECT_EQ(path().nextFrame, 2);
    EXPECT_NEAR(path().legDirection.y, -1, 1e-5);
    frames(100);
    EXPECT_EQ(path().curFrame, 2);
    EXPECT_NEAR(door->pos.x, 3, 1e-4);
    EXPECT_NEAR(door->pos.y, 2, 1e-4);
    EXPECT_NEAR(yaw(), 90, 0.05);
}

// "rotate" (0, 90, 0): a whole turn of yaw in 4 s, then one "arrived".
TEST_F(veskTrackThingTest, SpinsOnce) {
    const tVector3 rates = {0, 90, 0};
    veskTrackThing_Rotate(door, &rates);
    EXPECT_TRUE(g_sounds.empty());
    frames(100);
    EXPECT_NEAR(std::fabs(yaw()), 180, 0.1);
    EXPECT_TRUE(g_messages.empty());
    frames(101);
    EXPECT_EQ(g_messages, (Strings{arrived()}));
    EXPECT_NEAR(yaw(), 0, 0.05);
    EXPECT_EQ(path().curFrame, -1);
    frames(10);
    EXPECT_EQ(count(g_messages, arrived()), 1);
    // Only negative rates: nothing.
    const tVector3 back = {0, -90, -10};
    veskTrackThing_Rotate(door, &back);
    EXPECT_EQ(path().flags, 0u);
}

// Turning about a pivot is a rigid turn: the thing stays at its distance
// from the pivot and ends turned with it; a move from there goes straight
// to the goal.
TEST_F(veskTrackThingTest, TurnsAboutAPivot) {
    const tVector3 pivot = {1, 2, 1}, rotation = {0, 90, 0};
    door->pos = {2, 2, 1};
    veskTrackThing_RotatePivot(door, &pivot, &rotation, 1);
    frames(25);
    EXPECT_NEAR(fake::dist(door->pos, pivot), 1, 1e-3);
    EXPECT_NEAR(door->pos.x, 1 + std::cos(45 * M_PI / 180), 1e-3);
    EXPECT_NEAR(door->pos.y, 2 + std::sin(45 * M_PI / 180), 1e-3);
    EXPECT_NEAR(yaw(), 45, 0.05);
    frames(30);
    EXPECT_NEAR(door->pos.x, 1, 1e-4);
    EXPECT_NEAR(door->pos.y, 3, 1e-4);
    EXPECT_NEAR(yaw(), 90, 0.05);
    EXPECT_EQ(g_messages, (Strings{arrived()}));
    EXPECT_EQ(path().curFrame, -1);
    veskTrackThing_MoveToFrame(door, 1, 2);
    EXPECT_EQ(path().nextFrame, 1);
    frames(60);
    EXPECT_EQ(path().curFrame, 1);
    EXPECT_NEAR(door->pos.x, 2, 1e-4);
    EXPECT_NEAR(yaw(), 45, 0.05);
}

// A difference below 2.5 degrees on an axis is not turned.
TEST_F(veskTrackThingTest, SmallTurnsAreLeft) {
    const tVector3 slight = {2, 1, -2};
    veskTrackThing_Step(door, &slight, 1);
    EXPECT_EQ(path().flags & PATH_ROTATING, 0u);
    const tVector3 some = {2, 30, -2};
    veskTrackThing_Step(door, &some, 1);
    EXPECT_TRUE(path().flags & PATH_ROTATING);
    EXPECT_EQ(path().totalRotation.x, 0.0f);
    EXPECT_NEAR(path().totalRotation.y, 30, 0.05);
    EXPECT_EQ(path().totalRotation.z, 0.0f);
}

TEST_F(veskTrackThingTest, PauseAndResume) {
    EXPECT_EQ(veskTrackThing_Pause(door), 0);
    veskTrackThing_MoveToFrame(door, 1, 1);
    frames(10);
    const float x = door->pos.x;
    g_sounds.clear();
    EXPECT_EQ(veskTrackThing_Pause(door), 1);
    frames(10);
    EXPECT_EQ(door->pos.x, x);
    EXPECT_EQ(veskTrackThing_Resume(door), 1);
    EXPECT_EQ(veskTrackThing_Resume(door), 0);
    frames(10);
    EXPECT_GT(door->pos.x, x);
    EXPECT_EQ(g_sounds, (Strings{"stop moving 0", "moving 0"}));
}

// Frame numbers and speeds from scripts and peers: a frame outside the
// frames read, and a speed that is not above 0 or not finite, move nothing;
// a current frame outside them counts as none.
TEST_F(veskTrackThingTest, BadFramesAndSpeedsAreRefused) {
    struct Case {
        const char* name;
        int frame;
        float speed;
    } cases[] = {
        {"negative frame", -1, 1},       {"frame past the frames", 4, 1},
        {"far frame", 1 << 30, 1},       {"zero speed", 1, 0},
        {"negative speed", 1, -0.5f},    {"speed nan", 1, std::nanf("")},
        {"speed infinite", 1, INFINITY},
    };
    for (const Case& c : cases) {
        veskTrackThing_MoveToFrame(door, c.frame, c.speed);
        veskTrackThing_SkipToFrame(door, c.frame, c.speed);
        EXPECT_EQ(path().flags, 0u) << c.name;
        EXPECT_TRUE(g_sounds.empty()) << c.name;
        frames(1);
        EXPECT_EQ(door->pos.x, 1.0f) << c.name;
    }
    // A current frame no frame has: the move heads for its goal at once.
    path().curFrame = 57;
    veskTrackThing_MoveToFrame(door, 2, 4);
    EXPECT_EQ(path().nextFrame, 2);
    frames(60);
    EXPECT_EQ(path().curFrame, 2);
    EXPECT_EQ(g_messages, (Strings{arrived()}));
}

// Path words of thing lines: the frames a level gives, refused where they
// cannot be.
TEST_F(veskTrackThingTest, PathWords) {
    dg::VxlFile f = fake::twoRooms();
    f.templates = fake::movingTemplates();
    f.thingCapacity = 16;
    struct Case {
        const char* params;
        uint32_t size, count;
    } cases[] = {
        {"numframes=2 frame=(1/1/1:0/0/0) frame=(2/2/2:0/90/0) frame=(3/3/3:0/0/0)", 2, 2},
        {"numframes=0 frame=(1/1/1:0/0/0)", 0, 0},
        {"numframes=-3", 0, 0},
        {"numframes=2 numframes=5", 2, 0},
        {"frame=(1/1/1:0/0/0) numframes=1", 1, 0},
        {"numframes=2 frame=(1/1/1:0/0) frame=(nan/1/1:0/0/0) frame=(1/1/1:0/inf/0)", 2, 0},
        // More frames than the file could hold.
        {"numframes=100000000", 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        f.things.push_back(fake::thingLine((int)i, "door", 0, cases[i].params));
    ASSERT_NE(load(f), nullptr) << testSinks().error;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const tPathInfo& p = veskThing_GetByIndex((int)i)->moveInfo.path;
        EXPECT_EQ(p.sizeFrames, cases[i].size) << cases[i].params;
        EXPECT_EQ(p.numFrames, cases[i].count) << cases[i].params;
    }
    const tPathInfo& first = veskThing_GetByIndex(0)->moveInfo.path;
    EXPECT_EQ(first.frames[1].pos.z, 2.0f);
    EXPECT_EQ(first.frames[1].angles.y, 90.0f);
    // A path thing made at one copies its frames.
    tThing* copy = veskThing_CreateAtThing(veskTemplate_Find("door"), veskThing_GetByIndex(0));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->moveInfo.path.numFrames, 2u);
    EXPECT_NE(copy->moveInfo.path.frames, first.frames);
    EXPECT_EQ(copy->moveInfo.path.frames[1].pos.y, 2.0f);
}

// A lift pressing a player against the ceiling is held back: from its third
// step held back on it tells its scripts on every step, and the player is
// crushed.
TEST_F(veskTrackThingTest, HeldBackLiftIsBlocked) {
    dg::VxlFile f = fake::twoRooms();
    f.templates = fake::movingTemplates();
    f.things = {fake::thingLine(
        0, "door", 0, "numframes=2 frame=(2/2/1:0/0/0) frame=(2/2/2.6:0/0/0)", {2, 2, 1})};
    f.thingCapacity = 16;
    ASSERT_NE(load(f), nullptr) << testSinks().error;
    tThing* lift = veskThing_GetByIndex(0);
    tThing* hero = make("player", lift->sector, {2, 2, 1.6f});
    hero->moveInfo.physics.flags = 0;
    hero->flags |= THINGF_CLASS_COG;
    hero->classCog = fake::cog("hero");
    veskTrackThing_MoveToFrame(lift, 1, 1);
    g_messages.clear();
    const std::string blocked = "thing " + fake::who(lift) + " blocked none";
    int steps = 0;
    while (steps < 200 && !count(g_messages, blocked)) {
        veskTrackThing_Tick(lift, 0.02f);
        ++steps;
    }
    ASSERT_EQ(count(g_messages, blocked), 1);
    EXPECT_EQ(lift->moveInfo.path.blockedTicks, 3u);
    // The player's sphere against the ceiling at 3, the lift's against it.
    EXPECT_NEAR(hero->pos.z, 3 - hero->size, 1e-3);
    EXPECT_NEAR(lift->pos.z, 3 - hero->size - (hero->size + lift->size), 1e-3);
    int crushed = 0;
    for (const std::string& m : g_messages) crushed += m.find(" damaged ") != std::string::npos;
    EXPECT_EQ(crushed, 3);
    for (int i = 0; i < 5; ++i) veskTrackThing_Tick(lift, 0.02f);
    EXPECT_EQ(count(g_messages, blocked), 6);
}

} // namespace
