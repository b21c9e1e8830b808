// The setup hub and its General, Gameplay and Sound tabs, run in the window
// layer's own loop with a player's clicks and keys, and the stored sound
// values.
#include <cmath>
#include <cstring>

#include "Gameplay/veskPlayer.h"
#include "Gui/vxGUIDisplay.h"
#include "Main/vxPlayer.h"
#include "SetupFixture.h"

namespace {

class vxGUISetupTest : public SetupTest {};

TEST_F(vxGUISetupTest, TheHubRunsEachChosenTabAndTheControlsRowAndLeavesOnItsButton) {
    vxGUISound_Startup();
    run([] { vxGUISetup_Show(); },
        {clickTab(VXGUISETUP_GENERAL), press("Escape"),
         // Controls: a control tab runs its screen and then the sub-hub
         // again, a top tab runs its screen and then the hub again.
         clickTab(VXGUISETUP_CONTROLS), clickTab(VXGUISETUP_KEYBOARD), clickCancel(),
         clickTab(VXGUISETUP_MOUSE), clickCancel(), clickTab(VXGUISETUP_CONTROLOPTIONS),
         clickCancel(), clickTab(VXGUISETUP_SOUND), clickCancel(), clickTab(VXGUISETUP_GAMEPLAY),
         clickOk(), press("Return")});
    const std::vector<int> expected = {VXGUISETUP_GENERAL,
                                       -1,
                                       VXGUISETUP_CONTROLS,
                                       VXGUISETUP_KEYBOARD,
                                       -1,
                                       VXGUISETUP_MOUSE,
                                       -1,
                                       VXGUISETUP_CONTROLOPTIONS,
                                       -1,
                                       VXGUISETUP_SOUND,
                                       -1,
                                       VXGUISETUP_GAMEPLAY,
                                       1,
                                       -1};
    EXPECT_EQ(guitest::g_results, expected);
}

TEST_F(vxGUISetupTest, OkOnTheControlsSubHubLeavesSetupAtOnce) {
    run([] { vxGUISetup_Show(); }, {clickTab(VXGUISETUP_CONTROLS), press("Return")});
    EXPECT_EQ(guitest::g_results, (std::vector<int>{VXGUISETUP_CONTROLS, -1}));
}

TEST_F(vxGUISetupTest, ATabScreensTabRowIsDrawnButCannotBeClicked) {
    vxMain_playerOptions.fullSubtitles = 0;
    tGUIMenu* general = vxGUIGeneral_GetMenu();
    std::vector<int> answers;
    run([&] { answers.push_back(vxGUIGeneral_Show()); },
        {clickTab(VXGUISETUP_GAMEPLAY), clickTab(VXGUISETUP_CONTROLS), clickTab(VXGUISETUP_GENERAL),
         idle(), [general] {
             // Its own tab is a text in the second font of the row.
             const tGUIElement& own = general->elements[2];
             EXPECT_EQ(own.type, GUI_ELEMENT_TEXT);
             EXPECT_EQ(own.font, VXGUI_FONT_MEDIUM + 1);
             for (int i = 3; i <= 6; ++i) EXPECT_EQ(general->elements[i].disabled, 1);
             gui::pushKey("Escape");
         }});
    EXPECT_EQ(guitest::g_results, std::vector<int>{-1});
    EXPECT_EQ(answers, std::vector<int>{-1});
}

TEST_F(vxGUISetupTest, GeneralStoresItsThreeOptionsOnOkOnly) {
    tGUIMenu* menu = vxGUIGeneral_GetMenu();
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        vxMain_playerOptions.fullSubtitles = 1;
        vxMain_playerOptions.rotateOverlayMap = 0;
        vxMain_playerOptions.disableCutscenes = 7; // any true value shows checked
        int answer = 0;
        run([&] { answer = vxGUIGeneral_Show(); },
            {clickElement(menu, VXGUISETUP_HEADER), clickElement(menu, VXGUISETUP_HEADER + 1),
             clickElement(menu, VXGUISETUP_HEADER + 2), ok ? clickOk() : press("Escape")});
        EXPECT_EQ(answer, ok ? 1 : -1);
        const tPlayerOptions& o = vxMain_playerOptions;
        EXPECT_EQ(o.fullSubtitles, ok ? 0 : 1);
        EXPECT_EQ(o.rotateOverlayMap, ok ? 1 : 0);
        EXPECT_EQ(o.disableCutscenes, ok ? 0 : 7);
    }
    // OK wrote the current player's profile: read back, it gives the options.
    vxMain_playerOptions = tPlayerOptions{};
    ASSERT_EQ(vxPlayer_LoadProfile(u"Tester"), 1);
    EXPECT_EQ(vxMain_playerOptions.fullSubtitles, 0);
    EXPECT_EQ(vxMain_playerOptions.rotateOverlayMap, 1);
    EXPECT_EQ(vxMain_playerOptions.disableCutscenes, 0);
}

