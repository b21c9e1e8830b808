// The game view on the sample level in a display in memory: view sizes,
// gamma, screenshots and frames; and the window while the game is shown.
#include <gtest/gtest.h>

#include <filesystem>

#include "Engine/veskCamera.h"
#include "GameFixture.h"
#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdPcx.h"
#include "Main/vxWin.h"
#include "Platform/stdInput.h"
#include "Render/gfxCanvas.h"

namespace {

// The fixture opens the sample level and its camera, and leaves the display to each test, because
// view size, gamma and window options must be set before open to take part in it. The display in
// memory then lets the tests read modes, presents and single pixels.
class vxGameTest : public game::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
        ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
        veskCamera_Open();
        // The counter is program-wide; starting at 0 makes the shot names predictable.
        vxGame_shotCounter = 0;
    }
    // The close also runs after tests that closed the display themselves. Recording is switched
    // off so that later tests write no shots.
    void TearDown() override {
        vxGame_CloseDisplay();
        vxMain_options.bRecord = 0;
        GameTest::TearDown();
    }
    // The palette comes from the level's first colormap, so a level must be open before this is
    // called.
    void open() { ASSERT_EQ(vxGame_OpenDisplay(veskWorld_pCurWorld->colormaps[0].palette), 1); }
};

TEST_F(vxGameTest, TheViewSizeGivesTheCanvas) {
    tViewSize sizes[VXGAME_NUM_VIEW_SIZES];
    // Size 0 is a quarter of the screen each way, 160 x 120. Its centre lies above the middle, at
    // 0.36 of 480, or 172.8; by size 6 it has come down to 240.
    vxGame_BuildViewSizes(640, 480, sizes);
    EXPECT_EQ(sizes[0].width, 160u);
    EXPECT_EQ(sizes[0].height, 120u);
    EXPECT_FLOAT_EQ(sizes[0].centerX, 320.0f);
    EXPECT_FLOAT_EQ(sizes[0].centerY, 172.8f);
    EXPECT_EQ(sizes[1].width, 220u); // 0.34375 of 640
    EXPECT_EQ(sizes[1].height, 165u);
    EXPECT_FLOAT_EQ(sizes[6].centerY, 240.0f);

    // The edges are inclusive. For size 0, x runs from 320 - 80 = 240 to 240 + 160 - 1 = 399, and
    // y from 172.8 - 60, cut to 112, to 231. Sizes 9 and 10 cover the screen and need no clip
    // rectangle. Settings outside 0 to 10 are held at the nearer end.
    const struct {
        int32_t setting; // as the settings file may hold it
        int32_t held;
        int x1, y1, x2, y2;
        uint32_t flags;
    } cases[] = {
        {0, 0, 240, 112, 399, 231, CANVAS_FLAG_ZBUFFER | CANVAS_FLAG_CLIPRECT},
        {5, 5, 90, 0, 549, 344, CANVAS_FLAG_ZBUFFER | CANVAS_FLAG_CLIPRECT},
        {9, 9, 0, 0, 639, 479, CANVAS_FLAG_ZBUFFER},
        {10, 10, 0, 0, 639, 479, CANVAS_FLAG_ZBUFFER},
        {11, 10, 0, 0, 639, 479, CANVAS_FLAG_ZBUFFER},
        {-4, 0, 240, 112, 399, 231, CANVAS_FLAG_ZBUFFER | CANVAS_FLAG_CLIPRECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        vxGame_displaySettings.viewSize = c.setting;
        open();
        // The held value is written back to the settings, not merely used for the canvas.
        EXPECT_EQ(vxGame_displaySettings.viewSize, c.held);
        const tCanvas* canvas = vxGame_GetCanvas();
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->flags, c.flags);
        EXPECT_EQ(canvas->x1, c.x1);
        EXPECT_EQ(canvas->y1, c.y1);
        EXPECT_EQ(canvas->x2, c.x2);
        EXPECT_EQ(canvas->y2, c.y2);
        vxGame_CloseDisplay();
    }
}

