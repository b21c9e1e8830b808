// The Options tab under Controls: free look, view centring, always run and
// the Windows-keys block as the control flags word's bits, and the buttons
// that save the bindings as a control set or load one.
#pragma once

struct tGUIMenu;

enum { VXGUICONTROLOPTIONS_SAVE = 4444, VXGUICONTROLOPTIONS_LOAD = 4445 };

// 1 after OK (flags stored, profile written), -1 after Cancel (flags as
// they were; a set loaded meanwhile stays in force).
int vxGUIControlOptions_Show();
int vxGUIControlOptions_Startup();
void vxGUIControlOptions_Shutdown();
tGUIMenu* vxGUIControlOptions_GetMenu();
