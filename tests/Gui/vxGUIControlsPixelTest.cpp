// Pixels of the control tabs and the control-set screen as they first
// show (the keyboard tab also while it waits for a key), with the sample
// texts in the hand-drawn glyphs, pinned by the CRCs of reviewed pictures.
#include "ControlsFixture.h"

namespace {

class vxGUIControlsPixelTest : public ControlsTest {
protected:
    // The display opens only after the base fixture is set up and closes before that is torn down,
    // as the order in TearDown mirrors this one.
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
    // Parks the pointer in the top right corner before a picture, so that the spot of the last
    // click cannot change how an element is drawn and with it the CRC.
    const Action rest = [] { gui::pushMove(639, 0); };
    // The actions form one chain, and each Escape must match something open. After the capture
    // picture the first ends the wait for a key and the second leaves the keyboard tab; the last
    // three close the set screen, the options tab and what is left of the setup.
    run([] { vxGUISetup_Show(); }, {clickTab(VXGUISETUP_CONTROLS),
                                    clickTab(VXGUISETUP_KEYBOARD),
                                    rest,
                                    shot("controls-keyboard", 0xc5d41ceb),
                                    press("Insert"),
                                    idle(),
                                    rest,
                                    shot("controls-keyboard-capture", 0x22a7f993),
                                    press("Escape"),
                                    idle(),
                                    press("Escape"),
                                    clickTab(VXGUISETUP_MOUSE),
                                    rest,
                                    shot("controls-mouse", 0x663d71c4),
                                    press("Escape"),
                                    clickTab(VXGUISETUP_JOYSTICK),
                                    rest,
                                    shot("controls-joystick-none", 0x61b703e2),
                                    press("Escape"),
                                    clickTab(VXGUISETUP_CONTROLOPTIONS),
                                    rest,
                                    shot("controls-options", 0xbe93970f),
                                    clickAt(480, 195),
                                    rest,
                                    shot("controls-save-set", 0xa1c86b7d),
                                    press("Escape"),
                                    press("Escape"),
                                    press("Escape")});
    // The outermost screen ends last, and an Escape gives it -1.
    EXPECT_EQ(guitest::g_results.back(), -1);
}

} // namespace
