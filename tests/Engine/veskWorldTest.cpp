/*
 * Loads level files into a tWorld and checks what comes out: geometry, links, shared materials,
 * statistics, error messages and freed memory. Most tests build a dg::VxlFile description, change
 * a detail, have it turned into text and load that, either through veskMain_OpenLevel for the
 * whole opening sequence or through veskWorld_Load for the parser alone. Results are read from
 * globals the engine and the fakes share: the current and static world, the call list g_calls, the
 * allocation count g_live and the error text in testSinks(). A test therefore clears or samples
 * these before the step it measures, and takes its callbacks out again afterwards.
 */
#include "Engine/veskWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Engine/veskIntersect.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSound.h"
#include "Engine/veskSprite.h"
#include "Engine/veskTemplate.h"
#include "Render/gfxKeyframe.h"
#include "WorldFixture.h"
#include "dgSample.h"

namespace {

using fake::g_calls;
using Strings = std::vector<std::string>;

using veskWorldTest = fake::WorldTest;

bool has(const Strings& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST_F(veskWorldTest, SampleLevelOpensThroughTheTopLevel) {
    // Three slots make the set-up calls checked below predictable: slot 0 becomes the local
    // player, and slots 1 and 2 are freed.
    fake::g_players.numSlots = 3;
    fake::g_console.clear();
    // Both outputs are emptied here so that the timing lines counted at the end come from this
    // opening and not from the fixture's set-up.
    fake::g_log.clear();
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
    tWorld* w = veskWorld_pCurWorld;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->flags, (uint32_t)WORLD_LOADED);
    EXPECT_STREQ(w->fileName, "level1.vxl");
    EXPECT_EQ(w->gravity, 4.0f);
    EXPECT_EQ(w->mipmapDistances[3], 4.0f);
    EXPECT_EQ(w->lodDistances[1], 8.0f);
    EXPECT_EQ(w->gouraudDistance, 2.0f);
    ASSERT_EQ(w->numSectors, 8u);
    EXPECT_EQ(w->numColormaps, 1u);
    EXPECT_NE(w->vertexTransformed, nullptr);

    // Every sector's centre is found in it.
    for (uint32_t i = 0; i < w->numSectors; ++i)
        EXPECT_EQ(veskSector_FindAtPos(w, &w->sectors[i].center), &w->sectors[i]) << i;

    // The normals the file gives are those the vertices give.
    std::vector<tVector3> stored;
    // veskWorld_ComputeSurfaceNormals writes into the same face.normal fields, so the values read
    // from the file have to be copied out first.
    for (uint32_t i = 0; i < w->numSurfaces; ++i) stored.push_back(w->surfaces[i].face.normal);
    veskWorld_ComputeSurfaceNormals(w);
    for (uint32_t i = 0; i < w->numSurfaces; ++i) {
        EXPECT_NEAR(w->surfaces[i].face.normal.x, stored[i].x, 1e-6) << i;
        EXPECT_NEAR(w->surfaces[i].face.normal.y, stored[i].y, 1e-6) << i;
        EXPECT_NEAR(w->surfaces[i].face.normal.z, stored[i].z, 1e-6) << i;
    }

    // Mirrors pair, each adjoin leads to the sector of its mirror, and each
    // sector lists the adjoins of its surfaces in order.
    ASSERT_EQ(w->numAdjoins, 14u);
    // An adjoin's sector is the one it leads to, not the one it lies in: it equals the sector of
    // the mirror's surface and differs from that of its own surface. The mirror relation must be
    // symmetric, so following it twice returns to the start.
    for (uint32_t i = 0; i < w->numAdjoins; ++i) {
        tAdjoin& a = w->adjoins[i];
        EXPECT_EQ(a.mirror->mirror, &a) << i;
        ASSERT_NE(a.surface, nullptr) << i;
        EXPECT_EQ(a.sector, a.mirror->surface->sector) << i;
        EXPECT_NE(a.sector, a.surface->sector) << i;
    }
    // The expected order comes from walking the sector's surfaces by index, the actual one from
    // following the next links. Comparing whole vectors catches a missing, doubled or misplaced
    // adjoin alike.
    for (uint32_t i = 0; i < w->numSectors; ++i) {
        std::vector<tAdjoin*> expected, listed;
        for (uint32_t j = 0; j < w->sectors[i].numSurfaces; ++j)
            if (w->sectors[i].surfaces[j].adjoin)
                expected.push_back(w->sectors[i].surfaces[j].adjoin);
        for (tAdjoin* a = w->sectors[i].adjoins; a; a = a->next) listed.push_back(a);
        EXPECT_EQ(listed, expected) << i;
    }

    // The level shares the static world's materials, which keep bit 15.
    tWorld* st = veskWorld_pStaticWorld;
    ASSERT_NE(st, nullptr);
    // Bricks, noise, grate, and the eight of the models of the level's
    // things (the flare is the static world's, for its spark templates).
    EXPECT_EQ(w->numMaterials, 11u);
    // A material of the level itself has a plain index, here 0, while the floor's material below
    // lies in the static world and carries the extra bit. That bit tells veskMaterial_GetByIndex
    // which world's array to look in.
    EXPECT_EQ(w->materials[0].index, 0);
    const tSurface& floor = w->surfaces[0];
    EXPECT_EQ(floor.face.material, &st->materials[1]);
    EXPECT_EQ(floor.face.material->index, 1 | VESK_STATIC_INDEX);
    EXPECT_EQ(veskMaterial_GetByIndex(1 | VESK_STATIC_INDEX), &st->materials[1]);
    EXPECT_EQ(veskMaterial_GetByIndex(2), &w->materials[2]);

    // The single-player set-up, then begin of play with its autosave.
    EXPECT_EQ(g_calls,
              (Strings{"player.free 1", "player.free 2", "player.local 0", "player.effects",
                       "ai.open", "cog.open", "control.open", "aihearing.open"}));
    // The opening calls are dropped so that the autosave found next can only come from
    // veskMain_BeginPlay.
    g_calls.clear();
    veskMain_BeginPlay();
    EXPECT_TRUE(has(g_calls, "save _VXAUTO_level1.vxs 1"));
    // Every section's parse time went to the developer's log, none to the
    // player's message lines.
    const auto timings = [](const Strings& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& s) {
            return s.find(" seconds to parse section ") != std::string::npos;
        });
    };
    // 17 is also the number of built-in section names listed in the SectionRegistry test, so a
    // section added to the sample level or taken from it changes this count.
    EXPECT_EQ(timings(fake::g_log), 17);
    EXPECT_EQ(timings(fake::g_console), 0);
}

