// The loader and the code generator: declarations, handlers, code words,
// labels, broken files and the warnings orvane-cogc shows.
#include <cstring>

#include "CogTestSupport.h"

namespace {

using veskCogParseTest = CogTest;
using dg::CogSymbol;

// Finds a symbol's reference record by going from each record through its symbolId to the symbol's
// name. The comparison is exact in case, so callers pass the stored form: a script that declares
// "Door" is asked for "door". Null means the name has no record, which for a local variable is the
// expected result. The pointer goes into s.refs and is good only as long as the script is.
const tCogReference* refOf(const tCogScript& s, const char* name) {
    for (int32_t i = 0; i < s.numRefs; ++i) {
        const tCogSymbol& sym = s.symbols->symbols[s.refs[i].symbolId];
        if (sym.name && !strcmp(sym.name, name)) return &s.refs[i];
    }
    return nullptr;
}

TEST_F(veskCogParseTest, SymbolTableLimitsAndNames) {
    tCogSymbolTable* t = veskCogParse_NewSymbolTable(COG_SCRIPT_SYMBOLS);
    ASSERT_NE(t, nullptr);
    // Exactly 256 names fit, s0 to s255. The next one is refused with a null and a message naming
    // it, and the table stays usable.
    for (int i = 0; i < 256; ++i) {
        std::string name = "s" + std::to_string(i);
        ASSERT_NE(veskCogParse_AddSymbol(t, name.c_str()), nullptr);
    }
    EXPECT_EQ(veskCogParse_AddSymbol(t, "one_more"), nullptr);
    EXPECT_NE(testSinks().error.find("No space for COG symbol one_more.\n"), std::string::npos);
    // In a script's table the id equals the position. Numbers from 256 up go on into the global
    // table, so 256 gives global 0, and one past the last global gives null.
    EXPECT_EQ(veskCogParse_GetSymbol(t, 255)->id, 255);
    EXPECT_EQ(veskCogParse_GetSymbol(t, -1), nullptr);
    EXPECT_EQ(veskCogParse_GetSymbol(t, 256)->name, veskCog_pGlobals->symbols[0].name);
    EXPECT_EQ(veskCogParse_GetSymbol(t, COG_GLOBAL_BASE + veskCog_pGlobals->count), nullptr);
    // A copy has no index and shares the names.
    tCogSymbolTable* copy = veskCogParse_CopySymbolTable(t);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 256);
    // This compares the pointers, not the text. The copy is therefore freed before t, and freeing
    // it must leave t's names alone.
    EXPECT_EQ(copy->symbols[7].name, t->symbols[7].name);
    veskCogParse_FreeSymbolTable(copy);
    veskCogParse_ShrinkSymbolTable(t);
    EXPECT_EQ(t->index, nullptr);
    veskCogParse_FreeSymbolTable(t);

    // A second registration of a name leaves scripts with the first.
    tCogSymbol* first = veskCogParse_FindSymbol(veskCog_pGlobals, "sleep");
    // The second name is in capitals, yet the lookup in lower case must still return the very
    // symbol found before.
    veskCog_RegisterVerb(
        veskCog_pGlobals, [](tCog*) {}, "SLEEP");
    EXPECT_EQ(veskCogParse_FindSymbol(veskCog_pGlobals, "sleep"), first);
}

