/*
 * Drives the mixer and compares the levels it renders, left and right, with levels worked out from
 * the amplitude of each wave. A plain sound starts at once, while a placed or attached one
 * generally waits for an update, which measures its distance and pan and finds it a voice. run()
 * steps those updates, each 0.02 seconds long as the fades show, and returns what was rendered.
 * Channels, camera, game clock and player state are shared between the steps of a test, so the
 * order of moves, updates and stops matters.
 */
#include "Engine/veskSoundMixer.h"

#include <cmath>

#include "SoundFixture.h"

namespace {

using fake::plainLevel;
using fake::templ;
using fake::thingLine;

// The camera stands in the west room at (2, 2, 1.5) facing +y.
class veskSoundMixerTest : public fake::SoundTest {
protected:
    // short.wav lasts a tenth of a second, short enough to end within a few updates; a.wav runs
    // for about one second.
    void SetUp() override {
        SoundTest::SetUp();
        wave("a.wav", 4000);
        wave("b.wav", 6000);
        wave("short.wav", 3000, 2205);
        wave("hum.wav", 2000);
    }
    // The three templates cover the kinds of thing that the mixer treats differently: an actor, a
    // thing moving on a path and a player. Null when the level does not open.
    tWorld* openRooms(std::vector<dg::VxlThing> things = {}) {
        dg::VxlFile f = soundRooms({{"a.wav"}, {"b.wav"}, {"short.wav"}, {"hum.wav"}}, {},
                                   {templ("guard", "none", "type=actor"),
                                    templ("door", "none", "type=cog move=path"),
                                    templ("hero", "none", "type=player")},
                                   std::move(things));
        return open(f);
    }
    // The buffer interleaves two channels, so half its size is the number of frames. Measuring
    // from a quarter to a half of the size takes the later half of the frames and leaves out the
    // start.
    static double left(const std::vector<float>& out) {
        return channelRms(out, 0, out.size() / 4, out.size() / 2);
    }
    static double right(const std::vector<float>& out) {
        return channelRms(out, 1, out.size() / 4, out.size() / 2);
    }
};

TEST_F(veskSoundMixerTest, APlainSoundPlaysAtItsVolumeAndPan) {
    ASSERT_NE(openRooms(), nullptr);
    struct Case {
        float volume, pan;
        double left, right; // times the level at volume 1
    } cases[] = {
        {1.0f, 0.0f, 1.0, 1.0},
        {0.5f, 0.0f, plainLevel(4000, 0.5f) / plainLevel(4000, 1.0f),
         plainLevel(4000, 0.5f) / plainLevel(4000, 1.0f)},
        {1.0f, -1.0f, 1.0, 0.1}, // 20 dB down on the other side
        {1.0f, 0.5f, std::pow(10.0, -0.5), 1.0},
        // Held to 1.5, which the buffer holds to full.
        {3.0f, 0.0f, plainLevel(4000, 4.0f / 3.0f) / plainLevel(4000, 1.0f),
         plainLevel(4000, 4.0f / 3.0f) / plainLevel(4000, 1.0f)},
        // NaN counts as 0, which the buffer hears 27 dB down.
        {NAN, 0.0f, plainLevel(4000, 0.0f) / plainLevel(4000, 1.0f),
         plainLevel(4000, 0.0f) / plainLevel(4000, 1.0f)},
    };
    // Pan lowers only the far side, by 20 dB for a full unit: 0.5 costs 10 dB, a factor of about
    // 0.316, and the near side stays at full.
    const double full = plainLevel(4000, 1.0f);
    for (const Case& c : cases) {
        tSoundChannel* ch = veskSoundMixer_Play(sound("a.wav"), c.volume, c.pan, 0);
        ASSERT_NE(ch, nullptr) << c.volume;
        EXPECT_EQ(ch->flags & SOUNDF_SOUNDING, (uint32_t)SOUNDF_SOUNDING);
        // This also shows that NaN was replaced, since a comparison with NaN is false. The volume
        // of 3 is held to 1.5 here, and the buffer's own ceiling then makes it sound like 4/3.
        EXPECT_LE(ch->volume, 1.5f);
        std::vector<float> out = run(5);
        EXPECT_NEAR(left(out), c.left * full, 2e-4) << c.volume << " " << c.pan;
        EXPECT_NEAR(right(out), c.right * full, 2e-4) << c.volume << " " << c.pan;
        // Left running, this sound would add to the next case's level.
        veskSoundMixer_StopChannel(ch);
    }
    // Flags of placement are not a plain sound's.
    tSoundChannel* ch =
        veskSoundMixer_Play(sound("a.wav"), 1, 0, SOUNDF_ATTACHED | SOUNDF_POSITIONED | 0x8);
    ASSERT_NE(ch, nullptr);
    // The two placement flags are taken out and 0x8 passes through, so the comparison is with the
    // whole value.
    EXPECT_EQ(ch->flags, (uint32_t)(SOUNDF_SOUNDING | 0x8));
    EXPECT_EQ(veskSoundMixer_Play(nullptr, 1, 0, 0), nullptr);
    // A sound that has ended releases its channel.
    tSoundChannel* brief = veskSoundMixer_Play(sound("short.wav"), 1, 0, 0);
    ASSERT_NE(brief, nullptr);
    // Eight updates make 0.16 seconds, enough for the 0.1 seconds of short.wav to end but not for
    // the longer sound, which is the one still counted.
    run(8);
    EXPECT_EQ(brief->sound, nullptr);
    EXPECT_EQ(veskSoundMixer_GetSoundingCount(), 1);
    // Closing releases the channels that still sound, and from then on a play is refused with
    // null.
    veskSoundMixer_Close();
    EXPECT_EQ(veskSoundMixer_GetSoundingCount(), 0);
    EXPECT_EQ(ch->sound, nullptr);
    EXPECT_EQ(veskSoundMixer_Play(sound("a.wav"), 1, 0, 0), nullptr);
}

TEST_F(veskSoundMixerTest, APlacedSoundPansAndFadesByWhereItIs) {
    ASSERT_NE(openRooms(), nullptr);
    // Minimum 0.5, maximum 2.5: at 1.5 units half the volume is left.
    const double half = plainLevel(4000, 0.5f);
    // The volume falls in a straight line between the two distances: (2.5 - 1.5) / (2.5 - 0.5) =
    // 0.5. Directly behind, this becomes 0.5 × (1 - 0.3) = 0.35. At 0.4 the sound is inside the
    // minimum and full, and at exactly 2.5 the factor is 0 but the sound is still accepted.
    struct Case {
        const char* name;
        tVector3 pos;
        double left, right;
    } cases[] = {
        {"ahead", {2, 3.5f, 1.5f}, half, half},
        {"right", {3.5f, 2, 1.5f}, half * 0.1, half},
        {"left", {0.5f, 2, 1.5f}, half, half * 0.1},
        // Behind: damped by 0.3 × |forward · direction|.
        {"behind", {2, 0.5f, 1.5f}, plainLevel(4000, 0.35f), plainLevel(4000, 0.35f)},
        {"near", {2, 2.4f, 1.5f}, plainLevel(4000, 1.0f), plainLevel(4000, 1.0f)},
        {"at the edge", {2, 4.5f, 1.5f}, plainLevel(4000, 0.0f), plainLevel(4000, 0.0f)},
    };
    for (const Case& c : cases) {
        tSoundChannel* ch =
            veskSoundMixer_PlayAtPos(sound("a.wav"), &c.pos, nullptr, 1.0f, 0.5f, 2.5f, 0);
        ASSERT_NE(ch, nullptr) << c.name;
        // Placed, it waits for the next update to start.
        EXPECT_EQ(ch->buffer, nullptr);
        // The flags hold the placement alone; the sounding flag comes only with a voice.
        EXPECT_EQ(ch->flags, (uint32_t)SOUNDF_POSITIONED);
        std::vector<float> out = run(5);
        EXPECT_NEAR(left(out), c.left, 2e-4) << c.name;
        EXPECT_NEAR(right(out), c.right, 2e-4) << c.name;
        veskSoundMixer_StopChannel(ch);
    }
    // Flag 0x4: by distance only.
    tVector3 pos = {3.5f, 2, 1.5f};
    tSoundChannel* ch =
        veskSoundMixer_PlayAtPos(sound("a.wav"), &pos, nullptr, 1.0f, 0.5f, 2.5f, SOUNDF_NO_PAN);
    std::vector<float> out = run(5);
    // The same spot to the right gave a tenth on the left before; now both sides carry the
    // distance factor alone.
    EXPECT_NEAR(left(out), half, 2e-4);
    EXPECT_NEAR(right(out), half, 2e-4);
    veskSoundMixer_StopChannel(ch);
    // Without a camera nothing is placed.
    fake::g_haveCamera = false;
    EXPECT_EQ(veskSoundMixer_PlayAtPos(sound("a.wav"), &pos, nullptr, 1.0f, 0.5f, 2.5f, 0),
              nullptr);
}

TEST_F(veskSoundMixerTest, ThreeDSoundPlacesTheSourceForThePlatform) {
    ASSERT_NE(openRooms(), nullptr);
    // As the sound settings would have it, were there a 3-D provider.
    stdSound_b3DSound = 1;
    // The channel is left running for the caller to stop. When the play is refused, the output is
    // not touched.
    auto play = [&](tVector3 pos, std::vector<float>* out) {
        tSoundChannel* ch =
            veskSoundMixer_PlayAtPos(sound("a.wav"), &pos, nullptr, 1.0f, 0.5f, 2.5f, 0);
        if (!ch) return (tSoundChannel*)nullptr;
        *out = run(5);
        return ch;
    };
    std::vector<float> out;
    tSoundChannel* ch = play({3.5f, 2, 1.5f}, &out);
    ASSERT_NE(ch, nullptr);
    ASSERT_NE(ch->buffer3D, nullptr);
    // Only the direction is checked, as the exact split between the sides is the platform's.
    EXPECT_GT(right(out), 3 * left(out)); // placed to the right by the platform
    veskSoundMixer_StopChannel(ch);

    // The mixer keeps the distance factor (the platform adds none).
    std::vector<float> nearOut, farOut;
    tSoundChannel* a = play({2, 3.0f, 1.5f}, &nearOut); // 1.0: 0.75 of the volume
    veskSoundMixer_StopChannel(a);
    tSoundChannel* b = play({2, 3.5f, 1.5f}, &farOut); // 1.5: 0.5
    veskSoundMixer_StopChannel(b);
    // The distance factors are (2.5 - 1.0) / 2 = 0.75 and (2.5 - 1.5) / 2 = 0.5. Their plain ratio
    // of 1.5 would not do, because the volumes pass through a decibel scale first; hence the same
    // conversion on both, and a tolerance of 2 percent of the result.
    const double expected = stdSound_GainFromMB(stdSound_BufferVolumeToMB(0.75f * 0.75f, 1)) /
                            stdSound_GainFromMB(stdSound_BufferVolumeToMB(0.5f * 0.75f, 1));
    EXPECT_NEAR(left(nearOut) / left(farOut), expected, 0.02 * expected);
}

TEST_F(veskSoundMixerTest, ASeventeenthSoundTakesTheVoiceAfterTheCursor) {
    ASSERT_NE(openRooms(), nullptr);
    std::vector<tSoundChannel*> ch;
    // Sixteen sounds use up the voices and fill channels 0 to 15 in order.
    for (int i = 0; i < 16; ++i) {
        ch.push_back(veskSoundMixer_Play(sound("a.wav"), 1, 0, 0));
        ASSERT_NE(ch.back(), nullptr);
        EXPECT_EQ(ch.back()->index, i);
    }
    EXPECT_EQ(veskSoundMixer_GetSoundingCount(), 16);
    EXPECT_EQ(veskSoundMixer_GetStealCursor(), 0);
    tSoundChannel* c16 = veskSoundMixer_Play(sound("b.wav"), 1, 0, SOUNDF_PROTECTED);
    ASSERT_NE(c16, nullptr);
    // The new sound gets channel 16 although channel 0 loses its voice: its channel was chosen
    // while the first sixteen were all still taken.
    EXPECT_EQ(c16->index, 16);
    EXPECT_EQ(veskSoundMixer_GetChannel(0)->sound, nullptr); // its voice taken, released
    EXPECT_EQ(veskSoundMixer_GetStealCursor(), 1);
    EXPECT_EQ(veskSoundMixer_GetSoundingCount(), 16);

    // Looping and protected channels keep their voices.
    veskSoundMixer_GetChannel(1)->flags |= SOUNDF_LOOP;
    veskSoundMixer_GetChannel(2)->flags |= SOUNDF_PROTECTED2;
    tSoundChannel* next = veskSoundMixer_Play(sound("b.wav"), 1, 0, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->index, 0); // the freed channel, taken again
    EXPECT_NE(veskSoundMixer_GetChannel(1)->sound, nullptr);
    EXPECT_NE(veskSoundMixer_GetChannel(2)->sound, nullptr);
    // The scan began at 1, passed over the looping channel 1 and the protected channel 2, and took
    // the voice of 3; the cursor then stands one past it.
    EXPECT_EQ(veskSoundMixer_GetChannel(3)->sound, nullptr);
    EXPECT_EQ(veskSoundMixer_GetStealCursor(), 4);

    // With only protected voices from the cursor on, the scan runs again
    // from channel 0.
    for (int i = 4; i < 16; ++i) veskSoundMixer_GetChannel(i)->flags |= SOUNDF_PROTECTED;
    // It gets channel 3, freed by the last play. The scan finds 4 to 16 protected, starts over and
    // takes the voice of channel 0, which leaves the cursor at 1.
    tSoundChannel* wrapped = veskSoundMixer_Play(sound("b.wav"), 1, 0, 0);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->index, 3);
    EXPECT_EQ(veskSoundMixer_GetChannel(0)->sound, nullptr);
    EXPECT_EQ(veskSoundMixer_GetStealCursor(), 1);

