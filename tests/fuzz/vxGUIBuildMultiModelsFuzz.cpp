// The character editor's model list: counts, indices, names and
// personalities from the file; every entry read must be a plain name and a
// personality 0..4, and the arrows must stay on entries of the personality.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdPath.h"
#include "Gui/vxGUIBuildMulti.h"
#include "dgCharacterLists.h"

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds = {dg::modelsDatText(dg::sampleModelsDat())};
    for (const dg::BrokenList& b : dg::brokenModelsDat(dg::sampleModelsDat()))
        seeds.push_back(b.text);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    tModelList list;
    if (vxGUIBuildMulti_ReadModels("misc\\models.dat", &list)) {
        if (list.count < 0 || list.count > VXGUIBUILDMULTI_MAX_ENTRIES) abort();
        for (int i = 0; i < list.count; ++i) {
            const tModelEntry& e = list.entries[i];
            if (e.given &&
                (!stdPath_IsPlainName(e.model, 31) || !stdPath_IsPlainName(e.soundClass, 31) ||
                 e.personality < 0 || e.personality > 4))
                abort();
        }
        for (int p = 0; p < 5; ++p) {
            const int step = vxGUIBuildMulti_StepModel(&list, -1, -1, p);
            if (step >= 0 && (!list.entries[step].given || list.entries[step].personality != p))
                abort();
        }
    }
    vxGUIBuildMulti_FreeModels(&list);
    return 0;
}
