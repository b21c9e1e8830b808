// The objectives screen: the level's title, the goals its scripts have
// shown (bin 99 the number of the first goal's text, bins 100 and up each
// goal's flags) with a check mark on those done, and the secrets found.
#pragma once

#include "General/stdUtil.h"

struct tGUIElement;
struct tGUIMenu;
struct tVBuffer;

constexpr int VXGUIOBJECTIVES_NUM_GOALS = 50;
constexpr int VXGUIOBJECTIVES_BIN_BASE = 99;
constexpr int VXGUIOBJECTIVES_BIN_FLAGS = 100;
constexpr int VXGUIOBJECTIVES_BIN_SECRETS = 70;
constexpr int VXGUIOBJECTIVES_BIN_MAX_SECRETS = 71;
constexpr int VXGUIOBJECTIVES_LINE_SIZE = 128;

// A goal's flags: listed, done, written in the highlighting font.
enum { VXGOAL_SHOWN = 0x1, VXGOAL_DONE = 0x2, VXGOAL_BOLD = 0x4 };

// Runs the screen; its result.
int vxGUIObjectives_Show();
// Fills the goal table from the script strings ("GOAL_%05d" from the base
// in bin 99; none without a base) and the texts of the title and secrets
// lines.
void vxGUIObjectives_Fill();
// The goal text of an entry after Fill; null when it has none.
const char16_t* vxGUIObjectives_GetGoal(int i);

// A goal as drawn: its entry, the top of its text, the font and the check
// mark's frame.
struct tGoalLine {
    int goal, y, font, frame;
};
// The goals listed in the rectangle, in order, as they are drawn: those
// with a text and the shown flag, each one line height below the one
// before, until the rectangle's bottom. Their number (at most max).
int vxGUIObjectives_Layout(const tRect* rect, tGoalLine* out, int max);
void vxGUIObjectives_DrawGoals(tGUIElement* element, tGUIMenu* menu, tVBuffer* target, int full);

// "found/total" after the translated "GUI_SECRETS_FOUND" (bins 70 and 71),
// or "GUI_NO_SECRETS" when the level has none. The tally shows it too.
void vxGUIObjectives_SecretsLine(char16_t* out, int size);

int vxGUIObjectives_Startup();
void vxGUIObjectives_Shutdown();
tGUIMenu* vxGUIObjectives_GetMenu();
