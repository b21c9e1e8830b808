/*
 * Checks the path helpers on backslash-separated paths: those that take a path apart, those that
 * edit an extension in place, those that join parts and the one that judges a plain name. The
 * first two tests walk tables where a row holds one path and the results expected from several
 * functions, so related functions are compared on the same input. The buffer sizes passed in count
 * the terminator, and the joining functions cut a longer result to one character less than the
 * size.
 */
#include "General/stdPath.h"

#include <cstring>
#include <string>

#include "TestHost.h"

namespace {

using stdPathTest = HostTest;

TEST_F(stdPathTest, NameAndExtension) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* extension; // null: none
        const char* baseName;
        const char* directory; // null: no backslash
    };
    // An extension is looked for only after the last backslash, so the dot in dir.d\file gives
    // none. A final dot gives an empty extension, which differs from none: GetExtension returns an
    // empty string for the first and null for the second.
    const Case cases[] = {
        {"3do\\mat\\wall.mat", "wall.mat", "mat", "wall", "3do\\mat"},
        {"a.b.c", "a.b.c", "c", "a.b", nullptr},
        {"dir.d\\file", "file", nullptr, "file", "dir.d"},
        {"trailing.", "trailing.", "", "trailing", nullptr},
        {"folder\\", "", nullptr, "", "folder"},
        {"", "", nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(stdPath_GetFileName(c.path), c.fileName) << c.path;
        const char* ext = stdPath_GetExtension(c.path);
        if (c.extension)
            EXPECT_STREQ(ext, c.extension) << c.path;
        else
            EXPECT_EQ(ext, nullptr) << c.path;
        char buf[64];
        EXPECT_EQ(stdPath_CopyExtension(buf, sizeof buf, c.path), c.extension ? 1 : 0) << c.path;
        EXPECT_STREQ(buf, c.extension ? c.extension : "") << c.path;
        stdPath_GetBaseName(buf, sizeof buf, c.path);
        EXPECT_STREQ(buf, c.baseName) << c.path;
        stdPath_CopyFileName(buf, sizeof buf, c.path);
        EXPECT_STREQ(buf, c.fileName) << c.path;
        // Without a backslash the whole path is copied and null is returned, so the return value
        // tells whether a folder was split off.
        char* cut = stdPath_CopyDirectory(buf, sizeof buf, c.path);
        EXPECT_STREQ(buf, c.directory ? c.directory : c.path) << c.path;
        EXPECT_EQ(cut != nullptr, c.directory != nullptr) << c.path;
    }
}

TEST_F(stdPathTest, ExtensionEdits) {
    struct Case {
        const char* path;
        int size;
        const char* added;
        int addResult;
        const char* changed;
        const char* stripped;
        const char* cleared;
    };
    // With size 9, abcdef plus .vxs would need 11 bytes: adding refuses and leaves the name alone,
    // while changing writes what fits, abcdef.v and the terminator. Stripping removes the dot too;
    // clearing keeps it, as the two results for level.vxl show.
    const Case cases[] = {
        {"level", 32, "level.vxs", 1, "level.vxs", "level", "level"},
        {"level.vxl", 32, "level.vxl", 0, "level.vxs", "level", "level."},
        {"ep.1\\level", 32, "ep.1\\level.vxs", 1, "ep.1\\level.vxs", "ep.1\\level", "ep.1\\level"},
        {"a.b.c", 32, "a.b.c", 0, "a.b.vxs", "a.b", "a.b."},
        {"abcdef", 9, "abcdef", 0, "abcdef.v", "abcdef", "abcdef"}, // no room: cut
    };
    for (const Case& c : cases) {
        char buf[64];
        strcpy(buf, c.path);
        EXPECT_EQ(stdPath_AddExtension(buf, c.size, "vxs"), c.addResult) << c.path;
        EXPECT_STREQ(buf, c.added) << c.path;
        strcpy(buf, c.path);
        stdPath_ChangeExtension(buf, c.size, "vxs");
        EXPECT_STREQ(buf, c.changed) << c.path;
        strcpy(buf, c.path);
        stdPath_StripExtension(buf);
        EXPECT_STREQ(buf, c.stripped) << c.path;
        strcpy(buf, c.path);
        stdPath_ClearExtension(buf);
        EXPECT_STREQ(buf, c.cleared) << c.path;
    }
    char base[32] = "c:\\games\\orvane\\level.vxl";
    stdPath_ToBaseName(base);
    EXPECT_STREQ(base, "level");
    // A drive colon ends the folder part just as a backslash does.
    strcpy(base, "d:name.ext");
    stdPath_ToBaseName(base);
    EXPECT_STREQ(base, "name");
}

TEST_F(stdPathTest, JoiningStaysInTheBuffer) {
    char buf[16];
    EXPECT_STREQ(stdPath_Join(buf, sizeof buf, "vxl", "level.vxl"), "vxl\\level.vxl");
    EXPECT_STREQ(stdPath_Join(buf, sizeof buf, "vxl\\", "a"), "vxl\\a");
    EXPECT_STREQ(stdPath_Join(buf, sizeof buf, "", "a"), "a"); // no backslash
    // Six characters, the backslash and eight more make 15, which with the terminator fill the 16
    // bytes.
    EXPECT_STREQ(stdPath_Join(buf, sizeof buf, "folder", "a-long-name.txt"), "folder\\a-long-n");
    EXPECT_STREQ(stdPath_Join(buf, sizeof buf, "0123456789abcdefgh", "x"), "0123456789abcde");
    strcpy(buf, "dir");
    EXPECT_STREQ(stdPath_AddSlash(buf, "n", sizeof buf), "dir\\n");
    EXPECT_STREQ(stdPath_Concat(buf, sizeof buf, "abc", "defgh", "ijklmnopq"), "abcdefghijklmno");
    EXPECT_STREQ(stdPath_Concat(buf, 4, "a", "b", "c"), "abc");
}

TEST_F(stdPathTest, PlainNames) {
    for (const char* name : {"level1.vxl", "a", "dflt.mat", "with space.cmp", "a..b"})
        EXPECT_EQ(stdPath_IsPlainName(name, 31), 1) << name;
    for (const char* name : {"", ".", "..", "..\\x.mat", "mat\\a.mat", "a/b", "c:x", "tab\there",
                             "0123456789012345678901234567890123"})
        EXPECT_EQ(stdPath_IsPlainName(name, 31), 0) << name;
    EXPECT_EQ(stdPath_IsPlainName(nullptr, 31), 0);
    // The limit counts characters without the terminator, so three characters pass a limit of 3.
    EXPECT_EQ(stdPath_IsPlainName("abc", 3), 1);
    EXPECT_EQ(stdPath_IsPlainName("abcd", 3), 0);
}

} // namespace
