/*
 * Turns keys into 16-bit texts through two tables: the game's own, held here from startup to
 * shutdown, and the scripts' table, which this code only reads. Find feeds Get and Get feeds both
 * format calls, so a change to the lookup order in Find reaches them all.
 */
#include "Main/vxStrings.h"

#include <cstdarg>

#include "General/stdString.h"

tStrTable* vxStrings_pScriptTable = nullptr;

namespace {

tStrTable g_table;
int g_started = 0;

} // namespace

int vxStrings_Startup() {
    stdStrTable_Load(&g_table, "ui\\vxstrings.uni");
    g_started = 1;
    return 1;
}

void vxStrings_Shutdown() {
    stdStrTable_Free(&g_table);
    g_started = 0;
}

const char16_t* vxStrings_Find(const char* key) {
    if (const char16_t* text = stdStrTable_Find(&g_table, key)) return text;
    return stdStrTable_Find(vxStrings_pScriptTable, key);
}

const char16_t* vxStrings_Get(const char* key) {
    if (const char16_t* text = vxStrings_Find(key)) return text;
    return stdStrTable_GetText(&g_table, key);
}

char16_t* vxStrings_FormatV(char16_t* out, int size, const char* key, const char* conversions,
                            va_list args) {
    if (!out || size < 1) return out;
    const char16_t* text = vxStrings_Get(key);
    // Checked before args is touched: a text whose conversions differ would read arguments the
    // caller never passed, so it is copied unformatted.
    if (stdString_WideFormatMatches(text, conversions ? conversions : ""))
        stdString_WideFormatV(out, size, text, args);
    else
        stdString_WideCopy(out, size, text);
    return out;
}

char16_t* vxStrings_Format(char16_t* out, int size, const char* key, const char* conversions, ...) {
    va_list args;
    va_start(args, conversions);
    vxStrings_FormatV(out, size, key, conversions, args);
    va_end(args);
    return out;
}
