// The game layer's network messages and its part of saved games, on the
// sample's second level (the player with its green blade, the fencer with
// its red one) and on the arena hosted with a peer on 127.0.0.1: builders
// write the message tables, handlers refuse broken and forged records, a
// saved game comes back byte for byte, and a network game's announcements,
// level end and join reach the other machine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../Gameplay/MultiFixture.h"
#include "../Gameplay/SaveFixture.h"
#include "Engine/veskCamera.h"
#include "Engine/veskEvent.h"
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskTime.h"
#include "Gameplay/veskConsole.h"
#include "General/stdPalEffects.h"
#include "General/stdRand.h"
#include "Main/vxBubble.h"
#include "Main/vxDevConsole.h"
#include "Main/vxEpisode.h"
#include "Main/vxHud.h"
#include "Main/vxMain.h"
#include "Main/vxMulti.h"
#include "Main/vxPlayer.h"
#include "Main/vxRes.h"
#include "Main/vxSaber.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"
#include "dgEpisode.h"
#include "dgGameMsg.h"
#include "dgPlayerModels.h"

namespace {

using Bytes = play::Bytes;

// The length is passed explicitly because the body is binary and may hold zero bytes. It is the
// body alone, without id or sender, so tests that care about the id look at the record.
std::string built() {
    return std::string((const char*)veskNetMsg_msg.data, veskNetMsg_msg.length);
}

// Fills the shared record and dispatches it as if it had arrived from sender, giving back the
// handler's result: 1 taken, 0 refused. It is the same record the builders write to, so a call
// overwrites whatever built() would have returned. The body has to fit the record's data, as it is
// copied without a check.
int handle(uint16_t id, const std::string& body, uint32_t sender = 0) {
    tNetMsg& m = veskNetMsg_msg;
    m.id = id;
    m.sequence = 0;
    m.sender = (int32_t)sender;
    m.length = (uint32_t)body.size();
    memcpy(m.data, body.data(), body.size());
    return veskNetMsg_Dispatch(&m);
}

// Templates travel as indexes; a name that is not loaded gives -1, the value the messages use for
// no template.
int32_t templ(const char* name) {
    const tTemplate* t = veskTemplate_Find(name);
    return t ? (int32_t)t->index : -1;
}

// The game's table names the files the sample data writes.
TEST(vxMultiTest, PlayerModelTableNamesTheSampleFiles) {
    for (int row = 0; row < VXMULTI_NUM_ROWS; ++row)
        for (int team = 0; team < VXMULTI_NUM_TEAMS; ++team)
            EXPECT_STREQ(vxMulti_GetPlayerModel(row, team), dg::kPlayerTeamModels[team]);
    // One below and one past the end for the row and for the team; each must give a null pointer
    // rather than a neighbouring entry.
    for (auto [row, team] : {std::pair{-1, 0}, {5, 0}, {0, -1}, {0, 5}})
        EXPECT_EQ(vxMulti_GetPlayerModel(row, team), nullptr);
    EXPECT_STREQ(vxMulti_defaultModel, dg::kDefaultMultiModel);
    EXPECT_STREQ(vxMulti_defaultSoundClass, dg::kDefaultMultiSoundClass);
}

// ---- The second level, single player ----

class vxMultiLevelTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        savedPHS_ = vxMain_pHS;
        vxMain_pHS = hs;
        play::resetLayer();
        // The message functions are filled in before the table is handed to the engine, since
        // everything started after that goes through these services.
        tEngineServices s = play::services();
        veskNetMsg_FillServices(&s.game);
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        ASSERT_EQ(veskCamera_Startup(), 1);
        vxMulti_Startup();
        vxBubble_Startup();
        vxBubble_Reset();
        vxHud_Startup();
        writeLevel("level2.vxl", dg::sampleLevel2());
        // The episode's text is written here but read only by the tests that call vxEpisode_Load,
        // so the others run with no episode loaded.
        ASSERT_EQ(dg::writeFile(tempPath("episode.vx"), dg::episodeText(dg::sampleEpisode())), 1);
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        // A fixed seed before the level opens makes whatever it draws at random the same in each
        // run.
        stdRand_Seed(1);
        ASSERT_EQ(veskMain_OpenLevel("level2.vxl"), 1) << testSinks().error;
        veskCamera_Open();
        veskMain_BeginPlay();
        player = veskPlayer_GetLocalThing();
        ASSERT_NE(player, nullptr);
        // Things get their gameInfo from these two calls, so they come after the level has opened
        // and its things exist. The tests then count on the player having player record 0 and the
        // fencer saber record 0.
        vxPlayer_SetupRecords();
        vxPlayer_InitPlayers();
        fencer = named("fencer2");
        medkit = named("medkit1");
        ASSERT_NE(fencer, nullptr);
        ASSERT_NE(medkit, nullptr);
        ASSERT_EQ(fencer->gameInfo, &vxPlayer_aSaberRecords[0]);
        // File mode without a file: builders fill the shared record only.
        veskNetMsg_SetMode(NETMSG_MODE_FILE);
    }
    void TearDown() override {
        veskNetMsg_SetMode(0);
        vxHud_Shutdown();
        // The records are let go while the level is still open, since its things point at them.
        vxPlayer_FreeRecords();
        vxBubble_Reset();
        // Undoes what the save test mounts and loads, so the next test starts without an episode.
        vxRes_MountEpisode("");
        vxEpisode_Free(&vxEpisode_cur);
        veskSave_SetHooks(nullptr, nullptr, nullptr, nullptr, nullptr);
        veskCamera_ReleaseCanvas();
        veskMain_CloseLevel();
        veskCamera_Shutdown();
        play::resetLayer();
        veskMain_FreeStatic();
        vxMain_pHS = savedPHS_;
        EngineTest::TearDown();
    }
    // Looks through the things by name and gives the first match, or null. Free slots are passed
    // over, as their name may be left from an earlier thing.
    static tThing* named(const char* name) {
        tWorld* w = veskWorld_pCurWorld;
        // lastThing is the index of the last slot in use, not a count, hence the "<=".
        for (int32_t i = 0; i <= w->lastThing; ++i)
            if (w->things[i].type != THING_FREE && !strcmp(w->things[i].name, name))
                return &w->things[i];
        return nullptr;
    }
    // Saves, runs the tick that finishes the save, and checks the last saved name before reading
    // the file back. A failure here is recorded but does not stop the test, so callers check the
    // size of what they get.
    Bytes save(const char* name) {
        EXPECT_EQ(veskSave_Save(name, 1, 0, u"level two"), 1);
        veskSave_Tick();
        EXPECT_STREQ(veskSave_GetLastName(), name) << testSinks().error;
        return play::readAll(tempPath(std::string("player/Player/") + name));
    }
    // Gives 0 when no path can be made from the name, in which case no load is tried.
    static int load(const char* name) {
        char path[VESKSAVE_PATH_SIZE];
        return veskSave_GetPath(path, sizeof path, name) && veskSave_LoadFile(path);
    }
    // Puts bytes changed by a test where load() will look for them, in the same folder that save()
    // reads from.
    void writeSave(const char* name, const Bytes& b) {
        ASSERT_EQ(dg::writeFile(tempPath(std::string("player/Player/") + name),
                                std::string(b.begin(), b.end())),
                  1);
    }

    // These point into the current world. A load replaces its contents, so a test that loads has
    // to look them up again.
    tThing* player = nullptr;
    tThing* fencer = nullptr;
    tThing* medkit = nullptr;

