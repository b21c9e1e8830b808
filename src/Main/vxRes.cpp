/*
 * Replaces the file entries of a shared host services record with ones that look for a name in
 * several places: the platform's own lookup, the program folder, then the folders and archives of
 * the mounted lists. vxRes_Startup keeps a copy of the platform's entries, installs the hooks and
 * mounts the first lists; episode and disc lists are mounted later. An open file takes a slot in a
 * fixed table, and its handle leads the other hooks to either a disk file or an archive member.
 * Mounting takes the hooks out while it searches folders and loads archives, then puts them back.
 */
#include "Main/vxRes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Engine/veskMain.h"
#include "General/stdFileUtil.h"
#include "General/stdPath.h"

// The index is also the priority: hookOpen goes through the lists from the first to the last and
// stops at the first hit.
tResList vxRes_aLists[VXRES_NUM_LISTS];

namespace {

// Free has to be 0, because a slot is released by assigning an empty tSlot.
enum { kFree = 0, kDisk = 1, kMember = 2 };

// A joined disk path: the program folder and a game path.
constexpr int kDiskPathSize = 1024;

// The kind tells which of file and member is in use. The path is a disk path for a disk file, but
// just the name asked for when the slot holds a member.
struct tSlot {
    int32_t kind;
    char path[kDiskPathSize]; // what vxRes_GetFilePath hands out
    stdFile_t file;
    tGobHandle* member;
};

tSlot g_slots[VXRES_NUM_SLOTS];
tHostServices g_platform;          // the platform's entries, for disk files
tHostServices* g_shared = nullptr; // the record whose entries are replaced
// Either 0 or 1, never a depth: vxRes_HookFiles does nothing when it is set, so one unhook undoes
// any number of hooks.
int g_hooks = 0;
int g_started = 0;
// Kept apart from g_started, as the archive layer is started by a call of its own. vxRes_Startup
// already loads archives, so that call belongs before it.
int g_archivesStarted = 0;
int g_episodeFirst = 0;
char g_episode[VXRES_NAME_SIZE];
char g_disc[VXRES_PATH_SIZE];
int32_t g_installType = 0;
std::string g_programFolder;
stdFile_t g_failLog = 0;
tHostServices g_failEntries; // the entries the fail log was opened through

// Null becomes an empty text, and a text that is too long is cut but still terminated.
void copyBounded(char* out, int size, const char* text) {
    snprintf(out, (size_t)size, "%s", text ? text : "");
}

// "%s\%s" into a buffer of the given size; false when it does not fit.
bool join(char* out, int size, const char* folder, const char* name) {
    // snprintf answers the length the full text needs: "abc" and "defg" need 8 characters, so a
    // buffer of 8 is too small by the terminator. On false the buffer holds a cut path that must
    // not be used.
    const int n = snprintf(out, (size_t)size, "%s\\%s", folder, name);
    return n >= 0 && n < size;
}

// Where a game path lies on disk: an absolute one where it says, a relative
// one in the program folder. False when it does not fit.
bool onDisk(char* out, const char* path) {
    // With no program folder set, a relative path is passed on as it is and left to the platform
    // to resolve.
    if (path[0] == '/' || g_programFolder.empty()) {
        const size_t n = strlen(path);
        if (n >= (size_t)kDiskPathSize) return false;
        memcpy(out, path, n + 1);
        return true;
    }
    return join(out, kDiskPathSize, g_programFolder.c_str(), path);
}

// Handles run from 1 to the number of slots. A closed handle is refused as long as its slot stays
// free; once the slot is taken again, the same number means the new file.
tSlot* slotOf(stdFile_t handle) {
    if (handle < 1 || handle > VXRES_NUM_SLOTS) return nullptr;
    tSlot* s = &g_slots[handle - 1];
    return s->kind != kFree ? s : nullptr;
}

stdFile_t take(int index, int kind, const char* path, stdFile_t file, tGobHandle* member) {
    tSlot& s = g_slots[index];
    s.kind = kind;
    copyBounded(s.path, kDiskPathSize, path);
    s.file = file;
    s.member = member;
    // One is added because 0 is the answer for a failed open.
    return index + 1;
}

// ---- The hooked entries ----

// The name in one list's folder, then in its archives, into the slot.
stdFile_t openInList(int index, const tResList& list, const char* name, const char* mode) {
    if (!list.folder[0]) return 0;
    char joined[VXRES_PATH_SIZE], path[kDiskPathSize];
    // A path that does not fit skips the folder only; the archives below are still asked, since
    // they look the name up without the folder.
    if (join(joined, sizeof joined, list.folder, name) && onDisk(path, joined))
        if (stdFile_t f = g_platform.fileOpen(path, mode))
            return take(index, kDisk, path, f, nullptr);
    // The first archive holding the name wins, so the order of loading decides between duplicates.
    // The mode is not passed on, as hookOpen sends no write this far.
    for (int i = 0; i < list.count; ++i)
        if (tGobHandle* h = stdGob_OpenMember(list.archives[i], name))
            return take(index, kMember, name, 0, h);
    return 0;
}

stdFile_t hookOpen(const char* name, const char* mode) {
    if (!name || !mode || !name[0]) return 0;
    int index = 0;
    while (index < VXRES_NUM_SLOTS && g_slots[index].kind != kFree) ++index;
    // The slot is found before anything is opened, so a full table fails with no file left to
    // close.
    if (index == VXRES_NUM_SLOTS) return 0;
    // Any mode that can change a file counts as a write: "rb" does not, "r+" does.
    const bool write = strpbrk(mode, "wa+") != nullptr;

    // Puts the episode's files ahead of the user folder, for reading only. The same two lists come
    // up again in the last loop, which then finds nothing new.
    if (g_episodeFirst && !write)
        for (int l : {VXRES_LIST_EPISODE, VXRES_LIST_DISC_EPISODE})
            if (stdFile_t f = openInList(index, vxRes_aLists[l], name, mode)) return f;

    // The user folder first; a write ends here, so nothing is ever written
    // into the program folder or a list.
    if (stdFile_t f = g_platform.fileOpen(name, mode)) return take(index, kDisk, name, f, nullptr);
    if (write) return 0;

    char path[kDiskPathSize];
    // An absolute name, or a name with no program folder set, would give the same path that was
    // just tried.
    if (name[0] != '/' && !g_programFolder.empty() && onDisk(path, name))
        if (stdFile_t f = g_platform.fileOpen(path, mode))
            return take(index, kDisk, path, f, nullptr);

    for (const tResList& list : vxRes_aLists)
        if (stdFile_t f = openInList(index, list, name, mode)) return f;
    // Reached when a read found the name nowhere. The log is written through the entries that
    // opened it, because its handle has meaning to them alone.
    if (g_failLog) g_failEntries.filePrintf(g_failLog, "%s\n", name);
    return 0;
}

// Answers 0 for an unknown handle too. Clearing the slot frees it for the next open.
int hookClose(stdFile_t handle) {
    tSlot* s = slotOf(handle);
    if (!s) return 0;
    if (s->kind == kDisk)
        g_platform.fileClose(s->file);
    else
        stdGob_CloseMember(s->member);
    *s = tSlot{};
    return 0;
}

size_t hookRead(stdFile_t handle, void* buffer, size_t size) {
    tSlot* s = slotOf(handle);
    if (!s) return 0;
    return s->kind == kDisk ? g_platform.fileRead(s->file, buffer, size)
                            : stdGob_ReadMember(s->member, buffer, size);
}

char* hookReadLine(stdFile_t handle, char* buffer, int size) {
    tSlot* s = slotOf(handle);
    if (!s) return nullptr;
    return s->kind == kDisk ? g_platform.fileReadLine(s->file, buffer, size)
                            : stdGob_ReadMemberLine(s->member, buffer, size);
}

char16_t* hookReadWideLine(stdFile_t handle, char16_t* buffer, int size) {
    tSlot* s = slotOf(handle);
    if (!s) return nullptr;
    return s->kind == kDisk ? g_platform.fileReadWideLine(s->file, buffer, size)
                            : stdGob_ReadMemberWideLine(s->member, buffer, size);
}

size_t hookWrite(stdFile_t handle, const void* buffer, size_t size) {
    tSlot* s = slotOf(handle);
    // Archive members are read-only, so a write to one answers 0 bytes.
    if (!s || s->kind != kDisk) return 0;
    return g_platform.fileWrite(s->file, buffer, size);
}

int hookAtEnd(stdFile_t handle) {
    tSlot* s = slotOf(handle);
    // An unknown handle counts as being at its end, so a loop that reads until the end stops.
    if (!s) return 1;
    return s->kind == kDisk ? g_platform.fileAtEnd(s->file) : stdGob_IsMemberEnd(s->member);
}

int64_t hookTell(stdFile_t handle) {
    tSlot* s = slotOf(handle);
    if (!s) return -1;
    return s->kind == kDisk ? g_platform.fileTell(s->file) : stdGob_TellMember(s->member);
}

// 0 on success, as the platform's seek answers; a member's seek answers 1.
int hookSeek(stdFile_t handle, int64_t offset, int origin) {
    tSlot* s = slotOf(handle);
    if (!s) return -1;
    if (s->kind == kDisk) return g_platform.fileSeek(s->file, offset, origin);
    return stdGob_SeekMember(s->member, offset, origin) ? 0 : -1;
}

// The name goes to the platform unchanged; the search order of hookOpen does not apply to sizes.
int64_t hookSizeByName(const char* name) {
    return g_platform.fileSizeByName(name);
}

int hookPrintf(stdFile_t handle, const char* format, ...) {
    tSlot* s = slotOf(handle);
    if (!s || s->kind != kDisk) return 0;
    // Output longer than 2047 characters is cut. The length is then measured from the buffer,
    // since vsnprintf would answer the uncut length.
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const size_t n = strlen(text);
    return (int)g_platform.fileWrite(s->file, text, n);
}

int hookFlush(stdFile_t handle) {
    tSlot* s = slotOf(handle);
    if (!s || s->kind != kDisk) return -1;
    return g_platform.fileFlush(s->file);
}

// The entries change together because a handle from hookOpen is a slot number that the platform's
// entries cannot use. A file opened while hooked must therefore be read and closed while hooked. A
// new hook needs its line in restore as well.
void install(tHostServices* hs) {
    hs->fileOpen = hookOpen;
    hs->fileClose = hookClose;
    hs->fileRead = hookRead;
    hs->fileReadLine = hookReadLine;
    hs->fileReadWideLine = hookReadWideLine;
    hs->fileWrite = hookWrite;
    hs->fileAtEnd = hookAtEnd;
    hs->fileTell = hookTell;
    hs->fileSeek = hookSeek;
    hs->fileSizeByName = hookSizeByName;
    hs->filePrintf = hookPrintf;
    hs->fileFlush = hookFlush;
}

// Puts back the file entries one by one and not the whole record, so its other members keep what
// they hold now.
void restore(tHostServices* hs) {
    hs->fileOpen = g_platform.fileOpen;
    hs->fileClose = g_platform.fileClose;
    hs->fileRead = g_platform.fileRead;
    hs->fileReadLine = g_platform.fileReadLine;
    hs->fileReadWideLine = g_platform.fileReadWideLine;
    hs->fileWrite = g_platform.fileWrite;
    hs->fileAtEnd = g_platform.fileAtEnd;
    hs->fileTell = g_platform.fileTell;
    hs->fileSeek = g_platform.fileSeek;
    hs->fileSizeByName = g_platform.fileSizeByName;
    hs->filePrintf = g_platform.filePrintf;
    hs->fileFlush = g_platform.fileFlush;
}

// ---- Lists ----

void freeList(tResList& list) {
    for (int i = 0; i < list.count; ++i) stdGob_Free(list.archives[i]);
    // An empty folder name marks the list as unused, and openInList then passes over it.
    list = tResList{};
}

void addArchive(tResList& list, const char* gamePath) {
    char path[kDiskPathSize];
    // A full list, a path too long or an archive that does not load is passed over without an
    // error.
    if (list.count >= VXRES_MAX_ARCHIVES || !onDisk(path, gamePath)) return;
    if (tGobFile* gob = stdGob_Load(path, 16, 0)) list.archives[list.count++] = gob;
}

// The folder becomes the list's; with the scan, its ".goo" and then its
// ".gob" archives join it in the order of their names. A folder whose name
// does not fit leaves the list unused.
void mountList(tResList& list, const char* folder, bool scan) {
    // The count is dropped without freeing archives, so a list in use has to go through freeList
    // first.
    list.count = 0;
    list.folder[0] = 0;
    if (strlen(folder) >= VXRES_PATH_SIZE) return;
    copyBounded(list.folder, VXRES_PATH_SIZE, folder);
    if (!scan) return;
    char path[kDiskPathSize];
    if (!onDisk(path, folder)) return;
    // The paths from here on are complete disk paths, so the platform's own entries should open
    // them and not the search in hookOpen.
    vxRes_UnhookFiles();
    // One search per extension puts the ".goo" archives ahead of the ".gob" ones, so a name in
    // both is taken from the ".goo".
    for (const char* extension : {"goo", "gob"}) {
        tFileSearch* search = stdFileUtil_NewSearch(path, STDFILEUTIL_EXTENSION, extension);
        tFileSearchEntry e;
        while (search && stdFileUtil_NextFile(search, &e)) {
            if (e.isDirectory || e.name[0] == '.') continue;
            char member[VXRES_PATH_SIZE];
            if (join(member, sizeof member, folder, e.name)) addArchive(list, member);
        }
        stdFileUtil_FreeSearch(search);
    }
    // Leaves the hooks in place even if they were out before the call.
    vxRes_HookFiles();
}

// An archive of an episode, when it is there.
void mountEpisodeArchive(tResList& list, const char* folder, const char* name) {
    char file[VXRES_PATH_SIZE], archive[VXRES_PATH_SIZE];
    const int n = snprintf(file, sizeof file, "%s.goo", name);
    if (n < 0 || n >= (int)sizeof file || !join(archive, sizeof archive, folder, file)) return;
    vxRes_UnhookFiles();
    addArchive(list, archive);
    vxRes_HookFiles();
}

} // namespace

