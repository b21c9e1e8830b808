/*
 * Checks how the text of a sound class becomes a list of variants for each mode, and how playing a
 * mode on a thing picks a variant and starts it on a mixer channel. The wave and class files go to
 * disk first, because opening the level resolves the classes it names. The tests then read the
 * lists directly, or play modes by first variant, by fraction and at random, and at the end let
 * creation, water and landing trigger them. Channels outlive a single check, so sounds are stopped
 * wherever a leftover one would change the next answer.
 */
#include "Engine/veskSoundClass.h"

#include <cmath>

#include "General/stdRand.h"
#include "SoundFixture.h"

namespace {

using fake::SoundTest;
using fake::templ;
using fake::thingLine;

// The waves differ in level so that a rendered buffer can tell which one played; step.wav has only
// a tenth of the samples of the others.
class veskSoundClassTest : public SoundTest {
protected:
    // Three cries of rising level, a step and a hum.
    void SetUp() override {
        SoundTest::SetUp();
        wave("cry0.wav", 2000, 22050);
        wave("cry1.wav", 4000, 22050);
        wave("cry2.wav", 6000, 22050);
        wave("step.wav", 3000, 2205);
        wave("hum.wav", 1000, 22050);
    }
    static std::vector<dg::VxlSound> sounds() {
        return {{"cry0.wav"}, {"cry1.wav"}, {"cry2.wav"}, {"step.wav"}, {"hum.wav"}};
    }
    // An argument left out stays an empty optional, not a default value, so the loader has to
    // supply its own: a line with only a mode and a sound is expected to give flags 0x40,
    // distances 0.5 and 2.5 and volume 1.
    static dg::SndVariant v(const char* mode, const char* sound, std::optional<uint32_t> flags = {},
                            std::optional<float> minDistance = {},
                            std::optional<float> maxDistance = {},
                            std::optional<float> volume = {}) {
        dg::SndVariant r;
        r.mode = mode;
        r.sound = sound;
        r.flags = flags;
        r.minDistance = minDistance;
        r.maxDistance = maxDistance;
        r.volume = volume;
        return r;
    }
    // A level whose thing 1 has the class "c.snd".
    tThing* thingWithClass(const dg::SndFile& file) {
        // The file has to exist before the level opens, since both the level's class list and the
        // thing's soundclass value name it.
        writeClass("c.snd", file);
        tWorld* w = open(soundRooms(sounds(), {"c.snd"}, {templ("guard", "none", "type=actor")},
                                    {thingLine(1, "guard", 0, "soundclass=c.snd", {2, 3, 1.5f})}));
        // Null when the level did not open, so callers must check the result before they reach for
        // the class.
        return w ? veskThing_GetByIndex(1) : nullptr;
    }
};

// Walks the links rather than trusting the count stored in the list's head; an empty list, a null
// head, gives 0.
int count(const tSoundClassEntry* e) {
    int n = 0;
    for (; e; e = e->next) ++n;
    return n;
}

TEST_F(veskSoundClassTest, ASndFileGivesEachModeItsVariantsInOrder) {
    dg::SndFile f;
    f.variants = {
        v("hurtimpact", "cry0.wav"),
        v("hurtimpact", "cry1.wav", 0x4080, 1.0f, 6.0f, 0.5f),
        v("hurtimpact", "cry2.wav", 0x80),
        v("nosuchmode", "step.wav"),  // skipped
        v("hurtfire", "missing.wav"), // skipped
        v("lwalkhard", "none", 0x80), // a silent variant
        v("reserved8", "hum.wav", {}, {}, {}, 2.0f),
    };
    // A raw line carries its text as written, which lets the test feed the parser lines that v()
    // cannot express.
    f.variants.push_back({});
    f.variants.back().raw = "create"; // too short
    f.variants.push_back({});
    f.variants.back().raw = "create step.wav zz 1 two 0.25"; // unreadable values keep defaults
    tThing* t = thingWithClass(f);
    ASSERT_NE(t, nullptr) << testSinks().error;
    tSoundClass* c = t->soundClass;
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "c.snd");

