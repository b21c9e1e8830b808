// The map screen of the in-game menu: the level's overlay map on a canvas,
// turned, moved and zoomed with held buttons or turning by itself.
#pragma once

// Binds the menu. 1.
int vxGUIMap_Startup();
void vxGUIMap_Shutdown();
// Runs the screen until it is left; its result.
int vxGUIMap_Show();
