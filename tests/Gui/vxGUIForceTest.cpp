// The force-power screen over the local player's bins: what a click costs
// and gives back, DEFENSE against the open tiers, Reset, the personality
// mode, Quit's question, the title and "choose" lines, and the pictures of
// the star row and level marks (levels out of range included).
#include <cstring>
#include <map>

#include "Gameplay/veskPlayer.h"
#include "General/stdDisplay.h"
#include "Gui/vxGUIForce.h"
#include "Gui/vxGUIMap.h"
#include "Main/vxPlayer.h"
#include "ScreenFixture.h"
#include "dgGob.h"
#include "dgGui.h"
#include "dgSample.h"

namespace {

class vxGUIForceTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        writeStrings({{"GUI_RESET", "RESET"},
                      {"GUI_QUIT", "QUIT"},
                      {"GUI_NO_STARS", "NO STARS"},
                      {"GUI_CHOOSE_N", "CHOOSE %d"},
                      {"GUI_ABORT_GAME", "ABORT"},
                      {"GUI_CONFIRM_ABORTCD", "LEAVE?"},
                      {"RANK_4_L", "WARDEN"},
                      {"RANK_5_L", "KEEPER"},
                      {"RANK_7_L", "SAGE"},
                      {"RANK_8_L", "MASTER"},
                      {"GUI_PERSONALITY2", "HUNTER"},
                      {"GUI_HINT_JUMP", "JUMP"}});
        memset(&veskPlayer_aSlots[0], 0, sizeof veskPlayer_aSlots[0]);
        veskPlayer_pLocal = &veskPlayer_aSlots[0];
        memset(&vxPlayer_personality, 0, sizeof vxPlayer_personality);
        vxPlayer_SetCharacterPersonality(0);
        stdString_CharToWide(vxGUI_playerName, "KYLA", VXGUI_PLAYER_NAME_SIZE);
        ASSERT_EQ(vxGUIForce_Startup(), 1);
    }
    void TearDown() override {
        vxGUIForce_Shutdown();
        vxPlayer_SetCharacterPersonality(0);
        veskPlayer_pLocal = nullptr;
        ScreenTest::TearDown();
    }

    static int bin(int b) { return (int)veskPlayer_GetBinValue(b); }
    static void set(const std::map<int, float>& values) {
        for (const auto& [b, v] : values) veskPlayer_SetBinValue(b, v);
    }
    static tGUIElement* icon(tGUIMenu* menu, int b) { return vxGUIRender_FindElement(menu, b); }
    static void click(tGUIMenu* menu, int b) {
        vxGUIForce_ClickPower(icon(menu, b), menu, 0, 0, 0);
    }
    static std::string textOf(tGUIMenu* menu, int index) {
        return narrow(menu->elements[index].text);
    }
    // The four "choose" lines, after the title, name and 18 icons.
    static std::vector<std::string> chooseLines(tGUIMenu* menu) {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i) out.push_back(textOf(menu, 21 + i));
        return out;
    }
    // Pixels of one value inside a rectangle of the draw buffer.
    static int countPixels(const tRect& r, uint8_t value) {
        tVBuffer* b = vxGUIRender_GetDrawBuffer();
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                n += b->pixels[(size_t)y * b->format.strideBytes + x] == value;
        return n;
    }
};

constexpr int JUMP = 21, SPEED = 22, PULL = 24, ABSORB = 28, DEFENSE = 19;

TEST_F(vxGUIForceTest, AClickSpendsAStarAndASecondOneShortOfStarsGivesItBack) {
    // Rank 1 grants JUMP when it is not owned yet; it is, so the earned
    // star stays to spend.
    set({{20, 1}, {JUMP, 1}, {16, 1}});
    answer([](tGUIMenu* menu) {
        EXPECT_EQ(bin(16), 0);
        EXPECT_EQ(bin(17), 1);
        EXPECT_TRUE(icon(menu, SPEED)->visible);
        click(menu, SPEED);
        EXPECT_EQ(bin(SPEED), 1);
        EXPECT_EQ(bin(17), 0);
        // Tier 0 holds its two now: only the held powers stay on offer.
        EXPECT_FALSE(icon(menu, PULL)->visible);
        EXPECT_FALSE(icon(menu, 23)->visible);
        click(menu, SPEED);
        EXPECT_EQ(bin(SPEED), 0);
        EXPECT_EQ(bin(17), 1);
        EXPECT_TRUE(icon(menu, 23)->visible);
        return 1;
    });
    EXPECT_EQ(vxGUIForce_Show(1, 0, 0, nullptr, nullptr, 0), 1);
    EXPECT_TRUE(allAnswered());
}

