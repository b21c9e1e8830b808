/*
 * Packs named values into one block of bytes: a head with the number of values, then for each its
 * name, type and data, with the lengths written first so that a reader can step through.
 */
#include "dgSettings.h"

#include "dgBytes.h"

namespace dg {

SettingsValue settingsInt(const std::string& name, int32_t value) {
    return {name, kSettingsBinary, Bytes().i32(value).take()};
}

SettingsValue settingsText(const std::string& name, const std::string& text) {
    return {name, kSettingsString, text};
}

std::string settingsFile(const std::vector<SettingsValue>& values) {
    Bytes out;
    out.raw("ORVS").u32(1).u32((uint32_t)values.size());
    for (const SettingsValue& v : values) {
        // The length has 16 bits, so a name must stay under 65,536 bytes.
        out.u16((uint16_t)v.name.size()).raw(v.name);
        out.u32(v.type).u32((uint32_t)v.data.size()).raw(v.data);
    }
    return out.take();
}

} // namespace dg