void vxRes_SetProgramFolder(const char* folder) {
    g_programFolder = folder ? folder : "";
}

// A repeated call answers 1 without starting again; a failed start leaves the flag at 0, so it can
// be tried again.
int vxRes_StartupArchives(tHostServices* hs) {
    if (g_archivesStarted) return 1;
    g_archivesStarted = stdGob_Startup(hs);
    return g_archivesStarted;
}

void vxRes_ShutdownArchives() {
    if (!g_archivesStarted) return;
    stdGob_Shutdown();
    g_archivesStarted = 0;
}

int vxRes_Startup(tHostServices* hs, const char* pathFolder) {
    if (g_started || !hs) return 0;
    // The copy must be taken before the hooks go in; otherwise hookOpen would find itself in
    // g_platform and call itself without end.
    g_platform = *hs;
    g_shared = hs;
    for (tResList& list : vxRes_aLists) list = tResList{};
    for (tSlot& s : g_slots) s = tSlot{};
    g_hooks = 0;
    vxRes_HookFiles();
    if (pathFolder && pathFolder[0]) mountList(vxRes_aLists[VXRES_LIST_PATH], pathFolder, true);
    mountList(vxRes_aLists[VXRES_LIST_RESOURCE], "resource", true);
    g_started = 1;
    return 1;
}