TEST_F(vxGUISetupTest, GameplayRebuildsEachPreferenceWordFromItsBoxesAlone) {
    tWeaponPrefs& p = veskWeapon_prefs;
    // Bits the screen does not show, beside shown ones.
    p = {.autoPickup = 0xF0 | 0x2,
         .autoSwitch = 0x100 | 0x1,
         .autoReload = 0x2,
         .multiAutoPickup = 0x9,
         .multiAutoSwitch = 0,
         .multiAutoReload = 0x40,
         .autoAim = 0x3};
    vxMain_playerOptions.crosshair = 0;
    vxMain_playerOptions.saberCam = 1;
    tGUIMenu* menu = vxGUIGameplay_GetMenu();
    // Positions after the header: auto-aim, crosshair, saber camera, two
    // headings, eight labels, then the single player and multiplayer boxes.
    const int single = VXGUISETUP_HEADER + 13, multi = single + 8;
    int answer = 0;
    run([&] { answer = vxGUIGameplay_Show(); },
        {
            clickElement(menu, VXGUISETUP_HEADER + 1), // crosshair on
            clickElement(menu, VXGUISETUP_HEADER + 2), // saber camera off
            clickElement(menu, single + 3),            // keep the saber when picking up
            clickElement(menu, single + 4),            // switching off
            clickElement(menu, multi + 7),             // keep the saber when reloading
            clickElement(menu, multi + 0),             // multiplayer pickup off
            clickOk(),
        });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(p.autoPickup, 0x2 | 0x8);
    EXPECT_EQ(p.autoSwitch, 0);
    EXPECT_EQ(p.autoReload, 0x2);
    EXPECT_EQ(p.multiAutoPickup, 0x8);
    EXPECT_EQ(p.multiAutoSwitch, 0);
    EXPECT_EQ(p.multiAutoReload, 0x2);
    EXPECT_EQ(p.autoAim, 1);
    EXPECT_EQ(vxMain_playerOptions.crosshair, 1);
    EXPECT_EQ(vxMain_playerOptions.saberCam, 0);
    // The profile written holds the words as rebuilt.
    const tWeaponPrefs written = p;
    p = tWeaponPrefs{};
    ASSERT_EQ(vxPlayer_LoadProfile(u"Tester"), 1);
    EXPECT_EQ(memcmp(&p, &written, sizeof p), 0);
    EXPECT_EQ(vxMain_playerOptions.crosshair, 1);
}

TEST_F(vxGUISetupTest, StoredSoundValuesAreHeldToTheirRanges) {
    const float nan = std::nanf("");
    const struct {
        float music, sfx;
        int32_t channels;
        float wantMusic, wantSfx;
        int32_t wantChannels;
    } cases[] = {
        {0.25f, 0.5f, 12, 0.25f, 0.5f, 12},
        {nan, nan, 16, 1.0f, 0.8f, 16},
        {-1.0f, 2.0f, 7, 0.0f, 1.0f, 8},
        {1.5f, -0.5f, 25, 1.0f, 0.0f, 24},
        {INFINITY, -INFINITY, INT32_MIN, 1.0f, 0.0f, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.music << " " << c.sfx << " " << c.channels);
        vxGUISound_settings = tSoundSettings{};
        stdRegistry_WriteFloat("musicVolume", c.music);
        stdRegistry_WriteFloat("sfxVolume", c.sfx);
        stdRegistry_WriteInt("numChannels", c.channels);
        vxGUISound_Startup();
        EXPECT_EQ(vxGUISound_settings.musicVolume, c.wantMusic);
        EXPECT_EQ(vxGUISound_settings.sfxVolume, c.wantSfx);
        EXPECT_EQ(vxGUISound_settings.numChannels, c.wantChannels);
        // Applied: the effects as the master volume, the voices to the mixer.
        EXPECT_EQ(stdSound_masterVolume, c.wantSfx);
        EXPECT_EQ(veskSoundMixer_numChannels, c.wantChannels);
    }
}

