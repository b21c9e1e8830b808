// Writers of plain text files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dg {

// A number as the text formats write it: at most seven significant digits,
// the shortest form ("%.7g").
std::string textNumber(float v);

// Each line followed by LF, or CRLF.
std::string textFile(const std::vector<std::string>& lines, bool crlf = false);

// About `bytes` bytes of text shaped like a level file: sections, comment
// lines and trailing comments, blank lines, key=value arguments, long rows of
// numbers and lines continued with a backslash. Deterministic for a seed.
std::string levelStyleText(size_t bytes, uint32_t seed = 1, bool crlf = false);

} // namespace dg
