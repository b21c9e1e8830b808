#include "Gameplay/veskCommands.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Ai/veskAI.h"
#include "Cog/veskCog.h"
#include "Engine/veskEvent.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskRender.h"
#include "Engine/veskStrings.h"
#include "Engine/veskSurface.h"
#include "Engine/veskWorld.h"
#include "GameplayFixture.h"
#include "General/stdMemory.h"
#include "General/stdString.h"
#include "Platform/stdComm.h"
#include "Render/gfxKeyframe.h"
#include "SampleGameplay.h"
#include "dgBytes.h"
#include "dgUni.h"

namespace {

using play::g_messages;
using Lines = std::vector<std::string>;

Lines g_printed; // plain and wide output in order
Lines g_net;     // what the multiplayer rules were asked to do
uint32_t g_tickRate;

void plain(const char* text) {
    g_printed.push_back(text);
}
void wide(const char16_t* text) {
    char line[256];
    stdString_WideToChar(line, text, (int)sizeof line);
    g_printed.push_back(line);
}

// The rules' entries, recording.
tCommandsMulti recordingMulti() {
    tCommandsMulti m;
    m.sendPing = [](uint32_t id) { g_net.push_back("ping " + std::to_string(id)); };
    m.sendChat = [](const char* text, int to, int from) {
        g_net.push_back("chat '" + std::string(text) + "' " + std::to_string(to) + " " +
                        std::to_string(from));
    };
    m.sendLeave = [](uint32_t id) { g_net.push_back("leave " + std::to_string(id)); };
    m.tickRate = &g_tickRate;
    return m;
}

// The console started with both hooks, developer mode on.
void startConsole() {
    veskMain_state.debugModeFlags |= ENGINE_DEBUG_DEVELOPER;
    ASSERT_EQ(veskConsole_Startup(64), 1);
    veskConsole_SetHooks(plain, wide);
    g_printed.clear();
}

// The handler's answer to a typed line (lower case, as the console hands
// it), and what it printed.
int run(const std::string& line, Lines* printed = nullptr) {
    g_printed.clear();
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    tConsoleCmd* entry = veskConsole_FindCommand(word.c_str());
    EXPECT_NE(entry, nullptr) << word;
    if (!entry) return -1;
    const int result = entry->handler(entry, space == std::string::npos ? nullptr : rest.c_str());
    if (printed) *printed = g_printed;
    return result;
}

Lines printedBy(const std::string& line) {
    Lines out;
    run(line, &out);
    return out;
}

// The commands without a level: a stand-in world holds just the player
// thing; the script system and the network rules record what they are told.
class veskCommandsTest : public play::PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        g_net.clear();
        g_tickRate = 180;
        const tCommandsMulti m = recordingMulti();
        veskCommands_SetMulti(&m);
        startConsole();
    }
    void TearDown() override {
        veskWorld_pCurWorld = nullptr;
        veskCommands_SetMulti(nullptr);
        veskRender_SetFlags(0);
        veskConsole_Shutdown();
        veskMain_state.debugModeFlags = 0;
        PlayersTest::TearDown();
    }
    // The player thing of slot 0 in the stand-in world.
    tThing* worldWithPlayer() {
        tThing* p = makePlayer(0);
        world_.playerThing = p;
        veskWorld_pCurWorld = &world_;
        return p;
    }
    static void slot(int i, const char16_t* name, uint32_t id) {
        tPlayerInfo& p = veskPlayer_aSlots[i];
        stdString_WideCopy(p.name, VESKPLAYER_NAME_SIZE, name);
        p.netId = id;
        p.flags = PLAYERSLOT_ACTIVE | PLAYERSLOT_ID_KNOWN;
        if (veskPlayer_values.numSlots <= i) veskPlayer_values.numSlots = i + 1;
    }
    tWorld world_{};
};

