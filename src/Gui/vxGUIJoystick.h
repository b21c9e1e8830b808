// The Joystick tab under Controls: the mouse tab's binding engine over the
// joysticks' axes, buttons and hats that are present, a switch that turns
// the joystick off, and a live display of the inputs being moved.
#pragma once

struct tGUIMenu;

// 1 after OK, -1 otherwise; the switch is kept either way.
int vxGUIJoystick_Show();
int vxGUIJoystick_Startup();
void vxGUIJoystick_Shutdown();
tGUIMenu* vxGUIJoystick_GetMenu();
// Whether the live display runs, for tests.
int vxGUIJoystick_IsCapturing();
