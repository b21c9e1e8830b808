// The item list and the inventory HUD. "misc\items.dat" names and bounds
// the inventory bins and gives them their scripts; over the game view a
// column at the right edge shows the icons of the items and powers that are
// active, and a bar at the bottom centre shows the current item or power
// between its neighbours for 5 seconds after the player steps through them.
//
// The game view calls Open and Close with its display, and every drawn
// frame of play Clear (before the scene, over the canvas's clip rectangle)
// and Draw (after the HUD, into the frame's draw buffer).
#pragma once

#include <cstdint>

struct tCanvas;
struct tThing;
struct tVBuffer;

constexpr char VXHUDINVENTORY_FILE[] = "items.dat";
constexpr int VXHUDINVENTORY_ICON_SIZE = 24;
constexpr int VXHUDINVENTORY_ROW_STEP = 28;
constexpr uint32_t VXHUDINVENTORY_BAR_MS = 5000;

int vxHudInventory_Startup();
// Frees the power list, the brackets, the default icon and every bin icon,
// and forgets the list's maxima.
void vxHudInventory_Shutdown();

// Reads "misc\items.dat", gives the hot-key bins their keys and lists the
// force powers. 1, or 0 when the file fails (no list built then).
int vxHudInventory_LoadItemList();
// Defines a bin per line; every "cog=NAME" field makes a cog of the world
// being loaded. 1, or 0 at the first bad line (the bins before it stay).
int vxHudInventory_ReadItemList(const char* path);
// Every listed bin's maximum back to what the item list gave it.
void vxHudInventory_RestoreMaxima();
// The item list's maximum of a bin; 0 outside 0..199.
float vxHudInventory_GetListedMax(int bin);
// CAMERAMODE and the first hot keys on F1..F8.
void vxHudInventory_BindDefaultKeys();
// The force-power bins in bin order.
int vxHudInventory_GetNumPowers();
const int32_t* vxHudInventory_GetPowers();

// For a display whose frames are drawn into buffers like `screen` (8 or 16
// bits): icons and brackets in its colour format, the number font, the
// layout. A missing number font is fatal.
int vxHudInventory_Open(const tVBuffer* screen);
void vxHudInventory_Close();

// The column and the bar of the player (the local player's thing).
void vxHudInventory_Draw(tVBuffer* buffer, tThing* player);
// Fills what the last frames drew and no longer shows with colour 0, where
// the view (the canvas's clip rectangle) does not cover it.
void vxHudInventory_Clear(tVBuffer* buffer, const tCanvas* view);
