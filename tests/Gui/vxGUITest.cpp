// What the screens share: binding, the GUI display's nesting, radio groups
// and tab strips, the stored player name and the fatal missing file.
#include <cstdio>
#include <string>
#include <vector>

#include "General/stdRegistry.h"
#include "GuiFixture.h"
#include "Main/vxMain.h"

namespace {

// Adds nothing to GuiTest; its tests count on the fixture having started vxGUI, as they use
// vxGUI_aBitmaps at once. A test that shuts vxGUI down must start it again before it ends, because
// the fixture's own shutdown comes after it.
class vxGUITest : public GuiTest {};

// Follows the nesting count through 0, 1, 2, 1 and 0: the display exists while the count is above
// zero, and a close at zero must not take it below.
TEST_F(vxGUITest, TheDisplayOpensOnceAndClosesWithTheLastClose) {
    vxGUI_CloseDisplay(); // nothing open: nothing happens
    EXPECT_EQ(vxGUI_IsDisplayOpen(), 0);
    EXPECT_EQ(vxGUI_GetDisplayNesting(), 0);

    const uint8_t* palette = vxGUI_aBitmaps[VXGUI_BM_MAIN]->palette;
    EXPECT_EQ(vxGUI_OpenDisplay(palette), 1);
    // A nested open returns 0 although it is counted: 1 means that this very call opened the
    // display. A failed open returns 0 too, so only the count or vxGUI_IsDisplayOpen tells the two
    // apart.
    EXPECT_EQ(vxGUI_OpenDisplay(palette), 0);
    EXPECT_EQ(vxGUI_GetDisplayNesting(), 2);
    const tDisplayState* st = stdDisplay_GetState();
    EXPECT_EQ(st->mode->format.width, 640);
    EXPECT_EQ(st->mode->format.colorFormat.bpp, 8);
    EXPECT_NE(vxGUIRender_GetDrawBuffer(), nullptr);
    vxGUI_CloseDisplay();
    EXPECT_EQ(vxGUI_IsDisplayOpen(), 1);
    vxGUI_CloseDisplay();
    EXPECT_EQ(vxGUI_IsDisplayOpen(), 0);
    // The draw buffer goes with the display, so a pointer to it must not be kept past the last
    // close.
    EXPECT_EQ(vxGUIRender_GetDrawBuffer(), nullptr);
}

TEST_F(vxGUITest, AFailedOpenLeavesTheCountSoALaterCloseCloses) {
    const uint8_t* palette = vxGUI_aBitmaps[VXGUI_BM_MAIN]->palette;
    md.failOpen = 1;
    // Emptied first, so that the message found below can only come from this open.
    testSinks().clear();
    EXPECT_EQ(vxGUI_OpenDisplay(palette), 0);
    EXPECT_EQ(vxGUI_IsDisplayOpen(), 0);
    // Had the failed open been counted, the next one would pass for a nested open and return 0,
    // and its single close would leave the count at 1.
    EXPECT_EQ(vxGUI_GetDisplayNesting(), 0);
    EXPECT_NE(testSinks().error.find("Unable to set video mode to 640 x 480, 8 bits-per-pixel."),
              std::string::npos)
        << testSinks().error;
    md.failOpen = 0;
    EXPECT_EQ(vxGUI_OpenDisplay(palette), 1);
    vxGUI_CloseDisplay();
    EXPECT_EQ(vxGUI_IsDisplayOpen(), 0);
    EXPECT_EQ(vxGUIRender_GetDrawBuffer(), nullptr);
}

TEST_F(vxGUITest, BindingTranslatesOnceAndShowsKeysNoTableHas) {
    // The array needs its GUI_ELEMENT_END entry, since a menu holds only a pointer to its elements
    // and no count of them.
    tGUIElement els[] = {{.type = GUI_ELEMENT_BUTTON, .key = "GUI_OK", .hintKey = "GUI_CANCEL"},
                         {.type = GUI_ELEMENT_TEXT, .key = "NO_SUCH_KEY"},
                         {.type = GUI_ELEMENT_CHECKBOX, .key = "GUI_YES"},
                         {.type = GUI_ELEMENT_LISTBOX, .key = "GUI_NO"}, // a list box has no text
                         {.type = GUI_ELEMENT_END}};
    tGUIMenu m{.elements = els};
    vxGUI_InitMenu(&m, vxGUI_aBitmaps[1]);
    EXPECT_EQ(std::u16string(els[0].text), u"OK");
    EXPECT_EQ(std::u16string(els[0].hint), u"CANCEL");
    // A key that no table has is shown as it stands, so a missing text can be seen on the screen
    // instead of leaving a null pointer.
    EXPECT_EQ(std::u16string(els[1].text), u"NO_SUCH_KEY");
    EXPECT_EQ(std::u16string(els[2].text), u"YES");
    EXPECT_EQ(els[3].text, nullptr);
    // The bitmap passed in gives both the background, which is its first frame, and the palette.
    EXPECT_EQ(m.background, vxGUI_aBitmaps[1]->frames[0]);
    EXPECT_EQ(m.palette, vxGUI_aBitmaps[1]->palette);
    EXPECT_EQ(m.fonts, vxGUI_aFonts);
    EXPECT_EQ(m.numBitmaps, VXGUI_NUM_BITMAPS);
    // A second binding keeps the texts; null keeps the background.
    els[0].text = u"CHANGED";
    vxGUI_InitMenu(&m, nullptr);
    // Translating again would have brought back "OK" from the key, so a text that a screen has set
    // itself outlives a second binding.
    EXPECT_EQ(std::u16string(els[0].text), u"CHANGED");
    EXPECT_EQ(m.background, vxGUI_aBitmaps[1]->frames[0]);
}

// The toolkit started again frees the pictures and texts a screen's menu
// was bound to: the menu, prepared or drawn before its screen binds it
// again, takes the new start's picture of the same place and its texts; one
// bound without a picture keeps what its screen gave it.
TEST_F(vxGUITest, AMenuOfAnEarlierStartUpIsBoundToTheNewPictures) {
    tGUIElement els[] = {{.type = GUI_ELEMENT_BUTTON, .key = "NO_SUCH_KEY"},
                         {.type = GUI_ELEMENT_END}};
    tGUIElement plainEls[] = {{.type = GUI_ELEMENT_END}};
    tGUIMenu m{.elements = els};
    tGUIMenu plain{.elements = plainEls};
    vxGUI_InitMenu(&m, vxGUI_aBitmaps[1]);
    vxGUI_InitMenu(&plain, nullptr);
    tVBuffer own{};
    // Set after the binding, as a screen would do it. Only the address is compared, so the buffer
    // can stay empty.
    plain.background = &own;
    EXPECT_TRUE(vxGUI_IsBound(&m));
    vxGUI_Shutdown();
    EXPECT_FALSE(vxGUI_IsBound(&m));
    ASSERT_EQ(vxGUI_Startup(), 1);
    // Starting again does not rebind by itself: the menu counts as unbound until it is next
    // prepared or drawn.
    EXPECT_FALSE(vxGUI_IsBound(&m));
    // Each of the two steps must rebind on its own, so the restart at the end of a round makes the
    // menu stale again for the next. The last restart leaves vxGUI running for the fixture.
    for (auto step : {vxGUIRender_Prepare, vxGUIRender_Redraw}) {
        vxGUIRender_Prepare(&plain);
        EXPECT_EQ(plain.background, &own);
        openDisplay(); // a menu is drawn only on the open display
        step(&m);
        vxGUI_CloseDisplay();
        EXPECT_TRUE(vxGUI_IsBound(&m));
        EXPECT_EQ(m.background, vxGUI_aBitmaps[1]->frames[0]);
        EXPECT_EQ(m.palette, vxGUI_aBitmaps[1]->palette);
        // The text bound before the restart is freed by now, so reading it here also shows that
        // the pointer was renewed along with the picture.
        EXPECT_EQ(std::u16string(els[0].text), u"NO_SUCH_KEY");
        vxGUI_Shutdown();
        ASSERT_EQ(vxGUI_Startup(), 1);
    }
}

TEST_F(vxGUITest, RadioGroupsAndTabStrips) {
    // Ids and positions differ on purpose: ids 20 to 22 sit at positions 2 to 4. The radio group
    // goes by id, the tab strip by position.
    tGUIElement els[] = {{.type = GUI_ELEMENT_TEXT, .id = 0},  {.type = GUI_ELEMENT_TEXT, .id = 1},
                         {.type = GUI_ELEMENT_TEXT, .id = 20}, {.type = GUI_ELEMENT_TEXT, .id = 21},
                         {.type = GUI_ELEMENT_TEXT, .id = 22}, {.type = GUI_ELEMENT_END}};
    tGUIMenu m{.elements = els};
    // Points into the group, so that the reset can be seen: after the call the element may have
    // another type, and a stale hover must not stay on it.
    m.hovered = &els[2];
    vxGUI_SetRadioGroup(&m, 20, 22, 21);
    EXPECT_EQ(els[2].type, GUI_ELEMENT_BUTTON);
    // Id 21 is the chosen one: it stays plain text, in the font after VXGUI_FONT_MEDIUM, while its
    // neighbours become buttons that can be pressed.
    EXPECT_EQ(els[3].type, GUI_ELEMENT_TEXT);
    EXPECT_EQ(els[3].font, VXGUI_FONT_MEDIUM + 1);
    EXPECT_EQ(els[4].type, GUI_ELEMENT_BUTTON);
    EXPECT_EQ(m.hovered, nullptr);
    // A chosen id outside the range leaves every element of it a button.
    vxGUI_SetRadioGroup(&m, 20, 22, 30);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(els[i].type, GUI_ELEMENT_BUTTON);

    // The strip runs to position 10; this array ends at 5, and nothing past
    // its end marker is touched.
    vxGUI_DisableTabs(&m, 1);
    // Position 1 lies just before the strip, which begins at position 2.
    EXPECT_EQ(els[1].disabled, 0);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(els[i].disabled, 1);
    EXPECT_EQ(els[5].disabled, 0);
}

TEST_F(vxGUITest, TheStoredPlayerNameIsCutTo31Characters) {
    // Shutdown writes the player name back, so it has to come before the long name is stored; run
    // later, it would overwrite that name. Startup then reads the name in.
    vxGUI_Shutdown();
    stdRegistry_SetFolder(tempDir().c_str());
    stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, "Software\\Orvane test", "1");
    const std::string longName(40, 'N');
    stdRegistry_WriteString("playerShortName", longName.c_str());
    ASSERT_EQ(vxGUI_Startup(), 1);
    // 40 characters are stored and 31 are kept.
    EXPECT_EQ(std::u16string(vxGUI_playerName), std::u16string(31, u'N'));
    // Written back narrowed: characters past 255 become '?'.
    vxGUI_playerName[0] = u'\u0416';
    vxGUI_Shutdown();
    char stored[64];
    stdRegistry_ReadString("playerShortName", stored, sizeof stored, "");
    // U+0416 is 1046, above 255, so it turns into '?'. The other 30 characters fit and come back
    // unchanged, 31 in all.
    EXPECT_EQ(std::string(stored), "?" + std::string(30, 'N'));
    ASSERT_EQ(vxGUI_Startup(), 1);
    stdRegistry_Close();
    stdRegistry_SetFolder(nullptr);
}