// A checksum callback that is easy to predict: the expected result is the unmixed checksum with
// the same constant applied by exclusive or.
uint32_t mixChecksum(uint32_t value) {
    return value ^ 0x5A5A5A5Au;
}

TEST_F(veskWorldTest, ChecksumFollowsTheVertices) {
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
    uint32_t first = veskWorld_Checksum(veskWorld_pCurWorld, 7);
    // The second argument seeds the sum, so the same world gives another result for 8 than for 7.
    // The comparisons below all keep to 7 for that reason.
    EXPECT_NE(first, veskWorld_Checksum(veskWorld_pCurWorld, 8));
    veskMain_CloseLevel();
    // The level is closed and read again to show that the sum depends on the level's content and
    // not on where its arrays happen to be allocated.
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
    EXPECT_EQ(veskWorld_Checksum(veskWorld_pCurWorld, 7), first);
    veskWorld_SetChecksumCallback(mixChecksum);
    EXPECT_EQ(veskWorld_Checksum(veskWorld_pCurWorld, 7), first ^ 0x5A5A5A5Au);
    // The callback outlives the level, so it must come out before the last comparison, which
    // expects an unmixed sum.
    veskWorld_SetChecksumCallback(nullptr);
    veskMain_CloseLevel();

    dg::VxlFile moved = dg::sampleLevel1();
    // One coordinate of one vertex is moved by a quarter unit, which is enough to change the sum
    // for the same seed.
    moved.vertices[5].z += 0.25f;
    writeLevel("moved.vxl", moved);
    ASSERT_EQ(veskMain_OpenLevel("moved.vxl"), 1);
    EXPECT_NE(veskWorld_Checksum(veskWorld_pCurWorld, 7), first);
}

