// The virtual machine: compiled code run on a cog, opcode by opcode, and
// handlers nested, slept and woken.
#include <cmath>
#include <cstring>

#include "CogTestSupport.h"
#include "Engine/veskTime.h"
#include "General/stdFileUtil.h"
#include "General/stdRand.h"

namespace {

class veskCogVMTest : public CogTest {
protected:
    // The script runs with every check.
    void dropStarts() {
        stdPlatform_pHS->memFree(script.starts);
        script.starts = nullptr;
    }
};

struct RunCase {
    const char* code;
    std::vector<float> out;
};

// Arithmetic always yields a flex, comparisons an int; a flex read as an int
// rounds down, so != and == disagree on 1.5 and 1.2.
TEST_F(veskCogVMTest, ExpressionsRunAsTheOpcodesSay) {
    const RunCase cases[] = {
        {"out(1 / 0); out(7 / 2); out(7 % 2); out(-7 % 2);", {0.0f, 3.5f, 1.0f, -1.0f}},
        {"out(1.5 != 1.2); out(1.5 == 1.2); out(1.5 > 1.2); out(2 <= 2); out(3 >= 4);",
         {0, 0, 1, 1, 0}},
        {"out(!0.5); out(!2); out(-(3)); out(0.5 && 1); out(2 || 0);", {1, 0, -3, 0, 1}},
        {"out(6 & 3); out(6 | 3); out(6 ^ 3); out(-1.5 & 255);", {2, 7, 5, 254}},
        {"out(1 + 2 * 3 - 4 / 8); out((1 + 2) * 3);", {6.5f, 9}},
        {"out(08); out(017); out(0x1F); out(1.); out(.5); out(1e5);", {0, 15, 31, 1, 0.5f, 100000}},
        // Vectors and strings count as 0.0 in arithmetic, -1 as integers.
        {"out('1 2 3' + 1); out(\"s\" + 2); out('1 2 3' & 7); out('1 2 3' == 0);", {1, 2, 7, 1}},
        {"x = 3; x = x + 1; out(x); y = -x; out(y);", {4, -4}},
        {"i = 0; while (i < 5) i = i + 1; out(i);", {5}},
        {"i = 0; do i = i + 2; while (i < 7); out(i);", {8}},
        {"s = 0; for (i = 0; i < 4; i = i + 1) s = s + i; out(s);", {6}},
        {"if (1) if (0) out(1); else out(2);", {2}},
        {"if (0) out(1); else if (1) out(3); else out(4);", {3}},
        {"goto skip; out(1); skip: out(2);", {2}},
        {"call sub; out(2); return; sub: out(1); return;", {1, 2}},
        // A goto to a label never placed ends the handler like a return.
        {"out(1); goto nowhere; out(2);", {1}},
        // Chained assignment: only the innermost target gets the value.
        {"a = 5; b = 6; a = b = 1; out(a); out(b);", {5, 1}},
        // An expression statement's values stay on the stack.
        {"3; 4; out();", {4}},
        {"x = 2.9; out(x[0] == x);", {1}},
    };
    for (const RunCase& c : cases) {
        out.clear();
        ASSERT_EQ(run(c.code), 1) << c.code << testSinks().error;
        EXPECT_EQ(out, c.out) << c.code;
        EXPECT_EQ(cog.runState, COGRUN_IDLE) << c.code;
    }
}

// Straight-line code that needs more than the stack's 64 cells runs as the
// checked loop runs it: a push onto a full stack drops the oldest cell, and
// a pop from an empty one takes the default. Translated, such a stretch
// must hand over to the checked loop, under a budget of jumps and without
// one.
TEST_F(veskCogVMTest, StretchesPastTheStackDropTheOldestCells) {
    std::string pushes, pops, sum = "65";
    std::vector<float> down;
    for (int i = 1; i <= 65; ++i) pushes += std::to_string(i) + "; ";
    // The verb's own symbol pushed onto the full stack drops the 2 as well.
    for (int i = 65; i >= 3; --i) pops += "out(); ", down.push_back((float)i);
    pops += "out(); out();";
    down.insert(down.end(), {0.0f, 0.0f}); // the stack is empty again
    for (int i = 64; i >= 1; --i) sum = std::to_string(i) + " + (" + sum + ")";
    const struct {
        std::string code;
        std::vector<float> out;
    } cases[] = {
        {pushes + pops, down},
        // The first 1 is dropped; the last addition pops a default 0.
        {"out(" + sum + ");", {2144.0f}},
        {"x = 0; while (x < 2) { " + pushes + " x = x + 1; } out(); out(x);", {65.0f, 2.0f}},
    };
    for (int64_t budget : {0, 10000})
        for (const auto& c : cases) {
            veskCogVM_SetJumpBudget(budget);
            out.clear();
            ASSERT_EQ(run(c.code), 1) << c.code << testSinks().error;
            ASSERT_NE(script.starts, nullptr) << c.code;
            EXPECT_EQ(out, c.out) << c.code;
            EXPECT_EQ(cog.runState, COGRUN_IDLE) << c.code;
        }
    veskCogVM_SetJumpBudget(0);
}

TEST_F(veskCogVMTest, AssigningANegatedIntStoresAFlex) {
    ASSERT_EQ(run("x = -3; y = 3; z = x;", {{"int", "y", std::nullopt, {}}}), 1);
    EXPECT_EQ(value("x")->type, COGVALUE_FLEX);
    EXPECT_EQ(value("x")->f, -3.0f);
    EXPECT_EQ(value("y")->type, COGVALUE_INT);
    EXPECT_EQ(value("z")->type, COGVALUE_FLEX);
}

// Globals: a verb or message id cannot be overwritten (it would break for
// every cog), a flex global can.
TEST_F(veskCogVMTest, AssignmentToAGlobalVerbOrConstantStoresNothing) {
    ASSERT_EQ(run("sleep = 1; activated = 9; global3 = 2.5; out(global3); out(activated);"), 1);
    EXPECT_EQ(out, (std::vector<float>{2.5f, 1}));
    tCogSymbol* sleep = veskCogParse_FindSymbol(veskCog_pGlobals, "sleep");
    ASSERT_NE(sleep, nullptr);
    EXPECT_EQ(sleep->value.type, COGVALUE_VERB);
    // Another cog still sleeps.
    ASSERT_EQ(run("sleep(1);"), 1);
    EXPECT_EQ(cog.runState, COGRUN_SLEEPING);
}

// An index stays inside its table: a script id plus i may not reach the
// globals, and a negative id names nothing.
TEST_F(veskCogVMTest, IndexLeavingItsTableNamesNothing) {
    ASSERT_EQ(run("a = 1; b = 2; out(a[1]); a[300] = 5; a[-2] = 5; out(a[300]); out(a[-2]);"
                  "out(sleep[0] == sleep);"),
              1);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 0.0f); // names nothing: a flex pop's default
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 1.0f);
    tCogSymbol* sleep = veskCogParse_FindSymbol(veskCog_pGlobals, "sleep");
    EXPECT_EQ(sleep->value.type, COGVALUE_VERB);
}

