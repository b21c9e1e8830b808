#include "Main/vxCogVerbs.h"

#include <cmath>
#include <string>
#include <vector>

#include "../Cog/VerbNames.h"
#include "../Gameplay/GameplayFixture.h"
#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskMain.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskCogVerbsPlayer.h"
#include "Main/vxBubble.h"
#include "Main/vxDevConsole.h"
#include "Main/vxHud.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "Main/vxSaber.h"
#include "Main/vxWin.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxPuppet.h"
#include "dgCog.h"
#include "dgEpisode.h"
#include "dgSample.h"
#include "dgSampleVerbs.h"

namespace {

constexpr int kUser0 = 27;
constexpr int kMedkit = 1; // a thing of level1 that is no player

std::vector<float> g_out;

void verbOut(tCog* c) {
    g_out.push_back(veskCogVM_PopFlex(c));
}

// The game's verbs in scripts of the sample level, with the script system,
// the players layer, the game's records and bubbles, the message lines and
// the mode machine. Each test opens level1 with a probe cog of its own code
// and sends it "user0"; "out" notes the values it is given.
class vxCogVerbsTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        play::resetLayer();
        g_out.clear();
        tEngineServices s{};
        veskCog_FillServices(&s.script);
        s.script.closeLevel = vxCogVerbs_CloseLevel;
        veskPlayer_FillServices(&s.players);
        veskMain_SetServices(&s);
        veskCog_SetVerbTables(veskCogVerbsPlayer_Tables());
        ASSERT_EQ(veskMain_Startup(hs), 1);
        ASSERT_EQ(vxCogVerbs_Startup(), 1);
        veskCog_RegisterVerb(veskCog_pGlobals, verbOut, "out");
        vxMain_ResetPlayerOptions();
        vxMode_Startup();
        vxDevConsole_Startup();
        vxBubble_Startup();
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
    }
    void TearDown() override {
        closeLevel();
        vxDevConsole_Shutdown();
        vxMode_Shutdown();
        play::resetLayer();
        veskMain_FreeStatic();
        vxCogVerbs_Shutdown();
        veskMain_Shutdown();
        veskCog_SetVerbTables(nullptr);
        EngineTest::TearDown();
    }

    // Level1 with the probe: its "user0" runs the code, "escaped" gives out
    // 42.
    void open(const std::string& code, const std::vector<dg::CogSymbol>& symbols = {}) {
        dg::CogFile probe;
        probe.symbols = symbols;
        probe.symbols.push_back({"message", "user0", std::nullopt, {}});
        probe.symbols.push_back({"message", "escaped", std::nullopt, {}});
        probe.code = "user0:\n" + code + "\n    return;\nescaped:\n    out(42);\n    return;\n";
        ASSERT_EQ(dg::writeCog(tempPath("cog/probe.cog"), probe), 1);
        dg::VxlFile level = dg::sampleLevel1();
        level.cogScripts.push_back("probe.cog");
        level.cogs.push_back({"probe.cog", {}, ""});
        writeLevel("probe.vxl", level);
        reopen();
    }
    void reopen() {
        openLevel("probe.vxl");
        probe = nullptr;
        tWorld* w = veskWorld_pCurWorld;
        for (uint32_t i = 0; w && i < w->numCogs; ++i)
            if (std::string(w->cogs[i].name) == "probe.cog") probe = &w->cogs[i];
        ASSERT_NE(probe, nullptr);
    }
    // The level with the game's records and no bubbles, and only what the
    // scripts show on the message lines.
    void openLevel(const char* name) {
        ASSERT_EQ(veskMain_OpenLevel(name), 1) << testSinks().error;
        player = veskPlayer_GetLocalThing();
        ASSERT_NE(player, nullptr);
        vxBubble_Reset();
        vxPlayer_SetupRecords();
        vxPlayer_InitPlayers();
        vxDevConsole_Shutdown();
        vxDevConsole_Startup();
    }
    void closeLevel() {
        vxPlayer_FreeRecords();
        vxBubble_Reset();
        veskMain_CloseLevel();
    }
    void run() {
        g_out.clear();
        veskCog_SendMessage(probe, kUser0, COGTYPE_NONE, 0, COGTYPE_NONE, 0, 0);
    }

    // A network game with the local player in slot 0 and another player,
    // whose thing is the medkit, in slot 1. The probe runs on every machine,
    // so that a client does not hand its messages to the host.
    void multiplayer(bool host) {
        probe->flags |= COGFLAG_ALL_MACHINES;
        veskPlayer_values.multiplayer = 1;
        veskPlayer_values.isHost = host;
        veskPlayer_values.netMode = 1;
        veskPlayer_values.numSlots = 2;
        veskPlayer_aSlots[0].flags |= PLAYERSLOT_ACTIVE;
        veskPlayer_aSlots[1].flags |= PLAYERSLOT_ACTIVE;
        veskPlayer_aSlots[1].thing = &veskWorld_pCurWorld->things[kMedkit];
    }

    static std::vector<std::u16string> lines() {
        int n = 0;
        const tMessageLine* l = vxDevConsole_GetLines(&n);
        std::vector<std::u16string> out;
        for (int i = 0; i < n; ++i) out.push_back(l[i].text);
        return out;
    }
    static std::u16string buffer() { return vxCogVerbs_GetBuffer(); }
    // A symbol's value in the probe's table, by name.
    tCogValue* value(const char* name) const {
        const tCogSymbolTable* t = probe->script->symbols;
        for (int32_t i = 0; i < t->count; ++i)
            if (t->symbols[i].name && std::string(t->symbols[i].name) == name)
                return &probe->symbols->symbols[i].value;
        return nullptr;
    }

    // The verb called on a cog outside the level holding only the values;
    // what is left on its stack.
    static std::vector<tCogValue> call(const char* name, std::vector<tCogValue> values) {
        const tCogSymbol* s = veskCogParse_FindSymbol(veskCog_pGlobals, name);
        tCogVerbFunc verb = s ? veskCog_GetVerb(s->value.i) : nullptr;
        EXPECT_NE(verb, nullptr) << name;
        if (!verb) return {};
        tCog cog{};
        cog.index = 100;
        for (const tCogValue& v : values) veskCogVM_PushValue(&cog, &v);
        verb(&cog);
        return std::vector<tCogValue>(cog.stack, cog.stack + cog.stackCount);
    }

    tThing* player = nullptr;
    tCog* probe = nullptr;
};