// A new player's view fills the screen; the status panels stand over its
// lower corners.
TEST_F(vxGameTest, TheDefaultViewFillsTheScreen) {
    // No view size is set here, so the test depends on the one that starting the game leaves.
    open();
    const tCanvas* canvas = vxGame_GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->flags, (uint32_t)CANVAS_FLAG_ZBUFFER);
    EXPECT_EQ(canvas->x1, 0);
    EXPECT_EQ(canvas->y1, 0);
    EXPECT_EQ(canvas->x2, 639);
    EXPECT_EQ(canvas->y2, 479);
}

// With the menus in a window the level stays in that window, at the size of
// the mode chosen for it, or 640 x 480 where the window has no such mode.
TEST_F(vxGameTest, WithTheMenusInAWindowTheLevelIsDrawnInTheWindow) {
    vxMain_options.bWindowGUI = 1;
    const struct {
        int chosenWidth, chosenHeight; // the chosen full-screen mode
        bool select;                   // chosen through the display's modes
        int width, height;             // the window's frame
    } cases[] = {
        {640, 480, true, 640, 480},
        {1024, 768, true, 1024, 768},
        {800, 600, false, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosenWidth);
        const tDisplayDeviceDesc fullscreen = {STDDISPLAY_DEVICE_FULLSCREEN, 0, 0, 1, 1};
        // The 800 x 600 case only fills in the view sizes, without choosing a mode, to stand for a
        // size the window cannot offer; the level must then open at 640 x 480.
        if (c.select)
            ASSERT_EQ(vxGame_SelectDisplay(&fullscreen, c.chosenWidth, c.chosenHeight, 8), 8);
        else
            vxGame_BuildViewSizes(c.chosenWidth, c.chosenHeight, vxGame_displaySettings.viewSizes);
        // Size 9 fills the frame, so the canvas edges give the window's size: 1023 and 767 for
        // 1024 x 768.
        vxGame_displaySettings.viewSize = 9;
        open();
        EXPECT_EQ(display.output, STDDISPLAY_WINDOW_OUTPUT);
        EXPECT_EQ(display.fullscreen, 0);
        EXPECT_EQ(display.width, c.width);
        EXPECT_EQ(display.height, c.height);
        EXPECT_EQ(stdDisplay_GetState()->device->desc.kind, STDDISPLAY_DEVICE_WINDOW);
        // The view fills the window's frame.
        const tCanvas* canvas = vxGame_GetCanvas();
        EXPECT_EQ(canvas->x2, c.width - 1);
        EXPECT_EQ(canvas->y2, c.height - 1);
        vxGame_CloseDisplay();
    }
    // Without the option the chosen full-screen device is used.
    vxMain_options.bWindowGUI = 0;
    const tDisplayDeviceDesc fullscreen = {STDDISPLAY_DEVICE_FULLSCREEN, 0, 0, 1, 1};
    ASSERT_EQ(vxGame_SelectDisplay(&fullscreen, 640, 480, 8), 8);
    open();
    EXPECT_EQ(display.output, 0);
    EXPECT_EQ(stdDisplay_GetState()->device->desc.kind, STDDISPLAY_DEVICE_FULLSCREEN);
}

TEST_F(vxGameTest, TheViewSizeStepsStopAtTheEnds) {
    vxGame_displaySettings.viewSize = 10;
    open();
    vxGame_ViewSizeUp();
    EXPECT_EQ(vxGame_displaySettings.viewSize, 10);
    vxGame_ViewSizeDown();
    EXPECT_EQ(vxGame_displaySettings.viewSize, 9);
    // Nine steps lead from 9 to 0; the other three must change nothing.
    for (int i = 0; i < 12; ++i) vxGame_ViewSizeDown();
    EXPECT_EQ(vxGame_displaySettings.viewSize, 0);
    EXPECT_EQ(vxGame_GetCanvas()->x1, 240);
    vxGame_ViewSizeUp();
    // The canvas follows a step at once, without reopening the display: 320 - 110 = 210.
    EXPECT_EQ(vxGame_GetCanvas()->x1, 210); // 220 wide
    vxGame_Draw();
    EXPECT_GT(display.presents, 0);
}