TEST_F(veskWorldTest, OpenCloseAndFailuresLeaveNothingAllocated) {
    // The baseline is taken after the fixture's set-up, so it includes whatever that holds, such
    // as the static world. Closing a level must return to this number, not to zero.
    int64_t ready = fake::g_live;
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
    veskMain_CloseLevel();
    EXPECT_EQ(fake::g_live, ready);

    dg::VxlFile broken = dg::sampleLevel1();
    // The sample level has a single colormap, so 0 is the only valid index and 3 makes the load
    // fail after part of the file has been read.
    broken.sectors[2].colormap = 3;
    writeLevel("broken.vxl", broken);
    EXPECT_EQ(veskMain_OpenLevel("broken.vxl"), 0);
    // The emptied record stays current until the next open replaces it.
    EXPECT_EQ(fake::g_live, ready + 1);
    // A second failure in a row must still leave one record: the emptied world of the first
    // failure is released when this opening replaces it, otherwise the count would reach ready +
    // 2.
    EXPECT_EQ(veskMain_OpenLevel("broken.vxl"), 0);
    EXPECT_EQ(fake::g_live, ready + 1);
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
    veskMain_CloseLevel();
    EXPECT_EQ(fake::g_live, ready);

    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
    // The static world goes first on purpose, while the open level still has surfaces that use its
    // materials. Closing the level afterwards must cope with that, and the shutdown then brings
    // the count down to zero.
    veskMain_FreeStatic();
    EXPECT_EQ(veskWorld_pStaticWorld, nullptr);
    veskMain_CloseLevel();
    veskMain_Shutdown();
    EXPECT_EQ(fake::g_live, 0);
}

TEST_F(veskWorldTest, FailedOpenRunsNoLevelOpenStep) {
    dg::VxlFile f = dg::sampleLevel1();
    f.header.version = 2;
    writeLevel("broken.vxl", f);
    Strings steps;
    // The trace callback is a plain function pointer, so the lambda cannot capture anything and
    // reaches the local list through this static pointer. The trace is removed before the test
    // ends because the list dies with it.
    static Strings* sink;
    sink = &steps;
    veskMain_SetStepTrace([](const char* order, const char* step, int) {
        sink->push_back(std::string(order) + ":" + step);
    });
    veskMain_state.mode = 0;
    EXPECT_EQ(veskMain_OpenLevel("broken.vxl"), 0);
    // The world is the first step of the opening order. When it fails no later step is traced, no
    // player, AI or cog call is recorded, and the open flag and the mode stay at 0.
    EXPECT_EQ(steps, (Strings{"open:world"}));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(veskMain_levelOpen, 0);
    EXPECT_EQ(veskMain_state.mode, 0);
    EXPECT_NE(testSinks().error.find("Parse problem in file 'vxl\\broken.vxl'."),
              std::string::npos);
    veskMain_SetStepTrace(nullptr);
}

TEST_F(veskWorldTest, StaticWorldSkipsTheArrayChecks) {
    tWorld* st = veskWorld_pStaticWorld;
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->flags, (uint32_t)(WORLD_STATIC | WORLD_LOADED));
    EXPECT_EQ(st->sectors, nullptr);
    ASSERT_EQ(st->numMaterials, 4u); // with the crate model's and the spark templates' flare
    EXPECT_STREQ(st->materials[0].name, "dflt.mat");
    EXPECT_EQ(st->materials[1].index, 1 | VESK_STATIC_INDEX);
    EXPECT_EQ(veskMaterial_GetByIndex(VESK_STATIC_INDEX), &st->materials[0]);
    // Four materials have the indices 0 to 3, so 4 is the first one past the end. The next case,
    // -1, has every bit set, the static one included, and must still give null.
    EXPECT_EQ(veskMaterial_GetByIndex(4 | VESK_STATIC_INDEX), nullptr);
    EXPECT_EQ(veskMaterial_GetByIndex(-1), nullptr);

    // A level without geometry is no static world: it is refused.
    dg::VxlFile bare = dg::sampleStaticWorld();
    // The static world's own description is loaded here as an ordinary level. Having no sectors is
    // accepted only for a world flagged as static.
    EXPECT_EQ(load(bare), nullptr);
    EXPECT_NE(testSinks().error.find("A required geometry section is missing from the level file."),
              std::string::npos);
}

// ---- Broken files ----

std::string cut(const std::string& text, const std::string& from, const std::string& to) {
    // The search for the end starts one character after the beginning, so both marks may start
    // alike. If the end mark is absent, b is npos and substr runs to the end of the text, which
    // the "\x01" case relies on. The start mark must exist, since substr throws on a position of
    // npos.
    size_t a = text.find(from), b = text.find(to, a + 1);
    return text.substr(a, b - a);
}

// One way to spoil the sample level. The edit works on the description before it is written out,
// for errors the description can express; the text function works on the finished text, for
// doubled sections, odd counts and cut files.
struct Broken {
    const char* name;
    std::function<void(dg::VxlFile&)> edit;
    std::function<void(std::string&)> text = nullptr;
};

