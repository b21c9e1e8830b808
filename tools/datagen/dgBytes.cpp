/*
 * Writes a byte string to disk, making its folder first, and reports the result as 1 or 0.
 */
#include "dgBytes.h"

#include <cstdio>
#include <filesystem>

namespace dg {

int writeFile(const std::string& path, std::string_view bytes) {
    std::filesystem::path p(path);
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    size_t n = fwrite(bytes.data(), 1, bytes.size(), f);
    // fclose flushes what is still buffered, so a failed write may show only here.
    int closed = fclose(f);
    return n == bytes.size() && closed == 0 ? 1 : 0;
}

} // namespace dg
