/*
 * Checks the settings store, which offers registry-style calls but keeps its values in one file
 * under a chosen folder. The fixture points that folder at a temporary place, and reopen closes
 * and opens the key to imitate a new run of the program. The key must be open before a write can
 * succeed, and the version given at opening decides whether the stored values are kept or dropped.
 * Later tests put obstacles or damaged bytes at the file's path and check both the returned values
 * and the text in the sinks.
 */
#include "General/stdRegistry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "TestHost.h"
#include "dgBytes.h"
#include "dgSettings.h"

namespace {

constexpr char kKey[] = "Software\\Brenvale Entertainment Company LLC\\Orvane\\v1.0";

// Gives each test its own settings folder. The key is closed and the folder override removed
// before the base class is torn down, so no open key or folder is carried into the next test.
class stdRegistryTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        stdRegistry_SetFolder(tempPath("config").c_str());
    }
    void TearDown() override {
        stdRegistry_Close();
        stdRegistry_SetFolder(nullptr);
        HostTest::TearDown();
    }
    // Closing first makes the values come from the file again. The version matters as well:
    // passing one that differs from the stored one empties the key.
    void reopen(const char* version = "0.1") {
        stdRegistry_Close();
        stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, kKey, version);
    }
    std::string version() {
        char buf[32] = {};
        stdRegistry_ReadString("Version", buf, sizeof buf, "<none>");
        return buf;
    }
};

TEST_F(stdRegistryTest, EveryTypeRoundTrips) {
    reopen();
    const unsigned char guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xFF};
    EXPECT_EQ(stdRegistry_WriteInt("displayMode", -123456), 1);
    EXPECT_EQ(stdRegistry_WriteFloat("gamma", 1.25f), 1);
    EXPECT_EQ(stdRegistry_WriteBool("sound3d", 1), 1);
    EXPECT_EQ(stdRegistry_WriteBytes("hostGuid", guid, sizeof guid), 1);
    EXPECT_EQ(stdRegistry_WriteString("playerShortName", "Kestrel"), 1);
    // A second write under the same name replaces the value; the reads below must see 7, not
    // -123456.
    EXPECT_EQ(stdRegistry_WriteInt("displayMode", 7), 1); // replaces

    reopen(); // as the next run of the program would see it
    EXPECT_EQ(stdRegistry_ReadInt("displayMode", 0), 7);
    EXPECT_EQ(stdRegistry_ReadInt("DISPLAYMODE", 0), 7); // names ignore case
    // 1.25 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(stdRegistry_ReadFloat("gamma", 0.0f), 1.25f);
    EXPECT_EQ(stdRegistry_ReadBool("sound3d", 0), 1);
    unsigned char back[16] = {};
    EXPECT_EQ(stdRegistry_ReadBytes("hostGuid", back, sizeof back), 1);
    EXPECT_EQ(memcmp(back, guid, 16), 0);
    char name[32];
    EXPECT_EQ(stdRegistry_ReadString("playerShortName", name, sizeof name, "x"), 1);
    EXPECT_STREQ(name, "Kestrel");
    EXPECT_EQ(version(), "0.1");
    EXPECT_TRUE(testSinks().error.empty()) << testSinks().error;

    // Only the one settings file remains: the temporary files were renamed.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(tempPath("config"))) {
        ++files;
        EXPECT_EQ(e.path().string(), stdRegistry_GetFilePath());
    }
    EXPECT_EQ(files, 1);
}