// The count of the line "<key> <count>" becomes `count`.
void replaceCount(std::string& text, const std::string& key, const std::string& count) {
    // Only the first match is changed, and everything up to the line's end is replaced: with the
    // key "world vertices" and the count "-1", "world vertices 3" becomes "world vertices -1". A
    // missing key fails the test, but the assertion only leaves this helper and not its caller.
    size_t at = text.find(key + " ");
    ASSERT_NE(at, std::string::npos) << key;
    size_t from = at + key.size() + 1, end = text.find('\n', from);
    text.replace(from, end - from, count);
}

TEST_F(veskWorldTest, BrokenFilesAreRefused) {
    auto none = [](dg::VxlFile&) {};
    // The door surface of the hall (sector 0) and its adjoin.
    auto hallDoor = [](dg::VxlFile& f) -> dg::VxlSurface& {
        // The reference returned points into the description, so the cases below change the file
        // through it. An adjoin of -1 means none, which is why the search takes values from 0 up.
        for (dg::VxlSurface& s : f.surfaces)
            if (s.adjoin >= 0) return s;
        return f.surfaces[0];
    };
    const Broken cases[] = {
        {"a copyright byte changed", [](dg::VxlFile& f) { f.copyright[10][5] = 'x'; }},
        {"a copyright line one short", [](dg::VxlFile& f) { f.copyright[3].pop_back(); }},
        {"33 copyright lines", [](dg::VxlFile& f) { f.copyright.pop_back(); }},
        {"no copyright", [](dg::VxlFile& f) { f.withCopyright = false; }},
        {"header version 2", [](dg::VxlFile& f) { f.header.version = 2; }},
        {"header ending after perspective distance",
         [](dg::VxlFile& f) {
             // The normal header is left out and a shortened one takes its place: a second
             // description with its other sections switched off is written with 10 header lines
             // and added as extra text.
             f.withHeader = false;
             dg::VxlFile h;
             h.withCopyright = h.withMaterials = h.withGeometry = false;
             h.header.lines = 10;
             f.extra = dg::vxlText(h);
         }},
        {"25 vertices",
         [](dg::VxlFile& f) {
             // The lists are kept consistent, with 25 texture vertices and 4 x 25 = 100 light
             // values, so the number of vertices is the only thing wrong with the surface.
             dg::VxlSurface& s = f.surfaces[0];
             s.vertices.assign(25, 0);
             s.texVertices.assign(25, 0);
             s.lights.assign(100, 0.5f);
         }},
        {"27 tokens for 3 vertices",
         [](dg::VxlFile& f) {
             dg::VxlSurface& s = f.surfaces[0];
             s.vertices.resize(3);
             s.texVertices.resize(3);
             // Three vertices need 3 x 4 = 12 light values, so 11 leaves the line one token short.
             s.lights.resize(11);
         }},
        {"two ambient values",
         [](dg::VxlFile& f) {
             f.sectors[0].ambient = {0.5f, 0.1f};
         }},
        {"sector vertex past the list",
         [](dg::VxlFile& f) { f.sectors[1].vertices[0] = (int)f.vertices.size(); }},
        {"negative sector vertex", [](dg::VxlFile& f) { f.sectors[1].vertices[2] = -1; }},
        {"colormap past the list", [](dg::VxlFile& f) { f.sectors[1].colormap = 1; }},
        {"negative colormap", [](dg::VxlFile& f) { f.sectors[1].colormap = -1; }},
        {"surface range past the end", [](dg::VxlFile& f) { f.sectors.back().numSurfaces += 1; }},
        {"negative first surface", [](dg::VxlFile& f) { f.sectors[0].firstSurface = -1; }},
        {"mirror past the list",
         [](dg::VxlFile& f) { f.adjoins[2].mirror = (int)f.adjoins.size(); }},
        {"negative mirror", [](dg::VxlFile& f) { f.adjoins[2].mirror = -1; }},
        {"surface adjoin past the list",
         [&](dg::VxlFile& f) { hallDoor(f).adjoin = (int)f.adjoins.size(); }},
        {"surface adjoin -2", [&](dg::VxlFile& f) { hallDoor(f).adjoin = -2; }},
        {"surface vertex past the list",
         [](dg::VxlFile& f) { f.surfaces[2].vertices[1] = (int)f.vertices.size(); }},
        {"kept texture vertex past the list",
         [](dg::VxlFile& f) { f.surfaces[0].texVertices[2] = (int)f.texVertices.size(); }},
        {"material past the list",
         [](dg::VxlFile& f) { f.surfaces[1].material = (int)f.materials.size(); }},
        {"one adjoin on two surfaces",
         [&](dg::VxlFile& f) { f.surfaces[0].adjoin = hallDoor(f).adjoin; }},
        {"an adjoin whose mirror no surface carries",
         [](dg::VxlFile& f) {
             // The size is read before the new entry is added, so the entry holds its own index,
             // 14 in this level. That is within the list, but no surface refers to it.
             f.adjoins.push_back({3, (int)f.adjoins.size(), 0.0f});
         }},
        {"georesource twice", none,
         [](std::string& t) { t += cut(t, "section: georesource", "section: sectors"); }},
        {"sectors twice", none, [](std::string& t) { t += cut(t, "section: sectors", "\x01"); }},
        {"materials twice", none,
         [](std::string& t) { t += cut(t, "section: materials", "section: georesource"); }},
        {"negative vertex count", none,
         [](std::string& t) { replaceCount(t, "world vertices", "-1"); }},
        {"overflowing vertex count", none,
         [](std::string& t) { replaceCount(t, "world vertices", "99999999999"); }},
        {"vertex count beyond the file", none,
         [](std::string& t) { replaceCount(t, "world vertices", "40000"); }},
        {"sector count beyond the file", none,
         [](std::string& t) { replaceCount(t, "world sectors", "400"); }},
        {"colormap name with a folder",
         [](dg::VxlFile& f) { f.colormaps[0] = "..\\cmp\\sample.cmp"; }},
        {"missing colormap", [](dg::VxlFile& f) { f.colormaps[0] = "nothere.cmp"; }},
        {"material name with a folder",
         [](dg::VxlFile& f) { f.materials[0].name = "..\\mat\\bricks.mat"; }},
        {"a materials line past n + 256",
         [](dg::VxlFile& f) {
             // With a declared count of 0 the limit is 0 + 256 lines, and 257 go one past it. The
             // added lines name a material that exists, so the number of lines is what gets
             // refused.
             f.materialCount = 0;
             f.materials.resize(257, dg::VxlMaterial{"dflt.mat"});
         }},
        {"a level file cut short", none, [](std::string& t) { t.resize(t.size() / 2); }},
    };
    int64_t ready = fake::g_live;
    for (const Broken& c : cases) {
        // Without this, the message of the case before would satisfy the search for the error text
        // even if this case reported nothing.
        testSinks().clear();
        dg::VxlFile f = dg::sampleLevel1();
        c.edit(f);
        std::string text = dg::vxlText(f);
        // The text change has to follow vxlText, because it works on the written form. Cases that
        // only edit the description leave it null.
        if (c.text) c.text(text);
        ASSERT_EQ(dg::writeFile(tempPath("vxl/test.vxl"), text), 1);
        tWorld* w = veskWorld_New();
        veskWorld_SetCurrent(w);
        EXPECT_EQ(veskWorld_Load(w, "test.vxl"), 0) << c.name;
        EXPECT_NE(testSinks().error.find("Parse problem in file 'vxl\\test.vxl'."),
                  std::string::npos)
            << c.name;
        // Emptied; only the record is left.
        EXPECT_EQ(w->sectors, nullptr) << c.name;
        EXPECT_EQ(w->surfaces, nullptr) << c.name;
        EXPECT_EQ(w->adjoins, nullptr) << c.name;
        EXPECT_EQ(w->vertices, nullptr) << c.name;
        EXPECT_EQ(w->colormaps, nullptr) << c.name;
        EXPECT_EQ(w->materials, nullptr) << c.name;
        // Each pass creates another world, yet the count stays at ready + 1. This fails both when
        // a refused load leaks an array and when the record of the pass before is not released.
        EXPECT_EQ(fake::g_live, ready + 1) << c.name;
        // The material order list lies outside the world record, so a failed load has to empty it
        // as well or it would keep pointers to freed materials.
        EXPECT_EQ(veskMaterial_GetOrderCount(), 0) << c.name;
    }
    // Names that are no plain names, and files that are not there.
    for (const char* name : {"..\\vxl\\level1.vxl", "nothere.vxl"}) {
        tWorld* w = veskWorld_New();
        veskWorld_SetCurrent(w);
        // level1.vxl does exist in that folder, so the first name is refused for its form and the
        // second because there is no such file.
        EXPECT_EQ(veskWorld_Load(w, name), 0) << name;
    }
    // The unbroken file loads.
    EXPECT_NE(load(dg::sampleLevel1()), nullptr) << testSinks().error;
}