    // No voice to take: a plain sound is refused, a looping placed one waits
    // silently.
    veskSoundMixer_GetChannel(3)->flags |= SOUNDF_PROTECTED;
    // Channels 1 to 16 now hold all the voices, and each is looping or protected, so the scan
    // finds none to take even after starting over.
    EXPECT_EQ(veskSoundMixer_Play(sound("b.wav"), 1, 0, 0), nullptr);
    tVector3 pos = {2, 3, 1.5f};
    tSoundChannel* waiting =
        veskSoundMixer_PlayAtPos(sound("hum.wav"), &pos, nullptr, 1, 0.5f, 2.5f, SOUNDF_LOOP);
    ASSERT_NE(waiting, nullptr);
    run(2);
    // The waiting channel keeps its sound without a voice, so a channel in use is not necessarily
    // one that sounds.
    EXPECT_NE(waiting->sound, nullptr);
    EXPECT_EQ(waiting->flags & SOUNDF_SOUNDING, 0u);
    // Once a voice is free, it sounds.
    veskSoundMixer_StopChannel(c16);
    // A single update is enough, as waiting loops are tried again each time.
    run(1);
    EXPECT_EQ(waiting->flags & SOUNDF_SOUNDING, (uint32_t)SOUNDF_SOUNDING);
}

