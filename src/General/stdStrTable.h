// String tables: the texts the user sees, looked up by key.
//
// A ".uni" file holds a header "MSGS n", one line per entry with a quoted key,
// a number and a quoted text, and a closing "END". Lines that are blank or
// begin with "#" (after white space) are skipped everywhere. Texts are 8-bit
// in the file and 16-bit in memory, each byte widened to the same value.
#pragma once

#include <cstdint>

#include "General/stdHashTable.h"
#include "General/stdHost.h"

enum {
    STDSTRTABLE_TAG = 0x7354626C,
    STDSTRTABLE_MAX_ENTRIES = 65536,
    STDSTRTABLE_LINE_SIZE = 256, // a line, a key and a text hold at most 255 characters
};

struct tStrTableEntry {
    char* key;
    char16_t* text;
    int32_t number;
};

struct tStrTable {
    int32_t numEntries; // as announced, lowered when "END" comes early
    tStrTableEntry* entries;
    tHashTable* hash;
    uint32_t tag; // STDSTRTABLE_TAG while loaded
};

// Loads the file into the record (cleared first). 0 on any error, reported
// through the error sink; what was read stays in the table until it is freed.
int stdStrTable_Load(tStrTable* table, const char* fileName);
// Harmless on a table that is not loaded, so freeing twice does nothing.
void stdStrTable_Free(tStrTable* table);
// The text of the key (compared case-sensitively), or null.
const char16_t* stdStrTable_Find(tStrTable* table, const char* key);
// The entries in file order: the index-th, or null outside 0..numEntries-1
// or on a table that is not loaded. A line that could not be read leaves an
// entry without a key.
const tStrTableEntry* stdStrTable_GetEntry(const tStrTable* table, int index);
// As Find, but a missing key gives the key itself, widened into one static
// buffer (at most 63 characters) that the next miss overwrites.
const char16_t* stdStrTable_GetText(tStrTable* table, const char* key);

// The next content line (blank and "#" lines skipped; a longer line is cut
// and its rest dropped), without its line end. 0 at end of file.
int stdStrTable_ReadLine(stdFile_t file, char* buffer, int size);
int stdStrTable_ReadWideLine(stdFile_t file, char16_t* buffer, int size);