TEST_F(vxGameTest, AFrameShowsTheLevelFromThePlayersEyes) {
    vxGame_displaySettings.viewSize = 10;
    open();
    vxGame_Draw();
    EXPECT_EQ(vxGame_numFrames, 1u);
    EXPECT_EQ(veskRender_scene.numVisible, 6u) << "the hall, its exit bay, the corridor and beyond";
    // The frame shown covers the screen.
    int black = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) black += display.pixel(x, y) == 0;
    // A few dark pixels are allowed, fewer than 3072 of the 307200; a view that left part of the
    // screen undrawn would exceed that.
    EXPECT_LT(black, 640 * 480 / 100);
}

TEST_F(vxGameTest, GammaStepsRoundAndAStoredLevelIsHeld) {
    // 10 is one past the highest level and is brought down to 9 when the display opens.
    vxGame_displaySettings.gammaLevel = 10;
    open();
    EXPECT_EQ(vxGame_displaySettings.gammaLevel, 9);
    EXPECT_EQ(stdDisplay_GetGammaLevel(), 9);
    // Eleven steps from 9 wrap to 0, climb to 9 and wrap again, so both the turn and every level
    // are seen.
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    for (int level : expected) {
        vxGame_GammaStep();
        EXPECT_EQ(vxGame_displaySettings.gammaLevel, level);
        EXPECT_EQ(stdDisplay_GetGammaLevel(), level);
    }
}

TEST_F(vxGameTest, RecordingWritesAShotEveryFramePastTakenNames) {
    // The name for the second frame is taken. Three frames therefore give 0000, 0002 and 0003, and
    // the counter ends at 4, one past the last name used.
    ASSERT_TRUE(dg::writeFile(tempPath("SHOT0001.PCX"), "taken"));
    // A level above 0 makes the shown palette differ from the level's own; without it the two
    // palette checks below could not tell which one was saved.
    vxGame_displaySettings.gammaLevel = 3;
    open();
    vxMain_options.bRecord = 1;
    for (int i = 0; i < 3; ++i) vxGame_Draw();
    for (const char* name : {"SHOT0000.PCX", "SHOT0002.PCX", "SHOT0003.PCX"})
        EXPECT_TRUE(std::filesystem::exists(tempPath(name))) << name;
    EXPECT_EQ(testReadFile(tempPath("SHOT0001.PCX")), "taken");
    EXPECT_EQ(vxGame_shotCounter, 4);

    // The picture is the frame in the colours the screen shows.
    tBitmap* shot = stdPcx_Load("SHOT0002.PCX", 0, 0);
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(shot->palette, nullptr);
    EXPECT_EQ(memcmp(shot->palette, stdDisplay_GetPalette(), 768), 0);
    EXPECT_NE(memcmp(shot->palette, veskWorld_pCurWorld->colormaps[0].palette, 768), 0);
    // The buffer holds the third frame and the shot is the second, but nothing moved between them.
    // Only the top row is compared, at one byte a pixel.
    const tVBuffer* frame = vxGame_GetDrawBuffer();
    ASSERT_EQ(shot->frames[0]->format.width, frame->format.width);
    EXPECT_EQ(memcmp(shot->frames[0]->pixels, frame->pixels, (size_t)frame->format.width), 0);
    stdBitmap_Free(shot);
}

