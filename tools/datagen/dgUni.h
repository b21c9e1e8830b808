// Writer of ".uni" string tables: a header "MSGS n", one line per entry
//   "KEY" number "text"
// and a closing "END". Lines starting with "#" are comments.
#pragma once

#include <string>
#include <vector>

namespace dg {

struct UniEntry {
    std::string key;
    int number = 0;
    std::string text;
};

struct UniOptions {
    int declaredCount = -1; // the count in the header; -1: the real count
    bool writeEnd = true;
    bool crlf = false;
    std::string comment; // written as "# ..." lines before the header when set
};

std::string uniTable(const std::vector<UniEntry>& entries, const UniOptions& options = {});

} // namespace dg