TEST_F(veskWorldTest, SectionRegistry) {
    // The engine's own sections, registered in the order of their table.
    const char* const builtIn[] = {
        "georesource", "copyright", "header",    "sectors",    "models",       "sprites",
        "things",      "templates", "materials", "sounds",     "cogs",         "cogscripts",
        "keyframes",   "animclass", "aiclass",   "soundclass", "archlighting",
    };
    for (int i = 0; i < (int)(sizeof builtIn / sizeof builtIn[0]); ++i)
        EXPECT_EQ(veskWorld_FindSection(builtIn[i]), i) << builtIn[i];
    // Static because the section reader is a plain function pointer and its lambda cannot capture
    // a local. It is set to 0 separately so that a repeated run of the test starts afresh.
    static int calls;
    calls = 0;
    int header = veskWorld_FindSection("header");
    ASSERT_GE(header, 0);
    // Section names are compared without regard to case. Registering a known name swaps the reader
    // in its existing slot, so the index stays the same and no entry is used up.
    EXPECT_EQ(veskWorld_RegisterSection("HEADER",
                                        [](tWorld*, int) {
                                            ++calls;
                                            return 1;
                                        }),
              1);
    EXPECT_EQ(veskWorld_FindSection("Header"), header);

    // An unknown section and its lines are skipped.
    dg::VxlFile f = fake::twoRooms();
    // The first unknown section holds a line that would be a valid vertex count in georesource. It
    // must be passed over as text, and the second unknown section must be passed over in turn.
    f.extra = "section: mystuff\nworld vertices 3\nsection: moreofit\n0: 1 2 3\n";
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(w->gravity, 0.0f); // the replaced reader read nothing

    // Names up to the 32nd entry are taken, the 33rd is refused.
    auto extra = [](int i) { return "extra" + std::to_string(i); };
    // Counts the names accepted until the table is full. If the 17 built-in sections are its only
    // entries, 32 - 17 = 15 fit, extra0 at index 17 up to extra14 at index 31.
    int taken = 0;
    while (veskWorld_RegisterSection(extra(taken).c_str(), [](tWorld*, int) { return 1; })) ++taken;
    EXPECT_GT(taken, 0);
    EXPECT_EQ(veskWorld_FindSection(extra(taken - 1).c_str()), VESKWORLD_MAX_SECTIONS - 1);
    EXPECT_EQ(veskWorld_FindSection(extra(taken).c_str()), -1);
    // Removing one moves the later ones down.
    int second = veskWorld_FindSection(extra(1).c_str());
    // Indices are positions in the table, not lasting handles: after this removal every later
    // section is found one lower, so an index kept from before is stale. Removing the same name
    // again returns 0.
    EXPECT_EQ(veskWorld_UnregisterSection("extra0"), 1);
    EXPECT_EQ(veskWorld_UnregisterSection("extra0"), 0);
    EXPECT_EQ(veskWorld_FindSection(extra(1).c_str()), second - 1);
}

