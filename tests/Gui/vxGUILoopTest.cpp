// The modal loop and the dialogs in the window layer's own loop, with SDL
// events pushed on the dummy driver as a player's hand makes them.
#include <algorithm>

#include "Engine/veskTime.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdString.h"
#include "GuiFixture.h"
#include "Main/vxMode.h"
#include "guiMenuText.h"
#include "guiScript.h"

namespace {

const int32_t kArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};

class vxGUILoopTest : public GuiLoopTest {
protected:
    void SetUp() override {
        GuiLoopTest::SetUp();
        openDisplay();
        vxGUIRender_NewStrList(&rows_, 4, 0);
        for (const char16_t* r : {u"ONE", u"TWO", u"THREE"}) vxGUIRender_AddStr(&rows_, r, 0);
        vxGUIRender_AddStr(&rows_, nullptr, 0);
    }
    void TearDown() override {
        vxGUIRender_FreeStrList(&rows_);
        vxGUIRender_SetAbort(0);
        vxMode_state.pending = 0;
        vxGUI_CloseDisplay();
        GuiLoopTest::TearDown();
    }
    tGUIStrList rows_;
};

// A menu of a list box (id 12) at (100, 100), an entry, a button with id 0
// and hot key S, OK (Return) and Cancel (Escape).
struct Form {
    char16_t text[16] = u"";
    tGUIElement els[6] = {
        {.type = GUI_ELEMENT_LISTBOX, .id = 12, .rect = {100, 100, 200, 33}, .extra = kArrows},
        {.type = GUI_ELEMENT_TEXTBOX, .value = 16, .rect = {100, 160, 200, 12}, .buffer = text},
        {.type = GUI_ELEMENT_BUTTON, .key = "SOUND", .rect = {100, 200, 100, 20}, .hotKey = 'S'},
        {.type = GUI_ELEMENT_BUTTON, .id = 1, .key = "GUI_OK", .rect = {100, 300, 100, 20}},
        {.type = GUI_ELEMENT_BUTTON, .id = -1, .key = "GUI_CANCEL", .rect = {300, 300, 100, 20}},
        {.type = GUI_ELEMENT_END}};
    tGUIMenu menu;
    explicit Form(tGUIStrList* rows) {
        vxGUIRender_AttachStrList(&els[0], rows);
        menu = GuiTest::menuOf(els);
        vxGUIRender_SetDefault(&menu, &els[3]);
        vxGUIRender_SetCancel(&menu, &els[4]);
    }
};

// The centre of the list's first row (rows 6 high from y + 3).
constexpr int kRowX = 150, kRowY = 105;

TEST_F(vxGUILoopTest, AModeRequestEndsNestedLoopsInnermostFirst) {
    Form a(&rows_), b(&rows_), c(&rows_);
    std::vector<std::string> order;
    run(
        [&] {
            order.push_back("a " + std::to_string(vxGUIRender_Run(&a.menu)));
            // Started before the game layer performed the change.
            order.push_back("c " + std::to_string(vxGUIRender_Run(&c.menu)));
        },
        {[&] {
             EXPECT_EQ(vxScreens_MenuDepth(), 1);
             order.push_back("b " + std::to_string(vxGUIRender_Run(&b.menu)));
         },
         [&] {
             EXPECT_EQ(vxScreens_MenuDepth(), 2);
             vxMode_RequestMainMenu();
         }});
    EXPECT_EQ(order, (std::vector<std::string>{"b -1", "a -1", "c -1"}));
    EXPECT_EQ(vxGUIRender_GetLoopCount(), 0);
    EXPECT_EQ(vxGUIRender_GetCurrentMenu(), nullptr);
}

