/*
 * Lists folders through wildcard patterns and creates, renames and deletes files and folders, with
 * game paths first turned into real ones by stdHost_ResolvePath. A search record holds only its
 * pattern until the first stdFileUtil_NextFile, which reads, filters and sorts the whole folder;
 * later calls hand out entries from that snapshot. Closing a search drops the snapshot so that the
 * next request reads the folder again, while freeing it also releases the record. The functions
 * that change the disk pass the resolved path to stdHost_PathChanged afterwards, whether or not
 * the change succeeded.
 */
#include "General/stdFileUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "General/stdPlatform.h"
#include "General/stdString.h"

namespace {

// Bounds the recursion of deleteTreeAt, which keeps one folder open for each level it descends.
constexpr int kMaxTreeDepth = 256;

char foldChar(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// '*' and '?' wildcards, ASCII case ignored; iterative with one backtrack
// point, so hostile patterns cannot make it slow.
bool globMatch(const char* pattern, const char* name) {
    // star is the last '*' seen and resume the place in the name where its match currently ends.
    // On a mismatch the star swallows one more character and matching restarts behind it. With
    // "*.sav" and "a.b.sav", the first dot fits but 'b' is not 's', so the star grows until it
    // covers "a.b".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && foldChar(*pattern) == foldChar(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up, so only trailing stars, which can match nothing, may remain in the
    // pattern.
    return *pattern == 0;
}

bool nameMatches(const char* pattern, const char* name) {
    // Needs its own case because globMatch would demand a real dot and miss a name such as
    // "readme".
    if (strcmp(pattern, "*.*") == 0) return true;
    if (globMatch(pattern, name)) return true;
    // "name." asks for names without an extension.
    size_t len = strlen(pattern);
    // For "*." and the name "readme" the dot is cut off and the stem "*" matches. A pattern of
    // just "." is left alone, since its stem would be empty.
    if (len > 1 && pattern[len - 1] == '.' && !strchr(name, '.')) {
        char stem[260];
        if (len - 1 >= sizeof stem) return false;
        memcpy(stem, pattern, len - 1);
        stem[len - 1] = 0;
        return globMatch(stem, name);
    }
    return false;
}

// Ranks the two dot entries ahead of the rest; plain byte order would put a name starting with '!'
// before them.
int dotRank(const char* name) {
    return strcmp(name, ".") == 0 ? 0 : strcmp(name, "..") == 0 ? 1 : 2;
}

int compareEntries(const void* a, const void* b) {
    const char* na = static_cast<const tFileSearchEntry*>(a)->name;
    const char* nb = static_cast<const tFileSearchEntry*>(b)->name;
    int ra = dotRank(na), rb = dotRank(nb);
    return ra != rb ? ra - rb : strcmp(na, nb);
}

// Also resets the counters, because startSearch grows the array from a null pointer and a count of
// zero.
void dropEntries(tFileSearch* search) {
    if (search->entries) stdPlatform_pHS->memFree(search->entries);
    search->entries = nullptr;
    search->numEntries = 0;
    search->next = 0;
}

// Reads the matching entries of the pattern's folder, sorted by name.
void startSearch(tFileSearch* search) {
    // Set before anything can fail, so a folder that cannot be opened becomes an empty search and
    // is not tried again until the search is closed.
    search->state = 1;
    const char* sep = nullptr;
    for (const char* p = search->pattern; *p; ++p)
        if (*p == '\\' || *p == '/') sep = p;
    char dirPart[260];
    const char* namePart = search->pattern;
    if (sep) {
        // Splits at the last separator: "save\*.sav" gives the folder "save" and the name part
        // "*.sav". A separator in first place leaves an empty folder part, which stands for the
        // root.
        size_t n = (size_t)(sep - search->pattern);
        memcpy(dirPart, search->pattern, n);
        dirPart[n] = 0;
        if (n == 0) strcpy(dirPart, "/");
        namePart = sep + 1;
    } else {
        strcpy(dirPart, ".");
    }
    char real[4096];
    if (!stdHost_ResolvePath(dirPart, real, sizeof real)) return;
    DIR* dir = opendir(real);
    if (!dir) return;
    int dirFd = dirfd(dir);
    tHostServices* hs = stdPlatform_pHS;
    int capacity = 0;
    while (dirent* e = readdir(dir)) {
        // The name and its terminator must fit the entry's field, so longer names are left out.
        if (strlen(e->d_name) >= sizeof search->entries->name) continue;
        if (!nameMatches(namePart, e->d_name)) continue;
        struct stat st;
        // Follows links first, so a link to a folder counts as a folder. A dangling link is
        // described by itself instead, and an entry that has vanished meanwhile is skipped.
        if (fstatat(dirFd, e->d_name, &st, 0) != 0 &&
            fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        bool isDir = S_ISDIR(st.st_mode);
        if (search->mode == STDFILEUTIL_FILES && isDir) continue;
        if (search->mode == STDFILEUTIL_FOLDERS && !isDir) continue;
        if (search->numEntries == capacity) {
            // Capacity runs 16, 32, 64 and so on. If memory runs out, the entries gathered so far
            // are kept and still sorted.
            int grown = capacity ? capacity * 2 : 16;
            auto* more = static_cast<tFileSearchEntry*>(
                hs->memRealloc(search->entries, sizeof(tFileSearchEntry) * (size_t)grown));
            if (!more) break;
            search->entries = more;
            capacity = grown;
        }
        tFileSearchEntry* out = &search->entries[search->numEntries++];
        memset(out, 0, sizeof *out);
        strcpy(out->name, e->d_name);
        out->isDirectory = isDir ? 1 : 0;
        out->time = (uint32_t)st.st_mtim.tv_sec;
    }
    closedir(dir);
    if (search->numEntries > 1)
        qsort(search->entries, (size_t)search->numEntries, sizeof(tFileSearchEntry),
              compareEntries);
}

// Empties the folder depth first, then removes it through the parent's descriptor. Working
// relative to open descriptors keeps each step in the folder actually opened, even if a path above
// it is renamed.
bool deleteTreeAt(int parentFd, const char* name, int depth) {
    if (depth > kMaxTreeDepth) return false;
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // From here the stream owns fd, so closedir closes it; only the failure branch closes it
    // directly.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    bool ok = true;
    while (ok) {
        dirent* e = readdir(dir);
        if (!e) break;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            ok = false;
        else if (S_ISDIR(st.st_mode))
            ok = deleteTreeAt(fd, e->d_name, depth + 1);
        else
            ok = unlinkat(fd, e->d_name, 0) == 0; // a link goes, never its target
    }
    closedir(dir);
    return ok && unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

} // namespace

tFileSearch* stdFileUtil_NewSearch(const char* path, int mode, const char* extension) {
    char pattern[512];
    // Extension "sav" gives path\*.sav and "game.sav" gives path\game.sav. A null extension gives
    // "path\*.", which matches names without one.
    if (mode < 0)
        stdString_Format(pattern, sizeof pattern, "%s", path);
    else if (mode == STDFILEUTIL_EXTENSION && extension && strchr(extension, '.'))
        stdString_Format(pattern, sizeof pattern, "%s\\%s", path, extension);
    else if (mode == STDFILEUTIL_EXTENSION)
        stdString_Format(pattern, sizeof pattern, "%s\\*.%s", path, extension ? extension : "");
    else
        stdString_Format(pattern, sizeof pattern, "%s\\*.*", path);
    // The scratch buffer is larger than the record's field, so an overlong pattern is refused here
    // before the copy.
    if (strlen(pattern) >= sizeof(tFileSearch::pattern)) return nullptr;
    auto* search = static_cast<tFileSearch*>(stdPlatform_pHS->memAlloc(sizeof(tFileSearch)));
    if (!search) return nullptr;
    memset(search, 0, sizeof *search);
    search->mode = mode < 0 ? STDFILEUTIL_EXACT : mode;
    strcpy(search->pattern, pattern);
    return search;
}

int stdFileUtil_NextFile(tFileSearch* search, tFileSearchEntry* entry) {
    if (!search) return 0;
    if (search->state == 0) startSearch(search);
    // At the end, entry is left untouched and further calls keep returning 0.
    if (search->next >= search->numEntries) return 0;
    *entry = search->entries[search->next++];
    return 1;
}

void stdFileUtil_CloseSearch(tFileSearch* search) {
    if (!search) return;
    dropEntries(search);
    search->state = 0;
}

void stdFileUtil_FreeSearch(tFileSearch* search) {
    if (!search) return;
    dropEntries(search);
    stdPlatform_pHS->memFree(search);
}

int stdFileUtil_FindFirst(const char* path, int mode, const char* extension,
                          tFileSearchEntry* entry) {
    tFileSearch* search = stdFileUtil_NewSearch(path, mode, extension);
    // A null search yields 0 here and is ignored by the free, so a failed creation reads as
    // nothing found.
    int found = stdFileUtil_NextFile(search, entry);
    stdFileUtil_FreeSearch(search);
    return found;
}

// Folders count too unless the mode excludes them, including "." and ".." where the pattern
// matches them.
int stdFileUtil_CountFiles(const char* path, int mode, const char* extension) {
    tFileSearch* search = stdFileUtil_NewSearch(path, mode, extension);
    int count = 0;
    tFileSearchEntry entry;
    while (stdFileUtil_NextFile(search, &entry)) ++count;
    stdFileUtil_FreeSearch(search);
    return count;
}

int stdFileUtil_FileFound(const char* pattern) {
    tFileSearchEntry entry;
    return stdFileUtil_FindFirst(pattern, STDFILEUTIL_EXACT, nullptr, &entry);
}

int stdFileUtil_CreateDirectory(const char* path) {
    char real[4096];
    if (!stdHost_ResolvePath(path, real, sizeof real)) return 0;
    int ok = mkdir(real, 0777) == 0;
    stdHost_PathChanged(real);
    return ok;
}

int stdFileUtil_RemoveDirectory(const char* path) {
    char real[4096];
    if (!stdHost_ResolvePath(path, real, sizeof real)) return 0;
    int ok = rmdir(real) == 0;
    stdHost_PathChanged(real);
    return ok;
}

int stdFileUtil_DeleteFile(const char* name) {
    char real[4096];
    if (!stdHost_ResolvePath(name, real, sizeof real)) return 0;
    int ok = unlink(real) == 0;
    stdHost_PathChanged(real);
    return ok;
}

int stdFileUtil_ReplaceFile(const char* from, const char* to) {
    char realFrom[4096], realTo[4096];
    if (!stdHost_ResolvePath(from, realFrom, sizeof realFrom) ||
        !stdHost_ResolvePath(to, realTo, sizeof realTo))
        return 0;
    const int ok = rename(realFrom, realTo) == 0;
    stdHost_PathChanged(realFrom);
    stdHost_PathChanged(realTo);
    return ok;
}

int stdFileUtil_DeleteTree(const char* path) {
    char real[4096];
    if (!stdHost_ResolvePath(path, real, sizeof real)) return 0;
    int ok = deleteTreeAt(AT_FDCWD, real, 0) ? 1 : 0;
    // Reported even after a failure, since part of the tree may already be gone.
    stdHost_PathChanged(real);
    return ok;
}
