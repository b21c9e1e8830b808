// The menu toolkit on a display in memory: the GUI's fonts (the hand-drawn
// glyphs), bitmaps and sounds written by the project's writers into a
// scratch folder, a string table, the toolkit, vxGUI and the dialogs
// started, the program active, and no waits. Menus are driven by handing
// the toolkit's window handler its messages, or, in GuiLoopTest, by SDL
// events through the window layer's own loop on SDL's dummy driver.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "General/stdRegistry.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxScreens.h"
#include "Main/vxStrings.h"
#include "MemoryDisplay.h"
#include "Platform/stdWindow.h"
#include "TestHost.h"
#include "TestPng.h"
#include "dgBytes.h"
#include "dgGui.h"
#include "dgSample.h"
#include "dgUni.h"
#include "dgWav.h"

namespace guitest {

inline std::vector<std::string> g_sounds; // every sound asked for
inline std::vector<int> g_results;        // every loop's result, as it ended
inline uint32_t g_clock = 1000;           // the host clock the toolkit reads

inline void activate(int active) {
    stdWindow_WndProc(nullptr, WM_ACTIVATEAPP, active, 0);
    stdWindow_WndProc(nullptr, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

inline tMsgLParam at(int x, int y) {
    return stdWindowMsg_MakeLParam(x, y);
}

// Key data as the window layer makes it: the scan code in bits 16..23.
inline tMsgLParam keyData(int scan) {
    return (tMsgLParam)(1u | (uint32_t)scan << 16);
}

} // namespace guitest

class GuiTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        std::string error;
        ASSERT_TRUE(dg::writeGuiData(tempDir(), false, &error)) << error;
        writeFile("ui/vxstrings.uni",
                  dg::uniTable({{"GUI_OK", 0, "OK"},
                                {"GUI_CANCEL", 0, "CANCEL"},
                                {"GUI_YES", 0, "YES"},
                                {"GUI_NO", 0, "NO"},
                                {"ERROR", 0, "ERROR"},
                                {"ERR_CANNOT_LOAD_FILE", 0, "CANNOT LOAD %s"}}));
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir(tempDir().c_str()), 0);
        guitest::g_clock = 1000;
        hs->clockMs = [] { return guitest::g_clock; };
        stdPlatform_Startup(hs);
        vxStrings_Startup();
        vxGUIRender_waitMs = 0;
        guitest::activate(1);
        md.outputs = {memoryDisplay_Output("screen", {{640, 480}, {800, 600}})};
        memoryDisplay_Install(&md);
        ASSERT_EQ(stdDisplay_Startup(), 1);
        guitest::g_sounds.clear();
        guitest::g_results.clear();
        static const tGUIRenderWatch watch = {
            nullptr, [](tGUIMenu*, int r) { guitest::g_results.push_back(r); },
            [](const char* name) { guitest::g_sounds.push_back(name); }};
        vxGUIRender_Startup();
        vxGUIRender_SetWatch(&watch);
        ASSERT_EQ(vxGUI_Startup(), 1);
        vxGUIDialog_Startup();
        vxScreens_Install(vxGUI_Install);
    }

    void TearDown() override {
        vxScreens_Install(nullptr);
        vxGUIDialog_Shutdown();
        vxGUI_Shutdown();
        vxGUIRender_SetWatch(nullptr);
        vxGUIRender_Shutdown();
        stdDisplay_CloseDevice();
        stdDisplay_Shutdown();
        memoryDisplay_Install(nullptr);
        vxStrings_Shutdown();
        stdPlatform_Shutdown();
        guitest::activate(0);
        vxGUIRender_waitMs = 100;
        EXPECT_EQ(chdir(cwd_), 0);
        HostTest::TearDown();
    }

    void openDisplay() { ASSERT_EQ(vxGUI_OpenDisplay(vxGUI_aBitmaps[VXGUI_BM_MAIN]->palette), 1); }

    // The sample content's texts, so that the screens show their own words,
    // and a settings store in the test's folder. The menus bind their texts
    // once a start-up: the toolkit starts again over the new strings.
    void useSampleStrings() {
        for (const dg::GobMember& m : dg::sampleArchiveMembers())
            if (m.name == "ui\\vxstrings.uni") writeFile("ui/vxstrings.uni", m.data);
        vxGUIDialog_Shutdown();
        vxGUI_Shutdown();
        vxStrings_Shutdown();
        ASSERT_EQ(vxStrings_Startup(), 1);
        ASSERT_EQ(vxGUI_Startup(), 1);
        vxGUIDialog_Startup();
        stdRegistry_SetFolder(tempDir().c_str());
        stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, "Software\\Orvane test", "1");
    }

public:
    // A menu over the main background, as the screens bind theirs.
    static tGUIMenu menuOf(tGUIElement* elements) {
        tGUIMenu m{.elements = elements,
                   .cursorColor = VXGUI_CURSOR_COLOR,
                   .frameColor = VXGUI_FRAME_COLOR,
                   .checkBitmap = VXGUI_BM_CHECK};
        vxGUI_InitMenu(&m, vxGUI_aBitmaps[VXGUI_BM_MAIN]);
        return m;
    }