TEST_F(veskWorldTest, ProgressIsReported) {
    static std::vector<float> seen;
    seen.clear();
    veskWorld_SetProgressCallback([](float p) { seen.push_back(p); });
    ASSERT_NE(load(fake::twoRooms()), nullptr);
    veskWorld_SetProgressCallback(nullptr);
    // Materials from 5 to 50 a line at a time, the geometry at 50, the end.
    EXPECT_EQ(seen, (std::vector<float>{5, 14, 23, 32, 41, 50, 50, 50, 100}));
}

TEST_F(veskWorldTest, StampsAndDynamicStateClear) {
    tWorld* w = load(fake::twoRooms());
    ASSERT_NE(w, nullptr);
    w->vertexStamps[3] = 9;
    w->vertexLightStamps[1] = 9;
    w->surfaces[2].frameStamp = 9;
    w->sectors[1].frameStamp = 9;
    w->sectors[1].onWalk = 1;
    veskWorld_ClearStamps(w);
    EXPECT_EQ(w->vertexStamps[3], 0u);
    // So does the visit stamp when it wraps.
    w->vertexStamps[4] = 9;
    // The next stamp after the largest 32-bit value would be 0, which is what cleared stamps hold,
    // so everything would look visited already. The wrap therefore clears all stamps and goes on
    // from 1.
    veskMain_visitStamp = 0xFFFFFFFFu;
    veskMain_NextVisitStamp();
    EXPECT_EQ(veskMain_visitStamp, 1u);
    EXPECT_EQ(w->vertexStamps[4], 0u);
    EXPECT_EQ(w->vertexLightStamps[1], 0u);
    EXPECT_EQ(w->surfaces[2].frameStamp, 0u);
    EXPECT_EQ(w->sectors[1].frameStamp, 0u);
    EXPECT_EQ(w->sectors[1].onWalk, 0);

    w->materials[0].curCel = 1;
    w->sectors[0].tint = {1, 1, 1};
    w->sectors[0].thrust = {0, 0, 2};
    // Loading has already recorded calls of its own, and the check below expects exactly one from
    // the reset.
    g_calls.clear();
    veskWorld_ResetDynamicState(w);
    EXPECT_EQ(w->materials[0].curCel, 0);
    EXPECT_EQ(w->sectors[0].tint.x, 0.0f);
    EXPECT_EQ(w->sectors[0].thrust.z, 0.0f);
    EXPECT_EQ(g_calls, (Strings{"player.effects"}));

    uint32_t bytes[VESKWORLD_STAT_SLOTS], counts[VESKWORLD_STAT_SLOTS];
    veskWorld_GetMemoryStats(w, bytes, counts);
    EXPECT_EQ(counts[1], w->numVertices);
    EXPECT_EQ(counts[3], w->numSurfaces);
    EXPECT_EQ(counts[5], 2u);
    EXPECT_GT(bytes[0], 0u);
    EXPECT_EQ(counts[9], 0u);
}