TEST_F(vxGameTest, WhenEveryNameIsTakenNoShotIsWritten) {
    ASSERT_TRUE(dg::writeFile(tempPath("SHOT9999.PCX"), "taken"));
    open();
    // The last four-digit name is taken, so the search must give up with a warning instead of
    // going on to a fifth digit.
    vxGame_shotCounter = 9999;
    testSinks().clear();
    EXPECT_EQ(vxGame_Screenshot(), 0);
    EXPECT_NE(testSinks().warning.find("no screenshot"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(tempPath("SHOT10000.PCX")));
    // A failed shot does not block later ones: once the counter points at a free name, writing
    // works again.
    vxGame_shotCounter = 0;
    EXPECT_EQ(vxGame_Screenshot(), 1);
    EXPECT_TRUE(std::filesystem::exists(tempPath("SHOT0000.PCX")));
}

TEST_F(vxGameTest, TheShownGameKeepsItsWindowAndItsCursorHidden) {
    // A handled message must also set the result to 1, and one passed on leaves it at 0, so one
    // column checks both. F4 is held back only with the Alt flag in lParam, and WM_SETCURSOR only
    // in full screen.
    const struct {
        uint32_t message;
        tMsgWParam wParam;
        int fullscreen;
        int handled;
        int inGameMenu;
        tMsgLParam lParam = 0;
    } cases[] = {
        // Alt+F4 does not close the program in game; the window manager's
        // close request goes on to end it.
        {WM_SYSKEYDOWN, VK_F4, 0, 1, 0, KF_ALTDOWN},
        {WM_SYSKEYDOWN, VK_F4, 1, 0, 0},
        {WM_CLOSE, 0, 0, 0, 0},
        {WM_CLOSE, 0, 1, 0, 0},
        {WM_KEYDOWN, VK_LWIN, 0, 1, 0}, // the system keys do nothing
        {WM_KEYDOWN, VK_RWIN, 1, 1, 0},
        {WM_KEYDOWN, VK_ESCAPE, 0, 0, 1}, // the in-game menu, the key still seen
        {WM_SETCURSOR, 0, 1, 1, 0},
        {WM_SETCURSOR, 0, 0, 0, 0},
        {WM_KEYDOWN, 'W', 0, 0, 0},
        {WM_CHAR, 'w', 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // This clears a menu request left by an earlier case, which would otherwise be counted for
        // this one.
        vxMode_Startup();
        stdWindow_SetFullscreen(c.fullscreen, 640, 480);
        vxWin_EnterGameWindow(c.fullscreen, 640, 480);
        // Two shows lift the cursor's counter by two; the handler must bring it back to -1 even
        // for messages it does not take.
        stdInput_ShowCursor(1); // other code shows it
        stdInput_ShowCursor(1);
        int32_t result = 0;
        EXPECT_EQ(vxWin_GameMsgHandler(nullptr, c.message, c.wParam, c.lParam, &result), c.handled);
        EXPECT_EQ(result, c.handled);
        EXPECT_EQ(vxMode_state.pending && vxMode_state.next == VXMODE_IN_GAME_MENU, c.inGameMenu);
        // The counter can only be read by changing it: a show that returns 0 means it stood at -1.
        // The hide after it restores that value before the window is left.
        EXPECT_EQ(stdInput_ShowCursor(1), 0) << "the counter stood at -1";
        stdInput_ShowCursor(0);
        vxWin_LeaveGameWindow();
        vxWin_LeaveGameWindow(); // a second leave does nothing
        EXPECT_EQ(vxWin_IsInGame(), 0);
        // Back to a shown cursor for the next case.
        int count = stdInput_ShowCursor(0);
        while (count < 0) count = stdInput_ShowCursor(1);
        while (count > 0) count = stdInput_ShowCursor(0);
    }
    // The last case may leave the window in full screen, so it is put back for the tests that
    // follow.
    stdWindow_SetFullscreen(0, 640, 480);
}

TEST_F(vxGameTest, TheKeyboardHookLibraryIsLookedForOnlyOnAChange) {
    // The count of tries runs on through the program, so only differences from this start are
    // checked.
    const int tries = vxWin_GetHookLoadTries();
    vxWin_SetKeyboardHook(0); // off before it was ever on
    EXPECT_EQ(vxWin_GetHookLoadTries(), tries);
    vxWin_SetKeyboardHook(1);
    // The second switch-on asks for the state already held and must not look for the library
    // again; switching off is a change and does, giving tries + 2.
    vxWin_SetKeyboardHook(1);
    EXPECT_EQ(vxWin_GetHookLoadTries(), tries + 1);
    EXPECT_EQ(vxWin_GetKeyboardHook(), 1) << "kept without the library";
    vxWin_SetKeyboardHook(0);
    EXPECT_EQ(vxWin_GetHookLoadTries(), tries + 2);
    EXPECT_EQ(vxWin_GetKeyboardHook(), 0);
    int32_t result = 0;
    // Answering the erase message as done keeps the default handling from painting the background;
    // other messages, such as WM_PAINT, are passed on.
    EXPECT_EQ(vxWin_EraseHandler(nullptr, WM_ERASEBKGND, 0, 0, &result), 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(vxWin_EraseHandler(nullptr, WM_PAINT, 0, 0, &result), 0);
}

} // namespace