TEST_F(veskSoundMixerTest, ALoopingSoundOutOfEarshotStartsAgainFromItsBeginning) {
    // A tenth of a second at one level, then another.
    dg::WavSpec spec;
    // The two stretches make 22050 samples, one second, and their levels tell where in the loop
    // the playback stands.
    spec.samples = dg::wavConstant16(1, 2205, 8000) + dg::wavConstant16(1, 19845, 2000);
    ASSERT_EQ(dg::writeFile(tempPath("sound/two.wav"), dg::wav(spec)), 1);
    ASSERT_NE(openRooms(), nullptr);
    tVector3 pos = {2, 3.5f, 1.5f};
    tSoundChannel* ch =
        veskSoundMixer_PlayAtPos(sound("two.wav"), &pos, nullptr, 1.0f, 0.5f, 2.5f, SOUNDF_LOOP);
    ASSERT_NE(ch, nullptr);
    // The first update lies within the loud tenth of a second, and the stretch measured in the
    // later ones lies past it, hence the ratio 8000 / 2000 = 4.
    std::vector<float> first = run(1);
    std::vector<float> later = run(10);
    const double high = channelRms(first, 0, 50, 400);
    EXPECT_NEAR(high / channelRms(later, 0, 3000, 4000), 4.0, 0.01);

    // Walked out of range it falls silent but keeps its channel.
    lookFrom({2, 0.2f, 1.5f});
    // The sound is now 3.3 away, beyond its maximum of 2.5.
    std::vector<float> away = run(5);
    EXPECT_LT(channelRms(away, 0, 100, 2000), 1e-6);
    EXPECT_EQ(ch->sound, sound("two.wav"));
    // The buffer and the use of the sound are given up while it is out of reach; the channel alone
    // remembers what to start again.
    EXPECT_EQ(ch->buffer, nullptr);
    EXPECT_EQ(sound("two.wav")->userCount, 0);
    EXPECT_EQ(veskSoundMixer_GetSoundingCount(), 0);
    lookFrom({2, 2, 1.5f});
    std::vector<float> back = run(1);
    // The loud level returns at once. Had playback gone on from where it stopped, the quiet
    // stretch would be heard here.
    EXPECT_NEAR(channelRms(back, 0, 50, 400), high, 1e-4);
    EXPECT_EQ(sound("two.wav")->userCount, 1);

    // A sound that does not loop is never started beyond its reach, nor
    // when the camera comes nearer.
    tVector3 far = {2, 0.2f, 1.5f};
    // The distance is 1.8 and the reach 1.5. Null means that no channel is held, so there is
    // nothing left to start later.
    EXPECT_EQ(veskSoundMixer_PlayAtPos(sound("a.wav"), &far, nullptr, 1, 0.5f, 1.5f, 0), nullptr);
    // A looping one waits there, silent.
    tSoundChannel* hum =
        veskSoundMixer_PlayAtPos(sound("hum.wav"), &far, nullptr, 1, 0.5f, 1.5f, SOUNDF_LOOP);
    ASSERT_NE(hum, nullptr);
    run(2);
    EXPECT_EQ(hum->buffer, nullptr);
    // This brings the distance down to 0.8, and the next update gives the waiting loop a voice.
    lookFrom({2, 1, 1.5f});
    run(1);
    EXPECT_EQ(hum->flags & SOUNDF_SOUNDING, (uint32_t)SOUNDF_SOUNDING);
}