TEST_F(veskWorldTest, MemoryStatisticsCountSoundsKeyframesPuppetsAndSprites) {
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
    const tWorld* w = veskWorld_pCurWorld;
    uint32_t bytes[VESKWORLD_STAT_SLOTS], counts[VESKWORLD_STAT_SLOTS];
    veskWorld_GetMemoryStats(w, bytes, counts);
    // Sounds: the records, and the samples of those loaded.
    EXPECT_EQ(counts[6], w->numSounds);
    // Holds only as long as no sound has its samples in memory: opening the level creates the
    // records, and the samples come with veskSound_Load below.
    EXPECT_EQ(bytes[6], w->numSounds * sizeof(tSound));
    tSound* hum = veskSound_Load("hum.wav", 1);
    ASSERT_NE(hum, nullptr);
    ASSERT_GT(hum->dataSize, 0u);
    veskWorld_GetMemoryStats(w, bytes, counts);
    EXPECT_EQ(bytes[6], w->numSounds * sizeof(tSound) + hum->dataSize);
    // Keyframes: the records, their nodes and their entries.
    EXPECT_EQ(counts[11], w->numKeyframes);
    // Only a lower bound of one node for each keyframe is checked, since the number of nodes and
    // entries depends on the keyframe files.
    EXPECT_GT(bytes[11], w->numKeyframes * (sizeof(tKeyframe) + sizeof(tKeyframeNode)));
    EXPECT_EQ(counts[12], 1u);
    EXPECT_EQ(bytes[12], sizeof(tPuppetClass));
    // The plate, the bolt and the blast's flare: each its record, its four
    // corners' vertex and texture vertex indices and its four texture
    // vertices.
    ASSERT_EQ(counts[13], 3u);
    // The indices take 4 x 2 x 4 = 32 bytes for each sprite, 96 for the three, on top of the
    // records and the texture vertices.
    EXPECT_EQ(bytes[13], 3 * (sizeof(tSprite) + 4 * (2 * sizeof(int32_t) + sizeof(tVector2))));
    EXPECT_EQ(counts[9], 0u);
    EXPECT_EQ(counts[16], 0u);
}

