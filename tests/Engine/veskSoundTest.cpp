/*
 * Checks how a world's sound list is built from a level's sounds section, and how the wave data
 * behind its entries is loaded, counted, replaced and evicted. The tests write wave files to a
 * temporary folder, open a generated level that lists them, then inspect the entries of the
 * tWorld. The files have to exist before the level opens, because an entry takes its format and
 * length from the file at that point. Sample data normally comes later, through a load flag, an
 * explicit load or playback, and veskSound_loadedBytes is the running total the tests compare
 * after each step.
 */
#include "Engine/veskSound.h"

#include <filesystem>

#include "Engine/veskMaterial.h"
#include "SoundFixture.h"

namespace {

using fake::SoundTest;
using veskSoundTest = SoundTest;

// All rows go into one level, so a refused file must neither stop the load nor take an entry. For
// sixteen.wav, 44100 bytes at 2 bytes a sample are 22050 samples, and 22050 / 22 gives 1002 ms.
// For stereo8.wav, 8820 bytes are 4410 frames, and 4410 / 44 gives 100 ms.
TEST_F(veskSoundTest, ANewEntryHoldsTheFileFormatAndLength) {
    struct Case {
        const char* name;
        uint32_t rate;
        uint16_t bits, channels;
        uint32_t bytes;
        uint32_t length; // ms; 0: no entry
    } cases[] = {
        // The rate is divided by 1000 before the division: 22050 / 11.
        {"eight.wav", 11025, 8, 1, 22050, 2004},
        {"sixteen.wav", 22050, 16, 1, 44100, 1002},
        {"stereo.wav", 22050, 16, 2, 88200, 1002},
        {"stereo8.wav", 44100, 8, 2, 8820, 100},
        {"slowest.wav", 1000, 8, 1, 500, 500},
        // Below 1000 Hz the length would divide by zero; sample sizes the
        // buffers cannot take.
        {"slow.wav", 999, 8, 1, 500, 0},
        {"eighthundred.wav", 800, 16, 1, 500, 0},
        {"wide.wav", 22050, 24, 1, 300, 0},
        {"narrow.wav", 22050, 4, 1, 300, 0},
    };
    std::vector<dg::VxlSound> list;
    for (const Case& c : cases) {
        dg::WavSpec spec;
        spec.rate = c.rate;
        spec.bits = c.bits;
        spec.channels = c.channels;
        spec.samples.assign(c.bytes, '\x10');
        ASSERT_EQ(dg::writeFile(tempPath(std::string("sound/") + c.name), dg::wav(spec)), 1);
        list.push_back({c.name});
    }
    writeFile("sound/notwave.wav", "RIFF\x04\0\0\0WAVX");
    list.push_back({"notwave.wav"});
    // Cleared before the load, so the names searched for below can only come from refusals during
    // this one.
    testSinks().clear();
    tWorld* w = open(soundRooms(list));
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->numSounds, 5u);
    // The size follows the lines listed, not the sounds accepted: 10 names, 4 further places and
    // the spare entry make 15, though only 5 are in use.
    EXPECT_EQ(w->sizeSounds, (uint32_t)list.size() + 4 + 1);
    for (const Case& c : cases) {
        tSound* s = sound(c.name);
        if (!c.length) {
            EXPECT_EQ(s, nullptr) << c.name;
            EXPECT_NE(testSinks().error.find(c.name), std::string::npos) << c.name;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->length, c.length) << c.name;
        EXPECT_EQ(s->rate, c.rate) << c.name;
        EXPECT_EQ(s->bits, c.bits) << c.name;
        EXPECT_EQ(s->stereo, c.channels == 2) << c.name;
        EXPECT_EQ(s->dataSize, c.bytes) << c.name;
        EXPECT_EQ(s->flags, 0u) << c.name;
        EXPECT_EQ(s->recentlyUsed, 1) << c.name;
        EXPECT_EQ(veskSound_GetByIndex((int)s->index), s) << c.name;
    }
    EXPECT_EQ(sound("notwave.wav"), nullptr);
}

