// The save screen's check of a save's first bytes, as the listing reads
// them, and the sort over what it accepts.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Gui/vxGUISaveLoad.h"
#include "dgSave.h"

std::vector<std::string> fuzzSeeds() {
    dg::SaveFile f;
    f.episode = "sample";
    f.description = u"The Rooms~before the door";
    dg::SaveFile quick;
    quick.description = u"~";
    return {dg::saveBytes(f).substr(0, 1600), dg::saveBytes(quick).substr(0, 1580)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    static tSaveRow rows[2];
    const int listed = vxGUISaveLoad_CheckSave(data, size, "msav0000.vxs", &rows[0]);
    if (listed) {
        rows[1] = rows[0];
        const tSaveRow* pair[2] = {&rows[0], &rows[1]};
        if (vxGUISaveLoad_CompareSaves(&pair[0], &pair[1]) != 0) abort();
    }
    return 0;
}