TEST_F(vxGUILoopTest, ReturnGoesToTheFocusedElementUnlessItsElementCanTakeIt) {
    static int s_calls, s_double;
    struct Case {
        const char* what;
        int visible, disabled, set;
        int result, calls;
    };
    const Case cases[] = {
        {"no Return element", 1, 0, 0, -1, 1},
        {"a hidden one", 0, 0, 1, -1, 1},
        {"a disabled one", 1, 1, 1, -1, 1},
        {"a usable one", 1, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form f(&rows_);
        f.els[0].activate = [](tGUIElement*, tGUIMenu*, int, int, int dbl) {
            ++s_calls;
            s_double = dbl;
            return 0;
        };
        f.els[3].visible = c.visible;
        f.els[3].disabled = c.disabled;
        if (!c.set) vxGUIRender_SetDefault(&f.menu, nullptr);
        s_calls = s_double = 0;
        int result = 0;
        run([&] { result = vxGUIRender_Run(&f.menu); },
            {[] { gui::pushKey("Return"); }, idle(), [] { gui::pushKey("Escape"); }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s_calls, c.calls);
        if (c.calls) {
            EXPECT_EQ(s_double, 1);
        }
    }
}

TEST_F(vxGUILoopTest, DoubleClicksAreNearerThan4PixelsAndSoonerThan300Ms) {
    struct Case {
        int dx, dy;
        uint32_t ms;
        int result; // 12: the list's double click ended the menu
    };
    const Case cases[] = {
        {3, 0, 299, 12}, {0, 3, 299, 12}, {4, 0, 299, -1}, {0, -4, 0, -1}, {3, 3, 300, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " after " << c.ms << " ms");
        Form f(&rows_);
        int result = 0;
        run([&] { result = vxGUIRender_Run(&f.menu); },
            {[] { gui::pushClick(kRowX, kRowY); }, idle(),
             [&] {
                 guitest::g_clock += c.ms;
                 gui::pushClick(kRowX + c.dx, kRowY + c.dy);
             },
             idle(), [] { gui::pushKey("Escape"); }});
        EXPECT_EQ(result, c.result);
    }
    // The first click after a menu opens is never a double click, however
    // near the last one of the menu before.
    Form f(&rows_);
    std::vector<int> results;
    run(
        [&] {
            results.push_back(vxGUIRender_Run(&f.menu));
            results.push_back(vxGUIRender_Run(&f.menu));
        },
        {[] { gui::pushClick(kRowX, kRowY); }, idle(), [] { gui::pushKey("Escape"); }, idle(),
         [] { gui::pushClick(kRowX, kRowY); }, idle(), [] { gui::pushKey("Escape"); }});
    EXPECT_EQ(results, (std::vector<int>{-1, -1}));
}

TEST_F(vxGUILoopTest, AButtonReleasedOverAnotherElementActivatesNothing) {
    Form f(&rows_);
    int result = 0;
    run([&] { result = vxGUIRender_Run(&f.menu); }, {[] {
                                                         gui::pushMove(150, 310); // OK
                                                         gui::pushButton(150, 310, true);
                                                         gui::pushMove(350, 310); // Cancel
                                                         gui::pushButton(350, 310, false);
                                                     },
                                                     idle(),
                                                     [&] {
                                                         EXPECT_EQ(f.menu.result, 0);
                                                         EXPECT_EQ(f.menu.pressed, nullptr);
                                                         gui::pushClick(150, 310);
                                                     }});
    EXPECT_EQ(result, 1);
}

TEST_F(vxGUILoopTest, KeysTheToolkitTakesNeverTypeIntoTheEntry) {
    Form f(&rows_);
    f.els[0].visible = 0; // the entry is the one to take the focus
    int result = 0;
    guitest::g_sounds.clear();
    run([&] { result = vxGUIRender_Run(&f.menu); }, {[] {
                                                         // The hot key's character follows its key,
                                                         // as SDL's text input gives it.
                                                         gui::pushKey("S");
                                                         gui::pushKey("X");
                                                     },
                                                     idle(),
                                                     [] {
                                                         gui::pushKey("Return");
                                                         gui::pushText("\r");
                                                     }});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::u16string(f.text), u"x");
    int clicks = 0;
    for (const std::string& s : guitest::g_sounds) clicks += s == vxGUI_clickSound;
    EXPECT_EQ(clicks, 2); // the hot key's button, then OK
}

TEST_F(vxGUILoopTest, ShiftTabGoesBackThroughTheWindowLayer) {
    Form f(&rows_);
    std::vector<tGUIElement*> focus;
    run([&] { vxGUIRender_Run(&f.menu); }, {[&] {
                                                focus.push_back(f.menu.focused);
                                                gui::pushKey("Tab");
                                            },
                                            [&] {
                                                focus.push_back(f.menu.focused);
                                                gui::pushKey("Shift+Tab");
                                            },
                                            [&] {
                                                focus.push_back(f.menu.focused);
                                                gui::pushKey("Escape");
                                            }});
    EXPECT_EQ(focus, (std::vector<tGUIElement*>{&f.els[0], &f.els[1], &f.els[0]}));
}

TEST_F(vxGUILoopTest, DialogsAnswerAndKeepTheirButtonTexts) {
    int answers[3] = {-9, -9, -9};
    run(
        [&] {
            answers[0] = vxGUIDialog_YesNo(u"TITLE", u"TEXT");
            answers[1] = vxGUIDialog_YesNo(u"TITLE", u"TEXT");
            vxGUIDialog_Message(u"TITLE", u"TEXT");
            answers[2] = 0;
        },
        {[] { gui::pushKey("Return"); }, [] { gui::pushKey("Escape"); },
         [] { gui::pushKey("Escape"); }});
    EXPECT_EQ(answers[0], 1);
    EXPECT_EQ(answers[1], 0);
    EXPECT_EQ(answers[2], 0);
    const tGUIMenu* q = vxGUIDialog_GetQuestionMenu();
    EXPECT_EQ(std::u16string(q->elements[3].text), u"NO");
    EXPECT_EQ(std::u16string(q->elements[2].text), u"YES");
    EXPECT_EQ(q->background, nullptr); // freed after the run
    // Opened from a screen, the display stays open.
    EXPECT_EQ(vxGUI_IsDisplayOpen(), 1);
    EXPECT_EQ(vxGUI_GetDisplayNesting(), 1);
}

TEST_F(vxGUILoopTest, ADialogBetweenLevelsOpensAndClosesTheDisplay) {
    vxGUI_CloseDisplay();
    ASSERT_EQ(vxGUI_IsDisplayOpen(), 0);
    int openInside = 0;
    const tGUIMenu* m = vxGUIDialog_GetMessageMenu();
    run([&] { vxScreens_Dialog("ERR_MISSING_TITLE", "ERR_MISSING_TEXT"); }, {[&] {
            openInside = vxGUI_IsDisplayOpen();
            // Both keys are missing and share one buffer: each text kept.
            EXPECT_EQ(std::u16string(m->elements[0].text), u"ERR_MISSING_TITLE");
            EXPECT_EQ(std::u16string(m->elements[1].text), u"ERR_MISSING_TEXT");
            gui::pushKey("Escape");
        }});
    EXPECT_EQ(openInside, 1);
    EXPECT_EQ(vxGUI_IsDisplayOpen(), 0);
}

TEST_F(vxGUILoopTest, ADialogDuringAPendingModeChangeReturnsAtOnce) {
    Form f(&rows_);
    int answer = -9, result = 0;
    run([&] { result = vxGUIRender_Run(&f.menu); }, {[&] {
            vxMode_RequestMainMenu();
            answer = vxGUIDialog_YesNo(u"TITLE", u"TEXT");
        }});
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(result, -1);
}

// The program's window closed from a dialog two menus deep: the program's
// shutdown runs under the loops, and the innermost one ends the process
// cleanly (the leak checker would fail the exit otherwise).
void quitTwoMenusDeep(tGUIStrList* rows) {
    Form a(rows), b(rows);
    GuiLoopTest::run([&] { vxGUIRender_Run(&a.menu); },
                     {[&] { vxGUIRender_Run(&b.menu); },
                      [] { vxGUIDialog_Message(u"TITLE", u"TEXT"); }, [] { gui::pushClose(); }},
                     [] {
                         vxGUIDialog_Shutdown();
                         vxGUI_Shutdown();
                         vxGUIRender_Shutdown();
                         // Nothing is handled or drawn from here.
                         int32_t r = 0;
                         if (vxGUIRender_WindowHandler(nullptr, WM_PAINT, 0, 0, &r)) std::_Exit(7);
                     });
    std::_Exit(8); // the loop must end the program itself
}

TEST_F(vxGUILoopTest, AQuitFromADialogInANestedMenuEndsTheProgramCleanly) {
    EXPECT_EXIT(quitTwoMenusDeep(&rows_), testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

TEST(guiScriptTest, ScriptsAreReadStepByStepAndBadLinesNamed) {
    std::vector<gui::Step> steps;
    std::string error;
    ASSERT_TRUE(gui::parseScript("# a comment\n\nclick GUI_OK\r\ntype  two words \nmove 3 4\n"
                                 "wait-mode 3\nclose\n",
                                 &steps, &error));
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].verb, "click");
    EXPECT_EQ(steps[0].arg, "GUI_OK");
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[1].arg, "two words "); // typed text keeps its spaces
    // A held key's SDL name may hold spaces: the last word is the time.
    EXPECT_TRUE(gui::parseScript("hold Left Ctrl 300\n", &steps, &error)) << error;
    EXPECT_TRUE(
        gui::parseScript("face 2 6 1.5\nwait-players 2\nwait-kills 1\nwait-dead\n"
                         "fire-until-kills 1\nrespawn\nscores\nface-player Host 1\n"
                         "take medkit1\ntake medkit1 25\nmelee fencer2\nmelee fencer2 0.8\n",
                         &steps, &error))
        << error;
    EXPECT_EQ(steps.size(), 12u);
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"jump 3", "line 1: unknown step \"jump\""},
        {"\nclick", "line 2: click needs an argument"},
        {"close now", "line 1: close takes no argument"},
        {"wait soon", "line 1: wait needs a number"},
        {"wait-mode -1", "line 1: wait-mode needs a number"},
        {"hold Space", "line 1: hold needs KEY MS"},
        {"hold Space soon", "line 1: hold needs KEY MS"},
        {"hold Left Ctrl", "line 1: hold needs KEY MS"},
        {"move 3", "line 1: move needs X Y"},
        {"move 3 4 5", "line 1: move needs X Y"},
        {"shot ../x", "line 1: a shot's name is a plain name"},
        {"world now", "line 1: world takes stop or go"},
        {"weapon bolter", "line 1: weapon takes N or nothing"},
        {"face 2 6 0", "line 1: face needs X Y [D]"},
        {"wait-kills one", "line 1: wait-kills needs N"},
        {"fire-until-kills -1", "line 1: fire-until-kills needs N"},
        {"wait-dead now", "line 1: wait-dead takes nothing"},
        {"scores all", "line 1: scores takes nothing"},
        {"face-player", "line 1: face-player needs NAME [D]"},
        {"face-player Host 0", "line 1: face-player needs NAME [D]"},
        {"take", "line 1: take needs NAME [HEAL]"},
        {"take medkit1 -25", "line 1: take needs NAME [HEAL]"},
        {"take medkit1 25 more", "line 1: take needs NAME [HEAL]"},
        {"melee", "line 1: melee needs NAME [REACH]"},
        {"melee fencer2 0", "line 1: melee needs NAME [REACH]"},
        {"wait-rows 12", "line 1: wait-rows needs KEY|ID N"},
        {"wait-rows 12 0", "line 1: wait-rows needs KEY|ID N"},
        {"wait-players", "line 1: wait-players needs a number of players"},
        {"wait-players two", "line 1: wait-players needs a number of players"},
        {"wait-game-ms soon", "line 1: wait-game-ms needs a number"},
        {"wait-credits -4", "line 1: wait-credits needs a number"},
        {"wait-scene maybe", "line 1: wait-scene takes on or off"},
        {"wait-capture", "line 1: wait-capture takes on or off"},
        {"wait-chat on", "line 1: wait-chat takes open or closed"},
        {"wait-dialog now", "line 1: wait-dialog takes nothing"},
        {"wait-saved", "line 1: wait-saved needs a save's file name"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(gui::parseScript(b.text, &steps, &error)) << b.text;
        EXPECT_EQ(error, b.error);
    }
}