// Eight commands always, the developer's twenty-two after them in their
// order; the toggles carry the argument that picks their flag, and the
// script and AI listings are the handlers of those layers.
TEST_F(veskCommandsTest, RegistersInOrder) {
    const Lines always = {"players", "coords", "trackshots", "ping",
                          "kick",    "boot",   "tick",       "session"};
    const Lines developer = {"help",     "disableai", "notarget",  "outline",    "disablepuppet",
                             "cogtrace", "coglist",   "cogstatus", "noaishots",  "aistatus",
                             "ailist",   "fly",       "mem",       "dynamicmem", "memdump",
                             "invul",    "cogpause",  "matlist",   "warp",       "activate",
                             "slowmo",   "jump"};
    Lines all = always;
    all.insert(all.end(), developer.begin(), developer.end());
    int count = 0;
    tConsoleCmd* table = veskConsole_GetCommands(&count);
    Lines names;
    for (int i = 0; i < count; ++i) names.push_back(table[i].name);
    EXPECT_EQ(names, all);

    const std::pair<const char*, int> toggles[] = {
        {"trackshots", 3},    {"disableai", 0}, {"notarget", 6}, {"outline", 1},
        {"disablepuppet", 2}, {"noaishots", 4}, {"invul", 5},    {"slowmo", 7}};
    for (const auto& [name, argument] : toggles) {
        const tConsoleCmd* c = veskConsole_FindCommand(name);
        EXPECT_EQ(c->handler, veskCommands_ToggleFlag) << name;
        EXPECT_EQ(c->argument, argument) << name;
    }
    EXPECT_EQ(veskConsole_FindCommand("aistatus")->handler, veskAI_StatusCommand);
    EXPECT_EQ(veskConsole_FindCommand("ailist")->handler, veskAI_ListCommand);

    veskConsole_Shutdown();
    veskMain_state.debugModeFlags = 0;
    ASSERT_EQ(veskConsole_Startup(64), 1);
    veskConsole_GetCommands(&count);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(veskConsole_FindCommand("jump"), nullptr);
}

// The slot count, then every slot below it with its name, flags and id.
TEST_F(veskCommandsTest, PlayersListsTheSlots) {
    slot(0, u"Host", 0x10);
    slot(2, u"Kyle", 0x2a);
    EXPECT_EQ(
        printedBy("players"),
        (Lines{"Maxplayers = 3", "Player 0:  Name: Host  Flags: 5  ID: 10",
               "Player 1:  Name:   Flags: 0  ID: 0", "Player 2:  Name: Kyle  Flags: 5  ID: 2a"}));
}

// "on" and "1" set the flag, "off" and "0" clear it, anything else leaves
// it; the state is reported through the engine's strings either way.
TEST_F(veskCommandsTest, TogglesSetClearAndReport) {
    uint32_t& debug = veskMain_state.debugModeFlags;
    struct Case {
        const char* line;
        uint32_t bit; // of the debug mode word
        bool after;
        const char* report;
    } cases[] = {
        {"disableai", 0x1, false, "disableai is off."},
        {"disableai on", 0x1, true, "disableai is on."},
        {"disableai maybe", 0x1, true, "disableai is on."},
        {"disableai 0", 0x1, false, "disableai is off."},
        {"disablepuppet 1", 0x2, true, "disablepuppet is on."},
        {"trackshots on", 0x40, true, "trackshots is on."},
        {"noaishots on", 0x80, true, "noaishots is on."},
        {"notarget on", 0x200, true, "notarget is on."},
        {"slowmo on", 0x400, true, "slowmo is on."},
        {"slowmo off", 0x400, false, "slowmo is off."},
    };
    for (const Case& c : cases) {
        Lines printed;
        EXPECT_EQ(run(c.line, &printed), 1) << c.line;
        EXPECT_EQ((debug & c.bit) != 0, c.after) << c.line;
        EXPECT_EQ(printed, Lines{c.report}) << c.line;
    }
    EXPECT_TRUE(debug & ENGINE_DEBUG_DEVELOPER);

    // Outline drawing is a flag of the scene drawing.
    veskRender_SetFlags(0x2A);
    EXPECT_EQ(printedBy("outline on"), Lines{"outline is on."});
    EXPECT_EQ(veskRender_GetFlags(), 0x2Bu);

    // Invulnerability belongs to the world's player thing.
    EXPECT_EQ(run("invul on"), 0);
    EXPECT_TRUE(g_printed.empty());
    tThing* p = worldWithPlayer();
    EXPECT_EQ(printedBy("invul on"), Lines{"invul is on."});
    EXPECT_EQ(p->typeInfo.actor.typeFlags, ACTOR_ONLY_LANDING_DAMAGE);
    p->type = THING_ACTOR;
    EXPECT_EQ(run("invul off"), 0);
    EXPECT_EQ(p->typeInfo.actor.typeFlags, ACTOR_ONLY_LANDING_DAMAGE);

    tConsoleCmd unknown = {"odd", veskCommands_ToggleFlag, 8};
    EXPECT_EQ(veskCommands_ToggleFlag(&unknown, "on"), 0);
}

