// The force-power screen: the powers of the player's rank as icons in
// three tiers, spending new stars, the defense and level marks, and the
// personality choice of a decision.
#pragma once

// Binds the menu and loads the 19 power icons. 1.
int vxGUIForce_Startup();
void vxGUIForce_Shutdown();
// Runs the screen. spend: new stars may be spent; personality: the
// personality choice of a decision; characterName: shown in the title
// (null: the player's); outFlag, when given, is set to 1 after OK; quit:
// Escape asks whether to quit. 1 after OK, -1 otherwise.
int vxGUIForce_Show(int spend, int personality, int unused, const char16_t* characterName,
                    int* outFlag, int quit);
