// String tables over arbitrary bytes.
#include "FuzzFiles.h"
#include "FuzzTarget.h"
#include "General/stdStrTable.h"
#include "dgUni.h"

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
    std::string path = fuzzfiles::put("input.uni", data, size);
    tStrTable table;
    stdStrTable_Load(&table, path.c_str());
    stdStrTable_Find(&table, "A");
    stdStrTable_GetText(&table, "missing");
    for (int i = 0; i < table.numEntries; ++i)
        if (table.entries[i].key) stdStrTable_Find(&table, table.entries[i].key);
    stdStrTable_Free(&table);
    return 0;
}
