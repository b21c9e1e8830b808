/*
 * Loads string tables from text files and looks their texts up by key. A file is a "MSGS n" line,
 * n lines of quoted key, number and quoted text, and an "END" line; blank lines and lines starting
 * with # are skipped throughout. Each line fills one slot of the entries array, and the hash maps
 * keys to those slots, so the array must stay where it is as long as the hash lives. The tag marks
 * a table whose memory is set up, and the lookups and the release refuse one without it. A load
 * can fail and still leave a partly filled table that needs stdStrTable_Free.
 */
#include "General/stdStrTable.h"

#include <cstring>
#include <strings.h>

#include "General/stdPlatform.h"
#include "General/stdString.h"

namespace {

// Shared by all tables: the text given for a missing key lasts only until the next miss.
char16_t g_missBuffer[64];

bool isWhite(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Serves both character widths, which strlen would not.
template <typename Char> int lineLength(const Char* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

template <typename Char> bool isContent(const Char* s) {
    while (*s && isWhite(*s)) ++s;
    return *s != 0 && *s != '#';
}

template <typename Char> void stripLineEnd(Char* s, int len) {
    while (len > 0 && (s[len - 1] == '\n' || s[len - 1] == '\r')) s[--len] = 0;
}

// This pair of overloads lets the templates pick the host's narrow or wide reader by buffer type.
char* readLine(stdFile_t f, char* buf, int size) {
    return stdPlatform_pHS->fileReadLine(f, buf, size);
}
char16_t* readLine(stdFile_t f, char16_t* buf, int size) {
    return stdPlatform_pHS->fileReadWideLine(f, buf, size);
}

// The next content line. `cut` tells whether it was longer than the buffer;
// its rest has then been read and dropped.
template <typename Char> int readContentLine(stdFile_t f, Char* buffer, int size, bool* cut) {
    // A buffer of one character has room for the terminator alone.
    if (size < 2) return 0;
    for (;;) {
        if (!readLine(f, buffer, size)) return 0;
        int len = lineLength(buffer);
        *cut = false;
        // A full buffer without a line end means that more of the line may follow. The rest is
        // read in pieces of up to 255 characters until its line end or the end of the file, so
        // that the next call starts on a fresh line.
        if (len == size - 1 && buffer[len - 1] != '\n') {
            Char rest[256];
            for (bool first = true;; first = false) {
                if (!readLine(f, rest, (int)(sizeof rest / sizeof rest[0]))) break;
                int n = lineLength(rest);
                // A line end left over on its own is not a longer line.
                bool onlyEnd = true;
                for (int k = 0; k < n; ++k)
                    onlyEnd = onlyEnd && (rest[k] == '\r' || rest[k] == '\n');
                // With size 8, "1234567" fills the buffer and leaves just its line end, which is
                // not a cut; "12345678" leaves a real character and is one.
                if (!first || !onlyEnd) *cut = true;
                if (n > 0 && rest[n - 1] == '\n') break;
            }
        }
        stripLineEnd(buffer, len);
        if (isContent(buffer)) return 1;
    }
}

// "MSGS" and a decimal count.
bool parseHeader(const char* line, int64_t* count) {
    if (strncmp(line, "MSGS", 4) != 0) return false;
    const char* p = line + 4;
    while (isWhite(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    // Further digits are still passed over but no longer added, so a huge count stays huge and
    // fails the range check instead of wrapping round.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v < 10000000000LL) v = v * 10 + (*p - '0');
    *count = negative ? -v : v;
    return true;
}

// A decimal number with an optional sign, saturated to 32 bits.
const char* parseNumber(const char* p, int32_t* out) {
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return nullptr;
    int64_t v = 0;
    // Stops adding once past the 32-bit range, which 64 bits hold with ease: 99999999999 ends as
    // INT32_MAX.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v <= INT32_MAX) v = v * 10 + (*p - '0');
    if (negative) v = -v;
    *out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
    return p;
}

// Tests the first three letters only, so "ENDING" counts as well; firstWordIsEnd wants the whole
// word.
bool isEndLine(const char* line) {
    while (*line == ' ' || *line == '\t') ++line;
    return strncasecmp(line, "END", 3) == 0;
}

bool firstWordIsEnd(const char* line) {
    while (*line == ' ' || *line == '\t') ++line;
    size_t n = strcspn(line, " \t\r\n");
    return n == 3 && strncasecmp(line, "END", 3) == 0;
}

// Takes the caller's line so that the report names the allocation that failed.
void outOfMemory(int line) {
    stdPlatform_pHS->assertFailed("Out of memory--cannot load string table", __FILE__, line);
}

} // namespace

int stdStrTable_ReadLine(stdFile_t file, char* buffer, int size) {
    bool cut;
    return readContentLine(file, buffer, size, &cut);
}

int stdStrTable_ReadWideLine(stdFile_t file, char16_t* buffer, int size) {
    bool cut;
    return readContentLine(file, buffer, size, &cut);
}

// Gives 1 only when all lines were there and "END" followed. Lines that cannot be understood and
// repeated keys are reported but do not fail the load. The table is cleared first, so one that is
// still loaded must be freed before it is passed in again.
int stdStrTable_Load(tStrTable* table, const char* fileName) {
    tHostServices* hs = stdPlatform_pHS;
    memset(table, 0, sizeof *table);
    stdFile_t f = hs->fileOpen(fileName, "rt");
    if (!f) return 0;

    char line[STDSTRTABLE_LINE_SIZE];
    bool cut = false;
    int64_t count = 0;
    if (!readContentLine(f, line, sizeof line, &cut) || !parseHeader(line, &count)) {
        hs->fileClose(f);
        hs->printError("Bad 'MSG n' line in string table file '%s'\n", fileName);
        return 0;
    }
    if (count < 0 || count > STDSTRTABLE_MAX_ENTRIES) {
        hs->fileClose(f);
        hs->printError("Bad entry count %lld in the 'MSGS n' line of string table file '%s' (at "
                       "most %d)\n",
                       (long long)count, fileName, STDSTRTABLE_MAX_ENTRIES);
        return 0;
    }

    table->numEntries = (int32_t)count;
    // An empty table still asks for one entry, so a null pointer can only mean failure.
    size_t bytes = sizeof(tStrTableEntry) * (size_t)(count > 0 ? count : 1);
    table->entries = static_cast<tStrTableEntry*>(hs->memAlloc(bytes));
    table->hash = stdHashTable_New((int)(count * 3 / 2));
    if (!table->entries || !table->hash) {
        outOfMemory(__LINE__);
        if (table->entries) hs->memFree(table->entries);
        if (table->hash) stdHashTable_Free(table->hash);
        memset(table, 0, sizeof *table);
        hs->fileClose(f);
        return 0;
    }
    // Zeroed so that slots never reached hold null pointers, which stdStrTable_Free skips.
    memset(table->entries, 0, bytes);
    // From here on Free releases whatever was read, also after an error.
    table->tag = STDSTRTABLE_TAG;

    int ok = 1;
    char key[STDSTRTABLE_LINE_SIZE];
    char text[STDSTRTABLE_LINE_SIZE];
    int32_t i = 0;
    for (; i < table->numEntries; ++i) {
        if (!readContentLine(f, line, sizeof line, &cut)) {
            hs->printError("String table '%s' ends after %d of its %d entries.\n", fileName, (int)i,
                           (int)table->numEntries);
            // Lowers the count to the slots filled, so that stdStrTable_GetEntry does not hand out
            // the others.
            table->numEntries = i;
            ok = 0;
            break;
        }
        if (isEndLine(line)) {
            hs->printError("Premature 'END' found after only %d lines in '%s'.  Check number in "
                           "'MSG xxx' header.\n",
                           (int)i, fileName);
            table->numEntries = i;
            ok = 0;
            break;
        }
        // A longer line was cut at the buffer's end and is parsed as it was
        // kept.
        tStrTableEntry* entry = &table->entries[i];
        const char* p = stdString_GetQuoted(line, key, sizeof key);
        if (!p) {
            STD_ERROR("Cannot understand this line in string table '%s'.\n   >>> %s\n", fileName,
                      line);
            // The slot stays in the count with a null key, so later entries keep the index their
            // line gives them.
            continue;
        }
        entry->key = stdString_Duplicate(key);
        if (!entry->key) {
            outOfMemory(__LINE__);
            ok = 0;
            break;
        }
        p = parseNumber(p, &entry->number);
        const char* end = p ? stdString_GetQuoted(p, text, sizeof text) : nullptr;
        if (p && !end && cut) {
            // The text's closing quote fell beyond the cut: the key stays,
            // with no text.
            STD_WARNING("The text of key '%s' is cut at %d characters in string table '%s'; "
                        "it is left empty.\n",
                        entry->key, STDSTRTABLE_LINE_SIZE - 1, fileName);
            // An empty text is not a missing one: the key is still added, and a lookup finds ""
            // for it.
            text[0] = 0;
        } else if (!end) {
            STD_ERROR("Cannot understand this line in string table '%s'.\n   >>> %s\n", fileName,
                      line);
            // The key already copied stays in its slot and is released with the table, but it
            // never enters the hash.
            continue;
        }
        entry->text = stdString_NewWideFromChar(text);
        if (!entry->text) {
            outOfMemory(__LINE__);
            ok = 0;
            break;
        }
        // The first entry with a key wins in lookups. A later one keeps its slot and can be
        // reached by index only.
        if (stdHashTable_Find(table->hash, entry->key)) {
            STD_ERROR("The key '%s' is in the string table '%s' more than once.\n   >>>%s\n",
                      entry->key, fileName, line);
        } else if (!stdHashTable_Add(table->hash, entry->key, entry)) {
            outOfMemory(__LINE__);
            ok = 0;
            break;
        }
    }

    // Skipped after an earlier failure, which has been reported already.
    if (ok && (!readContentLine(f, line, sizeof line, &cut) || !firstWordIsEnd(line))) {
        hs->printError("'END' not found in '%s'.  Enlarge number in 'MSG xxx' header.\n", fileName);
        ok = 0;
    }
    hs->fileClose(f);
    return ok;
}

// Does nothing for a null or untagged table. Clearing it at the end removes the tag, so a second
// call is harmless.
void stdStrTable_Free(tStrTable* table) {
    if (!table || table->tag != STDSTRTABLE_TAG) return;
    tHostServices* hs = stdPlatform_pHS;
    // The hash goes first, while the keys and entries it was given still exist.
    if (table->hash) stdHashTable_Free(table->hash);
    for (int32_t i = 0; i < table->numEntries; ++i) {
        if (table->entries[i].key) hs->memFree(table->entries[i].key);
        if (table->entries[i].text) hs->memFree(table->entries[i].text);
    }
    if (table->entries) hs->memFree(table->entries);
    memset(table, 0, sizeof *table);
}

// Null stands for a missing key as well as for a table that is not loaded.
const char16_t* stdStrTable_Find(tStrTable* table, const char* key) {
    if (!table || table->tag != STDSTRTABLE_TAG || !table->hash || !key) return nullptr;
    auto* entry = static_cast<tStrTableEntry*>(stdHashTable_Find(table->hash, key));
    return entry ? entry->text : nullptr;
}

// Falls back to the key itself as the text, so a missing string shows up by name and callers need
// no null check.
const char16_t* stdStrTable_GetText(tStrTable* table, const char* key) {
    if (const char16_t* text = stdStrTable_Find(table, key)) return text;
    stdString_CharToWide(g_missBuffer, key ? key : "", 64);
    return g_missBuffer;
}

// Goes by line order and also gives slots whose line was not understood; their key or text can be
// null.
const tStrTableEntry* stdStrTable_GetEntry(const tStrTable* table, int index) {
    if (!table || table->tag != STDSTRTABLE_TAG || !table->entries) return nullptr;
    if (index < 0 || index >= table->numEntries) return nullptr;
    return &table->entries[index];
}