// wait-mode over the modes each pass sees: a mode left on the pass after it
// came (its update asked for the next at once) still counts, one about to
// be left counts only once it has been, and each wait looks past the mode
// the last one took.
TEST(guiScriptTest, AWaitForAModeTakesOneThatCameAndWentBetweenPasses) {
    struct Seen {
        int mode, pending;
    };
    const struct {
        const char* script;
        std::vector<Seen> passes;
        bool finished;
    } cases[] = {
        {"wait-mode 14\nwait-mode 5\n", {{14, 1}, {5, 0}, {5, 0}}, true},
        {"wait-mode 5\n", {{5, 1}}, false},
        {"wait-mode 5\n", {{5, 1}, {6, 0}}, true},
        {"wait-mode 5\nwait-mode 5\n", {{5, 0}, {6, 0}, {6, 0}}, false},
        {"wait-mode 5\nwait-mode 5\n", {{5, 0}, {6, 0}, {5, 0}, {5, 0}}, true},
        {"wait-mode 5\nwait-mode 14\n", {{14, 1}, {5, 0}, {5, 0}}, false},
    };
    for (const auto& c : cases) {
        std::vector<gui::Step> steps;
        std::string error;
        ASSERT_TRUE(gui::parseScript(c.script, &steps, &error));
        gui::PlayerOptions options;
        options.out = nullptr;
        options.closeWhenDone = false;
        gui::Player player(steps, options);
        for (const Seen& s : c.passes) {
            vxMode_state.mode = s.mode;
            vxMode_state.pending = s.pending;
            player.pass();
        }
        // The pass after the last step reports the script played.
        EXPECT_EQ(player.pass() == 0, c.finished) << c.script << " over " << c.passes.size();
        EXPECT_FALSE(player.failed()) << player.error();
    }
    vxMode_state = tModeState{};
}