TEST_F(vxGUITest, AMissingFontEndsTheProgramNamingItsPath) {
    vxGUI_Shutdown();
    remove("ui/sft/med1.sft");
    // The death test runs the startup in a child process, so the exit does not end this one, where
    // vxGUI stays shut down. The text is a regular expression: each dot matches any character, so
    // either kind of path separator fits.
    EXPECT_EXIT(vxGUI_Startup(), testing::ExitedWithCode(1), "CANNOT LOAD ui.sft.med1.sft");
    // The others are there: put it back for the fixture's shutdown.
    std::string error;
    // An assertion that stops the test, because starting without the font would end the whole test
    // program.
    ASSERT_TRUE(dg::writeGuiData(tempDir(), false, &error)) << error;
    ASSERT_EQ(vxGUI_Startup(), 1);
}

TEST_F(vxGUITest, TheMenuDisplayTakesItsBackgroundsPalette) {
    // Names are matched without regard to case, with or without the extension, but in full: "bk"
    // begins several names and finds none.
    EXPECT_EQ(vxGUI_FindBitmap("bkEsc"), vxGUI_aBitmaps[VXGUI_BM_ESC]);
    EXPECT_EQ(vxGUI_FindBitmap("BKDIALOG.bm"), vxGUI_aBitmaps[VXGUI_BM_DIALOG]);
    EXPECT_EQ(vxGUI_FindBitmap("bk"), nullptr);
    EXPECT_EQ(vxScreens_OpenMenuDisplay("bkEsc"), 1);
    // Opening the display for menus does not count as entering a menu, so the depth stays 0.
    EXPECT_EQ(vxScreens_MenuDepth(), 0);
    vxScreens_CloseMenuDisplay();
    EXPECT_EQ(vxGUI_IsDisplayOpen(), 0);
}

