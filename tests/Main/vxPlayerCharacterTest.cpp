// Characters and personalities: a character file written and read back,
// the same bytes as the project's own writer makes, hand-edited and broken
// files refused; personalities loaded into the parameters and bin maxima,
// and the checksum that tells two machines' files apart.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdConffile.h"
#include "General/stdString.h"
#include "Main/vxHudInventory.h"
#include "Main/vxPlayer.h"
#include "TestHost.h"
#include "dgBytes.h"
#include "dgCharacter.h"
#include "dgItems.h"

namespace {

// Converts to a byte string so that names can be compared with plain literals; the size passed is
// that of the 64-byte buffer, terminator included.
std::string narrow(const char16_t* text) {
    char out[64];
    stdString_WideToChar(out, text, sizeof out);
    return out;
}

// The player slot, the bins and the item definitions are globals, and the game's paths are
// relative to the working directory. Each test therefore gets a zeroed slot and a temporary folder
// as its current directory.
class vxPlayerCharacterTest : public HostTest {
protected:
    // The base set-up runs first because the temporary folder is used right after it, and the old
    // directory is saved before it is changed. The player folder must exist before a character
    // file is written into it.
    void SetUp() override {
        HostTest::SetUp();
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(tempDir());
        std::filesystem::create_directories(tempPath("player/Player"));
        memset(&veskPlayer_aSlots[0], 0, sizeof veskPlayer_aSlots[0]);
        veskPlayer_pLocal = &veskPlayer_aSlots[0];
        veskInventory_ClearDefinitions();
        dg::ItemsFile items;
        // The 80 given to bin 13 is the maximum that the Personalities test expects back once a
        // personality file has no pair for that bin.
        items.items = {{"shields", 60, 0, 50, 0, {}}, {"battery", 13, 0, 80, 0, {}}};
        ASSERT_EQ(dg::writeItems(tempPath("misc/items.dat"), items), 1);
        ASSERT_EQ(vxHudInventory_ReadItemList("misc\\items.dat"), 1);
        for (const auto& [name, per] : dg::samplePersonalities())
            ASSERT_EQ(dg::writePersonality(tempPath("misc/per/" + name + ".per"), per), 1);
    }
    // The working directory belongs to the whole process, so it is put back before the base class
    // tears down, and the local player pointer is dropped so that it does not outlive the test.
    void TearDown() override {
        veskPlayer_pLocal = nullptr;
        vxHudInventory_Shutdown();
        veskInventory_ClearDefinitions();
        std::filesystem::current_path(old_);
        HostTest::TearDown();
    }
    // Gives neighbouring bins different values, so a shifted read shows up: bin 21 gets 1, bin 22
    // gets 2, bin 25 gets 0 again.
    static void fillBins() {
        for (int b = 19; b <= 39; ++b) veskPlayer_SetBinValue(b, (float)(b % 5));
        veskPlayer_SetBinValue(20, 11.0f); // the rank travels with the powers
        veskPlayer_SetBinValue(17, 7.0f);
    }
    // No character file here stores -1 as a power or as stars, so a bin still at -1 after a load
    // was not reached. The marks are cleared too, so that a mark seen later comes from the load.
    static void clearBins() {
        for (int b = 0; b < VESKINVENTORY_NUM_BINS; ++b) {
            veskPlayer_SetBinValue(b, -1.0f);
            veskPlayer_SetLocalBinMark(b, 0);
        }
    }
    std::filesystem::path old_;
};

TEST_F(vxPlayerCharacterTest, WrittenAndReadBack) {
    vxPlayer_SetCharacter(u"Ace", "figure.3do", "player.snd", "bladeside.mat", "bladetip.mat");
    vxPlayer_SetCharacterPersonality(3);
    fillBins();
    ASSERT_EQ(vxPlayer_WriteCharacter(u"Player", u"Ace"), 1);

    // The same bytes as the format's own writer makes from the same values.
    dg::CharacterFile c;
    c.model = "figure.3do", c.soundClass = "player.snd", c.sideMat = "bladeside.mat",
    c.tipMat = "bladetip.mat", c.personality = 3, c.stars = 7.0f;
    // The powers array starts at bin 19, so bin 39 lands in element 20 and the rank, bin 20, in
    // element 1.
    for (int b = 19; b <= 39; ++b) c.powers[b - 19] = (float)(b % 5);
    c.powers[1] = 11.0f;
    c.fillerValues.assign(8, -1.0f);
    // The filler lines carry live bin values, so the expected ones are taken from bins 0 to 7
    // rather than made up.
    for (int i = 0; i < 8; ++i) c.fillerValues[(size_t)i] = veskPlayer_GetBinValue(i);
    const std::string written = testReadFile(tempPath("player/Player/Ace.mpc"));
    // The file name with its extension goes into both steps, because the scramble depends on it;
    // the same character under another name would give other bytes.
    EXPECT_EQ(written, dg::scrambleText(dg::characterPlainText(c, "Ace.mpc"), "Ace.mpc"));
    EXPECT_EQ(written.find("model"), std::string::npos); // scrambled

    // Bins and current character are overwritten first, so that whatever matches below can only
    // have come from the file.
    clearBins();
    vxPlayer_SetCharacter(u"Other", "a", "b", "c", "d");
    tPlayerCharacter rec{};
    ASSERT_EQ(vxPlayer_LoadCharacter(&rec, u"Player", u"Ace", 1), 1);
    EXPECT_EQ(narrow(rec.name), "Ace");
    EXPECT_STREQ(rec.model, "figure.3do");
    EXPECT_STREQ(rec.soundClass, "player.snd");
    EXPECT_STREQ(rec.sideMat, "bladeside.mat");
    EXPECT_STREQ(rec.tipMat, "bladetip.mat");
    EXPECT_EQ(rec.personality, 3);
    // Only the record's rank is limited to 8; bin 20 itself keeps the 11 from the file, as the
    // loop below checks.
    EXPECT_EQ(rec.rank, 8); // bin 20 clamped
    for (int b = 19; b <= 39; ++b) {
        EXPECT_EQ(veskPlayer_GetBinValue(b), b == 20 ? 11.0f : (float)(b % 5)) << b;
        EXPECT_EQ(veskPlayer_IsLocalBinMarked(b), 1) << b;
    }
    EXPECT_EQ(veskPlayer_GetBinValue(17), 7.0f);
    char16_t name[VXPLAYER_CHAR_NAME_SIZE];
    char model[VXPLAYER_CHAR_NAME_SIZE];
    // Loading also made the character the current one, replacing "Other". Outputs the caller does
    // not want may be null.
    ASSERT_EQ(vxPlayer_GetCharacter(name, model, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(narrow(name), "Ace");
    EXPECT_STREQ(model, "figure.3do");
    // The character's personality ("scout") is loaded with it.
    EXPECT_EQ(veskInventory_aBins[60].max, 150.0f);
}

// The scramble byte is the file's: another name gives other bin numbers and
// filler count, and both read back.
TEST_F(vxPlayerCharacterTest, EveryNameReadsItsOwnScramble) {
    int distinct = 0, first = -1;
    for (const char* n : {"Ace", "b", "Cobalt", "dee", "Eve2"}) {
        const int v = dg::characterScrambleValue(std::string(n) + ".mpc");
        // Counts the names whose scramble value differs from that of the first name. On the first
        // pass the value is still -1, so nothing is added.
        distinct += first >= 0 && v != first;
        if (first < 0) first = v;
        dg::CharacterFile c;
        // Bin 19 gets 1 and bin 39 gets 21, the last power.
        for (int b = 19; b <= 39; ++b) c.powers[b - 19] = (float)(b - 18);
        c.stars = 3.0f;
        ASSERT_EQ(dg::writeCharacter(tempPath("player/Player/" + std::string(n) + ".mpc"), c), 1);
        clearBins();
        char16_t wide[32];
        stdString_CharToWide(wide, n, 32);
        tPlayerCharacter rec{};
        ASSERT_EQ(vxPlayer_LoadCharacter(&rec, u"Player", wide, 1), 1) << n;
        EXPECT_EQ(veskPlayer_GetBinValue(39), 21.0f) << n;
        // The stars come after the filler lines, so they are only right if the loader worked out
        // the same filler count as the writer.
        EXPECT_EQ(veskPlayer_GetBinValue(17), 3.0f) << n;
    }
    // Without at least one differing value, the loop would have tried a single scramble five
    // times.
    EXPECT_GT(distinct, 0);
}

// Files the loader refuses, or whose force part it refuses.
TEST_F(vxPlayerCharacterTest, BrokenFiles) {
    // One row per file: the edit made to a good character and what must be left after loading it.
    // Rows that do not touch the personality expect 1.
    struct Case {
        const char* what;
        void (*edit)(dg::CharacterFile&);
        int loads;   // the character
        float bin25; // -1: the force part stopped before bin 25
        float stars; // -1: not reached
        int personality = 1;
    };
    // The force part is read in order: powers, fillers, stars. A bad line at bin 25 stops it
    // there, so bin 25 and the stars stay at -1; a bad filler loses only the stars. The character
    // still loads in both cases, while a wrong version or an unacceptable name refuses the whole
    // file. The long model name is 36 letters plus the 4 of ".3do", which makes 40.
    const Case cases[] = {
        {"intact", [](dg::CharacterFile&) {}, 1, 25, 4},
        {"a bin line edited by hand",
         [](dg::CharacterFile& c) { c.tamperBin = 25, c.tamperBy = 1; }, 1, -1, -1},
        {"a filler line edited by hand",
         [](dg::CharacterFile& c) { c.tamperBin = 0, c.tamperBy = 2; }, 1, 25, -1},
        {"version 3", [](dg::CharacterFile& c) { c.version = 3; }, 0, -1, -1},
        {"a model name of 40 characters",
         [](dg::CharacterFile& c) { c.model = std::string(36, 'm') + ".3do"; }, 0, -1, -1},
        {"a model name with a folder", [](dg::CharacterFile& c) { c.model = "..\\x.3do"; }, 0, -1,
         -1},
        {"a sound class with a slash", [](dg::CharacterFile& c) { c.soundClass = "a/b.snd"; }, 0,
         -1, -1},
        {"a tip material ..", [](dg::CharacterFile& c) { c.tipMat = ".."; }, 0, -1, -1},
        {"not scrambled", [](dg::CharacterFile& c) { c.scrambled = false; }, 0, -1, -1},
        {"personality 9 reads as 0", [](dg::CharacterFile& c) { c.personality = 9; }, 1, 25, 4, 0},
        {"personality -1 reads as 0", [](dg::CharacterFile& c) { c.personality = -1; }, 1, 25, 4,
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dg::CharacterFile c;
        // Each bin holds its own number, so bin 25 must read 25. The row's edit comes after these
        // defaults so that it wins.
        for (int b = 19; b <= 39; ++b) c.powers[b - 19] = (float)b;
        c.stars = 4.0f;
        k.edit(c);
        ASSERT_EQ(dg::writeCharacter(tempPath("player/Player/Bad.mpc"), c), 1);
        clearBins();
        tPlayerCharacter rec{};
        EXPECT_EQ(vxPlayer_LoadCharacter(&rec, u"Player", u"Bad", 1), k.loads);
        EXPECT_EQ(veskPlayer_GetBinValue(25), k.bin25);
        EXPECT_EQ(veskPlayer_GetBinValue(17), k.stars);
        if (k.loads) EXPECT_EQ(rec.personality, k.personality);
        // Bins are set as their lines are read and are not rolled back, so the power just before
        // the bad line stays.
        if (k.bin25 < 0 && k.loads) EXPECT_EQ(veskPlayer_GetBinValue(24), 24.0f); // kept
    }
    // Names that are no plain names make no path at all.
    tPlayerCharacter rec{};
    EXPECT_EQ(vxPlayer_LoadCharacter(&rec, u"Player", u"..", 1), 0);
    EXPECT_EQ(vxPlayer_WriteCharacter(u"../etc", u"Ace"), 0);
    // A plain name this time, so the failure comes from the file not being there.
    EXPECT_EQ(vxPlayer_LoadCharacter(&rec, u"Player", u"Missing", 1), 0);
}

// A multiplayer level start: the current player's current character with
// its powers, those held made available, the alignment kept only after a
// choice.
TEST_F(vxPlayerCharacterTest, LocalCharacterAtALevelStart) {
    dg::CharacterFile c;
    // Only bin 21 is given a power; bin 22 is left without one, to show that its availability is
    // taken away.
    c.powers[21 - 19] = 2.0f;
    ASSERT_EQ(dg::writeCharacter(tempPath("player/Player/Ace.mpc"), c), 1);
    veskPlayer_SetCurrentName(u"Player");
    vxPlayer_SetCharacterName(u"Ace");
    // Bin 18 holds the choice and bin 75 the alignment, which starts at 40 in both rounds: with
    // choice 0 it is reset to 0, with choice 1 it stays 40.
    for (const auto& [choice, alignment] : {std::pair{0.0f, 0.0f}, {1.0f, 40.0f}}) {
        clearBins();
        veskPlayer_SetBinValue(18, choice);
        veskPlayer_SetBinValue(75, 40.0f);
        // Set beforehand so that the 0 expected below has to come from the load.
        veskPlayer_SetLocalAvailable(22, 1);
        vxPlayer_LoadLocalCharacter();
        EXPECT_EQ(veskPlayer_IsLocalAvailable(21), 1);
        EXPECT_EQ(veskPlayer_IsLocalAvailable(22), 0);
        EXPECT_EQ(veskPlayer_GetBinValue(75), alignment);
    }
}

TEST_F(vxPlayerCharacterTest, Personalities) {
    // Outside 0..4: "single", its pairs over the item list's maxima.
    veskInventory_aBins[13].max = 5.0f;
    ASSERT_EQ(vxPlayer_LoadPersonality(7), 1);
    EXPECT_EQ(vxPlayer_personality.aParams[50], 60.0f);
    EXPECT_EQ(veskInventory_aBins[60].max, 200.0f);
    EXPECT_EQ(veskInventory_aBins[13].max, 200.0f);

    // A file without a pair for a bin gives it back the item list's maximum.
    dg::PersonalityFile p;
    // Parameters 50 to 59 are five pairs of a bin and its maximum. All five name bin 60, the first
    // with 75 and the others with 90, and 90 is what remains. Bin 13 is not named, so the 200 from
    // the previous load must give way to the item list's 80.
    p.params = {{50, 60}, {51, 75}, {52, 60}, {53, 90}, {54, 60}, {55, 90},
                {56, 60}, {57, 90}, {58, 60}, {59, 90}, {3, 2.5f}};
    ASSERT_EQ(dg::writePersonality(tempPath("misc/per/zarn.per"), p), 1);
    ASSERT_EQ(vxPlayer_LoadPersonality(1), 1);
    EXPECT_EQ(veskInventory_aBins[60].max, 90.0f);
    EXPECT_EQ(veskInventory_aBins[13].max, 80.0f);
    EXPECT_EQ(vxPlayer_personality.aParams[3], 2.5f);
    EXPECT_EQ(vxPlayer_personality.aParams[100 + 21], 0.0f); // cleared

    // Index 256 fails, keeping what came before it.
    p.params = {{4, 1.5f}, {256, 9.0f}, {5, 3.0f}};
    // Pairs are applied in file order: index 4 is stored, 256 stops the load, and index 5 after it
    // is never reached.
    ASSERT_EQ(dg::writePersonality(tempPath("misc/per/zarn.per"), p), 1);
    EXPECT_EQ(vxPlayer_LoadPersonality(1), 0);
    EXPECT_EQ(vxPlayer_personality.aParams[4], 1.5f);
    EXPECT_EQ(vxPlayer_personality.aParams[5], 0.0f);

    p.params = {};
    p.version = 1;
    ASSERT_EQ(dg::writePersonality(tempPath("misc/per/zarn.per"), p), 1);
    EXPECT_EQ(vxPlayer_LoadPersonality(1), 0);
    // Personality 2 reads this file, so the load now fails because it is missing.
    std::filesystem::remove(tempPath("misc/per/bounty.per"));
    EXPECT_EQ(vxPlayer_LoadPersonality(2), 0);
}

// The checksum takes a seed: the same seed over the same files repeats the value, and another seed
// changes it.
TEST_F(vxPlayerCharacterTest, ChecksumTellsFilesApart) {
    const uint32_t base = vxPlayer_PersonalityChecksum(1234);
    EXPECT_EQ(vxPlayer_PersonalityChecksum(1234), base);
    EXPECT_NE(vxPlayer_PersonalityChecksum(1235), base);

    // Starts from a fresh copy of sample 3, "scout", on each call, so the added pairs do not pile
    // up and two results differ only by the one pair. No personality is loaded in between, so the
    // checksum has to follow the file on disk.
    auto scoutWith = [&](int index, float value) {
        dg::PersonalityFile p = dg::samplePersonalities()[3].second;
        p.params.push_back({index, value});
        EXPECT_EQ(dg::writePersonality(tempPath("misc/per/scout.per"), p), 1);
        return vxPlayer_PersonalityChecksum(1234);
    };
    const uint32_t a = scoutWith(200, 1.0f);
    EXPECT_NE(a, base);
    EXPECT_NE(scoutWith(200, 1.5f), a); // another value
    EXPECT_NE(scoutWith(201, 1.0f), a); // another index
    // Writing the first contents again brings the first value back, so it depends on what the
    // files hold and not on earlier calls.
    EXPECT_EQ(scoutWith(200, 1.0f), a);
}

} // namespace
