// The character editor's saber list: counts, indices and names from the
// file, the pictures left unloaded; every entry read must be a plain name
// within its record and the arrows must stay on entries the file gave.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdPath.h"
#include "Gui/vxGUIBuildMulti.h"
#include "dgCharacterLists.h"

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds = {dg::sabersDatText(dg::sampleSabersDat())};
    for (const dg::BrokenList& b : dg::brokenSabersDat(dg::sampleSabersDat()))
        seeds.push_back(b.text);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    tSaberList list;
    if (vxGUIBuildMulti_ReadSabers("misc\\sabers.dat", &list, 0)) {
        if (list.count < 0 || list.count > VXGUIBUILDMULTI_MAX_ENTRIES) abort();
        for (int i = 0; i < list.count; ++i) {
            const tSaberEntry& e = list.entries[i];
            if (e.given &&
                (!stdPath_IsPlainName(e.picture, 31) || !stdPath_IsPlainName(e.sideMat, 31) ||
                 !stdPath_IsPlainName(e.tipMat, 31)))
                abort();
        }
        const int step = vxGUIBuildMulti_StepSaber(&list, -1, 1);
        if (step >= 0 && !list.entries[step].given) abort();
    }
    vxGUIBuildMulti_FreeSabers(&list);
    return 0;
}
