// The head-up display's content: the two status panels, their gauge strips
// (each frame's place in its panel stored in the bitmap's position), the
// seven-segment digit fonts, the message fonts, the sight and HUD overlays,
// each in an 8-bit form (indices of the sample palette) and a 16-bit form
// (5-6-5), and the HUD's strings. Colour 0 (black) is every picture's
// colour key.
#pragma once

#include <string>
#include <vector>

#include "dgSample.h"
#include "dgUni.h"

namespace dg {

// Every file under "ui/bm/" and "ui/sft/". trueType: the message fonts from
// DejaVu Sans through FreeType (0 with a message when it is missing); else
// from the hand-drawn glyphs, whose pixels never change, for tests.
int hudFiles(bool trueType, std::vector<SampleFile>* out, std::string* error);
// The same with the hand-drawn message fonts; never fails.
std::vector<SampleFile> hudTestFiles();

// The texts the HUD, the cheats and the chat line show, and the team names.
std::vector<UniEntry> hudStrings();

} // namespace dg