TEST_F(vxGUIForceTest, ResetPutsBackTheStarsAndLevelsOfEntry) {
    set({{20, 4}, {JUMP, 1}, {24, 1}, {23, 1}, {17, 3}});
    answer([](tGUIMenu* menu) {
        EXPECT_TRUE(byKey(menu, "GUI_RESET")->visible);
        EXPECT_FALSE(byKey(menu, "GUI_QUIT")->visible);
        click(menu, JUMP);
        click(menu, JUMP);
        click(menu, SPEED);
        EXPECT_EQ(bin(JUMP), 3);
        EXPECT_EQ(bin(SPEED), 1);
        EXPECT_EQ(bin(17), 0);
        vxGUIForce_ClickReset(byKey(menu, "GUI_RESET"), menu, 0, 0, 0);
        EXPECT_EQ(bin(JUMP), 1);
        EXPECT_EQ(bin(SPEED), 0);
        EXPECT_EQ(bin(17), 3);
        return 1;
    });
    EXPECT_EQ(vxGUIForce_Show(1, 0, 0, nullptr, nullptr, 0), 1);
}

TEST_F(vxGUIForceTest, WithoutSpendingClicksAndResetChangeNothingAndQuitAsksFirst) {
    struct Case {
        int yes;
        int result;
    };
    for (const Case c : {Case{0, 1}, Case{1, -1}}) {
        set({{20, 4}, {JUMP, 1}, {24, 1}, {23, 1}, {17, 2}, {16, 1}});
        answer([](tGUIMenu* menu) {
            EXPECT_FALSE(byKey(menu, "GUI_RESET")->visible);
            EXPECT_TRUE(byKey(menu, "GUI_QUIT")->visible);
            click(menu, JUMP);
            click(menu, SPEED);
            vxGUIForce_ClickReset(byKey(menu, "GUI_RESET"), menu, 0, 0, 0);
            EXPECT_EQ(bin(JUMP), 1);
            EXPECT_EQ(bin(SPEED), 0);
            EXPECT_EQ(bin(17), 3);
            return VXGUIFORCE_QUIT;
        });
        answer(c.yes ? 1 : -1);
        // Refused: the powers show again until OK.
        if (!c.yes) answer(1);
        int out = 0;
        EXPECT_EQ(vxGUIForce_Show(0, 0, 0, nullptr, &out, 1), c.result);
        EXPECT_EQ(out, 1);
        EXPECT_TRUE(allAnswered());
        EXPECT_EQ(bin(17), 3); // the earned star joined, kept outside personality mode
    }
}

TEST_F(vxGUIForceTest, TheGameSpendsAtALevelsEndAndShowsThePowersAtADecision) {
    struct Case {
        int spend, reset, quit;
    };
    for (const Case c : {Case{1, 1, 0}, Case{0, 0, 1}}) {
        answer([c](tGUIMenu* menu) {
            EXPECT_EQ(byKey(menu, "GUI_RESET")->visible, c.reset);
            EXPECT_EQ(byKey(menu, "GUI_QUIT")->visible, c.quit);
            return 1;
        });
        EXPECT_EQ(vxScreens_ForcePowers(c.spend), 1);
    }
    EXPECT_TRUE(allAnswered());
}

// A new player's first level end: the rank comes from the stars earned, a
// third of them. Two give rank 0, where no power may be held, so nothing
// is offered and the stars wait; three give rank 1, which grants JUMP for
// one of them and offers the rest of the first tier.
TEST_F(vxGUIForceTest, ANewPlayersFirstStarsBuyFromRankOne) {
    set({{16, 2}});
    vxPlayer_UpdateRank();
    answer([](tGUIMenu* menu) {
        EXPECT_EQ(bin(20), 0);
        for (int b : {JUMP, SPEED, PULL}) EXPECT_FALSE(icon(menu, b)->visible) << b;
        click(menu, JUMP);
        EXPECT_EQ(bin(JUMP), 0);
        EXPECT_EQ(bin(17), 2);
        return 1;
    });
    EXPECT_EQ(vxScreens_ForcePowers(1), 1);

    set({{17, 0}, {16, 3}});
    vxPlayer_UpdateRank();
    answer([](tGUIMenu* menu) {
        EXPECT_EQ(bin(20), 1);
        EXPECT_EQ(bin(JUMP), 1);
        EXPECT_EQ(bin(17), 2);
        EXPECT_TRUE(icon(menu, SPEED)->visible);
        EXPECT_FALSE(icon(menu, PULL)->visible);
        click(menu, SPEED);
        click(menu, JUMP);
        EXPECT_EQ(bin(SPEED), 1);
        EXPECT_EQ(bin(JUMP), 2);
        EXPECT_EQ(bin(17), 0);
        return 1;
    });
    EXPECT_EQ(vxScreens_ForcePowers(1), 1);
    EXPECT_TRUE(allAnswered());
}