TEST_F(vxCogVerbsTest, RegistersTheConstantsThenTheVerbsInTheirOrder) {
    for (auto [name, value] : {std::pair{"enterbubble", 45}, {"exitbubble", 46}}) {
        const tCogSymbol* s = veskCogParse_FindSymbol(veskCog_pGlobals, name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->value.type, COGVALUE_INT);
        EXPECT_EQ(s->value.i, value);
    }
    const tCogSymbol* exit = veskCogParse_FindSymbol(veskCog_pGlobals, "exitbubble");
    int32_t id = exit ? exit->id : 0;
    for (const char* name : kGameVerbNames) {
        const tCogSymbol* s = veskCogParse_FindSymbol(veskCog_pGlobals, name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->value.type, COGVALUE_VERB) << name;
        EXPECT_EQ(s->id, ++id) << name;
    }
    // The local player's verb is the engine's.
    open("    out(vxgetlocalplayer());\n    out(getlocalplayerthing());");
    run();
    EXPECT_EQ(g_out, (std::vector<float>{(float)player->index, (float)player->index}));
}

TEST_F(vxCogVerbsTest, GameFlagsAndTheirSync) {
    open("    vxsetflags(player, 0x5);\n"
         "    vxclearflags(player, 0x4);\n"
         "    vxsetflags(player, 0);\n"
         "    out(vxgetflags(player));\n"
         "    out(vxgetflags(-1));\n",
         {{"thing", "player", std::string("0"), {"nolink"}}});
    player->gameFlags = 0;
    run();
    EXPECT_EQ(g_out, (std::vector<float>{1, 0}));
    // In a network game a change is queued for the others, and a cog that
    // keeps its changes to itself queues nothing.
    std::vector<std::string> sent;
    static std::vector<std::string>* out = &sent;
    veskServices_cur.game.syncSendThingState = [](tThing* t, int, uint32_t) {
        out->push_back("state " + std::to_string(t->index));
    };
    multiplayer(true);
    player->gameFlags = 0;
    run();
    veskThing_SendSync();
    EXPECT_EQ(sent, std::vector<std::string>{"state 0"});
    sent.clear();
    probe->flags |= COGFLAG_NO_SYNC;
    player->gameFlags = 0;
    run();
    veskThing_SendSync();
    EXPECT_TRUE(sent.empty());
}

