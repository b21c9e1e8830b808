/*
 * Builds both reciprocal tables as compile-time constants, so a reader can use them before
 * rastTables_Startup has run.
 */
#include "Raster/rastTables.h"

#include <array>
#include <bit>

namespace {

constexpr std::array<float, RASTTABLES_SIZE> buildRecip() {
    std::array<float, RASTTABLES_SIZE> t{};
    // Being finite, it gives 0 and not NaN when multiplied by zero.
    t[0] = std::bit_cast<float>(0x7F7FC99Eu); // 3.4e38, finite
    for (int32_t i = 1; i < RASTTABLES_SIZE; ++i) t[i] = 1.0f / (float)i;
    return t;
}

constexpr std::array<int32_t, RASTTABLES_SIZE> buildRecip16() {
    std::array<int32_t, RASTTABLES_SIZE> t{};
    t[0] = 0x7FFFFFFF;
    // The quotient is cut, not rounded: 65536 / 1000 is 65.536 and stores 65.
    for (int32_t i = 1; i < RASTTABLES_SIZE; ++i) t[i] = 65536 / i;
    return t;
}

} // namespace

extern constexpr std::array<float, RASTTABLES_SIZE> rastTables_aRecip = buildRecip();
extern constexpr std::array<int32_t, RASTTABLES_SIZE> rastTables_aRecip16 = buildRecip16();
static_assert(rastTables_aRecip[0] == 3.4e38f);
static_assert(rastTables_aRecip16[3] == 21845 && rastTables_aRecip16[2047] == 32);

void rastTables_Startup() {}
