// With libFuzzer (the fuzz preset): libFuzzer is the program's main and
// leaves flags that start with "--" to us.
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzSeedFlag(*argc, *argv);
    return 0;
}
