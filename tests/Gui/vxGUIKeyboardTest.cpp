// The keyboard tab: its grouped list, a key captured from the input devices
// (keys pushed on SDL's queue) onto the chosen row, the question when the
// key is taken, removal, and Cancel putting back what the tab opened with.
#include "ControlsFixture.h"
#include "Gui/vxGUIDialog.h"

namespace {

constexpr int kList = VXGUISETUP_CONTROLS_HEADER + 1;

class vxGUIKeyboardTest : public ControlsTest {
protected:
    static tGUIElement& list() { return vxGUIKeyboard_GetMenu()->elements[kList]; }
    // Chooses the first row beginning with the text, as a click on it
    // would.
    static Action choose(const std::string& prefix) {
        return [prefix] {
            const int row = rowOf(list(), prefix);
            ASSERT_GE(row, 0) << prefix;
            list().value = row;
            vxGUIRender_ActivateElement(&list(), vxGUIKeyboard_GetMenu(), list().rect.x + 1,
                                        list().rect.y + 3, 0);
        };
    }
    static Action expectRemoveShown(bool shown) {
        return [shown] {
            EXPECT_EQ(vxGUIKeyboard_GetMenu()->elements[kList + 2].visible, shown ? 1 : 0);
        };
    }
    static Action expectCapturing(bool capturing) {
        return [capturing] { EXPECT_EQ(vxGUIKeyboard_IsCapturing(), capturing ? 1 : 0); };
    }
};

TEST_F(vxGUIKeyboardTest, KeysStandUnderOneLabelPerFunctionAndDirection) {
    // A plain key bound after the reversed ones joins the plain group.
    ASSERT_NE(veskControl_BindKey(CONTROL_FORWARD, DIK_I, 0), nullptr);
    std::vector<std::string> shown;
    run([] { vxGUIKeyboard_Show(); }, {[&] { shown = rows(list()); }, press("Escape")});
    const int first = (int)(std::find(shown.begin(), shown.end(), "Forward\tUp") - shown.begin());
    ASSERT_LT(first + 7, (int)shown.size());
    const std::vector<std::string> forward(shown.begin() + first, shown.begin() + first + 7);
    EXPECT_EQ(forward, (std::vector<std::string>{"Forward\tUp", "\tW", "\tPad 8", "\tI",
                                                 "Forward back\tDown", "\tS", "\tPad 2"}));
    // No axis rows; a function without keys shows one placeholder row; hot
    // keys no bin has taken are not listed.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Camera\t--"), 1);
    for (const std::string& r : shown) {
        EXPECT_EQ(r.find("axis"), std::string::npos) << r;
        EXPECT_EQ(r.rfind("Hot key", 0), std::string::npos) << r;
    }
}

TEST_F(vxGUIKeyboardTest, ACapturedKeyBindsOnThePlaceholderRowWhileButtonsAndEscapeBindNothing) {
    int answer = 0;
    run([&] { answer = vxGUIKeyboard_Show(); },
        {choose("Camera\t"), press("Insert"), idle(), expectCapturing(true),
         // Escape ends the capture without a binding.
         press("Escape"), idle(), expectCapturing(false), press("Insert"), idle(),
         // A mouse button (on the empty right edge) is not a key.
         clickAt(636, 330), idle(), expectCapturing(true), press("K"), idle(),
         expectCapturing(false), [] { EXPECT_GE(rowOf(list(), "Camera\tK"), 0); }, clickOk()});
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(bindingsOf(CONTROL_CAMERAMODE),
              (std::vector<std::pair<uint32_t, uint32_t>>{{DIK_K, BINDING_KEY}}));
}

TEST_F(vxGUIKeyboardTest, ABoundKeyAsksFirstAndNoKeepsTheCaptureGoing) {
    std::string question;
    run([] { vxGUIKeyboard_Show(); },
        {choose("Camera\t"), press("Insert"), idle(), press("W"), idle(),
         [&] {
             question = narrow(vxGUIDialog_GetQuestionMenu()->elements[1].text);
             gui::pushKey("Escape");
         },
         idle(), expectCapturing(true), [] { EXPECT_TRUE(hasKey(CONTROL_FORWARD, DIK_W)); },
         press("W"), idle(), press("Return"), idle(), expectCapturing(false), clickOk()});
    EXPECT_EQ(question, "The key is bound to Forward. Move it here?");
    EXPECT_FALSE(hasKey(CONTROL_FORWARD, DIK_W));
    EXPECT_TRUE(hasKey(CONTROL_CAMERAMODE, DIK_W));
}

TEST_F(vxGUIKeyboardTest, RemoveTakesAKeyOffAndCancelPutsEveryChangeBack) {
    const auto before = allBindings();
    int answer = 0;
    run([&] { answer = vxGUIKeyboard_Show(); },
        {choose("\tW"), expectRemoveShown(true), press("Delete"), idle(),
         [] { EXPECT_FALSE(hasKey(CONTROL_FORWARD, DIK_W)); },
         // A placeholder row has nothing to remove: no button, and its hot
         // key does nothing.
         choose("Camera\t"), expectRemoveShown(false), press("Delete"), idle(),
         [] { EXPECT_TRUE(bindingsOf(CONTROL_CAMERAMODE).empty()); }, choose("Jump\t"),
         press("Insert"), idle(), press("J"), idle(), clickCancel()});
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(allBindings(), before);
}

} // namespace