// The translated report is a format only when it holds exactly two
// strings; any other text is shown as it stands with the names after it.
TEST_F(veskCommandsTest, ToggleReportNeedsTwoStrings) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Now %s: %s", "Now slowmo: off"}, {"%s is %d", "%s is %d slowmo off"},
        {"%s%s%s", "%s%s%s slowmo off"},   {"%n%s", "%n%s slowmo off"},
        {"%s only", "%s only slowmo off"},
    };
    for (const Case& c : cases) {
        const std::string table =
            dg::uniTable({{"%s_IS_%s", 0, c.text}, {"ON", 0, "on"}, {"OFF", 0, "off"}});
        ASSERT_EQ(dg::writeFile(tempPath("misc/veskStrings.uni"), table), 1);
        veskStrings_Startup();
        EXPECT_EQ(printedBy("slowmo"), Lines{c.shown}) << c.text;
    }
}

// Ping, kick and the tick rate need a network game, kick its host; a name
// is looked up without regard to the case of A to Z.
TEST_F(veskCommandsTest, NetworkGameCommands) {
    slot(0, u"Host", 16);
    slot(1, u"Kyle", 32);
    slot(2, u"kYLE", 48);
    slot(3, u"Jan", 64);
    veskPlayer_aSlots[3].flags = 0; // left the game
    veskEvent_SetTask(
        2, [](uint32_t, const uint32_t*) { return 1; }, 180, EVENT_MODE_PERIODIC);
    struct Case {
        int multiplayer, host;
        const char* line;
        int result;
        Lines printed, net;
        uint32_t tickRate = 180;
    } cases[] = {
        {0, 0, "ping", 0, {}, {}},
        {0, 1, "kick kyle", 0, {}, {}},
        {0, 0, "tick 200", 0, {}, {}},
        {0, 0, "session", 0, {}, {}},
        {1, 0, "ping", 1, {}, {"ping 16"}},
        {1, 0, "ping kyle", 1, {}, {"ping 32"}},
        {1, 0, "ping jan", 0, {"Player jan not found"}, {}},
        {1, 0, "ping kyle the great", 0, {"Player kyle the great not found"}, {}},
        {1, 0, "kick kyle", 0, {}, {}},
        {1, 1, "kick", 0, {}, {}},
        {1, 1, "kick jan", 1, {}, {}},
        {1,
         1,
         "boot kyle",
         1,
         {"Kicked Kyle", "Kicked kYLE"},
         {"chat 'Kyle has been Kicked.' -1 0", "leave 32", "chat 'kYLE has been Kicked.' -1 0",
          "leave 48"}},
        {1, 0, "tick", 1, {"Current tick rate is 180 msec"}, {}},
        {1, 0, "tick fast", 1, {"Current tick rate is 180 msec"}, {}},
        {1, 0, "tick 50", 0, {"New tick is out of range"}, {}},
        {1, 0, "tick 301", 0, {"New tick is out of range"}, {}},
        {1, 0, "tick 300", 1, {}, {}, 300},
        {1, 1, "tick 100", 1, {}, {}, 100},
        {1, 0, "session", 1, {"0 players in session"}, {}},
    };
    for (const Case& c : cases) {
        veskPlayer_values.multiplayer = c.multiplayer;
        veskPlayer_values.isHost = c.host;
        g_net.clear();
        g_tickRate = 180;
        veskEvent_aTasks[2].rate = 180;
        Lines printed;
        EXPECT_EQ(run(c.line, &printed), c.result) << c.line;
        EXPECT_EQ(printed, c.printed) << c.line;
        EXPECT_EQ(g_net, c.net) << c.line;
        EXPECT_EQ(g_tickRate, c.tickRate) << c.line;
        EXPECT_EQ(veskEvent_aTasks[2].rate, c.tickRate) << c.line;
    }
    veskEvent_SetTask(2, nullptr, 0, EVENT_MODE_OFF);

    // Without the rules nothing is sent.
    veskCommands_SetMulti(nullptr);
    veskPlayer_values.multiplayer = veskPlayer_values.isHost = 1;
    EXPECT_EQ(run("ping"), 0);
    EXPECT_EQ(run("kick kyle"), 0);
    EXPECT_EQ(run("tick"), 0);
    EXPECT_TRUE(g_net.empty());
}

