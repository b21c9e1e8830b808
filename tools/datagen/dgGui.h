// The menus' content: one GUI palette, the 12 GUI fonts ("ui/sft/") in
// normal, hovered and pressed colours, the 35 GUI bitmaps ("ui/bm/"), all
// procedural, and the two menu sounds ("sound/"). The fonts come from DejaVu
// through FreeType for the sample content, or from the hand-drawn glyphs
// for tests, whose pixels no FreeType version changes.
#pragma once

#include <string>
#include <vector>

#include "dgBm.h"
#include "dgSample.h"
#include "dgSft.h"

namespace dg {

// Palette entries the menus use: 0 black (every strip's and picture's
// colour key), three ramps of 15 shades for text (normal, hovered, pressed;
// the last entry of each the full ink), backgrounds from 64 to 223, 225 the
// entry cursor, 226..254 greys and steel, 255 the outlines.
enum {
    kGuiInk = 1,
    kGuiHover = 16,
    kGuiPress = 31,
    kGuiRamp = 15,
    kGuiBackground = 64,
    kGuiCursor = 225,
    kGuiGrey = 226,
    kGuiFrame = 255,
};

std::string guiPalette();

struct GuiFont {
    std::string name; // "small0.sft"
    SftFile font;
};

// The twelve fonts in the toolkit's order. trueType: DejaVu Sans (the FL
// fonts DejaVu Sans Mono) through FreeType, 0 with a message when the font
// files are missing; else the hand-drawn glyphs.
int guiFonts(bool trueType, std::vector<GuiFont>* out, std::string* error);

struct GuiBitmap {
    std::string name; // "bkMain.bm"
    BmFile bitmap;
};

// The 35 bitmaps in the toolkit's order: 13 backgrounds of 640x480 with the
// palette (bkDialog a panel at its own place), 3-frame list arrows, picture
// buttons and arrow buttons, 2-frame check marks and slider parts.
std::vector<GuiBitmap> guiBitmaps();

// The force-power screen's own table: 18 power icons of 24 x 24 with four
// frames (normal, hovered, pressed, unavailable) and "foStars.bm" with 11
// frames (DEFENSE marks 0..4, level marks 0..4, the star of 20 x 20).
std::vector<GuiBitmap> forceBitmaps();

// "sound/thermloop01.wav" (hover) and "sound/thrmlpu2.wav" (click).
std::vector<SampleFile> guiSounds();

// Every file above (with the force icons) under outDir. 1, or 0 with a message.
int writeGuiData(const std::string& outDir, bool trueType, std::string* error);

} // namespace dg
