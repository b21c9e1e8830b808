// The text reader over arbitrary bytes: lines, arguments, nested opens of the
// same file, and the scrambled reading of character files.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdConffile.h"
#include "dgText.h"

std::vector<std::string> fuzzSeeds() {
    return {dg::levelStyleText(4096, 1), dg::levelStyleText(2048, 2, true),
            dg::textFile({"a \\", "b", "# c", "k=v, w", "\\"}), std::string(3000, 'x') + "\\\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    stdConffile_SetScramble(size > 0 && data[0] & 1);
    if (stdConffile_Open("fuzz.txt")) {
        int lines = 0;
        while (stdConffile_ReadLineEx(lines & 1)) {
            if (++lines % 7 == 0 && stdConffile_Open("fuzz.txt")) {
                stdConffile_ReadArgs();
                stdConffile_Close();
            }
            stdConffile_SplitArgs(stdConffile_cur.line);
        }
        stdConffile_Close();
    }
    // Plain lines, then blocks of bytes, from one file.
    if (stdConffile_Open("fuzz.txt")) {
        char block[37];
        for (int i = 0; i < 3 && stdConffile_ReadLine(); ++i) {
        }
        for (int i = 0; i < 10000 && stdConffile_Read(block, sizeof block); ++i) {
        }
        stdConffile_Close();
    }
    stdConffile_SetScramble(0);
    return 0;
}