TEST_F(veskSoundMixerTest, AThingsSoundsFollowItAndAreRefusedBeyondReach) {
    tWorld* w = openRooms({thingLine(1, "guard", 0, "", {2, 3.5f, 1.5f})});
    ASSERT_NE(w, nullptr);
    tThing* t = veskThing_GetByIndex(1);
    // The reach is checked when the sound is asked for: the thing is 1.5 away and the maximum is
    // 1.0.
    EXPECT_EQ(veskSoundMixer_PlayAtThing(sound("a.wav"), t, 1, 0.5f, 1.0f, 0), nullptr);
    tSoundChannel* ch = veskSoundMixer_PlayAtThing(sound("a.wav"), t, 1, 0.5f, 2.5f, 0);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->flags, (uint32_t)SOUNDF_ATTACHED);
    // The distance is known before the first update, since the reach check has already measured
    // it.
    EXPECT_FLOAT_EQ(ch->distance, 1.5f);
    std::vector<float> out = run(3);
    EXPECT_NEAR(left(out), plainLevel(4000, 0.5f), 2e-4);
    // It moves to the right: the sound follows.
    t->pos = {3.5f, 2, 1.5f};
    out = run(3);
    EXPECT_NEAR(right(out), plainLevel(4000, 0.5f), 2e-4);
    EXPECT_NEAR(left(out), 0.1 * plainLevel(4000, 0.5f), 2e-4);
    // Each update copies the thing's position to the channel, which is what lets the sound outlast
    // its thing.
    EXPECT_EQ(ch->pos.x, 3.5f);
    // A looping sound is taken at any distance and waits.
    t->pos = {2, 3.9f, 1.5f};
    // The last argument, 1, is the loop flag. The thing is 1.9 away, far beyond the maximum of
    // 0.2, yet the channel is made, and it carries a distance of 50 and not the measured one.
    tSoundChannel* loop = veskSoundMixer_PlayAtThing(sound("hum.wav"), t, 1, 0.1f, 0.2f, 1);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->distance, 50.0f);
}

