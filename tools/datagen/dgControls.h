// Control sets (".ctm"): a head of version (i32) and a description of 64
// UTF-16LE characters, then the bindings section as text lines. Also the
// texts of the control screens: function, key and axis names and the
// screens' own keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dgUni.h"

namespace dg {

struct ControlSetOptions {
    int32_t version = 1;
    // false: the description fills all 64 characters with no terminator.
    bool terminated = true;
    // Bytes of the head kept (132 for the whole head).
    size_t headBytes = 132;
};

// The file: head then the section text as it stands (lines ended by "\n").
std::string controlSet(const std::u16string& description, const std::string& bindings,
                       const ControlSetOptions& options = {});
// A bindings section: "flags=%x", the binding lines given, "end.".
std::string controlBindings(uint32_t flags, const std::vector<std::string>& lines);

// The entries given followed by the control screens' texts.
std::vector<UniEntry> withControlStrings(std::vector<UniEntry> entries);

} // namespace dg
