// String tables over arbitrary bytes, through the loader and through the
// module's own line readers.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdStrTable.h"
#include "dgUni.h"

// Loads each input as a string table, looks up fixed keys and the table's own, and frees it. The
// same bytes are then read line by line, without the loader. One seed declares four entries but
// holds one.
std::vector<std::string> fuzzSeeds() {
    dg::UniOptions crlf;
    crlf.crlf = true;
    crlf.comment = "seed";
    dg::UniOptions early;
    early.declaredCount = 4;
    return {
        dg::uniTable({{"A", 1, "alpha"}, {"B", -2, "beta \xE9"}, {"C", 3, "gamma"}}),
        dg::uniTable({{"K", 0, std::string(250, 'z')}, {"K", 1, "dup"}}, crlf),
        dg::uniTable({{"X", 5, "x"}}, early),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    tStrTable table;
    // The result is not looked at, so the calls up to the free rely on the load setting the table
    // even when it fails.
    stdStrTable_Load(&table, "fuzz.uni");
    stdStrTable_Find(&table, "A");
    stdStrTable_GetText(&table, "missing");
    for (int i = 0; i < table.numEntries; ++i)
        if (table.entries[i].key) stdStrTable_Find(&table, table.entries[i].key);
    stdStrTable_Free(&table);

    tHostServices* hs = stdPlatform_pHS;
    char line[40];
    char16_t wide[24];
    // Narrow lines first, then wide; reopening starts each pass at the first byte.
    for (int wideLines = 0; wideLines < 2; ++wideLines) {
        stdFile_t file = hs->fileOpen("fuzz.uni", "rt");
        if (!file) abort();
        for (int i = 0; i < 100000; ++i)
            if (!(wideLines ? stdStrTable_ReadWideLine(file, wide, 24)
                            : stdStrTable_ReadLine(file, line, sizeof line)))
                break;
        hs->fileClose(file);
    }
    return 0;
}