TEST_F(veskCogParseTest, DeclarationsGetTheirRecords) {
    dg::CogFile f;
    f.flags = "0x40";
    f.symbols = {
        {"thing", "Door", std::string("12"), {"local"}},
        {"thing", "lift", std::nullopt, {"linkid=2", "mask=0x404", "desc=the_lift"}},
        {"surface", "wall", std::nullopt, {"nolink"}},
        {"sector", "room", std::nullopt, {"mask=404", "linkid=5", "nolink", "whatever"}},
        {"template", "bolt", std::string("+a_very_long_default_name_over_31_chars"), {}},
        {"flex", "speed", std::string("2.5"), {}},
        {"float", "f", std::nullopt, {}},
        {"int", "count", std::string("7"), {"local"}},
        {"int", "n", std::string("-3"), {}},
        {"vector", "off", std::string("(1/2/3)"), {}},
        {"unknown", "zz", std::nullopt, {}},
        {"message", "startup", std::nullopt, {}},
    };
    // Four lines that must neither fail the load nor leave a record or handler: a type without a
    // name, an unknown message, and two globals that are no messages.
    f.extraSymbolLines = {"thing", "message nosuchmessage", "message sleep", "message global0"};
    f.code = "startup: return;";
    ASSERT_EQ(load(f, &script, 1), 1) << testSinks().error;
    EXPECT_EQ(script.flags, 0x40u);
    EXPECT_STREQ(script.name, "test.cog");

    const tCogReference* door = refOf(script, "door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->type, COGTYPE_THING);
    // A thing marked local keeps its record and only carries the flag, unlike the local int
    // "count" below, which gets none.
    EXPECT_EQ(door->flags, COGREF_LOCAL);
    EXPECT_STREQ(door->defaultText, "12");
    const tCogReference* lift = refOf(script, "lift");
    EXPECT_EQ(lift->linkId, 2);
    EXPECT_EQ(lift->mask, 0x404);
    EXPECT_STREQ(lift->desc, "the_lift");
    // "nolink" shows as link id -1. The mask is independent of it: with no mask option a surface
    // gets 0x401.
    EXPECT_EQ(refOf(script, "wall")->linkId, -1);
    EXPECT_EQ(refOf(script, "wall")->mask, 0x401);
    EXPECT_EQ(refOf(script, "room")->linkId, -1); // the later option wins
    // The option was written "mask=404" without a prefix and is still read as hexadecimal, just as
    // "mask=0x404" is for the lift.
    EXPECT_EQ(refOf(script, "room")->mask, 0x404);
    // The default text is cut to 31 characters without failing the load.
    EXPECT_STREQ(refOf(script, "bolt")->defaultText, "+a_very_long_default_name_over_");
    const tCogReference* speed = refOf(script, "speed");
    EXPECT_EQ(speed->type, COGTYPE_FLEX);
    // A flex cannot be linked, so it has -1 and an empty mask although no option asked for that.
    EXPECT_EQ(speed->linkId, -1);
    EXPECT_EQ(speed->mask, 0);
    EXPECT_EQ(refOf(script, "count"), nullptr); // a local variable has no record
    EXPECT_EQ(refOf(script, "off")->type, COGTYPE_VECTOR);
    // The nine are door, lift, wall, room, bolt, speed, f, n and off. The local "count", the
    // unknown type, the messages and the nameless "thing" line add none.
    EXPECT_EQ(script.numRefs, 9);

    tCogSymbolTable* t = script.symbols;
    // Number defaults are stored in the symbol's value at load time, so a variable has its start
    // value before any code runs.
    EXPECT_EQ(veskCogParse_FindSymbol(t, "speed")->value.f, 2.5f);
    EXPECT_EQ(veskCogParse_FindSymbol(t, "f")->value.type, COGVALUE_FLEX);
    EXPECT_EQ(veskCogParse_FindSymbol(t, "count")->value.i, 7);
    EXPECT_EQ(veskCogParse_FindSymbol(t, "n")->value.i, -3);
    tCogValue off = veskCogParse_FindSymbol(t, "off")->value;
    EXPECT_EQ(off.type, COGVALUE_VECTOR);
    // The vector's default "(1/2/3)" does not reach the value: the symbol gets the vector type,
    // but its first component stays 0.
    EXPECT_EQ(off.v[0], 0.0f);
    EXPECT_EQ(veskCogParse_FindSymbol(t, "door")->value.type, COGVALUE_INT);
    EXPECT_EQ(veskCogParse_FindSymbol(t, "zz"), nullptr);
    // Only a message id makes a handler: not a verb, not a flex global.
    ASSERT_EQ(script.numHandlers, 1);
    EXPECT_EQ(script.handlers[0].message, 3);
    EXPECT_EQ(script.handlers[0].codePos, 0);
    EXPECT_EQ(veskCogParse_FindSymbol(t, "nosuchmessage"), nullptr);
}

TEST_F(veskCogParseTest, LimitsOfDeclarationsAndHandlers) {
    dg::CogFile f;
    // With 130 declarations, v0 to v127 fill the reference table. The declarations beyond it are
    // dropped whole, so v128 has no symbol either.
    for (int i = 0; i < 130; ++i) f.symbols.push_back({"flex", "v" + std::to_string(i), {}, {}});
    f.symbols.push_back({"message", "activated", {}, {}});
    f.symbols.push_back({"message", "activate", {}, {}});
    // Together with the two above this makes 42 message lines, more than the handler table takes.
    // The surplus is ignored and the load succeeds.
    for (int i = 0; i < 40; ++i)
        f.symbols.push_back({"message", "user" + std::to_string(i % 8), {}, {}});
    f.code = "activated: return;";
    ASSERT_EQ(load(f, &script), 1) << testSinks().error;
    EXPECT_EQ(script.numRefs, COG_MAX_REFERENCES);
    EXPECT_EQ(veskCogParse_FindSymbol(script.symbols, "v128"), nullptr);
    EXPECT_EQ(script.numHandlers, COG_MAX_HANDLERS);
    // "activated" and "activate" are two names of message 1, and each declaration keeps a handler
    // of its own, in the order declared.
    EXPECT_EQ(script.handlers[0].message, 1);
    EXPECT_EQ(script.handlers[1].message, 1);
    EXPECT_EQ(script.handlers[0].codePos, 0);
    EXPECT_EQ(script.handlers[1].codePos, -1); // "activate" is never placed

    // A full table ignores further declarations; code identifiers then fail
    // to get a symbol but the compile goes on.
    dg::CogFile full;
    // Locals take no reference record, so here the symbol limit is reached and not the reference
    // limit: i0 to i255 fit and the last four are dropped.
    for (int i = 0; i < 260; ++i)
        full.symbols.push_back({"int", "i" + std::to_string(i), {}, {"local"}});
    full.code = "x = 1; i0 = 2;";
    veskCog_FreeScript(&script);
    ASSERT_EQ(load(full, &script), 1);
    EXPECT_EQ(script.symbols->count, 256);
    EXPECT_NE(testSinks().error.find("No space for COG symbol x.\n"), std::string::npos);
}

// The code words of the statement forms, each layout as the generator lays
// it out.
TEST_F(veskCogParseTest, CodeWordsOfEachForm) {
    const int32_t one = 1;
    struct Case {
        const char* code;
        std::vector<int32_t> words; // with x as symbol 0 and f as symbol 1
    };
    // Jump operands are absolute word positions. In the if-else row, 11 is where the else part
    // starts and 16 is the closing 29. The for row puts the body at 12 and the step at 17, jumps
    // back to the condition at 5 and leaves to 27. A label placed twice counts at its last place:
    // both uses of b get 3, not 2. A label never placed gives -1. Each row ends in 29 even when
    // the source has no return.
    const Case cases[] = {
        {"x = 1;", {3, 0, 1, 1, 6, 29}},
        {"if (x) f = 2;", {3, 0, 26, 9, 3, 1, 1, 2, 6, 29}},
        {"if (x) f = 2; else f = 3;", {3, 0, 26, 11, 3, 1, 1, 2, 6, 28, 16, 3, 1, 1, 3, 6, 29}},
        {"while (1) { }", {1, 1, 26, 6, 28, 0, 29}},
        {"do x = 1; while (f);", {3, 0, 1, 1, 6, 3, 1, 27, 0, 29}},
        {"for (x = 0; x < 2; x = x + 1) f = 1;",
         {3, 0, 1, 0, 6, 3, 0, 1, 2, 16, 26, 27, 3, 1, 1, 1, 6, 3, 0, 3, 0, 1, 1, 8, 6, 28, 5, 29}},
        {"f = '1 2 3';", {3, 1, 7, fbits(1), fbits(2), fbits(3), 6, 29}},
        {"x = 2.5;", {3, 0, 2, fbits(2.5f), 6, 29}},
        {"x[1] = -f;", {3, 0, 1, 1, 4, 3, 1, 14, 6, 29}},
        {"a: goto a;", {28, 0, 29}},
        {"goto b; b: return; b: call b;", {28, 3, 29, 31, 3, 29}},
        {"goto nowhere;", {28, -1, 29}},
        {"x = !f;", {3, 0, 3, 1, 13, 6, 29}},
    };
    for (const Case& c : cases) {
        veskCog_FreeScript(&script);
        std::string code = std::string(c.code);
        // The order of these two declarations makes x symbol 0 and f symbol 1, the numbers the
        // expected words rely on.
        ASSERT_EQ(
            compile(code, &script, {{"flex", "x", {}, {"local"}}, {"flex", "f", {}, {"local"}}}), 1)
            << c.code << testSinks().error;
        EXPECT_EQ(words(script), c.words) << c.code;
    }
    (void)one;
}

TEST_F(veskCogParseTest, VerbCallPushesArgumentsLeftToRight) {
    ASSERT_EQ(compile("pow(1, 2);", &script), 1);
    // The id is looked up because it depends on the order in which the globals were registered.
    // Arguments come first, then the verb's symbol. The code holds no argument count: pow with two
    // and rand with none both end in 5, 29.
    int32_t pow = veskCogParse_FindSymbol(veskCog_pGlobals, "pow")->id;
    EXPECT_EQ(words(script), (std::vector<int32_t>{1, 1, 1, 2, 3, pow, 5, 29}));
    veskCog_FreeScript(&script);
    ASSERT_EQ(compile("rand();", &script), 1);
    int32_t rand = veskCogParse_FindSymbol(veskCog_pGlobals, "rand")->id;
    EXPECT_EQ(words(script), (std::vector<int32_t>{3, rand, 5, 29}));
}

// A global name used as a label gets a label of this compile: its serial
// from start-up could equal one of the script's own and send a goto into a
// handler.
TEST_F(veskCogParseTest, GlobalNamesAsLabelsGetLabelsOfTheirOwn) {
    dg::CogFile f;
    f.symbols = {{"message", "startup", {}, {}}, {"message", "user0", {}, {}}};
    f.code = "startup: goto sleep; out(1); user0: out(2); return; sleep: out(3); return;";
    ASSERT_EQ(load(f, &script), 1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    veskCogVM_StartMessage(&cog, 0);
    // A 2 here would mean the goto landed in the user0 handler, a 1 that it fell through.
    EXPECT_EQ(out, (std::vector<float>{3}));
}

// More than 1024 labels: the label table grows.
TEST_F(veskCogParseTest, ManyLabelsAndALongScript) {
    std::string code = "startup:\n";
    // Each if-else needs two labels, one for the else part and one for the end, so 700 of them
    // make 1400. x starts at 0 and is never above it, so the else part runs each time and leaves
    // -700.
    for (int i = 0; i < 700; ++i) code += "if (x > 0) x = x + 1; else x = x - 1;\n";
    code += "out(x);\n";
    // One such statement takes 8 words, as the step in the for row above shows, so this part alone
    // is 160000 words of code.
    for (int i = 0; i < 20000; ++i) code += "y = y + 1;\n";
    code += "out(y);\n";
    ASSERT_EQ(run(code), 1) << testSinks().error;
    EXPECT_EQ(out, (std::vector<float>{-700, 20000}));
    EXPECT_GT(veskCogParse_serial, 1024);
}

TEST_F(veskCogParseTest, BrokenFilesFailWithFileAndLine) {
    struct Case {
        const char* what;
        dg::CogFile file;
        int32_t line;
        const char* text;
    };
    dg::CogFile good;
    good.symbols = {{"message", "startup", {}, {}}};
    good.code = "startup:\n  x = 1;\n  return;\n";
    std::vector<Case> cases;
    {
        Case c{"no symbols line", good, 2, "no symbols section"};
        c.file.symbolsLine = false;
        cases.push_back(c);
    }
    {
        Case c{"no end of symbols", good, 0, "the symbols section has no end"};
        c.file.symbolsEnd = false;
        c.file.codeLine = false;
        c.file.code = "";
        c.file.codeEnd = false;
        cases.push_back(c);
    }
    {
        Case c{"no code line", good, 6, "no code section"};
        c.file.codeLine = false;
        c.file.code = "";
        cases.push_back(c);
    }
    {
        Case c{"syntax error", good, 9, "syntax error"};
        c.file.code = "startup:\n  x = 1;\n  x = y.z;\n";
        cases.push_back(c);
    }
    {
        Case c{"only end", good, 7, "syntax error"};
        c.file.code = "";
        cases.push_back(c);
    }
    {
        Case c{"break", good, 8, "syntax error"};
        c.file.code = "startup:\n  break;\n";
        cases.push_back(c);
    }
    {
        Case c{"a string over the buffer", good, 9, "token too long"};
        c.file.code = "startup:\n  x = 1;\n  s = \"" + std::string(20000, 'a') + "\";\n";
        cases.push_back(c);
    }
    {
        // The nesting of 400 parentheses exceeds the parser's stack, which must end in an ordinary
        // load error.
        Case c{"deep nesting", good, 8, "yacc stack overflow"};
        c.file.code =
            "startup:\n  x = " + std::string(400, '(') + "1" + std::string(400, ')') + ";\n";
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        // The sink is emptied for each case, so that the check for a message at the end cannot
        // pass on an earlier case's text.
        testSinks().clear();
        veskCog_FreeScript(&script);
        EXPECT_EQ(load(c.file, &script), 0) << c.what;
        // A failed load leaves no half-built script behind: code and symbols are both null.
        EXPECT_EQ(script.code, nullptr) << c.what;
        EXPECT_EQ(script.symbols, nullptr) << c.what;
        const tCogDiagnostics* d = veskCogParse_GetDiagnostics();
        EXPECT_EQ(d->failed, 1) << c.what;
        EXPECT_STREQ(d->error.text, c.text) << c.what;
        if (c.line) {
            EXPECT_EQ(d->error.line, c.line) << c.what;
        }
        EXPECT_FALSE(testSinks().error.empty()) << c.what;
    }
    // The sink gets the parser's text with the line of the code section.
    testSinks().clear();
    // The same error has two line numbers: 9 in the diagnostics, counted from the top of the file,
    // and 3 in the sink, counted from the start of the code.
    dg::CogFile bad = good;
    bad.code = "startup:\n  x = 1;\n  x = y.z;\n";
    EXPECT_EQ(load(bad, &script), 0);
    EXPECT_NE(testSinks().error.find("PARSER syntax error: line 3.\n"), std::string::npos);
    EXPECT_EQ(veskCogParse_LoadScript(tempPath("missing.cog").c_str(), &script, 0), 0);
}

TEST_F(veskCogParseTest, WarningsForCogc) {
    dg::CogFile f;
    f.symbols = {{"message", "startup", {}, {}},
                 {"message", "pulse", {}, {}},
                 {"flex", "speed", {}, {}},
                 {"bogus", "x", {}, {}}};
    // A misspelt name warns once, where first used; declared names, labels
    // and verbs do not.
    f.code = "startup:\n  notaverb(1);\n  a = b = 2;\n  goto away;\n  call sub;\n"
             "  speed = typo + 1;\n  sleep(typo);\n  return;\nsub:\n  return;\n";
    // Warnings do not fail the load.
    ASSERT_EQ(load(f, &script), 1);
    const tCogDiagnostics* d = veskCogParse_GetDiagnostics();
    std::vector<std::string> seen;
    for (int32_t i = 0; i < d->numWarnings; ++i)
        seen.push_back(std::to_string(d->warnings[i].line) + ": " + d->warnings[i].text);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "4: message 'pulse' has no label",
                        "6: unknown symbol type 'bogus'",
                        "11: call of 'notaverb', which is no verb",
                        "12: chained assignment: only the innermost target is stored",
                        "12: 'a' is neither a symbol of the script nor a verb",
                        "12: 'b' is neither a symbol of the script nor a verb",
                        "13: label 'away' is never placed",
                        "15: 'typo' is neither a symbol of the script nor a verb",
                    }));

    // The warnings change nothing of what is compiled.
    const std::vector<int32_t> code = words(script);
    // The words were copied out first, because the script's code goes away here.
    veskCog_FreeScript(&script);
    // Drops the "bogus" line. It never got a symbol, so the remaining ids and therefore the words
    // must stay the same.
    f.symbols.pop_back();
    ASSERT_EQ(load(f, &script), 1);
    EXPECT_EQ(words(script), code);
}

} // namespace