TEST_F(veskWorldTest, NumbersThatAreNotFiniteFailTheirLine) {
    // Each value is read from a level line: where an unreadable number fails
    // the load, so does "nan" or "inf"; where it fails a word, the word.
    struct Case {
        const char* what;
        std::function<void(dg::VxlFile&)> edit;
    } loadFails[] = {
        {"a vertex", [](dg::VxlFile& f) { f.vertices[3].y = NAN; }},
        {"a texture vertex", [](dg::VxlFile& f) { f.texVertices[0][0] = INFINITY; }},
        {"a sector's centre", [](dg::VxlFile& f) { f.sectors[1].center.z = NAN; }},
        {"a sector's light", [](dg::VxlFile& f) { f.sectors[0].ambient = {INFINITY}; }},
        {"a surface's light", [](dg::VxlFile& f) { f.surfaces[2].lights[1] = NAN; }},
        {"an adjoin's distance", [](dg::VxlFile& f) { f.adjoins[0].distance = -INFINITY; }},
    };
    for (const Case& c : loadFails) {
        // A fresh description for each case, so that one bad number at a time is the only reason
        // to fail.
        dg::VxlFile f = fake::twoRooms();
        c.edit(f);
        EXPECT_EQ(load(f), nullptr) << c.what;
    }
    // A thing line with a coordinate that is no number is skipped, and a
    // word that gives none is refused.
    dg::VxlFile f = fake::twoRooms();
    // The bad words stand between good ones. The template must go on reading after "mass=nan" to
    // reach "mass=2", and the velocity is refused as a whole, so its y stays 0.
    f.templates = {{"ball", "none", "type=ghost move=physics mass=nan vel=(1/inf/0) mass=2", ""}};
    f.thingCapacity = 4;
    dg::VxlThing t;
    t.templ = "ball";
    t.name = "ball";
    t.pos = {1, 1, 1};
    f.things = {t, t};
    // The second thing gets its own slot, so its refused line shows as a slot that stays free
    // beside the filled slot 0.
    f.things[1].index = 1;
    f.things[1].pos = {1, NAN, 1};
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->things[0].type, THING_GHOST);
    EXPECT_EQ(w->things[1].type, THING_FREE);
    const tTemplate* ball = veskTemplate_Find("ball");
    EXPECT_EQ(ball->moveInfo.physics.mass, 2.0f);
    EXPECT_EQ(ball->moveInfo.physics.velocity.y, 0.0f);
    // sscanf's own count stops before the first such number.
    float a = 0, b = 0;
    double d = 0;
    int n = 0;
    EXPECT_EQ(veskWorld_Scan("1 2 3", "%f %d %lf", &a, &n, &d), 3);
    EXPECT_EQ(veskWorld_Scan("1 -inf 3", "%f %f %lf", &a, &b, &d), 1);
    EXPECT_EQ(veskWorld_Scan("(1/2/nan)", "(%f/%*f/%lf)", &a, &d), 1);
    // The word skipped by %*s does not count, and 1e39 is beyond the largest float, about 3.4e38,
    // so it would turn into infinity. That leaves a count of 0, while the empty text below gives
    // -1, like sscanf's end of input.
    EXPECT_EQ(veskWorld_Scan("x 1e39", "%*s %f", &a), 0);
    EXPECT_EQ(veskWorld_Scan("", "%f", &a), -1);
}

TEST_F(veskWorldTest, ALevelCutShortNamesTheSectionAndLine) {
    // Cut halfway through each section with lines of its own: the count
    // or the "end" of the section promises lines the file does not hold.
    const std::string whole = dg::vxlText(dg::sampleLevel1());
    std::vector<size_t> starts;
    for (size_t at = whole.find("section: "); at != std::string::npos;
         at = whole.find("section: ", at + 1))
        starts.push_back(at);
    // The end of the text serves as the start of a section after the last, so that the last one
    // has a midpoint too.
    starts.push_back(whole.size());
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        const size_t at = starts[k];
        // "section: " is 9 characters long and the name runs to the end of its line. With the
        // heading "section: sectors" at offset 100 the line ends at 116, and 116 - 100 - 9 = 7
        // characters are taken.
        const std::string section = whole.substr(at + 9, whole.find('\n', at) - at - 9);
        if (section == "copyright" || section == "header") continue; // fixed lines
        // Read by the AI, which these tests leave out.
        if (section == "aiclass") continue;
        // The cut falls midway between this heading and the next: for headings at 100 and 300 the
        // first 200 characters are kept. The sections before stay whole, so the error has to name
        // this one.
        const std::string text = whole.substr(0, (at + starts[k + 1]) / 2);
        // Line numbers start at 1, so the heading's line is the number of line breaks before it
        // plus one. The message must give the line where the section begins, not the one where the
        // file ends.
        const long line = std::count(whole.begin(), whole.begin() + (long)at, '\n') + 1;
        testSinks().clear();
        ASSERT_EQ(dg::writeFile(tempPath("vxl/cut.vxl"), text), 1);
        tWorld* w = veskWorld_New();
        veskWorld_SetCurrent(w);
        EXPECT_EQ(veskWorld_Load(w, "cut.vxl"), 0) << section;
        const std::string named =
            "Section '" + section + "' from line " + std::to_string(line) + " is cut short";
        EXPECT_NE(testSinks().error.find(named), std::string::npos)
            << section << ": " << testSinks().error;
    }
    // Whole, it loads: its last section ends with its "end".
    EXPECT_NE(load(dg::sampleLevel1()), nullptr) << testSinks().error;
}

} // namespace
