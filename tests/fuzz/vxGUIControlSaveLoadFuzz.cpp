// Control-set files over arbitrary bytes: the head is taken only with
// version 1 and a description that ends inside its field, and a set read
// either takes its bindings or leaves those in force as they were.
#include <cstdlib>
#include <cstring>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Gameplay/veskControl.h"
#include "Gui/vxGUIControlSaveLoad.h"
#include "dgControls.h"

std::vector<std::string> fuzzSeeds() {
    const std::string bindings =
        dg::controlBindings(0x64, {"bind 0 200 0x2", "bind 0 208 0x6", "bind 1 12 0xd 0.4"});
    // The first and last seeds use the same head options and differ in description and bindings
    // text; the three between each change one head option.
    return {
        dg::controlSet(u"Mine", bindings),
        dg::controlSet(u"Two", bindings, {.version = 2}),
        dg::controlSet(u"Long", bindings, {.terminated = false}),
        dg::controlSet(u"Short", "", {.headBytes = 100}),
        dg::controlSet(u"Bad", "bind 1 2 0x2\nend.\n"),
    };
}

namespace {

// Counts are compared first, so one length serves both sides. With a count of 2, only the first
// two bindings are compared, and leftovers beyond them cannot cause a mismatch.
bool sameBindings(const tControlFunc* a, const tControlFunc* b) {
    for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f) {
        if (a[f].count != b[f].count) return false;
        if (memcmp(a[f].bindings, b[f].bindings, sizeof(tControlBinding) * a[f].count) != 0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    // The static initializer runs the startup on the first input only; later inputs reuse that
    // state.
    static const bool started = [] {
        veskControl_Startup();
        return true;
    }();
    (void)started;
    char16_t description[VXCONTROLSET_DESCRIPTION_SIZE];
    if (vxGUIControlSaveLoad_ReadHead(data, size, description)) {
        int32_t version;
        memcpy(&version, data, 4);
        if (size < (size_t)VXCONTROLSET_HEAD_SIZE || version != VXCONTROLSET_VERSION) abort();
        bool ended = false;
        // The buffer starts uninitialized, so it is scanned only once the head is accepted; a zero
        // in any position counts as an end.
        for (char16_t c : description) ended = ended || !c;
        if (!ended) abort();
    }
    // Defaults are restored before the snapshot, so bindings taken from an earlier input do not
    // carry over into this comparison.
    veskControl_SetDefaults();
    tControlFunc before[CONTROL_NUM_FUNCTIONS];
    memcpy(before, veskControl_aFuncs, sizeof before);
    const uint32_t flags = veskControl_state.flags;
    const int read = vxGUIControlSaveLoad_ReadSet("fuzz.ctm");
    // Zero and negative results both count as a refusal, which must leave flags and bindings
    // unchanged; a positive result may change either.
    if (read <= 0 &&
        (veskControl_state.flags != flags || !sameBindings(before, veskControl_aFuncs)))
        abort();
    return 0;
}
