/*
 * Writes a string table as text, one entry a line; keys and texts go between their quotes
 * unescaped, and any negative declaredCount means the real number of entries.
 */
#include "dgUni.h"

namespace dg {

std::string uniTable(const std::vector<UniEntry>& entries, const UniOptions& options) {
    const char* eol = options.crlf ? "\r\n" : "\n";
    std::string out;
    if (!options.comment.empty()) out += "# " + options.comment + eol + eol;
    int count = options.declaredCount >= 0 ? options.declaredCount : (int)entries.size();
    out += "MSGS " + std::to_string(count) + eol;
    for (const UniEntry& e : entries)
        out += "\"" + e.key + "\"\t" + std::to_string(e.number) + "\t\"" + e.text + "\"" + eol;
    if (options.writeEnd) out += std::string("END") + eol;
    return out;
}

} // namespace dg