TEST_F(vxCogVerbsTest, PrintUniStringShowsForThisMachineOnly) {
    struct Case {
        const char* destination;
        bool network;
        bool shown;
    } cases[] = {
        {"-1", false, true},  {"-3", false, true}, {"0", false, true},
        {"-2", false, false}, {"-1", true, true},  {"-3", true, true},
        {"0", true, true},    {"-2", true, false}, {"1", true, false}, // another player's thing
    };
    open("    vxprintunistring(dest, 7);", {{"int", "dest", std::nullopt, {"local"}}});
    for (const Case& c : cases) {
        if (c.network) multiplayer(false);
        vxDevConsole_Shutdown();
        vxDevConsole_Startup();
        tCogValue* dest = value("dest");
        ASSERT_NE(dest, nullptr);
        *dest = veskCog_IntValue(atoi(c.destination));
        run();
        // Without a string table the text is its key.
        EXPECT_EQ(lines(), c.shown ? std::vector<std::u16string>{u"COG_00007"}
                                   : std::vector<std::u16string>{})
            << c.destination << (c.network ? " network" : "");
    }
}

TEST_F(vxCogVerbsTest, PrintUniVoiceFollowsTheSubtitlesOption) {
    open("");
    const std::vector<tCogValue> args = {veskCog_IntValue(5), veskCog_IntValue(-1),
                                         veskCog_IntValue(8)};
    vxMain_playerOptions.fullSubtitles = 0;
    std::vector<tCogValue> left = call("vxprintunivoice", args);
    ASSERT_EQ(left.size(), 1u) << "both arguments popped";
    EXPECT_EQ(left[0].i, 5);
    EXPECT_TRUE(lines().empty());
    vxMain_playerOptions.fullSubtitles = 1;
    EXPECT_EQ(call("vxprintunivoice", args).size(), 1u);
    EXPECT_EQ(lines(), std::vector<std::u16string>{u"COG_00008"});
}

TEST_F(vxCogVerbsTest, EndLevelOnlyInSinglePlayerOrOnTheHost) {
    open("    vxendlevel(1);");
    multiplayer(false);
    run();
    EXPECT_EQ(vxMode_state.pending, 0) << "a client does nothing";
    veskPlayer_values.multiplayer = 0;
    veskPlayer_values.netMode = 0;
    run();
    // Without an episode the level's end goes back to the main menu.
    EXPECT_EQ(vxMode_state.pending, 1);
    EXPECT_EQ(vxMode_state.next, VXMODE_MAIN_MENU);
}

TEST_F(vxCogVerbsTest, StringBufferTakesWholePiecesUpTo128Characters) {
    open("    vxstringclear();\n"
         "    for (i = 0; i < 63; i = i + 1) vxstringconcatint(10);\n"
         "    vxstringconcatint(100);\n"
         "    out(1);\n"
         "    vxstringconcatint(10);\n"
         "    vxstringconcatspace();\n",
         {{"int", "i", std::nullopt, {"local"}}});
    run();
    std::u16string full;
    for (int i = 0; i < 64; ++i) full += u"10";
    EXPECT_EQ(buffer(), full) << "126 + 3 refused, 126 + 2 taken, then nothing";
    ASSERT_EQ(buffer().size(), 128u);

    closeLevel();
    open("    vxstringclear();\n"
         "    vxstringconcatasciistring(\"Hi\");\n"
         "    vxstringconcatspace();\n"
         "    vxstringconcatplayername(player);\n"
         "    vxstringconcatplayername(1);\n"
         "    vxstringconcatunistring(3);\n"
         "    vxstringconcatflex(0.5);\n"
         "    vxstringconcatvector('1 2 3');\n"
         "    vxstringconcatvector(7);\n"
         "    vxstringoutput(-1, player);\n"
         "    vxstringoutput(-2, player);\n",
         {{"thing", "player", std::string("0"), {"nolink"}}});
    run();
    const std::u16string text = u"Hi Player" // the medkit has no name to give
                                u"COG_000030.500000<1.000000 2.000000 3.000000><Bad Vector>";
    EXPECT_EQ(buffer(), text);
    EXPECT_EQ(lines(), std::vector<std::u16string>{text}) << "-2 shows nothing";
}