TEST_F(vxGUISetupTest, TheLowRateAndThreeDValuesAreReadAndKeptAndTheVolumesWrittenBack) {
    stdRegistry_WriteBool("bLowRes", 1);
    stdRegistry_WriteBool("b3DSound", 1);
    vxGUISound_Startup();
    EXPECT_EQ(stdSound_bLowRate, 1);
    EXPECT_EQ(vxGUISound_settings.b3DSound, 1);
    EXPECT_EQ(stdSound_b3DSound, 0); // no provider to use it
    vxGUISound_settings.musicVolume = 0.5f;
    vxGUISound_settings.sfxVolume = 0.25f;
    vxGUISound_settings.numChannels = 20;
    vxGUISound_Shutdown();
    EXPECT_EQ(stdRegistry_ReadFloat("musicVolume", -1), 0.5f);
    EXPECT_EQ(stdRegistry_ReadFloat("sfxVolume", -1), 0.25f);
    EXPECT_EQ(stdRegistry_ReadInt("numChannels", -1), 20);
    EXPECT_EQ(stdRegistry_ReadBool("b3DSound", -1), 1);
}

// The sliders set as a hand would leave them, then OK or Cancel.
TEST_F(vxGUISetupTest, TheSoundTabStoresItsSlidersOnOkOnly) {
    vxGUISound_Startup();
    tGUIMenu* menu = vxGUISound_GetMenu();
    const int music = VXGUISETUP_HEADER + 3, sfx = VXGUISETUP_HEADER + 7,
              channels = VXGUISETUP_HEADER + 11;
    const struct {
        int music, sfx, channels;
        bool ok;
        float wantMusic, wantSfx;
        int wantChannels;
    } cases[] = {
        {0, 100, 0, true, 0.0f, 1.0f, 8},
        {50, 30, 16, true, 0.5f, 0.3f, 24},
        {10, 10, 3, false, 0.5f, 0.3f, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.music << " " << c.sfx << " " << c.channels);
        int answer = 0;
        run([&] { answer = vxGUISound_Show(); }, {[&] {
                // The 3-D box stays hidden: no provider.
                EXPECT_EQ(menu->elements[VXGUISETUP_HEADER].visible, 0);
                menu->elements[music].value = c.music;
                menu->elements[sfx].value = c.sfx;
                menu->elements[channels].value = c.channels;
                gui::pushKey(c.ok ? "Return" : "Escape");
            }});
        EXPECT_EQ(answer, c.ok ? 1 : -1);
        EXPECT_FLOAT_EQ(vxGUISound_settings.musicVolume, c.wantMusic);
        EXPECT_FLOAT_EQ(vxGUISound_settings.sfxVolume, c.wantSfx);
        EXPECT_EQ(vxGUISound_settings.numChannels, c.wantChannels);
        EXPECT_FLOAT_EQ(stdSound_masterVolume, c.wantSfx);
    }
    // The sliders show what is stored, truncated.
    vxGUISound_settings.musicVolume = 0.339f;
    run([] { vxGUISound_Show(); }, {[menu] {
            EXPECT_EQ(menu->elements[VXGUISETUP_HEADER + 3].value, 33);
            EXPECT_EQ(menu->elements[VXGUISETUP_HEADER + 11].value, 16);
            gui::pushKey("Escape");
        }});
}

TEST_F(vxGUISetupTest, WithAProviderTheThreeDBoxWarnsAndWritesOnlyWhenItChanges) {
    stdSound_bProviderInUse = 1;
    vxGUISound_Startup();
    tGUIMenu* menu = vxGUISound_GetMenu();
    // On and off again in one visit: no message, nothing written.
    run([] { vxGUISound_Show(); },
        {clickElement(menu, VXGUISETUP_HEADER), clickElement(menu, VXGUISETUP_HEADER), clickOk()});
    EXPECT_EQ(guitest::g_results, std::vector<int>{1});
    EXPECT_EQ(stdRegistry_ReadBool("b3DSound", -1), -1);
    // On: the message, then the value in effect and written.
    guitest::g_results.clear();
    run([] { vxGUISound_Show(); },
        {clickElement(menu, VXGUISETUP_HEADER), clickOk(), press("Return")});
    EXPECT_EQ(guitest::g_results, (std::vector<int>{1, 1}));
    EXPECT_EQ(vxGUISound_settings.b3DSound, 1);
    EXPECT_EQ(stdRegistry_ReadBool("b3DSound", -1), 1);
}

