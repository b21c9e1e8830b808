// The setup screens over the toolkit's fixture: the sample content's texts
// (so the screens show their own words), a settings store in the test's
// folder, and the hub and every tab started. The display tests start the
// Display tab again over the outputs and 3-D devices each one gives.
#pragma once

#include "Engine/veskSoundMixer.h"
#include "Engine/veskWeapon.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdRegistry.h"
#include "Gui/vxGUIDisplay.h"
#include "Gui/vxGUIGameplay.h"
#include "Gui/vxGUIGeneral.h"
#include "Gui/vxGUISetup.h"
#include "Gui/vxGUISound.h"
#include "GuiFixture.h"
#include "Main/vxGame.h"
#include "Main/vxMain.h"
#include "Main/vxPlayer.h"
#include "Platform/stdSound.h"
#include "dgSample.h"
#include "guiScript.h"

class SetupTest : public GuiLoopTest {
protected:
    void SetUp() override {
        GuiLoopTest::SetUp();
        useSampleStrings();
        resetSettings();
        // The General and Gameplay tabs write this player's profile.
        veskPlayer_SetCurrentName(u"Tester");
        vxGUISetup_Startup();
        vxGUIGeneral_Startup();
        vxGUIGameplay_Startup();
        // Every menu bound over this start's bitmaps, whichever a test runs.
        vxGUISound_Startup();
        vxGUIDisplay_Startup();
    }
    void TearDown() override {
        vxGUIRender_SetAbort(0);
        vxGUIDisplay_Shutdown();
        stdRegistry_Close();
        stdRegistry_SetFolder(nullptr);
        resetSettings();
        vxPlayer_ShutdownProfile();
        GuiLoopTest::TearDown();
    }
    static void resetSettings() {
        vxMain_ResetPlayerOptions();
        veskWeapon_prefs = tWeaponPrefs{};
        vxGUISound_settings = tSoundSettings{};
        vxGame_ResetDisplaySettings();
        vxGame_bSettingsRead = 0;
        stdSound_bProviderInUse = 0;
        stdSound_bLowRate = 0;
        veskSoundMixer_numChannels = 16;
    }

    // Actions of a run.
    static Action clickAt(int x, int y) {
        return [x, y] { gui::pushClick(x, y); };
    }
    static Action press(const char* key) {
        return [key] { gui::pushKey(key); };
    }
    // The centre of a tab: 100..104 in the top row, 105..108 under it.
    static Action clickTab(int id) {
        return id < VXGUISETUP_KEYBOARD ? clickAt(80 + 120 * (id - VXGUISETUP_GENERAL), 100)
                                        : clickAt(110 + 140 * (id - VXGUISETUP_KEYBOARD), 140);
    }
    static Action clickOk() { return clickAt(540, 450); }
    static Action clickCancel() { return clickAt(100, 450); }
    // The centre of a menu's element.
    static Action clickElement(tGUIMenu* menu, int index) {
        return [menu, index] {
            const tRect& r = menu->elements[index].rect;
            gui::pushClick(r.x + r.width / 2, r.y + r.height / 2);
        };
    }

    // The CRC of the draw buffer, as the running menu drew it.
    static Action shot(const char* name, uint32_t crc) {
        return [name, crc] { screenCrc(name, crc); };
    }
};
