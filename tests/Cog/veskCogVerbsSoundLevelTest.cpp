// The sound verbs on the sample level, heard from the player start, with
// music tracks 2..6 as WAV files.
#include "Engine/veskCDMusic.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Platform/stdCDAudio.h"
#include "WorldVerbFixture.h"
#include "dgWav.h"

namespace {

class veskCogVerbsSoundLevelTest : public WorldVerbTest {
protected:
    void beforeStart() override {
        veskCDMusic_state = {0, 0.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0};
        for (int t = 2; t <= 6; ++t) {
            dg::WavSpec spec;
            spec.samples = dg::wavConstant16(1, 22050, (int16_t)(t * 1000));
            char name[32];
            snprintf(name, sizeof name, "music/track%02d.wav", t);
            ASSERT_EQ(dg::writeFile(tempPath(name), dg::wav(spec)), 1);
        }
    }
    void SetUp() override {
        WorldVerbTest::SetUp();
        snd = listenAtTheStart();
    }
    tSoundChannel* played(const std::vector<tCogValue>& cells) {
        return cells.size() == 1 ? veskSoundMixer_GetById(cells[0].i) : nullptr;
    }

    int snd = -1;
};

TEST_F(veskCogVerbsSoundLevelTest, PlayingStoppingAndChanging) {
    // Without a place: volume to 0..1.5, pan to -1..1, the place flags off.
    tSoundChannel* ch = played(call("playsoundlocal", {i(snd), f(3), f(-7), i(0xC1)}));
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->volume, 1.5f);
    EXPECT_EQ(ch->pan, -1.0f);
    EXPECT_EQ(ch->flags & 0xC1u, 0x1u);
    const int id = ch->networkId;
    expectCalls({
        {"changesoundvol", {i(id), f(0.5f), f(0)}, {}},
        {"changesoundpitch", {i(id), f(2), f(0)}, {}},
        {"changesoundpitch", {i(id), f(-2), f(1)}, {}},
    });
    EXPECT_FALSE(ch->flags & (SOUNDF_FADE_UP | SOUNDF_FADE_DOWN | SOUNDF_PITCH_GLIDE));
    ch->volume = 1.0f;
    call("changesoundvol", {i(id), f(3), f(1)});
    EXPECT_EQ(ch->fadeTarget, 1.5f);
    call("changesoundpitch", {i(id), f(2), f(1)});
    EXPECT_EQ(ch->pitchTarget, 2.0f);
    // A fade marks the channel to stop at silence; time 0 stops at once.
    call("stopsound", {i(id), f(2)});
    EXPECT_EQ(ch->fadeTarget, 0.0f);
    EXPECT_TRUE(ch->flags & SOUNDF_STOP_AT_SILENCE);
    call("stopsound", {i(id), f(0)});
    EXPECT_EQ(veskSoundMixer_GetById(id), nullptr);

    // At a point: positioned, distances in tenths; no vector, no sound.
    ch = played(call("playsoundpos", {i(snd), vec(2, 4, 1), f(1), f(5), f(30), i(0x80)}));
    ASSERT_NE(ch, nullptr);
    EXPECT_TRUE(ch->flags & SOUNDF_POSITIONED);
    EXPECT_FLOAT_EQ(ch->maxDistance, 3.0f);
    EXPECT_EQ(ch->pos.y, 4.0f);
    expectCalls({
        {"playsoundpos", {i(snd), i(3), f(1), f(5), f(30), i(0)}, {i(-1)}},
        {"playsoundposlocal", {i(-1), vec(2, 4, 1), f(1), f(5), f(30), i(0)}, {i(-1)}},
        {"playvoicelocal", {i(-1), f(1), f(0), i(0)}, {i(-1)}},
        {"getsoundlen", {i(-1)}, {f(0)}},
        {"getsoundlen", {i(snd)}, {f((float)veskSound_GetByIndex(snd)->length * 0.001f)}},
        {"loadsound", {i(5)}, {i(-1)}},
        {"playsoundclass", {i(3), i(1)}, {i(-1)}},
    });
    // The player's class plays its modes.
    EXPECT_NE(played(call("playsoundclass", {i(0), i(SOUNDMODE_JUMP)})), nullptr);
    // A sector's ambient sound.
    call("sectorsound", {i(2), i(snd), f(0.5f)});
    EXPECT_EQ(w->sectors[2].ambientSound, veskSound_GetByIndex(snd));
    EXPECT_EQ(w->sectors[2].ambientSoundVolume, 0.5f);
    call("sectorsound", {i(2), i(-1), f(0.5f)});
    EXPECT_EQ(w->sectors[2].ambientSound, nullptr);
}

// A name that would leave the sound folders is refused before any file is
// opened.
TEST_F(veskCogVerbsSoundLevelTest, LoadingByName) {
    static int s_opens;
    static stdFile_t (*open)(const char*, const char*);
    open = hs->fileOpen;
    hs->fileOpen = [](const char* name, const char* mode) {
        s_opens += !strstr(name, ".cog");
        return open(name, mode);
    };
    s_opens = 0;
    ASSERT_EQ(run("record(loadsound(\"..\\\\hum.wav\")); record(loadsound(\"sound/hum.wav\"));"
                  "record(loadsound(\"c:hum.wav\"));"),
              1);
    EXPECT_EQ(recorded(), (std::vector<float>{-1, -1, -1}));
    EXPECT_EQ(s_opens, 0);
    ASSERT_EQ(run("record(loadsound(\"hum.wav\"));"), 1);
    EXPECT_EQ(recorded(), std::vector<float>{(float)snd});
    hs->fileOpen = open;
}

// playsong(start, end, loop): the range loop..end repeats after start..end
// has played; start 0 stops.
TEST_F(veskCogVerbsSoundLevelTest, Music) {
    ASSERT_EQ(veskCDMusic_state.open, 1);
    const tCDMusicState& m = veskCDMusic_state;
    call("playsong", {i(3), i(4), i(2)});
    EXPECT_EQ(m.playing, 1);
    EXPECT_EQ(m.repeat, 1);
    EXPECT_EQ(m.firstTrack, 2u);
    EXPECT_EQ(m.lastTrack, 4u);
    EXPECT_EQ(stdCDAudio_GetTrack(), 3);
    // End raised to the loop, start held inside: track 4 alone, repeated.
    call("playsong", {i(5), i(3), i(4)});
    EXPECT_EQ(m.firstTrack, 4u);
    EXPECT_EQ(m.lastTrack, 4u);
    EXPECT_EQ(stdCDAudio_GetTrack(), 4);
    call("setmusicvol", {f(-2)});
    EXPECT_EQ(m.scriptVolume, 0.0f);
    call("setmusicvol", {f(7)});
    EXPECT_EQ(m.scriptVolume, 1.0f);
    call("playsong", {i(0), i(3), i(2)});
    EXPECT_EQ(m.playing, 0);
    EXPECT_EQ(stdCDAudio_GetTrack(), 0);
}

} // namespace
