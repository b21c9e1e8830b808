// The search lists over folders and archives: the order every open takes,
// where writes go, the episode's mount, the paths handed out and the files
// nothing holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Main/vxRes.h"
#include "TestHost.h"
#include "dgBytes.h"
#include "dgGob.h"

namespace {

namespace fs = std::filesystem;

// Gives every test a program folder and a user folder in the test's temporary area. The program
// folder is handed over by path, while the user folder is simply made the current directory and
// never named to the search. Tests lay out files with put and archive, call start, and then go
// through the hs file entries, which vxRes_Startup replaces with its own. Current directory,
// program folder and hooks belong to the whole process, so TearDown puts them back.
class vxResTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        program_ = tempPath("program");
        user_ = tempPath("user");
        fs::create_directories(program_);
        fs::create_directories(user_);
        old_ = fs::current_path();
        fs::current_path(user_);
        vxRes_SetProgramFolder(program_.c_str());
    }
    void TearDown() override {
        // Some tests have already called stop themselves, so both shutdowns must bear being called
        // twice.
        stop();
        vxRes_SetProgramFolder(nullptr);
        fs::current_path(old_);
        HostTest::TearDown();
    }
    // The archives come up before the search lists, and stop takes them down the other way round.
    // A failed ASSERT leaves only this helper, not the test that called it. The default empty
    // string means no extra path folder.
    void start(const std::string& pathFolder = "") {
        ASSERT_EQ(vxRes_StartupArchives(hs), 1);
        ASSERT_EQ(vxRes_Startup(hs, pathFolder.c_str()), 1);
    }
    void stop() {
        vxRes_Shutdown();
        vxRes_ShutdownArchives();
    }
    // What the name reads as through the entries; "" when it does not open.
    std::string read(const char* name) {
        const stdFile_t f = hs->fileOpen(name, "r");
        // A missing file and an empty one look the same to the caller.
        if (!f) return "";
        char buf[256];
        const size_t n = hs->fileRead(f, buf, sizeof buf);
        hs->fileClose(f);
        // Nothing terminates the buffer, so the count from fileRead sets the length; at most the
        // first 256 bytes are returned.
        return std::string(buf, n);
    }
    static void put(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(dg::writeFile(path, bytes)) << path;
    }
    static void archive(const std::string& path, const std::string& member,
                        const std::string& bytes) {
        put(path, dg::gobArchive({{member, bytes}}));
    }

    std::string program_, user_;

private:
    fs::path old_;
};

TEST_F(vxResTest, EveryOpenTakesTheFirstOfTheFixedOrder) {
    // Each place holds "misc\a.txt" saying where it lies; a row puts the
    // places from the first one named onwards and expects the first.
    const char* const places[] = {
        "user",           "program",         "path folder",     "path archive",
        "episode folder", "episode archive", "resource folder", "resource archive"};
    constexpr int kPlaces = sizeof places / sizeof places[0];
    // Runs one past the last place: with first equal to kPlaces nothing is laid down, both opens
    // must fail, and the log is expected to name them.
    for (int first = 0; first <= kPlaces; ++first) {
        SCOPED_TRACE(first < kPlaces ? places[first] : "nothing");
        fs::remove_all(program_);
        // Only the contents go, since the user folder itself is the current directory.
        for (const auto& e : fs::directory_iterator(user_)) fs::remove_all(e.path());
        const std::string path = tempPath("extra");
        // Not created again here: from row 4 on the path folder does not exist, yet its path is
        // still given to start.
        fs::remove_all(path);
        const std::string files[] = {user_ + "/misc/a.txt",
                                     program_ + "/misc/a.txt",
                                     path + "/misc/a.txt",
                                     path + "/p.gob",
                                     program_ + "/episode/story/misc/a.txt",
                                     program_ + "/episode/story.goo",
                                     program_ + "/resource/misc/a.txt",
                                     program_ + "/resource/r.gob"};
        for (int i = first; i < kPlaces; ++i) {
            // Matches both archive endings in the table, ".gob" and ".goo".
            if (files[i].find(".go") != std::string::npos)
                archive(files[i], "misc\\a.txt", places[i]);
            else
                put(files[i], places[i]);
        }
        // Needed by the last row only; in the others the resource archive has already brought the
        // program folder into being.
        fs::create_directories(program_);
        start(path);
        vxRes_OpenFailLog(hs);
        vxRes_MountEpisode("story");
        EXPECT_EQ(read("misc\\a.txt"), first < kPlaces ? places[first] : "");
        EXPECT_EQ(read("MISC\\A.TXT"), first < kPlaces ? places[first] : "") << "any case";
        stop();
        // The log lies in the user folder, which each row empties first, so it holds this row's
        // failures alone: the names as they were asked for, case kept, one to a line.
        EXPECT_EQ(testReadFile(user_ + "/fail.log"),
                  first < kPlaces ? "" : "misc\\a.txt\nMISC\\A.TXT\n");
    }
}