// "session" lists the platform's players of the open session with the
// names of their slots.
TEST_F(veskCommandsTest, SessionListsThePlatformPlayers) {
    tCommState* state = stdComm_NewState();
    tCommState* before = stdComm_SetState(state);
    ASSERT_EQ(stdComm_Startup(), 1);
    ASSERT_EQ(stdComm_SetPort(0), 1);
    ASSERT_EQ(stdComm_InitConnection(0), STDCOMM_OK);
    tCommSession desc{};
    stdString_WideCopy(desc.name, 32, u"game");
    desc.maxPlayers = 4;
    ASSERT_EQ(stdComm_Host(&desc), STDCOMM_OK);
    const uint32_t host = stdComm_CreatePlayer(u"Host", nullptr);
    const uint32_t other = stdComm_CreatePlayer(u"Other", nullptr);
    ASSERT_NE(host, 0u);
    ASSERT_NE(other, 0u);
    slot(0, u"Boss", host);
    veskPlayer_values.multiplayer = 1;
    char first[64], second[64];
    snprintf(first, sizeof first, "Player %x (Boss) is in the session", host);
    snprintf(second, sizeof second, "Player %x () is in the session", other);
    const Lines printed = printedBy("session");
    EXPECT_EQ(printed, (Lines{"2 players in session", first, second}));
    stdComm_SetState(before);
    stdComm_FreeState(state);
}

// "activate" sends "activated" to a bin's script from nobody, the player as
// source, only for a bin 0..199 with a script that the player has.
TEST_F(veskCommandsTest, ActivateABin) {
    EXPECT_EQ(printedBy("activate 5"), Lines{"No world"});
    tThing* p = worldWithPlayer();
    p->index = 4;
    veskInventory_DefineBin(5, play::cog("medkit"), "medkit", 0.0f, 1.0f, 0);
    veskInventory_DefineBin(6, nullptr, "empty", 0.0f, 1.0f, 0);
    veskInventory_SetAvailable(p, 6, 1);
    for (const char* line :
         {"activate", "activate x", "activate 5", "activate 6", "activate 200", "activate -1"}) {
        g_messages.clear();
        EXPECT_EQ(run(line), 0) << line;
        EXPECT_TRUE(g_messages.empty()) << line;
    }
    veskInventory_SetAvailable(p, 5, 1);
    g_messages.clear();
    EXPECT_EQ(run("activate 5"), 1);
    EXPECT_EQ(g_messages, Lines{"medkit 1 0:5 3:4 0"});
}

// Flying takes a physics player off gravity and back.
TEST_F(veskCommandsTest, FlyNeedsAPhysicsPlayer) {
    EXPECT_EQ(printedBy("fly"), Lines{"No world."});
    tThing* p = worldWithPlayer();
    p->moveInfo.physics.flags = PHYSICS_GRAVITY | PHYSICS_THRUST;
    EXPECT_EQ(printedBy("fly"), Lines{"Flying."});
    EXPECT_EQ(p->moveInfo.physics.flags, PHYSICS_THRUST | 0x2000u);
    EXPECT_EQ(printedBy("fly"), Lines{"Walking again."});
    EXPECT_EQ(p->moveInfo.physics.flags, PHYSICS_GRAVITY | PHYSICS_THRUST);
    p->moveType = MOVE_PATH;
    EXPECT_EQ(run("fly"), 0);
    EXPECT_EQ(g_printed, Lines{"Not physics thing."});
    EXPECT_EQ(printedBy("coords"), Lines{"Thing is not in world"});
}

