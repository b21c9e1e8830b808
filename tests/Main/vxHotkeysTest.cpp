// The in-game keys on the sample level through the default bindings: each
// acts on the game view and shows its notice, and the level's player-action
// script can refuse any of them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/veskCamera.h"
#include "GameFixture.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskControl.h"
#include "General/stdString.h"
#include "Main/vxHotkeys.h"
#include "Main/vxStrings.h"
#include "Platform/stdInput.h"
#include "dgBytes.h"
#include "dgSample.h"

namespace {

// Runs key presses through the real input and binding code and checks what each one does. The
// fixture starts the engine with the sample level and puts in two recorders: a script service that
// notes each player action and can refuse it, and a console hook that notes each notice. press()
// feeds SDL events to the input layer and runs the key handler for one frame; the tests then
// compare the display settings and the two lists. The recorders are lambdas without captures, so
// they share their state through these globals, which SetUp resets.
std::vector<std::string> g_notices;
std::vector<std::string> g_asked; // player actions put to the script
bool g_refuse = false;

class vxHotkeysTest : public game::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        g_notices.clear();
        g_asked.clear();
        g_refuse = false;
        // The string table has to be on disk before vxStrings_Startup looks for it.
        for (const dg::GobMember& m : dg::sampleArchiveMembers())
            if (m.name == "ui\\vxstrings.uni")
                ASSERT_TRUE(dg::writeFile(tempPath("ui/vxstrings.uni"), m.data));
        ASSERT_EQ(vxStrings_Startup(), 1);
        tEngineServices s = game::services(false);
        // Each question is kept as "action a b" with b cut to an integer, so "14 -1 3" is action
        // 14 with a = -1 and b = 3. Returning 0 refuses the action.
        s.script.checkPlayerAction = [](int action, int a, float b) {
            g_asked.push_back(std::to_string(action) + " " + std::to_string(a) + " " +
                              std::to_string((int)b));
            return g_refuse ? 0 : 1;
        };
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        vxGame_ResetDisplaySettings();
        vxGame_Startup();
        game::activate(1);
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
        ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
        veskCamera_Open();
        // The display takes its palette from the level's first colormap, so the level must be open
        // by now.
        ASSERT_EQ(vxGame_OpenDisplay(veskWorld_pCurWorld->colormaps[0].palette), 1);
        ASSERT_EQ(veskConsole_Startup(16), 1);
        veskConsole_SetHooks(nullptr, [](const char16_t* text) {
            char line[256];
            stdString_WideToChar(line, text, (int)sizeof line);
            g_notices.push_back(line);
        });
        vxHotkeys_Startup();
        veskControl_Open(); // as the level's opening does through the players' services
        // The first screenshot of a test is then named SHOT0000.PCX.
        vxGame_shotCounter = 0;
        player_ = veskWorld_pCurWorld->playerThing;
        ASSERT_NE(player_, nullptr);
    }
    // Closes things in the reverse of the order SetUp opened them, the engine's own fixture last.
    void TearDown() override {
        veskControl_Close();
        vxHotkeys_Shutdown();
        veskConsole_Shutdown();
        vxGame_CloseDisplay();
        vxStrings_Shutdown();
        GameTest::TearDown();
    }
    // One frame with the key pressed: the devices read and the keys handled.
    void press(int dik) {
        // Key down and key up are both queued before the devices are read, so one read sees a
        // whole press. The clock then stands 20 ms further on, which matches the 0.02 s given to
        // the handler.
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = scancodeOf(dik);
        stdInput_HandleEvent(&e, fake::g_clock);
        e.type = SDL_KEYUP;
        stdInput_HandleEvent(&e, fake::g_clock + 5);
        fake::g_clock += 20;
        stdInput_ReadDevices();
        vxHotkeys_Handle(player_, 0.02f);
        stdInput_EndRead();
    }
    // The reverse of stdInput_KeyFromScancode by linear search: the first scancode that maps to
    // the key wins, and a key without one gives SDL_SCANCODE_UNKNOWN.
    static SDL_Scancode scancodeOf(int dik) {
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
            if (stdInput_KeyFromScancode(sc) == dik) return (SDL_Scancode)sc;
        return SDL_SCANCODE_UNKNOWN;
    }

    tThing* player_ = nullptr;
};

TEST_F(vxHotkeysTest, EachKeyActsAndShowsItsNotice) {
    veskControl_BindKey(CONTROL_CAMERAMODE, DIK_F1, 0);
    const struct {
        int key;
        int viewSize; // before
        int wantViewSize, wantGamma;
        const char* asked;
        const char* notice;
    } cases[] = {
        {DIK_MINUS, 5, 4, 0, "14 -1 3", "View size 4"},
        {DIK_EQUALS, 9, 10, 0, "14 1 3", "View size 10"},
        {DIK_EQUALS, 10, 10, 0, "14 1 3", "View size 10"}, // at the end nothing changes
        {DIK_F11, 5, 5, 1, "14 0 4", "Brightness 1"},
        {DIK_F12, 5, 5, 0, "14 0 6", "Screenshot taken"},
        {DIK_F1, 5, 5, 0, "14 0 0", "From behind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        // Every row starts from its own view size and from gamma 0, so the brightness 1 left by
        // F11 does not reach the screenshot row.
        vxGame_displaySettings.viewSize = c.viewSize;
        vxGame_displaySettings.gammaLevel = 0;
        g_notices.clear();
        g_asked.clear();
        press(c.key);
        EXPECT_EQ(vxGame_displaySettings.viewSize, c.wantViewSize);
        EXPECT_EQ(vxGame_displaySettings.gammaLevel, c.wantGamma);
        EXPECT_EQ(g_asked, std::vector<std::string>{c.asked});
        EXPECT_EQ(g_notices, std::vector<std::string>{c.notice});
    }
    EXPECT_TRUE(std::filesystem::exists(tempPath("SHOT0000.PCX")));
    g_notices.clear();
    // The table's last row left the camera behind the player, so a second F1 brings it back to the
    // eyes.
    press(DIK_F1);
    EXPECT_EQ(g_notices, std::vector<std::string>{"Through the eyes"});
}

TEST_F(vxHotkeysTest, TheLevelsScriptCanRefuseEveryKey) {
    g_refuse = true;
    const int viewSize = vxGame_displaySettings.viewSize;
    for (int key : {DIK_MINUS, DIK_F11, DIK_F12}) press(key);
    EXPECT_EQ(vxGame_displaySettings.viewSize, viewSize);
    EXPECT_EQ(vxGame_displaySettings.gammaLevel, 0);
    EXPECT_FALSE(std::filesystem::exists(tempPath("SHOT0000.PCX")));
    EXPECT_TRUE(g_notices.empty());
    // Refused keys still put their question to the script, one for each press.
    EXPECT_EQ(g_asked.size(), 3u);
}

} // namespace