TEST_F(veskSoundTest, TheSoundsSectionLoadsDataOnlyForASoundListedAgain) {
    wave("a.wav", 1000, 1000);
    wave("b.wav", 2000, 1000);
    wave("c.wav", 3000, 1000, 22050, 1, "voice");
    // A new sound's data waits even with the load word; listed again with
    // it, the known sound's data loads.
    tWorld* w = open(soundRooms(
        {{"a.wav", true}, {"b.wav"}, {"missing.wav", true}, {"c.wav"}, {"b.wav", true}}));
    ASSERT_NE(w, nullptr) << testSinks().error;
    // Five lines give three entries: missing.wav leaves no gap, and the second b.wav line finds
    // the entry of the first.
    ASSERT_EQ(w->numSounds, 3u);
    EXPECT_STREQ(w->sounds[0].name, "a.wav");
    EXPECT_EQ(w->sounds[0].flags & SOUND_LOADED, 0u);
    EXPECT_EQ(w->sounds[1].flags & SOUND_LOADED, (uint32_t)SOUND_LOADED);
    EXPECT_STREQ(w->sounds[2].name, "c.wav"); // from "voice"
    // Only b.wav has its data in: 1000 samples of 2 bytes. Loading a.wav further down adds as much
    // again.
    EXPECT_EQ(veskSound_loadedBytes, 2000u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(w->sounds[i].index, i);
    // The spare entry and the room beyond the count are not reachable.
    EXPECT_EQ(veskSound_GetByIndex(3), nullptr);
    EXPECT_EQ(veskSound_GetByIndex((int)w->sizeSounds - 1), nullptr);
    EXPECT_EQ(veskSound_GetByIndex(-1), nullptr);
    EXPECT_EQ(veskSound_GetByIndex(0 | VESK_STATIC_INDEX), nullptr); // no static sounds

    // Loaded later, with the flag, it loads; "none" is nothing.
    EXPECT_EQ(veskSound_Load("a.wav", 1), &w->sounds[0]);
    EXPECT_EQ(w->sounds[0].flags & SOUND_LOADED, (uint32_t)SOUND_LOADED);
    EXPECT_EQ(veskSound_loadedBytes, 4000u);
    EXPECT_EQ(veskSound_Load("none", 1), nullptr);

    // The list is freed with the world and the names leave the hash.
    veskWorld_Close();
    EXPECT_EQ(veskSound_loadedBytes, 0u);
    veskWorld_pLoadWorld = nullptr;
    // a.wav is still on disk, so null shows both that its name has left the hash and that there is
    // no world to add it to.
    EXPECT_EQ(veskSound_Load("a.wav", 0), nullptr);
}

TEST_F(veskSoundTest, TheStaticWorldsSoundsCarryBit15) {
    wave("shared.wav", 500, 100);
    dg::VxlFile shared = dg::sampleStaticWorld();
    shared.sounds = {{"shared.wav"}};
    writeLevel("static.vxl", shared);
    ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
    // The static world's entries are numbered from 0 like a level's; bit 15 in the index tells the
    // two lists apart.
    tSound* s = veskSound_GetByIndex(0 | VESK_STATIC_INDEX);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->index, 0u | VESK_STATIC_INDEX);
    // A level finds it by name.
    wave("own.wav", 600, 100);
    ASSERT_NE(open(soundRooms({{"shared.wav"}, {"own.wav"}})), nullptr);
    EXPECT_EQ(sound("shared.wav"), s);
    // shared.wav was met in the static world and took no place in the level's list, so own.wav,
    // listed second, is entry 0.
    EXPECT_EQ(veskSound_GetByIndex(0), sound("own.wav"));
}

// Each case overrides the count in the section's first line while the list still names a.wav. A
// count of 0 is valid and makes no list, so the line that follows adds nothing.
TEST_F(veskSoundTest, TheSectionRefusesImpossibleCounts) {
    wave("a.wav", 1000, 100);
    struct Case {
        int64_t count;
        int loads;
    } cases[] = {{-2, 0}, {-5, 0}, {32768, 0}, {1LL << 40, 0}, {0, 1}, {32767, 1}};
    for (const Case& c : cases) {
        dg::VxlFile f = soundRooms({{"a.wav"}});
        f.soundCount = c.count;
        tWorld* w = load(f);
        EXPECT_EQ(w != nullptr, c.loads == 1) << c.count << " " << testSinks().error;
        if (w && c.count == 0) {
            EXPECT_EQ(w->sounds, nullptr);
            EXPECT_EQ(sound("a.wav"), nullptr);
        }
        if (w && c.count == 32767) {
            // The spare entry is added to the count. With 32767 its index is 32767, the highest
            // that leaves bit 15 clear; a count of 32768 would push it into the static range.
            EXPECT_EQ(w->sizeSounds, 32768u);
        }
    }
    // Met twice, the section fails.
    dg::VxlFile twice = soundRooms({{"a.wav"}});
    twice.extra = "section: sounds\nworld sounds 2\nend\n";
    EXPECT_EQ(load(twice), nullptr);
}