    const tSoundClassEntry* hurt = c->modes[SOUNDMODE_HURTIMPACT];
    ASSERT_EQ(count(hurt), 3);
    // The head entry holds the count for its whole list. It is 3 here, in file order, because the
    // two skipped lines belonged to other modes.
    EXPECT_EQ(hurt->numVariants, 3);
    EXPECT_EQ(hurt->sound, sound("cry0.wav"));
    // The first line gave no values at all, so these four are the loader's defaults.
    EXPECT_EQ(hurt->flags, 0x40u);
    EXPECT_EQ(hurt->minDistance, 0.5f);
    EXPECT_EQ(hurt->maxDistance, 2.5f);
    EXPECT_EQ(hurt->volume, 1.0f);
    const tSoundClassEntry* second = hurt->next;
    EXPECT_EQ(second->flags, 0x4080u);
    EXPECT_EQ(second->minDistance, 1.0f);
    EXPECT_EQ(second->maxDistance, 6.0f);
    EXPECT_EQ(second->volume, 0.5f);
    // Flag 0x4000 loaded its sound with the class; the others wait.
    EXPECT_EQ(sound("cry1.wav")->flags & SOUND_LOADED, (uint32_t)SOUND_LOADED);
    EXPECT_EQ(sound("cry0.wav")->flags & SOUND_LOADED, 0u);
    // A missing wave leaves no entry, so the mode's list is null. The sound "none" does leave an
    // entry, with a null sound in it; code that walks a list must allow for both.
    EXPECT_EQ(c->modes[SOUNDMODE_HURTFIRE], nullptr);
    ASSERT_NE(c->modes[SOUNDMODE_LWALKHARD], nullptr);
    EXPECT_EQ(c->modes[SOUNDMODE_LWALKHARD]->sound, nullptr);
    EXPECT_EQ(c->modes[SOUNDMODE_RESERVED8]->volume, 2.0f);
    // Only the second raw line left an entry. Of "zz 1 two 0.25", zz falls back to 0x40 and two to
    // 2.5, while 1 and 0.25 are kept: a bad value does not disturb those after it.
    const tSoundClassEntry* create = c->modes[SOUNDMODE_CREATE];
    ASSERT_EQ(count(create), 1);
    EXPECT_EQ(create->flags, 0x40u);
    EXPECT_EQ(create->minDistance, 1.0f);
    EXPECT_EQ(create->maxDistance, 2.5f);
    EXPECT_EQ(create->volume, 0.25f);
    // Mode 0 is what an unknown name resolves to, so the line for "nosuchmode" must not end up in
    // this list.
    EXPECT_EQ(c->modes[0], nullptr);

    // Names match exactly, case included, and 0 means not found. 95 is the highest mode that can
    // be played.
    EXPECT_EQ(veskSoundClass_ModeByName("lwalkhard"), 6);
    EXPECT_EQ(veskSoundClass_ModeByName("reserved8"), 95);
    EXPECT_EQ(veskSoundClass_ModeByName("LWALKHARD"), 0);
    EXPECT_EQ(veskSoundClass_ModeByName("walk"), 0);
}