TEST_F(veskSoundMixerTest, AmbientSoundCrossFadesBetweenSectors) {
    dg::VxlFile f = soundRooms({{"a.wav"}, {"b.wav"}});
    f.sectors[0].sound = "a.wav";
    f.sectors[0].soundVolume = 1.0f;
    f.sectors[1].sound = "b.wav";
    f.sectors[1].soundVolume = 1.0f;
    tWorld* w = open(f);
    ASSERT_NE(w, nullptr);
    // The sector's sound name has become a pointer by the time the level is open.
    EXPECT_EQ(w->sectors[0].ambientSound, sound("a.wav"));
    run(1);
    tSoundChannel* a = veskSoundMixer_GetAmbientChannel();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sound, sound("a.wav"));
    EXPECT_EQ(a->flags & SOUNDF_LOOP, (uint32_t)SOUNDF_LOOP);
    // One update of 0.02 seconds at 2 a second gives 0.04.
    EXPECT_NEAR(a->volume, 0.04f, 1e-5); // fading up at 2 a second
    std::vector<float> out = run(30);
    // Thirty updates would come to more than 1, so the fade stops exactly at its target. The last
    // 400 frames are measured because the fade is over by then.
    EXPECT_EQ(a->volume, 1.0f);
    EXPECT_NEAR(channelRms(out, 0, out.size() / 2 - 400, out.size() / 2), plainLevel(4000, 1.0f),
                2e-4);

    // Into the east room: A fades out over half a second while B fades in.
    lookFrom({6, 2, 1.5f});
    // Twelve updates move each volume by 12 × 0.02 × 2 = 0.48: the old sound is at 1 - 0.48 = 0.52
    // and the new one at 0.48. They overlap on two channels, and the ambient channel is already
    // the new one.
    run(12);
    tSoundChannel* b = veskSoundMixer_GetAmbientChannel();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->sound, sound("b.wav"));
    EXPECT_NEAR(a->volume, 0.52f, 1e-4);
    EXPECT_NEAR(b->volume, 0.48f, 1e-4);
    EXPECT_EQ(a->flags & (SOUNDF_FADE_DOWN | SOUNDF_STOP_AT_SILENCE),
              (uint32_t)(SOUNDF_FADE_DOWN | SOUNDF_STOP_AT_SILENCE));
    // With these the fade has had 26 updates, or 0.52 seconds, just over the half second it needs.
    out = run(14);
    EXPECT_EQ(a->sound, nullptr); // released at silence
    EXPECT_EQ(b->volume, 1.0f);
    EXPECT_NEAR(channelRms(out, 0, out.size() / 2 - 400, out.size() / 2), plainLevel(6000, 1.0f),
                2e-4);

    // The same sound at another volume glides on the same channel.
    veskSoundMixer_SetSectorSound(&w->sectors[1], sound("b.wav"), 0.5f);
    run(26);
    // The volume changed but the sound did not, so the loop carries on without a restart.
    EXPECT_EQ(veskSoundMixer_GetAmbientChannel(), b);
    EXPECT_EQ(b->volume, 0.5f);
    // No sound (or volume 0): it fades away.
    veskSoundMixer_SetSectorSound(&w->sectors[1], sound("b.wav"), 0.0f);
    run(26);
    // The ambient channel is forgotten and released, with no silent loop left to hold a voice.
    EXPECT_EQ(veskSoundMixer_GetAmbientChannel(), nullptr);
    EXPECT_EQ(b->sound, nullptr);
    EXPECT_EQ(veskSoundMixer_GetSoundingCount(), 0);
}

TEST_F(veskSoundMixerTest, ThroughAWaterSurfaceASoundIsFarther) {
    tWorld* w = openRooms();
    ASSERT_NE(w, nullptr);
    // Only the first sector is under water, so a sound there and a camera in the east room are on
    // opposite sides of the surface.
    w->sectors[0].flags |= SECTOR_UNDERWATER;
    struct Case {
        const char* name;
        tVector3 camera;
        int soundSector;
        float distance;
    } cases[] = {
        {"wet sound, dry camera", {5.0f, 2, 1.5f}, 0, 2.25f},
        {"dry sound, dry camera", {5.0f, 2, 1.5f}, 1, 1.5f},
        {"wet sound, wet camera", {2.0f, 2, 1.5f}, 0, 1.5f},
        {"dry sound, wet camera", {2.0f, 2, 1.5f}, 1, 2.25f},
    };
    // The sound stands 1.5 from the camera in all four cases. Where the two sectors differ in
    // water, the distance counts one and a half times: 1.5 × 1.5 = 2.25.
    for (const Case& c : cases) {
        lookFrom(c.camera);
        tVector3 pos = {3.5f, 2, 1.5f};
        // The position never changes; the sector handed in decides whether the sound is wet. The
        // maximum of 4 keeps even 2.25 within reach.
        tSoundChannel* ch = veskSoundMixer_PlayAtPos(sound("a.wav"), &pos,
                                                     &w->sectors[c.soundSector], 1, 0.5f, 4, 0);
        ASSERT_NE(ch, nullptr) << c.name;
        run(1);
        EXPECT_FLOAT_EQ(ch->distance, c.distance) << c.name;
        veskSoundMixer_StopChannel(ch);
    }
}

TEST_F(veskSoundMixerTest, AReleasedThingsStepPlaysOnAndItsHumStops) {
    tWorld* w = openRooms({thingLine(1, "guard", 0, "", {2, 3.5f, 1.5f})});
    ASSERT_NE(w, nullptr);
    tThing* t = veskThing_GetByIndex(1);
    tSoundChannel* step = veskSoundMixer_PlayAtThing(sound("a.wav"), t, 1, 0.5f, 2.5f, 0);
    tSoundChannel* hum =
        veskSoundMixer_PlayAtThing(sound("hum.wav"), t, 1, 0.5f, 2.5f, SOUNDF_LOOP);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(hum, nullptr);
    // Both sounds are started before the thing goes, so this covers channels that are already
    // being heard.
    run(2);
    veskThing_Free(t);
    // A loop has no end of its own, so without its thing it would play on for good.
    EXPECT_EQ(hum->sound, nullptr);
    EXPECT_EQ(step->sound, sound("a.wav"));
    // The channel changes from attached to positioned and drops its pointer to the freed thing;
    // the last position it copied keeps it in place.
    EXPECT_EQ(step->flags & (SOUNDF_ATTACHED | SOUNDF_POSITIONED), (uint32_t)SOUNDF_POSITIONED);
    EXPECT_EQ(step->thing, nullptr);
    EXPECT_EQ(step->pos.y, 3.5f);
    std::vector<float> out = run(3);
    EXPECT_NEAR(left(out), plainLevel(4000, 0.5f), 2e-4);
}

