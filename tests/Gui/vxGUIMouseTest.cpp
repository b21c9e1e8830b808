// The mouse and joystick tabs: the sensitivity scale and its slider, a
// scale written back only when the player changed it, refused typed
// scales, binding axes and buttons, Cancel, and the joystick tab with no
// joystick and with SDL's virtual one.
#include <SDL.h>

#include <cmath>

#include "ControlsFixture.h"

namespace {

// Scripts the mouse and joystick binding menus through run, which takes a call that shows a menu
// and the actions to play on it, then reads the results straight from the binding table in
// veskControl_aFuncs. An edit goes through the menu's controls: an action chooses an input's row,
// others change its slider, function or flags, and a change of row, OK or Cancel decides what
// becomes of it. The joystick fixture adds a virtual device on top of the mouse fixture and
// restarts the controls so that they find it.
class vxGUIMouseTest : public ControlsTest {
protected:
    static tGUIMenu* mouse() { return vxGUIMouse_GetMenu(); }
    static tGUIMenu* joystick() { return vxGUIJoystick_GetMenu(); }
    // Returns a pointer into the table itself, so a test can set a scale through it, or null when
    // the function has no such axis. The input number alone is not enough: the binding must also
    // carry BINDING_AXIS. Look the binding up again after a menu has edited the table.
    static tControlBinding* axisBinding(int function, uint32_t axis) {
        tControlFunc& f = veskControl_aFuncs[function];
        for (uint32_t i = 0; i < f.count; ++i)
            if (f.bindings[i].input == axis && (f.bindings[i].flags & BINDING_AXIS))
                return &f.bindings[i];
        return nullptr;
    }
    // The value is captured now but written only when the action runs. It goes directly into the
    // element and no click handler is called, so the screen has to notice the move by reading the
    // slider.
    static Action setSlider(tGUIMenu* menu, int value) {
        return [menu, value] { menu->elements[VXGUIBIND_SLIDER].value = value; };
    }
};

TEST_F(vxGUIMouseTest, SensitivityMapsScalesToTheSliderAndRefusesBadTypedScales) {
    // The scale has two straight halves: 0.25 to 1 covers positions 0 to 50, and 1 to 4 covers 50
    // to 100. So 0.4 gives 0.15 / 0.75 * 50 = 10, and 2.0 gives 50 + 1 / 3 * 50 = 66.67, cut to 66
    // or rounded to 67. Zero and NaN land where 1.0 does, and 9.0 is held at 100.
    const struct {
        float scale;
        int cut, rounded;
    } toSlider[] = {// The scale 1.0 and 4.0 come out just under 50 and 100: cut, they
                    // show one less.
                    {0.25f, 0, 0}, {1.0f, 49, 50}, {4.0f, 99, 100},  {2.0f, 66, 67},
                    {0.4f, 9, 10}, {0.0f, 49, 50}, {9.0f, 100, 100}, {NAN, 49, 50}};
    for (const auto& c : toSlider) {
        EXPECT_EQ(vxGUIMouse_ScaleToSlider(c.scale, 0), c.cut) << c.scale;
        EXPECT_EQ(vxGUIMouse_ScaleToSlider(c.scale, 1), c.rounded) << c.scale;
    }
    // The way back at both ends and at the joint of the two halves.
    EXPECT_FLOAT_EQ(vxGUIMouse_SliderToScale(0), 0.25f);
    EXPECT_FLOAT_EQ(vxGUIMouse_SliderToScale(50), 1.0f);
    EXPECT_FLOAT_EQ(vxGUIMouse_SliderToScale(100), 4.0f);
    const struct {
        const char16_t* text;
        int ok;
        float scale;
    } typed[] = {{u"2.5", 1, 2.5f}, {u"0.3 ", 1, 0.3f}, {u"nan", 0, 0},  {u"-1", 0, 0},
                 {u"0", 0, 0},      {u"inf", 0, 0},     {u"1e40", 0, 0}, {u"abc", 0, 0},
                 {u"", 0, 0},       {u"2x", 0, 0}};
    for (const auto& c : typed) {
        // A value no text in the table yields, so a refused text is seen to leave the caller's
        // scale untouched. A trailing space is accepted but a trailing letter is not, and 1e40 is
        // refused because it does not fit a float.
        float scale = -7.0f;
        EXPECT_EQ(vxGUIMouse_ReadScale(c.text, &scale), c.ok) << narrow(c.text);
        EXPECT_EQ(scale, c.ok ? c.scale : -7.0f) << narrow(c.text);
    }
}

TEST_F(vxGUIMouseTest, VisitsThatLeaveTheSliderAloneKeepEveryScale) {
    // No whole slider position gives 2.0 back: 66 stands for 1.96 and 67 for 2.02. A visit that
    // wrote the slider's position would therefore change the scale.
    axisBinding(CONTROL_PITCH, STDINPUT_AXIS_MOUSE_Y)->scale = 2.0f;
    // Each visit chooses both rows and presses OK, the moments at which a scale could be written,
    // and ten visits would add up even a small drift.
    for (int visit = 0; visit < 10; ++visit) {
        run([] { vxGUIMouse_Show(); },
            {chooseRow(mouse(), VXGUIBIND_INPUTS, "Mouse Y"),
             chooseRow(mouse(), VXGUIBIND_INPUTS, "Mouse X"), clickOk()});
    }
    // Compared exactly, not nearly, so that even a rounding error from a trip through the slider
    // fails.
    EXPECT_EQ(axisBinding(CONTROL_TURN, STDINPUT_AXIS_MOUSE_X)->scale, 0.4f);
    EXPECT_EQ(axisBinding(CONTROL_PITCH, STDINPUT_AXIS_MOUSE_Y)->scale, 2.0f);
    // A slider the player moves is written.
    run([] { vxGUIMouse_Show(); },
        {chooseRow(mouse(), VXGUIBIND_INPUTS, "Mouse X"), setSlider(mouse(), 100),
         chooseRow(mouse(), VXGUIBIND_INPUTS, "Mouse Y"), clickOk()});
    EXPECT_FLOAT_EQ(axisBinding(CONTROL_TURN, STDINPUT_AXIS_MOUSE_X)->scale, 4.0f);
}

TEST_F(vxGUIMouseTest, AnAxisMovedFromARelativeFunctionStaysRelativeAndANewOneIsNot) {
    int answer = 0;
    // The first OK closes only the choice of function, since the script goes on in the same menu;
    // the last one ends the screen with 1. Mouse Y is removed before it is added, so its new
    // binding cannot inherit anything from the old one.
    run([&] { answer = vxGUIMouse_Show(); },
        {chooseRow(mouse(), VXGUIBIND_INPUTS, "Mouse X", 1),
         chooseRow(mouse(), VXGUIBIND_AXIS_FUNCTIONS, "Step"), clickOk(),
         chooseRow(mouse(), VXGUIBIND_INPUTS, "Mouse Y"), clickElement(mouse(), VXGUIBIND_REMOVE),
         clickElement(mouse(), VXGUIBIND_ADD),
         chooseRow(mouse(), VXGUIBIND_AXIS_FUNCTIONS, "Look", 1),
         [] { EXPECT_EQ(rowOf(mouse()->elements[VXGUIBIND_INPUTS], "Mouse Y axis\tLook"), 1); },
         // A button takes a key function, here the reversed row of one.
         chooseRow(mouse(), VXGUIBIND_INPUTS, "Mouse button 4", 1),
         chooseRow(mouse(), VXGUIBIND_KEY_FUNCTIONS, "Turn right"), clickOk(), clickOk()});
    EXPECT_EQ(answer, 1);
    // The axis is moved, not copied: it must be gone from its old function.
    EXPECT_EQ(axisBinding(CONTROL_TURN, STDINPUT_AXIS_MOUSE_X), nullptr);
    const tControlBinding* slide = axisBinding(CONTROL_SLIDE, STDINPUT_AXIS_MOUSE_X);
    ASSERT_NE(slide, nullptr);
    // The mask keeps other flags, BINDING_AXIS among them, out of the comparison. Both flags and
    // the scale below travel with the axis to its new function.
    EXPECT_EQ(slide->flags & (BINDING_RELATIVE | BINDING_REVERSED),
              (uint32_t)(BINDING_RELATIVE | BINDING_REVERSED));
    EXPECT_EQ(slide->scale, 0.4f);
    const tControlBinding* pitch = axisBinding(CONTROL_PITCH, STDINPUT_AXIS_MOUSE_Y);
    ASSERT_NE(pitch, nullptr);
    // The fresh binding starts without the relative flag and with the scale 1.0, whatever the
    // removed one held.
    EXPECT_EQ(pitch->flags & BINDING_RELATIVE, 0u);
    EXPECT_EQ(pitch->scale, 1.0f);
    // Buttons count from one, so button 4 is the first button's code plus 3. Turning right is no
    // function of its own but CONTROL_TURN with the reversed flag, and the new binding is the last
    // in the list.
    EXPECT_EQ(bindingsOf(CONTROL_TURN).back(),
              (std::pair<uint32_t, uint32_t>{STDINPUT_KEY_MOUSE_BUTTON1 + 3,
                                             BINDING_KEY | BINDING_REVERSED}));
}

TEST_F(vxGUIMouseTest, CancelPutsBackEveryEdit) {
    // Taken before the screen opens, so that it holds the state Cancel has to restore.
    const auto before = allBindings();
    int answer = 0;
    // The slider move to 90, a scale of 3.4, is followed by a change of row, so Cancel must undo
    // more than an edit still pending on the chosen row.
    run([&] { answer = vxGUIMouse_Show(); },
        {chooseRow(mouse(), VXGUIBIND_INPUTS, "Mouse X"), setSlider(mouse(), 90),
         clickElement(mouse(), VXGUIBIND_REVERSE), chooseRow(mouse(), VXGUIBIND_INPUTS, "Mouse Y"),
         clickElement(mouse(), VXGUIBIND_REMOVE), clickCancel()});
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(allBindings(), before);
    EXPECT_EQ(axisBinding(CONTROL_TURN, STDINPUT_AXIS_MOUSE_X)->scale, 0.4f);
}

TEST_F(vxGUIMouseTest, WithoutAJoystickTheTabShowsOnlyItsNotice) {
    std::vector<int> shown;
    std::string notice;
    // The scan begins at VXGUIBIND_INPUTS, so elements ahead of it are not judged. Indices are
    // collected in rising order, which is the order the expected list relies on.
    run([] { vxGUIJoystick_Show(); }, {[&] {
                                           tGUIElement* e = joystick()->elements;
                                           for (int i = VXGUIBIND_INPUTS;
                                                e[i].type != GUI_ELEMENT_END; ++i)
                                               if (e[i].visible) shown.push_back(i);
                                           notice = narrow(e[VXGUIBIND_COMMON_END + 3].text);
                                       },
                                       clickOk()});
    EXPECT_EQ(shown, (std::vector<int>{VXGUIBIND_OK, VXGUIBIND_CANCEL, VXGUIBIND_COMMON_END + 3}));
    EXPECT_EQ(notice, "No joystick is attached.");
}

// SDL's virtual joystick: two axes, eight buttons and a hat.
class vxGUIJoystickTest : public vxGUIMouseTest {
protected:
    // The base fixture has already started the controls, so they are shut down and started again
    // once the device is attached; the start is what fills in stdInput_state.joysticks.
    void SetUp() override {
        vxGUIMouseTest::SetUp();
        veskControl_Shutdown();
        // SDL counts the initialisations of a subsystem, so this one is paired with the quit in
        // TearDown.
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 1);
        ASSERT_GE(device_, 0) << SDL_GetError();
        ASSERT_EQ(veskControl_Startup(), 1);
        // Done after the restart and before the flag is cleared, because the defaults would set
        // that flag again.
        veskControl_SetDefaults();
        // The default flags switch the joystick off.
        veskControl_state.flags &= ~(uint32_t)CONTROL_NO_JOYSTICK;
        ASSERT_TRUE(stdInput_state.joysticks[0].present);
    }
    // The reverse of SetUp: the controls let go first, then the device is detached, and the
    // subsystem goes last.
    void TearDown() override {
        veskControl_Shutdown();
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        vxGUIMouseTest::TearDown();
    }
    // Negative while nothing is attached, so TearDown skips the detach when SetUp stopped early.
    int device_ = -1;
};

