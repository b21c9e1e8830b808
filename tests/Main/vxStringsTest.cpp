// The game's texts: the game table before the scripts' table before the key
// itself, and translated texts used as formats only when their conversions
// are the expected ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "General/stdString.h"
#include "Main/vxStrings.h"
#include "TestHost.h"
#include "dgBytes.h"
#include "dgGob.h"
#include "dgSample.h"
#include "dgUni.h"

namespace {

// Turns a wide text into a std::string, so that the tests compare it with plain literals and a
// failure prints readably. The 256 bytes are ample for the texts used here.
std::string narrow(const char16_t* text) {
    char out[256];
    stdString_WideToChar(out, text, sizeof out);
    return out;
}

// Writes a game table and a scripts' table that share the key "BOTH", so that precedence shows.
// vxStrings_Startup loads the game table itself; the scripts' table is loaded and owned by the
// fixture and only lent through vxStrings_pScriptTable.
class vxStringsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(dg::writeFile(tempPath("ui/vxstrings.uni"),
                                  dg::uniTable({{"BOTH", 0, "from the game"},
                                                {"GAME_GAMMA", 0, "Brightness %d"},
                                                {"TWO", 0, "%d of %s"},
                                                {"SNEAKY", 0, "%s%n"},
                                                {"PERCENT", 0, "100%% sure"}})));
        ASSERT_TRUE(dg::writeFile(
            tempPath("misc/cogStrings.uni"),
            dg::uniTable({{"BOTH", 0, "from the scripts"}, {"LEVEL_TITLE", 0, "The Hall"}})));
        old_ = std::filesystem::current_path();
        // Must come before the loads, which name their files relative to the current directory.
        std::filesystem::current_path(tempDir());
        ASSERT_EQ(stdStrTable_Load(&scripts_, "misc\\cogStrings.uni"), 1);
        vxStrings_pScriptTable = &scripts_;
        ASSERT_EQ(vxStrings_Startup(), 1);
    }
    void TearDown() override {
        vxStrings_Shutdown();
        // Cleared before the table is freed, so the shared pointer never refers to released texts.
        vxStrings_pScriptTable = nullptr;
        stdStrTable_Free(&scripts_);
        std::filesystem::current_path(old_);
        HostTest::TearDown();
    }

private:
    tStrTable scripts_{};
    std::filesystem::path old_;
};

TEST_F(vxStringsTest, TheGameTableComesFirstThenTheScriptsThenTheKey) {
    EXPECT_EQ(narrow(vxStrings_Get("BOTH")), "from the game");
    EXPECT_EQ(narrow(vxStrings_Get("LEVEL_TITLE")), "The Hall");
    // Find reports a missing key as null, where Get falls back to the key's own text.
    EXPECT_EQ(vxStrings_Find("NOWHERE"), nullptr);
    EXPECT_EQ(narrow(vxStrings_Get("NOWHERE")), "NOWHERE");

    // A missing key of 80 characters comes back cut to 63.
    const std::string longKey(80, 'K');
    EXPECT_EQ(narrow(vxStrings_Get(longKey.c_str())), std::string(63, 'K'));

    // Missing keys share one buffer: the first result shows the second key.
    const char16_t* first = vxStrings_Get("FIRST_MISSING");
    // A caller must therefore use or copy such a result before asking for another missing key.
    vxStrings_Get("SECOND_MISSING");
    EXPECT_EQ(narrow(first), "SECOND_MISSING");
}

TEST_F(vxStringsTest, ATextIsAFormatOnlyWithTheExpectedConversions) {
    // The second column lists the expected conversion letters in order: "ds" fits "%d of %s",
    // while "d" alone does not and the text is shown unformatted. An empty list fits a text
    // without conversions, which is still formatted, so "100%% sure" loses one sign.
    const struct {
        const char* key;
        const char* conversions;
        const char* shown;
    } cases[] = {
        {"GAME_GAMMA", "d", "Brightness 7"},
        {"GAME_GAMMA", "s", "Brightness %d"}, // another conversion: as it stands
        {"GAME_GAMMA", "", "Brightness %d"},
        {"TWO", "ds", "7 of seven"},
        {"TWO", "d", "%d of %s"},
        {"SNEAKY", "sn", "%s%n"}, // %n never serves
        {"PERCENT", "", "100% sure"},
        {"MISSING_KEY", "d", "MISSING_KEY"},
    };
    for (const auto& c : cases) {
        char16_t out[64];
        // Every row passes the same two arguments; a text that takes only the number leaves the
        // second unused.
        vxStrings_Format(out, 64, c.key, c.conversions, 7, u"seven");
        EXPECT_EQ(narrow(out), c.shown) << c.key << " with " << c.conversions;
    }
    // The output is cut to the buffer.
    char16_t small[6];
    vxStrings_Format(small, 6, "GAME_GAMMA", "d", 7);
    // Six units hold five characters and the terminator.
    EXPECT_EQ(narrow(small), "Brigh");
}

TEST_F(vxStringsTest, TheSampleTextsHoldEveryKeyTheGameShowsWithItsConversions) {
    for (const dg::GobMember& m : dg::sampleArchiveMembers()) {
        if (m.name == "ui\\vxstrings.uni") {
            // Replaces the fixture's small table with the sample's own. Were the member not found,
            // the old table would stay and the first key below would fail.
            ASSERT_TRUE(dg::writeFile(tempPath("ui/vxstrings.uni"), m.data));
        }
    }
    // The table is read at startup, so the new file counts only after a restart.
    vxStrings_Shutdown();
    ASSERT_EQ(vxStrings_Startup(), 1);
    const struct {
        const char* key;
        const char* conversions;
    } keys[] = {
        {"ERROR", ""},
        {"ERR_NEED_256_COLOR", ""},
        {"ERR_CANNOT_LOAD_FILE", "s"},
        {"ERR_CANNOT_LOAD_LEVEL", ""},
        {"ERR_OUT_OF_MEMORY", ""},
        {"ERR_BAD_EPISODE_FILE", "dd"},
        {"ERR_INVALID_EPISODE", "s"},
        {"ERR_CHANGING_VIDEO_MODE", ""},
        {"ERR_CHANGING_VIDEO_DESC", ""},
        {"ERR_CHANGING_VIDEO_ABORT", ""},
        {"GAME_INTERNALCAM", ""},
        {"GAME_EXTERNALCAM", ""},
        {"GAME_SCREENSIZE", "d"},
        {"GAME_GAMMA", "d"},
        {"GAME_SCREENSHOT", ""},
        {"GUI_SLQUICKSAVE", ""},
        {"GUI_SLGAMEQUICKSAVED", ""},
    };
    for (const auto& k : keys) {
        // Find rather than Get, which would answer a missing key with the key itself and hide the
        // gap.
        const char16_t* text = vxStrings_Find(k.key);
        ASSERT_NE(text, nullptr) << k.key;
        // A text whose conversions differ would be shown with its raw "%d" or "%s", as the rows of
        // the format test show.
        EXPECT_EQ(stdString_WideFormatMatches(text, k.conversions), 1) << k.key;
    }
}

} // namespace
