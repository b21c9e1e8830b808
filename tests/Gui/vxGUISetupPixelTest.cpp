// Pixels of every setup screen as it first shows, with the sample texts in
// the hand-drawn glyphs, pinned by the CRCs of reviewed pictures.
#include "Gui/vxGUIDisplay.h"
#include "SetupFixture.h"

namespace {

// Walks through the setup screens in a single run of the hub, using a list of scripted actions
// that are taken in order. Each picture is taken after the tab is opened and the mouse is moved
// away, so no hover highlight enters the CRC. The sound and display modules must be started and
// the display opened before the walk.
class vxGUISetupPixelTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        vxMain_options.bDisplayConfig = 1;
        vxGUISound_Startup();
        vxGUIDisplay_Startup();
        openDisplay();
    }
    void TearDown() override {
        vxGUI_CloseDisplay();
        vxGUIDisplay_Shutdown();
        // Puts every main option back to its default, so the display flag set in SetUp does not
        // reach later tests.
        vxMain_options = tMainOptions{};
        SetupTest::TearDown();
    }
};

TEST_F(vxGUISetupPixelTest, EveryScreenAsItFirstShows) {
    // Hovering nothing: the mouse rests in a corner no element covers.
    const Action rest = [] { gui::pushMove(639, 0); };
    // General is clicked on the Controls sub-hub, and Escape from it leads back to the hub, where
    // the next tabs are clicked. The click at 320, 450 opens the advanced screen from Display, so
    // three Escapes are needed at the end: for advanced, for Display and for the hub.
    run([] { vxGUISetup_Show(); }, {rest,
                                    shot("setup-hub", 0x4e661c92),
                                    clickTab(VXGUISETUP_CONTROLS),
                                    rest,
                                    shot("setup-controls", 0x7fa9e7dd),
                                    clickTab(VXGUISETUP_GENERAL),
                                    rest,
                                    shot("setup-general", 0xd9fb25f2),
                                    press("Escape"),
                                    clickTab(VXGUISETUP_GAMEPLAY),
                                    rest,
                                    shot("setup-gameplay", 0x1ecd64e3),
                                    press("Escape"),
                                    clickTab(VXGUISETUP_SOUND),
                                    rest,
                                    shot("setup-sound", 0x9ee3759d),
                                    press("Escape"),
                                    clickTab(VXGUISETUP_DISPLAY),
                                    rest,
                                    shot("setup-display", 0xc47a9093),
                                    clickAt(320, 450),
                                    rest,
                                    shot("setup-advanced", 0x12cc4cc3),
                                    press("Escape"),
                                    press("Escape"),
                                    press("Escape")});
    // The last result is the hub's own, left by Escape.
    EXPECT_EQ(guitest::g_results.back(), -1);
}

} // namespace