// The files behind most of the bad names really exist, so a null result comes from the name being
// refused and not from a failed open. A name may have at most 31 characters, and all three ways in
// apply the same rule.
TEST_F(veskSoundTest, OnlyPlainNamesBecomePaths) {
    wave("ok.wav", 1000, 100);
    wave("abcdefghijklmnopqrstuvwxyz01.wav", 1000, 100); // 32 characters
    wave("abcdefghijklmnopqrstuvwxyz0.wav", 1000, 100);  // 31
    const std::string bytes = testReadFile(tempPath("sound/ok.wav"));
    ASSERT_EQ(dg::writeFile(tempPath("secret.wav"), bytes), 1);
    ASSERT_EQ(dg::writeFile(tempPath("sound/sub/deep.wav"), bytes), 1);
    tWorld* w = open(soundRooms({{"ok.wav"}}));
    ASSERT_NE(w, nullptr);
    for (const char* name : {"..\\secret.wav", "../secret.wav", "sub\\deep.wav", "sub/deep.wav",
                             "c:secret.wav", "..", "abcdefghijklmnopqrstuvwxyz01.wav", ""}) {
        testSinks().clear();
        EXPECT_EQ(veskSound_Load(name, 1), nullptr) << name;
        EXPECT_EQ(veskSound_Find(name), nullptr) << name;
        EXPECT_EQ(veskSound_LoadBuffer(name), nullptr) << name;
    }
    EXPECT_NE(veskSound_Load("abcdefghijklmnopqrstuvwxyz0.wav", 0), nullptr);
    // ok.wav and the 31-character name; none of the refused names used up a place.
    EXPECT_EQ(w->numSounds, 2u);
}

TEST_F(veskSoundTest, ATauntTakesTheSpareEntryUnlessItsSoundPlays) {
    wave("taunt1.wav", 1000, 22050);
    wave("taunt2.wav", 2000, 22050);
    wave("listed.wav", 3000, 100);
    // The last argument leaves no room beyond the listed sound, so a later veskSound_Load has
    // nowhere to put a new name.
    tWorld* w = open(soundRooms({{"listed.wav"}}, {}, {}, {}, 0));
    ASSERT_NE(w, nullptr);
    // The spare is the last entry of the allocation, past every counted one.
    tSound* spare = &w->sounds[w->sizeSounds - 1];
    tSound* s = veskSound_Find("taunt1.wav");
    ASSERT_EQ(s, spare);
    EXPECT_EQ(s->index, w->sizeSounds - 1);
    EXPECT_EQ(s->flags & SOUND_LOADED, (uint32_t)SOUND_LOADED);
    EXPECT_EQ(w->numSounds, 1u);                       // not counted
    EXPECT_NE(veskSound_Load("taunt1.wav", 0), spare); // nor hashed: a full list
    EXPECT_EQ(veskSound_Find("listed.wav"), spare);    // the spare, read again
    // The 44100 bytes of taunt1.wav were released when the spare was reused; what remains is 100
    // samples of 2 bytes.
    EXPECT_EQ(veskSound_loadedBytes, 200u);
    EXPECT_EQ(veskSound_Find("taunt1.wav"), spare); // replaced while idle

    // Playing, it stays.
    tSoundChannel* ch = veskSoundMixer_Play(spare, 1.0f, 0.0f, 0);
    ASSERT_NE(ch, nullptr);
    // Replacing the entry now would take the data from under the channel, so the call fails and
    // leaves the name and the sound as they were.
    EXPECT_EQ(veskSound_Find("taunt2.wav"), nullptr);
    EXPECT_STREQ(spare->name, "taunt1.wav");
    std::vector<float> out = run(2);
    EXPECT_NEAR(channelRms(out, 0, 100, 800), fake::plainLevel(1000, 1.0f), 1e-4);
    veskSoundMixer_StopChannel(ch);
    EXPECT_EQ(veskSound_Find("taunt2.wav"), spare);
    // Only taunt2.wav is counted, 22050 samples of 2 bytes: the stopped taunt gave its bytes back.
    EXPECT_EQ(veskSound_loadedBytes, 44100u);

    // A world without a sound list has no spare entry.
    tWorld* bare = load(rooms({}, {}, 4));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->sounds, nullptr);
    EXPECT_EQ(veskSound_Find("taunt1.wav"), nullptr);
}

