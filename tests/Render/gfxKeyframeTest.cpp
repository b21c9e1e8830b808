/*
 * Writes keyframe files as text, loads them back and checks the resulting tKeyframe, the refusal
 * of malformed files and the load and free hooks. sampleFile gives a valid description that tests
 * alter before dg::keyText turns it into text. gfxKeyframe_Load returns an allocated keyframe or
 * null, while gfxKeyframe_Parse fills the caller's struct and leaves its cleanup to the caller.
 * The hooks are global state, so the test that sets them also takes them out again.
 */
#include "Render/gfxKeyframe.h"

#include <cstring>
#include <string>
#include <vector>

#include "TestHost.h"
#include "dgKey.h"

namespace {

using gfxKeyframeTest = HostTest;

// Position and rotation derive from base, so entries can be told apart: base 2 gives pos (2, 2.5,
// -2) and rot (4, 90, -45.25).
dg::KeyEntry entry(float frame, uint32_t flags, float base) {
    dg::KeyEntry e;
    e.frame = frame;
    e.flags = flags;
    e.pos = {base, base + 0.5f, -base};
    e.rot = {base * 2, 90.0f, -45.25f};
    e.dpos = {0.125f, 0.0f, -0.125f};
    e.drot = {1.5f, -2.0f, 0.0f};
    return e;
}

// Ten joints, blocks for nodes 3 and 7 only, two markers.
dg::KeyFile sampleFile() {
    dg::KeyFile k;
    k.flags = 20;
    k.type = 0xFFFF;
    k.frames = 32;
    k.fps = 12.5f;
    k.joints = 10;
    k.markerSection = true;
    k.markers = {{4.0f, 1}, {30.5f, 7}};
    dg::KeyNode n3;
    n3.number = 3;
    n3.mesh = "Left_Arm.001";
    n3.entries = {entry(0, 0, 1.0f), entry(8, 3, 2.0f), entry(20, 1, 3.0f)};
    dg::KeyNode n7;
    n7.number = 7;
    n7.entries = {entry(0, 2, 4.0f)};
    k.nodes = {n3, n7};
    return k;
}

TEST_F(gfxKeyframeTest, ReadsMarkersAndSparseNodes) {
    // Both line endings must give the same keyframe.
    for (bool crlf : {false, true}) {
        dg::KeyFile f = sampleFile();
        f.crlf = crlf;
        writeFile("wave.key", dg::keyText(f));
        tKeyframe* kf = gfxKeyframe_Load(tempPath("wave.key").c_str());
        ASSERT_NE(kf, nullptr) << testSinks().error;
        // The name is the file name without its directory.
        EXPECT_STREQ(kf->name, "wave.key");
        EXPECT_EQ(kf->flags, 20);
        EXPECT_EQ(kf->type, 0xFFFFu);
        EXPECT_EQ(kf->numFrames, 32u);
        EXPECT_EQ(kf->fps, 12.5f);
        EXPECT_EQ(kf->numJoints, 10u);
        // There is one slot per joint, not per block in the file: two blocks and ten joints give
        // ten slots. Slots without a block keep their own number, no entries and a null pointer.
        ASSERT_EQ(kf->numNodes, 10u);
        ASSERT_EQ(kf->numMarkers, 2u);
        EXPECT_EQ(kf->markerFrames[1], 30.5f);
        EXPECT_EQ(kf->markerTypes[1], 7);
        for (uint32_t i = 0; i < 10; ++i) {
            EXPECT_EQ(kf->nodes[i].nodeNum, (int32_t)i);
            uint32_t expected = i == 3 ? 3 : i == 7 ? 1 : 0;
            EXPECT_EQ(kf->nodes[i].numEntries, expected) << "slot " << i;
            EXPECT_EQ(kf->nodes[i].entries != nullptr, expected != 0) << "slot " << i;
        }
        const tKeyframeEntry& e = kf->nodes[3].entries[1];
        EXPECT_EQ(e.frame, 8.0f);
        EXPECT_EQ(e.flags, (uint32_t)(KEYFRAME_ENTRY_MOVES | KEYFRAME_ENTRY_TURNS));
        EXPECT_EQ(e.pos.y, 2.5f);
        EXPECT_EQ(e.pos.z, -2.0f);
        EXPECT_EQ(e.rot.x, 4.0f);
        EXPECT_EQ(e.rot.z, -45.25f);
        EXPECT_EQ(e.dpos.z, -0.125f);
        EXPECT_EQ(e.drot.y, -2.0f);
        EXPECT_EQ(kf->nodes[7].entries[0].flags, 2u);
        gfxKeyframe_Free(kf);
    }
}

TEST_F(gfxKeyframeTest, MarkersAreOptionalAndAtMostEight) {
    dg::KeyFile f = sampleFile();
    f.markerSection = false;
    writeFile("plain.key", dg::keyText(f));
    tKeyframe* kf = gfxKeyframe_Load(tempPath("plain.key").c_str());
    ASSERT_NE(kf, nullptr) << testSinks().error;
    EXPECT_EQ(kf->numMarkers, 0u);
    EXPECT_EQ(kf->nodes[3].numEntries, 3u);
    gfxKeyframe_Free(kf);

    f.markerSection = true;
    f.markers.assign(8, {2.0f, 3});
    // The last marker differs from the other seven, which shows that the eighth slot is really
    // filled.
    f.markers[7] = {31.0f, 9};
    writeFile("eight.key", dg::keyText(f));
    kf = gfxKeyframe_Load(tempPath("eight.key").c_str());
    ASSERT_NE(kf, nullptr) << testSinks().error;
    EXPECT_EQ(kf->numMarkers, 8u);
    EXPECT_EQ(kf->markerFrames[7], 31.0f);
    EXPECT_EQ(kf->markerTypes[7], 9);
    gfxKeyframe_Free(kf);
}

TEST_F(gfxKeyframeTest, BrokenFilesAreRefused) {
    struct Case {
        const char* what;
        // Each edit breaks one thing in a fresh sample, so a refusal can be traced to that change.
        void (*edit)(dg::KeyFile&);
        size_t keep; // bytes kept of the text; 0 keeps all
    } cases[] = {
        {"nine markers",
         [](dg::KeyFile& f) {
             f.markers.assign(9, {1.0f, 1});
         },
         0},
        {"negative markers", [](dg::KeyFile& f) { f.markerCountOverride = -1; }, 0},
        {"fewer marker lines", [](dg::KeyFile& f) { f.markerCountOverride = 3; }, 0},
        {"node at the joint count", [](dg::KeyFile& f) { f.nodes[1].number = 10; }, 0},
        {"negative node", [](dg::KeyFile& f) { f.nodes[0].number = -1; }, 0},
        {"negative joints", [](dg::KeyFile& f) { f.joints = -4; }, 0},
        {"joints beyond any model", [](dg::KeyFile& f) { f.joints = 2000000000; }, 0},
        {"no frames", [](dg::KeyFile& f) { f.frames = 0; }, 0},
        {"negative frames", [](dg::KeyFile& f) { f.frames = -3; }, 0},
        {"negative nodes", [](dg::KeyFile& f) { f.nodeCountOverride = -1; }, 0},
        {"more nodes than blocks", [](dg::KeyFile& f) { f.nodeCountOverride = 3; }, 0},
        {"negative entries", [](dg::KeyFile& f) { f.nodes[0].entryCountOverride = -2; }, 0},
        {"huge entry count", [](dg::KeyFile& f) { f.nodes[1].entryCountOverride = 1 << 30; }, 0},
        {"cut in the header", [](dg::KeyFile&) {}, 120},
        {"cut in an entry", [](dg::KeyFile&) {}, 1100},
    };
    for (const Case& c : cases) {
        dg::KeyFile f = sampleFile();
        c.edit(f);
        std::string text = dg::keyText(f);
        if (c.keep) text.resize(c.keep);
        writeFile("bad.key", text);
        // Errors from the previous case are dropped, so each case must report its own.
        testSinks().clear();
        EXPECT_EQ(gfxKeyframe_Load(tempPath("bad.key").c_str()), nullptr) << c.what;
        EXPECT_NE(testSinks().error, "") << c.what;
    }

    // Lines that do not match their pattern.
    std::string good = dg::keyText(sampleFile());
    struct {
        const char* from;
        const char* to;
    } edits[] = {{"FPS ", "SPEED "},
                 {"NODES 2", "NODES"},
                 {"MESH NAME Left_Arm.001", "MESH NAME"},
                 {"0x0003", "zz"}};
    for (const auto& e : edits) {
        std::string text = good;
        size_t at = text.find(e.from);
        // Stops the test if the text to be replaced is absent, since replace would throw at npos.
        ASSERT_NE(at, std::string::npos) << e.from;
        text.replace(at, strlen(e.from), e.to);
        writeFile("bad.key", text);
        EXPECT_EQ(gfxKeyframe_Load(tempPath("bad.key").c_str()), nullptr) << e.from;
    }
    EXPECT_EQ(gfxKeyframe_Load(tempPath("missing.key").c_str()), nullptr);
}

TEST_F(gfxKeyframeTest, ParseLeavesWhatItBuiltToTheCaller) {
    dg::KeyFile f = sampleFile();
    f.nodes[1].number = 12; // the second block fails after the first filled slot 3
    writeFile("bad.key", dg::keyText(f));
    // Left uninitialised on purpose of the check: Parse itself must set the fields that
    // gfxKeyframe_FreeEntry reads, even when it fails.
    tKeyframe kf;
    EXPECT_EQ(gfxKeyframe_Parse(tempPath("bad.key").c_str(), &kf), 0);
    EXPECT_STREQ(kf.name, "bad.key");
    ASSERT_NE(kf.nodes, nullptr);
    EXPECT_EQ(kf.nodes[3].numEntries, 3u);
    gfxKeyframe_FreeEntry(&kf);
    EXPECT_EQ(kf.nodes, nullptr);

    // A second block for the same node replaces the first.
    f.nodes[1].number = 3;
    writeFile("twice.key", dg::keyText(f));
    ASSERT_EQ(gfxKeyframe_Parse(tempPath("twice.key").c_str(), &kf), 1);
    EXPECT_EQ(kf.nodes[3].numEntries, 1u);
    EXPECT_EQ(kf.nodes[3].entries[0].flags, 2u);
    gfxKeyframe_FreeEntry(&kf);
}

tKeyframe g_hooked;
std::vector<std::string> g_calls;

TEST_F(gfxKeyframeTest, InitAndHooks) {
    tKeyframe kf;
    memset(&kf, 0x5A, sizeof kf);
    gfxKeyframe_Init(&kf);
    EXPECT_STREQ(kf.name, "UNKNOWN");
    EXPECT_EQ(kf.nodes, nullptr);
    EXPECT_EQ(kf.numMarkers, 0u);
    gfxKeyframe_Free(nullptr);

    tKeyframeLoadHook load = [](const char* name) -> tKeyframe* {
        g_calls.push_back(std::string("load ") + name);
        return &g_hooked;
    };
    tKeyframeFreeHook release = [](tKeyframe* k) {
        g_calls.push_back(k == &g_hooked ? "free hooked" : "free other");
        // A free hook takes over the whole release. For a keyframe the loader allocated, that
        // means its contents first and then the struct; g_hooked is static and must not be freed.
        if (k != &g_hooked) {
            gfxKeyframe_FreeEntry(k);
            stdPlatform_pHS->memFree(k);
        }
    };
    g_calls.clear();
    // Setting a hook returns the previous one, null when there was none.
    EXPECT_EQ(gfxKeyframe_SetLoadHook(load), nullptr);
    // No walk.key was written: the hook replaces the file reading and its result is returned as it
    // is.
    EXPECT_EQ(gfxKeyframe_Load("walk.key"), &g_hooked);
    EXPECT_EQ(gfxKeyframe_SetLoadHook(nullptr), load);
    EXPECT_EQ(gfxKeyframe_SetFreeHook(release), nullptr);
    gfxKeyframe_Free(&g_hooked);
    // The load hook is out by now, so the built-in loader runs, fails on the absent file and
    // releases its own allocation through the free hook. That is the "free other" call in the log.
    EXPECT_EQ(gfxKeyframe_Load(tempPath("missing.key").c_str()), nullptr);
    EXPECT_EQ(gfxKeyframe_SetFreeHook(nullptr), release);
    std::vector<std::string> expected = {"load walk.key", "free hooked", "free other"};
    EXPECT_EQ(g_calls, expected);
}

} // namespace
