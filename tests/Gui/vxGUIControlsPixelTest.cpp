// Pixels of the control tabs and the control-set screen as they first
// show (the keyboard tab also while it waits for a key), with the sample
// texts in the hand-drawn glyphs, pinned by the CRCs of reviewed pictures.
#include "ControlsFixture.h"

namespace {

class vxGUIControlsPixelTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        openDisplay();
    }
    void TearDown() override {
        vxGUI_CloseDisplay();
        ControlsTest::TearDown();
    }
};

TEST_F(vxGUIControlsPixelTest, EveryControlScreenAsItFirstShows) {
    const Action rest = [] { gui::pushMove(639, 0); };
    run([] { vxGUISetup_Show(); }, {clickTab(VXGUISETUP_CONTROLS),
                                    clickTab(VXGUISETUP_KEYBOARD),
                                    rest,
                                    shot("controls-keyboard", 0x7e33b500),
                                    press("Insert"),
                                    idle(),
                                    rest,
                                    shot("controls-keyboard-capture", 0x99405078),
                                    press("Escape"),
                                    idle(),
                                    press("Escape"),
                                    clickTab(VXGUISETUP_MOUSE),
                                    rest,
                                    shot("controls-mouse", 0xdddad82f),
                                    press("Escape"),
                                    clickTab(VXGUISETUP_JOYSTICK),
                                    rest,
                                    shot("controls-joystick-none", 0xda50aa09),
                                    press("Escape"),
                                    clickTab(VXGUISETUP_CONTROLOPTIONS),
                                    rest,
                                    shot("controls-options", 0x05743ee4),
                                    clickAt(480, 195),
                                    rest,
                                    shot("controls-save-set", 0xa1c86b7d),
                                    press("Escape"),
                                    press("Escape"),
                                    press("Escape")});
    EXPECT_EQ(guitest::g_results.back(), -1);
}

} // namespace
