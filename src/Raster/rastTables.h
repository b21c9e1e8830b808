// The reciprocal tables every software filler multiplies by instead of
// dividing by a pixel count or a run length.
//
// Entry i is 1/i as a float and 65536/i in 16.16 (the integer quotient).
// Entry 0 holds the largest value rather than failing: 3.4e38 and
// 0x7FFFFFFF. The tables reach 4095 so that a canvas up to 4096 pixels wide
// finds every width it can have; a reader clamps larger counts to the last
// entry.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t RASTTABLES_SIZE = 4096;

extern const std::array<float, RASTTABLES_SIZE> rastTables_aRecip;
extern const std::array<int32_t, RASTTABLES_SIZE> rastTables_aRecip16;

// The tables are built at compile time; the start-up has nothing to do and
// stays for the renderer's start-up order.
void rastTables_Startup();

// The entry for a count, held to the table.
inline int32_t rastTables_Index(int32_t n) {
    return n < 0 ? 0 : n >= RASTTABLES_SIZE ? RASTTABLES_SIZE - 1 : n;
}
