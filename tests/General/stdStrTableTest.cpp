/*
 * Checks the string table loader, which reads a text file with a MSGS count, lines of a quoted
 * key, a number and a quoted text, and a closing END. The fixture writes a text to a temporary
 * file, loads it into one shared table and frees that table after each test. Loading can fail and
 * still leave the entries read so far in the table, so the tests look at the result, the entry
 * count, the lookups and the printed messages separately.
 */
#include "General/stdStrTable.h"

#include <string>

#include "TestHost.h"
#include "dgUni.h"

namespace {

class stdStrTableTest : public HostTest {
protected:
    // Runs after tests that have already freed the table as well, which works because a second
    // free does nothing.
    void TearDown() override {
        stdStrTable_Free(&table);
        HostTest::TearDown();
    }
    // Loads into the shared table. Tests that load repeatedly free the table in between.
    int load(const std::string& text) {
        writeFile("t.uni", text);
        return stdStrTable_Load(&table, tempPath("t.uni").c_str());
    }
    // Turns a failed lookup into a visible marker, because building a string from a null pointer
    // is not allowed.
    std::u16string find(const char* key) {
        const char16_t* t = stdStrTable_Find(&table, key);
        return t ? std::u16string(t) : u"<null>";
    }
    // Starts zeroed, a state in which lookups find nothing and freeing does nothing.
    tStrTable table = {};
};

const std::vector<dg::UniEntry> kEntries = {
    {"GUI_OK", 1, "OK"},
    {"GUI_BACK", -7, "Back \xE9t\xFF"},
    {"Mixed_Key", 42, "with \"inner\" quotes"},
};

TEST_F(stdStrTableTest, LoadsKeysNumbersAndWideTexts) {
    // Both line endings must give the same table, with no carriage return left in a key or text.
    for (bool crlf : {false, true}) {
        dg::UniOptions opt;
        opt.crlf = crlf;
        opt.comment = "menu texts";
        ASSERT_EQ(load(dg::uniTable(kEntries, opt)), 1) << testSinks().error;
        EXPECT_EQ(table.numEntries, 3);
        EXPECT_EQ(table.tag, (uint32_t)STDSTRTABLE_TAG);
        EXPECT_EQ(find("GUI_OK"), u"OK");
        // Bytes above 127 widen to the same value.
        EXPECT_EQ(find("GUI_BACK"), u"Back \u00e9t\u00ff");
        EXPECT_EQ(table.entries[1].number, -7);
        // The text runs to the next quote.
        EXPECT_EQ(find("Mixed_Key"), u"with ");
        EXPECT_EQ(find("mixed_key"), u"<null>"); // keys are case-sensitive
        stdStrTable_Free(&table);
        stdStrTable_Free(&table); // twice is harmless
        EXPECT_EQ(find("GUI_OK"), u"<null>");
    }
    EXPECT_TRUE(testSinks().error.empty()) << testSinks().error;
}

TEST_F(stdStrTableTest, EntriesReadInFileOrder) {
    EXPECT_EQ(stdStrTable_GetEntry(&table, 0), nullptr); // not loaded
    ASSERT_EQ(load(dg::uniTable(kEntries)), 1);
    // Entries keep the order of the file, and an index of 3 or -1 gives null instead of reaching
    // outside the table.
    for (int i = 0; i < 3; ++i) {
        const tStrTableEntry* e = stdStrTable_GetEntry(&table, i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(std::string(e->key), kEntries[i].key);
        EXPECT_EQ(e->number, kEntries[i].number);
    }
    EXPECT_EQ(stdStrTable_GetEntry(&table, 3), nullptr);
    EXPECT_EQ(stdStrTable_GetEntry(&table, -1), nullptr);
    stdStrTable_Free(&table);
    EXPECT_EQ(stdStrTable_GetEntry(&table, 0), nullptr);
}

TEST_F(stdStrTableTest, MissingKeyGivesTheKeyCut) {
    ASSERT_EQ(load(dg::uniTable(kEntries)), 1);
    std::string longKey(80, 'K');
    // The key stands in for the missing text, widened and cut to 63 characters, so a missing entry
    // is still visible wherever the text is shown.
    EXPECT_EQ(std::u16string(stdStrTable_GetText(&table, longKey.c_str())),
              std::u16string(63, u'K'));
    EXPECT_EQ(std::u16string(stdStrTable_GetText(&table, "GUI_OK")), u"OK");
    const char16_t* first = stdStrTable_GetText(&table, "FIRST");
    stdStrTable_GetText(&table, "SECOND");
    EXPECT_EQ(std::u16string(first), u"SECOND"); // one shared buffer
}

TEST_F(stdStrTableTest, BrokenTables) {
    const std::string one = "\"A\" 1 \"alpha\"\n";
    const std::string two = one + "\"B\" 2 \"beta\"\n";
    struct Case {
        const char* what;
        std::string text;
        int result;
        const char* message; // in the error sink; null: nothing printed
        int entries;
        const char* findable; // a key that must still be found, or null
    };
    // The result depends on the frame, not on single lines: a wrong header, count or END gives 0,
    // while a line that cannot be parsed is reported and still counts as an entry, with result 1.
    // With MSGS 1 and two entries, the second stands where END belongs, so only A is kept. A
    // duplicate key is likewise reported without failing the load.
    const Case cases[] = {
        {"premature END", "MSGS 3\n" + two + "END\n", 0,
         "Premature 'END' found after only 2 lines in", 2, "B"},
        {"lower-case end ends it too", "MSGS 3\n" + one + "end\n", 0, "Premature 'END'", 1, "A"},
        {"missing END", "MSGS 1\n" + two + "END\n", 0, "'END' not found in", 1, "A"},
        {"lower-case end", "MSGS 1\n" + one + "  eNd\r\n", 1, nullptr, 1, "A"},
        {"file ends before END", "MSGS 2\n" + two, 0, "'END' not found in", 2, "B"},
        {"file ends before the entries", "MSGS 3\n" + one, 0, "ends after 1 of its 3 entries", 1,
         "A"},
        {"duplicate key", "MSGS 2\n" + one + "\"A\" 9 \"again\"\nEND\n", 1,
         "The key 'A' is in the string table", 2, "A"},
        {"over-long line", "MSGS 2\n\"L\" 1 \"" + std::string(300, 'x') + "\"\n" + one + "END\n", 1,
         nullptr, 2, "L"},
        {"no number", "MSGS 1\n\"A\" \"alpha\"\nEND\n", 1, "Cannot understand this line", 1,
         nullptr},
        {"no key", "MSGS 1\nA 1 \"alpha\"\nEND\n", 1, "Cannot understand this line", 1, nullptr},
        {"no text", "MSGS 1\n\"A\" 1 alpha\nEND\n", 1, "Cannot understand this line", 1, nullptr},
        {"bad header", "MSG 1\n" + one + "END\n", 0, "Bad 'MSG n' line in string table file", 0,
         nullptr},
        {"empty file", "", 0, "Bad 'MSG n' line", 0, nullptr},
        {"only comments", "# x\n\n   \n", 0, "Bad 'MSG n' line", 0, nullptr},
        {"count too large", "MSGS 70000\n" + one + "END\n", 0, "Bad entry count 70000", 0, nullptr},
        {"count negative", "MSGS -1\nEND\n", 0, "Bad entry count -1", 0, nullptr},
        {"count overflowing", "MSGS 99999999999999999999\nEND\n", 0, "Bad entry count", 0, nullptr},
        {"zero entries", "MSGS 0\nEND\n", 1, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a message from the previous table cannot satisfy this
        // one.
        testSinks().clear();
        EXPECT_EQ(load(c.text), c.result) << c.what;
        if (c.message) {
            EXPECT_NE(testSinks().error.find(c.message), std::string::npos)
                << c.what << ": " << testSinks().error;
        } else {
            EXPECT_TRUE(testSinks().error.empty()) << c.what << ": " << testSinks().error;
        }
        EXPECT_EQ(table.numEntries, c.entries) << c.what;
        if (c.findable) {
            EXPECT_NE(stdStrTable_Find(&table, c.findable), nullptr) << c.what;
        }
        // The next case loads into the same table, so what this one left there is released first,
        // including entries from a failed load.
        stdStrTable_Free(&table);
    }
    EXPECT_EQ(stdStrTable_Load(&table, tempPath("missing.uni").c_str()), 0);
}

// A line longer than the 255-character buffer is cut there, its rest is
// dropped, and what was kept is parsed as any line.
TEST_F(stdStrTableTest, LongLinesAreCutAndParsed) {
    // This part is 7 + 200 + 1 = 208 characters, inside the 255 kept. The 100 spaces after it push
    // the junk past the cut.
    const std::string kept = "\"K\" 7 \"" + std::string(200, 'k') + "\"";
    const std::string text = "MSGS 4\n" +
                             // The text ends before the cut; the rest of the line goes.
                             kept + std::string(100, ' ') + "junk \"x\"\n" +
                             // The text's closing quote lies beyond the cut.
                             "\"L\" 8 \"" + std::string(300, 'l') + "\"\n" +
                             // The key's closing quote lies beyond the cut.
                             "\"" + std::string(300, 'm') + "\" 9 \"m\"\n" +
                             "\"A\" 1 \"alpha\"\nEND\n";
    EXPECT_EQ(load(text), 1);
    ASSERT_EQ(table.numEntries, 4);
    EXPECT_EQ(find("K"), std::u16string(200, u'k'));
    EXPECT_EQ(table.entries[0].number, 7);
    // Without its closing quote the text is given up and left empty, not kept in part; the key and
    // number before it remain valid, and a warning names the key.
    EXPECT_EQ(find("L"), u"");
    EXPECT_EQ(table.entries[1].number, 8);
    EXPECT_NE(testSinks().warning.find("The text of key 'L' is cut at 255 characters"),
              std::string::npos)
        << testSinks().warning;
    // The key itself lost its closing quote, so the line cannot be understood. Its slot stays in
    // the table with a null key, which keeps the count at 4; code walking the entries must expect
    // that.
    EXPECT_EQ(table.entries[2].key, nullptr);
    EXPECT_NE(testSinks().error.find("Cannot understand this line"), std::string::npos);
    // Finding A shows that the rest of a cut line was dropped: read as a line of its own, it would
    // have taken this entry's place.
    EXPECT_EQ(find("A"), u"alpha");
}

TEST_F(stdStrTableTest, DuplicateKeyKeepsTheFirstText) {
    load("MSGS 2\n\"A\" 1 \"first\"\n\"A\" 2 \"second\"\nEND\n");
    // Both entries are stored, but a lookup must settle on the earlier one.
    EXPECT_EQ(find("A"), u"first");
}

TEST_F(stdStrTableTest, LineReadersSkipBlankAndCommentLines) {
    writeFile("l.txt", "\n  # c\n\t\nfirst\r\n" + std::string(300, 'y') + "\nlast");
    stdFile_t f = hs->fileOpen(tempPath("l.txt").c_str(), "rt");
    char buf[256];
    ASSERT_EQ(stdStrTable_ReadLine(f, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "first");
    ASSERT_EQ(stdStrTable_ReadLine(f, buf, sizeof buf), 1);
    // A buffer of 256 holds 255 characters and the terminator. The other 45 are skipped, so the
    // next call returns the following line.
    EXPECT_EQ(std::string(buf), std::string(255, 'y'));
    ASSERT_EQ(stdStrTable_ReadLine(f, buf, sizeof buf), 1);
    // The final line has no newline and still counts; only the call after it returns 0.
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(stdStrTable_ReadLine(f, buf, sizeof buf), 0);
    hs->fileClose(f);
}

} // namespace