TEST_F(vxGUIForceTest, DefenseWaitsUntilTheHighestOpenTierIsEmpty) {
    // A character at rank 7 with all it may spend spent: ABSORB at the top
    // and the rest as stars.
    vxPlayer_SetCharacterPersonality(1);
    set({{20, 7}, {ABSORB, 4}, {17, 17}});
    answer([](tGUIMenu* menu) {
        EXPECT_EQ(textOf(menu, 1), "SAGE");
        EXPECT_EQ(textOf(menu, 2), "ZED");
        EXPECT_TRUE(icon(menu, DEFENSE)->visible);
        click(menu, DEFENSE);
        EXPECT_EQ(bin(DEFENSE), 0);
        EXPECT_EQ(bin(17), 17);
        // At the top a click takes ABSORB back to nothing.
        click(menu, ABSORB);
        EXPECT_EQ(bin(ABSORB), 0);
        EXPECT_EQ(bin(17), 21);
        click(menu, DEFENSE);
        EXPECT_EQ(bin(DEFENSE), 1);
        EXPECT_EQ(bin(17), 19);
        // Tier 3 is closed now, and tier 2 holds nothing.
        EXPECT_FALSE(icon(menu, ABSORB)->visible);
        click(menu, DEFENSE);
        EXPECT_EQ(bin(DEFENSE), 2);
        EXPECT_EQ(bin(17), 17);
        return 1;
    });
    int out = 0;
    EXPECT_EQ(vxGUIForce_Show(1, 1, 0, u"ZED", &out, 0), 1);
    EXPECT_EQ(out, 1);
    // A character's stars are its rank's, not the player's.
    EXPECT_EQ(bin(16), 0);
    EXPECT_EQ(bin(17), 0);
    EXPECT_EQ(bin(DEFENSE), 2);
}

TEST_F(vxGUIForceTest, TitleAndChooseLinesFollowRankAndPersonality) {
    struct Case {
        int personality, mode;
        std::map<int, float> bins;
        const char* title;
        const char* name;
        std::vector<std::string> lines;
        std::vector<int> shown; // power bins with their icon shown
        int stars;
    };
    const Case cases[] = {
        // Rank 5 offers 4, 2 and 1 of the first three tiers; DEFENSE is
        // hidden outside personality mode.
        {0,
         0,
         {{20, 5}, {JUMP, 1}, {24, 1}, {23, 1}, {26, 1}},
         "KEEPER",
         "KYLA",
         {"CHOOSE 4", "CHOOSE 2", "CHOOSE 1", ""},
         {21, 36, 23, 22, 24, 37, 31, 35, 26, 38},
         0},
        // Another personality shows what the character holds, no stars and
        // no lines.
        {2,
         1,
         {{20, 4}, {JUMP, 2}, {DEFENSE, 1}, {17, 5}},
         "HUNTER",
         "ZED",
         {"", "", "", ""},
         {21, 19},
         0},
    };
    for (const Case& c : cases) {
        SetUp();
        vxPlayer_SetCharacterPersonality(c.personality);
        set(c.bins);
        answer([&c](tGUIMenu* menu) {
            EXPECT_EQ(textOf(menu, 1), c.title);
            EXPECT_EQ(textOf(menu, 2), c.name);
            EXPECT_EQ(chooseLines(menu), c.lines);
            std::vector<int> shown;
            for (int i = 3; i < 21; ++i)
                if (menu->elements[i].visible) shown.push_back(menu->elements[i].id);
            EXPECT_EQ(shown, c.shown) << c.title;
            EXPECT_EQ(bin(17), c.stars);
            return 1;
        });
        EXPECT_EQ(vxGUIForce_Show(1, c.mode, 0, u"ZED", nullptr, 0), 1);
        TearDown();
    }
    SetUp();
}

