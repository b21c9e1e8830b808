// Saved games of the sample level: a game saved mid-level loads back as it
// was, into the open level and with none open, and a failed save keeps the
// one before.
#include <algorithm>
#include <filesystem>
#include <map>

#include "Ai/veskCogVerbsAI.h"
#include "Engine/veskCamera.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskRender.h"
#include "Engine/veskStrings.h"
#include "Gameplay/veskConsole.h"
#include "Render/gfxKeyframe.h"
#include "SaveFixture.h"
#include "dgBytes.h"
#include "dgSave.h"

namespace {

using play::Bytes;
using play::readAll;
using play::SaveTest;

// The record at each offset of a save, for a message that names the first
// difference.
std::string recordAt(const Bytes& b, size_t at) {
    size_t pos = VESKSAVE_HEADER_SIZE + VESKSAVE_LEVEL_NAME + 4 + VESKSAVE_ENGINE_STATE;
    if (at < pos) return "the head, byte " + std::to_string(at);
    while (pos + 12 <= b.size()) {
        const uint32_t tag = stdBinReader_Le32(&b[pos]);
        const uint32_t id = stdBinReader_Le16(&b[pos + 4]);
        const uint32_t len = stdBinReader_Le32(&b[pos + 8]);
        if (at < pos + 12 + len) {
            char text[96];
            snprintf(text, sizeof text, "record %08x id %u, byte %zu of its data", tag, id,
                     at - pos - 12);
            return text;
        }
        pos += 12 + len;
    }
    return "past the records";
}

// The differences the format forces, taken out of a copy: a loaded palette
// effects record marks the effects for a rebuild, so its four change flags
// come back set. Everything else, the AI blocks' numbering too, comes back
// as it was saved.
Bytes blankForced(const Bytes& in) {
    const size_t head = VESKSAVE_HEADER_SIZE + VESKSAVE_LEVEL_NAME + 4 + VESKSAVE_ENGINE_STATE;
    if (in.size() < head) return in;
    Bytes out(in.begin(), in.begin() + (long)head);
    size_t pos = head;
    while (pos + 12 <= in.size()) {
        const uint32_t tag = stdBinReader_Le32(&in[pos]);
        const uint32_t len = stdBinReader_Le32(&in[pos + 8]);
        if (pos + 12 + len > in.size()) break;
        Bytes r(in.begin() + (long)pos, in.begin() + (long)(pos + 12 + len));
        if (tag == veskSave_Tag(SAVEGROUP_PALEFFECTS, 0) && len >= 6)
            for (int i = 2; i < 6; ++i) r[12 + i] = 0;
        if (tag == veskSave_Tag(SAVEGROUP_SOUNDS, 0) && len >= 4) r[14] &= ~0x2;
        out.insert(out.end(), r.begin(), r.end());
        pos += 12 + len;
    }
    out.insert(out.end(), in.begin() + (long)pos, in.end());
    return out;
}

std::string firstDifference(const Bytes& x, const Bytes& y) {
    const Bytes a = blankForced(x), b = blankForced(y);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return "differ at " + recordAt(a, i) + " (" + std::to_string(a[i]) + " and " +
                   std::to_string(b[i]) + ")";
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return "";
}

// Records of a save by group, and the things' types.
struct Contents {
    std::map<uint32_t, int> groups;
    std::map<int, int> thingTypes;
    std::vector<uint32_t> aiModes;
};

Contents contents(const Bytes& b) {
    Contents c;
    size_t pos = VESKSAVE_HEADER_SIZE + VESKSAVE_LEVEL_NAME + 4 + VESKSAVE_ENGINE_STATE;
    while (pos + 12 <= b.size()) {
        const uint32_t tag = stdBinReader_Le32(&b[pos]);
        const uint32_t id = stdBinReader_Le16(&b[pos + 4]);
        const uint32_t len = stdBinReader_Le32(&b[pos + 8]);
        ++c.groups[(tag >> 16) & 0xFF];
        if (id == NETMSG_THINGFULL && len >= 4) ++c.thingTypes[stdBinReader_Le16(&b[pos + 14])];
        if (id == NETMSG_AISTATE && len >= 8) c.aiModes.push_back(stdBinReader_Le32(&b[pos + 16]));
        pos += 12 + len;
    }
    return c;
}

// Saved as A, loaded into the open level and saved at once as B; loaded with
// no level open and saved as C: all three alike. The world checksum covers
// too little, so the files are compared whole.
TEST_F(SaveTest, RoundTripIsExact) {
    play();
    const Bytes a = save("a.vxs");
    ASSERT_GT(a.size(), (size_t)VESKSAVE_HEADER_SIZE);
    // The save holds the moment: the bolt in flight, an enemy awake, the
    // light's fade, the timer, the hum, the colour effect and the cameras.
    Contents held = contents(a);
    EXPECT_EQ(held.thingTypes.count(THING_WEAPON), 1u);
    EXPECT_TRUE(std::any_of(held.aiModes.begin(), held.aiModes.end(),
                            [](uint32_t m) { return m != AI_MODE_NEW; }));
    for (uint32_t g :
         {SAVEGROUP_THINGS, SAVEGROUP_AI, SAVEGROUP_LEVEL_COGS, SAVEGROUP_SURFACES,
          SAVEGROUP_SECTORS, SAVEGROUP_BINS, SAVEGROUP_ANIMATIONS, SAVEGROUP_TIMERS,
          SAVEGROUP_PALEFFECTS, SAVEGROUP_CAMERAS, SAVEGROUP_SOUNDS, SAVEGROUP_GLOBALS})
        EXPECT_GT(held.groups[g], 0) << "group " << g;
    // The game goes on from the saved moment ...
    frames(20, {DIK_S});
    const tVector3 went = veskPlayer_GetLocalThing()->pos;

    ASSERT_EQ(load("a.vxs"), 1) << testSinks().error;
    EXPECT_EQ(veskMain_levelOpen, 1);
    const Bytes b = save("b.vxs");
    EXPECT_EQ(firstDifference(a, b), "");
    // ... and goes on the same way from the loaded one.
    frames(20, {DIK_S});
    const tVector3 again = veskPlayer_GetLocalThing()->pos;
    EXPECT_FLOAT_EQ(again.x, went.x);
    EXPECT_FLOAT_EQ(again.y, went.y);
    EXPECT_FLOAT_EQ(again.z, went.z);

    veskMain_CloseLevel();
    ASSERT_EQ(load("a.vxs"), 1) << testSinks().error;
    const Bytes c = save("c.vxs");
    EXPECT_EQ(firstDifference(a, c), "");
}

// What the engine keeps outside the world is loaded into an engine that
// never had it: the local player's current weapon, item and power, the
// infrared view and the alignment priorities.
TEST_F(SaveTest, AFreshEngineTakesTheEngineWideValues) {
    frames(10, {DIK_W});
    tPlayerInfo* local = veskPlayer_pLocal;
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(local->curWeapon, kBolterBin);
    local->curItem = 41;
    local->curPower = 23;
    veskRender_EnableIR(0.75f, 0.25f);
    tAlignmentPriority list[COGVERBSAI_PRIORITIES] = {};
    list[2] = {1, -1.0f, 5};
    list[7] = {1, 0.5f, 9};
    ASSERT_EQ(veskCogVerbsAI_SetPriorities(list, COGVERBSAI_PRIORITIES), 1);
    ASSERT_FLOAT_EQ(veskAI_alignmentPriority, 0.5f);
    save("fresh.vxs");

    // A new program: no level, no local slot, none of those values.
    veskMain_CloseLevel();
    for (tPlayerInfo& p : veskPlayer_aSlots) p.curItem = p.curWeapon = p.curPower = -1;
    veskRender_DisableIR();
    veskCogVerbsAI_ClearPriorities();
    veskAI_SetAlignmentPriority(1.0f);
    ASSERT_EQ(veskPlayer_pLocal, nullptr);

    ASSERT_EQ(load("fresh.vxs"), 1) << testSinks().error;
    ASSERT_NE(veskPlayer_pLocal, nullptr);
    EXPECT_EQ(veskPlayer_pLocal->curWeapon, kBolterBin);
    EXPECT_EQ(veskPlayer_pLocal->curItem, 41);
    EXPECT_EQ(veskPlayer_pLocal->curPower, 23);
    float world = 0, things = 0;
    EXPECT_EQ(veskRender_GetIR(&world, &things), 1);
    EXPECT_FLOAT_EQ(world, 0.75f);
    EXPECT_FLOAT_EQ(things, 0.25f);
    tAlignmentPriority got = {};
    ASSERT_EQ(veskCogVerbsAI_GetPriority(7, &got), 1);
    EXPECT_EQ(got.used, 1);
    EXPECT_FLOAT_EQ(got.alignment, 0.5f);
    EXPECT_EQ(got.priority, 9);
    EXPECT_FLOAT_EQ(veskAI_alignmentPriority, 0.5f);
    // And the drawn weapon fires.
    frames(30, {DIK_LCONTROL});
    bool bolt = false;
    for (int32_t i = 0; i <= veskWorld_pCurWorld->lastThing; ++i)
        bolt |= veskWorld_pCurWorld->things[i].type == THING_WEAPON;
    EXPECT_TRUE(bolt);
    veskCogVerbsAI_ClearPriorities();
    veskRender_DisableIR();
}

// Per thing: its baked light, and for a thing with a puppet the keyframes
// its four tracks play ("" none).
struct Looks {
    std::map<int, int32_t> archLight;
    std::map<int, std::vector<std::string>> tracks;
};
Looks looks() {
    Looks l;
    const tWorld* w = veskWorld_pCurWorld;
    for (int32_t i = 0; i <= w->lastThing; ++i) {
        const tThing& t = w->things[i];
        if (t.type == THING_FREE) continue;
        l.archLight[i] = t.archLight;
        if (!t.render.puppet || !t.puppet) continue;
        for (const tPuppetTrack& k : t.render.puppet->tracks)
            l.tracks[i].push_back(k.flags && k.keyframe ? k.keyframe->name : "");
    }
    return l;
}

// What a save does not hold comes back with the load: a level thing's baked
// light, from its level line, and the puppets' own state beside their
// tracks, so that the next frames play the tracks the saved game would
// have played and no second copy of one. The level has run for a minute:
// actors that last moved at its start would fidget, those that moved in
// play not yet.
TEST_F(SaveTest, ALoadedGameGoesOnWithItsLightAndTracks) {
    veskTime_SetTotal(veskTime_gameMs + 60000);
    play();
    const Looks saved = looks();
    ASSERT_TRUE(std::any_of(saved.archLight.begin(), saved.archLight.end(),
                            [](const auto& a) { return a.second >= 0; }));
    ASSERT_FALSE(saved.tracks.empty());
    save("a.vxs");
    frames(2, {DIK_W});
    const Looks went = looks();

    ASSERT_EQ(load("a.vxs"), 1) << testSinks().error;
    EXPECT_EQ(looks().archLight, saved.archLight);
    EXPECT_EQ(looks().tracks, saved.tracks);
    frames(2, {DIK_W});
    EXPECT_EQ(looks().tracks, went.tracks);

    veskMain_CloseLevel();
    ASSERT_EQ(load("a.vxs"), 1) << testSinks().error;
    EXPECT_EQ(looks().archLight, saved.archLight);
    EXPECT_EQ(looks().tracks, saved.tracks);
}

// What the console showed.
std::vector<std::u16string> g_shown;
void show(const char16_t* text) {
    g_shown.push_back(text);
}
bool shown(const char* key) {
    const char16_t* text = veskStrings_Get(key);
    return std::find(g_shown.begin(), g_shown.end(), std::u16string(text)) != g_shown.end();
}

// A host file writer that fails once `g_writeLimit` bytes were written.
size_t g_written, g_writeLimit;
size_t (*g_realWrite)(stdFile_t, const void*, size_t);
size_t failingWrite(stdFile_t f, const void* p, size_t n) {
    if (g_written + n > g_writeLimit) {
        const size_t part = g_writeLimit - g_written;
        g_written = g_writeLimit;
        return part ? g_realWrite(f, p, part) : 0;
    }
    g_written += n;
    return g_realWrite(f, p, n);
}

// Writes that fail after k bytes, in the header, the level block and the
// records: each save fails, says so, keeps the old file (which still loads)
// and leaves no temporary file. The announced save that works says so only
// once the file is in place.
TEST_F(SaveTest, FailedSaveKeepsTheOldOne) {
    g_shown.clear();
    veskConsole_SetHooks(nullptr, show);
    frames(30, {DIK_W});
    ASSERT_EQ(veskSave_Save("keep.vxs", 1, 1, u"kept"), 1);
    veskSave_Tick();
    EXPECT_TRUE(shown("GAME_SAVED"));
    const std::string path = tempPath("player/Player/keep.vxs");
    const Bytes old = readAll(path);
    ASSERT_GT(old.size(), 2000u);
    frames(30, {DIK_W});

    g_realWrite = hs->fileWrite;
    for (size_t k : {(size_t)0, (size_t)100, (size_t)VESKSAVE_HEADER_SIZE + 10,
                     (size_t)VESKSAVE_HEADER_SIZE + 60, old.size() / 2, old.size() - 3}) {
        SCOPED_TRACE("fails after " + std::to_string(k) + " bytes");
        g_shown.clear();
        g_written = 0, g_writeLimit = k;
        hs->fileWrite = failingWrite;
        ASSERT_EQ(veskSave_Save("keep.vxs", 1, k % 2, u"lost"), 1);
        veskSave_SetSavedNotice(u"quick saved");
        veskSave_Tick();
        hs->fileWrite = g_realWrite;
        EXPECT_TRUE(shown("GAME_NOT_SAVED"));
        EXPECT_FALSE(shown("GAME_SAVED"));
        EXPECT_EQ(std::count(g_shown.begin(), g_shown.end(), u"quick saved"), 0);
        EXPECT_NE(testSinks().error.find("not saved"), std::string::npos);
        EXPECT_TRUE(readAll(path) == old);
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        EXPECT_EQ(std::u16string(veskSave_GetLastTitledDescription()), u"kept");
    }
    // A quick save's notice comes once, when its file is in place; the next
    // save without one says nothing.
    g_shown.clear();
    ASSERT_EQ(veskSave_Save("quick.vxs", 1, 0, nullptr), 1);
    veskSave_SetSavedNotice(u"quick saved");
    EXPECT_TRUE(g_shown.empty());
    veskSave_Tick();
    ASSERT_EQ(veskSave_Save("quick.vxs", 1, 0, nullptr), 1);
    veskSave_Tick();
    EXPECT_EQ(g_shown, std::vector<std::u16string>{u"quick saved"});
    char game[VESKSAVE_PATH_SIZE];
    ASSERT_EQ(veskSave_GetPath(game, sizeof game, "keep.vxs"), 1);
    EXPECT_EQ(veskSave_LoadFile(game), 1) << testSinks().error;
    veskConsole_SetHooks(nullptr, nullptr);
}

// A save that cannot carry what it is asked to (a record past 2048 bytes)
// fails the same way.
TEST_F(SaveTest, RecordTooLargeFailsTheSave) {
    ASSERT_EQ(veskSave_Save("big.vxs", 1, 0, nullptr), 1);
    veskSave_Tick();
    const Bytes before = readAll(tempPath("player/Player/big.vxs"));
    ASSERT_FALSE(before.empty());
    // A path thing with more frames than a record holds.
    tThing* door = named("door1");
    ASSERT_NE(door, nullptr);
    tPathInfo& p = door->moveInfo.path;
    const uint32_t keep = p.numFrames;
    tPathFrame* frames = p.frames;
    std::vector<tPathFrame> many(100);
    p.frames = many.data();
    p.numFrames = 100;
    ASSERT_EQ(veskSave_Save("big.vxs", 1, 0, nullptr), 1);
    veskSave_Tick();
    p.frames = frames;
    p.numFrames = keep;
    EXPECT_NE(testSinks().error.find("does not fit"), std::string::npos);
    EXPECT_TRUE(readAll(tempPath("player/Player/big.vxs")) == before);
}

// Damaged saves loaded in play, as the Load screen asks for them: a header
// that cannot be read is refused at once; a file that fails further on
// puts the running game back. Either way the game plays on as it was and
// the player is told why.
TEST_F(SaveTest, ADamagedSaveLoadedInPlayKeepsTheGame) {
    g_shown.clear();
    veskConsole_SetHooks(nullptr, show);
    play();
    const Bytes good = save("good.vxs");
    const size_t first = VESKSAVE_HEADER_SIZE + VESKSAVE_LEVEL_NAME + 4 + VESKSAVE_ENGINE_STATE;
    ASSERT_GT(good.size(), first + 12);
    frames(10, {DIK_W});
    const Bytes before = save("before.vxs");
    auto cut = [&](double part) {
        return Bytes(good.begin(), good.begin() + (long)(good.size() * part));
    };
    auto changed = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool headerRefused;
    };
    const Case cases[] = {
        {"cut at 10 %", cut(0.10), false},
        {"cut at 50 %", cut(0.50), false},
        {"cut at 99 %", cut(0.99), false},
        {"cut in the header", cut(0.5 * VESKSAVE_HEADER_SIZE / (double)good.size()), true},
        {"another version", changed(1, 0x99), true},
        {"the first tag out of range", changed(first + 3, 0xFB), false},
        {"a record's length too large", changed(first + 11, 0x40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_shown.clear();
        std::ofstream(tempPath("player/Player/bad.vxs"), std::ios::binary)
            .write((const char*)c.bytes.data(), (std::streamsize)c.bytes.size());
        // A small save is cut inside its header at 10 %.
        const bool headerRefused = c.headerRefused || c.bytes.size() < VESKSAVE_HEADER_SIZE;
        EXPECT_EQ(veskSave_Load("bad.vxs", 0, 1), headerRefused ? 0 : 1);
        veskSave_Tick();
        EXPECT_EQ(veskMain_levelOpen, 1);
        EXPECT_STRNE(veskSave_GetLoadFailure(), "");
        if (!headerRefused) EXPECT_TRUE(shown("GAME_NOT_LOADED"));
        EXPECT_EQ(veskSave_GetLastName(), std::string("before.vxs"));
        EXPECT_FALSE(std::filesystem::exists(tempPath("player/Player/_restore.tmp")));
        EXPECT_EQ(firstDifference(before, save("before.vxs")), "");
    }
    // The game goes on: the player still walks, back from the door it
    // walked up to.
    const tVector3 was = veskPlayer_GetLocalThing()->pos;
    frames(20, {DIK_S});
    EXPECT_NE(veskPlayer_GetLocalThing()->pos.x + veskPlayer_GetLocalThing()->pos.y, was.x + was.y);
    veskConsole_SetHooks(nullptr, nullptr);
}

// Refusals: a multiplayer game, a dead player, an existing file without
// overwrite.
TEST_F(SaveTest, Refusals) {
    ASSERT_EQ(veskSave_Save("r.vxs", 1, 0, nullptr), 1);
    veskSave_Tick();
    EXPECT_EQ(veskSave_Save("r.vxs", 0, 0, nullptr), 0);
    EXPECT_EQ(veskSave_Save("../r.vxs", 1, 0, nullptr), 0);
    veskMain_state.submodeFlags |= ENGINE_SUBMODE_MULTIPLAYER;
    EXPECT_EQ(veskSave_Save("m.vxs", 1, 0, nullptr), 0);
    veskMain_state.submodeFlags &= ~ENGINE_SUBMODE_MULTIPLAYER;
    player->flags |= THINGF_DEAD;
    EXPECT_EQ(veskSave_Save("d.vxs", 1, 0, nullptr), 0);
    player->flags &= ~THINGF_DEAD;
}

// The header names the world's episode beside its level, as the save screen
// lists it.
TEST_F(SaveTest, TheHeaderNamesTheEpisodeAndLevel) {
    snprintf(veskWorld_pCurWorld->title, sizeof veskWorld_pCurWorld->title, "sample");
    const Bytes b = save("e.vxs");
    tSaveHeader h;
    ASSERT_EQ(veskSave_ReadHeader(b.data(), b.size(), &h), 1);
    EXPECT_STREQ(h.episode, "sample");
    EXPECT_STRCASEEQ(h.level, veskWorld_pCurWorld->fileName);
}

// Saves made by the project's writer: one that ends after the engine state
// loads as the level with no things; each broken one fails with a message
// and leaves no level open.
// A save without the cameras' record, loaded after its level was closed
// (the menus' load after a failed one): no camera names a thing of the
// closed level.
TEST_F(SaveTest, ASaveWithoutCamerasAfterTheLevelClosed) {
    play();
    veskCamera_aSlots[2].primaryFocus = veskPlayer_GetLocalThing();
    ASSERT_EQ(veskCamera_MakeCurrent(&veskCamera_aSlots[2]), 1);
    veskMain_CloseLevel();
    dg::SaveFile empty;
    ASSERT_EQ(dg::writeFile(tempPath("player/Player/nocams.vxs"), dg::saveBytes(empty)), 1);
    char path[VESKSAVE_PATH_SIZE];
    veskSave_GetPath(path, sizeof path, "nocams.vxs");
    ASSERT_EQ(veskSave_LoadFile(path), 1) << testSinks().error;
    for (const tCameraSlot& slot : veskCamera_aSlots) {
        EXPECT_EQ(slot.primaryFocus, nullptr);
        EXPECT_EQ(slot.secondaryFocus, nullptr);
    }
}

TEST_F(SaveTest, BrokenSaves) {
    const dg::SaveRecord sector0{dg::saveTag(0x08, 0), 18, 0,
                                 dg::netSector({.index = 0, .ambient = 0.5f})};
    auto good = [&] {
        dg::SaveFile f;
        f.records = {sector0};
        return f;
    };
    auto write = [&](const std::string& bytes) {
        EXPECT_EQ(dg::writeFile(tempPath("player/Player/t.vxs"), bytes), 1);
        char path[VESKSAVE_PATH_SIZE];
        veskSave_GetPath(path, sizeof path, "t.vxs");
        return std::string(path);
    };

    {
        dg::SaveFile empty;
        ASSERT_EQ(veskSave_LoadFile(write(dg::saveBytes(empty)).c_str()), 1) << testSinks().error;
        const tWorld* w = veskWorld_pCurWorld;
        for (int32_t i = 0; i <= w->lastThing; ++i) EXPECT_EQ(w->things[i].type, THING_FREE);
        ASSERT_EQ(veskSave_LoadFile(write(dg::saveBytes(good())).c_str()), 1) << testSinks().error;
        EXPECT_FLOAT_EQ(w->sectors[0].ambientLight, 0.5f);
    }

    struct Case {
        const char* what;
        std::string bytes;
    };
    auto with = [&](auto change) {
        dg::SaveFile f = good();
        change(f);
        return dg::saveBytes(f);
    };
    const std::string whole = dg::saveBytes(good());
    const size_t head = VESKSAVE_HEADER_SIZE;
    const Case cases[] = {
        {"cut in the header", whole.substr(0, 100)},
        {"cut in the engine state", whole.substr(0, head + 40)},
        {"a record cut in its head", whole + std::string("\x00\x00\x08\xfa\x12", 5)},
        {"a record cut in its data", whole.substr(0, whole.size() - 3)},
        {"another version", with([](auto& f) { f.version = 2005; })},
        {"a header level without an end", with([](auto& f) { f.level = std::string(40, 'l'); })},
        {"a description without an end",
         with([](auto& f) { f.description = std::u16string(256, u'd'); })},
        {"a level name without an end",
         with([](auto& f) { f.levelName = dg::saveField32("level1.vxl"); })},
        {"a level name with a folder", with([](auto& f) { f.levelName = "..\\level1.vxl"; })},
        {"a level that does not open", with([](auto& f) { f.levelName = "nosuch.vxl"; })},
        {"difficulty 3", with([](auto& f) { f.engine[4] = 3; })},
        {"a multiplayer game", with([](auto& f) { f.engine[1] = 0x1; })},
        {"a first tag just below the range",
         with([&](auto& f) { f.records[0].tag = 0xF9FFFFFFu; })},
        {"a last tag just above the range", with([&](auto& f) {
             f.records.push_back({0xFB000000u, 18, 0, dg::netSector({.index = 0})});
         })},
        {"tags going down", with([&](auto& f) {
             f.records.push_back({dg::saveTag(0x07, 0), 14, 0, dg::netSurface({})});
         })},
        {"a record over 2048 bytes", with([&](auto& f) {
             f.records.push_back({dg::saveTag(0x0F, 0), 31, 0, std::string(2049, '\0')});
         })},
        {"a network message", with([&](auto& f) {
             f.records.push_back({dg::saveTag(0x0F, 0), 8, 0, dg::netCogMessage({})});
         })},
        {"a record its handler refuses",
         with([&](auto& f) { f.records[0].data = dg::netSector({.index = 999}); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testSinks().error.clear();
        EXPECT_EQ(veskSave_LoadFile(write(c.bytes).c_str()), 0);
        EXPECT_EQ(veskMain_levelOpen, 0);
        EXPECT_NE(testSinks().error.find("not loaded"), std::string::npos) << testSinks().error;
    }
}

// The game layer's block reader answers for its block: 0 fails the load.
TEST_F(SaveTest, BlockReaderRefusal) {
    static std::string seen;
    veskSave_SetHooks(
        nullptr, nullptr, nullptr,
        [](stdFile_t f) { return stdPlatform_pHS->fileWrite(f, "GAME", 4) == 4 ? 1 : 0; },
        [](stdFile_t f) {
            char b[4];
            const bool ok = stdPlatform_pHS->fileRead(f, b, 4) == 4;
            seen.assign(b, ok ? 4 : 0);
            return ok && seen == "GAME" ? 1 : 0;
        });
    ASSERT_EQ(veskSave_Save("h.vxs", 1, 0, nullptr), 1);
    veskSave_Tick();
    char path[VESKSAVE_PATH_SIZE];
    veskSave_GetPath(path, sizeof path, "h.vxs");
    EXPECT_EQ(veskSave_LoadFile(path), 1) << testSinks().error;
    EXPECT_EQ(seen, "GAME");
    // A file whose block is not the game's.
    dg::SaveFile other;
    other.block = "JUNK";
    ASSERT_EQ(dg::writeFile(tempPath("player/Player/h.vxs"), dg::saveBytes(other)), 1);
    EXPECT_EQ(veskSave_LoadFile(path), 0);
    EXPECT_EQ(veskMain_levelOpen, 0);
    veskSave_SetHooks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace
