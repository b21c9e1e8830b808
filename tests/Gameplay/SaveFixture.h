// The sample level played with the AI, the message layer and the save in
// the engine's services, as the game plays it.
#pragma once

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Ai/veskAI.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskEvent.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskTrackThing.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskSave.h"
#include "Gameplay/veskSync.h"
#include "SampleGameplay.h"

namespace play {

using Bytes = std::vector<uint8_t>;

inline Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SaveTest : public SampleGameplayTest {
protected:
    // The AI drives the enemies; the message layer and the save fill the
    // game group, as the game installs them.
    void addServices(tEngineServices* s) override {
        veskAI_FillServices(&s->ai);
        veskNetMsg_FillServices(&s->game);
    }
    void SetUp() override {
        veskSave_SetHooks(nullptr, nullptr, nullptr, nullptr, nullptr);
        SampleGameplayTest::SetUp();
    }

    static tThing* named(const char* name) {
        tWorld* w = veskWorld_pCurWorld;
        for (int32_t i = 0; i <= w->lastThing; ++i)
            if (w->things[i].type != THING_FREE && !strcmp(w->things[i].name, name))
                return &w->things[i];
        return nullptr;
    }

    // 300 ticks of the sample level: the player walks, the door slides, a
    // hum loops on the player, the hall's light fades, a script timer waits,
    // a colour effect fades, and a bolt fired along the hall wakes the
    // enemies and is in flight when the game is saved.
    void play() {
        frames(100, {DIK_W});
        tThing* door = named("door1");
        ASSERT_NE(door, nullptr);
        veskTrackThing_MoveToFrame(door, 1, 1.0f);
        tSound* hum = veskSound_Load("hum.wav", 1);
        ASSERT_NE(hum, nullptr);
        ASSERT_NE(veskSoundMixer_PlayAtThing(hum, player, 1.0f, 1.0f, 4.0f, SOUNDF_LOOP), nullptr);
        ASSERT_NE(veskAnimate_SectorLight(player->sector, 0.1f, 30.0f, 0), nullptr);
        const uint32_t payload[4] = {0, 7, 0, 0};
        ASSERT_EQ(veskEvent_AddTimer(4, payload, 60000), 1);
        frames(150, {DIK_W});
        veskPlayer_AddRGB(40, 10, 0);
        frames(48, {DIK_W});
        const tVector3 aim = {1, 0, 0};
        ASSERT_NE(veskWeapon_Fire(player, veskTemplate_Find("bolt"), &aim, &player->pos,
                                  veskSound_Find("fire.wav"), -1, 1.0f, 0, 0.0f),
                  nullptr);
        frames(2, {DIK_W});
    }

    // A save as the game asks for one: the request, then the tick.
    Bytes save(const std::string& name) {
        // One description for all: without one a save describes itself by
        // its file name.
        EXPECT_EQ(veskSave_Save(name.c_str(), 1, 0, u"sample~mid-level"), 1);
        veskSave_Tick();
        EXPECT_EQ(veskSave_GetLastName(), name) << testSinks().error;
        return readAll(tempPath("player/Player/" + name));
    }
    static int load(const char* name) {
        char path[VESKSAVE_PATH_SIZE];
        return veskSave_GetPath(path, sizeof path, name) && veskSave_LoadFile(path);
    }
};

} // namespace play
