/*
 * Prints an AI class as text: comments, then the header and a blank line, then the instincts. A
 * raw string goes out unchanged in place of the line that would be built.
 */
#include "dgAi.h"

#include "dgText.h"

namespace dg {

std::string aiText(const AiFile& f) {
    std::string out;
    for (const std::string& c : f.comments) out += "# " + c + "\n";
    if (f.withHeader) {
        if (!f.headerRaw.empty()) {
            out += f.headerRaw + "\n";
        } else {
            std::string line;
            for (const auto& [key, value] : f.header)
                line += (line.empty() ? "" : " ") + key + "=" + value;
            out += line + "\n";
        }
        out += "\n";
    }
    for (const AiInstinctLine& i : f.instincts) {
        if (!i.raw.empty()) {
            out += i.raw + "\n";
            continue;
        }
        std::string line = i.name;
        for (float p : i.params) line += "\t" + textNumber(p);
        if (!i.comment.empty()) line += "\t# " + i.comment;
        out += line + "\n";
    }
    return out;
}

std::string aiFileName(const std::string& name, int difficulty) {
    // Zero is a difficulty like the others, so "x.ai" becomes "x.ai0"; only a negative value
    // leaves the name alone.
    return difficulty < 0 ? name : name + std::to_string(difficulty);
}

} // namespace dg
