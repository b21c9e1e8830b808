// The game's texts: every text the player sees is a key translated when it
// is shown, from the game string table "ui\vxstrings.uni", else from the
// level scripts' string table, else shown as the key itself.
#pragma once

#include <cstdarg>

#include "General/stdStrTable.h"

// The scripts' string table, read here only; null while there is none.
extern tStrTable* vxStrings_pScriptTable;

// Loads "ui\vxstrings.uni"; a missing file leaves the table empty, so every
// text shows as its key. 1.
int vxStrings_Startup();
void vxStrings_Shutdown();

// The text of the key, or null when neither table has it.
const char16_t* vxStrings_Find(const char* key);
// The text of the key, or the key itself widened (at most 63 characters) in
// one static buffer that the next missing key overwrites.
const char16_t* vxStrings_Get(const char* key);

// A translated text used as a format. A text comes from data, so it is used
// as a format only when its conversions are exactly `conversions` (their
// letters in order, as stdString_WideFormatMatches takes them: "d" for one
// number, "s" for one 16-bit string); any other text is shown as it stands.
// At most size - 1 characters, always terminated. The output.
char16_t* vxStrings_Format(char16_t* out, int size, const char* key, const char* conversions, ...);
char16_t* vxStrings_FormatV(char16_t* out, int size, const char* key, const char* conversions,
                            va_list args);