private:
    tHostServices* savedPHS_ = nullptr;
};

// Every builder against the message tables.
TEST_F(vxMultiLevelTest, BuildersWriteTheTables) {
    tGamePlayerInfo* rec = player->gameInfo;
    ASSERT_EQ(rec, &vxPlayer_aPlayerRecords[0]);
    vxSaber_Enable(player, 10.0f, 0.25f, 3.0f);
    // This message names its thing by index in the world, unlike the saber record below, which
    // goes by thing id.
    vxMulti_SendSaberEnable(player);
    EXPECT_EQ(built(), dg::netSaberEnable((uint16_t)player->index, 10.0f, 0.25f, 3.0f));

    // The player's green blade, part way out.
    rec->blade.length = 0.05f;
    // One flag alone is set, to show that the three keep their order in the record.
    rec->superFlags[1] = 2;
    vxMulti_SendSaberInfo(player);
    EXPECT_EQ(built(),
              dg::netSaberInfo({.thingId = player->thingId,
                                .twinkleMin = 8,
                                .twinkleMax = 16,
                                .fullLength = 0.12f,
                                .blade = true,
                                .baseRadius = 0.0032f,
                                .tipRadius = 0.0018f,
                                .side = "sabergreen1.mat",
                                .tip = "sabergreen0.mat",
                                .length = 0.05f,
                                .templates = {templ("+ssparks_wall"), templ("+ssparks_blood"),
                                              templ("+ssparks_saber")},
                                .superFlags = {0, 2, 0}}));
    // The long form. The fencer without a blade gives 42 bytes further down, so the part
    // describing a blade takes 72.
    EXPECT_EQ(built().size(), 114u);
    // The fencer without its blade, a weapon mesh in its hand.
    tModel* hilt = veskModel_Load("saberhilt.3do", 1);
    ASSERT_NE(hilt, nullptr);
    vxPlayer_SetWeaponMesh(fencer->gameInfo, hilt);
    // Releasing the blade is what switches the builder to the short form; the hilt mesh and the
    // templates are still sent.
    vxSaber_Release(fencer);
    vxMulti_SendSaberInfo(fencer);
    EXPECT_EQ(built(),
              dg::netSaberInfo({.table = 1,
                                .thingId = fencer->thingId,
                                .mesh = hilt->index,
                                .fullLength = 0.12f,
                                .templates = {templ("+ssparks_wall"), templ("+ssparks_blood"),
                                              templ("+ssparks_saber")}}));
    EXPECT_EQ(built().size(), 42u);

    // The view model: none, then one with a key playing on its second track.
    vxMulti_SendPovModel(rec);
    EXPECT_EQ(built(), dg::netPovModel(0, -1, {}));
    tModel* view = veskModel_Load("saberview.3do", 1);
    tKeyframe* key = veskPuppet_LoadKeyframe("figure.key");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(key, nullptr);
    vxPlayer_SetPovModel(rec, view);
    // Setting a view model has to give it a puppet, or there would be nothing to play the keys
    // below on.
    ASSERT_NE(rec->povModel.puppet, nullptr);
    veskPuppet_PlayKey(rec->povModel.puppet, key, 1, 3, 0, nullptr);
    veskPuppet_PlayKey(rec->povModel.puppet, key, 2, 4, 0x4, nullptr);
    // The expected tracks are read from the puppet itself, idle ones included with keyframe -1,
    // because the record carries all of them whatever their state.
    std::vector<dg::NetPovTrack> tracks;
    for (const tPuppetTrack& k : rec->povModel.puppet->tracks)
        tracks.push_back({k.flags, k.keyframe ? k.keyframe->index : -1, k.spare,
                          (int16_t)k.lowPriority, (int16_t)k.highPriority, k.speed, k.weight,
                          k.time, k.prevTime});
    // Makes sure the second track really is in use; otherwise the comparison would pass on idle
    // tracks.
    ASSERT_NE(tracks[1].flags, 0u);
    vxMulti_SendPovModel(rec);
    EXPECT_EQ(built(), dg::netPovModel(0, view->index, tracks));

    // The view-model key is never produced.
    veskNetMsg_msg.length = 0;
    // Both modes are switched on so that nothing but the builder itself can keep the key from
    // being made. The length was set to 0 first, as a record left from before would look like a
    // result.
    veskNetMsg_SetMode(NETMSG_MODE_NET | NETMSG_MODE_FILE);
    vxMulti_SendPovKey(player, 0, 0, 1);
    veskNetMsg_SetMode(NETMSG_MODE_FILE);
    EXPECT_EQ(veskNetMsg_msg.length, 0u);

    vxHud_SetTarget(fencer);
    vxHud_SetTargetColors(4, 5, 6);
    vxMulti_SendHudTarget();
    EXPECT_EQ(built(), dg::netHudTarget(1, (int16_t)fencer->index, {4, 5, 6}));
    // Clearing the target turns the index into -1 and the flag into 0, while the colours stay and
    // are still sent.
    vxHud_ClearTarget();
    vxMulti_SendHudTarget();
    EXPECT_EQ(built(), dg::netHudTarget(0, -1, {4, 5, 6}));

    const tVector3 amp = {1, 2, 3};
    vxPlayer_SetWaggle(player, &amp, 0.5f);
    // The player's own state inside a bubble is sent apart from the list of bubbles, so it appears
    // even when that list is empty, as in the first record below.
    rec->inBubble = 1, rec->bubbleType = 7, rec->bubbleDist2 = 0.75f;
    vxMulti_SendBubbles();
    EXPECT_EQ(built(), dg::netBubbles({1, 2, 3}, 0.5f, {}, 1, 7, 0.75f));
    // The record carries the radius squared: 1.5 gives 2.25, and 0.5 gives 0.25.
    vxBubble_Create(fencer, 1.5f, 3);
    vxBubble_Create(medkit, 0.5f, 7);
    vxMulti_SendBubbles();
    EXPECT_EQ(built(), dg::netBubbles({1, 2, 3}, 0.5f,
                                      {{fencer->thingId, 3, 2.25f}, {medkit->thingId, 7, 0.25f}}, 1,
                                      7, 0.75f));

    vxMulti_SendText(12, -1);
    EXPECT_EQ(built(), dg::netText(12));
    // The refused call must leave the shared record untouched, so the text built before it is
    // still there to compare with.
    vxMulti_SendText(12, 5); // no such slot: nothing
    EXPECT_EQ(built(), dg::netText(12));

    veskThing_SetModel(player, veskModel_Load("figure.3do", 1));
    static tSoundClass walker = {"walker.snd", {}};
    player->soundClass = &walker;
    // This builder takes the names from the thing as it is: its model, its sound class and the
    // materials of its blade. The announcement further down sends the names it is given instead,
    // whatever the thing shows.
    vxMulti_SendPlayerModel(player, 3);
    EXPECT_EQ(built(), dg::netPlayerModel({player->thingId, "figure.3do", "walker.snd",
                                           "sabergreen1.mat", "sabergreen0.mat", 3}));
    player->soundClass = nullptr;
    vxMulti_AnnounceModel(player, "figblue.3do", "player.snd", "saberred1.mat", "saberred0.mat", 2);
    // The two messages share one layout, so only the id tells a request from the host's own word.
    EXPECT_EQ(veskNetMsg_msg.id, NETMSG_PLAYERMODELREQ);
    EXPECT_EQ(built(), dg::netPlayerModel({player->thingId, "figblue.3do", "player.snd",
                                           "saberred1.mat", "saberred0.mat", 2}));
    EXPECT_EQ(vxMulti_IsAnnouncePending(), 1);

    rec->twinkleMin = 3, rec->twinkleMax = 9;
    // The twinkle range is sent along with the mesh, so it is set first.
    vxPlayer_SetWeaponMesh(rec, hilt);
    vxMulti_SendWeaponMesh(player);
    EXPECT_EQ(built(), dg::netWeaponMesh(player->thingId, hilt->index, 3, 9));

    // The request carries the sender's slot, the team and the chosen personality: 0, 2 and 4 here.
    vxPlayer_SetCharacterPersonality(4);
    vxMulti_RequestTeam(2);
    EXPECT_EQ(built(), dg::netSetTeam(0, 2, 4));
    vxPlayer_SetCharacterPersonality(0);

    ASSERT_EQ(vxEpisode_Load(&vxEpisode_cur), 1);
    vxEpisode_cur.current = 4;
    // The end is set 10 s after the current game time, so 3000 gives 13000.
    veskTime_gameMs = 3000;
    vxMulti_EndLevel();
    EXPECT_EQ(built(), dg::netEndLevel(2));
    EXPECT_EQ(veskMulti_state.endKind, GAMEEND_ADVANCE);
    EXPECT_EQ(veskMulti_state.endTime, 13000u);
    veskMulti_state.endKind = GAMEEND_NONE;
}

// Broken records of every game message are refused whole; what a handler
// may take it takes.
TEST_F(vxMultiLevelTest, HandlersRefuseBrokenRecords) {
    const uint16_t pi = (uint16_t)player->index;
    const int32_t pid = player->thingId;
    const tWorld* w = veskWorld_pCurWorld;
    // The slot after the last thing must still lie inside the array. Then its refusal below is due
    // to the slot being free and not to the index being out of range.
    ASSERT_LT(w->lastThing + 1, (int32_t)w->sizeThings);
    const uint16_t freeSlot = (uint16_t)(w->lastThing + 1);
    const dg::NetSaberInfo blade = {.thingId = pid,
                                    .fullLength = 0.12f,
                                    .blade = true,
                                    .baseRadius = 0.004f,
                                    .tipRadius = 0.002f,
                                    .side = "saberred1.mat",
                                    .tip = "saberred0.mat",
                                    .length = 0.1f};
    // Starts from a record that is taken and changes what the caller names, so that a refusal can
    // be laid to that change.
    auto bladeWith = [&](auto change) {
        dg::NetSaberInfo m = blade;
        change(m);
        return dg::netSaberInfo(m);
    };
    const std::string info = dg::netSaberInfo(blade);
    const dg::NetPlayerModel model = {
        pid, "figure.3do", "player.snd", "sabergreen1.mat", "sabergreen0.mat", 0};
    auto modelWith = [&](auto change) {
        dg::NetPlayerModel m = model;
        change(m);
        return dg::netPlayerModel(m);
    };
    const std::string bubbles =
        dg::netBubbles({0, 0, 0}, 1, {{fencer->thingId, 1, 1.0f}}, 0, 0, 0.0f);
    // Only the keyframe index is wrong: 9999 is past anything loaded.
    const dg::NetPovTrack badKey = {1, 9999, 0, 1, 3, 1, 1, 0, 0};
    const int32_t view = veskModel_Load("saberview.3do", 1)->index;
    struct Case {
        const char* what;
        uint16_t id;
        std::string body;
        int result;
    };
    // A result of 1 means the record was well formed, not that it changed something: a saber
    // record for a slot past its table or for a thing that does not exist still gives 1, while the
    // model and mesh messages give 0 for a missing thing. The lengths are tried one byte to either
    // side, and with the blade flag disagreeing with the size: a blade in 42 bytes, none in 114.
    const std::vector<Case> cases = {
        {"enable: the player", NETMSG_SABERENABLE, dg::netSaberEnable(pi, 1, 1, 0), 1},
        {"enable: short", NETMSG_SABERENABLE, dg::netSaberEnable(pi, 1, 1, 0).substr(0, 13), 0},
        {"enable: long", NETMSG_SABERENABLE, dg::netSaberEnable(pi, 1, 1, 0) + "x", 0},
        {"enable: past the things", NETMSG_SABERENABLE, dg::netSaberEnable(9999, 1, 1, 0), 0},
        {"enable: a free slot", NETMSG_SABERENABLE, dg::netSaberEnable(freeSlot, 1, 1, 0), 0},
        {"enable: no record", NETMSG_SABERENABLE,
         dg::netSaberEnable((uint16_t)medkit->index, 1, 1, 0), 0},
        {"enable: not a number", NETMSG_SABERENABLE, dg::netSaberEnable(pi, NAN, 1, 0), 0},
        {"info: with a blade", NETMSG_SABERINFO, info, 1},
        {"info: 113 bytes", NETMSG_SABERINFO, info.substr(0, 113), 0},
        {"info: 115 bytes", NETMSG_SABERINFO, info + "x", 0},
        {"info: a blade in 42 bytes", NETMSG_SABERINFO, info.substr(0, 42), 0},
        {"info: no blade in 114 bytes", NETMSG_SABERINFO,
         dg::netSaberInfo({.thingId = pid}) + std::string(72, '\0'), 0},
        {"info: a side name without an end", NETMSG_SABERINFO,
         bladeWith([](auto& m) { m.side = std::string(32, 'm'); }), 0},
        {"info: a tip name with a folder", NETMSG_SABERINFO,
         bladeWith([](auto& m) { m.tip = "..\\x"; }), 0},
        {"info: player record 32", NETMSG_SABERINFO, bladeWith([](auto& m) { m.index = 32; }), 1},
        {"info: actor record 64", NETMSG_SABERINFO,
         bladeWith([](auto& m) { m.table = 1, m.index = 64; }), 1},
        {"info: no such thing", NETMSG_SABERINFO,
         bladeWith([](auto& m) { m.thingId = 0x7FFF0000; }), 1},
        {"view: none", NETMSG_POVMODEL, dg::netPovModel(0, -1, {}), 1},
        {"view: none and more", NETMSG_POVMODEL, dg::netPovModel(0, -1, {{}}), 0},
        {"view: short", NETMSG_POVMODEL, dg::netPovModel(0, -1, {}).substr(0, 7), 0},
        {"view: record past the slots", NETMSG_POVMODEL, dg::netPovModel(1, -1, {}), 0},
        {"view: record 32", NETMSG_POVMODEL, dg::netPovModel(32, -1, {}), 0},
        {"view: a model", NETMSG_POVMODEL, dg::netPovModel(0, view, {{}, {}, {}, {}}), 1},
        {"view: three tracks", NETMSG_POVMODEL, dg::netPovModel(0, view, {{}, {}, {}}), 0},
        {"view: a missing keyframe", NETMSG_POVMODEL,
         dg::netPovModel(0, view, {badKey, {}, {}, {}}), 0},
        {"key: past the things", NETMSG_POVKEY, dg::netPovKey(9999, 0, 1, 0), 0},
        {"key: a missing keyframe", NETMSG_POVKEY, dg::netPovKey(pi, 9999, 1, 0), 0},
        {"key: short", NETMSG_POVKEY, dg::netPovKey(pi, 0, 1, 0).substr(0, 9), 0},
        {"target: none", NETMSG_HUDTARGET, dg::netHudTarget(0, -1, {1, 2, 3}), 1},
        {"target: past the things", NETMSG_HUDTARGET, dg::netHudTarget(1, 9999, {1, 2, 3}), 0},
        {"target: below -1", NETMSG_HUDTARGET, dg::netHudTarget(1, -2, {1, 2, 3}), 0},
        {"target: long", NETMSG_HUDTARGET, dg::netHudTarget(1, -1, {1, 2, 3}) + "x", 0},
        {"bubbles: one", NETMSG_BUBBLES, bubbles, 1},
        {"bubbles: one more counted", NETMSG_BUBBLES,
         dg::netBubbles({0, 0, 0}, 1, {{fencer->thingId, 1, 1.0f}}, 0, 0, 0.0f, 2), 0},
        {"bubbles: 65", NETMSG_BUBBLES,
         dg::netBubbles({0, 0, 0}, 1, std::vector<dg::NetBubble>(65, {fencer->thingId, 1, 1}), 0, 0,
                        0),
         0},
        {"bubbles: -1", NETMSG_BUBBLES, dg::netBubbles({0, 0, 0}, 1, {}, 0, 0, 0, -1 & 0xFFFF), 0},
        {"bubbles: long", NETMSG_BUBBLES, bubbles + "x", 0},
        {"bubbles: short", NETMSG_BUBBLES, bubbles.substr(0, bubbles.size() - 1), 0},
        {"bubbles: no such thing", NETMSG_BUBBLES,
         dg::netBubbles({0, 0, 0}, 1, {{0x7FFF0000, 1, 1.0f}}, 0, 0, 0.0f), 0},
        {"text: short", NETMSG_PRINTTEXT, dg::netText(1).substr(0, 3), 0},
        {"model: the player", NETMSG_PLAYERMODEL, dg::netPlayerModel(model), 1},
        {"model: short", NETMSG_PLAYERMODEL, dg::netPlayerModel(model).substr(0, 133), 0},
        {"model: a name without an end", NETMSG_PLAYERMODEL,
         modelWith([](auto& m) { m.model = std::string(32, 'f'); }), 0},
        {"model: a name with a folder", NETMSG_PLAYERMODEL,
         modelWith([](auto& m) { m.soundClass = "..\\x"; }), 0},
        {"model: no such thing", NETMSG_PLAYERMODEL,
         modelWith([](auto& m) { m.thingId = 0x7FFF0000; }), 0},
        {"model: a thing of no player", NETMSG_PLAYERMODEL,
         modelWith([&](auto& m) { m.thingId = fencer->thingId; }), 0},
        {"mesh: no such thing", NETMSG_WEAPONMESH, dg::netWeaponMesh(0x7FFF0000, -1, 0, 0), 0},
        {"mesh: long", NETMSG_WEAPONMESH, dg::netWeaponMesh(pid, -1, 0, 0) + "x", 0},
        {"team: not the host", NETMSG_SETTEAM, dg::netSetTeam(0, 1, 0), 0},
    };
    // The cases share one level, and those that are taken change it, so a new case should not
    // count on the state the test began with.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(handle(c.id, c.body), c.result);
    }
}

// A record of a thing without a blade leaves the receiver's blade alone;
// one with a blade sets it up as it says.
TEST_F(vxMultiLevelTest, SaberInfoWithAndWithoutBlade) {
    tGamePlayerInfo* rec = player->gameInfo;
    ASSERT_EQ(handle(NETMSG_SABERINFO, dg::netSaberInfo({.thingId = player->thingId,
                                                         .twinkleMin = 2,
                                                         .twinkleMax = 5,
                                                         .fullLength = 0.2f})),
              1);
    // The blade still has the material and radius it had before, while the twinkle range was taken
    // and the sparks, sent as no template, were cleared.
    EXPECT_STREQ(rec->blade.sideFace.material->name, "sabergreen1.mat");
    EXPECT_FLOAT_EQ(rec->blade.baseRadius, 0.0032f);
    EXPECT_EQ(rec->twinkleMax, 5);
    EXPECT_EQ(rec->wallSparks, nullptr);
    // The same thing again, now with the blade part, whose materials, radii and length must
    // replace those of the blade that is there.
    ASSERT_EQ(
        handle(NETMSG_SABERINFO, dg::netSaberInfo({.thingId = player->thingId,
                                                   .fullLength = 0.2f,
                                                   .blade = true,
                                                   .baseRadius = 0.005f,
                                                   .tipRadius = 0.002f,
                                                   .side = "saberred1.mat",
                                                   .tip = "saberred0.mat",
                                                   .length = 0.15f,
                                                   .templates = {templ("+ssparks_wall"), -1, -1}})),
        1);
    EXPECT_STREQ(rec->blade.sideFace.material->name, "saberred1.mat");
    EXPECT_FLOAT_EQ(rec->blade.baseRadius, 0.005f);
    EXPECT_FLOAT_EQ(rec->blade.length, 0.15f);
    EXPECT_EQ(rec->wallSparks, veskTemplate_Find("+ssparks_wall"));
}

