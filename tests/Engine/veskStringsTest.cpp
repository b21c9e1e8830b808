/*
 * Starts the engine with and without its text file and looks texts up by key: the finding call
 * answers null for a key it lacks, the getting call hands the key itself back.
 */
#include "Engine/veskStrings.h"

#include <filesystem>
#include <string>

#include "EngineFake.h"

namespace {

using veskStringsTest = fake::EngineTest;

TEST_F(veskStringsTest, KeysReadTheirTextsOrThemselves) {
    start(true);
    EXPECT_EQ(std::u16string(veskStrings_Get("%s_IS_%s")), u"%s is %s.");
    EXPECT_EQ(std::u16string(veskStrings_Find("SERVER_LEFT_GAME")), u"The host has left the game.");
    EXPECT_EQ(veskStrings_Find("NO_SUCH_KEY"), nullptr);
    EXPECT_EQ(std::u16string(veskStrings_Get("NO_SUCH_KEY")), u"NO_SUCH_KEY");

    // Without the file the engine still starts, and every key shows itself.
    veskMain_Shutdown();
    std::filesystem::remove(tempPath("misc/veskStrings.uni"));
    start(true);
    EXPECT_EQ(veskStrings_Find("%s_IS_%s"), nullptr);
    EXPECT_EQ(std::u16string(veskStrings_Get("%s_IS_%s")), u"%s_IS_%s");
    // Getting must still answer after this, with nothing loaded to search.
    veskStrings_Shutdown();
    EXPECT_EQ(std::u16string(veskStrings_Get("ON")), u"ON");
}

} // namespace
