/*
 * Runs the directory search, create and delete calls on a small real tree in the test's temporary
 * directory. The fixture builds that tree before each test, and its list helper drives a whole
 * search and returns the names as one vector. Paths are passed with backslashes and often in
 * another letter case than on disk, so nearly every call also checks how names are resolved.
 * Results on disk are confirmed through std::filesystem, independently of the calls under test.
 */
#include "General/stdFileUtil.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "TestHost.h"

namespace fs = std::filesystem;

namespace {

class stdFileUtilTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        fs::create_directories(tempPath("Data/Sub"));
        for (const char* n : {"Data/a.TXT", "Data/b.txt", "Data/c.dat", "Data/noext"})
            writeFile(n, "x");
    }
    // Runs a search to its end and frees it. Directories get a trailing "/", so one string
    // comparison checks both the name and isDirectory.
    std::vector<std::string> list(const std::string& path, int mode, const char* ext) {
        std::vector<std::string> names;
        tFileSearch* s = stdFileUtil_NewSearch(path.c_str(), mode, ext);
        EXPECT_NE(s, nullptr);
        tFileSearchEntry e;
        while (stdFileUtil_NextFile(s, &e))
            names.push_back(std::string(e.name) + (e.isDirectory ? "/" : ""));
        stdFileUtil_FreeSearch(s);
        return names;
    }
    using Names = std::vector<std::string>;
};

TEST_F(stdFileUtilTest, SearchModes) {
    const std::string data = tempDir() + "\\DATA"; // any case, backslashes
    struct Case {
        int mode;
        const char* ext;
        Names expected;
    };
    // Mode 0 gives everything, 1 files, 2 directories, and 3 filters by the third argument: a
    // plain "txt" is an extension, while "B.*" is used as a pattern. Vectors compare element by
    // element, so the order of the entries is checked too.
    const Case cases[] = {
        {0, nullptr, {"./", "../", "Sub/", "a.TXT", "b.txt", "c.dat", "noext"}},
        {1, nullptr, {"a.TXT", "b.txt", "c.dat", "noext"}},
        {2, nullptr, {"./", "../", "Sub/"}},
        {3, "txt", {"a.TXT", "b.txt"}},
        {3, "B.*", {"b.txt"}},
        {3, "?.d*", {"c.dat"}},
        {3, "", {"./", "../", "Sub/", "noext"}}, // "*." asks for names without extension
    };
    for (const Case& c : cases)
        EXPECT_EQ(list(data, c.mode, c.ext), c.expected) << c.mode << " " << (c.ext ? c.ext : "");
    // With mode -1 the pattern is part of the path itself.
    EXPECT_EQ(list(data + "\\*.dat", -1, nullptr), Names{"c.dat"});
    // A missing directory still gives a search object, which list expects to be non-null, but no
    // entries.
    EXPECT_EQ(list(data + "\\missing", 0, nullptr), Names{});

    EXPECT_EQ(stdFileUtil_CountFiles(data.c_str(), 1, nullptr), 4);
    tFileSearchEntry e;
    ASSERT_EQ(stdFileUtil_FindFirst(data.c_str(), 3, "dat", &e), 1);
    EXPECT_STREQ(e.name, "c.dat");
    EXPECT_EQ(e.isDirectory, 0);
    EXPECT_NE(e.time, 0u);
    EXPECT_EQ(stdFileUtil_FileFound((data + "\\NOEXT").c_str()), 1);
    EXPECT_EQ(stdFileUtil_FileFound((data + "\\*.zip").c_str()), 0);
}

TEST_F(stdFileUtilTest, ClosedSearchStartsAgain) {
    tFileSearch* s = stdFileUtil_NewSearch((tempDir() + "\\data").c_str(), 3, "txt");
    tFileSearchEntry e;
    ASSERT_EQ(stdFileUtil_NextFile(s, &e), 1);
    // Closing rewinds the search without freeing it: the next call gives a.TXT again, not b.txt.
    stdFileUtil_CloseSearch(s);
    ASSERT_EQ(stdFileUtil_NextFile(s, &e), 1);
    EXPECT_STREQ(e.name, "a.TXT");
    stdFileUtil_FreeSearch(s);
    stdFileUtil_FreeSearch(nullptr);
    // A path of 300 characters is refused with null.
    EXPECT_EQ(stdFileUtil_NewSearch(std::string(300, 'p').c_str(), 0, nullptr), nullptr);
}

TEST_F(stdFileUtilTest, CreateAndDeleteFollowTheCaseRule) {
    std::string data = tempDir() + "\\DATA";
    EXPECT_NE(stdFileUtil_CreateDirectory((data + "\\New").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(tempPath("Data/New")));
    EXPECT_EQ(stdFileUtil_CreateDirectory((data + "\\NEW").c_str()), 0); // exists
    EXPECT_NE(stdFileUtil_RemoveDirectory((data + "\\new").c_str()), 0);
    EXPECT_FALSE(fs::exists(tempPath("Data/New")));
    EXPECT_NE(stdFileUtil_DeleteFile((data + "\\B.TXT").c_str()), 0);
    EXPECT_FALSE(fs::exists(tempPath("Data/b.txt")));
    EXPECT_EQ(stdFileUtil_DeleteFile((data + "\\B.TXT").c_str()), 0);
    EXPECT_EQ(stdFileUtil_DeleteFile((data + "\\sub").c_str()), 0); // not a file
    EXPECT_EQ(stdFileUtil_RemoveDirectory(data.c_str()), 0);        // not empty
}

TEST_F(stdFileUtilTest, DeleteTreeNeverFollowsLinks) {
    fs::create_directories(tempPath("outside/deep"));
    writeFile("outside/keep.txt", "k");
    writeFile("outside/deep/keep2.txt", "k");
    fs::create_directories(tempPath("tree/a/b/c"));
    writeFile("tree/a/b/c/f.txt", "f");
    writeFile("tree/top.txt", "t");
    ASSERT_EQ(symlink(tempPath("outside").c_str(), tempPath("tree/a/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(tempPath("outside/keep.txt").c_str(), tempPath("tree/filelink").c_str()), 0);
    ASSERT_EQ(symlink(tempPath("nowhere").c_str(), tempPath("tree/a/b/dangling").c_str()), 0);
    // This link lies beside the tree, so it can be passed as the root of a deletion.
    ASSERT_EQ(symlink(tempPath("outside").c_str(), tempPath("toplink").c_str()), 0);

    // A link given as the tree itself is not entered.
    EXPECT_EQ(stdFileUtil_DeleteTree((tempDir() + "\\TOPLINK").c_str()), 0);
    EXPECT_TRUE(fs::exists(tempPath("outside/keep.txt")));

    EXPECT_NE(stdFileUtil_DeleteTree((tempDir() + "\\Tree").c_str()), 0);
    // symlink_status does not follow links, so the check looks at the entry itself and not at a
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tempPath("tree"))));
    EXPECT_TRUE(fs::exists(tempPath("outside/keep.txt")));
    EXPECT_TRUE(fs::exists(tempPath("outside/deep/keep2.txt")));
    EXPECT_EQ(stdFileUtil_DeleteTree(tempPath("tree").c_str()), 0); // nothing left
}

} // namespace