// A held key and a wait on the game's clock end by the game's time, however
// long the host's clock runs: a clock that starts again (a new level's)
// counts from where it stands, and a hold ends early once the mode it went
// down in is left.
TEST(guiScriptTest, HoldsAndGameWaitsRunOnTheGameClock) {
    std::vector<gui::Step> steps;
    std::string error;
    // Each "weapon" prints a line once the step before it has ended.
    ASSERT_TRUE(gui::parseScript("hold J 500\nweapon\nwait-game-ms 300\nweapon\n"
                                 "hold K 1000\nweapon\n",
                                 &steps, &error));
    gui::PlayerOptions options;
    options.out = nullptr;
    options.closeWhenDone = false;
    gui::Player player(steps, options);
    tPlayerInfo local{};
    veskPlayer_pLocal = &local;
    const struct {
        uint32_t gameMs;
        int mode;
        size_t printed; // after the pass
    } passes[] = {
        {1000, VXMODE_PLAY, 0}, // J goes down
        {1400, VXMODE_PLAY, 0},
        {1500, VXMODE_PLAY, 0}, // J let go after 500 ms
        {1500, VXMODE_PLAY, 1},
        {1500, VXMODE_PLAY, 1}, // the wait starts
        {0, VXMODE_PLAY, 1},    // a new level's clock
        {290, VXMODE_PLAY, 1},
        {300, VXMODE_PLAY, 1}, // 300 ms on the new clock
        {300, VXMODE_PLAY, 2},
        {300, VXMODE_PLAY, 2},          // K goes down
        {300, VXMODE_CUTSCENE_PLAY, 2}, // the level left: K let go
        {300, VXMODE_CUTSCENE_PLAY, 3},
    };
    size_t i = 0;
    for (const auto& p : passes) {
        veskTime_gameMs = p.gameMs;
        vxMode_state.mode = p.mode;
        EXPECT_EQ(player.pass(), 1) << "pass " << i;
        const auto& lines = player.lines();
        EXPECT_EQ((size_t)std::count(lines.begin(), lines.end(), "weapon 0"), p.printed)
            << "pass " << i;
        ++i;
    }
    EXPECT_EQ(player.pass(), 0);
    EXPECT_FALSE(player.failed()) << player.error();
    veskPlayer_pLocal = nullptr;
    veskTime_gameMs = 0;
    vxMode_state = tModeState{};
}