TEST_F(stdRegistryTest, ReadersNeedTheValuesTypeAndSize) {
    reopen();
    const char eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    stdRegistry_WriteBytes("wide", eight, 8);
    stdRegistry_WriteString("text", "abc");
    stdRegistry_WriteInt("number", 5);
    // The first four bytes alone would read as 1 on a little-endian machine. Getting -1 shows that
    // a value of another size is refused, not shortened.
    EXPECT_EQ(stdRegistry_ReadInt("wide", -1), -1);
    EXPECT_EQ(stdRegistry_ReadInt("text", -1), -1);
    EXPECT_EQ(stdRegistry_ReadInt("missing", -1), -1);
    EXPECT_EQ(stdRegistry_ReadFloat("wide", 2.5f), 2.5f);

    char buf[4] = {'k', 'e', 'p', 0};
    // With a null default the buffer is not touched; with a default, the default is copied in, cut
    // to the buffer, and the result is still 0.
    EXPECT_EQ(stdRegistry_ReadString("missing", buf, sizeof buf, nullptr), 0);
    EXPECT_STREQ(buf, "kep"); // left as it was
    EXPECT_EQ(stdRegistry_ReadString("number", buf, sizeof buf, "dflt"), 0);
    EXPECT_STREQ(buf, "dfl");                                  // the default, cut
    // The text abc needs four bytes with its terminator. A stored text that is too long is not cut
    // like a default: the default takes its place.
    EXPECT_EQ(stdRegistry_ReadString("text", buf, 3, "z"), 0); // does not fit
    EXPECT_STREQ(buf, "z");
    EXPECT_EQ(stdRegistry_ReadString("text", buf, 4, "z"), 1);
    EXPECT_STREQ(buf, "abc");

    char small[4];
    // Eight stored bytes are not squeezed into a buffer of four, and a string is not handed out as
    // bytes even though abc would fit.
    EXPECT_EQ(stdRegistry_ReadBytes("wide", small, sizeof small), 0);
    EXPECT_EQ(stdRegistry_ReadBytes("text", small, sizeof small), 0);
}

TEST_F(stdRegistryTest, AnotherVersionStartsTheKeyAgain) {
    reopen("0.2");
    stdRegistry_WriteInt("old", 1);
    reopen("0.2");
    EXPECT_EQ(stdRegistry_ReadInt("old", 0), 1);
    reopen("0.1");
    EXPECT_EQ(stdRegistry_ReadInt("old", 0), 0);
    EXPECT_EQ(version(), "0.1");

    stdRegistry_WriteInt("kept", 3);
    reopen("V0.1"); // differs
    EXPECT_EQ(stdRegistry_ReadInt("kept", 0), 0);
    stdRegistry_WriteInt("kept", 4);
    reopen("v0.1"); // the same without regard to case
    EXPECT_EQ(stdRegistry_ReadInt("kept", 0), 4);
    // The values survived, but the version text now has the spelling of the latest open.
    EXPECT_EQ(version(), "v0.1");
}

TEST_F(stdRegistryTest, ClosedKeyWritesNothing) {
    // No key has been opened yet: the write fails and the read falls back to its default of 9.
    EXPECT_EQ(stdRegistry_WriteInt("x", 1), 0);
    EXPECT_EQ(stdRegistry_ReadInt("x", 9), 9);
    reopen();
    stdRegistry_Close();
    EXPECT_EQ(stdRegistry_WriteInt("x", 1), 0);
    EXPECT_STREQ(stdRegistry_GetFilePath(), "");
}

// A folder that cannot be made, or a settings file that cannot be replaced:
// the writes fail and the player is told once, not at every value.
TEST_F(stdRegistryTest, AnUnwritableFolderIsSaidOnce) {
    // A plain file stands where the first case needs a parent folder, so plain/orvane cannot be
    // created.
    ASSERT_TRUE(dg::writeFile(tempPath("plain"), "a file, not a folder"));
    const std::string blocked = tempPath("blocked");
    std::filesystem::create_directories(blocked);
    const struct {
        const char* what;
        std::string folder;
    } cases[] = {{"folder under a file", tempPath("plain/orvane")},
                 {"settings file is a folder", blocked}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stdRegistry_SetFolder(c.folder.c_str());
        // This first open serves the second case, which needs the settings file's path before it
        // can put a folder there. Its own messages do not count, as the sinks are cleared below.
        reopen();
        if (c.folder == blocked) {
            const std::string file = stdRegistry_GetFilePath();
            std::filesystem::remove(file);
            // A folder with the settings file's name cannot be replaced by a file, so the folder
            // around it is fine but saving fails.
            std::filesystem::create_directory(file);
        }
        stdRegistry_SetFolder(c.folder.c_str()); // a new folder may warn again
        testSinks().clear();
        reopen();
        EXPECT_EQ(stdRegistry_WriteInt("a", 1), 0);
        EXPECT_EQ(stdRegistry_WriteString("b", "text"), 0);
        const std::string& w = testSinks().warning;
        // The search finds one message and then looks again just past its start. Opening and two
        // failed writes must together leave a single warning, and it has to name the folder.
        const size_t first = w.find("cannot be written");
        ASSERT_NE(first, std::string::npos) << w;
        EXPECT_EQ(w.find("cannot be written", first + 1), std::string::npos) << w;
        EXPECT_NE(w.find(c.folder), std::string::npos) << w;
    }
}