// Hand-made code words on empty, short and mixed stacks: every opcode keeps
// the stack within its cells and leaves the documented result.
TEST_F(veskCogVMTest, EveryOpcodeOnEmptyShortAndMixedStacks) {
    ASSERT_EQ(compile("x = 1;", &script), 1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    int32_t* saved = script.code;
    int32_t savedLength = script.codeLength;
    tCogValue nothing = veskCog_SymbolValue(200); // names no symbol
    tCogValue bad{};
    bad.type = 9; // no type at all
    const std::vector<std::vector<tCogValue>> stacks = {
        {},
        {veskCog_IntValue(3)},
        {veskCog_FlexValue(2.5f), nothing, bad, veskCog_VectorValue(1, 2, 3)},
        {bad, veskCog_SymbolValue(0), veskCog_IntValue(7)},
    };
    for (int32_t op = 0; op < 40; ++op) {
        for (const auto& stack : stacks) {
            // Operands point jumps and calls at the final return; the rest is nops.
            int32_t code[] = {op, 0, 0, 0, COGOP_RETURN};
            for (int32_t k = 0; k < veskCogVM_OperandWords(op); ++k) code[1 + k] = 4;
            script.code = code;
            script.codeLength = 5;
            cog.depth = 0;
            cog.pc = 0;
            cog.stackCount = 0;
            for (const tCogValue& v : stack) veskCogVM_PushValue(&cog, &v);
            veskCogVM_Run(&cog);
            EXPECT_GE(cog.stackCount, 0) << op;
            EXPECT_LE(cog.stackCount, COG_STACK_SIZE) << op;
            EXPECT_EQ(cog.runState, COGRUN_IDLE) << op;
            int n = (int)stack.size();
            int expect = n;
            if (op >= 8 && op <= 25 && op != 13 && op != 14) expect = std::max(n - 2, 0) + 1;
            if (op == 13 || op == 14 || op == 4) expect = std::max(n - (op == 4 ? 2 : 1), 0) + 1;
            if (op == 1 || op == 2 || op == 3 || op == 7) expect = n + 1;
            if (op == 5 || op == 26 || op == 27) expect = std::max(n - 1, 0);
            if (op == 6 || op == 30) expect = std::max(n - 2, 0);
            if (op == 6 && n == 0) expect = 0;
            if (op >= 32) expect = n; // a word no opcode returns at once
            EXPECT_EQ(cog.stackCount, expect) << "opcode " << op << " on " << n;
        }
    }
    // Results on the mixed stack: bad and unnamed cells pop as defaults.
    int32_t add[] = {COGOP_ADD, COGOP_RETURN};
    script.code = add;
    script.codeLength = 2;
    cog.pc = 0;
    cog.stackCount = 0;
    veskCogVM_PushValue(&cog, &nothing);
    veskCogVM_PushValue(&cog, &bad);
    veskCogVM_Run(&cog);
    ASSERT_EQ(cog.stackCount, 1);
    EXPECT_EQ(cog.stack[0].type, COGVALUE_FLEX);
    EXPECT_EQ(cog.stack[0].f, 0.0f);
    script.code = saved;
    script.codeLength = savedLength;
}

TEST_F(veskCogVMTest, PopsConvertAsTheirTableSays) {
    ASSERT_EQ(compile("x = 1;", &script), 1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    struct {
        tCogValue v;
        int32_t asInt;
        float asFlex;
    } cases[] = {
        {veskCog_FlexValue(-0.5f), -1, -0.5f},
        {veskCog_FlexValue(3.0f), 3, 3.0f},
        {veskCog_FlexValue(-1.5f), -2, -1.5f},
        {veskCog_FlexValue(2.9f), 2, 2.9f},
        {veskCog_FlexValue(NAN), 0, NAN},
        {veskCog_FlexValue(1e30f), INT32_MAX, 1e30f},
        {veskCog_FlexValue(-1e30f), INT32_MIN, -1e30f},
        {veskCog_IntValue(7), 7, 7.0f},
        {veskCog_VectorValue(1, 2, 3), -1, 0.0f},
    };
    for (const auto& c : cases) {
        veskCogVM_PushValue(&cog, &c.v);
        EXPECT_EQ(veskCogVM_PopInt(&cog), c.asInt) << c.v.f;
        veskCogVM_PushValue(&cog, &c.v);
        float f = veskCogVM_PopFlex(&cog);
        if (std::isnan(c.asFlex))
            EXPECT_TRUE(std::isnan(f));
        else
            EXPECT_EQ(f, c.asFlex);
    }
    EXPECT_EQ(veskCogVM_PopInt(&cog), -1);
    EXPECT_EQ(veskCogVM_PopFlex(&cog), 0.0f);
    float v[3] = {9, 9, 9};
    EXPECT_EQ(veskCogVM_PopVector(&cog, v), 0);
    EXPECT_EQ(v[0], 0.0f);
    veskCogVM_PushFlex(&cog, 1.0f);
    EXPECT_EQ(veskCogVM_PopString(&cog), nullptr);
    // 65 pushes keep the last 64.
    for (int i = 1; i <= 65; ++i) veskCogVM_PushInt(&cog, i);
    EXPECT_EQ(cog.stackCount, 64);
    EXPECT_EQ(cog.stack[0].i, 2);
    EXPECT_EQ(cog.stack[63].i, 65);
}

TEST_F(veskCogVMTest, StringsAreHandlesIntoTheScript) {
    ASSERT_EQ(run("s = \"say \\\"hi\\\"\"; t = s;"), 1);
    // s holds a handle to the constant's own symbol, never an address.
    ASSERT_EQ(value("s")->type, COGVALUE_STRING);
    int32_t sId = veskCogParse_FindSymbol(script.symbols, "s")->id;
    int32_t tId = veskCogParse_FindSymbol(script.symbols, "t")->id;
    tCogValue ref = veskCog_SymbolValue(sId);
    veskCogVM_PushValue(&cog, &ref);
    const char* text = veskCogVM_PopString(&cog);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "say \\\"hi\\\"");
    // A handle naming a symbol without text, or no symbol, reads as none.
    for (int32_t handle : {tId, 255, 300, -4}) {
        cog.symbols->symbols[tId].value.i = handle;
        ref = veskCog_SymbolValue(tId);
        veskCogVM_PushValue(&cog, &ref);
        EXPECT_EQ(veskCogVM_PopString(&cog), nullptr) << handle;
    }
    // A value that is no symbol id is no string.
    tCogValue flex = veskCog_FlexValue(1.0f);
    veskCogVM_PushValue(&cog, &flex);
    EXPECT_EQ(veskCogVM_PopString(&cog), nullptr);
}

// A string stored into a global reads as the writer's text in a cog of
// another script, whose own strings have the same handles, and outlives the
// writer's script; the global takes whatever string is stored last.
TEST_F(veskCogVMTest, AGlobalStringReadsAsTheWritersText) {
    ASSERT_EQ(run("global0 = \"hello from A\"; global1 = global0; print(global0);"), 1);
    EXPECT_EQ(printed, "hello from A");
    printed.clear();
    // The writer's script is freed before the reader's is compiled.
    ASSERT_EQ(run("s = \"B's own\"; t = global0;"
                  "print(global0); print(\"|\"); print(global1); print(\"|\"); print(t);"
                  "print(\"|\"); global0 = s; print(global0); print(\"|\"); print(t);"),
              1);
    EXPECT_EQ(printed, "hello from A|hello from A|hello from A|B's own|B's own");
    EXPECT_EQ(veskCogParse_FindSymbol(veskCog_pGlobals, "global0")->value.type, COGVALUE_STRING);
}

// A pointer pop: the value word of a symbol, a verb's handler, else none.
TEST_F(veskCogVMTest, PointerPops) {
    ASSERT_EQ(run("x = 4;"), 1);
    const int32_t x = veskCogParse_FindSymbol(script.symbols, "x")->id;
    const tCogSymbol* out = veskCogParse_FindSymbol(veskCog_pGlobals, "out");
    ASSERT_NE(out, nullptr);
    tCogValue cells[] = {veskCog_SymbolValue(x), veskCog_SymbolValue(out->id), out->value,
                         veskCog_FlexValue(1.0f), veskCog_SymbolValue(250)};
    void* const expected[] = {&cog.symbols->symbols[x].value.i,
                              (void*)veskCog_GetVerb(out->value.i),
                              (void*)veskCog_GetVerb(out->value.i), nullptr, nullptr};
    for (size_t i = 0; i < std::size(cells); ++i) {
        veskCogVM_PushValue(&cog, &cells[i]);
        EXPECT_EQ(veskCogVM_PopPointer(&cog), expected[i]) << i;
    }
    EXPECT_NE(expected[1], nullptr);
    EXPECT_EQ(veskCogVM_PopPointer(&cog), nullptr) << "an empty stack";
}

TEST_F(veskCogVMTest, CallAtDepthFourIsSkippedWithItsOperand) {
    ASSERT_EQ(run("call a; out(9); return;"
                  "a: call b; return; b: call c; return; c: call d; return;"
                  "d: out(depth()); call e; out(8); return; e: out(7); return;"),
              1);
    EXPECT_EQ(out, (std::vector<float>{4, 8, 9}));
}

// A message to a busy cog nests: the interrupted handler goes on afterwards.
TEST_F(veskCogVMTest, NestedMessageInterruptsAndResumes) {
    dg::CogFile f;
    f.symbols = {{"message", "startup", std::nullopt, {}}, {"message", "user0", std::nullopt, {}}};
    f.code = "startup: out(1); send(1); out(state()); out(3); return;\n"
             "user0: out(2); out(depth()); out(state()); return;\n";
    ASSERT_EQ(load(f, &script), 1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    veskCogVM_StartMessage(&cog, 0);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 1, COGRUN_RUNNING, COGRUN_RUNNING, 3}));
    EXPECT_EQ(cog.runState, COGRUN_IDLE);
    EXPECT_EQ(cog.depth, 0);
}