// The tracker's figures, and its live blocks written one a line after the
// totals; a file that cannot be opened is a refusal.
TEST_F(veskCommandsTest, MemoryFiguresAndDump) {
    ASSERT_EQ(stdMemory_Startup(), 1);
    void* a = stdMemory_TrackAlloc(100, "veskThing.cpp", 42);
    void* b = stdMemory_TrackAlloc(28, "src/Engine/veskWorld.cpp", 1234);
    stdMemory_TrackFree(stdMemory_TrackAlloc(500, "gone.cpp", 1));
    EXPECT_EQ(printedBy("dynamicmem"),
              Lines{"NumAllocs: 2 TotalMemAlloc: 128 bytes MaxMemAlloc: 628 bytes"});
    EXPECT_EQ(printedBy("memdump"), Lines{"Memory dump file 'memdump.txt' written."});
    std::ifstream in(tempPath("memdump.txt"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "Total Memory allocated: 128 bytes   # Allocations: 2  Max Memory used: 628 bytes\n"
              "\n"
              " src/Engine/veskWorld.cpp:  line 1234         28 bytes   #1\n"
              "            veskThing.cpp:  line  42        100 bytes   #0\n");
    stdMemory_TrackFree(a);
    stdMemory_TrackFree(b);
    stdMemory_Shutdown();

    std::filesystem::remove(tempPath("memdump.txt"));
    std::filesystem::create_directory(tempPath("memdump.txt"));
    EXPECT_EQ(run("memdump"), 0);
    EXPECT_TRUE(g_printed.empty());
}

// ---- On the sample level ----

class veskCommandsSampleTest : public play::SampleGameplayTest {
protected:
    void SetUp() override {
        SampleGameplayTest::SetUp();
        if (HasFatalFailure()) return;
        startConsole();
    }
    void TearDown() override {
        veskConsole_Shutdown();
        veskMain_state.debugModeFlags = 0;
        SampleGameplayTest::TearDown();
    }
};

// A script is named by its number among the level's; trace and pause
// toggle its flags and the listing shows them.
TEST_F(veskCommandsSampleTest, ScriptCommands) {
    tWorld* w = veskWorld_pCurWorld;
    ASSERT_GT(w->numCogs, 1u);
    const std::string count = std::to_string(w->numCogs);
    struct Case {
        std::string line;
        Lines printed;
    } cases[] = {
        {"cogtrace " + count, {"cog id out of range."}},
        {"cogtrace -1", {"cog id out of range."}},
        {"cogtrace", {"syntax error."}},
        {"cogpause x", {"syntax error."}},
        {"cogtrace 1", {"Cog trace enabled."}},
        {"cogpause 1", {"Cog disabled."}},
    };
    for (const Case& c : cases) EXPECT_EQ(printedBy(c.line), c.printed) << c.line;
    EXPECT_EQ(w->cogs[1].flags & (COGFLAG_TRACE | COGFLAG_DISABLED),
              (uint32_t)(COGFLAG_TRACE | COGFLAG_DISABLED));

    const Lines list = printedBy("coglist");
    ASSERT_EQ(list.size(), w->numCogs + 1);
    EXPECT_EQ(list[0], "World cogs = " + count + ".");
    char line[128];
    snprintf(line, sizeof line, "1: %-16s %-16s (paused) (trace)  ", w->cogs[1].name,
             w->cogs[1].script->name);
    EXPECT_EQ(list[2], line);
    EXPECT_EQ(list[1].find("(paused)"), std::string::npos);

    EXPECT_EQ(printedBy("cogtrace 1"), Lines{"Cog trace disabled."});
    EXPECT_EQ(printedBy("cogpause 1"), Lines{"Cog enabled."});
    EXPECT_EQ(w->cogs[1].flags & (COGFLAG_TRACE | COGFLAG_DISABLED), 0u);

    const Lines status = printedBy("cogstatus 0");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status[0].rfind("Cog #0: Name:", 0), 0u) << status[0];

    veskWorld_pCurWorld = nullptr;
    EXPECT_EQ(printedBy("cogtrace 0"), Lines{"no world open."});
    EXPECT_EQ(printedBy("coglist"), Lines{"No world."});
    EXPECT_EQ(printedBy("matlist"), Lines{"No world."});
    EXPECT_EQ(printedBy("mem"), Lines{"No world."});
    veskWorld_pCurWorld = w;
}