// The script's format is used only when it holds exactly one conversion
// of the value's kind; anything else gives "%d" or "%f".
TEST_F(vxCogVerbsTest, FormattedNumbersTakeOnlyAMatchingFormat) {
    struct Case {
        const char* call;
        const char16_t* appended;
    } cases[] = {
        {"vxstringconcatformattedint(42, \"<%5d>\")", u"<   42>"},
        {"vxstringconcatformattedint(255, \"%x\")", u"ff"},
        {"vxstringconcatformattedint(42, \"%s\")", u"42"},
        {"vxstringconcatformattedint(42, \"%d %d\")", u"42"},
        {"vxstringconcatformattedint(42, \"none\")", u"42"},
        {"vxstringconcatformattedint(42, \"%lld\")", u"42"},
        {"vxstringconcatformattedint(42, \"%n\")", u"42"},
        {"vxstringconcatformattedint(42, \"%f\")", u"42"},
        {"vxstringconcatformattedint(42, 5)", u"42"},
        {"vxstringconcatformattedflex(1.5, \"%.2f%%\")", u"1.50%"},
        {"vxstringconcatformattedflex(1.5, \"%g\")", u"1.5"},
        {"vxstringconcatformattedflex(1.5, \"%d\")", u"1.500000"},
        {"vxstringconcatformattedflex(1.5, \"%s\")", u"1.500000"},
        {"vxstringconcatformattedflex(1.5, \"%Lf\")", u"1.500000"},
        {"vxstringconcatformattedflex(1.5, \"%f%f\")", u"1.500000"},
    };
    for (const Case& c : cases) {
        open(std::string("    vxstringclear();\n    ") + c.call + ";");
        run();
        EXPECT_EQ(buffer(), std::u16string(c.appended)) << c.call;
        closeLevel();
    }
}

TEST_F(vxCogVerbsTest, EscapeReachesTheCutsceneCogOnlyWhileItsLevelIsOpen) {
    open("    if (getparam(0) == 1) vxbegincutscene();\n"
         "    if (getparam(0) == 2) vxendcutscene();\n");
    const uint32_t kHudHidden = 0x800000;
    auto escape = [] {
        int32_t result = 0;
        vxWin_GameMsgHandler(nullptr, WM_KEYDOWN, VK_ESCAPE, 0, &result);
    };
    auto send = [this](float p0) {
        veskCog_SendMessageEx(probe, kUser0, COGTYPE_NONE, 0, COGTYPE_NONE, 0, 0, p0, 0, 0, 0);
    };
    send(1);
    EXPECT_EQ(vxCogVerbs_GetCutsceneCog(), probe);
    EXPECT_TRUE(player->typeInfo.actor.typeFlags & kHudHidden);
    g_out.clear();
    escape();
    EXPECT_EQ(g_out, std::vector<float>{42}) << "the cut-scene's script hears Escape";
    EXPECT_EQ(vxMode_state.pending, 0) << "and no menu comes";

    send(2);
    EXPECT_FALSE(player->typeInfo.actor.typeFlags & kHudHidden);
    g_out.clear();
    escape();
    EXPECT_TRUE(g_out.empty());
    EXPECT_EQ(vxMode_state.next, VXMODE_IN_GAME_MENU);

    // A level closed during its cut-scene: the same cog of the level opened
    // again is no cut-scene's.
    vxMode_Startup();
    send(1);
    closeLevel();
    reopen();
    EXPECT_EQ(vxCogVerbs_GetCutsceneCog(), nullptr);
    g_out.clear();
    escape();
    EXPECT_TRUE(g_out.empty());
    EXPECT_EQ(vxMode_state.next, VXMODE_IN_GAME_MENU);
}