void vxRes_Shutdown() {
    if (!g_started) return;
    while (g_hooks > 0) vxRes_UnhookFiles();
    // Disk files still open are closed through the platform directly, since the shared record no
    // longer leads to hookClose.
    for (tSlot& s : g_slots)
        if (s.kind == kDisk) g_platform.fileClose(s.file);
    for (tSlot& s : g_slots) s = tSlot{};
    for (tResList& list : vxRes_aLists) freeList(list);
    if (g_failLog) g_failEntries.fileClose(g_failLog);
    g_failLog = 0;
    g_episode[0] = g_disc[0] = 0;
    g_installType = 0;
    // From here on hooking and unhooking do nothing until the next startup.
    g_shared = nullptr;
    g_started = 0;
}

int vxRes_OpenFailLog(tHostServices* hs) {
    if (g_failLog) g_failEntries.fileClose(g_failLog);
    // The entries are copied with the handle, so the log keeps working when the shared record is
    // hooked or unhooked later. Opening it again closes the old log and, with "w", starts an empty
    // one.
    g_failEntries = *hs;
    g_failLog = hs->fileOpen("fail.log", "w");
    return g_failLog != 0;
}

// The old episode is unmounted before the name is tested, so a refused name leaves no episode and
// an empty title. The answer 1 means that the name was accepted, not that its folder or archive
// exists.
int vxRes_MountEpisode(const char* name) {
    freeList(vxRes_aLists[VXRES_LIST_EPISODE]);
    freeList(vxRes_aLists[VXRES_LIST_DISC_EPISODE]);
    const bool plain = name && stdPath_IsPlainName(name, VXRES_NAME_SIZE - 1);
    copyBounded(g_episode, sizeof g_episode, plain ? name : "");
    veskMain_SetWorldTitle(g_episode);
    if (!plain) return 0;

    char folder[VXRES_PATH_SIZE];
    if (join(folder, sizeof folder, "episode", g_episode)) {
        mountList(vxRes_aLists[VXRES_LIST_EPISODE], folder, false);
        mountEpisodeArchive(vxRes_aLists[VXRES_LIST_EPISODE], "episode", g_episode);
    }
    // The disc path and install type are read here, so setting them later does not change an
    // episode already mounted.
    if (g_disc[0] && g_installType < 1) {
        char discFolder[VXRES_PATH_SIZE];
        const int n = snprintf(discFolder, sizeof discFolder, "%s\\gamedata\\episode", g_disc);
        if (n >= 0 && n < (int)sizeof discFolder &&
            join(folder, sizeof folder, discFolder, g_episode)) {
            mountList(vxRes_aLists[VXRES_LIST_DISC_EPISODE], folder, false);
            mountEpisodeArchive(vxRes_aLists[VXRES_LIST_DISC_EPISODE], discFolder, g_episode);
        }
    }
    return 1;
}