TEST_F(veskSoundClassTest, TheSoundclassSectionAndFindOrLoad) {
    dg::SndFile f;
    f.variants = {v("create", "step.wav")};
    writeClass("a.snd", f);
    writeClass("b.snd", f);
    writeClass("c.snd", f);
    // This file does exist, so it is the path in its listed name that keeps it out, not a failed
    // read.
    ASSERT_EQ(dg::writeFile(tempPath("secret.snd"), dg::sndText(f)), 1);
    // "none", a repeat, a missing file and a path are skipped; the list
    // keeps room for one more.
    dg::VxlFile rooms =
        soundRooms(sounds(), {"a.snd", "none", "a.snd", "gone.snd", "..\\secret.snd", "b.snd"});
    // The declared count sets the size of the list, whatever the names come to: six names are
    // listed, two of them load, and 7 slots are made.
    rooms.soundClassCount = 7;
    // Emptied so that the search for "secret.snd" below sees only messages from this level's
    // loading.
    testSinks().clear();
    tWorld* w = open(rooms);
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->sizeSoundClasses, 7u);
    ASSERT_EQ(w->numSoundClasses, 2u);
    EXPECT_STREQ(w->soundClasses[0].name, "a.snd");
    EXPECT_STREQ(w->soundClasses[1].name, "b.snd");
    EXPECT_NE(testSinks().error.find("secret.snd"), std::string::npos);

    // A name already in the list returns its existing entry and takes no second slot.
    EXPECT_EQ(veskSoundClass_Load("a.snd"), &w->soundClasses[0]);
    EXPECT_EQ(veskSoundClass_Load("none"), nullptr);
    EXPECT_EQ(veskSoundClass_Load("gone.snd"), nullptr);
    EXPECT_EQ(veskSoundClass_Load("sub/c.snd"), nullptr);
    // c.snd was never in the level's list, yet it loads on demand into the next slot. The count of
    // 3 shows that the failed names before it used up none.
    EXPECT_EQ(veskSoundClass_Load("c.snd"), &w->soundClasses[2]);
    EXPECT_EQ(w->numSoundClasses, 3u);

    // A list without room takes no more; no list, none at all.
    struct Case {
        int64_t count;
        bool loads;
        uint32_t size;
    } cases[] = {{1, true, 1}, {0, true, 0}, {-3, true, 0}, {1 << 20, false, 0}};
    // With a count of 1, a.snd fills the only slot and b.snd is refused. Counts of 0 and -3 both
    // give an empty list and a level that still loads, while 1048576 makes the level itself fail.
    for (const Case& c : cases) {
        dg::VxlFile r = soundRooms(sounds(), {"a.snd"});
        r.soundClassCount = c.count;
        tWorld* cw = load(r);
        ASSERT_EQ(cw != nullptr, c.loads) << c.count;
        if (!cw) continue;
        EXPECT_EQ(cw->sizeSoundClasses, c.size) << c.count;
        EXPECT_EQ(veskSoundClass_Load("b.snd"), nullptr) << c.count;
    }
    // In a multiplayer game 32 more may load.
    fake::g_players.multiplayer = 1;
    dg::VxlFile multi = soundRooms(sounds(), {"a.snd"});
    tWorld* mw = load(multi);
    // Cleared before the assertion, so a failed load cannot leave the flag set. The extra room is
    // settled at load, 1 + 32 = 33 slots, and b.snd still finds one after the flag is gone.
    fake::g_players.multiplayer = 0;
    ASSERT_NE(mw, nullptr);
    EXPECT_EQ(mw->sizeSoundClasses, 33u);
    EXPECT_NE(veskSoundClass_Load("b.snd"), nullptr);
}

