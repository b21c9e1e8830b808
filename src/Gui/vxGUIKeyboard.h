// The Keyboard tab under Controls: every control function with its keys,
// grouped by function and kind (plain, and for the axis functions the keys
// that drive them backwards). A row is chosen and a key pressed to bind it
// there; a binding can be removed and the default keys restored. OK writes
// the profile, Cancel puts back the bindings the tab opened with.
#pragma once

#include <cstdint>

struct tGUIMenu;

// The text key of an input's name: for an axis "AXIS_JOY1_X".."AXIS_MOUSE_Z"
// ("AXIS_UNKNOWN" past 14), else the key table's name ("KEY_UNKNOWN" when it
// has none).
const char* vxGUIKeyboard_GetInputName(uint32_t input, int axis);

// 1 after OK, -1 otherwise.
int vxGUIKeyboard_Show();
int vxGUIKeyboard_Startup();
void vxGUIKeyboard_Shutdown();
tGUIMenu* vxGUIKeyboard_GetMenu();
// Whether a key is awaited, for tests.
int vxGUIKeyboard_IsCapturing();
