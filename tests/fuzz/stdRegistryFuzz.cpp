// The settings file over arbitrary bytes: open with the version rule, read
// every kind of value, write one. The settings file is written in place
// through the operating system, not through the host's file entries, so it
// lives in a real folder in memory.
#include <cstdio>
#include <cstdlib>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdRegistry.h"
#include "dgSettings.h"

std::vector<std::string> fuzzSeeds() {
    const char guid[16] = {1, 2, 3};
    return {
        dg::settingsFile({dg::settingsText("Version", "0.1"),
                          dg::settingsInt("displayMode", 3),
                          dg::settingsText("playerShortName", "Kestrel"),
                          {"hostGuid", dg::kSettingsBinary, std::string(guid, 16)}}),
        dg::settingsFile({dg::settingsText("Version", "0.2"), dg::settingsInt("a", -1)}),
    };
}

namespace {

// The input as the settings file the open made.
void put(const uint8_t* data, size_t size) {
    std::string path = fuzzhost::realFolder() + "/fuzz.settings";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    static bool ready = (stdRegistry_SetFolder(fuzzhost::realFolder().c_str()), true);
    (void)ready;
    stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, "fuzz", "0.1");
    // The input replaces the file the open made, then every reader meets it.
    put(data, size);
    char text[32];
    unsigned char block[16];
    stdRegistry_ReadInt("displayMode", 0);
    stdRegistry_ReadFloat("a", 0.0f);
    stdRegistry_ReadString("playerShortName", text, sizeof text, "x");
    stdRegistry_ReadBytes("hostGuid", block, sizeof block);
    stdRegistry_WriteInt("written", 1);
    stdRegistry_Close();
    // And once more through the open's version rule.
    put(data, size);
    stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, "fuzz", "0.1");
    stdRegistry_ReadString("Version", text, sizeof text, nullptr);
    stdRegistry_Close();
    return 0;
}
