// The text reader over arbitrary bytes: lines, arguments, nested opens of the
// same file, and the scrambled reading of character files.
#include "FuzzFiles.h"
#include "FuzzTarget.h"
#include "General/stdConffile.h"
#include "dgText.h"

std::vector<std::string> fuzzSeeds() {
    return {dg::levelStyleText(4096, 1), dg::levelStyleText(2048, 2, true),
            dg::textFile({"a \\", "b", "# c", "k=v, w", "\\"}), std::string(3000, 'x') + "\\\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzzfiles::put("input.txt", data, size);
    stdConffile_SetScramble(size > 0 && data[0] & 1);
    if (stdConffile_Open(path.c_str())) {
        int lines = 0;
        while (stdConffile_ReadLineEx(lines & 1)) {
            if (++lines % 7 == 0 && stdConffile_Open(path.c_str())) {
                stdConffile_ReadArgs();
                stdConffile_Close();
            }
            stdConffile_SplitArgs(stdConffile_cur.line);
        }
        stdConffile_Close();
    }
    stdConffile_SetScramble(0);
    return 0;
}