TEST_F(vxGUISetupTest, AModeChangeUnderATabLeavesSetupAltogether) {
    run([] { vxGUISetup_Show(); }, {clickTab(VXGUISETUP_SOUND), [] { vxGUIRender_SetAbort(1); }});
    EXPECT_EQ(guitest::g_results, (std::vector<int>{VXGUISETUP_SOUND, -1, -1}));
}

TEST_F(vxGUISetupTest, AModeChangeEndsATabAsCancel) {
    vxGUISound_Startup();
    tGUIMenu* menu = vxGUISound_GetMenu();
    int answer = 0;
    run([&] { answer = vxGUISound_Show(); }, {[menu] {
            menu->elements[VXGUISETUP_HEADER + 3].value = 5;
            vxGUIRender_SetAbort(1);
        }});
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(vxGUISound_settings.musicVolume, 1.0f);
}

// The toolkit started again frees the pictures the hub was bound to: the
// hub shown then (as the main menu shows it, with or without Setup started
// again) is bound to the new ones, and Setup's shutdown gives them back.
TEST_F(vxGUISetupTest, TheHubShownAfterTheToolkitStartsAgainHoldsItsNewPictures) {
    constexpr int kBmSetup = 3;
    for (bool setupStarted : {false, true}) {
        SCOPED_TRACE(setupStarted);
        useSampleStrings();
        if (setupStarted) vxGUISetup_Startup();
        run([] { vxGUISetup_Show(); }, {press("Escape")});
        EXPECT_TRUE(allTaken());
        const tGUIMenu* hub = vxGUISetup_GetMenu();
        EXPECT_EQ(hub->palette, vxGUI_aBitmaps[kBmSetup]->palette);
        EXPECT_EQ(hub->background, vxGUI_aBitmaps[kBmSetup]->frames[0]);
        EXPECT_TRUE(vxGUI_IsBound(hub));
        EXPECT_TRUE(vxGUI_IsBound(vxGUISetup_GetControlsMenu()));
    }
    vxGUISetup_Shutdown();
    EXPECT_EQ(vxGUISetup_GetMenu()->palette, nullptr);
    EXPECT_EQ(vxGUISetup_GetMenu()->background, nullptr);
    EXPECT_FALSE(vxGUI_IsBound(vxGUISetup_GetMenu()));
}

} // namespace

namespace {

TEST_F(vxGUISetupTest, TheSampleStringsHoldEveryTextOfTheSetupScreens) {
    std::vector<const char*> keys = {
        // Rows and messages the screens fill in as they run.
        "GUISOUND_WARNING",       "GUISOUND_MUSTRESTART", "GUI_GEOMETRY_VERTEX",
        "GUI_GEOMETRY_WIREFRAME", "GUI_GEOMETRY_SOLID",   "GUI_GEOMETRY_TEXTURE",
        "GUI_TEXTURE_AFFINE",     "GUI_TEXTURE_PERSPECT", "GUI_LIGHTING_FULL",
        "GUI_LIGHTING_NONE",      "GUI_LIGHTING_DIFFUSE", "GUI_LIGHTING_GOURAUD"};
    for (tGUIMenu* menu : {vxGUISetup_GetMenu(), vxGUISetup_GetControlsMenu(),
                           vxGUIGeneral_GetMenu(), vxGUIGameplay_GetMenu(), vxGUISound_GetMenu(),
                           vxGUIDisplay_GetMenu(), vxGUIDisplay_GetAdvancedMenu()})
        for (const tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e)
            for (const char* key : {e->key, e->hintKey})
                if (key) keys.push_back(key);
    for (const char* key : keys) EXPECT_NE(vxStrings_Find(key), nullptr) << key;
}

} // namespace
