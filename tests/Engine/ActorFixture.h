// Bodies, explosions and items in two small rooms: one sound class whose
// every mode plays a wave named after the mode, so that what a thing played
// is read back by name, and recording neighbours for the AI, the players
// and the network.
#pragma once

#include <string>
#include <vector>

#include "Engine/veskActor.h"
#include "SoundFixture.h"

namespace fake {

// The modes the body class plays, each "<mode>.wav".
inline const std::vector<std::string>& bodyModes() {
    static const std::vector<std::string> modes = {
        "hurtimpact", "hurtenergy", "hurtfire",   "hurtmagic", "hurtspecial", "drowning",
        "death1",     "death2",     "deathunder", "drowned",   "splattered",  "gasp",
        "breath",     "jump",       "jumpmetal",  "jumpwater", "jumpearth",   "deflected"};
    return modes;
}

// The AI's events as "event <block owner> <what> <param>".
inline std::vector<std::string> g_aiEvents;
// The alignment of an AI class, by its stand-in pointer value.
inline float aiAlignment(const tAIClass* c) {
    return (float)(intptr_t)c - 10.0f;
}
// Stand-in AI classes of alignment -1, 0 and 1.
inline tAIClass* aiClass(int alignment) {
    return reinterpret_cast<tAIClass*>((intptr_t)(alignment + 10));
}

class ActorTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        g_aiEvents.clear();
        veskServices_cur.ai.sendEvent = [](tAIBlock* b, uint32_t event, tThing* param) {
            g_aiEvents.push_back("event " + who(reinterpret_cast<tThing*>(b)) + " " +
                                 std::to_string(event) + " " + who(param));
        };
        veskServices_cur.ai.getClassAlignment = aiAlignment;
        veskMain_state.difficulty = 1;
        dg::SndFile f;
        for (const std::string& m : bodyModes()) {
            wave(m + ".wav", 1000);
            dg::SndVariant v;
            v.mode = m;
            v.sound = m + ".wav";
            v.flags = 0;
            f.variants.push_back(v);
        }
        writeClass("body.snd", f);
    }

    // The rooms with the body class, its sounds and the templates.
    tWorld* openRooms(std::vector<dg::VxlTemplate> templates,
                      std::vector<dg::VxlThing> things = {}) {
        std::vector<dg::VxlSound> sounds;
        for (const std::string& m : bodyModes()) sounds.push_back({m + ".wav", true});
        return open(soundRooms(sounds, {"body.snd"}, std::move(templates), std::move(things)));
    }

    // The sounds now playing, by name without ".wav", in channel order; the
    // channels are stopped.
    static std::vector<std::string> heard() {
        std::vector<std::string> out;
        for (int i = 0; i < veskSoundMixer_numChannels; ++i) {
            tSoundChannel* c = veskSoundMixer_GetChannel(i);
            if (!c || !c->sound) continue;
            std::string name = c->sound->name;
            out.push_back(name.substr(0, name.size() - 4));
        }
        veskSoundMixer_StopAll();
        return out;
    }

    static tThing* make(const char* name, tSector* sector, tVector3 pos = {1, 1, 1},
                        tThing* parent = nullptr) {
        return veskThing_Create(veskTemplate_Find(name), &pos, &gfxMatrix_identity, sector, parent);
    }
    // Gives the thing an AI block (itself, for the recording) and a class.
    static void makeAI(tThing* t, int alignment) {
        t->controller = CONTROL_AI;
        t->aiBlock = reinterpret_cast<tAIBlock*>(t);
        t->aiClass = aiClass(alignment);
    }
};

} // namespace fake