// What "mem" should print for a world: each item's count, and the bytes
// it takes as the memory figures define them, summed here from the world's
// records.
Lines memoryFigures(const tWorld* w) {
    uint32_t materials = 0, models = 0, keyframes = 0, surfaces = 0, sectors = 0;
    uint32_t scripts = 0, instances = 0;
    for (uint32_t i = 0; i < w->numMaterials; ++i)
        materials += veskMaterial_GetMemSize(&w->materials[i]);
    for (uint32_t i = 0; i < w->numModels; ++i) models += veskModel_GetMemSize(&w->models[i]);
    for (uint32_t i = 0; i < w->numKeyframes; ++i) {
        const tKeyframe& k = w->keyframes[i];
        keyframes += sizeof(tKeyframe);
        for (uint32_t n = 0; k.nodes && n < k.numNodes; ++n)
            keyframes += sizeof(tKeyframeNode) + k.nodes[n].numEntries * sizeof(tKeyframeEntry);
    }
    // A surface's vertex, texture-vertex and light arrays, twice with
    // coloured light.
    for (uint32_t i = 0; i < w->numSurfaces; ++i) {
        const tSurface& f = w->surfaces[i];
        const uint32_t arrays = f.face.texVertexIndices ? 3 : 2;
        const uint32_t times = f.flags & SURFACE_COLORED_LIGHT ? 2 : 1;
        surfaces += sizeof(tSurface) + f.face.numVertices * 4 * arrays * times;
    }
    for (uint32_t i = 0; i < w->numSectors; ++i)
        sectors += sizeof(tSector) + w->sectors[i].numVertices * 4;
    for (uint32_t i = 0; i < w->numCogScripts; ++i) {
        const tCogScript& c = w->cogScripts[i];
        scripts += sizeof(tCogScript) + c.codeLength * 4 + c.symbols->count * sizeof(tCogSymbol);
    }
    for (uint32_t i = 0; i < w->numCogs; ++i)
        instances += sizeof(tCog) + w->cogs[i].script->symbols->count * sizeof(tCogSymbol);
    // A vertex: its position, its transformed position, a stamp, its light
    // and the light's stamp; a texture vertex: two floats.
    const uint32_t vertices = w->numVertices * 36, texVertices = w->numTexVertices * 8;
    const uint32_t adjoins = w->numAdjoins * sizeof(tAdjoin);
    Lines out;
    char line[128];
    const auto add = [&](const char* format, uint32_t count, uint32_t bytes) {
        snprintf(line, sizeof line, format, (int)count, (int)bytes);
        out.push_back(line);
    };
    add("%5d Materials        %8d bytes.", w->numMaterials, materials);
    add("%5d Models           %8d bytes.", w->numModels, models);
    add("%5d Sounds", w->numSounds, 0);
    add("%5d Keyframes        %8d bytes.", w->numKeyframes, keyframes);
    add("%5d World Vertices   %8d bytes.", w->numVertices, vertices);
    add("%5d World TexVerts   %8d bytes.", w->numTexVertices, texVertices);
    add("%5d Surfaces         %8d bytes.", w->numSurfaces, surfaces);
    add("%5d Sectors          %8d bytes.", w->numSectors, sectors);
    add("%5d Cog Scripts\t\t%8d bytes.", w->numCogScripts, scripts);
    add("%5d Cogs             %8d bytes.", w->numCogs, instances);
    add("%5d Adjoins          %8d bytes.", w->numAdjoins, adjoins);
    snprintf(line, sizeof line, "Total Memory Used:   %8d bytes.",
             (int)(materials + models + keyframes + vertices + texVertices + surfaces + sectors +
                   adjoins));
    out.push_back(line);
    out.push_back("(Total does not include sounds & cogs)");
    return out;
}