// Saved as A with a bubble, a HUD target, both blades and the episode's
// last level current; loaded; saved again as B: the same bytes, and
// everything back. A block naming another folder, an entry past the
// episode or a name without an end fails the load.
TEST_F(vxMultiLevelTest, SaveRoundTripAndBlock) {
    vxRes_MountEpisode("sample");
    // Loaded after the mount, since the episode's text is looked up through the mounted folder.
    // Its five entries make index 4 the last one.
    ASSERT_EQ(vxEpisode_Load(&vxEpisode_cur), 1);
    vxEpisode_cur.current = 4;
    tGamePlayerInfo* rec = player->gameInfo;
    rec->blade.length = 0.07f;
    rec->superFlags[2] = 4;
    vxSaber_Enable(fencer, 5.0f, 0.3f, 0.0f);
    fencer->gameInfo->blade.length = 0.12f;
    vxBubble_Create(medkit, 1.0f, 9);
    vxHud_SetTarget(fencer);
    vxHud_SetTargetColors(7, 8, 9);
    // A thing made in play takes the next id of this machine's slot.
    tThing* made = veskThing_Create(veskTemplate_Find("medkit"), &medkit->pos, &medkit->orient,
                                    medkit->sector, nullptr);
    ASSERT_NE(made, nullptr);
    // The upper 16 bits of an id tell which machine made the thing: 1 here, for slot 0. The lower
    // bits count up.
    const int32_t madeId = made->thingId;
    ASSERT_EQ(madeId >> 16, 1);
    veskNetMsg_SetMode(0);
    // The palette's changed flags as a load leaves them: no frame runs here
    // to take them.
    stdPalEffects_Invalidate();
    // Indexes are kept rather than pointers, because the load rebuilds the things and pointers
    // taken before it can no longer be used.
    const int fencerAt = (int)fencer->index, medkitAt = (int)medkit->index;
    const Bytes a = save("a.vxs");
    // The 36 bytes are the block the game layer adds after the header: 32 for the episode's name
    // and 4 for the entry.
    ASSERT_GT(a.size(), (size_t)VESKSAVE_HEADER_SIZE + 36);

    // Everything changed before the load ...
    for (int i = 0; i < 5; ++i)
        veskThing_Create(veskTemplate_Find("medkit"), &medkit->pos, &medkit->orient, medkit->sector,
                         nullptr);
    // Each value is set to something other than what was saved, so finding it right after the load
    // proves that it came from the file.
    vxBubble_Reset();
    vxHud_ClearTarget();
    vxEpisode_cur.current = 0;
    rec->blade.length = 0.0f;
    vxRes_MountEpisode("");
    ASSERT_EQ(load("a.vxs"), 1) << testSinks().error;
    // ... is back.
    EXPECT_STREQ(vxRes_GetEpisodeName(), "sample");
    EXPECT_EQ(vxEpisode_cur.current, 4);
    player = veskPlayer_GetLocalThing();
    fencer = veskThing_GetByIndex(fencerAt);
    medkit = veskThing_GetByIndex(medkitAt);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(fencer, nullptr);
    ASSERT_NE(medkit, nullptr);
    // The records are tied to the things again by the load, and must be the same ones as before
    // the save.
    EXPECT_EQ(player->gameInfo, &vxPlayer_aPlayerRecords[0]);
    EXPECT_EQ(fencer->gameInfo, &vxPlayer_aSaberRecords[0]);
    EXPECT_FLOAT_EQ(player->gameInfo->blade.length, 0.07f);
    EXPECT_EQ(player->gameInfo->superFlags[2], 4);
    EXPECT_FLOAT_EQ(fencer->gameInfo->blade.length, 0.12f);
    EXPECT_STREQ(fencer->gameInfo->blade.sideFace.material->name, "saberred1.mat");
    EXPECT_EQ(vxBubble_aBubbles[0].thing, medkit);
    EXPECT_FLOAT_EQ(vxBubble_aBubbles[0].radius2, 1.0f);
    EXPECT_EQ(vxBubble_aBubbles[0].type, 9);
    EXPECT_TRUE(medkit->gameFlags & GAMEF_BUBBLE);
    EXPECT_EQ(vxHud_GetTarget(), fencer);
    int colors[3];
    vxHud_GetTargetColors(colors);
    EXPECT_EQ(colors[2], 9);
    const Bytes b = save("b.vxs");
    // The offset of the first difference is found by hand, so that a failure tells where in the
    // file the two saves part.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    EXPECT_EQ(at, a.size()) << "the second save differs at " << at << " of " << a.size() << "/"
                            << b.size();
    // The next thing made does not take an id the save gave back.
    tThing* next = veskThing_Create(veskTemplate_Find("medkit"), &medkit->pos, &medkit->orient,
                                    medkit->sector, nullptr);
    ASSERT_NE(next, nullptr);
    // The five medkits made after the save had moved the counter on to madeId + 5. The load sets
    // it back to where the save left it, so the next id is madeId + 1, free and not a repeat.
    EXPECT_EQ(next->thingId, madeId + 1);

    // The block follows the header: the episode's name, then the entry.
    auto withBlock = [&](const std::string& name, uint32_t entry) {
        // Works on a copy of the good save and overwrites the 36 bytes after the header. Short
        // names are filled up with zeros; a name of 32 characters fills the field and leaves no
        // room for the ending zero. The entry is written lowest byte first, so 99 becomes 63 00 00
        // 00.
        Bytes c = a;
        std::string field(32, '\0');
        memcpy(field.data(), name.data(), name.size() < 32 ? name.size() : 32);
        memcpy(&c[VESKSAVE_HEADER_SIZE], field.data(), 32);
        for (int i = 0; i < 4; ++i) c[VESKSAVE_HEADER_SIZE + 32 + i] = (uint8_t)(entry >> (8 * i));
        return c;
    };
    struct Block {
        const char* what;
        std::string name;
        uint32_t entry;
        int result;
    };
    // The first case writes back the values the save already had, which shows that the patching
    // itself does no harm. Entry 5 is the nearest one out of range, as five entries are numbered 0
    // to 4.
    for (const Block& k : std::vector<Block>{{"the same", "sample", 4, 1},
                                             {"another folder", "..\\x", 0, 0},
                                             {"entry 99", "sample", 99, 0},
                                             {"entry 5 of 5", "sample", 5, 0},
                                             {"no end", std::string(32, 's'), 0, 0},
                                             {"no episode, entry 1", "", 1, 0}}) {
        SCOPED_TRACE(k.what);
        writeSave("c.vxs", withBlock(k.name, k.entry));
        EXPECT_EQ(load("c.vxs"), k.result);
        // A load that fails may leave no level open, so one is opened again to give the next case
        // the same start.
        if (!veskMain_levelOpen) ASSERT_EQ(veskMain_OpenLevel("level2.vxl"), 1);
    }
}