TEST_F(veskSoundMixerTest, TheSaveHoldsTheLoopingSoundsButTheAmbient) {
    dg::VxlFile f =
        soundRooms({{"a.wav"}, {"b.wav"}, {"hum.wav"}}, {}, {templ("guard", "none", "type=actor")},
                   {thingLine(1, "guard", 0, "", {2, 3, 1.5f})});
    f.sectors[0].sound = "hum.wav";
    tWorld* w = open(f);
    ASSERT_NE(w, nullptr);
    // The ambient channel is a looping one too, so it has to be running for its absence from the
    // save to mean anything.
    run(1);
    ASSERT_NE(veskSoundMixer_GetAmbientChannel(), nullptr);
    tThing* t = veskThing_GetByIndex(1);
    tVector3 pos = {3, 3, 1};
    tSoundChannel* plain = veskSoundMixer_Play(sound("a.wav"), 0.7f, -0.25f, SOUNDF_LOOP);
    tSoundChannel* placed =
        veskSoundMixer_PlayAtPos(sound("b.wav"), &pos, nullptr, 1, 1, 3, SOUNDF_LOOP);
    tSoundChannel* attached =
        veskSoundMixer_PlayAtThing(sound("a.wav"), t, 1, 0.5f, 4, SOUNDF_LOOP | 0x100);
    ASSERT_NE(veskSoundMixer_Play(sound("b.wav"), 1, 0, 0), nullptr); // does not loop
    ASSERT_TRUE(plain && placed && attached);
    veskSoundMixer_WriteSave();
    ASSERT_EQ(fake::g_playSounds.size(), 3u);
    // Ids grow with each new channel, so sorting by them gives the order of creation, plain,
    // placed and attached, however the channels were walked.
    std::sort(fake::g_playSounds.begin(), fake::g_playSounds.end(),
              [](const auto& x, const auto& y) { return x.netId < y.netId; });
    const fake::PlaySoundRecord& p = fake::g_playSounds[0];
    EXPECT_EQ(p.thing, nullptr);
    EXPECT_FALSE(p.hasPos);
    EXPECT_EQ(p.sound, sound("a.wav"));
    // What a and b hold depends on the kind of sound: volume and pan for a plain one, minimum and
    // maximum distance for the other two.
    EXPECT_EQ(p.a, 0.7f);
    EXPECT_EQ(p.b, -0.25f);
    EXPECT_EQ(p.netId, plain->networkId);
    const fake::PlaySoundRecord& q = fake::g_playSounds[1];
    // A placed sound records its position and no distance from the camera.
    EXPECT_TRUE(q.hasPos);
    EXPECT_EQ(q.pos.x, 3.0f);
    EXPECT_EQ(q.a, 1.0f);
    EXPECT_EQ(q.b, 3.0f);
    EXPECT_EQ(q.flags & (SOUNDF_POSITIONED | SOUNDF_LOOP), (uint32_t)(SOUNDF_POSITIONED | 1));
    const fake::PlaySoundRecord& r = fake::g_playSounds[2];
    // An attached sound names its thing and stores no position, since the thing supplies one.
    EXPECT_EQ(r.thing, t);
    EXPECT_FALSE(r.hasPos);
    EXPECT_EQ(r.a, 0.5f);
    EXPECT_EQ(r.b, 4.0f);
    EXPECT_EQ(r.flags & (SOUNDF_ATTACHED | 0x100), (uint32_t)(SOUNDF_ATTACHED | 0x100));
    EXPECT_EQ(r.netId, attached->networkId);
}

TEST_F(veskSoundMixerTest, NetworkIdsCarryTheSlotAndNeverACounterOfZero) {
    fake::g_players.localSlot = 2;
    ASSERT_NE(openRooms(), nullptr);
    tSoundChannel* ch = veskSoundMixer_NewChannel(sound("a.wav"), 0);
    ASSERT_NE(ch, nullptr);
    // The upper 16 bits hold the slot plus one, so slot 2 gives 3 and even slot 0 gives something
    // other than zero.
    EXPECT_EQ(ch->networkId >> 16, 3);
    EXPECT_EQ(veskSoundMixer_GetById(ch->networkId), ch);
    // 0 finds no channel, which leaves it free to mean none.
    EXPECT_EQ(veskSoundMixer_GetById(0), nullptr);
    EXPECT_EQ(veskSoundMixer_GetById(ch->networkId + 1), nullptr);
    int previous = ch->networkId & 0xFFFF;
    veskSoundMixer_StopChannel(ch);
    // Round the 16-bit counter: it skips 0.
    for (int i = 0; i < 70000; ++i) {
        tSoundChannel* c = veskSoundMixer_NewChannel(sound("a.wav"), 0);
        ASSERT_NE(c, nullptr);
        const int low = c->networkId & 0xFFFF;
        ASSERT_NE(low, 0);
        ASSERT_EQ(low, previous == 0xFFFF ? 1 : previous + 1);
        previous = low;
        // Each channel is released at once; otherwise the loop would soon run out of them.
        veskSoundMixer_StopChannel(c);
    }
    fake::g_players.localSlot = 0;
}

