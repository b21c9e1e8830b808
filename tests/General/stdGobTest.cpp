/*
 * Checks the archive reader by building archives in the temporary directory and comparing what
 * their members give with known bytes or with loose copies of the same data. The fixture starts
 * the archive module, mounts at most one archive for a test and releases it in TearDown. Some
 * tests call the member functions directly; others put a GobShim over the host record hs, so that
 * the ordinary file entries and the text readers open members by name while loose paths still open
 * from disk. All handles of an archive read through one shared file, which is why interleaved and
 * nested reads get tests of their own.
 */
#include "General/stdGob.h"

#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

#include "General/stdConffile.h"
#include "General/stdStrTable.h"
#include "GobShim.h"
#include "TestHost.h"
#include "dgBytes.h"
#include "dgGob.h"
#include "dgSample.h"
#include "dgText.h"

namespace {

// Stores each unit low byte first and adds no byte order mark: 0x4E2D becomes the bytes 2D 4E.
std::string wideText(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += (char)(c & 0xFF), out += (char)(c >> 8);
    return out;
}

// The members the archive tests read; each is also written loose.
std::vector<dg::GobMember> members() {
    // Each member has an edge to test: text longer than one read, CRLF line ends, a last line
    // without an end, a zero byte inside a line, and sizes of 1, 3 and 0 bytes. The explicit
    // length 11 keeps the bytes after the zero, where a plain literal would stop at "ab".
    return {
        {"misc\\level.txt", dg::levelStyleText(48 * 1024, 5)},
        {"misc\\crlf.txt", dg::levelStyleText(8 * 1024, 6, true)},
        {"misc\\noend.txt", "first line\nlast line without end"},
        {"misc\\zero.txt", std::string("ab\0cd\nnext\n", 11)},
        {"misc\\wide.txt", wideText(u"W1 \u00e9\u4e2d\nsecond\nthird")},
        {"one.txt", "x"},
        {"abc.txt", "abc"},
        {"tail.txt", "ab\nc"},
        {"empty.txt", ""},
    };
}

class stdGobTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        stdGob_Startup(hs);
    }
    // Releases in reverse order of use: open text files first, since they may be nested and may
    // read from the archive, then the archive, then the module. A test that mounted nothing passes
    // null to stdGob_Free.
    void TearDown() override {
        while (stdConffile_cur.isOpen) stdConffile_Close();
        stdGob_Free(gob_);
        stdGob_Shutdown();
        HostTest::TearDown();
    }

    // Writes the archive and a loose copy of each member, then loads the archive with room for the
    // given number of open members. Loose names replace the backslash, so misc\level.txt is stored
    // as misc_level.txt in the same directory.
    tGobFile* mount(const std::vector<dg::GobMember>& list, int handles = 8) {
        writeFile("test.gob", dg::gobArchive(list));
        for (const dg::GobMember& m : list) {
            std::string loose = m.name;
            for (char& c : loose)
                if (c == '\\') c = '_';
            writeFile(loose, m.data);
        }
        gob_ = stdGob_Load(tempPath("test.gob").c_str(), handles, 0);
        return gob_;
    }
    // Must replace characters exactly as mount does, or the loose copy is not found.
    std::string loosePath(std::string name) const {
        for (char& c : name)
            if (c == '\\') c = '_';
        return tempPath(name);
    }

    // Freed in TearDown. mount overwrites it without freeing an earlier archive, so a test mounts
    // only once.
    tGobFile* gob_ = nullptr;
};

TEST_F(stdGobTest, MembersOpenByLowerCasedNameOnFreeHandles) {
    ASSERT_NE(mount(members(), 2), nullptr);
    EXPECT_EQ(gob_->numMembers, 9);
    tGobHandle* a = stdGob_OpenMember(gob_, "MISC\\Level.TXT");
    ASSERT_NE(a, nullptr);
    // A failed lookup must not use up a handle: with only two of them, the next open would fail.
    EXPECT_EQ(stdGob_OpenMember(gob_, "misc\\missing.txt"), nullptr);
    tGobHandle* b = stdGob_OpenMember(gob_, "abc.txt");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(stdGob_OpenMember(gob_, "one.txt"), nullptr); // both handles in use
    stdGob_CloseMember(a);
    EXPECT_NE(stdGob_OpenMember(gob_, "one.txt"), nullptr);
}