TEST_F(stdRegistryTest, FolderComesFromTheEnvironment) {
    // Takes away the fixture's override, so the folder is worked out from the environment instead.
    stdRegistry_SetFolder(nullptr);
    const char* old = getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may invalidate the pointer getenv returned; afterwards old
    // serves only to tell whether the variable was set.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", tempPath("xdg").c_str(), 1);
    reopen();
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the path begins with this folder.
    EXPECT_EQ(std::string(stdRegistry_GetFilePath()).rfind(tempPath("xdg/orvane/"), 0), 0u);
    EXPECT_EQ(stdRegistry_WriteInt("a", 2), 1);
    EXPECT_EQ(stdRegistry_ReadInt("a", 0), 2);
    stdRegistry_Close();
    // The environment belongs to the whole process, so it is put back for later tests. The checks
    // above are EXPECT, which do not leave the function, so this code is reached even if one
    // fails.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(stdRegistryTest, DamagedFilesReadAsEmpty) {
    reopen();
    const std::string path = stdRegistry_GetFilePath();
    // A sound file of two values. As the offsets below show, it has the signature at 0, the format
    // number at 4 and the value count at 8, then the values from 12 on.
    const std::string good =
        dg::settingsFile({dg::settingsText("Version", "0.1"), dg::settingsInt("a", 5)});
    // Overwrites bytes in a copy of the good file without changing its length, so the other
    // offsets stay valid and only one field is wrong.
    auto with = [&](size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const size_t first = 12; // the first value's name length
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The first name, Version, has 7 letters after its two-byte length, which puts the type at 12
    // + 2 + 7 = 21 and the data length at 25. A count of 3 is one more than the file holds. The
    // names a and A count as one value twice, since case is ignored. The name with a zero needs an
    // explicit length of 3, or the string would stop at a.
    const Case cases[] = {
        {"empty", ""},
        {"bad signature", "ORVX" + good.substr(4)},
        {"another format", with(4, dg::Bytes().u32(2).str())},
        {"too many values", with(8, dg::Bytes().u32(5000).str())},
        {"more values than held", with(8, dg::Bytes().u32(3).str())},
        {"empty name", with(first, dg::Bytes().u16(0).str())},
        {"name past the end", with(first, dg::Bytes().u16(60000).str())},
        {"unknown type", with(first + 2 + 7, dg::Bytes().u32(4).str())},
        {"data past the end", with(first + 2 + 7 + 4, dg::Bytes().u32(0x7FFFFFFF).str())},
        {"bytes after the last value", good + "x"},
        {"cut short", good.substr(0, good.size() - 1)},
        {"a value twice", dg::settingsFile({dg::settingsText("Version", "0.1"),
                                            dg::settingsInt("a", 5), dg::settingsInt("A", 6)})},
        {"zero in a name", dg::settingsFile({dg::settingsInt(std::string("a\0b", 3), 5)})},
    };
    // The key stays open while the file is swapped underneath, so each read must go to the file.
    // Damage anywhere discards the whole content: with one stray byte at the end, the intact value
    // 5 is still not returned.
    for (const Case& c : cases) {
        testSinks().clear();
        ASSERT_EQ(dg::writeFile(path, c.bytes), 1);
        EXPECT_EQ(stdRegistry_ReadInt("a", -1), -1) << c.what;
        EXPECT_NE(testSinks().error.find("is damaged"), std::string::npos) << c.what;
        // Writing replaces the damaged file with a sound one.
        EXPECT_EQ(stdRegistry_WriteInt("b", 8), 1) << c.what;
        EXPECT_EQ(stdRegistry_ReadInt("b", 0), 8) << c.what;
    }
    // A damaged file met at open starts a fresh key with its version.
    ASSERT_EQ(dg::writeFile(path, "junk"), 1);
    reopen();
    EXPECT_EQ(version(), "0.1");
}

} // namespace
