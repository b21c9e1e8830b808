// The credits: the entries of the credits string table scrolled up the
// screen at 40 rows a second in two fonts, the top and bottom 32 rows faded
// through a palette ramp, while the music plays. They run without a menu:
// the credits mode opens them, ticks them once per idle pass and closes
// them when a tick reports the end.
#pragma once

#include <cstdint>

#include "Platform/stdWindow.h"

constexpr int VXGUICREDITS_EDGE = 32;
constexpr int VXGUICREDITS_SPEED = 40; // rows a second
constexpr int VXGUICREDITS_RAMP = 224; // the fonts' palette entries 224..255

// Loads the table and the fonts "ui\sft\creditlarge.sft" and
// "ui\sft\creditsmall.sft". 1 when all three are there.
int vxGUICredits_Startup(const char* tableFile);
void vxGUICredits_Shutdown();
// 1 when the credits display is ready; 0 on failure or when already open.
int vxGUICredits_Open();
// The done flag.
int vxGUICredits_Tick();
// 1 when the credits were open.
int vxGUICredits_Close();
int vxGUICredits_WindowHandler(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                               tMsgLParam lParam, int32_t* result);

// The credits palette and the fade table's row r (256 entries).
const uint8_t* vxGUICredits_GetPalette();
const uint8_t* vxGUICredits_GetFadeRow(int r);
// Rows scrolled so far, and the index of the next entry to render.
int vxGUICredits_GetScrolled();
int vxGUICredits_GetNextEntry();