// Eviction works like a clock hand: it moves along the list, clears the mark of a recently used
// sound and passes it by, and frees one whose mark is already clear. The position is kept between
// loads, so the order of the steps below decides which sounds go.
TEST_F(veskSoundTest, EvictionFreesIdleSoundsAndGivesASecondChance) {
    // 40 sounds of 100 KB and one of 96 KB: exactly the 4 MB budget.
    const uint32_t kb = 1024;
    std::vector<dg::VxlSound> list;
    for (int i = 0; i < 41; ++i) {
        std::string name = "big" + std::to_string(i) + ".wav";
        // Sizes are halved because the argument counts 16-bit samples. 40 * 100 + 96 is 4096 KB.
        wave(name, (int16_t)(100 + i), (i == 40 ? 96 : 100) * kb / 2);
        list.push_back({name});
    }
    wave("new1.wav", 7, 50 * kb / 2);
    wave("new2.wav", 8, 200 * kb / 2);
    wave("new3.wav", 9, 50 * kb / 2);
    list.push_back({"new1.wav"});
    list.push_back({"new2.wav"});
    list.push_back({"new3.wav"});
    tWorld* w = open(soundRooms(list));
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 41; ++i) ASSERT_EQ(veskSound_LoadData(&w->sounds[i]), 1) << i;
    // Reaching the budget exactly evicts nothing; only a load that would exceed it starts a pass.
    EXPECT_EQ(veskSound_loadedBytes, VESKSOUND_BUDGET);
    // Held by a channel: never evicted.
    w->sounds[0].userCount = 1;

    auto loaded = [&](int i) { return (w->sounds[i].flags & SOUND_LOADED) != 0; };
    // The first pass clears the marks the loads set, then frees from the
    // start: 150 KB and more (the sound's 50 KB and 100 KB besides).
    ASSERT_EQ(veskSound_LoadData(sound("new1.wav")), 1);
    EXPECT_TRUE(loaded(0));
    EXPECT_FALSE(loaded(1));
    EXPECT_FALSE(loaded(2));
    EXPECT_TRUE(loaded(3));
    // Sound 0 is held and skipped, so sounds 1 and 2 go. Their 200 KB cover the 150 KB wanted, and
    // the total ends 150 KB under the budget.
    EXPECT_EQ(veskSound_loadedBytes, VESKSOUND_BUDGET - 200 * kb + 50 * kb);

    // A sound played since the last pass survives the next one, which goes
    // on from where the last one stopped.
    tSoundBuffer* b = veskSound_GetBuffer(&w->sounds[3]);
    ASSERT_NE(b, nullptr);
    stdSound_FreeBuffer(b);
    uint32_t before = veskSound_loadedBytes;
    // 3946 KB are loaded and 200 more would exceed 4096. The pass wants 200 + 100 KB: it spares
    // sound 3, then frees 4, 5 and 6, which makes 300 and stops it before 7.
    ASSERT_EQ(veskSound_LoadData(sound("new2.wav")), 1);
    EXPECT_TRUE(loaded(3));
    for (int i = 4; i <= 6; ++i) EXPECT_FALSE(loaded(i)) << i;
    EXPECT_TRUE(loaded(7));
    EXPECT_EQ(veskSound_loadedBytes, before + 200 * kb - 300 * kb);

    // Within the budget nothing goes.
    ASSERT_EQ(veskSound_LoadData(sound("new3.wav")), 1);
    EXPECT_TRUE(loaded(7));
    // The count was set by hand, so no channel will ever give it back.
    w->sounds[0].userCount = 0;
}

TEST_F(veskSoundTest, AFileCutShortAfterItsHeaderLoadsNoData) {
    wave("cut.wav", 500, 1000);
    tWorld* w = open(soundRooms({{"cut.wav"}}));
    ASSERT_NE(w, nullptr);
    // The header was read when the level opened and still promises 2000 bytes; the file now keeps
    // its 44 header bytes and half the data. A short read must leave the entry unloaded, with no
    // buffer and nothing added to the total.
    std::filesystem::resize_file(tempPath("sound/cut.wav"), 44 + 1000);
    tSound* s = sound("cut.wav");
    EXPECT_EQ(veskSound_LoadData(s), 0);
    EXPECT_EQ(s->flags & SOUND_LOADED, 0u);
    EXPECT_EQ(s->buffer, nullptr);
    EXPECT_EQ(veskSound_loadedBytes, 0u);
    EXPECT_EQ(veskSoundMixer_Play(s, 1.0f, 0.0f, 0), nullptr);
    // Gone altogether, likewise.
    std::filesystem::remove(tempPath("sound/cut.wav"));
    EXPECT_EQ(veskSound_GetBuffer(s), nullptr);
}

// A buffer loaded this way belongs to no entry: it is not counted in veskSound_loadedBytes,
// eviction cannot reach it, and the caller has to free it.
TEST_F(veskSoundTest, ADirectBufferIsTheCallers) {
    wave("console.wav", 4096, 4410);
    wave("voiced.wav", 4096, 4410, 22050, 1, "voice");
    tSoundBuffer* b = veskSound_LoadBuffer("console.wav");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(veskSound_LoadBuffer("voiced.wav"), nullptr); // "sound" only
    EXPECT_EQ(veskSound_LoadBuffer("missing.wav"), nullptr);
    EXPECT_EQ(veskSound_loadedBytes, 0u);
    ASSERT_EQ(stdSound_Play(b, 0), 1);
    std::vector<float> out = renderFrames(4410);
    EXPECT_NEAR(channelRms(out, 1, 10, 4400), fake::level16(4096), 1e-4);
    stdSound_FreeBuffer(b);
}

} // namespace