TEST_F(veskSoundMixerTest, FadesAndPitchGlides) {
    ASSERT_NE(openRooms(), nullptr);
    tSoundChannel* ch = veskSoundMixer_Play(sound("a.wav"), 1.0f, 0, SOUNDF_LOOP);
    ASSERT_NE(ch, nullptr);
    // The rate is the difference over the time: (1.0 - 0.2) / 1 = 0.8 a second. After 25 updates,
    // half a second, the volume is 1.0 - 0.4 = 0.6.
    veskSoundMixer_FadeVolume(ch, 0.2f, 1.0f); // 0.8 a second
    EXPECT_EQ(ch->flags & SOUNDF_FADE_DOWN, (uint32_t)SOUNDF_FADE_DOWN);
    run(25);
    EXPECT_NEAR(ch->volume, 0.6f, 1e-4);
    EXPECT_NEAR(channelRms(renderFrames(2000), 0, 1000, 2000), plainLevel(4000, 0.6f), 2e-4);
    // With these the fade has run for 1.1 seconds. It lands on 0.2 exactly and clears its flag.
    run(30);
    EXPECT_EQ(ch->volume, 0.2f);
    EXPECT_EQ(ch->flags & SOUNDF_FADE_DOWN, 0u);
    veskSoundMixer_FadeVolume(ch, 5.0f, 0.5f); // held to 1.5
    EXPECT_EQ(ch->fadeTarget, 1.5f);
    // The rate is worked out from the held target: (1.5 - 0.2) / 0.5 = 2.6, where 5.0 would have
    // given 9.6.
    EXPECT_NEAR(ch->fadeRate, 2.6f, 1e-5);
    run(30);
    EXPECT_EQ(ch->volume, 1.5f);
    // A time of 0 sets the volume directly and leaves no fade flag behind, so nothing is divided
    // by zero.
    veskSoundMixer_FadeVolume(ch, 0.5f, 0.0f); // at once
    EXPECT_EQ(ch->volume, 0.5f);
    EXPECT_EQ(ch->flags & (SOUNDF_FADE_UP | SOUNDF_FADE_DOWN), 0u);

    // A fade to silence with flag 0x2 releases the channel there.
    veskSoundMixer_FadeVolume(ch, 0.0f, 0.1f);
    // Set after the fade has begun. The fade takes 0.1 seconds, and the six updates make 0.12.
    ch->flags |= SOUNDF_STOP_AT_SILENCE;
    run(6);
    EXPECT_EQ(ch->sound, nullptr);

    tSoundChannel* p = veskSoundMixer_Play(sound("a.wav"), 1.0f, 0, SOUNDF_LOOP);
    ASSERT_NE(p, nullptr);
    veskSoundMixer_ChangePitch(p, 2.0f, 1.0f);
    EXPECT_EQ(p->flags & SOUNDF_PITCH_GLIDE, (uint32_t)SOUNDF_PITCH_GLIDE);
    // The glide runs at (2 - 1) / 1 = 1 a second, so half a second brings the pitch to 1.5.
    run(25);
    EXPECT_NEAR(p->pitch, 1.5f, 1e-4);
    run(30);
    EXPECT_EQ(p->pitch, 2.0f);
    EXPECT_EQ(p->flags & SOUNDF_PITCH_GLIDE, 0u);
    veskSoundMixer_ChangePitch(p, 0.5f, 0.0f); // at once
    EXPECT_EQ(p->pitch, 0.5f);
    // The result 1 reports success.
    EXPECT_EQ(veskSoundMixer_SetPitch(p, 0.75f), 1);
}

TEST_F(veskSoundMixerTest, TheListenersOwnSoundStartsAtOncePlainly) {
    tWorld* w = openRooms({thingLine(1, "hero", 0, "", {2, 2, 1.5f})});
    ASSERT_NE(w, nullptr);
    w->playerThing = veskThing_GetByIndex(1);
    // The second argument says that the camera is the player's own eyes, which is what makes the
    // player the listener.
    lookFrom({2, 2, 1.5f}, true);
    run(1);
    tSoundChannel* ch =
        veskSoundMixer_PlayAtThing(sound("a.wav"), w->playerThing, 0.5f, 0.1f, 0.2f, 0);
    ASSERT_NE(ch, nullptr);
    // The sound has its voice before any update has run, unlike other attached sounds.
    EXPECT_EQ(ch->flags & (SOUNDF_LISTENER | SOUNDF_SOUNDING),
              (uint32_t)(SOUNDF_LISTENER | SOUNDF_SOUNDING));
    // Only rendering, with no update in between. Both sides carry the plain level of volume 0.5,
    // so neither distance nor pan has touched it.
    std::vector<float> out = renderFrames(2000);
    EXPECT_NEAR(channelRms(out, 0, 100, 1900), plainLevel(4000, 0.5f), 2e-4);
    EXPECT_NEAR(channelRms(out, 1, 100, 1900), plainLevel(4000, 0.5f), 2e-4);
    // From an outside view the player is heard like anyone.
    lookFrom({2, 2, 1.5f}, false);
    run(1);
    tSoundChannel* outside =
        veskSoundMixer_PlayAtThing(sound("a.wav"), w->playerThing, 0.5f, 0.1f, 0.2f, 0);
    ASSERT_NE(outside, nullptr);
    // Neither flag is set: the sound waits for an update like that of any other thing.
    EXPECT_EQ(outside->flags & (SOUNDF_LISTENER | SOUNDF_SOUNDING), 0u);
}

