// The settings file over arbitrary bytes: open with the version rule, read
// every kind of value, write one.
#include "FuzzFiles.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (stdRegistry_SetFolder(fuzzfiles::scratchDir().c_str()), true);
    (void)ready;
    stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, "fuzz", "0.1");
    // The input replaces the file the open made, then every reader meets it.
    fuzzfiles::put("fuzz.settings", data, size);
    char text[32];
    unsigned char block[16];
    stdRegistry_ReadInt("displayMode", 0);
    stdRegistry_ReadFloat("a", 0.0f);
    stdRegistry_ReadString("playerShortName", text, sizeof text, "x");
    stdRegistry_ReadBytes("hostGuid", block, sizeof block);
    stdRegistry_WriteInt("written", 1);
    stdRegistry_Close();
    // And once more through the open's version rule.
    fuzzfiles::put("fuzz.settings", data, size);
    stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, "fuzz", "0.1");
    stdRegistry_ReadString("Version", text, sizeof text, nullptr);
    stdRegistry_Close();
    return 0;
}
