// Folder searches, folder creation and deletion.
//
// Paths are game paths (backslashes, any case), resolved against the real
// folders like the host file entries do. A search pattern's name part may hold
// "*" and "?" and matches without regard to ASCII case; "*.*" matches every
// name and a pattern ending in "." matches names without an extension.
// Entries come in byte order of their names, "." and ".." first.
#pragma once

#include <cstdint>

enum {
    STDFILEUTIL_EXACT = -1,   // any mode below 0: the path is the whole pattern
    STDFILEUTIL_ALL = 0,      // path\*.*
    STDFILEUTIL_FILES = 1,    // path\*.*, files only
    STDFILEUTIL_FOLDERS = 2,  // path\*.*, folders only ("." and ".." too)
    STDFILEUTIL_EXTENSION = 3 // path\*.ext, or path\ext when ext holds a "."
};

struct tFileSearchEntry {
    char name[260];
    int32_t isDirectory;
    uint32_t time; // last change, seconds since 1970 (low 32 bits)
};

struct tFileSearch {
    int32_t mode;
    int32_t state;     // 0 before the first entry, 1 while listing
    char pattern[260]; // at most 259 characters
    // The folder's entries, read when the first one is asked for.
    tFileSearchEntry* entries;
    int32_t numEntries;
    int32_t next;
};

// Null when the pattern does not fit 259 characters or memory runs out.
tFileSearch* stdFileUtil_NewSearch(const char* path, int mode, const char* extension);
int stdFileUtil_NextFile(tFileSearch* search, tFileSearchEntry* entry);
// Ends the search; the record stays usable for a new search of its pattern.
void stdFileUtil_CloseSearch(tFileSearch* search);
void stdFileUtil_FreeSearch(tFileSearch* search);

int stdFileUtil_FindFirst(const char* path, int mode, const char* extension,
                          tFileSearchEntry* entry);
int stdFileUtil_CountFiles(const char* path, int mode, const char* extension);
// 1 when the pattern matches at least one entry.
int stdFileUtil_FileFound(const char* pattern);

// Non-zero on success, 0 on failure.
int stdFileUtil_CreateDirectory(const char* path);
int stdFileUtil_RemoveDirectory(const char* path);
int stdFileUtil_DeleteFile(const char* name);
// Puts the file `from` in the place of `to` in one step (a rename within a
// folder): `to` is either the old file or the new one, never half of
// either. Non-zero on success.
int stdFileUtil_ReplaceFile(const char* from, const char* to);
// Deletes the folder with everything in it. A symbolic link is removed as a
// link and never followed, also when the path itself is one (then nothing is
// deleted and the result is 0). Stops at the first deletion that fails.
int stdFileUtil_DeleteTree(const char* path);
