// Sounds in small levels, heard through the loopback device: waves of a
// constant sample value (so that the level heard names the sound played),
// written into the temporary folder, two rooms listing them, a camera the
// test places, and the neighbours' sound entries recording what they are
// told.
#pragma once

#include <string>
#include <vector>

#include "../Platform/SoundTestSupport.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskTime.h"
#include "ThingFixture.h"
#include "dgSnd.h"
#include "dgWav.h"

namespace fake {

// The camera the mixer hears from; none when `g_haveCamera` is clear.
inline tSoundCamera g_camera;
inline bool g_haveCamera;
inline int camera(tSoundCamera* out) {
    if (!g_haveCamera) return 0;
    *out = g_camera;
    return 1;
}

// What the neighbours were told.
struct PlaySoundRecord {
    tThing* thing;
    bool hasPos;
    tVector3 pos;
    tSound* sound;
    float a, b;
    uint32_t flags;
    int netId;
};
inline std::vector<PlaySoundRecord> g_playSounds;
inline std::vector<std::string> g_noises;
inline uint32_t g_idleMs;

// A constant 16-bit sample value as a level of the output, before volume.
inline double level16(int16_t value) {
    return value / 32768.0;
}

// The level a plain channel of `volume` plays a constant value at, centred.
inline double plainLevel(int16_t value, float volume) {
    return level16(value) * stdSound_GainFromMB(stdSound_BufferVolumeToMB(volume * 0.75f, 0));
}

class SoundTest : public ThingTest {
protected:
    void SetUp() override {
        stdSound_masterVolume = 1.0f;
        ThingTest::SetUp();
        g_haveCamera = true;
        lookFrom({2, 2, 1.5f});
        veskSoundMixer_SetCameraFunc(camera);
        veskSoundMixer_numChannels = 16;
        g_playSounds.clear();
        g_noises.clear();
        g_idleMs = 0;
        veskServices_cur.game.syncSendPlaySound = [](tThing* t, const tVector3* pos, tSound* s,
                                                     float a, float b, uint32_t flags, int id, int,
                                                     uint32_t) {
            g_playSounds.push_back(
                {t, pos != nullptr, pos ? *pos : tVector3{}, s, a, b, flags, id});
        };
        veskServices_cur.ai.hearingAddNoise = [](tSector* s, const tVector3*, int kind,
                                                 float loudness, tThing* source) {
            g_noises.push_back("noise " + std::to_string(s ? (int)s->index : -1) + " " +
                               std::to_string(kind) + " " + num(loudness) + " " + who(source));
            return 1;
        };
        veskServices_cur.players.controlIdleMs = [] { return g_idleMs; };
        veskTime_gameMs = 0;
        veskTime_gameSecs = 0.0f;
    }
    void TearDown() override {
        veskSoundMixer_Close();
        veskSoundMixer_SetCameraFunc(nullptr);
        ThingTest::TearDown();
        stdSound_masterVolume = 0.8f;
        stdSound_b3DSound = 0;
    }

    // The camera at the point facing +y (right +x, up +z), in the sector
    // found there.
    void lookFrom(tVector3 pos, bool firstPerson = false) {
        g_camera.view = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, pos};
        g_camera.sector =
            veskWorld_pCurWorld ? veskSector_FindAtPos(veskWorld_pCurWorld, &pos) : nullptr;
        g_camera.firstPerson = firstPerson;
    }

    // "sound\<name>": `frames` samples of one value (16-bit), mono unless
    // stereo.
    void wave(const std::string& name, int16_t value, uint32_t frames = 22050,
              uint32_t rate = 22050, uint16_t channels = 1, const std::string& folder = "sound") {
        dg::WavSpec spec;
        spec.rate = rate;
        spec.channels = channels;
        spec.samples = dg::wavConstant16(channels, frames, value);
        ASSERT_EQ(dg::writeFile(tempPath(folder + "/" + name), dg::wav(spec)), 1);
    }
    void writeClass(const std::string& name, const dg::SndFile& file) {
        ASSERT_EQ(dg::writeFile(tempPath("misc/snd/" + name), dg::sndText(file)), 1);
    }

    // Two rooms (west 0..4, east 4..8) listing the sounds (room for
    // `extra` more) and the classes, with templates and things.
    static dg::VxlFile soundRooms(std::vector<dg::VxlSound> sounds,
                                  std::vector<std::string> classes = {},
                                  std::vector<dg::VxlTemplate> templates = {},
                                  std::vector<dg::VxlThing> things = {}, int extra = 4) {
        dg::VxlFile f = rooms(std::move(templates), std::move(things), 16);
        f.sounds = std::move(sounds);
        f.soundCount = (int64_t)f.sounds.size() + extra;
        f.soundClasses = std::move(classes);
        return f;
    }

    // Loads the rooms as the current world and opens the mixer.
    tWorld* open(const dg::VxlFile& file) {
        tWorld* w = load(file);
        if (w) {
            lookFrom(g_camera.view.pos, g_camera.firstPerson);
            veskSoundMixer_Open();
        }
        return w;
    }

    static tSound* sound(const char* name) { return veskSound_Load(name, 0); }

    // Ticks the mixer `n` times by `secs`, rendering the time that passes;
    // gives what was rendered.
    static std::vector<float> run(int n = 1, float secs = 0.02f) {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            veskSoundMixer_Tick(secs);
            std::vector<float> block = renderFrames((uint32_t)(secs * kTestRate));
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
};

} // namespace fake