// ---- The arena hosted, a peer in slot 1 ----

class vxMultiNetTest : public play::veskMultiTest {
protected:
    void SetUp() override {
        veskMultiTest::SetUp();
        // A fatal failure in the base class returns from its SetUp but not from this one, so it
        // has to be checked before going on.
        if (HasFatalFailure()) return;
        vxMulti_Startup();
        // The peer joins, and slot 1 is its.
        peerSends(NETMSG_JOINREQUEST, request());
        ASSERT_EQ(receive(), 1);
        // A join takes several updates, with the peer reading its end in between so that the
        // transfer can go on. The limit of 200 turns a join that hangs into the failure below
        // instead of an endless loop.
        for (int i = 0; i < 200 && veskMulti_state.joining; ++i) {
            veskMulti_Update(60);
            peerReads();
        }
        ASSERT_FALSE(veskMulti_state.joining);
        // The records are set up after the join, when slot 1 has its thing, so that the peer's
        // thing gets a gameInfo as well.
        vxPlayer_SetupRecords();
        vxPlayer_InitPlayers();
        // It begins play: everyone hears the host's blade and model.
        peerSends(NETMSG_JOINACCEPT, dg::netJoinAccept(1, (int32_t)peerId, "Peer"), 1);
        ASSERT_EQ(receive(), 1);
        ASSERT_TRUE(veskPlayer_aSlots[1].flags & PLAYERSLOT_ACTIVE);
        std::vector<Got> got = peerReads();
        // Exactly one of each: the join hook sends them for the host's player, and the peer itself
        // adds none.
        EXPECT_EQ(only(got, NETMSG_SABERINFO).size(), 1u);
        EXPECT_EQ(only(got, NETMSG_PLAYERMODEL).size(), 1u);
        local = veskPlayer_GetLocalThing();
        ASSERT_NE(local, nullptr);
        peerThing = veskPlayer_aSlots[1].thing;
        ASSERT_NE(peerThing, nullptr);
        ASSERT_NE(peerThing->gameInfo, nullptr);
        // Whatever is left is read and dropped, so a test counts only the messages it causes
        // itself.
        peerReads();
    }
    void TearDown() override {
        vxPlayer_FreeRecords();
        // The hook is global and would otherwise still be called in later tests that know nothing
        // of this layer.
        veskMulti_state.joinHook = nullptr;
        veskSave_SetHooks(nullptr, nullptr, nullptr, nullptr, nullptr);
        veskMultiTest::TearDown();
    }
    // This machine a client of the peer's game.
    void beClient() {
        // The host flag and the host's id are each kept in two places, and both copies have to
        // change together or the layers would disagree about who the host is.
        veskPlayer_values.isHost = veskMulti_state.isHost = 0;
        veskNetMsg_hostId = veskMulti_state.hostId = peerId;
    }
    // Game time moved on, its due timers run.
    static void later(uint32_t ms) {
        // Moves the clock first and then runs the timers once, so a timer that is due several
        // times over is not tested by a single call.
        veskTime_gameMs += ms;
        veskEvent_Tick();
    }
    // Gives an empty string for a thing without a model, which then fails the comparison instead
    // of crashing it.
    static std::string modelOf(const tThing* t) {
        const tModel* m = gfxModel_OfThing(&t->render);
        return m ? m->name : "";
    }
    // Reads the name that starts at a byte offset, up to its first zero. In a player model message
    // the thing id takes bytes 0 to 3, so the model is at 4 and the sound class at 36.
    static std::string name32(const std::string& body, size_t at) {
        return std::string(body.c_str() + at);
    }
    tThing* local = nullptr;
    tThing* peerThing = nullptr;
};

