// Archives over arbitrary bytes: the directory, then every member read by
// lines, wide lines, blocks and seeks.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdGob.h"
#include "dgGob.h"
#include "dgText.h"

// Loads each input as an archive and walks its members by name, at most 64 of them. Each is read
// as lines, blocks and wide lines with seeks between, while a second handle on the first member
// reads in turn with it. Handles are closed before the archive is freed.
std::vector<std::string> fuzzSeeds() {
    return {
        dg::gobArchive({{"a.txt", "line one\nline two\n"}, {"b\\c.txt", "x"}, {"e", ""}}),
        dg::gobArchive({{"misc\\level.txt", dg::levelStyleText(1024, 3)},
                        {"wide", std::string("W\0\n\0", 4)}}),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs the startup once, on the first input, before any archive is
    // loaded.
    static bool started = stdGob_Startup(fuzzhost::install()) != 0;
    (void)started;
    fuzzhost::use(data, size);
    tGobFile* gob = stdGob_Load("fuzz.gob", 2, 0);
    if (!gob) return 0;
    char line[64];
    char16_t wide[16];
    char block[97];
    for (int i = 0; i < gob->numMembers && i < 64; ++i) {
        tGobHandle* h = stdGob_OpenMember(gob, gob->entries[i].name);
        if (!h) continue;
        tGobHandle* other = stdGob_OpenMember(gob, gob->entries[0].name);
        // The cap ends the loop even if a reader keeps reporting lines without moving forward.
        for (int k = 0; k < 10000 && stdGob_ReadMemberLine(h, line, sizeof line); ++k)
            if (other) stdGob_ReadMember(other, block, 13);
        stdGob_SeekMember(h, -5, 2);
        stdGob_ReadMember(h, block, sizeof block);
        stdGob_SeekMember(h, 0, 0);
        for (int k = 0; k < 10000 && stdGob_ReadMemberWideLine(h, wide, 16); ++k) {
        }
        stdGob_SeekMember(h, 3, 0);
        // No cap here: the loop relies on reads returning zero or less once the member is used up.
        while (stdGob_ReadMember(h, block, sizeof block) > 0) {
        }
        stdGob_IsMemberEnd(h);
        stdGob_CloseMember(other);
        stdGob_CloseMember(h);
    }
    stdGob_Free(gob);
    return 0;
}