TEST_F(vxGUIForceTest, TheStarRowStopsAtWhatFitsAndLevelsOutOfRangeTakeTheNearestMark) {
    // 40 stars, and levels a script or save may leave outside 0..4: 7 takes
    // the last frame (the star), -3 the DEFENSE mark 2.
    set({{20, 4}, {JUMP, 7}, {SPEED, -3}, {24, 1}, {17, 40}});
    answer([](tGUIMenu* menu) {
        // The star's bright core is a colour of its own on this screen.
        const uint8_t core = dg::kGuiHover + dg::kGuiRamp - 1;
        tVBuffer* star = menu->bitmaps[VXGUIFORCE_BM_STARS]->frames[VXGUIFORCE_FRAME_STAR];
        int perStar = 0;
        for (int y = 0; y < star->format.height; ++y)
            for (int x = 0; x < star->format.width; ++x)
                perStar += star->pixels[(size_t)y * star->format.strideBytes + x] == core;
        EXPECT_GT(perStar, 0);
        const tRect row = {0, 390, 640, 30};
        EXPECT_EQ(countPixels(row, core), perStar * (640 / 20));
        // JUMP's mark: the star, left of the icon by a level mark's width
        // and 19 pixels.
        const tGUIElement* jump = icon(menu, JUMP);
        EXPECT_EQ(countPixels({jump->rect.x - 23 - 19, jump->rect.y + 3, 23, 20}, core), perStar);
        screenCrc("force-spend", 0x9fccd844);
        return 1;
    });
    EXPECT_EQ(vxGUIForce_Show(1, 0, 0, nullptr, nullptr, 0), 1);
}

TEST_F(vxGUIForceTest, ACharacterWithEveryStarSpentShowsDefenseAndItsMarks) {
    vxPlayer_SetCharacterPersonality(1);
    set({{20, 8}, {DEFENSE, 1}, {JUMP, 4}, {SPEED, 4}, {23, 2}, {PULL, 4}, {26, 4}, {25, 4}});
    answer([](tGUIMenu* menu) {
        EXPECT_EQ(bin(17), 0);
        EXPECT_TRUE(icon(menu, DEFENSE)->visible);
        screenCrc("force-character", 0xb48220c8);
        return 1;
    });
    EXPECT_EQ(vxGUIForce_Show(1, 1, 0, u"ZED", nullptr, 0), 1);
}

TEST_F(vxGUIForceTest, EveryKeyOfTheForceAndMapScreensIsInTheSampleStrings) {
    for (const dg::GobMember& m : dg::sampleArchiveMembers())
        if (m.name == "ui\\vxstrings.uni") writeFile("ui/vxstrings.uni", m.data);
    vxStrings_Shutdown();
    vxStrings_Startup();
    std::vector<std::string> keys = {"GUI_NO_STARS", "GUI_ABORT_GAME", "GUI_CONFIRM_ABORTCD"};
    for (int rank = 0; rank <= 8; ++rank) keys.push_back("RANK_" + std::to_string(rank) + "_L");
    for (int p = 0; p <= 4; ++p) keys.push_back("GUI_PERSONALITY" + std::to_string(p));
    for (tGUIMenu* menu : {vxGUIForce_GetMenu(), vxGUIMap_GetMenu()})
        for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e) {
            if (e->key) keys.push_back(e->key);
            if (e->hintKey) keys.push_back(e->hintKey);
        }
    for (const std::string& key : keys) EXPECT_NE(vxStrings_Find(key.c_str()), nullptr) << key;
    const char16_t* choose = vxStrings_Find("GUI_CHOOSE_N");
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(stdString_WideFormatMatches(choose, "d"), 1);
}

TEST_F(vxGUIForceTest, AMissingIconEndsTheProgramAndShortBitmapsTakeTheNearestFrame) {
    vxGUIForce_Shutdown();
    remove("ui/bm/foGrip.bm");
    EXPECT_EXIT(vxGUIForce_Startup(), testing::ExitedWithCode(1), "CANNOT LOAD ui.bm.foGrip.bm");
    // Bitmaps of one frame: every mark, star and dim icon is that frame.
    for (dg::GuiBitmap& b : dg::forceBitmaps()) {
        b.bitmap.frames.resize(1);
        ASSERT_TRUE(dg::writeBm(tempPath("ui/bm/" + b.name), b.bitmap));
    }
    ASSERT_EQ(vxGUIForce_Startup(), 1);
    vxPlayer_SetCharacterPersonality(1);
    set({{20, 8}, {DEFENSE, 3}, {JUMP, 7}, {SPEED, -3}, {17, 3}});
    answer([](tGUIMenu* menu) {
        // DEFENSE at 3 leaves only the first tier: the others are drawn
        // dim with the icon's only frame.
        EXPECT_FALSE(icon(menu, ABSORB)->visible);
        EXPECT_TRUE(icon(menu, JUMP)->visible);
        EXPECT_GT(bin(17), 0);
        return 1;
    });
    EXPECT_EQ(vxGUIForce_Show(1, 1, 0, u"ZED", nullptr, 0), 1);
}

} // namespace