// The host's level end goes three times and ends the game 10 s on; the
// console's "endlevel" does the same.
TEST_F(vxMultiNetTest, EndLevelGoesThreeTimes) {
    veskTime_gameMs = 5000;
    vxMulti_EndLevel();
    std::vector<Got> ends = only(peerReads(), NETMSG_ENDLEVEL);
    ASSERT_EQ(ends.size(), 3u);
    for (const Got& g : ends) EXPECT_EQ(g.body, dg::netEndLevel(0));
    EXPECT_EQ(veskMulti_state.endKind, GAMEEND_ADVANCE);
    // Ten seconds from 5000, counted once although the message is sent three times.
    EXPECT_EQ(veskMulti_state.endTime, 15000u);
}

// A player joining hears the level end again when one is pending, and the
// host's blade and model.
TEST_F(vxMultiNetTest, JoinHookSendsBladeAndModel) {
    ASSERT_NE(veskMulti_state.joinHook, nullptr);
    // Called directly for slot 1, as happens when that player begins to play.
    veskMulti_state.joinHook(1);
    std::vector<Got> got = peerReads();
    EXPECT_EQ(only(got, NETMSG_ENDLEVEL).size(), 0u);
    ASSERT_EQ(only(got, NETMSG_SABERINFO).size(), 1u);
    // The thing id lies at byte 4 of the saber record, after the table and index, and must be that
    // of the host's thing rather than the joiner's.
    EXPECT_EQ(u32(only(got, NETMSG_SABERINFO)[0].body, 4), (uint32_t)local->thingId);
    ASSERT_EQ(only(got, NETMSG_PLAYERMODEL).size(), 1u);
    EXPECT_EQ(name32(only(got, NETMSG_PLAYERMODEL)[0].body, 4), "figure.3do");

    veskTime_gameMs = 20000;
    veskMulti_SetGameEnd(21000, GAMEEND_ADVANCE);
    veskMulti_state.joinHook(1);
    got = peerReads();
    EXPECT_EQ(only(got, NETMSG_ENDLEVEL).size(), 3u);
    // An end that was 1 s away at 21000 is put off: announcing it again starts a new 10 s from
    // 20000, which gives 30000.
    EXPECT_EQ(veskMulti_state.endTime, 30000u);
    veskMulti_state.endKind = GAMEEND_NONE;
}

// A client repeats its announcement every 5 s of game time until the
// host's answer about its thing arrives.
TEST_F(vxMultiNetTest, ClientReannouncesUntilTheHostAnswers) {
    beClient();
    // The first announcement goes out at once; the timer covers the repeats.
    vxMulti_AnnounceModel(local, "figred.3do", "player.snd", "saberred1.mat", "saberred0.mat", 1);
    const std::string ann = dg::netPlayerModel(
        {local->thingId, "figred.3do", "player.snd", "saberred1.mat", "saberred0.mat", 1});
    std::vector<Got> got = only(peerReads(), NETMSG_PLAYERMODELREQ);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, ann);
    EXPECT_EQ(got[0].seq, 0); // unreliable
    // The times add up: 4000 ms is short of the 5 s, 1001 more makes 5001 and sends one, and
    // another 5001 sends the next.
    later(4000);
    EXPECT_EQ(only(peerReads(), NETMSG_PLAYERMODELREQ).size(), 0u);
    later(1001);
    EXPECT_EQ(only(peerReads(), NETMSG_PLAYERMODELREQ).size(), 1u);
    later(5001);
    EXPECT_EQ(only(peerReads(), NETMSG_PLAYERMODELREQ).size(), 1u);
    EXPECT_EQ(vxMulti_IsAnnouncePending(), 1);

    // The host's answer has the announcement's body under another id. Since it names this client's
    // own thing, it ends the repeats and is applied to the thing.
    peerSends(NETMSG_PLAYERMODEL, ann);
    ASSERT_EQ(receive(), 1);
    EXPECT_EQ(vxMulti_IsAnnouncePending(), 0);
    EXPECT_EQ(modelOf(local), "figred.3do");
    EXPECT_STREQ(local->gameInfo->blade.sideFace.material->name, "saberred1.mat");
    // Two more periods pass in silence, so the timer has really stopped and is not just late.
    later(5001);
    later(5001);
    EXPECT_EQ(only(peerReads(), NETMSG_PLAYERMODELREQ).size(), 0u);
}

// The host takes a player's announcement about its own thing, in a game
// with the scripts' flag 0x20 as the default model, and tells everyone;
// one about another's thing, or a model message not from the host, is
// refused.
TEST_F(vxMultiNetTest, AnnouncementsOnTheHost) {
    const auto ann = [&](int32_t id, const char* model) {
        return dg::netPlayerModel({id, model, "walker.snd", "saberred1.mat", "saberred0.mat", 2});
    };
    // The sender is the peer, but the thing belongs to the host's slot 0.
    EXPECT_EQ(handle(NETMSG_PLAYERMODELREQ, ann(local->thingId, "figred.3do"), peerId), 0);
    EXPECT_EQ(handle(NETMSG_PLAYERMODEL, ann(peerThing->thingId, "figred.3do"), peerId), 0);
    // Drops what was sent so far, so the single message expected below can come only from the
    // announcement that is taken.
    peerReads();
    ASSERT_EQ(handle(NETMSG_PLAYERMODELREQ, ann(peerThing->thingId, "figred.3do"), peerId), 1);
    EXPECT_EQ(modelOf(peerThing), "figred.3do");
    std::vector<Got> got = only(peerReads(), NETMSG_PLAYERMODEL);
    ASSERT_EQ(got.size(), 1u);
    // The names and the personality are passed on to everyone just as the peer sent them.
    EXPECT_EQ(got[0].body, ann(peerThing->thingId, "figred.3do"));

    veskPlayer_values.gameFlags |= 0x20;
    ASSERT_EQ(handle(NETMSG_PLAYERMODELREQ, ann(peerThing->thingId, "figgold.3do"), peerId), 1);
    // With the flag set the announcement still counts as taken, but its names do not: the thing
    // and the message sent to everyone get the default model and sound class.
    EXPECT_EQ(modelOf(peerThing), "figure.3do");
    got = only(peerReads(), NETMSG_PLAYERMODEL);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(name32(got[0].body, 4), "figure.3do");
    EXPECT_EQ(name32(got[0].body, 36), "player.snd");
    veskPlayer_values.gameFlags &= ~0x20u;

    // A model that does not load gives the default.
    ASSERT_EQ(handle(NETMSG_PLAYERMODELREQ, ann(peerThing->thingId, "nothere.3do"), peerId), 1);
    // The request still gives 1, as its form is right; the missing file is dealt with by falling
    // back.
    EXPECT_EQ(modelOf(peerThing), "figure.3do");
}

