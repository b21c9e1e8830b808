// The control tabs over the setup fixture: the control layer started on
// the default bindings (its input devices on SDL's event queue, so the
// keys a run pushes reach both the menus and the key capture), and the
// keyboard, options and control-set screens started.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Gameplay/veskControl.h"
#include "General/stdString.h"
#include "Gui/vxGUIControlOptions.h"
#include "Gui/vxGUIControlSaveLoad.h"
#include "Gui/vxGUIJoystick.h"
#include "Gui/vxGUIKeyboard.h"
#include "Gui/vxGUIMouse.h"
#include "Main/vxWin.h"
#include "Platform/stdInput.h"
#include "SetupFixture.h"

class ControlsTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        ASSERT_EQ(veskControl_Startup(), 1);
        veskControl_SetDefaults();
        vxGUIKeyboard_Startup();
        vxGUIMouse_Startup();
        vxGUIJoystick_Startup();
        vxGUIControlOptions_Startup();
        vxGUIControlSaveLoad_Startup();
        vxWin_SetKeyboardHook(0);
    }
    void TearDown() override {
        veskControl_Shutdown();
        vxWin_SetKeyboardHook(0);
        SetupTest::TearDown();
    }

    // A function's bindings as {input, flags} pairs, in order.
    static std::vector<std::pair<uint32_t, uint32_t>> bindingsOf(int function) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        const tControlFunc& f = veskControl_aFuncs[function];
        for (uint32_t i = 0; i < f.count; ++i)
            out.emplace_back(f.bindings[i].input, f.bindings[i].flags);
        return out;
    }
    static bool hasKey(int function, int key) {
        for (const auto& [input, flags] : bindingsOf(function))
            if (input == (uint32_t)key && (flags & BINDING_KEY)) return true;
        return false;
    }
    // Every function's bindings, to compare states.
    static std::vector<std::vector<std::pair<uint32_t, uint32_t>>> allBindings() {
        std::vector<std::vector<std::pair<uint32_t, uint32_t>>> out;
        for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f) out.push_back(bindingsOf(f));
        return out;
    }

    // A file of the test's folder, empty when missing.
    std::string readFile(const std::string& name) const {
        std::ifstream in(tempPath(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static std::string narrow(const char16_t* text) {
        std::string s;
        for (; text && *text; ++text) s += *text < 128 ? (char)*text : '?';
        return s;
    }
    // The rows of a list box, narrowed.
    static std::vector<std::string> rows(const tGUIElement& list) {
        std::vector<std::string> out;
        for (int i = 0; list.list && i < vxGUIRender_GetStrCount(list.list); ++i)
            out.push_back(narrow(vxGUIRender_GetStr(list.list, i)));
        return out;
    }
    // Chooses a row of a list box as a click on it would, or with a double
    // click.
    static Action chooseRow(tGUIMenu* menu, int position, std::string prefix, int doubleClick = 0) {
        return [menu, position, prefix, doubleClick] {
            tGUIElement& list = menu->elements[position];
            const int row = rowOf(list, prefix);
            ASSERT_GE(row, 0) << prefix;
            list.value = row;
            vxGUIRender_ActivateElement(&list, menu, list.rect.x + 1, list.rect.y + 3, doubleClick);
        };
    }
    // The first row of a list box whose text begins with `prefix`, -1 none.
    static int rowOf(const tGUIElement& list, const std::string& prefix) {
        const std::vector<std::string> r = rows(list);
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].rfind(prefix, 0) == 0) return (int)i;
        return -1;
    }
};