// Every screen, the menu toolkit and the menus' own part start and stop in
// the game's order: the screens' shutdown ends with the toolkit, and vxGUI
// itself stops last, apart.
std::vector<std::string> g_steps;

// Records each start as "+name" and each stop as "-name" and compares the whole sequence, so a
// screen added to the startup needs an entry in both halves of the list.
TEST_F(vxGUITest, TheScreensStartAndStopInTheGamesOrder) {
    // Takes down what the fixture started, the dialog first and the toolkit last, so that
    // vxScreens_Startup begins with nothing running.
    vxGUIDialog_Shutdown();
    vxGUI_Shutdown();
    vxGUIRender_SetWatch(nullptr);
    vxGUIRender_Shutdown();
    g_steps.clear();
    // The lambda captures nothing and so can serve as a plain function pointer; the list it fills
    // must therefore live outside the test.
    vxMain_SetStepHook([](const char* module, int starting) {
        g_steps.push_back(std::string(starting ? "+" : "-") + module);
    });
    vxScreens_Startup();
    vxScreens_Shutdown();
    vxScreens_ShutdownMenus();
    // Removed before the restarts below, which would otherwise be recorded as well.
    vxMain_SetStepHook(nullptr);
    // The stops are not simply the starts reversed. vxGUIMain, vxGUIPlayer and vxGUISound stop
    // after vxGUIMulti, and the four from vxGUIObjectives to vxGUIBuildMulti follow in their
    // starting order. The toolkit starts before vxGUI and also stops before it.
    const std::vector<std::string> order = {"+toolkit",
                                            "+vxGUI",
                                            "+vxGUIMulti",
                                            "+vxGUIHost",
                                            "+vxGUISetup",
                                            "+vxGUIDisplay",
                                            "+vxGUIForce",
                                            "+vxGUIMain",
                                            "+vxGUIPlayer",
                                            "+vxGUISound",
                                            "+vxGUIEsc",
                                            "+vxGUIMap",
                                            "+vxGUIKeyboard",
                                            "+vxGUIJoystick",
                                            "+vxGUIDialog",
                                            "+vxGUIMouse",
                                            "+vxGUIControlOptions",
                                            "+vxGUIObjectives",
                                            "+vxGUITally",
                                            "+vxGUIMultiTally",
                                            "+vxGUIBuildMulti",
                                            "+vxGUILoading",
                                            "+vxGUICutscene",
                                            "+vxGUIGeneral",
                                            "+vxGUIGameplay",
                                            "+vxGUIDecide",
                                            "+vxGUISingle",
                                            "+vxGUIBuildLoad",
                                            "+vxGUISaveLoad",
                                            "+vxGUIControlSaveLoad",
                                            "-vxGUIControlSaveLoad",
                                            "-vxGUISaveLoad",
                                            "-vxGUIBuildLoad",
                                            "-vxGUISingle",
                                            "-vxGUIDecide",
                                            "-vxGUIGameplay",
                                            "-vxGUIGeneral",
                                            "-vxGUICutscene",
                                            "-vxGUILoading",
                                            "-vxGUIControlOptions",
                                            "-vxGUIMouse",
                                            "-vxGUIDialog",
                                            "-vxGUIJoystick",
                                            "-vxGUIKeyboard",
                                            "-vxGUIMap",
                                            "-vxGUIEsc",
                                            "-vxGUIForce",
                                            "-vxGUIDisplay",
                                            "-vxGUISetup",
                                            "-vxGUIHost",
                                            "-vxGUIMulti",
                                            "-vxGUIMain",
                                            "-vxGUIPlayer",
                                            "-vxGUISound",
                                            "-vxGUIObjectives",
                                            "-vxGUITally",
                                            "-vxGUIMultiTally",
                                            "-vxGUIBuildMulti",
                                            "-toolkit",
                                            "-vxGUI"};
    EXPECT_EQ(g_steps, order);
    // As the fixture left them.
    vxGUIRender_Startup();
    // vxGUI comes after the toolkit and before the dialog, the same order as in the list above.
    ASSERT_EQ(vxGUI_Startup(), 1);
    vxGUIDialog_Startup();
}

} // namespace
