// The objectives: the goal texts from the scripts' table by the base in
// bin 99, which goals the flags list and how, and the secrets line.
#include <string>
#include <vector>

#include "InGameFixture.h"

namespace {

// Tests here follow one pattern: write the bins that hold the base, the flags or the secrets, then
// let the objectives code read them and compare what comes out. SetUp supplies only the goal
// texts, so a test that needs goals has to set the base itself before it fills.
class vxGUIObjectivesTest : public InGameTest {
protected:
    void SetUp() override {
        InGameTest::SetUp();
        // The gap at GOAL_00014 is deliberate: with a base of 10 it leaves goal 4 without a text.
        // GOAL_00059 is then goal 49, the last one, and GOAL_00060 would be goal 50, which must
        // not be reachable.
        goalTexts({{"GOAL_00010", "FIRST"},
                   {"GOAL_00011", "SECOND"},
                   {"GOAL_00012", "THIRD"},
                   {"GOAL_00013", "FOURTH"},
                   {"GOAL_00015", "SIXTH"},
                   {"GOAL_00059", "FIFTIETH"},
                   {"GOAL_00060", "BEYOND"}});
    }
    // Returns copies of just the lines that were laid out, so the vector's size is the number of
    // goals listed. With the default rectangle the first line lands at y 110.
    static std::vector<tGoalLine> layout(tRect rect = {40, 110, 520, 290}) {
        tGoalLine lines[VXGUIOBJECTIVES_NUM_GOALS];
        const int n = vxGUIObjectives_Layout(&rect, lines, VXGUIOBJECTIVES_NUM_GOALS);
        return {lines, lines + n};
    }
};

TEST_F(vxGUIObjectivesTest, TheBaseNumbersTheTextsAndMissingOnesStayEmpty) {
    vxGUI_SetLevelFile("level1.vxl");
    vxGUIObjectives_Fill();
    EXPECT_EQ(vxGUIObjectives_GetGoal(0), nullptr) << "no base, no goals";
    // The text's key is the base plus the goal's index: 10 + 3 gives GOAL_00013, so goal 3 reads
    // FOURTH.
    setBin(VXGUIOBJECTIVES_BIN_BASE, 10.0f);
    vxGUIObjectives_Fill();
    EXPECT_EQ(narrow(vxGUIObjectives_GetGoal(0)), "FIRST");
    EXPECT_EQ(narrow(vxGUIObjectives_GetGoal(3)), "FOURTH");
    EXPECT_EQ(vxGUIObjectives_GetGoal(4), nullptr);
    EXPECT_EQ(narrow(vxGUIObjectives_GetGoal(49)), "FIFTIETH");
    EXPECT_EQ(vxGUIObjectives_GetGoal(50), nullptr);
    EXPECT_EQ(narrow(vxGUIObjectives_GetMenu()->elements[1].text), "THE HALL");
}

TEST_F(vxGUIObjectivesTest, FlagsListMarkAndHighlightGoals) {
    setBin(VXGUIOBJECTIVES_BIN_BASE, 10.0f);
    // Goal 1 has a text but is not listed; goal 4 is listed but has none.
    const float flags[6] = {VXGOAL_SHOWN,
                            0,
                            VXGOAL_SHOWN | VXGOAL_DONE,
                            VXGOAL_SHOWN | VXGOAL_BOLD,
                            VXGOAL_SHOWN,
                            VXGOAL_DONE | VXGOAL_BOLD};
    // Each goal has a bin of its own, goal i's at the first flags bin plus i.
    for (int i = 0; i < 6; ++i) setBin(VXGUIOBJECTIVES_BIN_FLAGS + i, flags[i]);
    vxGUIObjectives_Fill();
    const std::vector<tGoalLine> lines = layout();
    ASSERT_EQ(lines.size(), 3u);
    // Goal 5 has a text but lacks VXGOAL_SHOWN, so done and bold alone do not list it. Of the
    // three left, done turns goal 2's frame to 1 and bold turns goal 3's font to 10.
    const int goals[3] = {0, 2, 3}, fonts[3] = {8, 8, 10}, frames[3] = {0, 1, 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(lines[k].goal, goals[k]);
        EXPECT_EQ(lines[k].font, fonts[k]);
        EXPECT_EQ(lines[k].frame, frames[k]);
    }
    // Each a line's height and one more below the one before.
    EXPECT_EQ(lines[0].y, 110);
    EXPECT_GT(lines[1].y, lines[0].y);
    EXPECT_EQ(lines[2].y - lines[1].y, lines[1].y - lines[0].y);
    // In a short list the goals stop at its bottom.
    const int step = lines[1].y - lines[0].y;
    // The second goal starts step pixels below the top. A height of exactly step puts it on the
    // bottom edge and drops it; one pixel more lets it in.
    EXPECT_EQ(layout({40, 110, 520, step}).size(), 1u);
    EXPECT_EQ(layout({40, 110, 520, step + 1}).size(), 2u);
}

TEST_F(vxGUIObjectivesTest, TheSecretsLine) {
    struct Case {
        float found, total;
        const char* line;
    };
    // A total of zero or less reads NONE even when the found count is 2, and a fraction is cut
    // off, not rounded: 2.9 shows as 2.
    for (const Case& c : {Case{0, 0, "SECRETS NONE"}, Case{2, -1, "SECRETS NONE"},
                          Case{1, 3, "SECRETS 1/3"}, Case{0, 2.9f, "SECRETS 0/2"}}) {
        setBin(VXGUIOBJECTIVES_BIN_SECRETS, c.found);
        setBin(VXGUIOBJECTIVES_BIN_MAX_SECRETS, c.total);
        char16_t line[VXGUIOBJECTIVES_LINE_SIZE];
        vxGUIObjectives_SecretsLine(line, VXGUIOBJECTIVES_LINE_SIZE);
        EXPECT_EQ(narrow(line), c.line);
    }
}

} // namespace