TEST_F(vxResTest, WritesGoToTheUserFolderOnly) {
    put(program_ + "/misc/a.txt", "program's");
    put(program_ + "/resource/save.txt", "resource's");
    start();
    // The user folder has no "misc": nothing is written, least of all
    // into the program folder that has one.
    EXPECT_EQ(hs->fileOpen("misc\\a.txt", "w"), 0);
    // The resource folder has a file of this name. The write makes a new one in the user folder,
    // which comes earlier in the order, so the read below gets "mine".
    const stdFile_t f = hs->fileOpen("save.txt", "w");
    ASSERT_NE(f, 0);
    EXPECT_EQ(hs->filePrintf(f, "%s", "mine"), 4);
    EXPECT_EQ(hs->fileFlush(f), 0);
    EXPECT_EQ(testReadFile(user_ + "/save.txt"), "mine") << "on disk while still open";
    hs->fileClose(f);
    EXPECT_EQ(testReadFile(program_ + "/misc/a.txt"), "program's");
    EXPECT_EQ(testReadFile(program_ + "/resource/save.txt"), "resource's");
    EXPECT_EQ(testReadFile(user_ + "/save.txt"), "mine");
    EXPECT_EQ(read("save.txt"), "mine");
    EXPECT_FALSE(fs::exists(user_ + "/misc/a.txt"));
}

// The name becomes part of a path below the episode folder, so parent steps, either slash, a colon
// and an empty name are refused.
TEST_F(vxResTest, OnlyAPlainEpisodeNameIsMounted) {
    put(program_ + "/episode/story/misc/e.txt", "story");
    start();
    const struct {
        const char* name;
        int mounted;
    } cases[] = {
        {"story", 1},
        {"..\\resource", 0},
        {"..", 0},
        {"a/b", 0},
        {"a\\b", 0},
        {"c:story", 0},
        {"", 0},
        {"abcdefghijklmnopqrstuvwxyz01234", 1},  // 31 characters
        {"abcdefghijklmnopqrstuvwxyz012345", 0}, // 32
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one session. "story" is still mounted when "..\resource" is tried, so the
        // empty name and folder expected there show that a refused mount also drops the episode
        // before it.
        EXPECT_EQ(vxRes_MountEpisode(c.name), c.mounted);
        EXPECT_STREQ(vxRes_GetEpisodeName(), c.mounted ? c.name : "");
        const tResList& list = vxRes_aLists[VXRES_LIST_EPISODE];
        // Mounting does not ask for files on disk: the 31-letter name counts as mounted although
        // no such folder exists, and the read below then finds nothing.
        EXPECT_EQ(list.folder[0] != 0, c.mounted == 1);
        EXPECT_EQ(read("misc\\e.txt"), std::string(c.name) == "story" ? "story" : "");
    }
}

TEST_F(vxResTest, TheDiscsResourceArchivesCountWhateverTheInstallType) {
    const std::string disc = tempPath("disc");
    archive(disc + "/gamedata/resource/d.gob", "misc\\disc.txt", "disc resource");
    put(disc + "/gamedata/episode/story/misc/e.txt", "disc episode");
    start();
    // As the installation's values are read: the disc root first, while the
    // install type is still 0, then the type (9 when missing).
    vxRes_SetCDPath(disc.c_str());
    vxRes_SetInstallType(9);
    vxRes_MountEpisode("story");
    EXPECT_EQ(read("misc\\disc.txt"), "disc resource");
    // Under type 9 the disc's episode list stays empty, so its file is not found, while the
    // resource archive above opens all the same.
    EXPECT_EQ(vxRes_aLists[VXRES_LIST_DISC_EPISODE].folder[0], 0);
    EXPECT_EQ(read("misc\\e.txt"), "");
    vxRes_SetInstallType(0);
    // The episode is mounted again after the type changes, and its file is expected from the disc
    // only then.
    vxRes_MountEpisode("story");
    EXPECT_EQ(read("misc\\e.txt"), "disc episode");
}

TEST_F(vxResTest, EpisodeFirstReadsTheEpisodesCopyOverTheUserAndProgramFolders) {
    put(user_ + "/misc/a.txt", "user");
    put(program_ + "/misc/a.txt", "program");
    put(program_ + "/misc/b.txt", "program b");
    archive(program_ + "/episode/story.goo", "misc\\a.txt", "episode archive");
    start();
    vxRes_MountEpisode("story");
    vxRes_SetEpisodeFirst(1);
    EXPECT_EQ(read("misc\\a.txt"), "episode archive");
    EXPECT_EQ(read("misc\\b.txt"), "program b") << "what the episode lacks, as ever";
    // Written after the mount and found by the next open, so a mounted folder's contents are not
    // fixed at mounting time.
    put(program_ + "/episode/story/misc/a.txt", "episode folder");
    EXPECT_EQ(read("misc\\a.txt"), "episode folder") << "its folder before its archive";
    vxRes_SetEpisodeFirst(0);
    EXPECT_EQ(read("misc\\a.txt"), "user");
}

