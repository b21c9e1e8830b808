// The front end's content: the texts of the main menu, player choice,
// single-player, save and load, loading, cut-scene and credits screens for
// "ui\vxstrings.uni", the level titles and briefing lines of the sample
// levels, the subtitle texts "ui\cutStrings.uni", the credits
// "ui\credits.uni", and the subtitle and credits fonts.
#pragma once

#include <string>
#include <vector>

#include "dgSample.h"
#include "dgSft.h"
#include "dgUni.h"

namespace dg {

// Every key the front end's screens show, with the project's own texts.
std::vector<UniEntry> frontEndStrings();
// The list with the front end's keys after it (the first of a key wins).
std::vector<UniEntry> withFrontEndStrings(std::vector<UniEntry> entries);
// Titles ("level1") and briefing lines ("level1_TEXT_00", '^' headings) of
// the sample levels, for a "misc\cogStrings.uni".
std::vector<UniEntry> sampleLevelTexts();

// The subtitle numbers of the opening movie and their texts ('|': shown
// whatever the player's subtitle option).
std::vector<UniEntry> sampleCutStrings();
// The credits, in order: keys with "big" are headings.
std::vector<UniEntry> sampleCredits();

// A font drawn from DejaVu Sans whose shades are the palette entries
// first..first+count-1 (faintest first); 0 with a message when the font
// file is missing.
int frontEndFont(int pixelHeight, int first, int count, SftFile* out, std::string* error);

// "ui/cutStrings.uni", "ui/credits.uni", "ui/sft/subtitlefont.sft" (the
// movies' grey ramp 1..15), "ui/sft/creditlarge.sft" and
// "ui/sft/creditsmall.sft" (the credits' ramp 224..255). 1, or 0 with a
// message.
int frontEndFiles(std::vector<SampleFile>* out, std::string* error);

} // namespace dg
