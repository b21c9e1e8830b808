// The bindings section of profiles and control-set files over arbitrary
// bytes: what is read is written and read again unchanged (but for the
// scales' six decimals), and the readings of every function stay in their
// ranges.
#include <cmath>
#include <cstring>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Gameplay/veskControl.h"
#include "General/stdConffile.h"
#include "Platform/stdInput.h"

std::vector<std::string> fuzzSeeds() {
    return {
        "flags=24\nbind 0 200 0x2\nbind 0 208 0x6\nbind 1 12 0xd 0.400000\n"
        "bind 8 13 0x9 0.300000\nbind 10 296 0x2\nbind 4 45 0x2 0.5\naxis 1 2 3\nend.\n",
        "flags=ffffffff\nbind 73 1 0x2\nbind 1 0 0x11 -2.5\nbind 12 299 0x6\n",
        "flags=0\r\nbind 2 30 0x2\r\nbind 2 32 0x6\r\nend.\r\nbind 3 1 0x2\r\n",
    };
}

namespace {

void readFile(const char* name) {
    if (!stdConffile_Open(name)) return;
    veskControl_ReadBindings();
    stdConffile_Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    static const bool started = [] {
        veskControl_Startup();
        // Axes that bindings may name, as a joystick and the mouse have them.
        for (int axis = 0; axis < STDINPUT_NUM_AXES; axis += 2)
            stdInput_SetAxisRange(axis, -100, 100, 0.1f);
        return true;
    }();
    (void)started;
    // Hot keys a bin may have given.
    veskControl_SetHotKeyFunction(CONTROL_ACTIVATE0 + (size % 32));
    readFile("fuzz.txt");
    tControlFunc first[CONTROL_NUM_FUNCTIONS];
    memcpy(first, veskControl_aFuncs, sizeof first);
    const uint32_t flags = veskControl_state.flags;
    for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f) {
        if (veskControl_aFuncs[f].count > CONTROL_MAX_BINDINGS) abort();
        const float axis = veskControl_GetAxis(f);
        if (!(axis >= -1.0f && axis <= 1.0f)) abort();
    }
    veskControl_EnumBindings([](int, const char*, uint32_t, int, uint32_t, uint32_t,
                                tControlBinding*, void*) { return 1; },
                             1, 1, 1, nullptr);
    if (stdConffile_OpenWrite("again.txt")) {
        veskControl_WriteBindings();
        stdConffile_CloseWrite();
        readFile("again.txt");
        if (veskControl_state.flags != flags) abort();
        for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f) {
            const tControlFunc &a = first[f], &b = veskControl_aFuncs[f];
            if (a.count != b.count) abort();
            for (uint32_t i = 0; i < a.count; ++i)
                if (a.bindings[i].input != b.bindings[i].input ||
                    a.bindings[i].flags != b.bindings[i].flags ||
                    // The scale is written with six decimals.
                    std::fabs(a.bindings[i].scale - b.bindings[i].scale) >
                        1e-6f * (1.0f + std::fabs(a.bindings[i].scale)))
                    abort();
        }
    }
    return 0;
}