TEST_F(vxResTest, PathsHandedOutOpenOnTheirOwn) {
    put(program_ + "/video/loose.san", "loose");
    archive(program_ + "/resource/m.gob", "video\\packed.san", "packed");
    put(user_ + "/mine.txt", "mine");
    start();
    char path[128];
    ASSERT_EQ(vxRes_GetFilePath("video\\loose.san", path, sizeof path), 1);
    EXPECT_EQ(path[0], '/') << "the program folder's file by its whole path";
    vxRes_UnhookFiles(); // as the movie reader opens it, from the disk alone
    const stdFile_t f = stdHost_FileOpen(path, "rb");
    // Hooked again before the ASSERT, which would otherwise leave the test with the entries
    // unhooked.
    vxRes_HookFiles();
    ASSERT_NE(f, 0);
    char bytes[5];
    EXPECT_EQ(stdHost_FileRead(f, bytes, 5), 5u);
    stdHost_FileClose(f);
    ASSERT_EQ(vxRes_GetFilePath("video\\packed.san", path, sizeof path), 1);
    // A member has no path on disk, so its name comes back unchanged.
    EXPECT_STREQ(path, "video\\packed.san");
    ASSERT_EQ(vxRes_GetFilePath("mine.txt", path, sizeof path), 1);
    // The user folder is the current directory, so the relative name is enough to open it.
    EXPECT_STREQ(path, "mine.txt");
    EXPECT_EQ(vxRes_GetFilePath("nothing.san", path, sizeof path), 0);
    // The name alone takes 15 characters and a terminator, so the whole path cannot fit in 8.
    char tiny[8];
    EXPECT_EQ(vxRes_GetFilePath("video\\loose.san", tiny, sizeof tiny), 0) << "never cut";
}

TEST_F(vxResTest, AMemberReadsLikeALooseFile) {
    archive(program_ + "/resource/m.gob", "misc\\lines.txt", "first\nsecond\n");
    start();
    const stdFile_t f = hs->fileOpen("misc\\lines.txt", "rb");
    ASSERT_NE(f, 0);
    char line[32];
    ASSERT_NE(hs->fileReadLine(f, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "first\n");
    // "first\n" is six bytes, so the line read leaves the position just past the newline.
    EXPECT_EQ(hs->fileTell(f), 6);
    EXPECT_EQ(hs->fileSeek(f, 1, 0), 0) << "the platform's answer for success";
    // 7 is no valid origin. The refused seek leaves the position at 1, which is why the next two
    // bytes are "ir".
    EXPECT_EQ(hs->fileSeek(f, 0, 7), -1);
    char two[2];
    EXPECT_EQ(hs->fileRead(f, two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "ir");
    // Members are read-only: writing and printing report 0, and a flush reports failure.
    EXPECT_EQ(hs->fileWrite(f, "x", 1), 0u);
    EXPECT_EQ(hs->filePrintf(f, "%d", 5), 0);
    EXPECT_NE(hs->fileFlush(f), 0);
    hs->fileSeek(f, 0, 2);
    // The end is reported straight after the seek, with no failed read needed first.
    EXPECT_NE(hs->fileAtEnd(f), 0);
    EXPECT_EQ(hs->fileClose(f), 0);
    EXPECT_EQ(hs->fileRead(f, two, 2), 0u) << "a closed handle reads nothing";
}

TEST_F(vxResTest, ThirtyTwoFilesAtOnceAndNoMore) {
    put(program_ + "/resource/a.txt", "a");
    start();
    std::vector<stdFile_t> open;
    for (int i = 0; i < VXRES_NUM_SLOTS; ++i) {
        open.push_back(hs->fileOpen("a.txt", "r"));
        ASSERT_NE(open.back(), 0) << i;
    }
    EXPECT_EQ(hs->fileOpen("a.txt", "r"), 0);
    hs->fileClose(open[5]);
    // The new handle replaces the closed one in the list, so the loop below closes each open file
    // once.
    EXPECT_NE(open[5] = hs->fileOpen("a.txt", "r"), 0);
    for (stdFile_t f : open) hs->fileClose(f);
}

TEST_F(vxResTest, AJoinedPathOverItsLimitIsNoMatch) {
    const std::string name(120, 'n');
    put(program_ + "/resource/" + name, "too long");
    put(program_ + "/resource/short", "short");
    start();
    EXPECT_EQ(read(name.c_str()), "");
    // The short file in the same folder opens, so it is the length of the joined path that rules
    // the other out.
    EXPECT_EQ(read("short"), "short");
}

TEST_F(vxResTest, TheHooksComeAndGo) {
    // Taken before start, so this is the platform's own entry.
    const auto open = hs->fileOpen;
    start();
    EXPECT_NE(hs->fileOpen, open);
    EXPECT_EQ(vxRes_IsHooked(), 1);
    vxRes_UnhookFiles();
    EXPECT_EQ(hs->fileOpen, open);
    // Hooked once more so that stop is seen to take the hooks off by itself.
    vxRes_HookFiles();
    stop();
    EXPECT_EQ(hs->fileOpen, open);
}

} // namespace
