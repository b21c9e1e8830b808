/*
 * Checks how a puppet plays keyframes on four tracks and how the tracks pose the nodes of a model.
 * The first tests run on a thing without a model, so that track state, fades and callbacks can be
 * checked alone; the later ones load a small model and compare node matrices worked out by hand.
 * Callbacks go into one global list, which SetUp empties and table-driven tests empty again for
 * each case. Those tests also reset the puppet between cases, which ends the old tracks and so
 * fires callbacks of its own: the list has to be cleared after the reset.
 */
#include "Render/gfxPuppet.h"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "Render/gfxModel.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"
#include "TestHost.h"
#include "TestModels.h"
#include "dg3do.h"

namespace {

using testmodels::Keyframe;

// Every callback: (owner, track, event).
std::vector<std::tuple<void*, int, int>> g_events;
void record(void* owner, int track, int event) {
    g_events.emplace_back(owner, track, event);
}
// Drops owner and track, so that a case can compare just the events and their order. Event 0 is
// what a track reports when it ends.
std::vector<int> eventsOnly() {
    std::vector<int> out;
    for (auto& e : g_events) out.push_back(std::get<2>(e));
    return out;
}

class gfxPuppetTest : public HostTest {
protected:
    // Its address serves as the owner passed to callbacks; the value is not read.
    int ownerTag = 0;
    tRenderThing bare{}; // shows no model
    tPuppet* puppet = nullptr;

    void SetUp() override {
        HostTest::SetUp();
        g_events.clear();
        bare.owner = &ownerTag;
        puppet = gfxPuppet_New(&bare);
        ASSERT_NE(puppet, nullptr);
    }
    void TearDown() override {
        gfxPuppet_FreeMem(puppet);
        HostTest::TearDown();
    }

    // Root at (1, 0, 0) turned 90 degrees of yaw; node 1 at (0, 2, 0) from
    // it with pivot (0, 0, 1); node 2 at (1, 0, 0) from node 1, pitched 90
    // degrees, with pivot (0, 1, 0). Types 1, 2, 4.
    tModel* chain() {
        dg::ThreeDoFile f;
        f.geosets = {{}};
        f.nodes.resize(3);
        f.nodes[0].type = 1;
        f.nodes[0].pos = {1, 0, 0};
        f.nodes[0].rot = {0, 90, 0};
        f.nodes[1].type = 2;
        f.nodes[1].parent = 0;
        f.nodes[1].pos = {0, 2, 0};
        f.nodes[1].pivot = {0, 0, 1};
        f.nodes[2].type = 4;
        f.nodes[2].parent = 1;
        f.nodes[2].pos = {1, 0, 0};
        f.nodes[2].rot = {90, 0, 0};
        f.nodes[2].pivot = {0, 1, 0};
        // Comes after the parents are set, because the nodes above carry nothing but parent
        // indices.
        dg::threeDoLinkNodes(f);
        return loadModel(f);
    }
    // Takes the model through a text file and the real loader. The caller frees the result with
    // gfxModel_Free. ASSERT cannot be used in a function that returns a value, so callers have to
    // check for null themselves.
    tModel* loadModel(const dg::ThreeDoFile& f) {
        writeFile("m.3do", dg::threeDoText(f));
        tModel* m = gfxModel_Load(tempPath("m.3do").c_str());
        EXPECT_NE(m, nullptr) << testSinks().error;
        return m;
    }
    // Leaves the track at weight 1, which the fade tests count on; AddTrack alone leaves it at 0.
    // The callback is set last, since AddTrack clears it. The track keeps a pointer to k.kf, so k
    // must live as long as the puppet plays it.
    int addPlaying(tPuppet* p, Keyframe& k, int low = 0, int high = 0) {
        int t = gfxPuppet_AddTrack(p, &k.kf, low, high);
        EXPECT_GE(t, 0);
        gfxPuppet_PlayTrack(p, t);
        gfxPuppet_SetTrackCallback(p, t, record);
        return t;
    }
};

// Compares row by row within a tolerance, because sines and cosines of 90 degrees do not come out
// as exact zeros and ones.
void expectMatrix(const tMatrix34& m, tVector3 right, tVector3 forward, tVector3 up, tVector3 pos,
                  const char* what) {
    const tVector3* got[4] = {&m.right, &m.forward, &m.up, &m.pos};
    const tVector3 want[4] = {right, forward, up, pos};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i]->x, want[i].x, 1e-5f) << what << " row " << i;
        EXPECT_NEAR(got[i]->y, want[i].y, 1e-5f) << what << " row " << i;
        EXPECT_NEAR(got[i]->z, want[i].z, 1e-5f) << what << " row " << i;
    }
}

