// The force-power screen: the powers of the player's rank as icons in
// four tiers, spending new stars, the defense and level marks, and the
// powers of a character under its personality.
#pragma once

#include "Gui/vxGUIRender.h"

// The 19 icons of the screen's own bitmap table ("ui\bm\"): one per power
// word, the last the stars and marks.
constexpr int VXGUIFORCE_NUM_BITMAPS = 19;
constexpr int VXGUIFORCE_BM_STARS = 18;
// Frames of "foStars.bm": the defense marks 0..4, the level marks 5..9
// (level 0..4), the star.
constexpr int VXGUIFORCE_FRAME_LEVEL = 5;
constexpr int VXGUIFORCE_FRAME_STAR = 10;
// The Quit button's id.
constexpr int VXGUIFORCE_QUIT = 12345;

extern const char* const vxGUIForce_aBitmapNames[VXGUIFORCE_NUM_BITMAPS];

// Binds the menu and loads the 19 power icons (a missing one ends the
// program with "ERR_CANNOT_LOAD_FILE" and its path). 1.
int vxGUIForce_Startup();
void vxGUIForce_Shutdown();
// Runs the screen. spend: new stars may be spent (Reset shown);
// personality: a character's powers under its personality (characterName
// shown as the name); quit: the Quit button, which asks first. The earned
// stars join the spendable ones. 1 when the screen is left, -1 when the
// player confirmed quitting; outFlag, when given, is set to 1.
int vxGUIForce_Show(int spend, int personality, int unused, const char16_t* characterName,
                    int* outFlag, int quit);

// Re-applies the rank, gives back the stars it frees and shows the icons
// and "choose" lines the rank allows.
void vxGUIForce_UpdateAvailability();
// A power icon: raises its level by one for its cost (DEFENSE 2 stars,
// the others 1), or, at the top or short of stars, takes it back down.
// Nothing without spending. 0.
int vxGUIForce_ClickPower(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
// With spending: the stars and powers as on entry. 0.
int vxGUIForce_ClickReset(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
// The star row (or "GUI_NO_STARS"), the unavailable icons and every icon's
// level mark.
void vxGUIForce_DrawStars(tGUIElement* element, tGUIMenu* menu, tVBuffer* target, int full);

tGUIMenu* vxGUIForce_GetMenu();