// Four frames are all there is: a fifth nested message saves none, so the
// handler it interrupted is dropped when it returns.
TEST_F(veskCogVMTest, FifthNestedMessageSavesNoFrame) {
    dg::CogFile f;
    f.symbols = {{"message", "startup", std::nullopt, {}}, {"message", "user0", std::nullopt, {}}};
    // Each run leaves its number on the stack and prints the top at its end.
    f.code = "startup: n = 0; send(1); out(100); return;\n"
             "user0: n = n + 1; n + 0; if (n < 6) send(1); out(); return;\n";
    ASSERT_EQ(load(f, &script), 1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    veskCogVM_StartMessage(&cog, 0);
    // Runs 5 and 6 started at depth 4 and saved no frame: when run 6 returns
    // it lands in run 3's code, and the rest of runs 4 and 5 never runs.
    EXPECT_EQ(out, (std::vector<float>{6, 5, 4, 3, 100}));
    EXPECT_EQ(cog.depth, 0);
    EXPECT_EQ(cog.runState, COGRUN_IDLE);
}

TEST_F(veskCogVMTest, SleepingCogRunsAMessageAndSleepsOnUnlessWoken) {
    dg::CogFile f;
    f.symbols = {{"message", "startup", std::nullopt, {}},
                 {"message", "user0", std::nullopt, {}},
                 {"message", "user1", std::nullopt, {}}};
    f.code = "startup: out(1); sleep(2); out(2); return;\n"
             "user0: out(10); return;\n"
             "user1: out(20); wakeup(); return;\n";
    ASSERT_EQ(load(f, &script), 1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    veskTime_gameMs = 1000;
    veskCogVM_StartMessage(&cog, 0);
    EXPECT_EQ(cog.runState, COGRUN_SLEEPING);
    EXPECT_EQ(cog.waitWord, 3000u);
    veskCogVM_StartMessage(&cog, 1);
    EXPECT_EQ(cog.runState, COGRUN_SLEEPING);
    EXPECT_EQ(cog.waitWord, 3000u);
    EXPECT_EQ(out, (std::vector<float>{1, 10}));
    // wakeup in the nested handler: the sleeping code goes on at once.
    veskCogVM_StartMessage(&cog, 2);
    EXPECT_EQ(out, (std::vector<float>{1, 10, 20, 2}));
    EXPECT_EQ(cog.runState, COGRUN_IDLE);
    EXPECT_EQ(veskCogVM_pWakeCog, nullptr);
}

TEST_F(veskCogVMTest, ResetDropsTheInterruptedFrames) {
    dg::CogFile f;
    f.symbols = {{"message", "startup", std::nullopt, {}}, {"message", "user0", std::nullopt, {}}};
    f.code = "startup: send(1); out(1); return;\n"
             "user0: reset(); out(depth()); return;\n";
    ASSERT_EQ(load(f, &script), 1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    veskCogVM_StartMessage(&cog, 0);
    EXPECT_EQ(out, (std::vector<float>{0}));
    EXPECT_EQ(cog.runState, COGRUN_IDLE);
}

// Runs nest through verbs natively; past 32 a message is not run.
TEST_F(veskCogVMTest, NestedRunsAreCapped) {
    dg::CogFile f;
    f.symbols = {{"message", "startup", std::nullopt, {}}, {"message", "user0", std::nullopt, {}}};
    f.code = "startup: n = 0; send(1); return;\n"
             "user0: n = n + 1; send(1); return;\n";
    ASSERT_EQ(load(f, &script), 1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    veskCogVM_StartMessage(&cog, 0);
    EXPECT_EQ(value("n")->f, (float)(COGVM_MAX_NESTED_RUNS - 1));
    EXPECT_NE(testSinks().warning.find("nested too deeply"), std::string::npos);
}

TEST_F(veskCogVMTest, TracesGoToTheConsoleAndTheLogFile) {
    std::string path = tempPath("cog.log");
    stdFile_t log = hs->fileOpen(path.c_str(), "w");
    ASSERT_NE(log, 0);
    veskCog_SetTraceFile(log);
    dg::CogFile f;
    f.flags = "0x1";
    f.symbols = {{"message", "startup", std::nullopt, {}}};
    f.code = "startup: sleep(0.0015); return;\n";
    ASSERT_EQ(load(f, &script), 1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    veskCogVM_StartMessage(&cog, 0);
    EXPECT_EQ(cog.waitWord, 1u); // 1.5 ms truncated
    veskCogVM_Run(&cog);         // the wake-up
    cog.message = 46;
    veskCogVM_Run(&cog);
    cog.message = 70000;
    veskCogVM_Run(&cog);
    // Each line reaches the file as it is written: read while it is still open.
    std::string text;
    FILE* in = fopen(path.c_str(), "r");
    EXPECT_NE(in, nullptr);
    if (in) {
        for (int c; (c = fgetc(in)) != EOF;) text += (char)c;
        fclose(in);
    }
    veskCog_SetTraceFile(0);
    hs->fileClose(log);
    EXPECT_EQ(text, "Begin: test.cog (msg=startup)\n  End: test.cog\n"
                    "Begin: test.cog (msg=startup)\n  End: test.cog\n"
                    "Begin: test.cog (msg=***MISSING***)\n  End: test.cog\n"
                    "Begin: test.cog (msg=***MISSING***)\n  End: test.cog\n");
    EXPECT_NE(printed.find("Cog test.cog: execution started.\n"), std::string::npos);
    EXPECT_NE(printed.find("Cog test.cog: Sleeping for 0.001500 seconds.\n"), std::string::npos);
    EXPECT_NE(printed.find("Cog test.cog: Returned from depth 0.\n"), std::string::npos);
}

// Saved and received pcs may point at operands: a word outside the opcodes
// returns, and every start stays inside the code.
TEST_F(veskCogVMTest, SampleScriptsStartedAtEveryPcStayInCodeAndStack) {
    for (const auto& [name, file] : dg::sampleCogScripts()) {
        veskCog_FreeCog(&cog);
        veskCog_FreeScript(&script);
        ASSERT_EQ(load(file, &script), 1) << name;
        ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
        for (int32_t pc = -1; pc <= script.codeLength + 1; ++pc) {
            veskCogVM_SetJumpBudget(1000);
            cog.pc = pc;
            cog.depth = 0;
            veskCogVM_Run(&cog);
            EXPECT_LE(cog.stackCount, COG_STACK_SIZE);
            EXPECT_LE(cog.depth, COG_MAX_FRAMES);
            cog.runState = COGRUN_IDLE;
        }
    }
}

// A compiled script carries its translation; code that is no run of whole
// instructions ending in the final return carries none.
TEST_F(veskCogVMTest, OnlyWholeInstructionsAreTranslated) {
    ASSERT_EQ(compile("x = 1; y = '1 2 3';", &script), 1);
    ASSERT_NE(script.starts, nullptr);
    int32_t* saved = script.code;
    int32_t savedLength = script.codeLength;
    const std::vector<std::vector<int32_t>> broken = {
        {COGOP_PUSHINT, 3, COGOP_ADD},          // no final return
        {COGOP_PUSHINT, COGOP_RETURN},          // an operand on the final word
        {COGOP_PUSHVECTOR, 1, 2, COGOP_RETURN}, // operands past it
        {COGOP_NOP, 32, COGOP_RETURN},          // no opcode
        {COGOP_NOP, -1, COGOP_RETURN},
    };
    for (const auto& words : broken) {
        std::vector<int32_t> code = words;
        script.code = code.data();
        script.codeLength = (int32_t)code.size();
        EXPECT_EQ(veskCogVM_Translate(&script), 0) << words.size();
        EXPECT_EQ(script.starts, nullptr);
    }
    script.code = saved;
    script.codeLength = savedLength;
}

// A pc inside an instruction (a jump, a start or a frame there) leaves the
// translated code: the cog ends as it does with no translation at all.
TEST_F(veskCogVMTest, RunsFromInsideAnInstructionMatchTheCheckedRun) {
    ASSERT_EQ(compile("x = 1;", &script), 1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    dropStarts();
    int32_t* saved = script.code;
    int32_t savedLength = script.codeLength;
    int32_t half;
    float h = 0.5f;
    memcpy(&half, &h, 4);
    struct Case {
        std::vector<int32_t> code;
        int32_t pc;
        int32_t framePc; // -2: no frame
    } cases[] = {
        // Jumps onto operands that read as opcodes and as no opcode.
        {{COGOP_PUSHINT, COGOP_PUSHINT, COGOP_JUMP, 1, COGOP_RETURN}, 0, -2},
        {{COGOP_PUSHFLEX, half, COGOP_JUMPFALSE, 1, COGOP_RETURN}, 0, -2},
        {{COGOP_PUSHINT, 0, COGOP_JUMPTRUE, 1, COGOP_PUSHSYMBOL, 0, COGOP_CALL, 5, COGOP_RETURN},
         0,
         -2},
        // Starts and frames on operands.
        {{COGOP_PUSHINT, COGOP_PUSHVECTOR, COGOP_PUSHINT, 7, COGOP_ADD, COGOP_RETURN}, 1, -2},
        {{COGOP_PUSHINT, COGOP_NEG, COGOP_PUSHINT, 2, COGOP_RETURN}, 2, 1},
        {{COGOP_PUSHINT, COGOP_PUSHINT, COGOP_RETURN}, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> code = c.code;
        script.code = code.data();
        script.codeLength = (int32_t)code.size();
        tCog ends[2];
        for (int marked = 0; marked < 2; ++marked) {
            if (marked)
                ASSERT_EQ(veskCogVM_Translate(&script), 1);
            else
                ASSERT_EQ(script.starts, nullptr);
            veskCogVM_SetJumpBudget(20);
            cog.stackCount = 0;
            cog.pc = c.pc;
            cog.depth = 0;
            if (c.framePc != -2) {
                cog.frames[0] = {c.framePc, COGRUN_RUNNING, 0, 3};
                cog.depth = 1;
            }
            veskCogVM_Run(&cog);
            ends[marked] = cog;
        }
        std::string what =
            "code of " + std::to_string(c.code.size()) + " from " + std::to_string(c.pc);
        EXPECT_EQ(ends[1].pc, ends[0].pc) << what;
        EXPECT_EQ(ends[1].runState, ends[0].runState) << what;
        EXPECT_EQ(ends[1].depth, ends[0].depth) << what;
        ASSERT_EQ(ends[1].stackCount, ends[0].stackCount) << what;
        for (int32_t i = 0; i < ends[0].stackCount; ++i) {
            EXPECT_EQ(ends[1].stack[i].type, ends[0].stack[i].type) << what;
            EXPECT_EQ(ends[1].stack[i].i, ends[0].stack[i].i) << what;
        }
        dropStarts();
    }
    script.code = saved;
    script.codeLength = savedLength;
}

// Cells as the stack code defines them: the type and the words it uses.
std::string cellText(const tCogValue& v) {
    std::string s = std::to_string(v.type) + ":" + std::to_string(v.words[0]);
    if (v.type == COGVALUE_VECTOR)
        s += "," + std::to_string(v.words[1]) + "," + std::to_string(v.words[2]);
    return s;
}

// Everything a run leaves that a later run, a verb or a save could see.
std::string runState(const tCog& c) {
    std::string s = "pc " + std::to_string(c.pc) + " state " + std::to_string(c.runState) +
                    " depth " + std::to_string(c.depth) + " answer " +
                    std::to_string(c.returnValue) + "\nstack";
    for (int32_t i = 0; i < c.stackCount; ++i) s += " " + cellText(c.stack[i]);
    s += "\nsymbols";
    for (int32_t i = 0; i < c.symbols->count; ++i) s += " " + cellText(c.symbols->symbols[i].value);
    s += "\nheap";
    for (int32_t i = 0; i < c.heapCount; ++i) s += " " + cellText(c.heap[i]);
    for (const tCogFrame& f : c.frames)
        s += " frame " + std::to_string(f.pc) + "/" + std::to_string(f.runState);
    return s;
}

// The translated code against the code words run with every check, on
// generated scripts of every statement form: each handler, and for a few
// scripts every pc, started on stacks from empty to full (where stretches
// of translated code cannot run and hand over), under a budget of jumps.
TEST_F(veskCogVMTest, TranslatedRunsMatchTheCheckedRuns) {
    const tCogValue fill[] = {veskCog_IntValue(5), veskCog_FlexValue(-2.5f), veskCog_SymbolValue(3),
                              veskCog_VectorValue(1, 2, 3), veskCog_SymbolValue(1)};
    auto runOnce = [&](tCog* c, int32_t pc, int depth, int budget) {
        veskCogVM_SetJumpBudget(budget);
        stdRand_Seed(77);
        c->runState = COGRUN_RUNNING;
        c->pc = pc;
        c->depth = 0;
        c->stackCount = 0;
        for (int i = 0; i < depth; ++i) veskCogVM_PushValue(c, &fill[i % 5]);
        // Two variables hold a symbol id, which no script stores: read as
        // operands they stay as they are, read off the stack they resolve.
        for (const char* name : {"x1", "x6"})
            if (const tCogSymbol* v = veskCogParse_FindSymbol(script.symbols, name))
                c->symbols->symbols[v->id].value = fill[4];
        veskCogVM_Run(c);
        return runState(*c);
    };
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        veskCog_FreeScript(&script);
        ASSERT_EQ(load(dg::cogRandomScript(seed, 100), &script), 1) << seed;
        ASSERT_NE(script.starts, nullptr) << seed;
        std::vector<int32_t> starts;
        for (int32_t h = 0; h < script.numHandlers; ++h)
            starts.push_back(script.handlers[h].codePos);
        if (seed == 1)
            for (int32_t pc = -1; pc <= script.codeLength; ++pc) starts.push_back(pc);
        for (int32_t pc : starts)
            for (int depth : {0, 2, 61, 64}) {
                tCog translated{}, checked{};
                ASSERT_EQ(veskCog_InitCog(&translated, &script), 1);
                ASSERT_EQ(veskCog_InitCog(&checked, &script), 1);
                std::string a = runOnce(&translated, pc, depth, 600);
                tCogStarts* keep = script.starts;
                script.starts = nullptr;
                std::string b = runOnce(&checked, pc, depth, 600);
                script.starts = keep;
                veskCog_FreeCog(&translated);
                veskCog_FreeCog(&checked);
                ASSERT_EQ(a, b) << "seed " << seed << " from " << pc << " on " << depth;
            }
    }
}

} // namespace