TEST_F(veskSoundMixerTest, OneVoiceAtATimeAndTheNoisesTheAIHears) {
    tWorld* w = openRooms({thingLine(1, "guard", 0, "", {2, 3, 1.5f}),
                           thingLine(2, "door", 0, "", {3, 3, 1.5f}),
                           thingLine(3, "hero", 0, "", {1, 3, 1.5f})});
    ASSERT_NE(w, nullptr);
    tThing* guard = veskThing_GetByIndex(1);
    tThing* door = veskThing_GetByIndex(2);
    tThing* hero = veskThing_GetByIndex(3);
    tSound* s = sound("a.wav"); // 1002 ms
    veskTime_gameMs = 1000;
    ASSERT_NE(veskSoundMixer_PlayAtThing(s, guard, 1, 0.5f, 2.5f, SOUNDF_VOICE), nullptr);
    // The voice is busy until the clock reaches the start plus the length: 1000 + 1002 = 2002.
    EXPECT_EQ(guard->typeInfo.actor.voiceBusyTime, 2002u);
    veskTime_gameMs = 2001;
    EXPECT_EQ(veskSoundMixer_PlayAtThing(s, guard, 1, 0.5f, 2.5f, SOUNDF_VOICE), nullptr);
    // With 0x100 the voice rule is passed over, and a sound without the voice flag is not bound by
    // it. Neither moves the busy time, or the play at 2002 below would be refused.
    EXPECT_NE(veskSoundMixer_PlayAtThing(s, guard, 1, 0.5f, 2.5f, SOUNDF_VOICE | 0x100), nullptr);
    EXPECT_NE(veskSoundMixer_PlayAtThing(s, guard, 1, 0.5f, 2.5f, 0), nullptr);
    veskTime_gameMs = 2002;
    // The busy time is the first moment that is free again: 2001 was refused and 2002 is not. This
    // play sets it to 2002 + 1002 = 3004.
    EXPECT_NE(veskSoundMixer_PlayAtThing(s, guard, 1, 0.5f, 2.5f, SOUNDF_VOICE), nullptr);
    // Stopping one sound of an actor keeps its voice busy; stopping all
    // frees it.
    veskSoundMixer_StopThingSounds(guard, s);
    // Several channels played this sound on the guard; stopping by sound ends them all.
    EXPECT_EQ(veskSoundMixer_FindPlaying(guard, s), -1);
    EXPECT_EQ(guard->typeInfo.actor.voiceBusyTime, 3004u);
    veskSoundMixer_StopThingSounds(guard, nullptr);
    EXPECT_EQ(guard->typeInfo.actor.voiceBusyTime, 0u);
    ASSERT_NE(veskSoundMixer_PlayAtThing(s, hero, 1, 0.5f, 2.5f, SOUNDF_VOICE), nullptr);
    veskSoundMixer_StopThingSounds(hero, s);
    // For a player, stopping the one sound is enough to free the voice, where the guard's stayed
    // busy.
    EXPECT_EQ(hero->typeInfo.actor.voiceBusyTime, 0u);

    // The local player and things on paths make noises for the AI: 0.6 of
    // the sound's reach.
    EXPECT_TRUE(fake::g_noises.empty());
    fake::g_players.localThing = hero;
    veskSoundMixer_PlayAtThing(s, hero, 1, 0.5f, 2.5f, 0);
    veskSoundMixer_PlayAtThing(s, door, 1, 0.5f, 2.5f, SOUNDF_LOOP);
    fake::g_players.localThing = nullptr;
    // 0.6 × 2.5 = 1.5 is the third value, and the last is the number of the thing, 3 for the hero
    // and 2 for the door.
    EXPECT_EQ(fake::g_noises, (std::vector<std::string>{"noise 0 0 1.5 3", "noise 0 0 1.5 2"}));
}

TEST_F(veskSoundMixerTest, PauseAndResumeInSinglePlayerOnly) {
    ASSERT_NE(openRooms(), nullptr);
    tSoundChannel* ch = veskSoundMixer_Play(sound("a.wav"), 1.0f, 0, 0);
    ASSERT_NE(ch, nullptr);
    renderFrames(1000);
    veskSoundMixer_PauseAll();
    EXPECT_EQ(ch->flags & SOUNDF_PAUSED, (uint32_t)SOUNDF_PAUSED);
    // The channel keeps its sound while paused, so silence here is a pause and not a release.
    EXPECT_LT(peakAbs(renderFrames(500), 0, 500), 1e-6);
    veskSoundMixer_ResumeAll();
    EXPECT_EQ(ch->flags & SOUNDF_PAUSED, 0u);
    // The sound goes on at full level; the first few frames are left out of the measure.
    EXPECT_NEAR(channelRms(renderFrames(500), 0, 10, 490), plainLevel(4000, 1.0f), 2e-4);
    fake::g_players.multiplayer = 1;
    veskSoundMixer_PauseAll();
    // Put back before the check, so a failure cannot carry the setting further. In a multiplayer
    // game the pause leaves the channel as it was.
    fake::g_players.multiplayer = 0;
    EXPECT_EQ(ch->flags & SOUNDF_PAUSED, 0u);
    veskSoundMixer_StopAll();
    EXPECT_EQ(ch->sound, nullptr);
    // Stopping everything also gives back each channel's use of its sound.
    EXPECT_EQ(sound("a.wav")->userCount, 0);
}

} // namespace

namespace {

// The mixer as the engine starts it: it hears from the engine cameras.
using veskSoundMixerSampleTest = fake::SampleLevelTest;

// Joins the player's view, the camera and the mixer, where the tests above set the camera by hand;
// a swapped side or a wrong turn between them shows only here.
TEST_F(veskSoundMixerSampleTest, ASoundLeftOfThePlayersEyesIsHeardOnTheLeft) {
    // The player looks along +x: +y is to its left.
    const tVector3 at = {player->pos.x, player->pos.y + 2.0f, player->pos.z};
    tSound* hum = veskSound_Load("hum.wav", 0);
    ASSERT_NE(hum, nullptr);
    tSoundChannel* ch = veskSoundMixer_PlayAtPos(hum, &at, player->sector, 1.0f, 1.0f, 10.0f, 0);
    ASSERT_NE(ch, nullptr);
    // The engine's own step moves the camera and updates the mixer, after which the placed sound
    // has a voice.
    tick();
    EXPECT_NE(ch->flags & SOUNDF_SOUNDING, 0u);
    const std::vector<float> out = renderFrames(kTestRate / 5);
    const double left = channelRms(out, 0, 0, out.size() / 2);
    const double right = channelRms(out, 1, 0, out.size() / 2);
    // The first bound rules out near silence, where a ratio would mean little; the second asks for
    // a clear lean to the left without fixing its exact size.
    EXPECT_GT(left, 0.01);
    EXPECT_GT(left, 4.0 * right);
}

} // namespace
