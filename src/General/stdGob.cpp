/*
 * Serves the members of an archive as separate read streams over one open file. Start-up must come
 * first, because opening refuses to run without the copied file entries. Opening checks the
 * header, decodes the directory into entries and indexes their names; opening a member then ties a
 * free handle to an entry. The handles of an archive share its single file position, so lastHandle
 * records whose position the file now matches. Reads seek only when that is another handle, and
 * whatever makes the file position doubtful clears it.
 */
#include "General/stdGob.h"

#include <cstring>

#include "General/stdBinReader.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"

namespace {

tHostServices g_files; // the real file entries, whatever the record holds later
// Only opening an archive tests this. Shutdown leaves g_files in place, so archives still open can
// be read and closed afterwards.
bool g_started = false;

// Widened to signed 64 bits so that differences with a position cannot wrap below zero.
int64_t memberLength(const tGobHandle* h) {
    return (int64_t)h->entry->length;
}

// A closed handle keeps its gob and entry pointers, so inUse is what turns it away.
bool usable(const tGobHandle* h) {
    return h && h->inUse && h->gob && h->entry;
}

// Puts the archive file's read position at the handle's position, unless the
// last read left it there.
bool positionFile(tGobHandle* h) {
    tGobFile* gob = h->gob;
    if (gob->lastHandle == h) return true;
    // A member at offset 1000 read up to position 24 needs the file at 1024. After a failed seek
    // the file may stand anywhere, so no handle may claim it.
    if (g_files.fileSeek(gob->file, (int64_t)h->entry->offset + h->position, 0) != 0) {
        gob->lastHandle = nullptr;
        return false;
    }
    gob->lastHandle = h;
    return true;
}

// After a line read that stopped neither at a line end nor at the room (an
// embedded zero, or the archive file ended), the text's length does not say
// how far the file moved; the file position does.
void settleFromFile(tGobHandle* h) {
    // For a member at offset 1000, a line of six bytes with a zero as its third gives a text
    // length of 2, but the file stands at 1006, so the position becomes 6. A position that cannot
    // be right moves the handle to the member's end, so that a reading loop stops.
    int64_t at = g_files.fileTell(h->gob->file);
    int64_t pos = at - (int64_t)h->entry->offset;
    if (at < 0 || pos < h->position || pos > memberLength(h)) {
        h->position = memberLength(h);
        h->gob->lastHandle = nullptr;
        return;
    }
    h->position = pos;
}

// Releases whatever a half-finished open has gathered. This relies on the record having been
// zeroed first, since closing skips fields that are null. The record itself stays with the caller.
int fail(tGobFile* gob) {
    stdGob_CloseArchive(gob);
    return 0;
}

} // namespace

int stdGob_Startup(tHostServices* hs) {
    g_files = *hs;
    g_started = true;
    return 1;
}

void stdGob_Shutdown() {
    g_started = false;
}

tGobFile* stdGob_Load(const char* fileName, int numHandles, int mapped) {
    auto* gob = static_cast<tGobFile*>(stdPlatform_pHS->memAlloc(sizeof(tGobFile)));
    if (!gob) return nullptr;
    memset(gob, 0, sizeof *gob);
    if (!stdGob_OpenArchive(gob, fileName, numHandles, mapped)) {
        // The failed open has already released its own parts, so only the record is left to free.
        stdPlatform_pHS->memFree(gob);
        return nullptr;
    }
    return gob;
}

