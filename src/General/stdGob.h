// "GOB " archives: many files in one, served member by member so that a
// member reads exactly like a loose file.
//
// File layout (all integers 32-bit little-endian):
//   0  "GOB "            signature
//   4  20                version
//   8  directory offset
//   directory: member count n, then n entries of 136 bytes:
//     data offset (4), length (4), name (128, zero-terminated, lower case,
//     backslashes between folders)
// Member data may lie anywhere in the file.
//
// The module reads the archive files through its own copy of the host record,
// taken at start-up before the resource manager puts archive-backed functions
// (which call back into this module) into the record's file entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "General/stdHashTable.h"
#include "General/stdHost.h"

enum {
    STDGOB_VERSION = 20,
    STDGOB_HEADER_SIZE = 12,
    STDGOB_ENTRY_SIZE = 136,
    STDGOB_NAME_SIZE = 128,
    STDGOB_HASH_SIZE = 1024,
    STDGOB_MAX_HANDLES = 4096,
};

struct tGobEntry {
    uint32_t offset;
    uint32_t length;
    char name[STDGOB_NAME_SIZE]; // always terminated
};

struct tGobFile;

struct tGobHandle {
    int32_t inUse;
    tGobFile* gob;
    tGobEntry* entry;
    int64_t position; // bytes from the member's start, 0..length
};

struct tGobFile {
    char fileName[STDGOB_NAME_SIZE];
    stdFile_t file;
    int32_t numMembers;
    tGobEntry* entries;
    tHashTable* names; // member name -> entry
    int32_t numHandles;
    tGobHandle* handles;
    // The handle for which the archive file's read position is right.
    tGobHandle* lastHandle;
};

int stdGob_Startup(tHostServices* hs);
void stdGob_Shutdown();

// Opens an archive with that many member handles. The mapped flag is
// accepted and ignored: archives are always read through the file. Null on
// any error (reported through the error sink).
tGobFile* stdGob_Load(const char* fileName, int numHandles, int mapped);
int stdGob_OpenArchive(tGobFile* gob, const char* fileName, int numHandles, int mapped);
void stdGob_Free(tGobFile* gob);
void stdGob_CloseArchive(tGobFile* gob);

// The member of that name (looked up in lower case) on a free handle; null
// when absent or when every handle is in use.
tGobHandle* stdGob_OpenMember(tGobFile* gob, const char* name);
void stdGob_CloseMember(tGobHandle* handle);
// Origin 0 start, 1 current, 2 end. The position is kept within the member.
// 0 for any other origin (nothing changes).
int stdGob_SeekMember(tGobHandle* handle, int64_t offset, int origin);
int64_t stdGob_TellMember(tGobHandle* handle);
// 1 once the position is at or past length - 1 (not length): the line
// readers treat a member's last byte as its end, and the resource manager's
// end test follows them. A member's final line of one character with no line
// end is therefore never read as a line.
int stdGob_IsMemberEnd(tGobHandle* handle);
size_t stdGob_ReadMember(tGobHandle* handle, void* buffer, size_t size);
char* stdGob_ReadMemberLine(tGobHandle* handle, char* buffer, int size);
char16_t* stdGob_ReadMemberWideLine(tGobHandle* handle, char16_t* buffer, int size);
