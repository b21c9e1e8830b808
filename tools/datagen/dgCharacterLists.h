// What the character editor offers: the saber list "misc\sabers.dat"
// ("numsabers: N", then "I: PICTURE SIDEMAT TIPMAT" lines) and the model
// list "misc\models.dat" ("nummodels: N", then "I: MODEL SOUNDCLASS
// PERSONALITY" lines), text files of the shared reader; and the sample
// content behind them: the saber pictures, the third blade's materials, the
// editor's colormap, its weapon model and run, and the texts of the
// multiplayer tally and the character screens.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dgSample.h"
#include "dgUni.h"

namespace dg {

struct SaberListEntry {
    int index = 0;
    std::string picture, sideMat, tipMat;
};
struct ModelListEntry {
    int index = 0;
    std::string model, soundClass;
    int personality = 0;
};

// count < 0: the number of entries. extraLines follow the entries as they
// stand (broken forms, comments).
struct SabersDat {
    int count = -1;
    std::vector<SaberListEntry> entries;
    std::vector<std::string> extraLines;
};
struct ModelsDat {
    int count = -1;
    std::vector<ModelListEntry> entries;
    std::vector<std::string> extraLines;
};

std::string sabersDatText(const SabersDat& list);
std::string modelsDatText(const ModelsDat& list);

// Broken forms of a list, each named: the count missing, negative or past
// 256, and lines the reader must pass over (an index past the count or
// negative, a name of 32 characters, a name with a folder, fields missing).
// `whole`: the file is refused; else `kept` entries of the good list remain.
struct BrokenList {
    std::string name;
    std::string text;
    bool whole;
    int kept;
};
std::vector<BrokenList> brokenSabersDat(const SabersDat& good);
std::vector<BrokenList> brokenModelsDat(const ModelsDat& good);

// The sample lists: three blades (blue, red, yellow), and for each
// personality 0..4 the player model in its colour, then the plain figure
// for personalities 1..4.
SabersDat sampleSabersDat();
ModelsDat sampleModelsDat();
// "misc/sabers.dat", "misc/models.dat", the pictures "ui/bm/saberblue.bm",
// "saberred.bm" and "saberyellow.bm" (50 x 260, in the menus' palette), the
// blue and yellow blades' materials, "misc/cmp/uicolormap.cmp" (the sample
// palette's colours lit into the menus' palette), "3do/hilt.3do" and
// "3do/key/mprun.key".
std::vector<SampleFile> sampleCharacterFiles();

// A blade material in a colour of the sample palette: its beam, or its cap
// (the light-saber's sample content makes it).
std::string sampleBladeMaterial(bool beam, char glow);

// Every key the multiplayer tally and the character screens show, and the
// model texts.
std::vector<UniEntry> characterStrings();
// The list with the keys it lacks of characterStrings() after it.
std::vector<UniEntry> withCharacterStrings(std::vector<UniEntry> entries);

} // namespace dg