TEST_F(veskSoundClassTest, AFractionPicksTheVariant) {
    dg::SndFile f;
    for (const char* cry : {"cry0.wav", "cry1.wav", "cry2.wav"})
        f.variants.push_back(v("hurtimpact", cry, 0x80, 0.5f, 10.0f));
    tThing* t = thingWithClass(f);
    ASSERT_NE(t, nullptr) << testSinks().error;
    // The results match three equal shares of 0 to 1: 0.33 × 3 = 0.99 gives variant 0, 0.34 × 3 =
    // 1.02 gives 1, and 0.67 × 3 = 2.01 gives 2. 1.0 would give 3 and is held to the last variant,
    // as are larger values; negative ones and NaN take the first.
    struct Case {
        float fraction;
        const char* sound;
    } cases[] = {{0.0f, "cry0.wav"},    {0.4f, "cry1.wav"},  {1.0f, "cry2.wav"},
                 {0.33f, "cry0.wav"},   {0.34f, "cry1.wav"}, {0.67f, "cry2.wav"},
                 {-3.0f, "cry0.wav"},   {7.0f, "cry2.wav"},  {NAN, "cry0.wav"},
                 {INFINITY, "cry2.wav"}};
    for (const Case& c : cases) {
        tSoundChannel* ch = veskSoundClass_PlayModeFraction(t, SOUNDMODE_HURTIMPACT, c.fraction);
        ASSERT_NE(ch, nullptr) << c.fraction;
        EXPECT_EQ(ch->sound, sound(c.sound)) << c.fraction;
        EXPECT_EQ(ch->thing, t);
        // Flag 0x80 in the class file makes the channel follow the thing, in contrast to 0x40,
        // which places it.
        EXPECT_EQ(ch->flags & (SOUNDF_ATTACHED | SOUNDF_POSITIONED), (uint32_t)SOUNDF_ATTACHED);
        veskSoundMixer_StopChannel(ch);
    }
    // Heard: the camera stands within the cry's minimum distance, so the
    // level names the variant.
    lookFrom({2, 2.8f, 1.5f});
    // The camera is 0.2 from the thing and the minimum is 0.5, so distance takes nothing off. A
    // fraction of 0.4 picks cry1.wav, whose level is 4000.
    tSoundChannel* ch = veskSoundClass_PlayModeFraction(t, SOUNDMODE_HURTIMPACT, 0.4f);
    ASSERT_NE(ch, nullptr);
    std::vector<float> out = run(5);
    EXPECT_NEAR(channelRms(out, 0, 1000, 2000), fake::plainLevel(4000, 1.0f), 1e-3);
}

TEST_F(veskSoundClassTest, ARandomVariantIsEveryOneInTurn) {
    dg::SndFile f;
    for (const char* cry : {"cry0.wav", "cry1.wav", "cry2.wav"})
        f.variants.push_back(v("pant", cry, 0x80));
    f.variants.push_back(v("gasp", "step.wav", 0x80));
    tThing* t = thingWithClass(f);
    ASSERT_NE(t, nullptr);
    // A fixed seed makes the counts below the same on every run.
    stdRand_Seed(7);
    int seen[3] = {};
    for (int i = 0; i < 60; ++i) {
        tSoundChannel* ch = veskSoundClass_PlayModeRandom(t, SOUNDMODE_PANT);
        ASSERT_NE(ch, nullptr);
        for (int k = 0; k < 3; ++k)
            seen[k] += ch->sound == sound(("cry" + std::to_string(k) + ".wav").c_str());
        veskSoundMixer_StopChannel(ch);
        // One variant is always that one.
        ch = veskSoundClass_PlayModeRandom(t, SOUNDMODE_GASP);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->sound, sound("step.wav"));
        veskSoundMixer_StopChannel(ch);
    }
    // A total of 60 proves that each play gave one of the three cries. An even spread would be 20
    // each, so more than 5 is a loose bound that still catches a variant left out.
    EXPECT_EQ(seen[0] + seen[1] + seen[2], 60);
    for (int k = 0; k < 3; ++k) EXPECT_GT(seen[k], 5) << k;
}