// Team changes: only the host, only the sender's own slot, only teams 1 to
// 4, and only in a team game by slot parity, where the slot's thing shows
// the team's model and everyone hears of it.
TEST_F(vxMultiNetTest, TeamRequests) {
    EXPECT_EQ(handle(NETMSG_SETTEAM, dg::netSetTeam(1, 2, 0), peerId), 1);
    // The request is well formed, hence the 1, but outside a team game by parity it changes
    // nothing.
    EXPECT_EQ(veskPlayer_aSlots[1].team, 0); // not a team game by parity
    veskPlayer_values.gameFlags |= MULTI_TEAMS | MULTI_TEAMS_BY_PARITY;
    for (int16_t team : {0, 5, -1})
        EXPECT_EQ(handle(NETMSG_SETTEAM, dg::netSetTeam(1, team, 0), peerId), 0) << team;
    // The peer is in slot 1, so slot 0 is someone else's and 40 is past the slots; both are
    // refused.
    EXPECT_EQ(handle(NETMSG_SETTEAM, dg::netSetTeam(0, 2, 0), peerId), 0);
    EXPECT_EQ(handle(NETMSG_SETTEAM, dg::netSetTeam(40, 2, 0), peerId), 0);
    EXPECT_EQ(handle(NETMSG_SETTEAM, dg::netSetTeam(1, 2, 0).substr(0, 5), peerId), 0);
    peerReads();
    ASSERT_EQ(handle(NETMSG_SETTEAM, dg::netSetTeam(1, 2, 3), peerId), 1);
    EXPECT_EQ(veskPlayer_aSlots[1].team, 2);
    EXPECT_EQ(modelOf(peerThing), "figgold.3do");
    std::vector<Got> got = only(peerReads(), NETMSG_PLAYERMODEL);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(name32(got[0].body, 4), "figgold.3do");
    // The personality is the last 16 bits of the message, after the id and four names of 32 bytes:
    // 4 + 4 * 32 = 132. netSetTeam serves here just to write a 3 in the same byte order.
    EXPECT_EQ(got[0].body.substr(132), dg::netSetTeam(3, 0, 0).substr(0, 2));

    // The host's own request is handled at once.
    vxMulti_RequestTeam(4);
    // No message needs to arrive first: the host's slot and model have changed by the time the
    // call returns.
    EXPECT_EQ(veskPlayer_aSlots[0].team, 4);
    EXPECT_EQ(modelOf(local), "figgreen.3do");
    veskPlayer_values.gameFlags &= ~(MULTI_TEAMS | MULTI_TEAMS_BY_PARITY);

    // A client sends its request to the host.
    beClient();
    // The client sends its slot, the wanted team and its personality, and leaves the decision to
    // the host.
    vxMulti_RequestTeam(3);
    got = only(peerReads(), NETMSG_SETTEAM);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, dg::netSetTeam(0, 3, 0));
}

// The console: "team" in a team game by parity tells everyone and changes
// the host's team; "endlevel" on the host ends the level for all.
TEST_F(vxMultiNetTest, ConsoleTeamAndEndLevel) {
    ASSERT_EQ(vxDevConsole_Startup(), 1);
    // The console cuts the line it runs.
    const auto run = [](const char* line) {
        std::string copy = line;
        veskConsole_Execute(copy.data());
    };
    run("team 2");
    EXPECT_EQ(veskPlayer_aSlots[0].team, 0); // not a team game
    veskPlayer_values.gameFlags |= MULTI_TEAMS | MULTI_TEAMS_BY_PARITY;
    run("team 5");
    // Team 5 does not exist, so the command must leave the slot as it was even in a team game.
    EXPECT_EQ(veskPlayer_aSlots[0].team, 0);
    peerReads();
    run("team 2");
    EXPECT_EQ(veskPlayer_aSlots[0].team, 2);
    std::vector<Got> got = peerReads();
    // The change is told twice over: in words as a chat line, and as a model message that makes
    // the other machines show it.
    EXPECT_EQ(only(got, NETMSG_CHAT).size(), 1u);
    EXPECT_EQ(only(got, NETMSG_PLAYERMODEL).size(), 1u);
    veskPlayer_values.gameFlags &= ~(MULTI_TEAMS | MULTI_TEAMS_BY_PARITY);
    run("endlevel");
    EXPECT_EQ(only(peerReads(), NETMSG_ENDLEVEL).size(), 3u);
    veskMulti_state.endKind = GAMEEND_NONE;
    vxDevConsole_Shutdown();
}

// A client takes the level end only from the host.
TEST_F(vxMultiNetTest, EndLevelOnlyFromTheHost) {
    beClient();
    // 0x7777 is neither the host's id nor the peer's, so a well-formed message is refused for its
    // sender alone.
    EXPECT_EQ(handle(NETMSG_ENDLEVEL, dg::netEndLevel(1), 0x7777), 0);
    EXPECT_EQ(veskMulti_state.endKind, GAMEEND_NONE);
    veskTime_gameMs = 2000;
    EXPECT_EQ(handle(NETMSG_ENDLEVEL, dg::netEndLevel(1), peerId), 1);
    EXPECT_EQ(veskMulti_state.endKind, GAMEEND_ADVANCE);
    // The client counts the 10 s from its own game time: 2000 + 10000.
    EXPECT_EQ(veskMulti_state.endTime, 12000u);
    veskMulti_state.endKind = GAMEEND_NONE;
}

} // namespace
