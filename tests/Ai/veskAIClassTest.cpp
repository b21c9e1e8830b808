// AI classes: the ".ai" reader, the fallback to "default.ai", the name hash
// across worlds and the level section "aiclass".
#include <climits>
#include <filesystem>

#include "AiFixture.h"
#include "Engine/veskMain.h"
#include "Engine/veskWorld.h"

namespace {

using namespace aitest;

class veskAIClassTest : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        registerTests(AI_MODE_SEARCHING, 0, 0);
        writeClass("default.ai", aiClass({line("test0")}, {{"alignment", "7"}}));
    }
    // The two rooms with an "aiclass" section of the given count and names.
    static dg::VxlFile level(std::vector<std::string> classes, int64_t count = -1) {
        dg::VxlFile f = fake::twoRooms();
        f.aiClasses = std::move(classes);
        f.aiClassCount = count;
        return f;
    }
    // A world being loaded with room for `n` classes, for loads by name.
    tWorld* world(int n) {
        EXPECT_TRUE(open(level({}, n))) << testSinks().error;
        return veskWorld_pCurWorld;
    }
};

TEST_F(veskAIClassTest, HeaderWordsAndParameters) {
    struct Case {
        const char* name;
        std::string header;
        float alignment, maxStep, sight, hearing, cone, accuracy;
    } cases[] = {
        {"alignment and fov only", "alignment=-1.0 fov=120", -1, 0.5f, 20, 10, 0.5f, 0.5f},
        {"no fov: no cone", "alignment=2", 2, 0.5f, 20, 10, 0, 0.5f},
        {"every key, any order, one unknown",
         "accuracy=0.9 heardist=4 wakeupdist=3 colour=red sightdist=12 maxstep=0.25 rank=5 "
         "fov=180 alignment=-2",
         -2, 0.25f, 12, 4, 0, 0.9f},
        {"a value that is no number", "alignment=lots sightdist=8", 0, 0.5f, 8, 10, 0, 0.5f},
    };
    world(8);
    int i = 0;
    for (const Case& c : cases) {
        const std::string file = "h" + std::to_string(i++) + ".ai";
        dg::AiFile f = aiClass({});
        f.headerRaw = c.header;
        writeClass(file, f);
        const tAIClass* k = veskAIClass_Load(file.c_str());
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_STREQ(k->name, file.c_str()) << c.name;
        EXPECT_EQ(k->alignment, c.alignment) << c.name;
        EXPECT_EQ(k->maxStep, c.maxStep) << c.name;
        EXPECT_EQ(k->sightDistance, c.sight) << c.name;
        EXPECT_EQ(k->hearDistance, c.hearing) << c.name;
        // The cosine comes from the math tables, a little off the exact one.
        EXPECT_NEAR(k->viewCone, c.cone, 1e-3f) << c.name;
        EXPECT_EQ(k->accuracy, c.accuracy) << c.name;
    }
    // Parameters as read and floored, through the saturating conversion;
    // missing ones are 0.
    dg::AiFile f = aiClass({});
    f.instincts.push_back(line("test1"));
    f.instincts.back().raw = "test1 -0.5 2.7 1e30 nan -1e30 word 3";
    writeClass("params.ai", f);
    const tAIClass* k = veskAIClass_Load("params.ai");
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->numInstincts, 1);
    const tAIClassEntry& e = k->instincts[0];
    EXPECT_EQ(e.params[0], -0.5f);
    EXPECT_EQ(e.params[1], 2.7f);
    EXPECT_TRUE(std::isnan(e.params[3]));
    const int32_t floors[] = {-1, 2, INT32_MAX, 0, INT32_MIN, 0, 3, 0};
    for (int p = 0; p < 8; ++p) EXPECT_EQ(e.intParams[p], floors[p]) << p;
    EXPECT_EQ(e.params[15], 0.0f);
    EXPECT_EQ(e.handler, kHandlers[1]);
    EXPECT_EQ(e.enableMask, AI_MODE_SEARCHING);
}

TEST_F(veskAIClassTest, InstinctLines) {
    // Sixteen are kept, the seventeenth goes; unknown names and the words
    // after the sixteenth number are skipped.
    dg::AiFile f = aiClass({line("nosuch", {1})});
    for (int i = 0; i < 17; ++i) {
        std::vector<float> params(18);
        for (int p = 0; p < 18; ++p) params[p] = (float)(i * 100 + p);
        f.instincts.push_back(line(name(i % kTestInstincts), params));
    }
    f.instincts.insert(f.instincts.begin() + 3, line("TEST0", {5}));
    f.comments = {"a class of seventeen lines", "and a second comment"};
    writeClass("many.ai", f);
    world(2);
    const tAIClass* k = veskAIClass_Load("many.ai");
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->numInstincts, 16);
    // The reader lower-cases the line, so "TEST0" names test0.
    EXPECT_EQ(k->instincts[2].params[0], 5.0f);
    EXPECT_EQ(k->instincts[0].params[0], 0.0f);
    EXPECT_EQ(k->instincts[0].params[15], 15.0f);
    EXPECT_EQ(k->instincts[15].params[0], 1400.0f);
    EXPECT_EQ(k->instincts[1].handler, kHandlers[1]);
}

TEST_F(veskAIClassTest, DifficultyVariantFirst) {
    writeClass("guard.ai", aiClass({}, {{"alignment", "-1"}}));
    writeClass("guard.ai2", aiClass({}, {{"alignment", "-3"}}));
    for (int difficulty : {0, 1, 2}) {
        veskMain_state.difficulty = difficulty;
        tAIClass c{};
        ASSERT_EQ(veskAIClass_ReadFile("misc\\ai\\guard.ai", &c), 1);
        EXPECT_EQ(c.alignment, difficulty == 2 ? -3.0f : -1.0f) << difficulty;
    }
    veskMain_state.difficulty = 0;
}