TEST_F(veskSoundClassTest, OnlyWhenSilentOrNotHere) {
    dg::SndFile f;
    // All three modes share step.wav, because the two flags ask about the sound and not about the
    // mode: 0x480 is 0x400 with 0x80, and 0x880 is 0x800 with 0x80.
    f.variants = {v("alert", "step.wav", 0x480), v("curious", "step.wav", 0x880),
                  v("fear", "step.wav", 0x80)};
    writeClass("c.snd", f);
    tWorld* w = open(soundRooms(
        sounds(), {"c.snd"}, {templ("guard", "none", "type=actor soundclass=c.snd")},
        {thingLine(1, "guard", 0, "", {2, 3, 1.5f}), thingLine(2, "guard", 0, "", {3, 3, 1.5f})}));
    ASSERT_NE(w, nullptr);
    tThing* a = veskThing_GetByIndex(1);
    tThing* b = veskThing_GetByIndex(2);
    tSoundChannel* first = veskSoundClass_PlayMode(a, SOUNDMODE_FEAR);
    ASSERT_NE(first, nullptr);
    // 0x400: not while the sound plays anywhere; 0x800: not on this thing.
    EXPECT_EQ(veskSoundClass_PlayMode(a, SOUNDMODE_ALERT), nullptr);
    EXPECT_EQ(veskSoundClass_PlayMode(b, SOUNDMODE_ALERT), nullptr);
    EXPECT_EQ(veskSoundClass_PlayMode(a, SOUNDMODE_CURIOUS), nullptr);
    // The sound plays on the first thing but not on this one, so 0x800 lets it through.
    tSoundChannel* onB = veskSoundClass_PlayMode(b, SOUNDMODE_CURIOUS);
    ASSERT_NE(onB, nullptr);
    // Both have to stop before the last check: 0x400 looks at every thing, so either channel alone
    // would still refuse the alert.
    veskSoundMixer_StopChannel(first);
    veskSoundMixer_StopChannel(onB);
    EXPECT_NE(veskSoundClass_PlayMode(a, SOUNDMODE_ALERT), nullptr);
}

TEST_F(veskSoundClassTest, PlayingAndStoppingModes) {
    dg::SndFile f;
    f.variants = {v("fire1", "cry0.wav", 0x40, 1.0f, 8.0f, 0.5f), v("moving", "hum.wav", 0x81),
                  v("breath", "step.wav", 0x80), v("gloat", "none", 0x80)};
    tThing* t = thingWithClass(f);
    ASSERT_NE(t, nullptr);
    // Flag 0x40: at the thing's position, not following it; the volume
    // times the factor.
    tSoundChannel* shot = veskSoundClass_PlayModeScaled(t, SOUNDMODE_FIRE1, 2.0f);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->flags & (SOUNDF_POSITIONED | SOUNDF_ATTACHED), (uint32_t)SOUNDF_POSITIONED);
    EXPECT_EQ(shot->thing, nullptr);
    EXPECT_EQ(shot->pos.y, t->pos.y);
    EXPECT_EQ(shot->volume, 1.0f);
    EXPECT_EQ(shot->minDistance, 1.0f);
    EXPECT_EQ(shot->maxDistance, 8.0f);
    tSoundChannel* moving = veskSoundClass_PlayMode(t, SOUNDMODE_MOVING);
    tSoundChannel* breath = veskSoundClass_PlayMode(t, SOUNDMODE_BREATH);
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(breath, nullptr);

    // Nothing to play: no variants, a silent variant, modes outside 0..95,
    // a thing without a class.
    for (int mode : {(int)SOUNDMODE_DEATH1, (int)SOUNDMODE_GLOAT, 0, -1, 96, 1000})
        EXPECT_EQ(veskSoundClass_PlayMode(t, mode), nullptr) << mode;
    // A zeroed thing has a null class, which every way of playing a mode must accept.
    tThing bare{};
    EXPECT_EQ(veskSoundClass_PlayMode(&bare, SOUNDMODE_MOVING), nullptr);
    EXPECT_EQ(veskSoundClass_PlayModeRandom(&bare, SOUNDMODE_MOVING), nullptr);
    EXPECT_EQ(veskSoundClass_PlayModeFraction(t, 96, 0.5f), nullptr);

    // Stopping a mode stops its first variant's sound on the thing; a
    // silent mode stops nothing.
    veskSoundClass_StopMode(t, SOUNDMODE_GLOAT);
    // A mode out of range is ignored as well, so the moving sound is still there for the next
    // step.
    veskSoundClass_StopMode(t, 200);
    EXPECT_NE(moving->sound, nullptr);
    veskSoundClass_StopMode(t, SOUNDMODE_MOVING);
    EXPECT_EQ(moving->sound, nullptr);
    EXPECT_NE(breath->sound, nullptr);
    EXPECT_NE(shot->sound, nullptr); // positioned: no longer the thing's

    // The result tells whether anything changed: setting the same class gives 0. Null is a valid
    // value and takes the class away.
    EXPECT_EQ(veskSoundClass_SetClass(t, t->soundClass), 0);
    EXPECT_EQ(veskSoundClass_SetClass(t, nullptr), 1);
    EXPECT_EQ(t->soundClass, nullptr);
}