TEST_F(stdGobTest, ArchiveIsOpenedReadOnly) {
    ASSERT_NE(mount(members()), nullptr);
    // The mode is asked of the open descriptor itself, so the check does not depend on file
    // permissions.
    int fd = fileno(reinterpret_cast<FILE*>(gob_->file));
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
}

// A member's last byte counts as its end for the end test and the line
// readers; only a block read reaches it. Kept on purpose: the resource
// manager's end test follows the same rule.
TEST_F(stdGobTest, MemberEndIsOneBeforeTheLastByte) {
    ASSERT_NE(mount(members()), nullptr);
    char buf[16];
    tGobHandle* one = stdGob_OpenMember(gob_, "one.txt");
    // With a size of 1 the end lies at position 0, so the member is at its end before anything is
    // read.
    EXPECT_EQ(stdGob_IsMemberEnd(one), 1);
    EXPECT_EQ(stdGob_ReadMemberLine(one, buf, sizeof buf), nullptr);
    EXPECT_EQ(stdGob_ReadMember(one, buf, sizeof buf), 1u);
    EXPECT_EQ(buf[0], 'x');

    tGobHandle* abc = stdGob_OpenMember(gob_, "abc.txt");
    // Two of three bytes leave the position at 2, which is size - 1 and so already the end; the
    // block read after it still gets the "c".
    EXPECT_EQ(stdGob_ReadMember(abc, buf, 2), 2u);
    EXPECT_EQ(stdGob_IsMemberEnd(abc), 1);
    EXPECT_EQ(stdGob_ReadMember(abc, buf, 8), 1u);
    EXPECT_EQ(buf[0], 'c');

    // So a final line of one character without a line end is never read as
    // a line, where the loose file gives it.
    tGobHandle* tail = stdGob_OpenMember(gob_, "tail.txt");
    // The first line takes 3 of the 4 bytes. Position 3 is size - 1, so the "c" that is left is
    // not given as a line.
    ASSERT_NE(stdGob_ReadMemberLine(tail, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "ab\n");
    EXPECT_EQ(stdGob_ReadMemberLine(tail, buf, sizeof buf), nullptr);

    tGobHandle* empty = stdGob_OpenMember(gob_, "empty.txt");
    EXPECT_EQ(stdGob_IsMemberEnd(empty), 1);
    EXPECT_EQ(stdGob_ReadMember(empty, buf, 4), 0u);
}

TEST_F(stdGobTest, SeeksStayWithinTheMember) {
    ASSERT_NE(mount(members()), nullptr);
    tGobHandle* h = stdGob_OpenMember(gob_, "abc.txt");
    char buf[8];
    // Origins are 0 for the start, 1 for the current position and 2 for the end.
    EXPECT_EQ(stdGob_SeekMember(h, 0, 2), 1);
    EXPECT_EQ(stdGob_TellMember(h), 3);
    EXPECT_EQ(stdGob_SeekMember(h, -1, 3), 0); // unknown origin changes nothing
    EXPECT_EQ(stdGob_TellMember(h), 3);
    // A target outside the member is clamped and the seek still succeeds: 3 + 1000 becomes 3, and
    // later 3 - 1000 becomes 0.
    EXPECT_EQ(stdGob_SeekMember(h, 1000, 1), 1);
    EXPECT_EQ(stdGob_TellMember(h), 3);
    EXPECT_EQ(stdGob_ReadMember(h, buf, 8), 0u); // never the next member's bytes
    EXPECT_EQ(stdGob_SeekMember(h, -1000, 1), 1);
    EXPECT_EQ(stdGob_TellMember(h), 0);
    // The extreme offsets must be clamped without wrapping round; the second one, taken from the
    // end, lands on 0.
    EXPECT_EQ(stdGob_SeekMember(h, INT64_MAX, 1), 1);
    EXPECT_EQ(stdGob_SeekMember(h, INT64_MIN, 2), 1);
    EXPECT_EQ(stdGob_TellMember(h), 0);
    EXPECT_EQ(stdGob_SeekMember(h, 1, 0), 1);
    EXPECT_EQ(stdGob_ReadMember(h, buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "bc");
}

TEST_F(stdGobTest, TwoHandlesOnOneMemberReadInOrder) {
    ASSERT_NE(mount(members()), nullptr);
    tGobHandle* a = stdGob_OpenMember(gob_, "misc\\level.txt");
    tGobHandle* b = stdGob_OpenMember(gob_, "misc\\level.txt");
    // members() builds the text a second time, so this relies on levelStyleText giving the same
    // text for the same arguments.
    const std::string data = members()[0].data;
    std::string ra, rb;
    char buf[97];
    for (;;) {
        // Different block sizes make the two positions drift apart, so a read that went on from
        // wherever the shared file stood would return the other handle's bytes.
        size_t na = stdGob_ReadMember(a, buf, 97);
        ra.append(buf, na);
        size_t nb = stdGob_ReadMember(b, buf, 61);
        rb.append(buf, nb);
        // The handle with the smaller blocks needs more rounds, so the loop runs until both give
        // nothing.
        if (!na && !nb) break;
    }
    EXPECT_EQ(ra, data);
    EXPECT_EQ(rb, data);
}

// Every way of reading a member through the record's file entries gives the
// bytes the same file gives loose on disk.
TEST_F(stdGobTest, MemberReadsMatchTheLooseFile) {
    ASSERT_NE(mount(members()), nullptr);
    GobShim shim(hs, gob_);
    for (const char* name :
         {"misc\\level.txt", "misc\\crlf.txt", "misc\\noend.txt", "misc\\zero.txt"}) {
        SCOPED_TRACE(name);
        std::string loose = loosePath(name);

        // Physical lines.
        auto lines = [&](const std::string& n) {
            std::vector<std::string> out;
            stdFile_t f = hs->fileOpen(n.c_str(), "rt");
            char buf[300]; // shorter than some lines, which then take several reads
            while (hs->fileReadLine(f, buf, sizeof buf)) out.push_back(buf);
            hs->fileClose(f);
            return out;
        };
        // The lines were collected as C strings, so for zero.txt the bytes between the zero and
        // the line end are not compared here. The block reads below keep their lengths and cover
        // them.
        EXPECT_EQ(lines(name), lines(loose));

        // Logical lines through the text reader.
        auto logical = [&](const std::string& n) {
            // Line numbers are kept with the text, so a line counted differently shows up even
            // when the text is equal.
            std::vector<std::pair<std::string, int>> out;
            EXPECT_EQ(stdConffile_Open(n.c_str()), 1);
            while (stdConffile_ReadLineEx(0))
                out.emplace_back(stdConffile_cur.line, stdConffile_cur.lineNum);
            stdConffile_Close();
            return out;
        };
        EXPECT_EQ(logical(name), logical(loose));

        // Blocks of varied sizes with seeks between them, by every origin.
        auto blocks = [&](const std::string& n) {
            std::vector<std::string> out;
            stdFile_t f = hs->fileOpen(n.c_str(), "rb");
            hs->fileSeek(f, 0, 2);
            int64_t size = hs->fileTell(f);
            const int64_t targets[] = {0, 5, size / 2, size - 7, size - 3, 1, size};
            const size_t sizes[] = {1, 7, 100, 4096};
            char buf[4096];
            int origin = 0;
            for (int round = 0; round < 3; ++round)
                for (int64_t t : targets) {
                    if (t < 0 || t > size) continue;
                    // Turns the absolute target into an offset from the chosen origin. For size 11
                    // and target 5, origin 2 gives 5 - 11 = -6.
                    int64_t base = origin == 0 ? 0 : origin == 1 ? hs->fileTell(f) : size;
                    // The record's seek returns 0 on success, unlike stdGob_SeekMember, which
                    // returns 1.
                    EXPECT_EQ(hs->fileSeek(f, t - base, origin), 0);
                    // With 7 targets and 3 origins, each round starts one origin further on, so
                    // three rounds try every target from every origin. Skipping a target would
                    // shift this.
                    origin = (origin + 1) % 3;
                    for (size_t want : sizes) {
                        size_t got = hs->fileRead(f, buf, want);
                        // The position is recorded with the bytes, so short reads at the end must
                        // also leave both files at the same place.
                        out.push_back(std::to_string(hs->fileTell(f)) + ":" +
                                      std::string(buf, got));
                    }
                }
            hs->fileClose(f);
            return out;
        };
        EXPECT_EQ(blocks(name), blocks(loose));
    }
    // Each open above was paired with a close, so no member may still be counted as open.
    EXPECT_EQ(shim.openMembers(), 0);
}

TEST_F(stdGobTest, NestedMembersShareTheArchiveFile) {
    ASSERT_NE(mount(members()), nullptr);
    GobShim shim(hs, gob_);
    auto readNested = [&](const std::string& outer, const std::string& inner) {
        std::vector<std::string> out;
        EXPECT_EQ(stdConffile_Open(outer.c_str()), 1);
        for (int i = 0; stdConffile_ReadLine(); ++i) {
            out.push_back(stdConffile_cur.line);
            if (i % 50 != 0) continue;
            EXPECT_EQ(stdConffile_Open(inner.c_str()), 1);
            for (int k = 0; k < 3 && stdConffile_ReadLine(); ++k)
                out.push_back(stdConffile_cur.line);
            stdConffile_Close();
        }
        stdConffile_Close();
        return out;
    };
    EXPECT_EQ(readNested("misc\\level.txt", "misc\\crlf.txt"),
              readNested(loosePath("misc\\level.txt"), loosePath("misc\\crlf.txt")));
}

TEST_F(stdGobTest, WideLinesMatchTheLooseFile) {
    ASSERT_NE(mount(members()), nullptr);
    GobShim shim(hs, gob_);
    auto lines = [&](const std::string& n) {
        std::vector<std::u16string> out;
        stdFile_t f = hs->fileOpen(n.c_str(), "rb");
        char16_t buf[5];
        while (hs->fileReadWideLine(f, buf, 5)) out.push_back(buf);
        hs->fileClose(f);
        return out;
    };
    std::vector<std::u16string> member = lines("misc\\wide.txt");
    EXPECT_EQ(member, lines(loosePath("misc\\wide.txt")));
    EXPECT_EQ(member.front(), u"W1 \u00e9");
}

TEST_F(stdGobTest, BrokenArchivesAreRefused) {
    const std::string good = dg::gobArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    // The directory is at the end of the file: a 4-byte count, then two entries. In an entry the
    // member's offset comes first and its size 4 bytes later, so dir + 4 + 4 is the first member's
    // size.
    const size_t dir = good.size() - 4 - 2 * dg::kGobEntrySize;
    // Overwrites four bytes, low byte first. Position 4 of the header holds the version and
    // position 8 the directory's offset.
    auto patch = [](std::string s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = (char)(v >> (8 * i));
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty file", "", "too short"},
        {"cut header", good.substr(0, 8), "too short"},
        {"bad signature", "GOX " + good.substr(4), "Bad signature in header of gob file"},
        {"version 21", patch(good, 4, 21), "Bad version 21 for gob file"},
        {"directory past the end", patch(good, 8, (uint32_t)good.size() + 100), "past its end"},
        {"directory at the very end", patch(good, 8, (uint32_t)good.size() - 2), "past its end"},
        {"count larger than the file", patch(good, dir, 0x7FFFFFFF), "claims 2147483647 members"},
        {"directory cut short", good.substr(0, good.size() - 10), "claims 2 members"},
        {"member past the end", patch(good, dir + 4 + 4, 1000), "lies past the end of the file"},
        {"member offset past the end", patch(good, dir + 4, 0xFFFFFFF0u),
         "lies past the end of the file"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a message left by the previous one cannot satisfy the
        // check.
        testSinks().clear();
        writeFile("broken.gob", c.bytes);
        tGobFile* gob = stdGob_Load(tempPath("broken.gob").c_str(), 4, 0);
        EXPECT_EQ(gob, nullptr) << c.what;
        stdGob_Free(gob);
        EXPECT_NE(testSinks().error.find(c.message), std::string::npos)
            << c.what << ": " << testSinks().error;
    }
    EXPECT_EQ(stdGob_Load(tempPath("missing.gob").c_str(), 4, 0), nullptr);
}

TEST_F(stdGobTest, NameWithoutTerminatorEndsAtItsLastByte) {
    std::string bytes = dg::gobArchive({{"n", "data"}});
    // The name is the last field of the only entry, so it fills the last kGobNameSize bytes of the
    // file.
    size_t nameAt = bytes.size() - dg::kGobNameSize;
    for (size_t i = 0; i < dg::kGobNameSize; ++i) bytes[nameAt + i] = 'q';
    writeFile("noterm.gob", bytes);
    gob_ = stdGob_Load(tempPath("noterm.gob").c_str(), 2, 0);
    ASSERT_NE(gob_, nullptr);
    EXPECT_EQ(std::string(gob_->entries[0].name), std::string(127, 'q'));
    // A longer name asked for is cut the same way.
    tGobHandle* h = stdGob_OpenMember(gob_, std::string(200, 'Q').c_str());
    // Finding the member needs both steps on the requested name: lower-casing the Q's and cutting
    // it to the 127 characters that were kept.
    ASSERT_NE(h, nullptr);
    char buf[8];
    EXPECT_EQ(stdGob_ReadMember(h, buf, 8), 4u);
}

TEST_F(stdGobTest, DuplicateNamesKeepTheFirst) {
    ASSERT_NE(mount({{"same.txt", "first"}, {"same.txt", "second"}}), nullptr);
    // Both entries have the same name, so the data read shows which one the lookup kept.
    tGobHandle* h = stdGob_OpenMember(gob_, "same.txt");
    char buf[16];
    size_t n = stdGob_ReadMember(h, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), "first");
}

TEST_F(stdGobTest, SampleArchiveOpensWithItsStringTable) {
    ASSERT_EQ(dg::writeSampleArchive(tempDir()), 1);
    gob_ = stdGob_Load(tempPath("resource/sample.gob").c_str(), 16, 0);
    ASSERT_NE(gob_, nullptr);
    GobShim shim(hs, gob_);
    tStrTable table;
    // The table is loaded by its archive name, through the shim.
    ASSERT_EQ(stdStrTable_Load(&table, "ui\\vxstrings.uni"), 1) << testSinks().error;
    EXPECT_EQ(std::u16string(stdStrTable_Find(&table, "GUI_OK")), u"OK");
    EXPECT_EQ(std::u16string(stdStrTable_Find(&table, "ERROR")), u"Error");
    stdStrTable_Free(&table);
    for (const dg::GobMember& m : dg::sampleArchiveMembers()) {
        // Each member must open as text and give at least one logical line, so a sample member
        // without any would fail here.
        ASSERT_EQ(stdConffile_Open(m.name.c_str()), 1) << m.name;
        int lines = 0;
        while (stdConffile_ReadLine()) ++lines;
        EXPECT_GT(lines, 0) << m.name;
        stdConffile_Close();
    }
    EXPECT_TRUE(testSinks().error.empty()) << testSinks().error;
}

} // namespace
