// The in-game menu: play paused, the way to the objectives, the level map,
// the force powers, load, save, restart, setup and abort. Every way out
// asks the mode machine for what comes next; what it cannot offer now (a
// network game, a dead or held player) it hides.
#pragma once

struct tGUIMenu;

// The menu's button ids, which are also what its loop answers.
enum {
    VXGUIESC_RETURN = 1,
    VXGUIESC_OBJECTIVES = 10,
    VXGUIESC_MAP = 11,
    VXGUIESC_POWERS = 12,
    VXGUIESC_LOAD = 13,
    VXGUIESC_RESTART = 14,
    VXGUIESC_SAVE = 15,
    VXGUIESC_SETUP = 16,
    VXGUIESC_ABORT = 17,
};

// Runs the menu until it leaves: the id of the button that left it (back
// to play, loaded, saved, restarted, aborted), or -1 for a mode change.
int vxGUIEsc_Show();
// The buttons shown for the game as it stands: objectives, load, save and
// restart not in a network game, load and restart not while the player's
// weapons are held, save neither then nor while the player is dead.
void vxGUIEsc_UpdateVisibility();
int vxGUIEsc_Startup();
void vxGUIEsc_Shutdown();

tGUIMenu* vxGUIEsc_GetMenu();