int stdGob_OpenArchive(tGobFile* gob, const char* fileName, int numHandles, int /*mapped*/) {
    tHostServices* hs = stdPlatform_pHS;
    // Zeroed before the first check, so closing after any failure is harmless. An archive still
    // open in this record must be closed beforehand, as its pointers are lost here.
    memset(gob, 0, sizeof *gob);
    if (!g_started) {
        STD_ERROR("Error: the archive layer is not started.\n");
        return 0;
    }
    if (numHandles < 1 || numHandles > STDGOB_MAX_HANDLES) {
        STD_ERROR("Error: %d member handles asked for gob file '%s'.\n", numHandles, fileName);
        return 0;
    }
    // Only the stored copy is cut to 127 bytes; the file is opened by the full name.
    size_t nameLen = strnlen(fileName, STDGOB_NAME_SIZE - 1);
    memcpy(gob->fileName, fileName, nameLen);
    gob->fileName[nameLen] = 0;

    // Read only: nothing is ever written into an archive.
    gob->file = g_files.fileOpen(fileName, "rb");
    if (!gob->file) return 0;
    gob->numHandles = numHandles;
    gob->handles = static_cast<tGobHandle*>(hs->memAlloc(sizeof(tGobHandle) * (size_t)numHandles));
    if (!gob->handles) return fail(gob);
    memset(gob->handles, 0, sizeof(tGobHandle) * (size_t)numHandles);

    tBinReader in;
    char magic[4];
    uint32_t version = 0, dirOffset = 0, count = 0;
    if (!stdBinReader_InitFile(&in, gob->file, &g_files) || !stdBinReader_Bytes(&in, magic, 4) ||
        !stdBinReader_U32(&in, &version) || !stdBinReader_U32(&in, &dirOffset)) {
        STD_ERROR("Error: Gob file '%s' is too short for its header.\n", fileName);
        return fail(gob);
    }
    // Bytes left plus bytes passed give the whole size, against which each member's range is
    // tested below.
    int64_t fileSize = stdBinReader_Left(&in) + stdBinReader_Tell(&in);
    if (memcmp(magic, "GOB ", 4) != 0) {
        STD_ERROR("Error: Bad signature in header of gob file.\n");
        return fail(gob);
    }
    if (version != STDGOB_VERSION) {
        STD_ERROR("Error: Bad version %d for gob file\n", (int)version);
        return fail(gob);
    }
    if (!stdBinReader_Seek(&in, dirOffset) || !stdBinReader_U32(&in, &count)) {
        STD_ERROR("Error: The directory of gob file '%s' lies past its end.\n", fileName);
        return fail(gob);
    }
    // The count can be no larger than the entries the rest of the file holds.
    if (!stdBinReader_Fits(&in, count, STDGOB_ENTRY_SIZE)) {
        STD_ERROR("Error: Gob file '%s' claims %lld members; its directory holds at most %lld.\n",
                  fileName, (long long)count,
                  (long long)(stdBinReader_Left(&in) / STDGOB_ENTRY_SIZE));
        return fail(gob);
    }

    size_t dirBytes = (size_t)count * STDGOB_ENTRY_SIZE;
    // An archive with no members is valid. Asking for at least one element keeps a null result
    // meaning failure alone.
    gob->entries =
        static_cast<tGobEntry*>(hs->memAlloc(sizeof(tGobEntry) * (size_t)(count > 0 ? count : 1)));
    auto* raw = static_cast<uint8_t*>(hs->memAlloc(dirBytes > 0 ? dirBytes : 1));
    // The table keeps pointers to the names inside the entries, so that array must not move or be
    // freed while the table is in use. A size of 1024 gives 1103 buckets.
    gob->names = stdHashTable_New(STDGOB_HASH_SIZE);
    if (!gob->entries || !raw || !gob->names) {
        // The raw directory is not held by the archive record, so each failing path has to free it
        // before calling fail.
        if (raw) hs->memFree(raw);
        STD_ERROR("Error: Out of memory reading gob file '%s'.\n", fileName);
        return fail(gob);
    }
    // The directory is fetched in one read and its entries decoded from
    // memory.
    tBinReader dir;
    if (!stdBinReader_Record(&in, raw, dirBytes, &dir)) {
        hs->memFree(raw);
        STD_ERROR("Error: The directory of gob file '%s' is cut short.\n", fileName);
        return fail(gob);
    }
    gob->numMembers = (int32_t)count;
    for (int32_t i = 0; i < gob->numMembers; ++i) {
        tGobEntry* e = &gob->entries[i];
        // The three reads take 4 + 4 + 128 = 136 bytes, exactly one entry, which leaves the reader
        // at the next one.
        stdBinReader_U32(&dir, &e->offset);
        stdBinReader_U32(&dir, &e->length);
        stdBinReader_Bytes(&dir, e->name, STDGOB_NAME_SIZE);
        e->name[STDGOB_NAME_SIZE - 1] = 0; // a name without terminator ends here
        // Added in 64 bits: an offset of 4294967295 with length 1 would wrap to 0 in 32 bits and
        // pass. A member may end exactly at the file's end.
        if ((int64_t)e->offset + e->length > fileSize) {
            STD_ERROR("Error: Member '%s' of gob file '%s' lies past the end of the file.\n",
                      e->name, fileName);
            gob->numMembers = i;
            hs->memFree(raw);
            return fail(gob);
        }
        // A second member of the same name stays unreachable: the first wins.
        if (!stdHashTable_Find(gob->names, e->name) && !stdHashTable_Add(gob->names, e->name, e)) {
            hs->memFree(raw);
            STD_ERROR("Error: Out of memory reading gob file '%s'.\n", fileName);
            return fail(gob);
        }
    }
    hs->memFree(raw);
    return 1;
}

// Accepts a partly opened archive, and the final clearing makes a second call do nothing. The
// handles live in an array freed here, so every member handle of this archive is dead afterwards.
void stdGob_CloseArchive(tGobFile* gob) {
    if (!gob) return;
    tHostServices* hs = stdPlatform_pHS;
    if (gob->file) g_files.fileClose(gob->file);
    if (gob->names) stdHashTable_Free(gob->names);
    if (gob->entries) hs->memFree(gob->entries);
    if (gob->handles) hs->memFree(gob->handles);
    memset(gob, 0, sizeof *gob);
}

void stdGob_Free(tGobFile* gob) {
    if (!gob) return;
    stdGob_CloseArchive(gob);
    stdPlatform_pHS->memFree(gob);
}

