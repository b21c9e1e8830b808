// The scanner and grammar: tokens, case, comments, the dangling else, and
// what the scanner does with text its buffer cannot hold.
#include "CogTestSupport.h"

namespace {

using veskCogYACCTest = CogTest;

TEST_F(veskCogYACCTest, TokensAndCase) {
    const struct {
        const char* code;
        std::vector<float> out;
    } cases[] = {
        {"OUT(1); Out(2); X = 3; out(x);", {1, 2, 3}},
        {"IF (1) out(1); ELSE out(2); WHILE (0) ; Stop;", {1}},
        {"out(08); out(017); out(0x1f); out(0X1F); out(1.); out(.5); out(1e5); out(2.5E-1);",
         {0, 15, 31, 31, 1, 0.5f, 100000, 0.25f}},
        {"out(3-1); out(-3);", {2, -3}},
        {"out(1); # a comment to the end of the line out(2);\n out(3); // another out(4);\n",
         {1, 3}},
        {"out(1) $ ? \\ ;", {1}},
        {"out(vectorz('1 2 3.5')); out(vectory('1 x')); out(vectorx('  7  8  9  '));",
         {3.5f, 0, 7}},
        {"if (1) if (0) out(1); else out(2);", {2}},
        {"if (0) if (1) out(1); else out(2); out(3);", {3}},
        {"a = 1, b = 2; out(a + b);", {3}},
        {"out(1 < 2 == 1); out(2 * 3 % 4); out(1 | 2 ^ 3 & 1);", {1, 2, 3}},
        {"out(\"a\\\"b\" == 0);", {1}},
    };
    for (const auto& c : cases) {
        out.clear();
        ASSERT_EQ(run(c.code), 1) << c.code << testSinks().error;
        EXPECT_EQ(out, c.out) << c.code;
    }
}

TEST_F(veskCogYACCTest, ConstructsNoRuleAccepts) {
    for (const char* code : {"x = a.b;", "break;", "continue;", "x = ~1;", "x = 1", "{", "x = (1;",
                             "for (;;) x = 1;", "5 = ;", "goto 5;",
                             // 5e is the int 5 and then the identifier e, no float.
                             "e = 7; out(5e);"}) {
        veskCog_FreeScript(&script);
        testSinks().clear();
        EXPECT_EQ(compile(code, &script), 0) << code;
        EXPECT_NE(testSinks().error.find("PARSER syntax error: line "), std::string::npos) << code;
    }
}

TEST_F(veskCogYACCTest, StringsVectorsAndCommentsAcrossLines) {
    // A string may span lines (they still count) and keep an escaped quote.
    ASSERT_EQ(compile("s = \"one\ntwo \\\" three\";\n\nx = ;", &script), 0);
    EXPECT_NE(testSinks().error.find("line 4.\n"), std::string::npos) << testSinks().error;
    // CRLF counts one line per line end.
    veskCog_FreeScript(&script);
    testSinks().clear();
    dg::CogFile f;
    f.crlf = true;
    f.code = "x = 1;\r\ny = 2;\r\nz = ;\r\n";
    EXPECT_EQ(load(f, &script), 0);
    EXPECT_NE(testSinks().error.find("line 3.\n"), std::string::npos) << testSinks().error;
    // A comment longer than the buffer skips in pieces.
    veskCog_FreeScript(&script);
    testSinks().clear();
    ASSERT_EQ(run("// " + std::string(40000, 'c') + "\nout(1);"), 1) << testSinks().error;
    EXPECT_EQ(out, (std::vector<float>{1}));
    // An unclosed quote is skipped like any stray character.
    out.clear();
    ASSERT_EQ(run("out(2); ' out(3);"), 1) << testSinks().error;
    EXPECT_EQ(out, (std::vector<float>{2, 3}));
    // Nothing after "end" is read.
    out.clear();
    ASSERT_EQ(run("out(4); end out(5); ~~~"), 1) << testSinks().error;
    EXPECT_EQ(out, (std::vector<float>{4}));
}

TEST_F(veskCogYACCTest, ALongTokenFailsWithItsLine) {
    for (std::string code : {"x = 1;\n\ns = \"" + std::string(17000, 's') + "\";",
                             "x = 1;\n\nv = '" + std::string(17000, '1') + "';",
                             "x = 1;\n\n" + std::string(17000, 'n') + " = 1;",
                             "x = 1;\n\ny = " + std::string(17000, '7') + ";"}) {
        veskCog_FreeScript(&script);
        testSinks().clear();
        EXPECT_EQ(compile(code, &script), 0);
        EXPECT_NE(testSinks().error.find("PARSER token too long: line 3.\n"), std::string::npos)
            << testSinks().error;
    }
    // Just under the buffer passes.
    veskCog_FreeScript(&script);
    EXPECT_EQ(compile("s = \"" + std::string(16000, 's') + "\";", &script), 1);
}

// The script file fails under the scanner: the compile fails with its line.
TEST_F(veskCogYACCTest, AFailedReadFailsTheCompile) {
    dg::CogFile f;
    f.code = "x = 1;\ny = 2;\n" + std::string(30000, ' ') + "z = 3;\n";
    std::string path = tempPath("read.cog");
    dg::writeCog(path, f);
    static int reads;
    reads = 0;
    tHostServices saved = *hs;
    hs->fileRead = [](stdFile_t file, void* buffer, size_t size) -> size_t {
        if (++reads > 1) return 0; // the second piece fails
        return stdHost_FileRead(file, buffer, size);
    };
    hs->fileAtEnd = [](stdFile_t) { return 0; };
    EXPECT_EQ(veskCogParse_LoadScript(path.c_str(), &script, 0), 0);
    *hs = saved;
    EXPECT_NE(testSinks().error.find("PARSER read error: line 3.\n"), std::string::npos)
        << testSinks().error;
}

} // namespace
