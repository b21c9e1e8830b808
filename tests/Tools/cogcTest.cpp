// orvane-cogc on the sample scripts orvane-mkdata writes, and on a broken
// one: the listing, the warnings and the "FILE:LINE: text" error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "../Cog/VerbNames.h"
#include "TestHost.h"
#include "dgCog.h"

namespace {

using cogcTest = HostTest;

// Runs the command; its standard output and error together, and the status.
std::string capture(const std::string& command, int* status) {
    std::string text;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return text;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return text;
}

TEST_F(cogcTest, ListsTheSampleScriptsAndFailsOnABrokenOne) {
    int status = -1;
    capture(std::string(ORVANE_MKDATA) + " " + tempDir(), &status);
    ASSERT_EQ(status, 0);
    std::string cogc = ORVANE_COGC;
    // Every sample script, the episode's too, as many as there are.
    std::vector<std::filesystem::path> paths;
    for (const char* folder : {"cog", "episode/sample/cog"})
        for (const auto& entry : std::filesystem::directory_iterator(tempPath(folder)))
            paths.push_back(entry.path());
    EXPECT_GE(paths.size(), 5u);
    for (const std::filesystem::path& path : paths) {
        const std::string name = path.filename().string();
        std::string text = capture(cogc + " " + path.string(), &status);
        EXPECT_EQ(status, 0) << text;
        EXPECT_NE(text.find(std::string("script \"") + name + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("handlers ("), std::string::npos) << text;
        EXPECT_NE(text.find("callverb"), std::string::npos) << text;
        // They call only registered verbs and compile without a warning.
        EXPECT_EQ(text.find("warning"), std::string::npos) << text;
    }
    dg::CogFile bad;
    bad.symbols = {{"message", "startup", {}, {}}};
    bad.code = "startup:\n  x = 1;\n  x = ~x;\n";
    dg::writeCog(tempPath("bad.cog"), bad);
    std::string text = capture(cogc + " " + tempPath("bad.cog"), &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, tempPath("bad.cog") + ":9: syntax error\n");
}

// A script that calls every name of the general, surface, sound, sector,
// AI, player and game tables compiles without a warning.
TEST_F(cogcTest, KnowsEveryVerbOfTheWorldAIPlayerAndGameTables) {
    dg::CogFile all;
    all.symbols = {{"message", "startup", {}, {}}};
    all.code = "startup:\n";
    for (const auto& names :
         {std::span<const char* const>(kGeneralVerbNames),
          std::span<const char* const>(kSurfaceVerbNames),
          std::span<const char* const>(kSoundVerbNames),
          std::span<const char* const>(kSectorVerbNames),
          std::span<const char* const>(kAIVerbNames), std::span<const char* const>(kGameVerbNames)})
        for (const char* name : names) all.code += std::string("  ") + name + "();\n";
    for (const auto& verb : kPlayerVerbs) all.code += std::string("  ") + verb.name + "();\n";
    all.code += "  return;\n";
    dg::writeCog(tempPath("all.cog"), all);
    int status = -1;
    const std::string text = capture(std::string(ORVANE_COGC) + " " + tempPath("all.cog"), &status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(text.find("warning"), std::string::npos) << text;
}

} // namespace