TEST_F(vxCogVerbsTest, BubblesThroughTheVerbs) {
    open("    vxcreatebubble(medkit, 0, 1);\n"
         "    out(vxgetfirstbubble());\n"
         "    vxcreatebubble(medkit, 2, 5);\n"
         "    vxcreatebubble(player, 0.5, 6);\n"
         "    out(vxgetfirstbubble());\n"
         "    out(vxgetnextbubble());\n"
         "    out(vxgetnextbubble());\n"
         "    out(vxgetbubbletype(medkit));\n"
         "    out(vxgetbubbleradius(medkit));\n"
         "    vxsetbubbletype(medkit, 9);\n"
         "    vxsetbubbleradius(medkit, 3);\n"
         "    out(vxgetbubbletype(medkit));\n"
         "    out(vxgetbubbleradius(medkit));\n"
         "    out(vxthinginbubble(player));\n"
         "    out(vxgetbubbletype(-1));\n"
         "    out(vxgetbubbleradius(-1));\n"
         "    vxdestroybubble(player);\n"
         "    out(vxthinginbubble(medkit));\n",
         {{"thing", "medkit", std::to_string(kMedkit), {"nolink"}},
          {"thing", "player", std::string("0"), {"nolink"}}});
    tThing* medkit = &veskWorld_pCurWorld->things[kMedkit];
    medkit->pos = {player->pos.x + 1.0f, player->pos.y, player->pos.z};
    run();
    // A radius of 0 makes none; a thing's own bubble holds it nearer than
    // any other.
    EXPECT_EQ(g_out, (std::vector<float>{-1, kMedkit, 0, -1, 5, 2, 9, 3, 0, -1, 0, kMedkit}));

    // The distance: the local player's as its tick stored it, another
    // thing's searched, 1000000 outside every bubble.
    closeLevel();
    open("    vxcreatebubble(medkit, 3, 1);\n"
         "    out(vxgetbubbledistance(player));\n"
         "    out(vxgetbubbledistance(other));\n",
         {{"thing", "medkit", std::to_string(kMedkit), {"nolink"}},
          {"thing", "player", std::string("0"), {"nolink"}},
          {"thing", "other", std::string("2"), {"nolink"}}});
    medkit = &veskWorld_pCurWorld->things[kMedkit];
    medkit->pos = {player->pos.x + 1.0f, player->pos.y, player->pos.z};
    tThing* other = &veskWorld_pCurWorld->things[2];
    other->pos = {player->pos.x + 3.5f, player->pos.y, player->pos.z};
    run();
    EXPECT_EQ(g_out, (std::vector<float>{1000000, 2.5f})) << "the player's tick has not run";
    vxBubble_TickThing(player);
    run();
    EXPECT_FLOAT_EQ(g_out[0], 1.0f);
}