protected:
    // The window handler's messages, for the menu opened with Open.
    static void send(uint32_t message, tMsgWParam w, tMsgLParam l) {
        int32_t result = 0;
        vxGUIRender_WindowHandler(nullptr, message, w, l, &result);
    }
    static void move(int x, int y) { send(WM_MOUSEMOVE, 0, guitest::at(x, y)); }
    static void press(int x, int y) { send(WM_LBUTTONDOWN, MK_LBUTTON, guitest::at(x, y)); }
    static void release(int x, int y) { send(WM_LBUTTONUP, 0, guitest::at(x, y)); }
    static void click(int x, int y) {
        move(x, y);
        press(x, y);
        release(x, y);
    }
    static void key(uint32_t vk, int scan = 0x1C) { send(WM_KEYDOWN, vk, guitest::keyData(scan)); }
    static void typeChar(char16_t c, int scan = 0x1E) { send(WM_CHAR, c, guitest::keyData(scan)); }

    // The CRC of the GUI draw buffer's pixels; on a mismatch, or always with
    // ORVANE_SAVE_PICTURES set, the picture is written as a PNG to look at.
    static uint32_t screenCrc(const std::string& name, uint32_t expected) {
        tVBuffer* b = vxGUIRender_GetDrawBuffer();
        if (!b || !b->pixels) {
            ADD_FAILURE() << name << ": nothing is drawn, no picture to compare";
            return 0;
        }
        const tVBufferFormat& f = b->format;
        uint32_t crc = 0;
        for (int y = 0; y < f.height; ++y)
            crc = testCrc32(b->pixels + (size_t)y * f.strideBytes, (size_t)f.width, crc);
        if (crc == expected && !getenv("ORVANE_SAVE_PICTURES")) return crc;
        const std::string path = testPictureDir() + "/gui-" + name + ".png";
        testWritePng8(path, b->pixels, f.width, f.height, f.strideBytes, vxGUIRender_GetPalette());
        if (crc != expected)
            ADD_FAILURE() << name << ": CRC " << std::hex << crc << ", expected " << expected
                          << "; the picture is " << path;
        return crc;
    }

    MemoryDisplay md;

private:
    char cwd_[PATH_MAX] = {};
};

// The toolkit's loop in the window layer's own loop: the body runs on the
// first idle pass (its menus' loops pump the window layer), and every
// later idle pass under it takes the next action of the script, one a
// pass; once the actions are done the passes do nothing.
class GuiLoopTest : public GuiTest {
protected:
    void SetUp() override {
        // Headless unless a test run says otherwise.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        GuiTest::SetUp();
        stdWindow_SetSingleInstance(0);
        stdWindow_SetLockFolder(tempDir().c_str());
    }
    void TearDown() override {
        stdWindow_SetGameHooks(nullptr);
        stdWindow_SetSingleInstance(1);
        stdWindow_SetLockFolder(nullptr);
        stdWindow_SetActivateHandlers(nullptr, nullptr);
        stdWindow_SetFullscreen(0, 0, 0);
        GuiTest::TearDown();
    }

public:
    using Action = std::function<void()>;

    // Runs the body under the window layer's loop; the window closes after
    // it. `shutdown` stands for the program's shutdown (on the destroy
    // message).
    static int run(std::function<void()> body, std::vector<Action> actions,
                   std::function<void()> shutdown = nullptr) {
        s_body = std::move(body);
        s_actions = std::move(actions);
        s_shutdown = std::move(shutdown);
        s_next = 0;
        s_bodyRan = false;
        static const tWindowGameHooks hooks = {
            .startup = [](const char*) { return 1; },
            .tick =
                [] {
                    if (!s_bodyRan) {
                        s_bodyRan = true;
                        s_body();
                        stdWindow_DestroyWindow();
                        return;
                    }
                    if (s_next < s_actions.size()) s_actions[s_next++]();
                },
            .shutdown =
                [] {
                    if (s_shutdown) s_shutdown();
                },
        };
        stdWindow_SetGameHooks(&hooks);
        return stdWindow_Main(nullptr, nullptr, "", SW_SHOWNORMAL, "Orvane GUI test");
    }

protected:
    // Whether the last run took every action: one never taken checked
    // nothing, its menu having ended (or never run) before it.
    static bool allTaken() { return s_next == s_actions.size(); }

    // An action that does nothing for a pass (the events pushed before it
    // are handled by then).
    static Action idle() {
        return [] {};
    }

private:
    static inline std::function<void()> s_body;
    static inline std::vector<Action> s_actions;
    static inline std::function<void()> s_shutdown;
    static inline size_t s_next = 0;
    static inline bool s_bodyRan = false;
};