// The world held still and let go through the mode machine's own hold, and
// the current weapon read off the local player: one that is not the one
// asked for fails the run.
TEST(guiScriptTest, TheWorldStopsAndGoesOnAndTheWeaponIsRead) {
    std::vector<gui::Step> steps;
    std::string error;
    ASSERT_TRUE(gui::parseScript("world stop\nweapon 1\nworld go\nweapon 2\n", &steps, &error));
    gui::PlayerOptions options;
    options.out = nullptr;
    options.closeWhenDone = false;
    gui::Player player(steps, options);
    tPlayerInfo local{};
    local.curWeapon = 1;
    veskPlayer_pLocal = &local;
    player.pass();
    EXPECT_EQ(vxMode_state.waiting, 1);
    player.pass();
    player.pass();
    EXPECT_EQ(vxMode_state.waiting, 0);
    EXPECT_EQ(player.pass(), -1);
    EXPECT_EQ(player.error(), "line 4: weapon 1, not 2");
    const std::vector<std::string>& lines = player.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "weapon 1"), 2);
    veskPlayer_pLocal = nullptr;
    vxMode_state = tModeState{};
}

class guiPlayerTest : public vxGUILoopTest {};

// The player as orvane-guidrive runs it, one step a pass, over a menu.
TEST_F(guiPlayerTest, ThePlayerClicksTypesShootsAndFailsAWaitPastItsLimit) {
    std::vector<gui::Step> steps;
    std::string error;
    // A key that prints types its character; a held one types it once.
    ASSERT_TRUE(gui::parseScript("wait-menu GUI_OK\nclick 12\nkey Down\nkey Tab\ntype H\n"
                                 "key Shift+I\nhold J 0\nshot form\nclick GUI_OK\n",
                                 &steps, &error));
    gui::PlayerOptions options;
    options.shotDir = tempDir();
    options.out = nullptr;
    options.closeWhenDone = false; // the window's close would end the test's process
    gui::Player player(steps, options);
    Form f(&rows_);
    int result = 0;
    std::vector<Action> passes(14, [&] { player.pass(); });
    run([&] { result = vxGUIRender_Run(&f.menu); }, passes);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(player.failed()) << player.error();
    EXPECT_EQ(f.els[0].value, 1);
    EXPECT_EQ(std::u16string(f.text), u"HIj");
    ASSERT_EQ(player.lines().size(), 2u);
    EXPECT_EQ(player.lines()[0], "mode 0");
    EXPECT_EQ(player.lines()[1].rfind("shot form ", 0), 0u);
    EXPECT_EQ(testReadFile(tempPath("form.png")).substr(1, 3), "PNG");

    // A wait past the limit fails the run and closes the window.
    ASSERT_TRUE(gui::parseScript("wait-menu NOWHERE\n", &steps, &error));
    options.waitLimitMs = 1000;
    gui::Player waiting(steps, options);
    Form g(&rows_);
    std::vector<Action> slow(6, [&] {
        guitest::g_clock += 400;
        waiting.pass();
    });
    slow.push_back([&] {
        EXPECT_EQ(waiting.error(), "line 1: wait-menu NOWHERE passed 1 s");
        vxGUIRender_SetAbort(1);
    });
    run([&] { vxGUIRender_Run(&g.menu); }, slow);
    EXPECT_TRUE(waiting.failed());
}