TEST_F(veskSoundClassTest, ThingsPlayCreateWaterAndLandingSounds) {
    dg::SndFile f;
    f.variants = {v("create", "step.wav", 0x80),         v("enterwater", "cry0.wav", 0x80),
                  v("enterwaterslow", "cry1.wav", 0x80), v("exitwater", "cry2.wav", 0x80),
                  v("landhard", "hum.wav", 0x80),        v("landmetal", "cry0.wav", 0x80),
                  v("landhurt", "cry2.wav", 0x80)};
    writeClass("c.snd", f);
    tWorld* w = open(soundRooms(
        sounds(), {"c.snd"}, {templ("guard", "none", "type=actor move=physics soundclass=c.snd")},
        {thingLine(1, "guard", 0, "", {2, 3, 1.5f})}));
    ASSERT_NE(w, nullptr);
    tThing* t = veskThing_GetByIndex(1);
    // Asks about the first thing only; the mixer answers with a channel number, or -1 when the
    // sound is not playing there.
    auto playing = [&](const char* name) {
        return veskSoundMixer_FindPlaying(t, sound(name)) >= 0;
    };
    // A thing made in play says "create".
    tThing* made = veskThing_Create(t->templ, &t->pos, &t->orient, t->sector, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_GE(veskSoundMixer_FindPlaying(made, sound("step.wav")), 0);

    // The speed of the fall picks the mode: 3 gives the full splash and 0.5 the slow one.
    t->moveInfo.physics.velocity = {0, 0, -3};
    veskThing_EnterWater(t, 0);
    EXPECT_TRUE(playing("cry0.wav"));
    t->moveInfo.physics.velocity = {0, 0, -0.5f};
    veskThing_EnterWater(t, 0);
    EXPECT_TRUE(playing("cry1.wav"));
    // Without this the slow splash would still be playing and the quiet entry below could not be
    // told from a loud one.
    veskSoundMixer_StopThingSounds(t, nullptr);
    veskThing_EnterWater(t, 1); // quiet
    EXPECT_FALSE(playing("cry1.wav"));
    t->moveInfo.physics.velocity = {0, 0, 2};
    veskThing_LeaveWater(t, 1); // heard even when quiet
    EXPECT_TRUE(playing("cry2.wav"));
    veskSoundMixer_StopThingSounds(t, nullptr);

    // Landing: by the floor's flags, and hurt beyond 2.5 units a second.
    tSurface* floor = nullptr;
    // A normal pointing up marks the floor of the thing's own sector.
    for (uint32_t i = 0; i < w->numSurfaces && !floor; ++i)
        if (w->surfaces[i].sector == t->sector && w->surfaces[i].face.normal.z > 0.9f)
            floor = &w->surfaces[i];
    ASSERT_NE(floor, nullptr);
    t->moveInfo.physics.velocity = {0, 0, -1};
    veskThing_AttachToSurface(t, floor, 0);
    EXPECT_TRUE(playing("hum.wav"));
    EXPECT_FALSE(playing("cry2.wav"));
    // The second landing starts from a detached, silent thing, so what plays afterwards comes from
    // that landing alone.
    veskThing_Detach(t);
    veskSoundMixer_StopThingSounds(t, nullptr);
    floor->flags |= SURFACE_METAL;
    // 3 is beyond 2.5, so the metal sound and the hurt sound both play; at speed 1 above, only the
    // floor's own sound did.
    t->moveInfo.physics.velocity = {0, 0, -3};
    veskThing_AttachToSurface(t, floor, 0);
    EXPECT_TRUE(playing("cry0.wav"));
    EXPECT_TRUE(playing("cry2.wav"));
    floor->flags &= ~SURFACE_METAL;
}

} // namespace
