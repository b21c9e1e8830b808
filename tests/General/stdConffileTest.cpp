/*
 * Pins down how text files are split into logical lines and arguments, and how they are written,
 * plain or scrambled. The reader works on one global, stdConffile_cur: opening a file suspends the
 * one being read, and closing it brings that one back with its line number and arguments. The
 * writer is separate and allows one file at a time. Most tests write a small file, read it through
 * these calls and compare the line texts together with the line numbers reached.
 */
#include "General/stdConffile.h"

#include <filesystem>
#include <string>
#include <vector>

#include "TestHost.h"
#include "dgText.h"

namespace {

// The reader, writer and scramble setting are global, so a test that stops at a failed ASSERT
// would leave them changed for the next one. TearDown therefore closes files until none is
// current, as each close may uncover a suspended one, and does so before the host itself is torn
// down.
class stdConffileTest : public HostTest {
protected:
    void TearDown() override {
        while (stdConffile_cur.isOpen) stdConffile_Close();
        stdConffile_CloseWrite();
        stdConffile_SetScramble(0);
        HostTest::TearDown();
    }

    // Every logical line of the file with the line number after it.
    std::vector<std::pair<std::string, int>> readAll(const std::string& name, int lowerCase) {
        std::vector<std::pair<std::string, int>> lines;
        // A file that can't be opened gives the same empty list as a file without lines, so
        // callers that expect lines must check for them.
        if (!stdConffile_Open(tempPath(name).c_str())) return lines;
        while (stdConffile_ReadLineEx(lowerCase))
            lines.emplace_back(stdConffile_cur.line, stdConffile_cur.lineNum);
        stdConffile_Close();
        return lines;
    }

    // Copies the current arguments into strings, which lets a test compare them as a whole and
    // keeps the result independent of later reads.
    std::vector<std::pair<std::string, std::string>> args() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < stdConffile_cur.args.numArgs; ++i)
            out.emplace_back(stdConffile_cur.args.args[i].key, stdConffile_cur.args.args[i].value);
        return out;
    }
};

using Lines = std::vector<std::pair<std::string, int>>;

TEST_F(stdConffileTest, LineRules) {
    struct Case {
        const char* what;
        std::string text;
        int lowerCase;
        Lines expected; // line and the line number after reading it
    };
    const Case cases[] = {
        {"skipped lines are counted",
         "# comment\n\n; remark\r\nKey=Value\n",
         1,
         {{"key=value", 4}}},
        {"trailing comment keeps the blank", "text # comment\n", 1, {{"text ", 1}}},
        {"indented # is not a skipped line", "  # note\n", 1, {{"  ", 1}}},
        {"continuation", "one \\\ntwo\nthree\n", 1, {{"one two", 2}, {"three", 3}}},
        {"continuation with CRLF", "one \\\r\ntwo\r\n", 1, {{"one two", 2}}},
        {"continuation skips a comment line", "a \\\n# c\nb\n", 1, {{"a b", 3}}},
        {"continuation cut by a comment", "a # \\\nb\n", 1, {{"a ", 1}, {"b", 2}}},
        // The backslash test reads what is left after the cut at "#": the
        // character two before its end.
        {"continuation before a comment", "name=A \\ # note\nb=2\n", 1, {{"name=a b=2", 2}}},
        {"continuation before a comment, CRLF", "a \\ # c\r\nb\r\n", 1, {{"a b", 2}}},
        {"backslash right before a comment stays", "a \\# c\nb\n", 1, {{"a \\", 1}, {"b", 2}}},
        {"last line continued before a comment is kept",
         "x\nname=a \\ # note",
         1,
         {{"x", 1}, {"name=a \\ ", 2}}},
        {"continuation at end of file is dropped", "x\na \\\n", 1, {{"x", 1}}},
        {"inner backslash stays", "a\\b\n", 1, {{"a\\b", 1}}},
        {"CRLF line ends", "A=1\r\nB=2\r\n", 1, {{"a=1", 1}, {"b=2", 2}}},
        {"lower-casing off", "MiXed Case\n", 0, {{"MiXed Case", 1}}},
        {"last line without line end", "first\nLast", 1, {{"first", 1}, {"last", 2}}},
        {"one character, no line end", "X", 1, {{"x", 1}}},
        {"one backslash, no line end", "\\", 1, {{"\\", 1}}},
        {"backslash before the last character", "ab\\c", 1, {{"ab\\c", 1}}},
        {"empty file", "", 1, {}},
    };
    for (const Case& c : cases) {
        writeFile("t.txt", c.text);
        EXPECT_EQ(readAll("t.txt", c.lowerCase), c.expected) << c.what;
    }
}