// Only ASCII capitals are folded and slashes stay as given, so the directory's names must already
// be in lower case. The key is cut at 127 characters, as stored names are. One member may be open
// on several handles, each with its own position.
tGobHandle* stdGob_OpenMember(tGobFile* gob, const char* name) {
    if (!gob || !gob->names || !name) return nullptr;
    char key[STDGOB_NAME_SIZE];
    size_t n = strnlen(name, STDGOB_NAME_SIZE - 1);
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        key[i] = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
    }
    key[n] = 0;
    auto* entry = static_cast<tGobEntry*>(stdHashTable_Find(gob->names, key));
    if (!entry) return nullptr;
    for (int32_t i = 0; i < gob->numHandles; ++i) {
        tGobHandle* h = &gob->handles[i];
        if (h->inUse) continue;
        h->inUse = 1;
        h->gob = gob;
        h->entry = entry;
        h->position = 0;
        return h;
    }
    return nullptr;
}

void stdGob_CloseMember(tGobHandle* handle) {
    if (!handle) return;
    handle->inUse = 0;
    // The slot may be reused for another member. Were it still recorded here, positionFile would
    // skip the seek and the new member would read from the old one's place.
    if (handle->gob && handle->gob->lastHandle == handle) handle->gob->lastHandle = nullptr;
}

int stdGob_SeekMember(tGobHandle* handle, int64_t offset, int origin) {
    if (!usable(handle)) return 0;
    int64_t base;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = handle->position;
        break;
    case 2:
        base = memberLength(handle);
        break;
    default:
        return 0;
    }
    // Kept within the member, so that no read ever reaches another's bytes.
    int64_t length = memberLength(handle);
    int64_t pos;
    // The limits are tested by subtraction, because base + offset itself could overflow.
    if (offset > 0 && base > INT64_MAX - offset)
        pos = length;
    else if (offset < 0 && base < INT64_MIN - offset)
        pos = 0;
    else
        pos = base + offset;
    // In a member of 100 bytes, -10 from the end gives 90, and a further 30 from there stops at
    // 100.
    handle->position = pos < 0 ? 0 : pos > length ? length : pos;
    // The file is not moved here; the next read sees no match and seeks.
    if (handle->gob->lastHandle == handle) handle->gob->lastHandle = nullptr;
    return 1;
}

int64_t stdGob_TellMember(tGobHandle* handle) {
    return usable(handle) ? handle->position : 0;
}

int stdGob_IsMemberEnd(tGobHandle* handle) {
    if (!usable(handle)) return 1;
    // With length 10, position 8 gives 0 and position 9 gives 1; an empty member is at its end at
    // once. stdGob_ReadMember can still deliver the last byte.
    return handle->position >= memberLength(handle) - 1 ? 1 : 0;
}

size_t stdGob_ReadMember(tGobHandle* handle, void* buffer, size_t size) {
    if (!usable(handle) || !buffer) return 0;
    int64_t left = memberLength(handle) - handle->position;
    // At position 90 of 100, a request for 64 bytes is cut to 10. The position never passes the
    // length, so the cast of left is sound.
    size_t want = (uint64_t)left < size ? (size_t)left : size;
    if (want == 0 || !positionFile(handle)) return 0;
    size_t got = g_files.fileRead(handle->gob->file, buffer, want);
    handle->position += (int64_t)got;
    // The bytes that did arrive are counted, but the next read seeks afresh.
    if (got != want) handle->gob->lastHandle = nullptr;
    return got;
}

char* stdGob_ReadMemberLine(tGobHandle* handle, char* buffer, int size) {
    if (!usable(handle) || !buffer || size < 2) return nullptr;
    int64_t left = memberLength(handle) - handle->position;
    // The same limit as stdGob_IsMemberEnd: one byte left counts as the end.
    if (left <= 1) return nullptr;
    // Room for what is left and the terminator: never past the member.
    int room = left + 1 < size ? (int)(left + 1) : size;
    if (!positionFile(handle)) return nullptr;
    if (!g_files.fileReadLine(handle->gob->file, buffer, room)) {
        handle->gob->lastHandle = nullptr;
        return nullptr;
    }
    int n = (int)strlen(buffer);
    // In both cases the text length equals the bytes consumed, which saves asking the file. With
    // 10 bytes left and a buffer of 80, room is 11, so a full read has n == 10.
    if ((n > 0 && buffer[n - 1] == '\n') || n == room - 1)
        handle->position += n;
    else
        settleFromFile(handle);
    return buffer;
}

char16_t* stdGob_ReadMemberWideLine(tGobHandle* handle, char16_t* buffer, int size) {
    if (!usable(handle) || !buffer || size < 2) return nullptr;
    int64_t left = memberLength(handle) - handle->position;
    if (left <= 1) return nullptr;
    // Room is counted in 16-bit units: 10 or 11 bytes left both allow five units and the
    // terminator.
    int room = left / 2 + 1 < size ? (int)(left / 2 + 1) : size;
    if (!positionFile(handle)) return nullptr;
    if (!g_files.fileReadWideLine(handle->gob->file, buffer, room)) {
        handle->gob->lastHandle = nullptr;
        return nullptr;
    }
    int n = stdString_WideLength(buffer);
    if ((n > 0 && buffer[n - 1] == u'\n') || n == room - 1)
        handle->position += 2 * (int64_t)n;
    else
        settleFromFile(handle);
    return buffer;
}