TEST_F(gfxPuppetTest, AddTrackTakesOverATrackFadingOut) {
    Keyframe k(1, 10, 10.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(addPlaying(puppet, k), i);
    EXPECT_EQ(gfxPuppet_AddTrack(puppet, &k.kf, 0, 0), -1);
    // Fading out but held at the end, or paused when faded: not taken.
    gfxPuppet_FadeOutTrack(puppet, 1, 1.0f);
    gfxPuppet_SetTrackFlags(puppet, 1, PUPPET_TRACK_ENDHOLD);
    gfxPuppet_FadeOutTrack(puppet, 2, 1.0f);
    gfxPuppet_SetTrackFlags(puppet, 2, PUPPET_TRACK_FADEHOLD);
    EXPECT_EQ(gfxPuppet_AddTrack(puppet, &k.kf, 0, 0), -1);
    // A refused AddTrack must not have ended a track on the way, which would have shown up as an
    // event 0.
    EXPECT_TRUE(g_events.empty());

    gfxPuppet_FadeOutTrack(puppet, 3, 1.0f);
    Keyframe other(1, 20, 5.0f);
    // A time other than 0, so that the check for 0 below proves the new track was started afresh.
    puppet->tracks[3].time = 4.0f;
    EXPECT_EQ(gfxPuppet_AddTrack(puppet, &other.kf, 2, 7), 3);
    ASSERT_EQ(g_events.size(), 1u);
    // The old track is ended before the new one moves in: its callback gets event 0 and is then
    // cleared.
    EXPECT_EQ(g_events[0], std::make_tuple((void*)&ownerTag, 3, 0));
    const tPuppetTrack& t = puppet->tracks[3];
    // No fade-out bit is left over from the old track. The new one counts as playing at once,
    // though its weight is still 0.
    EXPECT_EQ(t.flags, (uint32_t)(PUPPET_TRACK_INUSE | PUPPET_TRACK_PLAYING));
    EXPECT_EQ(t.keyframe, &other.kf);
    EXPECT_EQ(t.speed, 5.0f);
    EXPECT_EQ(t.weight, 0.0f);
    EXPECT_EQ(t.time, 0.0f);
    EXPECT_EQ(t.lowPriority, 2);
    EXPECT_EQ(t.highPriority, 7);
    EXPECT_EQ(t.callback, nullptr);
}

TEST_F(gfxPuppetTest, MarkersFireOnceAsTheTrackPassesThem) {
    Keyframe k(1, 10, 10.0f);
    k.marker(1.0f, 11).marker(5.0f, 55).marker(9.5f, 95);
    struct Case {
        const char* what;
        float from, by;
        float time;
        // Events come in the order of the marker list, not of time: going from 9 to 2 passes 9.5
        // before 1, yet 11 is reported first. A marker passed on several rounds, as in the 25
        // frame case, still fires once per advance.
        std::vector<int> events;
    } cases[] = {
        {"9 + 3 loops once to 2", 9.0f, 3.0f, 2.0f, {11, 95}},
        {"25 frames loop twice", 0.0f, 25.0f, 5.0f, {11, 55, 95}},
        {"from the start", 0.0f, 5.0f, 5.0f, {11, 55}},
        {"between markers", 5.0f, 4.0f, 9.0f, {}},
        {"onto a marker", 9.0f, 0.5f, 9.5f, {95}},
        {"no frames", 3.0f, 0.0f, 3.0f, {}},
    };
    for (const Case& c : cases) {
        gfxPuppet_Reset(puppet, &bare);
        g_events.clear();
        int t = addPlaying(puppet, k);
        // Both times are set because markers are looked for between prevTime and time. A marker at
        // the start of that span is left out and one at its end counts: from 5 to 9 nothing fires,
        // from 9 to 9.5 event 95 does.
        puppet->tracks[t].time = puppet->tracks[t].prevTime = c.from;
        // Any value but 0 would do; it shows whether the advance cleared the entry.
        puppet->tracks[t].nodeEntries[0] = 4;
        gfxPuppet_AdvanceTrack(puppet, t, c.by);
        EXPECT_FLOAT_EQ(puppet->tracks[t].time, c.time) << c.what;
        EXPECT_FLOAT_EQ(puppet->tracks[t].prevTime, c.time) << c.what;
        EXPECT_EQ(eventsOnly(), c.events) << c.what;
        // Going round the loop starts the entries again.
        EXPECT_EQ(puppet->tracks[t].nodeEntries[0], c.from + c.by >= 10.0f ? 0u : 4u) << c.what;
    }
    // A marker at frame 0 fires when the track starts.
    Keyframe zero(1, 10, 10.0f);
    zero.marker(0.0f, 3);
    gfxPuppet_Reset(puppet, &bare);
    g_events.clear();
    int t = addPlaying(puppet, zero);
    // Elsewhere a marker at the start of the span stays silent; the start of the track is the
    // exception.
    gfxPuppet_AdvanceTrack(puppet, t, 0.5f);
    EXPECT_EQ(eventsOnly(), std::vector<int>{3});
}

TEST_F(gfxPuppetTest, EndModesStopHoldOrFadeOut) {
    // Eight frames at 8 frames a second, ticked an eighth of a second at a
    // time: the end comes with the eighth tick.
    Keyframe k(1, 8, 8.0f);
    // Sits exactly on the last frame, so it must fire in the same tick that ends the track, and
    // before the closing event 0.
    k.marker(8.0f, 7);
    struct Case {
        uint32_t flags;
        int ticksAfterEnd;
        std::vector<int> events;
        uint32_t flagsAfter; // 0: the track went free
        float weight;
    } cases[] = {
        {PUPPET_TRACK_ENDSTOP, 0, {7, 0}, 0, 0},
        {PUPPET_TRACK_ENDHOLD, 3, {7}, 0x1 | 0x2 | 0x10 | 0x40, 1.0f},
        // Faded out in 0.25 s: half way at the end's own tick, out at the
        // next.
        {PUPPET_TRACK_ENDFADE, 0, {7}, 0x1 | 0x2 | 0x8 | 0x10 | 0x80, 0.5f},
        {PUPPET_TRACK_ENDFADE, 1, {7, 0}, 0, 0},
        {PUPPET_TRACK_ENDFADE | PUPPET_TRACK_FADEHOLD,
         2,
         {7},
         0x1 | 0x2 | 0x10 | 0x80 | 0x100,
         0.0f},
    };
    for (const Case& c : cases) {
        gfxPuppet_Reset(puppet, &bare);
        g_events.clear();
        int t = addPlaying(puppet, k);
        // Adds to the flags already there: 0x1 and 0x2 are still expected afterwards beside the
        // end mode.
        gfxPuppet_SetTrackFlags(puppet, t, c.flags);
        // One tick is 0.125 s * 8 = 1 frame. These steps are exact in binary, which is why time
        // and weight can be compared without a tolerance.
        for (int i = 0; i < 8 + c.ticksAfterEnd; ++i) gfxPuppet_Tick(puppet, 0.125f);
        const tPuppetTrack& track = puppet->tracks[t];
        EXPECT_EQ(eventsOnly(), c.events) << c.flags;
        EXPECT_EQ(track.flags, c.flagsAfter) << c.flags;
        if (c.flagsAfter) {
            EXPECT_EQ(track.time, 8.0f) << c.flags;
            EXPECT_EQ(track.weight, c.weight) << c.flags;
        } else {
            EXPECT_EQ(track.keyframe, nullptr);
            EXPECT_EQ(track.callback, nullptr);
        }
        // A tick of no time moves nothing but still returns the number of tracks in use.
        EXPECT_EQ(gfxPuppet_Tick(puppet, 0.0f), c.flagsAfter ? 1 : 0);
    }
}

TEST_F(gfxPuppetTest, FadesRunWhilePausedAndNotTickedTracksStandStill) {
    Keyframe k(1, 100, 8.0f);
    int a = addPlaying(puppet, k);
    int b = addPlaying(puppet, k);
    int c = addPlaying(puppet, k);
    puppet->tracks[a].weight = 0.0f;
    gfxPuppet_FadeInTrack(puppet, a, 0.5f); // 2 a second
    gfxPuppet_SetTrackFlags(puppet, b, PUPPET_TRACK_PAUSED);
    gfxPuppet_FadeOutTrack(puppet, b, 1.0f);
    gfxPuppet_SetTrackFlags(puppet, c, PUPPET_TRACK_NOTICK);
    gfxPuppet_FadeOutTrack(puppet, c, 1.0f);
    // The count includes the paused and the unticked track. Track a moves 0.25 * 8 = 2 frames and
    // gains 0.25 * 2 = 0.5 weight.
    EXPECT_EQ(gfxPuppet_Tick(puppet, 0.25f), 3);
    EXPECT_EQ(puppet->tracks[a].weight, 0.5f);
    EXPECT_EQ(puppet->tracks[a].time, 2.0f);
    EXPECT_EQ(puppet->tracks[b].weight, 0.75f);
    EXPECT_EQ(puppet->tracks[b].time, 0.0f);
    EXPECT_EQ(puppet->tracks[c].weight, 1.0f);
    EXPECT_EQ(puppet->tracks[c].time, 0.0f);
    // Track a would reach 0.5 + 0.5 * 2 = 1.5; the weight stops at 1 and the fade ends.
    gfxPuppet_Tick(puppet, 0.5f);
    EXPECT_EQ(puppet->tracks[a].weight, 1.0f);
    EXPECT_EQ(puppet->tracks[a].flags & PUPPET_TRACK_FADEIN, 0u);

    // No time given: a rate of 1 a second.
    gfxPuppet_FadeInTrack(puppet, a, 0.0f);
    EXPECT_EQ(puppet->tracks[a].fadeRate, 1.0f);
    // A negative time counts as none, and starting a fade-out cancels a fade-in.
    gfxPuppet_FadeOutTrack(puppet, a, -2.0f);
    EXPECT_EQ(puppet->tracks[a].fadeRate, 1.0f);
    EXPECT_EQ(puppet->tracks[a].flags & PUPPET_TRACK_FADEIN, 0u);

    // Suspended: nothing moves.
    gfxPuppet_SetSuspended(puppet, 1);
    EXPECT_EQ(gfxPuppet_Tick(puppet, 1.0f), 0);
    EXPECT_EQ(puppet->tracks[a].time, 6.0f);

    // Track numbers outside 0..3 touch nothing.
    EXPECT_EQ(gfxPuppet_PlayTrack(puppet, 4), 0);
    EXPECT_EQ(gfxPuppet_RemoveTrack(puppet, -1), 0);
    EXPECT_EQ(gfxPuppet_SetTrackLevel(puppet, 0, 0.5f), 1);
    EXPECT_NE(puppet->tracks[0].flags & PUPPET_TRACK_LEVEL, 0u);
    // The level flag follows the value: a level of 0 takes it away again.
    gfxPuppet_SetTrackLevel(puppet, 0, 0.0f);
    EXPECT_EQ(puppet->tracks[0].flags & PUPPET_TRACK_LEVEL, 0u);
}

TEST_F(gfxPuppetTest, ResetEndsEveryTrackButKeepsTheEntries) {
    Keyframe k(1, 10, 10.0f);
    addPlaying(puppet, k);
    int b = addPlaying(puppet, k);
    puppet->tracks[b].nodeEntries[0] = 3;
    puppet->tracks[b].time = 4.0f;
    puppet->suspended = 1;
    tRenderThing other{};
    other.owner = &g_events;
    gfxPuppet_Reset(puppet, &other);
    // The callbacks already get the owner of the new thing, so the puppet changes its thing before
    // it ends the tracks.
    EXPECT_EQ(g_events,
              (std::vector<std::tuple<void*, int, int>>{{&g_events, 0, 0}, {&g_events, 1, 0}}));
    EXPECT_EQ(puppet->suspended, 0u);
    EXPECT_EQ(puppet->thing, &other);
    for (const tPuppetTrack& t : puppet->tracks) {
        EXPECT_EQ(t.flags, 0u);
        EXPECT_EQ(t.keyframe, nullptr);
        EXPECT_EQ(t.time, 0.0f);
    }
    // Since entries survive a reset, whoever fills a track next may find an index that belongs to
    // another keyframe.
    EXPECT_EQ(puppet->tracks[b].nodeEntries[0], 3u);

    // Restarting without a model clears no entries.
    puppet->tracks[b].keyframe = &k.kf;
    puppet->tracks[b].time = puppet->tracks[b].prevTime = 5.0f;
    EXPECT_EQ(gfxPuppet_RestartTrack(puppet, b), 1);
    EXPECT_EQ(puppet->tracks[b].nodeEntries[0], 3u);
    EXPECT_EQ(puppet->tracks[b].flags, 3u);
    EXPECT_EQ(puppet->tracks[b].prevTime, 0.0f);
}

TEST_F(gfxPuppetTest, NodeMatricesFollowPositionsAnglesAndPivots) {
    tModel* m = chain();
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    tMatrix34 placement;
    tVector3 at = {10, 0, 0};
    gfxMatrix_BuildTranslate(&placement, &at);
    gfxRender_BeginFrame();
    const uint32_t first = gfxRender_GetFrameNumber();

    // Worked by hand: the root's yaw takes x to y and y to -x.
    auto check = [&](const char* what) {
        const tMatrix34* w = t.matrices;
        // The placement's (10, 0, 0) plus the root's own (1, 0, 0).
        expectMatrix(w[0], {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {11, 0, 0}, what);
        // (0, 2, 0) plus the pivot (0, 0, 1), turned by the root.
        expectMatrix(w[1], {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {9, 0, 1}, what);
        // (1, 0, 0) plus the pitched pivot (0, 0, 1), less the parent's
        // pivot, turned by the root.
        expectMatrix(w[2], {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {9, 1, 1}, what);
    };
    // The thing has no puppet yet, so this build uses the model's base matrices.
    gfxPuppet_BuildNodeMatrices(&t.thing, &placement);
    check("base matrices");
    EXPECT_EQ(t.thing.frameStamp, first);

    // A puppet without tracks builds the same from the rest pose.
    tPuppet* p = gfxPuppet_New(&t.thing);
    ASSERT_EQ(t.thing.puppet, p);
    // Wiped so that results of the first build cannot pass for those of the second.
    memset(t.matrices, 0, 3 * sizeof(tMatrix34));
    gfxPuppet_BuildNodeMatrices(&t.thing, &placement);
    check("rest pose");

    // A node's own turn comes after its pose, in its own frame: node 1
    // turned 90 degrees of yaw swings node 2 round with it.
    t.rotations[1] = {0, 90, 0};
    // Building directly works again within the same frame; the frame stamp does not hold it back.
    gfxPuppet_BuildNodeMatrices(&t.thing, &placement);
    expectMatrix(t.matrices[1], {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {9, 0, 1}, "turned");
    // Node 2 lies (1, 0, 0) from node 1, now turned by 90 + 90 degrees: 9 - 1 = 8.
    EXPECT_NEAR(t.matrices[2].pos.x, 8.0f, 1e-5f);

    // A hidden node keeps its subtree's matrices; a frozen thing keeps all.
    t.rotations[1] = {0, 0, 0};
    // With the turn taken back a rebuild would give 9, so a remaining 8 proves that the subtree
    // was skipped.
    t.hidden[1] = 1;
    gfxPuppet_BuildNodeMatrices(&t.thing, &placement);
    EXPECT_NEAR(t.matrices[2].pos.x, 8.0f, 1e-5f);
    t.hidden[1] = 0;
    t.thing.freeze = 1;
    // A new frame, so that the stamp of a frozen thing can be seen to stay behind.
    gfxRender_BeginFrame();
    gfxPuppet_BuildNodeMatrices(&t.thing, &placement);
    EXPECT_NEAR(t.matrices[2].pos.x, 8.0f, 1e-5f);
    EXPECT_EQ(t.thing.frameStamp, first);
    t.thing.freeze = 0;

    // Asking for a node matrix builds them once a frame.
    tMatrix34 out;
    ASSERT_EQ(gfxModel_GetNodeMatrix(&t.thing, &placement, 2, &out), 1);
    EXPECT_NEAR(out.pos.x, 9.0f, 1e-5f);
    EXPECT_EQ(t.thing.frameStamp, first + 1);
    // A mark that a second build would overwrite; it survives because the stamp already matches
    // this frame.
    t.matrices[2].pos.x = 100.0f;
    gfxModel_GetNodeMatrix(&t.thing, &placement, 2, &out);
    EXPECT_EQ(out.pos.x, 100.0f);

    gfxModel_Free(m);
}

TEST_F(gfxPuppetTest, TracksBlendByPriorityAndWeight) {
    tModel* m = chain();
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    tPuppet* p = gfxPuppet_New(&t.thing);
    // The root (type 1) at (1, 0, 0) with 90 degrees of yaw; each track
    // moves it along x and turns it by its yaw offset.
    struct Track {
        float dx, dyaw;
        // A node takes the high priority where its type is in the keyframe's type mask, otherwise
        // the low one. In the type match case the root, type 1, gets 3 from the first track and 2
        // from the second, so the first wins.
        int low, high;
        float weight;
        uint32_t type = 0xFFFF;
    };
    struct Case {
        const char* what;
        std::vector<Track> tracks;
        // Lower priorities share the weight the top one leaves. For 0.3 over 1.0: x = 1 + 0.3 * 10
        // + 0.7 * 20 = 18 and yaw = 90 + 0.3 * 10 + 0.7 * 40 = 121. At equal priority the weights
        // are evened out: 1 + (2 + 4) / 2 = 4.
        float x, yaw;
    } cases[] = {
        {"alone at full weight", {{2, 10, 1, 1, 1.0f}}, 3, 100},
        {"alone at half weight", {{2, 10, 1, 1, 0.5f}}, 2, 95},
        {"equal halves average", {{2, 10, 1, 1, 0.5f}, {4, 30, 1, 1, 0.5f}}, 4, 110},
        {"equal full weights average", {{2, 10, 1, 1, 1.0f}, {4, 30, 1, 1, 1.0f}}, 4, 110},
        {"0.3 over 1.0", {{10, 10, 2, 2, 0.3f}, {20, 40, 1, 1, 1.0f}}, 18, 121},
        {"1.0 under 0.3", {{20, 40, 1, 1, 1.0f}, {10, 10, 2, 2, 0.3f}}, 18, 121},
        {"full top hides the lower", {{10, 10, 2, 2, 1.0f}, {20, 40, 1, 1, 1.0f}}, 11, 100},
        // The node's type picks the priority: 0x1 matches the first mask.
        {"type match", {{10, 10, 0, 3, 1.0f, 0x1}, {20, 40, 2, 9, 1.0f, 0x8}}, 11, 100},
        {"angles wrap", {{0, 170, 1, 1, 1.0f}}, 1, -100},
    };
    for (const Case& c : cases) {
        gfxPuppet_Reset(p, &t.thing);
        std::vector<Keyframe> keys;
        // The tracks point into this vector, so it must not reallocate while keyframes are added.
        keys.reserve(c.tracks.size());
        for (const Track& tr : c.tracks) {
            keys.emplace_back(1, 10, 10.0f, tr.type);
            // Keyframes hold whole poses, not offsets, so the rest pose of 1 and 90 degrees is
            // added in.
            keys.back().add(0, 0.0f, {1 + tr.dx, 0, 0}, {0, 90 + tr.dyaw, 0});
            int n = gfxPuppet_AddTrack(p, &keys.back().kf, tr.low, tr.high);
            ASSERT_GE(n, 0);
            p->tracks[n].weight = tr.weight;
        }
        gfxPuppet_BuildNodeMatrices(&t.thing, &gfxMatrix_identity);
        // Comparing matrices makes 90 + 170 = 260 degrees and -100 the same turn.
        tMatrix34 want;
        tVector3 angles = {0, c.yaw, 0}, pos = {c.x, 0, 0};
        gfxMatrix_BuildAnglesPos(&want, &angles, &pos);
        expectMatrix(t.matrices[0], want.right, want.forward, want.up, want.pos, c.what);
    }
    gfxModel_Free(m);
}

TEST_F(gfxPuppetTest, EntriesStepForwardWithTheTimeAndRestartWhenStale) {
    tModel* m = chain();
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    tPuppet* p = gfxPuppet_New(&t.thing);
    Keyframe k(1, 20, 10.0f);
    k.add(0, 0.0f, {1, 0, 0}, {0, 90, 0});
    // The last two arguments are the changes per frame of position and angles. At frame 8 this
    // gives x = 2 + 3 * 0.5 = 3.5 and yaw = 90 + 3 * 2 = 96.
    k.add(0, 5.0f, {2, 0, 0}, {0, 90, 0}, {0.5f, 0, 0}, {0, 2, 0});
    k.add(0, 12.0f, {9, 0, 0}, {0, 90, 0});
    // Written as the network writes a track after a reset: the entry index
    // is another keyframe's.
    gfxPuppet_Reset(p, &t.thing);
    tPuppetTrack& track = p->tracks[0];
    track.flags = PUPPET_TRACK_INUSE | PUPPET_TRACK_PLAYING;
    track.keyframe = &k.kf;
    track.weight = 1.0f;
    // Past the three entries of this keyframe, so the search has to start over and step forward to
    // entry 1.
    track.nodeEntries[0] = 7;
    track.time = 8.0f;
    gfxPuppet_BuildNodeMatrices(&t.thing, &gfxMatrix_identity);
    EXPECT_EQ(track.nodeEntries[0], 1u);
    // Entry 1 moved on by its rates for 3 frames.
    EXPECT_NEAR(t.matrices[0].pos.x, 3.5f, 1e-5f);
    tMatrix34 want;
    tVector3 angles = {0, 96, 0};
    gfxMatrix_BuildAngles(&want, &angles);
    EXPECT_NEAR(t.matrices[0].right.x, want.right.x, 1e-5f);

    track.time = 15.0f;
    gfxPuppet_BuildNodeMatrices(&t.thing, &gfxMatrix_identity);
    EXPECT_EQ(track.nodeEntries[0], 2u);
    // Entry 2 was given no rates, so the pose stays put for the 3 frames since 12.
    EXPECT_NEAR(t.matrices[0].pos.x, 9.0f, 1e-5f);

    // Restarting clears the entries of the model's nodes.
    EXPECT_EQ(gfxPuppet_RestartTrack(p, 0), 1);
    EXPECT_EQ(track.nodeEntries[0], 0u);
    EXPECT_EQ(track.time, 0.0f);
    gfxModel_Free(m);
}

TEST_F(gfxPuppetTest, NodesFromSixtyFourOnKeepTheirBasePose) {
    // A chain of 70 nodes one unit apart; the keyframe sets every slot two
    // apart.
    dg::ThreeDoFile f;
    f.geosets = {{}};
    f.nodes.resize(70);
    for (int i = 0; i < 70; ++i) {
        // The first node gets parent -1, which makes it the root.
        f.nodes[i].parent = i - 1;
        f.nodes[i].pos = {0, 0, 1};
    }
    dg::threeDoLinkNodes(f);
    tModel* m = loadModel(f);
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    tPuppet* p = gfxPuppet_New(&t.thing);
    Keyframe k(70, 10, 10.0f);
    for (uint32_t i = 0; i < 70; ++i) k.add(i, 0.0f, {0, 0, 2}, {0, 0, 0});
    // A second entry per node, with the same pose, lets the entry index move to 1 without changing
    // the result.
    for (uint32_t i = 0; i < 70; ++i) k.add(i, 1.0f, {0, 0, 2}, {0, 0, 0});
    int n = addPlaying(p, k);
    p->tracks[n].time = 5.0f;
    gfxPuppet_BuildNodeMatrices(&t.thing, &gfxMatrix_identity);
    // Nodes 0 to 63 follow the keyframe: 64 * 2 = 128. The six after them keep their base step of
    // 1, giving 134 at node 69.
    EXPECT_NEAR(t.matrices[63].pos.z, 128.0f, 1e-3f);
    EXPECT_NEAR(t.matrices[69].pos.z, 134.0f, 1e-3f);
    EXPECT_EQ(p->tracks[n].nodeEntries[63], 1u);
    // The model has more nodes than the tracks move; the restart must still clear the entry of
    // node 63.
    EXPECT_EQ(gfxPuppet_RestartTrack(p, n), 1);
    EXPECT_EQ(p->tracks[n].nodeEntries[63], 0u);
    gfxModel_Free(m);
}

} // namespace