TEST_F(stdConffileTest, LowerCasingTouchesOnlyAsciiLetters) {
    std::string line, lowered;
    for (int round = 0; round < 3; ++round) // long enough for the word-wide path
        for (int c = 0x20; c < 0x100; ++c) {
            // A "#" would cut the line short, and the backslash is the continuation mark, so both
            // are left out. The other 222 characters, three times over, make a line of 666.
            if (c == '#' || c == '\\') continue;
            line += (char)c;
            lowered += (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
    writeFile("bytes.txt", line + "\n");
    Lines lines = readAll("bytes.txt", 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, lowered);
}

// The line scan goes a word at a time: the stop ("#", line end or none)
// and the lower-casing must hold at every offset within a word and at the
// end of the buffer.
TEST_F(stdConffileTest, ScanStopsAtEveryOffset) {
    // Four ways for the scan to end: a comment, a bare line end, CRLF, and no stop at all.
    const char* const kTails[] = {"#Tail\n", "\n", "\r\n", ""};
    for (const char* tail : kTails)
        for (size_t n = 1; n < 40; ++n) {
            std::string head, lowered;
            for (size_t i = 0; i < n; ++i) {
                // "@" and "[" sit just outside A to Z, and "`" and "{" just outside a to z, so a
                // range test that is off by one changes a character it should leave alone.
                char c = "AbZ@[`z{ \t"[i % 10];
                head += c;
                lowered += (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
            }
            writeFile("s.txt", head + tail + "NEXT\n");
            Lines lines = readAll("s.txt", 1);
            Lines want = {{lowered, 1}, {"next", 2}};
            // With an empty tail nothing separates head from NEXT, so both arrive as one line.
            if (!*tail) want = {{lowered + "next", 1}};
            EXPECT_EQ(lines, want) << n << " " << tail;
        }
}

TEST_F(stdConffileTest, LongLinesAreSplitNotOverrun) {
    std::string text = std::string(5000, 'a') + "\nnext\n";
    writeFile("long.txt", text);
    Lines lines = readAll("long.txt", 1);
    // The 5000 characters come back in three pieces, and the line after them must still be read on
    // its own.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].first.size() + lines[1].first.size() + lines[2].first.size(), 5000u);
    EXPECT_EQ(lines[3].first, "next");

    // Continued lines that outgrow the buffer: every character but the
    // joins arrives once, in lines the buffer holds.
    for (size_t width : {97, 100, 101, 102, 103}) {
        // Thirty parts make about 3000 characters, more than one line can hold. Changing the width
        // moves the point where the buffer fills relative to the backslash and line end, so the
        // split falls in different places around a join. The backslashes and line ends vanish,
        // while the blank before each backslash stays.
        std::string chain, kept;
        for (int i = 0; i < 30; ++i) {
            std::string part(width, (char)('a' + i % 26));
            chain += part + " \\\n";
            kept += part + " ";
        }
        chain += "end\n";
        kept += "end";
        writeFile("chain.txt", chain);
        std::string joined;
        for (const auto& [line, number] : readAll("chain.txt", 1)) {
            EXPECT_LT(line.size(), (size_t)STDCONFFILE_LINE_SIZE);
            joined += line;
        }
        EXPECT_EQ(joined, kept) << width;
    }
}

TEST_F(stdConffileTest, ArgumentSplitting) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // Blanks, tabs, commas and line ends separate arguments, and runs of them count as one. The
    // first "=" splits key from value, so "a==b" gives "a" and "=b". A word without "=" serves as
    // both key and value, while "x=" has an empty value.
    const Case cases[] = {
        {"key=value, word", {{"key", "value"}, {"word", "word"}}},
        {" ,\t\r\n", {}},
        {"a==b", {{"a", "=b"}}},
        {"=v x=", {{"", "v"}, {"x", ""}}},
        {",,a\tb\r\nc", {{"a", "a"}, {"b", "b"}, {"c", "c"}}},
    };
    for (const Case& c : cases) {
        // SplitArgs takes a writable buffer, so the literal is copied first.
        std::string text = c.text;
        EXPECT_EQ(stdConffile_SplitArgs(text.data()), (int)c.expected.size()) << c.text;
        EXPECT_EQ(args(), c.expected) << c.text;
    }
}

TEST_F(stdConffileTest, ArgumentsStopAt256) {
    std::string line;
    // Tokens run from t0 to t299. Splitting stops after index 255, and the 44 left over are
    // ignored without an error.
    for (int i = 0; i < 300; ++i) line += "t" + std::to_string(i) + "=" + std::to_string(i) + " ";
    EXPECT_EQ(stdConffile_SplitArgs(line.data()), 256);
    EXPECT_STREQ(stdConffile_cur.args.args[255].key, "t255");
    EXPECT_STREQ(stdConffile_cur.args.args[255].value, "255");
}

TEST_F(stdConffileTest, ReadArgsSkipsLinesWithoutArguments) {
    writeFile("a.txt", " , \nK=V other\n");
    ASSERT_EQ(stdConffile_Open(tempPath("a.txt").c_str()), 1);
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    EXPECT_EQ(stdConffile_cur.lineNum, 2);
    EXPECT_EQ(args(),
              (std::vector<std::pair<std::string, std::string>>{{"k", "v"}, {"other", "other"}}));
    EXPECT_EQ(stdConffile_ReadArgs(), 0);
    stdConffile_Close();

    ASSERT_EQ(stdConffile_Open(tempPath("a.txt").c_str()), 1);
    ASSERT_EQ(stdConffile_ReadLine(), 1);
    EXPECT_STREQ(stdConffile_cur.line, " , "); // ReadLine gives it all the same
}

TEST_F(stdConffileTest, NestedOpenResumesTheOuterFile) {
    writeFile("outer.txt", "a1 x=1\na2\n");
    writeFile("inner.txt", "b1\n");
    ASSERT_EQ(stdConffile_Open(tempPath("outer.txt").c_str()), 1);
    ASSERT_EQ(stdConffile_ReadArgs(), 1);

    ASSERT_EQ(stdConffile_Open(tempPath("inner.txt").c_str()), 1);
    // The new file counts its lines from 0, whatever the suspended one had reached.
    EXPECT_EQ(stdConffile_cur.lineNum, 0);
    ASSERT_EQ(stdConffile_ReadLine(), 1);
    EXPECT_STREQ(stdConffile_cur.line, "b1");
    EXPECT_EQ(stdConffile_ReadLine(), 0);
    stdConffile_Close();

    EXPECT_EQ(stdConffile_cur.lineNum, 1);
    // Arguments come back along with the line number, so a caller can open another file in the
    // middle of handling a line.
    EXPECT_EQ(args(), (std::vector<std::pair<std::string, std::string>>{{"a1", "a1"}, {"x", "1"}}));
    // A file that does not open leaves the outer one current.
    EXPECT_EQ(stdConffile_Open(tempPath("missing.txt").c_str()), 0);
    EXPECT_EQ(stdConffile_cur.lineNum, 1);
    ASSERT_EQ(stdConffile_ReadLine(), 1);
    EXPECT_STREQ(stdConffile_cur.line, "a2");
    stdConffile_Close();
    EXPECT_EQ(stdConffile_cur.isOpen, 0);
}

TEST_F(stdConffileTest, TwentyFirstSuspendedFileIsRefused) {
    writeFile("f.txt", "line\n");
    std::string name = tempPath("f.txt");
    // One current file and twenty suspended ones.
    for (int i = 0; i < 21; ++i) ASSERT_EQ(stdConffile_Open(name.c_str()), 1) << i;
    // This is the 22nd open. It must fail without disturbing the current file or the suspended
    // ones, which the 21 closes below confirm one by one.
    EXPECT_EQ(stdConffile_Open(name.c_str()), 0);
    EXPECT_NE(testSinks().error.find("21 files are open"), std::string::npos);
    ASSERT_EQ(stdConffile_ReadLine(), 1); // the 21st is still current
    EXPECT_STREQ(stdConffile_cur.line, "line");
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(stdConffile_cur.isOpen, 1);
        stdConffile_Close();
    }
    EXPECT_EQ(stdConffile_cur.isOpen, 0);
}

TEST_F(stdConffileTest, NoneFileReadsAsEmpty) {
    // The name "none" opens successfully with handle 0 and no file on disk. Line and binary reads
    // both report the end at once, and it needs closing like any other.
    ASSERT_EQ(stdConffile_Open("none"), 1);
    EXPECT_EQ(stdConffile_GetFileHandle(), 0);
    EXPECT_EQ(stdConffile_ReadLine(), 0);
    char b;
    EXPECT_EQ(stdConffile_Read(&b, 1), 0);
    stdConffile_Close();
    EXPECT_EQ(stdConffile_cur.isOpen, 0);
}

TEST_F(stdConffileTest, BinaryReadNeedsTheWholeCount) {
    writeFile("b.bin", "abcd");
    ASSERT_EQ(stdConffile_Open(tempPath("b.bin").c_str()), 1);
    char buf[8] = {};
    EXPECT_EQ(stdConffile_Read(buf, 3), 1);
    EXPECT_EQ(std::string(buf, 3), "abc");
    // One byte is left and three are asked for, so the read fails instead of reporting a partial
    // result.
    EXPECT_EQ(stdConffile_Read(buf, 3), 0);
}

TEST_F(stdConffileTest, WriterRules) {
    EXPECT_EQ(stdConffile_WriteString("x"), 0); // no writer
    std::string name = tempPath("w.txt");
    ASSERT_EQ(stdConffile_OpenWrite(name.c_str()), 1);
    EXPECT_EQ(stdConffile_OpenWrite(name.c_str()), 0); // one at a time
    EXPECT_EQ(stdConffile_WriteString(nullptr), 0);
    EXPECT_EQ(stdConffile_WriteString("a="), 1);
    EXPECT_EQ(stdConffile_Printf("%d %s\n", 5, "b"), 1);
    EXPECT_EQ(stdConffile_Write("raw\0tail", 8), 1);
    stdConffile_CloseWrite();
    EXPECT_STREQ(stdConffile_GetWriteName(), "NOT_OPEN");
    // 2 bytes from "a=", 4 from "5 b\n" and 8 from the raw block make 14. The block counts in full
    // because Write goes by the given length and doesn't stop at the zero byte.
    EXPECT_EQ(hs->fileSizeByName(name.c_str()), 14);

    // The format buffer cuts at 2047 characters.
    ASSERT_EQ(stdConffile_OpenWrite(name.c_str()), 1);
    // Printf still returns 1 when it cuts the text, so callers can't detect the loss from the
    // result. The size of 2047 also shows that reopening replaced the earlier 14 bytes.
    EXPECT_EQ(stdConffile_Printf("%s", std::string(3000, 'q').c_str()), 1);
    stdConffile_CloseWrite();
    EXPECT_EQ(hs->fileSizeByName(name.c_str()), 2047);
}

TEST_F(stdConffileTest, ScrambledRoundTrip) {
    const std::vector<std::string> lines = {"Name=Kestrel Vane", "tabs\there\tand ~{}|",
                                            "\xE9\xFF high bytes", "value # cut once read"};
    std::string name = tempPath("Char.mpc");
    stdConffile_SetScramble(1);
    ASSERT_EQ(stdConffile_OpenWrite(name.c_str()), 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        // String literals prove the caller's text is never scrambled in place.
        if (i == 0)
            EXPECT_EQ(stdConffile_WriteString("Name=Kestrel Vane\r\n"), 1);
        else
            EXPECT_EQ(stdConffile_Printf("%s\n", lines[i].c_str()), 1);
    }
    stdConffile_CloseWrite();

    std::string plain = "Name=Kestrel Vane\r\n";
    for (size_t i = 1; i < lines.size(); ++i) plain += lines[i] + "\n";
    FILE* f = fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The 16 spare bytes let a file that came out too long show up in the size check rather than
    // being cut to the expected length.
    std::string raw(plain.size() + 16, '\0');
    raw.resize(fread(raw.data(), 1, raw.size(), f));
    fclose(f);
    ASSERT_EQ(raw.size(), plain.size());
    EXPECT_NE(raw, plain);
    for (size_t i = 0; i < raw.size(); ++i) {
        // Line ends and other control characters stay where they were.
        EXPECT_EQ(raw[i] == '\n' || raw[i] == '\r', plain[i] == '\n' || plain[i] == '\r') << i;
        // A zero byte would end the line early for code that treats it as a C string.
        EXPECT_NE(raw[i], '\0');
    }

    ASSERT_EQ(stdConffile_Open(name.c_str()), 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Scrambling is still switched on here, and lower-casing is off so that the original
        // capitals can be compared.
        ASSERT_EQ(stdConffile_ReadLineEx(0), 1) << i;
        std::string want = lines[i].substr(0, lines[i].find('#')); // cut after unscrambling
        EXPECT_EQ(std::string(stdConffile_cur.line), want) << i;
    }
    EXPECT_EQ(stdConffile_ReadLineEx(0), 0);
}

// The scramble byte a file gets: the same for the writer and the reader,
// from the base name whatever its case or folder; none without scrambling.
TEST_F(stdConffileTest, ScrambleValueComesFromTheBaseName) {
    writeFile("Ace.mpc", "x\n");
    std::filesystem::create_directories(tempPath("sub"));
    writeFile("sub/ace.MPC", "x\n");
    stdConffile_SetScramble(1);
    ASSERT_EQ(stdConffile_OpenWrite(tempPath("Ace.mpc").c_str()), 1);
    const int written = stdConffile_GetScrambleValue();
    stdConffile_CloseWrite();
    ASSERT_EQ(stdConffile_Open(tempPath("sub/ace.MPC").c_str()), 1);
    EXPECT_EQ(stdConffile_GetScrambleValue(), written);
    stdConffile_Close();
    ASSERT_EQ(stdConffile_Open(tempPath("Ace.mpc").c_str()), 1);
    EXPECT_EQ(stdConffile_GetScrambleValue(), written);
    stdConffile_Close();
    // The value is a single byte, so different names may share one. The test therefore asks for
    // just one of the three to differ.
    int differs = 0;
    for (const char* other : {"Bee.mpc", "Ace.per", "Ace2.mpc"}) {
        writeFile(other, "x\n");
        ASSERT_EQ(stdConffile_Open(tempPath(other).c_str()), 1);
        differs += stdConffile_GetScrambleValue() != written;
        stdConffile_Close();
    }
    EXPECT_GT(differs, 0);
    stdConffile_SetScramble(0);
    ASSERT_EQ(stdConffile_Open(tempPath("Ace.mpc").c_str()), 1);
    EXPECT_EQ(stdConffile_GetScrambleValue(), 0);
    stdConffile_Close();
}

TEST_F(stdConffileTest, LevelStyleTextReadsEveryLine) {
    std::string text = dg::levelStyleText(64 * 1024, 3);
    writeFile("lvl.txt", text);
    int physical = 0;
    for (char c : text) physical += c == '\n';
    Lines lines = readAll("lvl.txt", 1);
    ASSERT_FALSE(lines.empty());
    // The last line number must equal the count of line ends, which holds only if skipped comments
    // and joined lines are all counted.
    EXPECT_EQ(lines.back().second, physical);
    for (const auto& l : lines) {
        EXPECT_EQ(l.first.find('#'), std::string::npos);
        EXPECT_EQ(l.first.find('\\'), std::string::npos);
        EXPECT_EQ(l.first.find('\n'), std::string::npos);
    }
}

} // namespace
