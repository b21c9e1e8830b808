// The tally: the rank's title by the alignment, the stars that fit, and
// Quit only once confirmed.
#include <cmath>
#include <string>
#include <vector>

#include "InGameFixture.h"
#include "Main/vxPlayer.h"

namespace {

class vxGUITallyTest : public InGameTest {};

TEST_F(vxGUITallyTest, TheRankTitleFollowsTheAlignment) {
    struct Case {
        int rank;
        float alignment;
        const char* key;
    };
    for (const Case& c :
         {Case{3, 0.0f, "RANK_3_L"}, Case{3, 55.0f, "RANK_3_L"}, Case{3, -0.5f, "RANK_3_D"},
          Case{0, -100.0f, "RANK_0_D"}, Case{8, NAN, "RANK_8_D"}}) {
        char key[32];
        vxGUITally_RankKey(key, sizeof key, c.rank, c.alignment);
        EXPECT_STREQ(key, c.key);
    }
    // On the screen: the rank in bin 20 and the alignment computed now (a
    // dark choice in bin 18 makes it -100).
    setBin(VXFORCE_BIN_RANK, 3.0f);
    vxGUITally_Fill();
    tGUIElement* e = vxGUITally_GetMenu()->elements;
    EXPECT_EQ(narrow(e[0].text), "TESTER");
    EXPECT_EQ(narrow(e[1].text), "GUARDIAN");
    setBin(VXFORCE_BIN_CHOICE, 2.0f);
    vxGUITally_Fill();
    EXPECT_EQ(narrow(e[1].text), "MARAUDER");
    EXPECT_EQ(narrow(e[2].text), "SECRETS NONE");
}

TEST_F(vxGUITallyTest, OneStarForEachEarnedAsManyAsFit) {
    ASSERT_NE(vxGUITally_GetStar(), nullptr);
    const int width = (int)vxGUITally_GetStar()->frames[0]->format.width;
    struct Case {
        float earned;
        int shown;
    };
    for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{3.9f, 3}, Case{-2, 0}, Case{NAN, 0},
                          Case{40, 640 / width}, Case{1e30f, 640 / width}}) {
        setBin(VXGUITALLY_BIN_STARS, c.earned);
        EXPECT_EQ(vxGUITally_StarsShown(640), c.shown) << c.earned;
    }
}

TEST_F(vxGUITallyTest, QuitEndsTheTallyOnlyOnceConfirmed) {
    struct Case {
        std::vector<int> answers; // the tally's and the question's
        int result;
    };
    const Case cases[] = {
        {{1}, 1},
        {{-1, 1}, -1},
        {{-1, -1, -1, -1, 1}, 1},
        {{-1, -1, -1, 1}, -1},
    };
    for (const Case& c : cases) {
        for (int a : c.answers) answer(a);
        EXPECT_EQ(vxGUITally_Show(), c.result);
        EXPECT_TRUE(allAnswered());
        EXPECT_EQ(vxGUI_GetDisplayNesting(), 1);
    }
    // Quit is the Escape element, OK the Return one.
    answer([](tGUIMenu* m) {
        EXPECT_EQ(m->escapeElement->id, -1);
        EXPECT_EQ(m->returnElement->id, 1);
        return 1;
    });
    vxGUITally_Show();
    // A mode change ends it without a question.
    answer([](tGUIMenu*) {
        vxMode_RequestMainMenu();
        return -1;
    });
    EXPECT_EQ(vxGUITally_Show(), -1);
    EXPECT_TRUE(allAnswered());
}

} // namespace