TEST_F(vxGUIJoystickTest, TheJoysticksInputsAreListedAndItsSwitchIsKept) {
    std::vector<std::string> inputs;
    int answer = 0;
    run([&] { answer = vxGUIJoystick_Show(); },
        {[&] { inputs = rows(joystick()->elements[VXGUIBIND_INPUTS]); },
         clickElement(joystick(), VXGUIBIND_COMMON_END + 2), clickCancel()});
    EXPECT_EQ(answer, -1);
    // Two axes, eight buttons and four hat directions, in that order. Row 3 is therefore the
    // second button, and row 13, the last, is a hat direction.
    ASSERT_EQ(inputs.size(), 2u + 8u + 4u);
    EXPECT_EQ(inputs[0], "Joystick 1 X axis\tTurn");
    EXPECT_EQ(inputs[3], "Joystick 1 button 2\tSecond fire");
    EXPECT_EQ(inputs[13], "Joystick 1 hat down\tLook down");
    // SetUp cleared this flag and the click set it. It stays set although the screen was
    // cancelled, so the switch is not among the edits Cancel takes back.
    EXPECT_TRUE(veskControl_state.flags & CONTROL_NO_JOYSTICK);
}

TEST_F(vxGUIJoystickTest, TypedScalesMustBeFiniteAndAboveZeroAndRoundedSlidersDoNotCreep) {
    // Axis 1 is the Y axis. The pointer is used again after the visits, which change no binding.
    tControlBinding* forward = axisBinding(CONTROL_FORWARD, 1);
    ASSERT_NE(forward, nullptr);
    forward->scale = 2.0f;
    for (int visit = 0; visit < 10; ++visit)
        run([] { vxGUIJoystick_Show(); },
            {chooseRow(joystick(), VXGUIBIND_INPUTS, "Joystick 1 Y"),
             chooseRow(joystick(), VXGUIBIND_INPUTS, "Joystick 1 X"), clickOk()});
    EXPECT_EQ(forward->scale, 2.0f);

    // The X axis drives TURN, which may be relative: ticking raw shows the
    // entry, whose typed number is the scale.
    auto type = [](const char* text) {
        // The steps for typing one scale: choose the row, enter the text, and leave the row so
        // that the entry is taken or refused. The text pointer is captured, so it must outlive the
        // run, as string literals do.
        return std::vector<Action>{
            chooseRow(joystick(), VXGUIBIND_INPUTS, "Joystick 1 X"),
            [] { EXPECT_TRUE(joystick()->elements[VXGUIBIND_ENTRY].visible); },
            clickElement(joystick(), VXGUIBIND_ENTRY),
            [] {
                // Clears up to eight characters of the old number, so the new text is not appended
                // to it.
                for (int i = 0; i < 8; ++i) gui::pushKey("Backspace");
            },
            [text] { gui::pushText(text); },
            idle(),
            chooseRow(joystick(), VXGUIBIND_INPUTS, "Joystick 1 Y")};
    };
    std::vector<Action> actions = {chooseRow(joystick(), VXGUIBIND_INPUTS, "Joystick 1 X"),
                                   clickElement(joystick(), VXGUIBIND_RAW)};
    // Filled by actions while the menu is still open, one value after each typed text, so each
    // refusal is seen by itself and not only the final scale.
    std::vector<float> scales;
    for (const char* text : {"nan", "-1", "0", "2.5"}) {
        for (Action& a : type(text)) actions.push_back(a);
        actions.push_back([&] { scales.push_back(axisBinding(CONTROL_TURN, 0)->scale); });
    }
    actions.push_back(clickOk());
    run([] { vxGUIJoystick_Show(); }, actions);
    // The scale stays at 0 through the three refused texts: neither NaN nor -1 reaches the
    // binding. The next text, 2.5, is still accepted after them.
    EXPECT_EQ(scales, (std::vector<float>{0.0f, 0.0f, 0.0f, 2.5f}));
    EXPECT_TRUE(axisBinding(CONTROL_TURN, 0)->flags & BINDING_RELATIVE);
}

} // namespace
