#include "Engine/veskStrings.h"

#include "General/stdStrTable.h"

namespace {

constexpr char kFileName[] = "misc\\veskStrings.uni";

tStrTable g_table;

} // namespace

int veskStrings_Startup() {
    stdStrTable_Free(&g_table);
    // Without the file the keys show themselves; a broken file keeps what
    // was read before the fault.
    stdStrTable_Load(&g_table, kFileName);
    return 1;
}

void veskStrings_Shutdown() {
    stdStrTable_Free(&g_table);
}

const char16_t* veskStrings_Find(const char* key) {
    return stdStrTable_Find(&g_table, key);
}

const char16_t* veskStrings_Get(const char* key) {
    return stdStrTable_GetText(&g_table, key);
}