// The world's memory figures, the static world's with any text after the
// command; the materials in use by bytes per face.
TEST_F(veskCommandsSampleTest, MemoryAndMaterials) {
    for (tWorld* w : {veskWorld_pCurWorld, veskWorld_pStaticWorld}) {
        const Lines mem = printedBy(w == veskWorld_pCurWorld ? "mem" : "mem static");
        EXPECT_EQ(mem, memoryFigures(w));
    }
    // The level's scripts are counted.
    EXPECT_GT(veskWorld_pCurWorld->numCogs, 1u);
    EXPECT_GT(veskWorld_pCurWorld->numCogScripts, 1u);

    const tWorld* w = veskWorld_pCurWorld;
    const Lines list = printedBy("matlist");
    ASSERT_FALSE(list.empty());
    int last = 0;
    for (const std::string& l : list) {
        char name[32];
        int faces = 0, bytes = 0, perFace = 0;
        ASSERT_EQ(sscanf(l.c_str(), "%31s : %d faces, %d bytes, %d bytes/face.", name, &faces,
                         &bytes, &perFace),
                  4)
            << l;
        EXPECT_GT(faces, 0) << l;
        EXPECT_EQ(perFace, bytes / faces) << l;
        EXPECT_GE(perFace, last) << l;
        last = perFace;
        int used = 0;
        for (uint32_t i = 0; i < w->numSurfaces; ++i) {
            const tMaterial* m = w->surfaces[i].face.material;
            used += m && strcmp(m->name, name) == 0;
        }
        EXPECT_EQ(used, faces) << l;
    }
}

// Warp needs three numbers and a point inside the level; six turn the
// player too. Jump goes to a player start, nowhere for start 0.
TEST_F(veskCommandsSampleTest, WarpAndJump) {
    frames(5);
    const tVector3 before = player->pos;
    EXPECT_EQ(printedBy("warp"), Lines{"Format: WARP x y z"});
    EXPECT_EQ(run("warp 3 3"), 0);
    EXPECT_TRUE(g_printed.empty());
    EXPECT_EQ(printedBy("warp 1000 0 0"), Lines{"Position not in world"});
    EXPECT_EQ(player->pos.x, before.x);

    EXPECT_EQ(run("warp 3 3 0.5 0 90 0"), 1);
    EXPECT_EQ(player->pos.x, 3.0f);
    EXPECT_EQ(player->pos.y, 3.0f);
    const tVector3 at = {3.0f, 3.0f, 0.5f};
    EXPECT_EQ(player->sector, veskSector_FindAtPos(veskWorld_pCurWorld, &at));
    tVector3 pyr;
    gfxMatrix_ExtractAngles(&player->orient, &pyr);
    EXPECT_NEAR(pyr.y, 90.0f, 0.01f);
    const Lines coords = printedBy("coords");
    char line[128];
    snprintf(line, sizeof line, "Pos: (3.00, 3.00, 0.50) PYR: (%.2f, %.2f, %.2f) Sector: %d.",
             (double)pyr.x, (double)pyr.y, (double)pyr.z, (int)player->sector->index);
    EXPECT_EQ(coords, Lines{line});

    EXPECT_EQ(run("warp 3 3 0.5"), 1);
    EXPECT_EQ(player->orient.forward.y, gfxMatrix_identity.forward.y);
    frames(20);

    const tVector3 start = veskPlayer_aSlots[0].startPlace.pos;
    const tVector3 here = player->pos;
    ASSERT_NE(start.x, here.x);
    for (const char* line : {"jump 0", "jump", "jump 33"}) {
        EXPECT_EQ(run(line), 1) << line;
        EXPECT_EQ(player->pos.x, here.x) << line;
    }
    EXPECT_EQ(run("jump 1"), 1);
    EXPECT_EQ(player->pos.x, start.x);
    EXPECT_EQ(player->pos.y, start.y);
}

} // namespace