// A wait for a list's rows ends once the list holds that many (the list has
// three), and fails past the limit when it never does.
TEST_F(guiPlayerTest, AWaitForRowsEndsOnceTheListHoldsThem) {
    std::vector<gui::Step> steps;
    std::string error;
    gui::PlayerOptions options;
    options.out = nullptr;
    options.closeWhenDone = false;
    options.waitLimitMs = 1000;
    ASSERT_TRUE(gui::parseScript("wait-rows 12 3\nclick GUI_OK\n", &steps, &error));
    gui::Player player(steps, options);
    Form f(&rows_);
    int result = 0;
    run([&] { result = vxGUIRender_Run(&f.menu); }, std::vector<Action>(4, [&] { player.pass(); }));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(player.failed()) << player.error();

    ASSERT_TRUE(gui::parseScript("wait-rows 12 4\nclick GUI_OK\n", &steps, &error));
    gui::Player waiting(steps, options);
    Form g(&rows_);
    std::vector<Action> slow(6, [&] {
        guitest::g_clock += 400;
        waiting.pass();
    });
    slow.push_back([&] {
        EXPECT_EQ(waiting.error(), "line 1: wait-rows 12 4 passed 1 s");
        vxGUIRender_SetAbort(1);
    });
    run([&] { vxGUIRender_Run(&g.menu); }, slow);
    EXPECT_TRUE(waiting.failed());
}