TEST_F(vxCogVerbsTest, SaberViewModelAndPlayerState) {
    open("    vxsetsaberinfo(player, red0, red1, 0.01, 0.005, 0.3, -1, -1, -1);\n"
         "    out(vxgetsabersidemat(player) == red0);\n"
         "    vxenablesaber(player, 20, 0.4, 3);\n"
         "    vxsetpersuasioninfo(player, 2, 9);\n"
         "    vxsetsuperflags(5);\n"
         "    vxclearsuperflags(1);\n"
         "    out(vxgetsuperflags());\n"
         "    vxsetinvulnerable(player, 1);\n"
         "    vxsetinvulnerable(medkit, 1);\n"
         "    vxsetforcespeed(0.75);\n"
         "    vxsettargetcolors(1, 2, 3);\n"
         "    vxsettarget(medkit);\n"
         "    vxsetinvis(player, 1);\n"
         "    out(vxgetmultiparam(300));\n"
         "    out(insidenerra());\n"
         "    out(vxplaypovkey(player, -1, 1, 0));\n",
         {{"thing", "player", std::string("0"), {"nolink"}},
          {"thing", "medkit", std::to_string(kMedkit), {"nolink"}},
          {"material", "red0", std::string("saberred0.mat"), {}},
          {"material", "red1", std::string("saberred1.mat"), {}}});
    tThing* medkit = &veskWorld_pCurWorld->things[kMedkit];
    const uint32_t medkitFlags = medkit->typeInfo.item.typeFlags;
    run();
    EXPECT_EQ(g_out, (std::vector<float>{1, 4, 0, 0, -1}));
    tGamePlayerInfo* r = player->gameInfo;
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->bladeFullLength, 0.3f);
    EXPECT_EQ(r->hits.active, 1);
    EXPECT_FLOAT_EQ(r->hits.damage, 20.0f);
    EXPECT_FLOAT_EQ(r->hits.reach, 0.4f);
    EXPECT_EQ(r->twinkleMin, 2);
    EXPECT_EQ(r->twinkleMax, 9);
    EXPECT_TRUE(player->typeInfo.actor.typeFlags & 0x8);
    EXPECT_EQ(medkit->typeInfo.item.typeFlags, medkitFlags) << "an item has no actor flags";
    EXPECT_FLOAT_EQ(player->typeInfo.actor.extraSpeed, 0.75f);
    EXPECT_EQ(vxHud_GetTarget(), medkit);
    EXPECT_EQ(player->render.drawGeometryMode, 1);

    // A thing without a record: the record verbs push nothing.
    EXPECT_TRUE(call("vxgetsabersidemat", {veskCog_IntValue(kMedkit)}).empty());
    const std::vector<tCogValue> off = call("vxdisablesaber", {veskCog_IntValue(0)});
    EXPECT_TRUE(off.empty());
    EXPECT_EQ(r->hits.active, 0);
}