void vxRes_SetEpisodeFirst(int on) {
    g_episodeFirst = on;
}

// The text lives in a static buffer that the next vxRes_MountEpisode overwrites; it is empty when
// no episode is set.
const char* vxRes_GetEpisodeName() {
    return g_episode;
}

// Remounts the disc's resource list alone; the disc's episode list changes with the next
// vxRes_MountEpisode. It belongs after vxRes_Startup, which empties the lists.
void vxRes_SetCDPath(const char* root) {
    copyBounded(g_disc, sizeof g_disc, root);
    freeList(vxRes_aLists[VXRES_LIST_DISC_RESOURCE]);
    if (!g_disc[0]) return;
    char folder[VXRES_PATH_SIZE];
    const int n = snprintf(folder, sizeof folder, "%s\\gamedata\\resource", g_disc);
    // With install type 9 the folder is still searched for loose files, but its archives are not
    // loaded.
    if (n >= 0 && n < (int)sizeof folder)
        mountList(vxRes_aLists[VXRES_LIST_DISC_RESOURCE], folder, g_installType != 9);
}

const char* vxRes_GetCDPath() {
    return g_disc;
}

// Works out the path without looking at the disk, so 1 does not mean that the file exists. On 0
// the output is left as it was; a path of 9 characters needs a size of 10.
int vxRes_GetDiskPath(const char* path, char* out, int size) {
    char disk[kDiskPathSize];
    if (!path || !out || size < 1 || !onDisk(disk, path) || strlen(disk) >= (size_t)size) return 0;
    memcpy(out, disk, strlen(disk) + 1);
    return 1;
}

void vxRes_SetInstallType(int32_t type) {
    g_installType = type;
}

// Finds the file by really opening it, so it follows the search order of hookOpen, needs a free
// slot and logs a miss. It calls the hook directly and so works while unhooked. For an archive
// member it gives back just the name.
int vxRes_GetFilePath(const char* name, char* buffer, int size) {
    if (!g_started || !buffer || size < 1) return 0;
    const stdFile_t f = hookOpen(name, "r");
    if (!f) return 0;
    const tSlot* s = slotOf(f);
    const bool fits = strlen(s->path) < (size_t)size;
    if (fits) memcpy(buffer, s->path, strlen(s->path) + 1);
    // Closed after the copy, because closing clears the slot's path.
    hookClose(f);
    return fits ? 1 : 0;
}

void vxRes_HookFiles() {
    if (g_hooks > 0 || !g_shared) return;
    install(g_shared);
    ++g_hooks;
}

void vxRes_UnhookFiles() {
    if (g_hooks <= 0 || !g_shared) return;
    restore(g_shared);
    --g_hooks;
}

int vxRes_IsHooked() {
    return g_hooks > 0;
}