// A text entry refilled as a hand would (clicked, emptied, typed), and a
// row of a menu's texts read left to right across the elements at one
// height; a row the menu does not show fails, naming the rows it does.
TEST_F(guiPlayerTest, AnEntryIsRefilledAndARowOfTextsRead) {
    std::vector<gui::Step> steps;
    std::string error;
    for (const char* bad : {"set-entry 0 7", "set-entry x 7", "row", "row  "})
        EXPECT_FALSE(gui::parseScript(bad, &steps, &error)) << bad;
    gui::PlayerOptions options;
    options.out = nullptr;
    options.closeWhenDone = false;
    options.waitLimitMs = 1000;
    Form f(&rows_);
    stdString_WideCopy(f.text, 16, u"100");
    // Texts of a table: two rows, the second's cells given out of order.
    tGUIElement table[] = {
        {.type = GUI_ELEMENT_TEXT, .text = u"1", .rect = {220, 120, 90, 20}},
        {.type = GUI_ELEMENT_TEXT, .text = u"Name", .rect = {20, 90, 200, 30}},
        {.type = GUI_ELEMENT_TEXT, .text = u"Host", .rect = {20, 120, 200, 20}},
        {.type = GUI_ELEMENT_TEXT, .text = u" 1 ", .rect = {310, 120, 90, 20}},
        {.type = GUI_ELEMENT_TEXT, .text = u"Score", .rect = {220, 90, 90, 30}},
        {.type = GUI_ELEMENT_TEXT, .text = u"hidden", .rect = {400, 90, 90, 30}, .visible = 0},
        {.type = GUI_ELEMENT_END}};
    const tGUIMenu shown = GuiTest::menuOf(table);
    EXPECT_EQ(gui::menuRows(&shown), (std::vector<std::string>{"Name Score", "Host 1 1"}));

    // Over the form, whose texts are none: its entry takes "7 up".
    ASSERT_TRUE(gui::parseScript("set-entry 1 7 up\nrow Host\n", &steps, &error));
    gui::Player player(steps, options);
    run([&] { vxGUIRender_Run(&f.menu); }, {[&] { player.pass(); },
                                            [&] {
                                                player.pass();
                                                vxGUIRender_SetAbort(1);
                                            }});
    EXPECT_EQ(std::u16string(f.text), u"7 up");
    EXPECT_EQ(player.error(), "line 2: no row reads \"Host\"; the rows:");
    ASSERT_TRUE(gui::parseScript("set-entry 2 x\n", &steps, &error));
    gui::Player second(steps, options);
    run([&] { vxGUIRender_Run(&f.menu); }, {[&] {
            second.pass();
            vxGUIRender_SetAbort(1);
        }});
    EXPECT_EQ(second.error(), "line 1: the menu has no text entry 2");
}

} // namespace