// The sample's level2 as the game plays it: the cut-scene at its start
// until Escape, the player's saber given and grown, and the hall's bubble
// showing its text as the player walks in.
TEST_F(vxCogVerbsTest, TheSampleLevel2PlaysItsScripts) {
    for (const dg::SampleFile& f : dg::sampleVerbScriptFiles())
        ASSERT_EQ(dg::writeFile(tempPath(f.path.substr(f.path.find("cog/"))), f.bytes), 1);
    ASSERT_EQ(dg::writeCog(tempPath("cog/saber.cog"), dg::sampleSaberScript()), 1);
    tCog* saber = veskCog_NewCogFromScript("saber.cog");
    ASSERT_NE(saber, nullptr);
    veskInventory_DefineBin(dg::kSampleSaberBin, saber, "saber", 0.0f, 1.0f, BINDEF_WEAPON);
    // The weapon bins before it, so that its weapon number is the sample's.
    for (int bin : {0, 1, 2})
        veskInventory_DefineBin(bin, nullptr, "weapon", 0.0f, 1.0f, BINDEF_WEAPON);
    writeLevel("level2.vxl", dg::sampleLevel2());
    openLevel("level2.vxl");
    ASSERT_NE(player, nullptr);
    veskMain_BeginPlay();

    constexpr uint32_t kHudHidden = 0x800000, kHeld = 0x40000;
    ASSERT_NE(vxCogVerbs_GetCutsceneCog(), nullptr);
    EXPECT_EQ(player->typeInfo.actor.typeFlags & (kHudHidden | kHeld), kHudHidden | kHeld);
    EXPECT_EQ(lines(), std::vector<std::u16string>{u"COG_00301"});
    int32_t result = 0;
    vxWin_GameMsgHandler(nullptr, WM_KEYDOWN, VK_ESCAPE, 0, &result);
    EXPECT_EQ(vxCogVerbs_GetCutsceneCog(), nullptr);
    EXPECT_EQ(player->typeInfo.actor.typeFlags & (kHudHidden | kHeld), 0u);
    EXPECT_EQ(vxMode_state.pending, 0) << "Escape ended the scene alone";
    // The guard's blade is of a figure's scale.
    tThing* guard = nullptr;
    for (int32_t i = 0; i <= veskWorld_pCurWorld->lastThing; ++i) {
        tThing* t = &veskWorld_pCurWorld->things[i];
        if (t->type == THING_ACTOR && t->templ && std::string(t->templ->name) == "fencer")
            guard = t;
    }
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(guard->gameInfo, nullptr);
    EXPECT_FLOAT_EQ(guard->gameInfo->bladeFullLength, 0.9f);

    EXPECT_EQ(veskInventory_GetBinAmount(player, dg::kSampleSaberBin), 1.0f);
    EXPECT_EQ(veskInventory_IsAvailable(player, dg::kSampleSaberBin), 1);
    // The weapon keys ask the script first: a negative answer refuses.
    EXPECT_GE(veskCog_SendMessageEx(saber, 19, COGTYPE_INT, dg::kSampleSaberBin, COGTYPE_THING,
                                    (int)player->index, 0, 0, 0, 0, 0),
              0.0f); // autoselect
    veskCog_SendMessage(saber, 17, COGTYPE_INT, dg::kSampleSaberBin, COGTYPE_THING,
                        (int)player->index, 0); // selected
    EXPECT_EQ(veskInventory_GetCurWeapon(player), dg::kSampleSaberBin)
        << "so the trigger reaches it";
    EXPECT_EQ(player->gameFlags & (GAMEF_BLADE | GAMEF_EXTENDING), GAMEF_BLADE | GAMEF_EXTENDING);
    ASSERT_NE(player->gameInfo, nullptr);
    EXPECT_STREQ(player->gameInfo->blade.sideFace.material->name, "sabergreen0.mat");
    ASSERT_NE(player->gameInfo->povModel.shown.model, nullptr);
    EXPECT_STREQ(player->gameInfo->povModel.shown.model->name, "saberview.3do");
    ASSERT_NE(player->gameInfo->weaponMesh.shown.model, nullptr);
    EXPECT_STREQ(player->gameInfo->weaponMesh.shown.model->name, "saberhilt.3do");
    // The blade cuts from the body's weapon joint while the body's cut
    // says so: the player wears a body with a hand at that joint, and the
    // trigger swings its arm, not only the view's.
    ASSERT_NE(player->puppetClass, nullptr);
    EXPECT_GE(player->puppetClass->joints[VXSABER_JOINT_PRIMARY], 0);
    ASSERT_NE(player->render.puppet, nullptr);
    veskCog_SendMessage(saber, 36, COGTYPE_INT, dg::kSampleSaberBin, COGTYPE_THING,
                        (int)player->index, 0); // fire
    EXPECT_EQ(player->gameInfo->hits.active, 1);
    int cuts = 0;
    for (const tPuppetTrack& track : player->render.puppet->tracks)
        cuts += track.flags && track.keyframe && std::string(track.keyframe->name) == "figcut1.key";
    EXPECT_EQ(cuts, 1);
    // And the view's hand swings the blade: the level has room for the key
    // after its fencer's.
    ASSERT_NE(player->gameInfo->povModel.puppet, nullptr);
    int swings = 0;
    for (const tPuppetTrack& track : player->gameInfo->povModel.puppet->tracks)
        swings +=
            track.flags && track.keyframe && std::string(track.keyframe->name) == "saberswing.key";
    EXPECT_EQ(swings, 1);

    // The bubble stands about the ghost on the way to the exit.
    const int entry = vxBubble_GetFirst();
    ASSERT_GE(entry, 0);
    tThing* mark = vxBubble_aBubbles[entry].thing;
    EXPECT_EQ(mark->type, THING_GHOST);
    vxBubble_TickThing(player);
    EXPECT_EQ(lines().size(), 1u) << "outside it nothing is shown";
    player->pos = mark->pos;
    vxBubble_TickThing(player);
    EXPECT_EQ(lines().back(), u"COG_00300");
}

} // namespace
