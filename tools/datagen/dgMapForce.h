// The texts of the force-power screen (and the map screen, which shows
// none of its own) for "ui\vxstrings.uni": its buttons, the "choose" line,
// the quit question, the rank titles, the personality names and a hint for
// each power.
#pragma once

#include <vector>

#include "dgUni.h"

namespace dg {

std::vector<UniEntry> mapForceStrings();
// The list with these keys after it (the first of a key wins).
std::vector<UniEntry> withMapForceStrings(std::vector<UniEntry> entries);

} // namespace dg
