// Writer of the settings file that stands in for the registry key:
//   "ORVS", format 1 (u32), value count (u32), then per value:
//   name length (u16), name, type (u32: 1 string, 3 binary), data length
//   (u32), data (strings without terminator). Little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dg {

constexpr uint32_t kSettingsString = 1;
constexpr uint32_t kSettingsBinary = 3;

struct SettingsValue {
    std::string name;
    uint32_t type = kSettingsBinary;
    std::string data;
};

SettingsValue settingsInt(const std::string& name, int32_t value);
SettingsValue settingsText(const std::string& name, const std::string& text);
std::string settingsFile(const std::vector<SettingsValue>& values);

} // namespace dg
