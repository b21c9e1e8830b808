// The level's tally: the player's name, rank and secrets, and a star for
// each one earned in the level. OK goes on (the new stars are spent on the
// force-power screen next); Quit, once confirmed, ends the game.
#pragma once

struct tBitmap;
struct tGUIElement;
struct tGUIMenu;
struct tVBuffer;

constexpr int VXGUITALLY_BIN_STARS = 16; // stars earned in the level

// 1 after OK; -1 when quitting was confirmed or the game mode changes.
int vxGUITally_Show();
// Fills the texts: the name, "RANK_%d_L" (alignment 0 or more) or
// "RANK_%d_D" with the force rank, the secrets line.
void vxGUITally_Fill();
// The key of the rank's title for a rank and alignment.
void vxGUITally_RankKey(char* out, int size, int rank, float alignment);
// The stars earned, side by side and centred in the element, as many as
// fit in it.
void vxGUITally_DrawStars(tGUIElement* element, tGUIMenu* menu, tVBuffer* target, int full);
// The stars DrawStars draws in a width: those earned, at most what fits.
int vxGUITally_StarsShown(int width);

// Binds the menu and loads "ui\bm\oneStar.bm" (without it no star shows).
int vxGUITally_Startup();
void vxGUITally_Shutdown();
tGUIMenu* vxGUITally_GetMenu();
tBitmap* vxGUITally_GetStar();
