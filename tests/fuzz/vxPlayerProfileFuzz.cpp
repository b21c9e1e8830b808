// Whole player profiles ("player/NAME/NAME.plr": version, difficulty, the
// options and taunts, the weapon preferences, the bindings and the watched
// cut-scenes) over arbitrary text. What a profile reads stays inside its
// tables, and a profile that reads is written again; that file reads and
// writes back to the same bytes.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Engine/veskMain.h"
#include "Engine/veskWeapon.h"
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Gameplay/veskControl.h"
#include "Main/vxMain.h"
#include "Main/vxPlayer.h"
#include "dgProfile.h"

namespace {

constexpr char16_t kName[] = u"Fuzz";
constexpr char kPath[] = "player\\Fuzz\\Fuzz.plr";

// Once per process: the profile's folders are made in a scratch folder; its
// file stays in memory.
void start() {
    static bool done = false;
    if (done) return;
    done = true;
    vxMain_pHS = fuzzhost::install();
    std::filesystem::current_path(fuzzhost::realFolder());
    if (!veskControl_Startup()) abort();
}

void fresh() {
    vxPlayer_ShutdownProfile();
    veskControl_SetDefaults();
    veskWeapon_ResetPrefs();
    vxMain_ResetPlayerOptions();
    veskMain_state.difficulty = 1;
}

void checkTables() {
    if (veskMain_state.difficulty < 0 || veskMain_state.difficulty > 2) abort();
    const tPlayerProfile& p = vxPlayer_profile;
    if (p.numWatched < 0 || p.numWatched > VXPLAYER_MAX_WATCHED) abort();
    for (int i = 0; i < p.numWatched; ++i)
        if (!memchr(p.aWatched[i].name, 0, sizeof p.aWatched[i].name)) abort();
    for (int i = 0; i < VXPLAYER_NUM_TAUNTS; ++i)
        if (const char* t = vxPlayer_GetTaunt(i); t && !t[0]) abort();
    for (const tControlFunc& f : veskControl_aFuncs)
        if (f.count > CONTROL_MAX_BINDINGS) abort();
}

} // namespace

std::vector<std::string> fuzzSeeds() {
    dg::ProfileFile plain;
    dg::ProfileFile full;
    full.difficulty = 2;
    full.options = {1, 1, 0, 0, 1, 1};
    full.taunts[0] = "Over here!";
    full.taunts[3] = "Time: now: Later";
    full.weaponPrefs = {0, 1, 0, 1, 0, 1, 1};
    full.controlFlags = 0x41;
    full.bindLines = {"bind 0 17 0x2", "bind 3 32 0x6", "bind 1 0 0x1 1.500000", "bind 2 1 0x5",
                      "axis 0"};
    full.watched = {{"Intro.san", 1}, {"s1l1ocs.san", 4}};
    dg::ProfileFile odd = full;
    odd.version = 3;
    dg::ProfileFile broken = full;
    broken.declaredWatched = 40;
    broken.replaceLines = {"fullsubtitles x", "taunt 9:", "crosshair 99"};
    return {dg::profileText(plain), dg::profileText(full), dg::profileText(odd),
            dg::profileText(broken)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    fuzzhost::use(data, size);
    fresh();
    const int read = vxPlayer_LoadProfile(kName);
    checkTables();
    if (!read) return 0;
    // Written, read and written again: the second file is the first.
    vxPlayer_WriteProfile(kName);
    const std::string* written = fuzzhost::file(kPath);
    if (!written) abort();
    const std::string first = *written;
    fresh();
    if (!vxPlayer_LoadProfile(kName)) abort();
    checkTables();
    vxPlayer_WriteProfile(kName);
    if (!fuzzhost::file(kPath) || *fuzzhost::file(kPath) != first) abort();
    return 0;
}
