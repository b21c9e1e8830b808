// What a fuzz target defines. A target is one file tests/fuzz/<name>Fuzz.cpp
// that defines LLVMFuzzerTestOneInput and, optionally, fuzzSeeds; it starts
// every run with fuzzhost::use(data, size) (FuzzHost.h), so that files are
// served from memory and an assert is a finding. It defines neither main nor
// LLVMFuzzerInitialize: the build links the driver. The file becomes the
// program fuzz_<name>Fuzz (linked with every library of src/) and the test
// <name>Fuzz. Targets written against FuzzFiles.h keep working.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Optional: well-formed inputs built with the project's own writers. The
// driver mutates them; `--write-seeds=DIR` writes them into a corpus folder
// for libFuzzer.
std::vector<std::string> fuzzSeeds();

// Writes the seeds into the folder (made when missing) as seed-NNN; the
// number written, or -1.
int fuzzWriteSeeds(const char* folder);

// Handles the flag `--write-seeds=DIR` among the program's arguments: writes
// the seeds and ends the program. Does nothing without it.
void fuzzSeedFlag(int argc, char** argv);
