// ".ai" AI-class files: text read line by line. The first line that holds
// anything is the header, a list of "key=value" words in any order
// ("alignment", "rank", "maxstep", "sightdist", "heardist", "wakeupdist",
// "fov" in degrees, "accuracy"); every further line names an instinct and
// gives up to sixteen numbers, its parameters 0 to 15. "#" starts a comment.
// A class "name.ai" read at difficulty d is looked for first as "name.aid".
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dg {

struct AiInstinctLine {
    std::string name;
    std::vector<float> params; // all of them written, however many
    std::string comment;       // after the numbers, when not empty
    std::string raw;           // written in place of the line when not empty
};

struct AiFile {
    std::vector<std::string> comments; // "# ..." lines before the header
    // Written in the order given.
    std::vector<std::pair<std::string, std::string>> header;
    std::string headerRaw; // written in place of the header when not empty
    bool withHeader = true;
    std::vector<AiInstinctLine> instincts;
};

std::string aiText(const AiFile& file);
// The file a difficulty reads first ("name.ai2"), or the plain name for -1.
std::string aiFileName(const std::string& name, int difficulty = -1);

} // namespace dg
