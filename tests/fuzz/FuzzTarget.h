// What a fuzz target defines. The seeds are well-formed inputs built with the
// project's own writers; the driver mutates them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Optional: a target may define this to hand the driver its seeds.
std::vector<std::string> fuzzSeeds();