TEST_F(veskAIClassTest, FallbackAndBrokenFiles) {
    dg::AiFile noHeader = aiClass({});
    noHeader.withHeader = false;
    noHeader.comments = {"nothing but a comment"};
    writeClass("empty.ai", noHeader);
    // A class beside the class folder, which a path-like name would reach.
    ASSERT_EQ(dg::writeFile(tempPath("misc/outside.ai"), dg::aiText(aiClass({}, {{"rank", "9"}}))),
              1);
    world(4);
    for (const char* name : {"missing.ai", "empty.ai", "..\\outside.ai", "sub\\default.ai"}) {
        const tAIClass* k = veskAIClass_Load(name);
        ASSERT_NE(k, nullptr) << name;
        EXPECT_STREQ(k->name, "default.ai") << name;
        EXPECT_EQ(k->alignment, 7.0f) << name;
    }
    EXPECT_EQ(veskWorld_pCurWorld->numAIClasses, 1u);
    // Without "default.ai" a broken class gives none.
    veskMain_CloseLevel();
    std::filesystem::remove(tempPath("misc/ai/default.ai"));
    world(4);
    EXPECT_EQ(veskAIClass_Load("missing.ai"), nullptr);
    EXPECT_EQ(veskWorld_pCurWorld->numAIClasses, 0u);
}

TEST_F(veskAIClassTest, ReadOnceFullArrayAndNamesLeaveWithTheirWorld) {
    writeClass("a.ai", aiClass({}, {{"alignment", "2"}}));
    writeClass("b.ai", aiClass({}, {{"alignment", "3"}}));
    tWorld* w = world(2);
    const tAIClass* a = veskAIClass_Load("a.ai");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->index, 0);
    // The second load finds the name without the file.
    std::filesystem::remove(tempPath("misc/ai/a.ai"));
    EXPECT_EQ(veskAIClass_Load("a.ai"), a);
    ASSERT_NE(veskAIClass_Load("b.ai"), nullptr);
    EXPECT_EQ(w->aiClasses[1].index, 1);
    // Full: a new name fails, "default.ai" too, a known one is found.
    EXPECT_EQ(veskAIClass_Load("missing.ai"), nullptr);
    EXPECT_EQ(veskAIClass_Load("default.ai"), nullptr);
    EXPECT_EQ(veskAIClass_Load("b.ai"), &w->aiClasses[1]);
    // The next world reads its own: "a.ai" is gone now and falls back.
    veskMain_CloseLevel();
    writeClass("b.ai", aiClass({}, {{"alignment", "4"}}));
    world(2);
    EXPECT_STREQ(veskAIClass_Load("a.ai")->name, "default.ai");
    EXPECT_EQ(veskAIClass_Load("b.ai")->alignment, 4.0f);
}

TEST_F(veskAIClassTest, LevelSection) {
    writeClass("a.ai", aiClass({line("test0")}));
    ASSERT_TRUE(open(level({"a.ai", "a.ai", "gone.ai"}, 4))) << testSinks().error;
    tWorld* w = veskWorld_pCurWorld;
    EXPECT_EQ(w->sizeAIClasses, 4u);
    ASSERT_EQ(w->numAIClasses, 2u);
    EXPECT_STREQ(w->aiClasses[0].name, "a.ai");
    EXPECT_STREQ(w->aiClasses[1].name, "default.ai");
    veskMain_CloseLevel();

    // No classes: no array, and loads by name find nothing.
    ASSERT_TRUE(open(level({}, 0)));
    EXPECT_EQ(veskWorld_pCurWorld->aiClasses, nullptr);
    EXPECT_EQ(veskAIClass_Load("a.ai"), nullptr);
    veskMain_CloseLevel();

    struct Case {
        const char* name;
        dg::VxlFile file;
        const char* error; // in the error sink, or "" for a silent refusal
    } cases[] = {
        {"negative count", level({"a.ai"}, -1 - 1), ""},
        {"count beyond bit 15", level({"a.ai"}, 32768), ""},
        {"a class that does not load", level({"a.ai", "gone.ai"}, 1),
         "Parse error while reading aiclasses, line"},
        {"a second section", level({"a.ai"}, 2), ""},
    };
    cases[3].file.extra = "section: aiclass\nworld aiclasses 1\n0: a.ai\nend\n";
    std::filesystem::remove(tempPath("misc/ai/default.ai"));
    for (Case& c : cases) {
        testSinks().clear();
        EXPECT_FALSE(open(c.file)) << c.name;
        EXPECT_NE(testSinks().error.find(c.error), std::string::npos) << c.name;
        veskMain_CloseLevel();
    }
    // Cut short before its "end": the loader names the section.
    std::string text = dg::vxlText(level({"a.ai", "a.ai"}, 4));
    text.resize(text.find("1:\ta.ai"));
    ASSERT_EQ(dg::writeFile(tempPath("vxl/cut.vxl"), text), 1);
    testSinks().clear();
    EXPECT_EQ(veskMain_OpenLevel("cut.vxl"), 0);
    EXPECT_NE(testSinks().error.find("Section 'aiclass' from line"), std::string::npos)
        << testSinks().error;
    // The words of the count line are the section's.
    dg::VxlFile wrong = level({});
    wrong.extra = "section: aiclass\nworld classes 1\n0: a.ai\nend\n";
    EXPECT_FALSE(open(wrong));
}

} // namespace
